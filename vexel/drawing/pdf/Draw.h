#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "folian/adp/core/Memory.h"
#include "folian/rendering/Renderer.h"
#include "vexel/core/geometry/Path.h"
#include "vexel/core/pdf/MCStack.h"
#include "vexel/drawing/base/Draw.h"
#include "vexel/drawing/base/VectorPaths.h"
#include "vexel/drawing/pdf/AnnotationReader.h"
#include "vexel/drawing/pdf/GraphicsState.h"
#include "vexel/tokens/token/Token.h"

namespace Zorvane::Folian::ADP {
class Dictionary_Font;
class Dictionary_Resource;
class Stream_XObject_Form;
class Stream_XObject_Image;
} // namespace Zorvane::Folian::ADP
namespace Zorvane::Folian::ADP::Content {
class Operator;
class Operator_TJ;
class Operator_gs;
class Operator_Do;
class Operator_BI_ID_EI;
} // namespace Zorvane::Folian::ADP::Content
namespace Zorvane::Folian::DAL {
class Core;
}

namespace Zorvane::Vexel {
class ProgressReporter;
}

namespace Zorvane::Vexel::PDF {

class Document;
class Font;
class Page;

using ResourcesHandle = Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Resource>;
using FormHandle = Folian::ADP::SwapablePtr<Folian::ADP::Stream_XObject_Form>;
using ImageHandle = Folian::ADP::SwapablePtr<Folian::ADP::Stream_XObject_Image>;

// An image's clip polygons with their holes spliced in: while a polygon's
// first point lies inside another (within the tolerance), it joins that one
// at their closest vertices. Each pair is tried once.
void SpliceHoles(std::vector<std::vector<PlanePoint>>& polygons, double tolerance);

// The drawer of one PDF page: walks the page's content operators with a
// graphics-state stack and the marked-content stack, puts every shown glyph
// into the character list and every painted path into shapes, vector
// lines and filled rectangles, and walks form XObjects as page content.
// Holds the document lock for each walk. Used by one thread at a time.
class Draw : public Vexel::Draw, public Folian::DAL::Rendering::Renderer::Monitor {
public:
    // A null document raises the base's "Vexel::wrongParam". Waits while
    // another thread holds the document.
    Draw(Document* document, std::shared_ptr<Page> page);
    ~Draw() override;

    // Modes 0 and 1 collect into the tokenizer; mode 2 rasters the page
    // into `out` through the renderer, with this drawer as its monitor. A
    // standard exception ends the page with the frame
    // "Vexel::PDF::Draw::DrawThePage" line 680, anything else with
    // "Vexel::unknown" line 684; the lock and the walk's state are
    // released either way.
    Bitmap& DrawThePage(Bitmap& out, int mode, const Options* options, std::shared_ptr<FontTrackers> fonts,
                        const ConversionSwitches* switches, const DrawPageFlags* flags,
                        Quelm::ProgressSink* sink) override;

    // One typed operator applied to the walk's state.
    void DispatchOperator(const Folian::ADP::Content::Operator& op);

    // The renderer's monitor in raster mode (Draw_Monitor.cpp): each
    // operator goes through the collecting walk's handlers, and the answer
    // says whether the renderer paints it too. Forms mirror the collecting
    // walk's entry and exit; an exit without an entry raises
    // "Vexel::inconsistency" (line 4945).
    bool OnOperator(const Folian::ADP::Content::Operator& op) override;
    void EnteringXObjectForm(const std::string& name) override;
    void ExitingXObjectForm(const std::string& name) override;

    // Resource lookups of the current resources; empty names and missing
    // resources give empty handles (a missing colour space DeviceGray).
    ColorSpaceHandle GetColorSpace(const std::string& name);
    std::shared_ptr<Font> GetFont(const std::string& name);
    FormHandle GetForm(const std::string& name);

