/*
 * Turns user-space paths into device outlines for filling, stroking and clipping. Strokes and
 * fills run through a chain of AGG converters that produce vertices only as the consumer asks for
 * them, and end in Deliver, which cuts them to the clip and passes them on to the rasterizer or
 * pattern mask. ApplyClipPath and NarrowClip keep the clip in `state` as a path and, when it is a
 * rectangle, also as a box; Deliver picks its cheaper route from that, so the path, the flag and
 * the box must change together.
 */
#include "folian/rendering/paths/Outlines.h"

#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>

#include "folian/rendering/Raster.h"
#include "folian/rendering/clip/BoxClip.h"
#include "folian/rendering/clip/ClipperAdapter.h"
#include "folian/rendering/paths/MinStrokeWidth.h"
#include "folian/rendering/paths/PatternMask.h"
#include "folian/rendering/patterns/CellPaints.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {

// An array of odd length is used twice over, as PDF asks: [1 2 3] gives (1, 2), (3, 1), (2, 3).
// Sixteen pairs are the limit because AGG's dash generator holds 32 lengths. The result can be
// empty for a non-empty array, such as [0 0], and SetupStroke relies on telling that from a solid
// line.
std::vector<std::pair<double, double>> DashPairs(const std::vector<double>& dashArray)
{
    std::vector<double> lengths = dashArray;
    if (lengths.size() % 2 == 1)
        lengths.insert(lengths.end(), dashArray.begin(), dashArray.end());
    std::vector<std::pair<double, double>> pairs;
    for (std::size_t i = 0; i + 1 < lengths.size() && pairs.size() < 16; i += 2) {
        double dash = std::fabs(lengths[i]);
        const double gap = std::fabs(lengths[i + 1]);
        if (dash == 0 && gap == 0)
            continue;
        // A dash of no length has no direction for its caps to follow, so it gets a thousandth of
        // the gap: [0 4] becomes (0.004, 4).
        if (dash == 0)
            dash = gap * 0.001;
        pairs.emplace_back(dash, gap);
    }
    return pairs;
}

// Tests the transformed points, since finite coordinates can still overflow under the matrix.
// Callers check this before any vertex reaches the clipping and rasterizing stages, whose integer
// coordinates cannot hold infinity or NaN. An empty path passes.
bool FiniteUnder(const PathStorage& path, const double* m)
{
    for (const auto& v : path.Vertices()) {
        if (v.command != PathStorage::MoveTo && v.command != PathStorage::LineTo)
            continue;
        const double x = m[0] * v.x + m[2] * v.y + m[4];
        const double y = m[1] * v.x + m[3] * v.y + m[5];
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
    }
    return true;
}

// Adds the closing side of every subpath, even one left open, so the result may be too long but
// does not miss a closed side. The open path (0,0), (3,0), (3,4) gives 3 + 4 + 5 = 12. SetupStroke
// only needs it to estimate the number of dashes.
double PathLength(const PathStorage& path)
{
    double length = 0, sx = 0, sy = 0, px = 0, py = 0;
    bool open = false;
    for (const auto& v : path.Vertices()) {
        if (v.command == PathStorage::MoveTo) {
            if (open)
                length += std::hypot(sx - px, sy - py);
            sx = px = v.x;
            sy = py = v.y;
            open = true;
        } else if (v.command == PathStorage::LineTo) {
            length += std::hypot(v.x - px, v.y - py);
            px = v.x;
            py = v.y;
        }
    }
    if (open)
        length += std::hypot(sx - px, sy - py);
    return length;
}

