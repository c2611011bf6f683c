/*
 * Walks a loaded PDF document and records its annotations, widgets, actions and destinations as
 * counts, text lines, failure notes and serialized objects in the caller's AnnotationWalk. The
 * walk goes from the catalog's own actions to the pages in order and then to the named
 * destinations, which need the page numbers gathered before. Annotations, widgets and trigger
 * dictionaries hand their actions to one routine that follows "Next" chains and prints each
 * indirect action once per document. Load errors are mostly caught close to the object concerned,
 * so that its siblings are still visited.
 */
#include "folian/adp/corpus/AnnotationWalk.h"

#include <cstdio>
#include <map>
#include <set>

#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/interactive/Dictionary_Appearance.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/values/NameTree.h"
#include "folian/cos/Document.h"
#include "quelm/Text.h"

// The lines, tab-separated:
//   annot PAGE OBJECT SUBTYPE X1 Y1 X2 Y2 F [QUADS A PA URI DEST]
//   widget PAGE OBJECT NORMAL ROTATION
//   action OBJECT TYPE NEXT URI D F
//   attach PAGE NAME      (a file attachment's "FS": its "UF", else "F")
//   dest NAME PAGE KIND   (named destinations of the catalog's "Dests" and
//                          of the Dests name tree; PAGE from 1, "-" when
//                          it names no page of the tree)
// PAGE from 1; OBJECT the object number, 0 for a direct one; a link's A
// and PA are action types or "-"; URI percent-escaped bytes; DEST and D
// the destination's form ("-", "name NAME", "string BYTES", "array PAGE
// KIND OPERANDS", PAGE "rN" for a page object or the number); NORMAL the
// chosen appearance stream's object number, "direct" or "-"; F of an
// action "filespec", "string" or "-".

namespace Zorvane::Folian::ADP::Testing {

namespace {

// Keeps a value inside one tab-separated column: control bytes, space, bytes from 0x7f up and the
// percent sign become %XX, so "a b%" gives "a%20b%25". An empty input gives two quote characters,
// so the column is never blank.
std::string Escaped(const std::string& bytes)
{
    std::string out;
    char hex[4];
    for (const char c : bytes) {
        // Through unsigned char a byte such as 0xE9 compares as 233 and prints as two hex digits;
        // as a signed char it would be negative, and hex has room for just the percent sign, two
        // digits and the terminator.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || byte == '%') {
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out.empty() ? "\"\"" : out;
}

// 17 significant digits identify a double exactly, so equal text means equal values; the price is
// that 0.1 prints as 0.10000000000000001.
std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Takes the last entry of the error stack, and guards the empty stack because back() on it would
// be undefined.
std::string Frame(const Quelm::Errors& errors)
{
    return errors.empty() ? "empty" : errors.back().Code + " " + errors.back().Function;
}

// Holds the visited sets and the page numbers for one document; both references must outlive the
// walker.
class Walker {
public:
    Walker(Document& document, AnnotationWalk& walk) : document_(document), walk_(walk) {}

    // The order matters for the output and for the lookups: catalog actions come first, then the
    // pages, then the named destinations. Without a page tree, or with one that cannot be
    // collected, the walk ends after the catalog's actions.
    void Run()
    {
        SwapablePtr<Dictionary_Catalog> catalog = document_.GetCatalog();
        if (!catalog.IsSet())
            return;
        const Dictionary_Catalog& root = *catalog.operator->();
        // Each object a walk holds a reference into stays loaded while the
        // objects below it load.
        const Memory::AutoLockPtr lock(catalog);
        OpenAction(root);
        Triggers(root.AA);
        if (!root.Pages.IsSet())
            return;
        std::vector<PageTreeLeaf> pages;
        try {
            pages = CollectPages(root.Pages);
        } catch (const Quelm::Errors&) {
            return;
        }
        // Filled for the whole tree before any page is walked. The third leaf, i = 2, with object
        // 12 is stored as pageNumbers_[12] = 3. Direct pages have no object number to be found by
        // and are left out.
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].page.IsSet() && pages[i].page.IsIndirect())
                pageNumbers_[pages[i].page.GetObjID().Number] = i + 1;
        }
        for (std::size_t i = 0; i < pages.size(); ++i)
            Page(i + 1, pages[i].page);
        NamedDestinations(root);
    }

private:
    // The caller passes the counter to raise, so one routine serves annotation, action and
    // destination errors. An entry reads like "widget 12: CODE FUNCTION", with number 0 where the
    // caller has no object to name.
    void Fail(long& count, const std::string& what, std::int64_t number, const Quelm::Errors& errors)
    {
        ++count;
        walk_.Failures.push_back(what + " " + std::to_string(number) + ": " + Frame(errors));
    }

