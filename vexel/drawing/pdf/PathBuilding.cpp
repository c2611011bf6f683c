/*
 * Adds curves to paths as short line runs and turns paths into parallel lists of points and point
 * types for drawing. JoinCurve relies on the small path queries to decide whether a new point
 * opens, continues or repeats. ToPoints reads an already flattened path, while ToLinePoints takes
 * a shortcut for paths without curves and must give the same lists.
 */
#include "vexel/drawing/pdf/PathBuilding.h"

#include <algorithm>
#include <cmath>

#include <agg_curves.h>
#include <agg_math.h>

#include "quelm/Limits.h"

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
    // Searched from the back because end-of-polygon entries may follow the last real vertex, and
    // their coordinates are not a point of the outline.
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
        // The curve's own commands are ignored, so its opening move becomes a line or is dropped.
        // With the path ending at (10, 10), a curve from (10, 10) adds nothing for its first
        // point, while one from (20, 10) first adds a line there.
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

void ToPoints(const Path& flat, std::vector<PlanePoint>& points, std::vector<int>& types,
              std::vector<std::size_t>* counts)
{
    points.reserve(points.size() + flat.GetVertices().size());
    types.reserve(types.size() + flat.GetVertices().size());
    for (const Path::Vertex& v : flat.GetVertices()) {
        if (Path::IsVertex(v.command)) {
            // The list's emptiness counts as well as the move, so a path that begins with a line
            // still opens a subpath.
            const bool first = Path::IsMoveTo(v.command) || points.empty();
            points.push_back({v.x, v.y});
            types.push_back(first ? kPointFirst : kPointNext);
            if (counts) {
                if (first)
                    counts->push_back(0);
                // When points already holds entries and the path does not begin with a move,
                // counts must already have an entry to add to.
                ++counts->back();
            }
        } else if (Path::IsEndPoly(v.command) && (v.command & Path::kFlagClose) && !types.empty() &&
                   types.back() != kPointFirst) {
            // A move, two lines and a close give first, next, closes. A lone move followed by a
            // close keeps kPointFirst, so the start of the subpath is not lost.
            types.back() = kPointCloses;
        }
    }
}

bool ToLinePoints(const Path& path, const PathMatrix* matrix, std::vector<PlanePoint>& points,
                  std::vector<int>& types)
{
    const std::vector<Path::Vertex>& vertices = path.GetVertices();
    // Checked in a pass of its own so that a curve late in the path is found before anything is
    // appended, and the caller can flatten instead with its lists untouched.
    for (const Path::Vertex& v : vertices)
        if (v.command == Path::kCmdCurve3 || v.command == Path::kCmdCurve4)
            return false;
    // As the flattening's source: a vertex that is not a number dropped, the
    // rest held to the bound, and a stop command ending the path.
    const double bound = Quelm::GetLimits().pathCoordinate;
    points.reserve(points.size() + vertices.size());
    types.reserve(types.size() + vertices.size());
    for (const Path::Vertex& v : vertices) {
        if (!Path::IsVertex(v.command)) {
            if (v.command == Path::kCmdStop)
                break;
            if (Path::IsEndPoly(v.command) && (v.command & Path::kFlagClose) && !types.empty() &&
                types.back() != kPointFirst)
                types.back() = kPointCloses;
            continue;
        }
        double px = 0, py = 0;
        // A dropped move opens no subpath: if points already holds entries, the next line vertex
        // continues the earlier one.
        if (!MapVertex(v, matrix, bound, px, py))
            continue;
        const bool first = Path::IsMoveTo(v.command) || points.empty();
        points.push_back({px, py});
        types.push_back(first ? kPointFirst : kPointNext);
    }
    return true;
}

} // namespace Zorvane::Vexel::PDF
