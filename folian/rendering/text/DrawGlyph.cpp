#include <agg_span_allocator.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "folian/ErrorCodes.h"
#include "folian/rendering/Raster.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/images/DrawPictures.h"
#include "folian/rendering/images/SpanGenerators.h"
#include "folian/rendering/text/FontEngine.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

using namespace Zorvane::Folian::AGG;

// The glyph's coverage in one colour, sampled nearest: the colours the
// bitmap generators give for the coloured bitmap (every pixel the fill
// colour with the coverage as alpha) without building that bitmap. Outside
// it the transparent background.
template <class Color> class GlyphSpans {
public:
    using color_type = Color;
    GlyphSpans(const FontEngine::Bitmap& bitmap, const Color& fill, const Color& outside, Interpolator& interpolator)
        : bitmap_(&bitmap), fill_(fill), outside_(outside), interpolator_(&interpolator)
    {
    }
    void prepare() {}
    void generate(Color* span, int x, int y, unsigned len)
    {
        interpolator_->begin(x + 0.5, y + 0.5, len);
        const int w = int(bitmap_->width), h = int(bitmap_->height);
        const std::uint8_t* coverage = bitmap_->coverage.data();
        do {
            int bx, by;
            interpolator_->coordinates(&bx, &by);
            bx >>= agg::image_subpixel_shift;
            by >>= agg::image_subpixel_shift;
            if (bx >= 0 && by >= 0 && bx < w && by < h) {
                *span = fill_;
                span->a = coverage[std::size_t(by) * std::size_t(w) + std::size_t(bx)];
            } else {
                *span = outside_;
            }
            ++span;
            ++*interpolator_;
        } while (--len);
    }

private:
    const FontEngine::Bitmap* bitmap_;
    Color fill_, outside_;
    Interpolator* interpolator_;
};

// The fill colour of a glyph bitmap: each component x 255, truncated.
std::uint8_t Truncated(double v) { return std::uint8_t(std::fmin(std::fmax(v, 0.0), 1.0) * 255); }
gray8 GlyphColor(const gray8*, const double* c) { return gray8(Truncated(c[0]), 255); }
rgba8 GlyphColor(const rgba8*, const double* c) { return rgba8(Truncated(c[0]), Truncated(c[1]), Truncated(c[2]), 255); }
cmyka8 GlyphColor(const cmyka8*, const double* c)
{
    return cmyka8(Truncated(c[0]), Truncated(c[1]), Truncated(c[2]), Truncated(c[3]), 255);
}

