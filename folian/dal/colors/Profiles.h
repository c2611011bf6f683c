#pragma once

#include <cstdint>
#include <utility>

#include <lcms2.h>

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/dal/module/Module.h"

// The output colour kinds of the PDF library, the lcms2 profiles behind
// them and the owners of lcms2 profiles and transforms.

namespace Zorvane::Folian::DAL {

using ColorSpacePtr = ADP::SwapablePtr<ADP::ColorSpace>;

enum ColorKind : std::int32_t {
    Gray18 = 1,
    Gray22 = 2,
    SRGB = 3,
    AdobeRGB = 4,
    AppleRGB = 5,
    CMYKCoated = 6,
};

// A value of ColorKind, and the colour model of one: 20 gray, 30 RGB, 40
// CMYK.
using ColorSpaceKind = std::int32_t;
using ColorModel = std::int32_t;

// 20 gray (kinds 1, 2), 30 RGB (3 to 5), 40 CMYK (6); any other kind raises
// "Folian::ERR_INCONSISTENCY" with the kind as Data1.
ColorModel GetColorModel(ColorSpaceKind kind);

// The kinds whose profiles interpret DeviceGray, DeviceRGB and DeviceCMYK
// values are module state: GetBestMatchGray, GetBestMatchRGB and
// GetBestMatchCMYK of module/Module.h.

// Owns one lcms2 profile.
class ProfileHandle {
public:
    ProfileHandle() = default;
    explicit ProfileHandle(cmsHPROFILE profile) : profile_(profile) {}
    ProfileHandle(ProfileHandle&& other) noexcept : profile_(std::exchange(other.profile_, nullptr)) {}
    ProfileHandle& operator=(ProfileHandle&& other) noexcept
    {
        if (this != &other) {
            Release();
            profile_ = std::exchange(other.profile_, nullptr);
        }
        return *this;
    }
    ~ProfileHandle() { Release(); }

    void Release()
    {
        if (profile_)
            cmsCloseProfile(profile_);
        profile_ = nullptr;
    }
    cmsHPROFILE Get() const { return profile_; }
    explicit operator bool() const { return profile_ != nullptr; }

private:
    cmsHPROFILE profile_ = nullptr;
};

// Owns one lcms2 transform for the call that made it.
class TransformHandle {
public:
    explicit TransformHandle(cmsHTRANSFORM transform) : transform_(transform) {}
    TransformHandle(const TransformHandle&) = delete;
    TransformHandle& operator=(const TransformHandle&) = delete;
    ~TransformHandle()
    {
        if (transform_)
            cmsDeleteTransform(transform_);
    }
    cmsHTRANSFORM Get() const { return transform_; }
    explicit operator bool() const { return transform_ != nullptr; }

private:
    cmsHTRANSFORM transform_ = nullptr;
};

// Built-in profiles; empty when lcms2 fails.
ProfileHandle CreateProfile_Gray18();
ProfileHandle CreateProfile_Gray22();
ProfileHandle CreateProfile_SRGB();
ProfileHandle CreateProfile_AdobeRGB();
ProfileHandle CreateProfile_AppleRGB();
// "ISOcoated_v2_bas.ICC" of the "ICCs" resource folder; one that lcms2
// refuses raises "Folian::ERR_RESOURCE_DAMAGED".
ProfileHandle CreateProfile_CMYKISOcoated_v2_bas();
// A file of the "ICCs" resource folder; empty when lcms2 refuses it.
ProfileHandle LoadResourceProfile(const Quelm::WString& fileName);

// Profiles of CIE-based spaces; "Folian::ERR_WRONG_PARAM" when lcms2 fails.
ProfileHandle CreateProfile_CalGray(ColorSpacePtr space);
ProfileHandle CreateProfile_CalRGB(ColorSpacePtr space);
ProfileHandle CreateProfile_CalLab(ColorSpacePtr space);

// The profile of an ICCBased space's stream, or empty when lcms2 refuses
// the bytes or their channels are not the stream's N.
ProfileHandle OpenICCProfile(ColorSpacePtr space);

} // namespace Zorvane::Folian::DAL
