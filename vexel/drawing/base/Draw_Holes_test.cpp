#include <gtest/gtest.h>

#include "vexel/drawing/base/VectorPaths.h"
#include "vexel/drawing/base/testing/PathFixtures.h"

namespace Zorvane::Vexel {
namespace {

using Testing::FlatPath;
using Testing::Headers;
using Testing::InputFor;
using Testing::Made;
using Testing::RectClip;

// The vertex records after each header, in points (twips / 20).
std::vector<std::vector<PlanePoint>> Outlines(const VectorStore& store)
{
    std::vector<std::vector<PlanePoint>> out;
    for (const Shape& s : Made(store)) {
        if (s.kind == kShapePolygonHeader)
            out.emplace_back();
        else if (s.kind != kShapeLine)
            out.back().push_back({s.x1 / 20.0, s.y1 / 20.0});
    }
    return out;
}

void DrawHolesFill(VectorStore& store, const FlatPath& path)
{
    VectorRecords records = store.Records();
    const Path clip = RectClip(0, 0, 612, 792);
    AddPath(records, InputFor(path, clip, true));
}

TEST(FilledHoles, RectangleWithHoleIsOneOutline)
{
    VectorStore store;
    FlatPath path;
    path.Square(100, 100, 100).Square(130, 130, 40);
    DrawHolesFill(store, path);
    const std::vector<Shape> headers = Headers(store);
    ASSERT_EQ(headers.size(), 1u);
    const std::vector<std::vector<PlanePoint>> outlines = Outlines(store);
    ASSERT_EQ(outlines.size(), 1u);
    // Outer 4 + bridge in (hole 4 + repeated hole vertex) + repeated outer
    // vertex, then the ring's closing start.
    EXPECT_EQ(outlines[0].size(), 4u + 4u + 2u + 1u);
    EXPECT_EQ(headers[0].color, static_cast<std::int32_t>(outlines[0].size()));
    // The bridge leaves the outer corner nearest the hole: (100, 100) to
    // (130, 130).
    EXPECT_EQ(outlines[0][0].x, 100);
    EXPECT_EQ(outlines[0][1].x, 130);
    EXPECT_EQ(outlines[0][1].y, 130);
    EXPECT_EQ(outlines[0][5].x, 130);
    EXPECT_EQ(outlines[0][6].x, 100);
}

TEST(FilledHoles, SeparateAreasStaySeparate)
{
    struct Case {
        const char* name;
        FlatPath path;
    };
    FlatPath apart, onePointInside;
    apart.Square(10, 10, 50).Square(100, 10, 50);
    onePointInside.Square(10, 10, 50).Ring({{30, 30}, {100, 30}, {100, 100}, {80, 100}});
    const Case cases[] = {{"two squares", apart}, {"a square and a subpath with one point inside", onePointInside}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorStore store;
        DrawHolesFill(store, c.path);
        EXPECT_EQ(Headers(store).size(), 2u);
    }
}

// Rings nested in each other are bridged one to the next and the outline
// comes back the same way.
TEST(FilledHoles, ConcentricSquaresAreChained)
{
    VectorStore store;
    FlatPath path;
    path.Square(100, 100, 300).Square(150, 150, 200).Square(200, 200, 100);
    DrawHolesFill(store, path);
    const std::vector<std::vector<PlanePoint>> outlines = Outlines(store);
    ASSERT_EQ(outlines.size(), 1u);
    const std::vector<PlanePoint>& o = outlines[0];
    // Outer (100,100) to the middle ring at (150,150), along it to its
    // vertex nearest the inner ring, (350,150), across to (300,200).
    ASSERT_GE(o.size(), 4u);
    EXPECT_EQ(o[0].x, 100);
    EXPECT_EQ(o[1].x, 150);
    EXPECT_EQ(o[2].x, 350);
    EXPECT_EQ(o[2].y, 150);
    EXPECT_EQ(o[3].x, 300);
    EXPECT_EQ(o[3].y, 200);
    EXPECT_EQ(o.back().x, 100);
    EXPECT_EQ(o.back().y, 100);
    // Every inner corner appears: the innermost ring is walked whole.
    int inner = 0;
    for (const PlanePoint& p : o)
        inner += (p.x == 300 && p.y == 300) ? 1 : 0;
    EXPECT_EQ(inner, 1);
}

// A hole whose nearest bridge would cross the other hole makes every
// subpath of the group its own polygon.
TEST(FilledHoles, CrossingBridgeFallsBackToSeparatePolygons)
{
    VectorStore store;
    FlatPath path;
    // The outer square's only vertex near the small hole lies behind the
    // long hole that runs across.
    path.Ring({{0, 0}, {400, 0}, {400, 400}, {0, 400}})
        .Ring({{20, 20}, {380, 20}, {380, 30}, {20, 30}})
        .Ring({{40, 40}, {60, 40}, {60, 60}, {40, 60}});
    DrawHolesFill(store, path);
    EXPECT_EQ(Headers(store).size(), 3u);
}

TEST(FilledHoles, EnclosedFirstSubpathIsReordered)
{
    VectorStore store;
    FlatPath path;
    path.Square(130, 130, 40).Square(100, 100, 100);
    DrawHolesFill(store, path);
    const std::vector<std::vector<PlanePoint>> outlines = Outlines(store);
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0][0].x, 100);
}

// A path of many rings still ends: bridging past the pair budget fails
// into separate polygons.
TEST(FilledHoles, ManyHolesStayBounded)
{
    VectorStore store;
    FlatPath path;
    path.Square(0, 0, 600);
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j)
            path.Square(5 + i * 11.8, 5 + j * 11.8, 5);
    DrawHolesFill(store, path);
    EXPECT_FALSE(Headers(store).empty());
}

} // namespace
} // namespace Zorvane::Vexel