    // What a walk leaves behind, for the engine and for tests.
    const std::shared_ptr<GraphicsState>& GetState() const { return state_; }
    const std::vector<std::shared_ptr<Font>>& GetFonts() const { return fonts_; }
    std::uint64_t GetOperatorCount() const { return operatorCount_; }
    // Operators the page's content parse left out.
    std::size_t GetDroppedOperators() const { return droppedOperators_; }
    // The fills and strokes of non-empty paths the last walk painted
    // (fill-and-stroke counts once each), forms included.
    std::uint64_t GetFillsPainted() const { return fillsPainted_; }
    std::uint64_t GetStrokesPainted() const { return strokesPainted_; }
    // Of those, the ones painted in a Pattern colour space, each with its
    // path's page-space box, in the order painted: the shapes leave them
    // out while shadings and tilings go to the renderer, and other tools
    // paint them as a clip and the pattern's cell or shading.
    struct PatternPaint {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool stroke = false;
    };
    const std::vector<PatternPaint>& GetPatternPaints() const { return patternPaints_; }
    // The bitmap tokens the drawer's walks made, and the first and last
    // drawing order among them (0 before the first).
    std::uint64_t GetBitmapTokens() const { return bitmapTokens_; }
    std::int32_t GetFirstBitmapOrder() const { return firstBitmapOrder_; }
    std::int32_t GetLastBitmapOrder() const { return lastBitmapTokenOrder_; }
    // Images of more than 10 x 10 samples left without a token because
    // nothing of them is visible or the text rendering mode hides them.
    std::uint64_t GetImagesPassedOver() const { return imagesPassedOver_; }
    std::uint64_t GetControlTokens() const { return controlTokens_; }

private:
    void Walk(Bitmap& out, int mode, const Options* options, const std::shared_ptr<FontTrackers>& fonts,
              const ConversionSwitches* switches, Quelm::ProgressSink* sink);
    void ResetWalk();
    void StartState();
    // The page's Link annotations with a URI into the tokenizer's link
    // areas, in page space (Draw_Widgets.cpp).
    void CollectLinkAreas();
    // The page's form widgets into control tokens (form conversion method
    // 1) or bitmap tokens of their appearance (method 2).
    void ConvertWidgets(Quelm::ProgressSink* sink);
    Bitmap RenderWidget(const WidgetEntries& entries, const TokenBox& rect, const ResourcesHandle& defaults,
                        int rotation, Quelm::ProgressSink* sink);

    // Dispatch (Draw_Dispatch.cpp): the count, the progress and the
    // switches' filters (false: the operator is left out), then the
    // handlers, whose answer the renderer's monitor passes on.
    bool CountAndFilter(const Folian::ADP::Content::Operator& op);
    bool HandleOperator(const Folian::ADP::Content::Operator& op);
    // The page into `out` (Draw_Monitor.cpp).
    void RasterPage(Bitmap& out, const Folian::ADP::Content::Operators& operators, Quelm::ProgressSink* sink);

    // Dispatch (Draw_Dispatch.cpp).
    void GetObjectNamedExtGState(const Folian::ADP::Content::Operator_gs& op);
    std::shared_ptr<Font> MakeFont(const Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Font>& dictionary);

    // Paths (Draw_Paths.cpp).
    void PathOperator(const Folian::ADP::Content::Operator& op);
    bool PaintOperator(std::int32_t type);
    bool PaintStroke();
    bool PaintFill();
    void ApplyClip();
    void PreparePath(std::uint32_t color, bool fill, bool filledBox, bool countPoints, bool collect);
    bool LiesOnUsedLine();
    void AddVGPicture(std::uint32_t stroke, std::uint32_t fill);
    // The horizontal and the vertical lines of the path, as asked.
    void AddLines(std::uint32_t bgr, bool clip, bool horizontal, bool vertical);
    void ClipBoundsQuad(PlanePoint quad[4]) const;
    VectorRecords Records();
    const UsedLine* UsedLineOfOrder() const;

    // Text (Draw_Text.cpp).
    bool DrawOperator_TJ(const Folian::ADP::Content::Operator_TJ& op);

    // Colour (Draw_Colour.cpp).
    void ColorOperator(const Folian::ADP::Content::Operator& op);
    bool ClipPathIsComplex() const;