// What the glyph pipeline gives without a mask in between, in one pass:
// each pixel's weight, the coverage (alpha) under the shape's cover (scaled
// as a rectangular clip's intersection scales it when `clipScaled`), blended
// in the opaque colour, whose weight is the cover itself. One device row:
// `len` pixels from x with the shape's covers.
template <class Base, class Color>
void BlitRow(Base& base, const FontEngine::Bitmap& bitmap, Interpolator& interpolator, const Color& color,
             bool clipScaled, int x, int y, unsigned len, const std::uint8_t* covers)
{
    thread_local std::vector<std::uint8_t> weights;
    const int w = int(bitmap.width), h = int(bitmap.height);
    const std::uint8_t* coverage = bitmap.coverage.data();
    if (weights.size() < len)
        weights.resize(len);
    const auto weigh = [&](unsigned i, int bx, int by) {
        const unsigned a = bx >= 0 && by >= 0 && bx < w && by < h
                               ? coverage[std::size_t(by) * std::size_t(w) + std::size_t(bx)]
                               : 0;
        unsigned cover = covers[i];
        if (clipScaled && cover != 255)
            cover = (cover * 255) >> 8;
        weights[i] = std::uint8_t(a ? BlendMath::Weight(a, cover) : 0);
    };
    // The interpolator's two ends, computed as it computes them:
    // when they lie one whole sample a pixel apart on one row, its
    // steps are exactly that sample, so the columns simply count.
    const double sx = x + 0.5, sy = y + 0.5;
    double x1 = sx, y1 = sy, x2 = sx + len, y2 = sy;
    interpolator.transformer().transform(&x1, &y1);
    interpolator.transformer().transform(&x2, &y2);
    const int ix1 = agg::iround(x1 * double(agg::image_subpixel_scale)), iy1 = agg::iround(y1 * double(agg::image_subpixel_scale));
    const int ix2 = agg::iround(x2 * double(agg::image_subpixel_scale)), iy2 = agg::iround(y2 * double(agg::image_subpixel_scale));
    const long long run = (long long)(ix2) - ix1, whole = (long long)(len) * agg::image_subpixel_scale;
    if (iy1 == iy2 && (run == whole || run == -whole)) {
        const int step = run > 0 ? 1 : -1, by = iy1 >> agg::image_subpixel_shift;
        const int bx0 = ix1 >> agg::image_subpixel_shift;
        if (by < 0 || by >= h)
            return; // a row outside the bitmap: every weight is 0
        if (step == 1) {
            // Where the cover is 255 the weight is the coverage
            // itself: that run is the bitmap's row as it is.
            unsigned i0 = 0, i1 = len;
            while (i0 < len && covers[i0] != 255)
                ++i0;
            while (i1 > i0 && covers[i1 - 1] != 255)
                --i1;
            i0 = unsigned(std::max<long long>(i0, -(long long)bx0));
            i1 = unsigned(std::max<long long>(i0, std::min<long long>(i1, (long long)w - bx0)));
            bool full = true;
            for (unsigned i = i0; i < i1 && full; ++i)
                full = covers[i] == 255;
            if (full && i1 > i0) {
                for (unsigned i = 0; i < i0; ++i)
                    weigh(i, bx0 + int(i), by);
                for (unsigned i = i1; i < len; ++i)
                    weigh(i, bx0 + int(i), by);
                if (i0 > 0)
                    base.blend_solid_hspan(x, y, i0, color, weights.data());
                base.blend_solid_hspan(x + int(i0), y, i1 - i0, color,
                                       coverage + std::size_t(by) * std::size_t(w) + std::size_t(bx0 + int(i0)));
                if (i1 < len)
                    base.blend_solid_hspan(x + int(i1), y, len - i1, color, weights.data() + i1);
                return;
            }
        }
        int bx = bx0;
        for (unsigned i = 0; i < len; ++i, bx += step)
            weigh(i, bx, by);
    } else {
        interpolator.begin(sx, sy, len);
        for (unsigned i = 0; i < len; ++i, ++interpolator) {
            int bx, by;
            interpolator.coordinates(&bx, &by);
            weigh(i, bx >> agg::image_subpixel_shift, by >> agg::image_subpixel_shift);
        }
    }
    base.blend_solid_hspan(x, y, len, color, weights.data());
}

// The shape from the rasterizer.
template <class Base, class Color>
void Blit(Rasterizer& shape, agg::scanline_u8& scanline, Base& base, const FontEngine::Bitmap& bitmap,
          Interpolator& interpolator, Color color, bool clipScaled)
{
    if (!shape.rewind_scanlines())
        return;
    color.a = 255;
    scanline.reset(shape.min_x(), shape.max_x());
    while (shape.sweep_scanline(scanline)) {
        auto span = scanline.begin();
        for (unsigned n = scanline.num_spans(); n > 0; --n, ++span)
            BlitRow(base, bitmap, interpolator, color, clipScaled, span->x, scanline.y(), unsigned(span->len),
                    span->covers);
    }
}

