#pragma once

#include <agg_scanline_u.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "folian/ErrorCodes.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {

// The area a mesh paints (the area rasterizer, with the BBox when there is
// one), swept once into rows that each triangle and patch piece looks up
// by y instead of sweeping the area again. A renderer in AGG's sense:
// render_scanlines and the scanline intersections feed it.
class AreaRows {
public:
    struct Span {
        std::int32_t x, len;
        std::size_t covers;
    };

    void prepare() {}
    template <class Scanline> void render(const Scanline& sl)
    {
        const int y = sl.y();
        if (rows_.empty())
            y0_ = y;
        if (y < y0_ + std::int64_t(rows_.size()))
            return; // rows arrive in order; a repeat is ignored
        rows_.resize(std::size_t(y - y0_) + 1, {spans_.size(), 0});
        Row& row = rows_.back();
        row.first = spans_.size();
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n; --n, ++span) {
            const std::int32_t len = span->len < 0 ? -span->len : span->len;
            spans_.push_back({span->x, len, covers_.size()});
            if (span->len < 0)
                covers_.insert(covers_.end(), std::size_t(len), *span->covers);
            else
                covers_.insert(covers_.end(), span->covers, span->covers + len);
            ++row.count;
        }
        const std::uint64_t bytes = covers_.size() + spans_.size() * sizeof(Span) + rows_.size() * sizeof(Row);
        if (bytes > Quelm::GetLimits().shadingMeshBytes)
            Folian::Raise(ERR_NOT_ENOUGH_RESOURCES, "Zorvane::Folian::DAL::Rendering::Renderer::DrawShading", 2,
                          u"shadingMeshBytes");
    }

    bool Empty() const { return spans_.empty(); }
    int MinY() const { return y0_; }
    int MaxY() const { return y0_ + int(rows_.size()) - 1; }

    // Calls f(x, len, covers) for each stored piece of row y inside
    // [x, x + len).
    template <class F> void Overlap(int y, int x, int len, F&& f) const
    {
        if (y < y0_ || y > MaxY() || len <= 0)
            return;
        const Row& row = rows_[std::size_t(y - y0_)];
        const std::int64_t end = std::int64_t(x) + len;
        for (std::size_t i = row.first; i < row.first + row.count; ++i) {
            const Span& s = spans_[i];
            const std::int64_t a = std::max<std::int64_t>(x, s.x), b = std::min<std::int64_t>(end, std::int64_t(s.x) + s.len);
            if (s.x >= end)
                break;
            if (a < b)
                f(int(a), int(b - a), covers_.data() + s.covers + (a - s.x));
        }
    }

    // The coverage of an anti-aliased scanline times the stored row's, in
    // runs of at most 256 pixels: f(x, y, len, covers) for each, in order.
    template <class Scanline, class F> void IntersectRuns(const Scanline& sl, F&& f) const
    {
        const int y = sl.y();
        if (y < y0_ || y > MaxY())
            return;
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n; --n, ++span) {
            const int len = span->len < 0 ? -span->len : span->len;
            const bool solid = span->len < 0;
            Overlap(y, span->x, len, [&](int x, int count, const std::uint8_t* covers) {
                std::uint8_t products[256];
                const std::uint8_t* own = span->covers + (solid ? 0 : x - span->x);
                for (int done = 0; done < count;) {
                    const int run = std::min(count - done, int(sizeof products));
                    for (int i = 0; i < run; ++i) {
                        const unsigned c = unsigned(solid ? *own : own[done + i]) * covers[done + i];
                        products[i] = std::uint8_t(c == 255 * 255 ? 255 : c >> 8);
                    }
                    f(x + done, y, unsigned(run), static_cast<const std::uint8_t*>(products));
                    done += run;
                }
            });
        }
    }

    // The same products as one scanline through `renderer` (AGG's scanline
    // renderers): add_cells joins runs as add_cell joins cells.
    template <class Scanline, class Renderer>
    void RenderIntersected(const Scanline& sl, agg::scanline_u8& out, Renderer& renderer) const
    {
        out.reset_spans();
        IntersectRuns(sl, [&](int x, int, unsigned len, const std::uint8_t* covers) { out.add_cells(x, len, covers); });
        if (out.num_spans()) {
            out.finalize(sl.y());
            renderer.render(out);
        }
    }

private:
    struct Row {
        std::size_t first;
        std::uint32_t count;
    };
    int y0_ = 0;
    std::vector<Row> rows_;
    std::vector<Span> spans_;
    std::vector<std::uint8_t> covers_;
};

} // namespace Zorvane::Folian::DAL::Rendering
