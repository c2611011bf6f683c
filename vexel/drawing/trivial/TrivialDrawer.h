#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folian/adp/core/Memory.h"
#include "vexel/core/drawing/TrivialDrawer.h"
#include "vexel/core/geometry/Path.h"
#include "vexel/drawing/pdf/FormWalk.h"

namespace Zorvane::Folian::ADP {
class ColorSpace;
class Dictionary_Resource;
class Stream_XObject_Form;
} // namespace Zorvane::Folian::ADP
namespace Zorvane::Folian::ADP::Content {
class Operator;
class Operator_TJ;
class Operator_gs;
class Operator_Do;
} // namespace Zorvane::Folian::ADP::Content
namespace Zorvane::Folian::DAL {
class Core;
}
namespace Zorvane::Folian::DAL::Helpers {
class BasicFont;
}

namespace Zorvane::Vexel {
class ProgressReporter;
}

namespace Zorvane::Vexel::PDF {

class Document;
class Page;

// The simplified drawer's graphics state: copied member-wise by q (the
// clip deeply, the handles and the font shared). Colours are 0xAARRGGBB
// in RGB with full alpha.
struct TrivialGraphicsState {
    using ColorSpaceHandle = Folian::ADP::SwapablePtr<Folian::ADP::ColorSpace>;

    std::shared_ptr<Folian::DAL::Core> core;
    // User space to the page's original space.
    PathMatrix ctm;
    // In the page's original space, read under clipRule (1 nonzero).
    Path clipPath;
    int clipRule = 0;
    ColorSpaceHandle strokeColorSpace;
    ColorSpaceHandle fillColorSpace;
    std::uint32_t strokeColor = 0xFF000000u;
    std::uint32_t fillColor = 0xFF000000u;
    double charSpacing = 0;
    double wordSpacing = 0;
    double horizontalScaling = 1.0;
    double leading = 0;
    std::shared_ptr<Folian::DAL::Helpers::BasicFont> font;
    double fontSize = 0;
    double rise = 0;
    double lineWidth = 1.0;
    double strokeAlpha = 1.0;
    double fillAlpha = 1.0;
};

// The simplified drawer of a PDF page: one walk of the page's content,
// forms included, that reports each text-showing operator's glyphs and
// each stroked path's outline (cut to the clip) to the sink. No tokens, no
// marked content, no images. Holds the document lock for the walk.
class TrivialDrawer : public Vexel::TrivialDrawer {
public:
    // The base's checks (Vexel::TrivialDrawer).
    TrivialDrawer(Document* document, std::shared_ptr<Page> page, bool text, bool vg, Sink* sink);
    ~TrivialDrawer() override;

    // Errors of the sink, the object layer and the font and colour services
    // pass unchanged; a standard exception becomes the frame
    // "Vexel::PDF::TrivialDrawer::Draw" line 113, anything else
    // "Vexel::unknown" line 117. The lock is released on every exit.
    void Draw(Quelm::ProgressSink* progress) override;

    void DispatchOperator(const Folian::ADP::Content::Operator& op);

    // The operators the last walk dispatched at page level.
    std::uint64_t GetOperatorCount() const { return operatorCount_; }

private:
    using ResourcesHandle = Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Resource>;
    using FormHandle = Folian::ADP::SwapablePtr<Folian::ADP::Stream_XObject_Form>;

    void Walk(Quelm::ProgressSink* progress);
    void Reset();
    void StartState();

    // State and colour (TrivialDrawer.cpp).
    void GetObjectNamedExtGState(const Folian::ADP::Content::Operator_gs& op);
    TrivialGraphicsState::ColorSpaceHandle GetColorSpace(const std::string& name);
    void ColorOperator(const Folian::ADP::Content::Operator& op);
    std::uint32_t Packed(const TrivialGraphicsState::ColorSpaceHandle& space, std::vector<double> values,
                         double alpha) const;
    void DrawOperator_Do(const Folian::ADP::Content::Operator_Do& op);
    void DrawForm(const FormHandle& form);

    // Paths (TrivialDrawer_Paths.cpp).
    void PathOperator(const Folian::ADP::Content::Operator& op);
    void PaintOperator(std::int32_t type);
    void PaintPath(bool stroke, bool fill);

    // Text (TrivialDrawer_Text.cpp).
    std::shared_ptr<Folian::DAL::Helpers::BasicFont> GetFont(const std::string& name);
    void DrawOperator_TJ(const Folian::ADP::Content::Operator_TJ& op);

    std::shared_ptr<Folian::DAL::Core> core_;
    std::unique_ptr<ProgressReporter> reporter_;
    std::uint64_t operatorCount_ = 0;
    ResourcesHandle resources_;
    std::vector<ResourcesHandle> resourceStack_;
    std::vector<std::shared_ptr<TrivialGraphicsState>> stateStack_;
    std::size_t formBaseDepth_ = 0;
    std::shared_ptr<TrivialGraphicsState> state_;
    Path path_;
    int fillRule_ = 1;
    bool clipPending_ = false;
    PathMatrix textMatrix_;
    PathMatrix textLineMatrix_;
    Document* pdfDocument_;
    std::shared_ptr<Page> pdfPage_;
    // The forms being walked, innermost last: none is entered twice, and
    // the nesting keeps within Limits::formNesting.
    std::vector<const void*> formsInWalk_;
    std::uint64_t walkOperators_ = 0;
    FormCosts formCosts_;
    // The last font's box and space width, and buffers kept between runs.
    std::shared_ptr<Folian::DAL::Helpers::BasicFont> metricsFont_;
    double boxBottom_ = 0, boxTop_ = 1, spaceWidth_ = 0;
    Quelm::WString text_;
    std::vector<TrivialGlyph> glyphs_;
};

std::shared_ptr<Vexel::TrivialDrawer> CreatePdfTrivialDrawer(Document& document, const std::shared_ptr<Page>& page,
                                                             bool text, bool vg, Vexel::TrivialDrawer::Sink* sink);

} // namespace Zorvane::Vexel::PDF
