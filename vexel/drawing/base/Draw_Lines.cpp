/*
 * Gathers long, nearly straight rules from painted paths into the line and piece lists of the
 * records. AddVGHL and AddVGVL cut a path into subpaths; Extract clips the segments to the quad
 * and hands the flat ones to MergeSegment, which extends a known line or adds one, while
 * CutCovered removes what a filled area hides. The lists carry over from path to path, so the
 * result depends on the order of the calls. LineIndex mirrors the lists by slot and has to be told
 * of each change to them. Lines that grew are merged with each other once, at the end of the path.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "quelm/Errors.h"
#include "quelm/Text.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/drawing/base/LineMerge.h"
#include "vexel/drawing/base/VectorPaths.h"

// The page's horizontal and vertical rules out of every painted path. The
// vertical pass is the horizontal one with the axes exchanged, except where
// the two differ on purpose (noted at each place).

namespace Zorvane::Vexel {

// Gives an upright quad's rectangle shrunk by a margin, for accepting points without a polygon
// test. Either the first or the second edge may be the horizontal one, and the comparison is
// exact, so a slightly turned quad gets the default box. For a quad from (0, 0) to (612, 792) and
// t = 0.01 the margin is 1 and the box runs from (1, 1) to (611, 791).
DeepBox DeepBoxOf(const PlanePoint* quad, double t)
{
    const bool upright = (quad[0].y == quad[1].y && quad[1].x == quad[2].x && quad[2].y == quad[3].y &&
                          quad[3].x == quad[0].x) ||
                         (quad[0].x == quad[1].x && quad[1].y == quad[2].y && quad[2].x == quad[3].x &&
                          quad[3].y == quad[0].y);
    if (!upright)
        return {};
    const double margin = std::max(1.0, 4 * t);
    const double left = std::min(quad[0].x, quad[2].x), right = std::max(quad[0].x, quad[2].x);
    const double top = std::min(quad[0].y, quad[2].y), bottom = std::max(quad[0].y, quad[2].y);
    // Coordinates are kept moderate, so that the winding test's differences
    // stay exact enough.
    constexpr double kModerate = 1e9;
    if (!(left > -kModerate && right < kModerate && top > -kModerate && bottom < kModerate))
        return {};
    return {true, left + margin, top + margin, right - margin, bottom - margin};
}

namespace {

// Cuts a-b down to its part in the quad and returns false when nothing usable is left. The ends
// are changed only when it returns true. They may come back in the other order, because crossings
// are found in the order of the quad's edges; MergeSegment takes the minimum and maximum for that
// reason.
bool ClipSegment(PlanePoint& a, PlanePoint& b, const PlanePoint* quad, double t, const DeepBox& deep)
{
    if (deep.Holds(a) && deep.Holds(b))
        return true;
    const int ra = LocatePointInPolygon(a, quad, 4, t, true);
    const int rb = LocatePointInPolygon(b, quad, 4, t, true);
    if (ra >= 1 && rb >= 1)
        return true;
    for (int j = 0; j < 4; ++j) {
        PlanePoint p;
        if (!SegmentIntersection(a, b, quad[j], quad[(j + 1) % 4], &p, t))
            continue;
        // With a inside, the crossing replaces b: in a quad from 0 to 100, (50, 50) to (150, 50)
        // becomes (50, 50) to (100, 50). For result 2 the crossing must be at least t away from a,
        // otherwise a's own contact with the edge would shrink the segment to a point.
        if (ra == 1 || (ra == 2 && GetDistance(p, a) >= t)) {
            b = p;
            return true;
        }
        if (rb == 1 || (rb == 2 && GetDistance(p, b) >= t)) {
            a = p;
            return true;
        }
        // Neither end settled it, so a second crossing is needed. Two different edges give the
        // part between them.
        for (int i = 0; i < 4; ++i) {
            PlanePoint q;
            if (!SegmentIntersection(a, b, quad[i], quad[(i + 1) % 4], &q, t))
                continue;
            if (i != j) {
                a = p;
                b = q;
                return true;
            }
            const double edge = GetDistance(quad[i], quad[(i + 1) % 4]);
            if (GetDistance(p, q) >= std::min(edge, GetDistance(a, b)) / 2) {
                a = p;
                b = q;
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Builds the box anew at each call; the passes keep theirs in Pass::deep for the whole path.
bool DeepInsideUpright(const PlanePoint& p, const PlanePoint* quad, double t)
{
    return DeepBoxOf(quad, t).Holds(p);
}

bool ClipSegmentToQuad(PlanePoint& a, PlanePoint& b, const PlanePoint* quad, double t)
{
    return ClipSegment(a, b, quad, t, DeepBoxOf(quad, t));
}

namespace {

// Coordinates along (u) and across (v) the lines of one pass.
struct Axis {
    bool vertical = false;
    double U(const PlanePoint& p) const { return vertical ? p.y : p.x; }
    double V(const PlanePoint& p) const { return vertical ? p.x : p.y; }
};

struct Span {
    double start = 0, end = 0;
};

struct Pass {
    VectorRecords& records;
    const LineInput& in;
    Axis axis;
    std::vector<VGLine>& lines;
    // Pieces are kept per draw order and merge only with pieces of the same order, while a line
    // can take in segments of any path.
    std::vector<VGLine>& pieces;
    LineIndex& index;
    // Set when a line grew and may now touch another; the pass then runs the merge after its last
    // subpath.
    bool extended = false;
    // The slots a step picked, reused from path to path on this thread.
    std::vector<std::size_t>& near;
    DeepBox deep;
    // The page keeps the indexes: lines are found by position and along
    // it. A path's own index is walked by position only (as the plain code
    // does).
    bool along = false;
};

// The vertical pass's points, per thread, reached through a call once per
// path: the compiler repeats a thread_local's look-up (a call in a shared
// library) at each use.
struct VerticalBuffers {
    std::vector<PlanePoint> points;
    std::vector<int> types;
};

[[gnu::noinline]] VerticalBuffers& KeptVertical()
{
    thread_local VerticalBuffers kept;
    return kept;
}

std::vector<std::size_t>& NearBuffer()
{
    thread_local std::vector<std::size_t> near;
    return near;
}

// The page's index of `lines` (made on first use), or `local` when the
// records keep none.
LineIndex& IndexOf(std::shared_ptr<LineIndex>* kept, LineIndex& local, const std::vector<VGLine>& lines,
                   const std::vector<VGLine>& pieces)
{
    // The result may refer to `local`, so it must not outlive the caller's object. Both lists are
    // attached before use, as the slots handed out later are positions in them.
    LineIndex* index = &local;
    if (kept) {
        if (!*kept)
            *kept = std::make_shared<LineIndex>();
        index = kept->get();
    }
    index->Attach(lines);
    index->AttachPieces(pieces);
    return *index;
}

bool Near(double a, double b, double d)
{
    return std::fabs(a - b) <= d;
}

// Steps b and c of the extraction for one clipped segment.
void MergeSegment(Pass& pass, const PlanePoint& p, const PlanePoint& q, std::int32_t lineOrder)
{
    const Axis& ax = pass.axis;
    const double mean = (ax.V(p) + ax.V(q)) / 2;
    Span extent{std::min(ax.U(p), ax.U(q)), std::max(ax.U(p), ax.U(q))};
    const double length = extent.end - extent.start;
    bool piece = false;
    // Segments of 5 units or less make neither a piece nor a new line, but they can still extend a
    // line further down.
    if (length > 5) {
        bool matched = false;
        const auto [first, last] = pass.index.PiecesOfOrder(pass.pieces, pass.in.order);
        for (std::size_t k = first; k < last; ++k) {
            VGLine& existing = pass.pieces[k];
            if (existing.drawOrder != pass.in.order || !Near(existing.position, mean, 3))
                continue;
            if (!(existing.start <= extent.end + 2 && extent.start <= existing.end + 2))
                continue;
            // The extent grows with each match and is used for the pieces that follow and for the
            // lines below. A piece from 10 to 50 and a segment from 51 to 80 are within the gap of
            // 2, so both become 10 to 80.
            existing.start = std::min(existing.start, extent.start);
            existing.end = std::max(existing.end, extent.end);
            pass.index.PieceGrew(existing);
            extent = {existing.start, existing.end};
            matched = true;
        }
        if (!matched) {
            VGLine made;
            made.start = extent.start;
            made.end = extent.end;
            made.position = mean;
            made.reserved = -1.0;
            made.drawOrder = pass.in.order;
            made.color = static_cast<std::int32_t>(pass.in.color);
            pass.pieces.push_back(made);
            pass.index.PiecesChanged(pass.pieces);
        }
        piece = true;
    }
    bool matched = false;
    // Short lines match more narrowly: 1.5 units below a length of 7, 2.25 below 20 and 3 from
    // there on.
    const auto tolerance = [](const VGLine& line) {
        const double len = line.end - line.start;
        return 3 * (len < 7 ? 0.5 : len < 20 ? 0.75 : 1.0);
    };
    const auto matches = [&](const VGLine& line) {
        const double tol = tolerance(line);
        return Near(line.position, mean, tol) && line.start - tol <= extent.end && extent.start <= line.end + tol;
    };
    // Only lines within 3 units can match (the widest tolerance): the
    // window holds those and meets no key beyond them, and along it only
    // the lines that reach the segment by that much. A line's match depends
    // on itself and the segment only, so the matching ones are picked first
    // (many lines share a position), then changed, in any order.
    pass.near.clear();
    const auto pick = [&](std::size_t slot) {
        const VGLine& line = pass.lines[slot];
        if (line.start - 3 <= extent.end && extent.start <= line.end + 3 && matches(line))
            pass.near.push_back(slot);
    };
    // Widens the index window a little, so that rounding in its limits cannot hide a line the
    // exact test in `pick` would take; surplus lines are dropped there. For 100 to 300 the slack
    // is about 4e-7.
    const double slack = 1e-9 * (1 + std::fabs(extent.start) + std::fabs(extent.end));
    if (pass.along)
        pass.index.ForEachAlongWithin(mean, 3, extent.start - 3 - slack, extent.end + 3 + slack, pick);
    else
        pass.index.ForEachWithin(mean, 3, pick);
    for (const std::size_t slot : pass.near) {
        VGLine& line = pass.lines[slot];
        const double len = line.end - line.start;
        const double tol = tolerance(line);
        matched = true;
        const double before = line.start, after = line.end;
        const double segmentLength = extent.end - extent.start;
        // A vertical line moves to the segment's position when the segment is longer. A horizontal
        // one moves, and takes the colour, only when the segment overhangs both ends by more than
        // the tolerance: a line from 100 to 200 (tolerance 3) moves for 95 to 210, but for 98 to
        // 210 it is just extended.
        if (ax.vertical) {
            if (segmentLength > len)
                line.position = mean;
            if (extent.start < before || extent.end > after)
                pass.extended = true;
        } else {
            if (extent.start < before - tol && extent.end > after + tol) {
                line.position = mean;
                line.color = static_cast<std::int32_t>(pass.in.color);
            }
            if (before - extent.start > 0.1 || extent.end - after > 0.1)
                pass.extended = true;
        }
        line.start = std::min(line.start, extent.start);
        line.end = std::max(line.end, extent.end);
        // The index is told after the line has its final position and extent.
        pass.index.Touch(pass.lines, slot);
    }
    if (!matched && piece) {
        VGLine made;
        made.start = extent.start;
        made.end = extent.end;
        made.position = mean;
        made.reserved = -1.0;
        made.drawOrder = ax.vertical ? -1 : lineOrder;
        made.color = static_cast<std::int32_t>(pass.in.color);
        pass.lines.push_back(made);
        pass.index.Touch(pass.lines, pass.lines.size() - 1);
    }
}

void Extract(Pass& pass, const std::vector<PlanePoint>& points, std::size_t first, std::size_t last, bool closed,
             std::int32_t lineOrder)
{
    const Axis& ax = pass.axis;
    const auto segment = [&](PlanePoint a, PlanePoint b) {
        if (!ClipSegment(a, b, pass.in.quad, pass.records.accuracy, pass.deep))
            return;
        // The slope is judged after clipping, so a slanted segment counts by the part left in the
        // quad. The difference across must be below 3.
        if (!(std::fabs(ax.V(a) - ax.V(b)) < 3))
            return;
        if (ax.vertical && !(ax.V(b) > -10))
            return;
        MergeSegment(pass, a, b, lineOrder);
    };
    const std::vector<int>& types = *pass.in.types;
    for (std::size_t i = first + 1; i <= last; ++i) {
        // The range can hold several subpaths, and the jump to the start of the next one is not a
        // drawn segment.
        if (types[i] == kPointFirst)
            continue;
        segment(points[i - 1], points[i]);
    }
    if (closed && last > first)
        segment(points[last], points[first]);
}

// A filled area takes away the parts of lines and pieces it covers.
void CutCovered(Pass& pass, double left, double top, double right, double bottom)
{
    const Axis& ax = pass.axis;
    // Along and across the lines.
    const double lo = ax.vertical ? top : left, hi = ax.vertical ? bottom : right;
    const double across0 = ax.vertical ? left : top, across1 = ax.vertical ? right : bottom;
    // An area too narrow across to hold a line two units inside both its
    // edges covers none: the page's pieces are not scanned for it.
    if (!(across0 + 2 < across1 - 2))
        return;
    // A line is covered when it lies more than 2 units inside the area across and overlaps it by
    // more than 2 along. Rules on the border of a filled box therefore stay.
    const auto covers = [&](const VGLine& l) {
        return l.position > across0 + 2 && l.position < across1 - 2 && l.start < hi - 2 && l.end > lo + 2;
    };
    const auto within = [&](const VGLine& l) { return l.start >= lo - 5 && l.end <= hi + 5; };
    // Most fills of a drawing lie where no piece is: the pieces' rows say so.
    if (pass.index.PiecesMayMeet(across0 + 2, across1 - 2, lo + 2, hi - 2)) {
        // Pieces are removed whole when they stick out by no more than 5 units at either end;
        // longer ones stay uncut.
        std::erase_if(pass.pieces, [&](const VGLine& l) { return covers(l) && within(l); });
        pass.index.PiecesChanged(pass.pieces);
    }
    // Held back until the loop is over: appending to the list at once could move its storage under
    // the reference `l` and would change the size that `keep` was made for.
    std::vector<VGLine> added;
    // Only lines across the area and reaching along into it can be covered;
    // they are taken in list order, as the pieces left over are added in it.
    pass.near.clear();
    const auto pick = [&](std::size_t slot) { pass.near.push_back(slot); };
    const double slack = 1e-9 * (1 + std::fabs(lo) + std::fabs(hi));
    if (pass.along)
        pass.index.ForEachAlong(across0 + 2, across1 - 2, lo + 2 - slack, hi - 2 + slack, pick);
    else
        pass.index.ForEach(across0 + 2, across1 - 2, pick);
    std::sort(pass.near.begin(), pass.near.end());
    std::vector<char>& keep = pass.index.KeepBuffer();
    bool dropping = false;
    for (const std::size_t slot : pass.near) {
        VGLine& l = pass.lines[slot];
        if (!covers(l))
            continue;
        if (within(l)) {
            if (!dropping)
                keep.assign(pass.lines.size(), 1);
            dropping = true;
            keep[slot] = 0;
            continue;
        }
        const VGLine was = l;
        bool cutLeft = false;
        const double oldEnd = l.end;
        // For an area from 100 to 200 along, a line from 40 to 300 becomes 40 to 100 with a rest
        // from 200 to 300. One from 97 to 300 starts within the margin of 5 and becomes 200 to
        // 300; one from 40 to 203 becomes 40 to 100.
        if (l.start < lo - 5) {
            l.end = lo;
            cutLeft = true;
        }
        if (oldEnd > hi + 5) {
            if (cutLeft) {
                VGLine rest;
                rest.start = hi;
                rest.end = oldEnd;
                rest.position = l.position;
                rest.reserved = -1.0;
                rest.drawOrder = -1;
                rest.color = static_cast<std::int32_t>(pass.in.color);
                added.push_back(rest);
            } else {
                l.start = hi;
            }
        }
        if (!(l == was))
            pass.index.Touch(pass.lines, slot);
    }
    // Compacting waits until here because `near` holds the old slots, as did the Touch calls
    // above. Keep gives the index the same renumbering, and the rests are appended afterwards,
    // when the slots are final.
    if (dropping) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < pass.lines.size(); ++i) {
            if (keep[i]) {
                if (out != i)
                    pass.lines[out] = pass.lines[i];
                ++out;
            }
        }
        pass.lines.resize(out);
        pass.index.Keep(keep);
    }
    for (const VGLine& rest : added) {
        pass.lines.push_back(rest);
        pass.index.Touch(pass.lines, pass.lines.size() - 1);
    }
}

void CheckArguments(const LineInput& in, const char* function, int line)
{
    // Checked before the early returns, so wrong arguments raise even for a path that would be
    // skipped. Each check reports its own line, at 0, 4 and 8 from the given one.
    if (in.points->size() < in.count)
        Raise(wrongParam, function, line, Quelm::StrToWStr(std::to_string(in.points->size())));
    if (in.points->size() != in.types->size())
        Raise(wrongParam, function, line + 4, Quelm::StrToWStr(std::to_string(in.points->size())));
    if (!in.quad)
        Raise(wrongParam, function, line + 8);
}

struct Bounds {
    double left = 0, top = 0, right = 0, bottom = 0;
};

Bounds BoundsOf(const std::vector<PlanePoint>& points, std::size_t first, std::size_t last)
{
    float l = static_cast<float>(points[first].x), r = l;
    float t = static_cast<float>(points[first].y), b = t;
    for (std::size_t i = first + 1; i <= last; ++i) {
        l = std::min(l, static_cast<float>(points[i].x));
        r = std::max(r, static_cast<float>(points[i].x));
        t = std::min(t, static_cast<float>(points[i].y));
        b = std::max(b, static_cast<float>(points[i].y));
    }
    return {l, t, r, b};
}

} // namespace

void AddVGHL(VectorRecords& records, const LineInput& in, bool)
{
    CheckArguments(in, "Vexel::Draw::AddVGHL", 1952);
    // A single wide stroke is left to AddVGVL, which may turn it into a vertical rule.
    if (in.count < 2 || in.count > 5000 || (in.count == 2 && in.width > 4.5))
        return;
    const std::vector<PlanePoint>& points = *in.points;
    const std::vector<int>& types = *in.types;
    LineIndex local;
    LineIndex& index = IndexOf(records.hLineIndex, local, *records.hLines, *records.hPieces);
    Pass pass{records, in, Axis{false}, *records.hLines, *records.hPieces, index, false, NearBuffer(),
              DeepBoxOf(in.quad, records.accuracy), records.hLineIndex != nullptr};
    std::size_t first = 0;
    while (first < in.count) {
        bool closed = false, moved = false;
        std::size_t last = in.count - 1;
        for (std::size_t i = first; i < in.count; ++i) {
            closed = closed || types[i] == kPointCloses;
            moved = moved || std::fabs(points[i].x - points[first].x) > 3 || std::fabs(points[i].y - points[first].y) > 3;
            const bool back = std::fabs(points[i].x - points[first].x) <= 0.1 &&
                              std::fabs(points[i].y - points[first].y) <= 0.1;
            // A subpath ends here after at least three points, once it has moved more than 3 units
            // and then closes or returns to its start, provided two more points follow. Of ten
            // points forming two rectangles with repeated starts, the first range is 0 to 4 and
            // the second runs to the end by default.
            if (i > first + 1 && i + 2 < in.count && moved && (back || types[i] == kPointCloses)) {
                last = i;
                break;
            }
        }
        const Bounds b = BoundsOf(points, first, last);
        const double w = b.right - b.left, h = b.bottom - b.top;
        const std::int32_t lineOrder = std::fabs(h) <= 3 ? in.order : -1;
        if (!in.fill) {
            Extract(pass, points, first, last, closed, lineOrder);
        } else {
            const std::size_t n = last - first + 1;
            // Recorded as a rectangle when each of its at most five points lies within 1 unit of a
            // corner of the bounds.
            if (records.useFilledRects && w > 5 && h > 5 && n <= 5) {
                bool corners = true;
                for (std::size_t i = first; i <= last && corners; ++i) {
                    const PlanePoint& p = points[i];
                    const bool nearX = std::fabs(p.x - b.left) <= 1 || std::fabs(p.x - b.right) <= 1;
                    const bool nearY = std::fabs(p.y - b.top) <= 1 || std::fabs(p.y - b.bottom) <= 1;
                    corners = nearX && nearY;
                }
                if (corners) {
                    FilledRect rect;
                    rect.rect = Quelm::Rect<UnknownSpaceI>(TruncateToInt(b.left), TruncateToInt(b.top),
                                                           std::max(0, TruncateToInt(w)), std::max(0, TruncateToInt(h)));
                    rect.drawOrder = in.order;
                    rect.color = static_cast<std::int32_t>(in.color);
                    rect.state = -1;
                    records.filledRects->push_back(rect);
                }
            }
            // The limits keep cutting and extracting apart, so a fill is either an area or a rule.
            // A bar 100 wide from y = 10 to 12 gives one rule where no other is near: its upper
            // edge makes a line at 10, and the lower one at 12 is within the tolerance of 3 and
            // joins it.
            if (w > 3 && h > 3)
                CutCovered(pass, b.left, b.top, b.right, b.bottom);
            if (h < 3)
                Extract(pass, points, first, last, closed, lineOrder);
        }
        first = last + 1;
    }
    if (pass.extended)
        MergeLinesRestarting(pass.lines, index);
}

void AddVGVL(VectorRecords& records, const LineInput& in, bool useFilledRectBorders)
{
    CheckArguments(in, "Vexel::Draw::AddVGVL", 2460);
    if (in.count < 2 || in.count > 5000)
        return;
    // Single precision, as the vertical pass keeps its points.
    // Reused from path to path on this thread.
    VerticalBuffers& kept = KeptVertical();
    std::vector<PlanePoint>& points = kept.points;
    std::vector<int>& types = kept.types;
    points.resize(in.count);
    for (std::size_t i = 0; i < in.count; ++i)
        points[i] = {static_cast<float>((*in.points)[i].x), static_cast<float>((*in.points)[i].y)};
    types.assign(in.types->begin(), in.types->begin() + static_cast<std::ptrdiff_t>(in.count));
    // A stroke from (100, 50) to (103, 50) with width 20 is taller than it is long and becomes the
    // segment from (101.5, 40) to (101.5, 60). Other wide two-point strokes give no vertical rule.
    if (in.width > 4 && in.count == 2) {
        // A short wide stroke across is a vertical rule.
        if (std::fabs(points[0].y - points[1].y) >= 3 || in.width <= std::fabs(points[0].x - points[1].x))
            return;
        const double x = static_cast<float>((points[0].x + points[1].x) / 2);
        const double y0 = static_cast<float>(points[0].y - in.width / 2);
        const double y1 = static_cast<float>(points[1].y + in.width / 2);
        points[0] = {x, y0};
        points[1] = {x, y1};
    }
    // Points the pass at the narrowed copies while the rest of the input stays the same. Pass
    // keeps a reference to this object, so it has to live until the end of the function.
    LineInput local = in;
    local.points = &points;
    local.types = &types;
    LineIndex localIndex;
    LineIndex& index = IndexOf(records.vLineIndex, localIndex, *records.vLines, *records.vPieces);
    Pass pass{records, local, Axis{true}, *records.vLines, *records.vPieces, index, false, NearBuffer(),
              DeepBoxOf(in.quad, records.accuracy), records.vLineIndex != nullptr};
    std::size_t first = 0;
    while (first < in.count) {
        bool closed = false, moved = false;
        std::size_t last = in.count - 1;
        for (std::size_t i = first; i < in.count; ++i) {
            closed = closed || types[i] == kPointCloses;
            moved = moved || std::fabs(points[i].x - points[first].x) > 3 || std::fabs(points[i].y - points[first].y) > 3;
            // Leaves at the last point, before types[i + 1] would be read past the end; `last`
            // already holds that point.
            if (i + 2 > in.count)
                break;
            const bool back = std::fabs(points[i].x - points[first].x) <= 0.1 &&
                              std::fabs(points[i].y - points[first].y) <= 0.1;
            // Unlike in the horizontal pass, each start of a new subpath ends the range, and a
            // closing type alone does not.
            if (types[i + 1] == kPointFirst || (i > first + 1 && moved && back)) {
                last = i;
                break;
            }
        }
        const Bounds b = BoundsOf(points, first, last);
        const double w = b.right - b.left, h = b.bottom - b.top;
        // A subpath below both limits is too small for a vertical rule and is passed over, whether
        // filled or stroked.
        if (!(w < 3 && h < 6.5)) {
            if (!in.fill) {
                Extract(pass, points, first, last, closed, -1);
            } else {
                if (w > 3 && h > 3)
                    CutCovered(pass, b.left, b.top, b.right, b.bottom);
                // With the border option a wide fill also gives its sides: at 100 by 40, 100 is
                // more than 80, so the left and right edges become rules of 40.
                if (w < 3 || (useFilledRectBorders && w > 2 * h))
                    Extract(pass, points, first, last, closed, -1);
            }
        }
        first = last + 1;
    }
    if (pass.extended)
        MergeLinesContinuing(pass.lines, index);
}

} // namespace Zorvane::Vexel
