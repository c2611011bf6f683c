#pragma once

#include <cstdint>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/graphics/ColorSpace.h"

namespace Zorvane::Folian::ADP {

// The embedded ICC profile of an ICCBased space; the profile bytes are the
// decoded stream data.
class Stream_ICC_Profile : public StreamBase {
public:
    Stream_ICC_Profile() = default;
    Stream_ICC_Profile(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Stream_ICC_Profile"; }
    // A reference is shared whatever it holds; its load tells.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object) { return object.IsStream(); }

    std::uint8_t N = 0;
    SwapablePtr<ColorSpace> Alternate;
    // 2 x N values; empty when the file's array does not have that many.
    std::vector<double> Range;
    // Nothing models metadata streams yet: kept as a plain stream.
    SwapablePtr<Stream> Metadata;
};

} // namespace Zorvane::Folian::ADP
