/*
 * Checks how paths, polygons and background regions turn into stored records, and how two segments
 * are tested for crossing. A test that records anything builds its own VectorStore, takes
 * VectorRecords from it, passes those to the add function and then reads the result back from the
 * store. Mode flags on the records or on the PathInput must be set before that call. Shape
 * coordinates come out at twenty units per input point, so y = 100 is expected as 2000.
 */
#include <gtest/gtest.h>

#include <utility>

#include "quelm/Errors.h"
#include "quelm/Limits.h"
#include "vexel/drawing/base/VectorPaths.h"
#include "vexel/drawing/base/testing/PathFixtures.h"

namespace Zorvane::Vexel {
namespace {

using Testing::FlatPath;
using Testing::Headers;
using Testing::InputFor;
using Testing::Made;
using Testing::RectClip;

TEST(SegmentIntersection, CrossingParallelAndTouching)
{
    PlanePoint p;
    // The diagonals of a 10 by 10 square meet at its centre, so the reported point must be (5, 5).
    EXPECT_TRUE(SegmentIntersection({0, 0}, {10, 10}, {0, 10}, {10, 0}, &p, 0.005));
    EXPECT_DOUBLE_EQ(p.x, 5);
    EXPECT_DOUBLE_EQ(p.y, 5);
    EXPECT_FALSE(SegmentIntersection({0, 0}, {10, 0}, {0, 1}, {10, 1}, &p, 0.005));
    // The first segment ends at x = 4, a whole unit short of the upright line at x = 5 and far
    // beyond the 0.005 tolerance. A null point pointer is accepted when just the yes or no answer
    // is wanted.
    EXPECT_FALSE(SegmentIntersection({0, 0}, {4, 0}, {5, -1}, {5, 1}, nullptr, 0.005));
    // Here the gap is 0.04, which the tolerance of 0.05 bridges, so segments that nearly touch
    // count as meeting.
    EXPECT_TRUE(SegmentIntersection({0, 0}, {4.96, 0}, {5, -1}, {5, 1}, nullptr, 0.05));
}

TEST(AddPath, ArgumentErrorsNameTheVectorLength)
{
    VectorStore store;
    VectorRecords records = store.Records();
    FlatPath path;
    path.Square(0, 0, 10);
    const Path clip = RectClip(0, 0, 100, 100);
    PathInput in = InputFor(path, clip, false);
    // The square has four points, so a count of five is refused, and the error carries the real
    // length, 4, as its data.
    in.count = 5;
    try {
        AddPath(records, in);
        FAIL();
    } catch (const Quelm::Errors& errors) {
        EXPECT_EQ(errors.back().Code, "Vexel::wrongParam");
        EXPECT_EQ(errors.back().Line, 499);
        EXPECT_EQ(errors.back().Data1, u"4");
    }
    std::vector<int> types = path.types;
    types.pop_back();
    // The count is right again, so the points check passes and the types vector, now one entry
    // short, is what fails. The different Line value in the error tells the two checks apart.
    in.count = 4;
    in.types = &types;
    try {
        AddPath(records, in);
        FAIL();
    } catch (const Quelm::Errors& errors) {
        EXPECT_EQ(errors.back().Line, 503);
    }
    // Both refusals must come before anything is recorded.
    EXPECT_TRUE(store.shapes.empty());
}

// A stroke running across a rectangular clip keeps the piece between the
// two crossings; under a clip of 20 points or less nothing is cut.
TEST(AddPath, StrokesAreClippedToLargeClips)
{
    struct Case {
        const char* name;
        Path clip;
        Shape expected;
    };
    const Case cases[] = {
        {"large clip", RectClip(50, 50, 150, 150), Shape{1000, 3000, 2000, 2000, 1.0, kShapeLine, 0, 7}},
        {"small clip", RectClip(0, 0, 20, 20), Shape{0, 4000, 2000, 2000, 1.0, kShapeLine, 0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorStore store;
        VectorRecords records = store.Records();
        FlatPath path;
        path.Ring({{0, 100}, {200, 100}}, false);
        PathInput in = InputFor(path, c.clip, false);
        in.color = 0xFF112233;
        PlanePoint scratch;
        in.scratch = &scratch;
        AddPath(records, in);
        if (std::string(c.name) == "small clip") {
            // The path box lies beyond the small clip's box: nothing at all.
            EXPECT_TRUE(store.shapes.empty());
            continue;
        }
        ASSERT_EQ(store.shapes.size(), 1u);
        Shape expected = c.expected;
        // The stored colour drops the alpha byte and swaps red and blue: 0xFF112233 becomes
        // 0x332211.
        expected.color = 0x332211;
        Shape got = store.shapes.front();
        // The piece runs between the two crossings, either way round.
        if (got.x1 > got.x2)
            std::swap(got.x1, got.x2);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(store.topShapeY, 2000);
    }
}

// The clip is 15 high, so it falls under the small-clip rule. The stroke lies inside it and keeps
// both ends: 2 becomes 40 and 300 becomes 6000.
TEST(AddPath, StrokeInsideSmallClipIsWhole)
{
    VectorStore store;
    VectorRecords records = store.Records();
    FlatPath path;
    path.Ring({{2, 10}, {300, 10}}, false);
    const Path clip = RectClip(0, 0, 400, 15);
    AddPath(records, InputFor(path, clip, false));
    ASSERT_EQ(store.shapes.size(), 1u);
    EXPECT_EQ(store.shapes.front().x1, 40);
    EXPECT_EQ(store.shapes.front().x2, 6000);
}

// Per-segment widths win over the path's, except where they are -1.
TEST(AddPath, StrokeWidthsPerSegment)
{
    VectorStore store;
    VectorRecords records = store.Records();
    FlatPath path;
    path.Ring({{10, 10}, {100, 10}, {100, 100}}, false);
    const Path clip = RectClip(0, 0, 400, 400);
    // Three points of an open path give two segments. The first takes 4.0 from this array; the
    // second finds -1 and falls back to the path width of 2.0 given to InputFor.
    const double widths[] = {4.0, -1.0, -1.0, -1.0};
    PathInput in = InputFor(path, clip, false, 2.0);
    in.widths = widths;
    AddPath(records, in);
    const std::vector<Shape> shapes = Made(store);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].width, 4.0);
    EXPECT_EQ(shapes[1].width, 2.0);
}

TEST(AddPath, ThinFillBecomesTwentyTwipsHigh)
{
    for (const bool drawingOutput : {false, true}) {
        SCOPED_TRACE(drawingOutput);
        VectorStore store;
        VectorRecords records = store.Records();
        records.drawingOutput = drawingOutput;
        FlatPath path;
        path.Ring({{10, 100}, {210, 100}, {210, 100.5}, {10, 100.5}});
        const Path clip = RectClip(0, 0, 612, 792);
        AddPath(records, InputFor(path, clip, true));
        const std::vector<Shape> headers = Headers(store);
        ASSERT_EQ(headers.size(), 1u);
        EXPECT_EQ(headers[0].y1, 2000);
        // The fill is half a point high, which scales to 10 units. Normal output raises that to
        // 20, while drawing output keeps the true 2010. The width of 200 points stays 4000 in both
        // modes.
        EXPECT_EQ(headers[0].y2, drawingOutput ? 2010 : 2020);
        EXPECT_EQ(headers[0].x2 - headers[0].x1, 4000);
    }
}

// Header first, then every vertex, the ring closed by its start, the last
// record marked; the header counts the vertex records.
TEST(AddPolygonShape, RecordsOfOneRing)
{
    VectorStore store;
    VectorRecords records = store.Records();
    std::vector<PlanePoint> points = {{10, 10}, {110, 10}, {110, 60}, {10, 60}};
    const int types[] = {kPointFirst, kPointNext, kPointNext, kPointCloses};
    AddPolygonShape(records, points.data(), points.size(), 3, 1.5, 0xFF0000FF, false, types);
    const std::vector<Shape> shapes = Made(store);
    ASSERT_EQ(shapes.size(), 6u);
    // The header holds the bounding box of the ring. The 5 is the vertex count: four corners plus
    // the repeated start.
    EXPECT_EQ(shapes[0], (Shape{200, 2200, 200, 1200, 1.5, kShapePolygonHeader, 5, 3}));
    const int expected[][2] = {{200, 200}, {2200, 200}, {2200, 1200}, {200, 1200}, {200, 200}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(shapes[i + 1].x1, expected[i][0]);
        EXPECT_EQ(shapes[i + 1].y1, expected[i][1]);
        EXPECT_EQ(shapes[i + 1].kind, i == 4 ? kShapeLastVertex : kShapePolygonVertex);
        EXPECT_EQ(shapes[i + 1].color, 0xFF0000);
    }
    // The caller's points are scaled in place, 110 to 2200, so the array no longer holds the input
    // coordinates after the call.
    EXPECT_EQ(points[1].x, 2200);
    // The top is the smallest y of the ring, 10 points scaled to 200.
    EXPECT_EQ(store.topShapeY, 200);
}

TEST(AddBackgroundRegion, OverlappingRegionsMerge)
{
    VectorStore store;
    VectorRecords records = store.Records();
    AddBackgroundRegion(records, 0, 0, 100, 100, 1);
    AddBackgroundRegion(records, 50, 50, 150, 150, 2);
    AddBackgroundRegion(records, 300, 300, 400, 400, 3);
    ASSERT_EQ(store.backgroundRegions.size(), 2u);
    const BackgroundRegion& merged = store.backgroundRegions.back();
    EXPECT_EQ(merged.left, 0);
    EXPECT_EQ(merged.right, 150);
    EXPECT_EQ(merged.bottom, 150);
    // The newest separate region sits at the front, and the merged one is found at the back.
    EXPECT_EQ(store.backgroundRegions.front().left, 300);
    // A region meeting both joins them into one.
    AddBackgroundRegion(records, 140, 140, 310, 310, 4);
    ASSERT_EQ(store.backgroundRegions.size(), 1u);
    EXPECT_EQ(store.backgroundRegions.front().right, 400);
    // A line of no width is widened by one on each side.
    AddBackgroundRegion(records, 500, 10, 500, 20, 5);
    EXPECT_EQ(store.backgroundRegions.front().left, 499);
    EXPECT_EQ(store.backgroundRegions.front().right, 501);
}

// In collect mode a fill is measured but leaves no shapes. The figure eight crosses itself at (50,
// 50) and is complex. The two squares share just the point (60, 60), which does not count as a
// crossing.
TEST(AddPath, CollectMeasuresAndFindsSelfCrossingFills)
{
    struct Case {
        const char* name;
        FlatPath path;
        bool complex;
    };
    FlatPath eight, corners, square;
    eight.Ring({{0, 0}, {100, 100}, {100, 0}, {0, 100}});
    corners.Square(10, 10, 50).Square(60, 60, 50);
    square.Square(10, 10, 50);
    const Case cases[] = {
        {"figure eight", eight, true},
        {"squares touching at a corner", corners, false},
        {"one square", square, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorStore store;
        VectorRecords records = store.Records();
        records.splitBackground = true;
        const Path clip = RectClip(0, 0, 612, 792);
        PathInput in = InputFor(c.path, clip, true);
        in.collect = true;
        in.collectShapes = true;
        AddPath(records, in);
        EXPECT_EQ(store.complexGraphics, c.complex);
        EXPECT_TRUE(store.shapes.empty());
        EXPECT_EQ(store.pathPointCount, c.path.points.size());
        // One region covers the whole path, even when it consists of two squares.
        EXPECT_EQ(store.backgroundRegions.size(), 1u);
        EXPECT_GE(store.extent[1], store.extent[0]);
    }
}

// Past the budget of edge pairs a fill counts as complex without looking.
TEST(AddPath, PairBudgetMakesTheFillComplex)
{
    FlatPath circle;
    std::vector<PlanePoint> ring;
    // 400 steps of 0.0157 stay just under a full turn, so the ring never overlaps itself and is
    // not complex on its own merits. Its 400 edges form 79,800 pairs, well above the budget of
    // 1,000 and far below 100,000,000.
    for (int i = 0; i < 400; ++i)
        ring.push_back({300 + 100 * std::cos(i * 0.0157), 300 + 100 * std::sin(i * 0.0157)});
    for (std::size_t i = 0; i < ring.size(); ++i) {
        circle.points.push_back(ring[i]);
        circle.types.push_back(i == 0 ? kPointFirst : i + 1 == ring.size() ? kPointCloses : kPointNext);
    }
    const Path clip = RectClip(0, 0, 612, 792);
    for (const std::uint64_t budget : {std::uint64_t(100000000), std::uint64_t(1000)}) {
        // Starting from the limits in force means that the pair budget is the one value that
        // differs.
        Quelm::Limits limits = Quelm::GetLimits();
        limits.pathPairTests = budget;
        const Quelm::ScopedLimits scoped(limits);
        VectorStore store;
        VectorRecords records = store.Records();
        PathInput in = InputFor(circle, clip, true);
        in.collect = true;
        AddPath(records, in);
        EXPECT_EQ(store.complexGraphics, budget == 1000);
    }
}

TEST(AddPath, FilledBoxesNeedBothSidesAboveFive)
{
    struct Case {
        const char* name;
        double w, h;
        bool recorded;
    };
    // Both sides above five is not enough by itself: the 10 x 10 box is left out as well as the 5
    // x 100 one.
    const Case cases[] = {{"5 x 100", 5, 100, false}, {"50 x 100", 50, 100, true}, {"10 x 10", 10, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorStore store;
        VectorRecords records = store.Records();
        FlatPath path;
        path.Ring({{100, 100}, {100 + c.w, 100}, {100 + c.w, 100 + c.h}, {100, 100 + c.h}});
        const Path clip = RectClip(0, 0, 612, 792);
        PathInput in = InputFor(path, clip, true);
        in.filledBox = true;
        AddPath(records, in);
        EXPECT_EQ(store.filledBoxes.size(), c.recorded ? 1u : 0u);
        // The box and its polygon are recorded together or not at all, and the first order stays 0
        // when the box is refused.
        EXPECT_EQ(store.filledBoxPolygons.size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(store.firstFilledBoxOrder, c.recorded ? 7 : 0);
        EXPECT_TRUE(store.shapes.empty());
    }
}

} // namespace
} // namespace Zorvane::Vexel
