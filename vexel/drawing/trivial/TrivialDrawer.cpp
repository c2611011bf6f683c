/*
 * Walks a PDF page's content operators and keeps just enough graphics state to report text and
 * simple vector graphics to a sink. Draw takes the core's lock and resets the walk; Walk sets up
 * the start state and resources and sends each operator to DispatchOperator, which updates the
 * state or passes the operator to a handler. Do leads to DrawForm, which sends the form's
 * operators back through DispatchOperator with its own matrix and resources. The state, resource
 * and form stacks are shared by these methods and must be balanced whenever a form ends.
 */
#include "vexel/drawing/trivial/TrivialDrawer.h"

#include <algorithm>
#include <exception>

#include "folian/adp/content/ColorOperators.h"
#include "folian/adp/content/ContentOperator.h"
#include "folian/adp/content/GraphicsStateOperators.h"
#include "folian/adp/content/ImageOperators.h"
#include "folian/adp/content/TextOperators.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/graphics/Dictionary_GraphicsStateParameter.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/document/Content.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/fonts/cache/Fonts.h"
#include "quelm/Errors.h"
#include "quelm/Limits.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "vexel/drawing/base/ProgressReporter.h"
#include "vexel/drawing/pdf/FormWalk.h"
#include "vexel/drawing/pdf/GraphicsState.h"
#include "vexel/drawing/pdf/SharedOperators.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;
using Folian::ADP::ColorSpace;

namespace {

// Used both as the target of the colour conversion and as the model for packing the result; the
// two must agree, or the components would be read as another model's.
constexpr int kRgbModel = 2;

PathMatrix ToMatrix(const Folian::ADP::Matrix& m) { return PathMatrix{m.a, m.b, m.c, m.d, m.e, m.f}; }

// User space to the page's original space: the page box's top-left corner
// at the origin, y down, turned by the page's own rotation and scaled.
PathMatrix OriginalMatrix(const Page& page, double s)
{
    const Quelm::Box<Folian::UserSpace>& box = page.GetPageBox();
    const double x0 = box.x1, y0 = box.y1, x1 = box.x2, y1 = box.y2;
    // With scale 1 and a box from 0,0 to 612,792, rotation 0 maps the corner (0,792) to (0,0) and
    // (0,0) to (0,792). At 90 the box's lower-left corner becomes the origin and x and y change
    // places.
    switch (page.GetOriginalRotation()) {
    case 0:
        return PathMatrix{s, 0, 0, -s, -s * x0, s * y1};
    case 90:
        return PathMatrix{0, s, s, 0, -s * y0, -s * x0};
    case 180:
        return PathMatrix{-s, 0, 0, s, s * x1, -s * y0};
    case 270:
        return PathMatrix{0, -s, -s, 0, s * y1, s * x1};
    default:
        return PathMatrix{};
    }
}

bool IsPattern(const TrivialGraphicsState::ColorSpaceHandle& space)
{
    return space && space->family == ColorSpace::Pattern;
}

} // namespace

TrivialDrawer::TrivialDrawer(Document* document, std::shared_ptr<Page> page, bool text, bool vg, Sink* sink)
    : Vexel::TrivialDrawer(document, page, text, vg, sink), core_(document ? document->GetCore() : nullptr),
      pdfDocument_(document), pdfPage_(std::move(page))
{
}

TrivialDrawer::~TrivialDrawer() = default;

std::shared_ptr<Vexel::TrivialDrawer> CreatePdfTrivialDrawer(Document& document, const std::shared_ptr<Page>& page,
                                                             bool text, bool vg, Vexel::TrivialDrawer::Sink* sink)
{
    return std::make_shared<TrivialDrawer>(&document, page, text, vg, sink);
}

