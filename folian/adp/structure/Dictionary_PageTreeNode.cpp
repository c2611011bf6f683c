/*
 * Reads and writes the intermediate nodes of a page tree and walks the tree in both directions.
 * The constructor demands Kids and Count and sorts each kid into a node or a page. CollectPages
 * goes down from a root with a Walker, which hands each level its own copy of the inherited
 * attributes and gathers one leaf per page; ParentChain goes up along Parent. Both walks raise the
 * structure error on a repeated node or on too great a depth, so damaged links cannot keep them
 * running.
 */
#include "folian/adp/structure/Dictionary_PageTreeNode.h"

#include <unordered_set>

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {

namespace {

// Raise reports these names, and the tests compare them as text. The number passed beside them can
// be compared too: two tests expect 142 from the walk.
constexpr const char* kConstructor = "Zorvane::Folian::ADP::Dictionary_PageTreeNode::Dictionary_PageTreeNode";
constexpr const char* kWalk = "Zorvane::Folian::ADP::CollectPages";
constexpr const char* kChain = "Zorvane::Folian::ADP::ParentChain";

// True when the value is a reference whose chain of targets comes back to
// one of its own (or runs on past the reference limit): it names no count.
bool ResolvesThroughALoop(Document* document, const COS::ObjectPtr& value)
{
    // Follows the value one reference at a time and remembers each id. For 7 0 R leading to 8 0 R
    // leading back to 7 0 R, the third insert fails and the answer is true.
    std::unordered_set<COS::ObjID, COS::ObjIDHash> seen;
    COS::ObjectPtr current = value;
    while (current && current->IsReference()) {
        if (!seen.insert(current->ID).second || seen.size() > Quelm::GetLimits().referenceDepth)
            return true;
        COS::ObjectPtr target;
        // A target that cannot be read is not a loop. The answer is false, and the ordinary
        // reading of the count then decides what happens.
        if (!document || document->PeekCOSObject(*current, target).HasErrors())
            return false;
        current = target;
    }
    // The chain ended in a direct value or in nothing.
    return false;
}

} // namespace

Dictionary_PageTreeNode::Dictionary_PageTreeNode(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // Class code 3 is a node. /Type /Page with non-empty Kids counts as one, while the same
    // dictionary with empty Kids does not and raises here.
    if (GetDictionaryType(document, object, 1) != 3)
        Raise(ERR_INCONSISTENCY, kConstructor, 58);
    const COS::Dictionary& entries = object->Entries;
    if (const COS::ObjectPtr parent = entries.Get("Parent"))
        Parent = SwapablePtr<Dictionary_PageTreeNode>(document, parent, false);
    const COS::ObjectPtr kids = entries.Get("Kids");
    if (!kids)
        Raise(ERR_PDF_OBJECT_DAMAGED, kConstructor, 66);
    // Must run before the count is read, because the fallback for a looping count takes the number
    // of items filled here. Each array element keeps a slot, even one that is neither node nor
    // page.
    Kids.Fill(document, kids);
    const COS::ObjectPtr count = entries.Get("Count");
    if (!count)
        Raise(ERR_PDF_OBJECT_DAMAGED, kConstructor, 71);
    // A count that loops is no count: the kids are counted instead (the
    // pages are found by the walk either way).
    if (ResolvesThroughALoop(document, count))
        Count = static_cast<std::uint32_t>(Kids.items.size());
    else
        GetUInt32(document, count, Count, true);
    if (const COS::ObjectPtr value = entries.Get("Resources"))
        Resources = SwapablePtr<Dictionary_Resource>(document, value, false);
    if (const COS::ObjectPtr value = entries.Get("MediaBox"))
        MediaBox = SwapablePtr<Rectangle>(document, value);
    if (const COS::ObjectPtr value = entries.Get("CropBox"))
        CropBox = SwapablePtr<Rectangle>(document, value);
    if (const COS::ObjectPtr value = entries.Get("Rotate"))
        Rotate = SwapablePtr<Integer>(document, value, false);
}

Dictionary_PageTreeNode::~Dictionary_PageTreeNode() = default;

COS::ObjectPtr Dictionary_PageTreeNode::SaveSerialize() const
{
    // Built from the members alone, in the order keys are to appear. Kids and Count are set
    // without a test because the constructor refuses a node lacking either.
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    result->Entries.Set("Type", MakeName(std::string("Pages")));
    SetObject(result, "Parent", Parent);
    result->Entries.Set("Kids", Kids.SaveSerialize());
    // The count goes out as it was read, not recounted from the kids; one that looped goes out as
    // the number of kids.
    result->Entries.Set("Count", MakeInteger(Count));
    SetObject(result, "Resources", Resources);
    SetObject(result, "MediaBox", MediaBox);
    SetObject(result, "CropBox", CropBox);
    SetObject(result, "Rotate", Rotate);
    return result;
}

bool Dictionary_PageTreeNode::Accepts(Document* document, const COS::Object& object)
{
    return Detail::HasDictionaryType(document, object, 1, 3);
}

namespace {

// The attributes stated so far on the path from the root. An unset handle means that no ancestor
// has stated a value.
struct Inherited {
    SwapablePtr<Rectangle> MediaBox;
    SwapablePtr<Rectangle> CropBox;
    SwapablePtr<Integer> Rotate;
    SwapablePtr<Dictionary_Resource> Resources;
};

// Direct nodes have no id: they are told apart by their record.
const void* Identity(const Memory::RefPtr& handle)
{
    // Works because handles to one object share one record, so equal pointers mean the same node.
    // For a node behind a reference this holds without comparing ids.
    return handle.GetRep();
}

// State for one walk. Leaves and the set of visited nodes grow together, so a walker is used for a
// single root.
class Walker {
public:
    std::vector<PageTreeLeaf> leaves;

    void Node(const SwapablePtr<Dictionary_PageTreeNode>& node, Inherited inherited, std::uint32_t depth)
    {
        // Checked before the node is loaded. The root has depth 0, so a limit of L allows depths 0
        // to L - 1. It also bounds the recursion itself: a chain of 100,000 nodes ends here and
        // not in an exhausted stack.
        if (depth >= Quelm::GetLimits().pageTreeDepth)
            Raise(ERR_PDF_STRUCTURE, kWalk, 140);
        // A node met again, on this path or another, is a cycle or a node
        // shared by two parents: either would walk its subtree once per path.
        if (!walked_.insert(Identity(node)).second)
            Raise(ERR_PDF_STRUCTURE, kWalk, 142);
        // The node stays loaded while its kids load.
        Memory::AutoLockPtr lock(node);
        // A copy that is not const, since the walk wants the non-const operator->, which loads the
        // node.
        SwapablePtr<Dictionary_PageTreeNode> handle = node;
        Dictionary_PageTreeNode* typed = handle.operator->();
        // A stated value replaces the ancestor's for this subtree alone, because inherited was
        // passed by value. If the root states Rotate 90 and its first kid states 180, the pages
        // below that kid get 180 and the root's next kid still starts from 90.
        if (typed->MediaBox)
            inherited.MediaBox = typed->MediaBox;
        if (typed->CropBox)
            inherited.CropBox = typed->CropBox;
        if (typed->Rotate)
            inherited.Rotate = typed->Rotate;
        if (typed->Resources)
            inherited.Resources = typed->Resources;
        // A copy: the kids' loads may swap this node out.
        const auto kids = typed->Kids.items;
        // Kids are taken in array order and each subtree is finished before the next begins, which
        // gives the leaves their page order. At most one half of the pair is set; with neither
        // set, the walk stops with an error and does not skip the slot.
        for (const auto& kid : kids) {
            if (kid.first)
                Node(kid.first, inherited, depth + 1);
            else if (kid.second)
                Page(kid.second, inherited);
            else
                Raise(ERR_PDF_STRUCTURE, kWalk, 163);
        }
    }

    void Page(const SwapablePtr<Dictionary_Page>& page, const Inherited& inherited)
    {
        // The page is loaded here to read its own attributes, while the leaf keeps the handle that
        // was passed in.
        SwapablePtr<Dictionary_Page> handle = page;
        const Dictionary_Page* typed = handle.operator->();
        // Starts from what the ancestors gave, then lets the page's own values win one by one. A
        // page stating just a MediaBox keeps the inherited Rotate and Resources.
        PageTreeLeaf leaf{page, inherited.MediaBox, inherited.CropBox, inherited.Rotate, inherited.Resources};
        if (typed->MediaBox)
            leaf.MediaBox = typed->MediaBox;
        if (typed->CropBox)
            leaf.CropBox = typed->CropBox;
        if (typed->Rotate)
            leaf.Rotate = typed->Rotate;
        if (typed->Resources)
            leaf.Resources = typed->Resources;
        leaves.push_back(std::move(leaf));
    }

private:
    // Every intermediate node walked so far; pages may repeat.
    std::unordered_set<const void*> walked_;
};

} // namespace

std::vector<PageTreeLeaf> CollectPages(const SwapablePtr<Dictionary_PageTreeNode>& root)
{
    Walker walker;
    // An unset root gives an empty list, not an error.
    if (root)
        walker.Node(root, {}, 0);
    // The move is needed: leaves is a member of a local object, so a plain return would copy the
    // whole vector.
    return std::move(walker.leaves);
}

std::vector<SwapablePtr<Dictionary_PageTreeNode>> ParentChain(const SwapablePtr<Dictionary_PageTreeNode>& parent)
{
    std::vector<SwapablePtr<Dictionary_PageTreeNode>> chain;
    std::unordered_set<const void*> seen;
    // The chain begins with the handle passed in, so the page itself is not part of it. For a page
    // under node 4 under root 3 the result is 4, 3; an unset parent gives an empty chain.
    SwapablePtr<Dictionary_PageTreeNode> node = parent;
    while (node) {
        // Tested before a node is added, so a chain may hold exactly pageTreeDepth nodes and the
        // next one raises.
        if (chain.size() >= Quelm::GetLimits().pageTreeDepth)
            Raise(ERR_PDF_STRUCTURE, kChain, 205);
        if (!seen.insert(Identity(node)).second)
            Raise(ERR_PDF_STRUCTURE, kChain, 207);
        chain.push_back(node);
        // Copied out before node changes. node->Parent lives inside the object that node refers
        // to, and assigning it straight to node could release that object while its member is
        // still being read.
        SwapablePtr<Dictionary_PageTreeNode> next = node->Parent;
        node = std::move(next);
    }
    return chain;
}

} // namespace Zorvane::Folian::ADP
