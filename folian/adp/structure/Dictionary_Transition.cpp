/*
 * Reads a transition dictionary into one handle for each entry, except "Di", which has two because
 * it may be a number or a name. Absent keys leave their handles at the default, and no default
 * values are filled in here. SaveSerialize sets the handles under the same keys on the base class
 * result.
 */
#include "folian/adp/structure/Dictionary_Transition.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_Transition::Dictionary_Transition(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    // The type name is kept like the other entries and is not compared with an expected value
    // here.
    if (const COS::ObjectPtr v = e.Get("Type"))
        Type = SwapablePtr<Name>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("S"))
        S = SwapablePtr<Name>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("D"))
        D = SwapablePtr<Number>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Dm"))
        Dm = SwapablePtr<Name>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("M"))
        M = SwapablePtr<Name>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Di")) {
        // The value goes to both handles without a test of its kind, again with true as the last
        // argument, unlike the entries that have a single kind.
        DiNumber = SwapablePtr<Number>(document, v, true);
        DiName = SwapablePtr<Name>(document, v, true);
    }
    if (const COS::ObjectPtr v = e.Get("SS"))
        SS = SwapablePtr<Number>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("B"))
        B = SwapablePtr<Boolean>(document, v, false);
}

COS::ObjectPtr Dictionary_Transition::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "Type", Type);
    SetObject(result, "S", S);
    SetObject(result, "D", D);
    SetObject(result, "Dm", Dm);
    SetObject(result, "M", M);
    // The two handles share one key, so a change to how either is read or written must keep the
    // pair in step.
    SetObject(result, "Di", DiNumber);
    SetObject(result, "Di", DiName);
    SetObject(result, "SS", SS);
    SetObject(result, "B", B);
    return result;
}

bool Dictionary_Transition::Accepts(Document*, const COS::Object& object)
{
    // Only the object kind decides; the entries are not looked at.
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
