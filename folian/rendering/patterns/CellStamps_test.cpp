#include "folian/rendering/patterns/CellStamps.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "folian/rendering/testing/RenderFixture.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Testing::PageRender;
using Testing::RenderRequest;

// The page drawn with cells replayed where they may be and with every
// cell through the rasterizer.
struct BothWays {
    PageRender stamped, plain;
    CellStamps::Stats stats;
    // What each render raised ("none" when it ended).
    std::string stampedError, plainError;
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
    both.plainError = Testing::RaisedCode([&] { Testing::RenderFirstPage(both.plain, pdf, request); });
    CellStamps::stats = &both.stats;
    both.stampedError = Testing::RaisedCode([&] { Testing::RenderFirstPage(both.stamped, pdf, request); });
    CellStamps::stats = nullptr;
    EXPECT_EQ(off.replayed, 0u);
    EXPECT_EQ(off.repainted, 0u);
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
// Several paints, q and Q around a colour, both sides' colours and rules.
const std::string kSeveral = "q 1 0 0 rg 0.3 0.3 1.5 1.5 re f Q 0 0 1 RG 0.5 w 1 j 0.2 0.2 m 3.2 3 l 3.8 0.4 l s "
                             "0.5 g 1 1 2 2 re 1.5 1.5 1 1 re f* 0 1 0 rg 2 J 0.5 3.5 m 3.5 3.5 l B";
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
        // Whether the content is read in the first cell only.
        bool repaints;
    };
    const std::string area = "/Pattern cs /P scn 0 0 120 90 re f";
    const std::string round = "/Pattern cs /P scn 60 45 m 110 45 110 85 60 85 c 10 85 10 45 60 45 c 5 5 m 115 20 l "
                              "60 40 l h f";
    // The mixed cell clips and sets a graphics state, so it is read in
    // every cell.
    const Case cases[] = {
        {"hatch at 72 dpi", Pattern("/XStep 4 /YStep 4", kHatch), area, 1, true, true},
        {"hatch at 144 dpi", Pattern("/XStep 4 /YStep 4", kHatch), area, 2, true, true},
        {"hatch at 150 dpi (period 3)", Pattern("/XStep 4 /YStep 4", kHatch), area, 150.0 / 72, true, true},
        {"mixed cell, offset lattice", Pattern("/XStep 5 /YStep 6", kMixed, " /Matrix [1 0 0 1 -1.3 0.7]"), round, 1,
         true, false},
        {"mixed cell at 300 dpi", Pattern("/XStep 5 /YStep 6", kMixed), round, 300.0 / 72, true, false},
        {"several paints, offset lattice", Pattern("/XStep 5 /YStep 6", kSeveral, " /Matrix [1 0 0 1 -1.3 0.7]"),
         round, 1, true, true},
        {"several paints at 300 dpi", Pattern("/XStep 5 /YStep 6", kSeveral), round, 300.0 / 72, true, true},
        {"uncoloured", Pattern("/XStep 4 /YStep 4", kHatch, "", 2), "/CS0 cs 0.1 0.5 0.3 /P scn 0 0 120 90 re f", 1,
         true, true},
        {"through the B operator", Pattern("/XStep 4 /YStep 4", kMixed), "/Pattern cs /P scn 2 w 10 10 90 60 re B",
         1, true, false},
        // Steps whose multiples never come back to whole pixels within the
        // page: every cell takes the rasterizer.
        {"fractional control", Pattern("/XStep 4.1231056 /YStep 3.6055513", kHatch), area, 1, false, true},
        {"turned 30 degrees", Pattern("/XStep 4 /YStep 4", kHatch, " /Matrix [0.8660254 0.5 -0.5 0.8660254 0 0]"),
         area, 1, false, true},
        {"several paints, turned", Pattern("/XStep 5 /YStep 6", kSeveral, " /Matrix [0.8660254 0.5 -0.5 0.8660254 0 0]"),
         round, 1, false, true},
    };
    for (const Case& c : cases)
        for (const std::int32_t format : {1, 3, 4}) {
            const BothWays both = Draw(c.pattern, c.content, c.scale, format);
            SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(format));
            ASSERT_FALSE(both.plain.pixels.empty());
            EXPECT_EQ(both.plainError, "none");
            EXPECT_EQ(both.stampedError, "none");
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
            if (c.repaints)
                EXPECT_GT(both.stats.repainted, 100u);
            else
                EXPECT_EQ(both.stats.repainted, 0u);
        }
}

