#pragma once

#include "folian/adp/structure/Dictionary_PageTreeNode.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

// The page's resources, its own or the nearest ancestor's.
ADP::SwapablePtr<ADP::Dictionary_Resource> PageResources(const ADP::PageTreeLeaf& leaf);

// The page's box, its MediaBox (else Letter) cut to its CropBox, and its
// Rotate in 0..359.
void PageBox(const ADP::PageTreeLeaf& leaf, double box[4], int& rotate);

} // namespace Zorvane::Folian::DAL::Rendering::Testing
