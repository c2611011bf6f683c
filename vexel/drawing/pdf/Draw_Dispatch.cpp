/*
 * Draws one page by running its content operators against a current graphics state, gathering
 * results in the tokenizer and its statistics. DrawThePage takes the document's lock and calls
 * Walk, which prepares tokenizer, resources and first state, then sends the operators through
 * DispatchOperator, or to RasterPage in raster mode. The handlers share state_, stateStack_, path_
 * and resources_, so ResetWalk and StartState must come before the first operator. When the text
 * proves to be turned, Walk rotates the page and goes round once more.
 */
#include <algorithm>
#include <cmath>
#include <exception>

#include "folian/adp/content/ColorOperators.h"
#include "folian/adp/content/ContentOperator.h"
#include "folian/adp/content/GraphicsStateOperators.h"
#include "folian/adp/content/ImageOperators.h"
#include "folian/adp/content/MarkedContentOperators.h"
#include "folian/adp/content/TextOperators.h"
#include "folian/adp/graphics/Dictionary_GraphicsStateParameter.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/dal/document/Content.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/fonts/cache/Fonts.h"
#include "quelm/Errors.h"
#include "quelm/Limits.h"
#include "quelm/Numbers.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "vexel/drawing/base/PageCharList.h"
#include "vexel/drawing/base/ProgressReporter.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/drawing/pdf/Font.h"
#include "vexel/drawing/pdf/SharedOperators.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;

namespace {

PathMatrix ToMatrix(const Folian::ADP::Matrix& m) { return PathMatrix{m.a, m.b, m.c, m.d, m.e, m.f}; }

// CountAndFilter drops these together when text is not wanted, so the text state does not move on
// either. The gs operator is not among them, and a font it sets is still taken.
bool IsTextOperator(std::int32_t type)
{
    switch (type) {
    case Content::kBT:
    case Content::kET:
    case Content::kTc:
    case Content::kTw:
    case Content::kTz:
    case Content::kTL:
    case Content::kTf:
    case Content::kTr:
    case Content::kTs:
    case Content::kTd:
    case Content::kTm:
    case Content::kT_star:
    case Content::kTJ:
    case Content::kd0:
    case Content::kd1:
        return true;
    default:
        return false;
    }
}

// The operators that end a path, n included. Shadings, XObjects and inline images are not listed
// and so pass the filter.
bool IsPaintingOperator(std::int32_t type)
{
    switch (type) {
    case Content::kS:
    case Content::ks:
    case Content::kf:
    case Content::kf_star:
    case Content::kB:
    case Content::kB_star:
    case Content::kb:
    case Content::kb_star:
    case Content::kn:
        return true;
    default:
        return false;
    }
}

} // namespace

// The base is initialised first, so it receives page before page_ moves it away.
Draw::Draw(Document* document, std::shared_ptr<Page> page)
    : Vexel::Draw(document, page), core_(document ? document->GetCore() : nullptr), document_(document),
      page_(std::move(page))
{
    // Waits while another thread draws the document.
    const SharedRecursiveLock lock(core_);
}

Draw::~Draw() = default;

// Needs a tokenizer to be set already; Walk sees to that before anything else asks for it.
Tokenizer& Draw::Tok() const { return *FindTokenizer(); }

std::shared_ptr<Vexel::Draw> CreatePdfDraw(Document& document, const std::shared_ptr<Page>& page)
{
    return std::make_shared<Draw>(&document, page);
}

// Clears what one walk leaves behind. It runs before each round and again when the call ends, also
// after an exception inside a form, when the stacks are still filled. The fonts stay, so a second
// round finds those the first one made.
void Draw::ResetWalk()
{
    stateStack_.clear();
    formBaseDepth_ = 0;
    markedContent_.Clear();
    path_.RemoveAll();
    clipPending_ = false;
    lastBitmapOrder_ = -1;
    resourcesStack_.clear();
    formBases_.clear();
    formsInWalk_.clear();
    formCosts_.clear();
}

