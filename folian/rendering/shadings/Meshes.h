#pragma once

#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "folian/adp/graphics/Shading.h"
#include "folian/rendering/Raster.h"
#include "folian/rendering/shadings/AreaRows.h"
#include "folian/rendering/shadings/CellMask.h"
#include "folian/rendering/shadings/CellGrid.h"
#include "folian/rendering/shadings/ColorTable.h"
#include "folian/rendering/shadings/GouraudCmyka.h"
#include "folian/rendering/shadings/GouraudLanes.h"
#include "folian/rendering/shadings/Patches.h"

// The four mesh types: the packed records read only inside the data,
// points mapped to device space, colours converted in batches, triangles
// through the Gouraud generators and patches through FillPatch, all
// inside the stored rows of the area.
namespace Zorvane::Folian::DAL::Rendering {

// What one mesh is drawn with.
struct MeshContext {
    const ADP::Shading& shading;
    ColorSpacePtr space;
    ShadingFunctions functions;
    Functions& evaluator;
    Colors& colors;
    std::int32_t kind;
    agg::trans_affine ctm;
    const AreaRows& rows;
    // The device box the triangle and piece rasterizers clip to.
    double clipBox[4];
    // The patch threshold in percent of the patch's corner area.
    double threshold;
};

// The packed fields of the data, never read past its end.
class MeshReader {
public:
    MeshReader(const ADP::Shading& s) : MeshReader(s.data, s.Decode) {}
    MeshReader(const std::string& data, const std::vector<double>& decode)
        : data_(reinterpret_cast<const unsigned char*>(data.data())), bytes_(std::int64_t(data.size())),
          bits_(bytes_ * 8)
    {
        for (std::size_t i = 0; i + 1 < decode.size(); i += 2)
            decode_.push_back({decode[i], decode[i + 1] - decode[i]});
    }
    std::int64_t Bits() const { return bits_; }
    std::uint32_t Raw(std::int64_t from, unsigned width) const
    {
        if (width == 0 || from < 0 || from + width > bits_)
            return 0;
        // Every vertex reads several fields: one big-endian load of the
        // eight bytes from the field's first, where they are all inside.
        const std::int64_t first = from >> 3;
        if (width <= 32 && first + 8 <= bytes_) {
            std::uint64_t word;
            std::memcpy(&word, data_ + first, 8);
            word = __builtin_bswap64(word);
            return std::uint32_t((word << (from & 7)) >> (64 - width));
        }
        return Fields(from, width);
    }
    // The field decoded with Decode pair `pair` ([0 1] when it is missing).
    double Value(std::int64_t from, unsigned width, std::size_t pair) const
    {
        double low = 0, range = 1;
        if (pair < decode_.size()) {
            low = decode_[pair].low;
            range = decode_[pair].range;
        }
        const double max = double((std::uint64_t(1) << width) - 1);
        return low + Raw(from, width) * range / max;
    }

private:
    // The bit-by-byte read of a field (ReadBitField).
    std::uint32_t Fields(std::int64_t from, unsigned width) const;

