/*
 * Builds colour spaces, functions and profile bytes in memory, so that tests need no document for
 * them. The four builders for particular families start from Space and move their arguments into
 * the fields that family uses. Nothing is checked, so a test can also build inconsistent spaces.
 */
#include "folian/dal/colors/testing/ColorFixtures.h"

namespace Zorvane::Folian::DAL::Testing {

ColorSpacePtr Space(std::int32_t family) { return ColorSpacePtr(new ADP::ColorSpace(family)); }

ColorSpacePtr IccSpace(std::uint8_t n, std::string bytes, std::vector<double> range, ColorSpacePtr alternate)
{
    ColorSpacePtr space = Space(ADP::ColorSpace::ICCBased);
    auto* stream = new ADP::Stream_ICC_Profile();
    stream->N = n;
    stream->data = std::move(bytes);
    stream->Range = std::move(range);
    stream->Alternate = std::move(alternate);
    space->ICCProfile = ADP::SwapablePtr<ADP::Stream_ICC_Profile>(stream);
    return space;
}

// `hival` is the highest index, not the entry count: 1 over a three-component base calls for 2 * 3
// = 6 lookup bytes.
ColorSpacePtr IndexedSpace(ColorSpacePtr base, std::uint8_t hival, std::string lookup)
{
    ColorSpacePtr space = Space(ADP::ColorSpace::Indexed);
    space->Base = std::move(base);
    space->HighValue = hival;
    space->Lookup = std::move(lookup);
    return space;
}

ColorSpacePtr SeparationSpace(std::string name, ColorSpacePtr alternate, FunctionPtr tint)
{
    ColorSpacePtr space = Space(ADP::ColorSpace::Separation);
    space->ColorantName = std::move(name);
    space->SeparationAlternate = std::move(alternate);
    space->SeparationTintTransform = std::move(tint);
    return space;
}

ColorSpacePtr DeviceNSpace(std::vector<std::string> names, ColorSpacePtr alternate, FunctionPtr tint)
{
    ColorSpacePtr space = Space(ADP::ColorSpace::DeviceN);
    space->ColorantNames = std::move(names);
    space->DeviceNAlternate = std::move(alternate);
    space->DeviceNTintTransform = std::move(tint);
    return space;
}

// With the exponent 1 the function runs straight from c0 to c1: from 0.2 to 1, the input 0.5 gives
// 0.6.
FunctionPtr Exponential(std::vector<double> c0, std::vector<double> c1)
{
    auto* f = new ADP::Function();
    f->FunctionType = 2;
    f->Domain = {0, 1};
    f->C0 = std::move(c0);
    f->C1 = std::move(c1);
    f->N = 1;
    return FunctionPtr(f);
}

FunctionPtr Calculator(std::size_t inputs, std::size_t outputs, std::string program)
{
    auto* f = new ADP::Function();
    f->FunctionType = 4;
    // Domain and Range take one 0..1 pair per input and output, so two inputs and three outputs
    // give 4 and 6 numbers.
    for (std::size_t i = 0; i < inputs; ++i)
        f->Domain.insert(f->Domain.end(), {0, 1});
    for (std::size_t i = 0; i < outputs; ++i)
        f->Range.insert(f->Range.end(), {0, 1});
    f->data = std::move(program);
    return FunctionPtr(f);
}

std::string ProfileBytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    // Without a buffer the call just reports the size; the second call fills the string. The
    // profile stays open for the caller to close.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

} // namespace Zorvane::Folian::DAL::Testing
