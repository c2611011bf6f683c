#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/adp/graphics/Dictionary_SoftMask.h"
#include "folian/adp/graphics/Function.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/rendering/images/ImageHolders.h"
#include "folian/rendering/state/GraphicsState.h"
#include "folian/rendering/state/PathStorage.h"

namespace Zorvane::Quelm {
class ProgressSink;
}
namespace Zorvane::Folian::ADP::Content {
class Operator;
class Operators;
class Operator_BI_ID_EI;
} // namespace Zorvane::Folian::ADP::Content
namespace Zorvane::Folian::DAL {
class Core;
}

namespace Zorvane::Folian::DAL::Rendering {

class FontEngine;
struct FontEngineBitmap;

// The AGG objects behind the renderer (rendering/Raster.h); this header
// names none of them.
struct RasterState;
struct Rasterizer;
struct CellStamps;
struct CellPaints;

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

    // The whole graphics state: the pipelines' fields and the rest. A copy
    // shares the handles, the clip path and the dash array.
    struct GraphicsState : PipelineState {
        // In the target's colour model, 0 to 1.
        std::vector<double> strokeColor, fillColor;
        double charSpacing = 0, wordSpacing = 0, horizontalScaling = 1, leading = 0;
        ADP::SwapablePtr<ADP::Dictionary_Font> font;
        double fontSize = 0;
        std::int32_t textRenderMode = 0;
        double textRise = 0;
        std::int32_t blendMode = 1;
        ADP::SwapablePtr<ADP::Dictionary_SoftMask> softMask;
        // The mask the SMask dictionary rendered to: one byte a target
        // pixel, rows as the target's (row i covers target row i); empty
        // without a mask. Copies share it.
        std::shared_ptr<const std::vector<std::uint8_t>> softMaskBytes;
        std::uint32_t softMaskWidth = 0, softMaskHeight = 0;
        double strokeAlpha = 1, fillAlpha = 1;
        bool alphaIsShape = false;
        ADP::SwapablePtr<ADP::Function> blackGeneration, undercolorRemoval;
    };

    // What the caller is told of the walk: OnOperator before each operator
    // it may see (false: paint nothing for it, state still changes), and
    // each form entered and left by name.
    class Monitor {
    public:
        virtual bool OnOperator(const ADP::Content::Operator& op) = 0;
        virtual void EnteringXObjectForm(const std::string& name) = 0;
        virtual void ExitingXObjectForm(const std::string& name) = 0;
        virtual ~Monitor() = default;
    };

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

    // ---- The renderer core: the validating constructor, Render and the
    // operator handlers (core/, state/, paths/, color/, text/, patterns/,
    // xobjects/).

    // Over the caller's buffer (not owned): validates, clears it to the
    // paper colour (alpha bytes 0) and builds the raster objects. The
    // colour format is the library's code (1 to 6); paper is empty (white)
    // or one value in 0..1 per component; a stride of 0 is -width x bytes
    // per pixel, a negative one puts the top of the page first in memory.
    // Raises "Folian::ERR_WRONG_PARAM" for a null target, a bad paper, a
    // short stride or an empty page box, "Folian::ERR_INCONSISTENCY" for
    // an unknown format and "Folian::ERR_NOT_ENOUGH_RESOURCES" for more
    // than Limits::renderPixels pixels.
    Renderer(std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::int32_t colorFormat,
             std::vector<double> paper, bool alpha, std::int32_t stride, const double pageBox[4]);

    // Draws the operators over the area (in user space, narrowed to the
    // page box) at the rotation (0, 90, 180, 270) and rounding (1 shrink,
    // 2 grow, 3 nearest, else fractional). What was painted before a
    // failure stays; the saved states are gone either way.
    void Render(std::shared_ptr<Core> document, double area[4], const std::int16_t* rotation, int rounding,
                const ADP::Content::Operators& operators, ADP::SwapablePtr<ADP::Dictionary_Resource> resources,
                const RenderOptions* options, Monitor* monitor, Quelm::ProgressSink* progress);

    // The loop over one operator list; forms, cells and glyph procedures
    // call it again with their own lists and resources.
    void ProcessOperators(const RenderOptions& options, Core& document,
                          const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                          const ADP::Content::Operators& operators, Monitor* monitor, Quelm::ProgressSink* progress);

    // Undoes a SaveState (nothing for null) and frees the record.
    void RestoreState(std::unique_ptr<SavedState> saved);
    // "Q": pops down to the floor at most.
    void ProcessOperator_Q();

