#pragma once

#include <agg_basics.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "folian/rendering/Raster.h"

namespace Zorvane::Folian::DAL::Rendering {

// Paint of tiling cells replayed from an earlier cell. A cell's outline
// reaches the rasterizer as points it rounds to 1/256 pixel; when every
// point of an outline lies inside the rasterizer's clip box (so it cuts
// nothing) and the rounded points, the commands, the filling rule and the
// colour equal an outline painted before, moved by whole pixels, the
// rasterizer's cells, spans and covers are those of the earlier one moved
// by the same pixels. The earlier spans are then blended at the new place
// through the same renderer and mask, which gives the bytes a rasterizer
// pass would. Anything else takes the rasterizer.
struct CellStamps {
    struct Point {
        double x, y;
        unsigned command;
    };
    struct Span {
        int x, y, len;
        std::uint32_t covers;
    };
    struct Stamp {
        // Rounded points relative to the first point's pixel, 1/256 units.
        std::vector<int> points;
        std::vector<unsigned> commands;
        int originX = 0, originY = 0;
        agg::filling_rule_e rule = agg::fill_non_zero;
        double color[5] = {0, 0, 0, 0, 0};
        std::vector<Span> spans;
        std::vector<std::uint8_t> covers;
        bool complete = false;
    };

    // `clipBox`: the stroke and fill rasterizers' clip box, read at each
    // outline.
    explicit CellStamps(const double* clipBox) : clip(clipBox) {}

    // What a thread's pattern draws did, and a switch back to the
    // rasterizer, the content and a fresh clip path for every cell (for
    // tests comparing the two). `repainted` counts the cells painted from the first cell's
    // record (patterns/CellPaints.h) without reading their content.
    struct Stats {
        bool off = false;
        std::size_t outlines = 0, replayed = 0, repainted = 0, recorded = 0;
    };
    static inline thread_local Stats* stats = nullptr;

    // Set by the path painting operators around their outline and paint.
    Rasterizer* armed = nullptr;
    // Painted outlines, stamps and their spans stop growing past these.
    static constexpr std::size_t kMaxStamps = 512;
    static constexpr std::size_t kMaxBytes = std::size_t(16) << 20;
    static constexpr std::size_t kTrial = 256;
    std::size_t stampsMatched = 0, outlinesSeen = 0, stampsRecorded = 0;
    // What earlier draws of the same lattice on the page saw: a page of
    // many small areas (a few cells each) never reaches the trial alone.
    std::size_t priorSeen = 0, priorMatched = 0;

    // Whether outlines are still worth matching: a lattice whose cells
    // do not come back to whole pixels stops after a few hundred.
    bool Active() const
    {
        const std::size_t seen = priorSeen + outlinesSeen, matched = priorMatched + stampsMatched;
        return seen < kTrial || matched * 8 >= seen;
    }

    // The outline arrives: kept aside, matched, or recorded.
    template <class VertexSource> void Take(VertexSource& outline, Rasterizer& rasterizer)
    {
        pending_ = &rasterizer;
        match_ = recording_ = -1;
        buffer_.clear();
        outline.rewind(0);
        Point p;
        while (!agg::is_stop(p.command = outline.vertex(&p.x, &p.y)))
            buffer_.push_back(p);
        ++outlinesSeen;
        if (buffer_.empty() || !Rounded())
            return;
        const std::uint64_t key = Key();
        auto found = index_.find(key);
        if (found != index_.end())
            for (const std::size_t k : found->second)
                if (Same(stamps_[k])) {
                    match_ = std::int64_t(k);
                    return;
                }
        // The spans hold at most a cover and a span a pixel of the
        // outline's bounds.
        const std::size_t pixels = std::size_t(span_[2] - span_[0] + 2) * std::size_t(span_[3] - span_[1] + 2);
        if (stamps_.size() >= kMaxStamps || bytes_ + pixels * (1 + sizeof(Span)) > kMaxBytes)
            return;
        Stamp s;
        s.points = relative_;
        s.commands.reserve(buffer_.size());
        for (const Point& q : buffer_)
            s.commands.push_back(q.command);
        s.originX = originX_;
        s.originY = originY_;
        bytes_ += s.points.size() * sizeof(int) + s.commands.size() * sizeof(unsigned);
        recording_ = std::int64_t(stamps_.size());
        ++stampsRecorded;
        index_[key].push_back(stamps_.size());
        stamps_.push_back(std::move(s));
    }

    // The outline kept aside goes to the rasterizer, as add_path would
    // have given it.
    void Flush(Rasterizer& rasterizer)
    {
        if (pending_ != &rasterizer)
            return;
        for (const Point& p : buffer_)
            rasterizer.add_vertex(p.x, p.y, p.command);
        Drop();
    }

    // The painting operator ends. Unwinding, its outline is not painted, so
    // it is dropped rather than passed on: nothing may throw there.
    void Leave(Rasterizer& rasterizer, bool unwinding)
    {
        armed = nullptr;
        if (unwinding)
            Drop();
        else
            Flush(rasterizer);
    }

