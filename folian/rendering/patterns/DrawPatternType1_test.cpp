/*
 * Renders tiny pages filled with a tiling pattern and checks the pixels that come back. Each case
 * builds the pattern object as text, dictionary before the bar and cell content after it, and the
 * page reaches it as 5 0 R. Content coordinates run upwards while pixel rows run downwards, so a
 * point at height y is read from row 19 - y.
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
using Testing::RenderRequest;

// Box and step are both 10, so cells abut without gaps. Later tests find and replace "/PaintType
// 1" (12 characters) and "/Resources << >>" (16) in this text; if either spelling changes, find
// gives npos and replace throws.
const std::string kCell = "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                          "/XStep 10 /YStep 10 /Resources << >>";

TEST(DrawPatternType1Test, CellsTileTheArea)
{
    const std::string pattern = "stream:" + kCell + "|0 0 5 5 re f";
    const PageRender page = RenderContent("/Pattern cs /P scn 0 0 20 20 re f", "/Pattern << /P 5 0 R >>", {pattern});
    // Four cells, each with a 5 x 5 square: 4 x 25 = 100.
    EXPECT_EQ(page.Painted(255), 100u);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {12, 2}, {2, 12}, {12, 12}})
        EXPECT_EQ(page.At(std::uint32_t(x), std::uint32_t(19 - y))[0], 0) << x << "," << y;
    EXPECT_EQ(page.At(7, 19 - 2)[0], 255);
    // Only inside the painted area.
    const PageRender part = RenderContent("/Pattern cs /P scn 0 0 10 10 re f", "/Pattern << /P 5 0 R >>", {pattern});
    EXPECT_EQ(part.Painted(255), 25u);
    // The cell content's BBox clips: a cell painting beyond it shows only
    // the box.
    const std::string wide = "stream:/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 5 5] "
                             "/XStep 10 /YStep 10 /Resources << >>|0 0 10 10 re f";
    // Unclipped, the 10 x 10 squares would meet and fill all 400 pixels.
    EXPECT_EQ(RenderContent("/Pattern cs /P scn 0 0 20 20 re f", "/Pattern << /P 5 0 R >>", {wide}).Painted(255), 100u);
}

// A negative step tiles the same lattice as its positive counterpart.
TEST(DrawPatternType1Test, NegativeStepsTileTheSameLattice)
{
    const auto page = [](const std::string& steps) {
        // The second, off-centre bar makes the cell asymmetric, so a mirrored or shifted lattice
        // would change the pixels.
        const std::string pattern = "stream:/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 "
                                    "/BBox [0 0 10 10] " + steps + " /Resources << >>|0 0 5 5 re f 7 1 2 8 re f";
        return RenderContent("/Pattern cs /P scn 1 2 17 15 re f", "/Pattern << /P 5 0 R >>", {pattern});
    };
    const PageRender positive = page("/XStep 10 /YStep 10");
    // Keeps the comparisons below from passing on blank pages.
    EXPECT_GT(positive.Painted(255), 100u);
    for (const char* steps : {"/XStep -10 /YStep 10", "/XStep 10 /YStep -10", "/XStep -10 /YStep -10"})
        EXPECT_EQ(page(steps).pixels, positive.pixels) << steps;
}

TEST(DrawPatternType1Test, UncolouredAndStateKept)
{
    // The cell's own "1 g" would paint white; an uncoloured cell must ignore it and use the 0.5
    // given to scn, which reads back as 128.
    const std::string pattern = "stream:" + std::string(kCell).replace(kCell.find("/PaintType 1"), 12, "/PaintType 2") +
                                "|1 g 0 0 5 5 re f";
    RenderRequest gray;
    gray.colorFormat = 1;
    const PageRender page = RenderContent("/CS0 cs 0.5 /P scn 0 0 20 20 re f",
                                          "/Pattern << /P 5 0 R >> /ColorSpace << /CS0 [/Pattern /DeviceGray] >>",
                                          {pattern}, gray);
    EXPECT_EQ(page.At(2, 17)[0], 128);
    EXPECT_EQ(page.At(7, 17)[0], 255);

    // Extra Q in a cell leave the page's q alone; the pattern mask is
    // opaque again afterwards.
    const std::string popping = "stream:" + kCell + "|Q Q Q 0 0 5 5 re f";
    const PageRender kept = RenderContent("q 2 0 0 2 0 0 cm /Pattern cs /P scn 0 0 5 5 re f 0 0 1 rg 7 7 3 3 re f Q",
                                          "/Pattern << /P 5 0 R >>", {popping});
    // The blue square lands here, at (16, 16), only while the page's doubling holds. White also
    // has 255 in this channel, so the red check below is what tells them apart.
    EXPECT_EQ(kept.At(16, 3)[2], 255);
    EXPECT_EQ(kept.At(16, 3)[0], 0);
    // With the doubling lost, the blue square would cover 7 to 10 and hit this point, (8, 8).
    EXPECT_EQ(kept.At(8, 11)[0], 255);

    // A pattern painting itself inside its own cell fails at once.
    const std::string self = "stream:" + kCell + "|/Pattern cs /P scn 0 0 5 5 re f";
    // The cell looks names up in its own resources when it has them, so P must be listed there to
    // reach itself.
    const std::string withSelf = "stream:" + std::string(kCell).replace(kCell.find("/Resources << >>"), 16,
                                                                        "/Resources << /Pattern << /P 5 0 R >> >>") +
                                 "|/Pattern cs /P scn 0 0 5 5 re f";
    EXPECT_EQ(Testing::Raised([&] { RenderContent("/Pattern cs /P scn 0 0 20 20 re f", "/Pattern << /P 5 0 R >>", {withSelf}); }).first,
              "Folian::ERR_PDF_STRUCTURE");
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
