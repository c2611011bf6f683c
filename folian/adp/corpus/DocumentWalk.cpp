// The listing, one tab-separated line per item:
//
//   outline  DEPTH  OBJECT  TITLE  DEST  COUNT   (pre-order; OBJECT "N G" or
//            "direct"; DEST "array", "name:N", "string:HEX", "action" or
//            empty; COUNT "+", "-", "0" or empty when absent)
//   label    PAGE  LABEL                          (0-based page, each page)
//   ocg      OBJECT  NAME  INTENTS               (the OCGs list, in order)
//   ocd      BASESTATE  ON  OFF  ORDER           (counts; ORDER the shape:
//            g a group, s a label, n anything else, [..] a nested list)
//   struct   S  COUNT                            (elements by "S")
//   kids     MCIDS  MCRS  OBJRS
//   name     TREE  KEYHEX  VALUE                 (VALUE "N G", "direct" or "none")
//   metadata BYTES  MD5
//   entry    ENTRY  KEY  VALUE                 (each key of the catalog's
//            other entries as written back, by key bytes; ENTRY the
//            catalog key, "[i]" after an array's; VALUE as ValueText says)
//   catalog  error  FRAME

#include "folian/adp/corpus/DocumentWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "folian/adp/core/Readers.h"
#include "folian/adp/document/Dictionary_CatalogEntries.h"
#include "folian/adp/document/Dictionary_Name.h"
#include "folian/adp/document/Dictionary_OptionalContent.h"
#include "folian/adp/document/Dictionary_Outline.h"
#include "folian/adp/document/Dictionary_StructureTree.h"
#include "folian/adp/document/Stream_Metadata.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/media/Dictionary_Rendition.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/cos/Document.h"
#include "folian/cos/Object.h"
#include "folian/filters/Md5.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::ADP::Testing {

