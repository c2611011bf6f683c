// Shading patterns filling and stroking paths, "B" and "b" with a Pattern
// side, and "sh" through the renderer's gates.

#include <gtest/gtest.h>

#include <string>

#include "folian/rendering/testing/RenderFixture.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Testing::PageRender;
using Testing::RenderContent;

// Solid green over the whole shading space.
const std::string kGreen = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Extend [true true] "
                           "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 1 0] /N 1 >> >>";

bool Green(const PageRender& p, std::uint32_t x, std::uint32_t top)
{
    const std::uint8_t* px = p.At(x, top);
    return px[0] == 0 && px[1] == 255 && px[2] == 0;
}
bool White(const PageRender& p, std::uint32_t x, std::uint32_t top)
{
    const std::uint8_t* px = p.At(x, top);
    return px[0] == 255 && px[1] == 255 && px[2] == 255;
}

TEST(PatternFills, FillAndStrokeWithPatternSides)
{
    const std::string pattern = "/Pattern << /P << /PatternType 2 /Shading " + kGreen + " >> >>";
    // A self-crossing bow tie: "B*" fills even-odd, the stroke is non-zero
    // and has no holes.
    const PageRender bowTie = RenderContent("0 0 1 rg /Pattern CS /P SCN 2 w 2 2 m 18 18 l 18 2 l 2 18 l h B*",
                                            pattern);
    EXPECT_TRUE(Green(bowTie, 18, 10));  // the stroke on the right edge
    EXPECT_TRUE(Green(bowTie, 10, 10));  // where the diagonals cross
    EXPECT_FALSE(White(bowTie, 15, 10)); // the blue fill inside a lobe
    // A Pattern fill with neither kind of pattern set: nothing filled, the
    // stroke still painted.
    const PageRender neither = RenderContent("/Pattern cs 0 0 1 RG 2 w 4 4 12 12 re B", pattern);
    EXPECT_TRUE(White(neither, 10, 10));
    const std::uint8_t* edge = neither.At(4, 10);
    EXPECT_EQ(edge[2], 255);
    EXPECT_LT(edge[0], 128);
    // "b" with a pattern fill and a solid stroke: the fill first, the
    // stroke over it.
    const PageRender closed = RenderContent("/Pattern cs /P scn 0 0 1 RG 4 w 4 4 m 16 4 l 16 16 l 4 16 l b", pattern,
                                            {"<< /Type /Pattern >>"});
    EXPECT_TRUE(Green(closed, 10, 10));
    const std::uint8_t* side = closed.At(4, 10);
    EXPECT_EQ(side[2], 255);
    EXPECT_EQ(side[0], 0);
}

// The pattern's space is the page's default space times its Matrix, not
// the CTM of the fill.
TEST(PatternFills, ShadingPatternMatrixAndBaseMatrix)
{
    const std::string ramp = "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 20 0] /Function << "
                             "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>";
    Testing::RenderRequest gray;
    gray.colorFormat = 1;
    const PageRender plain =
        RenderContent("/Pattern cs /P scn 0 0 20 20 re f", "/Pattern << /P << /PatternType 2 /Shading " + ramp + " >> >>",
                      {}, gray);
    // A CTM at the fill does not move the pattern.
    const PageRender scaled = RenderContent("0.5 0 0 0.5 0 0 cm /Pattern cs /P scn 0 0 40 40 re f",
                                            "/Pattern << /P << /PatternType 2 /Shading " + ramp + " >> >>", {}, gray);
    EXPECT_EQ(plain.pixels, scaled.pixels);
    // Its Matrix does: shifted by 10, the left half is the start colour.
    const PageRender shifted = RenderContent(
        "/Pattern cs /P scn 0 0 20 20 re f",
        "/Pattern << /P << /PatternType 2 /Matrix [1 0 0 1 10 0] /Shading " + ramp + " >> >>", {}, gray);
    EXPECT_EQ(shifted.At(3, 10)[0], shifted.At(8, 10)[0]);
    EXPECT_LT(plain.At(3, 10)[0], plain.At(8, 10)[0]);
    // The BBox narrows "sh" as a clip does.
    const PageRender boxed = RenderContent(
        "/S sh", "/Shading << /S << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Extend [true true] "
                 "/BBox [5 5 15 15] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 1 0] /N 1 >> >> >>");
    EXPECT_EQ(boxed.Painted(255), 100u);
    EXPECT_TRUE(Green(boxed, 10, 10));
    EXPECT_TRUE(White(boxed, 2, 10));
    EXPECT_TRUE(White(boxed, 10, 2));
}

