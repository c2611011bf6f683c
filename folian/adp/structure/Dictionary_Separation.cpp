/*
 * Reads a separation dictionary into handles for its pages, colorant and colour space, and sets
 * them again on the base class result when saving. The colorant may be a name or a string, so one
 * key is served by two handles, in the constructor and in SaveSerialize alike.
 */
#include "folian/adp/structure/Dictionary_Separation.h"

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_Separation::Dictionary_Separation(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    if (const COS::ObjectPtr v = e.Get("Pages"))
        Pages = SwapablePtr<Array<SwapablePtr<Dictionary_Page>>>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("DeviceColorant")) {
        // Both handles are built from the same value, since its kind is not tested here. They pass
        // true as the last argument, where the single-kind entries pass false.
        DeviceColorantName = SwapablePtr<Name>(document, v, true);
        DeviceColorantString = SwapablePtr<String>(document, v, true);
    }
    if (const COS::ObjectPtr v = e.Get("ColorSpace"))
        ColorSpace = Detail::MakeHandle<SwapablePtr<ADP::ColorSpace>>(document, v, false);
}

Dictionary_Separation::~Dictionary_Separation() = default;

COS::ObjectPtr Dictionary_Separation::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "Pages", Pages);
    // Both calls use the same key, which relies on at most one of the two handles being set.
    SetObject(result, "DeviceColorant", DeviceColorantName);
    SetObject(result, "DeviceColorant", DeviceColorantString);
    SetObject(result, "ColorSpace", ColorSpace);
    return result;
}

bool Dictionary_Separation::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