// Runs both before and after a walk, since an error thrown inside a form leaves the stacks half
// full. state_ and resources_ are left out because Walk sets them anew.
void TrivialDrawer::Reset()
{
    stateStack_.clear();
    formBaseDepth_ = 0;
    path_.RemoveAll();
    clipPending_ = false;
    resourceStack_.clear();
    formsInWalk_.clear();
    formCosts_.clear();
    metricsFont_.reset();
}

void TrivialDrawer::StartState()
{
    state_ = std::make_shared<TrivialGraphicsState>();
    TrivialGraphicsState& gs = *state_;
    gs.core = core_;
    // Both factors apply: an option scale of 2 on a page with a user unit of 1.5 gives 3 page
    // units for one unit of user space.
    const double scale = pdfDocument_->GetOptions().GetScale() * pdfPage_->GetUserUnit();
    gs.ctm = OriginalMatrix(*pdfPage_, scale);
    gs.strokeColorSpace = MakeColorSpace(ColorSpace::DeviceGray);
    gs.fillColorSpace = MakeColorSpace(ColorSpace::DeviceGray);
    std::vector<double> values;
    core_->GetColors().GetDefaultColor(gs.strokeColorSpace, values);
    // Stroke and fill both start in DeviceGray, so one default colour serves for the two.
    gs.strokeColor = gs.fillColor = Packed(gs.strokeColorSpace, values, 1.0);
    // The page rectangle in the original space.
    const Quelm::Size<Space> size = pdfPage_->GetSize(true);
    const auto toOriginal = pdfPage_->GetOriginalRotationMatrix();
    // Two opposite corners of the page are turned back into the original space. After a turn, a
    // need not be the top-left one, but the four combinations of their coordinates still give the
    // whole rectangle.
    const auto a = toOriginal.Transform(Quelm::Point<Space>{0, 0});
    const auto b = toOriginal.Transform(Quelm::Point<Space>{size.width, size.height});
    gs.clipPath.MoveTo(a.x, a.y);
    gs.clipPath.LineTo(b.x, a.y);
    gs.clipPath.LineTo(b.x, b.y);
    gs.clipPath.LineTo(a.x, b.y);
    gs.clipPath.ClosePolygon();
    // 1 is the nonzero winding rule and 0 the even-odd rule, as W and W* set them in
    // DispatchOperator.
    gs.clipRule = 1;
}

void TrivialDrawer::Walk(Quelm::ProgressSink* progress)
{
    StartState();
    // A page without resources (none inherited either) draws with none.
    try {
        resources_ = pdfPage_->GetResourcesADP();
    } catch (const Quelm::Errors& e) {
        // Only a structure error counts as having no resources; any other error ends the drawing.
        if (!e.IsLast(pdfStructure))
            throw;
        resources_ = {};
    }
    const Folian::DAL::Core::AutoContentRelease guard(core_);
    const auto content = core_->GetContent(pdfPage_->GetPageADP());
    // operatorCount_ counts the page's own operators and drives the progress; walkOperators_ also
    // counts those inside forms and is held against the limit.
    operatorCount_ = 0;
    walkOperators_ = 0;
    reporter_ = std::make_unique<ProgressReporter>(progress, content->operators.size(), 0);
    for (const auto& op : content->operators)
        DispatchOperator(*op);
    // Content may end with a path that was never painted or a W that was never used; both are
    // dropped.
    path_.RemoveAll();
    clipPending_ = false;
    reporter_->SetProgress(static_cast<std::int64_t>(content->operators.size()));
}

void TrivialDrawer::Draw(Quelm::ProgressSink* progress)
{
    const SharedRecursiveLock lock(core_);
    struct Cleanup {
        TrivialDrawer& drawer;
        ~Cleanup()
        {
            drawer.Reset();
            drawer.reporter_.reset();
        }
    };
    // Declared after the lock, so it is destroyed first: the state is cleared while the core is
    // still locked, on a normal return as well as on an exception.
    const Cleanup cleanup{*this};
    Reset();
    try {
        Walk(progress);
    } catch (const Quelm::Errors&) {
        // Errors of the library's own type pass through unchanged. Others are turned into that
        // type below, so callers have a single exception type to catch.
        throw;
    } catch (const std::exception& e) {
        Quelm::Raise(Quelm::StdExceptionToErrorData(e), "Vexel::PDF::TrivialDrawer::Draw", 113);
    } catch (...) {
        Raise(unknown, "Vexel::PDF::TrivialDrawer::Draw", 117);
    }
}

