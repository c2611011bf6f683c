#include <gtest/gtest.h>

#include <agg_conv_dash.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "folian/cos/testing/CpuTime.h"
#include "folian/rendering/Raster.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/paths/MinStrokeWidth.h"
#include "folian/rendering/paths/Outlines.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Pairs = std::vector<std::pair<double, double>>;

TEST(OutlinesTest, DashPairs)
{
    std::vector<double> forty;
    for (int i = 0; i < 40; ++i)
        forty.push_back(i + 1);
    Pairs firstSixteen;
    for (int i = 0; i < 16; ++i)
        firstSixteen.emplace_back(2 * i + 1, 2 * i + 2);
    const struct {
        std::vector<double> dashes;
        Pairs pairs;
    } cases[] = {
        {{}, {}},
        {{3}, {{3, 3}}},
        {{2, 1, 3}, {{2, 1}, {3, 2}, {1, 3}}},
        {{0, 4}, {{0.004, 4}}},
        {{0, 0}, {}},
        {{0, 0, 2, 1}, {{2, 1}}},
        {{-2, -1}, {{2, 1}}},
        {forty, firstSixteen},
    };
    for (const auto& c : cases) {
        const Pairs got = DashPairs(c.dashes);
        ASSERT_EQ(got.size(), c.pairs.size()) << c.dashes.size();
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].first, c.pairs[i].first);
            EXPECT_DOUBLE_EQ(got[i].second, c.pairs[i].second);
        }
    }
}

TEST(OutlinesTest, MinStrokeWidth)
{
    const struct {
        double width, sx, sy, expected;
    } cases[] = {
        {0, 0.1, 5, 0.6},    {0, 0.2, 1, 0.6},        {0, 0.5, 1, 1.2}, {0, 1, 1, 0.6},
        {0, 2, 2, 0.34},     {0, 3, 3, 0.24},         {0, 4, 4, 0.2},   {0, 9, 9, 0},
        {0, 20, 20, 0},      {2, 1, 1, 2},            {0.1, 1, 1, 0.6}, {1.0, 10, 10, 1.0},
        {0, 0.35, 0.35, 0.9}, {0, 1.5, 9, 0.86 - 0.39},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GetMinStrokeWidth(c.width, c.sx, c.sy), c.expected, 1e-12) << c.width << " " << c.sx;
    // The thin-line rule: D is the image of the diagonal; a singular CTM
    // whose diagonal maps to 0 takes the user width itself.
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    EXPECT_NEAR(ThinLineWidth(0.1, identity, 1, 1), 0.6, 1e-9);
    const double zeroDiagonal[6] = {1, 1, -1, -1, 0, 0};
    EXPECT_NEAR(ThinLineWidth(0.1, zeroDiagonal, 1, 1), 0.6, 1e-12);
    const double ten[6] = {10, 0, 0, 10, 0, 0};
    EXPECT_NEAR(ThinLineWidth(0.1, ten, 10, 10), 0.1, 1e-9);
}

// AGG's dash generator keeps the signed-phase rule: a phase of 0 or more
// restarts every subpath, a negative one only the first.
TEST(OutlinesTest, SignedDashPhase)
{
    auto firstDashOfSecondSubpath = [](double phase) {
        PathStorage p;
        p.move_to(0, 0);
        p.line_to(5, 0);
        p.move_to(0, 10);
        p.line_to(20, 10);
        agg::conv_dash<const PathStorage> dash(p);
        dash.add_dash(4, 2);
        dash.dash_start(phase);
        dash.rewind(0);
        double x, y, x0 = 0;
        unsigned command;
        bool second = false;
        while (!agg::is_stop(command = dash.vertex(&x, &y))) {
            if (y == 10 && agg::is_move_to(command))
                second = true;
            if (second && agg::is_line_to(command))
                return x - x0;
            if (agg::is_move_to(command))
                x0 = x;
        }
        return -1.0;
    };
    EXPECT_DOUBLE_EQ(firstDashOfSecondSubpath(1), 3);  // restarts 1 into the pattern
    EXPECT_DOUBLE_EQ(firstDashOfSecondSubpath(0), 4);
    // -1: the first subpath used 5 of 4 on, 2 off from 1 in, so the second
    // starts in the gap and its first dash is a whole one.
    EXPECT_DOUBLE_EQ(firstDashOfSecondSubpath(-1), 4);
    EXPECT_NE(firstDashOfSecondSubpath(-3), firstDashOfSecondSubpath(3));
}

