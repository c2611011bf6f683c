#pragma once

#include <agg_rendering_buffer.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/colors/Samples.h"
#include "folian/rendering/agg/PixelFormats.h"
#include "folian/rendering/images/ImageHolders.h"
#include "quelm/Format.h"
#include "quelm/LargeBlocks.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {

// Packed image samples: rows top first, each padded to whole bytes, the
// pixel (x, y) beginning at bit x x components x bits of row y. `size`
// bytes from row 0 are readable; rows past them read as zero bits.
class ImagePixelFormat {
public:
    ImagePixelFormat(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t height,
                     std::int32_t stride, std::uint32_t components, std::uint32_t bits)
        : data_(data), size_(size), components_(components), bits_(bits)
    {
        rows_.attach(const_cast<std::uint8_t*>(data), width, height, stride);
    }

    std::uint32_t width() const { return rows_.width(); }
    std::uint32_t height() const { return rows_.height(); }
    std::int32_t stride() const { return rows_.stride(); }
    std::uint32_t components() const { return components_; }
    std::uint32_t bits() const { return bits_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

    // The byte that holds the first bit of pixel (x, y), or null when it
    // lies beyond the data.
    const std::uint8_t* PixelByte(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint64_t offset = std::uint64_t(y) * std::uint64_t(std::abs(std::int64_t(rows_.stride()))) +
                                     std::uint64_t(x) * components_ * bits_ / 8;
        return offset < size_ ? data_ + offset : nullptr;
    }

private:
    agg::row_accessor<std::uint8_t> rows_;
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint32_t components_, bits_;
};

namespace ImageCacheDetail {

constexpr const char* kConstructor = "Zorvane::Folian::DAL::Rendering::ImageCache::ImageCache";
constexpr const char* kAt = "Zorvane::Folian::DAL::Rendering::ImageCache::At";

inline std::uint64_t Product(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        Raise(ERR_NOT_ENOUGH_RESOURCES, kConstructor, __LINE__);
    return r;
}

inline void WithinLimit(std::uint64_t bytes, std::uint64_t held)
{
    if (bytes > Quelm::GetLimits().imageCacheBytes || held > Quelm::GetLimits().imageCacheBytes - bytes)
        Raise(ERR_NOT_ENOUGH_RESOURCES, kConstructor, __LINE__, ToWString(bytes));
}

} // namespace ImageCacheDetail

// The converted pixels of one drawn image, in the target's family without
// alpha, converted lazily one band of rows (or columns) at a time; the
// current band (A) and the one before it (B) are kept. In a pattern cell the
// whole image goes into the renderer's holder instead, converted once for
// every cell. Over a format with alpha (a transparency group's buffer into
// another family) the source carries an alpha byte after its colour and the
// converted pixels keep it. SpareMemory lets a cache read samples that are
// their own conversion in place, and keep smaller bands of keys.
template <class TargetPixFmt, class Source = ImagePixelFormat> class ImageCache {
public:
    enum { bpp = TargetPixFmt::pix_width, withAlpha = TargetPixFmt::has_alpha };
    static constexpr std::uint32_t kBandSize = 3000;
    // Under SpareMemory, the most bytes a band of keys takes (unless the
    // span needs more), and the fewest rows (or columns) it holds.
    static constexpr std::uint64_t kKeyBandBytes = std::uint64_t(4) << 20;
    static constexpr std::uint32_t kKeyBandMinimum = 64;
    // ... and the rows by which such bands overlap: a filter window of up
    // to one more row then never straddles two bands.
    static constexpr std::uint32_t kKeySeam = 32;

    // `hint` 1: rows run along device rows (row bands); 0: columns do.
    // `span`: the most image rows (hint 1) or columns (hint 0) one device
    // row reaches, which a band must hold. `holder` and `heldBytes`: the
    // renderer's slot for this image and the bytes of all its holders, used
    // when `wholeImage` is set.
    ImageCache(const Source& source, std::uint8_t bits, ColorSpacePtr space, std::vector<double> decode,
               Colors& colors, std::uint32_t width, std::uint32_t height, std::uint32_t hint, bool wholeImage,
               std::vector<std::uint8_t>* holder, std::uint64_t heldBytes = 0, std::uint32_t span = 0)
        : source_(&source), bits_(bits), space_(std::move(space)), decode_(std::move(decode)), colors_(&colors),
          width_(width), height_(height), hint_(hint), wholeImage_(wholeImage && holder), holder_(holder),
          span_(span)
    {
        using namespace ImageCacheDetail;
        kind_ = TargetPixFmt::channels == 1   ? colors.bestGray
                : TargetPixFmt::channels == 3 ? colors.bestRGB
                                              : colors.bestCMYK;
        // The converter's strides are 32-bit.
        if (Product(std::max(width, std::max(kBandSize, span)), bpp) > std::uint64_t(INT32_MAX))
            Raise(ERR_NOT_ENOUGH_RESOURCES, kConstructor, __LINE__, ToWString(std::uint64_t(width)));
        if (wholeImage_) {
            const std::uint64_t bytes = holder_->empty() ? Product(Product(width, height), bpp) : 0;
            WithinLimit(bytes, heldBytes);
            return;
        }
        const std::uint64_t extent = Extent();
        bandSize_ = std::max(kBandSize, span);
        const std::uint64_t across = hint_ == 1 ? width_ : height_;
        if (span > kBandSize && 2 * std::uint64_t(bandSize_) >= extent) {
            // Two such bands would hold the whole image anyway.
            ownWhole_ = true;
            const std::uint64_t bytes = Product(Product(width, height), bpp);
            WithinLimit(bytes, heldBytes);
            a_.pixels.reset(new std::uint8_t[bytes]);
            Quelm::AdviseHugePages(a_.pixels.get(), bytes);
            allocated_ = bytes;
            return;
        }
        const std::uint64_t rows = std::min<std::uint64_t>(bandSize_, extent);
        const std::uint64_t band = Product(Product(rows, across), bpp);
        const std::uint64_t bands = extent > rows ? 2 : 1;
        WithinLimit(Product(band, bands), heldBytes);
        a_.pixels.reset(new std::uint8_t[band]);
        Quelm::AdviseHugePages(a_.pixels.get(), band);
        if (bands == 2) {
            b_.pixels.reset(new std::uint8_t[band]);
            Quelm::AdviseHugePages(b_.pixels.get(), band);
        }
        allocated_ = band * bands;
    }

    // Before the first access, after UseKeys: when
    // the samples already are the converted pixels (8-bit device samples
    // into their own family without a Decode, or 8-bit keys that are their
    // samples) and every row lies in the data, they are read in place and
    // nothing is converted; otherwise bands of keys, cheap to make again,
    // hold at most kKeyBandBytes (at least kKeyBandMinimum rows or columns,
    // and the span) and overlap by kKeySeam. The pixels read are the same
    // either way.
    void SpareMemory()
    {
        if (wholeImage_ || conversions_ || withAlpha)
            return;
        const std::size_t step = std::size_t(std::abs(source_->stride()));
        const bool copies = keys_ ? identityKeys_ && bits_ == 8
                                  : colors_->CopiesSamples(space_, kind_, decode_, bits_, 8) &&
                                        Colors::GetCompNum(space_) == TargetPixFmt::channels;
        if (copies && step && step >= std::uint64_t(width_) * bpp && source_->size() / step >= height_) {
            inPlace_ = source_->data();
            inPlaceStride_ = step;
            a_ = Band{};
            b_ = Band{};
            allocated_ = 0;
            return;
        }
        if (!keys_ || ownWhole_)
            return;
        const std::uint64_t across = hint_ == 1 ? width_ : height_;
        const std::uint64_t byBytes = std::max<std::uint64_t>(kKeyBandBytes / (across * bpp), kKeyBandMinimum);
        const auto size = std::uint32_t(std::max<std::uint64_t>(std::min<std::uint64_t>(byBytes, bandSize_), span_));
        const std::uint64_t extent = Extent();
        const std::uint64_t rows = std::min<std::uint64_t>(size, extent);
        const std::uint64_t band = rows * across * bpp, bands = extent > rows ? 2 : 1;
        // Only for at most half the memory: each band more is a seam that
        // windows cross.
        if (2 * band * bands > allocated_)
            return;
        bandSize_ = size;
        overlap_ = std::min(kKeySeam, bandSize_ / 4);
        a_.pixels.reset(new std::uint8_t[band]);
        b_.pixels.reset(bands == 2 ? new std::uint8_t[band] : nullptr);
        allocated_ = band * bands;
    }

    // The band order from the first position a generator samples (before
    // clamping): the order starts at the image edge nearest to it, with the
    // aligned band that holds it.
    void Orient(std::int32_t x, std::int32_t y)
    {
        if (wholeImage_ || ownWhole_ || inPlace_)
            return;
        if (hint_ == 1)
            order_ = std::llabs(y) >= std::llabs(std::int64_t(y) - height_) ? 1 : 0;
        else
            order_ = std::llabs(x) >= std::llabs(std::int64_t(x) - width_) ? 3 : 2;
        const std::int64_t at = RowOrder() ? y : x;
        pending_ = std::clamp<std::int64_t>(at, 0, std::int64_t(Extent()) - 1);
    }

    // The band order chosen before the first access, for a reader that
    // walks the rows (or columns) in one direction: 0 forward from the
    // first, else backward from the last; then the first band is filled.
    void Prepare(int direction)
    {
        if (!wholeImage_ && !ownWhole_ && !inPlace_) {
            order_ = hint_ == 1 ? (direction == 0 ? 0 : 1) : (direction == 0 ? 2 : 3);
            pending_ = direction == 0 ? 0 : std::int64_t(Extent()) - 1;
        }
        Fill();
    }

    // Converts the first band (or the whole image).
    void Fill()
    {
        if (inPlace_)
            return;
        if (wholeImage_) {
            if (!holder_->empty())
                return;
            const std::size_t bytes = std::size_t(width_) * height_ * bpp;
            std::vector<std::uint8_t> pixels;
            pixels.reserve(bytes);
            Quelm::AdviseHugePages(pixels.data(), pixels.capacity());
            pixels.resize(bytes);
            ConvertRows(0, height_, pixels.data());
            *holder_ = std::move(pixels);
            return;
        }
        if (ownWhole_) {
            if (!a_.count) {
                ConvertRows(0, height_, a_.pixels.get());
                a_.count = height_;
            }
            return;
        }
        Move(pending_);
    }

    // The bpp bytes of the converted pixel (x, y), 0 <= x < width, 0 <= y <
    // height; valid until the next call.
    const std::uint8_t* At(std::int32_t x, std::int32_t y)
    {
        if (inPlace_)
            return inPlace_ + std::uint64_t(y) * inPlaceStride_ + std::uint32_t(x) * std::uint64_t(bpp);
        if (wholeImage_)
            return holder_->data() + (std::uint64_t(y) * width_ + std::uint32_t(x)) * bpp;
        if (ownWhole_)
            return a_.pixels.get() + (std::uint64_t(y) * width_ + std::uint32_t(x)) * bpp;
        if (order_ < 0 || order_ > 3)
            Raise(ERR_INCONSISTENCY, ImageCacheDetail::kAt, __LINE__, ToWString(order_));
        const std::int64_t at = RowOrder() ? y : x;
        const Band* band = &a_;
        if (!a_.Holds(at)) {
            if (b_.Holds(at))
                band = &b_;
            else
                Move(at); // the aligned band that holds it becomes A
        }
        if (RowOrder())
            return band->pixels.get() + ((std::uint64_t(at - band->first) * width_) + std::uint32_t(x)) * bpp;
        return band->pixels.get() + (std::uint64_t(y) * band->count + std::uint64_t(at - band->first)) * bpp;
    }

    // Where the pixels of one band lie: pixel (u, v) at base + (v - first) x
    // stride + u x bpp in row bands (and whole images), base + v x stride +
    // (u - first) x bpp in column bands; first..last are its rows or columns.
    struct BandView {
        const std::uint8_t* base = nullptr;
        std::int64_t first = 0, last = -1;
        std::ptrdiff_t stride = 0;
        bool rows = true;

        // Whether columns x..x+columns-1 of rows y..y+rows-1 lie in it.
        bool Holds(std::int64_t x, std::int64_t y, std::uint32_t columns, std::uint32_t count) const
        {
            const std::int64_t at = rows ? y : x;
            return base && at >= first && at + std::int64_t(rows ? count : columns) - 1 <= last;
        }
        const std::uint8_t* Pixel(std::int64_t x, std::int64_t y) const
        {
            return rows ? base + (y - first) * stride + x * bpp : base + y * stride + (x - first) * bpp;
        }
    };

    // The band that holds pixel (x, y), found and converted as At finds it.
    // While it holds the pixels read, At would convert nothing more, so
    // reading them through the view converts what At would; it stays valid
    // until the next call of At.
    BandView Locate(std::int32_t x, std::int32_t y)
    {
        At(x, y);
        BandView view;
        if (wholeImage_ || ownWhole_ || inPlace_) {
            view.base = inPlace_ ? inPlace_ : wholeImage_ ? holder_->data() : a_.pixels.get();
            view.first = 0;
            view.last = std::int64_t(height_) - 1;
            view.stride = inPlace_ ? std::ptrdiff_t(inPlaceStride_) : std::ptrdiff_t(width_) * bpp;
            return view;
        }
        view.rows = RowOrder();
        const std::int64_t at = view.rows ? y : x;
        const Band& band = a_.Holds(at) ? a_ : b_;
        view.base = band.pixels.get();
        view.first = band.first;
        view.last = band.first + std::int64_t(band.count) - 1;
        view.stride = std::ptrdiff_t(view.rows ? width_ : band.count) * bpp;
        return view;
    }

    // Whether the pixels of one image row lie one after the other (row
    // bands and whole images).
    bool RowsContiguous() const { return wholeImage_ || ownWhole_ || inPlace_ || order_ == 0 || order_ == 1; }

    // One byte a pixel, `keys[sample]`, in place of the colour conversion
    // (a cache of one channel over whole one-component samples).
    void UseKeys(const std::uint8_t* keys, bool identity)
    {
        keys_ = keys;
        identityKeys_ = identity;
    }

    // For tests and measurements.
    std::int32_t Order() const { return order_; }
    std::uint64_t Conversions() const { return conversions_; }
    std::uint64_t AllocatedBytes() const { return allocated_; }
    std::uint32_t BandSize() const { return bandSize_; }
    bool ConvertsWholeImage() const { return ownWhole_ || wholeImage_ || inPlace_; }
    bool ReadsInPlace() const { return inPlace_ != nullptr; }
    // First index and count of buffer A (0) or B (1).
    std::pair<std::int64_t, std::uint32_t> BandOf(int buffer) const
    {
        const Band& b = buffer == 0 ? a_ : b_;
        return {b.first, b.count};
    }

private:
    struct Band {
        std::unique_ptr<std::uint8_t[]> pixels;
        std::int64_t first = 0;
        std::uint32_t count = 0;
        bool Holds(std::int64_t i) const { return count && i >= first && i < first + std::int64_t(count); }
    };

    bool RowOrder() const { return order_ == 0 || order_ == 1; }
    std::uint64_t Extent() const { return hint_ == 1 ? height_ : width_; }

    // Forward bands start at multiples of the band size, backward ones end
    // that far from the far edge; the one that holds `at` is converted
    // into A after the old A became B. Bands that overlap start (or end)
    // that many rows before `at` instead, so that a window reaching over
    // the last band's end lies in the new one.
    void Move(std::int64_t at)
    {
        const std::int64_t extent = RowOrder() ? height_ : width_;
        const std::int64_t s = bandSize_;
        std::int64_t first, last;
        if (order_ == 0 || order_ == 2) {
            first = overlap_ ? std::max<std::int64_t>(at - overlap_, 0) : at / s * s;
            last = std::min(first + s, extent) - 1;
        } else {
            last = overlap_ ? std::min<std::int64_t>(at + overlap_, extent - 1) : extent - 1 - (extent - 1 - at) / s * s;
            first = std::max<std::int64_t>(last - s + 1, 0);
        }
        const auto count = std::uint32_t(last - first + 1);
        if (b_.pixels)
            std::swap(a_, b_);
        a_.count = 0;
        if (RowOrder())
            ConvertRows(std::uint32_t(first), count, a_.pixels.get());
        else
            ConvertColumns(std::uint32_t(first), count, a_.pixels.get());
        a_.first = first;
        a_.count = count;
    }

    // Source rows from row 0 with the whole sample size: the converter
    // reads only the rectangle it is given.
    void ConvertRows(std::uint32_t first, std::uint32_t rows, std::uint8_t* target)
    {
        if constexpr (bpp == 1 && !withAlpha)
            if (keys_)
                return KeyRectangle(0, width_, first, rows, target);
        if (withAlpha)
            return ConvertWithAlpha(0, width_, first, rows, target);
        const std::int32_t stride = std::int32_t(std::uint64_t(width_) * bpp);
        colors_->ConvertImage(width_, height_, 0, width_, first, rows, space_, 0, decode_, bits_, source_->stride(),
                              source_->data(), source_->size(), kind_, false, 8, stride, target,
                              std::size_t(rows) * std::size_t(stride), {}, {}, slot_);
        ++conversions_;
    }
    void ConvertColumns(std::uint32_t first, std::uint32_t columns, std::uint8_t* target)
    {
        if constexpr (bpp == 1 && !withAlpha)
            if (keys_)
                return KeyRectangle(first, columns, 0, height_, target);
        if (withAlpha)
            return ConvertWithAlpha(first, columns, 0, height_, target);
        const std::int32_t stride = std::int32_t(std::uint64_t(columns) * bpp);
        colors_->ConvertImage(width_, height_, first, columns, 0, height_, space_, 0, decode_, bits_,
                              source_->stride(), source_->data(), source_->size(), kind_, false, 8, stride, target,
                              std::size_t(height_) * std::size_t(stride), {}, {}, slot_);
        ++conversions_;
    }
    void KeyRectangle(std::uint32_t column, std::uint32_t columns, std::uint32_t row, std::uint32_t rows,
                      std::uint8_t* target)
    {
        ++conversions_;
        const std::size_t step = std::size_t(std::abs(source_->stride()));
        // Whole rows in the data: 8-bit rows copied or mapped, 1-bit rows
        // eight keys a byte once the band's first column reaches a byte.
        if ((bits_ == 8 || bits_ == 1) && step && source_->size() / step >= std::size_t(row) + rows) {
            std::uint64_t octets[256];
            if (bits_ == 1)
                for (unsigned b = 0; b < 256; ++b)
                    for (unsigned k = 0; k < 8; ++k)
                        reinterpret_cast<std::uint8_t*>(&octets[b])[k] = keys_[(b >> (7 - k)) & 1];
            for (std::uint32_t y = 0; y < rows; ++y) {
                const std::uint8_t* in = source_->data() + (std::size_t(row) + y) * step + column * bits_ / 8;
                std::uint8_t* out = target + std::size_t(y) * columns;
                if (bits_ == 8 && identityKeys_) {
                    std::memcpy(out, in, columns);
                } else if (bits_ == 8) {
#pragma GCC unroll 8
                    for (std::uint32_t x = 0; x < columns; ++x)
                        out[x] = keys_[in[x]];
                } else {
                    std::uint32_t x = 0;
                    const std::uint32_t lead = std::min((8 - column % 8) % 8, columns);
                    for (; x < lead; ++x)
                        out[x] = keys_[(*in >> (7 - ((column + x) & 7))) & 1];
                    if (lead && (column + x) % 8 == 0)
                        ++in;
                    for (; x + 8 <= columns; x += 8)
                        std::memcpy(out + x, &octets[*in++], 8);
                    for (; x < columns; ++x)
                        out[x] = keys_[(*in >> (7 - ((column + x) & 7))) & 1];
                }
            }
            return;
        }
        const std::size_t size = std::size_t(columns) * rows;
        Helpers::SamplesIntExactlyToInt8(width_, height_, column, columns, row, rows, 1, {}, bits_, source_->stride(),
                                         source_->data(), source_->size(), 8, std::int32_t(columns), target, size);
        if (!identityKeys_)
            for (std::size_t i = 0; i < size; ++i)
                target[i] = keys_[target[i]];
    }
    // 8-bit pixels with an alpha byte after the colour: the converter
    // takes the colour alone, and each converted pixel gets its source
    // pixel's alpha byte back.
    void ConvertWithAlpha(std::uint32_t column, std::uint32_t columns, std::uint32_t row, std::uint32_t rows,
                          std::uint8_t* target)
    {
        const std::uint32_t n = Colors::GetCompNum(space_), m = TargetPixFmt::channels;
        const std::size_t count = std::size_t(columns) * rows;
        std::vector<std::uint8_t> colour(count * n), converted(count * m);
        const std::uint8_t* data = source_->data();
        const std::size_t stride = std::size_t(std::abs(source_->stride()));
        for (std::uint32_t y = 0; y < rows; ++y) {
            const std::uint8_t* p = data + (std::size_t(row) + y) * stride + std::size_t(column) * (n + 1);
            std::uint8_t* q = colour.data() + std::size_t(y) * columns * n;
            for (std::uint32_t x = 0; x < columns; ++x, p += n + 1, q += n)
                std::copy_n(p, n, q);
        }
        colors_->ConvertImage(columns, rows, 0, columns, 0, rows, space_, 0, {}, 8, std::int32_t(columns * n),
                              colour.data(), colour.size(), kind_, false, 8, std::int32_t(columns * m),
                              converted.data(), converted.size(), {}, {}, slot_);
        for (std::uint32_t y = 0; y < rows; ++y) {
            const std::uint8_t* a = data + (std::size_t(row) + y) * stride + std::size_t(column) * (n + 1) + n;
            const std::uint8_t* c = converted.data() + std::size_t(y) * columns * m;
            std::uint8_t* out = target + std::size_t(y) * columns * bpp;
            for (std::uint32_t x = 0; x < columns; ++x, a += n + 1, c += m, out += bpp) {
                std::copy_n(c, m, out);
                out[m] = *a;
            }
        }
        ++conversions_;
    }

    const Source* source_;
    std::uint8_t bits_;
    ColorSpacePtr space_;
    std::vector<double> decode_;
    Colors* colors_;
    std::int32_t kind_ = 0;
    std::uint32_t width_, height_;
    std::uint32_t hint_;
    bool wholeImage_;
    std::vector<std::uint8_t>* holder_;
    std::uint32_t span_;
    bool ownWhole_ = false;
    // The samples themselves, read in place, and their row step.
    const std::uint8_t* inPlace_ = nullptr;
    std::size_t inPlaceStride_ = 0;
    std::int32_t order_ = 0;
    std::int64_t pending_ = 0;
    std::uint32_t bandSize_ = kBandSize;
    std::uint32_t overlap_ = 0;
    Band a_, b_;
    LookupTable slot_;
    const std::uint8_t* keys_ = nullptr;
    bool identityKeys_ = false;
    std::uint64_t conversions_ = 0;
    std::uint64_t allocated_ = 0;
};

using ImageCacheGray = ImageCache<AGG::pixfmt_alpha_blend_gray>;
using ImageCacheRgb = ImageCache<AGG::pixfmt_alpha_blend_rgb>;
using ImageCacheCmyk = ImageCache<AGG::pixfmt_alpha_blend_cmyk>;
// A transparency group's buffer into another family, alpha kept.
using ImageCacheGrayAlpha = ImageCache<AGG::pixfmt_alpha_blend_graya>;
using ImageCacheRgbAlpha = ImageCache<AGG::pixfmt_alpha_blend_rgba>;
using ImageCacheCmykAlpha = ImageCache<AGG::pixfmt_alpha_blend_cmyka>;

} // namespace Zorvane::Folian::DAL::Rendering
