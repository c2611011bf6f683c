#include "folian/dal/document/Core.h"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <unordered_set>

#include "folian/ErrorCodes.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/cos/Document.h"
#include "folian/cos/Module.h"
#include "folian/cos/Object.h"
#include "folian/dal/fonts/tables/StandardFonts.h"
#include "quelm/Limits.h"
#include "quelm/ProgressReporter.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL {
namespace {

constexpr const char* kCollect = "Zorvane::Folian::DAL::CollectPages";

using Kids = decltype(ADP::Dictionary_PageTreeNode::Kids.items);

Quelm::WString Decimal(std::int64_t value)
{
    const std::string narrow = std::to_string(value);
    return Quelm::WString(narrow.begin(), narrow.end());
}

[[noreturn]] void BadNode(const ADP::SwapablePtr<ADP::Dictionary_PageTreeNode>& node)
{
    const COS::ObjID id = node.GetObjID();
    Raise(ERR_PDF_STRUCTURE, kCollect, 279, Decimal(id.Number), Decimal(id.Generation));
}

// One node on the current path: a copy of its kids (loading them may swap
// the node out) and the next one to visit.
struct PathEntry {
    ADP::SwapablePtr<ADP::Dictionary_PageTreeNode> node;
    Kids kids;
    std::size_t next = 0;
    // The nearest attributes on the path, this node's own first.
    ADP::PageTreeLeaf inherited;
};

} // namespace

void CollectPages(const ADP::SwapablePtr<ADP::Dictionary_PageTreeNode>& node, PageList& pages,
                  Quelm::ProgressReporter& reporter, PageLeafList* leaves)
{
    if (!node)
        Raise(ERR_WRONG_PARAM, kCollect, 257);
    const std::uint32_t depthLimit = Quelm::GetLimits().pageTreeDepth;
    std::vector<PathEntry> path;
    // Every node entered so far, on this path or another: a node met again
    // is a cycle, or a node shared by two parents whose subtree would be
    // walked once per path (exponential in the depth). Pages may repeat.
    std::unordered_set<const ADP::Memory::ObjRep*> walked;
    auto enter = [&](const ADP::SwapablePtr<ADP::Dictionary_PageTreeNode>& next) {
        if (!walked.insert(next.GetRep()).second)
            BadNode(next);
        ADP::SwapablePtr<ADP::Dictionary_PageTreeNode> handle = next;
        Kids kids = handle->Kids.items;
        ADP::PageTreeLeaf inherited;
        if (leaves) {
            if (!path.empty())
                inherited = path.back().inherited;
            if (handle->MediaBox)
                inherited.MediaBox = handle->MediaBox;
            if (handle->CropBox)
                inherited.CropBox = handle->CropBox;
            if (handle->Rotate)
                inherited.Rotate = handle->Rotate;
        }
        path.push_back(PathEntry{next, std::move(kids), 0, std::move(inherited)});
    };
    enter(node);
    while (!path.empty()) {
        PathEntry& top = path.back();
        if (top.next == top.kids.size()) {
            path.pop_back();
            continue;
        }
        const auto& kid = top.kids[top.next++];
        if (kid.first) {
            // A path beyond the limit would exhaust the memory first.
            if (path.size() >= depthLimit)
                BadNode(top.node);
            const ADP::SwapablePtr<ADP::Dictionary_PageTreeNode> child = kid.first;
            enter(child);
        } else if (kid.second) {
            if (leaves) {
                ADP::PageTreeLeaf leaf = top.inherited;
                ADP::SwapablePtr<ADP::Dictionary_Page> page = kid.second;
                leaf.page = page;
                try {
                    if (page->MediaBox)
                        leaf.MediaBox = page->MediaBox;
                    if (page->CropBox)
                        leaf.CropBox = page->CropBox;
                    if (page->Rotate)
                        leaf.Rotate = page->Rotate;
                } catch (const Quelm::Errors&) {
                    // A page that does not load still counts; it fails
                    // where it is used, with its own error.
                }
                leaves->push_back(std::move(leaf));
            }
            pages.push_back(kid.second);
            reporter.SetProgress(static_cast<std::int64_t>(pages.size()));
        } else {
            BadNode(top.node);
        }
    }
}

