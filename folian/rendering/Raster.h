#pragma once

#include <agg_alpha_mask_u8.h>
#include <agg_pixfmt_amask_adaptor.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "folian/rendering/Renderer.h"
#include "folian/rendering/agg/PixelFormats.h"

namespace Zorvane::Folian::DAL::Rendering {

// AGG's default of 1024 blocks (4M cells) drops geometry past it without a
// word; this many blocks hold 16M cells (256 MB at most).
constexpr unsigned kRasterizerCellBlocks = 4096;

// Outlines arrive clipped in doubles to the widened device box, so the
// rasterizer's own clipping works in doubles too.
// It keeps its filling rule, which AGG's does not tell.
struct Rasterizer : agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> {
    using Base = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;
    Rasterizer() : Base(kRasterizerCellBlocks) {}
    void filling_rule(agg::filling_rule_e rule)
    {
        rule_ = rule;
        Base::filling_rule(rule);
    }
    agg::filling_rule_e FillingRule() const { return rule_; }

private:
    agg::filling_rule_e rule_ = agg::fill_non_zero;
};

// AGG's mask adaptor, but a solid span whose mask bytes are all 255 goes
// to the format with its covers as they are: the combine (255 + c x 255)
// >> 8 gives c for every cover, so only the copy and the combine are left
// out (most spans inside a tiling cell lie where the mask is 255).
template <class PixFmt> class MaskAdaptor : public agg::pixfmt_amask_adaptor<PixFmt, agg::amask_no_clip_gray8> {
public:
    using Base = agg::pixfmt_amask_adaptor<PixFmt, agg::amask_no_clip_gray8>;
    using color_type = typename Base::color_type;
    using cover_type = typename Base::cover_type;

    // `maskBuffer`: the buffer `mask` reads.
    MaskAdaptor(PixFmt& pixfmt, agg::amask_no_clip_gray8& mask, const agg::rendering_buffer& maskBuffer)
        : Base(pixfmt, mask), pixfmt_(&pixfmt), maskBuffer_(&maskBuffer)
    {
    }

    void blend_solid_hspan(int x, int y, unsigned len, const color_type& c, const cover_type* covers)
    {
        if (AGG::FullCoverEnd(maskBuffer_->row_ptr(y) + x, 0, len) == len)
            pixfmt_->blend_solid_hspan(x, y, len, c, covers);
        else
            Base::blend_solid_hspan(x, y, len, c, covers);
    }

private:
    PixFmt* pixfmt_;
    const agg::rendering_buffer* maskBuffer_;
};

// One target format's base renderer over the pattern mask and its two
// solid renderers (stroke, fill), and the base renderer without the mask
// for paint outside tiling cells, where the mask is 255 and its combine
// (mask x cover + 255) >> 8 gives the cover unchanged.
template <class PixFmt> struct FormatRenderers {
    using pixfmt_type = PixFmt;
    using color_type = typename PixFmt::color_type;
    using Adaptor = MaskAdaptor<PixFmt>;
    using Base = agg::renderer_base<Adaptor>;
    using Solid = agg::renderer_scanline_aa_solid<Base>;
    using Plain = agg::renderer_base<PixFmt>;

    FormatRenderers(agg::rendering_buffer& target, agg::amask_no_clip_gray8& mask,
                    const agg::rendering_buffer& maskBuffer)
        : pixfmt(target), adaptor(pixfmt, mask, maskBuffer), base(adaptor), stroke(base), fill(base), plain(pixfmt)
    {
    }
    // The base renderers take their clip boxes from the views they are
    // made over, empty until the buffers are attached.
    void ResetClipping()
    {
        base.reset_clipping(true);
        plain.reset_clipping(true);
    }
    PixFmt pixfmt;
    Adaptor adaptor;
    Base base;
    Solid stroke, fill;
    Plain plain;
};

struct RasterState {
    RasterState(const Renderer::Target& target);

    agg::rendering_buffer targetBuffer;
    // 255 everywhere outside tiling-pattern painting. Until a pattern
    // first needs it the mask is one row of 255 that every row reads
    // (stride 0), so a page without tiling patterns never holds a byte a
    // pixel for it.
    std::vector<std::uint8_t> maskBytes;
    agg::rendering_buffer maskBuffer;
    agg::amask_no_clip_gray8 mask;
    bool wholeMask = false;
    // The mask a byte a pixel (255 where nothing was written), before a
    // pattern writes into it.
    void WholeMask();
    // Back to 255 everywhere.
    void ClearMask();

    FormatRenderers<AGG::pixfmt_alpha_blend_graya> grayAlpha;
    FormatRenderers<AGG::pixfmt_alpha_blend_gray> gray;
    FormatRenderers<AGG::pixfmt_alpha_blend_rgba> rgbAlpha;
    FormatRenderers<AGG::pixfmt_alpha_blend_rgb> rgb;
    FormatRenderers<AGG::pixfmt_alpha_blend_cmyka> cmykAlpha;
    FormatRenderers<AGG::pixfmt_alpha_blend_cmyk> cmyk;

    Rasterizer strokeRasterizer, fillRasterizer, clipRasterizer, glyphRasterizer;
    // The outline of an area a tiling pattern fills, for its mask (kept:
    // its cell blocks were allocated and freed an area).
    Rasterizer maskRasterizer;
    agg::scanline_u8 scanline;
};

// The colour of a format's colour type from components in 0 to 1 and an
// alpha, each v x 255 + 0.5 truncated.
inline AGG::gray8 MakeColor(const AGG::gray8*, const double* c, double alpha) { return AGG::MakeGray8(c[0], alpha); }
inline AGG::rgba8 MakeColor(const AGG::rgba8*, const double* c, double alpha)
{
    return AGG::MakeRgba8(c[0], c[1], c[2], alpha);
}
inline AGG::cmyka8 MakeColor(const AGG::cmyka8*, const double* c, double alpha)
{
    return AGG::cmyka8(AGG::cmyka(c[0], c[1], c[2], c[3], alpha));
}

// The rasterizer's coverage in one colour through the mask adaptor.
template <class Base>
void RenderSolid(Rasterizer& rasterizer, agg::scanline_u8& scanline, Base& base, const double* components,
                 double alpha)
{
    using Color = typename Base::color_type;
    agg::render_scanlines_aa_solid(rasterizer, scanline, base,
                                   MakeColor(static_cast<const Color*>(nullptr), components, alpha));
}

} // namespace Zorvane::Folian::DAL::Rendering
