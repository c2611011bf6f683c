#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "folian/ErrorCodes.h"
#include "folian/adp/core/TypeName.h"
#include "folian/cos/ObjID.h"

namespace Zorvane::Folian::COS {
class Object;
using ObjectPtr = std::shared_ptr<Object>;
} // namespace Zorvane::Folian::COS

namespace Zorvane::Folian::ADP {

class Document;

namespace Memory {

// The root of everything a handle can point to and the typed document can
// drop and rebuild.
class Swapable {
public:
    virtual ~Swapable();
    // A new low-level object for the current state; the typed object stays
    // as it is.
    virtual COS::ObjectPtr SaveSerialize() const = 0;
    // The decoded data the object holds, for the document's byte budget.
    virtual std::uint64_t HeldBytes() const { return 0; }
    // Counted against the document's stream budgets, besides its size.
    virtual bool IsBulky() const { return false; }

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Memory::Swapable"; }
};

// The record shared by every handle to one object. Plain integers: a
// document and its handles are used by one thread at a time.
struct ObjRep {
    std::uint32_t RefCount = 1;
    std::uint16_t LockCount = 0;
    // The current version is not the file's: it lives in memory, or in the
    // document's swap store while the object is not loaded.
    bool Changed = false;
    // In one of the owner's lists of loaded records (see Document).
    bool Counted = false;
    Swapable* Object = nullptr;
    std::uint64_t TimeStamp = 0;
    COS::ObjID ID;
    // Not owned; null for a direct object, and cleared when the document
    // goes, so that a handle outliving it fails instead of touching it.
    Document* Owner = nullptr;
    // Place in the owner's record list, which breaks ties between equal
    // stamps; and the decoded bytes the object held when it was counted.
    std::uint64_t Position = 0;
    std::uint64_t Bytes = 0;
    // The estimated size of the built object apart from its decoded data,
    // when it was counted; and which of the owner's lists holds it: bulky or
    // not, and whether it was used again after a load (it stays so when
    // evicted, so that its next load is trusted at once).
    std::uint32_t Size = 0;
    bool Bulky = false;
    bool Reused = false;
    // Neighbours in the owner's list of counted records, ordered by (stamp,
    // position).
    ObjRep* Older = nullptr;
    ObjRep* Younger = nullptr;

    bool IsIndirect() const { return ID.IsValid(); }
};

// The pointer to a record; the base of every handle.
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(const RefPtr& other) noexcept;
    RefPtr(RefPtr&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
    RefPtr& operator=(const RefPtr& other);
    RefPtr& operator=(RefPtr&& other);
    // Not virtual: a handle is one pointer wide, and no handle is deleted
    // through its base.
    ~RefPtr();

    // Shares the record (a null one leaves the handle empty).
    void Assign(ObjRep* rep);
    // Releases the record, then wraps a non-null object in a new direct
    // record.
    void Reset(Swapable* object);
    // Drops this handle's reference; the object and the record go with the
    // last one.
    void ReleaseRef();
    // Stamps an indirect record with its document's next access count.
    void IncTimeStamp() const;

    bool IsSet() const { return rep_ != nullptr; }
    explicit operator bool() const { return rep_ != nullptr; }
    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.rep_ == b.rep_; }

    ObjRep* GetRep() const { return rep_; }

protected:
    // A new indirect record of the document, stamped.
    RefPtr(Document* document, const COS::ObjID& id);

    ObjRep* rep_ = nullptr;
};

class SwapablePtrBase;

// The typed document's own entries of its record list.
class ObjRepPtr : public RefPtr {
public:
    ObjRepPtr() = default;
    ObjRepPtr(Document* document, const COS::ObjID& id) : RefPtr(document, id) {}
    // Shares the handle's record and turns it into the indirect object `id`
    // of the document, changed; every handle of the record follows.
    ObjRepPtr(Document* document, const SwapablePtrBase& handle, const COS::ObjID& id);
};

// Builds a typed object from its low-level form; the loader of one class.
using Loader = Swapable* (*)(Document* document, const COS::ObjectPtr& object);
// A class's acceptance test on a low-level object (direct, or a reference's
// target).
using Acceptor = bool (*)(Document* document, const COS::Object& object);

class SwapablePtrBase : public RefPtr {
public:
    SwapablePtrBase() = default;
    // A new direct record holding the object; null gives an empty handle.
    explicit SwapablePtrBase(Swapable* object);

    COS::ObjID GetObjID() const;
    bool IsIndirect() const;
    // Builds the typed object of a not-loaded indirect record.
    void LoadObject(Loader loader);
    // Records the object as modified in the undo bookkeeping.
    void OnSetNew();

protected:
    // The factory shared by every class: a reference shares the document's
    // record (its target tested first when `check` is set), a direct value
    // that the class accepts gets a record of its own.
    void Make(Document* document, const COS::ObjectPtr& value, bool check, Acceptor accepts, Loader make);
    void MarkModified(Loader loader);
    // The typed object, loaded on demand (null only for an empty handle,
    // which raises "Folian::ERR_MM_GENERAL_FAILURE" from `function`).
    Swapable* Access(Loader loader, const char* function, int line) const;
    [[noreturn]] void BadCast() const;
};

// The typed handle of one class T. T gives:
//   static const char* TypeName();                      // for error frames
//   static bool Accepts(Document*, const COS::Object&); // the factory's test
// and a constructor from (Document*, const COS::ObjectPtr&), or from the
// object alone.
template <class T>
class SwapablePtr : public SwapablePtrBase {
public:
    using element_type = T;