    void OpenAction(const Dictionary_Catalog& root)
    {
        const auto& open = root.OpenAction;
        if (open.action.IsSet())
            Action(open.action);
        // The returned text is dropped; the call is made for its side effects, counting the
        // destination and keeping its written form.
        if (open.destination.IsSet())
            DestinationForm(open.destination, {}, {});
    }

    // An error that reaches this catch ends the current page only, and Run goes on with the next.
    // Widget and Annotation catch their own load failures, so a broken entry does not cost the
    // page its later ones.
    void Page(std::size_t number, const SwapablePtr<Dictionary_Page>& handle)
    {
        try {
            const Dictionary_Page& page = *handle.operator->();
            const Memory::AutoLockPtr lockPage(handle);
            Triggers(page.AA);
            if (!page.Annots.IsSet())
                return;
            const auto& annots = *page.Annots.operator->();
            const Memory::AutoLockPtr lockAnnots(page.Annots);
            for (const auto& item : annots.items) {
                // An entry is held as either a form field or another annotation; one with neither
                // handle set is passed over.
                if (item.first.IsSet())
                    Widget(number, item.first);
                else if (item.second.IsSet())
                    Annotation(number, item.second);
            }
        } catch (const Quelm::Errors& errors) {
            Fail(walk_.AnnotationErrors, "page", static_cast<std::int64_t>(number), errors);
        }
    }

    void Widget(std::size_t page, const SwapablePtr<Dictionary_InteractiveForm_Field>& handle)
    {
        // Counted before the load, so a widget that fails is in both Widgets and AnnotationErrors.
        // Annotation counts only after a successful load.
        ++walk_.Widgets;
        try {
            const Dictionary_InteractiveForm_Field& field = *handle.operator->();
            const Memory::AutoLockPtr lock(handle);
            std::string normal = "-";
            if (field.AP.IsSet()) {
                // The appearance state picks the stream to report; without "AS" the state passed
                // is empty. The column stays "-" when there is no "AP" or no stream is chosen.
                std::string state;
                if (field.AS.IsSet())
                    state = field.AS->value;
                const SwapablePtr<Stream_XObject_Form> chosen = field.AP->Normal(state);
                if (chosen.IsSet())
                    normal = chosen.IsIndirect() ? std::to_string(chosen.GetObjID().Number) : "direct";
            }
            std::string rotation = "0";
            if (field.MK.IsSet())
                rotation = std::to_string(field.MK->Rotation());
            // Written before the actions are followed, so a widget's line stands ahead of the
            // lines of its actions.
            Line("widget\t" + std::to_string(page) + "\t" + Object(handle) + "\t" + normal + "\t" + rotation);
            if (field.A.IsSet())
                Action(field.A);
            Triggers(field.AA);
        } catch (const Quelm::Errors& errors) {
            Fail(walk_.AnnotationErrors, "widget", handle.GetObjID().Number, errors);
        }
    }

    void Annotation(std::size_t page, const SwapablePtr<Dictionary_Annotation>& handle)
    {
        // Declared outside the try block because the rest of the method uses it; the block covers
        // the load alone, so a failure here returns before anything is counted as an annotation.
        const Dictionary_Annotation* annotation = nullptr;
        try {
            annotation = handle.operator->();
        } catch (const Quelm::Errors& errors) {
            Fail(walk_.AnnotationErrors, "annotation", handle.GetObjID().Number, errors);
            return;
        }
        ++walk_.Annotations;
        // Held while the actions below load.
        const Memory::AutoLockPtr lock(handle);
        Keep(handle, *annotation);
        const auto& r = annotation->rect;
        std::string line = "annot\t" + std::to_string(page) + "\t" + Object(handle) + "\t" +
                           annotation->SubtypeName() + "\t" + Number(r.x1) + "\t" + Number(r.y1) + "\t" +
                           Number(r.x2) + "\t" + Number(r.y2) + "\t" + std::to_string(annotation->F);
        // Only links get the five extra columns; the line of any other subtype ends after F.
        if (const Dictionary_Annotation::Link* link = annotation->AsLink()) {
            line += "\t" + std::to_string(link->QuadCount()) + "\t" + TypeOf(link->A) + "\t" + TypeOf(link->PA) +
                    "\t" + LinkUri(*link) + "\t";
            line += DestinationForm(link->Dest, link->DestName, link->DestString);
            // The actions write their own lines at once, while the annotation's line is added at
            // the end of the method, so here the action lines come first.
            Action(link->A);
            Action(link->PA);
        } else if (const auto* attachment = std::get_if<Dictionary_Annotation::FileAttachment>(&annotation->group)) {
            if (attachment->FS.IsSet()) {
                try {
                    const Dictionary_FileSpecification& file = *attachment->FS.operator->();
                    // The plain file name is the starting value, and the Unicode name replaces it
                    // when there is one.
                    std::string name = file.fileName;
                    if (!file.unicodeFileName.empty())
                        Quelm::U16ToU8(file.unicodeFileName, name);
                    Line("attach\t" + std::to_string(page) + "\t" + Escaped(name));
                } catch (const Quelm::Errors& errors) {
                    // Caught here so that an unreadable file specification loses the attach line
                    // but not the annot line.
                    Fail(walk_.AnnotationErrors, "attachment", attachment->FS.GetObjID().Number, errors);
                }
            }
        } else if (const auto* screen = std::get_if<Dictionary_Annotation::Screen>(&annotation->group)) {
            Action(screen->A);
            Triggers(screen->AA);
        }
        Line(line);
    }

