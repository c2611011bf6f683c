#include "vexel/core/bitmap/Bitmap.h"

#include <string>
#include <utility>

#include "quelm/Limits.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/util/color/ColorComponents.h"

namespace Zorvane::Vexel {
namespace {

Quelm::WString Decimal(std::uint64_t value)
{
    const std::string text = std::to_string(value);
    return Quelm::WString(text.begin(), text.end());
}

} // namespace

Bitmap::Bitmap(std::uint32_t width, std::uint32_t stride, std::uint32_t height, std::int32_t colorModel, bool alpha)
    : colorModel_(colorModel), alpha_(alpha)
{
    if (width != 0 && height != 0) {
        width_ = width;
        stride_ = stride;
        height_ = height;
    }
    const std::uint64_t pixelBytes = GetNumOfColorComponents(colorModel) + (alpha ? 1u : 0u);
    if (std::uint64_t(stride) < std::uint64_t(width) * pixelBytes) {
        Raise(wrongParam, "Zorvane::Vexel::Bitmap::Bitmap", 458, Decimal(width), Decimal(stride),
              Decimal(static_cast<std::uint64_t>(colorModel)), Decimal(alpha ? 1 : 0));
    }
    if (height != 0) {
        const std::uint64_t bytes = std::uint64_t(stride) * height;
        if (bytes > Quelm::GetLimits().bitmapBytes)
            Raise(notEnoughResources, "Zorvane::Vexel::Bitmap::Bitmap", 462, Decimal(width), Decimal(height));
        pixels_.assign(static_cast<std::size_t>(bytes), 0);
    }
}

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

void Bitmap::Clear() { *this = Bitmap(); }

} // namespace Zorvane::Vexel