    // The paint of the outline taken last, through `base`; `color` holds
    // the four components and the alpha as the paint gets them.
    template <class Base, class PaintRasterizer>
    void Paint(Rasterizer& rasterizer, Base& base, const double* color, PaintRasterizer&& paint)
    {
        if (pending_ != &rasterizer) {
            paint(base);
            return;
        }
        if (match_ >= 0) {
            Stamp& s = stamps_[std::size_t(match_)];
            if (s.complete && s.rule == rasterizer.FillingRule() && std::memcmp(s.color, color, sizeof s.color) == 0) {
                const int dx = originX_ - s.originX, dy = originY_ - s.originY;
                using Color = typename Base::color_type;
                const Color c = MakeColor(static_cast<const Color*>(nullptr), color, color[4]);
                for (const Span& span : s.spans) {
                    if (span.len > 0)
                        base.blend_solid_hspan(span.x + dx, span.y + dy, unsigned(span.len), c,
                                               s.covers.data() + span.covers);
                    else
                        base.blend_hline(span.x + dx, span.y + dy, span.x + dx - span.len - 1, c,
                                         s.covers[span.covers]);
                }
                ++stampsMatched;
                Drop();
                return;
            }
        }
        const std::int64_t recording = recording_;
        for (const Point& p : buffer_)
            rasterizer.add_vertex(p.x, p.y, p.command);
        Drop();
        if (recording < 0) {
            paint(base);
            return;
        }
        Stamp& s = stamps_[std::size_t(recording)];
        s.rule = rasterizer.FillingRule();
        std::memcpy(s.color, color, sizeof s.color);
        Recorder<Base> recorder{base, s};
        paint(recorder);
        bytes_ += s.spans.size() * sizeof(Span) + s.covers.size();
        s.complete = true;
    }

private:
    // Passes the spans on and keeps them.
    template <class Base> struct Recorder {
        using color_type = typename Base::color_type;
        Base& base;
        Stamp& stamp;
        void blend_solid_hspan(int x, int y, unsigned len, const color_type& c, const std::uint8_t* covers)
        {
            stamp.spans.push_back({x, y, int(len), std::uint32_t(stamp.covers.size())});
            stamp.covers.insert(stamp.covers.end(), covers, covers + len);
            base.blend_solid_hspan(x, y, len, c, covers);
        }
        void blend_hline(int x1, int y, int x2, const color_type& c, std::uint8_t cover)
        {
            stamp.spans.push_back({x1, y, x1 - x2 - 1, std::uint32_t(stamp.covers.size())});
            stamp.covers.push_back(cover);
            base.blend_hline(x1, y, x2, c, cover);
        }
    };

    void Drop()
    {
        pending_ = nullptr;
        match_ = recording_ = -1;
        buffer_.clear();
    }

    // The points as the rasterizer rounds them, relative to the first
    // point's pixel; false when one lies outside its clip box (where it
    // would cut the outline) or is not finite. The rasterizer reads no
    // point of a command other than a move or a line (an end of polygon's
    // may be anything), so those count as 0.
    bool Rounded()
    {
        relative_.assign(buffer_.size() * 2, 0);
        // In locals: stores through the vector's ints would make the
        // bounds reload after every point.
        int* relative = relative_.data();
        int lo[2] = {0, 0}, hi[2] = {0, 0};
        bool first = true;
        int origin[2] = {0, 0};
        for (std::size_t i = 0; i < buffer_.size(); ++i) {
            const Point& p = buffer_[i];
            if (!agg::is_vertex(p.command))
                continue;
            if (!(p.x >= clip[0] && p.x <= clip[2] && p.y >= clip[1] && p.y <= clip[3]))
                return false;
            constexpr double kScale = agg::poly_subpixel_scale;
            const int x = agg::iround(p.x * kScale);
            const int y = agg::iround(p.y * kScale);
            if (first) {
                first = false;
                origin[0] = x & ~agg::poly_subpixel_mask;
                origin[1] = y & ~agg::poly_subpixel_mask;
            }
            const int rx = x - origin[0], ry = y - origin[1];
            relative[2 * i] = rx;
            relative[2 * i + 1] = ry;
            lo[0] = std::min(lo[0], rx);
            lo[1] = std::min(lo[1], ry);
            hi[0] = std::max(hi[0], rx);
            hi[1] = std::max(hi[1], ry);
        }
        span_[0] = lo[0] >> agg::poly_subpixel_shift;
        span_[1] = lo[1] >> agg::poly_subpixel_shift;
        span_[2] = hi[0] >> agg::poly_subpixel_shift;
        span_[3] = hi[1] >> agg::poly_subpixel_shift;
        originX_ = origin[0] >> agg::poly_subpixel_shift;
        originY_ = origin[1] >> agg::poly_subpixel_shift;
        return !first;
    }

    std::uint64_t Key() const
    {
        std::uint64_t h = 1469598103934665603ull;
        const auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        for (std::size_t i = 0; i < buffer_.size(); ++i) {
            mix(std::uint32_t(relative_[2 * i]));
            mix(std::uint32_t(relative_[2 * i + 1]));
            mix(buffer_[i].command);
        }
        return h;
    }

    bool Same(const Stamp& s) const
    {
        if (s.commands.size() != buffer_.size() || s.points != relative_)
            return false;
        for (std::size_t i = 0; i < buffer_.size(); ++i)
            if (s.commands[i] != buffer_[i].command)
                return false;
        return true;
    }

    const double* clip;
    Rasterizer* pending_ = nullptr;
    std::int64_t match_ = -1, recording_ = -1;
    std::vector<Point> buffer_;
    std::vector<int> relative_;
    int originX_ = 0, originY_ = 0;
    // The rounded points' bounds in pixels, relative to the first point's.
    int span_[4] = {0, 0, 0, 0};
    std::vector<Stamp> stamps_;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> index_;
    std::size_t bytes_ = 0;
};

} // namespace Zorvane::Folian::DAL::Rendering
