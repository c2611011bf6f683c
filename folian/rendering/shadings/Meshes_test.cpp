// The mesh data's field reads, the span blend of the shadings' pixel
// format, the triangles' run-by-run painting and their cell grid, each
// against the plain code it stands in for.

#include <gtest/gtest.h>

#include <agg_pixfmt_amask_adaptor.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "folian/dal/functions/Functions.h"
#include "folian/rendering/agg/PixelFormats.h"
#include "folian/rendering/shadings/CellMask.h"
#include "folian/rendering/shadings/Meshes.h"
#include "folian/rendering/testing/SeededOutlines.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

// Seeded data of every length up to 40 bytes, every field width and
// offsets inside, across and past the end: the reader's fields equal the
// bit-by-byte read, and its decoded values the Decode mapping, bit for bit.
TEST(MeshFields, WordReadsEqualTheBitRead)
{
    std::mt19937 random(4646);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<double> bound(-1000, 1000);
    const unsigned widths[] = {1, 2, 4, 8, 12, 16, 24, 32, 3, 5, 7, 13, 31};
    std::size_t words = 0, tails = 0, outside = 0;
    for (int length = 0; length <= 40; ++length) {
        std::string data;
        for (int i = 0; i < length; ++i)
            data.push_back(char(byte(random)));
        // Decode arrays with and without pairs for the fields read, one of
        // odd length.
        const std::vector<std::vector<double>> decodes = {
            {}, {bound(random), bound(random)}, {bound(random), bound(random), bound(random)},
            {bound(random), bound(random), bound(random), bound(random), 0, 1, bound(random), bound(random)}};
        for (const std::vector<double>& decode : decodes) {
            const MeshReader reader(data, decode);
            const std::int64_t bits = std::int64_t(length) * 8;
            ASSERT_EQ(reader.Bits(), bits);
            for (const unsigned width : widths)
                for (std::int64_t from = -2; from <= bits + 1; ++from) {
                    std::uint32_t expected = 0;
                    if (from < 0 || from + width > bits)
                        ++outside;
                    else {
                        expected = ReadBitField(reinterpret_cast<const unsigned char*>(data.data()), from,
                                                from + std::int64_t(width));
                        ++((from >> 3) + 8 <= length ? words : tails);
                    }
                    ASSERT_EQ(reader.Raw(from, width), expected) << length << ' ' << width << ' ' << from;
                    for (std::size_t pair = 0; pair < 5; ++pair) {
                        double low = 0, high = 1;
                        if (decode.size() >= 2 * pair + 2) {
                            low = decode[2 * pair];
                            high = decode[2 * pair + 1];
                        }
                        const double value =
                            low + expected * (high - low) / double((std::uint64_t(1) << width) - 1);
                        const double got = reader.Value(from, width, pair);
                        ASSERT_EQ(std::memcmp(&got, &value, sizeof value), 0)
                            << length << ' ' << width << ' ' << from << ' ' << pair;
                    }
                }
        }
    }
    // Both reads and the bounds were met, many times.
    EXPECT_GT(words, 50000u);
    EXPECT_GT(tails, 10000u);
    EXPECT_GT(outside, 1000u);
}

