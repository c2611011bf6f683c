#pragma once

#include <memory>
#include <string>
#include <vector>

#include "folian/adp/graphics/Stream_ICC_Profile.h"
#include "folian/dal/colors/Colors.h"

namespace Zorvane::Folian::DAL::Testing {

// A converter of no document, with its own evaluator.
struct Converter {
    Functions functions;
    Colors colors{nullptr, &functions};
};

ColorSpacePtr Space(std::int32_t family);
// An ICCBased space over the bytes, with N, a Range and an Alternate.
ColorSpacePtr IccSpace(std::uint8_t n, std::string bytes, std::vector<double> range = {},
                       ColorSpacePtr alternate = {});
ColorSpacePtr IndexedSpace(ColorSpacePtr base, std::uint8_t hival, std::string lookup);
ColorSpacePtr SeparationSpace(std::string name, ColorSpacePtr alternate, FunctionPtr tint);
ColorSpacePtr DeviceNSpace(std::vector<std::string> names, ColorSpacePtr alternate, FunctionPtr tint);

FunctionPtr Exponential(std::vector<double> c0, std::vector<double> c1);
FunctionPtr Calculator(std::size_t inputs, std::size_t outputs, std::string program);

// The bytes of an lcms2 profile.
std::string ProfileBytes(cmsHPROFILE profile);

} // namespace Zorvane::Folian::DAL::Testing
