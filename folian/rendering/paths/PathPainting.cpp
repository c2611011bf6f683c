/*
 * Collects PDF path operators into the current path and turns the finished path into fills,
 * strokes and clips. PathOperator adds points or, on a painting operator, hands the path to
 * PaintPath, which calls the fill and stroke methods and then applies a pending clip. Those
 * methods load the outline into a rasterizer, or into the pattern mask for a tiling pattern,
 * before PaintArea picks a pattern, a shading or a solid colour. The flags pathUnderConstruction
 * and clipPending carry the path's stage from one operator to the next, so the fill and stroke
 * methods put them back when they finish.
 */
#include "folian/rendering/Renderer.h"

#include <agg_curves.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "folian/ErrorCodes.h"
#include "folian/adp/content/PathOperators.h"
#include "folian/rendering/Raster.h"
#include "folian/rendering/patterns/CellPaints.h"
#include "folian/rendering/patterns/CellStamps.h"
#include "folian/rendering/core/Walk.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

constexpr const char* kStroke = "Zorvane::Folian::DAL::Rendering::Renderer::StrokePath";

// Past this user-space width AGG's round cap and join step computes as 0
// and its arc loop never ends; such a stroke covers any page around its
// path, and square caps and bevel joins cover it the same way.
constexpr double kRoundStrokeWidth = 1e15;

// The current point: the last vertex, or the start of the subpath a close
// ended.
void CurrentPoint(const PathStorage& path, double& x, double& y)
{
    // A path with no move or line vertex leaves the point at 0, 0.
    x = y = 0;
    const auto& v = path.Vertices();
    for (std::size_t i = v.size(); i-- > 0;) {
        if (v[i].command == PathStorage::MoveTo || v[i].command == PathStorage::LineTo) {
            // A vertex after the last move or line ends the subpath: after a move to 10, 10, a
            // line to 50, 10 and a close, the point is 10, 10 again.
            if (i + 1 < v.size()) {
                // A close follows: back to its subpath's move.
                for (std::size_t k = i + 1; k-- > 0;)
                    if (v[k].command == PathStorage::MoveTo) {
                        x = v[k].x;
                        y = v[k].y;
                        return;
                    }
            }
            x = v[i].x;
            y = v[i].y;
            return;
        }
    }
}

// Flattens a Bézier curve into line vertices. CurrentPoint looks for moves and lines, so the last
// segment's end is found as the start of the next curve.
void AppendCurve(PathStorage& path, double x1, double y1, double x2, double y2, double x3, double y3)
{
    double x0, y0;
    CurrentPoint(path, x0, y0);
    agg::curve4_div curve;
    curve.approximation_scale(1.5);
    // In radians, about 25 degrees.
    curve.angle_tolerance(0.4363323);
    curve.init(x0, y0, x1, y1, x2, y2, x3, y3);
    double x, y;
    unsigned command;
    curve.rewind(0);
    // The first point is the current point already in the path.
    bool first = true;
    while (!agg::is_stop(command = curve.vertex(&x, &y))) {
        if (first) {
            first = false;
            continue;
        }
        path.line_to(x, y);
    }
}

} // namespace

// Paints what the rasterizer holds in one colour, through the renderer pair that fits the target
// format.
void Renderer::PaintSolid(Rasterizer& rasterizer, const std::vector<double>& color, double a)
{
    RasterState& s = *raster_;
    // A colour vector shorter than the model needs leaves the remaining components 0, and a longer
    // one is cut.
    const std::size_t need = colorModel == 20 ? 1 : colorModel == 30 ? 3 : 4;
    double c[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < need && i < color.size(); ++i)
        c[i] = color[i];
    // Only paint inside a tiling cell goes through the pattern mask.
    const auto paint = [&](auto& f) {
        if (insidePatternCell && cellStamps) {
            // The stamp key is the padded colour and the alpha, so unused components are 0 and
            // equal colours give equal keys.
            const double key[5] = {c[0], c[1], c[2], c[3], a};
            cellStamps->Paint(rasterizer, f.base, key,
                              [&](auto& base) { RenderSolid(rasterizer, s.scanline, base, c, a); });
        } else if (insidePatternCell)
            RenderSolid(rasterizer, s.scanline, f.base, c, a);
        else
            RenderSolid(rasterizer, s.scanline, f.plain, c, a);
    };
    switch (target.format) {
    case TargetFormat::GrayAlpha: paint(s.grayAlpha); break;
    case TargetFormat::Gray: paint(s.gray); break;
    case TargetFormat::RgbAlpha: paint(s.rgbAlpha); break;
    case TargetFormat::Rgb: paint(s.rgb); break;
    case TargetFormat::CmykAlpha: paint(s.cmykAlpha); break;
    case TargetFormat::Cmyk: paint(s.cmyk); break;
    }
}

