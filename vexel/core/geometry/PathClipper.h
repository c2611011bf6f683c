#pragma once

#include "vexel/core/geometry/Path.h"

namespace Zorvane::Vexel {

enum class FillRule { evenOdd = 0, nonZero = 1 };

// The path mapped by the matrix (none: as it is) with its curves flattened
// by Anti-Grain Geometry's curve converter at approximation scale 1.0, so
// that a curve of the page's points keeps within about a quarter point.
// Coordinates are first clamped to +-Limits::pathCoordinate and a vertex
// with a NaN coordinate is left out: a path far off the page would
// otherwise flatten into tens of millions of points.
Path FlattenPath(const Path& path, const PathMatrix* matrix = nullptr);

// The same into out (its vertices replaced, its room kept), for callers that
// flatten one path after another.
void FlattenPath(const Path& path, const PathMatrix* matrix, Path& out);

// The common area of two paths, through the Clipper library as Anti-Grain
// Geometry's Clipper adapter does it: every subpath of each (flattened
// first, as above) is a closed polygon, coordinates are multiplied by
// 10^scalePower (0 to 6; 2 keeps 0.01 units) and rounded half away from
// zero, and the result's polygons come back as move-to, line-to..., and a
// closing end vertex. A failure inside Clipper raises the frame of its
// standard exception from "Vexel::IntersectPaths".
Path IntersectPaths(const Path& subject, FillRule subjectRule, const Path& clip, FillRule clipRule,
                    int scalePower = 2);

// IntersectPaths answers at once when one side has no area (every polygon
// flat), and works out two rectangles, or a convex polygon well inside
// another, without Clipper: on by default, per thread; the tests turn it
// off to compare.
void SetIntersectShortcut(bool on);
bool IntersectShortcut();

} // namespace Zorvane::Vexel
