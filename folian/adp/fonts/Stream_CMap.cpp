#include "folian/adp/fonts/Stream_CMap.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Stream_CMap::Stream_CMap(Document* document, const COS::ObjectPtr& object) : StreamBase(document, object)
{
    constexpr const char* function = "Zorvane::Folian::ADP::Stream_CMap::Stream_CMap";
    CheckDictionaryType(document, object, "CMap", true, false);
    const COS::Dictionary& entries = object->Entries;
    const COS::ObjectPtr name = entries.Get("CMapName");
    if (!name)
        Raise(ERR_PDF_SYNTAX, function, 44);
    GetName(document, name, CMapName, true);
    const COS::ObjectPtr info = entries.Get("CIDSystemInfo");
    if (!info)
        Raise(ERR_PDF_SYNTAX, function, 49);
    CIDSystemInfo = SwapablePtr<Dictionary_CID_SystemInfo>(document, info);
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
    // The key is required on reading; a value that gave no system info is
    // written as null, so that the written stream reads back the same.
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
