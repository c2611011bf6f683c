#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>

#include "quelm/Errors.h"
#include "vexel/drawing/base/VectorPaths.h"
#include "vexel/drawing/base/testing/PathFixtures.h"

namespace Zorvane::Vexel {
namespace {

using Testing::FlatPath;

const PlanePoint kPage[4] = {{0, 792}, {612, 792}, {612, 0}, {0, 0}};

LineInput Lines(const FlatPath& path, bool fill, double width, std::int32_t order = 5)
{
    LineInput in;
    in.points = &path.points;
    in.types = &path.types;
    in.count = path.points.size();
    in.quad = kPage;
    in.width = width;
    in.color = 0x123456;
    in.order = order;
    in.fill = fill;
    return in;
}

void Both(VectorStore& store, const FlatPath& path, bool fill, double width, std::int32_t order = 5)
{
    VectorRecords records = store.Records();
    AddVGHL(records, Lines(path, fill, width, order), false);
    AddVGVL(records, Lines(path, fill, width, order), false);
}

TEST(VectorLines, StrokedRectangleGivesTwoOfEach)
{
    VectorStore store;
    FlatPath path;
    path.Ring({{100, 100}, {300, 100}, {300, 200}, {100, 200}});
    Both(store, path, false, 1);
    ASSERT_EQ(store.hLines.size(), 2u);
    ASSERT_EQ(store.vLines.size(), 2u);
    for (const VGLine& line : store.hLines)
        EXPECT_DOUBLE_EQ(line.end - line.start, 200);
    for (const VGLine& line : store.vLines) {
        EXPECT_DOUBLE_EQ(line.end - line.start, 100);
        EXPECT_EQ(line.drawOrder, -1);
    }
    // The left one comes from the closing segment.
    EXPECT_DOUBLE_EQ(store.vLines[1].position, 100);
    EXPECT_EQ(store.hLines[0].drawOrder, -1);
}

TEST(VectorLines, StrokesAlongOneYJoinIntoOneLine)
{
    VectorStore store;
    FlatPath first, second;
    first.Ring({{100, 300}, {200, 300}}, false);
    second.Ring({{201, 300}, {300, 300}}, false);
    Both(store, first, false, 1, 5);
    Both(store, second, false, 1, 6);
    ASSERT_EQ(store.hLines.size(), 1u);
    EXPECT_DOUBLE_EQ(store.hLines[0].start, 100);
    EXPECT_DOUBLE_EQ(store.hLines[0].end, 300);
    EXPECT_EQ(store.hPieces.size(), 2u);
    EXPECT_EQ(store.hLines[0].drawOrder, 5);
}

TEST(VectorLines, FilledBoxCutsTheLinesItCovers)
{
    VectorStore store;
    FlatPath across, ending, box;
    across.Ring({{50, 150}, {400, 150}}, false);
    ending.Ring({{50, 170}, {150, 170}}, false);
    box.Ring({{100, 100}, {200, 100}, {200, 200}, {100, 200}});
    Both(store, across, false, 1, 1);
    Both(store, ending, false, 1, 2);
    Both(store, box, true, 1, 3);
    ASSERT_EQ(store.hLines.size(), 3u);
    EXPECT_DOUBLE_EQ(store.hLines[0].start, 50);
    EXPECT_DOUBLE_EQ(store.hLines[0].end, 100);
    EXPECT_DOUBLE_EQ(store.hLines[1].end, 100);
    EXPECT_DOUBLE_EQ(store.hLines[2].start, 200);
    EXPECT_DOUBLE_EQ(store.hLines[2].end, 400);
    EXPECT_EQ(store.hLines[2].drawOrder, -1);
    // The box itself is recorded as a filled rectangle.
    ASSERT_EQ(store.filledRects.size(), 1u);
    EXPECT_EQ(store.filledRects[0].rect.width, 100);
}

// Fills a few units high across a rule along their middle, and across a
// rule inside them (heights a float keeps exactly, as the fills' bounds
// are single precision): a line is covered only two units inside both
// edges, so
// the low fills leave both rules and their pieces whole; the higher ones
// cut the long rule around them and take the inner one away.
TEST(VectorLines, LowFillsCutOnlyTheLinesTwoUnitsInsideThem)
{
    for (const double h : {3.5, 3.984375, 4.0, 4.015625, 4.25, 4.5, 5.0, 9.0}) {
        const double top = 100, bottom = top + h, y = top + h / 2;
        const bool covered = top + 2 < y && y < bottom - 2;
        FlatPath box;
        box.Ring({{60, top}, {140, top}, {140, bottom}, {60, bottom}});
        for (const bool inner : {false, true}) {
            VectorStore store;
            FlatPath rule;
            rule.Ring({{inner ? 62.0 : 50.0, y}, {inner ? 138.0 : 150.0, y}}, false);
            Both(store, rule, false, 1, 1);
            ASSERT_EQ(store.hLines.size(), 1u);
            ASSERT_EQ(store.hPieces.size(), 1u);
            Both(store, box, true, 1, 2);
            const std::string what = "height " + std::to_string(h) + (inner ? ", inner rule" : ", long rule");
            if (!covered) {
                ASSERT_EQ(store.hLines.size(), 1u) << what;
                EXPECT_DOUBLE_EQ(store.hLines[0].start, inner ? 62 : 50) << what;
                EXPECT_DOUBLE_EQ(store.hLines[0].end, inner ? 138 : 150) << what;
                EXPECT_EQ(store.hPieces.size(), 1u) << what;
            } else if (inner) {
                EXPECT_TRUE(store.hLines.empty()) << what;
                EXPECT_TRUE(store.hPieces.empty()) << what;
            } else {
                ASSERT_EQ(store.hLines.size(), 2u) << what;
                EXPECT_DOUBLE_EQ(store.hLines[0].end, 60) << what;
                EXPECT_DOUBLE_EQ(store.hLines[1].start, 140) << what;
                EXPECT_EQ(store.hPieces.size(), 1u) << what;
            }
        }
    }
}

// A piece that grows along its own path, on to the end or back before its
// start, past the stretch of the row where it began, and a later fill that
// lies over the grown piece but reaches not the stretch it began in: the
// fill takes the piece away, with the page's indexes as without them.
TEST(VectorLines, FillsTakePiecesThatGrewAlongTheirPath)
{
    struct Case {
        double first, second, third, left, right;
    };
    const Case cases[] = {
        {89, 95.5, 200, 94, 204},   // grown on to the end
        {208, 214, 100, 96, 209.5}, // grown back before the start
    };
    for (const Case& c : cases) {
        const std::string what = "piece from " + std::to_string(c.first) + " on to " + std::to_string(c.third);
        FlatPath rule, box;
        rule.Ring({{c.first, 300}, {c.second, 300}, {c.third, 300}}, false);
        box.Ring({{c.left, 295}, {c.right, 295}, {c.right, 305}, {c.left, 305}});
        VectorStore kept, fresh;
        for (const auto& [path, fill, order] : {std::tuple{&rule, false, 1}, std::tuple{&box, true, 2}}) {
            VectorRecords a = kept.Records(), b = fresh.Records();
            b.hLineIndex = nullptr;
            b.vLineIndex = nullptr;
            AddVGHL(a, Lines(*path, fill, 1, order), false);
            AddVGVL(a, Lines(*path, fill, 1, order), false);
            AddVGHL(b, Lines(*path, fill, 1, order), false);
            AddVGVL(b, Lines(*path, fill, 1, order), false);
            if (!fill) {
                ASSERT_EQ(kept.hPieces.size(), 1u) << what;
                EXPECT_DOUBLE_EQ(kept.hPieces[0].start, std::min(c.first, c.third)) << what;
                EXPECT_DOUBLE_EQ(kept.hPieces[0].end, std::max(c.second, c.third)) << what;
            }
        }
        EXPECT_TRUE(kept.hPieces.empty()) << what;
        EXPECT_EQ(kept.hPieces, fresh.hPieces) << what;
        EXPECT_EQ(kept.hLines, fresh.hLines) << what;
    }
}

TEST(VectorLines, ShortWideStrokeTurnsVertical)
{
    struct Case {
        double width;
        std::size_t vertical;
    };
    for (const Case c : {Case{8, 1}, Case{6, 0}}) {
        SCOPED_TRACE(c.width);
        VectorStore store;
        FlatPath path;
        path.Ring({{100, 100}, {102, 100}}, false);
        Both(store, path, false, c.width);
        EXPECT_TRUE(store.hLines.empty());
        ASSERT_EQ(store.vLines.size(), c.vertical);
        if (c.vertical) {
            EXPECT_DOUBLE_EQ(store.vLines[0].end - store.vLines[0].start, 8);
        }
    }
}

TEST(VectorLines, FilledBoxHeightDecidesTheLine)
{
    for (const double h : {3.0, 2.9}) {
        SCOPED_TRACE(h);
        VectorStore store;
        FlatPath box;
        box.Ring({{100, 100}, {300, 100}, {300, 100 + h}, {100, 100 + h}});
        Both(store, box, true, 1);
        EXPECT_EQ(store.hLines.empty(), h == 3.0);
    }
}

TEST(VectorLines, CountLimitsAndArgumentErrors)
{
    VectorStore store;
    VectorRecords records = store.Records();
    FlatPath big;
    for (int i = 0; i < 5001; ++i) {
        big.points.push_back({static_cast<double>(i % 2 ? 10 : 500), 100.0 + i});
        big.types.push_back(i == 0 ? kPointFirst : kPointNext);
    }
    AddVGHL(records, Lines(big, false, 1), false);
    AddVGVL(records, Lines(big, false, 1), false);
    EXPECT_TRUE(store.hLines.empty());
    EXPECT_TRUE(store.vLines.empty());
    LineInput bad = Lines(big, false, 1);
    bad.quad = nullptr;
    for (const auto& [call, line] : {std::pair{&AddVGHL, 1960}, std::pair{&AddVGVL, 2468}}) {
        try {
            call(records, bad, false);
            FAIL();
        } catch (const Quelm::Errors& errors) {
            EXPECT_EQ(errors.back().Line, line);
            EXPECT_EQ(errors.back().Code, "Vexel::wrongParam");
        }
    }
}

// A crowded page of strokes and fills: kept across the paths, the line
// indexes must leave every list as a fresh index for each path does (the
// merges then see the whole list, as the plain joins do).
TEST(VectorLines, IndexesKeptAcrossPathsChangeNothing)
{
    std::mt19937 random(4711);
    std::uniform_real_distribution<double> at(50, 350), step(-12, 12), unit(0, 1);
    VectorStore kept, fresh;
    for (int k = 1; k <= 3000; ++k) {
        // A path painted twice, and late in the page one out of order.
        const int order = k % 50 == 0 ? k - 1 : k == 2500 ? 7 : k;
        FlatPath path;
        const double x = at(random), y = at(random);
        const bool fill = unit(random) < 0.15;
        if (fill) {
            path.Square(x, y, 5 + 40 * unit(random));
        } else if (unit(random) < 0.5) {
            // A rule along x or y, near others, snapped to half units.
            const double along = std::round(2 * (x + 30 * unit(random))) / 2;
            const double across = std::round(2 * y) / 2 + (unit(random) < 0.3 ? 0.4 : 0);
            if (unit(random) < 0.5)
                path.Ring({{x, across}, {along, across + step(random) / 10}}, false);
            else
                path.Ring({{across, x}, {across + step(random) / 10, along}}, false);
        } else {
            path.Ring({{x, y}, {x + step(random), y}, {x + step(random), y + step(random)}}, unit(random) < 0.5);
        }
        const double width = unit(random) < 0.1 ? 5 : 1;
        VectorRecords a = kept.Records(), b = fresh.Records();
        b.hLineIndex = nullptr;
        b.vLineIndex = nullptr;
        AddVGHL(a, Lines(path, fill, width, order), false);
        AddVGVL(a, Lines(path, fill, width, order), false);
        AddVGHL(b, Lines(path, fill, width, order), false);
        AddVGVL(b, Lines(path, fill, width, order), false);
        ASSERT_EQ(kept.hLines, fresh.hLines) << "path " << k;
        ASSERT_EQ(kept.vLines, fresh.vLines) << "path " << k;
    }
    EXPECT_EQ(kept.hPieces, fresh.hPieces);
    EXPECT_EQ(kept.vPieces, fresh.vPieces);
    // Enough happened to tell.
    EXPECT_GT(kept.hLines.size(), 100u);
    EXPECT_GT(kept.vLines.size(), 100u);
}

// Strokes that run back and forth along a row (their pieces grow at both
// ends within the path) among fills that cut lines and pieces: the page's
// indexes, which find lines and pieces by position and along it, leave
// every list as the plain walks over a path's own index do.
TEST(VectorLines, PiecesGrownAlongAPathAreCutAsThePlainWalksCutThem)
{
    std::mt19937 random(1812);
    std::uniform_real_distribution<double> at(40, 360), unit(0, 1), run(6, 30), hair(-0.3, 0.3);
    VectorStore kept, fresh;
    std::size_t cutPieces = 0;
    for (int k = 1; k <= 2500; ++k) {
        FlatPath path;
        const double x = at(random), y = at(random);
        const double what = unit(random);
        bool fill = false;
        if (what < 0.5) {
            const bool vertical = unit(random) < 0.5;
            double u = x, dir = 1;
            const int n = std::uniform_int_distribution<int>(3, 6)(random);
            for (int i = 0; i < n; ++i) {
                const double v = y + hair(random);
                path.points.push_back(vertical ? PlanePoint{v, u} : PlanePoint{u, v});
                path.types.push_back(i == 0 ? kPointFirst : kPointNext);
                u += dir * run(random);
                dir = -dir * (unit(random) < 0.7 ? 1 : -1);
            }
        } else if (what < 0.75) {
            fill = true;
            const double w = 4 + 60 * unit(random), h = 4 + 60 * unit(random);
            path.Ring({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
        } else {
            path.Ring({{x, y}, {x + run(random), y + hair(random)}}, false);
        }
        const std::size_t before = kept.hPieces.size() + kept.vPieces.size();
        VectorRecords a = kept.Records(), b = fresh.Records();
        b.hLineIndex = nullptr;
        b.vLineIndex = nullptr;
        AddVGHL(a, Lines(path, fill, 1, k), false);
        AddVGVL(a, Lines(path, fill, 1, k), false);
        AddVGHL(b, Lines(path, fill, 1, k), false);
        AddVGVL(b, Lines(path, fill, 1, k), false);
        ASSERT_EQ(kept.hLines, fresh.hLines) << "path " << k;
        ASSERT_EQ(kept.vLines, fresh.vLines) << "path " << k;
        ASSERT_EQ(kept.hPieces, fresh.hPieces) << "path " << k;
        ASSERT_EQ(kept.vPieces, fresh.vPieces) << "path " << k;
        if (fill)
            cutPieces += before - (kept.hPieces.size() + kept.vPieces.size());
    }
    // Enough happened to tell.
    EXPECT_GT(cutPieces, 100u);
    EXPECT_GT(kept.hLines.size(), 100u);
    EXPECT_GT(kept.vLines.size(), 100u);
}

TEST(ClipSegmentToQuad, PiecesInsideTheQuad)
{
    const PlanePoint quad[4] = {{0, 100}, {100, 100}, {100, 0}, {0, 0}};
    PlanePoint a{-50, 50}, b{150, 50};
    ASSERT_TRUE(ClipSegmentToQuad(a, b, quad, 0.01));
    EXPECT_DOUBLE_EQ(std::min(a.x, b.x), 0);
    EXPECT_DOUBLE_EQ(std::max(a.x, b.x), 100);
    PlanePoint c{-50, 150}, d{-10, 150};
    EXPECT_FALSE(ClipSegmentToQuad(c, d, quad, 0.01));
    PlanePoint e{10, 10}, f{50, 10};
    ASSERT_TRUE(ClipSegmentToQuad(e, f, quad, 0.01));
    EXPECT_DOUBLE_EQ(f.x, 50);
}


// Points a unit (and 4 t) inside an upright quad are kept without the
// winding test's angles: that test must find every one of them inside.
TEST(ClipSegmentToQuad, TheWindingTestFindsDeepPointsInside)
{
    struct Case {
        const char* name;
        double x0, y0, x1, y1, t;
    };
    const Case cases[] = {
        {"page", 0, 0, 612, 792, 0.01},
        {"A1 plot", 0, 0, 2384, 1684, 0.01},
        {"thin strip", 10, 10, 13, 5000, 0.01},
        {"far out", 4e8, -9e8, 9e8, -4e8, 0.01},
        {"coarse accuracy", 0, 0, 500, 500, 20},
    };
    std::mt19937 random(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanePoint quad[4] = {{c.x0, c.y1}, {c.x1, c.y1}, {c.x1, c.y0}, {c.x0, c.y0}};
        const double m = std::max(1.0, 4 * c.t) * 1.000001;
        std::uniform_real_distribution<double> x(c.x0 + m, c.x1 - m), y(c.y0 + m, c.y1 - m);
        for (int k = 0; k < 2000; ++k) {
            // Near the edges as often as anywhere.
            PlanePoint p{x(random), y(random)};
            if (k % 4 == 1)
                p.x = c.x0 + m;
            if (k % 4 == 2)
                p.y = c.y1 - m;
            ASSERT_EQ(LocatePointInPolygon(p, quad, 4, c.t, true), 1) << p.x << " " << p.y;
        }
    }
}

// The shortcut against the winding test on seeded quads: upright rectangles
// from each corner in both turns (a page's clip, a thin strip, far out, a
// coarse accuracy), and quads that are not upright (a hair off, turned),
// which it must leave to the test. Wherever it answers, the test says
// inside; it answers for most points of the upright ones.
TEST(ClipSegmentToQuad, TheDeepInsideShortcutAgreesWithTheWindingTest)
{
    std::mt19937 random(20261217);
    struct Case {
        const char* name;
        double x0, y0, x1, y1, t;
        bool upright;
    };
    const Case cases[] = {
        {"page", 0, 0, 612, 792, 0.01, true},     {"A1 plot", 0, 0, 2384, 1684, 0.01, true},
        {"thin strip", 10, 10, 13, 5000, 0.01, true}, {"far out", 4e8, -9e8, 9e8, -4e8, 0.01, true},
        {"coarse", 0, 0, 500, 500, 20, true},     {"a hair off", 0, 0, 612, 792, 0.01, false},
        {"turned", 0, 0, 612, 792, 0.01, false},
    };
    int answered = 0, points = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanePoint corners[4] = {{c.x0, c.y1}, {c.x1, c.y1}, {c.x1, c.y0}, {c.x0, c.y0}};
        if (std::string(c.name) == "a hair off")
            corners[2].x += 1e-9;
        if (std::string(c.name) == "turned") {
            for (PlanePoint& q : corners)
                q = {q.x + 0.2 * q.y, q.y - 0.2 * q.x};
        }
        std::uniform_real_distribution<double> x(c.x0 - 10, c.x1 + 10), y(c.y0 - 10, c.y1 + 10);
        for (int start = 0; start < 4; ++start) {
            for (const bool reversed : {false, true}) {
                PlanePoint quad[4];
                for (int i = 0; i < 4; ++i)
                    quad[i] = corners[(start + (reversed ? 4 - i : i)) % 4];
                for (int k = 0; k < 500; ++k) {
                    PlanePoint p{x(random), y(random)};
                    // On the margin's edge as often as anywhere.
                    const double m = std::max(1.0, 4 * c.t);
                    if (k % 5 == 1)
                        p.x = std::min(c.x0, c.x1) + m * (1 + 1e-12);
                    if (k % 5 == 2)
                        p.y = std::max(c.y0, c.y1) - m * (1 + 1e-12);
                    ++points;
                    if (!DeepInsideUpright(p, quad, c.t))
                        continue;
                    ++answered;
                    ASSERT_TRUE(c.upright);
                    ASSERT_EQ(LocatePointInPolygon(p, quad, 4, c.t, true), 1) << p.x << " " << p.y;
                }
            }
        }
    }
    EXPECT_GT(answered, points / 4);
}

} // namespace
} // namespace Zorvane::Vexel