// The span blend CellMasked uses outside tiling cells against the format's
// own, in all six formats: seeded spans of mostly opaque colours (as
// meshes paint) with some transparent and partly transparent ones, covers
// of 0, 255 and anything between, over seeded pixels.
template <class PixFmt> std::size_t BlendDifferences(unsigned seed, std::size_t& changed)
{
    using Color = typename PixFmt::color_type;
    using Masked = CellMasked<PixFmt, agg::pixfmt_amask_adaptor<PixFmt, agg::amask_no_clip_gray8>>;
    constexpr int width = 97;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 9), spanLength(1, width);
    std::vector<std::uint8_t> plain(std::size_t(width) * PixFmt::pix_width), fast;
    agg::rendering_buffer buffer(plain.data(), width, 1, int(plain.size()));
    PixFmt format(buffer);
    std::size_t differences = 0;
    for (int round = 0; round < 2000; ++round) {
        for (std::uint8_t& b : plain)
            b = std::uint8_t(byte(random));
        fast = plain;
        const int len = spanLength(random);
        const int x = std::uniform_int_distribution<int>(0, width - len)(random);
        std::vector<Color> colors(static_cast<std::size_t>(len));
        std::vector<std::uint8_t> covers(static_cast<std::size_t>(len));
        for (int i = 0; i < len; ++i) {
            std::uint8_t channels[4];
            for (std::uint8_t& c : channels)
                c = std::uint8_t(byte(random));
            const int k = kind(random);
            const unsigned alpha = k < 7 ? 255 : k == 7 ? 0 : unsigned(byte(random));
            colors[std::size_t(i)] = AGG::ColorChannels<Color>::Make(channels, alpha);
            const int c = kind(random);
            covers[std::size_t(i)] = std::uint8_t(c < 3 ? 255 : c < 5 ? 0 : byte(random));
        }
        format.blend_color_hspan(x, 0, unsigned(len), colors.data(), covers.data(), 0);
        Masked::BlendColors(fast.data() + std::size_t(x) * PixFmt::pix_width, unsigned(len), colors.data(),
                            covers.data());
        for (std::size_t i = 0; i < plain.size(); i += PixFmt::pix_width) {
            const bool same = std::equal(plain.begin() + std::ptrdiff_t(i),
                                         plain.begin() + std::ptrdiff_t(i + PixFmt::pix_width),
                                         fast.begin() + std::ptrdiff_t(i));
            differences += same ? 0 : 1;
        }
        // Pixels the blend changed, so the comparison saw paint.
        for (int i = 0; i < len; ++i)
            changed += covers[std::size_t(i)] && colors[std::size_t(i)].a ? 1 : 0;
    }
    return differences;
}

TEST(ShadingSpans, OpaqueBlendEqualsTheFormats)
{
    struct Case {
        const char* name;
        std::size_t (*run)(unsigned, std::size_t&);
    };
    const Case cases[] = {{"gray with alpha", BlendDifferences<AGG::pixfmt_alpha_blend_graya>},
                          {"gray", BlendDifferences<AGG::pixfmt_alpha_blend_gray>},
                          {"RGB with alpha", BlendDifferences<AGG::pixfmt_alpha_blend_rgba>},
                          {"RGB", BlendDifferences<AGG::pixfmt_alpha_blend_rgb>},
                          {"CMYK with alpha", BlendDifferences<AGG::pixfmt_alpha_blend_cmyka>},
                          {"CMYK", BlendDifferences<AGG::pixfmt_alpha_blend_cmyk>}};
    unsigned seed = 460;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t changed = 0;
        EXPECT_EQ(c.run(seed++, changed), 0u);
        EXPECT_GT(changed, 40000u);
    }
}

