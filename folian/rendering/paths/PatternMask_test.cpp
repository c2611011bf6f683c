/*
 * Tests how a tiling pattern's outline becomes a cell range and a coverage mask, and how that mask
 * is blended. The renderer tests build a small gray page, set a pattern in its state, feed an
 * outline through the fill or stroke set-up and then read the renderer's range, rectangle and mask
 * bytes. Expected ranges are worked out by a Python process and expected covers by AGG's own gray
 * renderer, so the code is not checked against itself. The later tests compare the mask adaptor
 * and the cover copy with AGG byte for byte, on random input from fixed seeds.
 */
#include <gtest/gtest.h>

#include <agg_conv_transform.h>
#include <agg_pixfmt_gray.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "folian/adp/graphics/Stream_Pattern_Type1.h"
#include "folian/adp/testing/PaintFixtures.h"
#include "folian/rendering/Raster.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/paths/PatternMask.h"
#include "folian/rendering/testing/Tools.h"

// Tiling-pattern coverage: the cell range, the mask and the rectangle it
// records, and the ordinary branch.

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Side of the square page in pixels; with one gray byte a pixel it is the row stride too.
constexpr int kSize = 120;

// A white gray page with its renderer. The pixels are declared first because members are built in
// that order and the renderer is given their address.
struct MaskPage {
    Bytes pixels = Bytes(kSize * kSize, 255);
    Renderer renderer{Renderer::Target{pixels.data(), kSize, kSize, kSize, TargetFormat::Gray, 1, 1}};
};

// A closed rectangle. Calls with x1 < x2 and y1 < y2 run the same way round, which Overlap relies
// on.
PathStorage MaskRect(double x1, double y1, double x2, double y2)
{
    PathStorage p;
    p.move_to(x1, y1);
    p.line_to(x2, y1);
    p.line_to(x2, y2);
    p.line_to(x1, y2);
    p.close_polygon();
    return p;
}

// Two overlapping rectangles drawn the same way round: f fills both, f*
// leaves their overlap open.
PathStorage Overlap()
{
    PathStorage p = MaskRect(20, 20, 70, 70);
    const PathStorage q = MaskRect(45, 45, 100, 100);
    // The commands are copied with the points, so the second rectangle stays a subpath of its own.
    // From 45 to 70 on both axes the winding number is 2: covered under non-zero, open under
    // even-odd.
    for (const auto& v : q.Vertices())
        p.add_vertex(v.x, v.y, v.command);
    return p;
}