    // The URI the drawer takes: "PA"'s, or "A"'s when that is a URI action.
    std::string LinkUri(const Dictionary_Annotation::Link& link)
    {
        // "PA" is tried first. An action that is unset, has no URI or fails to load just passes
        // the turn to "A", and "-" remains when neither yields one.
        for (const SwapablePtr<Dictionary_Action>* action : {&link.PA, &link.A}) {
            try {
                if (action->IsSet() && (*action)->Uri())
                    return Escaped(*(*action)->Uri());
            } catch (const Quelm::Errors&) {
            }
        }
        return "-";
    }

    // Gives "error" without counting it, since Annotation passes the same handle on to Action,
    // which records the failure.
    std::string TypeOf(const SwapablePtr<Dictionary_Action>& action)
    {
        if (!action.IsSet())
            return "-";
        try {
            return ActionTypeName(action->Type());
        } catch (const Quelm::Errors&) {
            return "error";
        }
    }

    void Triggers(const SwapablePtr<Dictionary_AdditionalActions>& handle)
    {
        if (!handle.IsSet())
            return;
        try {
            const Dictionary_AdditionalActions& aa = *handle.operator->();
            const Memory::AutoLockPtr lock(handle);
            // Unset triggers need no test because Action skips them. The order of this list is the
            // order in which the action lines appear.
            for (const SwapablePtr<Dictionary_Action>* action :
                 {&aa.E, &aa.X, &aa.D, &aa.U, &aa.Fo, &aa.Bl, &aa.PO, &aa.PC, &aa.PV, &aa.PI, &aa.O, &aa.C, &aa.K,
                  &aa.F, &aa.V, &aa.WC, &aa.WS, &aa.DS, &aa.WP, &aa.DP})
                Action(*action);
        } catch (const Quelm::Errors&) {
        }
    }

    // An action and its "Next" chain, each indirect one once.
    void Action(const SwapablePtr<Dictionary_Action>& first)
    {
        // An explicit stack replaces recursion, so a long "Next" chain does not deepen the call
        // stack.
        std::vector<SwapablePtr<Dictionary_Action>> pending{first};
        while (!pending.empty()) {
            // Taken out of the vector before the pop, because the pushes further down may move its
            // storage.
            SwapablePtr<Dictionary_Action> handle = std::move(pending.back());
            pending.pop_back();
            if (!handle.IsSet())
                continue;
            // The number is entered before the load, so a failing action is reported once and a
            // cycle such as 5 to 7 to 5 stops on the second visit to 5. Direct actions have no
            // number and are not checked.
            if (handle.IsIndirect() && !actions_.insert(handle.GetObjID().Number).second)
                continue;
            try {
                const Dictionary_Action& action = *handle.operator->();
                const Memory::AutoLockPtr lock(handle);
                ++walk_.Actions;
                Keep(handle, action);
                // Counts the successors as written, including unset ones and ones already visited:
                // a single "Next" gives 1, an array of three gives 3.
                std::size_t next = action.Next.IsSet() ? 1 : 0;
                std::vector<SwapablePtr<Dictionary_Action>> chain;
                if (action.Next.IsSet())
                    chain.push_back(action.Next);
                if (action.NextArray.IsSet()) {
                    // A separate try, so that a broken "Next" array is reported while the action
                    // still gets its line, with the successors read so far.
                    try {
                        const auto& items = action.NextArray->items;
                        const Memory::AutoLockPtr lockArray(action.NextArray);
                        for (const auto& item : items) {
                            chain.push_back(item);
                            ++next;
                        }
                    } catch (const Quelm::Errors& errors) {
                        Fail(walk_.ActionErrors, "next", action.NextArray.GetObjID().Number, errors);
                    }
                }
                std::string d = "-", f = "-";
                // The record is a variant whose alternatives differ in members. The requires tests
                // select at compile time those with a destination "D" or a file "F" of this shape;
                // the others leave "-".
                std::visit(
                    [&](const auto& record) {
                        if constexpr (requires { record.D.destination; })
                            d = DestinationForm(record.D.destination, record.D.name, record.D.string);
                        if constexpr (requires { record.F.specification; })
                            f = record.F.specification.IsSet() ? "filespec" : record.F.string.IsSet() ? "string" : "-";
                    },
                    action.record);
                const std::string* uri = action.Uri();
                Line("action\t" + Object(handle) + "\t" + ActionTypeName(action.Type()) + "\t" +
                     std::to_string(next) + "\t" + (uri ? Escaped(*uri) : "-") + "\t" + d + "\t" + f);
                // Pushed in reverse because the stack is taken from the back: for successors A and
                // B, A comes out first, and its own chain is finished before B starts.
                for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                    pending.push_back(*it);
            } catch (const Quelm::Errors& errors) {
                Fail(walk_.ActionErrors, "action", handle.GetObjID().Number, errors);
            }
        }
    }