// BlitRow for the rows a rectangle covers whole, which share one row of
// covers and one run of columns: what BlitRow finds from them is found
// once, and each row is one span (the interior its bitmap row as it is).
// Blit answers false for a row BlitRow must draw itself.
template <class Base, class Color> class WholeRows {
public:
    WholeRows(Base& base, const FontEngine::Bitmap& bitmap, Interpolator& interpolator, const Color& color,
              bool clipScaled, int x, unsigned len, const std::uint8_t* covers)
        : base_(base), bitmap_(bitmap), interpolator_(interpolator), color_(color), clipScaled_(clipScaled), x_(x),
          len_(len), covers_(covers)
    {
    }

    bool Blit(int y)
    {
        // The columns as BlitRow computes them on this row; the plan is
        // made on the first row and kept while they stay the same.
        const double sx = x_ + 0.5, sy = y + 0.5;
        double x1 = sx, y1 = sy, x2 = sx + len_, y2 = sy;
        interpolator_.transformer().transform(&x1, &y1);
        interpolator_.transformer().transform(&x2, &y2);
        const int ix1 = agg::iround(x1 * double(agg::image_subpixel_scale)), iy1 = agg::iround(y1 * double(agg::image_subpixel_scale));
        const int ix2 = agg::iround(x2 * double(agg::image_subpixel_scale)), iy2 = agg::iround(y2 * double(agg::image_subpixel_scale));
        if (iy1 != iy2)
            return false;
        if (!planned_) {
            planned_ = true;
            ix1_ = ix1;
            ix2_ = ix2;
            Plan();
        } else if (ix1 != ix1_ || ix2 != ix2_) {
            return false;
        }
        if (!usable_)
            return false;
        const int w = int(bitmap_.width), h = int(bitmap_.height), by = iy1 >> agg::image_subpixel_shift;
        if (by < 0 || by >= h)
            return true; // every weight is 0
        const std::uint8_t* line = bitmap_.coverage.data() + std::size_t(by) * std::size_t(w);
        thread_local std::vector<std::uint8_t> weights;
        if (weights.size() < len_)
            weights.resize(len_);
        for (unsigned i = 0; i < len_; ++i) {
            if (i == i0_ && i1_ > i0_) {
                std::memcpy(weights.data() + i, line + std::ptrdiff_t(bx0_) + i, i1_ - i0_);
                i = i1_ - 1;
                continue;
            }
            const int bx = bx0_ + int(i);
            const unsigned a = bx >= 0 && bx < w ? line[bx] : 0;
            unsigned cover = covers_[i];
            if (clipScaled_ && cover != 255)
                cover = (cover * 255) >> 8;
            weights[i] = std::uint8_t(a ? BlendMath::Weight(a, cover) : 0);
        }
        base_.blend_solid_hspan(x_, y, len_, color_, weights.data());
        return true;
    }

private:
    // BlitRow's run of columns at cover 255 inside the bitmap; usable only
    // where its one-sample steps go right and that run is whole.
    void Plan()
    {
        const long long run = (long long)(ix2_) - ix1_, whole = (long long)(len_) * agg::image_subpixel_scale;
        if (run != whole)
            return;
        const int w = int(bitmap_.width);
        bx0_ = ix1_ >> agg::image_subpixel_shift;
        unsigned i0 = 0, i1 = len_;
        while (i0 < len_ && covers_[i0] != 255)
            ++i0;
        while (i1 > i0 && covers_[i1 - 1] != 255)
            --i1;
        i0 = unsigned(std::max<long long>(i0, -(long long)bx0_));
        i1 = unsigned(std::max<long long>(i0, std::min<long long>(i1, (long long)w - bx0_)));
        for (unsigned i = i0; i < i1; ++i)
            if (covers_[i] != 255)
                return;
        if (i1 <= i0)
            return;
        i0_ = i0;
        i1_ = i1;
        usable_ = true;
    }

    Base& base_;
    const FontEngine::Bitmap& bitmap_;
    Interpolator& interpolator_;
    const Color& color_;
    const bool clipScaled_;
    const int x_;
    const unsigned len_;
    const std::uint8_t* covers_;
    bool planned_ = false, usable_ = false;
    int ix1_ = 0, ix2_ = 0, bx0_ = 0;
    unsigned i0_ = 0, i1_ = 0;
};

#if defined(__SSE2__)
// Eight pixel weights in the lanes of the bytes they weigh: pixel k's
// weight in each of its `Width` bytes, eight bytes a register.
template <int Width> inline void SpreadWeights(__m128i w, __m128i* out)
{
    if constexpr (Width == 1) {
        out[0] = w;
    } else if constexpr (Width == 2) {
        out[0] = _mm_unpacklo_epi16(w, w);
        out[1] = _mm_unpackhi_epi16(w, w);
    } else if constexpr (Width == 3) {
        // w0 w0 w0 w1 w1 w1 w2 w2 | w2 w3 w3 w3 w4 w4 w4 w5 | w5 w5 w6 w6 w6 w7 w7 w7
        const __m128i a = _mm_shuffle_epi32(w, _MM_SHUFFLE(1, 0, 0, 0));
        out[0] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(1, 0, 0, 0)), _MM_SHUFFLE(2, 2, 1, 1));
        const __m128i b = _mm_shuffle_epi32(w, _MM_SHUFFLE(2, 2, 1, 1));
        out[1] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(b, _MM_SHUFFLE(1, 1, 1, 0)), _MM_SHUFFLE(1, 0, 0, 0));
        const __m128i c = _mm_shuffle_epi32(w, _MM_SHUFFLE(3, 3, 3, 2));
        out[2] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(2, 2, 1, 1)), _MM_SHUFFLE(1, 1, 1, 0));
    } else {
        static_assert(Width == 4);
        const __m128i lo = _mm_unpacklo_epi16(w, w), hi = _mm_unpackhi_epi16(w, w);
        out[0] = _mm_unpacklo_epi32(lo, lo);
        out[1] = _mm_unpackhi_epi32(lo, lo);
        out[2] = _mm_unpacklo_epi32(hi, hi);
        out[3] = _mm_unpackhi_epi32(hi, hi);
    }
}

