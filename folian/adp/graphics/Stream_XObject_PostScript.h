#pragma once

#include "folian/adp/core/Base.h"

namespace Zorvane::Folian::ADP {

// A PostScript XObject: kept and written back, never run.
class Stream_XObject_PostScript : public StreamBase {
public:
    Stream_XObject_PostScript() = default;
    Stream_XObject_PostScript(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Stream_XObject_PostScript"; }
    // A reference's target is always tested.
    static constexpr bool kCheckedFactory = true;
    // "Type" absent, "XObject" or "Xobject"; "Subtype" "PS".
    static bool Accepts(Document* document, const COS::Object& object);

    SwapablePtr<Stream> Level1;
};

} // namespace Zorvane::Folian::ADP
