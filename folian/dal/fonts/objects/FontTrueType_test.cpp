#include "folian/dal/fonts/objects/FontTrueType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/cmaps/CMaps.h"
#include "folian/dal/cmaps/testing/CMapFixtures.h"
#include "folian/dal/fonts/faces/Face.h"
#include "folian/dal/fonts/objects/FontType1.h"
#include "folian/dal/fonts/objects/testing/FontFixtures.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using Folian::Testing::RaisesFrame;
using namespace Testing;

struct FontTrueTypeFixture : FontObjectFixture {
    using FontObjectFixture::FontObjectFixture;

    template <class Font>
    std::shared_ptr<Font> Make(std::int64_t number, const Quelm::WString& substitute = kLiberationSans)
    {
        return std::make_shared<Font>(clock, cmaps, doc.Font(number), library, "Substitute", substitute);
    }
};

std::string Code(int c)
{
    return std::string(1, static_cast<char>(c));
}

Quelm::WString Text(BasicFont& font, int c)
{
    Quelm::WString text;
    font.GetU16Code(Code(c), text);
    return text;
}

// The glyph a face gives a code under one charmap kind.
std::uint32_t GlyphUnder(const Quelm::WString& path, int kind, std::uint32_t code)
{
    FreeType::Face face(std::make_shared<FreeType::Library>(), path);
    if (!face.SetCharmap(kind))
        return 0;
    return face.GetCharIndex(code);
}

std::uint32_t GlyphNamed(const Quelm::WString& path, const std::string& name)
{
    FreeType::Face face(std::make_shared<FreeType::Library>(), path);
    return face.GetNameIndex(name);
}

