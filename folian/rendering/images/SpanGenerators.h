#pragma once

#include <agg_image_accessors.h>
#include <agg_image_filters.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter.h>
#include <agg_span_image_filter_gray.h>
#include <agg_span_image_filter_rgb.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "folian/rendering/agg/PixelFormats.h"
#include "folian/rendering/images/FilterWindow.h"
#include "folian/rendering/images/ImageCache.h"
#include "folian/rendering/images/SampleKeys.h"

// The span generators that sample pictures: images through their cache,
// image masks from their bits, pre-rendered bitmaps (glyphs) with their
// alpha. Positions come from AGG's linear interpolator in 1/256 sample.
namespace Zorvane::Folian::AGG {

using Interpolator = agg::span_interpolator_linear<agg::trans_affine>;

// The byte order of a cached pixel of each family (no alpha).
template <class Color> struct CacheOrder;
template <> struct CacheOrder<gray8> {
    using type = int; // AGG's gray formats have none
};
template <> struct CacheOrder<rgba8> {
    using type = agg::order_rgb;
};
template <> struct CacheOrder<cmyka8> {
    using type = order_cmyka;
};

// The walk of AGG's clone accessor over a picture (span, next_x, next_y),
// positions clamped to it so that edge pixels repeat outside; Derived::Read
// gives the bytes of one pixel, told whether it lies inside.
template <class Derived> class clamped_walk {
public:
    explicit clamped_walk(const DAL::Rendering::ImagePixelFormat& picture) : picture_(&picture) {}

    const std::uint8_t* span(int x, int y, unsigned)
    {
        x_ = x0_ = x;
        y_ = y;
        return pixel();
    }
    const std::uint8_t* next_x()
    {
        ++x_;
        return pixel();
    }
    const std::uint8_t* next_y()
    {
        ++y_;
        x_ = x0_;
        return pixel();
    }

protected:
    const std::uint8_t* pixel()
    {
        const int x = std::clamp(x_, 0, int(picture_->width()) - 1);
        const int y = std::clamp(y_, 0, int(picture_->height()) - 1);
        return static_cast<Derived*>(this)->Read(x, y, x == x_ && y == y_);
    }

    const DAL::Rendering::ImagePixelFormat* picture_;
    int x_ = 0, x0_ = 0, y_ = 0;
};

// Samples of an image cache. The first position asked for orients the
// cache and converts its first band.
template <class Cache, class Color>
class image_accessor_cache : public clamped_walk<image_accessor_cache<Cache, Color>> {
    using base = clamped_walk<image_accessor_cache<Cache, Color>>;
    friend base;

public:
    using color_type = Color;
    using order_type = typename CacheOrder<Color>::type;
    using value_type = std::uint8_t;
    enum { pix_width = Cache::bpp };

    image_accessor_cache(const DAL::Rendering::ImagePixelFormat& image, Cache& cache) : base(image), cache_(&cache)
    {
    }
    std::uint32_t width() const { return base::picture_->width(); }
    std::uint32_t height() const { return base::picture_->height(); }

    const std::uint8_t* span(int x, int y, unsigned len)
    {
        if (pending_) {
            cache_->Orient(x, y);
            cache_->Fill();
            pending_ = false;
        }
        // Another pixel of the row read last, while its buffer holds.
        if (rowStart_ && y == rowY_ && x >= 0 && x < int(base::picture_->width())) {
            base::x_ = base::x0_ = x;
            base::y_ = y;
            return row_ = rowStart_ + std::ptrdiff_t(x) * pix_width;
        }
        return base::span(x, y, len);
    }
    // The rectangle of `columns` x `rows` pixels from (x, y) read directly,
    // with the byte step between its rows, when it lies inside the image
    // and in one band; null sends the caller to span and next_x/next_y.
    const std::uint8_t* window(int x, int y, unsigned columns, unsigned rows, std::ptrdiff_t& stride)
    {
        // Inside the pixels of the band read last (and of the image).
        const std::int64_t u = std::int64_t(x) - heldX_, v = std::int64_t(y) - heldY_;
        if (u >= 0 && v >= 0 && u + columns <= heldWidth_ && v + rows <= heldHeight_) {
            stride = view_.stride;
            return view_.base + v * view_.stride + u * pix_width;
        }
        return FindWindow(x, y, columns, rows, stride);
    }
    // Rows y..y+count-1 at their whole width (`columns` false), or columns
    // x..x+count-1 at their whole height, when one band holds them: the
    // windows of a device row that keeps to them are read from there, pixel
    // (u, v) at the result + (v - y) x stride + u, or + v x stride + (u - x).
    // Asked only of the bands the walk goes along, so the band it finds is
    // the one its first window would; (x, y), that window's origin, orients
    // the cache as its first read would.
    const std::uint8_t* strip(bool columns, int x, int y, unsigned count, std::ptrdiff_t& stride)
    {
        if (pending_) {
            cache_->Orient(x, y);
            cache_->Fill();
            pending_ = false;
        }
        const bool rowBands = cache_->RowsContiguous() && !cache_->ConvertsWholeImage();
        if (columns ? rowBands : !cache_->RowsContiguous())
            return nullptr;
        return columns ? window(x, 0, count, base::picture_->height(), stride)
                       : window(0, y, base::picture_->width(), count, stride);
    }
    const std::uint8_t* next_x()
    {
        // Along a row held whole the next pixel follows the last.
        if (row_ && base::x_ + 1 < int(base::picture_->width())) {
            ++base::x_;
            return row_ += pix_width;
        }
        return base::next_x();
    }

private:
    [[gnu::noinline]] const std::uint8_t* FindWindow(int x, int y, unsigned columns, unsigned rows,
                                                      std::ptrdiff_t& stride)
    {
        if (pending_) {
            cache_->Orient(x, y);
            cache_->Fill();
            pending_ = false;
        }
        if (x < 0 || y < 0 || std::int64_t(x) + columns > std::int64_t(base::picture_->width()) ||
            std::int64_t(y) + rows > std::int64_t(base::picture_->height()))
            return nullptr;
        if (!view_.Holds(x, y, columns, rows)) {
            // Locate may move the bands under the row kept for span.
            row_ = rowStart_ = nullptr;
            view_ = cache_->Locate(x, y);
            Held();
            if (!view_.Holds(x, y, columns, rows))
                return nullptr;
        }
        stride = view_.stride;
        return view_.Pixel(x, y);
    }

    // The rectangle of image pixels the view holds: rows first..last of a
    // row band, columns first..last of a column band.
    void Held()
    {
        const std::int64_t count = view_.base ? view_.last - view_.first + 1 : 0;
        heldX_ = view_.rows ? 0 : view_.first;
        heldY_ = view_.rows ? view_.first : 0;
        heldWidth_ = view_.base ? (view_.rows ? std::int64_t(base::picture_->width()) : count) : 0;
        heldHeight_ = view_.base ? (view_.rows ? count : std::int64_t(base::picture_->height())) : 0;
    }

