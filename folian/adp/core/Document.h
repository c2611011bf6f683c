#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "folian/adp/core/Memory.h"
#include "folian/cos/ObjectSource.h"
#include "folian/cos/Stream.h"
#include "folian/cos/TempStore.h"
#include "quelm/Errors.h"

namespace Zorvane::Folian::COS {
class Document;
class SecurityHandler;
} // namespace Zorvane::Folian::COS

namespace Zorvane::Folian::ADP {

class Dictionary_Catalog;
class Dictionary_DocumentInformation;

// Told to drop all redo state when a change is recorded (instead of the
// document clearing its own redo lists).
class SnapshotSynchronizer {
public:
    virtual void DropRedoSnapshots() = 0;

protected:
    ~SnapshotSynchronizer() = default;
};

// The typed view of one open PDF file. One record per indirect object it
// knows, in list order; typed objects are built when a handle is first
// dereferenced. Loaded bulky objects (CommonProperties::Kind::Bulky) beyond
// Limits::loadedStreams, or holding more than Limits::loadedStreamBytes of
// decoded data, are dropped again least recently stamped first (the earlier
// record in list order on equal stamps) when a stream loads. Every built
// object, bulky or not, also counts its estimated size (its low-level
// form's, data aside): beyond Limits::loadedObjectBytes any load drops the
// least recently stamped of all. A record used once since its load (a walk
// over every object, an image drawn once) is on probation: those together
// may hold a sixteenth of that budget, beyond which the oldest of them goes
// first, so that a walk neither pushes out what is in use again nor keeps
// what it has passed until its tree is out of the processor's caches. Code
// that holds a typed object's members while other objects load locks it
// (AutoLockPtr), whatever the budgets. Changed ones go to the swap store,
// unchanged ones are read again from the file when next used. A changed one
// whose current version cannot be written stays loaded, with a warning and
// a new stamp, and the pass goes on to the next candidate.
//
// Records are found through an index by id (direct by number for the file's
// own, dense numbers), and the eviction candidates through four lists of the
// loaded records (bulky or not, on probation or not), each ordered by (stamp,
// list position): a stamp is always the newest, so it moves its record to
// the young end, and the rare record counted with an older stamp (a new
// object) is placed by its key. Opening, resolving and loading cost the
// same per object whatever the file's size, and memory stays within the
// budgets however many objects are resolved.
// Used by one thread at a time.
class Document : public COS::ObjectSource {
public:
    // The file document's format record.
    struct Format {
        std::int32_t MinorVersion = 7;
    };

    // One undo step: the objects first recorded in it, and the previous
    // versions of the changed ones.
    struct UndoEntry {
        std::int64_t Number = 0;
        std::uint16_t Generation = 0;
        std::int32_t Operation = 0; // 0 new, 1 modified, 2 deleted
    };
    struct UndoStep {
        std::vector<UndoEntry> Entries;
        COS::TempStore Store;
    };

    // Opens the file document and registers one record per indirect object
    // (nothing is read). Raises what the file layer raises, and
    // "Folian::ERR_NOT_INITIALIZED" before ADP::Initialize.
    Document(IO::StreamPtr input, std::shared_ptr<COS::SecurityHandler> handler, void* context);
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The record of a reference's target, appended when the id is new; an
    // empty argument or another kind gives an empty handle. Reads nothing.
    Memory::ObjRepPtr GetObjectPtr(const COS::ObjectPtr& reference);
    // For the handle layer: reads an object to load it (from the swap store,
    // removing it there, or from the file, decoded), then evicts while too
    // many bulky objects are loaded.
    // `size`, when given, receives the object's estimated size when it is
    // known already (a kept look, see PeekForLoad), else 0.
    COS::ObjectPtr LoadCOSObject(const COS::ObjID& id, bool fromSwapStore, std::uint64_t* size = nullptr);
    // Current low-level form of a reference's target; failures come back as
    // the result (empty on success), the output then untouched.
    Quelm::Errors GetCOSObject(const COS::Object& reference, COS::ObjectPtr& out);
    // The same for a look at the target's dictionary only (type checks): a
    // stream comes with its data as the file holds it, not decoded.
    Quelm::Errors PeekCOSObject(const COS::Object& reference, COS::ObjectPtr& out);
    // The same when only the target's kind and dictionary count: a stream
    // read from the file comes without its data (a page's Contents can be
    // tens of megabytes), with the same errors as PeekCOSObject.
    Quelm::Errors PeekCOSDictionary(const COS::Object& reference, COS::ObjectPtr& out);
    // The handle factory's test of a reference's target before it shares
    // the record: as PeekCOSObject, but what it reads from the file (no
    // stream) is kept for the load that usually follows, so that a
    // container's element tested as two classes and then loaded is read
    // once. `out` is only looked at.
    Quelm::Errors PeekForLoad(const COS::Object& reference, COS::ObjectPtr& out);
    // The same by id; failures raise.
    COS::ObjectPtr GetCOSObject(const COS::ObjID& id);
    COS::ObjectPtr GetIndirectObject(const COS::ObjID& id) override;

    // Gives a direct object a new number and makes it indirect, changed.
    void AddNewObject(Memory::SwapablePtrBase& handle);

    Format GetFormat() const;

