/*
 * Checks FontType0 on small PDF documents that each test builds from numbered object texts. Type0,
 * CIDFont and the shared object pairs supply those texts, Fixture turns one of the numbered fonts
 * into a FontType0, and Cid spells the two-byte codes passed to it. Expected values come either
 * from the object texts by hand or, for glyphs of a substitute face, from a second face opened on
 * the same font file. Object numbers tie the pieces together, so a number written in a helper must
 * match the one in the fixture's list.
 */
#include "folian/dal/fonts/objects/FontType0.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/cmaps/CMaps.h"
#include "folian/dal/cmaps/testing/CMapFixtures.h"
#include "folian/dal/fonts/faces/Face.h"
#include "folian/dal/fonts/objects/testing/FontFixtures.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using Folian::Testing::RaisesFrame;
using namespace Testing;

// The constructor is inherited, so a test hands its object list straight to the base, which also
// provides the clock, the CMaps, the document and the library that Make passes on.
struct Fixture : FontObjectFixture {
    using FontObjectFixture::FontObjectFixture;

    // Each call constructs a fresh font, so two calls with one number share no FontType0 state.
    // The substitute path matters to the fonts here that embed no program.
    std::shared_ptr<FontType0> Make(std::int64_t number, const Quelm::WString& substitute = kLiberationSans)
    {
        return std::make_shared<FontType0>(clock, cmaps, doc.Font(number), library, "Substitute", substitute);
    }
};

// The entries are pasted as raw dictionary text, which is how a test adds /ToUnicode. The
// descendant is given by object number and must be in the same fixture.
std::string Type0(const std::string& encoding, std::int64_t cidFont, const std::string& entries = {})
{
    return "<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding " + encoding + " /DescendantFonts [" +
           std::to_string(cidFont) + " 0 R] " + entries + " >>";
}

// Refers to object 90 for the collection, so a fixture that uses this helper must also list
// kSystemInfo. Tests that need another collection write their CIDFont dictionary out in full.
std::string CIDFont(const std::string& subtype, const std::string& entries)
{
    return "<< /Type /Font /Subtype /" + subtype + " /BaseFont /F /CIDSystemInfo 90 0 R " + entries + " >>";
}

// Adobe Identity is the collection whose map FontType0 compares with its own to set identityText_,
// so a font under it with a ToUnicode map gets no text for a code which that map lacks.
const std::pair<std::int64_t, std::string> kSystemInfo{90, "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"};
// Used with kPlainEncoding, this leaves the font without a CID-to-Unicode map, so the tests reach
// the rules that work on the CID itself.
const std::pair<std::int64_t, std::string> kUnknownCollection{
    91, "<< /Registry (Nobody) /Ordering (Nothing) /Supplement 0 >>"};

// A two-byte identity encoding without a character collection, so that no
// CID-to-Unicode map is found for it.
const std::pair<std::int64_t, std::string> kPlainEncoding{
    50, "streamdict:/Type /CMap /CMapName /E /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>|" + CMapText("1 begincodespacerange <0000> <FFFF> endcodespacerange "
                             "1 begincidrange <0000> <FFFF> 0 endcidrange")};

// High byte first, as the two-byte encodings read it: Cid(0x1234) is the bytes 12 34. The braces
// build the string from two characters, so the zero byte in Cid(2) is kept; a value above 0xFFFF
// would lose its upper bits.
std::string Cid(std::uint32_t cid)
{
    return std::string{static_cast<char>(cid >> 8), static_cast<char>(cid & 0xFF)};
}

