#include "folian/adp/values/RectHelpers.h"

// Built with -ffp-contract=off (see CMakeLists.txt): a fused multiply-add
// would round a*x + c*y once instead of twice.

namespace Zorvane::Folian::ADP {

namespace {

PointD Map(const Matrix& m, double x, double y)
{
    const double ax = m.a * x;
    const double cy = m.c * y;
    const double bx = m.b * x;
    const double dy = m.d * y;
    return PointD{(ax + cy) + m.e, (bx + dy) + m.f};
}

// The left operand wins ties and failed comparisons.
double Max(double u, double v)
{
    return v > u ? v : u;
}

double Min(double u, double v)
{
    return v < u ? v : u;
}

} // namespace

Parallelogram TransformRectCorners(const Matrix& m, const RectD& r)
{
    return Parallelogram{Map(m, r.x1, r.y1), Map(m, r.x2, r.y1), Map(m, r.x2, r.y2)};
}

RectD BoundingRectOfParallelogram(const Parallelogram& p)
{
    const PointD p3{(p.p0.x + p.p2.x) - p.p1.x, (p.p0.y + p.p2.y) - p.p1.y};
    const double maxX = Max(Max(p.p0.x, p.p1.x), Max(p.p2.x, p3.x));
    const double minX = Min(Min(p.p0.x, p.p1.x), Min(p.p2.x, p3.x));
    const double maxY = Max(Max(p.p0.y, p.p1.y), Max(p.p2.y, p3.y));
    const double minY = Min(Min(p.p0.y, p.p1.y), Min(p.p2.y, p3.y));
    return RectD{Min(minX, maxX), Min(minY, maxY), Max(minX, maxX), Max(minY, maxY)};
}

bool RectContains(const RectD& r, const RectD& s)
{
    return s.x1 >= r.x1 && s.y1 >= r.y1 && r.x2 >= s.x2 && r.y2 >= s.y2;
}

} // namespace Zorvane::Folian::ADP
