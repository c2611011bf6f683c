#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"

// A PDF function of type 0 (sampled), 2 (exponential), 3 (stitching) or 4
// (calculator). Only its parameters are read and checked here; the colour
// code evaluates it from these members.

namespace Zorvane::Folian::ADP {

class Function : public CommonProperties {
public:
    // A dictionary (types 2 and 3) or a stream (types 0 and 4). A stitching
    // function that contains itself, or functions nested deeper than the
    // function-depth limit, raise "Folian::ERR_PDF_RESOURCE_DAMAGED".
    Function(Document* document, const COS::ObjectPtr& object);
    Function() : CommonProperties(Kind::Bulky) {}

    COS::ObjectPtr SaveSerialize() const override;
    std::uint64_t HeldBytes() const override { return data.size(); }

    // Bytes of a sampled function's table (packed over the whole table, the
    // last byte padded); 0 for other types. Never overflows: the
    // constructor refuses a table beyond 64 bits.
    std::uint64_t SampleTableBytes() const;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Function"; }
    static bool Accepts(Document*, const COS::Object& object);

    std::int32_t FunctionType = 0;
    std::vector<double> Domain;
    std::vector<double> Range;
    std::vector<std::uint32_t> Size;
    std::uint8_t BitsPerSample = 1;
    std::uint8_t Order = 1;
    std::vector<double> Encode;
    std::vector<double> Decode;
    std::vector<double> C0;
    std::vector<double> C1;
    double N = 0;
    Array<SwapablePtr<Function>> Functions;
    std::vector<double> Bounds;
    std::vector<double> StitchingEncode;
    std::string data;
};

} // namespace Zorvane::Folian::ADP
