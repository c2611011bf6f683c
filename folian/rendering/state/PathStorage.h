#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Zorvane::Folian::DAL::Rendering {

// A vertex list of move-to, line-to and close commands, read as an AGG
// vertex source (its command values are AGG's). The renderer's current
// path is one, in user space; the clip path another, in device pixels.
// Copies share the vertices until one of them changes (a q copies the clip
// path, and 10^5 saved states of a large clip must not copy it each time).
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

    PathStorage() = default;
    PathStorage(const PathStorage& other) : vertices_(other.vertices_) {}
    PathStorage& operator=(const PathStorage& other)
    {
        vertices_ = other.vertices_;
        position_ = 0;
        return *this;
    }

    void remove_all()
    {
        if (vertices_.use_count() > 1)
            vertices_.reset();
        else if (vertices_)
            vertices_->clear();
        position_ = 0;
    }
    void move_to(double x, double y) { Mutable().push_back({x, y, MoveTo}); }
    void line_to(double x, double y) { Mutable().push_back({x, y, LineTo}); }
    // Closes the open polygon; nothing when the last vertex already ends one.
    void close_polygon()
    {
        const std::vector<Vertex>& v = Vertices();
        if (!v.empty() && (v.back().command == MoveTo || v.back().command == LineTo))
            Mutable().push_back({0, 0, EndPolyClose});
    }
    void add_vertex(double x, double y, unsigned command) { Mutable().push_back({x, y, command}); }
    // Room for n vertices before a path of known size is built (a tiling
    // cell's clip box of five, once a cell: one allocation, not four).
    void reserve(std::size_t n) { Mutable().reserve(n); }

    // Exchanges the vertices (a path rebuilt once a tiling cell keeps its
    // room: remove_all clears vertices held alone in place).
    void swap(PathStorage& other) noexcept
    {
        vertices_.swap(other.vertices_);
        std::swap(position_, other.position_);
    }

    void rewind(unsigned) const { position_ = 0; }
    unsigned vertex(double* x, double* y) const
    {
        const std::vector<Vertex>& all = Vertices();
        if (position_ >= all.size())
            return Stop;
        const Vertex& v = all[position_++];
        *x = v.x;
        *y = v.y;
        return v.command;
    }

    std::size_t total_vertices() const { return Vertices().size(); }
    const std::vector<Vertex>& Vertices() const { return vertices_ ? *vertices_ : Nothing(); }
    bool Empty() const { return Vertices().empty(); }

private:
    static const std::vector<Vertex>& Nothing()
    {
        static const std::vector<Vertex> none;
        return none;
    }
    std::vector<Vertex>& Mutable()
    {
        if (!vertices_)
            vertices_ = std::make_shared<std::vector<Vertex>>();
        else if (vertices_.use_count() > 1)
            vertices_ = std::make_shared<std::vector<Vertex>>(*vertices_);
        return *vertices_;
    }

    std::shared_ptr<std::vector<Vertex>> vertices_;
    mutable std::size_t position_ = 0;
};

} // namespace Zorvane::Folian::DAL::Rendering
