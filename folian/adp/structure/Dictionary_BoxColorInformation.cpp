/*
 * Reads two small print-production dictionaries into typed handles and writes them back. The outer
 * one holds up to four boxes, each a style dictionary of its own, and the style splits its entries
 * between typed members and a raw store. Absent keys leave their handles unset and raise nothing.
 * Reading and writing must name the same keys, or an entry is lost on the way through.
 */
#include "folian/adp/structure/Dictionary_BoxColorInformation.h"

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_BoxStyle::Dictionary_BoxStyle(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    if (const COS::ObjectPtr v = e.Get("W"))
        W = SwapablePtr<Number>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("S"))
        S = SwapablePtr<Name>(document, v, false);
    // These two keys have no typed member, so their values are carried across raw.
    kept.KeepKeys(*object, {"C", "D"}, "Zorvane::Folian::ADP::Dictionary_BoxStyle::Dictionary_BoxStyle", 48);
}

COS::ObjectPtr Dictionary_BoxStyle::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "W", W);
    SetObject(result, "S", S);
    // Adds the raw entries after W and S, to the same result.
    kept.WriteInto(*result);
    return result;
}

bool Dictionary_BoxStyle::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

Dictionary_BoxColorInformation::Dictionary_BoxColorInformation(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    if (const COS::ObjectPtr v = e.Get("CropBox"))
        CropBox = SwapablePtr<Dictionary_BoxStyle>(document, v);
    if (const COS::ObjectPtr v = e.Get("BleedBox"))
        BleedBox = SwapablePtr<Dictionary_BoxStyle>(document, v);
    if (const COS::ObjectPtr v = e.Get("TrimBox"))
        TrimBox = SwapablePtr<Dictionary_BoxStyle>(document, v);
    if (const COS::ObjectPtr v = e.Get("ArtBox"))
        ArtBox = SwapablePtr<Dictionary_BoxStyle>(document, v);
}

COS::ObjectPtr Dictionary_BoxColorInformation::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "CropBox", CropBox);
    SetObject(result, "BleedBox", BleedBox);
    SetObject(result, "TrimBox", TrimBox);
    SetObject(result, "ArtBox", ArtBox);
    return result;
}

bool Dictionary_BoxColorInformation::Accepts(Document*, const COS::Object& object)
{
    // Looks at the kind of object alone, so a dictionary with none of the four boxes is accepted.
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