// Eight pixels of one glyph row of `Width` bytes each towards the colour
// whose bytes `c` holds in the same lanes (255 in an alpha byte), as the
// glyph's paint below gives them: the weight coverage x factor / 256 (the
// factor 256 where the cover is 255), then each colour byte p (256 - w) +
// c w over 256, an alpha byte (at `alpha`, lanes set) p + w - (p w + 255) /
// 256, and the colour itself at weight 255 (where the alpha formula gives
// 255 too). Weight 0 leaves every byte as it is under the same formulas, so
// lanes whose factor `keep` clears are written back unchanged.
template <int Width, bool Alpha>
[[gnu::always_inline]] inline void PaintRow8(std::uint8_t* p, const std::uint8_t* coverage, const std::uint16_t* factors, __m128i keep,
                      const __m128i* c, const __m128i* alpha)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero)) == 0xFFFF)
        return;
    const __m128i f = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(factors)), keep);
    __m128i w[Width];
    SpreadWeights<Width>(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), f), 8), w);
    const auto paint = [&](__m128i old, int r) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(old, _mm_sub_epi16(_mm_set1_epi16(256), w[r])),
                                          _mm_mullo_epi16(w[r], c[r]));
        const __m128i copy = _mm_cmpeq_epi16(w[r], _mm_set1_epi16(255));
        __m128i out = _mm_or_si128(_mm_and_si128(copy, c[r]), _mm_andnot_si128(copy, _mm_srli_epi16(sum, 8)));
        if constexpr (Alpha) {
            const __m128i product = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(old, w[r]), _mm_set1_epi16(255)), 8);
            const __m128i blended = _mm_sub_epi16(_mm_add_epi16(old, w[r]), product);
            out = _mm_or_si128(_mm_and_si128(alpha[r], blended), _mm_andnot_si128(alpha[r], out));
        }
        return out;
    };
    // Sixteen bytes (two registers) at a time, the odd last eight alone.
    int r = 0;
    for (; r + 2 <= Width; r += 2) {
        __m128i* q = reinterpret_cast<__m128i*>(p + 8 * r);
        const __m128i bytes = _mm_loadu_si128(q);
        _mm_storeu_si128(q, _mm_packus_epi16(paint(_mm_unpacklo_epi8(bytes, zero), r),
                                             paint(_mm_unpackhi_epi8(bytes, zero), r + 1)));
    }
    if (r < Width) {
        __m128i* q = reinterpret_cast<__m128i*>(p + 8 * r);
        _mm_storel_epi64(q, _mm_packus_epi16(paint(_mm_unpacklo_epi8(_mm_loadl_epi64(q), zero), r), zero));
    }
}
#endif