// Holds the document open while a test uses its pattern. A second Make replaces that document, so
// use one Patterns for each pattern.
struct Patterns {
    std::unique_ptr<ADP::Document> doc;
    ADP::SwapablePtr<ADP::Stream_Pattern_Type1> Make(const std::string& entries)
    {
        // The entries come last in the dictionary, after the fixed ones, so a row supplies its
        // steps and Matrix there.
        doc = ADP::Testing::OpenObjects({ADP::Testing::Strm(
            5, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /Resources << >> " + entries, "")});
        return ADP::Testing::Indirect<ADP::Stream_Pattern_Type1>(*doc, 5);
    }
};

ADP::SwapablePtr<ADP::ColorSpace> PatternSpace()
{
    return ADP::SwapablePtr<ADP::ColorSpace>(new ADP::ColorSpace(ADP::ColorSpace::Pattern));
}

// The outline's solid gray-255 rendering over zero, as its own bytes.
Bytes Reference(const PathStorage& path, bool nonZero)
{
    // Two buffers: target just gives the renderer a page to stand on, while the covers are
    // rendered into out, which starts at 0.
    Bytes out(kSize * kSize, 0);
    Bytes target(kSize * kSize, 255);
    Renderer r(Renderer::Target{target.data(), kSize, kSize, kSize, TargetFormat::Gray, 1, 1});
    Rasterizer ras;
    ras.filling_rule(nonZero ? agg::fill_non_zero : agg::fill_even_odd);
    // This renderer has no pattern set, so the outline goes into ras itself and not into a mask.
    r.FillWithPatternOrClip(path, ras, nonZero);
    agg::rendering_buffer buffer(out.data(), kSize, kSize, kSize);
    agg::pixfmt_gray8 format(buffer);
    agg::renderer_base<agg::pixfmt_gray8> base(format);
    agg::scanline_u8 sl;
    agg::render_scanlines_aa_solid(ras, sl, base, agg::gray8(255, 255));
    return out;
}

// Python's floor and ceil of the box corners mapped by the inverse of M, in
// steps (a negative step counts the lattice the other way).
std::vector<double> PythonRange(const int* box, const double* m, double xstep, double ystep)
{
    std::ostringstream code;
    // Seventeen significant digits carry a double through decimal text unchanged, so Python works
    // on the same matrix and steps.
    code.precision(17);
    // With the identity matrix, a box of 20, 20, 60, 50 and steps of 10, the corners divide to
    // 2..6 and 2..5, so the script prints 2 2 6 5.
    code << "import math\n"
         << "a,b,c,d,e,f=" << m[0] << "," << m[1] << "," << m[2] << "," << m[3] << "," << m[4] << "," << m[5] << "\n"
         << "det=a*d-b*c\n"
         << "pts=[(x,y) for x in (" << box[0] << "," << box[2] << ") for y in (" << box[1] << "," << box[3] << ")]\n"
         << "u=[((x-e)*d-(y-f)*c)/det for x,y in pts]\n"
         << "v=[(-(x-e)*b+(y-f)*a)/det for x,y in pts]\n"
         << "i=[t/" << xstep << " for t in u]\n"
         << "j=[t/" << ystep << " for t in v]\n"
         << "print(math.floor(min(i)), math.floor(min(j)), math.ceil(max(i)), math.ceil(max(j)))\n";
    // The process id keeps test processes that run side by side from writing the same file.
    const std::string out = ::testing::TempDir() + "pattern_range_" + std::to_string(::getpid()) + ".txt";
    const auto end = Testing::RunTool({"python3", "-c", code.str()}, 30, out);
    EXPECT_TRUE(end.Exited && end.Code == 0) << end.Describe();
    std::ifstream in(out);
    // If the file cannot be opened the values stay NaN, which equals nothing, so the caller's
    // comparison fails instead of passing on leftovers.
    std::vector<double> range(4, NAN);
    for (double& v : range)
        in >> v;
    std::remove(out.c_str());
    return range;
}

// Compares the mask with the outline's own rendering, pixel by pixel. It needs the mask at full
// size, so call it after a tiling pattern has been set up: before that the buffer is one row.
void ExpectMaskIsTheOutline(MaskPage& page, const PathStorage& path, bool nonZero, const std::string& name)
{
    const Bytes reference = Reference(path, nonZero);
    const Bytes& mask = page.renderer.Raster().maskBytes;
    const std::int32_t* rect = page.renderer.patternMaskRect;
    // Counted and reported once at the end, so that a bad mask does not print thousands of
    // failures.
    std::size_t wrong = 0, outside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t(y) * kSize + x;
            // The rectangle is inclusive at both ends; its empty form, 0, 0, -1, -1, contains no
            // pixel.
            const bool in = x >= rect[0] && x <= rect[2] && y >= rect[1] && y <= rect[3];
            // Inside the rectangle the mask is the exact cover; outside it must still be the
            // untouched 255.
            if (in ? mask[i] != reference[i] : mask[i] != 255)
                ++wrong;
            // Cover out here would be lost, as the rectangle is the part of the mask that is
            // rendered.
            if (!in && reference[i] != 0)
                ++outside;
        }
    EXPECT_EQ(wrong, 0u) << name << ": mask bytes differ from the outline's rendering";
    EXPECT_EQ(outside, 0u) << name << ": coverage outside the recorded rectangle";
}

// Runs the tiling branch once for each row of the table. Ordinary rows are compared with Python
// and the reference rendering, the others with a fixed or an empty range.
TEST(PatternMaskTest, CellRangesAndMasks)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        std::string entries;
        PathStorage path;
        bool nonZero;
        // Goes to baseMatrix, which is applied after the pattern's own Matrix.
        double base[6];
        // Expected range; NaN asks Python for it; inf: empty (first > last).
        double range[4];
    };
    // A single move has one vertex but touches no pixel cell, so its range is empty, unlike the
    // empty path's, which is four zeros.
    PathStorage lone;
    lone.move_to(30, 30);
    const double nan = NAN;
    // The last three rows ask for ranges that cannot be painted. XStep 0 divides 20 by 0 and the
    // singular Matrix has no inverse, so both ranges are not finite. XStep 1e-9 is finite, but
    // spans about 4e10 columns, which is past the cell limit.
    std::vector<Row> rows = {
        {"an empty path", "/XStep 10 /YStep 10", PathStorage(), true, {1, 0, 0, 1, 0, 0}, {0, 0, 0, 0}},
        {"a lone move", "/XStep 10 /YStep 10", lone, true, {1, 0, 0, 1, 0, 0}, {inf, inf, inf, inf}},
        {"a rectangle", "/XStep 10 /YStep 10", MaskRect(20, 20, 60, 50), true, {1, 0, 0, 1, 0, 0},
         {nan, nan, nan, nan}},
        {"a negative XStep", "/XStep -10 /YStep 10", MaskRect(20, 20, 60, 50), true, {1, 0, 0, 1, 0, 0},
         {nan, nan, nan, nan}},
        {"a 45 degree Matrix", "/XStep 7 /YStep 9 /Matrix [0.7071 0.7071 -0.7071 0.7071 3 4]",
         MaskRect(20, 20, 60, 50), true, {2, 0, 0, 2, 5, 0}, {nan, nan, nan, nan}},
        {"f", "/XStep 10 /YStep 10", Overlap(), true, {1, 0, 0, 1, 0, 0}, {nan, nan, nan, nan}},
        {"f*", "/XStep 10 /YStep 10", Overlap(), false, {1, 0, 0, 1, 0, 0}, {nan, nan, nan, nan}},
        {"beyond the page", "/XStep 10 /YStep 10", MaskRect(-500, -500, 1000, 1000), true, {1, 0, 0, 1, 0, 0},
         {nan, nan, nan, nan}},
        {"XStep 0", "/XStep 0 /YStep 10", MaskRect(20, 20, 60, 50), true, {1, 0, 0, 1, 0, 0}, {inf, inf, inf, inf}},
        {"a singular Matrix", "/XStep 10 /YStep 10 /Matrix [0 0 0 0 0 0]", MaskRect(20, 20, 60, 50), true,
         {1, 0, 0, 1, 0, 0}, {inf, inf, inf, inf}},
        {"XStep 1e-9", "/XStep 0.000000001 /YStep 10", MaskRect(20, 20, 60, 50), true, {1, 0, 0, 1, 0, 0},
         {inf, inf, inf, inf}},
    };
    for (auto& row : rows) {
        MaskPage page;
        Patterns patterns;
        const auto pattern = patterns.Make(row.entries);
        std::copy(row.base, row.base + 6, page.renderer.baseMatrix);
        page.renderer.state.fillTilingPattern = pattern;
        page.renderer.state.fillColorSpace = PatternSpace();
        // All three start true, so the check below can see that the set-up cleared them.
        page.renderer.pathUnderConstruction = page.renderer.clipPending = page.renderer.textObjectOpen = true;
        Rasterizer& ras = page.renderer.FillRasterizer();
        ras.reset();
        ras.filling_rule(row.nonZero ? agg::fill_non_zero : agg::fill_even_odd);
        // A raise is noted under the row's name and the loop goes on, so one bad row does not hide
        // the rest.
        try {
            page.renderer.FillWithPatternOrClip(row.path, ras, row.nonZero);
        } catch (const Quelm::Errors& e) {
            ADD_FAILURE() << row.name << ": raised " << e.back().Code << " " << e.back().Function;
            continue;
        } catch (const std::exception& e) {
            ADD_FAILURE() << row.name << ": raised " << e.what();
            continue;
        } catch (...) {
            ADD_FAILURE() << row.name << ": raised";
            continue;
        }
        const double* got = page.renderer.patternCellRange;
        const std::string name = row.name;
        EXPECT_FALSE(page.renderer.pathUnderConstruction || page.renderer.clipPending ||
                     page.renderer.textObjectOpen)
            << name << ": the content flags stay set";
        // The given rasterizer stays empty.
        EXPECT_FALSE(ras.rewind_scanlines()) << name;
        // An empty range may be inverted on either axis; the exact values do not matter.
        if (std::isinf(row.range[0])) {
            EXPECT_TRUE(got[0] > got[2] || got[1] > got[3]) << name << ": the range is not empty";
        } else if (std::isnan(row.range[0])) {
            // Matrix first, then base. In the 45 degree row the offset 3, 4 is doubled and shifted
            // by 5, 0, which gives 11, 8.
            const auto& p = *pattern.operator->();
            agg::trans_affine mm(p.Matrix.a, p.Matrix.b, p.Matrix.c, p.Matrix.d, p.Matrix.e, p.Matrix.f);
            mm.multiply(agg::trans_affine(row.base[0], row.base[1], row.base[2], row.base[3], row.base[4],
                                          row.base[5]));
            // store_to writes sx, shy, shx, sy, tx, ty, the same order as a to f in the Python
            // script.
            double flat[6];
            mm.store_to(flat);
            // A rasterizer apart from the renderer's finds the outline's box. It is clipped to the
            // page, so the outline from -500 to 1000 asks for the cells under the page and no
            // more.
            Rasterizer probe;
            probe.filling_rule(row.nonZero ? agg::fill_non_zero : agg::fill_even_odd);
            probe.clip_box(0, 0, kSize, kSize);
            // The identity leaves the outline where it is: the matrices move the pattern's
            // lattice, not the path.
            agg::trans_affine id;
            agg::conv_transform<const PathStorage> t(row.path, id);
            probe.add_path(t);
            const int box[4] = {probe.min_x(), probe.min_y(), probe.max_x(), probe.max_y()};
            const auto expected = PythonRange(box, flat, p.XStep, p.YStep);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(got[i], expected[i]) << name << ": range value " << i;
            ExpectMaskIsTheOutline(page, row.path, row.nonZero, name);
        } else {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(got[i], row.range[i]) << name << ": range value " << i;
        }
        if (name == "an empty path" || name == "a lone move") {
            // First greater than last marks the rectangle as empty, so the painter has no mask
            // area to work in.
            EXPECT_GT(page.renderer.patternMaskRect[0], page.renderer.patternMaskRect[2]) << name;
            for (auto b : page.renderer.Raster().maskBytes)
                ASSERT_EQ(b, 255) << name << ": the mask changed";
        }
        if (name == "a negative XStep") {
            // The same lattice as XStep 10, its indexes negated: x 20..60
            // is cells -6..-2.
            EXPECT_EQ(got[0], -6) << name;
            EXPECT_EQ(got[2], -2) << name;
        }
        // A finite range past the limit leaves a warning, so that the missing paint can be
        // explained.
        if (name == "XStep 1e-9") {
            EXPECT_EQ(page.renderer.warnings.size(), 1u) << name;
        }
    }
}

