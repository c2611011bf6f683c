#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "folian/adp/core/Memory.h"
#include "vexel/core/geometry/Path.h"

namespace Zorvane::Folian::ADP {
class ColorSpace;
}
namespace Zorvane::Folian::DAL {
class Core;
}

namespace Zorvane::Vexel::PDF {

class Font;
class Page;

using ColorSpaceHandle = Folian::ADP::SwapablePtr<Folian::ADP::ColorSpace>;

// M x N in the PDF row-vector convention: M applies first. Inline: the
// text handler takes three products a glyph.
inline PathMatrix Multiply(const PathMatrix& m, const PathMatrix& n)
{
    return PathMatrix{m.a * n.a + m.b * n.c,       m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
                      m.c * n.b + m.d * n.d,       m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

// An alpha byte in the top byte of a colour: the value clamped to 0..1, NaN
// taken as 1, times 255 truncated.
std::uint32_t WithAlpha(std::uint32_t color, double alpha);

// The graphics state of the PDF page drawer: what the engine needs of the
// PDF state to place glyphs, paths, images and clips, with both colours
// already packed 0xAARRGGBB in the output colour model. The handlers read
// and write the fields directly; q copies the state, Q restores a copy.
class GraphicsState {
public:
    // ctm is the page's default matrix for the page switch; both colour
    // spaces DeviceGray and both colours its initial colour (opaque black
    // in every model).
    GraphicsState(std::shared_ptr<Folian::DAL::Core> core, const std::shared_ptr<Page>& page, int colorModel,
                  bool pageSwitch);
    // q: everything copied (the clip deeply, the colour spaces shared), the
    // alpha bytes stamped anew from the alphas.
    GraphicsState(const GraphicsState& other);
    GraphicsState& operator=(const GraphicsState&) = delete;
    ~GraphicsState();

    // The components converted by the core's colour converter into the
    // model's colour kind, packed with alpha 0xFF.
    std::uint32_t ColorToArgb(const ColorSpaceHandle& space, const std::vector<double>& values) const;
    std::uint32_t DefaultColorToArgb(const ColorSpaceHandle& space) const;

    std::shared_ptr<Folian::DAL::Core> core;
    int colorModel = 2;
    PathMatrix ctm;
    PathMatrix contentMatrix;
    Path clipPath;
    // 1 nonzero winding, 0 even-odd.
    std::int32_t clipFillRule = 0;
    bool complexClip = false;
    ColorSpaceHandle strokeColorSpace;
    ColorSpaceHandle fillColorSpace;
    std::uint32_t strokeColor = 0xFF000000u;
    std::uint32_t fillColor = 0xFF000000u;
    double charSpacing = 0;
    double wordSpacing = 0;
    double horizontalScaling = 1.0;
    double leading = 0;
    std::shared_ptr<Font> font;
    double fontSize = 0;
    std::int32_t renderMode = 0;
    double rise = 0;
    double lineWidth = 1.0;
    std::vector<double> dashArray;
    double dashPhase = 0;
    double strokeAlpha = 1.0;
    double fillAlpha = 1.0;
};

// A device colour space, or a Pattern space without base, made without a
// document (family codes of the PDF library).
ColorSpaceHandle MakeColorSpace(std::int32_t family);

} // namespace Zorvane::Vexel::PDF
