/*
 * Builds or opens the lcms2 profiles behind the output colour kinds and behind CalGray, CalRGB,
 * Lab and ICCBased colour spaces. The gamma-based built-ins share one white point and go through
 * GrayProfile or RgbProfile, while the colour-space functions first turn file-supplied XYZ values
 * into chromaticities with ToXyY. Failure is reported in two ways: the synthetic built-ins,
 * LoadResourceProfile and OpenICCProfile hand back an empty handle that the caller must test, and
 * the CMYK and Cal functions raise instead. Each profile is owned by the returned ProfileHandle,
 * which closes it.
 */
#include "folian/dal/colors/Profiles.h"

#include <cmath>
#include <string>

#include "folian/ErrorCodes.h"
#include "folian/adp/graphics/Stream_ICC_Profile.h"
#include "folian/cos/File.h"
#include "folian/cos/Module.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL {

namespace {

cmsCIExyY WhitePoint6504()
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    return white;
}

ProfileHandle GrayProfile(const cmsCIExyY& white, double gamma)
{
    // A null context selects the lcms2 global one. Creating the profile duplicates the curve into
    // it, so the curve is freed here whether or not creation worked.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    if (!curve)
        return ProfileHandle();
    ProfileHandle profile(cmsCreateGrayProfile(&white, curve));
    cmsFreeToneCurve(curve);
    return profile;
}

ProfileHandle RgbProfile(const cmsCIExyYTRIPLE& primaries, double gamma)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    if (!curve)
        return ProfileHandle();
    const cmsCIExyY white = WhitePoint6504();
    // One curve serves all three channels, so it is freed once; a free per array entry would
    // release it three times.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    ProfileHandle profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return profile;
}

// XYZ to xyY; false for a point that has no chromaticity (a file's zero or
// infinite white point would make lcms2 divide by zero).
bool ToXyY(const double* xyz, cmsCIExyY& result)
{
    const double sum = xyz[0] + xyz[1] + xyz[2];
    // The negated comparisons also refuse NaN, and an infinite Y shows up in the sum. A white of
    // (0.9505, 1, 1.089) has the sum 3.0395 and becomes x = 0.3127, y = 0.3290.
    if (!std::isfinite(sum) || !(sum > 0) || !(xyz[1] > 0) || !std::isfinite(xyz[0]) || !std::isfinite(xyz[2]))
        return false;
    const cmsCIEXYZ point{xyz[0], xyz[1], xyz[2]};
    cmsXYZ2xyY(&result, &point);
    return true;
}

} // namespace

ColorModel GetColorModel(ColorSpaceKind kind)
{
    switch (kind) {
    case Gray18:
    case Gray22:
        return 20;
    case SRGB:
    case AdobeRGB:
    case AppleRGB:
        return 30;
    case CMYKCoated:
        return 40;
    default:
        // ColorSpaceKind is a plain integer, so values outside the enum can arrive here.
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::DAL::GetColorModel", 731, ToWString(kind));
    }
}

ProfileHandle CreateProfile_Gray18() { return GrayProfile(WhitePoint6504(), 1.8); }
ProfileHandle CreateProfile_Gray22() { return GrayProfile(WhitePoint6504(), 2.2); }
ProfileHandle CreateProfile_SRGB() { return ProfileHandle(cmsCreate_sRGBProfile()); }

ProfileHandle CreateProfile_AdobeRGB()
{
    // Each triple is x, y and relative luminance, in the order red, green, blue; the luminances
    // add up to 1 but for rounding.
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 0.297361}, {0.21, 0.71, 0.627355}, {0.15, 0.06, 0.075285}};
    return RgbProfile(primaries, 2.19921875);
}

ProfileHandle CreateProfile_AppleRGB()
{
    const cmsCIExyYTRIPLE primaries{{0.625, 0.34, 0.244634}, {0.28, 0.595, 0.672034}, {0.155, 0.07, 0.083332}};
    return RgbProfile(primaries, 1.8);
}

