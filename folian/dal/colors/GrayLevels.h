#pragma once

#include <cstdint>

#include <lcms2.h>

namespace Zorvane::Folian::DAL {

// 8-bit RGB samples into 8-bit gray levels from tables, for an RGB
// matrix-shaper profile into a gray one: the sum of the channels'
// luminances (each curve times its colorant's Y) against the luminances
// where the levels change (the gray curve at k - 0.5 levels). lcms2's float
// pipeline lands within 2.5e-7 of that sum (relative, over every colour of
// the device profiles); a sum nearer a change than kNear is left to the
// transform, so every level is the one the transform's rounding gives.
class GrayLevels {
public:
    static constexpr double kNear = 1e-5;

    GrayLevels(cmsHPROFILE rgb, cmsHPROFILE gray);

    // False when a profile is not of that kind.
    bool Usable() const { return usable_; }

    // The level of three samples, or -1 when the transform must tell.
    int Level(const std::uint8_t* rgb) const
    {
        const double y = luminance_[0][rgb[0]] + luminance_[1][rgb[1]] + luminance_[2][rgb[2]];
        const double at = y * kBuckets;
        unsigned k = start_[at < kBuckets - 1 ? unsigned(at) : kBuckets - 1];
        while (y >= change_[k + 1])
            ++k;
        return y >= above_[k] && y < below_[k] ? int(k) : -1;
    }

private:
    static constexpr unsigned kBuckets = 4096;

    bool usable_ = false;
    double luminance_[3][256] = {};
    // change_[k]: where level k begins (0 and 256 unreachable); above_[k]
    // and below_[k]: the sums that surely give k.
    double change_[257] = {};
    double above_[256] = {}, below_[256] = {};
    // A level at or below that of every sum of the bucket.
    std::uint8_t start_[kBuckets] = {};
};

} // namespace Zorvane::Folian::DAL