namespace {

// std::llround (halves away from zero) without the library call, which a
// tiling cell's clip makes eight times.
long long RoundHalfAway(double v)
{
    // From 2^52 on every double is whole (and past 2^63 llround's own
    // answer stands).
    if (!(std::fabs(v) < 4503599627370496.0))
        return std::llround(v);
    const long long whole = static_cast<long long>(v); // towards zero
    const double part = v - double(whole);             // exact
    // For -2.5, `whole` is -2 and `part` is -0.5, so the second comparison takes one off and gives
    // -3.
    return whole + (part >= 0.5) - (part <= -0.5);
}

// IsBox over a vertex array.
bool IsBoxOf(const PathStorage::Vertex* v, std::size_t size, double box[4])
{
    if (size != 4 && size != 5)
        return false;
    if (v[0].command != PathStorage::MoveTo)
        return false;
    for (std::size_t i = 1; i < 4; ++i)
        if (v[i].command != PathStorage::LineTo)
            return false;
    // The mask test looks only at the EndPoly bits, so a closing command that carries further
    // flags is accepted. With four vertices the last side is implied.
    if (size == 5 && (v[4].command & PathStorage::EndPoly) != PathStorage::EndPoly)
        return false;
    // Each side along one axis, the sides turning between the axes: the
    // first and third along the first's, the second and fourth across it
    // (written out, as a tiling cell's clip asks this twice a cell).
    const bool horizontal = v[0].y == v[1].y;
    // Both equal means a first side without length, neither equal means a slanted one; each rules
    // out a box.
    if (horizontal == (v[0].x == v[1].x))
        return false;
    if ((v[1].y == v[2].y) == horizontal || (v[1].x == v[2].x) != horizontal)
        return false;
    if ((v[2].y == v[3].y) != horizontal || (v[2].x == v[3].x) == horizontal)
        return false;
    if ((v[3].y == v[0].y) == horizontal || (v[3].x == v[0].x) != horizontal)
        return false;
    // Vertices 0 and 2 are opposite corners whichever way round the rectangle is drawn.
    box[0] = std::min(v[0].x, v[2].x);
    box[1] = std::min(v[0].y, v[2].y);
    box[2] = std::max(v[0].x, v[2].x);
    box[3] = std::max(v[0].y, v[2].y);
    return box[0] < box[2] && box[1] < box[3];
}

// Whether `path` is one axis-aligned rectangle in device space under the
// matrix (each vertex transformed as conv_transform does it).
bool IsDeviceBox(const PathStorage& path, const double* m, double box[4])
{
    const auto& v = path.Vertices();
    if (v.size() != 4 && v.size() != 5)
        return false;
    const agg::trans_affine ctm(m[0], m[1], m[2], m[3], m[4], m[5]);
    PathStorage::Vertex device[5];
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The fifth vertex can only be the closing command, and IsBoxOf reads no coordinates from
        // it, so it is copied untransformed.
        device[i] = v[i];
        if (i < 4)
            ctm.transform(&device[i].x, &device[i].y);
    }
    return IsBoxOf(device, v.size(), box);
}

} // namespace

// `box` receives the least x and y, then the greatest x and y, and is meaningful only when the
// result is true.
bool IsBox(const PathStorage& path, double box[4])
{
    const auto& v = path.Vertices();
    return IsBoxOf(v.data(), v.size(), box);
}

// Measures how much the matrix stretches a unit vector along the diagonal, applies the minimum in
// device space and converts back to user space. With a uniform matrix of 2, a width of 0.1 and
// device scales of 1, d is 2, the device width 0.2 rises to 0.6, and the result is 0.3. A matrix
// that collapses the diagonal gives d = 0, where dividing back is impossible.
double ThinLineWidth(double width, const double* m, double scaleX, double scaleY)
{
    const double a = (m[0] + m[2]) * 0.707106781, b = (m[1] + m[3]) * 0.707106781;
    const double d = std::sqrt(a * a + b * b);
    if (d != 0)
        return GetMinStrokeWidth(d * width, scaleX, scaleY) / d;
    return GetMinStrokeWidth(width, scaleX, scaleY);
}