    struct Pair {
        double low, range;
    };
    const unsigned char* data_;
    std::int64_t bytes_, bits_;
    std::vector<Pair> decode_;
};

namespace MeshDetail {

template <class Color> struct Gouraud;
template <> struct Gouraud<AGG::gray8> {
    using type = AGG::span_gouraud_lanes<AGG::gray8>;
};
template <> struct Gouraud<AGG::rgba8> {
    using type = AGG::span_gouraud_lanes<AGG::rgba8>;
};
template <> struct Gouraud<AGG::cmyka8> {
    using type = AGG::span_gouraud_cmyka;
};

// Far beyond any target, a vertex's sixteenths still fit the generators'
// integers.
inline bool Paintable(double x, double y)
{
    return std::fabs(x) <= 16777216.0 && std::fabs(y) <= 16777216.0;
}

// A decoded vertex: device point and the model's components.
struct Vertex {
    double x = 0, y = 0;
    double c[4] = {0, 0, 0, 0};
};

// The colours of `count` records (one parametric value each when the
// shading has functions, else the components) into the model, m a record.
void ConvertRecords(const MeshContext& mc, const std::vector<double>& inputs, std::size_t count, bool useFunctions,
                    std::vector<double>& out);

// The format a span may be blended into directly: the target itself, or
// the one under CellMasked outside tiling cells (null inside).
template <class PixFmt> PixFmt* DirectTarget(PixFmt& format) { return &format; }
template <class PixFmt, class Adaptor> PixFmt* DirectTarget(CellMasked<PixFmt, Adaptor>& masked)
{
    return masked.Direct();
}

// Gray and RGB targets: one byte a channel, no alpha byte.
template <class Format, class = void> struct BlendsLanes : std::false_type {};
template <class Format>
struct BlendsLanes<Format, std::void_t<typename Format::blender_type>>
    : std::bool_constant<std::is_same_v<typename Format::blender_type, AGG::blender_gray> ||
                         std::is_same_v<typename Format::blender_type, AGG::blender_rgb>> {};

#if defined(__SSE2__)
// The low `width` bytes of a pixel word (1 or 3) into the target.
template <int width> inline void Store(std::uint8_t* q, std::uint32_t bytes)
{
    q[0] = std::uint8_t(bytes);
    if constexpr (width == 3) {
        q[1] = std::uint8_t(bytes >> 8);
        q[2] = std::uint8_t(bytes >> 16);
    }
}

// An opaque triangle's pixels from the generator's lanes straight into a
// gray or RGB target, without the span of colours: the format's copy at
// cover 255 and, below it, its blend p + w (s - p) / 256 as
// (p (256 - w) + s w) / 256, the channels' pairs in one multiply-add.
template <class Format, class Generator>
void BlendLanes(Format& format, Generator& gen, int x, int y, unsigned len, const std::uint8_t* covers)
{
    constexpr int width = Format::pix_width;
    static_assert(width == 1 || width == 3, "gray or RGB");
    std::uint8_t* const p = format.pix_ptr(x, y);
    // Captured by value: the pixels' byte stores could alias a reference.
    gen.walk(x, y, len, [p, covers](std::uint32_t bytes, unsigned n) {
        const unsigned w = covers[n];
        std::uint8_t* q = p + std::ptrdiff_t(n) * width;
        if (w == 255) {
            Store<width>(q, bytes);
            return;
        }
        if (w == 0)
            return;
        const std::uint32_t pixel = width == 1 ? q[0] : std::uint32_t(q[0]) | std::uint32_t(q[1]) << 8 | std::uint32_t(q[2]) << 16;
        const __m128i pairs = _mm_unpacklo_epi8(
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixel)), _mm_cvtsi32_si128(int(bytes))), _mm_setzero_si128());
        const __m128i weights = _mm_set1_epi32(int((w << 16) | (256 - w)));
        __m128i r = _mm_srli_epi32(_mm_madd_epi16(pairs, weights), 8);
        r = _mm_packs_epi32(r, r);
        r = _mm_packus_epi16(r, r);
        Store<width>(q, std::uint32_t(_mm_cvtsi128_si32(r)));
    });
}
#endif

// One span of a triangle at the base: blended from the generator's lanes
// where the target allows, else generated into colours and blended by the
// base, whose clipping the direct path repeats.
template <class Base, class Generator>
void PaintSpan(Base& base, Generator& gen, agg::span_allocator<typename Base::color_type>& alloc, int x, int y,
               unsigned len, const std::uint8_t* covers)
{
#if defined(__SSE2__)
    using Format = std::remove_pointer_t<decltype(DirectTarget(base.ren()))>;
    if constexpr (Generator::lanes <= 4 && BlendsLanes<Format>::value) {
        if (Format* format = DirectTarget(base.ren()); format && gen.opaque()) {
            if (y > base.ymax() || y < base.ymin())
                return;
            int n = int(len);
            if (x < base.xmin()) {
                const int d = base.xmin() - x;
                n -= d;
                if (n <= 0)
                    return;
                covers += d;
                x = base.xmin();
            }
            if (x + n > base.xmax()) {
                n = base.xmax() - x + 1;
                if (n <= 0)
                    return;
            }
            BlendLanes(*format, gen, x, y, unsigned(n), covers);
            return;
        }
    }
#endif
    typename Base::color_type* colors = alloc.allocate(len);
    gen.generate(colors, x, y, len);
    base.blend_color_hspan(x, y, int(len), colors, covers, *covers);
}

// One Gouraud triangle (its outline already in `ras`) through the area's
// rows: each run of products is generated and blended as it comes. A
// pixel's colour depends on its x only, not on where its span starts, so
// the runs need not be joined into one scanline first.
template <class Base, class Generator>
void PaintRuns(Rasterizer& ras, agg::scanline_u8& sl, const AreaRows& rows, Generator& gen, Base& base,
               agg::span_allocator<typename Base::color_type>& alloc)
{
    gen.prepare();
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl))
        rows.IntersectRuns(sl, [&](int x, int y, unsigned len, const std::uint8_t* covers) {
            PaintSpan(base, gen, alloc, x, y, len, covers);
        });
}

