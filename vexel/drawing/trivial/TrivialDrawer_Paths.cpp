/*
 * Collects path operators into path_ and, at a painting operator, spends that path either on a new
 * clip or on a stroke outline sent to the sink. PaintOperator turns the operator into a stroke and
 * fill pair plus fillRule_, and PaintPath does the rest. A pending clip comes first and uses the
 * path up, and PaintPath empties path_ on every way out. Points stay in user space until painting
 * maps them with the matrix in force at that moment.
 */
#include <cmath>
#include <limits>

#include "folian/adp/content/PathOperators.h"
#include "vexel/core/geometry/PathClipper.h"
#include "vexel/drawing/pdf/PathBuilding.h"
#include "vexel/drawing/pdf/SharedOperators.h"
#include "vexel/drawing/trivial/TrivialDrawer.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;

namespace {

// Adds the closing mark only when the path ends in a vertex, so an empty or already closed path
// gets no second one.
void Close(Path& path)
{
    if (LastIsVertex(path))
        path.AddVertex(0, 0, Path::kCmdEndPoly | Path::kFlagClose);
}

} // namespace

// A curve right after h starts at (0, 0), the point an end of a subpath
// stores.
void TrivialDrawer::PathOperator(const Content::Operator& op) { AppendPathOperator(path_, op, true); }

void TrivialDrawer::PaintOperator(std::int32_t type)
{
    bool stroke = true, fill = true;
    switch (type) {
    case Content::kS:
        fill = false;
        break;
    case Content::ks:
        Close(path_);
        fill = false;
        break;
    case Content::kf:
        Close(path_);
        fillRule_ = 1;
        stroke = false;
        break;
    case Content::kf_star:
        fillRule_ = 0;
        stroke = false;
        break;
    case Content::kB:
        fillRule_ = 1;
        break;
    case Content::kB_star:
        fillRule_ = 0;
        break;
    case Content::kb:
        Close(path_);
        fillRule_ = 1;
        break;
    case Content::kb_star:
        Close(path_);
        fillRule_ = 0;
        break;
    // With neither stroke nor fill, PaintPath still completes a pending clip and clears the path.
    default:
        stroke = fill = false;
        break;
    }
    PaintPath(stroke, fill);
}

void TrivialDrawer::PaintPath(bool stroke, bool fill)
{
    TrivialGraphicsState& gs = *state_;
    const auto rule = [](int r) { return r ? FillRule::nonZero : FillRule::evenOdd; };
    if (clipPending_) {
        // A painting operator that completes a clip paints nothing.
        if ((!stroke || !fill) && LastIsVertex(path_))
            path_.AddVertex(0, 0, Path::kCmdEndPoly);
        const Path user = FlattenPath(path_, &gs.ctm);
        // Intersecting with the old clip means a clip can only shrink until Q brings back the
        // saved state.
        gs.clipPath = IntersectPaths(user, rule(fillRule_), gs.clipPath, rule(gs.clipRule), 2);
        clipPending_ = false;
        path_.RemoveAll();
        return;
    }
    // Fills are never reported.
    if (!stroke) {
        // Emptied though nothing is reported, or the next stroke would include the filled shape.
        path_.RemoveAll();
        return;
    }
    const Path user = FlattenPath(path_, &gs.ctm);
    path_.RemoveAll();
    // The path is cut as a filled area, so a lone line such as 10 10 m 100 100 l leaves no edges.
    const Path cut = IntersectPaths(gs.clipPath, rule(gs.clipRule), user, FillRule::nonZero, 2);
    std::vector<TrivialSegment> outline;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
    const auto widen = [&](double x, double y) {
        minX = std::fmin(minX, x);
        maxX = std::fmax(maxX, x);
        minY = std::fmin(minY, y);
        maxY = std::fmax(maxY, y);
    };
    PlanePoint start{0, 0}, current{0, 0};
    for (const Path::Vertex& v : cut.GetVertices()) {
        if (Path::IsMoveTo(v.command)) {
            start = {v.x, v.y};
        } else if (Path::IsLineTo(v.command)) {
            outline.push_back({current.x, current.y, v.x, v.y});
            widen(current.x, current.y);
            widen(v.x, v.y);
        } else if (Path::IsEndPoly(v.command) && (v.command & Path::kFlagClose)) {
            // A rectangle made of a move, three lines and this end gives 4 segments; both points
            // are already in the box.
            outline.push_back({current.x, current.y, start.x, start.y});
        }
        current = {v.x, v.y};
    }
    // No segment leaves the box inverted, not empty: the empty outline is
    // still passed on (the receiver ignores it).
    if (maxX - minX == 0 || maxY - minY == 0)
        return;
    // The width goes out as the state holds it, not scaled by the matrix, though the points are in
    // the page's space.
    sink_->AddTrivialVG(outline, gs.strokeColor, gs.lineWidth);
}

} // namespace Zorvane::Vexel::PDF
