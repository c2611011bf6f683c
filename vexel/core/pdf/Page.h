#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "folian/Spaces.h"
#include "folian/adp/core/Memory.h"
#include "vexel/core/document/Page.h"

namespace Zorvane::Folian::ADP {
class Dictionary_InteractiveForm_Field;
class Dictionary_Page;
class Dictionary_Resource;
class Integer;
class Rectangle;
} // namespace Zorvane::Folian::ADP
namespace Zorvane::Folian::DAL {
class Core;
}

namespace Zorvane::Vexel::PDF {

class Document;

using PageHandle = Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Page>;
using ResourcesHandle = Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Resource>;
using WidgetList = std::vector<Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_InteractiveForm_Field>>;

// The page's Resources, else those of the nearest ancestor along Parent.
// None on the page or its ancestors, or a Parent chain that loops, raises
// "Vexel::pdfStructure". Loads the page and its ancestors: the caller holds
// the document lock.
ResourcesHandle FindPageResources(const PageHandle& page);

// One page of a PDF document. Its box, rotation and UserUnit are fixed at
// construction from the effective (own or inherited) attributes.
class Page : public Vexel::Page {
public:
    // The box is the CropBox, else the MediaBox, else 0 0 612 792, with its
    // corners ordered; a box that cannot be read or has no area counts as
    // absent, and the CropBox is not intersected with the MediaBox. A
    // Rotate that is a multiple of 90 sets both rotations (reduced to
    // 0-270), any other or unreadable one is ignored. A UserUnit that is
    // not positive and finite counts as 1. A null core or an empty page
    // raises "Vexel::wrongParam".
    Page(std::shared_ptr<Folian::DAL::Core> core, const PageHandle& page,
         const Folian::ADP::SwapablePtr<Folian::ADP::Rectangle>& mediaBox,
         const Folian::ADP::SwapablePtr<Folian::ADP::Rectangle>& cropBox,
         const Folian::ADP::SwapablePtr<Folian::ADP::Integer>& rotate, Document* document, std::uint32_t number);
    ~Page() override;

    // Through the drawers' library (see PageDrawers).
    std::shared_ptr<Vexel::Draw> CreateDraw() override;
    std::shared_ptr<Vexel::TrivialDrawer> CreateTrivialDrawer(bool text, bool vg, Vexel::TrivialDrawer::Sink* sink) override;
    Quelm::Size<Space> GetSize(bool useGroup) const override;
    Quelm::Size<UnrotatedSpace> GetUnrotatedSize() const override;
    Quelm::Size<OriginalSpace> GetOriginalSize() const override;
    // Analysed once, under the document lock, on the first call; errors of
    // the analysis pass on and the next call tries again.
    ContentInfo GetContentInfo() override;
    // Checks the region (finite, x1 < x2, y1 < y2, else "Vexel::wrongParam")
    // and the scale, sizes the bitmap (64-bit; beyond Limits::bitmapBytes
    // "Vexel::notEnoughResources"). A region of no pixels gives the empty
    // bitmap. The page renderer paints the region, over white, under the
    // document lock; its errors pass on, the bitmap already replaced.
    Bitmap& Render(Bitmap& bitmap, const Quelm::Box<Space>& region, double& scale, int colorModel, bool useGroup,
                   Quelm::ProgressReporter* reporter) override;
    // Drops the page's parsed content from the document's cache, unless
    // someone else still holds it or another thread holds the document
    // lock (then the content stays for the cache's trim).
    void ReleaseContent() override;

    // User space to Space for the rotation chosen by the flag.
    Quelm::SimpleMatrix<Folian::UserSpace, Space> GetDefaultMatrix(bool useGroup) const;
    // See FindPageResources; the caller holds the document lock.
    ResourcesHandle GetResourcesADP() const;
    // The form fields among the page's annotations; the caller holds the lock.
    WidgetList GetWidgets() const;

    const Quelm::Box<Folian::UserSpace>& GetPageBox() const { return box_; }
    // Read from the page on first use, under the document lock: the open
    // does not load every page again (the walk's loads may be evicted by
    // then). A page that does not load, or a unit that is not positive and
    // finite, gives 1.
    double GetUserUnit() const;
    const PageHandle& GetPageADP() const { return page_; }
    Document* GetPDFDocument() const { return pdfDocument_; }

private:
    double Scale() const;

    Document* pdfDocument_;
    std::shared_ptr<Folian::DAL::Core> core_;
    PageHandle page_;
    Quelm::Box<Folian::UserSpace> box_;
    // 0 until read.
    mutable std::atomic<double> userUnit_{0.0};
};

} // namespace Zorvane::Vexel::PDF
