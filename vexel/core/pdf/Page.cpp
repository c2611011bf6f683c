/*
 * Turns the attributes of one PDF page into its geometry, and serves its resources, content
 * analysis and rendering. The constructor settles the box and the rotation; Scale multiplies the
 * options' scale by the UserUnit, and the sizes, the default matrix and Render build on the
 * result. The UserUnit and the content info are worked out on first use and kept for later calls.
 * The core's recursive lock guards the document: Render, GetContentInfo and GetUserUnit take it
 * themselves, ReleaseContent only tries for it, and FindPageResources, GetResourcesADP and
 * GetWidgets leave it to the caller.
 */
#include "vexel/core/pdf/Page.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <typeinfo>

#include "folian/ErrorCodes.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/adp/values/Values.h"
#include "folian/dal/document/Core.h"
#include "folian/rendering/Renderer.h"
#include "quelm/Limits.h"
#include "quelm/ProgressReporter.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/document/Seams.h"
#include "vexel/core/pdf/BasicContentAnalyzer.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "vexel/options/Options.h"
#include "vexel/util/color/ColorComponents.h"

namespace Zorvane::Vexel::PDF {
namespace {

using Folian::UserSpace;
namespace ADP = Folian::ADP;

// A box that reads and has an area, its corners ordered; nothing otherwise.
std::optional<Quelm::Box<UserSpace>> ReadBox(const ADP::SwapablePtr<ADP::Rectangle>& handle)
{
    if (!handle)
        return std::nullopt;
    try {
        ADP::SwapablePtr<ADP::Rectangle> held = handle;
        const auto box = Quelm::Box<UserSpace>::FromCoordinates(held->llx.AsReal(), held->lly.AsReal(),
                                                                  held->urx.AsReal(), held->ury.AsReal());
        // Finiteness needs its own test: an infinite corner still leaves an area, and comparisons
        // with NaN are false, so neither can be left to the emptiness test.
        if (!std::isfinite(box.x1) || !std::isfinite(box.y1) || !std::isfinite(box.x2) || !std::isfinite(box.y2) ||
            box.IsEmpty())
            return std::nullopt;
        return box;
    } catch (const Quelm::Errors&) {
        // A damaged box stands for no box: the page keeps the next one.
        return std::nullopt;
    }
}

std::optional<std::uint16_t> ReadRotate(const ADP::SwapablePtr<ADP::Integer>& handle)
{
    if (!handle)
        return std::nullopt;
    try {
        ADP::SwapablePtr<ADP::Integer> held = handle;
        const std::int64_t m = held->value;
        // A value such as 45 gives nothing, and the constructor then leaves the rotations as the
        // base class set them.
        if (m % 90 != 0)
            return std::nullopt;
        // The remainder takes the sign of the dividend, hence the added turn: -90 stays -90,
        // becomes 270 and is kept, while 450 becomes 90, then 450, then 90 again.
        return static_cast<std::uint16_t>(((m % 360) + 360) % 360);
    } catch (const Quelm::Errors&) {
        return std::nullopt;
    }
}

// Shared by the ways a search can fail, so that they raise the same error. Being noreturn, it also
// lets FindPageResources end without a return value.
[[noreturn]] void NoResources() { Raise(pdfStructure, "Zorvane::Vexel::PDF::Page::GetResourcesADP", 402); }

} // namespace

ResourcesHandle FindPageResources(const PageHandle& page)
{
    PageHandle held = page;
    // The page's own Resources win outright; nothing is merged in from the ancestors.
    ResourcesHandle own = held->Resources;
    if (own)
        return own;
    const ADP::SwapablePtr<ADP::Dictionary_PageTreeNode> parent = held->Parent;
    if (!parent)
        NoResources();
    std::vector<ADP::SwapablePtr<ADP::Dictionary_PageTreeNode>> chain;
    try {
        chain = ADP::ParentChain(parent);
    } catch (const Quelm::Errors& errors) {
        // Only a structure error is turned into the missing-resources error; other failures keep
        // their own code.
        if (!errors.IsLast(Folian::ERR_PDF_STRUCTURE))
            throw;
        NoResources();
    } catch (const std::bad_cast&) {
        // A Parent that names an object of another type (a page, say).
        NoResources();
    }
    for (ADP::SwapablePtr<ADP::Dictionary_PageTreeNode>& node : chain) {
        ResourcesHandle found = node->Resources;
        if (found)
            return found;
    }
    NoResources();
}

Page::Page(std::shared_ptr<Folian::DAL::Core> core, const PageHandle& page,
           const ADP::SwapablePtr<ADP::Rectangle>& mediaBox, const ADP::SwapablePtr<ADP::Rectangle>& cropBox,
           const ADP::SwapablePtr<ADP::Integer>& rotate, Document* document, std::uint32_t number)
    : Vexel::Page(document, number), pdfDocument_(document), core_(std::move(core)), page_(page)
{
    // Tests the members, not the parameters: core has already been moved from by now.
    if (!core_ || !page_)
        Raise(wrongParam, "Zorvane::Vexel::PDF::Page::Page", 64);
    box_ = {0, 0, 612, 792};
    if (const auto crop = ReadBox(cropBox))
        box_ = *crop;
    else if (const auto media = ReadBox(mediaBox))
        box_ = *media;
    if (const auto rotation = ReadRotate(rotate))
        SetRotations(*rotation);
}

double Page::GetUserUnit() const
{
    // 0 can mark "not read yet" because the value stored below is always positive. Once it is set,
    // callers skip the lock.
    const double known = userUnit_.load(std::memory_order_acquire);
    if (known != 0.0)
        return known;
    double unit = 1.0;
    {
        // Render gets here through GetDefaultMatrix and Scale with the lock already held, so this
        // works only because the lock is recursive.
        const SharedRecursiveLock lock(core_);
        try {
            PageHandle held = page_;
            unit = held->UserUnit;
        } catch (const Quelm::Errors&) {
            // A page that does not load opens with the defaults and fails
            // where its content is used, with its own error.
        }
    }
    // Two threads may both read it; they store the same value.
    unit = std::isfinite(unit) && unit > 0 ? unit : 1.0;
    // The fallback of 1 is kept too, so a page that failed to load is not tried again for its
    // unit.
    userUnit_.store(unit, std::memory_order_release);
    return unit;
}

Page::~Page() = default;

std::shared_ptr<Draw> Page::CreateDraw()
{
    const auto factory = GetPageDrawers().createPdfDraw;
    if (!factory)
        Raise(notImplemented, "Zorvane::Vexel::PDF::Page::CreateDraw", 231);
    // The drawer gets the page that the document returns for this number, not a pointer to this
    // object.
    return factory(*pdfDocument_, pdfDocument_->GetPDFPage(GetNumber()));
}

std::shared_ptr<Vexel::TrivialDrawer> Page::CreateTrivialDrawer(bool text, bool vg, Vexel::TrivialDrawer::Sink* sink)
{
    const auto factory = GetPageDrawers().createPdfTrivialDrawer;
    if (!factory)
        Raise(notImplemented, "Zorvane::Vexel::PDF::Page::CreateTrivialDrawer", 243);
    return factory(*pdfDocument_, pdfDocument_->GetPDFPage(GetNumber()), text, vg, sink);
}

// With an options scale of 2.5 and a UserUnit of 2 this is 5, so a box 612 wide gives a page 3060
// wide. The first call may wait for the document lock, as GetUserUnit does.
double Page::Scale() const { return pdfDocument_->GetOptions().GetScale() * GetUserUnit(); }

Quelm::Size<UnrotatedSpace> Page::GetUnrotatedSize() const
{
    const double s = Scale();
    return {s * box_.Width(), s * box_.Height()};
}

Quelm::Size<Space> Page::GetSize(bool useGroup) const
{
    const Quelm::Size<UnrotatedSpace> size = GetUnrotatedSize();
    const std::uint16_t r = GetRotation(useGroup);
    // A quarter turn swaps the sides: an unrotated 612 by 792 becomes 792 by 612 at 90 or 270.
    return r == 90 || r == 270 ? Quelm::Size<Space>(size.height, size.width)
                               : Quelm::Size<Space>(size.width, size.height);
}

Quelm::Size<OriginalSpace> Page::GetOriginalSize() const
{
    const Quelm::Size<UnrotatedSpace> size = GetUnrotatedSize();
    // Takes the original rotation, where GetSize takes the one its flag selects.
    const std::uint16_t r = GetOriginalRotation();
    return r == 90 || r == 270 ? Quelm::Size<OriginalSpace>(size.height, size.width)
                               : Quelm::Size<OriginalSpace>(size.width, size.height);
}

Quelm::SimpleMatrix<UserSpace, Space> Page::GetDefaultMatrix(bool useGroup) const
{
    const double s = Scale();
    const auto& [x1, y1, x2, y2] = box_;
    // User space has y going up and Space has it going down, with its origin at the top left of
    // the turned page. The translation brings the box corner that lands there to 0,0: x1,y2 at 0,
    // x1,y1 at 90, x2,y1 at 180 and x2,y2 at 270. At 90, for example, a point goes to s * (y -
    // y1), s * (x - x1), which fills the swapped size from GetSize. A change here must keep to
    // GetSize, and Render inverts this matrix.
    switch (GetRotation(useGroup)) {
    case 0:
        return {s, 0, 0, -s, -s * x1, s * y2};
    case 90:
        return {0, s, s, 0, -s * y1, -s * x1};
    case 180:
        return {-s, 0, 0, s, s * x2, -s * y1};
    case 270:
        return {0, -s, -s, 0, s * y2, s * x2};
    default:
        return {};
    }
}

ResourcesHandle Page::GetResourcesADP() const { return FindPageResources(page_); }

WidgetList Page::GetWidgets() const { return core_->EnumWidgets(page_); }

ContentInfo Page::GetContentInfo()
{
    // 0 stands for "not analysed". This first look is made without the lock, so later calls do not
    // wait behind a render.
    if (LoadContentInfo() == 0) {
        const SharedRecursiveLock lock(core_);
        // Another thread may have analysed the page while this one waited.
        if (LoadContentInfo() == 0) {
            try {
                BasicContentAnalyzer analyzer(core_, pdfDocument_->GetOptions());
                const ContentInfo info = analyzer.Analyze(page_, core_->EnumWidgets(page_));
                // Stored only once the analysis has returned, so an exception leaves the 0 in
                // place.
                StoreContentInfo(info.GetValue());
            } catch (const std::bad_cast&) {
                // The typed layer met an object where the file put one of
                // another type (a resource naming a page, say).
                Raise(pdfStructure, "Zorvane::Vexel::Page::GetContentInfo", 144);
            }
        }
    }
    const ContentInfo info(LoadContentInfo());
    if (!info.IsValid())
        Raise(inconsistency, "Zorvane::Vexel::Page::GetContentInfo", 151);
    return info;
}

Bitmap& Page::Render(Bitmap& bitmap, const Quelm::Box<Space>& region, double& scale, int colorModel,
                     bool useGroup, Quelm::ProgressReporter* reporter)
{
    constexpr const char* kFunction = "Zorvane::Vexel::PDF::Page::Render";
    const bool finite = std::isfinite(region.x1) && std::isfinite(region.y1) && std::isfinite(region.x2) &&
                        std::isfinite(region.y2);
    // The comparisons are written negated so that a NaN, which compares false, is refused as well.
    if (!(region.x1 < region.x2) || !(region.y1 < region.y2) || !finite)
        Raise(wrongParam, kFunction, 289);
    if (!(scale > 0) || !std::isfinite(scale))
        Raise(wrongParam, kFunction, 291);
    const SharedRecursiveLock lock(core_);
    // The region is in Space and the renderer wants user space. With a box of 0 0 612 792, no
    // rotation and a Scale() of 1, the region 0,0 to 100,50 covers x 0 to 100 and y 742 to 792.
    const Quelm::Box<UserSpace> userBox = GetDefaultMatrix(useGroup).GetInverted().Transform(region);
    // Pixel sizes in 64 bits: a region far beyond any bitmap is refused,
    // not wrapped round.
    const double height = std::round((region.y2 - region.y1) * scale);
    const double width = std::round((region.x2 - region.x1) * scale);
    const std::uint8_t components = GetNumOfColorComponents(colorModel);
    const double limit = double(Quelm::GetLimits().bitmapBytes);
    // Tested as doubles, before the casts below, because casting a double that does not fit the
    // integer type is undefined. The height has its own test since a width that rounds to 0 makes
    // the product 0 whatever the height.
    if (!(width * components <= limit) || !(height <= limit) || !(width * components * height <= limit))
        Raise(notEnoughResources, kFunction, 305);
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    bitmap = Bitmap(w, components * w, h, colorModel, false);
    // A side of 0.4 pixels rounds to 0 and ends here, before the content is loaded.
    if (bitmap.IsEmpty())
        return bitmap;

    Folian::DAL::Rendering::Renderer::RenderOptions options;
    options.applyClipping = pdfDocument_->GetOptions().GetUseClippingPath() ? 1 : 0;
    options.option5 = 0;
    options.textThreshold = 2.0;
    options.makeFontFromName = 0;
    // The parsed contents this render caches go when it ends, also on failure.
    const Folian::DAL::Core::AutoContentRelease release(core_);
    // Declared after the lock and the release guard, so on the way out this share goes first, then
    // the cached contents, then the lock. Another order would run the release while the content is
    // still held, or without the lock.
    const Folian::DAL::ContentPtr content = core_->GetContent(page_);
    const double pageBox[4] = {userBox.x1, userBox.y1, userBox.x2, userBox.y2};
    Folian::DAL::Rendering::Renderer renderer(bitmap.GetPixels().data(), w, h,
                                              Document::GetColorSpaceFolian(colorModel), {}, false,
                                              -static_cast<std::int32_t>(bitmap.GetStride()), pageBox);
    double area[4] = {userBox.x1, userBox.y1, userBox.x2, userBox.y2};
    // Uses the same flag as the matrix above, so the box and the turn handed to the renderer
    // agree.
    const std::int16_t rotation = static_cast<std::int16_t>(GetRotation(useGroup));
    renderer.Render(core_, area, &rotation, 2, content->operators, GetResourcesADP(), &options, nullptr,
                    reporter ? reporter->Sink() : nullptr);
    return bitmap;
}

void Page::ReleaseContent()
{
    if (!core_ || !page_)
        return;
    // Never waits: a page drawn ahead on another thread holds the lock for
    // its whole walk, and waiting for it would undo the drawing ahead. The
    // cache's own trim then takes the content later, as it always did.
    const std::unique_lock<std::recursive_mutex> lock(core_->GetLock(), std::try_to_lock);
    // Without the lock this does nothing, so callers cannot count on the content being gone.
    if (lock.owns_lock())
        core_->ReleaseContent(page_);
}

} // namespace Zorvane::Vexel::PDF