// Builds the first graphics state, with the page box as its clip. The tokenizer must exist, since
// the colour model and the rotation switch come from it.
void Draw::StartState()
{
    Tokenizer& tokenizer = Tok();
    const bool pageSwitch = tokenizer.GetSwitches().IsSet(ConversionSwitches::kPageRotation);
    state_ = std::make_shared<GraphicsState>(core_, page_,
                                             static_cast<int>(tokenizer.GetOptions().GetOutputColorModelSpace()),
                                             pageSwitch);
    const Quelm::Box<Space> box = page_->GetBox(pageSwitch);
    state_->clipPath.MoveTo(box.x1, box.y1);
    state_->clipPath.LineTo(box.x2, box.y1);
    state_->clipPath.LineTo(box.x2, box.y2);
    state_->clipPath.LineTo(box.x1, box.y2);
    state_->clipPath.ClosePolygon();
    // The same value that W sets; W* uses 0.
    state_->clipFillRule = 1;
}

// Each round is one full pass over the page. There are at most two, because only a rotation starts
// another and rotated_ allows one rotation a call.
void Draw::Walk(Bitmap& out, int mode, const Options* options, const std::shared_ptr<FontTrackers>& fonts,
                const ConversionSwitches* switches, Quelm::ProgressSink* sink)
{
    for (;;) {
        ResetWalk();
        // A tokenizer set earlier is kept together with its options and switches; the ones passed
        // in are then not used here.
        if (!FindTokenizer())
            SetTokenizer(std::make_shared<Tokenizer>(0, page_, *options, fonts, *switches));
        Tokenizer& tokenizer = Tok();
        // A page without resources (none inherited either) draws with none.
        try {
            resources_ = page_->GetResourcesADP();
        } catch (const Quelm::Errors& e) {
            // Only a structure error as the last one means a page without resources; other errors
            // go on to the caller.
            if (!e.IsLast(pdfStructure))
                throw;
            resources_ = {};
        }
        StartState();
        // Read before the walk, and used after it to tell whether the directions counted are those
        // of this round.
        const bool complete = tokenizer.IsTokenizationComplete();
        if (!complete)
            NewCharList();
        PageStatistics& stats = tokenizer.statistics;
        // Paths and images are collected only while their counts are still zero, so drawing the
        // page again does not count them twice.
        collectShapes_ = stats.pathPoints == 0;
        countBitmaps_ = stats.images == 0;
        if (!complete) {
            // The direction counts must start from zero, or what an unfinished walk left would
            // weigh in the rotation below.
            stats.upright = stats.rotated90 = stats.rotated180 = stats.rotated270 = stats.nonUpright = 0;
            stats.graphicsMinX = stats.graphicsMaxX = stats.graphicsMinY = stats.graphicsMaxY = -1;
            tokenizer.backgroundRegions.clear();
        }
        if (mode == kDrawModeCollect && tokenizer.GetOptions().GetProcessAnnots() && tokenizer.linkAreas.empty())
            CollectLinkAreas();
        {
            // This block bounds the guard's life to the walk itself. The content is declared after
            // the guard and is therefore let go before it.
            const Folian::DAL::Core::AutoContentRelease guard(core_);
            const auto content = core_->GetContent(page_->GetPageADP());
            droppedOperators_ = content->parseReport.passedOver;
            operatorCount_ = 0;
            fillsPainted_ = strokesPainted_ = 0;
            patternPaints_.clear();
            drawingOrder_ = 0;
            progressCount_ = 0;
            progress_ = std::make_unique<ProgressReporter>(sink, content->operators.size(),
                                                           mode == kDrawModeRaster ? 3 : 4);
            if (mode == kDrawModeRaster) {
                RasterPage(out, content->operators, sink);
            } else {
                for (const auto& op : content->operators)
                    DispatchOperator(*op);
            }
            // CountAndFilter reports the operators already done, so with ten of them its last
            // report is 9; this one brings it to 10.
            progress_->SetProgress(static_cast<std::int64_t>(content->operators.size()));
        }
        collectShapes_ = false;

        const bool pageSwitch = tokenizer.GetSwitches().IsSet(ConversionSwitches::kPageRotation);
        const double threshold = tokenizer.GetOptions().GetPageAutoRotationThreshold();
        const bool pageFree = !pageSwitch || page_->PageGroupDataIsEmpty();
        // A page is turned only on a first tokenization with text drawn, and not once it is marked
        // as drawn.
        if (!rotated_ && tokenizer.GetSwitches().IsSet(ConversionSwitches::kTextDrawn) && !complete &&
            threshold > 0 && pageFree && !page_->IsDrawn()) {
            const double u = static_cast<double>(stats.upright);
            const double r90 = static_cast<double>(stats.rotated90);
            const double r180 = static_cast<double>(stats.rotated180);
            const double r270 = static_cast<double>(stats.rotated270);
            const double n = u + r90 + r180 + r270;
            int rotation = 0;
            // With a threshold of 50 and counts of 20 upright, 70 at 90 and 5 each at 180 and 270,
            // 20 is below 50 and 70 beats the others, so the page turns by 90. A page without text
            // compares 0 with 0 and stays. A tie for the largest turned count leaves rotation at
            // 0.
            if (u < threshold / 100 * n) {
                if (std::max(r270, r180) < r90)
                    rotation = 90;
                else if (std::max(r90, r180) < r270)
                    rotation = 270;
                else if (std::max(r90, r270) < r180)
                    rotation = 180;
            }
            if (rotation != 0) {
                // Once per call: a page of mixed directions would rotate
                // for ever.
                rotated_ = true;
                page_->Rotate(static_cast<std::uint16_t>(rotation));
                // The old tokenizer holds results for the page as it lay before, so the next round
                // has to make a new one.
                SetTokenizer(nullptr);
                continue;
            }
        }
        tokenizer.SetPageSize(page_->GetSize(pageSwitch));
        if (mode != kDrawModeRaster)
            ConvertWidgets(sink);
        CompletePageTokenizationProcess(mode);
        // Marks the page so that later calls leave its rotation alone.
        if (threshold > 0 && pageFree && !page_->IsDrawn() && tokenizer.GetSwitches().IsSet(ConversionSwitches::kTextDrawn))
            page_->SetDrawn();
        // The next page mostly shows the same fonts.
        document_->HoldFonts(std::vector<std::shared_ptr<Vexel::Font>>(fonts_.begin(), fonts_.end()));
        return;
    }
}

