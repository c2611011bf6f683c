#include "folian/adp/core/Memory.h"

#include <utility>

#include "folian/adp/core/Document.h"
#include "folian/cos/Module.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP::Memory {

namespace {

// The object a load from the file is building its typed object from, per
// thread as documents are.
thread_local COS::Object* gFresh = nullptr;

class FreshLoad {
public:
    explicit FreshLoad(COS::Object* object) : saved_(gFresh) { gFresh = object; }
    ~FreshLoad() { gFresh = saved_; }
    FreshLoad(const FreshLoad&) = delete;
    FreshLoad& operator=(const FreshLoad&) = delete;

private:
    COS::Object* saved_;
};

} // namespace

Swapable::~Swapable() = default;

std::string TakeData(const COS::ObjectPtr& object)
{
    if (object && object.get() == gFresh) {
        gFresh = nullptr;
        return std::move(object->Text);
    }
    return object->Text;
}

std::uint64_t EstimatedBytes(const COS::Object& object)
{
    // Each object sits in a shared block of its own; texts beyond the short
    // form and the containers' storage come on top.
    constexpr std::size_t kShortText = 15;
    std::uint64_t bytes = sizeof(COS::Object) + 2 * sizeof(void*);
    if (!object.IsStream() && object.Text.size() > kShortText)
        bytes += object.Text.size() + 1;
    bytes += object.Elements.Size() * sizeof(COS::ObjectPtr);
    for (const COS::ObjectPtr& element : object.Elements) {
        if (element)
            bytes += EstimatedBytes(*element);
    }
    bytes += object.Entries.Capacity() * sizeof(COS::Dictionary::Entry);
    for (const COS::Dictionary::Entry& entry : object.Entries) {
        if (entry.Key.size() > kShortText)
            bytes += entry.Key.size() + 1;
        if (entry.Value)
            bytes += EstimatedBytes(*entry.Value);
    }
    return bytes;
}

// RefPtr

RefPtr::RefPtr(const RefPtr& other) noexcept : rep_(other.rep_)
{
    if (rep_)
        ++rep_->RefCount;
}

RefPtr& RefPtr::operator=(const RefPtr& other)
{
    Assign(other.rep_);
    return *this;
}

RefPtr& RefPtr::operator=(RefPtr&& other)
{
    if (this != &other && rep_ != other.rep_) {
        ReleaseRef();
        rep_ = other.rep_;
        other.rep_ = nullptr;
    }
    return *this;
}

RefPtr::~RefPtr()
{
    try {
        ReleaseRef();
    } catch (const Quelm::Errors& errors) {
        COS::ReportWarning(errors);
    }
}

RefPtr::RefPtr(Document* document, const COS::ObjID& id)
{
    if (!document || !id.IsValid())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::Memory::RefPtr::RefPtr", 40);
    rep_ = new ObjRep;
    rep_->ID = id;
    rep_->Owner = document;
    document->Stamp(*rep_);
}

void RefPtr::Assign(ObjRep* rep)
{
    if (rep == rep_)
        return;
    if (rep)
        ++rep->RefCount;
    ReleaseRef();
    rep_ = rep;
}

void RefPtr::Reset(Swapable* object)
{
    ReleaseRef();
    if (object) {
        rep_ = new ObjRep;
        rep_->Object = object;
    }
}

void RefPtr::ReleaseRef()
{
    if (!rep_)
        return;
    if (rep_->RefCount == 0)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::ADP::Memory::RefPtr::ReleaseRef", 89);
    ObjRep* rep = rep_;
    rep_ = nullptr;
    if (--rep->RefCount != 0)
        return;
    if (rep->Owner)
        rep->Owner->OnUnloaded(*rep);
    delete rep->Object;
    delete rep;
}

void RefPtr::IncTimeStamp() const
{
    if (!rep_ || !rep_->IsIndirect())
        return;
    if (!rep_->Owner)
        Raise(ERR_MM_INCONSISTENCY, "Zorvane::Folian::ADP::Memory::RefPtr::IncTimeStamp", 113);
    rep_->Owner->Stamp(*rep_);
}

// ObjRepPtr

ObjRepPtr::ObjRepPtr(Document* document, const SwapablePtrBase& handle, const COS::ObjID& id)
{
    if (!document || !handle.GetRep() || !id.IsValid())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::Memory::ObjRepPtr::ObjRepPtr", 26);
    Assign(handle.GetRep());
    rep_->Changed = true;
    rep_->Owner = document;
    rep_->ID = id;
}

// SwapablePtrBase

SwapablePtrBase::SwapablePtrBase(Swapable* object)
{
    Reset(object);
}

COS::ObjID SwapablePtrBase::GetObjID() const
{
    if (!rep_)
        Raise(ERR_MM_GENERAL_FAILURE, "Zorvane::Folian::ADP::Memory::SwapablePtrBase::GetObjID", 25);
    return rep_->ID;
}

bool SwapablePtrBase::IsIndirect() const
{
    if (!rep_)
        Raise(ERR_MM_GENERAL_FAILURE, "Zorvane::Folian::ADP::Memory::SwapablePtrBase::IsIndirect", 36);
    return rep_->IsIndirect();
}

