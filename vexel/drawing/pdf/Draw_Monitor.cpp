/*
 * Renders a whole page to a bitmap while the drawer listens in as the renderer's monitor. The page
 * render hands each operator to the drawer, whose answer decides whether it is painted; images go
 * to the image handler and the rest to the general one. Entering and leaving a form keeps the
 * counts and the form state in step, and the two calls must come in pairs.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "folian/adp/content/ContentStream.h"
#include "folian/adp/content/ImageOperators.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "quelm/Limits.h"
#include "quelm/Numbers.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;
namespace Rendering = Folian::DAL::Rendering;

Bitmap FittedBitmap(double scale, double width, double height, int model)
{
    const std::uint32_t components = model <= 1 ? 1 : 3;
    const Quelm::Limits& limits = Quelm::GetLimits();
    std::int64_t w = 0, h = 0;
    for (int round = 0; round < 64; ++round) {
        const Quelm::SPP spp(scale);
        w = spp.ToSamples(width);
        h = spp.ToSamples(height);
        const double pixels = double(w) * double(h);
        // The third ratio keeps a row within a signed 32-bit number, since the stride is later
        // passed on as one. Row length falls only in line with the scale, so a row 4 times too
        // long is still about 1.998 times too long after one round; hence the loop.
        const double over =
            std::max({pixels * components / double(limits.bitmapBytes), pixels / double(limits.renderPixels),
                      double(w) * components / 2147483647.0});
        if (over <= 1 || w <= 0 || h <= 0)
            break;
        scale /= std::sqrt(over) * 1.001;
    }
    // An empty bitmap tells the caller that there is nothing to render.
    if (w <= 0 || h <= 0)
        return {};
    return Bitmap(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(w) * components,
                  static_cast<std::uint32_t>(h), model, false);
}

void Draw::RasterPage(Bitmap& out, const Content::Operators& operators, Quelm::ProgressSink* sink)
{
    Tokenizer& tokenizer = Tok();
    const Options& options = tokenizer.GetOptions();
    const bool pageSwitch = tokenizer.GetSwitches().IsSet(ConversionSwitches::kPageRotation);
    const int model = static_cast<int>(options.GetOutputColorModelSpace());
    const std::int32_t format = Document::GetColorSpaceFolian(model);
    const double scale = Quelm::SPP::FromSPI(Quelm::SPI(options.GetImageSPI())).Value();
    out = FittedBitmap(scale, page_->GetWidth(pageSwitch), page_->GetHeight(pageSwitch), model);
    if (out.IsEmpty())
        return;
    Rendering::Renderer::RenderOptions renderOptions;
    renderOptions.applyClipping = options.GetUseClippingPath() ? 1 : 0;
    renderOptions.option5 = 1;
    renderOptions.textOption = 0;
    const auto& box = page_->GetPageBox();
    const double pageBox[4] = {box.x1, box.y1, box.x2, box.y2};
    double area[4] = {box.x1, box.y1, box.x2, box.y2};
    Rendering::Renderer renderer(out.GetPixels().data(), out.GetWidth(), out.GetHeight(), format, {}, false,
                                 -static_cast<std::int32_t>(out.GetStride()), pageBox);
    const std::int16_t rotation = static_cast<std::int16_t>(page_->GetRotation(pageSwitch));
    renderer.Render(core_, area, &rotation, 2, operators, resources_, &renderOptions, this, sink);
}

bool Draw::OnOperator(const Content::Operator& op)
{
    // Comes before any handling, because the image handler uses the operator count to find its
    // image again.
    if (!CountAndFilter(op))
        return false;
    switch (op.type) {
    case Content::kDo:
        // Forms come through EnteringXObjectForm; only images get here.
        return DrawImageXObject(static_cast<const Content::Operator_Do&>(op));
    case Content::kn:
        // The handler's answer is passed over: n has to reach the renderer, or a pending clip
        // would not be applied.
        HandleOperator(op);
        return true;
    default:
        return HandleOperator(op);
    }
}

void Draw::EnteringXObjectForm(const std::string& name)
{
    // The form's Do counts as in the collecting walk, so that the image
    // handler's monitor finds each image at the same count.
    ++operatorCount_;
    ++drawingOrder_;
    // Saved before EnterForm runs, so that the matching exit gives LeaveForm the value from
    // outside this form, also when forms are nested.
    formBases_.push_back(formBaseDepth_);
    EnterForm(GetForm(name));
}

void Draw::ExitingXObjectForm(const std::string& /*name*/)
{
    // An exit without a matching entry is raised as an error, since back() on an empty vector is
    // undefined.
    if (resourcesStack_.empty() || formBases_.empty())
        Raise(inconsistency, "Vexel::PDF::Draw::ExitingXObjectForm", 4945);
    LeaveForm(formBases_.back());
    formBases_.pop_back();
}

} // namespace Zorvane::Vexel::PDF
