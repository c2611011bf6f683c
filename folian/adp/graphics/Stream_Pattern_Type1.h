#pragma once

#include <cstdint>

#include "folian/adp/core/Base.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// A tiling pattern: a stream whose data are the content of one cell.
class Stream_Pattern_Type1 : public StreamBase {
public:
    // Missing or out-of-set required entries raise "Folian::ERR_PDF_SYNTAX".
    Stream_Pattern_Type1(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Stream_Pattern_Type1"; }
    // A reference is taken only when its target is a stream with "Type"
    // absent or "Pattern".
    static constexpr bool kCheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    // "PaintType" 2.
    bool PaintType = false;
    // "TilingType" 1 to 3 held as 0 to 2.
    std::int32_t TilingType = 0;
    double BBox[4] = {0, 0, 0, 0};
    // Zero and negative steps are kept; the renderer guards at use.
    double XStep = 0;
    double YStep = 0;
    SwapablePtr<Dictionary_Resource> Resources;
    ADP::Matrix Matrix;
};

} // namespace Zorvane::Folian::ADP
