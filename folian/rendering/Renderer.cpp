/*
 * Sets up the raster objects over a caller's pixel buffer and the renderer state that matches
 * them. The Renderer constructor builds the RasterState first, then derives stride, clip box, clip
 * path and colour codes from the same target. The pattern mask starts as one shared row and grows
 * to a byte a pixel on the first WholeMask call.
 */
#include "folian/rendering/Renderer.h"

#include <agg_path_storage.h>

#include <algorithm>
#include <cstdlib>

#include "folian/rendering/Raster.h"
#include "folian/rendering/text/FontEngine.h"

namespace Zorvane::Folian::DAL::Rendering {

// Path commands and the close flag share AGG's numbers, so a stored value means the same to both;
// a mismatch stops the build.
static_assert(unsigned(PathStorage::MoveTo) == unsigned(agg::path_cmd_move_to) &&
              unsigned(PathStorage::LineTo) == unsigned(agg::path_cmd_line_to) &&
              unsigned(PathStorage::EndPoly) == unsigned(agg::path_cmd_end_poly) &&
              unsigned(PathStorage::CloseFlag) == unsigned(agg::path_flags_close) &&
              unsigned(PathStorage::Stop) == unsigned(agg::path_cmd_stop));

namespace {

int BytesPerPixel(TargetFormat format)
{
    // Indexed by TargetFormat, so the order must follow the enum: CmykAlpha, value 4, gives 5
    // bytes.
    static constexpr int bytes[] = {2, 1, 4, 3, 5, 4};
    return bytes[int(format)];
}

} // namespace

// The renderers are built over buffers that are still empty; attaching those buffers in the body
// reaches them without rebuilding.
RasterState::RasterState(const Renderer::Target& t)
    : maskBytes(std::size_t(t.width), 255), mask(maskBuffer), grayAlpha(targetBuffer, mask, maskBuffer),
      gray(targetBuffer, mask, maskBuffer), rgbAlpha(targetBuffer, mask, maskBuffer), rgb(targetBuffer, mask, maskBuffer),
      cmykAlpha(targetBuffer, mask, maskBuffer), cmyk(targetBuffer, mask, maskBuffer)
{
    const int stride = t.stride != 0 ? t.stride : int(t.width) * BytesPerPixel(t.format);
    targetBuffer.attach(t.pixels, t.width, t.height, stride);
    maskBuffer.attach(maskBytes.data(), t.width, t.height, 0);
    // The base renderers took their clip boxes from the empty views.
    grayAlpha.ResetClipping();
    gray.ResetClipping();
    rgbAlpha.ResetClipping();
    rgb.ResetClipping();
    cmykAlpha.ResetClipping();
    cmyk.ResetClipping();
    for (Rasterizer* r : {&strokeRasterizer, &fillRasterizer, &clipRasterizer, &glyphRasterizer})
        r->clip_box(0, 0, t.width, t.height);
}

void RasterState::WholeMask()
{
    if (wholeMask)
        return;
    const unsigned width = targetBuffer.width(), height = targetBuffer.height();
    // Widened before multiplying, since 70000 x 70000 exceeds 32 bits. The assignment may move the
    // bytes, so the buffer is attached again after it.
    maskBytes.assign(std::size_t(width) * height, 255);
    maskBuffer.attach(maskBytes.data(), width, height, int(width));
    wholeMask = true;
}

void RasterState::ClearMask()
{
    // The single shared row is still all 255, so only a whole mask needs refilling.
    if (wholeMask)
        std::fill(maskBytes.begin(), maskBytes.end(), 255);
}

Renderer::Renderer(const Target& t)
    : target(t), raster_(std::make_unique<RasterState>(t)), fontEngine_(std::make_unique<FontEngine>())
{
    if (target.stride == 0)
        target.stride = int(target.width) * BytesPerPixel(target.format);
    deviceClipBox[0] = 0;
    deviceClipBox[1] = 0;
    deviceClipBox[2] = target.width;
    deviceClipBox[3] = target.height;
    const bool hasAlpha = t.format == TargetFormat::GrayAlpha || t.format == TargetFormat::RgbAlpha ||
                          t.format == TargetFormat::CmykAlpha;
    alpha = hasAlpha;
    // Relies on the enum order: RgbAlpha (2) lies above Gray (1) but not above Rgb (3), giving
    // model 30 and format code 3.
    colorModel = t.format <= TargetFormat::Gray ? 20 : t.format <= TargetFormat::Rgb ? 30 : 40;
    colorFormat = colorModel == 20 ? 1 : colorModel == 30 ? 3 : 6;
    state.clipPath.move_to(0, 0);
    state.clipPath.line_to(target.width, 0);
    state.clipPath.line_to(target.width, target.height);
    state.clipPath.line_to(0, target.height);
    state.clipPath.close_polygon();
}

// Defined here because the header only declares RasterState and FontEngine, and unique_ptr needs
// complete types to delete them.
Renderer::~Renderer() = default;

Rasterizer& Renderer::StrokeRasterizer() { return raster_->strokeRasterizer; }
Rasterizer& Renderer::FillRasterizer() { return raster_->fillRasterizer; }
Rasterizer& Renderer::ClipRasterizer() { return raster_->clipRasterizer; }

} // namespace Zorvane::Folian::DAL::Rendering
