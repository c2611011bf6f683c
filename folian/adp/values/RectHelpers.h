#pragma once

#include "folian/adp/values/Values.h"
#include "quelm/Geometry.h"

// Mapping a rectangle through a matrix, the bounding rectangle of the
// resulting parallelogram, and containment. Each product and sum is rounded
// on its own (the file is built without floating-point contraction), so
// every platform gives the same bits.

namespace Zorvane::Folian::ADP {

struct PointD {
    double x = 0, y = 0;
};

// Three consecutive corners; p1 lies between p0 and p2, and the fourth is
// (p0 + p2) - p1.
struct Parallelogram {
    PointD p0, p1, p2;
};

// The four reals x1, y1, x2, y2 of any coordinate space.
struct RectD {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};


// p0 = M(x1, y1), p1 = M(x2, y1), p2 = M(x2, y2); as given, not normalised.
Parallelogram TransformRectCorners(const Matrix& m, const RectD& r);
// Normalised for finite corners; the left operand wins ties and NaNs.
RectD BoundingRectOfParallelogram(const Parallelogram& p);
// Edges count as inside; a NaN anywhere gives false.
bool RectContains(const RectD& outer, const RectD& inner);

// The same on the base library's rectangles of one coordinate space.
template <class S>
Parallelogram TransformRectCorners(const Matrix& m, const Quelm::Box<S>& r)
{
    return TransformRectCorners(m, RectD{r.x1, r.y1, r.x2, r.y2});
}
template <class S>
Quelm::Box<S> BoundingBoxOfParallelogram(const Parallelogram& p)
{
    const RectD r = BoundingRectOfParallelogram(p);
    Quelm::Box<S> box;
    box.x1 = r.x1;
    box.y1 = r.y1;
    box.x2 = r.x2;
    box.y2 = r.y2;
    return box;
}
template <class S>
bool RectContains(const Quelm::Box<S>& outer, const Quelm::Box<S>& inner)
{
    return RectContains(RectD{outer.x1, outer.y1, outer.x2, outer.y2}, RectD{inner.x1, inner.y1, inner.x2, inner.y2});
}

} // namespace Zorvane::Folian::ADP
