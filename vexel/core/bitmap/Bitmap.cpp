/*
 * Keeps raster pixels in one byte vector, crops them in place and passes them to the image export.
 * Both sized constructors run the same checks on stride and memory limit before allocating. The
 * member Save and Encode forward to the static ones, which hand on pixels without alpha as they
 * are and split RGBA into two planes first. Sizes, stride and pixels describe each other, so they
 * must change together.
 */
#include "vexel/core/bitmap/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "quelm/Format.h"
#include "quelm/Limits.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/bitmap/ImageExport.h"
#include "vexel/util/color/ColorComponents.h"

namespace Zorvane::Vexel {
namespace {

// The RGB and alpha planes of RGBA rows, as the export takes them. The
// stride must be width x 4 and the format one that keeps alpha.
struct Planes {
    std::vector<std::uint8_t> rgb;
    std::vector<std::uint8_t> alpha;
};

// Checks the stride before the format, so that bad input in both reports the stride. Two pixels 10
// 20 30 255 and 40 50 60 128 become RGB 10 20 30 40 50 60 and alpha 255 128.
Planes SplitAlpha(std::uint32_t width, std::uint32_t stride, std::uint32_t height,
                  std::span<const std::uint8_t> pixels, std::int32_t format, const char* function, int strideLine,
                  int formatLine)
{
    if (std::uint64_t(stride) != std::uint64_t(width) * 4)
        Raise(inconsistency, function, strideLine, ToWString(stride), ToWString(width));
    if (format < 2 || format > 4)
        Raise(wrongParam, function, formatLine, ToWString(format));
    // Cannot overflow, even times 4: the stride check has shown that width x 4 fits in 32 bits.
    const std::uint64_t count = std::uint64_t(width) * height;
    Planes planes;
    if (pixels.size() < count * 4)
        return planes; // the export refuses the missing pixels
    planes.rgb.resize(static_cast<std::size_t>(count * 3));
    planes.alpha.resize(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        std::memcpy(&planes.rgb[i * 3], &pixels[i * 4], 3);
        planes.alpha[i] = pixels[i * 4 + 3];
    }
    return planes;
}

} // namespace

Bitmap::Bitmap(std::uint32_t width, std::uint32_t stride, std::uint32_t height, std::int32_t colorModel, bool alpha)
    : Bitmap(width, stride, height, colorModel, alpha, Uncleared{})
{
    // Needed because the vector's allocator leaves new bytes unset when the other constructor
    // resizes it.
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t(0));
}

Bitmap::Bitmap(std::uint32_t width, std::uint32_t stride, std::uint32_t height, std::int32_t colorModel, bool alpha,
               Uncleared)
    : colorModel_(colorModel), alpha_(alpha)
{
    if (width != 0 && height != 0) {
        width_ = width;
        stride_ = stride;
        height_ = height;
    }
    const std::uint64_t pixelBytes = GetNumOfColorComponents(colorModel) + (alpha ? 1u : 0u);
    // Compared in 64 bits: a width of 1073741824 at 4 bytes per pixel would wrap to 0 in 32 bits
    // and let any stride pass.
    if (std::uint64_t(stride) < std::uint64_t(width) * pixelBytes) {
        Raise(wrongParam, "Vexel::Bitmap::Bitmap", 458, ToWString(width), ToWString(stride),
              ToWString(colorModel), ToWString(alpha ? 1 : 0));
    }
    if (height != 0) {
        const std::uint64_t bytes = std::uint64_t(stride) * height;
        // Must come before the resize, so that an oversized request raises instead of reserving
        // the memory.
        if (bytes > Quelm::GetLimits().bitmapBytes)
            Raise(notEnoughResources, "Vexel::Bitmap::Bitmap", 458, ToWString(width), ToWString(height));
        pixels_.resize(static_cast<std::size_t>(bytes));
    }
}

// Resets the source to the default state, so its sizes never describe pixels it has given away.
Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      stride_(std::exchange(other.stride_, 0)),
      height_(std::exchange(other.height_, 0)),
      colorModel_(std::exchange(other.colorModel_, 2)),
      alpha_(std::exchange(other.alpha_, false)),
      pixels_(std::move(other.pixels_))
{
    other.pixels_.clear();
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept
{
    // On self-assignment the clear below would drop the bitmap's own pixels.
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        stride_ = std::exchange(other.stride_, 0);
        height_ = std::exchange(other.height_, 0);
        colorModel_ = std::exchange(other.colorModel_, 2);
        alpha_ = std::exchange(other.alpha_, false);
        pixels_ = std::move(other.pixels_);
        other.pixels_.clear();
    }
    return *this;
}