    // Tries the string, then the name, then the explicit destination. Only a direct string or name
    // is printed by value; with an indirect name and no destination the result is "ref". An
    // explicit destination is also counted and kept, so calling this changes the walk.
    std::string DestinationForm(const SwapablePtr<Destination>& destination, const SwapablePtr<Name>& name,
                                const SwapablePtr<ByteString>& string)
    {
        try {
            if (string.IsSet() && !string.IsIndirect())
                return "string " + Escaped(string->bytes);
            if (name.IsSet() && !name.IsIndirect())
                return "name " + Escaped(name->value);
            if (!destination.IsSet())
                return name.IsSet() ? "ref" : "-";
        } catch (const Quelm::Errors&) {
            return "error";
        }
        try {
            const Destination& d = *destination.operator->();
            ++walk_.Destinations;
            Keep(destination, d);
            std::string text = "array ";
            // An indirect page prints as "r" and its object number, for instance "r12"; a page
            // given by number prints that number as it is stored, not converted to the numbering
            // from 1.
            text += d.page.IsSet() ? (d.page.IsIndirect() ? "r" + std::to_string(d.page.GetObjID().Number) : "direct")
                                   : std::to_string(d.pageNumber);
            text += std::string(" ") + DestinationKindName(d.kind);
            const COS::ObjectPtr written = d.SaveSerialize();
            // Elements 0 and 1 are the page and the kind, already printed, so operands start at 2.
            // Five elements ending in null, 700 and 0 add " null 700 0"; null keeps its own word,
            // distinct from 0.
            for (std::size_t i = 2; i < written->Elements.Size(); ++i) {
                const COS::ObjectPtr& operand = written->Elements[i];
                text += " " + (operand->IsNull() ? std::string("null") : Number(operand->ToDouble()));
            }
            return text;
        } catch (const Quelm::Errors& errors) {
            Fail(walk_.DestinationErrors, "destination", destination.GetObjID().Number, errors);
            return "error";
        }
    }

    using DestTree =
        Dictionary_NameTreeNode3<SwapablePtr<Destination>, SwapablePtr<Dictionary_Destination>,
                                 SwapablePtr<Dictionary_Action>>;

