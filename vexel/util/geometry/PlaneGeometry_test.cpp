/*
 * Checks the plane geometry functions in three ways: tables worked by hand, LocatePointInPolygon
 * compared with itself along different paths, and rows of a Python script that carry the expected
 * answers. The self-comparisons rest on the early answers being given for closed rings alone,
 * while an open ring with its first point repeated visits the same points and goes through the
 * angles. GeometryOracle runs the script for one mode and hands each row to the test's callback.
 * The tests also count the kinds of answer they met, so that agreement on a narrow set of cases
 * does not pass.
 */
#include "vexel/util/geometry/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

#include "quelm/testing/ScratchFolder.h"
#include "vexel/util/testing/Oracle.h"

namespace Zorvane::Vexel {
namespace {

// Used to place the vertices of the random rings; it need not equal the shorter pi of the code
// under test.
constexpr double kPi = 3.14159265358979323846;

TEST(PlaneGeometry, Distance)
{
    // 9 + 16 = 25 and its root are exact in doubles, so plain equality is enough.
    EXPECT_EQ(GetDistance({0, 0}, {3, 4}), 5);
    EXPECT_EQ(GetDistance({-1, -1}, {-1, -1}), 0);
    EXPECT_EQ(GetDistance({1, 2}, {4, 6}), GetDistance({4, 6}, {1, 2}));
}

TEST(PlaneGeometry, ProjectPointOnSegmentCases)
{
    // For "above the middle" dx is 10, dy 0, d -100, c 0 and e 50, so foot.x is -(50 * 10) / -100
    // = 5. A segment counts as too short only when t * t exceeds its squared length: with t 0.5,
    // length 0.2 gives the midpoint (0.25 > 0.04), while length 0.5 is still projected (0.25
    // against 0.25).
    const struct {
        const char* name;
        PlanePoint p, a, b;
        double t;
        PlanePoint foot;
        bool expected;
    } cases[] = {
        {"above the middle", {5, 3}, {0, 0}, {10, 0}, 1, {5, 0}, true},
        {"beyond b by more than t", {12, 3}, {0, 0}, {10, 0}, 1, {12, 0}, false},
        {"within t of b's end", {10.5, 1}, {0, 0}, {10, 0}, 1, {10.5, 0}, true},
        {"on the widened bound", {11, 1}, {0, 0}, {10, 0}, 1, {11, 0}, true},
        {"one point", {3, 3}, {1, 1}, {1, 1}, 0.5, {1, 1}, false},
        {"shorter than t", {3, 3}, {0, 0}, {0.2, 0}, 0.5, {0.1, 0}, false},
        {"as long as t", {0.25, 1}, {0, 0}, {0.5, 0}, 0.5, {0.25, 0}, true},
        {"vertical", {2, 5}, {0, 0}, {0, 10}, 0.1, {0, 5}, true},
        {"diagonal", {0, 2}, {0, 0}, {2, 2}, 0.1, {1, 1}, true},
        {"before a", {-3, 1}, {0, 0}, {10, 0}, 1, {-3, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts far from every expected foot, so a foot left unset shows up. It is checked when
        // the answer is false too, because callers get a foot in both cases.
        PlanePoint foot{-99, -99};
        EXPECT_EQ(ProjectPointOnSegment(c.p, c.a, c.b, foot, c.t), c.expected);
        EXPECT_NEAR(foot.x, c.foot.x, 1e-12);
        EXPECT_NEAR(foot.y, c.foot.y, 1e-12);
    }
}

TEST(PlaneGeometry, LocatePointInPolygonCases)
{
    // ring is the square with its start repeated. Passed as closed, it gains one more edge of zero
    // length, which adds no turn and no crossing.
    const PlanePoint square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const PlanePoint ring[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN vertex makes the crossing count give up, and the angle sum then turns NaN, which is
    // answered with 0.
    const PlanePoint broken[] = {{0, 0}, {nan, 0}, {1, 1}, {0, 1}};
    // Vertex answers are 10 plus the index: (1.005, 0) is 0.005 from vertex 1, under the tolerance
    // of 0.01, hence 11. For the open square seen from (0, 0.5) the angles run from -90 to 90
    // degrees, and 180 / 360 + 0.5 = 1 counts as one turn, so the answer is 1.
    const struct {
        const char* name;
        PlanePoint p;
        const PlanePoint* points;
        int count;
        bool closed;
        int expected;
    } cases[] = {
        {"inside", {0.5, 0.5}, square, 4, true, 1},
        {"outside", {2, 2}, square, 4, true, 0},
        {"near vertex 1", {1.005, 0}, square, 4, true, 11},
        {"near vertex 0", {0.001, 0.001}, square, 4, true, 10},
        {"near vertex 3", {0, 0.995}, square, 4, true, 13},
        {"on an edge", {0.5, 0}, square, 4, true, 2},
        {"on the closing edge", {0, 0.5}, square, 4, true, 2},
        {"inside an open ring that repeats its start", {0.5, 0.5}, ring, 5, false, 1},
        {"inside, closed twice over", {0.5, 0.5}, ring, 5, true, 1},
        {"open square: no closing edge, half a turn rounds up", {0, 0.5}, square, 4, false, 1},
        {"open square, outside", {2, 0.5}, square, 4, false, 0},
        {"no points", {0.5, 0.5}, square, 0, true, 0},
        {"negative count", {0.5, 0.5}, square, -3, true, 0},
        {"one point", {0.5, 0.5}, square, 1, true, 0},
        {"one point, on it", {0, 0}, square, 1, true, 10},
        {"a coordinate that is not finite", {0.5, 0.5}, broken, 4, true, 0},
        {"a point that is not finite", {nan, 0.5}, square, 4, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocatePointInPolygon(c.p, c.points, c.count, 0.01, c.closed), c.expected);
    }
    // The null check comes before any point is read, so a positive count does no harm.
    EXPECT_EQ(LocatePointInPolygon({0.5, 0.5}, nullptr, 4, 0.01, true), 0);
}

TEST(PlaneGeometry, RectsTouchCases)
{
    // r holds the arguments a to h in order. The comparisons include equality, so boxes that share
    // only x = 10 touch. On the second axis b and d are sorted first, which is why the cases with
    // b above d behave like their upright forms.
    const struct {
        const char* name;
        int r[8];
        bool expected;
    } cases[] = {
        {"overlap", {0, 0, 10, 10, 5, 5, 15, 15}, true},
        {"apart", {0, 0, 10, 10, 11, 0, 20, 10}, false},
        {"shared edge", {0, 0, 10, 10, 10, 0, 20, 10}, true},
        {"shared corner", {0, 0, 10, 10, 10, 10, 20, 20}, true},
        {"second inside the first", {0, 0, 10, 10, 2, 2, 3, 3}, true},
        {"first inside the second", {2, 2, 3, 3, 0, 0, 10, 10}, true},
        {"b above d", {0, 10, 10, 0, 5, 5, 15, 15}, true},
        {"b above d, apart", {0, 10, 10, 0, 5, 11, 15, 15}, false},
        {"b above d, touching", {0, 10, 10, 0, 5, 10, 15, 15}, true},
        {"apart on the second axis", {0, 0, 10, 10, 0, 11, 10, 20}, false},
        // The first axis is taken as passed: a reversed a..c meets only
        // through its ends.
        {"first axis reversed, ends inside", {10, 0, 0, 10, 5, 0, 15, 10}, true},
        {"first axis reversed, straddling", {12, 0, -2, 10, 5, 0, 8, 10}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int* r = c.r;
        EXPECT_EQ(RectsTouch(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]), c.expected);
    }
}

// A closed ring is answered early for points well off one side of it; the
// same ring open, its start repeated, always takes the whole winding test.
// Both must agree on both sides of the shortcut's margin (2 t + 1), on each
// side, for a concave ring, with signed zeros and near the moderate bound.
TEST(PlaneGeometry, OutsidePointsAgreeWithTheWholeWindingTest)
{
    // The last ring stays below the 1e9 limit even with the largest offset added, so the early
    // answers remain open to it.
    const std::vector<PlanePoint> shapes[] = {
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
        // A U: the notch's points are inside its box, yet outside.
        {{0, 0}, {9, 0}, {9, 9}, {6, 9}, {6, 3}, {3, 3}, {3, 9}, {0, 9}},
        {{-0.0, -0.0}, {5, -0.0}, {-0.0, 5}},
        {{-9e8, -9e8}, {9e8, -9e8}, {9e8, 9e8}},
    };
    int compared = 0;
    // At t = 0 the crossing count declines, as it needs at least 1e-9; only the one-sided test can
    // then answer a closed ring early.
    for (const double t : {0.0, 0.01, 0.5, 3.0}) {
        for (const auto& ring : shapes) {
            // The ring's bounding box, with top as the smaller y. The points below are placed
            // outward from its sides.
            double left = ring[0].x, right = left, top = ring[0].y, bottom = top;
            for (const PlanePoint& v : ring) {
                left = std::min(left, v.x);
                right = std::max(right, v.x);
                top = std::min(top, v.y);
                bottom = std::max(bottom, v.y);
            }
            // The repeated start gives the open ring the closing edge, and with it the same visits
            // in the same order as the closed one.
            std::vector<PlanePoint> open = ring;
            open.push_back(ring.front());
            // The offsets bracket the margin, whose comparison is strict. With t = 0.5 and a side
            // at 0, an offset of 2 is still left to the later tests, while 2.001 is clearly
            // outside.
            for (const double off : {0.0, t, 2 * t, 2 * t + 0.999, 2 * t + 1, 2 * t + 1.001, 2 * t + 50}) {
                // 0 and 1 put the point level with a side of the box, where a ray or an angle
                // meets vertices exactly.
                for (const double along : {0.0, 0.25, 0.5, 1.0}) {
                    const double x = left + along * (right - left), y = top + along * (bottom - top);
                    // Four points lie off the four sides. (4.5, 6) is in the notch of the U, which
                    // spans x from 3 to 6 above y = 3, and (-0.0, 2.5) is on the left edge of the
                    // first three shapes.
                    for (const PlanePoint p : {PlanePoint{left - off, y}, PlanePoint{right + off, y},
                                               PlanePoint{x, top - off}, PlanePoint{x, bottom + off},
                                               PlanePoint{4.5, 6}, PlanePoint{-0.0, 2.5}}) {
                        const int whole = LocatePointInPolygon(p, open.data(), static_cast<int>(open.size()), t, false);
                        const int closed = LocatePointInPolygon(p, ring.data(), static_cast<int>(ring.size()), t, true);
                        EXPECT_EQ(closed, whole) << "(" << p.x << ", " << p.y << ") t " << t << ", ring of "
                                                 << ring.size();
                        ++compared;
                    }
                }
            }
        }
    }
    // Tolerances, shapes, offsets, positions along the side and points: 2688 comparisons, so no
    // loop ran empty.
    EXPECT_EQ(compared, 4 * 4 * 7 * 4 * 6);
}

// Closed rings answered by crossings give the angle test's answer: seeded
// rings (boxes, convex, concave and self-crossing ones, with repeated and
// near-repeated points, far off the origin), points inside, outside, on and
// near edges and vertices, and on a ray through a vertex, at the
// tolerances the drawers pass. Every kind of answer must come up.
TEST(PlaneGeometry, CrossingShortcutMatchesTheAngles)
{
    // Fixed, so that a rerun draws the same rings and points.
    std::uint32_t seed = 20261217;
    // The low bits of such a generator repeat after short periods, so the lowest eight are dropped
    // before the remainder is taken. n must not be 0.
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // Gives values from lo up to but not including hi, in steps of (hi - lo) / 2^20.
    const auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * next(1u << 20) / double(1u << 20); };
    std::map<int, int> kinds;
    int compared = 0;
    for (int round = 0; round < 4000; ++round) {
        const double cx = uniform(-2000, 2000), cy = uniform(-2000, 2000), r = uniform(1, 300);
        std::vector<PlanePoint> ring;
        const int shape = static_cast<int>(next(5));
        // A box has its four corners; the other shapes draw 3 to 16 vertices.
        const int n = shape == 0 ? 4 : 3 + static_cast<int>(next(14));
        for (int k = 0; k < n; ++k) {
            if (shape == 0) {
                const PlanePoint box[] = {{cx - r, cy - r / 2}, {cx + r, cy - r / 2}, {cx + r, cy + r / 2},
                                          {cx - r, cy + r / 2}};
                ring.push_back(box[k]);
                continue;
            }
            // Shape 1 is a regular polygon whose first vertex is level with the centre, and the
            // 0.1 turns the others away from that. Shape 3 takes its angles in random order, so
            // its edges can cross; shape 2 varies the radius between 0.2 r and r, which makes
            // dents.
            const double a = (shape == 3 ? uniform(0, 2 * kPi) : 2 * kPi * k / n) + (shape == 1 ? 0 : 0.1);
            const double radius = shape == 2 ? r * uniform(0.2, 1) : r;
            ring.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
            // About every third vertex of shape 4 gets a twin at most 1e-9 away in x, for edges of
            // almost no length.
            if (shape == 4 && next(3) == 0)
                ring.push_back({ring.back().x + uniform(-1e-9, 1e-9), ring.back().y});
        }
        // A quarter of the rings repeat their start, so that their closing edge has zero length.
        if (next(4) == 0)
            ring.push_back(ring.front());
        for (int q = 0; q < 40; ++q) {
            const double t = std::array<double, 4>{0.005, 0.01, 0.1, 2.0}[next(4)];
            // a and b are drawn independently: they may be neighbours, lie across the ring, or be
            // the same vertex.
            const PlanePoint& a = ring[next(static_cast<std::uint32_t>(ring.size()))];
            const PlanePoint& b = ring[next(static_cast<std::uint32_t>(ring.size()))];
            PlanePoint p;
            switch (next(6)) {
            case 0:
                p = {uniform(cx - 1.5 * r, cx + 1.5 * r), uniform(cy - 1.5 * r, cy + 1.5 * r)};
                break;
            case 1: { // on or beside the segment ab
                // The offset reaches 3 t to either side; about half the time it shrinks a
                // millionfold, which puts the point almost exactly on the segment.
                const double u = uniform(0, 1), off = uniform(-3, 3) * t * (next(2) ? 1 : 1e-6);
                // When a and b are the same vertex, the tiny addend keeps the division below from
                // being 0 / 0, and p becomes that vertex.
                const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy) + 1e-300;
                p = {a.x + u * dx - off * dy / len, a.y + u * dy + off * dx / len};
                break;
            }
            case 2: // about a vertex, on both sides of t
                p = {a.x + uniform(-2, 2) * t, a.y + uniform(-2, 2) * t};
                break;
            case 3: // level with a vertex
                // The horizontal ray from p then runs through a vertex. The count treats a height
                // of 0 as not above: a chain passing at heights -5, 0, 5 crosses once, at the
                // second edge, and one at -5, 0, -5 not at all.
                p = {uniform(cx - 1.5 * r, cx + 1.5 * r), a.y};
                break;
            case 4: // on a vertex
                p = a;
                break;
            default: // between two vertices
                // For neighbouring vertices this is the middle of an edge, seen in opposite
                // directions from p; there the crossing count hands over to the angles.
                p = {(a.x + b.x) / 2, (a.y + b.y) / 2};
                break;
            }
            const int count = static_cast<int>(ring.size());
            // The switch affects only the crossing count; the one-sided test for clearly outside
            // points runs in both calls. Turning it on again before the assertion leaves the
            // thread at its default even when the test stops there.
            SetCrossingShortcut(false);
            const int slow = LocatePointInPolygon(p, ring.data(), count, t, true);
            SetCrossingShortcut(true);
            const int fast = LocatePointInPolygon(p, ring.data(), count, t, true);
            ASSERT_EQ(fast, slow) << "round " << round << " point " << q << " (" << p.x << ", " << p.y << ") t " << t;
            // All vertex answers, 10 and up, are counted under 10.
            ++kinds[slow >= 10 ? 10 : slow];
            ++compared;
        }
    }
    EXPECT_EQ(compared, 4000 * 40);
    for (int kind : {0, 1, 2, 10})
        EXPECT_GT(kinds[kind], 2000) << kind;
}

// Runs one mode of the script per test and keeps its rows in a scratch folder. Each test gets its
// own fixture object, hence its own folder; if that is not valid, the assertion in SetUp keeps the
// test body from running.
class GeometryOracle : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch_.Valid()); }