// Fills out and returns the same object. The options must not be null, while flags may be.
// Exceptions other than Quelm::Errors are turned into that type, so callers have one kind to
// catch.
Bitmap& Draw::DrawThePage(Bitmap& out, int mode, const Options* options, std::shared_ptr<FontTrackers> fonts,
                          const ConversionSwitches* switches, const DrawPageFlags* flags, Quelm::ProgressSink* sink)
{
    // Whatever happens, the walk's state goes with the call.
    struct Cleanup {
        Draw& draw;
        ~Cleanup()
        {
            draw.ResetWalk();
            draw.progress_.reset();
            draw.progressCount_ = 0;
        }
    };
    try {
        const SharedRecursiveLock lock(core_);
        // Declared after the lock, so the clean-up runs while the document is still held.
        const Cleanup cleanup{*this};
        out = Bitmap();
        SetDrawMode(mode);
        if (flags)
            SetFlags(*flags);
        // An image resolution of 0 is refused here as everywhere.
        (void)Quelm::SPI(options->GetImageSPI());
        rotated_ = false;
        Walk(out, mode, options, fonts, switches, sink);
    } catch (const Quelm::Errors&) {
        // Caught ahead of the general handlers so that its codes reach the caller unchanged.
        throw;
    } catch (const std::exception& e) {
        Quelm::Raise(Quelm::StdExceptionToErrorData(e), "Vexel::PDF::Draw::DrawThePage", 680);
    } catch (...) {
        Raise(unknown, "Vexel::PDF::Draw::DrawThePage", 684);
    }
    return out;
}

