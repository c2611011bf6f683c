#pragma once

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// An embedded font program; the program is the decoded data. The lengths
// and the subtype are kept as read and interpreted by nobody here.
class Stream_FontFile : public StreamBase {
public:
    Stream_FontFile() = default;
    Stream_FontFile(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Stream_FontFile"; }
    // A reference is taken without looking at its target.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<Integer> Length1;
    SwapablePtr<Integer> Length2;
    SwapablePtr<Integer> Length3;
    SwapablePtr<Name> Subtype;
    // The metadata stream class is not modelled yet: its data only, and a
    // reference (the usual form) is written back as the reference.
    SwapablePtr<Stream> Metadata;
};

} // namespace Zorvane::Folian::ADP
