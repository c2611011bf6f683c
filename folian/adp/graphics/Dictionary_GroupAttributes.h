#pragma once

#include <cstdint>

#include "folian/adp/core/Base.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// The "Group" of a page or form XObject: a transparency group.
class Dictionary_GroupAttributes : public DictionaryBase {
public:
    Dictionary_GroupAttributes() = default;
    // "S" must be exactly the name "Transparency" ("Folian::ERR_PDF_SYNTAX").
    Dictionary_GroupAttributes(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_GroupAttributes"; }
    // A reference is shared untested.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    // 1: "Transparency".
    std::int32_t S = 0;
    SwapablePtr<ColorSpace> CS;
    SwapablePtr<Boolean> I;
    SwapablePtr<Boolean> K;
};

} // namespace Zorvane::Folian::ADP
