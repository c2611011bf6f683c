/*
 * Converts PDF colours, singly or in arrays, from their colour space into a chosen kind of gray,
 * RGB or CMYK. The constructor opens the profiles that later calls share: the source ones stand
 * for the device spaces, the others are targets. Convert and ConvertArray bound the components,
 * scale them to lcms2's ranges and run a transform. For Indexed, Separation, DeviceN and an ICC
 * profile that does not open, they mostly work out a colour in the base or alternate space and
 * call themselves on it, handing down one chain.
 */
#include "folian/dal/colors/Colors.h"

#include <algorithm>
#include <cmath>

#include "folian/ErrorCodes.h"
#include "folian/adp/graphics/Stream_ICC_Profile.h"
#include "folian/dal/colors/ColorsChain.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::DAL::Colors::Colors";
constexpr const char* kCompNum = "Zorvane::Folian::DAL::Colors::GetCompNum";
constexpr const char* kDefault = "Zorvane::Folian::DAL::Colors::GetDefaultColor";
constexpr const char* kConvert = "Zorvane::Folian::DAL::Colors::ConvertColor";

// Into [low, high]; a NaN goes to low, so lcms2 never sees one.
double Bound(double v, double low, double high)
{
    if (!(v >= low))
        v = low;
    return v > high ? high : v;
}

// The bound pair of component c of an ICC stream's Range, or (0, 1).
void IccPair(const ADP::Stream_ICC_Profile& stream, std::size_t c, double& low, double& high)
{
    low = 0;
    high = 1;
    // A Range of another length is ignored as a whole. The pair is put in order, so {1, -1} acts
    // as (-1, 1).
    if (stream.Range.size() == 2u * stream.N) {
        low = std::min(stream.Range[2 * c], stream.Range[2 * c + 1]);
        high = std::max(stream.Range[2 * c], stream.Range[2 * c + 1]);
    }
}

// 0 moved into a pair: the lower bound when it is 0 or more, else the upper
// when it is 0 or less.
double ZeroInto(double low, double high) { return low >= 0 ? low : high <= 0 ? high : 0; }

ColorSpacePtr DeviceSpace(std::int32_t family) { return ColorSpacePtr(new ADP::ColorSpace(family)); }

} // namespace

// The best-match kinds are found first because they choose the source profiles. A kind not handled
// here or a profile that cannot be made raises, so a finished object has all its profiles.
Colors::Colors(ADP::Document* document, Functions* functions) : document_(document), functions_(functions)
{
    bestGray = GetBestMatchGray();
    bestRGB = GetBestMatchRGB();
    bestCMYK = GetBestMatchCMYK();
    if (bestGray == Gray18)
        sourceGray = CreateProfile_Gray18();
    else if (bestGray == Gray22)
        sourceGray = CreateProfile_Gray22();
    else
        Raise(ERR_INCONSISTENCY, kConstructor, 57, ToWString(bestGray));
    // Opened apart from sourceGray even when the kind is the same, so each handle has a profile of
    // its own.
    gray18 = CreateProfile_Gray18();
    gray22 = CreateProfile_Gray22();
    if (!sourceGray || !gray18 || !gray22)
        Raise(ERR_UNKNOWN, kConstructor, 61);
    if (bestRGB == SRGB)
        sourceRGB = CreateProfile_SRGB();
    else if (bestRGB == AdobeRGB)
        sourceRGB = CreateProfile_AdobeRGB();
    else if (bestRGB == AppleRGB)
        sourceRGB = CreateProfile_AppleRGB();
    else
        Raise(ERR_INCONSISTENCY, kConstructor, 69, ToWString(bestRGB));
    srgb = CreateProfile_SRGB();
    adobeRgb = CreateProfile_AdobeRGB();
    appleRgb = CreateProfile_AppleRGB();
    if (!sourceRGB || !srgb || !adobeRgb || !appleRgb)
        Raise(ERR_UNKNOWN, kConstructor, 74);
    if (bestCMYK != CMYKCoated)
        Raise(ERR_INCONSISTENCY, kConstructor, 76, ToWString(bestCMYK));
    sourceCMYK = CreateProfile_CMYKISOcoated_v2_bas();
    coatedCMYK = CreateProfile_CMYKISOcoated_v2_bas();
    if (!sourceCMYK || !coatedCMYK)
        Raise(ERR_UNKNOWN, kConstructor, 80);
}

Colors::~Colors() = default;