// BlitBox in one pass where the columns step one bitmap sample a pixel to
// the right (an upright glyph, not mirrored), which holds on every row, since
// without shear a row's columns do not depend on its y. Each pixel's weight is
// what BlitRow gives it, its coverage under the box's cover, painted as the
// plain renderer's blend_solid_hspan paints an opaque colour, clipped as it
// clips. False (nothing drawn) for other steps.
template <class Base, class Color>
bool UprightBox(const int* box, Base& base, const FontEngine::Bitmap& bitmap, Interpolator& interpolator,
                const Color& color, bool clipScaled)
{
    constexpr int width = Base::pixfmt_type::pix_width;
    const int px1 = box[0] >> 8, px2 = (box[2] - 1) >> 8, py1 = box[1] >> 8, py2 = (box[3] - 1) >> 8;
    const unsigned len = unsigned(px2 - px1 + 1);
    // The interpolator's ends on the first row, computed as it computes them.
    const auto ends = [&](int y, int& ix1, int& iy1, int& ix2, int& iy2) {
        double x1 = px1 + 0.5, y1 = y + 0.5, x2 = px1 + 0.5 + len, y2 = y + 0.5;
        interpolator.transformer().transform(&x1, &y1);
        interpolator.transformer().transform(&x2, &y2);
        ix1 = agg::iround(x1 * double(agg::image_subpixel_scale));
        iy1 = agg::iround(y1 * double(agg::image_subpixel_scale));
        ix2 = agg::iround(x2 * double(agg::image_subpixel_scale));
        iy2 = agg::iround(y2 * double(agg::image_subpixel_scale));
    };
    int ix1, iy1, ix2, iy2;
    ends(py1, ix1, iy1, ix2, iy2);
    if (iy1 != iy2 || (long long)(ix2) - ix1 != (long long)(len) * agg::image_subpixel_scale)
        return false;
    const agg::trans_affine& m = interpolator.transformer();
    if (m.shx != 0 || m.shy != 0)
        return false;
    const auto overlap = [](int v1, int v2, int pixel) {
        return std::max(0, std::min(v2, (pixel + 1) << 8) - std::max(v1, pixel << 8));
    };
    const int w = int(bitmap.width), h = int(bitmap.height);
    const int bx0 = ix1 >> agg::image_subpixel_shift;
    // The pixels the clip box keeps whose bitmap column exists.
    const int xa = std::max({px1, base.xmin(), px1 - bx0}), xb = std::min({px2, base.xmax(), px1 - bx0 + w - 1});
    const int ya = std::max(py1, base.ymin()), yb = std::min(py2, base.ymax());
    if (xa > xb)
        return true;
    // The covers of a whole row, and of the first and last rows, which
    // scale them.
    thread_local std::vector<int> across;
    thread_local std::vector<std::uint8_t> whole, part;
    if (across.size() < len) {
        across.resize(len);
        whole.resize(len);
        part.resize(len);
    }
    for (int x = xa; x <= xb; ++x) {
        const std::size_t i = std::size_t(x - px1);
        across[i] = overlap(box[0], box[2], x);
        whole[i] = std::uint8_t(std::min(255, across[i]));
    }
    constexpr int channels = Base::pixfmt_type::channels;
    std::uint8_t s[4] = {0, 0, 0, 0};
    ColorChannels<Color>::Get(color, s);
    // Blender::Paint with the colour held here: p (256 - w) + s w is
    // BlendMath::Channel's p 256 + w s - w p.
    const auto paint = [c = std::array<unsigned, 4>{s[0], s[1], s[2], s[3]}](std::uint8_t* p, unsigned w) {
        if (w == 255) {
#pragma GCC unroll 4
            for (int i = 0; i < channels; ++i)
                p[i] = std::uint8_t(c[std::size_t(i)]);
            if constexpr (width > channels)
                p[channels] = 255;
        } else if (w != 0) {
            const unsigned keep = 256 - w;
#pragma GCC unroll 4
            for (int i = 0; i < channels; ++i)
                p[i] = std::uint8_t((p[i] * keep + c[std::size_t(i)] * w) >> 8);
            if constexpr (width > channels)
                p[channels] = BlendMath::Alpha(p[channels], w);
        }
    };
    const std::uint8_t* coverage = bitmap.coverage.data();
#if defined(__SSE2__)
    // Rows of eight pixels or more, eight at a time (in every format of up
    // to four bytes a pixel); a last group short of eight is the row's last
    // eight with the lanes before it kept.
    if constexpr (width <= 4) {
        const int count = xb - xa + 1, first = xa - px1;
        if (count >= 8) {
            thread_local std::vector<std::uint16_t> factors;
            factors.resize(2 * std::size_t(count));
            std::uint16_t* const wholeFactors = factors.data();
            std::uint16_t* const partFactors = wholeFactors + count;
            const auto factor = [&](std::uint16_t* f, const std::uint8_t* covers) {
                for (int k = 0; k < count; ++k) {
                    unsigned cover = covers[first + k];
                    if (cover != 255 && clipScaled)
                        cover = (cover * 255) >> 8;
                    f[k] = std::uint16_t(covers[first + k] == 255 ? 256 : cover + 1);
                }
            };
            factor(wholeFactors, whole.data());
            alignas(16) std::uint16_t lanes[8];
            for (int k = 0; k < 8; ++k)
                lanes[k] = k >= 8 - count % 8 || count % 8 == 0 ? 0xFFFF : 0;
            const __m128i all = _mm_set1_epi16(-1), tail = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
            // The colour's bytes and the alpha lanes in the lanes of the
            // eight pixels' bytes.
            __m128i colour[width], alpha[width];
            if constexpr (width == 1) {
                colour[0] = _mm_set1_epi16(short(s[0]));
                alpha[0] = _mm_setzero_si128();
            } else {
                // Eight pixels of the colour, 255 in an alpha byte; the
                // alpha bytes' lanes are the format's own.
                static constexpr auto alphaLanes = [] {
                    std::array<std::uint8_t, 8 * width> lanes{};
                    for (int i = 0; i < 8 * width; ++i)
                        lanes[std::size_t(i)] = i % width < channels ? 0 : 0xFF;
                    return lanes;
                }();
                std::uint8_t pixel[width];
                for (int i = 0; i < width; ++i)
                    pixel[i] = i < channels ? s[i] : 255;
                std::uint8_t bytes[8 * width];
                for (int k = 0; k < 8; ++k)
                    std::memcpy(bytes + k * width, pixel, width);
                const __m128i zero = _mm_setzero_si128();
                for (int r = 0; r < width; ++r) {
                    colour[r] = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * r)), zero);
                    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(alphaLanes.data() + 8 * r));
                    alpha[r] = _mm_unpacklo_epi8(a, a);
                }
            }
            for (int y = ya; y <= yb; ++y) {
                // The interpolator's row, as its transform computes it
                // (AGG's expression repeated: the same bits here only while
                // the build contracts no multiply-add, as x86-64's baseline
                // flags do not): without shear the column does not enter it.
                const double ox = px1 + 0.5, oy = y + 0.5;
                const int by = agg::iround((ox * m.shy + oy * m.sy + m.ty) * double(agg::image_subpixel_scale)) >>
                               agg::image_subpixel_shift;
                if (by < 0 || by >= h)
                    continue;
                const int cy = overlap(box[1], box[3], y);
                const std::uint16_t* f = wholeFactors;
                if (cy != 256) {
                    for (int x = xa; x <= xb; ++x)
                        part[std::size_t(x - px1)] =
                            std::uint8_t(std::min(255, (across[std::size_t(x - px1)] * cy) >> 8));
                    factor(partFactors, part.data());
                    f = partFactors;
                }
                const std::uint8_t* a = coverage + std::size_t(by) * std::size_t(w) + std::size_t(bx0 + first);
                std::uint8_t* row = base.ren().pix_ptr(xa, y);
                int k = 0;
                constexpr bool withAlpha = width > channels;
                constexpr int kScalarTail = width == 1 ? 0 : 3;
                for (; k + 8 <= count; k += 8)
                    PaintRow8<width, withAlpha>(row + k * width, a + k, f + k, all, colour, alpha);
                // A few last pixels cost less one by one than a group.
                if (count - k > kScalarTail)
                    PaintRow8<width, withAlpha>(row + (count - 8) * width, a + count - 8, f + count - 8, tail,
                                                colour, alpha);
                else
                    for (std::uint8_t* q = row + k * width; k < count; ++k, q += width)
                        if (a[k] != 0)
                            paint(q, (unsigned(a[k]) * f[k]) >> 8);
            }
            return true;
        }
    }