    // Painting of the current path (paths/PathPainting.cpp).
    void StrokePath(const RenderOptions& options, Core& document,
                    const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources);
    void FillPath(const RenderOptions& options, Core& document,
                  const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, bool nonZero);
    void StrokeAndFillPath(const RenderOptions& options, Core& document,
                           const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, bool nonZero);

    // The colour of one side from components and a pattern name
    // (color/ColorOperators.cpp).
    void ProcessOperator_SC_Common(Core& document, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                                   const std::vector<double>& components, const std::string& patternName);
    void ProcessOperator_sc_Common(Core& document, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                                   const std::vector<double>& components, const std::string& patternName);

    // Paints the pattern's cells through the pattern mask over the area the
    // pipelines recorded (patterns/DrawPatternType1.cpp).
    void DrawPatternType1(const RenderOptions& options, Core& document,
                          const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                          ADP::SwapablePtr<ADP::Stream_Pattern_Type1> pattern,
                          ADP::SwapablePtr<ADP::ColorSpace> colorSpace);

    // Shadings (shadings/): one shading over the area's coverage (the clip
    // for "sh", with the resources' default spaces; a path's outline for a
    // pattern), a shading pattern under its matrix, and fill-then-stroke
    // with a Pattern side.
    void DrawShading(const RenderOptions& options, Core& document,
                     const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, bool forOperator,
                     ADP::SwapablePtr<ADP::Shading> shading, Rasterizer& area);
    void FillShadingPattern(const RenderOptions& options, Core& document,
                            ADP::SwapablePtr<ADP::Dictionary_Pattern_Type2> pattern, Rasterizer& area);
    void FillAndStroke(const RenderOptions& options, Core& document,
                       const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, bool nonZero);
    void ProcessOperator_sh(const RenderOptions& options, Core& document,
                            const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                            const ADP::SwapablePtr<ADP::Shading>& shading);

    // The library's colour format code and the target's colour model (20,
    // 30, 40) and alpha.
    std::int32_t colorFormat = 3;
    std::int32_t colorModel = 30;
    bool alpha = false;
    double pageBox[4] = {0, 0, 1, 1};
    double scaleX = 1, scaleY = 1, deviceScale = 1;
    // The solid renderers' colours (0..1, the model's count) with alpha 1.
    std::vector<double> solidStroke, solidFill;
    // The recorded names the current spaces were selected under.
    std::string strokeColorSpaceName, fillColorSpaceName;
    // The colour of the current uncoloured tiling pattern.
    std::vector<double> uncoloredPatternColor;
    bool uncoloredPatternCell = false;
    // Set while a Type 3 glyph whose description begins with "d1" runs: its
    // colour operators and images are ignored, and the image masks and
    // glyphs it draws go to the target without the clip.
    bool ignoreColorOperators = false;
    // Forms, pattern cells, soft-mask groups and Type 3 glyphs open now,
    // and the objects among them (a record met inside itself fails).
    std::uint32_t nestingDepth = 0, type3Depth = 0;
    std::vector<const void*> drawing;
    // Operators dispatched by this Render, forms and cells included.
    std::uint64_t operatorsRun = 0;
    // q operators past Limits::graphicsStateNesting, ignored with their Q.
    std::uint64_t ignoredPushes = 0;

    // ---- Transparency (transparency/Transparency.cpp).
    // Renders the graphics state's SMask dictionary into its soft mask.
    void LoadSoftMask(const RenderOptions& options, Core& document,
                      const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources);
    // Composites a group's buffer (the target's size, the group's colour
    // format with alpha, rows as the target's) onto the current target with
    // the state's ca, soft mask and blend mode; Normal when the enclosing
    // group knocks out.
    void DrawTransparentForm(Core& document, std::int32_t groupFormat, const std::uint8_t* group,
                             const std::vector<std::uint8_t>* softMask, bool knockoutGroup);
    // The knockout flag of the group being drawn.
    bool knockout = false;
    // The target's colour bytes where nothing is painted.
    std::uint8_t paper[4] = {255, 255, 255, 255};
    // Group and soft-mask buffers alive now (Limits::renderBufferBytes).
    std::uint64_t transparencyBytes = 0;
    // ---- end of the renderer core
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
    // The same with `old` as the clip before it; the clip path is rebuilt
    // in its own room when it holds that alone. `old` is not the clip path.
    void NarrowClip(const PathStorage& old, const PathStorage& path, bool evenOdd);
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
    // While a pattern's cells are painted: their outlines and spans, for
    // cells that repeat one moved by whole pixels (patterns/CellStamps.h).
    CellStamps* cellStamps = nullptr;
    // While the cells of a pattern whose content is the same in every
    // cell are painted: the first cell's paints, which the cells after it
    // repeat (patterns/CellPaints.h).
    CellPaints* cellPaints = nullptr;
    // The stamps' trial by pattern and device lattice (matrix and steps),
    // carried from one draw of a pattern to the next: the phases of a
    // lattice repeat or not wherever the areas lie.
    struct StampTrial {
        const void* pattern;
        double lattice[8];
        std::size_t seen, matched;
    };
    std::vector<StampTrial> stampTrials;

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
    // Set while a tiling-pattern cell is painted: each image drawn there is
    // converted whole once into its holder, emptied when the pattern ends.
    bool wholeImage = false;
    ImageHolders imageHolders;