    template <typename F>
    std::size_t Oracle(const std::string& mode, F&& f)
    {
        const std::string path = scratch_.Path(mode + ".txt");
        std::string printed;
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. After a
        // failed run the rows are still read, and the caller's checks on the counts follow.
        EXPECT_EQ(Testing::RunOracle("vexel/util/testing/geometry_oracle.py", mode + " 100000 20261216 " + path,
                                     &printed),
                  0)
            << printed;
        return Testing::ForEachRow(path, f);
    }

private:
    Quelm::Testing::ScratchFolder scratch_;
};

// strtod reads hexadecimal floating point as well as decimal: "0x1.8p+1" is exactly 3, so a double
// written that way arrives without rounding.
double Hex(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

TEST_F(GeometryOracle, ProjectionAgainstExactFeet)
{
    int failures = 0, near = 0, trueFlags = 0;
    double worst = 0;
    const std::size_t rows = Oracle("project", [&](const auto& row) {
        // Fields: p, a, b, t, the exact foot, the expected flag, and a mark for rows that lie near
        // a bound.
        ASSERT_EQ(row.size(), 11u);
        const PlanePoint p{Hex(row[0]), Hex(row[1])}, a{Hex(row[2]), Hex(row[3])}, b{Hex(row[4]), Hex(row[5])};
        const double t = Hex(row[6]);
        const PlanePoint exact{Hex(row[7]), Hex(row[8])};
        const bool flag = row[9] == "1", isNear = row[10] == "1";
        PlanePoint foot;
        const bool ours = ProjectPointOnSegment(p, a, b, foot, t);
        // The error is taken relative to the largest coordinate of the row: with coordinates up to
        // 1000, a foot may be off by 1e-9.
        const double scale = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(a.x), std::fabs(a.y),
                                       std::fabs(b.x), std::fabs(b.y)});
        const double error = std::max(std::fabs(foot.x - exact.x), std::fabs(foot.y - exact.y)) / scale;
        worst = std::max(worst, error);
        trueFlags += flag;
        if (isNear) {
            ++near;
            // %a prints the doubles exactly, so the case can be entered again bit for bit.
            std::printf("near a bound: p (%a, %a) a (%a, %a) b (%a, %a) t %a: ours %d, exact %d\n", p.x, p.y, a.x,
                        a.y, b.x, b.y, t, ours, flag);
        }
        // Near a bound, rounding may tip the flag either way, so there a differing flag is
        // excused; a wrong foot never is.
        if ((error > 1e-12 || (ours != flag && !isNear)) && ++failures <= 10)
            ADD_FAILURE() << "p (" << row[0] << ", " << row[1] << ") a (" << row[2] << ", " << row[3] << ") b ("
                          << row[4] << ", " << row[5] << ") t " << row[6] << ": foot (" << foot.x << ", " << foot.y
                          << ") flag " << ours << ", exact (" << exact.x << ", " << exact.y << ") " << flag;
    });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(rows, 100000u);
    EXPECT_GT(trueFlags, 20000);
    std::printf("%d cases near a bound; worst relative foot error %g\n", near, worst);
}