#endif
    for (int y = ya; y <= yb; ++y) {
        int jx1, jy1, jx2, jy2;
        ends(y, jx1, jy1, jx2, jy2);
        const int by = jy1 >> agg::image_subpixel_shift;
        if (by < 0 || by >= h)
            continue;
        const int cy = overlap(box[1], box[3], y);
        const std::uint8_t* covers = whole.data();
        if (cy != 256) {
            for (int x = xa; x <= xb; ++x)
                part[std::size_t(x - px1)] = std::uint8_t(std::min(255, (across[std::size_t(x - px1)] * cy) >> 8));
            covers = part.data();
        }
        // Pixel px1 + i reads column bx0 + i.
        const std::uint8_t* line = coverage + std::size_t(by) * std::size_t(w);
        std::uint8_t* p = base.ren().pix_ptr(xa, y);
        for (int i = xa - px1; i <= xb - px1; ++i, p += width) {
            const unsigned a = line[bx0 + i];
            if (a == 0)
                continue;
            unsigned cover = covers[i];
            if (cover != 255 && clipScaled)
                cover = (cover * 255) >> 8;
            paint(p, cover == 255 ? a : BlendMath::Weight(a, cover));
        }
    }
    return true;
}

// An axis-aligned rectangle inside the target, in 1/256 pixel (x1, y1, x2,
// y2, as the rasterizer rounds them): the covers the rasterizer gives it,
// min(255, (cx x cy) >> 8) of each pixel's overlaps cx and cy in 1/256,
// without rasterizing it.
template <class Base, class Color>
void BlitBox(const int* box, Base& base, const FontEngine::Bitmap& bitmap, Interpolator& interpolator, Color color,
             bool clipScaled)
{
    color.a = 255;
    const auto overlap = [](int v1, int v2, int pixel) {
        return std::max(0, std::min(v2, (pixel + 1) << 8) - std::max(v1, pixel << 8));
    };
    const int px1 = box[0] >> 8, px2 = (box[2] - 1) >> 8, py1 = box[1] >> 8, py2 = (box[3] - 1) >> 8;
    if (box[0] >= box[2] || box[1] >= box[3])
        return;
    if (UprightBox(box, base, bitmap, interpolator, color, clipScaled))
        return;
    const unsigned len = unsigned(px2 - px1 + 1);
    // A whole row's covers are the overlaps across; the first and last
    // rows scale them.
    thread_local std::vector<std::uint8_t> covers, across;
    if (covers.size() < len) {
        covers.resize(len);
        across.resize(len);
    }
    for (unsigned i = 0; i < len; ++i)
        across[i] = std::uint8_t(std::min(255, overlap(box[0], box[2], px1 + int(i))));
    WholeRows<Base, Color> whole(base, bitmap, interpolator, color, clipScaled, px1, len, across.data());
    for (int y = py1; y <= py2; ++y) {
        const int cy = overlap(box[1], box[3], y);
        if (cy == 256 && whole.Blit(y))
            continue;
        const std::uint8_t* row = across.data();
        if (cy != 256) {
            for (unsigned i = 0; i < len; ++i)
                covers[i] = std::uint8_t(std::min(255, (overlap(box[0], box[2], px1 + int(i)) * cy) >> 8));
            row = covers.data();
        }
        BlitRow(base, bitmap, interpolator, color, clipScaled, px1, y, len, row);
    }
}

