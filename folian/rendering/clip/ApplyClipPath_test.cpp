#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <agg_conv_transform.h>

#include "folian/cos/testing/CpuTime.h"
#include "folian/rendering/clip/BoxClip.h"
#include "folian/rendering/clip/ClipperAdapter.h"
#include "folian/rendering/paths/Outlines.h"
#include "folian/rendering/Raster.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/ContentDriver.h"
#include "folian/rendering/testing/Tools.h"

// Clip areas against the shoelace areas the Python oracle computes over the
// expected polygons, on Clipper's grid of 1/100 px.

namespace Zorvane::Folian::DAL::Rendering {
namespace {

std::map<std::string, double> OracleAreas()
{
    const std::string out = ::testing::TempDir() + "clip_areas_" + std::to_string(::getpid()) + ".txt";
    const auto end = Testing::RunTool(
        {"python3", std::string(PLOTMERE_SOURCE_DIR) + "/folian/rendering/testing/clip_oracle.py"}, 30, out);
    EXPECT_TRUE(end.Exited && end.Code == 0) << "the clip oracle failed: " << end.Describe();
    std::map<std::string, double> areas;
    std::ifstream in(out);
    std::string name;
    double area;
    while (in >> name >> area)
        areas[name] = area;
    std::remove(out.c_str());
    EXPECT_EQ(areas.size(), 6u);
    return areas;
}

// The area the clip path covers: its polygons do not overlap, holes run the
// other way.
double ClipArea(const PathStorage& path)
{
    double total = 0, poly = 0, sx = 0, sy = 0, px = 0, py = 0;
    bool open = false;
    auto close = [&] {
        if (open)
            poly += px * sy - sx * py;
        total += poly / 2;
        poly = 0;
        open = false;
    };
    for (const auto& v : path.Vertices()) {
        if (v.command == PathStorage::MoveTo) {
            close();
            sx = px = v.x;
            sy = py = v.y;
            open = true;
        } else if (v.command == PathStorage::LineTo) {
            poly += px * v.y - v.x * py;
            px = v.x;
            py = v.y;
        } else {
            close();
        }
    }
    close();
    return std::fabs(total);
}

PathStorage Polygon(const std::vector<std::pair<double, double>>& points)
{
    PathStorage p;
    for (std::size_t i = 0; i < points.size(); ++i)
        i == 0 ? p.move_to(points[i].first, points[i].second) : p.line_to(points[i].first, points[i].second);
    p.close_polygon();
    return p;
}

PathStorage ClipStar(double cx, double cy, double r)
{
    std::vector<std::pair<double, double>> corners;
    for (int k = 0; k < 5; ++k) {
        const double a = (90 + 72 * k) * (M_PI / 180.0);
        corners.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    std::vector<std::pair<double, double>> drawn;
    for (int k = 0; k < 5; ++k)
        drawn.push_back(corners[(2 * k) % 5]);
    return Polygon(drawn);
}

PathStorage Box(double x1, double y1, double x2, double y2)
{
    return Polygon({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
}

struct ClipPage {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(400 * 400, 0);
    Renderer renderer{Renderer::Target{pixels.data(), 400, 400, 400, TargetFormat::Gray, 1, 1}};
};

TEST(ApplyClipPathTest, AreasMatchTheShoelaceOfTheExpectedPolygons)
{
    const auto areas = OracleAreas();
    struct Row {
        const char* name;
        std::vector<PathStorage> clips; // applied one after the other
        std::vector<bool> evenOdd;
        double ctm[6];
    };
    const double id[6] = {1, 0, 0, 1, 0, 0};
    std::vector<Row> rows = {
        {"star-nonzero", {ClipStar(200, 200, 150)}, {false}, {}},
        {"star-evenodd", {ClipStar(200, 200, 150)}, {true}, {}},
        {"nested-rectangles", {Box(20, 30, 300, 180), Box(50, 60, 250, 390)}, {false, false}, {}},
        {"diamond-in-rectangles",
         {Box(20, 30, 300, 180), Box(50, 60, 250, 390), Polygon({{150, 20}, {280, 150}, {150, 280}, {20, 150}})},
         {false, true, false},
         {}},
        // A form's BBox under a CTM that maps it onto those corners.
        {"bbox", {Box(5.0625, 10.25, 60.1665, 45.125)}, {false}, {2, 0, 0, 2, 0, 0}},
    };
    for (auto& row : rows) {
        ClipPage page;
        if (std::string(row.name) != "bbox")
            std::copy(id, id + 6, row.ctm);
        std::copy(row.ctm, row.ctm + 6, page.renderer.state.ctm);
        for (std::size_t i = 0; i < row.clips.size(); ++i)
            page.renderer.ApplyClipPath(row.clips[i], row.evenOdd[i]);
        ASSERT_TRUE(areas.count(row.name)) << row.name;
        EXPECT_NEAR(ClipArea(page.renderer.state.clipPath), areas.at(row.name), 1e-4) << row.name;
        EXPECT_TRUE(page.renderer.state.clipActive);
    }
}

// What a clip leaves in odd cases: a path without area, a path beyond the
// page, a coordinate that is not finite, a huge CTM.
TEST(ApplyClipPathTest, DegenerateAndHostileClips)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        PathStorage path;
        double ctm[6];
        double area;
    };
    PathStorage line;
    line.move_to(10, 10);
    line.line_to(300, 300);
    std::vector<Row> rows = {
        {"a line has no area", line, {1, 0, 0, 1, 0, 0}, 0},
        {"1e30 covers the page", Box(-1e30, -1e30, 1e30, 1e30), {1, 0, 0, 1, 0, 0}, 400.0 * 400},
        {"a CTM of 1e300", Box(-1, -1, 1, 1), {1e300, 0, 0, 1e300, 0, 0}, 400.0 * 400},
        {"past the range after the CTM", Box(-1e30, -1e30, 1e30, 1e30), {1e300, 0, 0, 1e300, 0, 0}, 0},
        {"NaN", Box(0, 0, nan, 100), {1, 0, 0, 1, 0, 0}, 0},
        {"infinity", Box(0, 0, inf, 100), {1, 0, 0, 1, 0, 0}, 0},
    };
    for (auto& row : rows) {
        ClipPage page;
        std::copy(row.ctm, row.ctm + 6, page.renderer.state.ctm);
        page.renderer.ApplyClipPath(row.path, false);
        EXPECT_NEAR(ClipArea(page.renderer.state.clipPath), row.area, 1e-6) << row.name;
        EXPECT_TRUE(page.renderer.state.clipActive) << row.name;
        // Nothing is filled outside the clip afterwards.
        Rasterizer& r = page.renderer.FillRasterizer();
        r.reset();
        page.renderer.FillWithPatternOrClip(Box(0, 0, 400, 400), r, true);
        double coverage = 0;
        agg::scanline_u8 sl;
        if (r.rewind_scanlines()) {
            sl.reset(r.min_x(), r.max_x());
            while (r.sweep_scanline(sl)) {
                auto span = sl.begin();
                for (unsigned n = sl.num_spans(); n; --n, ++span)
                    for (int i = 0; i < span->len; ++i)
                        coverage += span->covers[i] / 255.0;
            }
        }
        EXPECT_NEAR(coverage, row.area, 2) << row.name;
    }
}

// A clip that is one axis-aligned rectangle cuts outlines in doubles
// instead of through Clipper: within two levels of Clipper's pixels (its
// grid of 1/100 px moves an edge by up to 0.005 px), and a page-wide one
// gives the bytes of no clip at all.
TEST(ApplyClipPathTest, RectangularClipsCutAsClipperDoes)
{
    PathStorage ring = Box(40, 40, 360, 360);
    const PathStorage hole = Polygon({{120, 120}, {120, 280}, {280, 280}, {280, 120}});
    for (const auto& v : hole.Vertices())
        ring.add_vertex(v.x, v.y, v.command);
    PathStorage stroke;
    stroke.move_to(10, 390);
    stroke.line_to(395, 7);
    stroke.line_to(200, 300);
    // Clipper unions an outline's overlaps before the rasterizer sees it;
    // the cut keeps them, and AGG sums coverage where edges of overlapping
    // parts cross one pixel (as on an unclipped page): there the two may
    // differ by more than a level, on a few pixels.
    struct Row {
        const char* name;
        PathStorage path;
        bool nonZero, stroked, overlapping;
    } rows[] = {
        {"star non-zero", ClipStar(200, 200, 190), true, false, true},
        {"star even-odd", ClipStar(200, 200, 190), false, false, true},
        {"ring", ring, true, false, false},
        {"turned square", Polygon({{200, 3.3}, {396.7, 200}, {200, 396.7}, {3.3, 200}}), true, false, false},
        {"stroke with a round join", stroke, true, true, true},
    };
    const auto paint = [](ClipPage& page, const Row& row) {
        page.renderer.state.lineWidth = 9.5;
        page.renderer.state.lineJoin = 1;
        Rasterizer& r = row.stroked ? page.renderer.StrokeRasterizer() : page.renderer.FillRasterizer();
        r.reset();
        r.filling_rule(row.nonZero ? agg::fill_non_zero : agg::fill_even_odd);
        if (row.stroked)
            page.renderer.SetupStroke({}, row.path, r);
        else
            page.renderer.FillWithPatternOrClip(row.path, r, row.nonZero);
        const double white = 1;
        Testing::PaintSolid(page.renderer, r, &white, 1);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fractional rectangle, then a narrower one inside it: still one.
        ClipPage fast, clipper;
        for (ClipPage* page : {&fast, &clipper}) {
            page->renderer.ApplyClipPath(Box(30.37, 20.81, 377.55, 363.09), false);
            page->renderer.ApplyClipPath(Box(12.5, 50.26, 390.2, 398.7), true);
        }
        ASSERT_TRUE(fast.renderer.state.clipIsBox);
        EXPECT_EQ(fast.renderer.state.clipBox[0], 30.37);
        EXPECT_EQ(fast.renderer.state.clipBox[3], 363.09);
        clipper.renderer.state.clipIsBox = false;
        paint(fast, row);
        paint(clipper, row);
        std::size_t inked = 0, apart = 0;
        for (std::size_t i = 0; i < fast.pixels.size(); ++i) {
            apart += std::abs(int(fast.pixels[i]) - int(clipper.pixels[i])) > 2;
            inked += fast.pixels[i] != 0;
        }
        EXPECT_GT(inked, 5000u);
        EXPECT_LE(apart, row.overlapping ? 8u : 0u);
        // The page's own rectangle as the clip: the bytes of no clip.
        ClipPage page, none;
        page.renderer.ApplyClipPath(Box(0, 0, 400, 400), false);
        ASSERT_TRUE(page.renderer.state.clipIsBox);
        paint(page, row);
        paint(none, row);
        EXPECT_EQ(page.pixels, none.pixels);
    }
    // What is not one rectangle goes through Clipper.
    const std::vector<std::pair<const char*, PathStorage>> others = {
        {"a star", ClipStar(200, 200, 150)},
        {"a turned square", Polygon({{200, 50}, {350, 200}, {200, 350}, {50, 200}})},
        {"two rectangles", [] {
             PathStorage p = Box(10, 10, 50, 50);
             const PathStorage second = Box(100, 100, 150, 150);
             for (const auto& v : second.Vertices())
                 p.add_vertex(v.x, v.y, v.command);
             return p;
         }()},
    };
    for (const auto& [name, path] : others) {
        ClipPage page;
        page.renderer.ApplyClipPath(path, false);
        EXPECT_FALSE(page.renderer.state.clipIsBox) << name;
    }
}

// A rectangle (in device space) inside a rectangular clip is intersected
// without Clipper: the same corners, the same box and no area where
// Clipper finds none, whatever the matrix turns or flips.
TEST(ApplyClipPathTest, RectangleInRectangleIsWhatClipperMakes)
{
    struct Row {
        const char* name;
        PathStorage old, path;
        double ctm[6];
    };
    PathStorage clockwise;
    clockwise.move_to(20.004, 30.006);
    clockwise.line_to(20.004, 310.333);
    clockwise.line_to(290.125, 310.333);
    clockwise.line_to(290.125, 30.006);
    clockwise.close_polygon();
    const std::vector<Row> rows = {
        {"inside", Box(0, 0, 400, 400), Box(10.126, 20.3349, 200.555, 300.004), {1, 0, 0, 1, 0, 0}},
        {"clockwise", Box(5.5, 5.5, 380, 390), clockwise, {1, 0, 0, 1, 0, 0}},
        {"flipped", Box(0, 0, 400, 400), Box(0, 0, 8, 8), {8.333, 0, 0, -8.333, 12.3456, 390.5}},
        {"quarter turn", Box(30.37, 20.81, 377.55, 363.09), Box(1, 2, 30, 40), {0, 8.33, -8.33, 0, 350.2, 3.1}},
        {"past the widened box", Box(0, 0, 400, 400), Box(-5000, 100, 9000, 120.5), {1, 0, 0, 1, 0, 0}},
        {"beyond the page", Box(0, 0, 400, 400), Box(600, 100, 900, 120.5), {1, 0, 0, 1, 0, 0}},
        {"thinner than Clipper's grid", Box(0, 0, 400, 400), Box(100.001, 10, 100.004, 300), {1, 0, 0, 1, 0, 0}},
        {"touching", Box(10, 10, 100, 100), Box(100, 10, 200, 100), {1, 0, 0, 1, 0, 0}},
        {"overlapping corner", Box(10.2, 10.7, 100.9, 100.01), Box(50.555, 60.666, 200, 300), {1, 0, 0, 1, 0, 0}},
        // Corners on exact halves of Clipper's grid, below zero (in the
        // widened box) and above it: halves round away from zero.
        {"halves of the grid", Box(-50.375, -20.125, 400, 400), Box(-60, -30, 200.625, 300.875), {1, 0, 0, 1, 0, 0}},
        {"halves from the matrix", Box(-0.625, -0.125, 400, 400), Box(-1, -1, 8.5, 8.5), {0.25, 0, 0, 0.25, 0.25, 0.25}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClipPage page;
        page.renderer.state.clipPath = row.old;
        std::copy(row.ctm, row.ctm + 6, page.renderer.state.ctm);
        page.renderer.ApplyClipPath(row.path, false);
        // Clipper on the same device outlines.
        agg::trans_affine m(row.ctm[0], row.ctm[1], row.ctm[2], row.ctm[3], row.ctm[4], row.ctm[5]);
        agg::conv_transform<const PathStorage> t(row.path, m);
        const double* d = page.renderer.deviceClipBox;
        BoxClip<decltype(t)> box(t, d[0] - kBoxMargin, d[1] - kBoxMargin, d[2] + kBoxMargin, d[3] + kBoxMargin);
        ClipperAdapter<decltype(box), const PathStorage> clipped(box, row.old, ClipperLib::pftNonZero);
        PathStorage expected;
        clipped.rewind(0);
        double x, y;
        unsigned command;
        while (!agg::is_stop(command = clipped.vertex(&x, &y)))
            expected.add_vertex(x, y, command);
        double expectedBox[4] = {0, 0, 0, 0};
        const bool isBox = IsBox(expected, expectedBox);
        EXPECT_EQ(page.renderer.state.clipIsBox, isBox);
        // The corners are compared exactly below; the area's sum may differ
        // in its last bits, since the two outlines start at other corners.
        const double area = ClipArea(expected);
        EXPECT_NEAR(ClipArea(page.renderer.state.clipPath), area, 1e-9 * std::max(1.0, std::fabs(area)));
        EXPECT_EQ(page.renderer.state.clipPath.Vertices().empty(), expected.Vertices().empty());
        if (isBox) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(page.renderer.state.clipBox[i], expectedBox[i]) << i;
        }
    }
}

TEST(ApplyClipPathTest, TenThousandNestedClipsEndInTime)
{
    const auto end = Folian::Testing::RunInChild(
        [] {
            ClipPage page;
            for (int i = 0; i < 10000; ++i) {
                const double d = i * 0.015;
                page.renderer.ApplyClipPath(Box(d, d, 400 - d, 400 - d), i % 2 == 1);
            }
            // The last rectangle, its corners on Clipper's grid.
            const double d = 9999 * 0.015;
            const double side = (std::llround((400 - d) * 100) - std::llround(d * 100)) / 100.0;
            return std::fabs(ClipArea(page.renderer.state.clipPath) - side * side) < 1e-6 ? 0 : 1;
        },
        Folian::Testing::CpuLimit(20));
    EXPECT_TRUE(end.Exited && end.Code == 0) << end.Describe();
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