namespace {

agg::trans_affine Ctm(const double* m) { return agg::trans_affine(m[0], m[1], m[2], m[3], m[4], m[5]); }

// Applied to strokes with a width only; zero-width lines keep AGG's default caps and joins.
template <class Stroke> void SetStrokeStyle(Stroke& stroke, const PipelineState& s)
{
    switch (s.lineCap) {
    case 1: stroke.line_cap(agg::round_cap); break;
    case 2: stroke.line_cap(agg::square_cap); break;
    default: stroke.line_cap(agg::butt_cap); break;
    }
    switch (s.lineJoin) {
    case 1: stroke.line_join(agg::round_join); break;
    case 2: stroke.line_join(agg::bevel_join); break;
    // Past the miter limit a PDF join is a bevel; AGG's plain miter join
    // would cut the point off at the limit instead.
    default: stroke.line_join(agg::miter_join_revert); break;
    }
    stroke.miter_limit(s.miterLimit);
}

} // namespace

// Cuts a device-space outline to the widened box, intersects it with the
// clip when one is active and delivers it.
template <class Outline>
static void Deliver(Renderer& r, Outline& outline, Rasterizer& rasterizer, ClipperLib::PolyFillType subjectFill,
                    const ADP::SwapablePtr<ADP::Stream_Pattern_Type1>& pattern,
                    const ADP::SwapablePtr<ADP::ColorSpace>& colorSpace)
{
    if (r.state.clipActive && r.state.clipIsBox) {
        // A rectangular clip cuts the outline exactly where Clipper would
        // intersect it (Clipper rounds to a hundredth of a pixel).
        const double* c = r.state.clipBox;
        BoxClip<Outline> clipped(outline, std::max(c[0], r.deviceClipBox[0] - kBoxMargin),
                                 std::max(c[1], r.deviceClipBox[1] - kBoxMargin),
                                 std::min(c[2], r.deviceClipBox[2] + kBoxMargin),
                                 std::min(c[3], r.deviceClipBox[3] + kBoxMargin));
        r.AddPathOrPatternMask(clipped, rasterizer, pattern, colorSpace);
        return;
    }
    // The margin puts the edges made by this cut outside the device clip box, so they do not show
    // up as edges within it.
    BoxClip<Outline> box(outline, r.deviceClipBox[0] - kBoxMargin, r.deviceClipBox[1] - kBoxMargin,
                         r.deviceClipBox[2] + kBoxMargin, r.deviceClipBox[3] + kBoxMargin);
    if (r.state.clipActive) {
        // Clipper needs the fill rule to tell the outline's inside before it can intersect; the
        // other two routes do not use `subjectFill`.
        ClipperAdapter<BoxClip<Outline>, const PathStorage> clipped(box, r.state.clipPath, subjectFill);
        r.AddPathOrPatternMask(clipped, rasterizer, pattern, colorSpace);
    } else {
        r.AddPathOrPatternMask(box, rasterizer, pattern, colorSpace);
    }
}