// Seeded Gouraud triangles' spans painted through PaintSpan, which blends
// gray and RGB targets straight from the generator's lanes, and through
// the generated colours and the base's span blend: the same bytes. The
// spans reach past the triangles and across the base's clip box on all
// four sides, the covers are 0, 255 and anything between over seeded
// pixels, and some triangles are translucent (which the lanes leave to
// the base). Gives the pixels compared, those the direct blend changed
// and those that differ.
template <class PixFmt> std::tuple<std::size_t, std::size_t, std::size_t> LaneBlendDifferences(unsigned seed)
{
    using Color = typename PixFmt::color_type;
    using Base = agg::renderer_base<PixFmt>;
    using Generator = AGG::span_gouraud_lanes<Color>;
    constexpr int side = 64;
    std::vector<std::uint8_t> plain(std::size_t(side) * side * PixFmt::pix_width), direct, before;
    agg::rendering_buffer plainBuffer(plain.data(), side, side, side * PixFmt::pix_width);
    PixFmt plainFormat(plainBuffer);
    Base plainBase(plainFormat);
    plainBase.clip_box(5, 7, 57, 51);
    agg::span_allocator<Color> alloc;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> position(-10, 74);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 9), row(0, side - 1), column(-8, side - 1),
        length(1, 80);
    std::size_t compared = 0, changed = 0, differing = 0;
    for (int t = 0; t < 1500; ++t) {
        for (std::uint8_t& b : plain)
            b = std::uint8_t(byte(random));
        direct = plain;
        before = plain;
        agg::rendering_buffer directBuffer(direct.data(), side, side, side * PixFmt::pix_width);
        PixFmt directFormat(directBuffer);
        Base directBase(directFormat);
        directBase.clip_box(5, 7, 57, 51);
        double p[6];
        for (double& v : p)
            v = position(random);
        const bool translucent = kind(random) < 2;
        Color c[3];
        for (Color& color : c) {
            std::uint8_t channels[4];
            for (std::uint8_t& b : channels)
                b = std::uint8_t(byte(random));
            color = AGG::ColorChannels<Color>::Make(channels, translucent ? unsigned(byte(random)) : 255);
        }
        Generator gen;
        gen.colors(c[0], c[1], c[2]);
        gen.triangle(p[0], p[1], p[2], p[3], p[4], p[5], 1.0);
        gen.prepare();
        for (int s = 0; s < 12; ++s) {
            const int y = row(random), x = column(random);
            const unsigned len = unsigned(length(random));
            std::vector<std::uint8_t> covers(len);
            for (std::uint8_t& v : covers) {
                const int k = kind(random);
                v = std::uint8_t(k < 4 ? 255 : k < 5 ? 0 : byte(random));
            }
            std::vector<Color> colors(len);
            gen.generate(colors.data(), x, y, len);
            plainBase.blend_color_hspan(x, y, int(len), colors.data(), covers.data(), covers[0]);
            MeshDetail::PaintSpan(directBase, gen, alloc, x, y, len, covers.data());
        }
        for (std::size_t i = 0; i < plain.size(); i += PixFmt::pix_width) {
            const auto at = std::ptrdiff_t(i), end = std::ptrdiff_t(i + PixFmt::pix_width);
            ++compared;
            if (!std::equal(direct.begin() + at, direct.begin() + end, before.begin() + at) && !translucent)
                ++changed;
            if (!std::equal(direct.begin() + at, direct.begin() + end, plain.begin() + at))
                ++differing;
        }
    }
    return {compared, changed, differing};
}

TEST(ShadingSpans, LaneBlendEqualsTheGeneratedSpans)
{
    struct Case {
        const char* name;
        std::tuple<std::size_t, std::size_t, std::size_t> (*run)(unsigned);
    };
    const Case cases[] = {{"gray", LaneBlendDifferences<AGG::pixfmt_alpha_blend_gray>},
                          {"RGB", LaneBlendDifferences<AGG::pixfmt_alpha_blend_rgb>}};
    unsigned seed = 6810;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [compared, changed, differing] = c.run(seed++);
        EXPECT_GT(compared, 6000000u);
        // The opaque triangles' spans painted many pixels directly.
        EXPECT_GT(changed, 100000u);
        EXPECT_EQ(differing, 0u);
    }
}

// Keeps every cell of the scanlines it is given, by row.
struct AreaCells {
    std::map<int, std::map<int, int>> covers; // y, x, cover
    void prepare() {}
    void render(const agg::scanline_u8& sl)
    {
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n; --n, ++span) {
            for (int i = 0; i < std::abs(int(span->len)); ++i)
                covers[sl.y()][span->x + i] = span->covers[span->len < 0 ? 0 : i];
        }
    }
};

