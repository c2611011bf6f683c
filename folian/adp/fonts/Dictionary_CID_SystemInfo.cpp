/*
 * Turns a dictionary's Registry, Ordering and Supplement entries into plain members and writes
 * them back, insisting that all three keys are present when reading.
 */
#include "folian/adp/fonts/Dictionary_CID_SystemInfo.h"

#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_CID_SystemInfo::Dictionary_CID_SystemInfo(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    constexpr const char* function = "Zorvane::Folian::ADP::Dictionary_CID_SystemInfo::Dictionary_CID_SystemInfo";
    // The keys are checked one at a time in a fixed order, so a dictionary lacking several reports
    // the first: without Registry and Supplement, the error carries 60, not 68.
    const COS::ObjectPtr registry = object->Entries.Get("Registry");
    if (!registry)
        Raise(ERR_PDF_STRUCTURE, function, 60);
    GetString(document, registry, Registry);
    const COS::ObjectPtr ordering = object->Entries.Get("Ordering");
    if (!ordering)
        Raise(ERR_PDF_STRUCTURE, function, 64);
    GetString(document, ordering, Ordering);
    const COS::ObjectPtr supplement = object->Entries.Get("Supplement");
    if (!supplement)
        Raise(ERR_PDF_STRUCTURE, function, 68);
    GetIntegerT(document, supplement, Supplement, true);
}

COS::ObjectPtr Dictionary_CID_SystemInfo::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    // No key is conditional here, because the constructor refuses a dictionary that lacks one of
    // them.
    result->Entries.Set("Registry", MakeString(Registry));
    result->Entries.Set("Ordering", MakeString(Ordering));
    result->Entries.Set("Supplement", MakeInteger(Supplement));
    return result;
}

bool Dictionary_CID_SystemInfo::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
