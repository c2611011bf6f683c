// The CMYK Gouraud generator against AGG's RGBA one, and the patch split
// and fill rules.

#include <gtest/gtest.h>

#include <agg_conv_curve.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_scanline_bin.h>
#include <agg_span_gouraud_gray.h>
#include <agg_span_gouraud_rgba.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "folian/rendering/shadings/GouraudCmyka.h"
#include "folian/rendering/shadings/GouraudLanes.h"
#include "folian/rendering/shadings/Patches.h"
#include "folian/rendering/testing/SeededOutlines.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

// 5,000 seeded triangles, colours with any alpha: every span, edge pixels
// and spans longer than the triangle included, gives (c, m, y, a) equal to
// AGG's (r, g, b, a).
TEST(GouraudCmyka, EqualsAggRgbaSpans)
{
    std::mt19937 random(4417);
    std::uniform_real_distribution<double> position(-20, 120);
    std::uniform_int_distribution<int> channel(0, 255), flat(0, 9);
    int differing = 0;
    for (int t = 0; t < 5000; ++t) {
        double p[6];
        for (double& v : p)
            v = position(random);
        if (flat(random) == 0)
            p[3] = p[5] = p[1]; // all three vertices on one row
        agg::rgba8 rgb[3];
        AGG::cmyka8 cmyk[3];
        for (int i = 0; i < 3; ++i) {
            const int r = channel(random), g = channel(random), b = channel(random), a = channel(random);
            rgb[i] = agg::rgba8(r, g, b, a);
            cmyk[i] = AGG::cmyka8(r, g, b, channel(random), a);
        }
        agg::span_gouraud_rgba<agg::rgba8> theirs;
        AGG::span_gouraud_cmyka ours;
        theirs.colors(rgb[0], rgb[1], rgb[2]);
        ours.colors(cmyk[0], cmyk[1], cmyk[2]);
        theirs.triangle(p[0], p[1], p[2], p[3], p[4], p[5], 1.0);
        ours.triangle(p[0], p[1], p[2], p[3], p[4], p[5], 1.0);
        theirs.prepare();
        ours.prepare();
        const int y0 = int(std::floor(std::min({p[1], p[3], p[5]}))) - 2;
        const int y1 = int(std::ceil(std::max({p[1], p[3], p[5]}))) + 2;
        const int x0 = int(std::floor(std::min({p[0], p[2], p[4]}))) - 3;
        const unsigned len = unsigned(std::ceil(std::max({p[0], p[2], p[4]})) - x0) + 6;
        std::vector<agg::rgba8> a(len);
        std::vector<AGG::cmyka8> b(len);
        for (int y = y0; y <= y1; ++y) {
            theirs.generate(a.data(), x0, y, len);
            ours.generate(b.data(), x0, y, len);
            for (unsigned i = 0; i < len; ++i)
                if (a[i].r != b[i].c || a[i].g != b[i].m || a[i].b != b[i].y || a[i].a != b[i].a)
                    ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

// Seeded triangles through AGG's generator and the lane one: the pixels
// compared and how many differ in any byte. Colours take any alpha;
// one triangle in ten lies on one row, and the spans reach past the
// triangle on both sides, where the edges clamp.
template <class Theirs, class Ours>
std::pair<std::size_t, std::size_t> LaneDifferences(unsigned seed, double from, double to, int count)
{
    using Color = typename Ours::color_type;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> position(from, to);
    std::uniform_int_distribution<int> channel(0, 255), flat(0, 9);
    std::size_t pixels = 0, differing = 0;
    for (int t = 0; t < count; ++t) {
        double p[6];
        for (double& v : p)
            v = position(random);
        if (flat(random) == 0)
            p[3] = p[5] = p[1];
        Color c[3];
        for (Color& k : c)
            for (unsigned i = 0; i < sizeof(Color); ++i)
                reinterpret_cast<std::uint8_t*>(&k)[i] = std::uint8_t(channel(random));
        Theirs theirs;
        Ours ours;
        theirs.colors(c[0], c[1], c[2]);
        ours.colors(c[0], c[1], c[2]);
        theirs.triangle(p[0], p[1], p[2], p[3], p[4], p[5], 1.0);
        ours.triangle(p[0], p[1], p[2], p[3], p[4], p[5], 1.0);
        theirs.prepare();
        ours.prepare();
        const int y0 = int(std::floor(std::min({p[1], p[3], p[5]}))) - 2;
        const int y1 = int(std::ceil(std::max({p[1], p[3], p[5]}))) + 2;
        const int x0 = int(std::floor(std::min({p[0], p[2], p[4]}))) - 3;
        const unsigned len = unsigned(std::ceil(std::max({p[0], p[2], p[4]})) - x0) + 6;
        std::vector<Color> a(len), b(len);
        for (int y = y0; y <= y1; ++y) {
            // Spans from inside the triangle too, as clipped rows start.
            const unsigned skip = unsigned(y - y0) % 4 == 3 ? len / 3 : 0;
            theirs.generate(a.data(), x0 + int(skip), y, len - skip);
            ours.generate(b.data(), x0 + int(skip), y, len - skip);
            for (unsigned i = 0; i < len - skip; ++i)
                differing += std::memcmp(&a[i], &b[i], sizeof(Color)) != 0;
            pixels += len - skip;
        }
    }
    return {pixels, differing};
}

TEST(GouraudLanes, EqualAggSpans)
{
    struct Case {
        const char* name;
        unsigned seed;
        double from, to;
        int count;
    };
    // Small triangles as meshes have them, and long spans, where the
    // increments are small and the rolled-back start is far.
    const Case cases[] = {{"small", 4418, -20, 120, 3000}, {"wide", 4419, -300, 300, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto gray = LaneDifferences<agg::span_gouraud_gray<agg::gray8>, AGG::span_gouraud_lanes<AGG::gray8>>(
            c.seed, c.from, c.to, c.count);
        const auto rgba = LaneDifferences<agg::span_gouraud_rgba<agg::rgba8>, AGG::span_gouraud_lanes<AGG::rgba8>>(
            c.seed, c.from, c.to, c.count);
        EXPECT_GT(gray.first, 100000u);
        EXPECT_EQ(gray.second, 0u);
        EXPECT_GT(rgba.first, 100000u);
        EXPECT_EQ(rgba.second, 0u);
    }
}

// A renderer that keeps each cell of the scanlines it is given.
struct CellList {
    std::vector<std::tuple<int, int, int>> cells; // y, x, cover
    void prepare() {}
    void render(const agg::scanline_u8& sl)
    {
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n; --n, ++span)
            for (int i = 0; i < std::abs(int(span->len)); ++i)
                cells.emplace_back(sl.y(), span->x + i, span->covers[span->len < 0 ? 0 : i]);
    }
};

// Seeded triangles over an area with full rows, partial edges and holes:
// the intersected scanlines, their full runs taken whole, equal the cell
// by cell product with the stored row.
TEST(AreaRows, IntersectedScanlinesEqualCellProducts)
{
    Rasterizer area;
    area.filling_rule(agg::fill_even_odd);
    const double outline[][2] = {{3.3, 2.6}, {96.7, 8.1}, {88.2, 91.4}, {6.1, 97.9}};
    for (int i = 0; i < 4; ++i)
        i == 0 ? area.move_to_d(outline[i][0], outline[i][1]) : area.line_to_d(outline[i][0], outline[i][1]);
    const double hole[][2] = {{40.5, 30.25}, {60.75, 45.5}, {35.2, 70.1}};
    for (int i = 0; i < 3; ++i)
        i == 0 ? area.move_to_d(hole[i][0], hole[i][1]) : area.line_to_d(hole[i][0], hole[i][1]);
    AreaRows rows;
    agg::scanline_u8 sl;
    agg::render_scanlines(area, sl, rows);
    std::mt19937 random(4420);
    std::uniform_real_distribution<double> position(-10, 110);
    std::size_t compared = 0, differing = 0;
    for (int t = 0; t < 300; ++t) {
        Rasterizer ras;
        ras.move_to_d(position(random), position(random));
        ras.line_to_d(position(random), position(random));
        ras.line_to_d(position(random), position(random));
        if (!ras.rewind_scanlines())
            continue;
        agg::scanline_u8 in, out;
        in.reset(ras.min_x(), ras.max_x());
        out.reset(ras.min_x(), ras.max_x());
        CellList got, want;
        while (ras.sweep_scanline(in)) {
            rows.RenderIntersected(in, out, got);
            auto span = in.begin();
            for (unsigned n = in.num_spans(); n; --n, ++span)
                for (int i = 0; i < std::abs(int(span->len)); ++i)
                    rows.Overlap(in.y(), span->x + i, 1, [&](int x, int, const std::uint8_t* c) {
                        const unsigned p = unsigned(span->covers[span->len < 0 ? 0 : i]) * c[0];
                        want.cells.emplace_back(in.y(), x, p == 255 * 255 ? 255 : p >> 8);
                    });
        }
        compared += want.cells.size();
        differing += got.cells != want.cells;
    }
    EXPECT_GT(compared, 100000u);
    EXPECT_EQ(differing, 0u);
}

// Counts pieces' spans instead of painting.
struct CountingBase {
    using color_type = AGG::gray8;
    std::size_t spans = 0;
    std::vector<int> values;
    void blend_solid_hspan(int, int, int, const color_type& c, const std::uint8_t*)
    {
        ++spans;
        values.push_back(c.v);
    }
};

struct Painted {
    std::size_t pieces;
    CountingBase base;
};

// The area rows of the rectangle x0..x1 by y0..y1, as a clip gives them.
AreaRows RectangleRows(double x0, double y0, double x1, double y1)
{
    Rasterizer all;
    all.move_to_d(x0, y0);
    all.line_to_d(x1, y0);
    all.line_to_d(x1, y1);
    all.line_to_d(x0, y1);
    AreaRows rows;
    agg::scanline_u8 sl;
    agg::render_scanlines(all, sl, rows);
    return rows;
}

Painted Fill(const PatchRecord& p, double threshold)
{
    AreaRows rows = RectangleRows(-3e3, -3e3, 3e3, 3e3);
    Rasterizer piece;
    piece.clip_box(-3e3, -3e3, 3e3, 3e3);
    Painted out{0, {}};
    PatchTarget<CountingBase> target{out.base, rows, piece};
    out.pieces = FillPatch(p, target, 1, ControlPolygonArea(PatchBoundaryPath(p)), threshold);
    return out;
}

// The least and greatest of one coordinate of a record's points, by the
// standard algorithm.
std::pair<double, double> MinMax(const PatchRecord& p, double PatchPoint::*axis)
{
    double v[16];
    for (int i = 0; i < 16; ++i)
        v[i] = p.points[i].*axis;
    const auto [low, high] = std::minmax_element(v, v + 16);
    return {*low, *high};
}

// A square of `size` pixels on a bilinear grid with one component per
// corner.
PatchRecord Square(double size, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::uint8_t c3)
{
    PatchRecord p{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            p.points[4 * r + c].x = size * c / 3;
            p.points[4 * r + c].y = size * r / 3;
        }
    const std::uint8_t colors[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i)
        p.color[i][0] = colors[i];
    return p;
}

TEST(PatchFill, SplitsByColourAreaAndPixel)
{
    // Uniform within 2 around the cycle: one piece in colour 0.
    Painted one = Fill(Square(500, 10, 12, 11, 12), 0.01);
    EXPECT_EQ(one.pieces, 1u);
    ASSERT_FALSE(one.base.values.empty());
    EXPECT_EQ(one.base.values.front(), 10);
    // A difference of 3 forces one split, into uniform quarters.
    EXPECT_EQ(Fill(Square(500, 0, 0, 0, 3), 0.01).pieces, 4u);
    // Threshold 0.05 on a colour ramp: depth 5 (ratio 0.098) still
    // splits, depth 6 (0.024) paints: 4^6 pieces.
    EXPECT_EQ(Fill(Square(1000, 0, 255, 0, 255), 0.05).pieces, 4096u);
    // Below a pixel both ways a piece is not split further.
    EXPECT_EQ(Fill(Square(0.5, 0, 255, 0, 255), 0.01).pieces, 1u);
    EXPECT_EQ(Fill(Square(6, 0, 255, 0, 255), 0.01).pieces, 64u);
    // A patch spanning no area (all points on a line) is never small:
    // only the colours end the split, within 7 levels.
    PatchRecord line = Square(1000, 0, 0, 0, 253);
    for (PatchPoint& point : line.points)
        point.y = 5;
    const Painted folded = Fill(line, 0.5);
    EXPECT_GT(folded.pieces, 4u);
    EXPECT_LE(folded.pieces, 16384u);
}

// Records every span a piece paints, with its covers.
struct RecordingBase {
    using color_type = AGG::gray8;
    std::vector<std::tuple<int, int, std::vector<std::uint8_t>>> spans;
    void blend_solid_hspan(int x, int y, int len, const color_type&, const std::uint8_t* covers)
    {
        spans.emplace_back(x, y, std::vector<std::uint8_t>(covers, covers + len));
    }
};

// Seeded flat pieces of up to `largest` pixels a side, centred within 2
// pixels of the origin (some cut by the clip box), each painted as one
// piece and compared with the spans of a plain AGG pass over the boundary
// path (curve converter, rasterizer, binary scanline), the area's covers
// included. Returns the pieces that painted and the pixels they painted.
std::pair<std::size_t, std::size_t> CompareWithAgg(unsigned seed, double largest, int count)
{
    AreaRows rows = RectangleRows(-2.3, -2.7, 2.6, 2.2);
    const double box[4] = {-1.5, -1.5, 2, 2};
    Rasterizer piece;
    piece.clip_box(box[0], box[1], box[2], box[3]);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> centre(-2, 2), size(0, largest), unit(-0.5, 0.5);
    std::size_t painted = 0, pixels = 0;
    for (int t = 0; t < count; ++t) {
        PatchRecord p = Square(1, 7, 7, 7, 7);
        const double cx = centre(random), cy = centre(random), w = size(random), h = size(random) * (t % 7 ? 1 : 0.02);
        for (int i = 0; i < 16; ++i) {
            p.points[i].x = cx + (p.points[i].x - 0.5) * w * (t % 2 ? 1 : -1) + unit(random) * w * 0.3;
            p.points[i].y = cy + (p.points[i].y - 0.5) * h + unit(random) * h * 0.3;
        }
        RecordingBase ours, theirs;
        PatchTarget<RecordingBase> target{ours, rows, piece, box};
        EXPECT_EQ(FillPatch(p, target, 1, ControlPolygonArea(PatchBoundaryPath(p)), 0.01), 1u);
        agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> reference;
        reference.clip_box(box[0], box[1], box[2], box[3]);
        PatchBoundaryPath boundary(p);
        agg::conv_curve<PatchBoundaryPath> curves(boundary);
        reference.add_path(curves);
        if (reference.rewind_scanlines()) {
            agg::scanline_bin bin;
            bin.reset(reference.min_x(), reference.max_x());
            while (reference.sweep_scanline(bin)) {
                auto span = bin.begin();
                for (unsigned n = bin.num_spans(); n; --n, ++span)
                    rows.Overlap(bin.y(), span->x, std::abs(int(span->len)),
                                 [&](int x, int len, const std::uint8_t* covers) {
                                     theirs.blend_solid_hspan(x, bin.y(), len, AGG::gray8(), covers);
                                 });
            }
        }
        EXPECT_EQ(ours.spans, theirs.spans) << "piece " << t;
        if (ours.spans != theirs.spans)
            break;
        painted += !ours.spans.empty();
        for (const auto& span : ours.spans)
            pixels += std::get<2>(span).size();
    }
    return {painted, pixels};
}

// Pieces of a pixel or less, inside one pixel or across its edges: worked
// out without the rasterizer or not, the same spans.
TEST(PatchFill, SmallPiecesPaintWhatTheRasterizerPaints)
{
    const auto [painted, pixels] = CompareWithAgg(8117, 1.3, 20000);
    // Both kinds were met, and many of each.
    EXPECT_GT(painted, 10000u);
    EXPECT_LT(painted, 19500u);
    EXPECT_GT(pixels, painted);
}

// Pieces of two to four pixels, whose cells are swept without the
// rasterizer's scanline pass, and larger ones: the same spans.
TEST(PatchFill, PiecesOfAFewPixelsPaintWhatTheRasterizerPaints)
{
    const auto [painted, pixels] = CompareWithAgg(5119, 2.2, 20000);
    EXPECT_GT(painted, 18000u);
    EXPECT_GT(pixels, 2 * painted);
    const auto [large, largePixels] = CompareWithAgg(6007, 4.5, 5000);
    EXPECT_GT(large, 4500u);
    EXPECT_GT(largePixels, 4 * large);
}

// Seeded closed outlines of nine points in 1/256 pixel, up to 32 cells a
// side, anywhere on a large target (negative places, lines along cell
// edges, points repeated): the dense cells give the spans that AGG's cell
// store gives after its sort.
TEST(PatchFill, DenseCellsAreAggCells)
{
    std::mt19937 random(2741);
    std::uniform_int_distribution<int> place(-600000, 600000), kind(0, 5);
    std::size_t spans = 0, pixels = 0;
    PatchDetail::SmallCells reused;
    for (int t = 0; t < 120000; ++t) {
        const int side = 1 + t % 32 * 256 - (t % 3 == 0 ? 1 : 0);
        std::uniform_int_distribution<int> offset(0, std::max(1, side));
        const int ox = place(random), oy = place(random);
        int x[9], y[9];
        for (int i = 0; i < 9; ++i) {
            x[i] = ox + offset(random);
            y[i] = oy + offset(random);
            // Points on cell edges, shared coordinates and repeats.
            Testing::NudgePoint(kind(random), x, y, i);
        }
        using Run = std::tuple<int, int, int>;
        std::vector<Run> ours, theirs, again;
        PatchDetail::SmallCells small;
        const auto [xl, xh] = std::minmax_element(x, x + 9);
        const auto [yl, yh] = std::minmax_element(y, y + 9);
        if (!small.Reset(*xl, *yl, *xh, *yh))
            continue;
        // The grid kept from the earlier outlines, which its sweeps left
        // clear, gives the same spans as a fresh one.
        ASSERT_TRUE(reused.Reset(*xl, *yl, *xh, *yh));
        agg::rasterizer_cells_aa<agg::cell_aa> cells;
        for (int i = 0; i < 9; ++i) {
            const int j = i + 1 == 9 ? 0 : i + 1;
            small.Line(x[i], y[i], x[j], y[j]);
            reused.Line(x[i], y[i], x[j], y[j]);
            cells.line(x[i], y[i], x[j], y[j]);
        }
        small.Sweep([&](int row, int at, int len) { ours.emplace_back(row, at, len); });
        reused.Sweep([&](int row, int at, int len) { again.emplace_back(row, at, len); });
        PatchDetail::SweepBinary(cells, [&](int row, int at, int len) { theirs.emplace_back(row, at, len); });
        ASSERT_EQ(ours, theirs) << "outline " << t;
        ASSERT_EQ(again, theirs) << "outline " << t;
        spans += ours.size();
        for (const Run& r : ours)
            pixels += std::size_t(std::get<2>(r));
    }
    // Outlines of many spans and pixels were compared.
    EXPECT_GT(spans, 60000u);
    EXPECT_GT(pixels, 3 * spans / 2);
}

// Seeded closed outlines of nine points within 2 x 2 pixels anywhere on a
// large target (points on cell edges, shared and repeated, lines across
// one edge or two): the four cells worked out without the grid give the
// spans of the dense grid and of AGG's cell store, for every shape.
TEST(PatchFill, FewCellsAreTheDenseGridsCells)
{
    std::mt19937 random(6113);
    std::uniform_int_distribution<int> place(-2400, 2400), kind(0, 6), offset(0, 767), cells(1, 2);
    std::size_t shapes[2][2] = {}, spans = 0, pixels = 0, wider = 0;
    for (int t = 0; t < 40000; ++t) {
        // Points in one or two cells each way from a cell's corner, and
        // now and then in three.
        const int ox = place(random) * 256, oy = place(random) * 256;
        const int xs = t % 50 ? cells(random) * 256 : 768, ys = t % 50 ? cells(random) * 256 : 768;
        int x[9], y[9];
        for (int i = 0; i < 9; ++i) {
            x[i] = ox + offset(random) % xs;
            y[i] = oy + offset(random) % ys;
            Testing::NudgePoint(kind(random), x, y, i);
        }
        const auto [xl, xh] = std::minmax_element(x, x + 9);
        const auto [yl, yh] = std::minmax_element(y, y + 9);
        PatchDetail::FewCells few;
        PatchDetail::SmallCells small;
        ASSERT_TRUE(small.Reset(*xl, *yl, *xh, *yh));
        const int w = (*xh >> 8) - (*xl >> 8) + 1, h = (*yh >> 8) - (*yl >> 8) + 1;
        ASSERT_EQ(few.Reset(*xl, *yl, *xh, *yh), w <= 2 && h <= 2) << "outline " << t;
        if (w > 2 || h > 2) {
            small.Sweep([](int, int, int) {});
            ++wider;
            continue;
        }
        ++shapes[w - 1][h - 1];
        agg::rasterizer_cells_aa<agg::cell_aa> cells;
        for (int i = 0; i < 9; ++i) {
            const int j = i + 1 == 9 ? 0 : i + 1;
            few.Line(x[i], y[i], x[j], y[j]);
            small.Line(x[i], y[i], x[j], y[j]);
            cells.line(x[i], y[i], x[j], y[j]);
        }
        using Run = std::tuple<int, int, int>;
        std::vector<Run> ours, grid, theirs;
        few.Sweep([&](int row, int at, int len) { ours.emplace_back(row, at, len); });
        small.Sweep([&](int row, int at, int len) { grid.emplace_back(row, at, len); });
        PatchDetail::SweepBinary(cells, [&](int row, int at, int len) { theirs.emplace_back(row, at, len); });
        ASSERT_EQ(grid, theirs) << "outline " << t;
        ASSERT_EQ(ours, grid) << "outline " << t;
        spans += ours.size();
        for (const Run& r : ours)
            pixels += std::size_t(std::get<2>(r));
    }
    // Every shape met many times, and outlines painting one and two pixels
    // in a row.
    for (const auto& row : shapes)
        for (const std::size_t n : row)
            EXPECT_GT(n, 3000u);
    EXPECT_GT(wider, 300u);
    EXPECT_GT(spans, 30000u);
    EXPECT_GT(pixels, spans + spans / 4);
}

// Seeded records, from sub-pixel to far coordinates and with any corner
// colours: the paired split equals the plain one bit for bit (with the
// quarters' extents taken on the way or not), the uniformity test a byte at a time equals the plain one for every
// component count, and the extent equals the standard minimum and maximum.
TEST(PatchFill, FastSplitTestsAndExtentEqualThePlainOnes)
{
    std::mt19937 random(9203);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> scale(-3, 30), byte(0, 255);
    int uniform = 0, varied = 0;
    for (int t = 0; t < 20000; ++t) {
        PatchRecord p{};
        const double s = std::ldexp(1.0, scale(random)), cx = unit(random) * s * 4, cy = unit(random) * s * 4;
        for (int i = 0; i < 16; ++i) {
            p.points[i].x = cx + unit(random) * s;
            p.points[i].y = cy + unit(random) * s;
        }
        // Corner colours near each other (the test's edge at 2) or apart.
        const int spread = 1 + t / 2 % 2;
        std::uniform_int_distribution<int> step(-spread, spread);
        for (int k = 0; k < 4; ++k) {
            const int base = byte(random);
            for (int c = 0; c < 4; ++c)
                p.color[c][k] = std::uint8_t(t % 2 ? std::clamp(base + step(random), 0, 255) : byte(random));
        }
        PatchRecord fast[4], plain[4];
        SplitPatch(p, fast);
        PatchDetail::SplitPatchPlain(p, plain);
        ASSERT_EQ(std::memcmp(fast, plain, sizeof fast), 0) << "record " << t;
        // The split that takes the quarters' extents on the way: the same
        // quarters, and each extent the standard minimum and maximum.
        PatchRecord withHulls[4];
        PatchDetail::Hull hulls[4];
        PatchDetail::SplitPatchWithHulls(p, withHulls, hulls);
        ASSERT_EQ(std::memcmp(withHulls, plain, sizeof withHulls), 0) << "record " << t;
        for (int i = 0; i < 4; ++i) {
            const auto [qx0, qx1] = MinMax(plain[i], &PatchPoint::x);
            const auto [qy0, qy1] = MinMax(plain[i], &PatchPoint::y);
            ASSERT_TRUE(hulls[i].tame);
            ASSERT_EQ(hulls[i].x0, qx0) << "record " << t << ", quarter " << i;
            ASSERT_EQ(hulls[i].x1, qx1) << "record " << t << ", quarter " << i;
            ASSERT_EQ(hulls[i].y0, qy0) << "record " << t << ", quarter " << i;
            ASSERT_EQ(hulls[i].y1, qy1) << "record " << t << ", quarter " << i;
        }
        for (int components : {1, 3, 4}) {
            const bool same = PatchDetail::UniformPlain(p, components);
            ASSERT_EQ(PatchDetail::Uniform(p, components), same) << "record " << t << ", " << components;
            (same ? uniform : varied) += 1;
        }
        const PatchDetail::Hull hull = PatchDetail::HullOf(p, PatchDetail::Tame(p));
        const auto [x0, x1] = MinMax(p, &PatchPoint::x);
        const auto [y0, y1] = MinMax(p, &PatchPoint::y);
        ASSERT_TRUE(hull.tame);
        ASSERT_EQ(hull.x0, x0);
        ASSERT_EQ(hull.x1, x1);
        ASSERT_EQ(hull.y0, y0);
        ASSERT_EQ(hull.y1, y1);
    }
    EXPECT_GT(uniform, 5000);
    EXPECT_GT(varied, 20000);
    // Points past the tame range take the standard algorithm's extent.
    PatchRecord far = Square(1, 0, 0, 0, 0);
    far.points[5].x = 1e301;
    EXPECT_FALSE(PatchDetail::Tame(far));
    EXPECT_EQ(PatchDetail::HullOf(far, false).x1, 1e301);
}

// Seeded extents inside the clip box, from sub-pixel to the far limit and
// past it, with corners on exact halves of 1/256 pixel, negative zeros and
// negative values: the paired rounding of a piece's pixels equals the
// plain one, and both refuse the same extents.
TEST(PatchFill, PairedHullPixelsEqualThePlainOnes)
{
    std::mt19937 random(4411);
    std::uniform_int_distribution<int> scale(-6, 24), kind(0, 5);
    std::uniform_real_distribution<double> unit(-1, 1);
    const double box[4] = {-1e7, -1e7, 1e7, 1e7};
    int refused = 0, halves = 0, compared = 0;
    for (int t = 0; t < 200000; ++t) {
        const double s = std::ldexp(1.0, scale(random));
        double v[4];
        for (double& c : v) {
            switch (kind(random)) {
            case 0:
                // An exact half of the rasterizer's unit.
                c = (std::floor(unit(random) * s * 256) + 0.5) / 256;
                ++halves;
                break;
            case 1:
                c = t % 2 ? -0.0 : 0.0;
                break;
            default:
                c = unit(random) * s;
            }
        }
        PatchDetail::Hull hull{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                               std::max(v[1], v[3]), true};
        const PatchDetail::Place place{true, true, true};
        int fast[4] = {1, 2, 3, 4}, plain[4] = {1, 2, 3, 4};
        const bool a = PatchDetail::HullPixels(hull, place, box, fast);
        const bool b = PatchDetail::HullPixelsPlain(hull, place, box, plain);
        ASSERT_EQ(a, b) << "extent " << t;
        if (!a) {
            ++refused;
            continue;
        }
        ASSERT_EQ(std::vector<int>(fast, fast + 4), std::vector<int>(plain, plain + 4)) << "extent " << t;
        ++compared;
    }
    EXPECT_GT(refused, 3000);
    EXPECT_GT(halves, 50000);
    EXPECT_GT(compared, 150000);
}

// Seeded outline coordinates within 2^22 pixels, with exact halves of
// 1/256 pixel, zeros of both signs and negative values: the paired
// rounding gives the plain one's values and extremes.
TEST(PatchFill, PairedOutlineRoundingEqualsThePlainOne)
{
    std::mt19937 random(6271);
    std::uniform_int_distribution<int> scale(-8, 22), kind(0, 5);
    std::uniform_real_distribution<double> unit(-1, 1);
    int halves = 0, zeros = 0;
    for (int t = 0; t < 100000; ++t) {
        const double s = std::ldexp(1.0, scale(random)), centre = unit(random) * s;
        double v[9];
        for (double& c : v) {
            const int k = kind(random);
            if (k == 0) {
                c = (std::floor((centre + unit(random)) * 256) + 0.5) / 256;
                ++halves;
            } else if (k == 1) {
                c = t % 2 ? -0.0 : 0.0;
                ++zeros;
            } else {
                c = std::clamp(centre + unit(random) * s / 8, -4194000.0, 4194000.0);
            }
        }
        int fast[9], plain[9], fastLow = 0, fastHigh = 0, plainLow = 1, plainHigh = 1;
        PatchDetail::RoundNine(v, fast, fastLow, fastHigh);
        PatchDetail::RoundNinePlain(v, plain, plainLow, plainHigh);
        ASSERT_EQ(std::vector<int>(fast, fast + 9), std::vector<int>(plain, plain + 9)) << "outline " << t;
        ASSERT_EQ(fastLow, plainLow) << "outline " << t;
        ASSERT_EQ(fastHigh, plainHigh) << "outline " << t;
    }
    EXPECT_GT(halves, 100000);
    EXPECT_GT(zeros, 100000);
}

// Spans with their colour, in painting order.
struct ColouredBase {
    using color_type = AGG::gray8;
    std::vector<std::tuple<int, int, int, std::vector<std::uint8_t>>> spans;
    void blend_solid_hspan(int x, int y, int len, const color_type& c, const std::uint8_t* covers)
    {
        spans.emplace_back(x, y, int(c.v), std::vector<std::uint8_t>(covers, covers + len));
    }
};

// The split rules with the plain helpers, each piece through a plain AGG
// pass (curve converter, clipping rasterizer, binary scanline).
std::size_t PlainFill(const PatchRecord& p, const AreaRows& rows, const double* box, double top, double threshold,
                      ColouredBase& out)
{
    bool flat = PatchDetail::UniformPlain(p, 1);
    if (!flat) {
        const double ratio = ControlPolygonArea(PatchBoundaryPath(p)) / top * 100;
        flat = std::isfinite(ratio) && threshold >= ratio;
    }
    if (!flat) {
        const auto [x0, x1] = MinMax(p, &PatchPoint::x);
        const auto [y0, y1] = MinMax(p, &PatchPoint::y);
        flat = x1 - x0 < 1 && y1 - y0 < 1;
    }
    if (!flat) {
        PatchRecord q[4];
        PatchDetail::SplitPatchPlain(p, q);
        std::size_t pieces = 0;
        for (const PatchRecord& quarter : q)
            pieces += PlainFill(quarter, rows, box, top, threshold, out);
        return pieces;
    }
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> reference;
    reference.clip_box(box[0], box[1], box[2], box[3]);
    PatchBoundaryPath boundary(p);
    agg::conv_curve<PatchBoundaryPath> curves(boundary);
    reference.add_path(curves);
    if (reference.rewind_scanlines()) {
        agg::scanline_bin bin;
        bin.reset(reference.min_x(), reference.max_x());
        while (reference.sweep_scanline(bin)) {
            auto span = bin.begin();
            for (unsigned n = bin.num_spans(); n; --n, ++span)
                rows.Overlap(bin.y(), span->x, std::abs(int(span->len)), [&](int x, int len, const std::uint8_t* c) {
                    out.blend_solid_hspan(x, bin.y(), len, AGG::gray8(p.color[0][0]), c);
                });
        }
    }
    return 1;
}

// Seeded curved patches of 2 to 40 pixels with any corner colours, many
// across the clip box's sides: split and painted with every shortcut
// (quarters taking over their parent's place in the box, dense cells,
// single cells, the paired split), the same pieces, spans, covers and
// colours in the same order as the plain rules give.
TEST(PatchFill, WholePatchesEqualThePlainRules)
{
    const double box[4] = {0, 0, 40, 30};
    const AreaRows rows = RectangleRows(-4.5, -3.3, 44.2, 33.7);
    std::mt19937 random(7321);
    std::uniform_real_distribution<double> centre(-10, 50), size(2, 40), bend(-0.3, 0.3);
    std::uniform_int_distribution<int> byte(0, 255);
    std::size_t pieces = 0, spans = 0;
    for (int t = 0; t < 150; ++t) {
        const double cx = centre(random), cy = centre(random) * 0.75, w = size(random), h = size(random);
        PatchRecord p = Square(1, std::uint8_t(byte(random)), std::uint8_t(byte(random)), std::uint8_t(byte(random)),
                               std::uint8_t(byte(random)));
        for (int i = 0; i < 16; ++i) {
            p.points[i].x = cx + (p.points[i].x - 0.5 + bend(random)) * w;
            p.points[i].y = cy + (p.points[i].y - 0.5 + bend(random)) * h;
        }
        const double top = ControlPolygonArea(PatchBoundaryPath(p)), threshold = t % 3 ? 0.05 : 0.5;
        ColouredBase ours, theirs;
        Rasterizer piece;
        piece.clip_box(box[0], box[1], box[2], box[3]);
        PatchTarget<ColouredBase> target{ours, rows, piece, box};
        const std::size_t n = FillPatch(p, target, 1, top, threshold);
        ASSERT_EQ(n, PlainFill(p, rows, box, top, threshold, theirs)) << "patch " << t;
        ASSERT_EQ(ours.spans, theirs.spans) << "patch " << t;
        pieces += n;
        spans += ours.spans.size();
    }
    EXPECT_GT(pieces, 100000u);
    EXPECT_GT(spans, 50000u);
}

// A gray target whose blend below full cover depends on the pixel under
// it, as the formats' blends do; at full cover it copies. Pixels outside
// it are dropped, as the renderer's clip drops them.
struct GrayTarget {
    using color_type = AGG::gray8;
    int w = 0, h = 0;
    bool replaces = false;
    std::vector<std::uint8_t> pixels;
    bool ReplacesAtFullCover() const { return replaces; }
    void blend_solid_hspan(int x, int y, int len, const color_type& c, const std::uint8_t* covers)
    {
        for (int i = 0; i < len; ++i) {
            if (x + i < 0 || x + i >= w || y < 0 || y >= h)
                continue;
            std::uint8_t& p = pixels[std::size_t(y) * std::size_t(w) + std::size_t(x + i)];
            const unsigned k = covers[i];
            if (k == 255)
                p = c.v;
            else if (k)
                p = std::uint8_t((p * (255 - k) + c.v * k + 127) / 255);
        }
    }
};

// Seeded meshes of curved patches laid over each other, on a target of
// noise, through areas with partial covers: painted last piece first they
// give the bytes of each patch painted in turn by the plain rules, while
// painting a fraction of the pieces; an area mostly of partial covers is
// painted in turn.
TEST(PatchFill, LastPieceFirstEqualsPaintingInTurn)
{
    struct Case {
        const char* name;
        unsigned seed;
        int patches;
        double smallest, largest;
        // Where the patches' centres lie, x (y is three quarters of it).
        double from, to;
        // The area: a rectangle, or thin slanted strips.
        bool strips;
        bool skips;
    };
    const Case cases[] = {
        {"large", 8301, 60, 2, 40, -8, 56, false, true},
        {"small", 8302, 400, 0.4, 4, -8, 56, false, true},
        {"mixed", 8303, 150, 0.8, 25, -8, 56, false, true},
        // A few patches at the corners, across the edges and inside the
        // area, so the maps cover a part of it only.
        {"corner", 8305, 40, 3, 9, 40, 47, false, true},
        {"edges", 8306, 40, 3, 9, -2, 6, false, true},
        {"inside", 8307, 30, 2, 7, 15, 25, false, true},
        {"strips", 8304, 60, 2, 30, -8, 56, true, false},
    };
    const double box[4] = {0, 0, 48, 36};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaRows rows;
        if (!c.strips) {
            rows = RectangleRows(-4.5, 1.3, 44.2, 33.7);
        } else {
            Rasterizer area;
            for (int k = 0; k < 12; ++k) {
                const double x = 1.7 + 3.9 * k;
                area.move_to_d(x, 0.2);
                area.line_to_d(x + 0.6, 0.2);
                area.line_to_d(x + 6.3, 35.1);
                area.line_to_d(x + 5.7, 35.1);
            }
            agg::scanline_u8 sl;
            agg::render_scanlines(area, sl, rows);
        }
        std::mt19937 random(c.seed);
        std::uniform_real_distribution<double> centre(c.from, c.to), size(c.smallest, c.largest), bend(-0.3, 0.3);
        std::uniform_int_distribution<int> byte(0, 255);
        std::vector<PatchItem> items;
        for (int t = 0; t < c.patches; ++t) {
            const double cx = centre(random), cy = centre(random) * 0.75, w = size(random), h = size(random);
            PatchItem item{Square(1, std::uint8_t(byte(random)), std::uint8_t(byte(random)),
                                  std::uint8_t(byte(random)), std::uint8_t(byte(random))),
                           0};
            for (int i = 0; i < 16; ++i) {
                item.record.points[i].x = cx + (item.record.points[i].x - 0.5 + bend(random)) * w;
                item.record.points[i].y = cy + (item.record.points[i].y - 0.5 + bend(random)) * h;
            }
            item.top = ControlPolygonArea(PatchBoundaryPath(item.record));
            items.push_back(item);
        }
        GrayTarget inTurn{52, 40, false, std::vector<std::uint8_t>(52 * 40)};
        for (std::uint8_t& p : inTurn.pixels)
            p = std::uint8_t(byte(random));
        GrayTarget lastFirst = inTurn;
        lastFirst.replaces = true;
        for (const double threshold : {0.05, 0.5}) {
            SCOPED_TRACE(threshold);
            Rasterizer pieceA, pieceB;
            pieceA.clip_box(box[0], box[1], box[2], box[3]);
            pieceB.clip_box(box[0], box[1], box[2], box[3]);
            PatchTarget<GrayTarget> plain{inTurn, rows, pieceA, box};
            std::size_t all = 0;
            for (const PatchItem& item : items)
                all += FillPatch(item.record, plain, 1, item.top, threshold);
            PatchTarget<GrayTarget> fast{lastFirst, rows, pieceB, box};
            const std::size_t painted = FillPatches(items.data(), items.size(), fast, 1, threshold);
            EXPECT_GT(all, 2000u);
            // About a tenth of the pieces where the order is used.
            if (c.skips)
                EXPECT_LT(painted * 4, all);
            else
                EXPECT_EQ(painted, all);
            std::size_t differing = 0;
            for (std::size_t i = 0; i < inTurn.pixels.size(); ++i)
                differing += inTurn.pixels[i] != lastFirst.pixels[i];
            EXPECT_EQ(differing, 0u);
        }
    }
}

// Seeded maps of scattered bits and long runs, on rectangles from a word
// to several words wide at any origin, and rows read in part, whole, or
// past either side: the runs taken are the set bits of the columns read
// (joined across words), left to right; those are cleared and every
// other bit kept.
TEST(PatchFill, RunsTakenFromPixelBits)
{
    struct Case {
        const char* name;
        unsigned seed;
        int width;
        // The chance of a bit, and of a run of 60-200 set bits at a column.
        double bit, run;
    };
    const Case cases[] = {
        {"one word", 9101, 50, 0.5, 0},
        {"scattered", 9102, 300, 0.5, 0},
        {"sparse", 9103, 300, 0.05, 0.01},
        {"long runs", 9104, 400, 0.1, 0.05},
        {"full", 9105, 257, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(c.seed);
        std::bernoulli_distribution bit(c.bit), run(c.run);
        std::uniform_int_distribution<int> length(60, 200), origin(-130, 130);
        const int x0 = origin(random), y0 = origin(random), h = 6;
        PatchDetail::PixelBits bits;
        bits.Reset(x0, y0, c.width, h);
        std::vector<std::vector<bool>> want(h, std::vector<bool>(std::size_t(c.width)));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < c.width; ++x) {
                if (run(random))
                    for (int n = length(random); n-- && x < c.width; ++x)
                        want[std::size_t(y)][std::size_t(x)] = true;
                if (x < c.width && bit(random))
                    want[std::size_t(y)][std::size_t(x)] = true;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < c.width; ++x)
                if (want[std::size_t(y)][std::size_t(x)])
                    bits.Set(x0 + x, y0 + y);
        std::uniform_int_distribution<int> from(x0 - 70, x0 + c.width + 5), span(0, c.width + 140), row(y0 - 1, y0 + h);
        std::size_t taken = 0;
        for (int t = 0; t < 400; ++t) {
            const int xa = from(random), xb = xa + span(random) - 1, y = row(random);
            std::vector<std::pair<int, int>> expected, got;
            for (int x = xa; x <= xb; ++x) {
                const bool on = y >= y0 && y < y0 + h && x >= x0 && x < x0 + c.width &&
                                want[std::size_t(y - y0)][std::size_t(x - x0)];
                if (!on)
                    continue;
                if (!expected.empty() && expected.back().first + expected.back().second == x)
                    ++expected.back().second;
                else
                    expected.emplace_back(x, 1);
                want[std::size_t(y - y0)][std::size_t(x - x0)] = false;
            }
            bits.TakeRuns(xa, xb, y, [&](int x, int len) { got.emplace_back(x, len); });
            ASSERT_EQ(got, expected) << "columns " << xa << ".." << xb << " of row " << y;
            for (const auto& r : got)
                taken += std::size_t(r.second);
            for (int yy = 0; yy < h; ++yy)
                for (int x = 0; x < c.width; ++x)
                    ASSERT_EQ(bits.Get(x0 + x, y0 + yy), want[std::size_t(yy)][std::size_t(x)]) << x << ", " << yy;
            // Put some bits back, so that later reads find runs again.
            if (t % 10 == 9)
                for (int yy = 0; yy < h; ++yy)
                    for (int x = 0; x < c.width; ++x)
                        if (bit(random)) {
                            want[std::size_t(yy)][std::size_t(x)] = true;
                            bits.Set(x0 + x, y0 + yy);
                        }
        }
        EXPECT_GT(taken, std::size_t(c.width));
    }
}

TEST(PatchFill, QuarterColours)
{
    PatchRecord q[4];
    SplitPatch(Square(8, 0, 0, 1, 3), q);
    // m02 = 0, m13 = 1: the centre is (m02 + m13) >> 1 = 0.
    EXPECT_EQ(q[0].color[3][0], 0);
    EXPECT_EQ(q[1].color[1][0], 0);
    EXPECT_EQ(q[2].color[2][0], 0);
    EXPECT_EQ(q[3].color[0][0], 0);
    // The second quarter (second rows, first columns) starts at m02 and
    // ends at colour 2.
    EXPECT_EQ(q[1].color[2][0], 1);
    EXPECT_EQ(q[2].color[3][0], 1);
    // The quarters' grids: first rows and second columns is the top right.
    EXPECT_DOUBLE_EQ(q[2].points[0].x, 4);
    EXPECT_DOUBLE_EQ(q[2].points[0].y, 0);
    EXPECT_DOUBLE_EQ(q[1].points[0].x, 0);
    EXPECT_DOUBLE_EQ(q[1].points[0].y, 4);
    EXPECT_DOUBLE_EQ(ControlPolygonArea(PatchBoundaryPath(q[3])), 16);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