template <class FR, class MakeShape>
void Draw(Renderer& r, FR& fr, Rasterizer& shape, const MakeShape& makeShape, const int* box,
          const FontEngine::Bitmap& bitmap, agg::trans_affine& toBitmap, const double* color)
{
    using Color = typename FR::color_type;
    Interpolator interpolator(toBitmap);
    const Color fill = GlyphColor(static_cast<const Color*>(nullptr), color);
    // Outside tiling cells the pattern mask is 255 and its combine leaves
    // every cover as it is, so the plain renderer draws the same; with no
    // clip, or a rectangular one all around the glyph, one pass does, from
    // the rectangle's covers when the glyph is upright at the device's
    // scale.
    if (box && !r.insidePatternCell) {
        const auto inside = [&] {
            const double* c = r.state.clipBox;
            return r.state.clipIsBox && (box[0] >> 8) >= std::ceil(c[0]) && ((box[2] - 1) >> 8) + 1 <= std::floor(c[2]) &&
                   (box[1] >> 8) >= std::ceil(c[1]) && ((box[3] - 1) >> 8) + 1 <= std::floor(c[3]);
        };
        if (r.ignoreColorOperators || !r.state.clipActive)
            return BlitBox(box, fr.plain, bitmap, interpolator, fill, false);
        if (inside())
            return BlitBox(box, fr.plain, bitmap, interpolator, fill, true);
    }
    makeShape();
    if (!r.insidePatternCell) {
        if (r.ignoreColorOperators || !r.state.clipActive)
            return Blit(shape, r.Raster().scanline, fr.plain, bitmap, interpolator, fill, false);
        if (PictureDetail::InsideClipBox(r.state, shape))
            return Blit(shape, r.Raster().scanline, fr.plain, bitmap, interpolator, fill, true);
    }
    GlyphSpans<Color> spans(bitmap, fill, ImageFamily<Color>::background(), interpolator);
    thread_local agg::span_allocator<Color> allocator;
    if (r.insidePatternCell)
        r.DrawGlyphClipped(shape, fr.base, allocator, spans);
    else
        r.DrawGlyphClipped(shape, fr.plain, allocator, spans);
}

} // namespace

namespace Testing {
bool glyphBoxes = true;
} // namespace Testing