void Draw::DispatchOperator(const Content::Operator& op)
{
    if (CountAndFilter(op))
        HandleOperator(op);
}

// Returns false for an operator to be passed over. Counting comes first, so skipped operators and
// those inside forms use up the limit too.
bool Draw::CountAndFilter(const Content::Operator& op)
{
    ++operatorCount_;
    ++drawingOrder_;
    // With a limit of 1000, the 1000th operator still passes and the next one raises.
    if (operatorCount_ > Quelm::GetLimits().pageOperators)
        Raise(notEnoughResources, "Vexel::PDF::Draw::DispatchOperator", 1005);
    // EnterForm puts an entry on resourcesStack_, so an empty stack means the page's own content.
    // Operators of forms would push the progress past the total given to the reporter.
    if (resourcesStack_.empty() && progress_) {
        progress_->SetProgress(static_cast<std::int64_t>(progressCount_));
        ++progressCount_;
    }
    Tokenizer& tokenizer = Tok();
    const ConversionSwitches& sw = tokenizer.GetSwitches();
    const std::int32_t type = op.type;
    if (!sw.IsSet(ConversionSwitches::kTextDrawn) && !tokenizer.GetOptions().GetRotatedCharsToBkgrnd() &&
        IsTextOperator(type))
        return false;
    if (IsPaintingOperator(type) && !sw.IsSet(ConversionSwitches::kVectorGraphics) &&
        !sw.IsSet(ConversionSwitches::kPathOperators) && !tokenizer.GetOptions().GetUseZOrder() &&
        tokenizer.IsTokenizationComplete()) {
        // The points must go although nothing is painted, or they would become part of the next
        // path.
        path_.RemoveAll();
        return false;
    }
    return true;
}

