#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zorvane::Folian::DAL::Rendering {

// A vertex list of move-to, line-to and close commands, read as an AGG
// vertex source (its command values are AGG's). The renderer's current
// path is one, in user space; the clip path another, in device pixels.
class PathStorage {
public:
    enum Command : unsigned {
        Stop = 0,
        MoveTo = 1,
        LineTo = 2,
        EndPoly = 0x0F,
        CloseFlag = 0x40,
        EndPolyClose = EndPoly | CloseFlag,
    };
    struct Vertex {
        double x, y;
        unsigned command;
    };

    void remove_all()
    {
        vertices_.clear();
        position_ = 0;
    }
    void move_to(double x, double y) { vertices_.push_back({x, y, MoveTo}); }
    void line_to(double x, double y) { vertices_.push_back({x, y, LineTo}); }
    // Closes the open polygon; nothing when the last vertex already ends one.
    void close_polygon()
    {
        if (!vertices_.empty() && (vertices_.back().command == MoveTo || vertices_.back().command == LineTo))
            vertices_.push_back({0, 0, EndPolyClose});
    }
    void add_vertex(double x, double y, unsigned command) { vertices_.push_back({x, y, command}); }

    void rewind(unsigned) const { position_ = 0; }
    unsigned vertex(double* x, double* y) const
    {
        if (position_ >= vertices_.size())
            return Stop;
        const Vertex& v = vertices_[position_++];
        *x = v.x;
        *y = v.y;
        return v.command;
    }

    std::size_t total_vertices() const { return vertices_.size(); }
    const std::vector<Vertex>& Vertices() const { return vertices_; }
    bool Empty() const { return vertices_.empty(); }

private:
    std::vector<Vertex> vertices_;
    mutable std::size_t position_ = 0;
};

} // namespace Zorvane::Folian::DAL::Rendering