void SwapablePtrBase::LoadObject(Loader loader)
{
    // The load may evict the typed object that holds this handle, and the
    // handle with it: after it only the record is used, which the document
    // keeps for as long as it lives.
    ObjRep* rep = rep_;
    if (!rep)
        Raise(ERR_MM_INCONSISTENCY, "Zorvane::Folian::ADP::Memory::SwapablePtrBase::LoadObject", 58);
    // A record whose document has gone cannot be read any more: as direct.
    if (!rep->IsIndirect() || !rep->Owner)
        Raise(ERR_MM_INCONSISTENCY, "Zorvane::Folian::ADP::Memory::SwapablePtrBase::LoadObject", 62);
    if (rep->Object)
        Raise(ERR_MM_INCONSISTENCY, "Zorvane::Folian::ADP::Memory::SwapablePtrBase::LoadObject", 66);
    Document* owner = rep->Owner;
    const COS::ObjID id = rep->ID;
    const bool fromStore = rep->Changed;
    // The load may swap other objects out, never this one: it is not loaded.
    std::uint64_t size = 0;
    COS::ObjectPtr object = owner->LoadCOSObject(id, fromStore, &size);
    if (size == 0)
        size = EstimatedBytes(*object);
    Swapable* typed = nullptr;
    try {
        // What the file gave can be moved into the typed object; the swap
        // store's copy must stay whole until the load succeeds.
        FreshLoad fresh(fromStore ? nullptr : object.get());
        typed = loader(owner, object);
    } catch (...) {
        // The store gave up its copy: keep the current version.
        if (fromStore)
            owner->Restore(id, *object);
        throw;
    }
    rep->Object = typed;
    owner->OnLoaded(*rep, size);
}

void SwapablePtrBase::OnSetNew()
{
    if (!rep_)
        Raise(ERR_MM_INCONSISTENCY, "Zorvane::Folian::ADP::Memory::SwapablePtrBase::OnSetNew", 86);
    if (!rep_->IsIndirect())
        Raise(ERR_MM_INCONSISTENCY, "Zorvane::Folian::ADP::Memory::SwapablePtrBase::OnSetNew", 90);
    if (!rep_->Owner)
        Raise(ERR_MM_INCONSISTENCY, "Zorvane::Folian::ADP::Memory::SwapablePtrBase::OnSetNew", 94);
    rep_->Owner->BackupObject(rep_, 1);
}

void SwapablePtrBase::Make(Document* document, const COS::ObjectPtr& value, bool check, Acceptor accepts,
                           Loader make)
{
    ReleaseRef();
    if (!value)
        return;
    if (value->IsReference()) {
        if (!document)
            return;
        if (check) {
            COS::ObjectPtr target;
            if (document->PeekForLoad(*value, target).HasErrors() || !target || !accepts(document, *target))
                return;
        }
        Assign(document->GetObjectPtr(value).GetRep());
        return;
    }
    if (accepts(document, *value))
        Reset(make(document, value));
}

void SwapablePtrBase::MarkModified(Loader loader)
{
    if (!rep_ || !rep_->IsIndirect())
        return;
    OnSetNew();
    if (rep_->Changed)
        return;
    // The object is in memory before the flag says the file no longer holds
    // its current version; the bookkeeping above saw the flag still clear.
    IncTimeStamp();
    // The load may free this handle (see LoadObject).
    ObjRep* rep = rep_;
    if (!rep->Object)
        LoadObject(loader);
    rep->Changed = true;
}

Swapable* SwapablePtrBase::Access(Loader loader, const char* function, int line) const
{
    ObjRep* rep = rep_;
    if (!rep)
        Raise(ERR_MM_GENERAL_FAILURE, function, line);
    IncTimeStamp();
    // The load may free this handle (see LoadObject).
    if (!rep->Object && loader)
        const_cast<SwapablePtrBase*>(this)->LoadObject(loader);
    return rep->Object;
}

void SwapablePtrBase::BadCast() const
{
    const_cast<SwapablePtrBase*>(this)->ReleaseRef();
    throw std::bad_cast();
}

// AutoLockPtr

AutoLockPtr::AutoLockPtr(const RefPtr& handle) : RefPtr(handle)
{
    if (!rep_)
        return;
    // Direct objects are never swapped.
    if (!rep_->IsIndirect()) {
        ReleaseRef();
        return;
    }
    if (rep_->LockCount == 65535) {
        ReleaseRef();
        Raise(ERR_NOT_ENOUGH_RESOURCES, "Zorvane::Folian::ADP::Memory::AutoLockPtr::AutoLockPtr", 27);
    }
    ++rep_->LockCount;
}

AutoLockPtr::~AutoLockPtr()
{
    if (!rep_)
        return;
    if (rep_->LockCount == 0)
        COS::ReportWarning(Quelm::Errors(MakeErrorData(ERR_INCONSISTENCY),
                                         "Zorvane::Folian::ADP::Memory::AutoLockPtr::~AutoLockPtr", 45));
    else
        --rep_->LockCount;
}

} // namespace Zorvane::Folian::ADP::Memory
