#pragma once

#include <cstdint>
#include <vector>

namespace Zorvane::Vexel {

// The engine's raster: rows top first, each pixel its colour components
// (gray, or R, G, B, by the engine colour model) and, with the alpha flag,
// one alpha byte. Copies duplicate the pixels; a move takes them over.
class Bitmap {
public:
    // Empty: no size, colour model 2, no alpha, no pixels.
    Bitmap() = default;
    // A zero width or height gives a bitmap of no size that keeps the model
    // and the flag. A stride below width x (components + alpha) raises
    // "Vexel::wrongParam" (Data1-4: width, stride, model, alpha); an unknown
    // model "Vexel::inconsistency"; more than Limits::bitmapBytes of pixels
    // "Vexel::notEnoughResources". The pixels start at 0.
    Bitmap(std::uint32_t width, std::uint32_t stride, std::uint32_t height, std::int32_t colorModel, bool alpha);
    Bitmap(const Bitmap&) = default;
    Bitmap& operator=(const Bitmap&) = default;
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap() = default;

    bool IsEmpty() const { return width_ == 0 || height_ == 0; }
    // Back to the empty state, freeing the pixels.
    void Clear();

    std::uint32_t GetWidth() const { return width_; }
    std::uint32_t GetStride() const { return stride_; }
    std::uint32_t GetHeight() const { return height_; }
    std::int32_t GetColorModel() const { return colorModel_; }
    bool HasAlpha() const { return alpha_; }
    std::vector<std::uint8_t>& GetPixels() { return pixels_; }
    const std::vector<std::uint8_t>& GetPixels() const { return pixels_; }

private:
    std::uint32_t width_ = 0;
    std::uint32_t stride_ = 0;
    std::uint32_t height_ = 0;
    std::int32_t colorModel_ = 2;
    bool alpha_ = false;
    std::vector<std::uint8_t> pixels_;
};

} // namespace Zorvane::Vexel
