#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Zorvane::Vexel {

// The six coefficients a b c d e f of an affine map in the PDF row-vector
// convention: (x, y) goes to (a x + c y + e, b x + d y + f).
struct PathMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    bool operator==(const PathMatrix&) const = default;
};

// A path as a list of vertices, each with Anti-Grain Geometry's command
// number, so that the geometry code hands it to AGG's converters as it is.
// A quadratic curve is two vertices of kCmdCurve3 (control, end), a cubic
// one three of kCmdCurve4 (two controls, end); a closed subpath ends in
// kCmdEndPoly | kFlagClose, a vertex without coordinates.
class Path {
public:
    static constexpr unsigned kCmdStop = 0;
    static constexpr unsigned kCmdMoveTo = 1;
    static constexpr unsigned kCmdLineTo = 2;
    static constexpr unsigned kCmdCurve3 = 3;
    static constexpr unsigned kCmdCurve4 = 4;
    static constexpr unsigned kCmdEndPoly = 0x0F;
    static constexpr unsigned kCmdMask = 0x0F;
    static constexpr unsigned kFlagCCW = 0x10;
    static constexpr unsigned kFlagCW = 0x20;
    static constexpr unsigned kFlagClose = 0x40;

    struct Vertex {
        double x = 0, y = 0;
        unsigned command = kCmdStop;

        bool operator==(const Vertex&) const = default;
    };

    static bool IsVertex(unsigned command) { return command >= kCmdMoveTo && command < kCmdEndPoly; }
    static bool IsMoveTo(unsigned command) { return command == kCmdMoveTo; }
    static bool IsLineTo(unsigned command) { return command == kCmdLineTo; }
    static bool IsEndPoly(unsigned command) { return (command & kCmdMask) == kCmdEndPoly; }

    void MoveTo(double x, double y) { vertices_.push_back({x, y, kCmdMoveTo}); }
    void LineTo(double x, double y) { vertices_.push_back({x, y, kCmdLineTo}); }
    void Curve3(double cx, double cy, double x, double y);
    void Curve4(double c1x, double c1y, double c2x, double c2y, double x, double y);
    // Closes the open subpath; nothing when the path is empty or the last
    // vertex already ends a subpath.
    void ClosePolygon();
    // Any vertex as it is, for the converters' output.
    void AddVertex(double x, double y, unsigned command) { vertices_.push_back({x, y, command}); }
    void RemoveAll() { vertices_.clear(); }
    void Reserve(std::size_t count) { vertices_.reserve(count); }

    bool IsEmpty() const { return vertices_.empty(); }
    std::size_t GetVertexCount() const { return vertices_.size(); }
    const std::vector<Vertex>& GetVertices() const { return vertices_; }
    // kCmdStop past the last vertex.
    unsigned GetVertex(std::size_t index, double& x, double& y) const;

    bool operator==(const Path&) const = default;

private:
    std::vector<Vertex> vertices_;
};

// A vertex's point as every reader of a path takes it: mapped by `matrix`
// (none: as it is), dropped (false) when a coordinate is not a number, and
// held to [-bound, bound].
inline bool MapVertex(const Path::Vertex& v, const PathMatrix* matrix, double bound, double& x, double& y)
{
    double px = v.x, py = v.y;
    if (matrix) {
        px = matrix->a * v.x + matrix->c * v.y + matrix->e;
        py = matrix->b * v.x + matrix->d * v.y + matrix->f;
    }
    if (std::isnan(px) || std::isnan(py))
        return false;
    x = std::clamp(px, -bound, bound);
    y = std::clamp(py, -bound, bound);
    return true;
}

} // namespace Zorvane::Vexel