    // Reads the catalog's map first and the name tree second. Nothing merges the two, so a name
    // present in both gives two lines.
    void NamedDestinations(const Dictionary_Catalog& root)
    {
        if (root.DestsMap.IsSet()) {
            try {
                const auto& dests = *root.DestsMap.operator->();
                const Memory::AutoLockPtr lock(root.DestsMap);
                for (const auto& [name, destination] : dests.firstEntries)
                    Named(name, destination, {});
                for (const auto& [name, dictionary] : dests.secondEntries)
                    Named(name, {}, dictionary);
            } catch (const Quelm::Errors& errors) {
                Fail(walk_.DestinationErrors, "dests", 0, errors);
            }
        }
        // The name tree, through the file's own objects down to its root.
        COS::Document& file = document_.GetFileDocument();
        // Follows one reference and returns a direct or null object unchanged, which is why the
        // callers test for null before looking inside.
        const auto low = [&file](const COS::ObjectPtr& object) {
            return object && object->IsReference() ? file.ReadIndirectObjectByID(object->ID) : object;
        };
        const COS::ObjectPtr catalog = low(COS::MakeReference(file.GetRootID()));
        const COS::ObjectPtr names = catalog && catalog->IsDictionary() ? low(catalog->Entries.Get("Names")) : nullptr;
        // Left unresolved, unlike the steps above, so that the handle built from it can still
        // carry the root's object number for the visited set.
        const COS::ObjectPtr tree = names && names->IsDictionary() ? names->Entries.Get("Dests") : nullptr;
        if (!tree)
            return;
        std::vector<std::pair<SwapablePtr<DestTree>, int>> pending{{SwapablePtr<DestTree>(&document_, tree), 0}};
        std::set<std::int64_t> seen;
        while (!pending.empty()) {
            auto [node, depth] = pending.back();
            pending.pop_back();
            // The root has depth 0, so nodes down to depth 64 are read. The depth limit bounds
            // nesting, and the visited set keeps an indirect node reached twice, or through a
            // cycle, from being listed again.
            if (!node.IsSet() || depth > 64 || (node.IsIndirect() && !seen.insert(node.GetObjID().Number).second))
                continue;
            try {
                const DestTree& here = *node.operator->();
                const Memory::AutoLockPtr lock(node);
                for (const auto& entry : here.names)
                    Named(entry.name, entry.first, entry.second);
                // Reversed for the stack, so the kids are read in the order in which the node
                // lists them.
                for (auto it = here.kids.rbegin(); it != here.kids.rend(); ++it)
                    pending.emplace_back(*it, depth + 1);
            } catch (const Quelm::Errors& errors) {
                Fail(walk_.DestinationErrors, "dest tree", node.GetObjID().Number, errors);
            }
        }
    }

    // The destination is taken by value because it may be replaced by the one inside the
    // dictionary, which is consulted only when no destination came directly. If neither is set,
    // nothing is counted or written.
    void Named(const std::string& name, SwapablePtr<Destination> destination,
               const SwapablePtr<Dictionary_Destination>& dictionary)
    {
        try {
            if (!destination.IsSet() && dictionary.IsSet())
                destination = dictionary->destination;
            if (!destination.IsSet())
                return;
            const Destination& d = *destination.operator->();
            ++walk_.Destinations;
            Keep(destination, d);
            std::string page = "-";
            if (d.page.IsSet() && d.page.IsIndirect()) {
                // Turns the page's object number into its position in the tree; with the third
                // page as object 12, a destination to 12 prints 3. A page outside the tree, a
                // direct one or one given by number stays "-".
                const auto it = pageNumbers_.find(d.page.GetObjID().Number);
                if (it != pageNumbers_.end())
                    page = std::to_string(it->second);
            }
            Line("dest\t" + Escaped(name) + "\t" + page + "\t" + DestinationKindName(d.kind));
        } catch (const Quelm::Errors& errors) {
            Fail(walk_.DestinationErrors, "named destination", 0, errors);
        }
    }

    static std::string Object(const Memory::SwapablePtrBase& handle)
    {
        return handle.IsIndirect() ? std::to_string(handle.GetObjID().Number) : "0";
    }

    // One object may be reached many times, for instance a destination shared by links, but it is
    // serialized once, on the first visit. The set is common to annotations, actions and
    // destinations and goes by object number alone.
    void Keep(const Memory::SwapablePtrBase& handle, const Memory::Swapable& object)
    {
        if (walk_.KeepWritten && handle.IsIndirect() && kept_.insert(handle.GetObjID().Number).second)
            walk_.Written.emplace_back(handle.GetObjID(), object.SaveSerialize());
    }

    // Without KeepLines the text is dropped, while the counts and failures are still gathered.
    void Line(std::string line)
    {
        if (walk_.KeepLines)
            walk_.Lines.push_back(std::move(line));
    }

    Document& document_;
    AnnotationWalk& walk_;
    // Lasts for the whole document, so an action shared by several pages has its line only where
    // it is first met.
    std::set<std::int64_t> actions_;
    std::set<std::int64_t> kept_;
    std::map<std::int64_t, std::size_t> pageNumbers_;
};

} // namespace

// Each call starts with empty visited sets, but the results are added to what the walk already
// holds, so one AnnotationWalk can sum up several documents.
void WalkAnnotations(Document& document, AnnotationWalk& walk)
{
    Walker(document, walk).Run();
}

} // namespace Zorvane::Folian::ADP::Testing
