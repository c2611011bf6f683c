/*
 * Paints a rasterised shape with colours from a span generator, held to the current clip. The
 * three Renderer entry points share one routine, which picks among three routes: no clip, a box
 * clip that covers the shape's pixels whole, or a full scanline intersection. The caller must have
 * the shape's path in the rasterizer already. The routes share the renderer's scanline buffer, and
 * the last also its clip rasterizer.
 */
#pragma once

#include <agg_renderer_scanline.h>
#include <agg_scanline_boolean_algebra.h>
#include <agg_scanline_storage_aa.h>
#include <agg_scanline_u.h>

#include <cmath>

#include "folian/rendering/Raster.h"
#include "folian/rendering/Renderer.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace PictureDetail {

// The three drawing operations run the same steps: the shape's scanlines
// straight into the target, or their intersection with the clip path's
// (coverages multiplied), stored for this call only.
// Whether the shape's pixels lie where a rectangular clip covers whole
// pixels: its coverage there is 255, and the intersection only scales each
// cover c by 255/256 (c x 255 >> 8, 255 kept).
inline bool InsideClipBox(const PipelineState& state, Rasterizer& shape)
{
    // Rewinding closes the shape's outline, so the bounds read below are complete; an empty shape
    // gives false.
    if (!state.clipIsBox || !shape.rewind_scanlines())
        return false;
    // max_x and max_y name the last pixel, hence the + 1 for its far edge. With a right clip edge
    // at 5.5, floor gives 5, so a shape reaching pixel 5 (5 + 1 > 5) takes the full intersection.
    const double* c = state.clipBox;
    return shape.min_x() >= std::ceil(c[0]) && shape.max_x() + 1 <= std::floor(c[2]) &&
           shape.min_y() >= std::ceil(c[1]) && shape.max_y() + 1 <= std::floor(c[3]);
}

template <class Base, class Allocator, class Generator>
void RenderScaledCovers(Rasterizer& shape, agg::scanline_u8& scanline, Base& base, Allocator& allocator,
                        Generator& generator)
{
    if (!shape.rewind_scanlines())
        return;
    scanline.reset(shape.min_x(), shape.max_x());
    // The loop stands in for agg::render_scanlines_aa, so it must prepare the generator itself,
    // once and before the first span.
    generator.prepare();
    while (shape.sweep_scanline(scanline)) {
        auto span = scanline.begin();
        // Matches the intersection's rounding, so both clip routes give the same pixels: 128
        // becomes 32640 >> 8 = 127, and 1 becomes 0.
        for (unsigned n = scanline.num_spans(); n > 0; --n, ++span)
            for (int i = 0; i < span->len; ++i)
                if (span->covers[i] != 255)
                    span->covers[i] = agg::int8u((unsigned(span->covers[i]) * 255) >> 8);
        agg::render_scanline_aa(scanline, base, allocator, generator);
    }
}

template <class Base, class Allocator, class Generator>
void Draw(Renderer& renderer, Rasterizer& shape, Base& base, Allocator& allocator, Generator& generator)
{
    agg::scanline_u8& scanline = renderer.Raster().scanline;
    if (renderer.ignoreColorOperators || !renderer.state.clipActive) {
        agg::render_scanlines_aa(shape, scanline, base, allocator, generator);
        return;
    }
    if (InsideClipBox(renderer.state, shape)) {
        RenderScaledCovers(shape, scanline, base, allocator, generator);
        return;
    }
    Rasterizer& clip = renderer.ClipRasterizer();
    // The rasterizer is reused between calls; without the reset, earlier outlines would add to
    // this clip.
    clip.reset();
    clip.add_path(renderer.state.clipPath);
    agg::scanline_u8 shapeLine, clipLine, both;
    agg::scanline_storage_aa8 storage;
    // If shape and clip don't meet, the storage stays empty and the generator is never prepared.
    agg::sbool_intersect_shapes_aa(shape, clip, shapeLine, clipLine, both, storage);
    agg::render_scanlines_aa(storage, scanline, base, allocator, generator);
}

} // namespace PictureDetail

// Whatever sets images, stencils and glyphs apart must already be in the generator and base passed
// in.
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