// The handle stays owned by this object, so callers must not close it.
cmsHPROFILE Colors::TargetProfile(std::int32_t kind) const
{
    switch (kind) {
    case Gray18:
        return gray18.Get();
    case Gray22:
        return gray22.Get();
    case SRGB:
        return srgb.Get();
    case AdobeRGB:
        return adobeRgb.Get();
    case AppleRGB:
        return appleRgb.Get();
    case CMYKCoated:
        return coatedCMYK.Get();
    default:
        GetColorModel(kind); // raises
        return nullptr;
    }
}

// space must not be null; the callers here test it first. An Indexed colour is one number, the
// index, whatever its base.
std::uint8_t Colors::GetCompNum(ColorSpacePtr space)
{
    switch (space->family) {
    case ADP::ColorSpace::DeviceGray:
    case ADP::ColorSpace::CalGray:
    case ADP::ColorSpace::Indexed:
    case ADP::ColorSpace::Separation:
        return 1;
    case ADP::ColorSpace::DeviceRGB:
    case ADP::ColorSpace::CalRGB:
    case ADP::ColorSpace::Lab:
        return 3;
    case ADP::ColorSpace::DeviceCMYK:
        return 4;
    case ADP::ColorSpace::ICCBased: {
        const std::uint8_t n = space->ICCProfile->N;
        // An N of 2 passes, but such a profile has no device space to fall back on in Convert,
        // only an alternate.
        if (n == 0 || n > 4)
            Raise(ERR_WRONG_PARAM, kCompNum, 123, ToWString(n));
        return n;
    }
    case ADP::ColorSpace::Pattern:
        Raise(ERR_WRONG_PARAM, kCompNum, 127);
    case ADP::ColorSpace::DeviceN:
        // The count is returned in 8 bits, so more than 255 names cannot be expressed.
        if (space->ColorantNames.empty() || space->ColorantNames.size() > 255)
            Raise(ERR_WRONG_PARAM, kCompNum, 130, ToWString(static_cast<std::uint64_t>(space->ColorantNames.size())));
        return static_cast<std::uint8_t>(space->ColorantNames.size());
    default:
        Raise(ERR_INCONSISTENCY, kCompNum, 133, ToWString(space->family));
    }
}

std::uint8_t Colors::GetCompNum(std::int32_t kind)
{
    const std::int32_t model = GetColorModel(kind);
    return model == 20 ? 1 : model == 30 ? 3 : 4;
}

// color is cleared before the checks, so it is left empty when this raises.
void Colors::GetDefaultColor(ColorSpacePtr space, std::vector<double>& color)
{
    color.clear();
    if (!space)
        Raise(ERR_WRONG_PARAM, kDefault, 147);
    switch (space->family) {
    case ADP::ColorSpace::DeviceGray:
    case ADP::ColorSpace::CalGray:
    case ADP::ColorSpace::Indexed:
        color = {0};
        return;
    case ADP::ColorSpace::DeviceRGB:
    case ADP::ColorSpace::CalRGB:
        color = {0, 0, 0};
        return;
    case ADP::ColorSpace::DeviceCMYK:
        color = {0, 0, 0, 1};
        return;
    case ADP::ColorSpace::Lab:
        // For a range of -100 to 100 this gives 0, for 10 to 100 it gives 10 and for -50 to -5 it
        // gives -5.
        color = {0, ZeroInto(space->Range[0], space->Range[1]), ZeroInto(space->Range[2], space->Range[3])};
        return;
    case ADP::ColorSpace::ICCBased: {
        const std::uint8_t n = GetCompNum(space);
        const ADP::Stream_ICC_Profile& stream = *space->ICCProfile.operator->();
        for (std::size_t c = 0; c < n; ++c) {
            double low, high;
            IccPair(stream, c, low, high);
            color.push_back(ZeroInto(low, high));
        }
        return;
    }
    case ADP::ColorSpace::Separation:
        // Tints start at full ink, here and for DeviceN.
        color = {1};
        return;
    case ADP::ColorSpace::DeviceN:
        color.assign(space->ColorantNames.size(), 1.0);
        return;
    case ADP::ColorSpace::Pattern:
        Raise(ERR_NOT_IMPLEMENTED, kDefault, 181);
    default:
        Raise(ERR_INCONSISTENCY, kDefault, 183, ToWString(space->family));
    }
}

