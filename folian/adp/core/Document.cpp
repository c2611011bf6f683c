#include "folian/adp/core/Document.h"

#include <algorithm>
#include <utility>

#include "folian/adp/core/Module.h"
#include "folian/cos/Document.h"
#include "folian/cos/Module.h"
#include "folian/cos/Object.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {

using Memory::ObjRep;
using Memory::ObjRepPtr;

namespace {

// The eviction order: stamp, then place in the record list.
bool Before(const ObjRep& a, const ObjRep& b)
{
    return a.TimeStamp != b.TimeStamp ? a.TimeStamp < b.TimeStamp : a.Position < b.Position;
}

// Records used once since their load may hold this part of the object
// budget: little enough that a walk's trees are still in the processor's
// caches when they are freed.
constexpr std::uint64_t kProbationShare = 16;

// Kept looks (PeekForLoad): enough for a page's annotations between its
// "Annots" being built and a reader loading them; a larger object is not
// kept.
constexpr std::size_t kKeptLooks = 1024;
constexpr std::size_t kKeptLookSlots = 4096; // a power of two
constexpr std::uint64_t kKeptLookBytes = 4u << 20;
constexpr std::uint64_t kKeptLookLargest = kKeptLookBytes / 16;

} // namespace

Document::Document(IO::StreamPtr input, std::shared_ptr<COS::SecurityHandler> handler, void* context)
    : input_(std::move(input)), context_(context)
{
    file_ = std::make_shared<COS::Document>(input_, handler, context_, COS::Document::Options{true, true, 200, 0});
    if (file_->GetEncrypt())
        handler_ = std::move(handler);

    std::vector<COS::ObjID> ids;
    file_->GetIndirectObjectIDs(ids);
    records_.reserve(ids.size());
    // The file's numbers are dense in practice; a sparse table goes to the
    // hash instead of a vector of mostly empty slots.
    if (!ids.empty() && static_cast<std::uint64_t>(ids.back().Number) <= 2 * ids.size() + 1024)
        byNumber_.assign(static_cast<std::size_t>(ids.back().Number) + 1, nullptr);
    for (const COS::ObjID& id : ids)
        Append(ObjRepPtr(this, id));

    // Root and Info are bound only to objects the file holds: a file without
    // Info, or whose Info points nowhere, opens and simply has none.
    const auto bind = [this](const COS::ObjID& id, Memory::SwapablePtrBase& handle) {
        if (id.IsValid() && file_->CheckIfObjectIDExists(id))
            handle.Assign(GetObjectPtr(COS::MakeReference(id)).GetRep());
    };
    bind(file_->GetRootID(), catalog_);
    bind(file_->GetInfoID(), information_);

    RegisterDocument();
}

Document::~Document()
{
    try {
        UnregisterDocument();
    } catch (const Quelm::Errors&) {
        // Cannot happen for a document that registered.
    }
    // Every typed object goes before any handle is released, so objects that
    // hold handles to each other never free one another in long chains.
    for (auto& kind : loaded_)
        kind[0] = kind[1] = {};
    loadedCount_ = 0;
    loadedBytes_ = objectBytes_ = probationBytes_ = 0;
    for (const ObjRepPtr& entry : records_) {
        ObjRep* rep = entry.GetRep();
        Memory::Swapable* object = rep->Object;
        rep->Object = nullptr;
        rep->Counted = false;
        delete object;
    }
    // Handles that outlive the document keep their records without it.
    for (const ObjRepPtr& entry : records_)
        entry.GetRep()->Owner = nullptr;
    // The members then go in the order they are declared backwards: the
    // information and catalog handles, the redo and undo steps, the handler,
    // the swap store, the file document and the stream, the records.
}

void Document::Append(ObjRepPtr record)
{
    ObjRep* rep = record.GetRep();
    rep->Position = records_.size();
    const auto number = static_cast<std::uint64_t>(rep->ID.Number);
    if (number < byNumber_.size() && !byNumber_[number])
        byNumber_[number] = rep;
    else
        index_.emplace(rep->ID, rep);
    records_.push_back(std::move(record));
}