// Assigning an empty bitmap releases the storage, whereas clearing the vector alone would keep its
// capacity.
void Bitmap::Clear() { *this = Bitmap(); }

void Bitmap::Crop(std::uint32_t x, std::uint32_t y, std::uint32_t cw, std::uint32_t ch)
{
    // Tested before the bounds, so a zero size empties the bitmap even when x or y lies outside
    // it.
    if (cw == 0 || ch == 0) {
        Clear();
        return;
    }
    // The sums are 64-bit: x 4294967295 plus cw 1 would otherwise wrap to 0 and pass.
    if (std::uint64_t(x) + cw > width_ || std::uint64_t(y) + ch > height_)
        Raise(wrongParam, "Vexel::Bitmap::Crop", 660, ToWString(x), ToWString(y), ToWString(cw), ToWString(ch));
    if (x == 0 && y == 0 && cw == width_ && ch == height_)
        return;
    const std::uint64_t pixelBytes = GetNumOfColorComponents(colorModel_) + (alpha_ ? 1u : 0u);
    // At most the width's row bytes, which the stride holds: 32 bits.
    const std::uint64_t rowBytes = std::uint64_t(cw) * pixelBytes;
    // Rows move down in increasing order and a row may overlap its source
    // (a crop at the left edge of a tight bitmap), hence memmove.
    for (std::uint64_t i = 0; i < ch; ++i) {
        // With stride 40, 4 bytes per pixel, x 2, y 1 and cw 3, row 0 comes from byte 48 and row 1
        // from byte 88, going to bytes 0 and 12. No write reaches a row still to be read, as
        // rowBytes is at most the stride.
        const std::uint64_t from = (std::uint64_t(y) + i) * stride_ + std::uint64_t(x) * pixelBytes;
        std::memmove(pixels_.data() + rowBytes * i, pixels_.data() + from, static_cast<std::size_t>(rowBytes));
    }
    // Shrinks only after the moves, since the source rows may lie beyond the new end.
    pixels_.resize(static_cast<std::size_t>(rowBytes * ch));
    width_ = cw;
    stride_ = static_cast<std::uint32_t>(rowBytes);
    height_ = ch;
}

void Bitmap::Save(std::int32_t format, const Quelm::WString& path) const
{
    Save(width_, stride_, height_, colorModel_, alpha_, pixels_, format, path);
}

std::vector<std::uint8_t> Bitmap::Encode(std::int32_t format) const
{
    return Encode(width_, stride_, height_, colorModel_, alpha_, pixels_, format);
}

void Bitmap::Save(std::uint32_t width, std::uint32_t stride, std::uint32_t height, std::int32_t colorModel,
                  bool alpha, std::span<const std::uint8_t> pixels, std::int32_t format, const Quelm::WString& path)
{
    if (!alpha) {
        Vexel::Save(width, stride, height, colorModel, pixels, 0, 0, 0, {}, format, path);
        return;
    }
    const Planes planes = SplitAlpha(width, stride, height, pixels, format, "Vexel::Bitmap::Save", 738, 742);
    // Both planes are tightly packed, hence strides of width x 3 and width; the first fits in 32
    // bits because SplitAlpha has accepted width x 4.
    Vexel::Save(width, width * 3, height, colorModel, planes.rgb, width, width, height, planes.alpha, format, path);
}

std::vector<std::uint8_t> Bitmap::Encode(std::uint32_t width, std::uint32_t stride, std::uint32_t height,
                                         std::int32_t colorModel, bool alpha, std::span<const std::uint8_t> pixels,
                                         std::int32_t format)
{
    if (!alpha)
        return Vexel::Encode(width, stride, height, colorModel, pixels, 0, 0, 0, {}, format);
    const Planes planes = SplitAlpha(width, stride, height, pixels, format, "Vexel::Bitmap::Encode", 800, 804);
    return Vexel::Encode(width, width * 3, height, colorModel, planes.rgb, width, width, height, planes.alpha,
                         format);
}

} // namespace Zorvane::Vexel