// The two function arguments are not used. Failure comes as an exception, so the result is true
// whenever the call returns. Each outer call starts a chain of its own.
bool Colors::ConvertColor(ColorSpacePtr space, const std::vector<double>& color, std::int32_t kind,
                          std::vector<double>& output, FunctionPtr, FunctionPtr)
{
    Chain chain;
    Convert(std::move(space), color, kind, output, chain);
    return true;
}

bool Colors::ConvertColor(ColorSpacePtr space, const double* input, std::size_t count, std::int32_t kind,
                          double* output, std::int32_t capacity, FunctionPtr, FunctionPtr)
{
    Chain chain;
    ConvertArray(std::move(space), input, count, kind, output, capacity, chain);
    return true;
}

// color and output must be different vectors, as output is cleared before color is read. color
// must have exactly as many components as the space.
void Colors::Convert(ColorSpacePtr space, const std::vector<double>& color, std::int32_t kind,
                     std::vector<double>& output, Chain& chain)
{
    output.clear();
    if (!space || color.empty())
        Raise(ERR_WRONG_PARAM, kConvert, 208);
    // The link is made before any nested call and lives until this one returns, so nested calls
    // run within the links of the outer ones.
    Chain::Link link(chain, space, kConvert);
    const std::uint8_t n = GetCompNum(space);
    const std::uint8_t m = GetCompNum(kind);
    if (color.size() != n)
        Raise(ERR_WRONG_PARAM, kConvert, 213, ToWString(static_cast<std::uint64_t>(color.size())));
    const cmsHPROFILE target = TargetProfile(kind);
    // Serves profiles made within this call: they close when their case ends, so a transform for
    // them must not be kept under their handle.
    auto toTarget = [&](cmsHPROFILE source, const double* values) {
        const std::int32_t model = GetColorModel(kind);
        if (model == 20)
            GetGrayColor(source, values, target, output);
        else if (model == 30)
            GetRGBColor(source, values, target, output);
        else
            GetCMYKColor(source, values, target, output);
    };
    // The device profiles and the targets are this object's own, so their
    // transforms are kept.
    auto deviceToTarget = [&](cmsHPROFILE source, const double* values) {
        deviceTransforms_.Convert(GetColorModel(kind), source, values, target, output);
    };
    // Four are enough, because the cases that fill this have at most four components; DeviceN with
    // more does not use it.
    double values[4] = {};
    auto unit = [&](double scale) {
        for (std::size_t c = 0; c < n; ++c)
            values[c] = Bound(color[c], 0, 1) * scale;
    };

    switch (space->family) {
    case ADP::ColorSpace::DeviceGray:
        // The target is the very kind the device space stands for, so the components are copied as
        // they are, without bounding.
        if (kind == bestGray) {
            output = color;
            return;
        }
        unit(1);
        deviceToTarget(sourceGray.Get(), values);
        return;
    case ADP::ColorSpace::DeviceRGB:
        if (kind == bestRGB) {
            output = color;
            return;
        }
        unit(1);
        deviceToTarget(sourceRGB.Get(), values);
        return;
    case ADP::ColorSpace::DeviceCMYK:
        if (kind == bestCMYK) {
            output = color;
            return;
        }
        // lcms2 takes CMYK as percentages, so 0.25 goes in as 25.
        unit(100);
        deviceToTarget(sourceCMYK.Get(), values);
        return;
    case ADP::ColorSpace::CalGray:
    case ADP::ColorSpace::CalRGB: {
        const ProfileHandle profile = space->family == ADP::ColorSpace::CalGray ? CreateProfile_CalGray(space)
                                                                                : CreateProfile_CalRGB(space);
        unit(1);
        toTarget(profile.Get(), values);
        return;
    }
    case ADP::ColorSpace::Lab: {
        const ProfileHandle profile = CreateProfile_CalLab(space);
        // The first component is only kept finite; the other two are bounded by Range, whose pairs
        // may come in either order.
        values[0] = std::isfinite(color[0]) ? color[0] : 0;
        values[1] = Bound(color[1], std::min(space->Range[0], space->Range[1]), std::max(space->Range[0], space->Range[1]));
        values[2] = Bound(color[2], std::min(space->Range[2], space->Range[3]), std::max(space->Range[2], space->Range[3]));
        toTarget(profile.Get(), values);
        return;
    }
    case ADP::ColorSpace::ICCBased: {
        const ProfileHandle profile = OpenICCProfile(space);
        // The alternate, or else a device space with the same number of components, stands in for
        // a profile that does not open. The components go on as given, without the bounds of the
        // stream's Range.
        if (!profile) {
            ColorSpacePtr alternate = space->ICCProfile->Alternate;
            if (!alternate && n != 1 && n != 3 && n != 4)
                Raise(ERR_WRONG_PARAM, kConvert, 276, ToWString(n));
            if (!alternate)
                alternate = DeviceSpace(n == 1 ? ADP::ColorSpace::DeviceGray
                                               : n == 3 ? ADP::ColorSpace::DeviceRGB : ADP::ColorSpace::DeviceCMYK);
            std::vector<double> result;
            Convert(alternate, color, kind, result, chain);
            output = std::move(result);
            return;
        }
        const ADP::Stream_ICC_Profile& stream = *space->ICCProfile.operator->();
        for (std::size_t c = 0; c < n; ++c) {
            double low, high;
            IccPair(stream, c, low, high);
            // Four components are taken as CMYK percentages, so they are scaled after bounding.
            values[c] = Bound(color[c], low, high) * (n == 4 ? 100 : 1);
        }
        toTarget(profile.Get(), values);
        return;
    }
    case ADP::ColorSpace::Indexed: {
        const ColorSpacePtr base = space->Base;
        if (!base)
            Raise(ERR_PDF_STRUCTURE, kConvert, 297);
        const std::uint8_t b = GetCompNum(base);
        const double index = color[0];
        // Tested before the cast below, since casting a NaN or -1 to an unsigned integer is
        // undefined.
        if (!std::isfinite(index) || index < 0)
            Raise(ERR_PDF_STRUCTURE, kConvert, 301, ToWString(index));
        // Fractions round down and too large an index takes the last entry: with a HighValue of
        // 15, 2.7 gives 2 and 40 gives 15.
        const std::uint64_t entry = static_cast<std::uint64_t>(std::min<double>(std::floor(index), space->HighValue));
        // Held to the end of the case, because lookup may refer to the stream's own data.
        ADP::Memory::AutoLockPtr pin(space->LookupStream);
        const std::string& lookup = space->LookupStream ? space->LookupStream->data : space->Lookup;
        // A table shorter than HighValue promises is an error only when a missing entry is used:
        // entry 2 over an RGB base needs 9 bytes.
        if ((entry + 1) * b > lookup.size())
            Raise(ERR_PDF_STRUCTURE, kConvert, 306, ToWString(index));
        std::vector<double> baseColor(b);
        // The cast to unsigned char keeps bytes of 128 and above from turning negative where char
        // is signed.
        for (std::size_t c = 0; c < b; ++c)
            baseColor[c] = static_cast<unsigned char>(lookup[entry * b + c]) / 255.0;
        std::vector<double> result;
        Convert(base, baseColor, kind, result, chain);
        output = std::move(result);
        return;
    }
    case ADP::ColorSpace::Separation:
    case ADP::ColorSpace::DeviceN: {
        const bool separation = space->family == ADP::ColorSpace::Separation;
        ColorSpacePtr alternate = separation ? space->SeparationAlternate : space->DeviceNAlternate;
        FunctionPtr tint = separation ? space->SeparationTintTransform : space->DeviceNTintTransform;
        // All and None are settled before the alternate and the tint function are looked at, so
        // neither is needed for them. All puts the one tint in every component: 0.4 gives 0.4 four
        // times in CMYK and 0.6 three times in RGB.
        if (separation && (space->ColorantName == "All" || space->ColorantName == "None")) {
            output.assign(m, space->ColorantName == "All" ? GetTint(kind, color[0]) : GetNone(kind));
            return;
        }
        std::vector<double> alternateColor;
        std::vector<int> indexes;
        // When every colorant is a process ink over DeviceCMYK, the tints are the inks themselves
        // and the tint function is not run: Magenta and Black at 0.5 and 0.2 give {0, 0.5, 0,
        // 0.2}.
        if (!separation && alternate && alternate->family == ADP::ColorSpace::DeviceCMYK &&
            GetProcessColorantIndexes(space->ColorantNames, indexes)) {
            MapProcessColorants(color, indexes, alternateColor);
        } else if (!separation && AreAllColorantsNone(space->ColorantNames)) {
            output.assign(m, GetNone(kind));
            return;
        } else {
            if (!alternate)
                Raise(ERR_PDF_STRUCTURE, kConvert, 334);
            // The function must take the n tints and return one value for each component of the
            // alternate, or the nested call would get the wrong number of components.
            if (GetFuncM(tint) != n || GetFuncN(tint) != GetCompNum(alternate))
                Raise(ERR_PDF_STRUCTURE, kConvert, 336);
            functions_->Execute(tint, color, alternateColor);
        }
        std::vector<double> result;
        Convert(alternate, alternateColor, kind, result, chain);
        output = std::move(result);
        return;
    }
    default:
        Raise(ERR_INCONSISTENCY, kConvert, 345, ToWString(space->family));
    }
}