ObjRep* Document::Find(const COS::ObjID& id) const
{
    const auto number = static_cast<std::uint64_t>(id.Number);
    if (number < byNumber_.size()) {
        ObjRep* rep = byNumber_[number];
        if (rep && rep->ID == id)
            return rep;
        if (!rep)
            return nullptr;
    }
    if (index_.empty())
        return nullptr;
    const auto it = index_.find(id);
    return it == index_.end() ? nullptr : it->second;
}

ObjRepPtr Document::GetObjectPtr(const COS::ObjectPtr& reference)
{
    ObjRepPtr result;
    if (!reference || !reference->IsReference())
        return result;
    if (ObjRep* rep = Find(reference->ID)) {
        result.Assign(rep);
        return result;
    }
    ObjRepPtr record(this, reference->ID);
    result = record;
    Append(std::move(record));
    return result;
}

COS::ObjectPtr Document::ReadFromFile(const COS::ObjID& id)
{
    COS::ObjectPtr object = file_->ReadIndirectObjectByID(id);
    if (object->IsStream())
        file_->DecodeIndirectObject(*object);
    return object;
}

COS::ObjectPtr Document::LoadCOSObject(const COS::ObjID& id, bool fromSwapStore, std::uint64_t* size)
{
    if (size)
        *size = 0;
    if (!id.IsValid())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::Document::LoadCOSObject", 144);
    if (!file_->CheckIfObjectIDExists(id))
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::ADP::Document::LoadCOSObject", 150);
    // A kept look is the file's version: taken for a load from the file,
    // dropped for one from the swap store.
    COS::ObjectPtr object = TakeKeptLook(id, size);
    if (fromSwapStore) {
        object = swapStore_.ReadIndirectObject(id, true);
        if (size)
            *size = 0;
    } else if (!object) {
        object = ReadFromFile(id);
    }
    try {
        SwapOne(object->IsStream());
    } catch (...) {
        if (fromSwapStore)
            Restore(id, *object);
        throw;
    }
    return object;
}

void Document::Restore(const COS::ObjID& id, const COS::Object& object)
{
    swapStore_.WriteIndirectObject(id, object);
}

void Document::SwapOne(bool stream)
{
    const Quelm::Limits& limits = Quelm::GetLimits();
    // Candidates whose current version cannot be written stay loaded, so
    // that no single object blocks every later load of the document.
    std::vector<const ObjRep*> kept;
    const auto first = [&kept](ObjRep* candidate) {
        while (candidate &&
               (candidate->LockCount != 0 || std::find(kept.begin(), kept.end(), candidate) != kept.end()))
            candidate = candidate->Younger;
        return candidate;
    };
    const auto older = [](ObjRep* a, ObjRep* b) { return !a ? b : !b ? a : Before(*a, *b) ? a : b; };
    const auto oldest = [&](bool bulky, bool reused) { return first(loaded_[bulky][reused].Oldest); };
    for (;;) {
        ObjRep* candidate = nullptr;
        if (stream && (loadedCount_ > limits.loadedStreams || loadedBytes_ > limits.loadedStreamBytes)) {
            candidate = older(oldest(true, false), oldest(true, true));
        } else if (objectBytes_ > limits.loadedObjectBytes) {
            candidate = older(older(oldest(true, false), oldest(true, true)),
                              older(oldest(false, false), oldest(false, true)));
        } else if (probationBytes_ > limits.loadedObjectBytes / kProbationShare) {
            candidate = older(oldest(true, false), oldest(false, false));
        } else {
            return;
        }
        // Everything counted is locked or kept: they stay until a later pass.
        if (!candidate)
            return;
        try {
            Swap(candidate);
        } catch (const Quelm::Errors& errors) {
            COS::ReportWarning(errors);
            kept.push_back(candidate);
            // Tried again only once the others have aged past it.
            Stamp(*candidate);
        }
    }
}

