#pragma once

#include <cstdint>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

class Dictionary_Page;
class Dictionary_Resource;

// An intermediate node of the page tree. It holds what the node itself
// states; inherited attributes are the walkers' business.
class Dictionary_PageTreeNode : public DictionaryBase {
public:
    Dictionary_PageTreeNode(Document* document, const COS::ObjectPtr& object);
    ~Dictionary_PageTreeNode() override;

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_PageTreeNode"; }
    // Classified as a node: "Type" mix-ups repaired (see GetDictionaryType).
    static bool Accepts(Document* document, const COS::Object& object);

    SwapablePtr<Dictionary_PageTreeNode> Parent;
    Array2<SwapablePtr<Dictionary_PageTreeNode>, SwapablePtr<Dictionary_Page>> Kids;
    std::uint32_t Count = 0;
    SwapablePtr<Dictionary_Resource> Resources;
    SwapablePtr<Rectangle> MediaBox;
    SwapablePtr<Rectangle> CropBox;
    SwapablePtr<Integer> Rotate;
};

// One leaf reached by a walk, with the attributes carried down to it.
struct PageTreeLeaf {
    SwapablePtr<Dictionary_Page> page;
    // The nearest stated value on the way down (the page's own first).
    SwapablePtr<Rectangle> MediaBox;
    SwapablePtr<Rectangle> CropBox;
    SwapablePtr<Integer> Rotate;
    SwapablePtr<Dictionary_Resource> Resources;
};

// Walks a page tree depth first from its root, appending every page in
// order and carrying MediaBox, CropBox, Rotate and Resources down. A node
// met twice on one path (a cycle), or a path deeper than
// Limits::pageTreeDepth, raises "Folian::ERR_PDF_STRUCTURE"; a kid that is
// neither a node nor a page raises the same. Count is never trusted for
// sizing. Loads nodes and pages through their handles.
std::vector<PageTreeLeaf> CollectPages(const SwapablePtr<Dictionary_PageTreeNode>& root);

// The Parent chain of a page up to the root, nearest first; a chain that
// comes back to a node or exceeds Limits::pageTreeDepth raises
// "Folian::ERR_PDF_STRUCTURE".
std::vector<SwapablePtr<Dictionary_PageTreeNode>> ParentChain(const SwapablePtr<Dictionary_PageTreeNode>& parent);

} // namespace Zorvane::Folian::ADP