    SwapablePtr() = default;
    SwapablePtr(const SwapablePtr&) = default;
    SwapablePtr(SwapablePtr&&) noexcept = default;
    SwapablePtr& operator=(const SwapablePtr&) = default;
    SwapablePtr& operator=(SwapablePtr&&) = default;
    explicit SwapablePtr(T* object) : SwapablePtrBase(object) {}

    // The factory: see SwapablePtrBase::Make. The factories are templates
    // so that their constraints are checked where they are called, with T
    // complete: clang checks those of a class template's plain members
    // when the class is first named, often inside T's own definition.
    template <class U = T>
        requires(!std::is_same_v<U, Swapable> && !requires { U::kUncheckedFactory; } &&
                 !requires { U::kCheckedFactory; })
    SwapablePtr(Document* document, const COS::ObjectPtr& value, bool check)
    {
        Make(document, value, check, &U::Accepts, &Load);
    }
    // Classes whose factory always tests a reference's target take no
    // check either; nor do objects nobody models, without the test: a
    // reference always shares the record, and the class's test decides on
    // direct values.
    template <class U = T>
        requires(requires { U::kCheckedFactory; } || requires { U::kUncheckedFactory; })
    SwapablePtr(Document* document, const COS::ObjectPtr& value)
    {
        Make(document, value, requires { U::kCheckedFactory; }, &U::Accepts, &Load);
    }

    // A reference whose target the caller has read and tested with T's own
    // test: the shared record, without reading the target again.
    struct TestedReference {};
    template <class U = T>
        requires(!std::is_same_v<U, Swapable>)
    SwapablePtr(Document* document, const COS::ObjectPtr& reference, TestedReference)
    {
        Make(document, reference, false, &U::Accepts, &Load);
    }

    T* operator->() { return Get(108); }
    const T* operator->() const { return Get(134); }

    // Marks an indirect object changed, loading it first.
    void SetModified()
        requires(!std::is_same_v<T, Swapable>)
    {
        MarkModified(&Load);
    }
    void New()
        requires(!std::is_same_v<T, Swapable>)
    {
        RefPtr::Reset(new T());
    }
    void Reset(T* object) { RefPtr::Reset(object); }

    // The object comes from a load: read for it alone, held by nobody else.
    static Swapable* Load(Document* document, const COS::ObjectPtr& object)
        requires(!std::is_same_v<T, Swapable>)
    {
        if constexpr (requires { T::LoadFresh(document, object); })
            return T::LoadFresh(document, object);
        else if constexpr (std::is_constructible_v<T, Document*, const COS::ObjectPtr&>)
            return new T(document, object);
        else
            return new T(object);
    }

    static const char* TypeName()
    {
        static const std::string name =
            Detail::InstanceName("class Zorvane::Folian::ADP::Memory::SwapablePtr", {T::TypeName()});
        return name.c_str();
    }

private:
    T* Get(int line) const
    {
        static const std::string function =
            Detail::MemberName("Zorvane::Folian::ADP::Memory::SwapablePtr", {T::TypeName()}, "operator ->");
        if constexpr (std::is_same_v<T, Swapable>) {
            return Access(nullptr, function.c_str(), 307);
        } else {
            const bool loaded = rep_ && rep_->Object;
            Swapable* object = Access(&Load, function.c_str(), line);
            if (!loaded)
                return static_cast<T*>(object);
            if (T* typed = dynamic_cast<T*>(object))
                return typed;
            BadCast();
        }
    }
};

// Keeps an indirect object loaded for its lifetime (raw pointers from
// operator-> stay valid while further objects load); nothing for direct
// objects.
class AutoLockPtr : public RefPtr {
public:
    explicit AutoLockPtr(const RefPtr& handle);
    ~AutoLockPtr();
    AutoLockPtr(const AutoLockPtr&) = delete;
    AutoLockPtr& operator=(const AutoLockPtr&) = delete;
};

static_assert(sizeof(SwapablePtr<Swapable>) == sizeof(void*));

// The bytes of a low-level stream for the typed object built from it: moved
// out when the object is the one a load from the file has just read (held
// by nobody else), copied otherwise.
std::string TakeData(const COS::ObjectPtr& object);

// The estimated heap bytes of a low-level object's tree, a stream's data
// left out: what the typed document counts for a built object beside the
// decoded data it holds.
std::uint64_t EstimatedBytes(const COS::Object& object);

} // namespace Memory

using Memory::SwapablePtr;

} // namespace Zorvane::Folian::ADP