void Document::Unload(const Memory::RefPtr& handle)
{
    ObjRep* rep = handle.GetRep();
    if (rep && rep->Owner == this && rep->Object && rep->LockCount == 0 && !rep->Changed)
        Swap(rep);
}

void Document::Swap(const ObjRepPtr& entry)
{
    if (!entry.GetRep())
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::ADP::Document::Swap", 204);
    Swap(entry.GetRep());
}

void Document::Swap(ObjRep* rep)
{
    if (!rep->Object)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::ADP::Document::Swap", 208);
    // A changed object keeps its only current version in the store; an
    // unchanged one is simply read again from the file.
    if (rep->Changed)
        swapStore_.WriteIndirectObject(rep->ID, *rep->Object->SaveSerialize());
    OnUnloaded(*rep);
    Memory::Swapable* object = rep->Object;
    rep->Object = nullptr;
    delete object;
}

COS::ObjectPtr Document::CurrentChanged(ObjRep& rep)
{
    if (rep.Object)
        return rep.Object->SaveSerialize();
    return swapStore_.ReadIndirectObject(rep.ID, false);
}

Quelm::Errors Document::PeekCOSObject(const COS::Object& reference, COS::ObjectPtr& out)
{
    return Peek(reference, out, true);
}

Quelm::Errors Document::PeekCOSDictionary(const COS::Object& reference, COS::ObjectPtr& out)
{
    return Peek(reference, out, false);
}

Quelm::Errors Document::Peek(const COS::Object& reference, COS::ObjectPtr& out, bool streamData)
{
    if (!reference.IsReference())
        return Quelm::Errors(MakeErrorData(ERR_WRONG_PARAM), "Zorvane::Folian::ADP::Document::PeekCOSObject", 862);
    try {
        ObjRep* rep = Find(reference.ID);
        if (rep && rep->Changed)
            out = CurrentChanged(*rep);
        else
            out = streamData ? file_->ReadIndirectObjectByID(reference.ID)
                             : file_->PeekIndirectObjectByID(reference.ID);
    } catch (const Quelm::Errors& errors) {
        return errors;
    }
    return {};
}

Quelm::Errors Document::PeekForLoad(const COS::Object& reference, COS::ObjectPtr& out)
{
    if (!reference.IsReference())
        return Quelm::Errors(MakeErrorData(ERR_WRONG_PARAM), "Zorvane::Folian::ADP::Document::PeekForLoad", 870);
    try {
        ObjRep* rep = Find(reference.ID);
        if (rep && rep->Changed) {
            TakeKeptLook(reference.ID); // the file's version no longer counts
            out = CurrentChanged(*rep);
        } else if (COS::ObjectPtr kept = KeptLook(reference.ID)) {
            out = std::move(kept);
        } else {
            out = file_->ReadIndirectObjectByID(reference.ID);
            // Only for a record not loaded: a loaded one is not read again.
            if (!(rep && rep->Object))
                KeepLook(reference.ID, out);
        }
    } catch (const Quelm::Errors& errors) {
        return errors;
    }
    return {};
}

Document::KeptLookEntry* Document::FindKeptLook(const COS::ObjID& id)
{
    if (looks_.empty())
        return nullptr;
    const std::uint32_t place = lookIndex_[static_cast<std::size_t>(id.Number) & (kKeptLookSlots - 1)];
    if (place == 0)
        return nullptr;
    KeptLookEntry& entry = looks_[place - 1];
    return entry.Object && entry.ID == id ? &entry : nullptr;
}

void Document::DropKeptLook(KeptLookEntry& entry)
{
    lookBytes_ -= entry.Size;
    entry.Size = 0;
    entry.Object.reset();
}

COS::ObjectPtr Document::KeptLook(const COS::ObjID& id)
{
    // The file's version of an id never changes (changes live in the swap
    // store), so a kept look stays right for as long as it is kept.
    const KeptLookEntry* entry = FindKeptLook(id);
    return entry ? entry->Object : nullptr;
}

