#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "folian/rendering/Renderer.h"

namespace Zorvane::Folian::DAL::Rendering {

// A tiling cell's content kept as the paints it made. Every cell starts
// from the same state but for its matrix and its clip, and content made
// only of path, line-style, device-colour and q/Q operators reads neither
// before it paints: the paths, styles and colours it paints with are the
// same in every cell. The first cell runs the content and records them;
// later cells hand the same paints to the painting operators under their
// own matrix and clip, which then outline, cut and paint as they would
// have for the content.
struct CellPaints {
    struct Paint {
        std::int32_t type;
        PathStorage path;
        Renderer::GraphicsState state;
        std::vector<double> stroke, fill;
    };

    // Past this many paints a cell is not recorded (each keeps a state).
    static constexpr std::size_t kMaxPaints = 1024;
    static constexpr std::size_t kMaxStrokes = 64;

    // A painting operator of the cell being recorded, before it paints.
    void Record(std::int32_t type, const PathStorage& path, const Renderer::GraphicsState& state,
                const std::vector<double>& stroke, const std::vector<double>& fill)
    {
        if (paints.size() >= kMaxPaints) {
            overflow = true;
            return;
        }
        paints.push_back({type, path, state, stroke, fill});
    }

    // Stroke outlines in user space by the path storage they outline:
    // AGG's stroker gives the same outline for the same vertices, width and
    // line style, and each repainted cell strokes the recorded paths again.
    // An entry holds the storage, which stays as it is while it is shared,
    // so its address stands for its vertices.
    struct Stroke {
        PathStorage path;
        double width, miterLimit;
        std::int32_t cap, join;
        PathStorage outline;
    };
    const PathStorage* FindStroke(const PathStorage& path, double width, const PipelineState& style) const
    {
        for (const Stroke& k : strokes)
            if (&k.path.Vertices() == &path.Vertices() && k.width == width && k.cap == style.lineCap &&
                k.join == style.lineJoin && k.miterLimit == style.miterLimit)
                return &k.outline;
        return nullptr;
    }
    // The outline kept, or `outline` itself once the entries are full.
    const PathStorage* KeepStroke(const PathStorage& path, double width, const PipelineState& style,
                                  const PathStorage& outline)
    {
        if (strokes.size() >= kMaxStrokes)
            return &outline;
        strokes.push_back({path, width, style.miterLimit, style.lineCap, style.lineJoin, outline});
        return &strokes.back().outline;
    }

    // Set while the first cell runs its content.
    bool recording = false;
    std::vector<Paint> paints;
    std::vector<Stroke> strokes;
    bool overflow = false;
    // What the content left behind it.
    Renderer::GraphicsState end;
    std::vector<double> endStroke, endFill;
    std::string endStrokeName, endFillName;
    PathStorage endPath;
};

} // namespace Zorvane::Folian::DAL::Rendering
