/*
 * Runs short content streams through a whole page render, then inspects the renderer's final
 * state, its colour cache or the painted pixels. Error cases compare the raised code by name. Most
 * resources are written inline, and extra objects passed to the fixture are referred to from
 * object 5 on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/RenderFixture.h"
#include "quelm/Errors.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Testing::PageRender;
using Testing::RenderContent;

// Covers an unknown name before a known one, an unknown name alone, and two known names where the
// first must win.
TEST(StateOperatorsTest, BlendModesByTheFirstKnownName)
{
    struct Case {
        const char* bm;
        std::int32_t code;
    } cases[] = {
        {"[/Hue /Multiply]", 14}, {"/Luminosity", 1}, {"[/Screen /Multiply]", 15}, {"/Exclusion", 24},
        {"/Normal", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bm);
        const PageRender page = RenderContent("/G gs", std::string("/ExtGState << /G << /BM ") + c.bm + " >> >>");
        EXPECT_EQ(page.renderer->state.blendMode, c.code);
    }
}

TEST(StateOperatorsTest, KeysApplyInOrderUpToABadOne)
{
    // The page lives outside the lambda so that its renderer can still be examined after the
    // error.
    PageRender page;
    const std::string pdf = Testing::OnePagePdf("/G gs", "/ExtGState << /G << /LW 7 /LC 3 /ML 4 >> >>");
    EXPECT_EQ(Testing::RaisedCode([&] { Testing::RenderFirstPage(page, pdf); }), "Folian::ERR_PDF_SYNTAX");
    EXPECT_EQ(page.renderer->state.lineWidth, 7);
    // ML is applied after LC, whose value 3 raises, so the miter limit still has its starting
    // value and not 4.
    EXPECT_EQ(page.renderer->state.miterLimit, 10);

    struct Case {
        const char* entries;
        const char* code;
    } errors[] = {
        {"/LJ 5", "Folian::ERR_PDF_SYNTAX"},   {"/RI /Vivid", "Folian::ERR_PDF_SYNTAX"},
        {"/OPM 2", "Folian::ERR_PDF_SYNTAX"},  {"/BG2 /Other", "Folian::ERR_PDF_SYNTAX"},
        {"/SMask /Other", "Folian::ERR_PDF_SYNTAX"},
    };
    // Each dictionary has a single bad entry, so no other key can be the cause of the error.
    for (const Case& c : errors) {
        SCOPED_TRACE(c.entries);
        EXPECT_EQ(Testing::RaisedCode([&] { RenderContent("/G gs", std::string("/ExtGState << /G << ") + c.entries + " >> >>"); }),
                  c.code);
    }
    // The dictionary defines G but the content asks for H, which is a structure error and not a
    // syntax error.
    EXPECT_EQ(Testing::RaisedCode([] { RenderContent("/H gs", "/ExtGState << /G << /LW 2 >> >>"); }), "Folian::ERR_PDF_STRUCTURE");

    // Dashes, widths and alphas of a good dictionary, then strokes with
    // them.
    const PageRender good = RenderContent(
        "/G gs 0 10 m 18 10 l S", "/ExtGState << /G << /LW 2 /D [[3] 0] /CA 0.5 /ca 0.25 /LC 0 /LJ 1 >> >>");
    // Dashes of 3 on and 3 off along 18 units paint 0 to 3, 6 to 9 and 12 to 15, which is 9 units.
    // At a width of 2 that makes 18 pixels.
    EXPECT_EQ(good.Painted(255), 18u);
    EXPECT_EQ(good.renderer->state.strokeAlpha, 0.5);
    EXPECT_EQ(good.renderer->state.fillAlpha, 0.25);
    EXPECT_EQ(good.renderer->state.lineJoin, 1);
}

TEST(StateOperatorsTest, BlackGenerationDefaultEmptiesTheCache)
{
    const std::string function = "<< /FunctionType 2 /Domain [0 1] /N 1 >>";
    // The colour operator between the two gs operators fills the cache, and B must empty it again.
    // The second render stops before B to show that the cache was filled.
    const PageRender page = RenderContent("/A gs 0.5 g /B gs", "/ExtGState << /A << /BG 5 0 R >> /B << /BG2 /Default >> >>",
                                          {function});
    EXPECT_FALSE(page.renderer->state.blackGeneration.IsSet());
    EXPECT_TRUE(page.renderer->colorCache.empty());
    const PageRender kept = RenderContent("/A gs 0.5 g", "/ExtGState << /A << /BG 5 0 R >> >>", {function});
    EXPECT_TRUE(kept.renderer->state.blackGeneration.IsSet());
    EXPECT_FALSE(kept.renderer->colorCache.empty());
}

TEST(StateOperatorsTest, TextStateAndFonts)
{
    const std::string fonts = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
    const PageRender page = RenderContent("/F1 9 Tf /F7 11 Tf 50 Tz 2 Tc 3 Tw 4 TL 5 Tr 6 Ts", fonts);
    const auto& s = page.renderer->state;
    EXPECT_TRUE(s.font.IsSet());
    // F7 is not in the resources, so F1 stays selected while the size still becomes 11.
    EXPECT_EQ(s.fontSize, 11);
    // The operand 50 is a percentage, held in the state as a factor.
    EXPECT_EQ(s.horizontalScaling, 0.5);
    EXPECT_EQ(s.charSpacing, 2);
    EXPECT_EQ(s.wordSpacing, 3);
    EXPECT_EQ(s.leading, 4);
    EXPECT_EQ(s.textRenderMode, 5);
    EXPECT_EQ(s.textRise, 6);
    // Without a font the name makes one only when asked.
    EXPECT_FALSE(RenderContent("/Helvetica 9 Tf").renderer->state.font.IsSet());
    Testing::RenderRequest request;
    request.options.makeFontFromName = 1;
    // With the option on, the name does reach the standard font lookup, which raises because it
    // knows no such font.
    EXPECT_EQ(Testing::RaisedCode([&] { RenderContent("/NotAFont 9 Tf", {}, {}, request); }), "Folian::ERR_PDF_STRUCTURE");
    // A gs Font sets both.
    const PageRender viaGs = RenderContent("/G gs", fonts.substr(0, fonts.size() - 3) + " >> /ExtGState << /G << /Font [5 0 R 14] >> >>",
                                           {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"});
    EXPECT_TRUE(viaGs.renderer->state.font.IsSet());
    EXPECT_EQ(viaGs.renderer->state.fontSize, 14);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
