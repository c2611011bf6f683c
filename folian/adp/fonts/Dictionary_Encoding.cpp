/*
 * Reads an encoding dictionary into three handles and writes the set ones into a fresh dictionary,
 * so keys it does not know are dropped.
 */
#include "folian/adp/fonts/Dictionary_Encoding.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_Encoding::Dictionary_Encoding(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& entries = object->Entries;
    Type = SwapablePtr<Name>(document, entries.Get("Type"), false);
    BaseEncoding = SwapablePtr<Name>(document, entries.Get("BaseEncoding"), false);
    // A direct value that is not an array leaves the handle unset; a reference is kept, and its
    // target is checked only when the handle is followed.
    Differences = SwapablePtr<Array_Font_Encoding_Differences>(document, entries.Get("Differences"));
}

COS::ObjectPtr Dictionary_Encoding::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    // An unset handle adds no key, so an absent entry stays absent.
    SetObject(result, "Type", Type);
    SetObject(result, "BaseEncoding", BaseEncoding);
    SetObject(result, "Differences", Differences);
    return result;
}

bool Dictionary_Encoding::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
