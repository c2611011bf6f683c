#pragma once

#include <cstdint>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// A halftone dictionary or stream, identified by its type and name only:
// nothing downstream reads screens or thresholds, and the stream's data are
// not kept.
class Halftone : public CommonProperties {
public:
    // A dictionary or a stream; a "HalftoneType" integer outside 1, 5, 6, 10
    // and 16 raises "Folian::ERR_PDF_SYNTAX".
    Halftone(Document* document, const COS::ObjectPtr& object);

    // Only "Type" is written.
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Halftone"; }
    // A reference is taken only when its target is a dictionary or stream
    // with "Type" absent or "Halftone".
    static constexpr bool kCheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    // 0 when not given.
    std::int32_t HalftoneType = 0;
    SwapablePtr<ByteString> HalftoneName;
};

} // namespace Zorvane::Folian::ADP
