#include "folian/rendering/testing/PageResources.h"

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

} // namespace Zorvane::Folian::DAL::Rendering::Testing
