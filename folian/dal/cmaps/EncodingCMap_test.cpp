/*
 * Checks the encoding and CID-to-Unicode readers on small CMap texts. Most tests wrap a body with
 * CMapText, load it through TextStream and query the resulting map; the Identity maps are loaded
 * by name. Lookup folds a CID or an error code, plus the length, into one string that the tables
 * can compare. Failures that need a frame check go through RaisesFrame with the error code and the
 * qualified method name.
 */
#include "folian/dal/cmaps/EncodingCMap.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/cmaps/CIDToUnicodeCMap.h"
#include "folian/dal/cmaps/testing/CMapFixtures.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::B;
using Testing::CMapText;
using Testing::TextStream;

constexpr const char* kEncodingCMapNS = "Zorvane::Folian::DAL::Helpers::";

std::shared_ptr<EncodingCMap> EncodingCMapLoaded(const std::string& text)
{
    auto map = std::make_shared<EncodingCMap>();
    map->Load(TextStream(text));
    return map;
}

std::shared_ptr<EncodingCMap> Standard(const std::string& name)
{
    auto map = std::make_shared<EncodingCMap>();
    map->LoadStandard(name);
    return map;
}

// "cid/length", or "!code/length" for a failure.
std::string Lookup(const EncodingCMap& map, const std::string& code)
{
    // 99 is a marker that no code here has as its length. If it survives a failure, CharCode2CID
    // raised without setting the length; "/1" instead shows that a one-byte code-space range was
    // found.
    std::size_t length = 99;
    std::uint32_t cid = 0;
    try {
        map.CharCode2CID(code, length, cid);
    } catch (const Quelm::Errors& e) {
        return "!" + e.back().Code + "/" + std::to_string(length);
    }
    return std::to_string(cid) + "/" + std::to_string(length);
}

// Identity codes are two bytes, high byte first: 0x12 * 256 + 0x34 = 4660, and the third byte is
// left alone. Code 0000 maps to CID 0, though the reverse lookup refuses CID 0.
TEST(EncodingCMap, Identity)
{
    const auto h = Standard("Identity-H");
    EXPECT_EQ(h->GetCharCodeSize(B({0x12, 0x34, 0x56})), 2u);
    EXPECT_EQ(Lookup(*h, B({0x12, 0x34, 0x56})), "4660/2");
    EXPECT_EQ(Lookup(*h, B({0x00, 0x00})), "0/2");
    std::string code;
    h->CID2CharCode(0x1234, code);
    EXPECT_EQ(code, B({0x12, 0x34}));
    EXPECT_TRUE(h->IsHorizontal());
    EXPECT_EQ(h->GetRegistry(), "Adobe");
    EXPECT_EQ(h->GetOrdering(), "Identity");
    EXPECT_TRUE(RaisesFrame([&] { h->CID2CharCode(0, code); }, "Folian::ERR_WRONG_PARAM",
                            std::string(kEncodingCMapNS) + "EncodingCMap::CID2CharCode", 0));

    const auto v = Standard("Identity-V");
    EXPECT_FALSE(v->IsHorizontal());
    // With no code-space range in the map itself, the code size asked for below has to come from
    // further down the chain.
    EXPECT_TRUE(v->GetCodeSpaceRanges().empty());
    ASSERT_TRUE(v->GetUsedCMap());
    EXPECT_EQ(Lookup(*v, B({0x00, 0x41})), "65/2");
    EXPECT_EQ(v->GetCharCodeSize(B({0x00, 0x41})), 2u);
    EXPECT_EQ(Lookup(*v, B({0x41})), "!Folian::ERR_CANNOT_MAP_CHARACTER/99");
}

