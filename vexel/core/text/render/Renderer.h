#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "quelm/Types.h"
#include "vexel/core/text/parser/Document.h"

namespace Zorvane::Quelm {
class ProgressSink;
}

namespace Zorvane::Vexel::Text::Parser {

class Font;

// What one pixel holds.
enum PixelKind : int {
    kGrayPixels = 0, // 1 byte
    kRgbPixels = 1,  // R, G, B
    kCmykPixels = 2, // C, M, Y, K
};

// Draws a page text's glyph outlines, anti-aliased, in black into a caller's
// pixel buffer. Each glyph is rasterized with the non-zero rule once per
// sixteenth-pixel step it meets and blended from that mask; glyphs larger
// than a mask may be share one page fill. Lives for one render of one page,
// under the document lock.
class Renderer {
public:
    // Fills the buffer with the background (white for gray and RGB, no ink
    // for CMYK when none is given). Raises "Vexel::wrongParam" for no
    // pixels, a width or height below 1, a component outside 0 to 1 (Data1
    // the component), the wrong number of components (Data1 the count), a
    // pixel kind other than 0 to 2, a stride shorter than a row (Data1 the
    // stride; 0 means rows packed from the end of the buffer), a buffer
    // smaller than height x |stride|, and an empty page rectangle.
    Renderer(unsigned char* pixels, std::size_t size, int width, int height, int kind,
             const std::vector<double>& background, int stride, const Box& pageRect);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    int GetStride() const;

    // Draws the text laid out on the page box within the clip (parser
    // space), turned by the rotation (0, 90, 180 or 270; anything else draws
    // nothing). Raises "Vexel::wrongParam" when the clip misses the page
    // rectangle and "Vexel::unknown" for a font without a face. Text is
    // black: full K in CMYK. A code the face does not map is not drawn; the
    // pen still advances.
    void Render(const Box& clip, int rotation, const Box& box, const Margins& margins, double leading,
                const std::shared_ptr<Font>& font, const Quelm::WString& text, double approximation,
                Quelm::ProgressSink* sink);

private:
    struct Target;
    std::unique_ptr<Target> target_;
};

} // namespace Zorvane::Vexel::Text::Parser