// A line with a width is outlined in user space and then transformed, so an uneven matrix also
// distorts the pen. A zero-width line is transformed first and outlined afterwards, which makes it
// one device unit wide under any matrix. Swapping the two stages would change both results.
void Renderer::SetupStroke(const RenderOptions& options, const PathStorage& path, Rasterizer& rasterizer)
{
    if (!FiniteUnder(path, state.ctm))
        return;
    agg::trans_affine ctm = Ctm(state.ctm);
    const auto pattern = state.strokeTilingPattern;
    const auto space = state.strokeColorSpace;
    auto pairs = DashPairs(state.dashArray);
    if (!state.dashArray.empty() && pairs.empty())
        return; // every pair was skipped: nothing to stroke
    if (!pairs.empty()) {
        double period = 0;
        for (const auto& [dash, gap] : pairs)
            period += dash + gap;
        // The period cannot be zero, because DashPairs drops pairs without length. A path of 1000
        // with dashes [3 2] makes 200 periods. Above the limit the line is stroked solid; the
        // negated comparison sends a NaN the same way.
        const double periods = PathLength(path) / period;
        if (!(periods <= double(Quelm::GetLimits().dashSegmentsPerPath)))
            pairs.clear();
    }
    const bool zeroWidth = state.lineWidth == 0;
    const double width =
        zeroWidth ? 1.0
                  : (options.minStrokeWidth ? ThinLineWidth(state.lineWidth, state.ctm, target.scaleX, target.scaleY)
                                            : state.lineWidth);
    const auto fill = ClipperLib::pftNonZero;
    if (pairs.empty()) {
        if (zeroWidth) {
            agg::conv_transform<const PathStorage> t(path, ctm);
            agg::conv_stroke<decltype(t)> stroke(t);
            stroke.width(width);
            Deliver(*this, stroke, rasterizer, fill, pattern, space);
        } else if (cellPaints) {
            // A pattern's cells stroke the same paths: the user-space
            // outline is made once.
            PathStorage made;
            // The lookup depends on the path, the width and the stroke state but not on the
            // matrix, as the outline is still in user space. Each cell then only applies its own
            // matrix to it.
            const PathStorage* outline = cellPaints->FindStroke(path, width, state);
            if (!outline) {
                agg::conv_stroke<const PathStorage> stroke(path);
                SetStrokeStyle(stroke, state);
                stroke.width(width);
                // AGG vertex sources must be rewound before their vertices are pulled; here the
                // loop does that by hand instead of a consumer.
                stroke.rewind(0);
                double x = 0, y = 0;
                unsigned command;
                while (!agg::is_stop(command = stroke.vertex(&x, &y)))
                    made.add_vertex(x, y, command);
                outline = cellPaints->KeepStroke(path, width, state, made);
            }
            agg::conv_transform<const PathStorage> t(*outline, ctm);
            Deliver(*this, t, rasterizer, fill, pattern, space);
        } else {
            agg::conv_stroke<const PathStorage> stroke(path);
            SetStrokeStyle(stroke, state);
            stroke.width(width);
            agg::conv_transform<decltype(stroke)> t(stroke, ctm);
            Deliver(*this, t, rasterizer, fill, pattern, space);
        }
        return;
    }
    // Dashes are cut in user space in both branches below, so their lengths scale with the matrix
    // even for a zero-width line.
    agg::conv_dash<const PathStorage> dash(path);
    for (const auto& [on, off] : pairs)
        dash.add_dash(on, off);
    // AGG finds the starting dash by walking the lengths added so far, so the phase has to be set
    // after the loop.
    dash.dash_start(state.dashPhase);
    if (zeroWidth) {
        agg::conv_transform<decltype(dash)> t(dash, ctm);
        agg::conv_stroke<decltype(t)> stroke(t);
        stroke.width(width);
        Deliver(*this, stroke, rasterizer, fill, pattern, space);
    } else {
        agg::conv_stroke<decltype(dash)> stroke(dash);
        SetStrokeStyle(stroke, state);
        stroke.width(width);
        agg::conv_transform<decltype(stroke)> t(stroke, ctm);
        Deliver(*this, t, rasterizer, fill, pattern, space);
    }
}

// `nonZero` only tells Deliver how to read the outline when Clipper intersects it; the
// rasterizer's own filling rule is not set here.
void Renderer::FillWithPatternOrClip(const PathStorage& path, Rasterizer& rasterizer, bool nonZero)
{
    if (!FiniteUnder(path, state.ctm))
        return;
    agg::trans_affine ctm = Ctm(state.ctm);
    agg::conv_transform<const PathStorage> t(path, ctm);
    Deliver(*this, t, rasterizer, nonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd,
            state.fillTilingPattern, state.fillColorSpace);
}

void Renderer::ApplyClipPath(const PathStorage& path, bool evenOdd)
{
    // The copy is needed because NarrowClip empties `state.clipPath` before it reads `old`.
    const PathStorage old = state.clipPath;
    NarrowClip(old, path, evenOdd);
}