// Inside a cell, and for a shading pattern, the outline goes to the given
// rasterizer and the mask and range stay as they were.
TEST(PatternMaskTest, OrdinaryBranch)
{
    // The two ways past the mask: inside a cell with a tiling pattern set, and outside one with a
    // Pattern space but no tiling pattern.
    for (const bool insideCell : {true, false}) {
        MaskPage page;
        Patterns patterns;
        const auto pattern = patterns.Make("/XStep 10 /YStep 10");
        page.renderer.state.fillColorSpace = PatternSpace();
        if (insideCell)
            page.renderer.state.fillTilingPattern = pattern; // a shading pattern leaves it empty
        page.renderer.insidePatternCell = insideCell;
        // Marker values that the set-up would overwrite if it took the tiling branch.
        const double before[4] = {1, 2, 3, 4};
        std::copy(before, before + 4, page.renderer.patternCellRange);
        page.renderer.pathUnderConstruction = true;
        Rasterizer& ras = page.renderer.FillRasterizer();
        ras.reset();
        page.renderer.FillWithPatternOrClip(MaskRect(20, 20, 60, 50), ras, true);
        // True means that the rasterizer holds cells, so the outline arrived there.
        EXPECT_TRUE(ras.rewind_scanlines());
        EXPECT_EQ(ras.min_x(), 20);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(page.renderer.patternCellRange[i], before[i]);
        // The tiling branch clears this flag; the ordinary one must leave it alone.
        EXPECT_TRUE(page.renderer.pathUnderConstruction);
        for (auto b : page.renderer.Raster().maskBytes)
            ASSERT_EQ(b, 255);
    }
}