COS::ObjectPtr Document::TakeKeptLook(const COS::ObjID& id, std::uint64_t* size)
{
    KeptLookEntry* entry = FindKeptLook(id);
    if (!entry)
        return nullptr;
    COS::ObjectPtr object = std::move(entry->Object);
    const std::uint64_t estimated = entry->Size;
    DropKeptLook(*entry);
    // The load may move the object's parts out: only when it is the sole
    // holder, as a fresh read would be.
    if (object.use_count() != 1)
        return nullptr;
    if (size)
        *size = estimated;
    return object;
}

void Document::KeepLook(const COS::ObjID& id, const COS::ObjectPtr& object)
{
    if (!object || object->IsStream())
        return;
    const std::uint64_t size = Memory::EstimatedBytes(*object);
    if (size > kKeptLookLargest)
        return;
    if (looks_.empty()) {
        looks_.resize(kKeptLooks);
        lookIndex_.assign(kKeptLookSlots, 0);
    }
    KeptLookEntry* entry = FindKeptLook(id);
    if (!entry) {
        entry = &looks_[lookNext_];
        DropKeptLook(*entry);
        entry->ID = id;
        lookIndex_[static_cast<std::size_t>(id.Number) & (kKeptLookSlots - 1)] =
            static_cast<std::uint32_t>(lookNext_ + 1);
        lookNext_ = (lookNext_ + 1) % kKeptLooks;
    }
    DropKeptLook(*entry);
    entry->Object = object;
    entry->Size = size;
    lookBytes_ += size;
    // Over the byte budget: the oldest go first (never the one just kept,
    // which alone is within it).
    for (std::size_t i = lookNext_; lookBytes_ > kKeptLookBytes; i = (i + 1) % kKeptLooks) {
        if (&looks_[i] != entry)
            DropKeptLook(looks_[i]);
    }
}

Quelm::Errors Document::GetCOSObject(const COS::Object& reference, COS::ObjectPtr& out)
{
    if (!reference.IsReference())
        return Quelm::Errors(MakeErrorData(ERR_WRONG_PARAM), "Zorvane::Folian::ADP::Document::GetCOSObject", 841);
    try {
        ObjRep* rep = Find(reference.ID);
        out = rep && rep->Changed ? CurrentChanged(*rep) : ReadFromFile(reference.ID);
    } catch (const Quelm::Errors& errors) {
        return errors;
    }
    return {};
}

COS::ObjectPtr Document::GetCOSObject(const COS::ObjID& id)
{
    if (!id.IsValid())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::Document::GetCOSObject", 896);
    ObjRep* rep = Find(id);
    return rep && rep->Changed ? CurrentChanged(*rep) : ReadFromFile(id);
}

COS::ObjectPtr Document::GetIndirectObject(const COS::ObjID& id)
{
    return GetCOSObject(id);
}