// Expects the outline to be set up already: in the rasterizer for solid and shading paint, in the
// pattern mask and cell range for a tiling pattern.
void Renderer::PaintArea(const RenderOptions& options, Core& document,
                         const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, Rasterizer& rasterizer,
                         bool stroke)
{
    const auto& space = stroke ? state.strokeColorSpace : state.fillColorSpace;
    if (space.IsSet() && space->family == ADP::ColorSpace::Pattern) {
        // Only solid paint replays a cell's stamp.
        if (cellStamps)
            cellStamps->Flush(rasterizer);
        // Tiling is looked at before shading, so it wins when both are set. A tiling pattern that
        // is already being drawn raises instead of recursing.
        const auto tiling = stroke ? state.strokeTilingPattern : state.fillTilingPattern;
        if (tiling.IsSet()) {
            // A tiling pattern inside a cell went to the rasterizer as it
            // is; the cell's mask is in use, so it paints nothing.
            if (!insidePatternCell)
                DrawPatternType1(options, document, resources, tiling, space);
            else if (std::find(drawing.begin(), drawing.end(), tiling.GetRep()) != drawing.end())
                Folian::Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::DAL::Rendering::Renderer::DrawPatternType1", 1,
                             u"formNesting");
            return;
        }
        const auto shading = stroke ? state.strokeShadingPattern : state.fillShadingPattern;
        if (shading.IsSet())
            FillShadingPattern(options, document, shading, rasterizer);
        // A Pattern space with neither pattern set paints nothing; the solid colour is no fallback
        // for it.
        return;
    }
    // The constant alpha weights the paint on every target.
    const double a = stroke ? state.strokeAlpha : state.fillAlpha;
    PaintSolid(rasterizer, stroke ? solidStroke : solidFill, a);
}

void Renderer::StrokePath(const RenderOptions& options, Core& document,
                          const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources)
{
    // Raised before the rasterizer or the state is touched, so nothing needs restoring.
    if (colorModel != 20 && colorModel != 30 && colorModel != 40)
        Folian::Raise(ERR_INCONSISTENCY, kStroke, 1);
    if (!std::isfinite(state.lineWidth))
        return;
    Rasterizer& ras = raster_->strokeRasterizer;
    ras.reset();
    // Non-zero, because a stroke outline that crosses itself would show holes under even-odd.
    ras.filling_rule(agg::fill_non_zero);
    const std::int32_t cap = state.lineCap, join = state.lineJoin;
    // The absolute value lets a huge negative width take the same way out. The graphics state is
    // changed just for this stroke; the scope exit below puts cap and join back.
    if (std::fabs(state.lineWidth) >= kRoundStrokeWidth) {
        if (cap == 1)
            state.lineCap = 2;
        if (join == 1)
            state.lineJoin = 2;
    }
    // The pattern mask set-up clears the operator flags; the operator
    // after the painting still needs them.
    const bool open = pathUnderConstruction, pending = clipPending, text = textObjectOpen;
    // The outline goes to the stamps only when it is added to the armed rasterizer, so this comes
    // before SetupStroke.
    if (cellStamps)
        cellStamps->armed = &ras;
    // Counted at entry: a stroke made while another exception unwinds must not take that one for
    // its own failure.
    const int unwinding = std::uncaught_exceptions();
    ScopeExit restore([&] {
        if (cellStamps)
            cellStamps->Leave(ras, std::uncaught_exceptions() > unwinding);
        state.lineCap = cap;
        state.lineJoin = join;
        pathUnderConstruction = open;
        clipPending = pending;
        textObjectOpen = text;
    });
    // Set-up comes first, as PaintArea reads the covers or the mask that it leaves.
    SetupStroke(options, currentPath, ras);
    PaintArea(options, document, resources, ras, true);
}