// Covers the three ways an embedded face gets its glyph: through a CIDToGIDMap stream, through the
// /Identity name, and for a CIDFontType0, where the CID is returned directly. Widths are checked
// in both writing directions along the way.
TEST(FontType0, EmbeddedGlyphs)
{
    const std::string plain = FixtureBytes("Plain.ttf");
    // Fonts 3, 4 and 5 share descriptor 30 and so the same embedded program; they differ in
    // encoding, CIDFont subtype, glyph map and metrics.
    Fixture f({
        kSystemInfo,
        {3, Type0("/Identity-H", 20)},
        {20, CIDFont("CIDFontType2", "/FontDescriptor 30 0 R /CIDToGIDMap 31 0 R /W [1 [500 600] 10 20 300]")},
        {30, "<< /Type /FontDescriptor /FontName /F /Flags 4 /FontFile2 32 0 R >>"},
        {31, StreamBody(B({0, 0, 0, 1, 0x01, 0x80, 0x80, 0x01, 0x00, 0x07}))},
        {32, StreamBody(plain)},
        {4, Type0("/Identity-H", 21)},
        {21, CIDFont("CIDFontType2", "/FontDescriptor 30 0 R /CIDToGIDMap /Identity")},
        {5, Type0("/Identity-V", 22)},
        {22, CIDFont("CIDFontType0", "/FontDescriptor 30 0 R /DW2 [880 -500] /W2 [7 7 -300 500 880]")},
    });
    const auto mapped = f.Make(3);
    EXPECT_TRUE(mapped->IsFaceFromEmbedded());
    // The bytes after the first code must not count towards its size.
    EXPECT_EQ(mapped->GetCharCodeSize(Cid(2) + "rest"), 2u);
    // CID 2 reads the bytes at offsets 4 and 5, 01 and 80, which make 0x0180 = 384.
    EXPECT_EQ(mapped->GetGID(Cid(2)), 384u);
    // Bytes 80 01 make 0x8001 = 32769. This fails if a byte above 0x7F is widened as a signed
    // char.
    EXPECT_EQ(mapped->GetGID(Cid(3)), 32769u);
    // The last whole entry: offset 8 plus 2 equals the map's 10 bytes, which the size check still
    // accepts.
    EXPECT_EQ(mapped->GetGID(Cid(4)), 7u);
    // Beyond the map's 10 bytes: the CID itself, also for the largest CIDs.
    EXPECT_EQ(mapped->GetGID(Cid(5)), 5u);
    EXPECT_EQ(mapped->GetGID(Cid(0xFFFF)), 0xFFFFu);
    // W [1 [500 600] 10 20 300], DW 1000.
    EXPECT_DOUBLE_EQ(mapped->GetWidth(Cid(1)), 0.5);
    // The list after 1 gives CID 1 the width 500 and CID 2 the width 600; the division by 1000
    // makes that 0.6.
    EXPECT_DOUBLE_EQ(mapped->GetWidth(Cid(2)), 0.6);
    // CID 15 falls inside the range 10 to 20, which shares the width 300.
    EXPECT_DOUBLE_EQ(mapped->GetWidth(Cid(15)), 0.3);
    // CID 3 lies between the two W items, so the default width answers.
    EXPECT_DOUBLE_EQ(mapped->GetWidth(Cid(3)), 1.0);
    EXPECT_TRUE(mapped->IsHorizontal());

    EXPECT_EQ(f.Make(4)->GetGID(Cid(0x1234)), 0x1234u);

    // Vertical: W2's w1y, else the second DW2 number.
    const auto vertical = f.Make(5);
    EXPECT_FALSE(vertical->IsHorizontal());
    // The W2 range 7 to 7 starts with w1y, so -300 becomes -0.3; CID 8 has no item and takes -500
    // from DW2.
    EXPECT_DOUBLE_EQ(vertical->GetWidth(Cid(7)), -0.3);
    EXPECT_DOUBLE_EQ(vertical->GetWidth(Cid(8)), -0.5);
    EXPECT_EQ(vertical->GetGID(Cid(9)), 9u);
}