void TrivialDrawer::DispatchOperator(const Content::Operator& op)
{
    // The resource stack is empty only at page level, as DrawForm pushes an entry for each form.
    // Form operators thus do not advance the progress, whose total is the page's own operator
    // count.
    if (resourceStack_.empty()) {
        reporter_->SetProgress(static_cast<std::int64_t>(operatorCount_));
        ++operatorCount_;
    }
    // Every operator counts against the page's limit, those of forms too.
    if (++walkOperators_ > Quelm::GetLimits().pageOperators)
        Raise(notEnoughResources, "Vexel::PDF::TrivialDrawer::DispatchOperator", 1005);
    // This reference is bound to the object state_ holds now. Q and Do replace state_ and can free
    // that object, so gs must not be used after either of them.
    TrivialGraphicsState& gs = *state_;
    switch (op.type) {
    case Content::kq:
        if (stateStack_.size() >= Quelm::GetLimits().graphicsStateNesting)
            Raise(notEnoughResources, "Vexel::PDF::TrivialDrawer::DispatchOperator", 1043);
        // The copy goes on the stack and the live object stays in state_, so gs remains valid
        // after q.
        stateStack_.push_back(std::make_shared<TrivialGraphicsState>(gs));
        break;
    case Content::kQ:
        // A Q may not go below the depth at which the current form started. With a base of 3 and
        // three saved states, a surplus Q in the form is ignored and the caller's states survive;
        // on the page itself the base is 0.
        if (stateStack_.size() != formBaseDepth_ && !stateStack_.empty()) {
            state_ = stateStack_.back();
            stateStack_.pop_back();
        }
        break;
    case Content::kcm:
        // The new matrix goes on the left, so coordinates pass through it first and through the
        // old matrix after that, as PDF defines cm.
        gs.ctm = Multiply(ToMatrix(static_cast<const Content::Operator_cm&>(op).matrix), gs.ctm);
        break;
    case Content::kw:
        if (wantVG_)
            gs.lineWidth = static_cast<const Content::Operator_w&>(op).lineWidth;
        break;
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
        if (wantVG_)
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
        if (wantVG_)
            PaintOperator(op.type);
        break;
    case Content::kn:
        // Passed on even when vector graphics are off, unlike the painting operators above: n
        // paints nothing, and in PDF it is the usual way to finish a path that only sets a clip.
        PaintOperator(op.type);
        break;
    case Content::kW:
        // In PDF, W does not clip at once; the clip takes effect with the next path-painting
        // operator, so only the request and its rule are noted here.
        clipPending_ = true;
        fillRule_ = 1;
        break;
    case Content::kW_star:
        clipPending_ = true;
        fillRule_ = 0;
        break;
    case Content::kTf:
        if (wantText_) {
            const auto& tf = static_cast<const Content::Operator_Tf&>(op);
            // The lookup is skipped when no text is wanted, so a page with broken fonts can still
            // give its vector graphics.
            gs.font = GetFont(tf.fontName);
            gs.fontSize = tf.fontSize;
        }
        break;
    case Content::kTJ:
        DrawOperator_TJ(static_cast<const Content::Operator_TJ&>(op));
        break;
    case Content::kCS:
    case Content::kcs:
    case Content::kSC:
    case Content::ksc:
    case Content::kSCN:
    case Content::kscn:
    case Content::kG:
    case Content::kg:
    case Content::kRG:
    case Content::krg:
    case Content::kK:
    case Content::kk:
        ColorOperator(op);
        break;
    case Content::kDo:
        DrawOperator_Do(static_cast<const Content::Operator_Do&>(op));
        break;
    default:
        // Line style other than the width, ET, Tr, Type 3 metrics, shadings,
        // inline images, marked content and unknown operators change nothing.
        if (wantText_)
            ApplyTextState(op, gs, textMatrix_, textLineMatrix_);
        break;
    }
}