// The mask is one row of 255 that every row reads until a tiling pattern
// first needs it whole: a page without patterns holds no byte a pixel.
TEST(PatternMaskTest, WholeMaskOnFirstUse)
{
    MaskPage page;
    RasterState& raster = page.renderer.Raster();
    EXPECT_EQ(raster.maskBytes.size(), std::size_t(kSize));
    // Samples rows 0, 37, 74 and 111. They read 255 at the last column though the buffer holds a
    // single row.
    for (int y = 0; y < kSize; y += 37)
        EXPECT_EQ(raster.mask.pixel(kSize - 1, y), 255) << y;
    Rasterizer& ras = page.renderer.FillRasterizer();
    ras.reset();
    page.renderer.FillWithPatternOrClip(MaskRect(20, 20, 60, 50), ras, true);
    EXPECT_EQ(raster.maskBytes.size(), std::size_t(kSize)) << "a solid fill needs no mask";
    Patterns patterns;
    page.renderer.state.fillTilingPattern = patterns.Make("/XStep 10 /YStep 10");
    page.renderer.state.fillColorSpace = PatternSpace();
    // Emptied again, or the solid fill's cells would remain from the call before.
    ras.reset();
    page.renderer.FillWithPatternOrClip(MaskRect(20, 20, 60, 50), ras, true);
    // An assertion, because the pixel reads below make sense just when the mask has a byte for
    // each pixel.
    ASSERT_EQ(raster.maskBytes.size(), std::size_t(kSize) * kSize);
    // Inside the rectangle, so this 255 is full cover. The next two points lie outside it and keep
    // the 255 they were given when the mask was made whole.
    EXPECT_EQ(raster.mask.pixel(30, 30), 255);
    EXPECT_EQ(raster.mask.pixel(10, 10), 255);
    EXPECT_EQ(raster.mask.pixel(30, 10), 255);
}