Core::Core(IO::StreamPtr input, std::shared_ptr<COS::SecurityHandler> handler, const DocumentSettings& settings)
    : settings_(settings),
      document_(std::move(input), std::move(handler), reinterpret_cast<void*>(static_cast<std::uintptr_t>(settings.UndoSteps))),
      catalog_(document_.GetCatalog()),
      information_(document_.GetInformation()),
      colors_(&document_, &functions_)
{
    document_.SetSnapshotSynchronizer(this);
    try {
        ADP::SwapablePtr<ADP::Dictionary_PageTreeNode> root = PageTreeRoot();
        // The empty-handle error when there is no page tree.
        const std::uint32_t count = root->Count;
        // Count comes from the file: never more room than it has objects.
        const std::size_t reserve = std::min<std::size_t>(count, document_.GetRecordCount());
        pages_.reserve(reserve);
        leaves_.reserve(reserve);
        Quelm::ProgressReporter reporter(nullptr, 0, static_cast<std::int64_t>(count));
        CollectPages(root, pages_, reporter, &leaves_);
    } catch (const std::bad_cast&) {
        // The tree names an object the typed document holds as another
        // type (a /Pages that is the catalog, say): a damaged structure.
        document_.SetSnapshotSynchronizer(nullptr);
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::DAL::Core::Core", 96);
    } catch (...) {
        document_.SetSnapshotSynchronizer(nullptr);
        throw;
    }
}

Core::~Core()
{
    for (const ContentPtr& content : contents_) {
        content->owner_ = nullptr;
        // Someone else keeps it beyond the typed document: it must neither
        // write back nor reach the document when it goes.
        if (content.use_count() > 1)
            content->document_ = nullptr;
    }
    document_.SetSnapshotSynchronizer(nullptr);
    // The members go backwards from here: the saved page lists, the pages,
    // the services, the cache (with the write-back of what only it held),
    // the handles and the typed document.
}

void Core::DropRedoSnapshots()
{
    redoPages_.clear();
    document_.GetFileDocument().RedoSteps().clear();
    document_.DropRedoSteps();
    for (const ContentPtr& content : contents_)
        content->redo_.clear();
}

ContentPtr Core::Cache(ContentPtr content)
{
    contents_.push_back(content);
    content->owner_ = this;
    if (document_.GetUndoSteps() != 0)
        content->OpenSnapshot();
    return content;
}

ContentPtr Core::GetContent(const ADP::SwapablePtr<ADP::Dictionary_Page>& page)
{
    if (!page)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Core::GetContent", 443);
    for (const ContentPtr& content : contents_) {
        if (content->page.GetRep() == page.GetRep())
            return content;
    }
    return Cache(std::make_shared<Content>(&document_, page, settings_.UndoSteps));
}

ContentPtr Core::GetContent(const ADP::SwapablePtr<ADP::Stream_XObject_Form>& form)
{
    if (!form)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Core::GetContent", 503);
    for (const ContentPtr& content : contents_) {
        if (!content->page && content->form.GetRep() == form.GetRep())
            return content;
    }
    return Cache(std::make_shared<Content>(&document_, form, settings_.UndoSteps));
}

bool Core::ContentExists(const ADP::SwapablePtr<ADP::Dictionary_Page>& page) const
{
    if (!page)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Core::ContentExists", 533);
    for (const ContentPtr& content : contents_) {
        if (content->page.GetRep() == page.GetRep())
            return true;
    }
    return false;
}

bool Core::ContentExists(const ADP::SwapablePtr<ADP::Stream_XObject_Form>& form) const
{
    if (!form)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Core::ContentExists", 577);
    for (const ContentPtr& content : contents_) {
        if (!content->page && content->form.GetRep() == form.GetRep())
            return true;
    }
    return false;
}

