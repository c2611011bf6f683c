#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Values.h"
#include "folian/cos/Object.h"

// Destinations: a page and how to fit it in the window, as an explicit
// array or as a dictionary whose "D" carries one.

namespace Zorvane::Folian::ADP {

class Dictionary_Page;

class Destination : public CommonProperties {
public:
    enum class Kind : std::int32_t { XYZ, Fit, FitH, FitV, FitR, FitB, FitBH, FitBV };

    Destination(Document* document, const COS::ObjectPtr& object);
    ~Destination() override;

    // Short arrays gain their nulls: [p /XYZ] is written [p /XYZ null null
    // null], a zoom of 0 as null, null operands of "FitR" as 0.
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Destination"; }
    static bool Accepts(Document*, const COS::Object& object) { return object.IsArray(); }

    // The page, or else its number from 0.
    SwapablePtr<Dictionary_Page> page;
    std::uint32_t pageNumber = 0;
    bool hasPageNumber = false;
    Kind kind = Kind::XYZ;
    // NaN: unspecified.
    double left = std::numeric_limits<double>::quiet_NaN();
    double right = 0;
    double top = std::numeric_limits<double>::quiet_NaN();
    double bottom = 0;
    // 0: unspecified.
    double zoom = 0;
};

const char* DestinationKindName(Destination::Kind kind);

// Its factory resolves a reference and takes only a dictionary without
// "S" (one with "S" is an action).
class Dictionary_Destination : public DictionaryBase {
public:
    Dictionary_Destination(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Destination"; }
    static constexpr bool kCheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    // A reference in "D" sets all three; a direct value at most one.
    SwapablePtr<Destination> destination;
    SwapablePtr<Name> name;
    SwapablePtr<ByteString> string;
};

} // namespace Zorvane::Folian::ADP
