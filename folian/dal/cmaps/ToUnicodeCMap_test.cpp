/*
 * Checks ToUnicodeCMap through its public methods: CMap texts are loaded as streams, then codes
 * are looked up forward and in reverse. Loaded builds a map from a text, and Map folds a forward
 * lookup into one string, so that a mapped text, an empty text and a failed mapping can be
 * compared with a single equality. The tests cover match order and code lengths, the recovery
 * reading and the error it ends with, the step to a used CMap, and the built-in identity map. The
 * last one compares indexed lookups with a plain walk over the map's own lists.
 */
#include "folian/dal/cmaps/ToUnicodeCMap.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "folian/ErrorCodes.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/cmaps/testing/CMapFixtures.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::B;
using Testing::CMapText;
using Testing::TextStream;

constexpr const char* kCannotMap = "Folian::ERR_CANNOT_MAP_CHARACTER";
constexpr const char* kForward = "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::CharCode2Unicode";

// An error from Load passes straight out, so tests that expect loading to fail call Load on their
// own map. A text that only the recovery reading accepts still gives a map here.
std::shared_ptr<ToUnicodeCMap> Loaded(const std::string& text)
{
    auto map = std::make_shared<ToUnicodeCMap>();
    map->Load(TextStream(text));
    return map;
}

// The text of a code through the map, or "!" plus the length left behind
// when it cannot be mapped.
std::u16string Map(const ToUnicodeCMap& map, const std::string& code, std::size_t length = 0,
                   std::size_t* lengthOut = nullptr)
{
    std::u16string text;
    try {
        map.CharCode2Unicode(code, length, text);
    } catch (const Quelm::Errors& e) {
        // An error of another kind fails the test here but still yields a "!" text, so the
        // caller's comparison runs as well.
        EXPECT_TRUE(e.IsLast(Folian::ERR_CANNOT_MAP_CHARACTER)) << e.back().Code;
        // The length becomes a single character, which reads as a digit only up to 9. A code
        // outside the code space leaves the length as passed in, hence "!0" for the default
        // argument.
        text = u"!" + std::u16string(1, static_cast<char16_t>(u'0' + length));
    }
    // Written after both outcomes, because the length is part of the result even when the mapping
    // fails.
    if (lengthOut)
        *lengthOut = length;
    return text;
}

std::u16string Map(const std::shared_ptr<ToUnicodeCMap>& map, const std::string& code, std::size_t length = 0,
                   std::size_t* lengthOut = nullptr)
{
    // The pointer is dereferenced unchecked, so it must hold a map.
    return Map(*map, code, length, lengthOut);
}

