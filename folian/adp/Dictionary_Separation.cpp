/*
 * Reads and writes four small page-related dictionaries: separation, box style, box colour
 * information and viewport. Each constructor relies on DictionaryBase to refuse a null or
 * non-dictionary object, then makes one typed handle for each known key that is present.
 * SaveSerialize starts from the base class's new dictionary and sets the same keys from the
 * handles. A key therefore has to be spelled alike in both methods, or its entry is lost between
 * reading and saving.
 */
#include "folian/adp/Dictionary_Separation.h"

#include "folian/adp/ColorSpace.h"
#include "folian/adp/Dictionary_Page.h"
#include "folian/adp/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_Separation::Dictionary_Separation(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    // Get gives null for a missing key, and the field then keeps its default state; the other
    // optional keys are read the same way.
    if (const COS::ObjectPtr v = e.Get("Pages"))
        Pages = SwapablePtr<Array<SwapablePtr<Dictionary_Page>>>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("DeviceColorant")) {
        // The value can be a name or a string, so two handles are made from the same object, one
        // for each form.
        DeviceColorantName = SwapablePtr<Name>(document, v, true);
        DeviceColorantString = SwapablePtr<String>(document, v, true);
    }
    if (const COS::ObjectPtr v = e.Get("ColorSpace"))
        ColorSpace = Detail::MakeHandle<SwapablePtr<ADP::ColorSpace>>(document, v, false);
}

// Defaulted here, where the headers of the page and colour space classes are included, rather than
// in the class.
Dictionary_Separation::~Dictionary_Separation() = default;

COS::ObjectPtr Dictionary_Separation::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "Pages", Pages);
    // Both forms go to the one "DeviceColorant" key, matching the two handles made by the
    // constructor.
    SetObject(result, "DeviceColorant", DeviceColorantName);
    SetObject(result, "DeviceColorant", DeviceColorantString);
    SetObject(result, "ColorSpace", ColorSpace);
    return result;
}

bool Dictionary_Separation::Accepts(Document*, const COS::Object& object)
{
    // Only the kind of object is tested; its keys and values play no part in the answer.
    return object.IsDictionary();
}

Dictionary_BoxStyle::Dictionary_BoxStyle(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    if (const COS::ObjectPtr v = e.Get("W"))
        W = SwapablePtr<Number>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("S"))
        S = SwapablePtr<Name>(document, v, false);
    // "C" and "D" have no typed handle. They are held in kept and put back by SaveSerialize after
    // "W" and "S".
    kept.KeepKeys(*object, {"C", "D"}, "Zorvane::Folian::ADP::Dictionary_BoxStyle::Dictionary_BoxStyle", 48);
}

COS::ObjectPtr Dictionary_BoxStyle::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "W", W);
    SetObject(result, "S", S);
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
    // The four boxes are independent of each other, and each one present gets its own
    // Dictionary_BoxStyle handle.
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
    return object.IsDictionary();
}

Dictionary_Viewport::Dictionary_Viewport(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    if (const COS::ObjectPtr v = e.Get("Type"))
        Type = SwapablePtr<ADP::Name>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("BBox"))
        BBox = SwapablePtr<Rectangle>(document, v);
    if (const COS::ObjectPtr v = e.Get("Name"))
        Name = SwapablePtr<String>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Measure"))
        Measure = SwapablePtr<Dictionary_Measure>(document, v);
}

COS::ObjectPtr Dictionary_Viewport::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    // The base class may already have written "Type" from its types list; this handle is for the
    // same key.
    SetObject(result, "Type", Type);
    SetObject(result, "BBox", BBox);
    SetObject(result, "Name", Name);
    SetObject(result, "Measure", Measure);
    return result;
}

bool Dictionary_Viewport::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
