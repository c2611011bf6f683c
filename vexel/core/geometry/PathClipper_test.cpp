#include "vexel/core/geometry/PathClipper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "quelm/Limits.h"

namespace Zorvane::Vexel {
namespace {

Path Polygon(const std::vector<std::pair<double, double>>& points)
{
    Path p;
    bool first = true;
    for (auto [x, y] : points) {
        if (first)
            p.MoveTo(x, y);
        else
            p.LineTo(x, y);
        first = false;
    }
    p.ClosePolygon();
    return p;
}

struct Extent {
    double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
};

Extent ExtentOf(const Path& p)
{
    Extent e;
    for (const Path::Vertex& v : p.GetVertices()) {
        if (!Path::IsVertex(v.command))
            continue;
        e.x1 = std::min(e.x1, v.x);
        e.y1 = std::min(e.y1, v.y);
        e.x2 = std::max(e.x2, v.x);
        e.y2 = std::max(e.y2, v.y);
    }
    return e;
}

TEST(Path, CurvesAndClosingUseAggCommandNumbers)
{
    Path p;
    p.ClosePolygon(); // nothing to close
    p.MoveTo(0, 0);
    p.Curve3(1, 1, 2, 0);
    p.Curve4(3, 1, 4, 1, 5, 0);
    p.ClosePolygon();
    p.ClosePolygon(); // already closed
    std::vector<unsigned> commands;
    for (const Path::Vertex& v : p.GetVertices())
        commands.push_back(v.command);
    EXPECT_EQ(commands, (std::vector<unsigned>{1, 3, 3, 4, 4, 4, 0x4F}));
    double x = -1, y = -1;
    EXPECT_EQ(p.GetVertex(2, x, y), 3u);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(p.GetVertex(7, x, y), Path::kCmdStop);
}

TEST(PathClipper, FlatteningMapsFirstAndKeepsCurvesWithinAQuarterPoint)
{
    // A quarter circle of radius 100 as a cubic, doubled by the matrix.
    const double k = 0.5522847498 * 100;
    Path p;
    p.MoveTo(100, 0);
    p.Curve4(100, k, k, 100, 0, 100);
    const PathMatrix m{2, 0, 0, 2, 10, 20};
    const Path flat = FlattenPath(p, &m);
    ASSERT_GT(flat.GetVertexCount(), 8u);
    EXPECT_EQ(flat.GetVertices().front(), (Path::Vertex{210, 20, Path::kCmdMoveTo}));
    EXPECT_EQ(flat.GetVertices().back(), (Path::Vertex{10, 220, Path::kCmdLineTo}));
    for (const Path::Vertex& v : flat.GetVertices()) {
        EXPECT_TRUE(v.command == Path::kCmdMoveTo || v.command == Path::kCmdLineTo);
        EXPECT_NEAR(std::hypot(v.x - 10, v.y - 20), 200, 0.25);
    }
}

// Flattening into a path that held a longer one leaves nothing of it: the
// same vertices as a fresh flattening, for a curve, then a shorter line
// path, then an empty one.
TEST(PathClipper, FlatteningIntoAUsedPathReplacesItsVertices)
{
    Path curve;
    curve.MoveTo(0, 0);
    curve.Curve4(0, 50, 50, 100, 100, 100);
    curve.ClosePolygon();
    Path line;
    line.MoveTo(5, 5);
    line.LineTo(6, 7);
    const PathMatrix m{1, 0, 0, -1, 0, 800};
    Path reused;
    int compared = 0;
    const Path* const sources[] = {&curve, &line, &curve, nullptr};
    for (const Path* source : sources) {
        const Path empty;
        const Path& p = source ? *source : empty;
        for (const PathMatrix* matrix : {&m, static_cast<const PathMatrix*>(nullptr)}) {
            FlattenPath(p, matrix, reused);
            EXPECT_EQ(reused.GetVertices(), FlattenPath(p, matrix).GetVertices());
            ++compared;
        }
    }
    EXPECT_EQ(compared, 8);
}

// Paths of lines only skip AGG's curve converter: seeded paths (moves,
// lines, closes with their flags, points that are not numbers or lie past
// the coordinate bound, with and without a matrix) flattened as they are
// and with a curve after them, which sends the whole path through the
// converter. The converter's output starts with the same vertices, bit
// for bit.
TEST(PathClipper, LinesOnlyFlattenAsTheCurveConverterDoes)
{
    std::uint32_t seed = 20261217;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const auto coordinate = [&]() -> double {
        switch (next(12)) {
        case 0:
            return std::nan("");
        case 1:
            return next(2) ? 1e300 : -1e300;
        case 2:
            return -0.0;
        default:
            return (static_cast<double>(next(1u << 20)) - (1u << 19)) / 64.0;
        }
    };
    const auto same = [](const Path::Vertex& a, const Path::Vertex& b) {
        return a.command == b.command && std::memcmp(&a.x, &b.x, sizeof a.x) == 0 &&
               std::memcmp(&a.y, &b.y, sizeof a.y) == 0;
    };
    std::size_t compared = 0;
    Path fast, slow;
    for (int round = 0; round < 3000; ++round) {
        Path lines;
        const int n = 1 + static_cast<int>(next(12));
        for (int i = 0; i < n; ++i) {
            switch (next(8)) {
            case 0:
                lines.MoveTo(coordinate(), coordinate());
                break;
            case 1:
                lines.ClosePolygon();
                break;
            case 2:
                lines.AddVertex(0, 0, Path::kCmdEndPoly | (next(2) ? Path::kFlagCCW : Path::kFlagCW));
                break;
            default:
                lines.LineTo(coordinate(), coordinate());
                break;
            }
        }
        Path curved = lines;
        curved.MoveTo(1, 1);
        curved.Curve4(2, 30, 40, 50, 60, 1);
        const PathMatrix m{0.24, 0, 0, -0.24, 12.5, 1684};
        const PathMatrix* matrix = round % 2 ? &m : nullptr;
        FlattenPath(lines, matrix, fast);
        FlattenPath(curved, matrix, slow);
        const std::vector<Path::Vertex>& f = fast.GetVertices();
        const std::vector<Path::Vertex>& s = slow.GetVertices();
        ASSERT_GT(s.size(), f.size() + 2) << "round " << round;
        for (std::size_t i = 0; i < f.size(); ++i)
            ASSERT_TRUE(same(f[i], s[i])) << "round " << round << ", vertex " << i;
        compared += f.size();
    }
    EXPECT_GT(compared, 10000u);
}

TEST(PathClipper, IntersectionTable)
{
    const Path square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    struct Case {
        const char* name;
        Path subject;
        FillRule rule;
        Path clip;
        bool empty;
        Extent extent;
    };
    Path twoSquares = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const Path inner = Polygon({{2, 2}, {8, 2}, {8, 8}, {2, 8}});
    for (const Path::Vertex& v : inner.GetVertices())
        twoSquares.AddVertex(v.x, v.y, v.command);
    const Case cases[] = {
        {"overlap", square, FillRule::nonZero, Polygon({{5, 5}, {15, 5}, {15, 15}, {5, 15}}), false, {5, 5, 10, 10}},
        {"disjoint", square, FillRule::nonZero, Polygon({{20, 20}, {30, 20}, {30, 30}}), true, {}},
        {"touching edge only", square, FillRule::nonZero, Polygon({{10, 0}, {20, 0}, {20, 10}, {10, 10}}), true, {}},
        {"no clip", square, FillRule::nonZero, Path(), true, {}},
        {"rounded to hundredths", Polygon({{0.004, 0.006}, {3.333, 0}, {3.333, 2.0049}}), FillRule::nonZero,
         square, false, {0, 0, 3.33, 2.0}},
        {"negative rounds away from zero", Polygon({{-0.005, -0.005}, {3, -0.005}, {3, 3}}), FillRule::nonZero,
         Polygon({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}), false, {-0.01, -0.01, 3, 3}},
        // The inner square is a hole under even-odd: a clip inside it
        // leaves nothing, under non-zero it is filled.
        {"even-odd hole", twoSquares, FillRule::evenOdd, Polygon({{3, 3}, {7, 3}, {7, 7}, {3, 7}}), true, {}},
        {"non-zero no hole", twoSquares, FillRule::nonZero, Polygon({{3, 3}, {7, 3}, {7, 7}, {3, 7}}), false,
         {3, 3, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Path out = IntersectPaths(c.subject, c.rule, c.clip, FillRule::nonZero);
        EXPECT_EQ(out.IsEmpty(), c.empty);
        if (c.empty)
            continue;
        const Extent e = ExtentOf(out);
        EXPECT_DOUBLE_EQ(e.x1, c.extent.x1);
        EXPECT_DOUBLE_EQ(e.y1, c.extent.y1);
        EXPECT_DOUBLE_EQ(e.x2, c.extent.x2);
        EXPECT_DOUBLE_EQ(e.y2, c.extent.y2);
        // Each polygon: a move-to, line-tos, and the closing vertex.
        EXPECT_EQ(out.GetVertices().front().command, Path::kCmdMoveTo);
        EXPECT_EQ(out.GetVertices().back().command, Path::kCmdEndPoly | Path::kFlagClose);
    }
}

// The answer without Clipper for a side of no area is Clipper's own: every
// case intersected both ways gives the same vertices, and the flat ones
// (and only they) give nothing.
// The intersection with the shortcuts off and on; both must give the same
// vertices bit for bit. Returns the plain result.
Path SameWithAndWithoutShortcut(const Path& a, FillRule ra, const Path& b, FillRule rb, int round)
{
    SetIntersectShortcut(false);
    const Path slow = IntersectPaths(a, ra, b, rb);
    SetIntersectShortcut(true);
    const Path fast = IntersectPaths(a, ra, b, rb);
    EXPECT_EQ(fast.GetVertices().size(), slow.GetVertices().size()) << "round " << round;
    if (fast.GetVertices().size() == slow.GetVertices().size())
        for (std::size_t k = 0; k < fast.GetVertices().size(); ++k) {
            const Path::Vertex &f = fast.GetVertices()[k], &s = slow.GetVertices()[k];
            EXPECT_TRUE(f.x == s.x && f.y == s.y && f.command == s.command) << "round " << round << " vertex " << k;
        }
    return slow;
}

TEST(PathClipper, NoAreaShortcutMatchesClipper)
{
    const Path square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Path lines;
    lines.MoveTo(1, 1);
    lines.LineTo(9, 9);
    lines.MoveTo(2, 5);
    lines.LineTo(8, 5);
    lines.LineTo(5, 5);
    Path lineAndBox = lines;
    const Path triangle = Polygon({{3, 3}, {6, 3}, {6, 6}});
    for (const Path::Vertex& v : triangle.GetVertices())
        lineAndBox.AddVertex(v.x, v.y, v.command);
    Path curve;
    curve.MoveTo(1, 1);
    curve.AddVertex(5, 9, Path::kCmdCurve4);
    curve.AddVertex(6, 9, Path::kCmdCurve4);
    curve.AddVertex(9, 1, Path::kCmdCurve4);
    Path far;
    far.MoveTo(-1e12, 5);
    far.LineTo(1e12, 5);
    far.LineTo(1e12, 5.05);
    struct Case {
        const char* name;
        Path stroke;
        bool empty;
    };
    const Case cases[] = {
        {"one line", Polygon({{1, 1}, {9, 9}}), true},
        {"repeated points", Polygon({{1, 1}, {1, 1}, {4, 4}, {4, 4}, {1, 1}}), true},
        {"lines folding back", lines, true},
        {"a point", Polygon({{5, 5}}), true},
        {"nearly flat, flat once rounded", Polygon({{1, 1}, {5, 5.001}, {9, 9}}), true},
        {"just not flat", Polygon({{1, 1}, {5, 5.01}, {9, 9}}), false},
        {"lines and a triangle", lineAndBox, false},
        {"a curve", curve, false},
        {"clamped far line", far, false},
        {"the square itself", square, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool swap : {false, true}) {
            const Path& a = swap ? c.stroke : square;
            const Path& b = swap ? square : c.stroke;
            SetIntersectShortcut(false);
            const Path slow = IntersectPaths(a, FillRule::evenOdd, b, FillRule::nonZero);
            SetIntersectShortcut(true);
            const Path fast = IntersectPaths(a, FillRule::evenOdd, b, FillRule::nonZero);
            EXPECT_EQ(slow.IsEmpty(), c.empty);
            ASSERT_EQ(fast.GetVertices().size(), slow.GetVertices().size());
            for (std::size_t k = 0; k < fast.GetVertices().size(); ++k) {
                const Path::Vertex &f = fast.GetVertices()[k], &s = slow.GetVertices()[k];
                EXPECT_TRUE(f.x == s.x && f.y == s.y && f.command == s.command) << "vertex " << k;
            }
        }
    }
}

// Two rectangles meet without Clipper: every vertex as Clipper gives it,
// over seeded boxes on a coarse grid (so that many touch, share a side or
// equal each other), every start corner and turn, with and without the
// closing repeat, both fill rules and both sides, at the drawer's scale
// and where the hundredths round.
TEST(PathClipper, RectangleShortcutMatchesClipper)
{
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const auto rectangle = [&](double step) {
        double x1 = next(12) * step, x2 = next(12) * step, y1 = next(12) * step, y2 = next(12) * step;
        if (next(8) == 0)
            x1 += 0.004;
        const std::vector<std::pair<double, double>> corners = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
        std::vector<std::pair<double, double>> points;
        const std::size_t start = next(4);
        const bool reverse = next(2) == 1;
        for (std::size_t k = 0; k < 4; ++k)
            points.push_back(corners[(reverse ? start + 4 - k : start + k) % 4]);
        if (next(3) == 0)
            points.push_back(points.front());
        if (next(10) == 0)
            points.insert(points.begin() + 1, points[1]);
        return Polygon(points);
    };
    std::size_t compared = 0, nonEmpty = 0;
    for (int round = 0; round < 4000; ++round) {
        const double step = round % 2 ? 1.0 : 0.3333;
        const Path a = rectangle(step), b = rectangle(step);
        const FillRule ra = next(2) ? FillRule::nonZero : FillRule::evenOdd;
        const FillRule rb = next(2) ? FillRule::nonZero : FillRule::evenOdd;
        const Path slow = SameWithAndWithoutShortcut(a, ra, b, rb, round);
        if (::testing::Test::HasFailure())
            return;
        ++compared;
        nonEmpty += slow.IsEmpty() ? 0 : 1;
    }
    EXPECT_EQ(compared, 4000u);
    EXPECT_GT(nonEmpty, 1000u);
}

// A convex polygon inside another comes back without Clipper: every vertex
// as Clipper gives it, over seeded pairs of convex polygons (3 to 8
// corners, on a coarse grid for rows and columns of equal coordinates or
// in hundredths), small and large, deep inside, near a side, crossing it or
// outside, either turn, any first corner and either side.
TEST(PathClipper, ConvexInConvexShortcutMatchesClipper)
{
    std::uint32_t seed = 777;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const auto convex = [&](double cx, double cy, double r, std::uint32_t corners, double grid) {
        std::vector<double> angles;
        for (std::uint32_t k = 0; k < corners; ++k)
            angles.push_back(next(3600) / 3600.0 * 2 * M_PI);
        std::sort(angles.begin(), angles.end());
        if (next(2))
            std::reverse(angles.begin(), angles.end());
        std::rotate(angles.begin(), angles.begin() + next(corners), angles.end());
        std::vector<std::pair<double, double>> points;
        for (double t : angles)
            points.push_back({cx + std::round(r * std::cos(t) / grid) * grid, cy + std::round(r * std::sin(t) / grid) * grid});
        return Polygon(points);
    };
    std::size_t nonEmpty = 0, whole = 0;
    for (int round = 0; round < 20000; ++round) {
        const double grid = next(2) ? 0.01 : 2.5 * (1 + next(3));
        const Path outer = convex(0, 0, 100, 3 + next(6), grid);
        const double r = next(4) ? 0.05 + next(60) * 0.01 : 5 + next(30);
        const Path inner = convex(next(140) - 70.0, next(140) - 70.0, r, 3 + next(6), next(3) ? grid : 0.01);
        const bool swap = next(2) == 1;
        const Path& a = swap ? outer : inner;
        const Path& b = swap ? inner : outer;
        const FillRule ra = next(2) ? FillRule::nonZero : FillRule::evenOdd;
        const FillRule rb = next(2) ? FillRule::nonZero : FillRule::evenOdd;
        const Path slow = SameWithAndWithoutShortcut(a, ra, b, rb, round);
        if (::testing::Test::HasFailure())
            return;
        nonEmpty += slow.IsEmpty() ? 0 : 1;
        whole += slow.GetVertices().size() == inner.GetVertices().size() ? 1 : 0;
    }
    // Most pairs meet, many with the inner polygon whole.
    EXPECT_GT(nonEmpty, 8000u) << whole;
    EXPECT_GT(whole, 5000u) << nonEmpty;
}

TEST(PathClipper, FarAndNaNCoordinatesStayBounded)
{
    // A curve far beyond any page: clamped before it is flattened, so the
    // flattening stays small, and a NaN vertex is left out.
    Path p;
    p.MoveTo(0, 0);
    p.Curve4(1e300, 0, 1e300, 1e300, 0, 1e300);
    p.LineTo(std::nan(""), 5);
    p.ClosePolygon();
    const Path flat = FlattenPath(p);
    EXPECT_LT(flat.GetVertexCount(), 1000000u);
    const double bound = Quelm::GetLimits().pathCoordinate;
    for (const Path::Vertex& v : flat.GetVertices()) {
        EXPECT_FALSE(std::isnan(v.x));
        EXPECT_LE(v.x, bound);
        EXPECT_LE(v.y, bound);
    }
    const Path out = IntersectPaths(p, FillRule::nonZero, Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}),
                                    FillRule::nonZero);
    const Extent e = ExtentOf(out);
    EXPECT_DOUBLE_EQ(e.x1, 0);
    EXPECT_DOUBLE_EQ(e.x2, 100);
}

} // namespace
} // namespace Zorvane::Vexel