TEST(ToUnicodeCMap, ForwardLookupTable)
{
    // Some rows need working out. In the range <00FE> to <0101>, code <0100> is 2 above the start
    // and takes the third array element, "c"; <0101> is 3 above and takes "d". The name /space is
    // packed two bytes to a UTF-16 unit, 7370 and 6163, with the odd last byte alone as 0065. A
    // code-space entry of mixed lengths ends its section, so the following <00> <FF> does not
    // count and "A" gives "!0"; after a reversed entry it does count and gives "!1".
    const struct {
        const char* name;
        std::string body;
        std::string code;
        std::size_t lengthIn;
        std::u16string expected; // "!n": cannot map, length n
        std::size_t lengthOut;
    } cases[] = {
        {"bfchar prefix of longer bytes", "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                          "1 beginbfchar <0003> <0020> endbfchar",
         B({0, 3, 0, 4}), 0, u" ", 2},
        {"length filter skips a one-byte entry",
         "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfchar <03> <0020> endbfchar", B({3, 0}), 2,
         u"!2", 2},
        {"first of two equal entries wins", "2 beginbfchar <41> <0061> <41> <0062> endbfchar", "A", 0, u"a", 1},
        {"bfchar before bfrange", "1 beginbfchar <41> <0041> endbfchar 1 beginbfrange <41> <41> <0042> endbfrange",
         "A", 0, u"A", 1},
        {"bfchar wins over an earlier bfrange",
         "1 beginbfrange <41> <41> <0042> endbfrange 1 beginbfchar <41> <0041> endbfchar", "A", 0, u"A", 1},
        {"bfrange array, first", "1 beginbfrange <0041> <0043> [<0061> <0062>] endbfrange", B({0, 0x41}), 0, u"a", 2},
        {"bfrange array, second", "1 beginbfrange <0041> <0043> [<0061> <0062>] endbfrange", B({0, 0x42}), 0, u"b",
         2},
        {"bfrange array, short of elements", "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                             "1 beginbfrange <0041> <0043> [<0061> <0062>] endbfrange",
         B({0, 0x43}), 0, u"!2", 2},
        {"bfrange array, extra elements ignored", "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                                  "1 beginbfrange <0041> <0042> [<0061> <0062> <0063>] endbfrange",
         B({0, 0x43}), 0, u"!2", 2},
        {"bfrange array carries into the high byte",
         "1 beginbfrange <00FE> <0101> [<0061> <0062> <0063> <0064>] endbfrange", B({1, 0}), 0, u"c", 2},
        {"bfrange array, last code", "1 beginbfrange <00FE> <0101> [<0061> <0062> <0063> <0064>] endbfrange",
         B({1, 1}), 0, u"d", 2},
        {"ligature returned whole", "1 beginbfchar <01> <00660066> endbfchar", B({1}), 0, u"ff", 1},
        {"name destination", "1 beginbfchar <20> /space endbfchar", " ", 0, std::u16string({0x7370, 0x6163, 0x65}),
         1},
        {"unmapped in the code space", "1 begincodespacerange <00> <FF> endcodespacerange", "A", 0, u"!1", 1},
        {"outside every code space", "1 begincodespacerange <00> <7F> endcodespacerange", B({0x80}), 0, u"!0", 0},
        {"code-space entry of different lengths stops the section",
         "2 begincodespacerange <00> <FFFF> <00> <FF> endcodespacerange", "A", 0, u"!0", 0},
        {"reversed code-space entry is skipped",
         "2 begincodespacerange <30> <20> <00> <FF> endcodespacerange", "A", 0, u"!1", 1},
        {"bfrange entry of different lengths ends the section, rest ignored",
         "2 beginbfrange <00> <0001> <0041> <41> <41> <0042> endbfrange 1 beginbfchar <42> <0043> endbfchar", "A", 0,
         u"!0", 0},
        {"sections after the dropped entry are still read",
         "2 beginbfrange <00> <0001> <0041> <41> <41> <0042> endbfrange 1 beginbfchar <42> <0043> endbfchar", "B", 0,
         u"C", 1},
        {"beginnotdefchar is not a section", "1 beginnotdefchar <41> 1 endnotdefchar 1 beginbfchar <41> <0061> "
                                             "endbfchar",
         "A", 0, u"a", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto map = Loaded(CMapText(c.body));
        std::size_t length = 0;
        // Map overwrites length with the value the lookup left behind; the length passed in comes
        // from the row.
        EXPECT_EQ(Map(map, c.code, c.lengthIn, &length), c.expected);
        EXPECT_EQ(length, c.lengthOut);
    }
}

TEST(ToUnicodeCMap, ReverseLookup)
{
    // The destinations overlap on purpose: "f" begins "ff", and the range also covers "f" at <66>.
    // No code space is declared, and the reverse lookups work without one.
    const auto map = Loaded(CMapText(
        "2 beginbfchar <01> <0066> <02> <00660066> endbfchar 1 beginbfrange <20> <7E> <0020> endbfrange"));
    std::size_t units = 0;
    std::string code;
    // The earlier, shorter destination hides the longer one.
    map->Unicode2CharCode(u"ffi", units, code);
    EXPECT_EQ(code, B({1}));
    EXPECT_EQ(units, 1u);
    map->Unicode2CharCode(u"Ax", units, code);
    // "A" is 0x41, which is 0x21 above the first destination 0x20, so the code is 0x20 + 0x21 =
    // 0x41. The "x" after it stays unused.
    EXPECT_EQ(code, "A");
    EXPECT_EQ(units, 1u);
    // U+00E9 lies above 0x7E, the end of the range, and there is no used CMap to ask next.
    EXPECT_TRUE(RaisesFrame([&] { map->Unicode2CharCode(u"\u00E9", units, code); }, kCannotMap,
                            "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::Unicode2CharCode", 0));
    // An empty text is reported as a wrong parameter, not as a character without a code.
    EXPECT_TRUE(RaisesFrame([&] { map->Unicode2CharCode(u"", units, code); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::Unicode2CharCode", 0));

    const auto ligature = Loaded(CMapText("1 beginbfchar <05> <00660066> endbfchar"));
    ligature->Unicode2CharCode(u"ffi", units, code);
    EXPECT_EQ(code, B({5}));
    // Two of the three units are consumed, so a caller that advances by units goes on at "i".
    EXPECT_EQ(units, 2u);
}

TEST(ToUnicodeCMap, RecoveryReading)
{
    // A stray ">" breaks the reader in the dictionary before the sections;
    // the recovery reading starts at the first opener.
    const auto stray = Loaded("/CIDSystemInfo << /Registry (Adobe) >> > def\n" +
                                       CMapText("1 begincodespacerange <00> <FF> endcodespacerange "
                                                "1 beginbfchar <41> <0061> endbfchar"));
    EXPECT_EQ(Map(stray, "A"), u"a");

    // A used CMap found nowhere: the recovery reading ignores "usecmap", and
    // the used CMap stays attached but empty.
    const auto missing =
        Loaded(CMapText("/No-Such-CMap usecmap 1 beginbfchar <41> <0061> endbfchar"));
    EXPECT_EQ(Map(missing, "A"), u"a");
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_TRUE(missing->GetUsedCMap());
    EXPECT_TRUE(missing->GetUsedCMap()->GetBFChars().empty());
    // "B" has no entry, and neither this map nor the empty used one has a code space, so the
    // length stays 0.
    EXPECT_EQ(Map(missing, "B"), u"!0");

    // A reversed code-space entry is fatal to the recovery reading.
    ToUnicodeCMap reversed;
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame(
        [&] {
            // The text is passed without CMapText and so has no "endcmap". That is what makes the
            // regular reading fail; the reversed entry alone would only be skipped there.
            reversed.Load(TextStream(
                "1 begincodespacerange <30> <20> endcodespacerange 1 beginbfchar <41> <0061> endbfchar"));
        },
        "Folian::ERR_PDF_RESOURCE_DAMAGED", "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::LoadDamaged", 0,
        &raised));
    // The first frame keeps the cause, while the last one carries the general error added by
    // LoadDamaged.
    EXPECT_EQ(raised.front().Code, "Folian::ERR_PDF_SYNTAX");
}

TEST(ToUnicodeCMap, UnreadableTexts)
{
    // Texts that both readings give up on. Whatever stopped the regular reading, the caller sees
    // the error of the recovery reading.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"no endcmap", "begincmap 1 beginbfchar <41> <0061> endbfchar"},
        {"bfchar section without its end", "begincmap 1 beginbfchar <41> <0061> endcmap"},
        {"no opener at all", "begincmap /CMapName /X def >"},
        {"empty stream", ""},
        {"empty destination, recovery reading", "1 beginbfchar <41> <> endbfchar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToUnicodeCMap map;
        EXPECT_TRUE(RaisesFrame([&] { map.Load(TextStream(c.text)); }, "Folian::ERR_PDF_RESOURCE_DAMAGED",
                                "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::LoadDamaged", 0));
    }
    // An empty destination maps its codes to no text in the regular reading.
    const auto empty = Loaded(CMapText("1 begincodespacerange <00> <FF> endcodespacerange "
                                       "2 beginbfchar <41> <> <42> <0062> endbfchar 1 beginbfrange <43> <44> <> endbfrange"));
    std::size_t length = 0;
    EXPECT_EQ(Map(empty, "A", 0, &length), u"");
    // The length is set although the text is empty, so a caller can still step over the code.
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(Map(empty, "B"), u"b");
    EXPECT_EQ(Map(empty, "C"), u"");
    EXPECT_EQ(Map(empty, "D"), u"");
    // "E" is 0x45, one past the range <43> to <44>. It is in the code space without an entry,
    // which is a failure and not an empty text.
    EXPECT_EQ(Map(empty, "E"), u"!1");
    // Only for codes of the length asked for.
    EXPECT_EQ(Map(empty, "A", 2), u"!1");
    // "endcmap" before the damage: the rest is never read.
    EXPECT_EQ(Map(Loaded(CMapText("1 beginbfchar <41> <0061> endbfchar") + " > ] )"), "A"), u"a");
}

TEST(ToUnicodeCMap, UsedCMapChain)
{
    // "usecmap" after a string is ignored; after a name it loads.
    const auto ignored = Loaded(CMapText("(Adobe-Identity-UCS2) usecmap"));
    // The operand has to be a name; the same characters in a string attach nothing.
    EXPECT_FALSE(ignored->GetUsedCMap());

    const auto chained = Loaded(CMapText("/Adobe-Identity-UCS2 usecmap "
                                                  "1 begincodespacerange <00> <7F> endcodespacerange "
                                                  "1 beginbfchar <41> <0061> endbfchar"));
    ASSERT_TRUE(chained->GetUsedCMap());
    EXPECT_EQ(Map(chained, "A"), u"a");
    // Inside this map's code space but unmapped: the used CMap is not asked.
    std::size_t length = 0;
    EXPECT_EQ(Map(chained, "B", 0, &length), u"!1");
    // Outside it: the used CMap answers.
    EXPECT_EQ(Map(chained, B({0x80, 0x41}), 0, &length), u"\u8041");
    // The length comes from the used CMap's two-byte codes, not from this map's one-byte code
    // space.
    EXPECT_EQ(length, 2u);
}

TEST(ToUnicodeCMap, AdobeIdentityUCS2)
{
    auto map = std::make_shared<ToUnicodeCMap>();
    map->LoadStandard("Adobe-Identity-UCS2");
    std::size_t length = 0;
    // The two code bytes are the UTF-16 unit itself, high byte first: 4E 2D gives U+4E2D.
    EXPECT_EQ(Map(map, B({0x4E, 0x2D}), 0, &length), u"\u4E2D");
    EXPECT_EQ(length, 2u);
    std::size_t units = 0;
    std::string code;
    map->Unicode2CharCode(u"\u00E9", units, code);
    EXPECT_EQ(code, B({0x00, 0xE9}));
    EXPECT_EQ(units, 1u);
    // The same character that maps forward above has no reverse match, so the reverse lookup of
    // this map cannot be taken as a full inverse.
    EXPECT_TRUE(RaisesFrame([&] { map->Unicode2CharCode(u"\u4E2D", units, code); }, kCannotMap,
                            "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::Unicode2CharCode", 0));
    EXPECT_TRUE(RaisesFrame([&] { map->LoadStandard(""); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::LoadStandard", 0));
    EXPECT_TRUE(RaisesFrame([&] { map->LoadStandard("No-Such-CMap"); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::LoadStandard", 0));
    std::u16string text;
    // The length is also an input, and the earlier lookup left 2 in it.
    length = 0;
    // This calls the method directly because Map accepts only the cannot-map error, while an empty
    // code raises a wrong parameter.
    EXPECT_TRUE(RaisesFrame([&] { map->CharCode2Unicode("", length, text); }, "Folian::ERR_WRONG_PARAM", kForward, 0));
}

// The indexes answer exactly what a walk in list order answers, also for
// overlapping entries of mixed lengths spread over many records: a small
// map (sorted lists and scans) and one large enough for dense tables.
TEST(ToUnicodeCMap, IndexKeepsFirstMatchOrder)
{
    // Writes the low digits of v from the highest down, so hex(0x41, 2) gives <0041>. Bits above
    // the requested bytes are dropped.
    auto hex = [](unsigned v, int bytes) {
        static const char* digits = "0123456789ABCDEF";
        std::string s = "<";
        for (int i = bytes * 2 - 1; i >= 0; --i)
            s.push_back(digits[(v >> (4 * i)) & 0xF]);
        return s + ">";
    };
    for (const unsigned count : {40u, 5000u}) {
        SCOPED_TRACE(count);
        std::string chars = "1 beginbfchar\n";
        std::string ranges = "1 beginbfrange\n";
        // Entries that share a two-byte code get different destinations, so picking the wrong one
        // shows in the text. With 40 entries, i = 0 and i = 3 both give <4100>, with <3000> and
        // <3003>; only <3000> is right.
        for (unsigned i = 0; i < count; ++i) {
            // Two-byte codes, some repeated, and one-byte codes that shadow
            // the two-byte codes starting with them.
            chars += hex(0x4100 + (i * 7) % (count / 2 + 1), 2) + " " + hex(0x3000 + i, 2) + "\n";
            // The mask wraps the code to one byte. In the large map these entries reach all 256
            // byte values.
            if (i % 7 == 0)
                chars += hex((0x50 + i) & 0xFF, 1) + " " + hex(0x3100 + i, 2) + "\n";
            // Wide ranges that overlap: i = 0 gives <4200> to <44F0> and i = 1 gives <4303> to
            // <45F1>, so <4303> lies in both and the first must answer. Low bytes stay below F0 at
            // the start and from F0 up at the end, which keeps a range from being reversed when
            // both ends begin with 44.
            if (i < count / 4)
                ranges += hex(((0x42 + i % 3) << 8) | (i * 3 % 0xF0), 2) + " " +
                          hex(((0x44 + i % 2) << 8) | (0xF0 + i % 16), 2) + " " + hex(0x4000 + i * 0x10, 2) + "\n";
            // One-byte ranges start at 7F or below and end at 80 or above, so none is reversed and
            // they overlap one another.
            if (i % 5 == 0)
                ranges += hex((0x43 + i) & 0x7F, 1) + " " + hex(0x80 + (i & 0x7F), 1) + " " + hex(0x5000 + i, 2) + "\n";
        }
        chars += "endbfchar\n";
        ranges += "endbfrange\n";
        const auto map = Loaded(CMapText(chars + ranges));
        // The walk below costs time in proportion to the lists, so the large map is probed more
        // thinly. The odd step still varies the low byte from probe to probe.
        const unsigned step = count > 100 ? 41 : 3;
        for (unsigned code = 0x3000; code < 0xC000; code += step) {
            // The third byte belongs to no code, as the longest here has two; the lookup has to
            // match a prefix and ignore the rest.
            const std::string bytes = B({static_cast<int>(code >> 8), static_cast<int>(code & 0xFF), 0x20});
            for (std::size_t lengthIn : {0u, 1u, 2u}) {
                // The walk in list order, done here on the map's own lists.
                std::u16string expected;
                std::size_t expectedLength = lengthIn;
                bool found = false;
                for (const BFChar& entry : map->GetBFChars()) {
                    // The requested length filters character entries only. The range loop below
                    // has no such test, so a request for 2 can be answered by a one-byte range
                    // with length 1.
                    if ((lengthIn == 0 || lengthIn == entry.GetCode().size()) &&
                        bytes.compare(0, entry.GetCode().size(), entry.GetCode()) == 0) {
                        expected = entry.GetDestination();
                        expectedLength = entry.GetCode().size();
                        found = true;
                        break;
                    }
                }
                // Ranges count only when no character entry matched, and the check at the top also
                // stops the loop after the first matching range.
                for (const BFRange& range : map->GetBFRanges()) {
                    if (found)
                        break;
                    if (range.Contains(bytes)) {
                        range.CharCode2Unicode(bytes, expected);
                        expectedLength = range.GetCodeSize();
                        found = true;
                    }
                }
                // A fresh copy for the call, since the lookup overwrites it.
                std::size_t length = lengthIn;
                std::u16string text;
                if (found) {
                    map->CharCode2Unicode(bytes, length, text);
                    EXPECT_EQ(text, expected) << std::hex << code << " " << lengthIn;
                    EXPECT_EQ(length, expectedLength);
                } else {
                    // The generated text has no code space and no empty destinations, so a code
                    // that the walk does not find can only raise.
                    EXPECT_THROW(map->CharCode2Unicode(bytes, length, text), Quelm::Errors);
                }
            }
        }
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