TEST_F(GeometryOracle, PolygonsAgainstExactParity)
{
    // ring and t live outside the callback because a "poly" row sets them for the point rows after
    // it. The order of the rows in the file therefore matters.
    std::vector<PlanePoint> ring;
    double t = 0;
    int failures = 0, points = 0;
    std::map<int, int> kinds;
    Oracle("polygon", [&](const auto& row) {
        if (row[0] == "poly") {
            // The label and t, then x and y for each vertex, make an even number of fields: a
            // triangle has 8.
            ASSERT_EQ(row.size() % 2, 0u);
            t = Hex(row[1]);
            ring.clear();
            for (std::size_t i = 2; i + 1 < row.size(); i += 2)
                ring.push_back({Hex(row[i]), Hex(row[i + 1])});
            return;
        }
        ASSERT_EQ(row.size(), 4u);
        const PlanePoint p{Hex(row[1]), Hex(row[2])};
        const int expected = std::stoi(row[3]);
        ++points;
        ++kinds[expected >= 10 ? 10 : expected];
        const int closed = LocatePointInPolygon(p, ring.data(), static_cast<int>(ring.size()), t, true);
        // The same ring open, its first point repeated at the end.
        std::vector<PlanePoint> open = ring;
        open.push_back(ring.front());
        // Near the first vertex both forms give 10, since visit 0 comes before the repeated point
        // and the first hit wins.
        const int repeated = LocatePointInPolygon(p, open.data(), static_cast<int>(open.size()), t, false);
        if ((closed != expected || repeated != expected) && ++failures <= 10)
            ADD_FAILURE() << "(" << row[1] << ", " << row[2] << ") in a ring of " << ring.size() << ", t " << t
                          << ": " << closed << " / " << repeated << ", expected " << expected;
    });
    EXPECT_EQ(failures, 0);
    // Points are counted in the callback because the file's rows include the rings as well.
    EXPECT_GE(points, 100000);
    // Every kind of answer is there in numbers.
    for (int kind : {0, 1, 2, 10})
        EXPECT_GT(kinds[kind], 5000) << kind;
}

TEST_F(GeometryOracle, RectsAgainstClosedIntersection)
{
    int failures = 0, touching = 0;
    const std::size_t rows = Oracle("rects", [&](const auto& row) {
        ASSERT_EQ(row.size(), 9u);
        int r[8];
        for (int i = 0; i < 8; ++i)
            r[i] = std::stoi(row[i]);
        const bool expected = row[8] == "1";
        touching += expected;
        const bool ours = RectsTouch(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
        // Exchanging b and d must not change the answer, as the second axis accepts its bounds in
        // either order; a and c stay as they are because the first axis does not.
        const bool swapped = RectsTouch(r[0], r[3], r[2], r[1], r[4], r[5], r[6], r[7]);
        if ((ours != expected || swapped != expected) && ++failures <= 10)
            ADD_FAILURE() << row[0] << " " << row[1] << " " << row[2] << " " << row[3] << " / " << row[4] << " "
                          << row[5] << " " << row[6] << " " << row[7] << ": " << ours << swapped;
    });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(rows, 100000u);
    // Makes sure that a good share of the rectangles meet, so that a function answering only false
    // could not come close to passing.
    EXPECT_GT(touching, 20000);
}

} // namespace
} // namespace Zorvane::Vexel