struct OutlinesPage {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(200 * 200, 255);
    Renderer renderer{Renderer::Target{pixels.data(), 200, 200, 200, TargetFormat::Gray, 1, 1}};
};

double Coverage(Rasterizer& r)
{
    double sum = 0;
    agg::scanline_u8 sl;
    if (!r.rewind_scanlines())
        return 0;
    sl.reset(r.min_x(), r.max_x());
    while (r.sweep_scanline(sl)) {
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n; --n, ++span)
            for (int i = 0; i < span->len; ++i)
                sum += span->covers[i] / 255.0;
    }
    return sum;
}

// Line width 0 is one device pixel at every scale, butt-capped; a path
// longer than the dash limit allows is stroked solid.
TEST(OutlinesTest, WidthZeroAndTheDashLimit)
{
    for (const double scale : {0.25, 1.0, 8.0}) {
        OutlinesPage page;
        const double ctm[6] = {scale, 0, 0, scale, 0, 0};
        std::copy(ctm, ctm + 6, page.renderer.state.ctm);
        page.renderer.state.lineWidth = 0;
        page.renderer.state.lineCap = 1;
        PathStorage p;
        p.move_to(20 / scale, 100 / scale);
        p.line_to(180 / scale, 100 / scale);
        Rasterizer& r = page.renderer.StrokeRasterizer();
        page.renderer.SetupStroke({}, p, r);
        EXPECT_NEAR(Coverage(r), 160, 1) << scale;
    }
    OutlinesPage page;
    page.renderer.state.dashArray = {0.0001, 0.0001};
    PathStorage p;
    p.move_to(20, 100);
    p.line_to(180, 100);
    Rasterizer& r = page.renderer.StrokeRasterizer();
    page.renderer.SetupStroke({}, p, r);
    EXPECT_NEAR(Coverage(r), 160, 1);
    // [0 0] skips every pair: nothing is stroked.
    page.renderer.state.dashArray = {0, 0};
    r.reset();
    page.renderer.SetupStroke({}, p, r);
    EXPECT_EQ(Coverage(r), 0);
}

