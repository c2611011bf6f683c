#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "folian/adp/core/Document.h"
#include "quelm/Errors.h"

namespace Zorvane::Quelm {
class ProgressReporter;
}

namespace Zorvane::Folian::ADP {
class Dictionary_Catalog;
class Dictionary_DocumentInformation;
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

// Appends every page under `node` in document order. The walk keeps the
// records of the nodes on the current path: a kid leading back to one of
// them, a path deeper than Limits::pageTreeDepth, or a kid that is neither
// node nor page raises "Folian::ERR_PDF_STRUCTURE" naming the node walked.
void CollectPages(const ADP::SwapablePtr<ADP::Dictionary_PageTreeNode>& node, PageList& pages,
                  Quelm::ProgressReporter& reporter);

// One open PDF document: the typed document and its page list. Callers
// take the lock around every use; the core never takes it itself.
class Core : public ADP::SnapshotSynchronizer {
public:
    Core(IO::StreamPtr input, std::shared_ptr<COS::SecurityHandler> handler, const DocumentSettings& settings);
    virtual ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    void DropRedoSnapshots() override;

    std::recursive_mutex& GetLock() { return lock_; }
    const DocumentSettings& GetSettings() const { return settings_; }
    ADP::Document& GetDocument() { return document_; }
    const ADP::SwapablePtr<ADP::Dictionary_Catalog>& GetCatalog() const { return catalog_; }
    const ADP::SwapablePtr<ADP::Dictionary_DocumentInformation>& GetInformation() const { return information_; }
    const PageList& GetPages() const { return pages_; }
    // What was worked around while opening (a damaged catalog entry whose
    // page tree was still usable); also sent to the warning sink.
    const std::vector<Quelm::Errors>& GetWarnings() const { return warnings_; }

private:
    // The catalog's page tree root: the typed catalog's, else (the typed
    // catalog refused for another entry) the raw catalog's /Pages when that
    // is a node.
    ADP::SwapablePtr<ADP::Dictionary_PageTreeNode> PageTreeRoot();

    std::recursive_mutex lock_;
    DocumentSettings settings_;
    ADP::Document document_;
    ADP::SwapablePtr<ADP::Dictionary_Catalog> catalog_;
    ADP::SwapablePtr<ADP::Dictionary_DocumentInformation> information_;
    PageList pages_;
    std::vector<PageList> undoPages_;
    std::vector<PageList> redoPages_;
    std::vector<Quelm::Errors> warnings_;
};

} // namespace Zorvane::Folian::DAL
