#pragma once

#include "folian/adp/fonts/Array_Font_Encoding_Differences.h"
#include "folian/adp/core/Base.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// The dictionary form of a simple font's "Encoding".
class Dictionary_Encoding : public DictionaryBase {
public:
    Dictionary_Encoding() = default;
    Dictionary_Encoding(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Encoding"; }
    // A reference's target must be a dictionary; "Type" is not examined.
    static constexpr bool kCheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<Name> Type;
    SwapablePtr<Name> BaseEncoding;
    SwapablePtr<Array_Font_Encoding_Differences> Differences;
};

} // namespace Zorvane::Folian::ADP
