#include "vexel/util/geometry/PlaneGeometry.h"

#include <algorithm>
#include <cmath>

namespace Zorvane::Vexel {
namespace {

// The drawers' pi, kept so that angles agree with their other arithmetic.
constexpr double kPi = 3.14159265358979;

// p lies beyond every vertex of a closed polygon on one side, by more than
// 2 t + 1: the winding test would find no vertex or edge within t, and its
// angles stay within a half-turn of each other, so their differences sum to
// no turn. Coordinates are kept moderate, so that no angle reaches a right
// one and the sum's rounding stays far below a turn.
bool ClearlyOutside(const PlanePoint& p, const PlanePoint* points, int count, double t)
{
    constexpr double kModerate = 1e9;
    const auto moderate = [](double v) { return v > -kModerate && v < kModerate; };
    if (!(t >= 0 && t < kModerate) || !moderate(p.x) || !moderate(p.y))
        return false;
    const double margin = 2 * t + 1;
    bool left = true, right = true, above = true, below = true;
    for (int i = 0; i < count; ++i) {
        const PlanePoint& v = points[i];
        if (!moderate(v.x) || !moderate(v.y))
            return false;
        left = left && v.x - p.x > margin;
        right = right && p.x - v.x > margin;
        above = above && v.y - p.y > margin;
        below = below && p.y - v.y > margin;
        if (!(left || right || above || below))
            return false;
    }
    return true;
}

// The winding test's answer for a closed ring counted by the crossings of
// a ray from p instead of summing angles. The sum turns by whole turns, and
// a turn's parity is the crossings' parity, as long as no edge is nearly
// opposite p (the angle test's edge check looks there, and there a wrong
// sign of the cross product could flip a crossing): such a ring, a vertex
// that is not moderate, or a tolerance too small to keep p off the vertices
// is left to the angles (false). Each difference to p is rounded once, the
// same rounding the angles see; its sign is exact.
bool CountCrossings(const PlanePoint& p, const PlanePoint* points, int count, double t, int& result)
{
    constexpr double kModerate = 1e9;
    if (!(t >= 1e-9 && t < kModerate) || !(std::fabs(p.x) < kModerate && std::fabs(p.y) < kModerate))
        return false;
    // Nearly opposite: an angle above about 177 degrees (the edge check
    // starts at 179).
    constexpr double kOpposite = 0.05;
    bool odd = false;
    double ux = 0, uy = 0;
    for (int i = 0; i <= count; ++i) {
        const PlanePoint& v = points[i == count ? 0 : i];
        const double wx = v.x - p.x, wy = v.y - p.y;
        if (!(std::fabs(v.x) < kModerate && std::fabs(v.y) < kModerate))
            return false;
        if (t > std::max(std::fabs(wx), std::fabs(wy))) {
            result = 10 + i;
            return true;
        }
        if (i > 0) {
            const double cross = ux * wy - uy * wx, dot = ux * wx + uy * wy;
            if (dot < 0 && std::fabs(cross) <= -kOpposite * dot)
                return false;
            if ((uy > 0) != (wy > 0) && (cross > 0) == (wy > uy))
                odd = !odd;
        }
        ux = wx;
        uy = wy;
    }
    result = odd ? 1 : 0;
    return true;
}

thread_local bool crossings = true;

} // namespace

void SetCrossingShortcut(bool on) { crossings = on; }

double GetDistance(const PlanePoint& p, const PlanePoint& q)
{
    const double dx = p.x - q.x, dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool ProjectPointOnSegment(const PlanePoint& p, const PlanePoint& a, const PlanePoint& b, PlanePoint& foot, double t)
{
    const double dy = a.y - b.y;
    const double dx = b.x - a.x;
    const double d = -(dy * dy + dx * dx);
    if (t * t > std::fabs(d)) {
        foot = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        return false;
    }
    const double c = a.x * dy + a.y * dx;
    const double e = dx * p.x - dy * p.y;
    foot = {(-dy * c - e * dx) / d, (e * dy - c * dx) / d};
    return foot.x >= std::min(a.x, b.x) - t && foot.x <= std::max(a.x, b.x) + t &&
           foot.y >= std::min(a.y, b.y) - t && foot.y <= std::max(a.y, b.y) + t;
}

int LocatePointInPolygon(const PlanePoint& p, const PlanePoint* points, int count, double t, bool closed)
{
    if (count < 1 || !points)
        return 0;
    if (closed && ClearlyOutside(p, points, count, t))
        return 0;
    if (int result = 0; closed && crossings && CountCrossings(p, points, count, t, result))
        return result;
    const long long visits = static_cast<long long>(count) + (closed ? 1 : 0);
    double sum = 0, previousAngle = 0;
    const PlanePoint* previous = nullptr;
    for (long long i = 0; i < visits; ++i) {
        // The closing visit takes the first point again and keeps its own
        // index, count.
        const PlanePoint& v = points[i == count ? 0 : i];
        if (t > std::max(std::fabs(v.x - p.x), std::fabs(v.y - p.y)))
            return static_cast<int>(10 + i);
        const double angle = std::atan2(v.y - p.y, v.x - p.x) * 180 / kPi;
        if (previous) {
            double delta = angle - previousAngle;
            // The directions nearly opposite: p may lie on this edge. The
            // test reads delta before it is brought into range.
            if (std::fabs(std::fabs(delta) - 180) < 1) {
                PlanePoint foot;
                if (ProjectPointOnSegment(p, v, *previous, foot, t) && GetDistance(foot, p) < t)
                    return 2;
            }
            if (delta > 180)
                delta -= 360;
            else if (delta < -180)
                delta += 360;
            sum += delta;
        }
        previousAngle = angle;
        previous = &v;
    }
    const double turns = std::fabs(sum) / 360 + 0.5;
    // A NaN or infinite sum (a coordinate that is not finite) has no turns;
    // converting it to int would be undefined.
    if (!std::isfinite(turns))
        return 0;
    return static_cast<long long>(turns) % 2 == 1 ? 1 : 0;
}

bool RectsTouch(int a, int b, int c, int d, int e, int f, int g, int h)
{
    const int lo = std::min(b, d), hi = std::max(b, d);
    const bool first = (e <= a && a <= g) || (e <= c && c <= g) || (a <= e && e <= c);
    const bool second = (f <= lo && lo <= h) || (f <= hi && hi <= h) || (lo <= f && f <= hi) || (lo <= h && h <= hi);
    return first && second;
}

} // namespace Zorvane::Vexel
