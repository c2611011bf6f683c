/*
 * Presents a paginated plain-text file as engine pages and renders them to bitmaps. The
 * constructor has the parser lay out the file, then wraps its pages and its font in engine
 * objects. Page sizes and the parser-to-page matrix both come from the parser page's box times the
 * options' scale, so a change to one must be matched in the other. Render runs that matrix
 * backwards to find the parser region to paint, and does so under the parser document's lock.
 */
#include "vexel/core/text/Document.h"

#include <cmath>

#include "quelm/Format.h"
#include "quelm/Limits.h"
#include "quelm/ProgressReporter.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/document/Seams.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "vexel/core/text/Font.h"
#include "vexel/core/text/parser/Font.h"
#include "vexel/core/text/render/Renderer.h"
#include "vexel/options/Options.h"
#include "vexel/util/color/ColorComponents.h"

namespace Zorvane::Vexel::Text {

namespace {

constexpr const char* kRender = "Zorvane::Vexel::Text::Page::Render";

// The fixed layout of every text document.
const Parser::Box kLetterPage{0, 0, 612, 792};
const Parser::Margins kMargins{36, 36, -36, -36};
constexpr double kLeading = 0.0;
constexpr double kFontSize = 10.0;

} // namespace

Document::Document(const Options& options, const Quelm::WString& path) : Vexel::Document(options)
{
    if (path.empty())
        Raise(wrongParam, "Zorvane::Vexel::Text::Document::Document", 6010);
    parser_ = std::make_shared<Parser::Document>(path, "Courier New", kLetterPage, kMargins, kLeading, kFontSize);
    // Parser pages are numbered from 1 and pushed in that order. Each page keeps a raw pointer to
    // this document, so it must not be used after the document is gone.
    for (unsigned n = 1; n <= parser_->GetPageCount(); ++n)
        pages_.push_back(std::make_shared<Page>(this, parser_->GetPage(n)));
    font_ = std::make_shared<Font>(parser_->GetFont());
}

Document::~Document() = default;

std::shared_ptr<Page> Document::GetTextPage(std::uint32_t number) const
{
    std::shared_ptr<Page> page = std::dynamic_pointer_cast<Page>(GetPage(number));
    if (!page)
        Raise(inconsistency, "Zorvane::Vexel::Text::Document::GetTextPage", 6030);
    return page;
}

int Document::GetParserColorModel(int colorModel)
{
    if (colorModel == 0 || colorModel == 1)
        return Parser::kGrayPixels;
    if (colorModel >= 2 && colorModel <= 4)
        return Parser::kRgbPixels;
    Raise(inconsistency, "Zorvane::Vexel::Text::Document::GetParserColorModel", 6042, ToWString(colorModel));
}

// The base is initialized first, so the number is read before the pointer is moved from. A null
// parser page yields number 0, which the base refuses.
Page::Page(Document* document, std::shared_ptr<Parser::Page> parserPage)
    : Vexel::Page(document, parserPage ? parserPage->GetNumber() : 0), textDocument_(document),
      parserPage_(std::move(parserPage))
{
    StoreContentInfo(ContentInfo::kValid | ContentInfo::kText);
    SetDrawn();
}

Page::~Page() = default;

std::shared_ptr<Vexel::Draw> Page::CreateDraw()
{
    const auto factory = GetPageDrawers().createTextDraw;
    if (!factory)
        Raise(notImplemented, "Zorvane::Vexel::Text::Page::CreateDraw", 6060);
    // Looking the page up by its own number gives the factory an owning pointer, which a bare this
    // could not.
    return factory(*textDocument_, textDocument_->GetTextPage(GetNumber()));
}

std::shared_ptr<Vexel::TrivialDrawer> Page::CreateTrivialDrawer(bool text, bool vg, Vexel::TrivialDrawer::Sink* sink)
{
    const auto factory = GetPageDrawers().createTextTrivialDrawer;
    if (!factory)
        Raise(notImplemented, "Zorvane::Vexel::Text::Page::CreateTrivialDrawer", 6066);
    return factory(*textDocument_, textDocument_->GetTextPage(GetNumber()), text, vg, sink);
}

Quelm::Size<Space> Page::GetSize(bool useGroup) const
{
    const Quelm::Size<UnrotatedSpace> size = GetUnrotatedSize();
    // Turns of 90 and 270 leave a remainder of 90 and swap the sides; 0 and 180 do not.
    if (GetRotation(useGroup) % 180 != 0)
        return {size.height, size.width};
    return {size.width, size.height};
}

Quelm::Size<UnrotatedSpace> Page::GetUnrotatedSize() const
{
    const Parser::Box& box = parserPage_->GetBox();
    const double s = GetDocument()->GetOptions().GetScale();
    return {(box.x2 - box.x1) * s, (box.y2 - box.y1) * s};
}

Quelm::Size<OriginalSpace> Page::GetOriginalSize() const
{
    const Quelm::Size<UnrotatedSpace> size = GetUnrotatedSize();
    if (GetOriginalRotation() % 180 != 0)
        return {size.height, size.width};
    return {size.width, size.height};
}

Quelm::SimpleMatrix<Parser::Space, Space> Page::GetParserMatrix(bool useGroup) const
{
    const Parser::Box& b = parserPage_->GetBox();
    const double s = GetDocument()->GetOptions().GetScale();
    // Each case sends to (0, 0) the box corner that is at the top left after the turn: (x1, y2) at
    // 0, (x1, y1) at 90, (x2, y1) at 180 and (x2, y2) at 270. At rotation 0 and scale 2.5, y 746
    // on a 792-point page becomes (792 - 746) * 2.5 = 115.
    switch (GetRotation(useGroup)) {
    case 0:
        return {s, 0, 0, -s, -b.x1 * s, b.y2 * s};
    case 90:
        return {0, s, s, 0, -b.y1 * s, -b.x1 * s};
    case 180:
        return {-s, 0, 0, s, b.x2 * s, -b.y1 * s};
    case 270:
        return {0, -s, -s, 0, b.y2 * s, b.x2 * s};
    default:
        return {};
    }
}

Bitmap& Page::Render(Bitmap& bitmap, const Quelm::Box<Space>& region, double& scale, int colorModel, bool useGroup,
                     Quelm::ProgressReporter* reporter)
{
    if (region.IsEmpty() || !std::isfinite(region.x1) || !std::isfinite(region.y1) || !std::isfinite(region.x2) ||
        !std::isfinite(region.y2) || !(scale > 0) || !std::isfinite(scale))
        Raise(wrongParam, kRender, 6120);
    const std::shared_ptr<Parser::Document>& parser = textDocument_->GetParser();
    // Held until return, so that an exception from the renderer releases it too.
    const SharedRecursiveLock lock(parser, parser->GetLock());

    const Parser::Box parserRegion = GetParserMatrix(useGroup).GetInverted().Transform(region);
    const double h = std::round(region.Height() * scale);
    const double w = std::round(region.Width() * scale);
    const std::uint8_t components = GetNumOfColorComponents(colorModel);
    const double bytes = w * h * components;
    // The product stays in double so that an oversized bitmap is refused before the casts to 32
    // bits below. The negated comparison also refuses NaN, which an infinite width times a zero
    // height would give.
    if (!(bytes <= double(Quelm::GetLimits().bitmapBytes)))
        Raise(notEnoughResources, kRender, 6130);
    // Less than half a pixel rounds to 0: 0.1 units at scale 2 is 0.2 pixels.
    if (w < 1 || h < 1) {
        bitmap = Bitmap();
        return bitmap;
    }
    const auto width = static_cast<std::uint32_t>(w), height = static_cast<std::uint32_t>(h);
    const std::uint32_t stride = width * components;
    bitmap = Bitmap(width, stride, height, colorModel, false);
    const std::vector<double> background(components, 1.0);
    const int kind = Document::GetParserColorModel(colorModel);
    Bitmap::Pixels& pixels = bitmap.GetPixels();
    // Rows run top first in memory; the renderer counts them from the bottom.
    parserPage_->Render(pixels.data(), pixels.size(), static_cast<int>(width), static_cast<int>(height),
                        kind == Parser::kRgbPixels, background, -static_cast<int>(stride), parserRegion, parserRegion,
                        GetRotation(useGroup), 2.0, reporter ? reporter->Sink() : nullptr);
    return bitmap;
}

} // namespace Zorvane::Vexel::Text