    // Images (Draw_Images.cpp): the handlers answer whether the renderer
    // paints the operator too.
    bool DrawImageXObject(const Folian::ADP::Content::Operator_Do& op);
    bool DrawInlineImage(const Folian::ADP::Content::Operator_BI_ID_EI& op);
    bool SubFunc_DrawOperators_Do_and_BI(const Folian::ADP::Content::Operator& op, std::uint32_t width,
                                         std::uint32_t height, bool imageMask);
    Bitmap RenderImage(const Folian::ADP::Content::Operator& op, const ResourcesHandle& merged,
                       const double userBox[4], double resolution, double deviceWidth, double deviceHeight,
                       bool direct);
    void AddImageClipPoints(double left, double top, double width, double height, bool& hasClip,
                            std::int32_t& clipId);
    // The resources in force with those of the forms around, the inner
    // definition first.
    ResourcesHandle MergedResources() const;

    // Forms (Draw_Forms.cpp).
    bool DrawOperator_Do(const Folian::ADP::Content::Operator_Do& op);
    void DrawForm(const FormHandle& form);
    // A form's entry and exit, shared by the collecting walk and the
    // renderer's monitor: the marked content saved and restored, q and Q
    // around it, Q inside not popping below the entry, its resources.
    void EnterForm(const FormHandle& form);
    void LeaveForm(std::size_t savedBase);
    // The operators a form's walk dispatches, its forms' included (each
    // form counted once per walk, with the resources first seen).
    std::uint64_t FormCost(const FormHandle& form, const ResourcesHandle& inherited, std::uint32_t depth);

    Tokenizer& Tok() const;

    std::shared_ptr<Folian::DAL::Core> core_;
    std::unique_ptr<ProgressReporter> progress_;
    std::uint64_t progressCount_ = 0;
    // User space; curves flattened as they come.
    Path path_;
    int fillRule_ = 1;
    bool clipPending_ = false;
    std::uint64_t operatorCount_ = 0;
    std::int32_t drawingOrder_ = 0;
    std::int32_t lastBitmapOrder_ = -1;
    bool collectShapes_ = true;
    bool countBitmaps_ = true;
    ResourcesHandle resources_;
    std::vector<ResourcesHandle> resourcesStack_;
    // The formBaseDepth of the walk around each form the renderer entered.
    std::vector<std::size_t> formBases_;
    std::vector<std::shared_ptr<GraphicsState>> stateStack_;
    std::size_t formBaseDepth_ = 0;
    std::shared_ptr<GraphicsState> state_;
    MCStack markedContent_;
    PathMatrix textMatrix_;
    PathMatrix textLineMatrix_;
    std::shared_ptr<Font> defaultFont_;
    std::vector<std::shared_ptr<Font>> fonts_;
    Document* document_;
    std::shared_ptr<Page> page_;
    // The forms being walked, innermost last: none is entered twice.
    std::vector<const void*> formsInWalk_;
    std::unordered_map<const void*, std::uint64_t> formCosts_;
    std::size_t droppedOperators_ = 0;
    std::uint64_t fillsPainted_ = 0;
    std::uint64_t strokesPainted_ = 0;
    std::vector<PatternPaint> patternPaints_;
    bool rotated_ = false;
    std::uint64_t bitmapTokens_ = 0;
    std::uint64_t imagesPassedOver_ = 0;
    std::uint64_t controlTokens_ = 0;
    std::int32_t firstBitmapOrder_ = 0;
    std::int32_t lastBitmapTokenOrder_ = 0;
    // Per device family (gray, RGB, CMYK): its space and the last colours
    // converted in it, the oldest replaced first (Draw_Colour.cpp).
    struct Converted {
        std::vector<double> values;
        int model = 0;
        std::uint32_t argb = 0;
    };
    struct DeviceColour {
        static constexpr std::size_t kKept = 8;
        ColorSpaceHandle space;
        Converted kept[kKept];
        std::size_t count = 0;
        std::size_t next = 0;
    };
    DeviceColour deviceColours_[3];
};

// An empty bitmap in the colour model, the pixels of width x height page
// units at `scale` pixels a unit (rounded half away from zero); sized in 64
// bits, and drawn at a lower scale when it would pass Limits::bitmapBytes
// or the renderer's pixel limit.
Bitmap FittedBitmap(double scale, double width, double height, int model);

// The factories the engine core calls through its PageDrawers seam.
std::shared_ptr<Vexel::Draw> CreatePdfDraw(Document& document, const std::shared_ptr<Page>& page);

} // namespace Zorvane::Vexel::PDF
