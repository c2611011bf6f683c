#include "vexel/core/geometry/PathClipper.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <agg_conv_curve.h>
#include <clipper.hpp>

#include "quelm/Errors.h"
#include "quelm/Limits.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

namespace {

// The path as an AGG vertex source, mapped and clamped on the way.
class PathSource {
public:
    PathSource(const Path& path, const PathMatrix* matrix)
        : vertices_(path.GetVertices()), matrix_(matrix), bound_(Quelm::GetLimits().pathCoordinate)
    {
    }

    void rewind(unsigned) { next_ = 0; }

    unsigned vertex(double* x, double* y)
    {
        while (next_ < vertices_.size()) {
            const Path::Vertex& v = vertices_[next_++];
            if (!Path::IsVertex(v.command)) {
                *x = 0;
                *y = 0;
                return v.command;
            }
            if (!MapVertex(v, matrix_, bound_, *x, *y))
                continue;
            return v.command;
        }
        return Path::kCmdStop;
    }

private:
    const std::vector<Path::Vertex>& vertices_;
    const PathMatrix* matrix_;
    double bound_;
    std::size_t next_ = 0;
};

static_assert(Path::kCmdStop == agg::path_cmd_stop && Path::kCmdMoveTo == agg::path_cmd_move_to &&
              Path::kCmdLineTo == agg::path_cmd_line_to && Path::kCmdCurve3 == agg::path_cmd_curve3 &&
              Path::kCmdCurve4 == agg::path_cmd_curve4 && Path::kCmdEndPoly == agg::path_cmd_end_poly &&
              Path::kCmdMask == agg::path_cmd_mask && Path::kFlagCCW == agg::path_flags_ccw &&
              Path::kFlagCW == agg::path_flags_cw && Path::kFlagClose == agg::path_flags_close);

ClipperLib::cInt Scaled(double value, double scale)
{
    const double v = value * scale;
    return static_cast<ClipperLib::cInt>(v < 0 ? v - 0.5 : v + 0.5);
}

// Every subpath a polygon, as the adapter gathers them, into the buffer
// (its vectors kept for the next call): the path flattened as FlattenPath
// does it, without the copy.
void ToPolygons(const Path& path, double scale, ClipperLib::Paths& polygons)
{
    std::size_t count = 0;
    PathSource source(path, nullptr);
    agg::conv_curve<PathSource> curves(source);
    curves.approximation_scale(1.0);
    curves.rewind(0);
    bool open = false;
    double x = 0, y = 0;
    for (unsigned cmd = curves.vertex(&x, &y); cmd != Path::kCmdStop; cmd = curves.vertex(&x, &y)) {
        if (Path::IsMoveTo(cmd) || (Path::IsVertex(cmd) && !open)) {
            if (count == polygons.size())
                polygons.emplace_back();
            polygons[count++].clear();
            open = true;
        } else if (!Path::IsVertex(cmd)) {
            open = false;
            continue;
        }
        polygons[count - 1].push_back(ClipperLib::IntPoint(Scaled(x, scale), Scaled(y, scale)));
    }
    polygons.resize(count);
}

// Whether every polygon has no area: its points, once consecutive repeats
// are dropped, all lie on one line (exactly, in the rounded integers).
// Clipper drops such a polygon when it is added, so a side made only of
// them leaves an intersection without any polygon.
bool NoArea(const ClipperLib::Paths& polygons)
{
    for (const ClipperLib::Path& polygon : polygons) {
        std::size_t k = 1;
        while (k < polygon.size() && polygon[k] == polygon[0])
            ++k;
        if (k == polygon.size())
            continue;
        const __int128 dx = polygon[k].X - polygon[0].X, dy = polygon[k].Y - polygon[0].Y;
        for (++k; k < polygon.size(); ++k) {
            const __int128 ex = polygon[k].X - polygon[0].X, ey = polygon[k].Y - polygon[0].Y;
            if (dx * ey != dy * ex)
                return false;
        }
    }
    return true;
}

// The box of a polygon that is one axis-aligned rectangle of area in the
// rounded integers: four corners once consecutive repeats (the closing
// one included) are dropped, each side along one axis.
struct IntBox {
    ClipperLib::cInt x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

bool IsRectangle(const ClipperLib::Paths& polygons, IntBox& box)
{
    if (polygons.size() != 1)
        return false;
    ClipperLib::IntPoint corners[5];
    std::size_t n = 0;
    for (const ClipperLib::IntPoint& p : polygons[0]) {
        if (n > 0 && p == corners[n - 1])
            continue;
        if (n == 5)
            return false;
        corners[n++] = p;
    }
    if (n == 5 && corners[4] == corners[0])
        n = 4;
    if (n != 4)
        return false;
    for (std::size_t k = 0; k < 4; ++k) {
        const ClipperLib::IntPoint &a = corners[k], &b = corners[(k + 1) % 4], &c = corners[(k + 2) % 4];
        const bool along = a.Y == b.Y && a.X != b.X;
        const bool across = a.X == b.X && a.Y != b.Y;
        const bool turn = along ? b.X == c.X && b.Y != c.Y : across && b.Y == c.Y && b.X != c.X;
        if (!turn)
            return false;
    }
    box.x1 = std::min(corners[0].X, corners[2].X);
    box.x2 = std::max(corners[0].X, corners[2].X);
    box.y1 = std::min(corners[0].Y, corners[2].Y);
    box.y2 = std::max(corners[0].Y, corners[2].Y);
    return true;
}

// A polygon of at most kConvexCorners corners, once consecutive repeats
// (the closing one included) are dropped, that turns the same way at every
// corner, never straight, and goes round once: strictly convex. Its
// corners go into ring.
constexpr std::size_t kConvexCorners = 16;

__int128 Cross(const ClipperLib::IntPoint& o, const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b)
{
    return __int128(a.X - o.X) * (b.Y - o.Y) - __int128(a.Y - o.Y) * (b.X - o.X);
}

bool IsConvex(const ClipperLib::Paths& polygons, ClipperLib::Path& ring)
{
    if (polygons.size() != 1)
        return false;
    ring.clear();
    for (const ClipperLib::IntPoint& p : polygons[0]) {
        if (!ring.empty() && p == ring.back())
            continue;
        if (ring.size() > kConvexCorners)
            return false;
        ring.push_back(p);
    }
    if (ring.size() > 1 && ring.back() == ring.front())
        ring.pop_back();
    const std::size_t n = ring.size();
    if (n < 3 || n > kConvexCorners)
        return false;
    int turn = 0, xChanges = 0, yChanges = 0;
    int lastDx = 0, lastDy = 0;
    for (std::size_t k = 0; k <= n; ++k) {
        const ClipperLib::IntPoint &a = ring[k % n], &b = ring[(k + 1) % n], &c = ring[(k + 2) % n];
        const __int128 cross = Cross(a, b, c);
        const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (sign == 0 || (turn != 0 && sign != turn))
            return false;
        turn = sign;
        // Going round more than once shows as more than two turns back
        // along an axis.
        const int dx = b.X > a.X ? 1 : b.X < a.X ? -1 : 0, dy = b.Y > a.Y ? 1 : b.Y < a.Y ? -1 : 0;
        if (dx != 0) {
            xChanges += lastDx != 0 && dx != lastDx ? 1 : 0;
            lastDx = dx;
        }
        if (dy != 0) {
            yChanges += lastDy != 0 && dy != lastDy ? 1 : 0;
            lastDy = dy;
        }
    }
    return xChanges <= 2 && yChanges <= 2;
}

// The least and greatest x where the row at y meets the convex ring.
void RowSpan(const ClipperLib::Path& ring, ClipperLib::cInt y, double& least, double& greatest)
{
    least = HUGE_VAL;
    greatest = -HUGE_VAL;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const ClipperLib::IntPoint &u = ring[k], &v = ring[(k + 1) % ring.size()];
        if (y < std::min(u.Y, v.Y) || y > std::max(u.Y, v.Y))
            continue;
        if (u.Y == v.Y) {
            least = std::min(least, double(std::min(u.X, v.X)));
            greatest = std::max(greatest, double(std::max(u.X, v.X)));
            continue;
        }
        const double x = double(u.X) + double(v.X - u.X) * double(y - u.Y) / double(v.Y - u.Y);
        least = std::min(least, x);
        greatest = std::max(greatest, x);
    }
}

// Whether the convex ring inner lies inside the convex ring outer with room
// for Clipper's rounding: on every row through a corner of either, inner
// is at least two units wide (but at its own top and bottom) and two units
// from outer's sides. Clipper sorts its edges on those rows by positions
// rounded to whole units, and a thinner sliver or a closer side can come
// out otherwise.
bool WellInside(const ClipperLib::Path& inner, const ClipperLib::Path& outer)
{
    ClipperLib::cInt top = inner[0].Y, bottom = inner[0].Y;
    for (const ClipperLib::IntPoint& p : inner) {
        top = std::min(top, p.Y);
        bottom = std::max(bottom, p.Y);
    }
    constexpr double kRoom = 2;
    for (const ClipperLib::Path* ring : {&inner, &outer}) {
        for (const ClipperLib::IntPoint& p : *ring) {
            if (p.Y < top || p.Y > bottom)
                continue;
            double a = 0, b = 0, c = 0, d = 0;
            RowSpan(inner, p.Y, a, b);
            RowSpan(outer, p.Y, c, d);
            if (p.Y != top && p.Y != bottom && !(b - a >= kRoom))
                return false;
            if (!(a - c >= kRoom && d - b >= kRoom))
                return false;
        }
    }
    return true;
}

// The convex ring as Clipper gives it back: turned to a positive area, from
// the corner after the last one of least y on.
void AsClipperGivesIt(ClipperLib::Path ring, ClipperLib::Path& out)
{
    __int128 area = 0;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const ClipperLib::IntPoint &a = ring[k], &b = ring[(k + 1) % ring.size()];
        area += __int128(a.X) * b.Y - __int128(b.X) * a.Y;
    }
    if (area < 0)
        std::reverse(ring.begin(), ring.end());
    const std::size_t n = ring.size();
    ClipperLib::cInt least = ring[0].Y;
    for (const ClipperLib::IntPoint& p : ring)
        least = std::min(least, p.Y);
    std::size_t last = 0;
    for (std::size_t k = 0; k < n; ++k)
        if (ring[k].Y == least && ring[(k + 1) % n].Y != least)
            last = k;
    out.clear();
    for (std::size_t k = 0; k < n; ++k)
        out.push_back(ring[(last + 1 + k) % n]);
}

