/*
 * Sets up, copies and colours the drawing state that page operators work on. A new state starts
 * from the page's matrix and the default gray; colours pass from their own space through the
 * core's converter into the output model and are then packed into one integer. Copying a state
 * also refreshes the alpha bytes of its packed colours.
 */
#include "vexel/drawing/pdf/GraphicsState.h"

#include <algorithm>
#include <cmath>

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/document/Core.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/drawing/pdf/Font.h"

namespace Zorvane::Vexel::PDF {

std::uint32_t WithAlpha(std::uint32_t color, double alpha)
{
    // NaN is caught first because clamp would let it through and converting it to an integer is
    // undefined. An alpha of 0.5 gives 127.5, truncated to 0x7F.
    const double a = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
    return (color & 0x00FFFFFFu) | (static_cast<std::uint32_t>(a * 255) << 24);
}

ColorSpaceHandle MakeColorSpace(std::int32_t family)
{
    ColorSpaceHandle space;
    space.Reset(new Folian::ADP::ColorSpace(family));
    return space;
}

GraphicsState::GraphicsState(std::shared_ptr<Folian::DAL::Core> core_, const std::shared_ptr<Page>& page,
                             int colorModel_, bool pageSwitch)
    : core(std::move(core_)), colorModel(colorModel_)
{
    const auto m = page->GetDefaultMatrix(pageSwitch);
    ctm = PathMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
    strokeColorSpace = MakeColorSpace(Folian::ADP::ColorSpace::DeviceGray);
    fillColorSpace = MakeColorSpace(Folian::ADP::ColorSpace::DeviceGray);
    // The conversion reads core and colorModel, so both must be set by now. One result serves both
    // colours, since both spaces are DeviceGray.
    strokeColor = DefaultColorToArgb(strokeColorSpace);
    fillColor = strokeColor;
}

GraphicsState::GraphicsState(const GraphicsState& o)
    : core(o.core), colorModel(o.colorModel), ctm(o.ctm), contentMatrix(o.contentMatrix), clipPath(o.clipPath),
      clipFillRule(o.clipFillRule), complexClip(o.complexClip), strokeColorSpace(o.strokeColorSpace),
      fillColorSpace(o.fillColorSpace), strokeColor(o.strokeColor), fillColor(o.fillColor),
      charSpacing(o.charSpacing), wordSpacing(o.wordSpacing), horizontalScaling(o.horizontalScaling),
      leading(o.leading), font(o.font), fontSize(o.fontSize), renderMode(o.renderMode), rise(o.rise),
      lineWidth(o.lineWidth), dashArray(o.dashArray), dashPhase(o.dashPhase), strokeAlpha(o.strokeAlpha),
      fillAlpha(o.fillAlpha)
{
    // The alphas are held apart from the packed colours, so a copy whose fillAlpha is 0.5 gets
    // 0x7F in its top byte whatever byte the source colour had.
    fillColor = WithAlpha(fillColor, fillAlpha);
    strokeColor = WithAlpha(strokeColor, strokeAlpha);
}

GraphicsState::~GraphicsState() = default;

std::uint32_t GraphicsState::ColorToArgb(const ColorSpaceHandle& space, const std::vector<double>& values) const
{
    std::vector<double> converted;
    // The target space must come from the same colorModel that packs the result below, or the
    // components would be read as the wrong kind.
    core->GetColors().ConvertColor(space, values, Document::GetColorSpaceFolian(colorModel), converted);
    return Document::ColorValuesToColor(colorModel, converted);
}

std::uint32_t GraphicsState::DefaultColorToArgb(const ColorSpaceHandle& space) const
{
    std::vector<double> values;
    core->GetColors().GetDefaultColor(space, values);
    return ColorToArgb(space, values);
}

} // namespace Zorvane::Vexel::PDF
