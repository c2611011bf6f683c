#pragma once

#include <cstddef>
#include <vector>

#include "vexel/core/geometry/Path.h"
#include "vexel/drawing/base/VectorPaths.h"

// The path building the PDF drawers share: user-space paths with curves
// flattened as they are added.
namespace Zorvane::Vexel::PDF {

bool LastIsVertex(const Path& path);
bool HasVertex(const Path& path);
// The last vertex, or (0, 0) on an empty path.
PlanePoint CurrentPoint(const Path& path);
// A cubic from `start` flattened at once (scale 1.5, angle tolerance 25
// degrees, no cusp limit) and joined to the path as AGG's join_path does:
// a point equal to the one before is left out, the first point opens the
// path when it is empty.
void JoinCurve(Path& path, PlanePoint start, double x1, double y1, double x2, double y2, double x3, double y3);

// A flattened path's vertices appended to points with their types: the
// first of a subpath (a move, or the first point at all) kPointFirst, a
// closed subpath's last kPointCloses, the rest kPointNext. With counts, the
// number of points of each subpath.
void ToPoints(const Path& flat, std::vector<PlanePoint>& points, std::vector<int>& types,
              std::vector<std::size_t>* counts = nullptr);
// ToPoints of FlattenPath(path, matrix), read straight off a path of lines
// (most of a plot's): false, and nothing appended, when it has a curve.
bool ToLinePoints(const Path& path, const PathMatrix* matrix, std::vector<PlanePoint>& points,
                  std::vector<int>& types);

} // namespace Zorvane::Vexel::PDF
