#pragma once

#include <cstdint>

#include "folian/adp/core/Base.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/graphics/Function.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// A soft mask of a graphics state: the group whose alpha or luminosity
// masks what is painted.
class Dictionary_SoftMask : public DictionaryBase {
public:
    // "S" must be exactly "Alpha" or "Luminosity"; "G" is required
    // ("Folian::ERR_PDF_SYNTAX").
    Dictionary_SoftMask(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_SoftMask"; }
    // A reference is taken only when its target is a dictionary with "Type"
    // absent or "Mask".
    static constexpr bool kCheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    // 0 "Alpha", 1 "Luminosity".
    std::int32_t S = 0;
    SwapablePtr<Stream_XObject_Form> G;
    SwapablePtr<Array<SwapablePtr<Number>>> BC;
    SwapablePtr<Function> TRFunction;
    SwapablePtr<Name> TRName;

private:
    // "G" as read when it made no form, written back so that the mask reads
    // again.
    Detail::KeptEntries kept_;
};

} // namespace Zorvane::Folian::ADP