// Carries out one operator on the current state. TJ, Do, inline images and the painting operators
// other than n return their handler's result, the rest true; DispatchOperator ignores it.
bool Draw::HandleOperator(const Content::Operator& op)
{
    Tokenizer& tokenizer = Tok();
    const std::int32_t type = op.type;
    // Bound to the state current on entry. The Q case replaces state_, so gs must not be used
    // after that.
    GraphicsState& gs = *state_;
    switch (type) {
    case Content::kq:
        if (stateStack_.size() >= Quelm::GetLimits().graphicsStateNesting)
            Raise(notEnoughResources, "Vexel::PDF::Draw::DispatchOperator", 1043);
        // The copy is what gets saved; the walk goes on changing the object in state_.
        stateStack_.push_back(std::make_shared<GraphicsState>(gs));
        break;
    case Content::kQ:
        // A Q without its q is ignored. Inside a form the stack counts as empty at formBaseDepth_:
        // entered with two saved states, the form has a base of 3, and a Q at depth 3 does
        // nothing, so the caller's state is out of its reach.
        if (stateStack_.size() != formBaseDepth_ && !stateStack_.empty()) {
            state_ = stateStack_.back();
            stateStack_.pop_back();
        }
        break;
    case Content::kcm: {
        const PathMatrix m = ToMatrix(static_cast<const Content::Operator_cm&>(op).matrix);
        // The operand goes first because cm applies its matrix before the one in force. Both
        // matrices must follow, since clip tests read contentMatrix.
        gs.ctm = Multiply(m, gs.ctm);
        gs.contentMatrix = Multiply(m, gs.contentMatrix);
        break;
    }
    case Content::kw:
        gs.lineWidth = static_cast<const Content::Operator_w&>(op).lineWidth;
        break;
    case Content::kd: {
        const auto& d = static_cast<const Content::Operator_d&>(op);
        gs.dashArray = d.dashArray;
        gs.dashPhase = d.dashPhase;
        break;
    }
    case Content::kgs:
        GetObjectNamedExtGState(static_cast<const Content::Operator_gs&>(op));
        break;
    case Content::km:
    case Content::kl:
    case Content::kc:
    case Content::kv:
    case Content::ky:
    case Content::kh:
    case Content::kre:
        PathOperator(op);
        break;
    case Content::kS:
    case Content::ks:
    case Content::kf:
    case Content::kf_star:
    case Content::kB:
    case Content::kB_star:
    case Content::kb:
    case Content::kb_star:
        return PaintOperator(type);
    case Content::kn:
        PaintOperator(type);
        break;
    case Content::kW:
        // Only noted here: in PDF the path clips after the painting operator that ends it, and is
        // still painted without the new clip.
        clipPending_ = true;
        fillRule_ = 1;
        break;
    case Content::kW_star:
        clipPending_ = true;
        fillRule_ = 0;
        break;
    case Content::kTr:
        gs.renderMode = static_cast<std::int32_t>(static_cast<const Content::Operator_Tr&>(op).renderMode);
        break;
    case Content::kTf: {
        const auto& tf = static_cast<const Content::Operator_Tf&>(op);
        // The font may be null, when the name is empty or there are no resources.
        gs.font = GetFont(tf.fontName);
        gs.fontSize = tf.fontSize;
        break;
    }
    case Content::kTJ:
        return DrawOperator_TJ(static_cast<const Content::Operator_TJ&>(op));
    case Content::kCS:
    case Content::kcs:
    case Content::kSC:
    case Content::kSCN:
    case Content::ksc:
    case Content::kscn:
    case Content::kG:
    case Content::kg:
    case Content::kRG:
    case Content::krg:
    case Content::kK:
    case Content::kk:
        ColorOperator(op);
        break;
    case Content::ksh:
        // A shading is only recorded in the page's statistics here.
        tokenizer.statistics.complexGraphics = true;
        tokenizer.statistics.hasShading = true;
        break;
    case Content::kDo:
        return DrawOperator_Do(static_cast<const Content::Operator_Do&>(op));
    case Content::kBI_ID_EI:
        return DrawInlineImage(static_cast<const Content::Operator_BI_ID_EI&>(op));
    case Content::kBMC:
        markedContent_.BeginMarkedContent(static_cast<const Content::Operator_BMC&>(op));
        break;
    case Content::kBDC:
        markedContent_.BeginMarkedContentDict(static_cast<const Content::Operator_BDC&>(op));
        break;
    case Content::kEMC:
        markedContent_.EndMarkedContent();
        break;
    // Text operators without a case of their own, such as Tc, Td and Tm, also arrive here and act
    // on the state and the two text matrices.
    default:
        // J, j, M, ri, i, ET, d0, d1, MP, DP, BX, EX and unknown operators
        // change nothing.
        ApplyTextState(op, gs, textMatrix_, textLineMatrix_);
        break;
    }
    return true;
}

// Looks among the fonts the document holds before making one through the core's cache. Either way
// the font joins fonts_, where later lookups find it by its dictionary.
std::shared_ptr<Font> Draw::MakeFont(const Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Font>& dictionary)
{
    const Options& options = Tok().GetOptions();
    // An earlier page's font of the same dictionary and options is the
    // font this one would make.
    for (const std::shared_ptr<Vexel::Font>& held : document_->GetHeldFonts()) {
        auto font = std::dynamic_pointer_cast<Font>(held);
        // The held list has the base type, so the cast may give null. The options must agree as
        // well, because a held font may come from a call with others.
        if (font && font->GetDictionary().GetRep() == dictionary.GetRep() && font->MadeFor(options)) {
            fonts_.push_back(font);
            return font;
        }
    }
    auto library = core_->GetFonts().CacheFont(dictionary);
    auto font = std::make_shared<Font>(document_, dictionary, std::move(library), options);
    fonts_.push_back(font);
    return font;
}

