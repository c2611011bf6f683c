#pragma once

#include "folian/adp/core/Base.h"

namespace Zorvane::Folian::ADP {

// A metadata stream: its decoded bytes under "Type" "Metadata" and
// "Subtype" "XML", both required by the constructor; the factory shares a
// reference unchecked and takes a direct stream only with both names.
// Nothing reads the XML.
class Stream_Metadata : public StreamBase {
public:
    Stream_Metadata(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Stream_Metadata"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);
};

} // namespace Zorvane::Folian::ADP
