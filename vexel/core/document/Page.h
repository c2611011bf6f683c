#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "quelm/Geometry.h"
#include "vexel/core/Spaces.h"
#include "vexel/core/document/ContentInfo.h"
#include "vexel/core/drawing/TrivialDrawer.h"

namespace Zorvane::Quelm {
class ProgressReporter;
}

namespace Zorvane::Vexel {

class Bitmap;
class CSData;
class Document;
class Draw;

using Region = Quelm::Box<UnrotatedSpace>;

// One page of an engine document: its number, its rotations, its selected
// regions and what it draws. Held by shared pointer; not copyable.
class Page {
public:
    // A null document or the number 0 raises "Vexel::wrongParam".
    Page(Document* document, std::uint32_t number);
    virtual ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // A page drawer for this page; the drawers' library installs the
    // factories (see PageDrawers), until then "Vexel::notImplemented".
    virtual std::shared_ptr<Draw> CreateDraw() = 0;
    virtual std::shared_ptr<TrivialDrawer> CreateTrivialDrawer(bool text, bool vg, TrivialDrawer::Sink* sink) = 0;
    // Sizes in the engine's scaled units; `useGroup` picks the page group's
    // rotation when the group has sections (see GetRotation).
    virtual Quelm::Size<Space> GetSize(bool useGroup) const = 0;
    virtual Quelm::Size<UnrotatedSpace> GetUnrotatedSize() const = 0;
    virtual Quelm::Size<OriginalSpace> GetOriginalSize() const = 0;
    // The stored byte when valid; "Vexel::inconsistency" otherwise.
    virtual ContentInfo GetContentInfo();
    // Paints `region` at `scale` pixels per unit into `bitmap` (also the
    // result) in the engine colour model.
    virtual Bitmap& Render(Bitmap& bitmap, const Quelm::Box<Space>& region, double& scale, int colorModel,
                           bool useGroup, Quelm::ProgressReporter* reporter) = 0;
    // The page is done with: what was parsed of its content may go now
    // instead of staying cached (a later reader parses it again). Nothing
    // by default.
    virtual void ReleaseContent() {}

    // Adds a right angle to the current rotation. Raises
    // "Vexel::inconsistency" without automatic rotation in the options
    // (PageAutoRotationThreshold not above 0) or once the page is drawn.
    void Rotate(std::uint16_t angle);
    std::uint16_t GetRotation(bool useGroup) const;
    std::uint16_t GetOriginalRotation() const { return originalRotation_; }
    bool IsDrawn() const { return drawn_; }
    void SetDrawn() { drawn_ = true; }
    bool PageGroupDataIsEmpty() const;

    Quelm::Box<Space> GetBox(bool useGroup) const;
    double GetWidth(bool useGroup) const { return GetSize(useGroup).width; }
    double GetHeight(bool useGroup) const { return GetSize(useGroup).height; }
    Quelm::SimpleMatrix<UnrotatedSpace, Space> GetRotationMatrix(bool useGroup) const;
    Quelm::SimpleMatrix<Space, OriginalSpace> GetOriginalRotationMatrix() const;
    // The most vertical lines of one section's table structure; 0 without
    // sections.
    std::uint32_t GetMaxVertLinesNum() const;

    std::uint32_t GetNumber() const { return number_; }
    Document* GetDocument() const { return document_; }
    // The selected regions; empty: not selected. Callers that may overlap a
    // conversion write them through Document::SetRegions, under its lock.
    std::vector<Region>& GetRegions() { return regions_; }
    const std::vector<Region>& GetRegions() const { return regions_; }
    const std::shared_ptr<CSData>& GetPageGroupData() const { return pageGroup_; }

protected:
    // Sets both rotations (a right angle below 360).
    void SetRotations(std::uint16_t rotation);
    std::uint8_t LoadContentInfo() const { return contentInfo_.load(std::memory_order_acquire); }
    void StoreContentInfo(std::uint8_t value) { contentInfo_.store(value, std::memory_order_release); }

private:
    std::uint32_t number_;
    std::uint16_t originalRotation_ = 0;
    std::uint16_t currentRotation_ = 0;
    bool drawn_ = false;
    Document* document_;
    std::atomic<std::uint8_t> contentInfo_{0};
    std::vector<Region> regions_;
    std::shared_ptr<CSData> pageGroup_;
};

// The turn by `rotation` of a w x h page: (x, y) to (h - y, x) for 90,
// (w - x, h - y) for 180, (y, w - x) for 270, unchanged otherwise.
template <class From, class To>
Quelm::SimpleMatrix<From, To> RotationMatrix(std::uint16_t rotation, double w, double h)
{
    switch (rotation) {
    case 90:
        return {0, 1, -1, 0, h, 0};
    case 180:
        return {-1, 0, 0, -1, w, h};
    case 270:
        return {0, -1, 1, 0, 0, w};
    default:
        return {};
    }
}

} // namespace Zorvane::Vexel
