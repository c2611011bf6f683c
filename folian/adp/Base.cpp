/*
 * Base constructors and save methods for the typed wrappers around raw PDF objects. Construction
 * checks from the base up: CommonProperties refuses a null object, and the dictionary, array and
 * stream bases then check its kind. Saving goes the other way and builds a new raw object, to
 * which derived classes add their entries.
 */
#include "folian/adp/Base.h"

#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

CommonProperties::CommonProperties(std::int32_t kind_, Document*, const COS::ObjectPtr& object) : kind(kind_)
{
    // The derived constructors use object without a test of their own, which works because this
    // check has run before their bodies begin.
    if (!object)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::CommonProperties::CommonProperties", 22);
}

DictionaryBase::DictionaryBase(Document* document, const COS::ObjectPtr& object)
    : CommonProperties(1, document, object)
{
    if (!object->IsDictionary())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::DictionaryBase::DictionaryBase", 31);
}

COS::ObjectPtr DictionaryBase::SaveSerialize() const
{
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    // When types holds several names, only the first is written; when it is empty, the result has
    // no "Type".
    if (!types.empty())
        result->Entries.Set("Type", COS::MakeNameObject(std::string(types.front().begin(), types.front().end())));
    return result;
}

ArrayBase::ArrayBase(Document* document, const COS::ObjectPtr& object) : CommonProperties(1, document, object)
{
    if (!object->IsArray())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::ArrayBase::ArrayBase", 22);
}

StreamBase::StreamBase(Document* document, const COS::ObjectPtr& object) : CommonProperties(2, document, object)
{
    if (!object->IsStream())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::StreamBase::StreamBase", 22);
    data = object->Text;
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

Stub::Stub(Document* document, const COS::ObjectPtr& source) : CommonProperties(2, document, source)
{
    // The stub gets an object of its own, so replacing a value directly in the source does not
    // change it.
    object = std::make_shared<COS::Object>(*source);
}

Stub::Stub(Document* document, const COS::ObjectPtr& fresh, Adopt) : CommonProperties(2, document, fresh)
{
    // The Adopt tag selects this constructor, which shares the caller's object instead of copying
    // it. A later change to fresh is therefore seen by the stub.
    object = fresh;
}

Stub* Stub::LoadFresh(Document* document, const COS::ObjectPtr& fresh)
{
    // The caller receives a plain pointer from new and has to take ownership.
    return new Stub(document, fresh, Adopt{});
}

COS::ObjectPtr Stub::SaveSerialize() const
{
    if (!object)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::ADP::Stub::SaveSerialize", 37);
    // A copy is returned, so entries set on the result do not reach the stub's object.
    return std::make_shared<COS::Object>(*object);
}

bool Stub::Accepts(Document*, const COS::Object& object)
{
    return object.IsString();
}

} // namespace Zorvane::Folian::ADP
