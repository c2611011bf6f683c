#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

// The engine's raster: rows top first, each pixel its colour components
// (gray, or R, G, B, by the engine colour model) and, with the alpha flag,
// one alpha byte. Copies duplicate the pixels; a move takes them over.
class Bitmap {
public:
    // Bytes that a growth of the vector leaves as they are, so that pixels
    // about to be written whole are not cleared first.
    template <class T> struct Unset : std::allocator<T> {
        template <class U> struct rebind {
            using other = Unset<U>;
        };
        Unset() = default;
        template <class U> Unset(const Unset<U>&) noexcept {}
        template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <class U, class... A> void construct(U* p, A&&... a)
        {
            ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
        }
    };
    using Pixels = std::vector<std::uint8_t, Unset<std::uint8_t>>;
    // For the constructor whose pixels are left unset.
    struct Uncleared {};

    // Empty: no size, colour model 2, no alpha, no pixels.
    Bitmap() = default;
    // A zero width or height gives a bitmap of no size that keeps the model
    // and the flag. A stride below width x (components + alpha) raises
    // "Vexel::wrongParam" (Data1-4: width, stride, model, alpha); an unknown
    // model "Vexel::inconsistency"; more than Limits::bitmapBytes of pixels
    // "Vexel::notEnoughResources" (Data1-2: width, height) before anything
    // is allocated. Sizes are computed in 64 bits. The pixels start at 0.
    Bitmap(std::uint32_t width, std::uint32_t stride, std::uint32_t height, std::int32_t colorModel, bool alpha);
    // The same, the pixels left unset: for a caller that writes every byte
    // (a renderer clears its target).
    Bitmap(std::uint32_t width, std::uint32_t stride, std::uint32_t height, std::int32_t colorModel, bool alpha,
           Uncleared);
    Bitmap(const Bitmap&) = default;
    Bitmap& operator=(const Bitmap&) = default;
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap() = default;

    bool IsEmpty() const { return width_ == 0 || height_ == 0; }
    // Back to the empty state, freeing the pixels.
    void Clear();

    // Keeps the area of cw x ch pixels at (x, y), rows tightly packed
    // (stride cw x pixel bytes). A zero cw or ch empties the bitmap; an area
    // beyond the bitmap raises "Vexel::wrongParam" (Data1-4: x, y, cw, ch)
    // and leaves it unchanged.
    void Crop(std::uint32_t x, std::uint32_t y, std::uint32_t cw, std::uint32_t ch);

    // Writes the bitmap as an image file; the path's extension chooses the
    // file format, `format` (0 BMP, 1 JPEG, 2 GIF, 3 TIFF, 4 PNG) the save
    // flags and whether alpha is allowed. FreeImage must be up (the access
    // layer starts it). Errors as the static Save.
    void Save(std::int32_t format, const Quelm::WString& path) const;
    // The image file bytes in that format.
    std::vector<std::uint8_t> Encode(std::int32_t format) const;

    // With the alpha flag the stride must be width x 4 ("Vexel::inconsistency",
    // Data1-2: stride, width) and the format 2 to 4 ("Vexel::wrongParam",
    // Data1: format); the pixels are split into RGB and alpha planes.
    // Otherwise as Vexel::Save and Vexel::Encode (ImageExport.h).
    static void Save(std::uint32_t width, std::uint32_t stride, std::uint32_t height, std::int32_t colorModel,
                     bool alpha, std::span<const std::uint8_t> pixels, std::int32_t format,
                     const Quelm::WString& path);
    static std::vector<std::uint8_t> Encode(std::uint32_t width, std::uint32_t stride, std::uint32_t height,
                                            std::int32_t colorModel, bool alpha,
                                            std::span<const std::uint8_t> pixels, std::int32_t format);

    std::uint32_t GetWidth() const { return width_; }
    std::uint32_t GetStride() const { return stride_; }
    std::uint32_t GetHeight() const { return height_; }
    std::int32_t GetColorModel() const { return colorModel_; }
    bool HasAlpha() const { return alpha_; }
    Pixels& GetPixels() { return pixels_; }
    const Pixels& GetPixels() const { return pixels_; }

private:
    std::uint32_t width_ = 0;
    std::uint32_t stride_ = 0;
    std::uint32_t height_ = 0;
    std::int32_t colorModel_ = 2;
    bool alpha_ = false;
    Pixels pixels_;
};

} // namespace Zorvane::Vexel