void Document::AddNewObject(Memory::SwapablePtrBase& handle)
{
    if (handle.GetObjID().Number != 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::Document::AddNewObject", 996);
    const COS::ObjID fresh = file_->CRTGetFreeEntry(true);
    file_->SetModified(true);
    ObjRepPtr record(this, handle, fresh);
    ObjRep* rep = record.GetRep();
    Append(std::move(record));
    if (rep->Object)
        OnLoaded(*rep);
    BackupObject(rep, 0);
}

Document::Format Document::GetFormat() const
{
    if (!file_)
        Raise(ERR_FILE_NOT_OPEN, "Zorvane::Folian::ADP::Document::GetFormat", 1066);
    return Format{file_->GetMinorVersion()};
}

void Document::BackupObject(ObjRep* rep, std::int32_t operation)
{
    if (!rep)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::Document::BackupObject", 1342);
    if (!rep->IsIndirect())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::Document::BackupObject", 1346);
    if (undoSteps_.empty())
        return;

    if (synchronizer_) {
        synchronizer_->DropRedoSnapshots();
    } else {
        file_->RedoSteps().clear();
        redoSteps_.clear();
    }

    UndoStep& step = *undoSteps_.back();
    for (auto it = step.Entries.begin(); it != step.Entries.end(); ++it) {
        if (it->Number != rep->ID.Number || it->Generation != rep->ID.Generation)
            continue;
        if (it->Operation == 2)
            Raise(ERR_MM_INCONSISTENCY, "Zorvane::Folian::ADP::Document::BackupObject", 1377);
        if (operation == 0)
            Raise(ERR_MM_INCONSISTENCY, "Zorvane::Folian::ADP::Document::BackupObject", 1383);
        if (operation == 2) {
            if (it->Operation == 0)
                step.Entries.erase(it);
            else
                it->Operation = 2;
        }
        return;
    }

    step.Entries.push_back(UndoEntry{rep->ID.Number, rep->ID.Generation, operation});
    // The first change of a file version needs no copy: the file keeps it.
    if (operation == 1 && rep->Changed) {
        if (rep->Object)
            step.Store.WriteIndirectObject(rep->ID, *rep->Object->SaveSerialize());
        else
            step.Store.TransferObject(swapStore_, rep->ID);
    }
}

std::uint64_t Document::GetUndoSteps() const
{
    if (undoSteps_.size() != file_->UndoSteps().size())
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::ADP::Document::GetUndoSteps", 1587);
    return undoSteps_.size();
}

void Document::Stamp(ObjRep& rep)
{
    if (!rep.Counted) {
        rep.TimeStamp = ++counter_;
        return;
    }
    // The new stamp is the newest of all: the young end. A record used again
    // since its load leaves probation.
    rep.TimeStamp = ++counter_;
    if (!rep.Reused) {
        Unlink(rep);
        probationBytes_ -= rep.Size;
        rep.Reused = true;
        Link(rep);
    } else if (ListOf(rep).Youngest != &rep) {
        Unlink(rep);
        Link(rep);
    }
}

void Document::Link(ObjRep& rep)
{
    LoadedList& list = ListOf(rep);
    // From the young end: almost always the place is right there.
    ObjRep* older = list.Youngest;
    while (older && Before(rep, *older))
        older = older->Older;
    ObjRep* younger = older ? older->Younger : list.Oldest;
    rep.Older = older;
    rep.Younger = younger;
    (older ? older->Younger : list.Oldest) = &rep;
    (younger ? younger->Older : list.Youngest) = &rep;
    if (rep.Bulky)
        ++loadedCount_;
}

void Document::Unlink(ObjRep& rep)
{
    LoadedList& list = ListOf(rep);
    (rep.Older ? rep.Older->Younger : list.Oldest) = rep.Younger;
    (rep.Younger ? rep.Younger->Older : list.Youngest) = rep.Older;
    rep.Older = rep.Younger = nullptr;
    if (rep.Bulky)
        --loadedCount_;
}

void Document::OnLoaded(ObjRep& rep, std::uint64_t size)
{
    if (rep.Counted || !rep.IsIndirect() || rep.Owner != this || !rep.Object)
        return;
    rep.Bulky = rep.Object->IsBulky();
    // Decoded data held by a class that is not bulky counts as its size.
    const std::uint64_t held = rep.Object->HeldBytes();
    rep.Bytes = rep.Bulky ? held : 0;
    if (!rep.Bulky)
        size += held;
    rep.Size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));
    Link(rep);
    rep.Counted = true;
    loadedBytes_ += rep.Bytes;
    objectBytes_ += rep.Size;
    if (!rep.Reused)
        probationBytes_ += rep.Size;
}

void Document::OnUnloaded(ObjRep& rep)
{
    if (!rep.Counted)
        return;
    Unlink(rep);
    rep.Counted = false;
    loadedBytes_ -= rep.Bytes;
    objectBytes_ -= rep.Size;
    if (!rep.Reused)
        probationBytes_ -= rep.Size;
    rep.Bytes = 0;
    rep.Size = 0;
}

} // namespace Zorvane::Folian::ADP