void TrivialDrawer::GetObjectNamedExtGState(const Content::Operator_gs& op)
{
    // Without a name or resources nothing is looked up: like a missing name
    // (as the page drawer does).
    if (op.name.empty() || !resources_)
        return;
    try {
        auto parameters = LookUpExtGState(op.name, resources_, "Vexel::PDF::TrivialDrawer::GetObjectNamedExtGState", 205);
        const Folian::ADP::Memory::AutoLockPtr lock(parameters);
        const auto& p = *parameters.operator->();
        // The Font entry is a pair of font and size. A missing size is taken as 0, and an entry
        // without a font leaves the current font and size in place.
        if (p.Font && !p.Font->items.empty() && p.Font->items.front().first) {
            const auto& entry = p.Font->items.front();
            state_->font = core_->GetFonts().CacheFont(entry.first);
            state_->fontSize = entry.second ? entry.second->AsReal() : 0.0;
        }
    } catch (const Quelm::Errors& errors) {
        // The rfind call is a prefix test. An error whose last code starts with "Vexel" only makes
        // the operator have no effect, while others, and an empty error list, are thrown on. The
        // empty test must come first, as back() needs an element.
        if (errors.empty() || errors.back().Code.rfind("Vexel", 0) != 0)
            throw;
    }
}

TrivialGraphicsState::ColorSpaceHandle TrivialDrawer::GetColorSpace(const std::string& name)
{
    // The device names first, as the page drawer reads them: a page without
    // resources still has them, and any other name there is DeviceGray.
    return LookUpColorSpace(name, resources_);
}

std::uint32_t TrivialDrawer::Packed(const TrivialGraphicsState::ColorSpaceHandle& space, std::vector<double> values,
                                    double alpha) const
{
    std::vector<double> converted;
    core_->GetColors().ConvertColor(space, values, Document::GetColorSpaceFolian(kRgbModel), converted);
    return WithAlpha(Document::ColorValuesToColor(kRgbModel, converted), alpha);
}

void TrivialDrawer::ColorOperator(const Content::Operator& op)
{
    TrivialGraphicsState& gs = *state_;
    ColourOperands o = ReadColourOperator(op);
    // These references point into the current state, so the cases below serve stroke and fill
    // operators alike and write straight to the chosen pair.
    TrivialGraphicsState::ColorSpaceHandle& space = o.stroke ? gs.strokeColorSpace : gs.fillColorSpace;
    std::uint32_t& color = o.stroke ? gs.strokeColor : gs.fillColor;
    const double alpha = o.stroke ? gs.strokeAlpha : gs.fillAlpha;
    switch (o.kind) {
    case ColourOperands::kSpaceName:
        space = GetColorSpace(o.name);
        if (IsPattern(space)) {
            // A pattern has no components that could be converted, so it is shown as a mid gray,
            // 0x80 in each channel, with the current alpha.
            color = WithAlpha(0xFF808080u, alpha);
        } else {
            std::vector<double> values;
            // Choosing a colour space also resets the colour to that space's initial value, as PDF
            // requires; the old components would mean nothing in the new space.
            core_->GetColors().GetDefaultColor(space, values);
            color = Packed(space, std::move(values), alpha);
        }
        break;
    case ColourOperands::kDeviceValues:
        // G, RG, K and their fill forms set the space and the colour together, hence the fall into
        // the next case.
        space = MakeColorSpace(o.family);
        [[fallthrough]];
    case ColourOperands::kValues:
        // Fewer components than the space takes leave the colour (as the
        // page drawer does); a pattern name leaves a Pattern space's.
        if (o.pattern && IsPattern(space))
            break;
        if (FitComponents(space, o.values))
            color = Packed(space, std::move(o.values), alpha);
        break;
    }
}