// A stroke with a tiling pattern: a self-overlapping outline leaves no
// holes in the mask.
TEST(PatternMaskTest, StrokeOutlineHasNoHoles)
{
    MaskPage page;
    Patterns patterns;
    page.renderer.state.strokeTilingPattern = patterns.Make("/XStep 10 /YStep 10");
    page.renderer.state.strokeColorSpace = PatternSpace();
    // Half of it, 6, lies on each side of the path.
    page.renderer.state.lineWidth = 12;
    PathStorage path;
    // The two diagonals cross at 60, 60, and the upright at x 100 joins them.
    path.move_to(20, 20);
    path.line_to(100, 100);
    path.line_to(100, 20);
    path.line_to(20, 100);
    Rasterizer& ras = page.renderer.StrokeRasterizer();
    ras.reset();
    page.renderer.SetupStroke({}, path, ras);
    // The crossing at (60, 60) is inside both strokes.
    EXPECT_EQ(page.renderer.Raster().maskBytes[60 * kSize + 60], 255);
    // The point 40, 60 is about 14 from both diagonals, well beyond the half width, but within the
    // rectangle, so it was cleared to 0.
    EXPECT_EQ(page.renderer.Raster().maskBytes[60 * kSize + 40], 0);
    // The stroke's corner at 20, 20 reaches 6/√2, about 4.2, to the left, to 15.8.
    EXPECT_LE(page.renderer.patternMaskRect[0], 16);
    // The upright at x 100 reaches 106.
    EXPECT_GE(page.renderer.patternMaskRect[2], 104);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering

namespace Zorvane::Folian::DAL::Rendering {
namespace {

// The mask adaptor's span through the format as it is where the mask is
// 255 gives AGG's adaptor's bytes, in every format, over masks with runs of
// 255 broken by other values at every place in an 8-byte step.
template <class PixFmt> void MaskAdaptorMatches(std::uint32_t seed)
{
    using Color = typename PixFmt::color_type;
    // The width is no multiple of 8, so the rows begin at different places in an 8-byte step.
    constexpr int kWidth = 97, kHeight = 23, kBytes = PixFmt::pix_width;
    std::mt19937 random(seed);
    const auto below = [&](int n) { return int(random() % std::uint32_t(n)); };
    Bytes maskBytes(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth;) {
            // A run of 255, then a few other bytes (254 and 0 among them).
            for (int run = below(40); run > 0 && x < kWidth; --run)
                maskBytes[std::size_t(y) * kWidth + x++] = 255;
            for (int other = 1 + below(3); other > 0 && x < kWidth; --other) {
                // This draw cannot give 255: below(255) stops at 254. The value 254 is the hardest
                // to tell from full cover.
                const int pick = below(4);
                maskBytes[std::size_t(y) * kWidth + x++] = std::uint8_t(pick == 0 ? 254 : pick == 1 ? 0 : below(255));
            }
        }
    agg::rendering_buffer maskBuffer(maskBytes.data(), kWidth, kHeight, kWidth);
    agg::amask_no_clip_gray8 mask(maskBuffer);
    // The local named agg does not get in the way of agg:: below, because a name before :: is
    // looked up among namespaces and types, not variables.
    Bytes ours(std::size_t(kWidth) * kHeight * kBytes), agg(ours.size());
    // Both pages start with the same random bytes, so a blend that misreads what lies beneath
    // shows up.
    for (std::size_t i = 0; i < ours.size(); ++i)
        ours[i] = agg[i] = std::uint8_t(random());
    agg::rendering_buffer ourBuffer(ours.data(), kWidth, kHeight, kWidth * kBytes);
    agg::rendering_buffer aggBuffer(agg.data(), kWidth, kHeight, kWidth * kBytes);
    PixFmt ourFormat(ourBuffer), aggFormat(aggBuffer);
    MaskAdaptor<PixFmt> ourAdaptor(ourFormat, mask, maskBuffer);
    agg::pixfmt_amask_adaptor<PixFmt, agg::amask_no_clip_gray8> aggAdaptor(aggFormat, mask);
    std::size_t full = 0;
    // The spans pile up on the same two pages, so a wrong byte also feeds the blends that follow.
    for (int n = 0; n < 3000; ++n) {
        const int y = below(kHeight), x = below(kWidth);
        // Cut at the row's end, as neither the mask nor the format clips: at x 90 the length is at
        // most 7. Half the draws stop at 12, which makes spans wholly within a run of 255 more
        // frequent.
        const unsigned len = unsigned(1 + below(std::min(kWidth - x, below(2) ? 12 : kWidth)));
        std::uint8_t covers[kWidth];
        for (unsigned i = 0; i < len; ++i) {
            const int pick = below(4);
            covers[i] = std::uint8_t(pick == 0 ? 255 : pick == 1 ? 0 : below(256));
        }
        const double components[4] = {random() / 4294967296.0, random() / 4294967296.0, random() / 4294967296.0,
                                       random() / 4294967296.0};
        // Dividing by 2^32 stays below 1, so full opacity has to be chosen outright, for one span
        // in three on average.
        const double alpha = below(3) == 0 ? 1.0 : random() / 4294967296.0;
        // The null pointer carries just the type, which picks the colour to build.
        const Color c = MakeColor(static_cast<const Color*>(nullptr), components, alpha);
        // Counts the spans whose mask bytes are 255 from end to end.
        full += (AGG::FullCoverEnd(maskBytes.data() + std::size_t(y) * kWidth + x, 0, len) == len);
        ourAdaptor.blend_solid_hspan(x, y, len, c, covers);
        aggAdaptor.blend_solid_hspan(x, y, len, c, covers);
    }
    // Both kinds of span were met.
    EXPECT_GT(full, 300u);
    EXPECT_LT(full, 2700u);
    EXPECT_EQ(ours, agg);
}

TEST(PatternMaskTest, MaskAdaptorGivesAggsBytes)
{
    // Each seed gives new masks, pages and spans, and the trace names the seed in a failure.
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        MaskAdaptorMatches<AGG::pixfmt_alpha_blend_gray>(seed);
        MaskAdaptorMatches<AGG::pixfmt_alpha_blend_graya>(seed);
        MaskAdaptorMatches<AGG::pixfmt_alpha_blend_rgb>(seed);
        MaskAdaptorMatches<AGG::pixfmt_alpha_blend_rgba>(seed);
        MaskAdaptorMatches<AGG::pixfmt_alpha_blend_cmyk>(seed);
        MaskAdaptorMatches<AGG::pixfmt_alpha_blend_cmyka>(seed);
    }
    // The run test itself, at each length and place of a byte below 255.
    Bytes row(40, 255);
    // Lengths up to 33 take in four whole 8-byte steps and one byte more. The start at byte 3
    // moves the run off the row's beginning, and the last byte used, 35, is inside the 40.
    for (unsigned len = 1; len <= 33; ++len) {
        EXPECT_TRUE((AGG::FullCoverEnd(row.data() + 3, 0, len) == len)) << len;
        for (unsigned at = 0; at < len; ++at) {
            // One byte at a time is lowered by 1 and put back, so each failure points to a single
            // place.
            row[3 + at] = 254;
            EXPECT_FALSE((AGG::FullCoverEnd(row.data() + 3, 0, len) == len)) << len << ' ' << at;
            row[3 + at] = 255;
        }
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering

namespace Zorvane::Folian::DAL::Rendering {
namespace {

// The mask's covers copied from the rasterizer are AGG's gray renderer's
// bytes in opaque 255 over 0, for random outlines under both filling rules
// and boxes that cut them, and for each cover alone.
TEST(PatternMaskTest, MaskCoversAreAggsGrayBytes)
{
    // Blending 255 over 0 must return the cover itself, since CopyMaskCovers copies covers in
    // place of blending.
    for (int cover = 0; cover < 256; ++cover) {
        std::uint8_t byte = 0;
        agg::rendering_buffer one(&byte, 1, 1, 1);
        agg::pixfmt_gray8 format(one);
        const std::uint8_t c = std::uint8_t(cover);
        format.blend_solid_hspan(0, 0, 1, agg::gray8(255, 255), &c);
        EXPECT_EQ(byte, cover);
    }
    constexpr int kWidth = 90, kHeight = 70;
    std::mt19937 random(67);
    // Points fall up to 15 pixels outside the page, so the clip box has outlines to cut.
    std::uniform_real_distribution<double> x(-15, kWidth + 15), y(-15, kHeight + 15);
    const auto below = [&](int n) { return int(random() % std::uint32_t(n)); };
    Rasterizer rasterizer;
    agg::scanline_u8 scanline;
    std::size_t partial = 0;
    for (int n = 0; n < 200; ++n) {
        rasterizer.reset();
        rasterizer.filling_rule(n % 2 ? agg::fill_even_odd : agg::fill_non_zero);
        rasterizer.clip_box(0, 0, kWidth, kHeight);
        for (int contour = 1 + below(3); contour > 0; --contour) {
            // One move and two to seven lines, so a contour has three to eight points and often
            // crosses itself.
            rasterizer.move_to_d(x(random), y(random));
            for (int k = 2 + below(6); k > 0; --k)
                rasterizer.line_to_d(x(random), y(random));
            rasterizer.close_polygon();
        }
        int box[4] = {below(kWidth), below(kHeight), below(kWidth), below(kHeight)};
        // The corners are drawn at random, and both renderers need them in order, both ends
        // included.
        if (box[0] > box[2])
            std::swap(box[0], box[2]);
        if (box[1] > box[3])
            std::swap(box[1], box[3]);
        // Every fourth outline gets the whole page as its box, so that uncut shapes are tested
        // too.
        if (n % 4 == 0) {
            box[0] = box[1] = 0;
            box[2] = kWidth - 1;
            box[3] = kHeight - 1;
        }
        // Outside the box both keep what was there.
        Bytes ours(std::size_t(kWidth) * kHeight, 77), agg(ours.size(), 77);
        // CopyMaskCovers matches a blend just where the bytes are 0, so the box is cleared first,
        // as the renderer does with its mask.
        for (int row = box[1]; row <= box[3]; ++row)
            for (int col = box[0]; col <= box[2]; ++col)
                ours[std::size_t(row) * kWidth + col] = agg[std::size_t(row) * kWidth + col] = 0;
        agg::rendering_buffer ourBuffer(ours.data(), kWidth, kHeight, kWidth);
        agg::rendering_buffer aggBuffer(agg.data(), kWidth, kHeight, kWidth);
        agg::pixfmt_gray8 format(aggBuffer);
        agg::renderer_base<agg::pixfmt_gray8> base(format);
        base.clip_box(box[0], box[1], box[2], box[3]);
        // Both calls sweep the same rasterizer; each rewinds it first, so the second sees the same
        // scanlines.
        agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::gray8(255, 255));
        CopyMaskCovers(rasterizer, scanline, ourBuffer, box[0], box[1], box[2], box[3]);
        SCOPED_TRACE(n);
        EXPECT_EQ(ours, agg);
        // Counts the pixels on soft edges. A true cover of 77 is left out as well, which can make
        // the count too low but not too high.
        for (const std::uint8_t v : agg)
            partial += v != 0 && v != 255 && v != 77;
    }
    // Without enough partial covers, equal pages would prove little more than full and empty
    // spans.
    EXPECT_GT(partial, 2000u);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