ProfileHandle LoadResourceProfile(const Quelm::WString& fileName)
{
    const Quelm::WString path = COS::GetResourceFullPath(u"ICCs\\" + fileName, false);
    IO::File file(path);
    std::string bytes;
    file.GetChars(0, file.GetSize(), bytes);
    // lcms2 copies a memory block that it opens for reading, so the profile outlives the local
    // buffer.
    return ProfileHandle(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

ProfileHandle CreateProfile_CMYKISOcoated_v2_bas()
{
    ProfileHandle profile = LoadResourceProfile(u"ISOcoated_v2_bas.ICC");
    if (!profile)
        Raise(ERR_RESOURCE_DAMAGED, "Zorvane::Folian::DAL::CreateProfile_CMYKISOcoated_v2_bas", 109);
    return profile;
}

ProfileHandle CreateProfile_CalGray(ColorSpacePtr space)
{
    constexpr const char* kFunction = "Zorvane::Folian::DAL::CreateProfile_CalGray";
    cmsCIExyY white;
    if (!ToXyY(space->WhitePoint, white) || !std::isfinite(space->Gamma[0]) || !(space->Gamma[0] > 0))
        Raise(ERR_WRONG_PARAM, kFunction, 118);
    ProfileHandle profile = GrayProfile(white, space->Gamma[0]);
    if (!profile)
        Raise(ERR_WRONG_PARAM, kFunction, 121);
    return profile;
}

ProfileHandle CreateProfile_CalRGB(ColorSpacePtr space)
{
    constexpr const char* kFunction = "Zorvane::Folian::DAL::CreateProfile_CalRGB";
    cmsCIExyY white;
    cmsCIExyYTRIPLE primaries;
    // Matrix holds the XYZ of red, green and blue as three consecutive triples. Each needs a
    // positive Y, so a black primary is refused like a bad white point.
    if (!ToXyY(space->WhitePoint, white) || !ToXyY(space->Matrix, primaries.Red) ||
        !ToXyY(space->Matrix + 3, primaries.Green) || !ToXyY(space->Matrix + 6, primaries.Blue))
        Raise(ERR_WRONG_PARAM, kFunction, 132);
    // Starting from null lets a bad gamma or a failed build simply leave its slot empty: creation
    // is then skipped, and the curves that were built are still freed.
    cmsToneCurve* curves[3] = {};
    for (int i = 0; i < 3; ++i)
        if (std::isfinite(space->Gamma[i]) && space->Gamma[i] > 0)
            curves[i] = cmsBuildGamma(nullptr, space->Gamma[i]);
    ProfileHandle profile;
    if (curves[0] && curves[1] && curves[2])
        profile = ProfileHandle(cmsCreateRGBProfile(&white, &primaries, curves));
    // Freeing comes before the raise below, which would otherwise leak the curves.
    for (cmsToneCurve* curve : curves)
        if (curve)
            cmsFreeToneCurve(curve);
    if (!profile)
        Raise(ERR_WRONG_PARAM, kFunction, 144);
    return profile;
}

ProfileHandle CreateProfile_CalLab(ColorSpacePtr space)
{
    constexpr const char* kFunction = "Zorvane::Folian::DAL::CreateProfile_CalLab";
    cmsCIExyY white;
    if (!ToXyY(space->WhitePoint, white))
        Raise(ERR_WRONG_PARAM, kFunction, 153);
    ProfileHandle profile(cmsCreateLab4Profile(&white));
    if (!profile)
        Raise(ERR_WRONG_PARAM, kFunction, 156);
    return profile;
}

ProfileHandle OpenICCProfile(ColorSpacePtr space)
{
    ADP::SwapablePtr<ADP::Stream_ICC_Profile> stream = space->ICCProfile;
    // Taken before the reference to the data and held until return, so it spans the use of both
    // the bytes and N.
    ADP::Memory::AutoLockPtr pin(stream);
    const std::string& bytes = stream->data;
    ProfileHandle profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    if (!profile)
        return profile;
    // lcms2 reads as many values per pixel as the profile has channels: a
    // profile that disagrees with N is no profile for this space.
    const cmsColorSpaceSignature signature = cmsGetColorSpace(profile.Get());
    // The list is needed besides the channel count: cmsChannelsOf answers 3 for signatures it does
    // not know, and an HSV profile would also match N = 3. A CMYK profile in a stream with N = 3
    // fails on the count, 4 against 3.
    const bool known = signature == cmsSigGrayData || signature == cmsSigRgbData || signature == cmsSigCmykData ||
                       signature == cmsSigLabData;
    if (!known || cmsChannelsOf(signature) != stream->N)
        profile.Release();
    return profile;
}

} // namespace Zorvane::Folian::DAL
