/*
 * Turns painted paths into a page's records: line and polygon shapes, page extents, filled boxes,
 * background regions and the mark for complex graphics. AddPath is the way in: it checks the
 * input, measures the clip into a buffer kept per thread and hands the path to one of four steps,
 * for filled boxes, collecting, strokes or filled polygons. Results are written through the
 * pointers of VectorRecords, which VectorStore::Records aims at the store's own members. Shapes go
 * in at the front of their list, so the newest comes first. In the page's running values -1 stands
 * for "nothing yet", or 0 for the first filled box's order.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "quelm/Errors.h"
#include "quelm/Limits.h"
#include "quelm/Text.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/drawing/base/VectorPaths.h"
#include "vexel/util/units/UnitConversions.h"

namespace Zorvane::Vexel {

// The result holds addresses of this store's members, so the store must outlive it and stay where
// it is. Members not assigned here, such as accuracy or firstShape, keep the defaults of
// VectorRecords.
VectorRecords VectorStore::Records()
{
    VectorRecords r;
    r.shapes = &shapes;
    r.topShapeY = &topShapeY;
    r.filledBoxes = &filledBoxes;
    r.filledBoxPolygons = &filledBoxPolygons;
    r.firstFilledBoxOrder = &firstFilledBoxOrder;
    r.lastFilledBoxOrder = &lastFilledBoxOrder;
    r.backgroundRegions = &backgroundRegions;
    r.complexGraphics = &complexGraphics;
    r.pathPointCount = &pathPointCount;
    // extent is laid out as minX, maxX, minY, maxY.
    r.minX = &extent[0];
    r.maxX = &extent[1];
    r.minY = &extent[2];
    r.maxY = &extent[3];
    r.hLines = &hLines;
    r.hPieces = &hPieces;
    r.vLines = &vLines;
    r.vPieces = &vPieces;
    r.filledRects = &filledRects;
    r.hLineIndex = &hLineIndex;
    r.vLineIndex = &vLineIndex;
    return r;
}

// Finds where the two endless lines meet, as a1 + s * (a2 - a1), then asks that the point lie in
// both segments' boxes, widened by t. For (0,0)-(10,0) and (5,-5)-(5,5) det is 100 and s is 50 /
// 100, so the point is (5,0).
bool SegmentIntersection(const PlanePoint& a1, const PlanePoint& a2, const PlanePoint& b1, const PlanePoint& b2,
                         PlanePoint* out, double t)
{
    const double ax = a2.x - a1.x, ay = a2.y - a1.y;
    const double bx = b2.x - b1.x, by = b2.y - b1.y;
    const double det = ax * by - ay * bx;
    // det is 0 for parallel lines and for a segment without length; a t above zero keeps that from
    // the division. Very short segments drop out too: at t = 0.05 the floor is 0.0025, and two of
    // length 0.04 at right angles reach only 0.0016.
    if (t * t > std::fabs(det))
        return false;
    const double s = ((b1.x - a1.x) * by - (b1.y - a1.y) * bx) / det;
    const PlanePoint p{a1.x + s * ax, a1.y + s * ay};
    const auto inBox = [&](const PlanePoint& u, const PlanePoint& v) {
        return p.x >= std::min(u.x, v.x) - t && p.x <= std::max(u.x, v.x) + t && p.y >= std::min(u.y, v.y) - t &&
               p.y <= std::max(u.y, v.y) + t;
    };
    if (!inBox(a1, a2) || !inBox(b1, b2))
        return false;
    // Written on a hit only, so a caller can offer the same slot again after a miss.
    if (out)
        *out = p;
    return true;
}

namespace {

constexpr const char* kAddPath = "Vexel::Draw::AddPath";

bool Inside(const PlanePoint& p, const PlanePoint* polygon, std::size_t count, double t)
{
    // The callee takes an int, so the count is capped at the largest one. Every answer but 0
    // counts as inside.
    return LocatePointInPolygon(p, polygon, static_cast<int>(std::min<std::size_t>(count, 0x7FFFFFFF)), t, true) != 0;
}

void PushShape(VectorRecords& records, const Shape& shape)
{
    // Asked before the push: the callback, if set, runs only for the shape that ends an empty
    // list, and gets its iterator.
    const bool first = records.shapes->empty();
    records.shapes->push_front(shape);
    if (first && records.firstShape)
        records.firstShape(records.shapes->begin());
}

// One line piece of a stroke.
void EmitLine(VectorRecords& records, const PlanePoint& p, const PlanePoint& q, double width, std::uint32_t color,
              std::int32_t order)
{
    // Shapes are kept in twips, 20 to a point, so 72 points become 1440. The page's top is
    // compared in twips as well.
    const std::int32_t py = PointsToTwips(p.y), qy = PointsToTwips(q.y);
    const std::int32_t top = std::min(py, qy);
    if (*records.topShapeY == -1 || top < *records.topShapeY)
        *records.topShapeY = top;
    Shape shape;
    shape.x1 = PointsToTwips(p.x);
    shape.x2 = PointsToTwips(q.x);
    shape.y1 = py;
    shape.y2 = qy;
    shape.width = width;
    shape.kind = kShapeLine;
    // Red and blue change places between the caller's color and the record.
    shape.color = static_cast<std::int32_t>(SwapRedBlue(color));
    shape.drawOrder = order;
    PushShape(records, shape);
}

// A clip as the steps need it: the vertices of all its subpaths in one list, the number of
// move-tos, and the bounding box, also as a quad. Without a clip the box stays at -1 to 0, there
// are no vertices, and large is false.
struct ClipBox {
    double minX = -1, maxX = 0, minY = -1, maxY = 0;
    std::vector<PlanePoint> vertices;
    std::size_t subpaths = 0;
    PlanePoint quad[4];
    bool large = false;
};

// Per thread, reached through a call once per path: the compiler repeats a
// thread_local's look-up (a call in a shared library) at each use.
[[gnu::noinline]] ClipBox& KeptClip()
{
    thread_local ClipBox clip;
    return clip;
}

// Handed out by reference and shared by all strokes of a thread: it still holds the last path's
// polygon until Stroke assigns it, and is valid for one Stroke at a time.
[[gnu::noinline]] std::vector<PlanePoint>& KeptPolygon()
{
    thread_local std::vector<PlanePoint> polygon;
    return polygon;
}

// Into box, whose vertex buffer is kept from call to call.
void MeasureClip(const Path* clip, ClipBox& box)
{
    box.minX = -1;
    box.maxX = 0;
    box.minY = -1;
    box.maxY = 0;
    box.vertices.clear();
    box.subpaths = 0;
    if (clip) {
        for (const Path::Vertex& v : clip->GetVertices()) {
            if (!Path::IsVertex(v.command))
                continue;
            if (Path::IsMoveTo(v.command))
                ++box.subpaths;
            // The vertices keep their coordinates, but the box's lower bounds are held at 0: a
            // clip from x = -5 to 300 measures 0 to 300 while its vertex stays at -5.
            box.vertices.push_back({v.x, v.y});
            if (box.minX == -1 || v.x < box.minX)
                box.minX = std::max(0.0, v.x);
            if (box.minY == -1 || v.y < box.minY)
                box.minY = std::max(0.0, v.y);
            box.maxX = std::max(box.maxX, v.x);
            box.maxY = std::max(box.maxY, v.y);
        }
    }
    box.quad[0] = {box.minX, box.maxY};
    box.quad[1] = {box.maxX, box.maxY};
    box.quad[2] = {box.maxX, box.minY};
    box.quad[3] = {box.minX, box.minY};
    // Looks at the far edges, not at the size, after truncation: 20.9 becomes 20 and is not large,
    // 21 is. Stroke cuts nothing at a clip that is not large.
    box.large = TruncateToInt(box.maxX) > 20 && TruncateToInt(box.maxY) > 20;
}

// The collect walk's complexity tests of a fill.
void TestFillComplexity(VectorRecords& records, const std::vector<PlanePoint>& points, const std::vector<int>& types,
                        std::size_t count)
{
    const double t = records.accuracy;
    // One budget for the whole path: edge pairs count one each, a point-in-ring test as many as
    // the ring has points. A path that exceeds it is taken as complex, which bounds the time spent
    // here.
    const std::uint64_t budget = Quelm::GetLimits().pathPairTests;
    std::uint64_t tests = 0;
    bool remembered = false;
    // Index of the last point of the first subpath with more than three points. The containment
    // test below takes points 0 up to here as its polygon.
    std::size_t rememberedEnd = 0;
    bool containment = true;
    int contained = 0;
    for (const auto& [first, last] : SplitSubpaths(types, count)) {
        if (*records.complexGraphics)
            return;
        const std::size_t n = last - first + 1;
        // The edges of a triangle are all neighbours and cannot cross. Such short subpaths are
        // left out of the containment tests as well.
        if (n <= 3)
            continue;
        // Self-crossing: an edge against every later one but its neighbour.
        for (std::size_t k = first; k + 3 <= last && !*records.complexGraphics; ++k) {
            const PlanePoint& a1 = points[k];
            const PlanePoint& a2 = points[k + 1];
            for (std::size_t l = k + 2; l <= last; ++l) {
                if (++tests > budget) {
                    *records.complexGraphics = true;
                    break;
                }
                const PlanePoint& b1 = points[l];
                // The edge that starts at the last point closes the ring back to its first.
                const PlanePoint& b2 = l == last ? points[first] : points[l + 1];
                PlanePoint p;
                // A crossing counts only when it lies more than 1 from all four ends. This lets
                // edges that share or touch a corner pass, such as the first edge and the closing
                // one, which meet at distance 0 from the ring's start.
                if (SegmentIntersection(a1, a2, b1, b2, &p, 0.005) && GetDistance(p, a1) > 1 &&
                    GetDistance(p, a2) > 1 && GetDistance(p, b1) > 1 && GetDistance(p, b2) > 1) {
                    *records.complexGraphics = true;
                    break;
                }
            }
        }
        if (*records.complexGraphics)
            return;
        if (!remembered) {
            remembered = true;
            rememberedEnd = last;
        } else if (containment) {
            // Later rings are tried by their second point against the remembered one. The third
            // ring found inside makes the path complex, so an outline with two holes passes and
            // one with three does not. The first ring found outside ends this count for the rest
            // of the path.
            tests += rememberedEnd + 1;
            if (Inside(points[first + 1], points.data(), rememberedEnd + 1, t)) {
                if (++contained == 3) {
                    *records.complexGraphics = true;
                    return;
                }
            } else {
                containment = false;
            }
        }
        if (first != 0) {
            // The opposite nesting: a later ring around the path's first point makes it complex at
            // once, as with a small box followed by a larger one around it.
            tests += n;
            if (Inside(points[0], points.data() + first, n, t)) {
                *records.complexGraphics = true;
                return;
            }
        }
        if (tests > budget) {
            *records.complexGraphics = true;
            return;
        }
    }
}

void Collect(VectorRecords& records, const PathInput& in, const ClipBox& clip, const std::vector<PlanePoint>& points,
             const std::vector<int>& types)
{
    const std::int32_t clipMaxX = TruncateToInt(clip.maxX), clipMaxY = TruncateToInt(clip.maxY);
    const std::int32_t clipMinX = TruncateToInt(clip.minX), clipMinY = TruncateToInt(clip.minY);
    // std::clamp needs its upper bound not below the lower one, hence the max with 0. A path
    // reaching 700 under a clip that ends at 612 counts as 612.
    const std::int32_t maxX = std::clamp(in.maxX, 0, std::max(0, clipMaxX));
    const std::int32_t maxY = std::clamp(in.maxY, 0, std::max(0, clipMaxY));
    *records.maxX = std::max(*records.maxX, maxX);
    *records.maxY = std::max(*records.maxY, maxY);
    if (*records.minX == -1 || in.minX < *records.minX)
        *records.minX = std::max(in.minX, clipMinX);
    if (*records.minY == -1 || in.minY < *records.minY)
        *records.minY = std::max(in.minY, clipMinY);
    // Clamping can pull the far edge below the near one; such an empty box adds no region.
    if (records.splitBackground && in.minX <= maxX && in.minY <= maxY)
        AddBackgroundRegion(records, in.minX, in.minY, maxX, maxY, in.order);
    // A box that has shrunk to a single point marks the page as complex.
    if (in.minX == maxX && in.minY == maxY)
        *records.complexGraphics = true;
    if (in.collectShapes)
        *records.pathPointCount += in.count;
    // The mark is not cleared here, so once it is set the costly tests are spared for the paths
    // that follow.
    if (in.fill && !*records.complexGraphics)
        TestFillComplexity(records, points, types, in.count);
}

// Whether every midpoint of a vertex and the one after next lies inside.
bool TestConvex(const std::vector<PlanePoint>& polygon, double t)
{
    // A last vertex that repeats the first is not counted, or the pairs would step over a corner
    // that is there twice.
    std::size_t n = polygon.size();
    if (n > 1 && GetDistance(polygon[n - 1], polygon[0]) <= 0.01)
        --n;
    if (n == 0)
        return false;
    bool tested = false;
    // The pairs wrap around: with n = 4 they are 0-2, 1-3, 2-0 and 3-1. At an inward corner, as in
    // an L, the midpoint between its neighbours falls outside, which gives the shape away.
    for (std::size_t i = 2; i <= n + 1; ++i) {
        const PlanePoint& a = polygon[(i - 2) % n];
        const PlanePoint& b = polygon[i % n];
        if (GetDistance(a, b) > 0.1) {
            tested = true;
            const PlanePoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
            if (!Inside(mid, polygon.data(), polygon.size(), t))
                return false;
        }
    }
    // When all pairs lie within 0.1 of each other nothing was tested, and the answer is no;
    // Stroke's segments then take the general cutting way.
    return tested;
}

// A page's strokes mostly share one clip, whose test is quadratic in its
// vertices: the last answer is kept, for the same bits only (a signed zero
// turns an angle).
bool IsConvex(const std::vector<PlanePoint>& polygon, double t)
{
    struct Last {
        std::vector<PlanePoint> polygon;
        double t = 0;
        bool convex = false;
        bool set = false;
    };
    thread_local Last last;
    const auto same = [&] {
        // set keeps the untouched first entry from matching, and the check for empty keeps memcmp
        // away from a vector's null data pointer.
        return last.set && last.polygon.size() == polygon.size() &&
               std::memcmp(&last.t, &t, sizeof t) == 0 &&
               (polygon.empty() ||
                std::memcmp(last.polygon.data(), polygon.data(), polygon.size() * sizeof(PlanePoint)) == 0);
    };
    if (same())
        return last.convex;
    last.convex = TestConvex(polygon, t);
    last.polygon = polygon;
    last.t = t;
    last.set = true;
    return last.convex;
}

// The inside test of the last points a stroke's segments ended on: the next
// segment starts where one ended.
class InsideMemo {
public:
    // For the path's clip polygon and t, which every Test passes.
    InsideMemo(const std::vector<PlanePoint>& polygon, double t)
        : deep_(polygon.size() == 4 ? DeepBoxOf(polygon.data(), t) : DeepBox{})
    {
    }

    bool Test(const PlanePoint& p, const PlanePoint* polygon, std::size_t count, double t)
    {
        // Well inside a rectangle (a page's clip, mostly) needs no test.
        if (count == 4 && deep_.Holds(p))
            return true;
        // Entries are matched by point alone, so the polygon and t must stay those of the
        // constructor.
        for (const Entry& e : entries_) {
            if (e.set && std::memcmp(&e.p, &p, sizeof p) == 0)
                return e.inside;
        }
        // The two slots are replaced in turn. For A-B, B-C the first segment fills both, the
        // second finds B and puts C in A's place, so a chain costs one new test a segment.
        Entry& e = entries_[next_];
        next_ = 1 - next_;
        e = {p, Inside(p, polygon, count, t), true};
        return e.inside;
    }

private:
    struct Entry {
        PlanePoint p;
        bool inside = false;
        bool set = false;
    };
    DeepBox deep_;
    Entry entries_[2];
    int next_ = 0;
};

// Emits the parts of p-q inside the polygon. The general way cuts at every edge it meets and
// judges each part; the convex way can rely on the inside of a convex outline being one stretch of
// any line.
void ClipStrokeSegment(VectorRecords& records, const PlanePoint& p, const PlanePoint& q,
                       const std::vector<PlanePoint>& polygon, bool convex, double width, const PathInput& in,
                       InsideMemo& memo)
{
    const double t = records.accuracy;
    const std::size_t n = polygon.size();
    const auto edge = [&](std::size_t j, PlanePoint& a, PlanePoint& b) {
        a = polygon[j];
        b = polygon[(j + 1) % n];
    };
    if (!convex) {
        std::vector<PlanePoint> cuts;
        std::vector<double> distances;
        bool found = false;
        PlanePoint previous;
        for (std::size_t j = 0; j < n; ++j) {
            PlanePoint a, b, x;
            edge(j, a, b);
            if (!SegmentIntersection(p, q, a, b, &x, 0.05))
                continue;
            // A segment through a corner meets both edges there; the second hit would only add a
            // part of almost no length.
            if (found && GetDistance(x, previous) < 0.05)
                continue;
            found = true;
            previous = x;
            const double d = GetDistance(p, x);
            // cuts and distances run in step, sorted by distance from p. The cut goes in first
            // because inserting into distances invalidates the iterator at.
            const auto at = std::upper_bound(distances.begin(), distances.end(), d);
            cuts.insert(cuts.begin() + (at - distances.begin()), x);
            distances.insert(at, d);
        }
        PlanePoint from = p;
        // One part more than there are cuts, the last ending at q. Cuts at 20 and 60 on a segment
        // of 100 give parts with midpoints 10, 40 and 80. No edge is crossed within a part, so its
        // midpoint speaks for all of it; without cuts the whole segment is judged this way.
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            const PlanePoint to = i < cuts.size() ? cuts[i] : q;
            const PlanePoint mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
            if (Inside(mid, polygon.data(), n, t))
                EmitLine(records, from, to, width, in.color, in.order);
            from = to;
        }
        return;
    }
    const bool pIn = memo.Test(p, polygon.data(), n, t);
    const bool qIn = memo.Test(q, polygon.data(), n, t);
    // In a convex polygon a segment between two inside points stays inside, so the edges need no
    // walk.
    if (pIn && qIn) {
        EmitLine(records, p, q, width, in.color, in.order);
        return;
    }
    // A line crosses a convex outline at two points at most, but a corner can be reported by both
    // of its edges, hence the room for a third.
    PlanePoint hits[3];
    std::size_t found = 0;
    for (std::size_t j = 0; j < n && found < 3; ++j) {
        PlanePoint a, b;
        edge(j, a, b);
        if (SegmentIntersection(p, q, a, b, &hits[found], 0.05))
            ++found;
    }
    if (found == 1) {
        if (pIn)
            EmitLine(records, p, hits[0], width, in.color, in.order);
        else
            EmitLine(records, hits[0], q, width, in.color, in.order);
    } else if (found == 2) {
        EmitLine(records, hits[0], hits[1], width, in.color, in.order);
    } else if (found == 3) {
        const double d01 = GetDistance(hits[0], hits[1]);
        const double d12 = GetDistance(hits[1], hits[2]);
        const double d02 = GetDistance(hits[0], hits[2]);
        if (d01 > d12 && d01 > d02)
            EmitLine(records, hits[0], hits[1], width, in.color, in.order);
        else if (d12 > d01 && d12 > d02)
            EmitLine(records, hits[1], hits[2], width, in.color, in.order);
        else
            EmitLine(records, hits[0], hits[2], width, in.color, in.order);
    }
}

void Stroke(VectorRecords& records, const PathInput& in, const ClipBox& clip, const std::vector<PlanePoint>& points,
            const std::vector<int>& types)
{
    // Starts as the clip's box. The clip's own vertices replace it only when they form a single
    // subpath of more than two points; for the box convex stays false, so its segments take the
    // general way.
    std::vector<PlanePoint>& polygon = KeptPolygon();
    polygon.assign(clip.quad, clip.quad + 4);
    bool convex = false;
    if (clip.subpaths == 1 && clip.vertices.size() > 2) {
        polygon.assign(clip.vertices.begin(), clip.vertices.end());
        convex = IsConvex(polygon, records.accuracy);
    }
    // Segments are kept uncut unless clipping is asked for and the clip is large.
    const bool whole = !records.useClippingPath || !clip.large;
    // Built once the polygon is settled, as it derives its box from it.
    InsideMemo memo(polygon, records.accuracy);
    // Needs at least one point; AddPath has turned away counts below 2.
    PlanePoint start = points[0];
    if (in.scratch)
        *in.scratch = start;
    for (std::size_t i = 0; i < in.count; ++i) {
        if (types[i] == kPointFirst) {
            start = points[i];
            if (in.scratch)
                *in.scratch = start;
        }
        // Each point gives the segment that leaves it: a closing point goes back to its subpath's
        // start, another to the next point, and the last point of an open subpath gives none.
        // First A, next B, closing C yields A-B, B-C and C-A.
        PlanePoint q;
        if (types[i] == kPointCloses)
            q = start;
        else if (i + 1 < in.count && types[i + 1] != kPointFirst)
            q = points[i + 1];
        else
            continue;
        // A point's own width goes before the path's; -1 means it has none.
        const double own = in.widths ? in.widths[i] : -1.0;
        const double width = own != -1.0 ? own : in.width;
        if (whole)
            EmitLine(records, points[i], q, width, in.color, in.order);
        else
            ClipStrokeSegment(records, points[i], q, polygon, convex, width, in, memo);
    }
}

void FilledBoxes(VectorRecords& records, const PathInput& in, const ClipBox& clip,
                 const std::vector<PlanePoint>& points)
{
    // Narrower than AddPath's limit of 35 points. Orders start above 0, since 0 means "none yet"
    // in firstFilledBoxOrder.
    if (in.count > 20 || in.order <= 0)
        return;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (std::size_t i = 1; i < in.count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    const double left = TruncateToInt(minX), right = TruncateToInt(maxX);
    const double top = TruncateToInt(minY), bottom = TruncateToInt(maxY);
    const double w = right - left, h = bottom - top;
    // Both sides must exceed 5 and the longer one 12: 6 by 13 passes, 10 by 10 does not.
    if (!(w > 5 && h > 5 && std::max(w, h) > 12))
        return;
    // Samples the box at its inner tenths, 9 by 9 points; for left = 100 and w = 100 the columns
    // are 110 to 190. At least 65 of the 81 must lie in both the path and the clip's box, each
    // with a slack of 2, so a shape that fills only half its bounds drops out.
    int counted = 0;
    for (int i = 1; i <= 9; ++i) {
        for (int j = 1; j <= 9; ++j) {
            const PlanePoint s{left + 0.1 * i * w, top + 0.1 * j * h};
            if (Inside(s, points.data(), in.count, 2.0) && Inside(s, clip.quad, 4, 2.0))
                ++counted;
        }
    }
    if (counted <= 64)
        return;
    *records.lastFilledBoxOrder = std::max(*records.lastFilledBoxOrder, in.order);
    // 0 is replaced rather than compared, as min would keep it for good.
    if (records.firstFilledBoxOrder)
        *records.firstFilledBoxOrder =
            *records.firstFilledBoxOrder == 0 ? in.order : std::min(*records.firstFilledBoxOrder, in.order);
    // Box and outline are put at the front of their lists together, so the two lists stay in step.
    // The box has truncated sides, the outline the path's exact points.
    records.filledBoxes->insert(records.filledBoxes->begin(), FilledBox{left, top, right, bottom, in.order});
    FilledBoxPolygon polygon;
    polygon.drawOrder = in.order;
    for (std::size_t i = 0; i < in.count; ++i)
        polygon.points.emplace_back(points[i].x, points[i].y);
    records.filledBoxPolygons->insert(records.filledBoxPolygons->begin(), std::move(polygon));
}

} // namespace

// Takes one painted path; the flags choose the step, with filledBox before collect, and collect
// before stroke or fill. points may be longer than count, never shorter, and types must match
// points in length, or an error is raised.
void AddPath(VectorRecords& records, const PathInput& in)
{
    const std::vector<PlanePoint>& allPoints = *in.points;
    const std::vector<int>& allTypes = *in.types;
    if (allPoints.size() < in.count)
        Raise(wrongParam, kAddPath, 499, Quelm::StrToWStr(std::to_string(allPoints.size())));
    if (allPoints.size() != allTypes.size())
        Raise(wrongParam, kAddPath, 503, Quelm::StrToWStr(std::to_string(allPoints.size())));
    if (in.count < 2)
        return;
    // Counted before the checks below, so paths that are then dropped still add to the total.
    if (in.countPoints)
        *records.pathPointCount += in.count;
    if (in.filledBox && (in.count < 4 || in.count > 35))
        return;
    // What remains would be a plain stroke, and strokes are not wanted as shapes.
    if (!records.strokesToShapes && !in.fill && !in.collect)
        return;
    // A page paints millions of paths: the clip's buffer is kept per thread,
    // and the steps read the caller's points, no further than count.
    ClipBox& clip = KeptClip();
    MeasureClip(in.clip, clip);
    const std::vector<PlanePoint>& points = allPoints;
    const std::vector<int>& types = allTypes;
    if (!in.filledBox) {
        if (in.maxX < 1 && in.maxY < 1)
            return;
        // Bounds that merely touch still meet: a path from x = 612 passes a clip that ends at 612.
        // Filled boxes skip this check, as they sample the clip themselves.
        const bool meets = in.minX <= TruncateToInt(clip.maxX) && TruncateToInt(clip.minX) <= in.maxX &&
                           in.minY <= TruncateToInt(clip.maxY) && TruncateToInt(clip.minY) <= in.maxY;
        if (!meets)
            return;
    }
    if (in.filledBox)
        FilledBoxes(records, in, clip, points);
    else if (in.collect)
        Collect(records, in, clip, points, types);
    else if (!in.fill)
        Stroke(records, in, clip, points, types);
    else
        AddFilledPolygons(records, points, types, in.count, in.width, in.color, in.order);
}

// Converts the caller's points to twips in place, so the same buffer must not be passed twice. The
// outline is then stored as a header and its vertices. close comes back unchanged and closes the
// ring only when no types are given.
bool AddPolygonShape(VectorRecords& records, PlanePoint* points, std::size_t count, std::int32_t order, double width,
                     std::uint32_t color, bool close, const int* types)
{
    if (count == 0)
        return close;
    double left = 0, right = 0, top = 0, bottom = 0;
    for (std::size_t i = 0; i < count; ++i) {
        points[i].x = PointsToTwips(points[i].x);
        points[i].y = PointsToTwips(points[i].y);
        if (i == 0 || points[i].x < left)
            left = points[i].x;
        if (i == 0 || points[i].x > right)
            right = points[i].x;
        if (i == 0 || points[i].y < top)
            top = points[i].y;
        if (i == 0 || points[i].y > bottom)
            bottom = points[i].y;
    }
    if (*records.topShapeY == -1 || *records.topShapeY > top)
        *records.topShapeY = TruncateToInt(top);
    std::vector<PlanePoint> corners;
    const PlanePoint* vertices = points;
    if (!records.drawingOutput && count > 3) {
        const double w = right - left, h = bottom - top;
        bool widened = false;
        // Thin shapes are replaced by an upright rectangle 20 twips, one point, across: 2000 wide
        // and 5 high becomes 20 high, growing down from top. A width of up to 17 grows to the
        // right, while 18 stays as it is.
        if (h < 20 && w > 20) {
            bottom = top + 20;
            widened = true;
        } else if (w <= 17 && h > 20) {
            right = left + 20;
            widened = true;
        }
        if (widened) {
            corners = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
            vertices = corners.data();
            count = 4;
        }
    }
    // The vertex records: a ring that closes repeats its start.
    std::vector<PlanePoint> ring;
    // Room for every repeated start: a closed subpath has at least two points, so there are at
    // most count / 2 of them, plus one for close. Nine points reserve 14.
    ring.reserve(count + count / 2 + 1);
    bool open = false;
    PlanePoint start = vertices[0];
    for (std::size_t i = 0; i < count; ++i) {
        const int type = types ? types[i] : (i == 0 ? kPointFirst : kPointNext);
        if (type == kPointFirst) {
            start = vertices[i];
            open = true;
        }
        ring.push_back(vertices[i]);
        // open lets a subpath repeat its start once; another closing point adds nothing until a
        // new subpath begins.
        if (types && type == kPointCloses && open) {
            ring.push_back(start);
            open = false;
        }
    }
    if (!types && close)
        ring.push_back(start);
    Shape header;
    header.x1 = TruncateToInt(left);
    header.x2 = TruncateToInt(right);
    header.y1 = TruncateToInt(top);
    header.y2 = TruncateToInt(bottom);
    header.width = width;
    header.kind = kShapePolygonHeader;
    // In the header the color field holds the number of vertices that follow; the color itself is
    // on each vertex.
    header.color = static_cast<std::int32_t>(ring.size());
    header.drawOrder = order;
    const std::int32_t bgr = static_cast<std::int32_t>(SwapRedBlue(color));
    // The header goes in first, so read from the front the list gives the last vertex, then back
    // to the first, then the header. The list is no longer empty afterwards, and the vertices can
    // skip PushShape.
    PushShape(records, header);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        Shape vertex;
        // Adding 0.4 before truncation rounds up only from above .6 or so: 10.7 becomes 11, while
        // 10.5 stays 10.
        vertex.x1 = TruncateToInt(ring[i].x + 0.4);
        vertex.y1 = TruncateToInt(ring[i].y + 0.4);
        vertex.width = width;
        vertex.kind = i + 1 == ring.size() ? kShapeLastVertex : kShapePolygonVertex;
        vertex.color = bgr;
        vertex.drawOrder = order;
        records.shapes->push_front(vertex);
    }
    return close;
}

void AddBackgroundRegion(VectorRecords& records, std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom, std::int32_t order)
{
    double l = std::min(left, right), r = std::max(left, right);
    double t = std::min(top, bottom), b = std::max(top, bottom);
    // A box without extent is widened by 1 on both sides: 5 to 5 becomes 4 to 6.
    if (l == r) {
        l -= 1;
        r += 1;
    }
    if (t == b) {
        t -= 1;
        b += 1;
    }
    std::vector<BackgroundRegion>& regions = *records.backgroundRegions;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Index of the region that has taken in the new box. With 0-10 and 20-30 present, a new 8-22
    // first makes the former 0-22, which then meets the latter: that one becomes 0-30 and the
    // former is erased.
    std::size_t holder = kNone;
    bool restart = true;
    while (restart) {
        restart = false;
        for (std::size_t i = 0; i < regions.size(); ++i) {
            // The holder covers l to r itself and would meet itself without end.
            if (i == holder)
                continue;
            BackgroundRegion* it = &regions[i];
            const bool meets = TruncateToInt(it->left) <= r && l <= TruncateToInt(it->right) &&
                               TruncateToInt(it->top) <= b && t <= TruncateToInt(it->bottom);
            if (!meets)
                continue;
            it->left = std::min(it->left, l);
            it->right = std::max(it->right, r);
            it->top = std::min(it->top, t);
            it->bottom = std::max(it->bottom, b);
            // The search goes on with the grown box, which may reach regions already passed; hence
            // the restart from 0.
            l = it->left;
            r = it->right;
            t = it->top;
            b = it->bottom;
            std::size_t kept = i;
            if (holder != kNone) {
                // The union is already in region i, so nothing is lost. Erasing a region before i
                // moves i down by one. Each merge after the first removes a region, so the loop
                // ends.
                regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(holder));
                if (holder < kept)
                    --kept;
            }
            holder = kept;
            restart = true;
            break;
        }
    }
    // A merged region keeps the draw order it had; order is used only for a new one.
    if (holder != kNone)
        return;
    BackgroundRegion region;
    region.left = l;
    region.top = t;
    region.right = r;
    region.bottom = b;
    region.reserved = 0;
    region.drawOrder = order;
    regions.insert(regions.begin(), std::move(region));
}

} // namespace Zorvane::Vexel
