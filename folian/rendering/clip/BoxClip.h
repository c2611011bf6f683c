#pragma once

#include <agg_basics.h>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace Zorvane::Folian::DAL::Rendering {

// How far outside the device clip box an outline is kept: far enough that
// anti-aliasing and the clip rasterizer see no edge of the cut.
constexpr double kBoxMargin = 64;

// A device-space outline cut in doubles to a box, contour by contour
// (every contour read as closed, as the rasterizer and Clipper read it). A
// half-plane cut keeps every winding number inside the half-plane, so the
// area inside the box is exact under either rule, and no coordinate past
// the box reaches Clipper or a rasterizer. A coordinate that is not finite
// empties the whole outline. The result is kept for later rewinds.
template <class VertexSource> class BoxClip {
public:
    BoxClip(VertexSource& source, double x1, double y1, double x2, double y2)
        : source_(&source), box_{x1, y1, x2, y2}
    {
        Take(out_);
        Take(contour_);
        Take(scratch_);
    }
    BoxClip(const BoxClip&) = default;
    BoxClip& operator=(const BoxClip&) = default;
    ~BoxClip()
    {
        Give(out_);
        Give(contour_);
        Give(scratch_);
    }

    void rewind(unsigned)
    {
        if (!built_)
            Build();
        position_ = 0;
    }
    unsigned vertex(double* x, double* y)
    {
        if (position_ >= out_.size())
            return agg::path_cmd_stop;
        const Out& v = out_[position_++];
        *x = v.x;
        *y = v.y;
        return v.command;
    }
    // Whether the source held a coordinate that was not finite.
    bool NotFinite()
    {
        if (!built_)
            Build();
        return notFinite_;
    }

private:
    // Left unset when a vector grows: the cuts write every point they keep.
    struct Point {
        Point() {}
        Point(double px, double py) : x(px), y(py) {}
        double x, y;
    };
    struct Out {
        Out() {}
        Out(double px, double py, unsigned c) : x(px), y(py), command(c) {}
        double x, y;
        unsigned command;
    };

    // A page cuts an outline a tiling cell or more, each a few points:
    // the vectors of the cuts that ended are kept for the next ones on the
    // thread (a cut inside another's delivery takes its own).
    template <class T> static std::vector<std::vector<T>>& Spare()
    {
        static thread_local std::vector<std::vector<T>> spare;
        return spare;
    }
    template <class T> static void Take(std::vector<T>& v)
    {
        auto& spare = Spare<T>();
        if (!spare.empty()) {
            v.swap(spare.back());
            spare.pop_back();
        }
    }
    template <class T> static void Give(std::vector<T>& v)
    {
        auto& spare = Spare<T>();
        // Only the small ones: a long outline's room is not held on to.
        if (v.capacity() == 0 || v.capacity() > 1024 || spare.size() >= 8)
            return;
        v.clear();
        spare.push_back(std::move(v));
    }

    void Build()
    {
        built_ = true;
        source_->rewind(0);
        // Most outlines are a few points (a tiling cell's stroke, a
        // rectangle): one allocation each instead of the growth steps.
        std::vector<Point>& contour = contour_;
        contour.clear();
        contour.reserve(16);
        out_.reserve(16);
        double x = 0, y = 0;
        unsigned command;
        while (!agg::is_stop(command = source_->vertex(&x, &y))) {
            if (agg::is_vertex(command)) {
                if (!std::isfinite(x) || !std::isfinite(y)) {
                    notFinite_ = true;
                    out_.clear();
                    return;
                }
                if (agg::is_move_to(command))
                    Flush(contour);
                contour.push_back({x, y});
            } else if (agg::is_end_poly(command)) {
                Flush(contour);
            }
        }
        Flush(contour);
    }

    // Sutherland-Hodgman against the four sides.
    void Flush(std::vector<Point>& contour)
    {
        // A contour of one or two points has no area; inside the box it
        // passes as it is (a lone move still counts as a vertex).
        if (!contour.empty() && contour.size() < 3 && Inside(contour)) {
            out_.push_back({contour[0].x, contour[0].y, agg::path_cmd_move_to});
            if (contour.size() == 2)
                out_.push_back({contour[1].x, contour[1].y, agg::path_cmd_line_to});
        }
        if (contour.size() >= 3) {
            if (!Inside(contour)) {
                // A side every point keeps would give the contour back as
                // it is, so only the sides some point crosses cut.
                for (int side = 0; side < 4 && contour.size() >= 3; ++side)
                    if (!InsideSide(contour, side))
                        Cut(contour, side);
            }
            if (contour.size() >= 3) {
                const std::size_t n = contour.size(), at = out_.size();
                out_.resize(at + n + 1);
                Out* o = out_.data() + at;
                o[0] = {contour[0].x, contour[0].y, agg::path_cmd_move_to};
                for (std::size_t i = 1; i < n; ++i)
                    o[i] = {contour[i].x, contour[i].y, agg::path_cmd_line_to};
                o[n] = {0, 0, unsigned(agg::path_cmd_end_poly) | unsigned(agg::path_flags_close)};
            }
        }
        contour.clear();
    }

    bool Inside(const std::vector<Point>& contour) const
    {
        for (const Point& p : contour)
            if (!(p.x >= box_[0] && p.x <= box_[2] && p.y >= box_[1] && p.y <= box_[3]))
                return false;
        return true;
    }

    bool InsideSide(const std::vector<Point>& contour, int side) const
    {
        const double edge = box_[side];
        for (const Point& p : contour) {
            const double v = side == 0 || side == 2 ? p.x : p.y;
            if (!(side < 2 ? v >= edge : v <= edge))
                return false;
        }
        return true;
    }

    // side 0 keeps x >= x1, 1 y >= y1, 2 x <= x2, 3 y <= y2.
    void Cut(std::vector<Point>& contour, int side)
    {
        switch (side) {
        case 0: CutSide<0>(contour); break;
        case 1: CutSide<1>(contour); break;
        case 2: CutSide<2>(contour); break;
        default: CutSide<3>(contour); break;
        }
    }

    // One side's cut, its axis and direction fixed (a tiling cell's stroke
    // meets all four).
    template <int side> void CutSide(std::vector<Point>& contour)
    {
        constexpr bool isX = side == 0 || side == 2;
        constexpr bool keepAbove = side < 2;
        const double edge = box_[side];
        const auto in = [edge](const Point& p) {
            const double v = isX ? p.x : p.y;
            return keepAbove ? v >= edge : v <= edge;
        };
        const std::size_t n = contour.size();
        // A cut keeps at most two points an edge.
        scratch_.resize(2 * n);
        Point* out = scratch_.data();
        bool ina = in(contour[0]);
        for (std::size_t i = 0; i < n; ++i) {
            const Point& a = contour[i];
            const Point& b = contour[i + 1 == n ? 0 : i + 1];
            const bool inb = in(b);
            if (ina)
                *out++ = a;
            if (ina != inb) {
                // The crossing, computed from the outside point towards the
                // inside one so that both directions give the same point.
                const Point& o = ina ? b : a;
                const Point& p = ina ? a : b;
                const double t = isX ? (edge - o.x) / (p.x - o.x) : (edge - o.y) / (p.y - o.y);
                if (isX)
                    *out++ = {edge, o.y + t * (p.y - o.y)};
                else
                    *out++ = {o.x + t * (p.x - o.x), edge};
            }
            ina = inb;
        }
        scratch_.resize(std::size_t(out - scratch_.data()));
        contour.swap(scratch_);
    }

    VertexSource* source_;
    double box_[4];
    bool built_ = false;
    bool notFinite_ = false;
    std::vector<Out> out_;
    std::vector<Point> contour_, scratch_;
    std::size_t position_ = 0;
};

} // namespace Zorvane::Folian::DAL::Rendering
