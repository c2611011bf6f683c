/*
 * Turns the subpaths of one filled path into polygon records, with a single polygon for an area
 * and the rings inside it where that can be done. AddFilledPolygons has SplitSubpaths cut the
 * point list and OrderByNesting bring enclosed rings behind their container, then gathers
 * consecutive rings into groups. BridgeHoles joins a group whose rings lie side by side,
 * BridgeChain one whose rings lie in one another, and Separately writes the rings one by one when
 * there is nothing to join or joining fails. Both bridging functions must settle on failure before
 * they write, because the fallback adds the same rings to the same records.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "quelm/Limits.h"
#include "vexel/drawing/base/VectorPaths.h"

// The fill branch of AddPath: areas with their holes joined into one outline
// by bridges, since the writer draws each polygon as one closed outline.

namespace Zorvane::Vexel {

// Gives index pairs with both ends included, so no range is empty. A range ends at a closing
// point, before a point that starts a subpath, or at the end: the types first, next, closes,
// first, next give (0, 2) and (3, 4).
std::vector<std::pair<std::size_t, std::size_t>> SplitSubpaths(const std::vector<int>& types, std::size_t count)
{
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t first = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The end test stands first because it keeps types[i + 1] from being read beyond the count
        // points.
        if (i + 1 == count || types[i] == kPointCloses || types[i + 1] == kPointFirst) {
            out.emplace_back(first, i);
            first = i + 1;
        }
    }
    return out;
}

namespace {

struct Ring {
    std::vector<PlanePoint> points;
    bool closed = false;
};

struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
};

Box BoxOf(const std::vector<PlanePoint>& points)
{
    Box box{static_cast<float>(points[0].x), static_cast<float>(points[0].y), static_cast<float>(points[0].x),
            static_cast<float>(points[0].y)};
    for (const PlanePoint& p : points) {
        box.left = std::min(box.left, static_cast<float>(p.x));
        box.right = std::max(box.right, static_cast<float>(p.x));
        box.top = std::min(box.top, static_cast<float>(p.y));
        box.bottom = std::max(box.bottom, static_cast<float>(p.y));
    }
    return box;
}

// Callers read 0 as outside. AddFilledPolygons counts any other result as inside, while
// OrderByNesting accepts 1 alone.
int Locate(const PlanePoint& p, const std::vector<PlanePoint>& polygon, double t)
{
    return LocatePointInPolygon(p, polygon.data(), static_cast<int>(std::min<std::size_t>(polygon.size(), 0x7FFFFFFF)),
                                t, true);
}

// Subpaths nested in an earlier one in left-edge order move to directly
// behind their container.
void OrderByNesting(std::vector<Ring>& rings, double t)
{
    const std::size_t n = rings.size();
    std::vector<Box> boxes(n);
    for (std::size_t i = 0; i < n; ++i)
        boxes[i] = BoxOf(rings[i].points);
    std::vector<std::size_t> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = i;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](std::size_t a, std::size_t b) { return boxes[a].left < boxes[b].left; });
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i)
        changed = changed || sorted[i] != i;
    if (!changed)
        return;
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    bool moved = false;
    // Containers are taken from left to right. With A around B around C, given as C, B, A, the
    // turn of A pulls B and then C directly behind it (A, C, B), and the turn of B moves C behind
    // B (A, B, C).
    for (std::size_t ai = 0; ai < n; ++ai) {
        const std::size_t a = sorted[ai];
        for (std::size_t bi = ai + 1; bi < n; ++bi) {
            const std::size_t b = sorted[bi];
            if (!(boxes[b].left < boxes[a].right))
                continue;
            // The centre of b's box has to lie in a's box before the costlier polygon test is
            // made.
            const float cx = (boxes[b].left + boxes[b].right) / 2, cy = (boxes[b].top + boxes[b].bottom) / 2;
            if (cx < boxes[a].left || cx > boxes[a].right || cy < boxes[a].top || cy > boxes[a].bottom)
                continue;
            if (Locate(rings[b].points[0], rings[a].points, t) != 1)
                continue;
            const auto at = std::find(order.begin(), order.end(), a);
            const auto from = std::find(order.begin(), order.end(), b);
            if (from == at + 1)
                continue;
            // Erasing can shift a, so its place is searched again for the insertion. For a small
            // ring 0 inside ring 1 the order {0, 1} becomes {1} and then {1, 0}.
            order.erase(from);
            order.insert(std::find(order.begin(), order.end(), a) + 1, b);
            moved = true;
        }
    }
    if (!moved)
        return;
    std::vector<Ring> out;
    out.reserve(n);
    for (std::size_t i : order)
        out.push_back(std::move(rings[i]));
    // After a reordering the ring that ends up last counts as closed, whatever its type said.
    out.back().closed = true;
    rings = std::move(out);
}

void Separately(VectorRecords& records, const std::vector<Ring>& rings, std::size_t first, std::size_t last,
                double width, std::uint32_t color, std::int32_t order)
{
    for (std::size_t i = first; i <= last; ++i) {
        if (rings[i].points.size() < 2)
            continue;
        std::vector<PlanePoint> points = rings[i].points;
        AddPolygonShape(records, points.data(), points.size(), order, width, color, rings[i].closed, nullptr);
    }
}

// The point types close this outline, so the closed flag is passed as false. Separately does the
// reverse: it passes no types and the ring's own flag.
void AddOutline(VectorRecords& records, std::vector<PlanePoint>& outline, double width, std::uint32_t color,
                std::int32_t order)
{
    std::vector<int> types(outline.size(), kPointNext);
    types.front() = kPointFirst;
    types.back() = kPointCloses;
    AddPolygonShape(records, outline.data(), outline.size(), order, width, color, false, types.data());
}

struct Bridge {
    std::size_t from = 0;
    std::size_t to = 0;
};

// The closest pair of a vertex of `from` (not excluded) and one of `to`;
// false when there is no candidate or the search would pass the budget.
bool Closest(const std::vector<PlanePoint>& from, const std::vector<bool>& excluded, const std::vector<PlanePoint>& to,
             Bridge& bridge, std::uint64_t& tests)
{
    double best = std::numeric_limits<double>::infinity();
    bool found = false;
    // The full number of pairs is charged before the search, excluded vertices included, and the
    // counter runs on over the holes of a group, so many small holes use up the budget together.
    tests += static_cast<std::uint64_t>(from.size()) * to.size();
    if (tests > Quelm::GetLimits().pathPairTests)
        return false;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (excluded[i])
            continue;
        for (std::size_t j = 0; j < to.size(); ++j) {
            const double d = GetDistance(from[i], to[j]);
            // Strictly less keeps the first of equally near pairs, so a tie goes to the lower
            // vertex index of `from`.
            if (!found || d < best) {
                best = d;
                bridge = {i, j};
                found = true;
            }
        }
    }
    return found;
}

// Exact comparison is enough, as bridge ends are ring vertices themselves and not computed points.
bool Same(const PlanePoint& a, const PlanePoint& b)
{
    return a.x == b.x && a.y == b.y;
}

// Whether the bridge p-q crosses an edge of the ring that ends at neither.
bool Crosses(const PlanePoint& p, const PlanePoint& q, const std::vector<PlanePoint>& ring)
{
    const std::size_t n = ring.size();
    if (n < 2)
        return false;
    const bool loops = GetDistance(ring[n - 1], ring[0]) < 0.1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        if (loops && (i == n - 1 || j == n - 1))
            continue;
        const PlanePoint& a = ring[i];
        const PlanePoint& b = ring[j];
        if (Same(a, p) || Same(a, q) || Same(b, p) || Same(b, q))
            continue;
        if (SegmentIntersection(p, q, a, b, nullptr, 0.005))
            return true;
    }
    return false;
}

// Steps of the plain bridging; false when it fails.
bool BridgeHoles(VectorRecords& records, const std::vector<Ring>& rings, std::size_t first, std::size_t last,
                 bool wholePath, double width, std::uint32_t color, std::int32_t order)
{
    const double t = records.accuracy;
    std::vector<PlanePoint> contour = rings[first].points;
    const std::size_t holes = last - first;
    // Each hole uses up one contour vertex, so a square with 6 holes would run out after 4 and
    // fail. One foot per hole, where a projection exists, raises the number of vertices to at most
    // 4 + 6 = 10.
    if (wholePath && contour.size() < holes) {
        // Extra contour vertices: the nearest foot on an edge for each hole.
        const std::vector<PlanePoint>& original = rings[first].points;
        std::vector<std::vector<PlanePoint>> feet(original.size());
        for (std::size_t h = first + 1; h <= last; ++h) {
            double best = std::numeric_limits<double>::infinity();
            std::size_t edge = 0;
            PlanePoint at;
            bool found = false;
            for (std::size_t i = 0; i < original.size(); ++i) {
                const PlanePoint& a = original[i];
                const PlanePoint& b = original[(i + 1) % original.size()];
                for (const PlanePoint& p : rings[h].points) {
                    PlanePoint foot;
                    if (!ProjectPointOnSegment(p, a, b, foot, t))
                        continue;
                    const double d = GetDistance(p, foot);
                    if (!found || d < best) {
                        best = d;
                        edge = i;
                        at = foot;
                        found = true;
                    }
                }
            }
            if (found)
                feet[edge].push_back(at);
        }
        contour.clear();
        for (std::size_t i = 0; i < original.size(); ++i) {
            contour.push_back(original[i]);
            contour.insert(contour.end(), feet[i].begin(), feet[i].end());
        }
    }
    std::uint64_t tests = 0;
    // A contour vertex carries one bridge at most, since bridgeAt has room for a single hole per
    // vertex.
    std::vector<bool> used(contour.size(), false);
    std::vector<Bridge> bridges(holes);
    for (std::size_t k = 0; k < holes; ++k) {
        if (!Closest(contour, used, rings[first + 1 + k].points, bridges[k], tests))
            return false;
        used[bridges[k].from] = true;
    }
    // Bridges are checked before anything is written. In an outer square from 0 to 400, a long
    // hole from (20, 20) to (380, 30) takes the corner (0, 0). A small hole at 40 to 60 is then
    // left with the bridge (400, 0) to (60, 40), which passes y = 20 at x = 230, on the long
    // hole's edge, and the group fails.
    for (std::size_t k = 0; k < holes; ++k) {
        const PlanePoint& p = contour[bridges[k].from];
        const PlanePoint& q = rings[first + 1 + k].points[bridges[k].to];
        if (Crosses(p, q, contour))
            return false;
        for (std::size_t h = first + 1; h <= last; ++h)
            if (Crosses(p, q, rings[h].points))
                return false;
    }
    std::vector<std::ptrdiff_t> bridgeAt(contour.size(), -1);
    for (std::size_t k = 0; k < holes; ++k)
        bridgeAt[bridges[k].from] = static_cast<std::ptrdiff_t>(k);
    std::vector<PlanePoint> outline;
    outline.reserve(contour.size() * 2 + 10);
    // At a bridged vertex the outline crosses to the hole, goes round it back to the entry and
    // returns to the same vertex. A square with a square hole gives 4 + (4 + 1) + 1 = 10 points.
    for (std::size_t i = 0; i < contour.size(); ++i) {
        outline.push_back(contour[i]);
        if (bridgeAt[i] < 0)
            continue;
        const std::size_t k = static_cast<std::size_t>(bridgeAt[i]);
        const std::vector<PlanePoint>& hole = rings[first + 1 + k].points;
        std::size_t n = hole.size();
        // A hole that stores its start again as its last point would put it in twice. With 5
        // stored points n becomes 4, and a bridge to index 4 is folded to 0.
        if (n > 1 && GetDistance(hole[n - 1], hole[0]) < 0.01)
            --n;
        const std::size_t e = bridges[k].to % n;
        for (std::size_t s = 0; s < n; ++s)
            outline.push_back(hole[(e + s) % n]);
        outline.push_back(hole[e]);
        outline.push_back(contour[i]);
    }
    AddOutline(records, outline, width, color, order);
    return true;
}

// Forwards inside one ring, both ends included, at least once around when
// they coincide and `around` is set.
void Walk(const std::vector<PlanePoint>& ring, std::size_t from, std::size_t to, bool around,
          std::vector<PlanePoint>& out)
{
    const std::size_t n = ring.size();
    std::size_t i = from;
    out.push_back(ring[i]);
    if (from == to && !around)
        return;
    // The step comes before the test, so equal ends give a full round: from 2 to 2 in a ring of
    // four visits 2, 3, 0, 1, 2.
    do {
        i = (i + 1) % n;
        out.push_back(ring[i]);
    } while (i != to);
}

// Nested rings: each bridged to the one it lies in.
bool BridgeChain(VectorRecords& records, const std::vector<Ring>& rings, std::size_t first, std::size_t last,
                 bool pathStart, double width, std::uint32_t color, std::int32_t order)
{
    const std::size_t holes = last - first;
    std::vector<Bridge> bridges(holes);
    std::uint64_t tests = 0;
    // Ring k is bridged to ring k + 1. The vertex where the previous bridge arrived is excluded,
    // so a middle ring is entered and left at different vertices and its edges split into a way in
    // and a way out.
    for (std::size_t k = 0; k < holes; ++k) {
        const std::vector<PlanePoint>& outer = rings[first + k].points;
        std::vector<bool> excluded(outer.size(), false);
        if (k > 0)
            excluded[bridges[k - 1].to] = true;
        if (!Closest(outer, excluded, rings[first + 1 + k].points, bridges[k], tests))
            return false;
    }
    const std::vector<PlanePoint>& contour = rings[first].points;
    std::vector<PlanePoint> outline;
    Walk(contour, 0, bridges[0].from, false, outline);
    for (std::size_t k = 0; k + 1 < holes; ++k)
        Walk(rings[first + 1 + k].points, bridges[k].to, bridges[k + 1].from, false, outline);
    const std::vector<PlanePoint>& innermost = rings[last].points;
    // Entry and exit are the same vertex here; without `around` that one vertex would stand for
    // the whole ring.
    Walk(innermost, bridges[holes - 1].to, bridges[holes - 1].to, true, outline);
    // From the inside out and still forwards, each middle ring runs from its exit to its entry,
    // which adds the edges the way in left out.
    for (std::size_t k = holes - 1; k-- > 0;)
        Walk(rings[first + 1 + k].points, bridges[k + 1].from, bridges[k].to, false, outline);
    // The way back to the start; a group further on ends where it left.
    Walk(contour, bridges[0].from, pathStart ? 0 : bridges[0].from, true, outline);
    AddOutline(records, outline, width, color, order);
    return true;
}

} // namespace

void AddFilledPolygons(VectorRecords& records, const std::vector<PlanePoint>& points, const std::vector<int>& types,
                       std::size_t count, double width, std::uint32_t color, std::int32_t order)
{
    const double t = records.accuracy;
    std::vector<Ring> rings;
    for (const auto& [first, last] : SplitSubpaths(types, count)) {
        Ring ring;
        ring.points.assign(points.begin() + static_cast<std::ptrdiff_t>(first),
                           points.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        ring.closed = types[last] == kPointCloses;
        rings.push_back(std::move(ring));
    }
    if (rings.empty())
        return;
    OrderByNesting(rings, t);

    bool chained = false;
    std::size_t group = 0;
    while (group < rings.size()) {
        const std::vector<PlanePoint>& contour = rings[group].points;
        std::size_t last = group;
        // A ring can join when the one before it is closed and the contour has at least three
        // points to enclose it.
        while (last + 1 < rings.size() && rings[last].closed && contour.size() >= 3) {
            const std::vector<PlanePoint>& next = rings[last + 1].points;
            const std::size_t holes = last - group;
            int inside = 0;
            bool first = true;
            for (const PlanePoint& p : next) {
                const bool in = Locate(p, contour, t) != 0;
                if (in)
                    ++inside;
                // Nesting is judged from the second inner ring on. Its first vertex starts a chain
                // when it also lies in the ring before; a later vertex inside the contour but
                // outside that ring ends the chain.
                if (holes == 1 && first && !chained && in)
                    chained = Locate(p, rings[last].points, t) != 0;
                else if (chained && holes >= 1 && in)
                    chained = Locate(p, rings[last].points, t) != 0;
                first = false;
            }
            // Two vertices in the contour are enough. A subpath that reaches into a square from 10
            // to 60 with its corner (30, 30) alone starts a group of its own.
            if (inside < 2)
                break;
            ++last;
        }
        bool done = false;
        if (last > group) {
            if (chained)
                done = BridgeChain(records, rings, group, last, group == 0, width, color, order);
            else
                done = BridgeHoles(records, rings, group, last, group == 0 && last + 1 == rings.size(), width, color,
                                   order);
        }
        // This also serves an area without inner rings, for which no bridging was tried.
        if (!done)
            Separately(records, rings, group, last, width, color, order);
        group = last + 1;
    }
}

} // namespace Zorvane::Vexel