// Gives null without a name or resources, the default font for a name not listed, and otherwise
// the font of that dictionary. Two names for one dictionary share one font.
std::shared_ptr<Font> Draw::GetFont(const std::string& name)
{
    if (name.empty() || !resources_)
        return {};
    Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Font> dictionary;
    {
        // The lock covers just the lookup; the handle is taken out so that making the font happens
        // outside it.
        const Folian::ADP::Memory::AutoLockPtr lock(resources_);
        const auto& entries = resources_->Font.entries;
        const auto found = entries.find(name);
        if (found == entries.end())
            return defaultFont_;
        dictionary = found->second;
    }
    for (const std::shared_ptr<Font>& font : fonts_)
        if (font->GetDictionary().GetRep() == dictionary.GetRep())
            return font;
    return MakeFont(dictionary);
}

ColorSpaceHandle Draw::GetColorSpace(const std::string& name) { return LookUpColorSpace(name, resources_); }

// An empty handle is a normal answer: DrawOperator_Do then tries the name as an image.
FormHandle Draw::GetForm(const std::string& name)
{
    if (name.empty() || !resources_)
        return {};
    const Folian::ADP::Memory::AutoLockPtr lock(resources_);
    const auto& forms = resources_->XObject.thirdEntries;
    const auto found = forms.find(name);
    return found == forms.end() ? FormHandle() : found->second;
}

// Applies the entries that are present and leaves the rest of the state alone. What was set before
// an error stays set.
void Draw::GetObjectNamedExtGState(const Content::Operator_gs& op)
{
    // Without a name or resources nothing is looked up: like a missing name.
    if (op.name.empty() || !resources_)
        return;
    try {
        auto parameters = LookUpExtGState(op.name, resources_, "Vexel::PDF::Draw::GetObjectNamedExtGState", 776);
        const Folian::ADP::Memory::AutoLockPtr lock(parameters);
        const auto& p = *parameters.operator->();
        GraphicsState& gs = *state_;
        if (p.D && !p.D->items.empty()) {
            const auto& d = p.D->items.front();
            std::vector<double> dashes;
            // A missing number counts as 0, which keeps the later dash lengths in their places.
            if (d.first)
                for (const auto& number : d.first->items)
                    dashes.push_back(number ? number->AsReal() : 0.0);
            gs.dashArray = std::move(dashes);
            gs.dashPhase = d.second ? d.second->AsReal() : 0.0;
        }
        if (p.Font && !p.Font->items.empty() && p.Font->items.front().first) {
            const auto& entry = p.Font->items.front();
            // The drawer's font for that dictionary, as Tf finds it.
            std::shared_ptr<Font> font;
            for (const std::shared_ptr<Font>& made : fonts_)
                if (made->GetDictionary().GetRep() == entry.first.GetRep())
                    font = made;
            gs.font = font ? font : MakeFont(entry.first);
            gs.fontSize = entry.second ? entry.second->AsReal() : 0.0;
        }
        if (p.ca) {
            const double a = p.ca->AsReal();
            // NaN needs its own test because clamp would hand it back; it becomes 1, as does a
            // value of 1.7.
            gs.fillAlpha = std::isnan(a) ? 1.0 : std::clamp(a, 0.0, 1.0);
            // The packed colour carries alpha too, so it is rebuilt at once; later colour
            // operators read fillAlpha.
            gs.fillColor = WithAlpha(gs.fillColor, gs.fillAlpha);
        }
        if (p.CA) {
            const double a = p.CA->AsReal();
            gs.strokeAlpha = std::isnan(a) ? 1.0 : std::clamp(a, 0.0, 1.0);
            gs.strokeColor = WithAlpha(gs.strokeColor, gs.strokeAlpha);
        }
        // Not lowered again here; a state saved earlier by q keeps its own value.
        if (p.SMaskDictionary || p.SMaskName)
            gs.complexClip = true;
    } catch (const Quelm::Errors& errors) {
        // Errors whose last code begins with Vexel are dropped and the walk goes on as if gs were
        // absent for the remaining entries; others, and an empty list, are passed on.
        if (errors.empty() || errors.back().Code.rfind("Vexel", 0) != 0)
            throw;
    }
}

} // namespace Zorvane::Vexel::PDF