TEST(EncodingCMap, LookupTable)
{
    const std::string space = "1 begincodespacerange <00> <FF> endcodespacerange ";
    // Range results add the offset of the code: 8141 gives 633 + 1 = 634, 05 in the notdef range
    // gives 1 + 5 = 6, and "A" (0x41) in the range from 20 gives 0x41 - 0x20 = 33. In the first
    // case the range is written before the character entry, and the character entry still wins.
    const struct {
        const char* name;
        std::string body;
        std::string code;
        std::string expected;
    } cases[] = {
        {"cidchar before cidrange", "1 begincidrange <8140> <817E> 633 endcidrange 1 begincidchar <8140> 1 endcidchar",
         B({0x81, 0x40}), "1/2"},
        {"cidrange offset", "1 begincidrange <8140> <817E> 633 endcidrange 1 begincidchar <8140> 1 endcidchar",
         B({0x81, 0x41}), "634/2"},
        {"notdef range", "1 beginnotdefrange <00> <1F> 1 endnotdefrange", B({0x05}), "6/1"},
        {"unmapped in the code space", space, "A", "!Folian::ERR_CANNOT_MAP_CHARACTER/1"},
        {"outside everything", "1 begincodespacerange <80> <FF> endcodespacerange", "A",
         "!Folian::ERR_CANNOT_MAP_CHARACTER/99"},
        {"cidrange with first CID 0", "1 begincidrange <20> <7E> 0 endcidrange", "A", "33/1"},
        {"code-space stop keeps the later entries out",
         "2 begincodespacerange <00> <FFFF> <00> <FF> endcodespacerange", "A",
         "!Folian::ERR_CANNOT_MAP_CHARACTER/99"},
        {"range of different lengths leaves the section",
         "2 begincidrange <00> <00FF> 1 <41> <41> 7 endcidrange", "A", "!Folian::ERR_CANNOT_MAP_CHARACTER/99"},
        {"a cidchar longer than the code space decides the length",
         space + "1 begincidchar <4142> 9 endcidchar", "AB", "9/2"},
    };
    // Entries whose ends differ in length, such as <00> <FFFF>, end their section without failing
    // the load. The valid entry after them is then not read, so "A" stays unmapped and the length
    // keeps its 99.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lookup(*EncodingCMapLoaded(CMapText(c.body)), c.code), c.expected);
    }
}

