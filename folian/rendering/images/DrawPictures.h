#pragma once

#include <agg_renderer_scanline.h>
#include <agg_scanline_boolean_algebra.h>
#include <agg_scanline_storage_aa.h>
#include <agg_scanline_u.h>

#include "folian/rendering/Raster.h"
#include "folian/rendering/Renderer.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace PictureDetail {

// The three drawing operations run the same steps: the shape's scanlines
// straight into the target, or their intersection with the clip path's
// (coverages multiplied), stored for this call only.
template <class Base, class Allocator, class Generator>
void Draw(Renderer& renderer, Rasterizer& shape, Base& base, Allocator& allocator, Generator& generator)
{
    agg::scanline_u8 scanline;
    if (renderer.uncolouredGlyph || !renderer.state.clipActive) {
        agg::render_scanlines_aa(shape, scanline, base, allocator, generator);
        return;
    }
    Rasterizer& clip = renderer.ClipRasterizer();
    clip.reset();
    clip.add_path(renderer.state.clipPath);
    agg::scanline_u8 shapeLine, clipLine, both;
    agg::scanline_storage_aa8 storage;
    agg::sbool_intersect_shapes_aa(shape, clip, shapeLine, clipLine, both, storage);
    agg::render_scanlines_aa(storage, scanline, base, allocator, generator);
}

} // namespace PictureDetail

template <class Base, class Allocator, class Generator>
void Renderer::DrawImageClipped(Rasterizer& shape, Base& base, Allocator& allocator, Generator& generator)
{
    PictureDetail::Draw(*this, shape, base, allocator, generator);
}

template <class Base, class Allocator, class Generator>
void Renderer::DrawImageMaskClipped(Rasterizer& shape, Base& base, Allocator& allocator, Generator& generator)
{
    PictureDetail::Draw(*this, shape, base, allocator, generator);
}

template <class Base, class Allocator, class Generator>
void Renderer::DrawGlyphClipped(Rasterizer& shape, Base& base, Allocator& allocator, Generator& generator)
{
    PictureDetail::Draw(*this, shape, base, allocator, generator);
}

} // namespace Zorvane::Folian::DAL::Rendering
