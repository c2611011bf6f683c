/*
 * Reads a soft mask dictionary and writes it back, keeping a "G" that could not be turned into a
 * form. The constructor maps the subtype name to 0 or 1, then tries "G" as a form and stores the
 * raw entry in kept_ if that yields nothing. SaveSerialize writes "G" from whichever of the two
 * holds it, so the required key is not lost on a round trip.
 */
#include "folian/adp/graphics/Dictionary_SoftMask.h"

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_SoftMask::Dictionary_SoftMask(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    CheckDictionaryNameValue(document, object, "Type", "Mask", true, true);
    const COS::ObjectPtr s = object->Entries.Get("S");
    if (!s)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Dictionary_SoftMask::Dictionary_SoftMask", 22);
    std::string subtype;
    GetName(document, s, subtype, true);
    if (subtype == "Alpha")
        S = 0;
    else if (subtype == "Luminosity")
        S = 1;
    else
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Dictionary_SoftMask::Dictionary_SoftMask", 31);
    const COS::ObjectPtr g = object->Entries.Get("G");
    // Only a missing "G" is an error; one that is present but makes no form is kept below instead.
    if (!g)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Dictionary_SoftMask::Dictionary_SoftMask", 35);
    G = SwapablePtr<Stream_XObject_Form>(document, g, false);
    if (!G)
        kept_.KeepKeys(*object, {"G"}, "Zorvane::Folian::ADP::Dictionary_SoftMask::Dictionary_SoftMask", 39);
    BC = SwapablePtr<Array<SwapablePtr<Number>>>(document, object->Entries.Get("BC"), false);
    // One entry is offered to two members, as a function and as a name, since "TR" can take either
    // form.
    const COS::ObjectPtr tr = object->Entries.Get("TR");
    TRFunction = SwapablePtr<Function>(document, tr, true);
    TRName = SwapablePtr<Name>(document, tr, true);
}

COS::ObjectPtr Dictionary_SoftMask::SaveSerialize() const
{
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    result->Entries.Set("Type", MakeName(std::string("Mask")));
    // Any S other than 1 is written as "Alpha", including the default 0.
    result->Entries.Set("S", MakeName(std::string(S == 1 ? "Luminosity" : "Alpha")));
    if (G)
        SetObject(result, "G", G);
    else
        Detail::KeptEntries::WriteKey(kept_, *result, "G");
    SetObject(result, "BC", BC);
    SetObject(result, "TR", TRFunction);
    SetObject(result, "TR", TRName);
    return result;
}

// Neither "S" nor "G" is tested here; a dictionary lacking them passes and is refused by the
// constructor.
bool Dictionary_SoftMask::Accepts(Document* document, const COS::Object& object)
{
    return object.IsDictionary() && Detail::TypeAbsentOr(document, object, "Mask");
}

} // namespace Zorvane::Folian::ADP
