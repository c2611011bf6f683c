#pragma once

#include <cstdint>
#include <string>

#include "folian/adp/core/Base.h"
#include "folian/adp/fonts/Dictionary_CID_SystemInfo.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// An embedded encoding CMap: the program is the decoded data.
class Stream_CMap : public StreamBase {
public:
    Stream_CMap() = default;
    Stream_CMap(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Stream_CMap"; }
    // A reference's target must be a stream whose "Type" is "CMap".
    static constexpr bool kCheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    std::string CMapName;
    SwapablePtr<Dictionary_CID_SystemInfo> CIDSystemInfo;
    // 0 horizontal, 1 vertical.
    std::int32_t WMode = 0;
    SwapablePtr<Name> UseCMapName;
    SwapablePtr<Stream_CMap> UseCMap;
};

} // namespace Zorvane::Folian::ADP
