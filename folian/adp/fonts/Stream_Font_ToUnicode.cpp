/*
 * Reads and writes a ToUnicode CMap stream, which may build on another through UseCMap. Accepts
 * applies the test on Type without raising, while the constructor raises on a wrong one.
 */
#include "folian/adp/fonts/Stream_Font_ToUnicode.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Stream_Font_ToUnicode::Stream_Font_ToUnicode(Document* document, const COS::ObjectPtr& object)
    : StreamBase(document, object)
{
    CheckDictionaryType(document, object, "CMap", true, true);
    UseCMap = SwapablePtr<Stream_Font_ToUnicode>(document, object->Entries.Get("UseCMap"), true);
}

COS::ObjectPtr Stream_Font_ToUnicode::SaveSerialize() const
{
    COS::ObjectPtr result = StreamBase::SaveSerialize();
    // Set on every write, so a stream read without Type gains one.
    result->Entries.Set("Type", MakeName(std::string("CMap")));
    SetObject(result, "UseCMap", UseCMap);
    return result;
}

bool Stream_Font_ToUnicode::Accepts(Document* document, const COS::Object& object)
{
    if (!object.IsStream())
        return false;
    COS::ObjectPtr type = object.Entries.Get("Type");
    if (!type)
        return true;
    try {
        type = ResolveObject(document, type, false);
    } catch (const Quelm::Errors&) {
        return false;
    }
    // A reference that resolves to null counts as an absent Type.
    return !type || (type->IsName() && type->Text == "CMap");
}

} // namespace Zorvane::Folian::ADP
