/*
 * Keeps a page's rotation state and derives from it the box and the matrices between unrotated,
 * current and original space. Sizes come from the derived class through virtual calls, while
 * GetRotation alone decides between the page's and the group's rotation. SetRotations sets both
 * rotations; Rotate later changes only the current one.
 */
#include "vexel/core/document/Page.h"

#include <algorithm>

#include "vexel/core/ErrorCodes.h"
#include "vexel/core/document/Document.h"
#include "vexel/options/Options.h"
#include "vexel/templates/columns/TableStructure.h"
#include "vexel/templates/pages/PageGroup.h"
#include "vexel/templates/pages/Section.h"

namespace Zorvane::Vexel {

// The group record is created here and never replaced, so the methods below use pageGroup_ without
// a null check.
Page::Page(Document* document, std::uint32_t number)
    : number_(number), document_(document), pageGroup_(std::make_shared<CSData>())
{
    if (!document_)
        Raise(wrongParam, "Zorvane::Vexel::Page::Page", 40);
    if (number_ == 0)
        Raise(wrongParam, "Zorvane::Vexel::Page::Page", 42);
}

Page::~Page() = default;

ContentInfo Page::GetContentInfo()
{
    const ContentInfo info(LoadContentInfo());
    // A byte of 0, the value before anything is stored, raises here; a byte such as 8 already
    // raises inside IsValid.
    if (!info.IsValid())
        Raise(inconsistency, "Zorvane::Vexel::Page::GetContentInfo", 151);
    return info;
}

void Page::Rotate(std::uint16_t angle)
{
    if (!(document_->GetOptions().GetPageAutoRotationThreshold() > 0))
        Raise(inconsistency, "Zorvane::Vexel::Page::Rotate", 67);
    if (drawn_)
        Raise(inconsistency, "Zorvane::Vexel::Page::Rotate", 69);
    if (angle == 0)
        return;
    // Summed as unsigned so that a large angle cannot wrap at 16 bits: 180 + 270 gives 450, then
    // 90.
    unsigned rotation = unsigned(currentRotation_) + angle;
    while (rotation >= 360)
        rotation -= 360;
    currentRotation_ = static_cast<std::uint16_t>(rotation);
}

std::uint16_t Page::GetRotation(bool useGroup) const
{
    if (useGroup && !PageGroupDataIsEmpty())
        return static_cast<std::uint16_t>(pageGroup_->GetRotation());
    return currentRotation_;
}

bool Page::PageGroupDataIsEmpty() const { return pageGroup_->GetSections().empty(); }

Quelm::Box<Space> Page::GetBox(bool useGroup) const
{
    const Quelm::Size<Space> size = GetSize(useGroup);
    return {0, 0, size.width, size.height};
}

Quelm::SimpleMatrix<UnrotatedSpace, Space> Page::GetRotationMatrix(bool useGroup) const
{
    const Quelm::Size<UnrotatedSpace> size = GetUnrotatedSize();
    return RotationMatrix<UnrotatedSpace, Space>(GetRotation(useGroup), size.width, size.height);
}

Quelm::SimpleMatrix<Space, OriginalSpace> Page::GetOriginalRotationMatrix() const
{
    const Quelm::Size<Space> size = GetSize(true);
    // Adding 360 keeps the remainder from going negative: original 90 and current 180 give 270.
    const auto r = static_cast<std::uint16_t>((originalRotation_ - GetRotation(true) + 360) % 360);
    return RotationMatrix<Space, OriginalSpace>(r, size.width, size.height);
}

std::uint32_t Page::GetMaxVertLinesNum() const
{
    std::size_t most = 0;
    for (const auto& section : pageGroup_->GetSections()) {
        // Takes the largest count of one section, not the sum; null sections are skipped.
        if (section && section->GetTableStructure())
            most = std::max(most, section->GetTableStructure()->GetVertLines().size());
    }
    return static_cast<std::uint32_t>(most);
}

void Page::SetRotations(std::uint16_t rotation)
{
    originalRotation_ = rotation;
    currentRotation_ = rotation;
}

} // namespace Zorvane::Vexel