// Many small areas of one pattern, each its own draw of a few cells: the
// trial of the lattice runs across the draws, so a lattice whose cells
// never come back to whole pixels stops recording after the trial, while
// one that does keeps replaying; the bytes are the rasterizer's either way.
TEST(CellStampsTest, TrialRunsAcrossTheDrawsOfALattice)
{
    std::mt19937 random(46);
    std::uniform_real_distribution<double> x(0, 110), y(0, 82);
    std::string areas = "/Pattern cs /P scn\n";
    for (int i = 0; i < 400; ++i)
        areas += std::to_string(x(random)) + ' ' + std::to_string(y(random)) + " 7 5 re f\n";
    struct Case {
        const char* name;
        std::string pattern;
        bool replays;
    };
    const Case cases[] = {
        {"whole-pixel steps", Pattern("/XStep 4 /YStep 4", kHatch), true},
        {"fractional steps", Pattern("/XStep 4.1231056 /YStep 3.6055513", kHatch), false},
    };
    for (const Case& c : cases)
        for (const std::int32_t format : {1, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(format));
            const BothWays both = Draw(c.pattern, areas, 1, format);
            ASSERT_FALSE(both.plain.pixels.empty());
            EXPECT_EQ(both.plainError, "none");
            EXPECT_EQ(both.stampedError, "none");
            EXPECT_EQ(both.stamped.pixels, both.plain.pixels);
            std::size_t changed = 0;
            for (const std::uint8_t v : both.plain.pixels)
                changed += v != both.plain.pixels[0];
            EXPECT_GT(changed, 1000u);
            // Outlines are counted while the stamps are tried. 400 areas
            // of about seven cells each, most cut by the area's edges:
            // each area records its own stamps and replays them in the
            // uncut cells after its first, enough to stay on.
            if (c.replays) {
                EXPECT_GT(both.stats.outlines, 2500u);
                EXPECT_GE(both.stats.replayed * 8, both.stats.outlines);
                EXPECT_GT(both.stats.replayed, 300u);
            } else {
                EXPECT_EQ(both.stats.replayed, 0u);
                // The trial's 256 outlines and the rest of the draw that
                // passes them.
                EXPECT_GE(both.stats.outlines, 256u);
                EXPECT_LT(both.stats.outlines, 300u);
                EXPECT_LT(both.stats.recorded, 300u);
            }
        }
}

// Cells the first cell's record cannot stand for read their content: one
// the operator budget stops partway (the page fails at the same operator,
// with the same cells painted), and content that leaves q operators past
// the nesting limit behind it, which makes the Q of the next cell keep its
// colour (the first cell's fill is black, the others' red).
TEST(CellStampsTest, CellsTheRecordCannotStandForReadTheirContent)
{
    const std::string area = "/Pattern cs /P scn 0 0 120 90 re f";
    struct Case {
        const char* name;
        std::string cell;
        Quelm::Limits limits;
        const char* error;
        bool repaints;
    };
    Quelm::Limits budget, nesting;
    budget.pageOperators = 1000;
    nesting.graphicsStateNesting = 4;
    const Case cases[] = {
        {"operator budget", kHatch, budget, "Folian::ERR_NOT_ENOUGH_RESOURCES", true},
        {"pushes past the limit", "0 g q 1 0 0 rg Q 0 0 4 4 re f q q q q q q", nesting, "none", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quelm::ScopedLimits scoped(c.limits);
        const BothWays both = Draw(Pattern("/XStep 4 /YStep 4", c.cell), area, 1, 3);
        EXPECT_EQ(both.plainError, c.error);
        EXPECT_EQ(both.stampedError, c.error);
        ASSERT_FALSE(both.plain.pixels.empty());
        EXPECT_EQ(both.stamped.pixels, both.plain.pixels);
        std::size_t red = 0, black = 0, inked = 0;
        for (std::size_t i = 0; i + 2 < both.plain.pixels.size(); i += 3) {
            const std::uint8_t* p = both.plain.pixels.data() + i;
            red += p[0] == 255 && p[1] == 0 && p[2] == 0;
            black += p[0] == 0 && p[1] == 0 && p[2] == 0;
            inked += p[0] != 255 || p[1] != 255 || p[2] != 255;
        }
        if (c.repaints) {
            EXPECT_GT(both.stats.repainted, 100u);
            EXPECT_GT(inked, 500u);
        } else {
            EXPECT_EQ(both.stats.repainted, 0u);
            EXPECT_EQ(black, 16u);
            EXPECT_GT(red, 1000u);
        }
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