void TrivialDrawer::DrawOperator_Do(const Content::Operator_Do& op)
{
    if (op.xobjectName.empty() || !resources_)
        return;
    FormHandle form;
    {
        const Folian::ADP::Memory::AutoLockPtr lock(resources_);
        const auto& forms = resources_->XObject.thirdEntries;
        const auto found = forms.find(op.xobjectName);
        if (found == forms.end())
            return;
        // The handle is copied out so that the lock on the resources ends with this block, before
        // DrawForm exchanges resources_ for the form's own.
        form = found->second;
    }
    if (form)
        DrawForm(form);
}

void TrivialDrawer::DrawForm(const FormHandle& form)
{
    PathMatrix matrix;
    ResourcesHandle own;
    {
        FormHandle held = form;
        const Folian::ADP::Memory::AutoLockPtr lock(held);
        if (held->IsReferenceProxy())
            return;
        const double* m = held->Matrix;
        matrix = PathMatrix{m[0], m[1], m[2], m[3], m[4], m[5]};
        own = held->Resources;
    }
    // The page drawer's limits: a form being walked is not entered again,
    // nesting past Limits::formNesting and a tree of forms past the
    // operator limit end the walk.
    const void* key = form.GetRep();
    // A form that draws itself, directly or through another form, would otherwise recurse until
    // the nesting limit; here the inner call is skipped and the walk goes on.
    if (std::find(formsInWalk_.begin(), formsInWalk_.end(), key) != formsInWalk_.end())
        return;
    if (formsInWalk_.size() >= Quelm::GetLimits().formNesting)
        Raise(notEnoughResources, "Vexel::PDF::TrivialDrawer::DrawForm", 1180);
    // The cost of the whole tree is checked once, at the outermost form, before any of it is
    // drawn. With a limit of 1000, 900 operators done and a cost of 150, the error comes now and
    // not after part of the form has reached the sink.
    if (formsInWalk_.empty() &&
        walkOperators_ + FormOperatorCost(core_, form, resources_, 0, formCosts_) > Quelm::GetLimits().pageOperators)
        Raise(notEnoughResources, "Vexel::PDF::TrivialDrawer::DispatchOperator", 1005);
    // Nothing here undoes these pushes when an operator throws; Draw's cleanup empties the stacks
    // through Reset.
    formsInWalk_.push_back(key);
    stateStack_.push_back(std::make_shared<TrivialGraphicsState>(*state_));
    const std::size_t savedBase = formBaseDepth_;
    // Taken after the push, so the saved copy lies below the base and no Q inside the form can pop
    // it: a depth of 2 on entry gives a base of 3.
    formBaseDepth_ = stateStack_.size();
    state_->ctm = Multiply(matrix, state_->ctm);
    resourceStack_.push_back(resources_);
    // A form without resources of its own goes on with those of the content that draws it.
    if (own)
        resources_ = own;
    {
        const Folian::DAL::Core::AutoContentRelease guard(core_);
        const auto content = core_->GetContent(form);
        for (const auto& op : content->operators)
            DispatchOperator(*op);
    }
    // Unbalanced q inside the form are dropped, then the entry's q undone.
    while (stateStack_.size() > formBaseDepth_)
        stateStack_.pop_back();
    formBaseDepth_ = savedBase;
    // The top is now the copy pushed on entry, so changes the form made to the matrix, font or
    // colours do not reach the caller.
    state_ = stateStack_.back();
    stateStack_.pop_back();
    resources_ = resourceStack_.back();
    resourceStack_.pop_back();
    formsInWalk_.pop_back();
}

} // namespace Zorvane::Vexel::PDF