    // Undo bookkeeping of one change (operation 0 new, 1 modified, 2
    // deleted) in the newest undo step; nothing without one.
    void BackupObject(Memory::ObjRep* rep, std::int32_t operation);
    std::uint64_t GetUndoSteps() const;
    // Drops the typed redo steps (a snapshot synchroniser's share of a new
    // change; the file document's own are its RedoSteps()).
    void DropRedoSteps() { redoSteps_.clear(); }

    void SetSnapshotSynchronizer(SnapshotSynchronizer* synchronizer) { synchronizer_ = synchronizer; }

    // Drops a loaded object of this document now, when nobody holds it
    // locked and it is the file's version: what was read from it lives
    // elsewhere (a parsed content). Its handles load it again when used.
    void Unload(const Memory::RefPtr& handle);

    // The trailer's Root and Info; empty unless the trailer names an object
    // the file holds.
    const SwapablePtr<Dictionary_Catalog>& GetCatalog() const { return catalog_; }
    const SwapablePtr<Dictionary_DocumentInformation>& GetInformation() const { return information_; }

    COS::Document& GetFileDocument() const { return *file_; }
    std::uint64_t GetAccessCounter() const { return counter_; }
    // Loaded bulky objects and the decoded bytes they hold.
    std::size_t GetLoadedCount() const { return loadedCount_; }
    std::uint64_t GetLoadedBytes() const { return loadedBytes_; }
    // The estimated size of every built object, data aside.
    std::uint64_t GetObjectBytes() const { return objectBytes_; }
    std::size_t GetRecordCount() const { return records_.size(); }

private:
    friend class Memory::RefPtr;
    friend class Memory::SwapablePtrBase;
    friend class DocumentProbe; // tests

    void Append(Memory::ObjRepPtr record);
    Memory::ObjRep* Find(const COS::ObjID& id) const;
    // Evicts while over the object budget; after a stream's load also while
    // over the bulky count or data budget.
    void SwapOne(bool stream);
    void Swap(const Memory::ObjRepPtr& entry);
    void Swap(Memory::ObjRep* rep);
    // The changed version of a record (serialised, or the swap store's copy).
    COS::ObjectPtr CurrentChanged(Memory::ObjRep& rep);
    Quelm::Errors Peek(const COS::Object& reference, COS::ObjectPtr& out, bool streamData);
    COS::ObjectPtr ReadFromFile(const COS::ObjID& id);
    // The kept look of PeekForLoad: null when there is none; Take also
    // gives it up, when nobody else holds it, for the load to build from.
    COS::ObjectPtr KeptLook(const COS::ObjID& id);
    COS::ObjectPtr TakeKeptLook(const COS::ObjID& id, std::uint64_t* size = nullptr);
    void KeepLook(const COS::ObjID& id, const COS::ObjectPtr& object);

    // The handle layer's hooks.
    void Stamp(Memory::ObjRep& rep);
    void OnLoaded(Memory::ObjRep& rep, std::uint64_t size = 0);
    void OnUnloaded(Memory::ObjRep& rep);
    void Link(Memory::ObjRep& rep);
    void Unlink(Memory::ObjRep& rep);
    // A load from the swap store whose typed object could not be built puts
    // the version back, so that it is not lost.
    void Restore(const COS::ObjID& id, const COS::Object& object);

    std::uint64_t counter_ = 0;
    std::vector<Memory::ObjRepPtr> records_;
    // Records by number (the first of each number), and the others.
    std::vector<Memory::ObjRep*> byNumber_;
    std::unordered_map<COS::ObjID, Memory::ObjRep*, COS::ObjIDHash> index_;
    // The counted records, oldest first, by [bulky][used again since load].
    struct LoadedList {
        Memory::ObjRep* Oldest = nullptr;
        Memory::ObjRep* Youngest = nullptr;
    };
    LoadedList& ListOf(const Memory::ObjRep& rep) { return loaded_[rep.Bulky][rep.Reused]; }
    LoadedList loaded_[2][2];
    std::size_t loadedCount_ = 0;
    std::uint64_t loadedBytes_ = 0;
    std::uint64_t objectBytes_ = 0;
    // The estimated size of the records not used again since their load.
    std::uint64_t probationBytes_ = 0;
    // The kept looks: a ring of kKeptLooks places filled in turn (the
    // oldest dropped first, also while they hold more than kKeptLookBytes
    // of estimated size together), found through an index by number whose
    // place + 1 names the newest look of that number's slot (0: none).
    struct KeptLookEntry {
        COS::ObjID ID;
        COS::ObjectPtr Object;
        std::uint64_t Size = 0;
    };
    KeptLookEntry* FindKeptLook(const COS::ObjID& id);
    void DropKeptLook(KeptLookEntry& entry);
    std::vector<KeptLookEntry> looks_;
    std::vector<std::uint32_t> lookIndex_;
    std::size_t lookNext_ = 0;
    std::uint64_t lookBytes_ = 0;
    IO::StreamPtr input_;
    std::shared_ptr<COS::Document> file_;
    COS::TempStore swapStore_;
    std::shared_ptr<COS::SecurityHandler> handler_;
    void* context_ = nullptr;
    std::vector<std::unique_ptr<UndoStep>> undoSteps_;
    std::vector<std::unique_ptr<UndoStep>> redoSteps_;
    SnapshotSynchronizer* synchronizer_ = nullptr;
    SwapablePtr<Dictionary_Catalog> catalog_;
    SwapablePtr<Dictionary_DocumentInformation> information_;
};

} // namespace Zorvane::Folian::ADP