TEST(SimpleFont, BaseEncoding)
{
    const std::string plain = FixtureBytes("Plain.ttf");
    const std::string embedded = " /FontDescriptor 30 0 R";
    FontTrueTypeFixture f({
        {30, "<< /Type /FontDescriptor /FontName /F /Flags 32 /FontFile2 31 0 R >>"},
        {31, StreamBody(plain)},
        {32, "<< /Type /FontDescriptor /FontName /F /Flags 4 >>"},
        {3, "<< /Type /Font /Subtype /TrueType /BaseFont /Helvetica >>"},
        {4, "<< /Type /Font /Subtype /TrueType /BaseFont /F" + embedded + " >>"},
        {5, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+ZapfDingbats >>"},
        {6, "<< /Type /Font /Subtype /TrueType /BaseFont /F /Encoding /SymbolSetEncoding >>"},
        {7, "<< /Type /Font /Subtype /TrueType /BaseFont /F /Encoding /MacRomanEncoding >>"},
        {8, "<< /Type /Font /Subtype /TrueType /BaseFont /F /Encoding /PDFDocEncoding >>"},
        {9, "<< /Type /Font /Subtype /TrueType /BaseFont /F /Encoding /FontSpecific" + embedded + " >>"},
        // BaseEncoding StandardEncoding leaves it to the default rule: this
        // symbolic font gets its built-in encoding.
        {10, "<< /Type /Font /Subtype /TrueType /BaseFont /F /FontDescriptor 32 0 R "
             "/Encoding << /BaseEncoding /StandardEncoding >> >>"},
        {11, "<< /Type /Font /Subtype /TrueType /BaseFont /F /Encoding << /BaseEncoding /MacExpertEncoding >> >>"},
        {12, "<< /Type /Font /Subtype /TrueType /BaseFont /F /Encoding /ZapfDingbatsEncoding >>"},
        {13, "<< /Type /Font /Subtype /TrueType /BaseFont /F /Encoding /null >>"},
        {14, "<< /Type /Font /Subtype /TrueType /BaseFont /F /Encoding /Identity-H >>"},
        {15, "<< /Type /Font /Subtype /TrueType /BaseFont /F /Encoding << /BaseEncoding /PDFDocEncoding >> >>"},
    });
    const struct {
        std::int64_t font;
        int encoding;
    // A name outside the lists (14, 15) is damage: the default rule decides,
    // as for no Encoding.
    } cases[] = {{3, 1},  {4, 0},  {5, 6},  {6, 1},  {7, 2},  {8, 5}, {9, 0},
                 {10, 0}, {11, 4}, {12, 6}, {13, 1}, {14, 1}, {15, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        EXPECT_EQ(f.Make<FontTrueType>(c.font)->GetBaseEncoding(), c.encoding);
    }
}

TEST(FontTrueType, SymbolicByCode)
{
    const Quelm::WString path = FixturePath("Symbolic.ttf");
    FontTrueTypeFixture f({
        {3, "<< /Type /Font /Subtype /TrueType /BaseFont /F /FontDescriptor 10 0 R >>"},
        {10, "<< /Type /FontDescriptor /FontName /F /Flags 4 /FontFile2 11 0 R >>"},
        {11, StreamBody(FixtureBytes("Symbolic.ttf"))},
    });
    const auto font = f.Make<FontTrueType>(3);
    EXPECT_TRUE(font->GetFace()->CharmapEncodingIs(FreeType::kCharmapWinSymbol));
    // 65 is held at 0xF041; its name comes from MacRomanEncoding.
    EXPECT_EQ(font->GetGID("A"), GlyphUnder(path, FreeType::kCharmapWinSymbol, 0xF041));
    EXPECT_NE(font->GetGID("A"), 0u);
    EXPECT_EQ(Text(*font, 65), u"A");
    EXPECT_DOUBLE_EQ(font->GetWidth("A"), 1.0);
    // No glyph anywhere: the dot, with the code's own text.
    const std::uint32_t dot = GlyphUnder(path, FreeType::kCharmapWinSymbol, 0xF0B7);
    ASSERT_NE(dot, 0u);
    EXPECT_EQ(font->GetGID(Code(200)), dot);
    EXPECT_EQ(Text(*font, 200), u"\u00C8");
    EXPECT_DOUBLE_EQ(font->GetWidth(Code(200)), 0.3);
}

TEST(FontTrueType, EncodedByName)
{
    const Quelm::WString plain = FixturePath("Plain.ttf");
    const Quelm::WString mac = FixturePath("MacRoman.ttf");
    const std::string descriptor = "/FontDescriptor 10 0 R";
    FontTrueTypeFixture f({
        {10, "<< /Type /FontDescriptor /FontName /F /Flags 32 /MissingWidth 777 /FontFile2 11 0 R >>"},
        {11, StreamBody(FixtureBytes("Plain.ttf"))},
        {3, "<< /Type /Font /Subtype /TrueType /BaseFont /F " + descriptor +
                " /FirstChar 65 /LastChar 70 /Widths [500 600] "
                "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [200 /f_i /uni0041] >> >>"},
        {4, "<< /Type /Font /Subtype /TrueType /BaseFont /F /FontDescriptor 12 0 R /Encoding /MacRomanEncoding >>"},
        {12, "<< /Type /FontDescriptor /FontName /F /Flags 32 /FontFile2 13 0 R >>"},
        {13, StreamBody(FixtureBytes("MacRoman.ttf"))},
        {5, "<< /Type /Font /Subtype /TrueType /BaseFont /F " + descriptor + " /Encoding /MacExpertEncoding >>"},
        {6, "<< /Type /Font /Subtype /TrueType /BaseFont /F " + descriptor + " >>"},
        {7, "<< /Type /Font /Subtype /TrueType /BaseFont /F /FontDescriptor 14 0 R /Encoding /MacRomanEncoding >>"},
        {14, "<< /Type /FontDescriptor /FontName /F /Flags 32 /FontFile2 15 0 R >>"},
        {15, StreamBody(FixtureBytes("MacRomanNoNames.ttf"))},
    });
    const auto win = f.Make<FontTrueType>(3);
    EXPECT_TRUE(win->GetFace()->CharmapEncodingIs(FreeType::kCharmapWinUnicode));
    EXPECT_EQ(win->GetGID(Code(0xE9)), GlyphUnder(plain, FreeType::kCharmapWinUnicode, 0xE9));
    EXPECT_NE(win->GetGID(Code(0xE9)), 0u);
    EXPECT_EQ(Text(*win, 0xE9), u"\u00E9");
    // A name the glyph list lacks: the font's own glyph names.
    EXPECT_EQ(win->GetGID(Code(200)), GlyphNamed(plain, "f_i"));
    EXPECT_NE(win->GetGID(Code(200)), 0u);
    // Its text spells the parts.
    EXPECT_EQ(Text(*win, 200), u"fi");
    // "uni0041" is no table's name nor the font's: the value it spells.
    EXPECT_EQ(win->GetGID(Code(201)), GlyphUnder(plain, FreeType::kCharmapWinUnicode, 0x41));
    EXPECT_NE(win->GetGID(Code(201)), 0u);
    EXPECT_EQ(Text(*win, 201), u"A");
    // "bullet" above 32 under WinAnsiEncoding; the face lacks it and the
    // value found stays.
    EXPECT_EQ(win->GetGID(Code(129)), 0u);
    EXPECT_EQ(Text(*win, 129), u"\u2022");
    EXPECT_EQ(Text(*win, 5), u"\u0005");
    EXPECT_EQ(Text(*win, 0), u"");
    // Widths, then MissingWidth (0 is no width of its own).
    EXPECT_DOUBLE_EQ(win->GetWidth("A"), 0.5);
    EXPECT_DOUBLE_EQ(win->GetWidth("B"), 0.6);
    EXPECT_DOUBLE_EQ(win->GetWidth("C"), 0.777);

    // (1,0) and FreeType's Unicode charmap from the glyph names: the
    // latter, by the glyph list ("currency" is U+00A4).
    const auto named = f.Make<FontTrueType>(4);
    EXPECT_TRUE(named->GetFace()->CharmapEncodingIs(FreeType::kCharmapWinUnicode));
    EXPECT_EQ(named->GetGID("A"), GlyphNamed(mac, "A"));
    EXPECT_EQ(named->GetGID(Code(219)), GlyphNamed(mac, "currency"));
    EXPECT_NE(named->GetGID(Code(219)), 0u);
    EXPECT_DOUBLE_EQ(named->GetWidth(Code(219)), 0.7);

    // Only (1,0): names through Mac OS Roman; "currency", which that table
    // lacks, by the font's own glyph names, which this one has not.
    const Quelm::WString macOnly = FixturePath("MacRomanNoNames.ttf");
    const auto macRoman = f.Make<FontTrueType>(7);
    EXPECT_TRUE(macRoman->GetFace()->CharmapEncodingIs(FreeType::kCharmapMacRoman));
    EXPECT_EQ(macRoman->GetGID("A"), GlyphUnder(macOnly, FreeType::kCharmapMacRoman, 65));
    EXPECT_NE(macRoman->GetGID("A"), 0u);
    EXPECT_EQ(macRoman->GetGID(Code(0x8E)), GlyphUnder(macOnly, FreeType::kCharmapMacRoman, 0x8E));
    EXPECT_EQ(macRoman->GetGID(Code(219)), 0u);

    // MacExpertEncoding tries no charmap: the first one, (0,3), where codes
    // are their own value.
    const auto expert = f.Make<FontTrueType>(5);
    EXPECT_EQ(expert->GetFace()->GetCharmapNo(), 0);
    EXPECT_EQ(expert->GetGID("A"), GlyphUnder(plain, FreeType::kCharmapUnicode, 65));

    // No encoding, not symbolic: by code under (3,0), else (1,0).
    const auto bare = f.Make<FontTrueType>(6);
    EXPECT_TRUE(bare->GetFace()->CharmapEncodingIs(FreeType::kCharmapMacRoman));
    EXPECT_EQ(bare->GetGID(Code(0x8E)), GlyphNamed(plain, "eacute"));
}

// Differences naming glyphs by their values (uni0032, u00E9): without a
// base encoding the first charmap, (0,3), is Unicode, and the code alone
// would show another letter; under (1,0) the value goes back through its
// glyph-list name. Malformed spellings keep the code's glyph.
TEST(FontTrueType, SpelledNames)
{
    const Quelm::WString plain = FixturePath("Plain.ttf");
    const Quelm::WString mac = FixturePath("MacRomanNoNames.ttf");
    FontTrueTypeFixture f({
        {10, "<< /Type /FontDescriptor /FontName /F /Flags 32 /FontFile2 11 0 R >>"},
        {11, StreamBody(FixtureBytes("Plain.ttf"))},
        {12, "<< /Type /FontDescriptor /FontName /F /Flags 32 /FontFile2 13 0 R >>"},
        {13, StreamBody(FixtureBytes("MacRomanNoNames.ttf"))},
        {3, "<< /Type /Font /Subtype /TrueType /BaseFont /F /FontDescriptor 10 0 R /Encoding << /Differences "
            "[65 /uni0042 /u00E9 /uni00e9 /uni0042.sc /u0000042 /uniD842 /u1F600 /uni00420041] >> >>"},
        {4, "<< /Type /Font /Subtype /TrueType /BaseFont /F /FontDescriptor 12 0 R "
            "/Encoding << /BaseEncoding /MacRomanEncoding /Differences [200 /uni00E9 /uni00A4] >> >>"},
    });
    const auto font = f.Make<FontTrueType>(3);
    EXPECT_EQ(font->GetFace()->GetCharmapNo(), 0);
    ASSERT_TRUE(font->GetFace()->CharmapEncodingIs(FreeType::kCharmapUnicode));
    const std::uint32_t b = GlyphUnder(plain, FreeType::kCharmapUnicode, 0x42);
    const std::uint32_t eacute = GlyphUnder(plain, FreeType::kCharmapUnicode, 0xE9);
    ASSERT_NE(b, 0u);
    ASSERT_NE(eacute, 0u);
    const struct {
        int code;
        std::uint32_t glyph;
        std::u16string text;
    } cases[] = {
        {65, b, u"B"},
        {66, eacute, u"\u00E9"},
        // Lower-case digits, a suffix, seven digits, a surrogate: not
        // values, so the code's glyph ("C" is not in the font).
        {67, 0, u"C"},
        {68, 0, u"B"}, // the suffix's base spells B for the text
        {69, 0, u"E"},
        {70, 0, u"F"},
        // A value past the font, and two values: text only.
        {71, 0, u"\U0001F600"},
        {72, 0, u"BA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(font->GetGID(Code(c.code)), c.glyph ? c.glyph : GlyphUnder(plain, FreeType::kCharmapUnicode, c.code));
        EXPECT_EQ(Text(*font, c.code), c.text);
    }

    const auto macRoman = f.Make<FontTrueType>(4);
    ASSERT_TRUE(macRoman->GetFace()->CharmapEncodingIs(FreeType::kCharmapMacRoman));
    EXPECT_EQ(macRoman->GetGID(Code(200)), GlyphUnder(mac, FreeType::kCharmapMacRoman, 0x8E));
    EXPECT_NE(macRoman->GetGID(Code(200)), 0u);
    // U+00A4 is "currency", which Mac OS Roman lacks.
    EXPECT_EQ(macRoman->GetGID(Code(201)), 0u);
    EXPECT_EQ(Text(*macRoman, 201), u"\u00A4");
}

// A font without Encoding on a substitute face: its codes are the standard
// encoding's names, found through the face's (1,0) charmap by Mac OS Roman
// and by the face's own names, not Mac Roman codes ("AE" at 0xE1, where
// the face's (1,0) has its periodcentered).
TEST(FontTrueType, SubstituteWithoutEncodingByStandardNames)
{
    const Quelm::WString plain = FixturePath("Plain.ttf");
    FontTrueTypeFixture f({{3, "<< /Type /Font /Subtype /TrueType /BaseFont /F >>"}});
    const auto font = f.Make<FontTrueType>(3, plain);
    ASSERT_FALSE(font->IsFaceFromEmbedded());
    ASSERT_TRUE(font->GetFace()->CharmapEncodingIs(FreeType::kCharmapMacRoman));
    const std::uint32_t dot = GlyphNamed(plain, "periodcentered");
    ASSERT_NE(dot, 0u);
    const struct {
        int code;
        std::uint32_t glyph;
        std::u16string text;
    } cases[] = {
        {0x41, GlyphNamed(plain, "A"), u"A"},
        {0xB4, dot, u"\u00B7"},
        {0xA8, GlyphNamed(plain, "currency"), u"\u00A4"},
        {0xE1, 0, u"\u00C6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(font->GetGID(Code(c.code)), c.glyph);
        EXPECT_EQ(Text(*font, c.code), c.text);
    }
}

TEST(FontTrueType, NoCharmap)
{
    FontTrueTypeFixture f({
        {3, "<< /Type /Font /Subtype /TrueType /BaseFont /F /FontDescriptor 10 0 R >>"},
        {10, "<< /Type /FontDescriptor /FontName /F /Flags 32 /FontFile2 11 0 R >>"},
        {11, StreamBody(FixtureBytes("NoCmap.ttf"))},
    });
    EXPECT_TRUE(RaisesFrame([&] { f.Make<FontTrueType>(3); }, "Folian::ERR_UNKNOWN",
                            "Zorvane::Folian::DAL::Helpers::FontTrueType::FontTrueType", 0));
}

TEST(SimpleFont, ToUnicodeAndReverse)
{
    FontTrueTypeFixture f({
        {3, "<< /Type /Font /Subtype /TrueType /BaseFont /Helvetica /ToUnicode 10 0 R "
            "/FirstChar 32 /LastChar 255 /Widths 11 0 R >>"},
        {10, "stream:" + CMapText("1 begincodespacerange <00> <FF> endcodespacerange "
                                  "3 beginbfchar <41> <00000041> <AE> <00660069> <5A> <005A0000> endbfchar "
                                  "1 beginbfrange <30> <31> <0030> endbfrange")},
        {11, "[" +
                 [] {
                     std::string widths;
                     for (int c = 32; c < 256; ++c)
                         widths += c == 0x31 ? "0 " : "500 ";
                     return widths;
                 }() +
                 "]"},
    });
    const auto font = f.Make<FontTrueType>(3);
    // A text holding U+0000 is dropped; the glyph name decides.
    EXPECT_EQ(Text(*font, 'A'), u"A");
    EXPECT_EQ(Text(*font, 'Z'), u"Z");
    EXPECT_EQ(Text(*font, 0xAE), u"fi");
    // Only the first byte is read.
    Quelm::WString text;
    EXPECT_EQ(font->GetU16Code("\xAE" "A", text), 1u);
    EXPECT_EQ(font->GetCharCodeSize(""), 1u);

    // The lowest code whose text begins the text: "f" (102) before "fi".
    std::string code;
    EXPECT_EQ(font->GetCharCode(u"fi", code), 1u);
    EXPECT_EQ(code, "f");
    // Code 0x31 shows "1" but has no width: no code, no search beyond.
    EXPECT_TRUE(RaisesFrame([&] { font->GetCharCode(u"1", code); }, "Folian::ERR_CANNOT_MAP_CHARACTER",
                            "Zorvane::Folian::DAL::Helpers::SimpleFont::GetCharCode", 0));
    EXPECT_EQ(code, "");
    EXPECT_TRUE(RaisesFrame([&] { font->GetCharCode(u"\u4E00", code); }, "Folian::ERR_CANNOT_MAP_CHARACTER",
                            "Zorvane::Folian::DAL::Helpers::SimpleFont::GetCharCode", 0));
    for (const char* function : {"GetU16Code", "GetWidth", "GetGID", "GetCharCode"}) {
        SCOPED_TRACE(function);
        const std::string name = std::string("Zorvane::Folian::DAL::Helpers::SimpleFont::") + function;
        EXPECT_TRUE(RaisesFrame(
            [&] {
                if (std::string(function) == "GetU16Code")
                    font->GetU16Code("", text);
                else if (std::string(function) == "GetWidth")
                    font->GetWidth("");
                else if (std::string(function) == "GetGID")
                    font->GetGID("");
                else
                    font->GetCharCode(u"", code);
            },
            "Folian::ERR_WRONG_PARAM", name, 0));
    }
}

TEST(FontType1, GlyphChain)
{
    FontTrueTypeFixture f({
        // A non-embedded Helvetica on the URW face: names under Adobe
        // standard.
        {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
            "/Encoding << /Differences [1 /Cdblstruck /C0065 /Check /Cross /zz9 /uni00C9] >> >>"},
        // WinAnsiEncoding on a face without glyph names: by Unicode under
        // the Unicode charmap.
        {4, "<< /Type /Font /Subtype /Type1 /BaseFont /F /Encoding /WinAnsiEncoding >>"},
    });
    const auto helvetica = f.Make<FontType1>(3, kNimbusSans);
    EXPECT_EQ(helvetica->GetBaseEncoding(), 1);
    EXPECT_TRUE(helvetica->GetFace()->CharmapEncodingIs(FreeType::kCharmapAdobeStandard));
    EXPECT_EQ(helvetica->GetGID("A"), GlyphNamed(kNimbusSans, "A"));
    EXPECT_EQ(helvetica->GetCharName("A"), "A");
    EXPECT_NEAR(helvetica->GetWidth("A"), 0.667, 1e-9);
    EXPECT_EQ(Text(*helvetica, 1), u"\u2102");
    // C and four digits is a code; other five-letter C names are names.
    EXPECT_EQ(Text(*helvetica, 2), u"A");
    EXPECT_EQ(Text(*helvetica, 3), u"\u0003");
    EXPECT_EQ(Text(*helvetica, 4), u"\u0004");
    // Nothing resolves "zz9": the code is the glyph index, with its advance.
    EXPECT_EQ(helvetica->GetGID(Code(5)), 5u);
    FreeType::Face nimbus(std::make_shared<FreeType::Library>(), kNimbusSans);
    EXPECT_DOUBLE_EQ(helvetica->GetWidth(Code(5)), nimbus.GetGlyphHorAdvance(5));
    // The charmap searches leave the choice selected.
    EXPECT_TRUE(helvetica->GetFace()->CharmapEncodingIs(FreeType::kCharmapAdobeStandard));
    // A name the face and the lists lack, spelling its value: found under
    // the Unicode charmap.
    EXPECT_EQ(helvetica->GetGID(Code(6)), GlyphNamed(kNimbusSans, "Eacute"));
    EXPECT_NE(helvetica->GetGID(Code(6)), 0u);
    EXPECT_EQ(Text(*helvetica, 6), u"\u00C9");

    const Quelm::WString noNames = FixturePath("PlainNoNames.ttf");
    const auto win = f.Make<FontType1>(4, noNames);
    EXPECT_EQ(win->GetGID(Code(0xE9)), GlyphUnder(noNames, FreeType::kCharmapUnicode, 0xE9));
    EXPECT_NE(win->GetGID(Code(0xE9)), 0u);
    EXPECT_EQ(win->GetCharName(Code(0xE9)), "eacute");
    EXPECT_TRUE(RaisesFrame([&] { win->GetCharName(""); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::DAL::Helpers::FontType1::GetCharName", 0));
}

// Names the glyph tables lack, read the glyph-list way: a suffix after a
// period dropped, ligature parts joined by underscores; all parts known.
TEST(FontType1, LigatureAndVariantNames)
{
    const struct {
        const char* name;
        std::u16string text;
    } cases[] = {
        {"f_f_i", u"ffi"}, {"T_h", u"Th"},    {"oacute.sc", u"\u00F3"}, {"f_l.alt", u"fl"},
        {"f_zz9", u"\u0001"}, {"_a", u"\u0001"}, {"a__b", u"\u0001"},   {".sc", u"\u0001"},
        // Values spelled the glyph list's way, alone, as parts or several.
        {"uni00F3", u"\u00F3"}, {"u1D400", u"\U0001D400"}, {"uni0066_uni0069", u"fi"},
        {"uni00660069.alt", u"fi"}, {"uni006", u"\u0001"}, {"uniDC00", u"\u0001"}, {"u110000", u"\u0001"},
        {"uni00f3", u"\u0001"}, {"uXYZW", u"\u0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontTrueTypeFixture f(
            {{3, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [1 /") +
                     c.name + "] >> >>"}});
        EXPECT_EQ(Text(*f.Make<FontType1>(3, kNimbusSans), 1), c.text);
    }
}

TEST(FontType1, DingbatsAndEmbeddedPrograms)
{
    const Quelm::WString dingbats = Quelm::StrToWStr(std::string(PLOTMERE_LIB_DIR) + "/Fonts/ZAPFDING.TTF");
    FontTrueTypeFixture f({
        {3, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"},
        // An embedded program without Encoding: its built-in encoding.
        {4, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NimbusSans-Regular /FontDescriptor 10 0 R >>"},
        {10, "<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular /Flags 32 /FontFile 11 0 R >>"},
        {11, StreamBody(FileBytes(kNimbusSans))},
    });
    const auto zapf = f.Make<FontType1>(3, dingbats);
    EXPECT_EQ(zapf->GetBaseEncoding(), 6);
    EXPECT_TRUE(zapf->GetFace()->CharmapEncodingIs(FreeType::kCharmapUnicode));
    // 0x21 is "a1", U+2701 in the dingbats glyph list.
    EXPECT_EQ(zapf->GetCharName("!"), "a1");
    EXPECT_EQ(Text(*zapf, '!'), u"\u2701");
    EXPECT_EQ(zapf->GetGID("!"), GlyphNamed(dingbats, "a1"));
    EXPECT_NE(zapf->GetGID("!"), 0u);

    const auto embedded = f.Make<FontType1>(4);
    EXPECT_TRUE(embedded->IsFaceFromEmbedded());
    EXPECT_EQ(embedded->GetBaseEncoding(), 0);
    EXPECT_TRUE(embedded->GetFace()->CharmapEncodingIs(FreeType::kCharmapAdobeStandard));
    // No name from an encoding: the glyph of the code, and its name.
    EXPECT_EQ(embedded->GetGID("A"), GlyphNamed(kNimbusSans, "A"));
    EXPECT_EQ(embedded->GetCharName("A"), "A");
    EXPECT_EQ(Text(*embedded, 'A'), u"A");
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
