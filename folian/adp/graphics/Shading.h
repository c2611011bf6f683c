#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/graphics/Function.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// A shading of type 1 to 7: function-based, axial and radial shadings are
// dictionaries, the four mesh types streams whose decoded data are kept.
class Shading : public CommonProperties {
public:
    // Every failure raises "Folian::ERR_PDF_SYNTAX".
    Shading(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;
    std::uint64_t HeldBytes() const override { return data.size(); }

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Shading"; }
    static bool Accepts(Document*, const COS::Object& object);

    bool IsMesh() const { return ShadingType >= 4; }

    std::int32_t ShadingType = 1;
    SwapablePtr<ADP::ColorSpace> ColorSpace;
    std::vector<double> Background;
    SwapablePtr<Rectangle> BBox;
    bool AntiAlias = false;
    std::vector<double> Domain;
    ADP::Matrix Matrix;
    // "Function" sets the one of the two that fits what it holds; a
    // reference is resolved once, when the shading is read.
    SwapablePtr<ADP::Function> Function;
    SwapablePtr<Array<SwapablePtr<ADP::Function>>> FunctionArray;
    std::vector<double> Coords;
    bool Extend[2] = {false, false};
    std::uint8_t BitsPerCoordinate = 1;
    std::uint8_t BitsPerComponent = 1;
    std::uint8_t BitsPerFlag = 0;
    std::vector<double> Decode;
    std::uint32_t VerticesPerRow = 2;
    std::string data;

private:
    // Required entries whose value made no member, written back as read so
    // that the shading reads again.
    Detail::KeptEntries kept_;
};

} // namespace Zorvane::Folian::ADP