thread_local bool shortcut = true;

ClipperLib::PolyFillType ToClipper(FillRule rule)
{
    return rule == FillRule::nonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
}

} // namespace

void FlattenPath(const Path& path, const PathMatrix* matrix, Path& out)
{
    PathSource source(path, matrix);
    out.RemoveAll();
    // Room for a path of lines at once; curves grow it further.
    out.Reserve(path.GetVertexCount());
    const auto copy = [&out](auto& from) {
        double x = 0, y = 0;
        from.rewind(0);
        for (unsigned cmd = from.vertex(&x, &y); cmd != Path::kCmdStop; cmd = from.vertex(&x, &y))
            out.AddVertex(x, y, cmd);
    };
    const std::vector<Path::Vertex>& vertices = path.GetVertices();
    const bool curved = std::any_of(vertices.begin(), vertices.end(), [](const Path::Vertex& v) {
        return v.command == Path::kCmdCurve3 || v.command == Path::kCmdCurve4;
    });
    // AGG's converter hands every command but a curve's on as the source
    // gives it: most paths of a plot are lines only.
    if (!curved) {
        copy(source);
        return;
    }
    agg::conv_curve<PathSource> curves(source);
    curves.approximation_scale(1.0);
    copy(curves);
}

Path FlattenPath(const Path& path, const PathMatrix* matrix)
{
    Path out;
    FlattenPath(path, matrix, out);
    return out;
}

