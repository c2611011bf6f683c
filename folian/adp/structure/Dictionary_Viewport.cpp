/*
 * Reads four optional entries of a dictionary into typed handles and puts them back under the same
 * keys on saving. An entry the dictionary lacks leaves its handle default-constructed. Saving
 * starts from the base class's object and sets the handles on it, so a key added to the
 * constructor also has to be added to SaveSerialize.
 */
#include "folian/adp/structure/Dictionary_Viewport.h"

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_Viewport::Dictionary_Viewport(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    // The type is written ADP::Name because the member called Name hides it inside this class.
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
