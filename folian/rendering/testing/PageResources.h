#pragma once

#include "folian/adp/structure/Dictionary_PageTreeNode.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

// The page's resources, its own or the nearest ancestor's.
ADP::SwapablePtr<ADP::Dictionary_Resource> PageResources(const ADP::PageTreeLeaf& leaf);

} // namespace Zorvane::Folian::DAL::Rendering::Testing
