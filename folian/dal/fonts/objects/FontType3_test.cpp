/*
 * Checks widths, bounding box, procedures and code texts of Type 3 fonts built from small numbered
 * PDF objects. Each test hands its object bodies to a fixture, and Make turns one of them into a
 * font. The Type3 helper writes the dictionary that the first two tests share, with several glyph
 * names on the same streams and one name that has no procedure. Failures are matched by error id
 * and by the function that raises.
 */
#include "folian/dal/fonts/objects/FontType3.h"

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "folian/adp/content/ContentStream.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/cmaps/CMaps.h"
#include "folian/dal/fonts/faces/Library.h"
#include "folian/dal/fonts/objects/testing/FontFixtures.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using Folian::Testing::RaisesFrame;
using namespace Testing;

constexpr const char* kFontType3NS = "Zorvane::Folian::DAL::Helpers::FontType3::";

struct FontType3Fixture : FontObjectFixture {
    using FontObjectFixture::FontObjectFixture;

    // Builds a new font from the object of that number on each call, so an error in the
    // constructor surfaces here.
    std::shared_ptr<FontType3> Make(std::int64_t number)
    {
        return std::make_shared<FontType3>(clock, cmaps, doc.Font(number), library, "", u"");
    }
};

// Objects 10 and 11 must be in the fixture as the two procedures. Differences puts .notdef at code
// 0 and a to d at 65 to 68, that is "A" to "D"; /d is left out of CharProcs so that "D" has a name
// but no glyph.
std::string Type3(const std::string& matrix, const std::string& entries)
{
    return "<< /Type /Font /Subtype /Type3 /FontMatrix " + matrix +
           " /CharProcs << /a 10 0 R /b 10 0 R /c 11 0 R /.notdef 11 0 R >> "
           "/Encoding << /Differences [0 /.notdef 65 /a /b /c /d] >> " +
           entries + " >>";
}

TEST(FontType3, WidthsThroughTheMatrix)
{
    FontType3Fixture f({
        {10, "stream:0 0 m 100 100 l f"},
        {11, "stream:0 0 100 100 re f"},
        {3, Type3("[0.001 0 0 0.001 0 0]", "/FirstChar 65 /LastChar 67 /Widths [500 -500 0] /FontBBox [0 0 0 0]")},
        {4, Type3("[0.01 0 0.5 0.01 0 0]", "/FirstChar 65 /LastChar 65 /Widths [50] /FontBBox [-10 -20 90 80]")},
    });
    const auto font = f.Make(3);
    // 500 * 0.001.
    EXPECT_DOUBLE_EQ(font->GetWidth("A"), 0.5);
    // A negative width: the box of the mapped points all the same.
    EXPECT_DOUBLE_EQ(font->GetWidth("B"), 0.5);
    // The zero stands in Widths itself and is taken as a width.
    EXPECT_DOUBLE_EQ(font->GetWidth("C"), 0.0);
    Quelm::Box<GlyphSpace> box;
    // FontBBox is all zeros, and a box without area raises.
    EXPECT_TRUE(RaisesFrame([&] { font->GetBoundingBox(box); }, "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION",
                            std::string(kFontType3NS) + "GetBoundingBox", 0));
    // The slant widens the box.
    const auto slanted = f.Make(4);
    // The box of the advance has x values 0, 0.5, 1 and 0.5: 50 * 0.01 gives 0.5, and the slant
    // adds 0.5 at height 1.
    EXPECT_DOUBLE_EQ(slanted->GetWidth("A"), 1.0);
    EXPECT_FALSE(slanted->GetBoundingBox(box));
    // x is 0.01 * x + 0.5 * y, so the lower left corner (-10, -20) gives the least value and the
    // upper right (90, 80) the greatest.
    EXPECT_DOUBLE_EQ(box.x1, -0.1 - 10);
    EXPECT_DOUBLE_EQ(box.x2, 0.9 + 40);
    // The matrix lets no x into y, so y is merely scaled: -20 and 80 times 0.01.
    EXPECT_DOUBLE_EQ(box.y1, -0.2);
    EXPECT_DOUBLE_EQ(box.y2, 0.8);
}