void SetIntersectShortcut(bool on) { shortcut = on; }

bool IntersectShortcut() { return shortcut; }

Path IntersectPaths(const Path& subject, FillRule subjectRule, const Path& clip, FillRule clipRule,
                    int scalePower)
{
    const double scale = std::pow(10.0, std::clamp(scalePower, 0, 6));
    // Kept per thread so that a walk of many strokes does not allocate
    // them each time.
    thread_local ClipperLib::Paths subjects, clips, solution;
    solution.clear();
    try {
        ToPolygons(subject, scale, subjects);
        ToPolygons(clip, scale, clips);
        // A stroked line, or a clip of no area, has nothing in common with
        // anything.
        if (shortcut && (NoArea(clips) || NoArea(subjects)))
            return Path();
        // Two rectangles (a filled box in a rectangular clip) meet in a
        // rectangle, which Clipper gives from its corner of greatest x and
        // y on, whatever the turn and first corner of either; none when
        // they only touch.
        IntBox a, b;
        thread_local ClipperLib::Path ringA, ringB;
        if (shortcut && IsRectangle(subjects, a) && IsRectangle(clips, b)) {
            const ClipperLib::cInt x1 = std::max(a.x1, b.x1), x2 = std::min(a.x2, b.x2);
            const ClipperLib::cInt y1 = std::max(a.y1, b.y1), y2 = std::min(a.y2, b.y2);
            if (x1 >= x2 || y1 >= y2)
                return Path();
            solution.push_back({{x2, y2}, {x1, y2}, {x1, y1}, {x2, y1}});
        } else if (const ClipperLib::Path* inner =
                       !shortcut || !IsConvex(subjects, ringA) || !IsConvex(clips, ringB) ? nullptr
                       : WellInside(ringA, ringB)                                       ? &ringA
                       : WellInside(ringB, ringA)                                       ? &ringB
                                                                                        : nullptr) {
            // A convex polygon well inside another (a shading's band in its
            // clip) is their common area as it is.
            solution.emplace_back();
            AsClipperGivesIt(*inner, solution.back());
        } else {
            thread_local ClipperLib::Clipper clipper;
            clipper.Clear();
            clipper.AddPaths(subjects, ClipperLib::ptSubject, true);
            clipper.AddPaths(clips, ClipperLib::ptClip, true);
            clipper.Execute(ClipperLib::ctIntersection, solution, ToClipper(subjectRule), ToClipper(clipRule));
        }
    } catch (const std::exception& e) {
        Quelm::Raise(Quelm::StdExceptionToErrorData(e), "Vexel::IntersectPaths", 120);
    }
    Path out;
    for (const ClipperLib::Path& polygon : solution) {
        if (polygon.empty())
            continue;
        bool first = true;
        for (const ClipperLib::IntPoint& p : polygon) {
            out.AddVertex(static_cast<double>(p.X) / scale, static_cast<double>(p.Y) / scale,
                          first ? Path::kCmdMoveTo : Path::kCmdLineTo);
            first = false;
        }
        out.AddVertex(0, 0, Path::kCmdEndPoly | Path::kFlagClose);
    }
    return out;
}

} // namespace Zorvane::Vexel
