#include <cmath>
#include <limits>

#include "folian/adp/content/PathOperators.h"
#include "vexel/core/geometry/PathClipper.h"
#include "vexel/drawing/pdf/PathBuilding.h"
#include "vexel/drawing/trivial/TrivialDrawer.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;

namespace {

void Close(Path& path)
{
    if (LastIsVertex(path))
        path.AddVertex(0, 0, Path::kCmdEndPoly | Path::kFlagClose);
}

// The point the path's last command stored: an end of a subpath stores
// (0, 0), so a curve right after h starts there.
PlanePoint LastPoint(const Path& path)
{
    if (path.IsEmpty())
        return {0, 0};
    const Path::Vertex& v = path.GetVertices().back();
    return {v.x, v.y};
}

} // namespace

void TrivialDrawer::PathOperator(const Content::Operator& op)
{
    switch (op.type) {
    case Content::km: {
        const auto& m = static_cast<const Content::Operator_m&>(op);
        path_.MoveTo(m.x, m.y);
        break;
    }
    case Content::kl: {
        const auto& l = static_cast<const Content::Operator_l&>(op);
        path_.LineTo(l.x, l.y);
        break;
    }
    case Content::kc: {
        const auto& c = static_cast<const Content::Operator_c&>(op);
        JoinCurve(path_, LastPoint(path_), c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
        break;
    }
    case Content::kv: {
        const auto& v = static_cast<const Content::Operator_v&>(op);
        const PlanePoint p = LastPoint(path_);
        JoinCurve(path_, p, p.x, p.y, v.x2, v.y2, v.x3, v.y3);
        break;
    }
    case Content::ky: {
        const auto& y = static_cast<const Content::Operator_y&>(op);
        JoinCurve(path_, LastPoint(path_), y.x1, y.y1, y.x3, y.y3, y.x3, y.y3);
        break;
    }
    case Content::kh:
        Close(path_);
        break;
    case Content::kre: {
        const auto& r = static_cast<const Content::Operator_re&>(op);
        path_.MoveTo(r.x, r.y);
        path_.LineTo(r.x + r.width, r.y);
        path_.LineTo(r.x + r.width, r.y + r.height);
        path_.LineTo(r.x, r.y + r.height);
        Close(path_);
        break;
    }
    default:
        break;
    }
}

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
        gs.clipPath = IntersectPaths(user, rule(fillRule_), gs.clipPath, rule(gs.clipRule), 2);
        clipPending_ = false;
        path_.RemoveAll();
        return;
    }
    // Fills are never reported.
    if (!stroke) {
        path_.RemoveAll();
        return;
    }
    const Path user = FlattenPath(path_, &gs.ctm);
    path_.RemoveAll();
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
            outline.push_back({current.x, current.y, start.x, start.y});
        }
        current = {v.x, v.y};
    }
    // No segment leaves the box inverted, not empty: the empty outline is
    // still passed on (the receiver ignores it).
    if (maxX - minX == 0 || maxY - minY == 0)
        return;
    sink_->AddTrivialVG(outline, gs.strokeColor, gs.lineWidth);
}

} // namespace Zorvane::Vexel::PDF
