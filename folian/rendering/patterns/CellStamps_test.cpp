#include "folian/rendering/patterns/CellStamps.h"

#include <gtest/gtest.h>

#include <string>

#include "folian/rendering/testing/RenderFixture.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Testing::PageRender;
using Testing::RenderRequest;

// The page drawn with cells replayed where they may be and with every
// cell through the rasterizer.
struct BothWays {
    PageRender stamped, plain;
    CellStamps::Stats stats;
};

BothWays Draw(const std::string& pattern, const std::string& content, double scale, std::int32_t colorFormat,
              double width = 120, double height = 90)
{
    const std::string pdf = Testing::OnePagePdf(content, "/Pattern << /P 5 0 R >> /ColorSpace << /CS0 [/Pattern "
                                                         "/DeviceRGB] >> /ExtGState << /G << /ca 0.6 >> >>",
                                                {pattern}, width, height);
    RenderRequest request;
    request.scale = scale;
    request.colorFormat = colorFormat;
    BothWays both;
    CellStamps::Stats off;
    off.off = true;
    CellStamps::stats = &off;
    Testing::RenderFirstPage(both.plain, pdf, request);
    CellStamps::stats = &both.stats;
    Testing::RenderFirstPage(both.stamped, pdf, request);
    CellStamps::stats = nullptr;
    EXPECT_EQ(off.replayed, 0u);
    return both;
}

std::string Pattern(const std::string& steps, const std::string& cell, const std::string& matrix = "",
                    int paintType = 1)
{
    return "stream:/Type /Pattern /PatternType 1 /PaintType " + std::to_string(paintType) +
           " /TilingType 1 /BBox [0 0 4 4] " + steps + matrix + " /Resources << /ExtGState << /G << /ca 0.6 >> >> >>|" +
           cell;
}

const std::string kHatch = "0 0 0 RG 0.3 w 0 0 m 4 4 l S";
const std::string kMixed = "0.2 0.4 0.9 rg 0.5 0.5 2 1 re f 0 0 0 RG 0.45 w 1 J [0.7 0.3] 0 d 0 4 m 2 0 3 2 4 0 c S "
                           "q 0 0 2 4 re W n /G gs 1 0 0 rg 0.2 0.2 3.5 3.5 re 1 1 m 3 1 l 2 3 l h f* Q";

// Whole-pixel steps (and fractional ones whose phases come back after a
// few cells) replay most cells; each page is the same bytes both ways, in
// the three colour models, with cells cut by the page edge and by a
// non-rectangular area.
TEST(CellStampsTest, ReplayedCellsAreTheRasterizersBytes)
{
    struct Case {
        const char* name;
        std::string pattern, content;
        double scale;
        bool replays;
    };
    const std::string area = "/Pattern cs /P scn 0 0 120 90 re f";
    const std::string round = "/Pattern cs /P scn 60 45 m 110 45 110 85 60 85 c 10 85 10 45 60 45 c 5 5 m 115 20 l "
                              "60 40 l h f";
    const Case cases[] = {
        {"hatch at 72 dpi", Pattern("/XStep 4 /YStep 4", kHatch), area, 1, true},
        {"hatch at 144 dpi", Pattern("/XStep 4 /YStep 4", kHatch), area, 2, true},
        {"hatch at 150 dpi (period 3)", Pattern("/XStep 4 /YStep 4", kHatch), area, 150.0 / 72, true},
        {"mixed cell, offset lattice", Pattern("/XStep 5 /YStep 6", kMixed, " /Matrix [1 0 0 1 -1.3 0.7]"), round, 1,
         true},
        {"mixed cell at 300 dpi", Pattern("/XStep 5 /YStep 6", kMixed), round, 300.0 / 72, true},
        {"uncoloured", Pattern("/XStep 4 /YStep 4", kHatch, "", 2), "/CS0 cs 0.1 0.5 0.3 /P scn 0 0 120 90 re f", 1,
         true},
        {"through the B operator", Pattern("/XStep 4 /YStep 4", kMixed), "/Pattern cs /P scn 2 w 10 10 90 60 re B",
         1, true},
        // Steps whose multiples never come back to whole pixels within the
        // page: every cell takes the rasterizer.
        {"fractional control", Pattern("/XStep 4.1231056 /YStep 3.6055513", kHatch), area, 1, false},
        {"turned 30 degrees", Pattern("/XStep 4 /YStep 4", kHatch, " /Matrix [0.8660254 0.5 -0.5 0.8660254 0 0]"),
         area, 1, false},
    };
    for (const Case& c : cases)
        for (const std::int32_t format : {1, 3, 4}) {
            const BothWays both = Draw(c.pattern, c.content, c.scale, format);
            SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(format));
            ASSERT_FALSE(both.plain.pixels.empty());
            EXPECT_EQ(both.stamped.pixels, both.plain.pixels);
            EXPECT_GT(both.stats.outlines, 100u);
            // Something was painted.
            std::size_t changed = 0;
            for (const std::uint8_t v : both.plain.pixels)
                changed += v != both.plain.pixels[0];
            EXPECT_GT(changed, 100u);
            if (c.replays)
                EXPECT_GT(both.stats.replayed * 2, both.stats.outlines);
            else
                EXPECT_EQ(both.stats.replayed, 0u);
        }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