// Font 3 has its own ToUnicode map, font 4 has neither that nor a collection map, so the two show
// the first and the last rule of GetU16Code and the matching ways back in GetCharCode.
TEST(FontType0, UnicodeText)
{
    Fixture f({
        kSystemInfo,
        kUnknownCollection,
        {3, Type0("/Identity-H", 20, "/ToUnicode 40 0 R")},
        {20, CIDFont("CIDFontType2", "/DW 0")},
        {40, "stream:" + CMapText("1 begincodespacerange <0000> <00FF> endcodespacerange "
                                  "2 beginbfchar <0041> <0000> <0042> <00660069> endbfchar")},
        kPlainEncoding,
        {4, Type0("50 0 R", 21)},
        {21, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F /CIDSystemInfo 91 0 R >>"},
    });
    const auto font = f.Make(3);
    Quelm::WString text;
    // U+0000 empties the text and stops there.
    EXPECT_EQ(font->GetU16Code(Cid(0x41), text), 2u);
    EXPECT_EQ(text, u"");
    // One code may stand for several characters: 0x42 yields both f and i, while the returned
    // length still counts code bytes.
    EXPECT_EQ(font->GetU16Code(Cid(0x42), text), 2u);
    EXPECT_EQ(text, u"fi");
    // Outside the font's own map, under Identity: no text (not the CID).
    EXPECT_EQ(font->GetU16Code(Cid(0x3042), text), 2u);
    EXPECT_EQ(text, u"");
    // A code found whose width is 0 shows nothing.
    std::string code;
    // The ToUnicode map does find code 0x42 for this text, but /DW 0 makes its width zero, so
    // GetCharCode clears the code and raises.
    EXPECT_TRUE(RaisesFrame([&] { font->GetCharCode(u"fi", code); }, "Folian::ERR_CANNOT_MAP_CHARACTER",
                            "Zorvane::Folian::DAL::Helpers::FontType0::GetCharCode", 0));
    EXPECT_EQ(code, "");

    // No map at all: the first unit is the CID.
    const auto bare = f.Make(4);
    EXPECT_EQ(bare->GetU16Code(Cid(0x3042), text), 2u);
    EXPECT_EQ(text, u"\u3042");
    // Only one UTF-16 unit is consumed; the caller has to ask again for the B.
    EXPECT_EQ(bare->GetCharCode(u"AB", code), 1u);
    EXPECT_EQ(code, Cid(0x41));
    EXPECT_THROW(bare->GetCharCode(std::u16string(1, u'\0'), code), Quelm::Errors);
    EXPECT_TRUE(RaisesFrame([&] { bare->GetU16Code("", text); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::DAL::Helpers::FontType0::GetU16Code", 0));
    EXPECT_TRUE(RaisesFrame([&] { bare->GetGID(""); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::DAL::Helpers::FontType0::GetGID", 0));
}

// With no embedded program GetGID goes through SubstituteGlyph, and neither font has a collection
// map, so the answer rests on ToUnicode or on the CID.
TEST(FontType0, SubstituteGlyphsByUnicode)
{
    Fixture f({
        kSystemInfo,
        kUnknownCollection,
        kPlainEncoding,
        {3, Type0("50 0 R", 20, "/ToUnicode 40 0 R")},
        {20, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F /CIDSystemInfo 91 0 R >>"},
        {40, "stream:" + CMapText("1 begincodespacerange <0000> <00FF> endcodespacerange "
                                  "2 beginbfchar <0001> <00660069> <0002> <0041> endbfchar")},
        {4, Type0("50 0 R", 21)},
        {21, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F /CIDSystemInfo 91 0 R >>"},
    });
    // A separate face on the same file supplies the expected glyph numbers, so none are written
    // into the test.
    FreeType::Face liberation(std::make_shared<FreeType::Library>(), kLiberationSans);
    // The indexes below mean character lookups only while the Unicode charmap is selected, so the
    // test stops here if that fails.
    ASSERT_TRUE(liberation.SetCharmap(FreeType::kCharmapUnicode));
    const auto font = f.Make(3);
    EXPECT_FALSE(font->IsFaceFromEmbedded());
    // f, i is looked up as its ligature.
    EXPECT_EQ(font->GetGID(Cid(1)), liberation.GetCharIndex(0xFB01));
    EXPECT_EQ(font->GetGID(Cid(2)), liberation.GetCharIndex('A'));
    // The ToUnicode map failing: the CID for a CIDFontType2.
    EXPECT_EQ(font->GetGID(Cid(0x300)), 0x300u);
    // No map: a CIDFontType0 looks the CID up as a character.
    EXPECT_EQ(f.Make(4)->GetGID(Cid('B')), liberation.GetCharIndex('B'));
}

// A ToUnicode map that lacks a code gives it no text under Identity; a map
// written for one-byte codes under a two-byte encoding is read by the
// code's value.
TEST(FontType0, TextOfCodesTheFontsMapLacks)
{
    // Map 40 has two-byte codes and serves font 3 under Identity and font 6 under Japan1; map 41
    // has one-byte codes under a two-byte encoding; font 5 has no map of its own.
    Fixture f({
        kSystemInfo,
        {3, Type0("/Identity-H", 20, "/ToUnicode 40 0 R")},
        {20, CIDFont("CIDFontType0", "")},
        {40, "stream:" + CMapText("1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                  "1 beginbfrange <0024> <003D> <0041> endbfrange "
                                  "1 beginbfchar <079A> <0C82> endbfchar")},
        {4, Type0("/Identity-H", 21, "/ToUnicode 41 0 R")},
        {21, CIDFont("CIDFontType0", "")},
        {41, "stream:" + CMapText("1 begincodespacerange <00> <FF> endcodespacerange "
                                  "1 beginbfrange <09> <40> <0028> endbfrange "
                                  "1 beginbfchar <42> <0061> endbfchar")},
        {5, Type0("/Identity-H", 22)},
        {22, CIDFont("CIDFontType0", "")},
        {92, "<< /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >>"},
        {6, Type0("/Identity-H", 23, "/ToUnicode 40 0 R")},
        {23, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F /CIDSystemInfo 92 0 R >>"},
    });
    // Under Identity-H the code and the CID are the same number, so one field serves as both.
    struct Case {
        const char* name;
        std::int64_t font;
        std::uint32_t cid;
        std::u16string text;
    };
    // In map 41 the range from 09 starts at U+0028, so 0x24 gives 0x28 + 0x1B = 0x43, a C. 0x0124
    // has a first byte other than zero, so it is never shortened to 24. CID 34 is 0x22, just below
    // map 40's range from 24, so the Japan1 map answers for it.
    const Case cases[] = {
        {"in the two-byte map", 3, 0x0024, u"A"},
        {"in the two-byte map, one entry", 3, 0x079A, u"\u0C82"},
        {"lacked by the two-byte map", 3, 0x0003, u""},
        {"lacked by the two-byte map, high", 3, 0x07A0, u""},
        {"one-byte map, by value", 4, 0x0024, u"C"},
        {"one-byte map, by value, a char", 4, 0x0042, u"a"},
        {"one-byte map, a value beyond it", 4, 0x0124, u""},
        {"one-byte map, a value it lacks", 4, 0x0001, u""},
        {"no map of its own: the CID", 5, 0x0041, u"A"},
        {"lacked by the font's map, a collection's answers", 6, 34, u"A"},
        {"in the font's map over a collection", 6, 0x0024, u"A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a filled string shows that GetU16Code empties it also when the code has no
        // text.
        Quelm::WString text = u"stale";
        EXPECT_EQ(f.Make(c.font)->GetU16Code(Cid(c.cid) + "tail", text), 2u);
        EXPECT_EQ(text, c.text);
    }
}

// Codes without a glyph or a text are no error: a CID beyond the
// collection's CID-to-Unicode map, and a code inside the code space that
// no range maps (the notdef CID 0), answer as the text does.
TEST(FontType0, CodesWithoutGlyphOrTextAnswer)
{
    const std::string japan = "<< /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >>";
    Fixture f({
        {92, japan},
        {3, Type0("/Identity-H", 20)},
        {20, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F /CIDSystemInfo 92 0 R >>"},
        {4, Type0("/Identity-H", 21, "/ToUnicode 40 0 R")},
        {21, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F /CIDSystemInfo 92 0 R >>"},
        {40, "stream:" + CMapText("1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                  "1 beginbfchar <7530> <0041> endbfchar")},
        {50, "streamdict:/Type /CMap /CMapName /E /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
             "/Supplement 0 >>|" + CMapText("1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                            "1 begincidrange <0000> <00FF> 0 endcidrange")},
        kUnknownCollection,
        {5, Type0("50 0 R", 22)},
        {22, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F /CIDSystemInfo 91 0 R /DW 700 /W [0 [250]] >>"},
    });
    FreeType::Face liberation(std::make_shared<FreeType::Library>(), kLiberationSans);
    ASSERT_TRUE(liberation.SetCharmap(FreeType::kCharmapUnicode));
    // 30000 is 0x7530, the one code that ToUnicode map 40 holds, and it lies beyond the Japan1
    // map.
    const std::string beyond = Cid(30000);
    Quelm::WString text;

    // The CID as the text, and as the character of the glyph.
    const auto bare = f.Make(3);
    EXPECT_FALSE(bare->IsFaceFromEmbedded());
    EXPECT_EQ(bare->GetU16Code(beyond, text), 2u);
    EXPECT_EQ(text, std::u16string(1, static_cast<char16_t>(30000)));
    EXPECT_EQ(bare->GetGID(beyond), liberation.GetCharIndex(30000));
    EXPECT_EQ(bare->GetGID(Cid(34)), liberation.GetCharIndex('A')); // inside the collection
    // The ToUnicode map's text gives the glyph.
    const auto mapped = f.Make(4);
    // The collection map fails for this CID, so SubstituteGlyph turns to ToUnicode, which gives
    // U+0041.
    EXPECT_EQ(mapped->GetGID(beyond), liberation.GetCharIndex('A'));

    // The encoding of font 5 accepts all two-byte codes but maps only 0000 to 00FF, so 0x0300 is
    // inside the code space and has no CID of its own.
    const auto partial = f.Make(5);
    EXPECT_EQ(partial->GetU16Code(Cid(0x0300), text), 2u);
    EXPECT_EQ(text, u"");
    // On a substitute face an unmapped code returns glyph 0 at once, without a lookup of CID 0 as
    // a character.
    EXPECT_EQ(partial->GetGID(Cid(0x0300)), 0u);
    EXPECT_DOUBLE_EQ(partial->GetWidth(Cid(0x0300)), 0.25); // CID 0's width
    // 0x41 is mapped to CID 65, which W does not list, so DW 700 applies.
    EXPECT_DOUBLE_EQ(partial->GetWidth(Cid(0x0041)), 0.7);
    // Outside the code space the CMap's failure passes on.
    EXPECT_THROW(partial->GetWidth("\x01"), Quelm::Errors);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