// Takes many colours packed one after another; count and capacity are numbers of values, not of
// colours. Nested calls write straight to output, since they convert to the same kind.
void Colors::ConvertArray(ColorSpacePtr space, const double* input, std::size_t count, std::int32_t kind,
                          double* output, std::int32_t capacity, Chain& chain)
{
    if (!space || !input || !output)
        Raise(ERR_WRONG_PARAM, kConvert, 353);
    Chain::Link link(chain, space, kConvert);
    const std::uint8_t n = GetCompNum(space);
    const std::size_t colours = count / n;
    const std::uint8_t m = GetCompNum(kind);
    // An array that ends within a colour is refused, and so is an empty one below.
    if (count % n != 0)
        Raise(ERR_WRONG_PARAM, kConvert, 359, ToWString(static_cast<std::uint64_t>(count)));
    if (colours == 0)
        Raise(ERR_WRONG_PARAM, kConvert, 361);
    // Divides rather than multiplies, so it cannot overflow: a capacity of 12 holds three CMYK
    // colours and refuses a fourth.
    if (capacity < 0 || static_cast<std::uint64_t>(capacity) / m < colours)
        Raise(ERR_WRONG_PARAM, kConvert, 363, ToWString(capacity));
    const cmsHPROFILE target = TargetProfile(kind);
    // A copy, since bounding and scaling change the values and input belongs to the caller.
    std::vector<double> buffer(input, input + count);
    auto unit = [&](double scale) {
        for (double& v : buffer)
            v = Bound(v, 0, 1) * scale;
    };

    switch (space->family) {
    case ADP::ColorSpace::DeviceGray:
    case ADP::ColorSpace::DeviceRGB:
    case ADP::ColorSpace::DeviceCMYK: {
        const bool gray = space->family == ADP::ColorSpace::DeviceGray;
        const bool rgb = space->family == ADP::ColorSpace::DeviceRGB;
        if (kind == (gray ? bestGray : rgb ? bestRGB : bestCMYK)) {
            std::copy(input, input + count, output);
            return;
        }
        unit(gray || rgb ? 1 : 100);
        // One transform is made for the whole array, so the kept one-colour transforms are not
        // used here.
        GetColorArray(count, gray ? sourceGray.Get() : rgb ? sourceRGB.Get() : sourceCMYK.Get(), buffer.data(),
                      target, output);
        return;
    }
    case ADP::ColorSpace::CalGray:
    case ADP::ColorSpace::CalRGB: {
        const ProfileHandle profile = space->family == ADP::ColorSpace::CalGray ? CreateProfile_CalGray(space)
                                                                                : CreateProfile_CalRGB(space);
        unit(1);
        GetColorArray(count, profile.Get(), buffer.data(), target, output);
        return;
    }
    case ADP::ColorSpace::Lab: {
        const ProfileHandle profile = CreateProfile_CalLab(space);
        for (std::size_t i = 0; i < colours; ++i) {
            double* lab = buffer.data() + 3 * i;
            lab[0] = std::isfinite(lab[0]) ? lab[0] : 0;
            lab[1] = Bound(lab[1], std::min(space->Range[0], space->Range[1]), std::max(space->Range[0], space->Range[1]));
            lab[2] = Bound(lab[2], std::min(space->Range[2], space->Range[3]), std::max(space->Range[2], space->Range[3]));
        }
        GetColorArray(count, profile.Get(), buffer.data(), target, output);
        return;
    }
    case ADP::ColorSpace::ICCBased: {
        const ADP::Stream_ICC_Profile& stream = *space->ICCProfile.operator->();
        // The colours are interleaved, so i % n is the component. Bounding comes before the
        // profile is opened, so unlike in Convert the alternate gets bounded values.
        for (std::size_t i = 0; i < count; ++i) {
            double low, high;
            IccPair(stream, i % n, low, high);
            buffer[i] = Bound(buffer[i], low, high);
        }
        const ProfileHandle profile = OpenICCProfile(space);
        if (!profile) {
            ColorSpacePtr alternate = space->ICCProfile->Alternate;
            if (!alternate && n != 1 && n != 3 && n != 4)
                Raise(ERR_WRONG_PARAM, kConvert, 416, ToWString(n));
            if (!alternate)
                alternate = DeviceSpace(n == 1 ? ADP::ColorSpace::DeviceGray
                                               : n == 3 ? ADP::ColorSpace::DeviceRGB : ADP::ColorSpace::DeviceCMYK);
            ConvertArray(alternate, buffer.data(), count, kind, output, capacity, chain);
            return;
        }
        // Scaled only now: the alternate above is given the unscaled values, whereas lcms2 takes
        // CMYK as percentages.
        if (n == 4)
            for (double& v : buffer)
                v *= 100;
        GetColorArray(count, profile.Get(), buffer.data(), target, output);
        return;
    }
    case ADP::ColorSpace::Indexed: {
        const ColorSpacePtr base = space->Base;
        if (!base)
            Raise(ERR_PDF_STRUCTURE, kConvert, 432);
        const std::uint8_t b = GetCompNum(base);
        ADP::Memory::AutoLockPtr pin(space->LookupStream);
        const std::string& lookup = space->LookupStream ? space->LookupStream->data : space->Lookup;
        // An Indexed colour is one value, so count is also the number of colours.
        std::vector<double> baseColors(count * b);
        for (std::size_t i = 0; i < count; ++i) {
            const double index = input[i];
            if (!std::isfinite(index) || index < 0)
                Raise(ERR_PDF_STRUCTURE, kConvert, 440, ToWString(index));
            const auto entry = static_cast<std::uint64_t>(std::min<double>(std::floor(index), space->HighValue));
            // Raised before the nested call, so output is still untouched when an index is bad.
            if ((entry + 1) * b > lookup.size())
                Raise(ERR_PDF_STRUCTURE, kConvert, 443, ToWString(index));
            for (std::size_t c = 0; c < b; ++c)
                baseColors[i * b + c] = static_cast<unsigned char>(lookup[entry * b + c]) / 255.0;
        }
        // The nested call divides the size by b again and gets the same number of colours, so the
        // capacity holds for it too.
        ConvertArray(base, baseColors.data(), baseColors.size(), kind, output, capacity, chain);
        return;
    }
    case ADP::ColorSpace::Separation:
    case ADP::ColorSpace::DeviceN: {
        const bool separation = space->family == ADP::ColorSpace::Separation;
        ColorSpacePtr alternate = separation ? space->SeparationAlternate : space->DeviceNAlternate;
        FunctionPtr tint = separation ? space->SeparationTintTransform : space->DeviceNTintTransform;
        if (separation && space->ColorantName == "All") {
            // Each tint is spread over m values, for which the capacity check above has made sure
            // of room.
            GetTint(kind, input, count, output);
            return;
        }
        if (separation ? space->ColorantName == "None" : false) {
            GetNone(kind, output, m * colours);
            return;
        }
        std::vector<double> alternateColors;
        std::vector<int> indexes;
        if (!separation && alternate && alternate->family == ADP::ColorSpace::DeviceCMYK &&
            GetProcessColorantIndexes(space->ColorantNames, indexes)) {
            // Two colours over Cyan and Black read four tints and fill eight values, the unnamed
            // inks being 0.
            alternateColors.resize(4 * colours);
            MapProcessColorantsArray(input, indexes, alternateColors.data(), alternateColors.size());
        } else if (!separation && AreAllColorantsNone(space->ColorantNames)) {
            GetNone(kind, output, m * colours);
            return;
        } else {
            if (!alternate)
                Raise(ERR_PDF_STRUCTURE, kConvert, 474);
            const std::uint64_t a = GetCompNum(alternate);
            if (GetFuncM(tint) != n || GetFuncN(tint) != a)
                Raise(ERR_PDF_STRUCTURE, kConvert, 477);
            // Sized before the call, as Execute is given a raw pointer and a number of values.
            alternateColors.resize(a * colours);
            functions_->Execute(tint, input, count, alternateColors.data(), alternateColors.size());
        }
        // alternate is set on both paths that lead here: the first tests it in its condition, the
        // other raises without it.
        ConvertArray(alternate, alternateColors.data(), alternateColors.size(), kind, output, capacity, chain);
        return;
    }
    default:
        Raise(ERR_INCONSISTENCY, kConvert, 485, ToWString(space->family));
    }
}

} // namespace Zorvane::Folian::DAL
