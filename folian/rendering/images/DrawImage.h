#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "folian/dal/colors/Colors.h"
#include "folian/rendering/Renderer.h"

namespace Zorvane::Folian::DAL::Rendering {

// A picture as the drawing entry points take it: an image, a stencil or a
// glyph bitmap.
struct Picture {
    enum Kind { Image, Stencil, Glyph } kind = Image;
    std::uint32_t width = 0, height = 0;
    std::uint8_t bits = 8;
    ColorSpacePtr space;
    std::vector<double> decode;
    // Packed samples, rows top first; for a glyph, pixels of the target's
    // colour type with alpha. `data` (with `dataSize`), when set, is read
    // instead, so that an image's own bytes need no copy.
    std::vector<std::uint8_t> samples;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    // A soft mask: one byte a pixel, its own size.
    std::vector<std::uint8_t> mask;
    std::uint32_t maskWidth = 0, maskHeight = 0;
    // The mask covers the target pixel for pixel (the graphics state's soft
    // mask, rows top first) rather than the picture's unit square.
    bool deviceMask = false;
    // The stencil's fill colour, components of the target's family.
    std::vector<double> fill;
    // What tells the picture apart in a pattern cell.
    const void* identity = nullptr;
};

struct PictureReport {
    bool minified = false, maskMinified = false;
    std::uint32_t hint = 1, span = 0;
    std::uint64_t conversions = 0;
};

// Draws the picture: the unit square under the renderer's CTM (the image
// matrix), the parallelogram clipped to the device box, the band hint from
// the image's turn, the span one device row reaches, the generator by the
// minification rules; then the entry point of the target's format.
PictureReport DrawPicture(Renderer& renderer, Colors& colors, const Picture& picture,
                          const Renderer::RenderOptions& options = {});

// Device spaces give way to the resources' default spaces (images and
// "sh").
ColorSpacePtr Substituted(const ColorSpacePtr& space, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                          const Core& core);

} // namespace Zorvane::Folian::DAL::Rendering