    // What the pipelines gave up on without failing, one text each.
    std::vector<std::string> warnings;

private:
    // The core's handlers, by operator family.
    struct Walk;
    void Dispatch(Walk& walk, const ADP::Content::Operator& op, bool suppress);
    bool StateOperator(Walk& walk, const ADP::Content::Operator& op);
    bool PathOperator(Walk& walk, const ADP::Content::Operator& op, bool suppress);
    // The painting operator `type` (S to n) on the current path.
    void PaintPath(Walk& walk, std::int32_t type);
    bool ColorOperator(Walk& walk, const ADP::Content::Operator& op);
    bool TextOperator(Walk& walk, const ADP::Content::Operator& op, bool suppress);
    void PopState();
    void ProcessOperator_gs(const RenderOptions& options, Core& document,
                            const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, const std::string& name);
    void ProcessOperator_Tf(Core& document, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                            const std::string& name, double size, bool makeFontFromName);
    void ProcessOperator_Do(Walk& walk, const std::string& name, bool suppress);
    // A form's content under its matrix and BBox, the monitor told; the
    // caller saved the state.
    void RunForm(Walk& walk, const std::string& name, const ADP::Stream_XObject_Form& form,
                 const ADP::Content::Operators& operators);
    // A transparency group form, through its own buffer.
    void DrawGroupForm(Walk& walk, const std::string& name, const ADP::Stream_XObject_Form& form,
                       const ADP::Content::Operators& operators);
    // Draws the next painting into `pixels` (the target's size, rows as the
    // target's) in the colour format with or without alpha until the
    // returned binding is restored.
    struct Binding;
    std::unique_ptr<Binding> BindOffscreen(Core& document, std::uint8_t* pixels, std::int32_t format, bool withAlpha);
    void RestoreBinding(std::unique_ptr<Binding> saved);
    // Runs `content` on a saved state drawing into `pixels` as above, opaque,
    // Normal and unmasked; everything is put back on the way out.
    void DrawOffscreen(Core& document, std::uint8_t* pixels, std::int32_t format, bool withAlpha,
                       const std::function<void()>& content);
    // Images (images/DrawImage.cpp).
    void ProcessOperator_BI_ID_EI(Walk& walk, const ADP::Content::Operator_BI_ID_EI& op, bool suppress);
    void DrawImageXObject(Walk& walk, const ADP::SwapablePtr<ADP::Stream_XObject_Image>& image);
    // A 1-bit stencil, rows of whole bytes, top first, in the fill colour.
    void DrawImageMask(Walk& walk, std::uint32_t width, std::uint32_t height, const std::uint8_t* data,
                       std::size_t size, const std::vector<double>& decode, const void* identity);
    void ProcessOperator_TJ(Walk& walk, const ADP::Content::Operator& op, bool skip);
    // Blends a glyph's coverage bitmap in the colour (components of the
    // target's model, 0 to 1, truncated to bytes) into the target through
    // the clip, the bitmap's pixels mapped by [1 0 0 -1 left top] x matrix
    // x CTM and sampled nearest (text/DrawGlyph.cpp).
    void DrawGlyph(const FontEngineBitmap& bitmap, const double* matrix, const std::vector<double>& color);
    void SelectColorSpace(Core& document, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                          const std::string& name, bool stroke);
    void SetDeviceColor(Core& document, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                        std::int32_t family, const std::vector<double>& components, bool stroke);
    void SetColor(Core& document, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                  const std::vector<double>& components, const std::string& patternName, bool stroke);
    void PaintSolid(Rasterizer& rasterizer, const std::vector<double>& color, double alpha);
    void PaintArea(const RenderOptions& options, Core& document,
                   const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, Rasterizer& rasterizer, bool stroke);
    void ApplyPendingClip(const RenderOptions& options);
    void EmptyGlyphCache();
    void ResetState();

    std::unique_ptr<RasterState> raster_;
    std::unique_ptr<FontEngine> fontEngine_;
};

} // namespace Zorvane::Folian::DAL::Rendering
