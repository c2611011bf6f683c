#pragma once

#include <cmath>
#include <initializer_list>
#include <vector>

#include "vexel/drawing/base/VectorPaths.h"

// Flattened paths for the path entry points' tests.
namespace Zorvane::Vexel::Testing {

struct FlatPath {
    std::vector<PlanePoint> points;
    std::vector<int> types;

    // One subpath; closed marks its last point.
    FlatPath& Ring(std::initializer_list<PlanePoint> ring, bool closed = true)
    {
        bool first = true;
        for (const PlanePoint& p : ring) {
            points.push_back(p);
            types.push_back(first ? kPointFirst : kPointNext);
            first = false;
        }
        if (closed)
            types.back() = kPointCloses;
        return *this;
    }
    FlatPath& Square(double x, double y, double side)
    {
        return Ring({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
    }
};

// A rectangular clip path in page space.
inline Path RectClip(double x0, double y0, double x1, double y1)
{
    Path clip;
    clip.MoveTo(x0, y0);
    clip.LineTo(x1, y0);
    clip.LineTo(x1, y1);
    clip.LineTo(x0, y1);
    clip.ClosePolygon();
    return clip;
}

// The input for AddPath with the box the page drawer would give it.
inline PathInput InputFor(const FlatPath& path, const Path& clip, bool fill, double width = 1.0)
{
    PathInput in;
    in.points = &path.points;
    in.types = &path.types;
    in.count = path.points.size();
    in.clip = &clip;
    double minX = path.points[0].x, maxX = minX, minY = path.points[0].y, maxY = minY;
    for (const PlanePoint& p : path.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    in.maxX = static_cast<std::int32_t>(maxX + 3 + width);
    in.maxY = static_cast<std::int32_t>(maxY + 3 + width);
    in.minX = static_cast<std::int32_t>(minX - 3 - width);
    in.minY = static_cast<std::int32_t>(minY - 3 - width);
    in.width = width;
    in.order = 7;
    in.fill = fill;
    return in;
}

// The store's shapes in the order they were made.
inline std::vector<Shape> Made(const VectorStore& store)
{
    return std::vector<Shape>(store.shapes.rbegin(), store.shapes.rend());
}

// Polygon headers in the order they were made.
inline std::vector<Shape> Headers(const VectorStore& store)
{
    std::vector<Shape> out;
    for (const Shape& s : Made(store))
        if (s.kind == kShapePolygonHeader)
            out.push_back(s);
    return out;
}

} // namespace Zorvane::Vexel::Testing
