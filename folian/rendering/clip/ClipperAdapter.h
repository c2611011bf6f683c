#pragma once

#include <agg_basics.h>
#include <clipper.hpp>

#include <cmath>
#include <cstddef>

namespace Zorvane::Folian::DAL::Rendering {

// Clipper works in hundredths of a device pixel.
constexpr double kClipperScale = 100;

// Reads a vertex source's contours into Clipper paths, every coordinate
// scaled and rounded.
template <class VertexSource> ClipperLib::Paths ClipperPaths(VertexSource& source)
{
    ClipperLib::Paths paths;
    ClipperLib::Path contour;
    source.rewind(0);
    double x = 0, y = 0;
    unsigned command;
    auto flush = [&] {
        if (contour.size() >= 3)
            paths.push_back(std::move(contour));
        contour.clear();
    };
    while (!agg::is_stop(command = source.vertex(&x, &y))) {
        if (agg::is_vertex(command)) {
            if (agg::is_move_to(command))
                flush();
            contour.emplace_back(ClipperLib::cInt(std::llround(x * kClipperScale)),
                                 ClipperLib::cInt(std::llround(y * kClipperScale)));
        } else if (agg::is_end_poly(command)) {
            flush();
        }
    }
    flush();
    return paths;
}

// The intersection of a subject outline with a clip outline as an AGG
// vertex source: move, lines and close per result polygon, which do not
// overlap. Computed at the first rewind and kept for later ones. Inputs
// reach it cut to the widened device box, so Clipper's range holds; should
// Clipper still throw, the result is empty.
template <class Subject, class Clip> class ClipperAdapter {
public:
    ClipperAdapter(Subject& subject, Clip& clip, ClipperLib::PolyFillType subjectFill,
                   ClipperLib::PolyFillType clipFill = ClipperLib::pftNonZero)
        : subject_(&subject), clip_(&clip), subjectFill_(subjectFill), clipFill_(clipFill)
    {
    }

    void rewind(unsigned)
    {
        if (!built_)
            Build();
        polygon_ = 0;
        point_ = 0;
    }
    unsigned vertex(double* x, double* y)
    {
        while (polygon_ < result_.size()) {
            const ClipperLib::Path& p = result_[polygon_];
            if (point_ < p.size()) {
                *x = double(p[point_].X) / kClipperScale;
                *y = double(p[point_].Y) / kClipperScale;
                return point_++ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
            }
            ++polygon_;
            point_ = 0;
            if (!p.empty()) {
                *x = *y = 0;
                return unsigned(agg::path_cmd_end_poly) | unsigned(agg::path_flags_close);
            }
        }
        return agg::path_cmd_stop;
    }
    const ClipperLib::Paths& Result()
    {
        if (!built_)
            Build();
        return result_;
    }

private:
    void Build()
    {
        built_ = true;
        try {
            const ClipperLib::Paths subject = ClipperPaths(*subject_);
            const ClipperLib::Paths clip = ClipperPaths(*clip_);
            ClipperLib::Clipper clipper;
            clipper.AddPaths(subject, ClipperLib::ptSubject, true);
            clipper.AddPaths(clip, ClipperLib::ptClip, true);
            clipper.Execute(ClipperLib::ctIntersection, result_, subjectFill_, clipFill_);
        } catch (const ClipperLib::clipperException&) {
            result_.clear();
        }
    }

    Subject* subject_;
    Clip* clip_;
    ClipperLib::PolyFillType subjectFill_, clipFill_;
    bool built_ = false;
    ClipperLib::Paths result_;
    std::size_t polygon_ = 0, point_ = 0;
};

} // namespace Zorvane::Folian::DAL::Rendering