TEST(FontType3, Procedures)
{
    FontType3Fixture f({
        {10, "stream:0 0 m 100 100 l f"},
        {11, "stream:0 0 100 100 re f"},
        {3, Type3("[0.001 0 0 0.001 0 0]", "")},
        {4, "<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 1 0 0] /CharProcs << >> >>"},
        {5, "<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 1 0 0] /CharProcs << /A 10 0 R >> "
            "/Encoding /PDFDocEncoding >>"},
        // B's procedure is no stream.
        {6, "<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 1 0 0] /CharProcs << /A 10 0 R /B 12 0 R >> "
            "/Encoding << /Differences [65 /A /B] >> >>"},
        {12, "<< /Length 0 >>"},
    });
    const auto font = f.Make(3);
    // "a" and "b" name one stream: parsed once, shared.
    const auto a = font->GetCharProc("A");
    ASSERT_TRUE(a);
    // The operators m, l and f; the numbers before them are operands and do not count.
    EXPECT_EQ(a->size(), 3u);
    // Compares pointers, so an equal but separately parsed list would fail.
    EXPECT_EQ(font->GetCharProc("B"), a);
    const auto c = font->GetCharProc("C");
    EXPECT_NE(c, a);
    // Code 0 is named .notdef, which finds its procedure like other names and shares stream 11
    // with "C". The explicit length is needed because the literal "\0" would arrive as an empty
    // code and raise ERR_WRONG_PARAM.
    EXPECT_EQ(font->GetCharProc(std::string(1, '\0')), c);
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { font->GetCharProc("D"); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            std::string(kFontType3NS) + "GetCharProc", 0, &raised));
    // The code in decimal: "D" is 68.
    EXPECT_EQ(raised.back().Data1, u"68");
    EXPECT_TRUE(RaisesFrame([&] { font->GetCharProc(""); }, "Folian::ERR_WRONG_PARAM",
                            std::string(kFontType3NS) + "GetCharProc", 0));
    EXPECT_TRUE(RaisesFrame([&] { font->GetFace(); }, "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION",
                            std::string(kFontType3NS) + "GetFace", 0));
    EXPECT_TRUE(RaisesFrame([&] { font->GetGID("A"); }, "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION",
                            std::string(kFontType3NS) + "GetGID", 0));
    Quelm::WString text;
    font->GetU16Code("A", text);
    // Code 65 is "A", but its text follows the glyph name a.
    EXPECT_EQ(text, u"a");
    font->GetU16Code(std::string(1, '\0'), text);
    // .notdef gives no text at all, not even a U+0000 for its code.
    EXPECT_EQ(text, u"");

    // CharProcs is there but empty, which the constructor itself refuses.
    EXPECT_TRUE(RaisesFrame([&] { f.Make(4); }, "Folian::ERR_PDF_RESOURCE_DAMAGED",
                            std::string(kFontType3NS) + "FontType3", 0));
    // PDFDocEncoding has no table for Type 3 fonts: no names, no
    // procedures, codes as their own text.
    const auto pdfDoc = f.Make(5);
    // CharProcs does hold /A, so the throw shows that code 65 was left without a name to look it
    // up by.
    EXPECT_THROW(pdfDoc->GetCharProc("A"), Quelm::Errors);
    pdfDoc->GetU16Code("A", text);
    EXPECT_EQ(text, u"A");

    // A damaged procedure costs its code the glyph, not the font its text.
    const auto damaged = f.Make(6);
    EXPECT_EQ(damaged->GetCharProc("A")->size(), 3u);
    // The failed parse shows up only here, as the same error that a missing procedure gives;
    // building the font did not raise.
    EXPECT_TRUE(RaisesFrame([&] { damaged->GetCharProc("B"); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            std::string(kFontType3NS) + "GetCharProc", 0));
    damaged->GetU16Code("B", text);
    EXPECT_EQ(text, u"B");
}

// The glyph names of TeX's symbol fonts (cmsy, cmmi, msam, msbm) give their
// characters; a name no list holds keeps its code as its text.
TEST(FontType3, TeXSymbolNamesGiveTheirCharacters)
{
    // The nine names fill codes 65 to 73, "A" to "I". Only /rho1 has a procedure, so the other
    // eight also show that text does not depend on one.
    FontType3Fixture f({
        {10, "stream:0 0 m 100 100 l f"},
        {3, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /rho1 10 0 R >> "
            "/Encoding << /Differences [65 /rho1 /bardbl /negationslash /angbracketleft /angbracketright "
            "/squaresolid /subsetnoteql /mapsto /bracehtipupleft] >> >>"},
    });
    const auto font = f.Make(3);
    const std::pair<const char*, const char16_t*> cases[] = {
        {"A", u"\u03F1"}, {"B", u"\u2225"}, {"C", u"\u0338"}, {"D", u"\u27E8"},
        {"E", u"\u27E9"}, {"F", u"\u25A0"}, {"G", u"\u228A"}, {"H", u"\u21A6"}, {"I", u"I"},
    };
    for (const auto& [code, expected] : cases) {
        Quelm::WString text;
        font->GetU16Code(code, text);
        // The streamed code tells which row failed.
        EXPECT_EQ(text, Quelm::WString(expected)) << code;
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
