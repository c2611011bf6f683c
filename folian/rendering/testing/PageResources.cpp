#include "folian/rendering/testing/PageResources.h"

#include <algorithm>

#include "folian/adp/structure/Dictionary_Page.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

ADP::SwapablePtr<ADP::Dictionary_Resource> PageResources(const ADP::PageTreeLeaf& leaf)
{
    if (leaf.page->Resources.IsSet())
        return leaf.page->Resources;
    for (const auto& node : ADP::ParentChain(leaf.page->Parent))
        if (node->Resources.IsSet())
            return node->Resources;
    return {};
}

void PageBox(const ADP::PageTreeLeaf& leaf, double box[4], int& rotate)
{
    const double letter[4] = {0, 0, 612, 792};
    std::copy(letter, letter + 4, box);
    if (leaf.MediaBox.IsSet()) {
        const ADP::Rectangle& m = *leaf.MediaBox.operator->();
        box[0] = std::min(m.llx.AsReal(), m.urx.AsReal());
        box[1] = std::min(m.lly.AsReal(), m.ury.AsReal());
        box[2] = std::max(m.llx.AsReal(), m.urx.AsReal());
        box[3] = std::max(m.lly.AsReal(), m.ury.AsReal());
    }
    if (leaf.CropBox.IsSet()) {
        const ADP::Rectangle& c = *leaf.CropBox.operator->();
        box[0] = std::max(box[0], std::min(c.llx.AsReal(), c.urx.AsReal()));
        box[1] = std::max(box[1], std::min(c.lly.AsReal(), c.ury.AsReal()));
        box[2] = std::min(box[2], std::max(c.llx.AsReal(), c.urx.AsReal()));
        box[3] = std::min(box[3], std::max(c.lly.AsReal(), c.ury.AsReal()));
    }
    rotate = leaf.Rotate.IsSet() ? int(((leaf.Rotate->value % 360) + 360) % 360) : 0;
}

} // namespace Zorvane::Folian::DAL::Rendering::Testing