// Areas of long runs of one cover (whole rows, a wide frame, interiors)
// and partial edges: the stored rows give back every cover of the area's
// scanlines, asked a pixel at a time and a whole row at a time, and
// nothing outside.
TEST(AreaRows, StoredRowsGiveTheAreasCovers)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<double, double>>> contours;
        bool evenOdd;
    };
    const Case cases[] = {
        {"page", {{{0, 0}, {3000, 0}, {3000, 40}, {0, 40}}}, false},
        {"frame", {{{10.5, 3.25}, {2990.75, 3.25}, {2990.75, 60.5}, {10.5, 60.5}}, {{100, 20}, {2000, 20}, {2000, 30}, {100, 30}}}, true},
        {"turned", {{{50.3, 2.6}, {296.7, 38.1}, {188.2, 191.4}, {6.1, 97.9}}, {{140.5, 60.25}, {160.75, 85.5}, {95.2, 110.1}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rasterizer area;
        area.filling_rule(c.evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
        for (const auto& contour : c.contours)
            for (std::size_t i = 0; i < contour.size(); ++i)
                i == 0 ? area.move_to_d(contour[i].first, contour[i].second)
                       : area.line_to_d(contour[i].first, contour[i].second);
        AreaRows rows;
        AreaCells want;
        agg::scanline_u8 sl;
        agg::render_scanlines(area, sl, rows);
        agg::render_scanlines(area, sl, want);
        std::size_t compared = 0, full = 0, differing = 0;
        for (int y = rows.MinY() - 1; y <= rows.MaxY() + 1; ++y) {
            const auto row = want.covers.find(y);
            std::map<int, int> whole;
            rows.Overlap(y, -10, 3100, [&](int x, int len, const std::uint8_t* covers) {
                for (int i = 0; i < len; ++i)
                    whole[x + i] = covers[i];
            });
            const std::map<int, int> none;
            differing += whole != (row == want.covers.end() ? none : row->second);
            for (int x = -2; x < 3002; ++x) {
                int got = 0;
                rows.Overlap(y, x, 1, [&](int, int, const std::uint8_t* covers) { got = covers[0]; });
                int expected = 0;
                if (row != want.covers.end()) {
                    const auto cell = row->second.find(x);
                    expected = cell == row->second.end() ? 0 : cell->second;
                }
                differing += got != expected;
                compared += expected != 0;
                full += expected == 255;
            }
        }
        EXPECT_GT(compared, 10000u);
        EXPECT_GT(full, 5000u);
        EXPECT_EQ(differing, 0u);
    }
}

// Seeded Gouraud triangles, some far larger than the area and some off
// it, over an area with partial edges and a hole, painted run by run and
// through the joined scanline the AGG renderer takes: the same bytes.
template <class PixFmt, class Generator> std::pair<std::size_t, std::size_t> RunDifferences(unsigned seed)
{
    using Color = typename PixFmt::color_type;
    using Base = agg::renderer_base<PixFmt>;
    Rasterizer area;
    area.filling_rule(agg::fill_even_odd);
    const double outline[][2] = {{3.3, 2.6}, {116.7, 8.1}, {108.2, 111.4}, {6.1, 117.9}};
    for (int i = 0; i < 4; ++i)
        i == 0 ? area.move_to_d(outline[i][0], outline[i][1]) : area.line_to_d(outline[i][0], outline[i][1]);
    const double hole[][2] = {{40.5, 30.25}, {70.75, 45.5}, {35.2, 80.1}};
    for (int i = 0; i < 3; ++i)
        i == 0 ? area.move_to_d(hole[i][0], hole[i][1]) : area.line_to_d(hole[i][0], hole[i][1]);
    AreaRows rows;
    agg::scanline_u8 sweep;
    agg::render_scanlines(area, sweep, rows);

    constexpr int side = 120;
    std::vector<std::uint8_t> joined(std::size_t(side) * side * PixFmt::pix_width, 0x5A), runs = joined;
    const std::vector<std::uint8_t> blank = joined;
    agg::rendering_buffer joinedBuffer(joined.data(), side, side, side * PixFmt::pix_width);
    agg::rendering_buffer runsBuffer(runs.data(), side, side, side * PixFmt::pix_width);
    PixFmt joinedFormat(joinedBuffer), runsFormat(runsBuffer);
    Base joinedBase(joinedFormat), runsBase(runsFormat);
    agg::span_allocator<Color> alloc;
    agg::scanline_u8 sl, out;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> small(-10, 130), large(-400, 500);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int t = 0; t < 400; ++t) {
        std::uniform_real_distribution<double>& at = t % 10 == 0 ? large : small;
        double p[6];
        for (double& v : p)
            v = at(random);
        Color c[3];
        for (Color& color : c) {
            std::uint8_t channels[4];
            for (std::uint8_t& b : channels)
                b = std::uint8_t(byte(random));
            color = AGG::ColorChannels<Color>::Make(channels, 255);
        }
        Generator gen;
        gen.colors(c[0], c[1], c[2]);
        gen.triangle(p[0], p[1], p[2], p[3], p[4], p[5], 1.0);
        Rasterizer ras;
        ras.clip_box(0, 0, side, side);
        ras.add_path(gen);
        if (!ras.rewind_scanlines())
            continue;
        agg::renderer_scanline_aa<Base, agg::span_allocator<Color>, Generator> ren(joinedBase, alloc, gen);
        ren.prepare();
        sl.reset(ras.min_x(), ras.max_x());
        out.reset(ras.min_x(), ras.max_x());
        while (ras.sweep_scanline(sl))
            rows.RenderIntersected(sl, out, ren);
        ras.reset();
        ras.add_path(gen);
        if (!ras.rewind_scanlines()) {
            ADD_FAILURE() << "the second sweep found no cells";
            continue;
        }
        MeshDetail::PaintRuns(ras, sl, rows, gen, runsBase, alloc);
    }
    std::size_t painted = 0, differing = 0;
    for (std::size_t i = 0; i < joined.size(); i += PixFmt::pix_width) {
        const auto at = std::ptrdiff_t(i), end = std::ptrdiff_t(i + PixFmt::pix_width);
        painted += std::equal(joined.begin() + at, joined.begin() + end, blank.begin() + at) ? 0 : 1;
        differing += std::equal(joined.begin() + at, joined.begin() + end, runs.begin() + at) ? 0 : 1;
    }
    return {painted, differing};
}

TEST(ShadingSpans, TriangleRunsEqualTheJoinedScanline)
{
    struct Case {
        const char* name;
        std::pair<std::size_t, std::size_t> (*run)(unsigned);
    };
    const Case cases[] = {
        {"gray", RunDifferences<AGG::pixfmt_alpha_blend_gray, AGG::span_gouraud_lanes<AGG::gray8>>},
        {"RGB with alpha", RunDifferences<AGG::pixfmt_alpha_blend_rgba, AGG::span_gouraud_lanes<AGG::rgba8>>},
        {"CMYK", RunDifferences<AGG::pixfmt_alpha_blend_cmyk, AGG::span_gouraud_cmyka>}};
    unsigned seed = 4610;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [painted, differing] = c.run(seed++);
        // Nearly all of the area's 11,000 pixels were painted over.
        EXPECT_GT(painted, 9000u);
        EXPECT_EQ(differing, 0u);
    }
}


// Seeded closed outlines of three to nine points, from under a pixel to
// past the grid, with points on cell edges, shared coordinates and
// repeats: the grid's covers are those of AGG's sweep under the non-zero
// rule, pixel for pixel, and the grid is left cleared for the next one.
TEST(CellGrid, CoversAreAggsSweep)
{
    std::mt19937 random(6517);
    std::uniform_int_distribution<int> place(-400000, 400000), kind(0, 6), points(3, 9);
    const int sides[] = {1, 100, 255, 256, 700, 2000, 4000, 9000, 20000};
    CellGrid grid;
    std::size_t outlines = 0, pixels = 0, partial = 0, skipped = 0;
    for (int t = 0; t < 20000; ++t) {
        const int side = sides[t % 9];
        std::uniform_int_distribution<int> offset(0, side);
        const int ox = place(random), oy = place(random), n = points(random);
        int x[9], y[9];
        for (int i = 0; i < n; ++i) {
            x[i] = ox + offset(random);
            y[i] = oy + offset(random);
            Testing::NudgePoint(kind(random), x, y, i);
        }
        const auto [xl, xh] = std::minmax_element(x, x + n);
        const auto [yl, yh] = std::minmax_element(y, y + n);
        if (!grid.Reset(*xl, *yl, *xh, *yh)) {
            ++skipped;
            continue;
        }
        Rasterizer ras;
        for (int i = 0; i < n; ++i) {
            const int j = i + 1 == n ? 0 : i + 1;
            grid.Line(x[i], y[i], x[j], y[j]);
            // Exact in doubles: the rasterizer rounds them back to these.
            i == 0 ? ras.move_to_d(x[i] / 256.0, y[i] / 256.0) : ras.line_to_d(x[i] / 256.0, y[i] / 256.0);
        }
        using Pixel = std::tuple<int, int, int>;
        std::vector<Pixel> ours, theirs;
        grid.Sweep([&](int row, int at, unsigned len, const std::uint8_t* covers) {
            for (unsigned i = 0; i < len; ++i)
                ours.emplace_back(row, at + int(i), covers[i]);
        });
        if (ras.rewind_scanlines()) {
            agg::scanline_u8 sl;
            sl.reset(ras.min_x(), ras.max_x());
            while (ras.sweep_scanline(sl)) {
                auto span = sl.begin();
                for (unsigned k = sl.num_spans(); k; --k, ++span)
                    for (int i = 0; i < span->len; ++i)
                        theirs.emplace_back(sl.y(), span->x + i, span->covers[i]);
            }
        }
        ASSERT_EQ(ours, theirs) << "outline " << t;
        ++outlines;
        pixels += ours.size();
        for (const Pixel& p : ours)
            partial += std::get<2>(p) != 255;
    }
    // Many outlines fitted and many did not; their pixels were compared,
    // edges and insides.
    EXPECT_GT(outlines, 12000u);
    EXPECT_GT(skipped, 250u);
    EXPECT_GT(pixels, 500000u);
    EXPECT_GT(partial, 100000u);
    EXPECT_GT(pixels - partial, 100000u);
}

// Seeded Gouraud triangles from under a pixel to larger than the grid,
// inside the clip box and across it, over an area with partial edges and a
// hole: painted through the grid where it takes them (and the rasterizer
// where it does not), the same bytes as all through the rasterizer.
template <class PixFmt, class Generator> std::pair<std::size_t, std::size_t> SmallDifferences(unsigned seed)
{
    using Color = typename PixFmt::color_type;
    using Base = agg::renderer_base<PixFmt>;
    Rasterizer area;
    area.filling_rule(agg::fill_even_odd);
    const double outline[][2] = {{3.3, 2.6}, {196.7, 8.1}, {188.2, 191.4}, {6.1, 197.9}};
    for (int i = 0; i < 4; ++i)
        i == 0 ? area.move_to_d(outline[i][0], outline[i][1]) : area.line_to_d(outline[i][0], outline[i][1]);
    const double hole[][2] = {{60.5, 50.25}, {120.75, 75.5}, {55.2, 140.1}};
    for (int i = 0; i < 3; ++i)
        i == 0 ? area.move_to_d(hole[i][0], hole[i][1]) : area.line_to_d(hole[i][0], hole[i][1]);
    // A slot whose rows end halfway and a quarter down a pixel: long runs
    // of one partial cover.
    const double slot[][2] = {{20, 160.5}, {150, 160.5}, {150, 170.25}, {20, 170.25}};
    for (int i = 0; i < 4; ++i)
        i == 0 ? area.move_to_d(slot[i][0], slot[i][1]) : area.line_to_d(slot[i][0], slot[i][1]);
    AreaRows rows;
    agg::scanline_u8 sweep;
    agg::render_scanlines(area, sweep, rows);

    constexpr int side = 200;
    const double clip[4] = {0, 0, 170.5, 183.25};
    std::vector<std::uint8_t> plain(std::size_t(side) * side * PixFmt::pix_width, 0x5A), fast = plain;
    const std::vector<std::uint8_t> blank = plain;
    agg::rendering_buffer plainBuffer(plain.data(), side, side, side * PixFmt::pix_width);
    agg::rendering_buffer fastBuffer(fast.data(), side, side, side * PixFmt::pix_width);
    PixFmt plainFormat(plainBuffer), fastFormat(fastBuffer);
    Base plainBase(plainFormat), fastBase(fastFormat);
    agg::span_allocator<Color> alloc;
    agg::scanline_u8 sl;
    CellGrid grid;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> position(-20, 220);
    std::uniform_int_distribution<int> byte(0, 255), size(0, 5);
    const double sizes[] = {0.3, 2, 6, 15, 40, 300};
    std::size_t gridded = 0;
    for (int t = 0; t < 3000; ++t) {
        const double cx = position(random), cy = position(random), d = sizes[size(random)];
        std::uniform_real_distribution<double> offset(-d, d);
        double p[6];
        for (int i = 0; i < 3; ++i) {
            p[2 * i] = cx + offset(random);
            p[2 * i + 1] = cy + offset(random);
        }
        // Vertices on whole and half pixels now and then.
        if (t % 7 == 0)
            for (double& v : p)
                v = std::round(v * 2) / 2;
        Color c[3];
        for (Color& color : c) {
            std::uint8_t channels[4];
            for (std::uint8_t& b : channels)
                b = std::uint8_t(byte(random));
            color = AGG::ColorChannels<Color>::Make(channels, 255);
        }
        Generator gen;
        gen.colors(c[0], c[1], c[2]);
        gen.triangle(p[0], p[1], p[2], p[3], p[4], p[5], 1.0);
        Rasterizer ras;
        ras.clip_box(clip[0], clip[1], clip[2], clip[3]);
        ras.add_path(gen);
        if (ras.rewind_scanlines())
            MeshDetail::PaintRuns(ras, sl, rows, gen, plainBase, alloc);
        if (MeshDetail::PaintSmall(grid, gen, clip, rows, fastBase, alloc)) {
            ++gridded;
            continue;
        }
        ras.reset();
        ras.add_path(gen);
        if (ras.rewind_scanlines())
            MeshDetail::PaintRuns(ras, sl, rows, gen, fastBase, alloc);
    }
    std::size_t painted = 0, differing = 0;
    for (std::size_t i = 0; i < plain.size(); i += PixFmt::pix_width) {
        const auto at = std::ptrdiff_t(i), end = std::ptrdiff_t(i + PixFmt::pix_width);
        painted += std::equal(plain.begin() + at, plain.begin() + end, blank.begin() + at) ? 0 : 1;
        differing += std::equal(plain.begin() + at, plain.begin() + end, fast.begin() + at) ? 0 : 1;
    }
    // Most triangles went through the grid, and some did not.
    EXPECT_GT(gridded, 1000u);
    EXPECT_LT(gridded, 2900u);
    return {painted, differing};
}

TEST(ShadingSpans, SmallTrianglesPaintWhatTheRasterizerPaints)
{
    struct Case {
        const char* name;
        std::pair<std::size_t, std::size_t> (*run)(unsigned);
    };
    const Case cases[] = {
        {"gray", SmallDifferences<AGG::pixfmt_alpha_blend_gray, AGG::span_gouraud_lanes<AGG::gray8>>},
        {"RGB with alpha", SmallDifferences<AGG::pixfmt_alpha_blend_rgba, AGG::span_gouraud_lanes<AGG::rgba8>>},
        {"CMYK", SmallDifferences<AGG::pixfmt_alpha_blend_cmyk, AGG::span_gouraud_cmyka>}};
    unsigned seed = 6530;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [painted, differing] = c.run(seed++);
        // Most of the area's 34,000 pixels were painted over.
        EXPECT_GT(painted, 20000u);
        EXPECT_EQ(differing, 0u);
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
