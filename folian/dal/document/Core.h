#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "folian/adp/core/Document.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/document/Content.h"
#include "folian/dal/fonts/cache/Fonts.h"
#include "folian/dal/functions/Functions.h"
#include "quelm/Errors.h"

namespace Zorvane::Quelm {
class ProgressReporter;
}

namespace Zorvane::Folian::ADP {
class Dictionary_Catalog;
class Dictionary_DocumentInformation;
class Dictionary_Font;
class Dictionary_InteractiveForm_Field;
class Dictionary_Page;
class Dictionary_PageTreeNode;
} // namespace Zorvane::Folian::ADP

namespace Zorvane::Folian::DAL {

struct DocumentSettings {
    // The most undo snapshots a parsed content keeps (0: none); also the
    // typed document's creation context.
    std::uint64_t UndoSteps = 0;
    std::uint64_t SecondValue = 0;
    double ThirdValue = 0.2;
};

using PageList = std::vector<ADP::SwapablePtr<ADP::Dictionary_Page>>;
// Each page with its nearest MediaBox, CropBox and Rotate, its own first
// (Resources left empty: users find them along Parent).
using PageLeafList = std::vector<ADP::PageTreeLeaf>;
using ContentPtr = std::shared_ptr<Content>;
using WidgetList = std::vector<ADP::SwapablePtr<ADP::Dictionary_InteractiveForm_Field>>;

// Appends every page under `node` in document order, each node walked
// once: a node reached a second time by any path (a cycle, or a node shared
// by two parents) raises "Folian::ERR_PDF_STRUCTURE" naming that node; a
// path deeper than Limits::pageTreeDepth, or a kid that is neither node nor
// page, raises it naming the node walked. A page listed twice is two pages.
// With `leaves`, each page also goes there with its nearest MediaBox,
// CropBox and Rotate, its own first (which loads each page).
void CollectPages(const ADP::SwapablePtr<ADP::Dictionary_PageTreeNode>& node, PageList& pages,
                  Quelm::ProgressReporter& reporter, PageLeafList* leaves = nullptr);

// One open PDF document: the typed document, its page list, the font
// cache, function evaluator and colour converter, and a cache of parsed
// page and form contents. Callers take the lock around every use; the core
// never takes it itself.
class Core : public ADP::SnapshotSynchronizer {
public:
    // Trims the cache when the scope ends, whichever way it is left.
    class AutoContentRelease {
    public:
        // An empty core raises "Folian::ERR_WRONG_PARAM".
        explicit AutoContentRelease(std::shared_ptr<Core> core);
        ~AutoContentRelease();
        AutoContentRelease(const AutoContentRelease&) = delete;
        AutoContentRelease& operator=(const AutoContentRelease&) = delete;

    private:
        std::shared_ptr<Core> core_;
    };

    Core(IO::StreamPtr input, std::shared_ptr<COS::SecurityHandler> handler, const DocumentSettings& settings);
    // Contents still held elsewhere lose their owner and never write back;
    // those held only by the cache are written back first.
    virtual ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Empties the redo state of the page lists, the file document, the
    // typed document and every cached content.
    void DropRedoSnapshots() override;

    // The cached content of the page (the form) object, else a new one
    // parsed and appended to the cache. Identity is the handle's record.
    // Parse errors pass on and nothing is cached.
    ContentPtr GetContent(const ADP::SwapablePtr<ADP::Dictionary_Page>& page);
    ContentPtr GetContent(const ADP::SwapablePtr<ADP::Stream_XObject_Form>& form);
    bool ContentExists(const ADP::SwapablePtr<ADP::Dictionary_Page>& page) const;
    bool ContentExists(const ADP::SwapablePtr<ADP::Stream_XObject_Form>& form) const;
    // Drops the oldest contents that only the cache holds (and whose
    // snapshots hold nothing) until at most kKeptContents are left.
    void ReleaseUnusedContents();
    // Drops the page's cached content now, when only the cache holds it
    // (and its snapshots hold nothing): for a page done with, whose
    // operators would otherwise stay until ten more are cached. A later
    // GetContent parses it again.
    void ReleaseContent(const ADP::SwapablePtr<ADP::Dictionary_Page>& page);
    std::size_t GetContentCount() const { return contents_.size(); }

    // The page's form-field widgets in Annots order.
    WidgetList EnumWidgets(const ADP::SwapablePtr<ADP::Dictionary_Page>& page);
    // A new direct Type1 font dictionary for a standard-14 short name
    // ("Helv", "ZaDb"); not added to the document.
    static ADP::SwapablePtr<ADP::Dictionary_Font> CreateStdFontADP(const std::string& shortName);

    std::recursive_mutex& GetLock() { return lock_; }
    const DocumentSettings& GetSettings() const { return settings_; }
    ADP::Document& GetDocument() { return document_; }
    const ADP::SwapablePtr<ADP::Dictionary_Catalog>& GetCatalog() const { return catalog_; }
    const ADP::SwapablePtr<ADP::Dictionary_DocumentInformation>& GetInformation() const { return information_; }
    Helpers::Fonts& GetFonts() { return fonts_; }
    Functions& GetFunctions() { return functions_; }
    Colors& GetColors() { return colors_; }
    const PageList& GetPages() const { return pages_; }
    // The pages with their inherited attributes, in the same order.
    const PageLeafList& GetPageLeaves() const { return leaves_; }
    // What was worked around while opening (a damaged catalog entry whose
    // page tree was still usable); also sent to the warning sink.
    const std::vector<Quelm::Errors>& GetWarnings() const { return warnings_; }

    static constexpr std::size_t kKeptContents = 10;

private:
    // The catalog's page tree root: the typed catalog's, else (the typed
    // catalog refused for another entry) the raw catalog's /Pages when that
    // is a node.
    ADP::SwapablePtr<ADP::Dictionary_PageTreeNode> PageTreeRoot();
    ContentPtr Cache(ContentPtr content);

    // Built in this order and destroyed backwards: the cache goes after the
    // services and before the typed document, so that a last write-back
    // still finds it.
    std::recursive_mutex lock_;
    DocumentSettings settings_;
    ADP::Document document_;
    ADP::SwapablePtr<ADP::Dictionary_Catalog> catalog_;
    ADP::SwapablePtr<ADP::Dictionary_DocumentInformation> information_;
    std::vector<ContentPtr> contents_;
    Helpers::Fonts fonts_;
    Functions functions_;
    Colors colors_;
    PageList pages_;
    PageLeafList leaves_;
    std::vector<PageList> undoPages_;
    std::vector<PageList> redoPages_;
    std::vector<Quelm::Errors> warnings_;
};

} // namespace Zorvane::Folian::DAL