// A shading that fails inside a pattern fill leaves the CTM as it was.
TEST(PatternFills, CtmRestoredWhenTheShadingFails)
{
    PageRender page;
    const std::string short3 = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 20 0] /Function [<< "
                               "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>] >>";
    const std::string pdf = Testing::OnePagePdf("2 0 0 2 0 0 cm /Pattern cs /P scn 0 0 5 5 re f",
                                                "/Pattern << /P << /PatternType 2 /Matrix [3 0 0 3 1 1] /Shading " +
                                                    short3 + " >> >>");
    EXPECT_EQ(Testing::RaisedCode([&] { Testing::RenderFirstPage(page, pdf); }), "Folian::ERR_OUT_OF_RANGE");
    ASSERT_TRUE(page.renderer);
    const double expected[6] = {2, 0, 0, 2, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page.renderer->state.ctm[i], expected[i]) << i;
}

// "sh" paints the clip region, and nothing while a path is open or in a
// text object; its errors are the handler's.
TEST(PatternFills, ShGatesAndErrors)
{
    const std::string resources = "/Shading << /S " + kGreen + " >>";
    const PageRender clipped = RenderContent("5 5 10 10 re W n /S sh", resources);
    EXPECT_EQ(clipped.Painted(255), 100u);
    EXPECT_EQ(RenderContent("0 0 m /S sh 5 5 l S", resources).pixels, RenderContent("0 0 m 5 5 l S", resources).pixels);
    EXPECT_EQ(RenderContent("BT /S sh ET", resources).Painted(255), 0u);
    EXPECT_EQ(Testing::RaisedCode([] { RenderContent("/X sh", "/Shading << /S " + kGreen + " >>"); }),
              "Folian::ERR_PDF_SYNTAX");
    // Degenerate shadings paint nothing and raise nothing.
    EXPECT_EQ(RenderContent("/S sh", "/Shading << /S << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [5 5 3 5 5 3] "
                                     "/Extend [true true] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] "
                                     "/C1 [1 0 0] /N 1 >> >> >>")
                  .Painted(255),
              0u);
    // An axial shading without a function.
    EXPECT_EQ(Testing::RaisedCode([] {
                  RenderContent("/S sh", "/Shading << /S 5 0 R >>",
                                {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function 6 0 R >>",
                                 "<< /Foo 1 >>"});
              }),
              "Folian::ERR_PDF_SYNTAX");
}

// "sh" inside a tiling cell paints only where the pattern's path is: the
// cell's paint goes through the path's mask, shadings as well as fills.
TEST(PatternFills, ShInsideATilingCellKeepsToThePath)
{
    const std::string cell = "stream:/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 "
                             "/YStep 20 /Resources << /Shading << /S " + kGreen + " >> >>|/S sh";
    const PageRender page = RenderContent("/Pattern cs /P scn 5 5 m 15 5 l 5 15 l f", "/Pattern << /P 5 0 R >>",
                                          {cell});
    EXPECT_TRUE(Green(page, 7, 12));  // inside the triangle
    EXPECT_TRUE(White(page, 13, 6));  // beside its long edge
    EXPECT_TRUE(White(page, 2, 2));   // outside it
    std::size_t green = 0;
    for (std::uint32_t y = 0; y < 20; ++y)
        for (std::uint32_t x = 0; x < 20; ++x)
            green += !White(page, x, y);
    // The triangle's 50 pixels and its diagonal's partial ones.
    EXPECT_GE(green, 50u);
    EXPECT_LE(green, 62u);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