void Core::ReleaseUnusedContents()
{
    std::size_t i = 0;
    while (contents_.size() > kKeptContents && i < contents_.size()) {
        const ContentPtr& content = contents_[i];
        if (content.use_count() == 1 && !content->HasSnapshotEntries()) {
            // Moved out first: the write-back runs with the cache settled.
            const ContentPtr last = std::move(contents_[i]);
            contents_.erase(contents_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void Core::ReleaseContent(const ADP::SwapablePtr<ADP::Dictionary_Page>& page)
{
    if (!page)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Core::ReleaseContent", 620);
    for (auto at = contents_.begin(); at != contents_.end(); ++at) {
        if ((*at)->page.GetRep() != page.GetRep())
            continue;
        if (at->use_count() == 1 && !(*at)->HasSnapshotEntries()) {
            const ContentPtr last = std::move(*at);
            contents_.erase(at);
        }
        return;
    }
}

WidgetList Core::EnumWidgets(const ADP::SwapablePtr<ADP::Dictionary_Page>& page)
{
    if (!page)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Core::EnumWidgets", 716);
    WidgetList widgets;
    ADP::SwapablePtr<ADP::Dictionary_Page> handle = page;
    const auto annots = handle->Annots;
    if (!annots)
        return widgets;
    for (const auto& item : annots->items) {
        if (item.first)
            widgets.push_back(item.first);
    }
    return widgets;
}

ADP::SwapablePtr<ADP::Dictionary_Font> Core::CreateStdFontADP(const std::string& shortName)
{
    ADP::SwapablePtr<ADP::Dictionary_Font> font;
    font.New();
    font->subtype = ADP::Dictionary_Font::Subtype::Type1;
    const StandardFont row = FindStandardFont(shortName);
    if (row.baseFont.empty())
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::DAL::Core::CreateStdFontADP", 774, Quelm::StrToWStr(shortName));
    font->BaseFont = row.baseFont;
    font->Encoding = row.encoding;
    return font;
}

Core::AutoContentRelease::AutoContentRelease(std::shared_ptr<Core> core) : core_(std::move(core))
{
    if (!core_)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Core::AutoContentRelease::AutoContentRelease", 54);
}

Core::AutoContentRelease::~AutoContentRelease()
{
    try {
        core_->ReleaseUnusedContents();
    } catch (...) {
        // A scope guard's destructor never raises.
    }
}

ADP::SwapablePtr<ADP::Dictionary_PageTreeNode> Core::PageTreeRoot()
{
    try {
        ADP::SwapablePtr<ADP::Dictionary_PageTreeNode> root = catalog_->Pages;
        if (root)
            (void)root->Count; // builds the node: a usable tree root, or the search below
        return root;
    } catch (const Quelm::Errors& refused) {
        if (!catalog_)
            throw;
        // The typed catalog is strict about every entry; the pages need
        // only a page tree under /Pages.
        ADP::SwapablePtr<ADP::Dictionary_PageTreeNode> root;
        bool read = false;
        try {
            const COS::ObjectPtr raw = document_.GetCOSObject(catalog_.GetObjID());
            if (raw && raw->IsDictionary()) {
                read = true;
                if (const COS::ObjectPtr pages = raw->Entries.Get("Pages")) {
                    root = ADP::SwapablePtr<ADP::Dictionary_PageTreeNode>(&document_, pages, true);
                    if (root)
                        (void)root->Count; // builds the node: a usable tree root
                }
            }
        } catch (const Quelm::Errors&) {
            root = {};
            read = false;
        }
        // A catalog that reads but names no page tree node: the empty
        // handle's error, as for a typed catalog without Pages, so that the
        // caller can tell a file without pages from a damaged one.
        if (!root && read)
            return root;
        if (!root)
            throw;
        warnings_.push_back(refused);
        COS::ReportWarning(refused);
        return root;
    }
}

} // namespace Zorvane::Folian::DAL
