/*
 * Appends curves and subpath ends to a path's vertex list and reads vertices back by index. A
 * curve's points share one command, so only their order tells controls from the end point.
 */
#include "vexel/core/geometry/Path.h"

namespace Zorvane::Vexel {

void Path::Curve3(double cx, double cy, double x, double y)
{
    vertices_.push_back({cx, cy, kCmdCurve3});
    vertices_.push_back({x, y, kCmdCurve3});
}

void Path::Curve4(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    vertices_.push_back({c1x, c1y, kCmdCurve4});
    vertices_.push_back({c2x, c2y, kCmdCurve4});
    vertices_.push_back({x, y, kCmdCurve4});
}

void Path::ClosePolygon()
{
    // A lone move-to also counts as open and gets closed.
    if (vertices_.empty() || !IsVertex(vertices_.back().command))
        return;
    vertices_.push_back({0, 0, kCmdEndPoly | kFlagClose});
}

unsigned Path::GetVertex(std::size_t index, double& x, double& y) const
{
    // Past the end, x and y keep the caller's values.
    if (index >= vertices_.size())
        return kCmdStop;
    x = vertices_[index].x;
    y = vertices_[index].y;
    return vertices_[index].command;
}

} // namespace Zorvane::Vexel