void Renderer::FillPath(const RenderOptions& options, Core& document,
                        const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, bool nonZero)
{
    if (colorModel != 20 && colorModel != 30 && colorModel != 40)
        Folian::Raise(ERR_INCONSISTENCY, "Zorvane::Folian::DAL::Rendering::Renderer::FillPath", 1);
    Rasterizer& ras = raster_->fillRasterizer;
    ras.reset();
    // The tiling branch copies this rule to its own mask rasterizer, so it is set before the
    // outline is added.
    ras.filling_rule(nonZero ? agg::fill_non_zero : agg::fill_even_odd);
    const bool open = pathUnderConstruction, pending = clipPending, text = textObjectOpen;
    if (cellStamps)
        cellStamps->armed = &ras;
    const int unwinding = std::uncaught_exceptions();
    ScopeExit restore([&] {
        if (cellStamps)
            cellStamps->Leave(ras, std::uncaught_exceptions() > unwinding);
        pathUnderConstruction = open;
        clipPending = pending;
        textObjectOpen = text;
    });
    FillWithPatternOrClip(currentPath, ras, nonZero);
    PaintArea(options, document, resources, ras, false);
}

// Paints both sides of the path. A shading pattern on either side sends the whole job to
// FillAndStroke; otherwise the two ordinary methods run in turn on the same currentPath.
void Renderer::StrokeAndFillPath(const RenderOptions& options, Core& document,
                                 const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, bool nonZero)
{
    const auto isPattern = [](const ADP::SwapablePtr<ADP::ColorSpace>& s) {
        return s.IsSet() && s->family == ADP::ColorSpace::Pattern;
    };
    // The test below follows PaintArea's order: a side with both a tiling and a shading pattern
    // counts as tiling.
    const bool fillPattern = isPattern(state.fillColorSpace), strokePattern = isPattern(state.strokeColorSpace);
    if ((fillPattern && state.fillShadingPattern.IsSet() && !state.fillTilingPattern.IsSet()) ||
        (strokePattern && state.strokeShadingPattern.IsSet() && !state.strokeTilingPattern.IsSet()))
        return FillAndStroke(options, document, resources, nonZero);
    // Solid sides and tiling patterns: the fill, then the stroke over it.
    FillPath(options, document, resources, nonZero);
    StrokePath(options, document, resources);
}

// Needs currentPath still whole, so it runs before PathOperator empties it.
void Renderer::ApplyPendingClip(const RenderOptions& options)
{
    if (clipPending && options.applyClipping)
        ApplyClipPath(currentPath, clipRuleEvenOdd);
}