// Hostile geometry ends within a CPU bound and paints what it should.
TEST(OutlinesTest, HostileInputEndsInTime)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double ctm[6];
        std::vector<std::pair<double, double>> points;
        std::vector<double> dashes;
        double width;
        double coverageMin, coverageMax;
    } cases[] = {
        {"dash [1e-9]", {1, 0, 0, 1, 0, 0}, {{10, 10}, {190, 190}}, {1e-9}, 2, 400, 600},
        {"dash [0 1e-9]", {1, 0, 0, 1, 0, 0}, {{10, 10}, {190, 190}}, {0, 1e-9}, 2, 400, 600},
        {"coordinates 1e30", {1, 0, 0, 1, 0, 0}, {{-1e30, 100}, {1e30, 100}}, {}, 2, 390, 410},
        {"coordinates 1e30, dashed", {1, 0, 0, 1, 0, 0}, {{-1e30, 100}, {1e30, 100}}, {3, 1}, 2, 390, 410},
        {"coordinates 1e30, width 0", {1, 0, 0, 1, 0, 0}, {{-1e30, 100}, {1e30, 100}}, {}, 0, 195, 205},
        {"NaN", {1, 0, 0, 1, 0, 0}, {{10, 10}, {nan, 100}}, {}, 2, 0, 0},
        {"a CTM of 1e300", {1e300, 0, 0, 1e300, 0, 0}, {{0, 0}, {1, 1}}, {}, 1e-300, 0, 1},
        {"a CTM of 1e300, past the range", {1e300, 0, 0, 1e300, 0, 0}, {{0, 0}, {1e30, 1e30}}, {}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        const auto end = Folian::Testing::RunInChild(
            [&] {
                OutlinesPage page;
                std::copy(c.ctm, c.ctm + 6, page.renderer.state.ctm);
                page.renderer.state.dashArray = c.dashes;
                page.renderer.state.lineWidth = c.width;
                PathStorage p;
                p.move_to(c.points[0].first, c.points[0].second);
                for (std::size_t i = 1; i < c.points.size(); ++i)
                    p.line_to(c.points[i].first, c.points[i].second);
                // Under a clip too, so Clipper sees the outline.
                page.renderer.ApplyClipPath([] {
                    PathStorage box;
                    box.move_to(-10, -10);
                    box.line_to(250, -10);
                    box.line_to(250, 250);
                    box.line_to(-10, 250);
                    box.close_polygon();
                    return box;
                }(), false);
                std::copy(c.ctm, c.ctm + 6, page.renderer.state.ctm);
                Rasterizer& r = page.renderer.StrokeRasterizer();
                page.renderer.SetupStroke({}, p, r);
                const double coverage = Coverage(r);
                return coverage >= c.coverageMin && coverage <= c.coverageMax ? 0 : 1;
            },
            Folian::Testing::CpuLimit(10));
        EXPECT_TRUE(end.Exited && end.Code == 0) << c.name << ": " << end.Describe();
    }
}

// The rectangle test against its definition (each side along one axis,
// turning at every corner), on seeded four- and five-vertex paths whose
// coordinates come from three values and a NaN, so that equal and unequal
// coordinates, both turning orders and broken corners are all met.
TEST(OutlinesTest, IsBoxFollowsItsDefinitionOnSeededPaths)
{
    const auto definition = [](const PathStorage::Vertex* v) {
        bool horizontal = v[0].y == v[1].y;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& a = v[i];
            const auto& b = v[(i + 1) % 4];
            const bool h = a.y == b.y, u = a.x == b.x;
            if (h == u || h != horizontal)
                return false;
            horizontal = !horizontal;
        }
        return std::min(v[0].x, v[2].x) < std::max(v[0].x, v[2].x) &&
               std::min(v[0].y, v[2].y) < std::max(v[0].y, v[2].y);
    };
    std::mt19937 random(4661);
    const double values[4] = {0, 1, 2.5, std::numeric_limits<double>::quiet_NaN()};
    std::size_t boxes = 0;
    for (int round = 0; round < 20000; ++round) {
        PathStorage path;
        const auto pick = [&] { return values[random() % (round % 7 == 0 ? 4 : 3)]; };
        // Half the rounds a rectangle in either turning order, one
        // coordinate of it then mostly redrawn; the rest any four points.
        double p[8];
        for (double& c : p)
            c = pick();
        if (round % 2) {
            const double x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3];
            const double across[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
            const double along[8] = {x1, y1, x1, y2, x2, y2, x2, y1};
            std::copy(across, across + 8, p);
            if (random() % 2)
                std::copy(along, along + 8, p);
            if (random() % 3)
                p[random() % 8] = pick();
        }
        path.move_to(p[0], p[1]);
        for (int i = 1; i < 4; ++i)
            path.line_to(p[2 * i], p[2 * i + 1]);
        if (random() % 2)
            path.close_polygon();
        const bool want = definition(path.Vertices().data());
        double box[4];
        ASSERT_EQ(IsBox(path, box), want) << round;
        if (want) {
            const auto* v = path.Vertices().data();
            EXPECT_EQ(box[0], std::min(v[0].x, v[2].x));
            EXPECT_EQ(box[3], std::max(v[0].y, v[2].y));
        }
        boxes += want;
    }
    // Both answers were met often.
    EXPECT_GT(boxes, 2000u);
    EXPECT_LT(boxes, 18000u);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
