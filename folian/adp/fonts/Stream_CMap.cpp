#include "folian/adp/fonts/Stream_CMap.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Stream_CMap::Stream_CMap(Document* document, const COS::ObjectPtr& object) : StreamBase(document, object)
{
    CheckDictionaryType(document, object, "CMap", true, false);
    const COS::Dictionary& entries = object->Entries;
    // The mappings are in the data; a stream without its name or system
    // info reads as one with an empty name and no system info.
    if (const COS::ObjectPtr name = entries.Get("CMapName"))
        GetName(document, name, CMapName, true);
    CIDSystemInfo = SwapablePtr<Dictionary_CID_SystemInfo>(document, entries.Get("CIDSystemInfo"));
    if (const COS::ObjectPtr mode = entries.Get("WMode")) {
        std::uint8_t value = 0;
        if (GetIntegerT(document, mode, value, false) && value == 1)
            WMode = 1;
    }
    const COS::ObjectPtr use = entries.Get("UseCMap");
    UseCMapName = SwapablePtr<Name>(document, use, true);
    UseCMap = SwapablePtr<Stream_CMap>(document, use);
}

COS::ObjectPtr Stream_CMap::SaveSerialize() const
{
    COS::ObjectPtr result = StreamBase::SaveSerialize();
    result->Entries.Set("Type", MakeName(std::string("CMap")));
    result->Entries.Set("CMapName", MakeName(CMapName));
    // Other readers require the key; a stream without system info is
    // written with null, so that it reads back the same.
    if (CIDSystemInfo)
        SetObject(result, "CIDSystemInfo", CIDSystemInfo);
    else
        result->Entries.Set("CIDSystemInfo", MakeNull());
    if (WMode == 1)
        result->Entries.Set("WMode", MakeInteger(std::int64_t{1}));
    SetObject(result, "UseCMap", UseCMapName);
    SetObject(result, "UseCMap", UseCMap);
    return result;
}

bool Stream_CMap::Accepts(Document* document, const COS::Object& object)
{
    if (!object.IsStream())
        return false;
    COS::ObjectPtr type = object.Entries.Get("Type");
    if (!type)
        return false;
    try {
        type = ResolveObject(document, type, false);
    } catch (const Quelm::Errors&) {
        return false;
    }
    return type && type->IsName() && type->Text == "CMap";
}

} // namespace Zorvane::Folian::ADP