    const std::uint8_t* Read(int x, int y, bool inside)
    {
        view_.base = nullptr; // At may move the bands
        heldWidth_ = heldHeight_ = 0;
        const std::uint8_t* p = cache_->At(x, y);
        const bool contiguous = cache_->RowsContiguous();
        row_ = inside && contiguous ? p : nullptr;
        // The row's start stays valid until the next call of At.
        rowStart_ = contiguous ? p - std::ptrdiff_t(x) * pix_width : nullptr;
        rowY_ = y;
        return p;
    }

    Cache* cache_;
    typename Cache::BandView view_;
    std::int64_t heldX_ = 0, heldY_ = 0, heldWidth_ = 0, heldHeight_ = 0;
    const std::uint8_t* row_ = nullptr;
    const std::uint8_t* rowStart_ = nullptr;
    int rowY_ = 0;
    bool pending_ = true;
};

// The bits of an image mask as bytes, 255 for a 1 and 0 for a 0; bytes
// beyond the data read as 0 bits.
class image_accessor_mask : public clamped_walk<image_accessor_mask> {
    friend clamped_walk<image_accessor_mask>;

public:
    using color_type = gray8;
    using order_type = int;
    using value_type = std::uint8_t;
    enum { pix_width = 1 };

    explicit image_accessor_mask(const DAL::Rendering::ImagePixelFormat& mask) : clamped_walk(mask) {}

private:
    const std::uint8_t* Read(int x, int y, bool)
    {
        const std::uint8_t* byte = picture_->PixelByte(std::uint32_t(x), std::uint32_t(y));
        value_ = byte && ((*byte >> (7 - (x & 7))) & 1) ? 255 : 0;
        return &value_;
    }

