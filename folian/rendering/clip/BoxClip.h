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
    // Every cut through the vectors, as a long contour's (for the tests'
    // comparison of the two), before the first rewind.
    void PlainCuts() { plainCuts_ = true; }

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
        if (!contour.empty() && contour.size() < 3 && Inside(contour.data(), contour.size())) {
            out_.push_back({contour[0].x, contour[0].y, agg::path_cmd_move_to});
            if (contour.size() == 2)
                out_.push_back({contour[1].x, contour[1].y, agg::path_cmd_line_to});
        }
        if (contour.size() >= 3) {
            const Point* kept = contour.data();
            std::size_t n = contour.size();
            // A tiling cell's stroke is four or five points: its cuts run
            // between two arrays on the stack instead of resizing vectors.
            Point small[2][kSmallContour << 4];
            if (!Inside(kept, n)) {
                // A side every point keeps would give the contour back as
                // it is, so only the sides some point crosses cut.
                if (n <= kSmallContour && !plainCuts_) {
                    for (int side = 0, k = 0; side < 4 && n >= 3; ++side)
                        if (!InsideSide(kept, n, side)) {
                            n = Cut(kept, n, side, small[k]);
                            kept = small[k];
                            k ^= 1;
                        }
                } else {
                    for (int side = 0; side < 4 && contour.size() >= 3; ++side)
                        if (!InsideSide(contour.data(), contour.size(), side)) {
                            // A cut keeps at most two points an edge.
                            scratch_.resize(2 * contour.size());
                            scratch_.resize(Cut(contour.data(), contour.size(), side, scratch_.data()));
                            contour.swap(scratch_);
                        }
                    kept = contour.data();
                    n = contour.size();
                }
            }
            if (n >= 3) {
                const std::size_t at = out_.size();
                out_.resize(at + n + 1);
                Out* o = out_.data() + at;
                o[0] = {kept[0].x, kept[0].y, agg::path_cmd_move_to};
                for (std::size_t i = 1; i < n; ++i)
                    o[i] = {kept[i].x, kept[i].y, agg::path_cmd_line_to};
                o[n] = {0, 0, unsigned(agg::path_cmd_end_poly) | unsigned(agg::path_flags_close)};
            }
        }
        contour.clear();
    }

    bool Inside(const Point* contour, std::size_t n) const
    {
        for (std::size_t i = 0; i < n; ++i) {
            const Point& p = contour[i];
            if (!(p.x >= box_[0] && p.x <= box_[2] && p.y >= box_[1] && p.y <= box_[3]))
                return false;
        }
        return true;
    }

    bool InsideSide(const Point* contour, std::size_t n, int side) const
    {
        const double edge = box_[side];
        for (std::size_t i = 0; i < n; ++i) {
            const double v = side == 0 || side == 2 ? contour[i].x : contour[i].y;
            if (!(side < 2 ? v >= edge : v <= edge))
                return false;
        }
        return true;
    }

    // side 0 keeps x >= x1, 1 y >= y1, 2 x <= x2, 3 y <= y2; `out` has room
    // for 2 n points. Returns the count kept.
    std::size_t Cut(const Point* contour, std::size_t n, int side, Point* out) const
    {
        switch (side) {
        case 0: return CutSide<0>(contour, n, out);
        case 1: return CutSide<1>(contour, n, out);
        case 2: return CutSide<2>(contour, n, out);
        default: return CutSide<3>(contour, n, out);
        }
    }

    // One side's cut, its axis and direction fixed (a tiling cell's stroke
    // meets all four).
    template <int side> std::size_t CutSide(const Point* contour, std::size_t n, Point* out) const
    {
        constexpr bool isX = side == 0 || side == 2;
        constexpr bool keepAbove = side < 2;
        const double edge = box_[side];
        const auto in = [edge](const Point& p) {
            const double v = isX ? p.x : p.y;
            return keepAbove ? v >= edge : v <= edge;
        };
        Point* const start = out;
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
        return std::size_t(out - start);
    }

    // Contours up to this many points are cut on the stack (each cut at
    // most doubles a contour, so four need 16 times the room).
    static constexpr std::size_t kSmallContour = 8;

    VertexSource* source_;
    double box_[4];
    bool built_ = false;
    bool notFinite_ = false;
    bool plainCuts_ = false;
    std::vector<Out> out_;
    std::vector<Point> contour_, scratch_;
    std::size_t position_ = 0;
};

} // namespace Zorvane::Folian::DAL::Rendering