TEST(EncodingCMap, CodeSizeAndReverse)
{
    const auto map = EncodingCMapLoaded(CMapText("2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange "
                                                 "1 begincidrange <8140> <817E> 633 endcidrange "
                                                 "1 beginnotdefrange <00> <1F> 1 endnotdefrange"));
    EXPECT_EQ(map->GetCharCodeSize("A"), 1u);
    EXPECT_EQ(map->GetCharCodeSize(B({0x90, 0x90})), 2u);
    // A0 is above the one-byte range and, alone, too short for the two-byte one.
    EXPECT_TRUE(RaisesFrame([&] { map->GetCharCodeSize(B({0xA0})); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            std::string(kEncodingCMapNS) + "EncodingCMap::GetCharCodeSize", 0));
    EXPECT_TRUE(RaisesFrame([&] { map->GetCharCodeSize(""); }, "Folian::ERR_WRONG_PARAM",
                            std::string(kEncodingCMapNS) + "EncodingCMap::GetCharCodeSize", 0));
    std::string code;
    // 695 is the last CID of the range: 695 - 633 = 62 = 0x3E, and 0x8140 + 0x3E = 0x817E.
    map->CID2CharCode(695, code);
    EXPECT_EQ(code, B({0x81, 0x7E}));
    // The reverse lookup also searches the notdef range: 6 - 1 = 5 gives code 05.
    map->CID2CharCode(6, code);
    EXPECT_EQ(code, B({0x05}));
    // 700 is past both 695 and the last CID of the notdef range, 1 + 0x1F = 32.
    EXPECT_TRUE(RaisesFrame([&] { map->CID2CharCode(700, code); }, "Folian::ERR_CANNOT_MAP_CHARACTER",
                            std::string(kEncodingCMapNS) + "EncodingCMap::CID2CharCode", 0));
}

TEST(EncodingCMap, SystemInfoAndWMode)
{
    // WMode counts only with a number: given a name, the map stays horizontal. In the resource
    // form without its "end", the WMode that follows is not applied to the map either, so
    // horizontal stays true despite the 1.
    const struct {
        const char* name;
        std::string text;
        const char* registry;
        const char* ordering;
        int supplement;
        bool horizontal;
    } cases[] = {
        {"resource form", CMapText("/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Japan1) def "
                                   "/Supplement 2 def end def /WMode 1 def"),
         "Adobe", "Japan1", 2, false},
        {"dictionary form", CMapText("/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> def "
                                     "1 begincidrange <00> <FF> 1 endcidrange"),
         "Adobe", "GB1", 4, true},
        {"WMode followed by a name", CMapText("/WMode /Vertical def"), "", "", 0, true},
        {"resource form without its end", CMapText("/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering "
                                                   "(Identity) def /Supplement 0 def /WMode 1 def "
                                                   "1 begincidrange <00> <FF> 1 endcidrange"),
         "Adobe", "Identity", 0, true},
        {"value of another kind is ignored", CMapText("/CIDSystemInfo 3 dict dup begin /Registry /Adobe def end def"),
         "", "", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto map = EncodingCMapLoaded(c.text);
        EXPECT_EQ(map->GetRegistry(), c.registry);
        EXPECT_EQ(map->GetOrdering(), c.ordering);
        EXPECT_EQ(map->GetSupplement(), c.supplement);
        EXPECT_EQ(map->IsHorizontal(), c.horizontal);
    }
    // The dictionary form's sections are read too, and so are those after a
    // resource form that lacks its "end".
    EXPECT_EQ(Lookup(*EncodingCMapLoaded(cases[1].text), "A"), "66/1");
    // The rows are picked by position, so reordering the table changes what is checked here. Both
    // ranges start at CID 1, and 1 + 0x41 = 66.
    EXPECT_EQ(Lookup(*EncodingCMapLoaded(cases[3].text), "A"), "66/1");
}

TEST(EncodingCMap, LoadFailures)
{
    // Each failure carries the cause, with innerCode, as well as the frame of Load. A cidchar with
    // CID 0 is refused, whereas LookupTable shows that a cidrange may start at CID 0.
    const struct {
        const char* name;
        std::string text;
        const char* innerCode;
    } cases[] = {
        {"no endcmap", "begincmap 1 begincidrange <00> <FF> 1 endcidrange", "Folian::ERR_OBJECT_NOT_FOUND"},
        {"cidchar with CID 0", CMapText("1 begincidchar <20> 0 endcidchar"), "Folian::ERR_WRONG_PARAM"},
        {"CID operand not a number", CMapText("1 begincidchar <20> (1) endcidchar"), "Folian::ERR_WRONG_FORMAT"},
        {"reversed code space", CMapText("1 begincodespacerange <30> <20> endcodespacerange"),
         "Folian::ERR_PDF_SYNTAX"},
        {"used CMap found nowhere", CMapText("/No-Such-CMap usecmap"), "Folian::ERR_OBJECT_NOT_FOUND"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncodingCMap map;
        Quelm::Errors raised;
        EXPECT_TRUE(RaisesFrame([&] { map.Load(TextStream(c.text)); }, "Folian::ERR_PDF_RESOURCE_DAMAGED",
                                std::string(kEncodingCMapNS) + "EncodingCMap::Load", 0, &raised));
        EXPECT_EQ(raised.front().Code, c.innerCode);
    }
}

TEST(CIDToUnicodeCMap, Lookups)
{
    CIDToUnicodeCMap map;
    // CIDs 1 to 0x5F run from U+0020, so CID 34 gives 0x20 + 33 = 0x41, "A".
    map.Load(TextStream(CMapText("1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                 "1 beginbfrange <0001> <005F> <0020> endbfrange "
                                 "2 beginbfchar <0085> <00E0> <8140> <3000> endbfchar")));
    std::u16string text;
    map.CID2Unicode(1, text);
    EXPECT_EQ(text, u" ");
    map.CID2Unicode(34, text);
    EXPECT_EQ(text, u"A");
    // Bits above 15 are dropped.
    map.CID2Unicode(0x10022, text);
    // 0x10022 keeps 0x0022, which is 34 again.
    EXPECT_EQ(text, u"A");
    EXPECT_TRUE(RaisesFrame([&] { map.CID2Unicode(0x200, text); }, "Folian::ERR_CANNOT_MAP_CHARACTER",
                            std::string(kEncodingCMapNS) + "CIDToUnicodeCMap::CID2Unicode", 0));
    std::size_t units = 0;
    std::uint32_t cid = 0;
    // Only the leading "A" is matched, so one unit is used and "b" is left to the caller. The CID
    // is 0x41 - 0x20 + 1 = 34.
    map.Unicode2CID(u"Ab", units, cid);
    EXPECT_EQ(cid, 34u);
    EXPECT_EQ(units, 1u);
    // Single entries are searched backwards too: 0x85 is 133, and 0x8140 further down is 33088.
    map.Unicode2CID(u"\u00E0", units, cid);
    EXPECT_EQ(cid, 133u);
    map.Unicode2CID(u"\u3000", units, cid);
    EXPECT_EQ(cid, 33088u);
    EXPECT_TRUE(RaisesFrame([&] { map.Unicode2CID(u"\u4E00", units, cid); }, "Folian::ERR_CANNOT_MAP_CHARACTER",
                            std::string(kEncodingCMapNS) + "CIDToUnicodeCMap::Unicode2CID", 0));

    CIDToUnicodeCMap identity;
    identity.LoadStandard("Adobe-Identity-UCS2");
    identity.CID2Unicode(0x4E2D, text);
    EXPECT_EQ(text, u"\u4E2D");
    // CID 0x12345 looks up 0x2345.
    identity.CID2Unicode(0x12345, text);
    EXPECT_EQ(text, u"\u2345");

    CIDToUnicodeCMap broken;
    // A reversed code-space entry fails the whole load, as it does for EncodingCMap; the regular
    // reading of ToUnicodeCMap passes over it.
    EXPECT_TRUE(
        RaisesFrame([&] { broken.Load(TextStream(CMapText("1 begincodespacerange <30> <20> endcodespacerange"))); },
                    "Folian::ERR_PDF_RESOURCE_DAMAGED", std::string(kEncodingCMapNS) + "CIDToUnicodeCMap::Load", 0));
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
