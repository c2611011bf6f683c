#include "vexel/drawing/pdf/PathBuilding.h"

#include <algorithm>

#include <agg_curves.h>
#include <agg_math.h>

namespace Zorvane::Vexel::PDF {

bool LastIsVertex(const Path& path)
{
    return !path.IsEmpty() && Path::IsVertex(path.GetVertices().back().command);
}

bool HasVertex(const Path& path)
{
    const auto& v = path.GetVertices();
    return std::any_of(v.begin(), v.end(), [](const Path::Vertex& p) { return Path::IsVertex(p.command); });
}

PlanePoint CurrentPoint(const Path& path)
{
    const auto& v = path.GetVertices();
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (Path::IsVertex(it->command))
            return {it->x, it->y};
    return {0, 0};
}

void JoinCurve(Path& path, PlanePoint start, double x1, double y1, double x2, double y2, double x3, double y3)
{
    agg::curve4 curve;
    curve.approximation_method(agg::curve_div);
    curve.approximation_scale(1.5);
    curve.angle_tolerance(0.4363323129985824);
    curve.cusp_limit(0);
    curve.init(start.x, start.y, x1, y1, x2, y2, x3, y3);
    curve.rewind(0);
    double x = 0, y = 0;
    for (unsigned cmd = curve.vertex(&x, &y); !agg::is_stop(cmd); cmd = curve.vertex(&x, &y)) {
        if (LastIsVertex(path)) {
            const PlanePoint last = CurrentPoint(path);
            if (agg::calc_distance(x, y, last.x, last.y) > agg::vertex_dist_epsilon)
                path.LineTo(x, y);
        } else if (path.IsEmpty()) {
            path.MoveTo(x, y);
        } else if (Path::IsEndPoly(path.GetVertices().back().command)) {
            path.LineTo(x, y);
        }
    }
}

} // namespace Zorvane::Vexel::PDF