// A triangle whose dilated outline lies inside the clip box and a few
// pixels across: the rasterizer would add the same six lines unclipped, so
// the grid's cells and covers are its own. False, with nothing painted,
// for any other triangle.
template <class Base, class Generator>
bool PaintSmall(CellGrid& grid, Generator& gen, const double* box, const AreaRows& rows, Base& base,
                agg::span_allocator<typename Base::color_type>& alloc)
{
    constexpr double kScale = agg::poly_subpixel_scale;
    int ix[6], iy[6], n = 0;
    double x = 0, y = 0;
    gen.rewind(0);
    for (unsigned command; !agg::is_stop(command = gen.vertex(&x, &y)); ++n) {
        if (n == 6 || !(x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3]))
            return false;
        ix[n] = agg::iround(x * kScale);
        iy[n] = agg::iround(y * kScale);
    }
    if (n != 6)
        return false;
    int xl = ix[0], xh = ix[0], yl = iy[0], yh = iy[0];
    for (int i = 1; i < 6; ++i) {
        xl = std::min(xl, ix[i]);
        xh = std::max(xh, ix[i]);
        yl = std::min(yl, iy[i]);
        yh = std::max(yh, iy[i]);
    }
    if (!grid.Reset(xl, yl, xh, yh))
        return false;
    for (int i = 0; i < 6; ++i) {
        const int j = i == 5 ? 0 : i + 1;
        grid.Line(ix[i], iy[i], ix[j], iy[j]);
    }
    gen.prepare();
    const auto paint = [&](int px, int py, unsigned count, const std::uint8_t* c) {
        PaintSpan(base, gen, alloc, px, py, count, c);
    };
    grid.Sweep([&](int row, int at, unsigned len, const std::uint8_t* covers) {
        if (!rows.Full(row, at, int(len))) {
            rows.IntersectRun(row, at, len, covers, false, paint);
            return;
        }
        // Under a full row the product of cover c is c - 1, but 0 and
        // 255 stay (255 x 255 rounds up).
        std::uint8_t products[CellGrid::kMaxWidth + 16];
        unsigned i = 0;
#if defined(__SSE2__)
        const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128(), full = _mm_set1_epi8(char(255));
        for (; i < len; i += 16) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(covers + i));
            const __m128i keep = _mm_or_si128(_mm_cmpeq_epi8(c, zero), _mm_cmpeq_epi8(c, full));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(products + i), _mm_sub_epi8(c, _mm_andnot_si128(keep, one)));
        }
#else
        for (; i < len; ++i)
            products[i] = std::uint8_t(covers[i] == 255 || covers[i] == 0 ? covers[i] : covers[i] - 1);
#endif
        paint(at, row, len, products);
    });
    return true;
}

template <class Base> class TrianglePainter {
public:
    using Color = typename Base::color_type;
    TrianglePainter(Base& base, const MeshContext& mc) : base_(base), mc_(mc)
    {
        ras_.clip_box(mc.clipBox[0], mc.clipBox[1], mc.clipBox[2], mc.clipBox[3]);
    }
    void Paint(const Vertex& a, const Vertex& b, const Vertex& c)
    {
        if (!Paintable(a.x, a.y) || !Paintable(b.x, b.y) || !Paintable(c.x, c.y))
            return;
        const Color* none = nullptr;
        typename Gouraud<Color>::type gen;
        gen.colors(OpaqueColor(none, a.c), OpaqueColor(none, b.c), OpaqueColor(none, c.c));
        gen.triangle(a.x, a.y, b.x, b.y, c.x, c.y, 1.0);
        if (PaintSmall(grid_, gen, mc_.clipBox, mc_.rows, base_, alloc_))
            return;
        ras_.reset();
        ras_.add_path(gen);
        if (!ras_.rewind_scanlines())
            return;
        PaintRuns(ras_, sl_, mc_.rows, gen, base_, alloc_);
    }

private:
    Base& base_;
    const MeshContext& mc_;
    CellGrid grid_;
    Rasterizer ras_;
    agg::span_allocator<Color> alloc_;
    // Kept across triangles: a scanline allocates its arrays on reset.
    agg::scanline_u8 sl_;
};

constexpr std::size_t kBatch = 4096;

} // namespace MeshDetail

// Types 4 and 5.
template <class Base> void DrawTriangleMesh(const MeshContext& mc, Base& base);
// Types 6 and 7.
template <class Base> void DrawPatchMesh(const MeshContext& mc, Base& base);

} // namespace Zorvane::Folian::DAL::Rendering

#include "folian/rendering/shadings/MeshesImpl.h"