namespace {

// Turns an error chain into one short text: the code and function of its last entry, separated by
// a space. An empty chain gives "empty", which also keeps back() from being called on an empty
// container.
std::string Frame(const Quelm::Errors& errors)
{
    if (errors.empty())
        return "empty";
    return errors.back().Code + " " + errors.back().Function;
}

// Converts the UTF-16 text of titles, labels and group names to the UTF-8 used in the listing.
std::string Utf8(const Quelm::WString& text)
{
    std::string out;
    Quelm::U16ToU8(text, out);
    return out;
}

// Writes two lowercase digits per byte, high half first, so the bytes 0x41 0x0a become "410a".
// This keeps tabs, line breaks and zero bytes in a PDF string from breaking the tab-separated
// lines.
std::string Hex(const std::string& bytes)
{
    static const char* const digits = "0123456789abcdef";
    std::string out;
    // The element type must be unsigned: with a signed char, a byte from 0x80 up would be negative
    // and index before the start of the digits.
    for (const unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Names a handle for the OBJECT and VALUE cells. IsSet is tested first, so an empty handle reads
// "none" and is not mistaken for a direct object.
std::string Object(const Memory::SwapablePtrBase& handle)
{
    if (!handle.IsSet())
        return "none";
    if (!handle.IsIndirect())
        return "direct";
    const COS::ObjID id = handle.GetObjID();
    return std::to_string(id.Number) + " " + std::to_string(id.Generation);
}

// With KeepLines off the line is dropped, while the counters and Failures of the walk are still
// filled by the callers.
void AddLine(DocumentWalk& walk, std::string line)
{
    if (walk.KeepLines)
        walk.Lines.push_back(std::move(line));
}

// Joins the cells with tabs. The separator is left out while the line is still empty, so the first
// cell must not be empty; callers pass the item kind there. Empty cells after it keep their tab,
// which holds the columns in place.
std::string Tabbed(std::initializer_list<std::string> cells)
{
    std::string line;
    for (const std::string& cell : cells)
        line += (line.empty() ? "" : "\t") + cell;
    return line;
}

// A visited set: indirect objects by number; direct ones cannot loop.
struct Visited {
    std::set<std::pair<std::int64_t, int>> seen;
    // Returns true when the caller should go on with this object and records it in the same step.
    // For a direct object it returns true on each call, so a direct object met twice is walked
    // twice.
    bool First(const Memory::SwapablePtrBase& handle)
    {
        if (!handle.IsIndirect())
            return true;
        const COS::ObjID id = handle.GetObjID();
        return seen.emplace(id.Number, id.Generation).second;
    }
};

// The written form of an indirect object just built, once.
template <class T>
void Keep(DocumentWalk& walk, const SwapablePtr<T>& handle)
{
    // Direct objects are left out because Written is keyed by object number and generation, which
    // they lack.
    if (!walk.KeepWritten || !handle.IsIndirect())
        return;
    const COS::ObjID id = handle.GetObjID();
    // A linear search by number and generation, so an object reached from two places is stored
    // once, in the form it had the first time. It also avoids a second serialization.
    for (const auto& [kept, object] : walk.Written) {
        if (kept.Number == id.Number && kept.Generation == id.Generation)
            return;
    }
    // Serializing can raise Quelm::Errors, so callers run Keep inside their try blocks, where a
    // failure to write back is recorded like a failure to read.
    walk.Written.emplace_back(id, handle->SaveSerialize());
}

// Outline

void WalkOutline(const SwapablePtr<Dictionary_Outline>& root, DocumentWalk& walk)
{
    // The walk uses its own stack instead of recursion, so a long sibling chain or deep nesting in
    // a file cannot exhaust the call stack.
    Visited visited;
    std::vector<std::pair<SwapablePtr<Dictionary_Outline>, int>> stack;
    try {
        // Marks the root as seen, so that a First or Next link leading back to an indirect root is
        // not listed as an item.
        visited.First(root);
        if (root->First.IsSet())
            stack.emplace_back(root->First, 1);
        Keep(walk, root);
    } catch (const Quelm::Errors& errors) {
        // Without a readable root there is nothing to walk, so the outline ends here; the caller
        // still goes on with the other parts of the catalog.
        ++walk.OutlineErrors;
        walk.Failures.push_back("outline root: " + Frame(errors));
        return;
    }
    while (!stack.empty()) {
        auto [item, depth] = std::move(stack.back());
        stack.pop_back();
        // The test is made when an item is popped, not when it is pushed. An item linked from two
        // places may be on the stack twice, but gets one line, at its first place in the order.
        if (!visited.First(item))
            continue;
        try {
            std::string dest;
            // The first form present wins: an array, then a name, then a string, and the action
            // last. An item with both a destination and an action is therefore listed by its
            // destination. With none of them the cell stays empty.
            if (item->Dest.IsSet())
                dest = "array";
            else if (item->DestName.IsSet())
                dest = "name:" + item->DestName->value;
            else if (item->DestString.IsSet())
                dest = "string:" + Hex(item->DestString->bytes);
            else if (item->A.IsSet())
                dest = "action";
            std::string count;
            if (item->Count.IsSet()) {
                // The sign alone is listed, not the number: 7 gives "+", -3 gives "-", and a
                // stored 0 gives "0", which differs from the empty cell of an absent count.
                const std::int64_t value = item->Count->value;
                count = value > 0 ? "+" : value < 0 ? "-" : "0";
            }
            const std::string title = item->Title.IsSet() ? Utf8(item->Title->text) : "";
            AddLine(walk, 
                Tabbed({"outline", std::to_string(depth), Object(item), title, dest, count}));
            ++walk.OutlineItems;
            Keep(walk, item);
            // Siblings after the children: pre-order.
            if (item->Next.IsSet())
                stack.emplace_back(item->Next, depth);
            // Pushed last and so popped first. If A has the child B and the sibling C, popping A
            // pushes C and then B, and the lines come out as A, B, C with depths 1, 2, 1.
            if (item->First.IsSet())
                stack.emplace_back(item->First, depth + 1);
        } catch (const Quelm::Errors& errors) {
            // The error is tied to this item and the loop goes on with what is already stacked.
            // Siblings of its ancestors are still reached, since a parent's Next is pushed before
            // its First.
            ++walk.OutlineErrors;
            walk.Failures.push_back("outline " + Object(item) + ": " + Frame(errors));
        }
    }
}

// Page labels

std::string Roman(std::uint32_t n, bool upper)
{
    // Values run from high to low with the subtractive pairs in between, so taking the largest
    // part that fits gives the usual form: 1994 takes m, cm, xc and iv, giving "mcmxciv".
    // Reordering the table would break this. Zero takes no part and gives an empty text.
    static const std::pair<std::uint32_t, const char*> parts[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},   {4, "iv"},  {1, "i"}};
    std::string out;
    for (const auto& [value, text] : parts) {
        while (n >= value) {
            out += text;
            n -= value;
        }
    }
    if (upper) {
        for (char& c : out)
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Runs a to z, then aa to zz, then aaa, repeating one letter instead of counting like spreadsheet
// columns.
std::string Letters(std::uint32_t n, bool upper)
{
    // Zero has no letter, and n - 1 would wrap around in the unsigned type.
    if (n == 0)
        return "";
    // n - 1 makes the numbering start at zero: 26 gives index 25 and one letter, "z"; 27 gives
    // index 0 and 26 / 26 + 1 = 2 letters, "aa"; 28 gives "bb".
    const char letter = static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26);
    return std::string((n - 1) / 26 + 1, letter);
}

// Puts the prefix, if there is one, before the number in the range's style. The number is the
// final one for the page; the caller has already added the range's start.
std::string Label(const Dictionary_PageLabel& label, std::uint32_t number)
{
    std::string text = label.P.IsSet() ? Utf8(label.P->text) : "";
    switch (label.S) {
    case Dictionary_PageLabel::Decimal:
        return text + std::to_string(number);
    case Dictionary_PageLabel::UpperRoman:
        return text + Roman(number, true);
    case Dictionary_PageLabel::LowerRoman:
        return text + Roman(number, false);
    case Dictionary_PageLabel::UpperLetters:
        return text + Letters(number, true);
    case Dictionary_PageLabel::LowerLetters:
        return text + Letters(number, false);
    // Without a numbering style the label is the prefix alone, so pages of such a range share one
    // text, which may be empty.
    default:
        return text;
    }
}

// The pages, counted through the low-level page tree.
long CountPages(Document& document)
{
    // Works on the raw COS objects instead of the typed page classes, so a page that those classes
    // would reject still counts. A root that is no dictionary gives zero pages, and so no label
    // lines.
    COS::ObjectPtr root = ResolveObject(&document, COS::MakeReference(document.GetFileDocument().GetRootID()), false);
    if (!root || !root->IsDictionary())
        return 0;
    std::set<std::int64_t> seen;
    std::vector<COS::ObjectPtr> stack = {root->Entries.Get("Pages")};
    long pages = 0;
    while (!stack.empty()) {
        COS::ObjectPtr node = stack.back();
        stack.pop_back();
        if (!node)
            continue;
        // Marks a reference by object number before following it, which ends loops in the tree. A
        // page referenced twice is counted once; direct nodes are not tracked.
        if (node->IsReference() && !seen.insert(node->ID.Number).second)
            continue;
        node = ResolveObject(&document, node, false);
        if (!node || !node->IsDictionary())
            continue;
        const COS::ObjectPtr kids = ResolveObject(&document, node->Entries.Get("Kids"), false);
        const COS::ObjectPtr type = node->Entries.Get("Type");
        // A node is a branch when it has a Kids array, unless its Type is Page. Other dictionaries
        // count as one page, including those with no Type or with no Kids array.
        if (kids && kids->IsArray() && !(type && type->IsName() && type->Text == "Page")) {
            for (std::size_t i = kids->Elements.Size(); i-- > 0;)
                stack.push_back(kids->Elements[i]);
        } else {
            ++pages;
        }
    }
    return pages;
}

// Collects the number tree into a flat list of ranges, drops keys that start no range, then finds
// the range for each page and formats its label.
void WalkPageLabels(Document& document, const SwapablePtr<PageLabelTree>& tree, DocumentWalk& walk)
{
    // The ranges in tree order, each key with its label (empty: no label).
    std::vector<std::pair<std::int64_t, SwapablePtr<Dictionary_PageLabel>>> ranges;
    Visited visited;
    std::vector<SwapablePtr<PageLabelTree>> stack = {tree};
    while (!stack.empty()) {
        SwapablePtr<PageLabelTree> node = std::move(stack.back());
        stack.pop_back();
        if (!node.IsSet() || !visited.First(node))
            continue;
        try {
            for (const auto& entry : node->Nums)
                ranges.emplace_back(static_cast<std::int64_t>(entry.key.AsReal()), entry.value);
            // Kids go on the stack in reverse so that they are popped in file order. The
            // out-of-order test below depends on the ranges being in that order.
            for (std::size_t i = node->Kids.size(); i-- > 0;)
                stack.push_back(node->Kids[i]);
        } catch (const Quelm::Errors& errors) {
            walk.Failures.push_back("page labels " + Object(node) + ": " + Frame(errors));
        }
    }
    // The count is taken before ranges are dropped, so it covers all keys read from the tree.
    walk.PageLabels = static_cast<long>(ranges.size());
    // Keys out of order: a key above one that comes after it in tree order
    // starts no range. qpdf's search of the damaged nodes never lands on
    // such a key, so this is the reading pikepdf's labels give; a reader
    // that sorted the keys would label those pages by them instead.
    std::vector<bool> starts(ranges.size());
    // Going backwards, below holds the smallest key seen so far to the right. For the keys 0, 5,
    // 3, 8 the pass accepts 8, accepts 3, rejects 5 because 5 > 3, and accepts 0, leaving 0, 3, 8.
    // Starting from the largest value lets the last key through.
    std::int64_t below = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = ranges.size(); i-- > 0;) {
        starts[i] = ranges[i].first <= below;
        below = std::min(below, ranges[i].first);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (starts[i])
            ranges[kept++] = std::move(ranges[i]);
    }
    ranges.resize(kept);
    const long pages = CountPages(document);
    for (long page = 0; page < pages; ++page) {
        // The last range whose key is at most the page.
        const std::pair<std::int64_t, SwapablePtr<Dictionary_PageLabel>>* found = nullptr;
        // With equal keys the later range wins, because the comparison with the current one is >=.
        // Found stays null when the first key lies above the page.
        for (const auto& range : ranges) {
            if (range.first <= page && (!found || range.first >= found->first))
                found = &range;
        }
        std::string text;
        try {
            // A page before the first range, or in a range without a label dictionary, gets its
            // plain one-based number. Otherwise the number is St plus the distance from the
            // range's key: with key 4 and St 10, page 6 gets 10 + (6 - 4) = 12.
            if (!found || !found->second.IsSet())
                text = std::to_string(page + 1);
            else
                text = Label(*found->second.operator->(),
                             found->second->St + static_cast<std::uint32_t>(page - found->first));
        } catch (const Quelm::Errors& errors) {
            // The page keeps its line with the plain number as fallback, so the listing still has
            // one label line per counted page; the failure is noted separately.
            walk.Failures.push_back("page label " + Object(found->second) + ": " + Frame(errors));
            text = std::to_string(page + 1);
        }
        AddLine(walk, Tabbed({"label", std::to_string(page), text}));
    }
}

// Optional content

std::string OrderShape(const OC_Order& order)
{
    // A group followed by a list of a label and two groups gives "[g [s g g]]". The opening
    // bracket makes the length 1, so the size test below puts a space before items other than the
    // first.
    std::string shape = "[";
    for (const auto& item : order.items) {
        if (shape.size() > 1)
            shape += " ";
        if (item.first.IsSet()) {
            shape += "g";
        } else if (item.second.IsSet()) {
            shape += "[";
            bool first = true;
            // In a nested list first is the label and second the group, while at the top level
            // first is the group and second the list. One level is opened; an entry that is
            // neither label nor group shows as "n".
            for (const auto& nested : item.second->items) {
                shape += first ? "" : " ";
                first = false;
                shape += nested.first.IsSet() ? "s" : nested.second.IsSet() ? "g" : "n";
            }
            shape += "]";
        } else {
            shape += "n";
        }
    }
    return shape + "]";
}

void WalkOptionalContent(const SwapablePtr<Dictionary_OC_Properties>& properties, DocumentWalk& walk)
{
    try {
        // Reading a group or the order loads objects, which may evict the
        // dictionaries walked here.
        const Memory::AutoLockPtr lock(properties);
        if (properties->OCGs.IsSet()) {
            const Memory::AutoLockPtr lockGroups(properties->OCGs);
            for (const SwapablePtr<Dictionary_OC_Group>& group : properties->OCGs->items) {
                std::string name, intents;
                // An entry with no group behind it still gets a line, with "none" and empty cells,
                // and is counted, so the lines keep the positions of the OCGs list.
                if (group.IsSet()) {
                    name = Utf8(group->Name);
                    for (const std::string& intent : group->Intent.names)
                        intents += (intents.empty() ? "" : ",") + intent;
                }
                AddLine(walk, Tabbed({"ocg", Object(group), name, intents}));
                if (group.IsSet())
                    Keep(walk, group);
                ++walk.OCGroups;
            }
        }
        if (properties->D.IsSet()) {
            const SwapablePtr<Dictionary_OC_Configuration>& d = properties->D;
            const Memory::AutoLockPtr lockD(d);
            // An empty cell means that the key is absent, while an ON or OFF array without items
            // gives "0".
            const std::string base = d->BaseState.IsSet() ? d->BaseState->value : "";
            const std::string on = d->ON.IsSet() ? std::to_string(d->ON->items.size()) : "";
            const std::string off = d->OFF.IsSet() ? std::to_string(d->OFF->items.size()) : "";
            const std::string order = d->Order.IsSet() ? OrderShape(*d->Order.operator->()) : "";
            AddLine(walk, Tabbed({"ocd", base, on, off, order}));
            Keep(walk, d);
        }
        Keep(walk, properties);
    } catch (const Quelm::Errors& errors) {
        // One try covers the whole part, so an error in a group also ends the walk before the
        // later groups and the configuration. Lines already added stay.
        walk.Failures.push_back("optional content: " + Frame(errors));
    }
}

// Structure

struct StructureCounts {
    // An ordered map, so the struct lines come out sorted by type, independent of the order in
    // which the elements are met.
    std::map<std::string, long> byType;
    long mcids = 0, mcrs = 0, objrs = 0;
};

void WalkStructure(Document& document, const SwapablePtr<Dictionary_StructureTreeRoot>& root, DocumentWalk& walk)
{
    StructureCounts counts;
    Visited visited;
    std::vector<SwapablePtr<Dictionary_StructureElement>> stack;
    // A kid: a reference goes by its target's "Type", as the file says.
    const auto push = [&](const StructureKid& kid) {
        // A bare marked-content number is a leaf: it is counted and leads nowhere.
        if (kid.mcid.IsSet()) {
            ++counts.mcids;
            return;
        }
        using Base = const Memory::SwapablePtrBase&;
        // Picks whichever handle is set, viewed through the common base, so the tests for set and
        // indirect are written once for the three types.
        Base any = kid.element.IsSet() ? static_cast<Base>(kid.element)
                   : kid.mcr.IsSet()   ? static_cast<Base>(kid.mcr)
                                       : static_cast<Base>(kid.objr);
        if (!any.IsSet())
            return;
        std::string type;
        // An element handle passed its class's test: "Type" absent or
        // "StructElem", no reference. Only the others are read for it.
        if (kid.element.IsSet()) {
            stack.push_back(kid.element);
            return;
        }
        if (any.IsIndirect()) {
            // The raw target is read because the handle's class does not settle what the file
            // declares. A target that is no dictionary, or has no Type name, leaves type empty and
            // adds to neither the MCR nor the OBJR count.
            const COS::ObjectPtr target = ResolveObject(&document, COS::MakeReference(any.GetObjID()), false);
            if (target && target->IsDictionary())
                GetName(&document, target->Entries.Get("Type"), type, false);
        } else {
            // A direct kid was already sorted into its class, so the handle that is set gives the
            // type.
            type = kid.mcr.IsSet() ? "MCR" : kid.objr.IsSet() ? "OBJR" : "";
        }
        if (type == "MCR") {
            ++counts.mcrs;
            // A marked-content reference carrying an MCID counts in both columns, so the MCIDS
            // column covers bare numbers and those inside such references.
            if (kid.mcr.IsSet() && kid.mcr->MCID.IsSet())
                ++counts.mcids;
        } else if (type == "OBJR") {
            ++counts.objrs;
        } else if (kid.element.IsSet()) {
            stack.push_back(kid.element);
        }
    };
    // Takes both shapes of the kids entry: a single kid and an array of them. The array is pushed
    // in reverse so that elements are popped in file order.
    const auto pushAll = [&](const StructureKid& kid, const SwapablePtr<Array_StructureKids>& kids) {
        push(kid);
        if (kids.IsSet()) {
            for (std::size_t i = kids->items.size(); i-- > 0;)
                push(kids->items[i]);
        }
    };
    try {
        visited.First(root);
        pushAll(root->K, root->Kids);
        Keep(walk, root);
    } catch (const Quelm::Errors& errors) {
        ++walk.StructErrors;
        walk.Failures.push_back("structure root: " + Frame(errors));
        // Leaves before the totals are written, so a root that cannot be read gives neither struct
        // lines nor a kids line.
        return;
    }
    while (!stack.empty()) {
        SwapablePtr<Dictionary_StructureElement> element = std::move(stack.back());
        stack.pop_back();
        // Stops an element that is its own descendant from looping, and counts an indirect element
        // with two parents once.
        if (!visited.First(element))
            continue;
        try {
            // Elements without S are gathered under the empty type, so the struct counts add up to
            // the number of elements read.
            ++counts.byType[element->S.IsSet() ? element->S->value : ""];
            ++walk.StructElements;
            pushAll(element->K, element->Kids);
            Keep(walk, element);
        } catch (const Quelm::Errors& errors) {
            ++walk.StructErrors;
            walk.Failures.push_back("structure element " + Object(element) + ": " + Frame(errors));
        }
    }
    for (const auto& [type, count] : counts.byType)
        AddLine(walk, Tabbed({"struct", type, std::to_string(count)}));
    // Written even when the three totals are zero.
    AddLine(walk, Tabbed({"kids", std::to_string(counts.mcids), std::to_string(counts.mcrs),
                                 std::to_string(counts.objrs)}));
}

// Name trees

template <class Entry>
std::string EntryValue(const Entry& entry)
{
    // Entries come in two layouts: one with a single value handle, the other with three
    // alternatives in first, second and third. The choice is made at compile time, because the
    // members of the other layout do not exist. With none of the three set, the third gives
    // "none".
    if constexpr (requires { entry.value; })
        return Object(entry.value);
    else
        return entry.first.IsSet() ? Object(entry.first) : entry.second.IsSet() ? Object(entry.second) : Object(entry.third);
}

// One walk for the different node types. It needs names and kids lists in the node, and a name in
// each entry.
template <class Node>
void WalkNameTree(const char* tree, const SwapablePtr<Node>& root, DocumentWalk& walk)
{
    Visited visited;
    std::vector<SwapablePtr<Node>> stack = {root};
    while (!stack.empty()) {
        SwapablePtr<Node> node = std::move(stack.back());
        stack.pop_back();
        // Also covers a tree that is absent from the names dictionary: its root handle is not set,
        // so the loop ends without a line and callers need no test.
        if (!node.IsSet() || !visited.First(node))
            continue;
        try {
            // Holds the node while its lists are iterated; the lock ends with the try block,
            // before the next node is taken.
            const Memory::AutoLockPtr lock(node);
            for (const auto& entry : node->names) {
                AddLine(walk, Tabbed({"name", tree, Hex(entry.name), EntryValue(entry)}));
                ++walk.NameTreeEntries;
            }
            for (std::size_t i = node->kids.size(); i-- > 0;)
                stack.push_back(node->kids[i]);
            Keep(walk, node);
        } catch (const Quelm::Errors& errors) {
            ++walk.NameTreeErrors;
            walk.Failures.push_back(std::string("name tree ") + tree + " " + Object(node) + ": " + Frame(errors));
        }
    }
}

void WalkNames(const SwapablePtr<Dictionary_Name>& names, DocumentWalk& walk)
{
    try {
        const Memory::AutoLockPtr lock(names);
        // The reference points into the loaded dictionary, so it depends on the lock above for as
        // long as the trees are walked.
        const Dictionary_Name& n = *names.operator->();
        // WalkNameTree handles Quelm errors from its nodes itself, so a damaged tree does not keep
        // the following ones from being listed. The catch below is left with errors from loading
        // the names dictionary or writing it back.
        WalkNameTree("Dests", n.Dests, walk);
        WalkNameTree("AP", n.AP, walk);
        WalkNameTree("JavaScript", n.JavaScript, walk);
        WalkNameTree("Pages", n.Pages, walk);
        WalkNameTree("Templates", n.Templates, walk);
        WalkNameTree("IDS", n.IDS, walk);
        WalkNameTree("URLS", n.URLS, walk);
        WalkNameTree("EmbeddedFiles", n.EmbeddedFiles, walk);
        WalkNameTree("AlternatePresentations", n.AlternatePresentations, walk);
        WalkNameTree("Renditions", n.Renditions, walk);
        Keep(walk, names);
    } catch (const Quelm::Errors& errors) {
        ++walk.NameTreeErrors;
        walk.Failures.push_back("names: " + Frame(errors));
    }
}

// The catalog's other entries

// A direct value as the oracle writes it (document_oracle.py's value_text).
std::string ValueText(const COS::ObjectPtr& value)
{
    // Gives a short text whose form shows the kind of value: a slash for names, angle brackets for
    // strings, a trailing R for references. References are not followed, and arrays and
    // dictionaries are shown by their size alone.
    if (!value || value->IsNull())
        return "null";
    if (value->IsReference())
        return std::to_string(value->ID.Number) + " " + std::to_string(value->ID.Generation) + " R";
    if (value->IsBoolean())
        return value->Text;
    if (value->IsName())
        return "/" + value->Text;
    if (value->IsNumber()) {
        const double number = value->ToDouble();
        // Whole numbers print without a fraction, so 3 and 3.0 both give "3", while 0.5 gives
        // "0.500000". The bound 9e15 lies below 2^53, where a double still holds each integer
        // exactly, and well inside the range of the cast.
        if (number == std::trunc(number) && std::fabs(number) < 9e15)
            return std::to_string(static_cast<std::int64_t>(number));
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", number);
        return text;
    }
    if (value->IsString())
        return "<" + Hex(value->Text) + ">";
    if (value->IsArray())
        return "array:" + std::to_string(value->Elements.Size());
    if (value->IsDictionary())
        return "dict:" + std::to_string(value->Entries.Count());
    return "other";
}

// Each key of the typed entry's written form, by key bytes.
template <class T>
void EntryLines(const char* entry, const SwapablePtr<T>& handle, DocumentWalk& walk)
{
    if (!handle.IsSet())
        return;
    try {
        // Lists what the typed object writes back, not the raw dictionary from the file, so the
        // lines show what survives reading and writing.
        const COS::ObjectPtr written = handle->SaveSerialize();
        // The map sorts the keys by their bytes. It is filled completely before the first line is
        // added, so an error while writing back or formatting leaves no partial set of lines.
        std::map<std::string, std::string> keys;
        for (const COS::Dictionary::Entry& e : written->Entries)
            keys[e.Key] = ValueText(e.Value);
        for (const auto& [key, value] : keys)
            AddLine(walk, Tabbed({"entry", entry, key, value}));
        Keep(walk, handle);
    } catch (const Quelm::Errors& errors) {
        ++walk.CatalogErrors;
        walk.Failures.push_back(std::string(entry) + ": " + Frame(errors));
    }
}

template <class T>
void ArrayEntryLines(const char* entry, const SwapablePtr<Array<SwapablePtr<T>>>& array, DocumentWalk& walk)
{
    if (!array.IsSet())
        return;
    try {
        // Builds names such as "OutputIntents[0]". The temporary string lives until the call
        // returns, so its c_str pointer is valid inside EntryLines, which must not keep it.
        // EntryLines records an item's error itself and the loop goes on.
        for (std::size_t i = 0; i < array->items.size(); ++i)
            EntryLines((std::string(entry) + "[" + std::to_string(i) + "]").c_str(), array->items[i], walk);
    } catch (const Quelm::Errors& errors) {
        ++walk.CatalogErrors;
        walk.Failures.push_back(std::string(entry) + ": " + Frame(errors));
    }
}

void WalkOtherEntries(const Dictionary_Catalog& catalog, DocumentWalk& walk)
{
    // The order of these calls is the order of the lines in the listing, whatever the order of
    // keys in the catalog.
    EntryLines("ViewerPreferences", catalog.ViewerPreferences, walk);
    EntryLines("Perms", catalog.Perms, walk);
    EntryLines("Legal", catalog.Legal, walk);
    EntryLines("Collection", catalog.Collection, walk);
    EntryLines("SpiderInfo", catalog.SpiderInfo, walk);
    EntryLines("URI", catalog.URI, walk);
    EntryLines("MarkInfo", catalog.MarkInfo, walk);
    ArrayEntryLines("OutputIntents", catalog.OutputIntents, walk);
    ArrayEntryLines("Requirements", catalog.Requirements, walk);
}

} // namespace

void WalkDocumentLevel(Document& document, DocumentWalk& walk)
{
    // A raw pointer into the loaded catalog. The lock taken after the try block must stay in scope
    // until the last use of it, at the end of the function.
    const Dictionary_Catalog* catalog = nullptr;
    try {
        catalog = document.GetCatalog().operator->();
    } catch (const Quelm::Errors& errors) {
        ++walk.CatalogErrors;
        walk.Failures.push_back("catalog: " + Frame(errors));
        // The one failure that also gets a line in the listing, so that an unreadable catalog can
        // be told from a document with nothing to list.
        AddLine(walk, Tabbed({"catalog", "error", Frame(errors)}));
        return;
    }
    // Hold the catalog while the trees load.
    Memory::AutoLockPtr lock(document.GetCatalog());
    // Each part runs only when its entry is present and turns its own Quelm errors into Failures,
    // so one damaged part does not stop the next.
    if (catalog->Outlines.IsSet())
        WalkOutline(catalog->Outlines, walk);
    if (catalog->PageLabels.IsSet())
        WalkPageLabels(document, catalog->PageLabels, walk);
    if (catalog->OCProperties.IsSet())
        WalkOptionalContent(catalog->OCProperties, walk);
    if (catalog->StructTreeRoot.IsSet())
        WalkStructure(document, catalog->StructTreeRoot, walk);
    if (catalog->Names.IsSet())
        WalkNames(catalog->Names, walk);
    WalkOtherEntries(*catalog, walk);
    if (catalog->Metadata.IsSet()) {
        try {
            Keep(walk, catalog->Metadata);
            const std::string& data = catalog->Metadata->data;
            walk.MetadataBytes = static_cast<long>(data.size());
            COS::Md5Context context;
            COS::Md5Init(context);
            COS::Md5Update(context, data.data(), static_cast<std::int32_t>(data.size()));
            std::uint8_t digest[16];
            COS::Md5Final(context, digest);
            // The digest is raw bytes and may contain zeros, so its length of 16 is given
            // explicitly; the cell has 32 hex digits. The size is that of the stream's data
            // member, the same bytes that were hashed.
            AddLine(walk, Tabbed({"metadata", std::to_string(data.size()),
                                         Hex(std::string(reinterpret_cast<const char*>(digest), 16))}));
        } catch (const Quelm::Errors& errors) {
            ++walk.CatalogErrors;
            walk.Failures.push_back("metadata: " + Frame(errors));
        }
    }
}

} // namespace Zorvane::Folian::ADP::Testing