// Returns true when the operator belongs to paths, even if it was ignored, and false to let the
// caller look elsewhere. Building operators change the path and return at once; painting operators
// leave the switch for the shared ending below.
bool Renderer::PathOperator(Walk& walk, const ADP::Content::Operator& op, bool suppress)
{
    using namespace ADP::Content;
    const std::int32_t type = op.type;
    switch (type) {
    case km: {
        // Once W or W* has been seen the path is fixed until a painting operator, so a new subpath
        // is ignored, as it is inside a text object.
        if (clipPending || textObjectOpen)
            return true;
        // The first m of a path empties the old one; a later m adds a subpath.
        if (!pathUnderConstruction) {
            currentPath.remove_all();
            pathUnderConstruction = true;
        }
        const auto& m = static_cast<const Operator_m&>(op);
        currentPath.move_to(m.x, m.y);
        return true;
    }
    case kre: {
        if (clipPending || textObjectOpen)
            return true;
        if (!pathUnderConstruction) {
            currentPath.remove_all();
            pathUnderConstruction = true;
        }
        const auto& r = static_cast<const Operator_re&>(op);
        // For x 10, y 20, width 30 and height 40 the corners are 10, 20, then 40, 20, then 40, 60,
        // then 10, 60. A negative size is kept and turns the direction round.
        currentPath.move_to(r.x, r.y);
        currentPath.line_to(r.x + r.width, r.y);
        currentPath.line_to(r.x + r.width, r.y + r.height);
        currentPath.line_to(r.x, r.y + r.height);
        currentPath.close_polygon();
        return true;
    }
    case kl:
    case kc:
    case kv:
    case ky:
    case kh:
        // Without an open path these are dropped, which also holds after W, since that closes the
        // construction.
        if (!pathUnderConstruction)
            return true;
        if (type == kl) {
            const auto& l = static_cast<const Operator_l&>(op);
            currentPath.line_to(l.x, l.y);
        } else if (type == kc) {
            const auto& c = static_cast<const Operator_c&>(op);
            AppendCurve(currentPath, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
        } else if (type == kv) {
            const auto& v = static_cast<const Operator_v&>(op);
            double x0, y0;
            // With v the current point serves as the first control point.
            CurrentPoint(currentPath, x0, y0);
            AppendCurve(currentPath, x0, y0, v.x2, v.y2, v.x3, v.y3);
        } else if (type == ky) {
            const auto& y = static_cast<const Operator_y&>(op);
            // With y the end point serves as the second control point too.
            AppendCurve(currentPath, y.x1, y.y1, y.x3, y.y3, y.x3, y.y3);
        } else {
            currentPath.close_polygon();
        }
        return true;
    case kW:
    case kW_star:
        // Moves the path from being built to waiting as a clip. A second W finds the construction
        // closed, so the first rule stays.
        if (pathUnderConstruction) {
            clipPending = true;
            clipRuleEvenOdd = type == kW_star;
            pathUnderConstruction = false;
        }
        return true;
    case kS:
    case ks:
    case kf:
    case kf_star:
    case kB:
    case kB_star:
    case kb:
    case kb_star:
    case kn:
        break;
    default: return false;
    }
    // After W the construction flag is already off, so clipPending must let the operator through
    // too.
    if (!pathUnderConstruction && !clipPending)
        return true;
    // Closed before recording and painting, so that both see the closed path and PaintPath can
    // treat s as S and b as B.
    if (type == ks || type == kb || type == kb_star)
        currentPath.close_polygon();
    // Suppressed operators paint nothing and set no clip, but the path is still used up below.
    if (!suppress) {
        if (cellPaints && cellPaints->recording && type != kn)
            cellPaints->Record(type, currentPath, state, solidStroke, solidFill);
        PaintPath(walk, type);
    }
    currentPath.remove_all();
    pathUnderConstruction = clipPending = false;
    return true;
}

// Paints first and clips last, so the operator's own paint is not cut by the clip it brings.
void Renderer::PaintPath(Walk& walk, std::int32_t type)
{
    using namespace ADP::Content;
    switch (type) {
    case kS:
    case ks: StrokePath(walk.options, walk.document, walk.resources); break;
    case kf: FillPath(walk.options, walk.document, walk.resources, true); break;
    case kf_star: FillPath(walk.options, walk.document, walk.resources, false); break;
    case kB:
    case kb: StrokeAndFillPath(walk.options, walk.document, walk.resources, true); break;
    case kB_star:
    case kb_star: StrokeAndFillPath(walk.options, walk.document, walk.resources, false); break;
    // n lands here: it paints nothing, yet the pending clip after the switch still applies.
    default: break;
    }
    ApplyPendingClip(walk.options);
}

} // namespace Zorvane::Folian::DAL::Rendering
