#pragma once

#include <agg_basics.h>
#include <agg_rendering_buffer.h>

#include <cstdint>

#include "folian/rendering/agg/PixelFormats.h"

namespace Zorvane::Folian::DAL::Rendering {

// A pixel format that goes through the pattern mask adaptor only inside a
// tiling cell. Elsewhere the mask is 255 and the adaptor's combine gives
// each cover back unchanged, so painting the format directly makes the
// same bytes without copying every span's covers twice. Where the adaptor
// ignores a cover of its caller (a solid line, a span without covers), so
// does this.
template <class PixFmt, class Adaptor> class CellMasked {
public:
    using pixfmt_type = PixFmt;
    using color_type = typename PixFmt::color_type;
    using row_data = typename PixFmt::row_data;
    using cover_type = agg::int8u;

    CellMasked(PixFmt& pixfmt, Adaptor& adaptor, bool masked) : pixfmt_(pixfmt), adaptor_(adaptor), masked_(masked)
    {
    }

    // Outside a cell an opaque colour at cover 255 is copied (the format's
    // span blend); inside, the mask may lower the cover.
    bool ReplacesAtFullCover() const { return !masked_; }
    // The format itself where nothing masks it, else null.
    PixFmt* Direct() const { return masked_ ? nullptr : &pixfmt_; }

    unsigned width() const { return pixfmt_.width(); }
    unsigned height() const { return pixfmt_.height(); }
    color_type pixel(int x, int y) { return pixfmt_.pixel(x, y); }

    void copy_pixel(int x, int y, const color_type& c)
    {
        if (masked_)
            adaptor_.copy_pixel(x, y, c);
        else
            pixfmt_.blend_pixel(x, y, c, agg::cover_full);
    }
    void blend_pixel(int x, int y, const color_type& c, cover_type cover)
    {
        if (masked_)
            adaptor_.blend_pixel(x, y, c, cover);
        else
            pixfmt_.blend_pixel(x, y, c, cover);
    }
    void copy_hline(int x, int y, unsigned len, const color_type& c)
    {
        if (masked_)
            adaptor_.copy_hline(x, y, len, c);
        else
            pixfmt_.blend_hline(x, y, len, c, agg::cover_full);
    }
    void blend_hline(int x, int y, unsigned len, const color_type& c, cover_type cover)
    {
        if (masked_)
            adaptor_.blend_hline(x, y, len, c, cover);
        else
            pixfmt_.blend_hline(x, y, len, c, agg::cover_full);
    }
    void copy_vline(int x, int y, unsigned len, const color_type& c)
    {
        if (masked_)
            adaptor_.copy_vline(x, y, len, c);
        else
            pixfmt_.blend_vline(x, y, len, c, agg::cover_full);
    }
    void blend_vline(int x, int y, unsigned len, const color_type& c, cover_type cover)
    {
        if (masked_)
            adaptor_.blend_vline(x, y, len, c, cover);
        else
            pixfmt_.blend_vline(x, y, len, c, agg::cover_full);
    }
    void blend_solid_hspan(int x, int y, unsigned len, const color_type& c, const cover_type* covers)
    {
        if (masked_)
            adaptor_.blend_solid_hspan(x, y, len, c, covers);
        else
            pixfmt_.blend_solid_hspan(x, y, len, c, covers);
    }
    void blend_solid_vspan(int x, int y, unsigned len, const color_type& c, const cover_type* covers)
    {
        if (masked_)
            adaptor_.blend_solid_vspan(x, y, len, c, covers);
        else
            pixfmt_.blend_solid_vspan(x, y, len, c, covers);
    }
    void blend_color_hspan(int x, int y, unsigned len, const color_type* colors, const cover_type* covers,
                           cover_type cover = agg::cover_full)
    {
        if (masked_)
            adaptor_.blend_color_hspan(x, y, len, colors, covers, cover);
        else if (covers)
            BlendColors(pixfmt_.pix_ptr(x, y), len, colors, covers);
        else
            pixfmt_.blend_color_hspan(x, y, len, colors, covers, cover_type(agg::cover_full));
    }
    // The format's span blend, with the weight of an opaque colour (all a
    // mesh paints) taken as its cover: (255 (c + 1)) >> 8 is c for every
    // cover c.
    static void BlendColors(std::uint8_t* p, unsigned len, const color_type* colors, const cover_type* covers)
    {
        using Blender = typename PixFmt::blender_type;
        using Channels = AGG::ColorChannels<color_type>;
        std::uint8_t s[Blender::channels];
        for (unsigned n = 0; n < len; ++n, p += Blender::pix_width) {
            const color_type& c = colors[n];
            const unsigned w = c.a == 255 ? covers[n] : AGG::BlendMath::Weight(c.a, covers[n]);
            if (w == 0)
                continue;
            Channels::Get(c, s);
            if (w == 255)
                Blender::Copy(p, s);
            else
                Blender::Blend(p, s, w);
        }
    }
    void blend_color_vspan(int x, int y, unsigned len, const color_type* colors, const cover_type* covers,
                           cover_type cover = agg::cover_full)
    {
        if (masked_)
            adaptor_.blend_color_vspan(x, y, len, colors, covers, cover);
        else
            pixfmt_.blend_color_vspan(x, y, len, colors, covers, covers ? cover : cover_type(agg::cover_full));
    }

private:
    PixFmt& pixfmt_;
    Adaptor& adaptor_;
    bool masked_;
};

} // namespace Zorvane::Folian::DAL::Rendering
