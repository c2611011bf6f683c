#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "folian/rendering/images/ImageHolders.h"
#include "folian/rendering/state/GraphicsState.h"
#include "folian/rendering/state/PathStorage.h"

namespace Zorvane::Folian::DAL::Rendering {

// The AGG objects behind the renderer (rendering/Raster.h); this header
// names none of them.
struct RasterState;
struct Rasterizer;

// The six targets, in their fixed order.
enum class TargetFormat : std::int32_t { GrayAlpha, Gray, RgbAlpha, Rgb, CmykAlpha, Cmyk };

// The page renderer: here its raster state and the pipelines that build
// outlines, clip them and keep the saved state.
class Renderer {
public:
    // The switches every painting operation receives.
    struct RenderOptions {
        std::uint8_t renderText = 1;
        std::uint8_t renderImages = 1;
        std::uint8_t renderForms = 1;
        std::uint8_t renderPaths = 1;
        // Clipping paths narrow the clip.
        std::uint8_t applyClipping = 1;
        std::uint8_t option5 = 0;
        double textThreshold = 2.0;
        std::uint8_t shadingOption = 1;
        std::uint8_t imageMaskOption = 1;
        // Thin strokes are widened to the minimum device width.
        std::uint8_t minStrokeWidth = 1;
        std::uint8_t textOption = 1;
        std::uint8_t imageOption = 1;
        std::uint8_t makeFontFromName = 0;
    };

    struct GraphicsState : PipelineState {};

    // What nested content (a form, a soft mask's group, a Type 3 glyph)
    // must not change for the content around it.
    struct SavedState {
        Renderer* owner = nullptr;
        double baseMatrix[6] = {1, 0, 0, 1, 0, 0};
        double textMatrix[6] = {1, 0, 0, 1, 0, 0};
        double textLineMatrix[6] = {1, 0, 0, 1, 0, 0};
        bool textObjectOpen = false;
        bool pathUnderConstruction = false;
        bool clipPending = false;
        std::uint64_t stackFloor = 0;
    };

    // The caller's pixel buffer (not owned) and what maps the page onto it.
    struct Target {
        std::uint8_t* pixels = nullptr;
        std::uint32_t width = 0, height = 0;
        // Bytes between rows; negative for a bottom-up buffer, 0 to compute.
        std::int32_t stride = 0;
        TargetFormat format = TargetFormat::Rgb;
        // Pixels per page unit, horizontally and vertically.
        double scaleX = 1, scaleY = 1;
    };

    // The raster objects over the target; the device clip box is the
    // target rectangle and the clip path that rectangle.
    explicit Renderer(const Target& target);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The stroke outline of `path` (user space) into `rasterizer` (non-zero
    // rule), or into the pattern mask when the stroke paint is a tiling
    // pattern.
    void SetupStroke(const RenderOptions& options, const PathStorage& path, Rasterizer& rasterizer);
    // The fill area of `path` under its rule, likewise.
    void FillWithPatternOrClip(const PathStorage& path, Rasterizer& rasterizer, bool nonZero);
    // Narrows the clip to its intersection with `path` (user space) under
    // its rule.
    void ApplyClipPath(const PathStorage& path, bool evenOdd);
    // The outline (device pixels) into the rasterizer, or into the pattern
    // mask with the range of cells that can show through it.
    template <class VertexSource>
    void AddPathOrPatternMask(VertexSource& outline, Rasterizer& rasterizer,
                              ADP::SwapablePtr<ADP::Stream_Pattern_Type1> pattern,
                              ADP::SwapablePtr<ADP::ColorSpace> colorSpace);

    // Saves what nested content must not change and starts it on a fresh
    // stack floor; the caller owns the record.
    std::unique_ptr<SavedState> SaveState();
    // "q": a copy of the current state as the new top of the stack.
    void PushGraphicsState();

    // The raster objects (rendering/Raster.h).
    RasterState& Raster() { return *raster_; }
    Rasterizer& StrokeRasterizer();
    Rasterizer& FillRasterizer();
    Rasterizer& ClipRasterizer();

    // The colour conversion cache: (components as given, recorded colour
    // space name) to the converted colour.
    using ColorKey = std::pair<std::vector<double>, std::string>;
    std::map<ColorKey, std::vector<double>> colorCache;

    Target target;
    double deviceClipBox[4] = {0, 0, 0, 0};
    GraphicsState state;
    std::list<GraphicsState> stack;
    std::uint64_t stackDepth = 0;
    std::uint64_t stackFloor = 0;

    PathStorage currentPath;
    PathStorage textClipPath;
    bool clipRuleEvenOdd = false;

    double baseMatrix[6] = {1, 0, 0, 1, 0, 0};
    double textMatrix[6] = {1, 0, 0, 1, 0, 0};
    double textLineMatrix[6] = {1, 0, 0, 1, 0, 0};
    bool pathUnderConstruction = false;
    bool clipPending = false;
    bool textObjectOpen = false;

    // First column, first row, last column, last row; empty when first >
    // last.
    double patternCellRange[4] = {0, 0, 0, 0};
    // The pixels the last pattern outline cleared and rendered into the
    // mask, x1, y1, x2, y2 inclusive; x1 > x2 when none.
    std::int32_t patternMaskRect[4] = {0, 0, -1, -1};
    bool insidePatternCell = false;

    // Pictures (rendering/images/DrawPictures.h): the picture's
    // parallelogram in `shape`, through the clip path unless none is
    // active or an uncoloured glyph runs, into `base` (a target's base
    // renderer), coloured by `generator` (rendering/images/SpanGenerators.h).
    template <class Base, class Allocator, class Generator>
    void DrawImageClipped(Rasterizer& shape, Base& base, Allocator& allocator, Generator& generator);
    template <class Base, class Allocator, class Generator>
    void DrawImageMaskClipped(Rasterizer& shape, Base& base, Allocator& allocator, Generator& generator);
    template <class Base, class Allocator, class Generator>
    void DrawGlyphClipped(Rasterizer& shape, Base& base, Allocator& allocator, Generator& generator);
    // Set while a Type 3 glyph whose description begins with "d1" runs.
    bool uncolouredGlyph = false;
    // Set while a tiling-pattern cell is painted: each image drawn there is
    // converted whole once into its holder, emptied when the pattern ends.
    bool wholeImage = false;
    ImageHolders imageHolders;

    // What the pipelines gave up on without failing, one text each.
    std::vector<std::string> warnings;

private:
    std::unique_ptr<RasterState> raster_;
};

} // namespace Zorvane::Folian::DAL::Rendering