// Sets the clip to the part of `path` that lies inside `old`, which must not be `state.clipPath`
// itself. The clip is marked active before anything else, so a path with non-finite points, or one
// that misses `old`, leaves an active but empty clip instead of lifting the clipping.
void Renderer::NarrowClip(const PathStorage& old, const PathStorage& path, bool evenOdd)
{
    state.clipPath.remove_all();
    state.clipActive = true;
    state.clipIsBox = false;
    if (!FiniteUnder(path, state.ctm))
        return;
    // A rectangle inside a rectangle: what Clipper makes of the two, in
    // its hundredths of a pixel, without running it (tiling cells clip
    // to their BBox this way, once a cell).
    double box[4], oldBox[4];
    if (IsDeviceBox(path, state.ctm, box) && IsBox(old, oldBox)) {
        // Limits the new box to the widened device box before scaling, which keeps far-off
        // coordinates within integer range. In hundredths, a new span of 10 to 50.5 and an old one
        // of 20 to 40.256 give 2000 and 4026, thus 20 to 40.26.
        const auto cut = [](double v, double lo, double hi) {
            return RoundHalfAway(std::min(std::max(v, lo), hi) * kClipperScale);
        };
        const auto hundredths = [](double v) { return RoundHalfAway(v * kClipperScale); };
        const long long x1 = std::max(cut(box[0], deviceClipBox[0] - kBoxMargin, deviceClipBox[2] + kBoxMargin),
                                      hundredths(oldBox[0]));
        const long long y1 = std::max(cut(box[1], deviceClipBox[1] - kBoxMargin, deviceClipBox[3] + kBoxMargin),
                                      hundredths(oldBox[1]));
        const long long x2 = std::min(cut(box[2], deviceClipBox[0] - kBoxMargin, deviceClipBox[2] + kBoxMargin),
                                      hundredths(oldBox[2]));
        const long long y2 = std::min(cut(box[3], deviceClipBox[1] - kBoxMargin, deviceClipBox[3] + kBoxMargin),
                                      hundredths(oldBox[3]));
        // Rectangles that are apart or only touch leave the path empty and `clipIsBox` false.
        if (x1 < x2 && y1 < y2) {
            const double a = double(x1) / kClipperScale, b = double(y1) / kClipperScale;
            const double c = double(x2) / kClipperScale, d = double(y2) / kClipperScale;
            state.clipPath.reserve(5);
            state.clipPath.move_to(c, b);
            state.clipPath.line_to(c, d);
            state.clipPath.line_to(a, d);
            state.clipPath.line_to(a, b);
            state.clipPath.close_polygon();
            // The box takes the same rounded corners as the path, so Deliver cuts at the same
            // edges whichever of the two it uses.
            state.clipIsBox = true;
            state.clipBox[0] = a;
            state.clipBox[1] = b;
            state.clipBox[2] = c;
            state.clipBox[3] = d;
        }
        return;
    }
    agg::trans_affine ctm = Ctm(state.ctm);
    agg::conv_transform<const PathStorage> t(path, ctm);
    BoxClip<decltype(t)> clipBox(t, deviceClipBox[0] - kBoxMargin, deviceClipBox[1] - kBoxMargin,
                                 deviceClipBox[2] + kBoxMargin, deviceClipBox[3] + kBoxMargin);
    ClipperAdapter<decltype(clipBox), const PathStorage> clipped(
        clipBox, old, evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero);
    clipped.rewind(0);
    double x, y;
    unsigned command;
    while (!agg::is_stop(command = clipped.vertex(&x, &y)))
        state.clipPath.add_vertex(x, y, command);
    // Clipper's result may itself be a rectangle, for instance where a box meets one arm of an
    // L-shaped clip; noticing it lets Deliver take the box route again.
    state.clipIsBox = IsBox(state.clipPath, state.clipBox);
}

} // namespace Zorvane::Folian::DAL::Rendering
