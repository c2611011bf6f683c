/*
 * Implements the common base classes of typed objects built from COS objects. The constructors run
 * from the base outward: null is refused first, then the wrong kind, then a dictionary's wrong
 * type name, and the SaveSerialize methods build a new COS object from what was kept. TypeNames
 * shares equal name lists through one process-wide set, and the nesting checks hold recursion to
 * the configured limit for direct objects.
 */
#include "folian/adp/core/Base.h"

#include <mutex>
#include <set>

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {

TypeNames& TypeNames::operator=(std::vector<COS::NameString> names)
{
    // A handful of lists for the whole process, never freed; documents on
    // several threads build objects at once.
    static std::mutex lock;
    static std::set<std::vector<COS::NameString>> lists;
    // An empty list is stored as null and needs no lock; reading it back gives the shared empty
    // vector.
    if (names.empty()) {
        names_ = nullptr;
        return *this;
    }
    std::lock_guard<std::mutex> guard(lock);
    // A set does not move its elements and nothing erases from this one, so the pointer stays
    // valid after the lock is released. Inserting a list that is already there returns the
    // existing one, so equal lists share an address.
    names_ = &*lists.insert(std::move(names)).first;
    return *this;
}

TypeNames::operator const std::vector<COS::NameString>&() const
{
    static const std::vector<COS::NameString> none;
    return names_ ? *names_ : none;
}

CommonProperties::CommonProperties(Kind kind_, Document*, const COS::ObjectPtr& object) : kind(kind_)
{
    // Runs before the bodies of the derived constructors, which dereference the object without a
    // null test of their own.
    if (!object)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::CommonProperties::CommonProperties", 22);
}

DictionaryBase::DictionaryBase(Document* document, const COS::ObjectPtr& object)
    : CommonProperties(Kind::Container, document, object)
{
    if (!object->IsDictionary())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::DictionaryBase::DictionaryBase", 31);
}

DictionaryBase::DictionaryBase(Document* document, const COS::ObjectPtr& object, std::vector<COS::NameString> types_)
    : CommonProperties(Kind::Container, document, object), types(std::move(types_))
{
    if (!object->IsDictionary())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::DictionaryBase::DictionaryBase", 42);
    if (!types.empty())
        CheckDictionaryTypes(document, object, static_cast<const std::vector<COS::NameString>&>(types), true);
}

COS::ObjectPtr DictionaryBase::SaveSerialize() const
{
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    // Only the first name is written, even if the list holds several.
    if (!types.empty())
        result->Entries.Set("Type", COS::MakeNameObject(std::string(types.front().begin(), types.front().end())));
    return result;
}

ArrayBase::ArrayBase(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Container, document, object)
{
    if (!object->IsArray())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::ArrayBase::ArrayBase", 22);
}

StreamBase::StreamBase(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Bulky, document, object)
{
    if (!object->IsStream())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::StreamBase::StreamBase", 22);
    data = Memory::TakeData(object);
}

COS::ObjectPtr StreamBase::SaveSerialize() const
{
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Stream);
    result->Text = data;
    return result;
}

bool Stream::Accepts(Document*, const COS::Object& object)
{
    return object.IsStream();
}

Stub::Stub(Document* document, const COS::ObjectPtr& source) : CommonProperties(Kind::Bulky, document, source)
{
    // Checked before the copy, so an object nested too deeply raises without being copied.
    Detail::CheckNesting(*source, "Zorvane::Folian::ADP::Stub::Stub", 27);
    object = std::make_shared<COS::Object>(*source);
}

Stub::Stub(Document* document, const COS::ObjectPtr& fresh, Adopt) : CommonProperties(Kind::Bulky, document, fresh)
{
    // Keeps the handle itself, with no copy and no nesting check, so later changes through the
    // caller's handle show up here.
    object = fresh;
}

Stub* Stub::LoadFresh(Document* document, const COS::ObjectPtr& fresh)
{
    return new Stub(document, fresh, Adopt{});
}

COS::ObjectPtr Stub::SaveSerialize() const
{
    if (!object)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::ADP::Stub::SaveSerialize", 37);
    return std::make_shared<COS::Object>(*object);
}

bool Stub::Accepts(Document*, const COS::Object& object)
{
    return object.IsString();
}

namespace Detail {

namespace {

thread_local std::uint32_t gNesting = 0;

void CheckLevels(const COS::Object& object, std::uint32_t depth, const char* function, int line)
{
    if (!object.IsArray() && !object.IsDictionary() && !object.IsStream())
        return;
    // A stream's dictionary is one level, as the reader counts it.
    if (depth >= Quelm::GetLimits().directObjectNesting)
        Raise(ERR_PDF_SYNTAX, function, line);
    // With a limit of 2 and a start at depth 0, an array in an array passes, and a third level
    // raises at depth 2. Plain values return above without a depth test, so they may sit inside
    // the deepest allowed level.
    for (const COS::ObjectPtr& element : object.Elements) {
        if (element)
            CheckLevels(*element, depth + 1, function, line);
    }
    for (const COS::Dictionary::Entry& entry : object.Entries) {
        if (entry.Value)
            CheckLevels(*entry.Value, depth + 1, function, line);
    }
}

} // namespace

NestingGuard::NestingGuard(const char* function, int line)
{
    if (gNesting >= Quelm::GetLimits().directObjectNesting)
        Raise(ERR_PDF_SYNTAX, function, line);
    // Counts only after the test: if the constructor raises, the destructor does not run, and a
    // count made earlier would never be taken back.
    ++gNesting;
}

NestingGuard::~NestingGuard()
{
    --gNesting;
}

void CheckNesting(const COS::Object& object, const char* function, int line, std::uint32_t depth)
{
    CheckLevels(object, depth, function, line);
}

} // namespace Detail

std::uint64_t Stub::HeldBytes() const
{
    // Only a held stream counts; another kind of object, or none, reports 0.
    return object && object->IsStream() ? object->Text.size() : 0;
}

} // namespace Zorvane::Folian::ADP
