#pragma once

#include <agg_basics.h>
#include <agg_rendering_buffer.h>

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
        else
            pixfmt_.blend_color_hspan(x, y, len, colors, covers, covers ? cover : cover_type(agg::cover_full));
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
