#pragma once

#include <agg_pixfmt_gray.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "folian/rendering/Raster.h"
#include "folian/rendering/patterns/CellStamps.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {

// Pattern cells from `first` to `last` (both inclusive) as a count, or a
// value past every limit when the range is not finite.
inline double CellCount(double first, double last)
{
    return std::isfinite(first) && std::isfinite(last) ? std::max(0.0, last - first + 1) : HUGE_VAL;
}

// The rasterizer's covers written into mask bytes that are 0 inside the
// box x1, y1, x2, y2 (inclusive): AGG's gray renderer in opaque 255 would
// write lerp(0, 255, cover) there, which is the cover itself.
inline void CopyMaskCovers(Rasterizer& rasterizer, agg::scanline_u8& scanline, agg::rendering_buffer& mask, int x1,
                           int y1, int x2, int y2)
{
    if (!rasterizer.rewind_scanlines())
        return;
    scanline.reset(rasterizer.min_x(), rasterizer.max_x());
    while (rasterizer.sweep_scanline(scanline)) {
        const int y = scanline.y();
        if (y < y1 || y > y2)
            continue;
        std::uint8_t* row = mask.row_ptr(y);
        unsigned spans = scanline.num_spans();
        for (auto span = scanline.begin(); spans > 0; --spans, ++span) {
            int x = span->x, end = span->x + int(span->len) - 1;
            const std::uint8_t* covers = span->covers;
            if (span->len <= 0) {
                // A run of one cover, as AGG's renderer reads it (its 16-bit
                // length past 32,767 pixels).
                int a = x, b = int(unsigned(x - span->len - 1));
                if (a > b)
                    std::swap(a, b);
                a = std::max(a, x1);
                b = std::min(b, x2);
                if (a <= b)
                    std::memset(row + a, *covers, std::size_t(b - a + 1));
                continue;
            }
            if (x < x1) {
                covers += x1 - x;
                x = x1;
            }
            end = std::min(end, x2);
            if (x <= end)
                std::memcpy(row + x, covers, std::size_t(end - x + 1));
        }
    }
}

template <class VertexSource>
void Renderer::AddPathOrPatternMask(VertexSource& outline, Rasterizer& rasterizer,
                                    ADP::SwapablePtr<ADP::Stream_Pattern_Type1> pattern,
                                    ADP::SwapablePtr<ADP::ColorSpace> colorSpace)
{
    if (!pattern.IsSet() || !colorSpace.IsSet() || colorSpace->family != ADP::ColorSpace::Pattern ||
        insidePatternCell) {
        if (cellStamps && cellStamps->armed == &rasterizer && cellStamps->Active())
            cellStamps->Take(outline, rasterizer);
        else
            rasterizer.add_path(outline);
        return;
    }
    Rasterizer& local = Raster().maskRasterizer;
    local.reset();
    local.filling_rule(rasterizer.FillingRule());
    local.clip_box(deviceClipBox[0], deviceClipBox[1], deviceClipBox[2], deviceClipBox[3]);
    local.add_path(outline);

    // The second traversal counts the vertices (the adapters replay what
    // they computed the first time).
    std::size_t vertices = 0;
    {
        outline.rewind(0);
        double x, y;
        unsigned command;
        while (!agg::is_stop(command = outline.vertex(&x, &y)))
            ++vertices;
    }

    patternMaskRect[0] = 0;
    patternMaskRect[1] = 0;
    patternMaskRect[2] = -1;
    patternMaskRect[3] = -1;
    pathUnderConstruction = clipPending = textObjectOpen = false;
    auto emptyRange = [&] {
        patternCellRange[0] = patternCellRange[1] = 0;
        patternCellRange[2] = patternCellRange[3] = -1;
    };
    if (vertices == 0) {
        for (double& v : patternCellRange)
            v = 0;
        return;
    }
    // Outside the device the cells would paint nothing: an outline that
    // touched no cell asks for none.
    if (local.min_x() > local.max_x() || local.min_y() > local.max_y()) {
        emptyRange();
        return;
    }
    const double box[4] = {double(local.min_x()), double(local.min_y()), double(local.max_x()),
                           double(local.max_y())};

    const ADP::Stream_Pattern_Type1& p = *pattern.operator->();
    agg::trans_affine m(p.Matrix.a, p.Matrix.b, p.Matrix.c, p.Matrix.d, p.Matrix.e, p.Matrix.f);
    m.multiply(agg::trans_affine(baseMatrix[0], baseMatrix[1], baseMatrix[2], baseMatrix[3], baseMatrix[4],
                                 baseMatrix[5]));
    const double r = 1 / (m.sx * m.sy - m.shy * m.shx);
    agg::trans_affine n;
    n.sx = m.sy * r;
    n.sy = m.sx * r;
    n.shy = -m.shy * r;
    n.shx = -m.shx * r;
    n.tx = -m.tx * n.sx - m.ty * n.shx;
    n.ty = -m.tx * n.shy - m.ty * n.sy;
    double xs[4] = {box[0], box[2], box[0], box[2]};
    double ys[4] = {box[1], box[1], box[3], box[3]};
    for (int i = 0; i < 4; ++i) {
        const double x = xs[i], y = ys[i];
        xs[i] = n.sx * x + n.shx * y + n.tx;
        ys[i] = n.shy * x + n.sy * y + n.ty;
    }
    // A negative step tiles the same lattice counted the other way: the
    // cell indexes run from the quotient of the far corner.
    const auto cells = [](double lo, double hi, double step, double& first, double& last) {
        const double a = lo / step, b = hi / step;
        first = std::floor(std::min(a, b));
        last = std::ceil(std::max(a, b));
    };
    cells(*std::min_element(xs, xs + 4), *std::max_element(xs, xs + 4), p.XStep, patternCellRange[0],
          patternCellRange[2]);
    cells(*std::min_element(ys, ys + 4), *std::max_element(ys, ys + 4), p.YStep, patternCellRange[1],
          patternCellRange[3]);
    const double count =
        CellCount(patternCellRange[0], patternCellRange[2]) * CellCount(patternCellRange[1], patternCellRange[3]);
    if (count == HUGE_VAL) {
        emptyRange();
    } else if (count > double(Quelm::GetLimits().patternCells)) {
        warnings.push_back("a tiling pattern asks for " + std::to_string(count) + " cells, more than " +
                           std::to_string(Quelm::GetLimits().patternCells) + "; none is painted");
        emptyRange();
    }

    // Only the outline's cell bounds are cleared and rendered; the rest of
    // the mask stays 255 and the painter keeps its cells inside them.
    const int x1 = std::max(0, local.min_x()), y1 = std::max(0, local.min_y());
    const int x2 = std::min(int(target.width) - 1, local.max_x());
    const int y2 = std::min(int(target.height) - 1, local.max_y());
    if (x1 > x2 || y1 > y2)
        return;
    RasterState& raster = Raster();
    raster.WholeMask();
    for (int y = y1; y <= y2; ++y)
        std::memset(raster.maskBuffer.row_ptr(y) + x1, 0, std::size_t(x2 - x1 + 1));
    CopyMaskCovers(local, raster.scanline, raster.maskBuffer, x1, y1, x2, y2);
    patternMaskRect[0] = x1;
    patternMaskRect[1] = y1;
    patternMaskRect[2] = x2;
    patternMaskRect[3] = y2;
}

} // namespace Zorvane::Folian::DAL::Rendering
