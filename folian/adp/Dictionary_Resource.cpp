/*
 * Reads a resource dictionary by handing its entries to kept_, and saves it by letting
 * DictionaryBase begin a new dictionary object and writing the kept entries into that.
 */
#include "folian/adp/Dictionary_Resource.h"

#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_Resource::Dictionary_Resource(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept_.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Resource::Dictionary_Resource", 24);
}

COS::ObjectPtr Dictionary_Resource::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    kept_.WriteInto(*result);
    return result;
}

bool Dictionary_Resource::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
