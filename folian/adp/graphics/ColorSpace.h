#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/graphics/Function.h"

// A colour space: a name (the device families, Pattern) or an array whose
// first element names the family. Only read, checked and kept here; the
// colour code computes components and conversions from these members.

namespace Zorvane::Folian::ADP {

class Stream_ICC_Profile;
class Dictionary_CS_DeviceN_Attributes;

class ColorSpace : public CommonProperties {
public:
    enum Family : std::int32_t {
        DeviceGray = 0,
        DeviceRGB = 1,
        DeviceCMYK = 2,
        CalGray = 3,
        CalRGB = 4,
        Lab = 5,
        ICCBased = 6,
        Indexed = 7,
        Pattern = 8,
        Separation = 9,
        DeviceN = 10,
    };

    // A space of the family with default parameters; a code above 10 raises
    // "Folian::ERR_WRONG_PARAM".
    explicit ColorSpace(std::int32_t family);
    // A base, alternate or underlying space that leads back to the space,
    // or a chain deeper than the colour-space depth limit, raises
    // "Folian::ERR_PDF_RESOURCE_DAMAGED", as does an Indexed or Pattern base
    // of an Indexed space.
    ColorSpace(Document* document, const COS::ObjectPtr& object);
    ~ColorSpace() override;

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::ColorSpace"; }
    static bool Accepts(Document*, const COS::Object& object);

    std::int32_t family = DeviceGray;
    // CalGray, CalRGB, Lab.
    double WhitePoint[3] = {1, 1, 1};
    double BlackPoint[3] = {0, 0, 0};
    // CalGray uses the first only.
    double Gamma[3] = {1, 1, 1};
    // CalRGB, in the order of "Matrix".
    double Matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Lab: amin, amax, bmin, bmax.
    double Range[4] = {-100, 100, -100, 100};
    SwapablePtr<Stream_ICC_Profile> ICCProfile;
    // Indexed: hival + 1 entries; the lookup is a stream when the handle is
    // set, the bytes otherwise.
    SwapablePtr<ColorSpace> Base;
    std::uint8_t HighValue = 0;
    SwapablePtr<Stream> LookupStream;
    std::string Lookup;
    // Pattern.
    SwapablePtr<ColorSpace> Underlying;
    // Separation.
    std::string ColorantName;
    SwapablePtr<ColorSpace> SeparationAlternate;
    SwapablePtr<Function> SeparationTintTransform;
    // DeviceN.
    std::vector<std::string> ColorantNames;
    SwapablePtr<ColorSpace> DeviceNAlternate;
    SwapablePtr<Function> DeviceNTintTransform;
    SwapablePtr<Dictionary_CS_DeviceN_Attributes> Attributes;

private:
    void ReadArray(Document* document, const COS::Object& array);
};

namespace Detail {

// The chain of spaces below `space` (the space itself at `depth`), ICC
// profiles and their alternates followed; a cycle or a chain beyond the
// depth limit raises "Folian::ERR_PDF_RESOURCE_DAMAGED" from `function`.
void CheckColorSpaceChain(Document* document, const COS::ObjectPtr& space, std::uint32_t depth,
                          const char* function);

} // namespace Detail

} // namespace Zorvane::Folian::ADP