    std::uint8_t value_ = 0;
};

// The converted colours of one-component samples of 1, 2, 4 or 8 bits (none
// across a byte) read straight from the samples, one table entry by value:
// nearest sampling needs no band of converted pixels. Every row must lie in
// the data.
template <class Color> class image_accessor_table : public clamped_walk<image_accessor_table<Color>> {
    using base = clamped_walk<image_accessor_table<Color>>;
    friend base;

public:
    using color_type = Color;
    using order_type = typename CacheOrder<Color>::type;
    using value_type = std::uint8_t;
    enum { pix_width = ColorChannels<Color>::count };

    // `colours`: pix_width bytes for each of the 2^bits sample values.
    image_accessor_table(const DAL::Rendering::ImagePixelFormat& image, const std::uint8_t* colours)
        : base(image), colours_(colours), bits_(image.bits()), stride_(std::abs(image.stride()))
    {
    }
    std::uint32_t width() const { return base::picture_->width(); }
    std::uint32_t height() const { return base::picture_->height(); }

    // The colour of pixel (x, y), which must lie inside the picture.
    const std::uint8_t* Colour(int x, int y) const
    {
        const std::uint8_t* row = base::picture_->data() + std::size_t(y) * stride_;
        unsigned v;
        if (bits_ == 8) {
            v = row[x];
        } else {
            const std::size_t bit = std::size_t(x) * bits_;
            v = (row[bit / 8] >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
        }
        return colours_ + v * pix_width;
    }
    unsigned Bits() const { return bits_; }
    // Samples of 8 bits: the sample of pixel (x, y) and the step between rows.
    const std::uint8_t* Sample(int x, int y) const
    {
        return base::picture_->data() + std::size_t(y) * stride_ + std::size_t(x);
    }
    std::ptrdiff_t Stride() const { return std::ptrdiff_t(stride_); }
    const std::uint8_t* Colours() const { return colours_; }

private:
    const std::uint8_t* Read(int x, int y, bool) { return Colour(x, y); }

    const std::uint8_t* colours_;
    unsigned bits_;
    std::size_t stride_;
};

// The weights of one filter window, by its first taps: along a device row
// of an upright picture the vertical phase stays, and of a quarter-turned
// one the horizontal phase, so each phase of the other is worked out once.
// Prepare, once a span, drops the entries when the steps or the table
// changed.
class TapWeights {
public:
    static constexpr int kTaps = 36;
    // What a pixel of an RGB window reads lies at the start of a line: the
    // phases, the shape and the weights of a window of one block.
    struct alignas(64) Entry {
        int xh = -1, yh = -1;
        int columns = 0, rows = 0;
        std::int32_t sum = 0;
        bool divides = false; // divide holds the division by sum
#if FOLIAN_RGB_WINDOW_SSE2
        bool packed = false; // the weights are in rgb, not w
        RgbWindow::Weights rgb;
#endif
        ExactDivisor divide;
#if FOLIAN_RGB_WINDOW_SSE2
        bool grayPacked = false; // the weights are in gray, not w
        GrayWindow::Weights gray;
#endif
        std::int32_t w[kTaps];
    };

    // `rgb`: windows of 3-byte pixels, `gray` of 1-byte pixels, whose
    // weights may be kept in the form of the SSE2 sum. `turned`: device
    // rows run along picture columns, so entries go by the vertical phase.
    void Prepare(int rxInv, int ryInv, int filterScale, const std::int16_t* lut, bool rgb = false,
                 bool turned = false, bool gray = false)
    {
        if (!entries_.empty() && rxInv == rxInv_ && ryInv == ryInv_ && filterScale == filterScale_ && lut == lut_ &&
            rgb == rgb_ && turned == turned_ && gray == gray_)
            return;
        turned_ = turned;
        gray_ = gray;
        entries_.assign(kPhases, Entry{});
        rxInv_ = rxInv;
        ryInv_ = ryInv;
        filterScale_ = filterScale;
        lut_ = lut;
        rgb_ = rgb;
    }

    // The window whose first taps are xh0 and yh0: columns x rows weights
    // row by row, and their sum; null when it has more than kTaps taps.
    const Entry* Find(int xh0, int yh0) { return Find(Slots(), xh0, yh0); }
    // The same with the slots of Slots(), which a loop may keep in a
    // register while the span's stores go on (they stay until Prepare).
    struct SlotArray {
        Entry* entries;
        std::size_t size;
        bool turned;
    };
    SlotArray Slots() { return {entries_.data(), entries_.size(), turned_}; }
    const Entry* Find(const SlotArray& slots, int xh0, int yh0)
    {
        const std::size_t at = std::size_t(slots.turned ? yh0 : xh0);
        if (at >= slots.size)
            return nullptr;
        Entry& e = slots.entries[at];
        return e.xh == xh0 && e.yh == yh0 ? &e : Fill(e, xh0, yh0);
    }

private:
    static constexpr int kPhases = agg::image_subpixel_scale;

    [[gnu::noinline]] const Entry* Fill(Entry& e, int xh0, int yh0)
    {
        // Until it is filled the slot answers no phase: a window too large
        // for it must not leave an older phase's entry half changed.
        e.xh = -1;
        const int columns = (filterScale_ - 1 - xh0) / rxInv_ + 1;
        const int rows = (filterScale_ - 1 - yh0) / ryInv_ + 1;
#if FOLIAN_RGB_WINDOW_SSE2
        e.packed = rgb_ && columns <= RgbWindow::kColumns && rows <= RgbWindow::kRows;
        if (e.packed) {
            RgbWindow::Make(lut_, xh0, yh0, rxInv_, ryInv_, columns, rows, e.rgb);
            e.xh = xh0;
            e.yh = yh0;
            e.columns = columns;
            e.rows = rows;
            e.sum = e.rgb.sum;
            // The generator divides the sums the SSE2 division takes itself.
            e.divides = !e.rgb.divides && e.sum > 0;
            if (e.divides)
                e.divide = ExactDivisor(std::uint32_t(e.sum));
            return &e;
        }
        e.grayPacked = gray_ && columns <= GrayWindow::kColumns && rows <= GrayWindow::kRows;
        if (e.grayPacked) {
            e.xh = xh0;
            e.yh = yh0;
            e.columns = columns;
            e.rows = rows;
            e.sum = GrayWindow::Make(lut_, xh0, yh0, rxInv_, ryInv_, columns, rows, e.gray);
            e.divides = e.sum > 0;
            if (e.divides)
                e.divide = ExactDivisor(std::uint32_t(e.sum));
            return &e;
        }
#endif
        if (columns * rows > kTaps)
            return nullptr;
        std::int32_t total = 0;
        std::int32_t* w = e.w;
        for (int j = 0, yh = yh0; j < rows; ++j, yh += ryInv_) {
            const int wyWeight = lut_[yh];
            for (int i = 0, xh = xh0; i < columns; ++i, xh += rxInv_) {
                *w = (wyWeight * lut_[xh] + agg::image_filter_scale / 2) >> agg::image_filter_shift;
                total += *w++;
            }
        }
        e.xh = xh0;
        e.yh = yh0;
        e.columns = columns;
        e.rows = rows;
        e.sum = total;
        e.divides = total > 0;
        if (e.divides)
            e.divide = ExactDivisor(std::uint32_t(total));
        return &e;
    }

    std::vector<Entry> entries_;
    int rxInv_ = 0, ryInv_ = 0, filterScale_ = 0;
    const std::int16_t* lut_ = nullptr;
    bool rgb_ = false, turned_ = false, gray_ = false;
};

#if FOLIAN_RGB_WINDOW_SSE2
// A span reads about 150 entries for every pixel: three lines each (a
// window of one block and two row pairs) keep them within the first-level
// cache, six did not.
static_assert(offsetof(TapWeights::Entry, rgb) + offsetof(RgbWindow::Weights, w) + 2 * 3 * sizeof(__m128i) <= 192);
#endif

// The first tap's place in the filter table of a window whose origin is w
// (1/256 sample) for the step inv.
inline int FirstTap(int w, int inv)
{
    return ((agg::image_subpixel_mask - (w & agg::image_subpixel_mask)) * inv) >> agg::image_subpixel_shift;
}

#if FOLIAN_RGB_WINDOW_SSE2
// The weights of one-channel windows by both first taps, each pair worked
// out once a generator: at 45 degrees both phases change from pixel to
// pixel, so weights kept by one of them are made again nearly every pixel.
// The entries of one vertical phase are made when that phase first comes.
class WindowPhases {
public:
    // What a pixel reads first, then the weights, from the start of a
    // line: a window of one block and up to three row pairs reads two
    // lines of its entry (it read three, and the table is megabytes).
    struct alignas(64) Entry {
        bool filled = false;
        bool usable = false; // at most GrayWindow's taps, and a positive sum
        std::int32_t sum = 0;
        std::int32_t columns = 0, rows = 0;
        ExactDivisor divide;
        GrayWindow::Weights gray;
    };

    // False for steps past a table row (AGG keeps them at most 256).
    bool Prepare(int rxInv, int ryInv, int filterScale, const std::int16_t* lut)
    {
        if (rxInv == rxInv_ && ryInv == ryInv_ && filterScale == filterScale_ && lut == lut_)
            return !rows_.empty();
        rxInv_ = rxInv;
        ryInv_ = ryInv;
        filterScale_ = filterScale;
        lut_ = lut;
        rows_.clear();
        if (rxInv < 1 || ryInv < 1 || rxInv > agg::image_subpixel_scale || ryInv > agg::image_subpixel_scale)
            return false;
        columns_ = std::size_t(FirstTap(0, rxInv)) + 1;
        rows_.resize(std::size_t(FirstTap(0, ryInv)) + 1);
        return true;
    }

    // The entries of vertical first tap yh0 (from FirstTap), by the
    // horizontal one.
    Entry* Row(int yh0)
    {
        Entry* row = rows_[std::size_t(yh0)].get();
        return row ? row : Grow(yh0);
    }
    const Entry& Get(Entry* row, int xh0, int yh0)
    {
        Entry& e = row[xh0];
        return e.filled ? e : Fill(e, xh0, yh0);
    }

private:
    [[gnu::noinline]] Entry* Grow(int yh0)
    {
        rows_[std::size_t(yh0)].reset(new Entry[columns_]);
        return rows_[std::size_t(yh0)].get();
    }
    [[gnu::noinline]] const Entry& Fill(Entry& e, int xh0, int yh0)
    {
        e.columns = (filterScale_ - 1 - xh0) / rxInv_ + 1;
        e.rows = (filterScale_ - 1 - yh0) / ryInv_ + 1;
        e.usable = e.columns <= GrayWindow::kColumns && e.rows <= GrayWindow::kRows;
        if (e.usable) {
            e.sum = GrayWindow::Make(lut_, xh0, yh0, rxInv_, ryInv_, e.columns, e.rows, e.gray);
            e.usable = e.sum > 0;
            if (e.usable)
                e.divide = ExactDivisor(std::uint32_t(e.sum));
        }
        e.filled = true;
        return e;
    }

    std::vector<std::unique_ptr<Entry[]>> rows_;
    std::size_t columns_ = 0;
    int rxInv_ = 0, ryInv_ = 0, filterScale_ = 0;
    const std::int16_t* lut_ = nullptr;
};
static_assert(offsetof(WindowPhases::Entry, gray) + offsetof(GrayWindow::Weights, w) +
                  GrayWindow::kPairs * sizeof(__m128i) <= 128);
#endif

// Adds the weighted samples of a window, `columns` (C when known) by
// `rows`, N channels `Step` bytes apart, to a. At most kTaps weights of at
// most 2^14 on 8-bit samples: 32 bits hold the sums.
template <unsigned N, unsigned Step, int C>
inline void WeightedSum(const std::uint8_t* row, std::ptrdiff_t stride, int rows, int columns,
                        const std::int32_t* w, std::int32_t* a)
{
    std::int32_t a0 = a[0], a1 = N > 1 ? a[1] : 0, a2 = N > 2 ? a[2] : 0, a3 = N > 3 ? a[3] : 0;
    const int count = C ? C : columns;
    for (int j = 0; j < rows; ++j, row += stride) {
        const std::uint8_t* p = row;
#pragma GCC unroll 4
        for (int i = 0; i < count; ++i, p += Step) {
            const std::int32_t k = *w++;
            a0 += std::int32_t(p[0]) * k;
            if constexpr (N > 1)
                a1 += std::int32_t(p[1]) * k;
            if constexpr (N > 2)
                a2 += std::int32_t(p[2]) * k;
            if constexpr (N > 3)
                a3 += std::int32_t(p[3]) * k;
        }
    }
    a[0] = a0;
    if constexpr (N > 1)
        a[1] = a1;
    if constexpr (N > 2)
        a[2] = a2;
    if constexpr (N > 3)
        a[3] = a3;
}

// The weighted sums of N channels of the filter window at (px, py) in 1/256
// sample: the window origin px + 128 - rx, accumulators from 8192, 14-bit
// weights. A window inside one band of the cache is read directly, with the
// weights of `memo` (prepared for these steps) when it has them, and that
// entry is returned; integer sums do not depend on the order.
template <unsigned N, class Source>
const TapWeights::Entry* WindowSums(Source& source, const agg::image_filter_lut& filter, int px, int py, int rx,
                                    int ry, int rxInv, int ryInv, int dx, int dy, std::int64_t* acc,
                                    std::int64_t& sum, TapWeights* memo)
{
    static_assert(N <= 4);
    const int diameter = int(filter.diameter());
    const int filterScale = diameter << agg::image_subpixel_shift;
    const std::int16_t* lut = filter.weight_array();
    const int wx = px + dx - (diameter * rx) / 2;
    const int wy = py + dy - (diameter * ry) / 2;
    for (unsigned c = 0; c < N; ++c)
        acc[c] = agg::image_filter_scale / 2;
    sum = 0;
    int yh = ((agg::image_subpixel_mask - (wy & agg::image_subpixel_mask)) * ryInv) >> agg::image_subpixel_shift;
    const int xh0 = ((agg::image_subpixel_mask - (wx & agg::image_subpixel_mask)) * rxInv) >> agg::image_subpixel_shift;
    if constexpr (requires(std::ptrdiff_t s) { source.window(0, 0, 1u, 1u, s); }) {
        const TapWeights::Entry* e = memo ? memo->Find(xh0, yh) : nullptr;
        // The taps each axis takes: xh0, xh0 + rxInv, ... below filterScale.
        const int columns = e ? e->columns : (filterScale - 1 - xh0) / rxInv + 1;
        const int rows = e ? e->rows : (filterScale - 1 - yh) / ryInv + 1;
        std::ptrdiff_t stride = 0;
        const std::uint8_t* row = source.window(wx >> agg::image_subpixel_shift, wy >> agg::image_subpixel_shift,
                                                unsigned(columns), unsigned(rows), stride);
        if (row && e) {
            std::int32_t a[N];
            for (unsigned c = 0; c < N; ++c)
                a[c] = agg::image_filter_scale / 2;
            bool summed = false;
#if FOLIAN_RGB_WINDOW_SSE2
            if constexpr (N == 3 && Source::pix_width == 3)
                if (e->packed) {
                    RgbWindow::Add(row, stride, rows, e->rgb, a);
                    summed = true;
                }
            if constexpr (N == 1 && Source::pix_width == 1)
                if (e->grayPacked) {
                    a[0] += GrayWindow::Sum(row, stride, rows, e->gray);
                    summed = true;
                }
#endif
            if (!summed && columns == 4)
                WeightedSum<N, Source::pix_width, 4>(row, stride, rows, columns, e->w, a);
            else if (!summed)
                WeightedSum<N, Source::pix_width, 0>(row, stride, rows, columns, e->w, a);
            for (unsigned c = 0; c < N; ++c)
                acc[c] = a[c];
            sum = e->sum;
            return e;
        }
        if (row) {
            // The same taps in the same order as the walk below.
            for (int j = 0; j < rows; ++j, yh += ryInv, row += stride) {
                const int wyWeight = lut[yh];
                const std::uint8_t* p = row;
                for (int i = 0, xh = xh0; i < columns; ++i, xh += rxInv, p += Source::pix_width) {
                    const int w = (wyWeight * lut[xh] + agg::image_filter_scale / 2) >> agg::image_filter_shift;
                    for (unsigned c = 0; c < N; ++c)
                        acc[c] += std::int64_t(p[c]) * w;
                    sum += w;
                }
            }
            return nullptr;
        }
    }
    // The accessor must be told the window's width: it walks next_x past
    // a shorter span without looking, over the row's end.
    const unsigned width = unsigned((diameter * rx + agg::image_subpixel_mask) >> agg::image_subpixel_shift);
    const std::uint8_t* p = source.span(wx >> agg::image_subpixel_shift, wy >> agg::image_subpixel_shift, width);
    for (;;) {
        const int wyWeight = lut[yh];
        int xh = xh0;
        for (;;) {
            const int w = (wyWeight * lut[xh] + agg::image_filter_scale / 2) >> agg::image_filter_shift;
            for (unsigned c = 0; c < N; ++c)
                acc[c] += std::int64_t(p[c]) * w;
            sum += w;
            xh += rxInv;
            if (xh >= filterScale)
                break;
            p = source.next_x();
        }
        yh += ryInv;
        if (yh >= filterScale)
            break;
        p = source.next_y();
    }
    return nullptr;
}

// The filtered value of N channels at (px, py): the window's sums, each
// channel divided by the weight sum and clamped. A weight sum of 0 gives
// the nearest sample.
template <unsigned N, class Source>
void ResampleAt(Source& source, const agg::image_filter_lut& filter, int px, int py, int rx, int ry, int rxInv,
                int ryInv, int dx, int dy, std::uint8_t* out, TapWeights* memo = nullptr)
{
    std::int64_t acc[N], sum = 0;
    const TapWeights::Entry* e = WindowSums<N>(source, filter, px, py, rx, ry, rxInv, ryInv, dx, dy, acc, sum, memo);
    if (e && e->divides) {
        // a negative channel sum divides to at most 0
        for (unsigned c = 0; c < N; ++c)
            out[c] = acc[c] <= 0 ? 0
                                 : std::uint8_t(std::min<std::uint32_t>(e->divide(std::uint32_t(acc[c])), 255));
        return;
    }
    if (sum == 0) {
        const std::uint8_t* p = source.span(px >> agg::image_subpixel_shift, py >> agg::image_subpixel_shift, 1);
        for (unsigned c = 0; c < N; ++c)
            out[c] = p[c];
        return;
    }
    for (unsigned c = 0; c < N; ++c)
        out[c] = std::uint8_t(std::clamp<std::int64_t>(acc[c] / sum, 0, 255));
}

// Nearest samples of the colour type's channels, with the pixel's own
// alpha byte after them or opaque (AGG's rgb and rgba ones for any family).
template <class Source, class Color, bool WithAlpha>
class span_image_filter_nn_n : public agg::span_image_filter<Source, Interpolator> {
    using base = agg::span_image_filter<Source, Interpolator>;

public:
    using color_type = Color;
    enum { channels = ColorChannels<Color>::count };
    span_image_filter_nn_n(Source& source, Interpolator& interpolator) : base(source, interpolator, nullptr) {}
    void generate(color_type* span, int x, int y, unsigned len)
    {
        base::interpolator().begin(x + base::filter_dx_dbl(), y + base::filter_dy_dbl(), len);
        do {
            base::interpolator().coordinates(&x, &y);
            const std::uint8_t* p =
                base::source().span(x >> agg::image_subpixel_shift, y >> agg::image_subpixel_shift, 1);
            *span++ = ColorChannels<Color>::Make(p, WithAlpha ? p[channels] : 255);
            ++base::interpolator();
        } while (--len);
    }
};

// Nearest CMYK image samples, opaque.
template <class Source> using span_image_filter_cmyk_nn = span_image_filter_nn_n<Source, cmyka8, false>;

// Filtered image samples of the colour type's channels, opaque.
template <class Source, class Color>
class span_image_resample_affine_n : public agg::span_image_resample_affine<Source> {
    using base = agg::span_image_resample_affine<Source>;

public:
    using color_type = Color;
    enum { channels = ColorChannels<Color>::count };
    span_image_resample_affine_n(Source& source, Interpolator& interpolator, agg::image_filter_lut& filter)
        : base(source, interpolator, filter)
    {
    }
    void generate(color_type* span, int x, int y, unsigned len)
    {
        base::interpolator().begin(x + base::filter_dx_dbl(), y + base::filter_dy_dbl(), len);
        const agg::trans_affine& toPicture = base::interpolator().transformer();
        memo_.Prepare(base::m_rx_inv, base::m_ry_inv, int(base::filter().diameter()) << agg::image_subpixel_shift,
                      base::filter().weight_array(), channels == 3 && Source::pix_width == 3,
                      std::fabs(toPicture.shy) > std::fabs(toPicture.sx), channels == 1 && Source::pix_width == 1);
        std::uint8_t v[channels];
#if FOLIAN_RGB_WINDOW_SSE2
        if constexpr (channels == 3 && Source::pix_width == 3 &&
                      requires(Source& s, std::ptrdiff_t d) { s.window(0, 0, 1u, 1u, d); }) {
            // ResampleAt's steps for a window read directly under kept
            // weights, inline; any other window goes there.
            const int diameter = int(base::filter().diameter());
            const int ox = base::filter_dx_int() - (diameter * base::m_rx) / 2;
            const int oy = base::filter_dy_int() - (diameter * base::m_ry) / 2;
            const int rxInv = base::m_rx_inv, ryInv = base::m_ry_inv;
            // The interpolator's steps on a copy the loop keeps in
            // registers: the span's stores may alias the generator's own.
            Interpolator steps = base::interpolator();
            do {
                steps.coordinates(&x, &y);
                const int wx = x + ox, wy = y + oy;
                const TapWeights::Entry* e =
                    memo_.Find(((agg::image_subpixel_mask - (wx & agg::image_subpixel_mask)) * rxInv) >>
                                   agg::image_subpixel_shift,
                               ((agg::image_subpixel_mask - (wy & agg::image_subpixel_mask)) * ryInv) >>
                                   agg::image_subpixel_shift);
                std::ptrdiff_t stride = 0;
                const std::uint8_t* row =
                    e && e->packed && e->rgb.divides
                        ? base::source().window(wx >> agg::image_subpixel_shift, wy >> agg::image_subpixel_shift,
                                                unsigned(e->columns), unsigned(e->rows), stride)
                        : nullptr;
                if (row) {
                    static_assert(sizeof(color_type) == 4);
                    const std::uint32_t pixel = RgbWindow::Pixel(row, stride, e->rows, e->rgb);
                    std::memcpy(static_cast<void*>(span++), &pixel, 4);
                } else {
                    ResampleAt<channels>(base::source(), base::filter(), x, y, base::m_rx, base::m_ry, rxInv, ryInv,
                                         base::filter_dx_int(), base::filter_dy_int(), v, &memo_);
                    *span++ = ColorChannels<Color>::Make(v, 255);
                }
                ++steps;
            } while (--len);
            return;
        }
#endif
        do {
            base::interpolator().coordinates(&x, &y);
            ResampleAt<channels>(base::source(), base::filter(), x, y, base::m_rx, base::m_ry, base::m_rx_inv,
                                 base::m_ry_inv, base::filter_dx_int(), base::filter_dy_int(), v, &memo_);
            *span++ = ColorChannels<Color>::Make(v, 255);
            ++base::interpolator();
        } while (--len);
    }

private:
    TapWeights memo_;
};

// Filtered pixels of a colour type from a cache of sample keys (one byte a
// pixel): the window's key sum K and weight sum S give each channel's sum
// 8192 + a[c] x S + b[c] x K, the same integers as the window of the
// converted colours a[c] + b[c] x key, then divided and clamped alike.
template <class Source, class Color>
class span_image_resample_keyed : public agg::span_image_resample_affine<Source> {
    using base = agg::span_image_resample_affine<Source>;

public:
    using color_type = Color;
    enum { channels = ColorChannels<Color>::count };
    span_image_resample_keyed(Source& source, Interpolator& interpolator, agg::image_filter_lut& filter,
                              const DAL::Rendering::SampleKeys& keys)
        : base(source, interpolator, filter), keys_(&keys)
    {
    }
    void generate(color_type* span, int x, int y, unsigned len)
    {
        const double bx = x + base::filter_dx_dbl(), by = y + base::filter_dy_dbl();
        base::interpolator().begin(bx, by, len);
        const agg::trans_affine& toPicture = base::interpolator().transformer();
        const bool turned = std::fabs(toPicture.shy) > std::fabs(toPicture.sx);
        const int filterScale = int(base::filter().diameter()) << agg::image_subpixel_shift;
        memo_.Prepare(base::m_rx_inv, base::m_ry_inv, filterScale, base::filter().weight_array(), false, turned,
                      Source::pix_width == 1);
        // The interpolator's steps on a copy the loop keeps in registers:
        // the span's stores may alias the generator's own.
        Interpolator steps = base::interpolator();
        std::uint8_t v[channels];
#if FOLIAN_RGB_WINDOW_SSE2
        if constexpr (Source::pix_width == 1 &&
                      requires(Source& s, std::ptrdiff_t d) { s.strip(false, 0, 0, 1u, d); }) {
            if (phases_.Prepare(base::m_rx_inv, base::m_ry_inv, filterScale, base::filter().weight_array())) {
                // A device row that keeps to one picture row (or column):
                // the interpolator's end, one pixel past the span, tells.
                int x1, y1, x2, y2;
                steps.coordinates(&x1, &y1);
                Interpolator end = steps;
                end.begin(bx + len, by, 1);
                end.coordinates(&x2, &y2);
                if (!turned && y1 == y2 && Along<false>(span, len, x1, x2, y1))
                    return;
                if (turned && x1 == x2 && Along<true>(span, len, y1, y2, x1))
                    return;
                const Offsets o = Origin();
                const Colours k = KeyColours();
                do {
                    steps.coordinates(&x, &y);
                    Pixel(o, k, x, y, v);
                    *span++ = ColorChannels<Color>::Make(v, 255);
                    ++steps;
                } while (--len);
                return;
            }
        }
#endif
        do {
            steps.coordinates(&x, &y);
            Resample(x, y, v);
            *span++ = ColorChannels<Color>::Make(v, 255);
            ++steps;
        } while (--len);
    }

private:
    // The window origin's offset from a position, and the table steps.
    struct Offsets {
        int ox, oy, rxInv, ryInv;
    };
    Offsets Origin() const
    {
        const int diameter = int(base::filter().diameter());
        return {base::filter_dx_int() - (diameter * base::m_rx) / 2,
                base::filter_dy_int() - (diameter * base::m_ry) / 2, base::m_rx_inv, base::m_ry_inv};
    }
    // The keys' colours, copied where a loop keeps them in registers.
    struct Colours {
        std::int32_t a[4], b[4];
        bool uniform;
    };
    Colours KeyColours() const
    {
        Colours k{};
        std::copy_n(keys_->a, 4, k.a);
        std::copy_n(keys_->b, 4, k.b);
        k.uniform = keys_->uniform;
        return k;
    }

#if FOLIAN_RGB_WINDOW_SSE2
    // One pixel at (x, y): a window inside a band under its pair's kept
    // weights, else through the accessor.
    void Pixel(const Offsets& o, const Colours& k, int x, int y, std::uint8_t* v)
    {
        const int wx = x + o.ox, wy = y + o.oy;
        const int xh0 = FirstTap(wx, o.rxInv), yh0 = FirstTap(wy, o.ryInv);
        const WindowPhases::Entry& e = phases_.Get(phases_.Row(yh0), xh0, yh0);
        std::ptrdiff_t stride = 0;
        const std::uint8_t* row =
            e.usable ? base::source().window(wx >> agg::image_subpixel_shift, wy >> agg::image_subpixel_shift,
                                             unsigned(e.columns), unsigned(e.rows), stride)
                     : nullptr;
        if (row)
            Keyed(k, GrayWindow::Sum(row, stride, e.rows, e.gray), e, v);
        else
            Resample(x, y, v);
    }

    // A span along one picture row (Turned: column): `from` and `to` are
    // the other coordinate at its first pixel and one past its last (1/256
    // sample, the interpolator's ends), `fixed` the one that stays. All its
    // windows then share their rows (columns) and one phase there, so the
    // band strip that holds those is found once, and an upright row's
    // weights come from one row of entries; windows past the picture's edge
    // go through the accessor. False, with nothing drawn, when no band
    // holds the strip.
    template <bool Turned> bool Along(color_type* span, unsigned len, int from, int to, int fixed)
    {
        const Offsets o = Origin();
        const Colours k = KeyColours();
        const int fixedInv = Turned ? o.rxInv : o.ryInv, varyInv = Turned ? o.ryInv : o.rxInv;
        const int varyOffset = Turned ? o.oy : o.ox;
        const int wf = fixed + (Turned ? o.ox : o.oy);
        const int fixedTap = FirstTap(wf, fixedInv);
        const int filterScale = int(base::filter().diameter()) << agg::image_subpixel_shift;
        const auto fixedTaps = unsigned((filterScale - 1 - fixedTap) / fixedInv + 1);
        const int at = wf >> agg::image_subpixel_shift;
        const int first = (from + varyOffset) >> agg::image_subpixel_shift;
        Source& source = base::source();
        const auto find = [&](std::ptrdiff_t& step) {
            return Turned ? source.strip(true, at, first, fixedTaps, step)
                          : source.strip(false, first, at, fixedTaps, step);
        };
        std::ptrdiff_t found = 0;
        const std::uint8_t* strip = find(found);
        if (!strip)
            return false;
        std::ptrdiff_t stride = found;
        const int limit = int(Turned ? source.height() : source.width());
        WindowPhases::Entry* row = Turned ? nullptr : phases_.Row(fixedTap);
        agg::dda2_line_interpolator walk(from, to, int(len));
        std::uint8_t v[channels];
        do {
            const int w = walk.y() + varyOffset;
            const int tap = FirstTap(w, varyInv);
            const WindowPhases::Entry& e =
                Turned ? phases_.Get(phases_.Row(tap), fixedTap, tap) : phases_.Get(row, tap, fixedTap);
            const int u = w >> agg::image_subpixel_shift;
            if (strip && e.usable && u >= 0 && u + (Turned ? e.rows : e.columns) <= limit) {
                const std::uint8_t* p = Turned ? strip + std::ptrdiff_t(u) * stride : strip + u;
                Keyed(k, GrayWindow::Sum(p, stride, e.rows, e.gray), e, v);
            } else {
                Resample(Turned ? fixed : walk.y(), Turned ? walk.y() : fixed, v);
                // The accessor may have moved the bands under the strip.
                strip = find(found);
                stride = found;
            }
            *span++ = ColorChannels<Color>::Make(v, 255);
            ++walk;
        } while (--len);
        return true;
    }

    // The channels of a window's key sum under the entry's weights.
    static void Keyed(const Colours& k, std::int64_t keySum, const WindowPhases::Entry& e, std::uint8_t* v)
    {
        const std::int64_t sum = e.sum;
        if (k.uniform) {
            v[0] = Quotient(agg::image_filter_scale / 2 + k.a[0] * sum + k.b[0] * keySum, sum, e.divide);
            for (unsigned c = 1; c < channels; ++c)
                v[c] = v[0];
        } else {
            for (unsigned c = 0; c < channels; ++c)
                v[c] = Quotient(agg::image_filter_scale / 2 + k.a[c] * sum + k.b[c] * keySum, sum, e.divide);
        }
    }

    // n / sum clamped to 0..255, for sum > 0 and its division `divide`.
    static std::uint8_t Quotient(std::int64_t n, std::int64_t sum, const ExactDivisor& divide)
    {
        if (n <= 0)
            return 0;
        if (n < (std::int64_t(1) << 31))
            return std::uint8_t(std::min<std::uint32_t>(divide(std::uint32_t(n)), 255));
        return std::uint8_t(std::min<std::int64_t>(n / sum, 255));
    }
#endif

    // Any other window: its sums through the accessor.
    [[gnu::noinline]] void Resample(int x, int y, std::uint8_t* v)
    {
        std::int64_t acc = 0, sum = 0;
        const TapWeights::Entry* e =
            WindowSums<1>(base::source(), base::filter(), x, y, base::m_rx, base::m_ry, base::m_rx_inv,
                          base::m_ry_inv, base::filter_dx_int(), base::filter_dy_int(), &acc, sum, &memo_);
        const DAL::Rendering::SampleKeys& k = *keys_;
        if (sum == 0) {
            const std::int32_t key =
                *base::source().span(x >> agg::image_subpixel_shift, y >> agg::image_subpixel_shift, 1);
            for (unsigned c = 0; c < channels; ++c)
                v[c] = std::uint8_t(k.a[c] + k.b[c] * key);
            return;
        }
        const std::int64_t keySum = acc - agg::image_filter_scale / 2;
        for (unsigned c = 0; c < channels; ++c)
            v[c] = Divided(agg::image_filter_scale / 2 + k.a[c] * sum + k.b[c] * keySum, sum, e);
    }

    // n / sum clamped to 0..255, by the entry's exact division when it
    // has one and n fits it.
    static std::uint8_t Divided(std::int64_t n, std::int64_t sum, const TapWeights::Entry* e)
    {
        if (e && e->divides && n < (std::int64_t(1) << 31)) // e->sum > 0
            return n <= 0 ? 0 : std::uint8_t(std::min<std::uint32_t>(e->divide(std::uint32_t(n)), 255));
        return std::uint8_t(std::clamp<std::int64_t>(n / sum, 0, 255));
    }

    const DAL::Rendering::SampleKeys* keys_;
    TapWeights memo_;
#if FOLIAN_RGB_WINDOW_SSE2
    WindowPhases phases_;
#endif
};

template <class Source> using span_image_resample_gray_affine = span_image_resample_affine_n<Source, gray8>;
template <class Source> using span_image_resample_rgb_affine = span_image_resample_affine_n<Source, rgba8>;
template <class Source> using span_image_resample_cmyk_affine = span_image_resample_affine_n<Source, cmyka8>;

// The fill colour where an image mask paints. Polarity 0 (no Decode, or
// [0 1]) paints where the bit is 0; 255 ([1 0]) where it is 1.
template <class Color> class span_image_mask_nn : public agg::span_image_filter<image_accessor_mask, Interpolator> {
    using base = agg::span_image_filter<image_accessor_mask, Interpolator>;

public:
    using color_type = Color;
    span_image_mask_nn(image_accessor_mask& source, Interpolator& interpolator, const Color& fill,
                       std::uint16_t polarity)
        : base(source, interpolator, nullptr), fill_(fill), polarity_(polarity)
    {
    }
    void generate(color_type* span, int x, int y, unsigned len)
    {
        base::interpolator().begin(x + base::filter_dx_dbl(), y + base::filter_dy_dbl(), len);
        const std::uint8_t flip = (polarity_ & 0xFF) == 255 ? 0 : 255;
        do {
            base::interpolator().coordinates(&x, &y);
            const std::uint8_t v =
                *base::source().span(x >> agg::image_subpixel_shift, y >> agg::image_subpixel_shift, 1);
            *span = fill_;
            span->a = std::uint8_t(v ^ flip);
            ++span;
            ++base::interpolator();
        } while (--len);
    }

private:
    Color fill_;
    std::uint16_t polarity_;
};

// The fill colour with the filtered bits as alpha (v under polarity 255,
// 255 - v under 0).
template <class Color>
class span_image_mask_resample_affine : public agg::span_image_resample_affine<image_accessor_mask> {
    using base = agg::span_image_resample_affine<image_accessor_mask>;

public:
    using color_type = Color;
    span_image_mask_resample_affine(image_accessor_mask& source, Interpolator& interpolator,
                                    agg::image_filter_lut& filter, const Color& fill, std::uint16_t polarity)
        : base(source, interpolator, filter), fill_(fill), polarity_(polarity)
    {
    }
    void generate(color_type* span, int x, int y, unsigned len)
    {
        base::interpolator().begin(x + base::filter_dx_dbl(), y + base::filter_dy_dbl(), len);
        const bool direct = (polarity_ & 0xFF) == 255;
        std::uint8_t v;
        do {
            base::interpolator().coordinates(&x, &y);
            ResampleAt<1>(base::source(), base::filter(), x, y, base::m_rx, base::m_ry, base::m_rx_inv,
                          base::m_ry_inv, base::filter_dx_int(), base::filter_dy_int(), &v);
            *span = fill_;
            span->a = direct ? v : std::uint8_t(255 - v);
            ++span;
            ++base::interpolator();
        } while (--len);
    }

private:
    Color fill_;
    std::uint16_t polarity_;
};

// A bitmap with colour and alpha, as AGG's clip accessor reads it: N bytes
// a pixel, the background made by make_pix.
template <class Color, unsigned N> class BitmapPixels {
public:
    using color_type = Color;
    using order_type = int;
    using value_type = std::uint8_t;
    enum { pix_width = N };

    explicit BitmapPixels(const agg::rendering_buffer& rows) : rows_(&rows) {}
    unsigned width() const { return rows_->width(); }
    unsigned height() const { return rows_->height(); }
    const std::uint8_t* pix_ptr(int x, int y) const { return rows_->row_ptr(y) + std::ptrdiff_t(x) * N; }
    static void make_pix(std::uint8_t* p, const Color& c)
    {
        ColorChannels<Color>::Get(c, p);
        p[N - 1] = c.a;
    }

private:
    const agg::rendering_buffer* rows_;
};

using BitmapGrayA = BitmapPixels<gray8, 2>;
using BitmapCmykA = BitmapPixels<cmyka8, 5>;
using BitmapRgbA = agg::pixfmt_rgba32;

// Nearest bitmap pixels with their alpha; the background outside.
template <class Source>
using span_image_filter_alpha_nn = span_image_filter_nn_n<Source, typename Source::color_type, true>;

template <class Source> using span_image_filter_graya_nn = span_image_filter_alpha_nn<Source>;
template <class Source> using span_image_filter_cmyka_nn = span_image_filter_alpha_nn<Source>;

// The soft mask's own sampling: its bitmap as 8-bit gray, edge pixels
// repeating.
using MaskAccessor = agg::image_accessor_clone<agg::pixfmt_gray8>;
using span_mask_nn = agg::span_image_filter_gray_nn<MaskAccessor, Interpolator>;
using span_mask_resample = span_image_resample_affine_n<MaskAccessor, gray8>;

// The colour of one generator with the alpha of another (the soft mask's
// gray): the image's own alpha is replaced.
template <class ColorGenerator, class MaskGenerator> class span_soft_mask_combine {
public:
    using color_type = typename ColorGenerator::color_type;
    span_soft_mask_combine(ColorGenerator& color, MaskGenerator& mask) : color_(&color), mask_(&mask) {}
    void prepare()
    {
        color_->prepare();
        mask_->prepare();
    }
    void generate(color_type* span, int x, int y, unsigned len)
    {
        color_->generate(span, x, y, len);
        gray8* alpha = allocator_.allocate(len);
        mask_->generate(alpha, x, y, len);
        for (unsigned i = 0; i < len; ++i)
            span[i].a = alpha[i].v;
    }

private:
    ColorGenerator* color_;
    MaskGenerator* mask_;
    agg::span_allocator<gray8> allocator_;
};

// Per family: the cache and the image generators over a source.
template <class Color> struct ImageFamily;
template <> struct ImageFamily<gray8> {
    using cache = DAL::Rendering::ImageCacheGray;
    template <class Source> using nearest = agg::span_image_filter_gray_nn<Source, Interpolator>;
    template <class Source> using filtered = span_image_resample_gray_affine<Source>;
    using bitmap = BitmapGrayA;
    template <class Source> using bitmap_nn = span_image_filter_graya_nn<Source>;
    // The transparent background of glyph bitmaps.
    static gray8 background() { return gray8(255, 0); }
};
template <> struct ImageFamily<rgba8> {
    using cache = DAL::Rendering::ImageCacheRgb;
    template <class Source> using nearest = agg::span_image_filter_rgb_nn<Source, Interpolator>;
    template <class Source> using filtered = span_image_resample_rgb_affine<Source>;
    using bitmap = BitmapRgbA;
    template <class Source> using bitmap_nn = agg::span_image_filter_rgba_nn<Source, Interpolator>;
    static rgba8 background() { return rgba8(255, 255, 255, 0); }
};
template <> struct ImageFamily<cmyka8> {
    using cache = DAL::Rendering::ImageCacheCmyk;
    template <class Source> using nearest = span_image_filter_cmyk_nn<Source>;
    template <class Source> using filtered = span_image_resample_cmyk_affine<Source>;
    using bitmap = BitmapCmykA;
    template <class Source> using bitmap_nn = span_image_filter_cmyka_nn<Source>;
    static cmyka8 background() { return cmyka8(0, 0, 0, 0, 0); }
};

// Nearest samples through the table of their values' colours. A device
// span that keeps to one picture row (upright, mirrored) or one column
// (quarter turned) steps only the coordinate that moves, along the line
// the interpolator would walk, and clamps only that one; other spans take
// the family's nearest generator.
template <class Color>
class span_image_table_nn : public ImageFamily<Color>::template nearest<image_accessor_table<Color>> {
    using base = typename ImageFamily<Color>::template nearest<image_accessor_table<Color>>;

public:
    span_image_table_nn(image_accessor_table<Color>& source, Interpolator& interpolator) : base(source, interpolator) {}

    void generate(Color* span, int x, int y, unsigned len)
    {
        // The ends begin() would find.
        double x1 = x + base::filter_dx_dbl(), y1 = y + base::filter_dy_dbl(), x2 = x1 + len, y2 = y1;
        const agg::trans_affine& toImage = base::interpolator().transformer();
        toImage.transform(&x1, &y1);
        toImage.transform(&x2, &y2);
        constexpr int scale = Interpolator::subpixel_scale, shift = agg::image_subpixel_shift;
        const int ax = agg::iround(x1 * scale), ay = agg::iround(y1 * scale);
        const int bx = agg::iround(x2 * scale), by = agg::iround(y2 * scale);
        image_accessor_table<Color>& source = base::source();
        const int lastX = int(source.width()) - 1, lastY = int(source.height()) - 1;
        // Along a row (rows true) or a column fixed at `fixed`, clamped to
        // the picture as the walk clamps.
        const auto along = [&](auto rows, int from, int to, int fixed) {
            ++axisSpans_;
            const int last = decltype(rows)::value ? lastX : lastY;
            // One sample a pixel (the line steps by exactly one sample, as
            // AGG's line does when the ends lie len samples apart), all
            // inside: no line and no clamping.
            const int first = from >> shift, end = first + (to > from ? 1 : -1) * (int(len) - 1);
            if (std::abs(std::int64_t(to) - from) == std::int64_t(len) * scale && std::min(first, end) >= 0 &&
                std::max(first, end) <= last) {
                const int step = to > from ? 1 : -1;
                if (source.Bits() == 8) {
                    // Each sample's colour as a whole, opaque, looked up once.
                    const Color* colours = OpaqueColours(source);
                    const std::uint8_t* sample =
                        decltype(rows)::value ? source.Sample(first, fixed) : source.Sample(fixed, first);
                    const std::ptrdiff_t next = decltype(rows)::value ? step : step * source.Stride();
                    for (unsigned i = 0; i < len; ++i, sample += next)
                        span[i] = colours[*sample];
                    return;
                }
                for (int i = 0, moving = first; i < int(len); ++i, moving += step)
                    span[i] = ColorChannels<Color>::Make(
                        decltype(rows)::value ? source.Colour(moving, fixed) : source.Colour(fixed, moving), 255);
                return;
            }
            agg::dda2_line_interpolator line(from, to, int(len));
            do {
                const int moving = std::clamp(line.y() >> shift, 0, last);
                const std::uint8_t* colour =
                    decltype(rows)::value ? source.Colour(moving, fixed) : source.Colour(fixed, moving);
                *span++ = ColorChannels<Color>::Make(colour, 255);
                ++line;
            } while (--len);
        };
        if (ay == by)
            return along(std::true_type{}, ax, bx, std::clamp(ay >> shift, 0, lastY));
        if (ax == bx)
            return along(std::false_type{}, ay, by, std::clamp(ax >> shift, 0, lastX));
        base::generate(span, x, y, len);
    }

    // For tests and measurements: the spans read along one axis.
    std::uint64_t AxisSpans() const { return axisSpans_; }

private:
    const Color* OpaqueColours(const image_accessor_table<Color>& source)
    {
        if (opaqueFrom_ != source.Colours()) {
            opaqueFrom_ = source.Colours();
            for (unsigned v = 0; v < 256; ++v)
                opaque_[v] = ColorChannels<Color>::Make(opaqueFrom_ + v * image_accessor_table<Color>::pix_width, 255);
        }
        return opaque_;
    }

    std::uint64_t axisSpans_ = 0;
    const std::uint8_t* opaqueFrom_ = nullptr;
    Color opaque_[256];
};

// The bilinear table every filtered generator uses (radius 1, normalised).
inline agg::image_filter_lut& BilinearFilter()
{
    static agg::image_filter_lut lut(agg::image_filter_bilinear(), true);
    return lut;
}

} // namespace Zorvane::Folian::AGG
