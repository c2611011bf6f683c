/*
 * Gathers a PDF page's current path and, at each paint operator, turns it into tokenizer records
 * such as lines, filled areas, shapes and picture tokens. Path operators append to path_ in user
 * space. PaintOperator closes or ends the path, settles the fill rule, hands it to PaintStroke or
 * PaintFill, then applies a pending clip and empties path_. Both painters call AddLines for the
 * line records and PreparePath for the other ones, and these write through the pointers collected
 * by Records. Since one paint asks for the same geometry several times, per-thread caches keep the
 * last flattening and the last intersection.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "folian/adp/content/PathOperators.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "quelm/Limits.h"
#include "vexel/core/geometry/PathClipper.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/drawing/pdf/PathBuilding.h"
#include "vexel/drawing/pdf/SharedOperators.h"
#include "vexel/tokens/token/VGPictureToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"
#include "vexel/util/units/UnitConversions.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;

namespace {

// Uses PDF's matrix order, where x takes a, c and e and y takes b, d and f. With {2, 0, 0, 2, 10,
// 20} the point (3, 4) becomes (16, 28).
PlanePoint Apply(const PathMatrix& m, double x, double y)
{
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// A null handle answers false instead of being followed.
bool IsPattern(const ColorSpaceHandle& space)
{
    return space && space->family == Folian::ADP::ColorSpace::Pattern;
}

std::int32_t Box(double value) { return TruncateToInt(value); }

// Bit for bit (a zero's sign counts, a NaN equals itself).
bool SameBits(const Path& a, const Path& b)
{
    const std::vector<Path::Vertex>& u = a.GetVertices();
    const std::vector<Path::Vertex>& v = b.GetVertices();
    if (u.size() != v.size())
        return false;
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (u[i].command != v[i].command || std::bit_cast<std::uint64_t>(u[i].x) != std::bit_cast<std::uint64_t>(v[i].x) ||
            std::bit_cast<std::uint64_t>(u[i].y) != std::bit_cast<std::uint64_t>(v[i].y))
            return false;
    }
    return true;
}

// The last path flattened through it (under its matrix, or none), kept for
// the next call with the same path bit for bit: a page's paths mostly share
// one clip, and a stroke's path is flattened for both line passes. The
// flattening also reads the coordinate bound, kept beside it.
class FlatPathCache {
public:
    // Returns a reference into the cache, which holds its value only until the next call with
    // other input. Callers must therefore use the result before flattening something else through
    // the same object, which is why clips and painted paths have one object each.
    const Path& Flatten(const Path& path, const PathMatrix* matrix)
    {
        const double bound = Quelm::GetLimits().pathCoordinate;
        // The cheap tests come first, so the vertices are compared only when everything else
        // agrees.
        const bool same = made_ && bound_ == bound && hasMatrix_ == (matrix != nullptr) &&
                          (!matrix || SameMatrix(matrix_, *matrix)) && SameBits(source_, path);
        if (!same) {
            // Unset while flat_ is rewritten in place, should that throw.
            made_ = false;
            FlattenPath(path, matrix, flat_);
            source_ = path;
            hasMatrix_ = matrix != nullptr;
            if (matrix)
                matrix_ = *matrix;
            bound_ = bound;
            made_ = true;
        }
        return flat_;
    }

private:
    static bool SameMatrix(const PathMatrix& a, const PathMatrix& b)
    {
        const double u[] = {a.a, a.b, a.c, a.d, a.e, a.f}, v[] = {b.a, b.b, b.c, b.d, b.e, b.f};
        for (int i = 0; i < 6; ++i)
            if (std::bit_cast<std::uint64_t>(u[i]) != std::bit_cast<std::uint64_t>(v[i]))
                return false;
        return true;
    }

    Path source_, flat_;
    // Compared only while hasMatrix_ is true. A call without a matrix leaves the old value here.
    PathMatrix matrix_;
    bool hasMatrix_ = false;
    double bound_ = 0;
    bool made_ = false;
};

// Per thread: each page is drawn on one thread.
thread_local FlatPathCache flatClips, flatStrokes;

// The last intersection made through it, kept for the next call with the
// same two paths bit for bit and the same rules: a fill's area is asked for
// by both of its boxes passes, and its clipped outline by both line passes.
// The answer also depends on the coordinate bound and the shortcut switch.
class IntersectCache {
public:
    // The two paths are compared by position, so the same pair given in swapped order is a miss.
    // As with Flatten, the returned reference is overwritten by the next miss.
    const Path& Intersect(const Path& subject, FillRule subjectRule, const Path& clip, FillRule clipRule)
    {
        const double bound = Quelm::GetLimits().pathCoordinate;
        const bool shortcut = IntersectShortcut();
        const bool same = made_ && bound_ == bound && shortcut_ == shortcut && subjectRule_ == subjectRule &&
                          clipRule_ == clipRule && SameBits(subject_, subject) && SameBits(clip_, clip);
        if (!same) {
            // Cleared before the work starts, so an exception below leaves the entry invalid
            // instead of pairing old inputs with a new result.
            made_ = false;
            result_ = IntersectPaths(subject, subjectRule, clip, clipRule, 2);
            subject_ = subject;
            clip_ = clip;
            subjectRule_ = subjectRule;
            clipRule_ = clipRule;
            bound_ = bound;
            shortcut_ = shortcut;
            made_ = true;
        }
        return result_;
    }

private:
    Path subject_, clip_, result_;
    FillRule subjectRule_ = FillRule::evenOdd, clipRule_ = FillRule::evenOdd;
    double bound_ = 0;
    bool shortcut_ = true;
    bool made_ = false;
};

// PreparePath passes the painted path as subject and the clip second, while AddLines passes them
// the other way round. With one shared object each fill would push out the entry the other needs.
thread_local IntersectCache fillAreas, lineAreas;

// A path's points on their way to the records, kept per thread. They are
// reached through a call, once per path: the compiler repeats a
// thread_local's look-up (a call in a shared library) at each use.
struct PathBuffers {
    // AddLines fills only points and types. The stroke side of PreparePath also uses the
    // user-space points with their types, the widths, and flat when the path has to be flattened.
    std::vector<PlanePoint> points, user;
    std::vector<int> types, userTypes;
    std::vector<double> widths;
    Path flat;
};

[[gnu::noinline]] PathBuffers& PrepareBuffers()
{
    thread_local PathBuffers buffers;
    return buffers;
}

[[gnu::noinline]] PathBuffers& LineBuffers()
{
    thread_local PathBuffers buffers;
    return buffers;
}

} // namespace

// Bundles raw pointers into the tokenizer, so the result is good only as long as the tokenizer and
// its shape list live. It is built anew for each path and should not be stored.
VectorRecords Draw::Records()
{
    Tokenizer& t = Tok();
    VectorRecords r;
    // The list is made on first use, because r.shapes below takes its raw address.
    if (!t.shapes)
        t.shapes = std::make_shared<ShapeList>();
    r.shapes = t.shapes.get();
    r.topShapeY = &t.topmostShapeY;
    // The tokenizer alone is captured: small enough for std::function to
    // hold without an allocation, and a page asks for records on every
    // path. Its list stays the one above while the records are in use.
    r.firstShape = [&t](ShapeList::iterator at) { t.shapeIterator = Iterator<ShapeList>(t.shapes, at); };
    r.filledBoxes = &t.hidingAreas;
    r.filledBoxPolygons = &t.hidingPolygons;
    r.lastFilledBoxOrder = &t.hidingAreaBound;
    r.backgroundRegions = &t.backgroundRegions;
    r.complexGraphics = &t.statistics.complexGraphics;
    r.pathPointCount = &t.statistics.pathPoints;
    r.minX = &t.statistics.graphicsMinX;
    r.maxX = &t.statistics.graphicsMaxX;
    r.minY = &t.statistics.graphicsMinY;
    r.maxY = &t.statistics.graphicsMaxY;
    r.hLines = &t.horLines;
    r.hPieces = &t.horLinesCompanion;
    r.vLines = &t.vertLines;
    r.vPieces = &t.vertLinesCompanion;
    r.filledRects = &t.filledRects;
    r.hLineIndex = &t.horLineIndex;
    r.vLineIndex = &t.vertLineIndex;
    const ConversionSwitches& sw = t.GetSwitches();
    // From here on values are copied, unlike the pointers above, so a switch or option changed
    // later is not seen through this r.
    r.strokesToShapes = sw.IsSet(ConversionSwitches::kVectorGraphics);
    r.drawingOutput = sw.IsSet(ConversionSwitches::kDrawingOutput);
    r.splitBackground = GetFlags().splitBackground != 0;
    const Options& o = t.GetOptions();
    r.accuracy = o.GetVectGrAccuracy();
    r.useClippingPath = o.GetUseClippingPath();
    r.useFilledRects = o.GetUseFilledRects();
    return r;
}

// The points stay in user space. The ctm is applied only when the path is painted or becomes a
// clip.
void Draw::PathOperator(const Content::Operator& op) { AppendPathOperator(path_, op, false); }

// The order of steps matters: the path is closed before it is recorded, painted under the old
// clip, then used as the new clip, and emptied last. Returns what the painters answer, and false
// for n, for content marked doNotConvert and when no painter runs.
bool Draw::PaintOperator(std::int32_t type)
{
    GraphicsState& gs = *state_;
    Tokenizer& t = Tok();
    // These operators close the last subpath. LastIsVertex keeps a second end marker from being
    // added to a path that is empty or already ended.
    if (type == Content::ks || type == Content::kf || type == Content::kb || type == Content::kb_star) {
        if (LastIsVertex(path_))
            path_.AddVertex(0, 0, Path::kCmdEndPoly | Path::kFlagClose);
    }
    // 1 means non-zero winding and 0 even-odd. S, s and n leave the value as it was, and ApplyClip
    // reads it further down.
    if (type == Content::kf || type == Content::kB || type == Content::kb)
        fillRule_ = 1;
    else if (type == Content::kf_star || type == Content::kB_star || type == Content::kb_star)
        fillRule_ = 0;
    // Asked here while path_ still holds the clip's outline. The flag is only ever raised in this
    // method, so one complex clip keeps it set for the clips that follow.
    if (!gs.complexClip && clipPending_)
        gs.complexClip = ClipPathIsComplex();
    const bool complete = t.IsTokenizationComplete();
    const ConversionSwitches& sw = t.GetSwitches();
    const bool skip = markedContent_.doNotConvert;
    if (type != Content::kn && !complete && !clipPending_ && sw.IsSet(ConversionSwitches::kPathOperators) && !skip) {
        // The side that is not painted is passed as 0xFFFFFF: S hands over its stroke colour with
        // that value as fill, and f the reverse.
        const bool strokes = type != Content::kf && type != Content::kf_star;
        const bool fills = type != Content::kS && type != Content::ks;
        AddVGPicture(strokes ? gs.strokeColor : 0xFFFFFFu, fills ? gs.fillColor : 0xFFFFFFu);
    }
    if (type != Content::kn && !skip && HasVertex(path_)) {
        const bool strokes = type != Content::kf && type != Content::kf_star;
        const bool fills = type != Content::kS && type != Content::ks;
        fillsPainted_ += fills ? 1 : 0;
        strokesPainted_ += strokes ? 1 : 0;
        const bool patternFill = fills && IsPattern(gs.fillColorSpace);
        const bool patternStroke = strokes && IsPattern(gs.strokeColorSpace);
        if (patternFill || patternStroke) {
            // Starts inside out, so the first point sets all four sides. The box covers the path's
            // points in page space without the line width and without cutting at the clip.
            PatternPaint box{1e300, 1e300, -1e300, -1e300};
            for (const Path::Vertex& v : path_.GetVertices()) {
                if (!Path::IsVertex(v.command))
                    continue;
                const PlanePoint p = Apply(gs.ctm, v.x, v.y);
                box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
            }
            if (patternFill)
                patternPaints_.push_back(box);
            if (patternStroke) {
                // The fill's entry is already stored at this point, so a path with both patterns
                // leaves two entries, the fill first.
                box.stroke = true;
                patternPaints_.push_back(box);
            }
        }
    }
    bool result = false;
    if (!complete || t.GetOptions().GetUseZOrder() || sw.IsSet(ConversionSwitches::kVectorGraphics)) {
        // Ends an open subpath without the close flag, so S does not gain a closing segment. After
        // s or f the path is already ended and nothing is added.
        const auto endOpen = [&] {
            if (LastIsVertex(path_))
                path_.AddVertex(0, 0, Path::kCmdEndPoly);
        };
        switch (type) {
        case Content::kS:
        case Content::ks:
            endOpen();
            result = skip ? false : PaintStroke();
            break;
        case Content::kf:
        case Content::kf_star:
            endOpen();
            result = skip ? false : PaintFill();
            break;
        case Content::kn:
            break;
        default: {
            // Handles B, B*, b and b*, with the fill beneath the stroke. Two separate results are
            // kept because a direct || would skip PaintStroke whenever PaintFill returned true.
            const bool r1 = skip ? false : PaintFill();
            const bool r2 = skip ? false : PaintStroke();
            result = r1 || r2;
            break;
        }
        }
        // Comes after painting because in PDF a new clip affects only what is painted later.
        if (clipPending_)
            ApplyClip();
    }
    path_.RemoveAll();
    return result;
}

// Intersects the pending path with the current clip, so the clip can shrink but not grow. The
// result is stored in page space, and later changes of the ctm do not move it.
void Draw::ApplyClip()
{
    GraphicsState& gs = *state_;
    const Path subject = FlattenPath(path_, &gs.ctm);
    gs.clipPath = IntersectPaths(subject, fillRule_ ? FillRule::nonZero : FillRule::evenOdd, gs.clipPath,
                                 gs.clipFillRule ? FillRule::nonZero : FillRule::evenOdd, 2);
    clipPending_ = false;
}

// Finds the used line recorded for the object now being drawn, or null. The pointer leads into
// usedLines and must not outlive a change to that vector.
const UsedLine* Draw::UsedLineOfOrder() const
{
    for (const UsedLine& used : Tok().usedLines)
        if (used.id == drawingOrder_)
            return &used;
    return nullptr;
}

// Adds the line records first, then decides whether the stroke still has to be drawn as graphics.
// True means it does and that PreparePath was not used for it here.
bool Draw::PaintStroke()
{
    Tokenizer& t = Tok();
    const Options& o = t.GetOptions();
    const std::uint32_t c = state_->strokeColor;
    AddLines(SwapRedBlue(c), false, o.GetUseHorGraphicLines(), o.GetUseVertGraphicLines());
    // 2 means the whole path is already covered by a used line, 1 only a part, 0 nothing. An entry
    // with x = -1 and y = 120 gives 1, and PreparePath then drops the points near y = 120. With
    // both negative it gives 2.
    int a = 0;
    if (const UsedLine* used = UsedLineOfOrder())
        a = used->x < 0 && used->y < 0 ? 2 : 1;
    else
        a = LiesOnUsedLine() ? 2 : 0;
    bool result = false;
    const ConversionSwitches& sw = t.GetSwitches();
    if (sw.IsSet(ConversionSwitches::kVectorGraphics) && a < 2) {
        if (sw.IsSet(ConversionSwitches::kLinesToRTF))
            PreparePath(c, false, false, false, false);
        else
            result = true;
    }
    // Runs even for a path that is fully used, since this pass collects and does not draw.
    if (!t.IsTokenizationComplete())
        PreparePath(c, false, false, false, true);
    return result;
}

bool Draw::PaintFill()
{
    Tokenizer& t = Tok();
    const Options& o = t.GetOptions();
    const ConversionSwitches& sw = t.GetSwitches();
    GraphicsState& gs = *state_;
    const std::uint32_t c = gs.fillColor;
    const bool pattern = IsPattern(gs.fillColorSpace);
    // Nothing is recorded for a pattern fill in this mode, neither lines nor boxes.
    if (sw.IsSet(ConversionSwitches::kShadingTiling) && pattern)
        return true;
    if (o.GetUseZOrder())
        PreparePath(0xFF000000u, true, true, false, false);
    if (!t.IsTokenizationComplete()) {
        // This pass and the one above use opaque black in place of the real colour, and both read
        // the same clipped area from fillAreas.
        PreparePath(0xFF000000u, true, false, collectShapes_, true);
        // The top byte is the alpha. 0x80FF0000 has 128, which is below 200 and marks the page,
        // while 0xFF000000 does not.
        if ((c >> 24) < 200)
            t.statistics.complexGraphics = true;
    }
    if (!pattern)
        AddLines(SwapRedBlue(c), true, o.GetUseHorGraphicLines(), o.GetUseVertGraphicLines());
    if (!sw.IsSet(ConversionSwitches::kVectorGraphics))
        return false;
    // Unlike a stroke, a fill is dropped as a whole as soon as its order has a used line, even a
    // partly used one.
    if (UsedLineOfOrder() || LiesOnUsedLine())
        return false;
    if (sw.IsSet(ConversionSwitches::kLinesToRTF)) {
        PreparePath(c, true, false, false, false);
        return false;
    }
    if (!pattern) {
        // The alpha is merged into the graphics state itself, so whoever acts on the true result
        // must read the colour from there.
        gs.fillColor = WithAlpha(gs.fillColor, gs.fillAlpha);
        return true;
    }
    return false;
}

// Turns path_ into page-space points with types, bounds and, for plain strokes, a width per
// segment, and passes them to AddPath. A fill uses the path cut by the clip. A stroke keeps its
// full outline and gets the clip alongside. filledBox only makes sense together with fill, so the
// other combination returns at once.
void Draw::PreparePath(std::uint32_t color, bool fill, bool filledBox, bool countPoints, bool collect)
{
    if (filledBox && !fill)
        return;
    GraphicsState& gs = *state_;
    const PathMatrix& m = gs.ctm;
    const UsedLine* used = UsedLineOfOrder();
    // Points are left out only in the plain stroke pass of a partly used line. The collecting pass
    // still sees the complete path.
    const bool filtering = !fill && !collect && !filledBox && used && (used->x >= 0 || used->y >= 0);
    // The mean scale of the matrix times the line width. A matrix with a = 2 and d = 8 has
    // determinant 16, hence scale 4, and a line width of 1.5 becomes 6.
    const double w = std::sqrt(std::fabs(m.a * m.d - m.b * m.c)) * gs.lineWidth;
    // -999 marks a bound not yet set, and all four keep it when the path yields no points. With w
    // = 1, a first point at x = 100 sets maxX to 104 and minX to 96.
    std::int32_t maxX = -999, minY = -999, minX = -999, maxY = -999;
    const auto widen = [&](const PlanePoint& p) {
        if (maxX == -999 || p.x > maxX)
            maxX = Box(p.x + 3 + w);
        if (maxY == -999 || p.y > maxY)
            maxY = Box(p.y + 3 + w);
        if (minX == -999 || p.x < minX)
            minX = Box(p.x - 3 - w);
        if (minY == -999 || p.y < minY)
            minY = Box(p.y - 3 - w);
    };
    // Reused from path to path on this thread (a page paints millions).
    PathBuffers& b = PrepareBuffers();
    std::vector<PlanePoint>& points = b.points;
    std::vector<int>& types = b.types;
    std::vector<double>& widths = b.widths;
    points.clear();
    types.clear();
    widths.clear();
    const bool withWidths = !fill && !collect && !filledBox;
    if (fill) {
        const Path& area =
            fillAreas.Intersect(flatStrokes.Flatten(path_, &m), fillRule_ ? FillRule::nonZero : FillRule::evenOdd,
                                gs.clipPath, gs.clipFillRule ? FillRule::nonZero : FillRule::evenOdd);
        for (const Path::Vertex& v : area.GetVertices()) {
            if (!Path::IsVertex(v.command))
                continue;
            // A new ring has begun, so the previous point was the last of its ring. A rectangle
            // comes out as first, next, next, closes. A ring of one point keeps kPointFirst. The
            // final ring has no successor and is handled after the loop.
            if (Path::IsMoveTo(v.command) && !types.empty() && types.back() != kPointFirst)
                types.back() = kPointCloses;
            points.push_back({v.x, v.y});
            types.push_back(Path::IsMoveTo(v.command) ? kPointFirst : kPointNext);
            widen(points.back());
        }
        if (!types.empty() && types.back() != kPointFirst)
            types.back() = kPointCloses;
        // Points closer than 0.1 to the last kept one add nothing.
        std::size_t kept = points.empty() ? 0 : 1;
        for (std::size_t i = 1; i < points.size(); ++i) {
            // The distance is taken from the last kept point, not the previous one, so slow
            // progress is not lost: of x = 0, 0.06 and 0.12 the second goes and the third stays.
            if (types[i] != kPointFirst && types[i] != kPointCloses && GetDistance(points[i], points[kept - 1]) < 0.1)
                continue;
            points[kept] = points[i];
            types[kept] = types[i];
            ++kept;
        }
        points.resize(kept);
        types.resize(kept);
        // Thins outlines used as boxes. A single ring of 24 points loses its odd inner ones, 1 to
        // 21, and keeps 13. Up to 20 points nothing is removed.
        if (filledBox && points.size() > 20) {
            // Every second inner point goes; the ends of rings stay.
            std::size_t out = 0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (types[i] == kPointNext && i % 2 == 1)
                    continue;
                points[out] = points[i];
                types[out] = types[i];
                ++out;
            }
            points.resize(out);
            types.resize(out);
        }
    } else {
        std::vector<PlanePoint>& user = b.user;
        std::vector<int>& userTypes = b.userTypes;
        user.clear();
        userTypes.clear();
        // The points are taken without the matrix because widthOf steps sideways in user space.
        // Flattening is needed only when ToLinePoints declines the path.
        if (!ToLinePoints(path_, nullptr, user, userTypes)) {
            Path& flat = b.flat;
            FlattenPath(path_, nullptr, flat);
            ToPoints(flat, user, userTypes);
        }
        const double bound = Quelm::GetLimits().pathCoordinate;
        // Slot i belongs to the segment that leaves kept point i, and -1 means no width is known
        // for it.
        if (withWidths)
            widths.assign(user.size() + 1, -1.0);
        bool afterDrop = false;
        PlanePoint lastUser, lastPage, startUser, startPage;
        for (std::size_t i = 0; i < user.size(); ++i) {
            const PlanePoint n = user[i];
            PlanePoint q = Apply(m, n.x, n.y);
            // Must precede the clamp, which would let a NaN through. The point is skipped without
            // a break, so its neighbours are joined.
            if (!std::isfinite(q.x) || !std::isfinite(q.y))
                continue;
            q = {std::clamp(q.x, -bound, bound), std::clamp(q.y, -bound, bound)};
            if (filtering && ((used->x >= 0 && std::fabs(q.x - used->x) < 2) ||
                              (used->y >= 0 && std::fabs(q.y - used->y) < 2))) {
                // The next kept point has to open a new subpath, otherwise a segment would bridge
                // the gap where the used line was.
                afterDrop = true;
                continue;
            }
            int type = userTypes[i];
            // Also covers a path whose first points were skipped, so the list cannot begin with a
            // continuing point.
            if (afterDrop || points.empty())
                type = kPointFirst;
            if (type == kPointFirst) {
                startUser = n;
                startPage = q;
            }
            // Measured on the page from the last kept point. First and closing points stay even
            // when close, since the shape of the subpath depends on them.
            if (!points.empty() && type != kPointFirst && type != kPointCloses && GetDistance(q, lastPage) < 0.2)
                continue;
            widen(q);
            // Finds how thick a segment is on the page when the matrix scales unevenly. It steps
            // one line width at right angles from the end point in user space, maps that point and
            // measures its distance to the mapped segment. With a = 1, d = 3 and line width 1, the
            // segment (0, 0) to (10, 0) gives the point (10, 3) and so 3, raised to 3.5, while a
            // vertical one gives 1.
            const auto widthOf = [&](const PlanePoint& from, const PlanePoint& to, const PlanePoint& fromPage,
                                     const PlanePoint& toPage) {
                const float dx = static_cast<float>(from.x - to.x), dy = static_cast<float>(from.y - to.y);
                const float length = std::sqrt(dx * dx + dy * dy);
                // Both ends coincide, so there is no direction to step from and the division below
                // would fail.
                if (length < 1e-10f)
                    return -1.0;
                const double sign = dy < 0 ? -1.0 : 1.0;
                const PlanePoint off{to.x + std::fabs(dy) * gs.lineWidth / length,
                                     to.y - sign * dx * gs.lineWidth / length};
                const PlanePoint x = Apply(m, off.x, off.y);
                PlanePoint foot;
                ProjectPointOnSegment(x, fromPage, toPage, foot, Tok().GetOptions().GetVectGrAccuracy());
                double g = GetDistance(x, foot);
                if (g > 2)
                    g += 0.5;
                return g;
            };
            const std::size_t k = points.size();
            // Stored under the start of the segment, which is the point added before this one.
            if (withWidths && k > 0 && type != kPointFirst)
                widths[k - 1] = widthOf(lastUser, n, lastPage, q);
            // The closing point owns the segment back to the start. If it already lies on the
            // start, that segment has no length and keeps -1.
            if (withWidths && type == kPointCloses && GetDistance(q, startPage) > 0.01)
                widths[k] = widthOf(n, startUser, q, startPage);
            points.push_back(q);
            types.push_back(type);
            // Moved on only for kept points, so the next width is measured over the segment that
            // is really recorded.
            lastUser = n;
            lastPage = q;
            afterDrop = false;
        }
    }
    // The clip is already in page space and needs no matrix.
    const Path& clip = flatClips.Flatten(gs.clipPath, nullptr);
    PlanePoint scratch;
    PathInput in;
    // The input holds addresses of locals and per-thread buffers, which are valid for the AddPath
    // call and no longer.
    in.points = &points;
    in.types = &types;
    in.widths = withWidths ? widths.data() : nullptr;
    in.count = points.size();
    in.scratch = &scratch;
    in.clip = &clip;
    in.maxX = maxX;
    in.minY = minY;
    in.minX = minX;
    in.maxY = maxY;
    in.width = w;
    in.color = color;
    in.order = drawingOrder_;
    in.filledBox = filledBox;
    in.countPoints = countPoints;
    in.collectShapes = collectShapes_;
    in.fill = fill;
    in.collect = collect;
    VectorRecords records = Records();
    AddPath(records, in);
}

// Tells whether the path is a single short piece, a line or a rectangle of two to four points,
// that falls on horizontal lines already used. The early return spares most work on pages without
// used lines.
bool Draw::LiesOnUsedLine()
{
    Tokenizer& t = Tok();
    if (t.usedLines.empty())
        return false;
    std::vector<PlanePoint> points;
    std::vector<int> types;
    std::vector<std::size_t> counts;
    ToPoints(FlattenPath(path_, &state_->ctm), points, types, &counts);
    if (counts.size() > 1 || points.size() < 2 || points.size() > 4)
        return false;
    const auto usedId = [&](std::int32_t id) {
        return std::any_of(t.usedLines.begin(), t.usedLines.end(), [&](const UsedLine& u) { return u.id == id; });
    };
    // Allows 3 units on every side. For a line at position 100 from 50 to 200, the point (202, 98)
    // still counts.
    const auto within = [](const VGLine& line, const PlanePoint& p) {
        return p.y >= line.position - 3 && p.y <= line.position + 3 && p.x >= line.start - 3 && p.x <= line.end + 3;
    };
    if (t.GetOptions().GetUseFilledRectBorders()) {
        // With borders in use, each corner may lie on a different line, so a rectangle fits when
        // its upper and lower edges are two used lines.
        for (const PlanePoint& p : points) {
            const bool near = std::any_of(t.horLines.begin(), t.horLines.end(),
                                          [&](const VGLine& line) { return usedId(line.drawOrder) && within(line, p); });
            if (!near)
                return false;
        }
        return true;
    }
    // Otherwise the whole bounding box must fit one single line, as a thin bar from y = 99 to 101
    // does at position 100.
    PlanePoint lo = points[0], hi = points[0];
    for (const PlanePoint& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return std::any_of(t.horLines.begin(), t.horLines.end(), [&](const VGLine& line) {
        return usedId(line.drawOrder) && within(line, lo) && within(line, hi);
    });
}

// Stores the path as drawn, in user space, together with the ctm, while the clip is in page space
// already. Must run before PaintOperator empties path_.
void Draw::AddVGPicture(std::uint32_t stroke, std::uint32_t fill)
{
    GraphicsState& gs = *state_;
    auto picture = std::make_unique<VGPictureToken>(drawingOrder_);
    picture->isEmpty = false;
    picture->textRight = picture->right;
    picture->path = path_;
    picture->lineWidth = gs.lineWidth;
    picture->dashArray = gs.dashArray;
    picture->dashPhase = gs.dashPhase;
    picture->matrix = gs.ctm;
    picture->clipPath = gs.clipPath;
    picture->nonZeroFill = gs.clipFillRule;
    picture->strokeColor = static_cast<std::int32_t>(stroke);
    picture->fillColor = static_cast<std::int32_t>(fill);
    std::unique_ptr<Token> token = std::move(picture);
    Tok().AddVGPictureToken(token);
}

// Gives the clip's bounding box with negative coordinates raised to 0, starting at small x and
// large y. A clip from (-5, 10) to (300, 200) gives (0, 200), (300, 200), (300, 10), (0, 10). A
// clip without vertices gives four zero points.
void Draw::ClipBoundsQuad(PlanePoint quad[4]) const
{
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool any = false;
    for (const Path::Vertex& v : state_->clipPath.GetVertices()) {
        if (!Path::IsVertex(v.command))
            continue;
        if (!any) {
            x0 = x1 = v.x;
            y0 = y1 = v.y;
            any = true;
        }
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    x0 = std::max(0.0, x0);
    x1 = std::max(0.0, x1);
    y0 = std::max(0.0, y0);
    y1 = std::max(0.0, y1);
    quad[0] = {x0, y1};
    quad[1] = {x1, y1};
    quad[2] = {x1, y0};
    quad[3] = {x0, y0};
}

// Passes the painted path to the horizontal and vertical line passes. clip is true for fills,
// which are cut by the clip here, and false for strokes, which go in uncut.
void Draw::AddLines(std::uint32_t bgr, bool clip, bool horizontal, bool vertical)
{
    Tokenizer& t = Tok();
    if ((!horizontal && !vertical) || t.IsTokenizationComplete())
        return;
    GraphicsState& gs = *state_;
    const PathMatrix& m = gs.ctm;
    const double w = std::sqrt(std::fabs(m.a * m.d - m.b * m.c)) * gs.lineWidth;
    PathBuffers& b = LineBuffers();
    std::vector<PlanePoint>& points = b.points;
    std::vector<int>& types = b.types;
    points.clear();
    types.clear();
    if (clip)
        ToPoints(lineAreas.Intersect(gs.clipPath, gs.clipFillRule ? FillRule::nonZero : FillRule::evenOdd,
                                     flatStrokes.Flatten(path_, &m), fillRule_ ? FillRule::nonZero : FillRule::evenOdd),
                 points, types);
    else if (!ToLinePoints(path_, &m, points, types))
        ToPoints(flatStrokes.Flatten(path_, &m), points, types);
    // The line passes receive only the bounding box of the clip, not its outline.
    PlanePoint quad[4];
    ClipBoundsQuad(quad);
    LineInput in;
    in.points = &points;
    in.types = &types;
    in.count = points.size();
    in.quad = quad;
    in.width = w;
    in.color = bgr;
    in.order = drawingOrder_;
    in.fill = clip;
    // Both passes read the same points, prepared once.
    VectorRecords records = Records();
    if (horizontal)
        AddVGHL(records, in, t.GetOptions().GetUseFilledRectBorders());
    if (vertical)
        AddVGVL(records, in, t.GetOptions().GetUseFilledRectBorders());
}

} // namespace Zorvane::Vexel::PDF
