/*
 * Turns a COS dictionary into the members of the interactive form and back again. The constructor
 * reads whichever known keys are present, so an absent key leaves its member at its default.
 * SaveSerialize starts from the base class's result and sets the entries from those members,
 * leaving out flags that hold their default.
 */
#include "folian/adp/structure/Dictionary_InteractiveForm.h"

#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_InteractiveForm::Dictionary_InteractiveForm(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    if (const COS::ObjectPtr v = e.Get("Fields"))
        Fields.Fill(document, v);
    if (const COS::ObjectPtr v = e.Get("NeedAppearances"))
        GetBoolean(document, v, NeedAppearances, false);
    if (const COS::ObjectPtr v = e.Get("SigFlags"))
        GetIntegerT(document, v, SigFlags, false);
    if (const COS::ObjectPtr v = e.Get("CO"))
        CO = SwapablePtr<FieldArray>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("DR"))
        DR = SwapablePtr<Dictionary_Resource>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("DA"))
        DA = SwapablePtr<String>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Q"))
        Q = SwapablePtr<Integer>(document, v, false);
    // XFA may be one stream or an array of packets, so both handles are built from the same value
    // and the one of the wrong kind stays unset.
    if (const COS::ObjectPtr v = e.Get("XFA")) {
        XFAStream = SwapablePtr<Stream>(document, v, true);
        // A reference is taken only when it resolves to an array.
        XFAArray = SwapablePtr<XFAPackets>(document, v, true);
    }
}

Dictionary_InteractiveForm::~Dictionary_InteractiveForm() = default;

COS::ObjectPtr Dictionary_InteractiveForm::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    // Set even when empty, so an empty form is written as << /Fields [] >>.
    result->Entries.Set("Fields", Fields.SaveSerialize());
    if (NeedAppearances)
        result->Entries.Set("NeedAppearances", MakeBoolean(true));
    if (SigFlags != 0)
        result->Entries.Set("SigFlags", MakeInteger(SigFlags));
    SetObject(result, "CO", CO);
    SetObject(result, "DR", DR);
    SetObject(result, "DA", DA);
    SetObject(result, "Q", Q);
    // Both calls use one key; an unset handle leaves the entry alone.
    SetObject(result, "XFA", XFAStream);
    SetObject(result, "XFA", XFAArray);
    return result;
}

bool Dictionary_InteractiveForm::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
