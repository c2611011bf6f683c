#pragma once

#include "folian/adp/core/Base.h"

namespace Zorvane::Folian::ADP {

// A font's code-to-Unicode CMap: the program is the decoded data.
class Stream_Font_ToUnicode : public StreamBase {
public:
    Stream_Font_ToUnicode() = default;
    Stream_Font_ToUnicode(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Stream_Font_ToUnicode"; }
    // A stream whose "Type" is absent or "CMap".
    static bool Accepts(Document* document, const COS::Object& object);

    SwapablePtr<Stream_Font_ToUnicode> UseCMap;
};

} // namespace Zorvane::Folian::ADP