void Renderer::DrawGlyph(const FontEngine::Bitmap& bitmap, const double* matrix, const std::vector<double>& color)
{
    if (colorModel != 20 && colorModel != 30 && colorModel != 40)
        Folian::Raise(ERR_INCONSISTENCY, "Zorvane::Folian::DAL::Rendering::Renderer::DrawGlyph", 5560,
                      ToWString(colorModel));
    // B = [1 0 0 -1 left top] x N x CTM: bitmap pixels (y down from the top
    // row) to the device.
    agg::trans_affine toDevice(1, 0, 0, -1, bitmap.left, bitmap.top);
    toDevice.multiply(agg::trans_affine(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]));
    toDevice.multiply(agg::trans_affine(state.ctm[0], state.ctm[1], state.ctm[2], state.ctm[3], state.ctm[4],
                                        state.ctm[5]));
    agg::trans_affine toBitmap = toDevice;
    toBitmap.invert();
    if (!std::isfinite(toBitmap.sx) || !std::isfinite(toBitmap.sy) || !std::isfinite(toBitmap.shx) ||
        !std::isfinite(toBitmap.shy) || !std::isfinite(toBitmap.tx) || !std::isfinite(toBitmap.ty))
        return;

    const double w = bitmap.width, h = bitmap.height;
    double xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
    for (int i = 0; i < 4; ++i)
        toDevice.transform(&xs[i], &ys[i]);
    Rasterizer& shape = raster_->glyphRasterizer;
    const auto makeShape = [&] {
        shape.reset();
        shape.filling_rule(agg::fill_non_zero);
        shape.move_to_d(xs[0], ys[0]);
        for (int i = 1; i < 4; ++i)
            shape.line_to_d(xs[i], ys[i]);
        shape.close_polygon();
    };
    // Upright at the device's scale and inside the device box, the
    // rectangle's covers come without the rasterizer: its corners as the
    // rasterizer rounds them, in 1/256 pixel. The text size over the load
    // size leaves the scale an ulp or so off 1 at most page scales; with
    // no shear the four corners still make an exact rectangle, whose
    // covers the box gives whatever its size.
    int box[4];
    const double* d = deviceClipBox;
    const double x1 = std::min(xs[0], xs[2]), x2 = std::max(xs[0], xs[2]);
    const double y1 = std::min(ys[0], ys[2]), y2 = std::max(ys[0], ys[2]);
    // Only in the orientation of unmirrored text: mirrored in one axis the
    // rasterizer's corner covers round up, the box's down.
    const bool unmirrored = toDevice.sx * toDevice.sy < 0;
    const auto unit = [&](double v) {
        return std::fabs(v) == 1 || (unmirrored && std::fabs(std::fabs(v) - 1) <= 1e-9);
    };
    const bool upright = Testing::glyphBoxes && unit(toDevice.sx) && unit(toDevice.sy) && toDevice.shx == 0 &&
                         toDevice.shy == 0 && x1 >= d[0] && y1 >= d[1] && x2 <= d[2] && y2 <= d[3];
    if (upright) {
        box[0] = agg::iround(x1 * double(agg::poly_subpixel_scale));
        box[1] = agg::iround(y1 * double(agg::poly_subpixel_scale));
        box[2] = agg::iround(x2 * double(agg::poly_subpixel_scale));
        box[3] = agg::iround(y2 * double(agg::poly_subpixel_scale));
    }
    const int* rectangle = upright ? box : nullptr;

    double c[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 4 && i < color.size(); ++i)
        c[i] = color[i];
    RasterState& s = *raster_;
    switch (target.format) {
    case TargetFormat::GrayAlpha: Draw(*this, s.grayAlpha, shape, makeShape, rectangle, bitmap, toBitmap, c); break;
    case TargetFormat::Gray: Draw(*this, s.gray, shape, makeShape, rectangle, bitmap, toBitmap, c); break;
    case TargetFormat::RgbAlpha: Draw(*this, s.rgbAlpha, shape, makeShape, rectangle, bitmap, toBitmap, c); break;
    case TargetFormat::Rgb: Draw(*this, s.rgb, shape, makeShape, rectangle, bitmap, toBitmap, c); break;
    case TargetFormat::CmykAlpha: Draw(*this, s.cmykAlpha, shape, makeShape, rectangle, bitmap, toBitmap, c); break;
    case TargetFormat::Cmyk: Draw(*this, s.cmyk, shape, makeShape, rectangle, bitmap, toBitmap, c); break;
    }
}

} // namespace Zorvane::Folian::DAL::Rendering
