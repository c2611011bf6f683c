#include "folian/dal/colors/GrayLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "folian/dal/colors/Profiles.h"

namespace Zorvane::Folian::DAL {
namespace {

// The level the image conversion's transform gives: lcms2 in doubles, then
// rounded to 8 bits.
int TransformLevel(cmsHTRANSFORM transform, const std::uint8_t* rgb)
{
    const double in[3] = {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
    double out = 0;
    cmsDoTransform(transform, in, &out, 1);
    return int(std::floor(std::clamp(out, 0.0, 1.0) * 255 + 0.5));
}

// Every device pair, on seeded colours, the grays and each channel's ramp:
// a table level is the transform's, and only a few colours are left to it.
TEST(GrayLevels, LevelsAreTheTransforms)
{
    ProfileHandle (*const rgbs[])() = {CreateProfile_SRGB, CreateProfile_AdobeRGB, CreateProfile_AppleRGB};
    ProfileHandle (*const grays[])() = {CreateProfile_Gray18, CreateProfile_Gray22};
    std::vector<std::uint8_t> colours;
    for (unsigned v = 0; v < 256; ++v) {
        const std::uint8_t u = std::uint8_t(v);
        colours.insert(colours.end(), {u, u, u, u, 0, 0, 0, u, 0, 0, 0, u, 255, u, 255});
    }
    std::mt19937 rng(45);
    for (int i = 0; i < 3 * 40000; ++i)
        colours.push_back(std::uint8_t(rng()));
    const std::size_t count = colours.size() / 3;
    std::size_t left = 0;
    for (const auto rgbProfile : rgbs)
        for (const auto grayProfile : grays) {
            const ProfileHandle rgb = rgbProfile(), gray = grayProfile();
            const GrayLevels levels(rgb.Get(), gray.Get());
            ASSERT_TRUE(levels.Usable());
            TransformHandle transform(cmsCreateTransform(rgb.Get(), TYPE_RGB_DBL, gray.Get(), TYPE_GRAY_DBL,
                                                         INTENT_RELATIVE_COLORIMETRIC, 0));
            std::size_t edge = 0;
            for (std::size_t p = 0; p < count; ++p) {
                const std::uint8_t* c = colours.data() + 3 * p;
                const int level = levels.Level(c);
                if (level < 0)
                    ++edge;
                else
                    ASSERT_EQ(level, TransformLevel(transform.Get(), c))
                        << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
            }
            EXPECT_LT(edge, count / 200);
            left += edge;
        }
    // Some colours do reach the transform (about 0.14% of all).
    EXPECT_GT(left, 0u);
}

TEST(GrayLevels, OnlyRgbIntoGray)
{
    const ProfileHandle rgb = CreateProfile_SRGB(), gray = CreateProfile_Gray18();
    ProfileHandle lab(cmsCreateLab4Profile(nullptr));
    EXPECT_FALSE(GrayLevels(nullptr, gray.Get()).Usable());
    EXPECT_FALSE(GrayLevels(gray.Get(), gray.Get()).Usable());
    EXPECT_FALSE(GrayLevels(rgb.Get(), rgb.Get()).Usable());
    EXPECT_FALSE(GrayLevels(lab.Get(), gray.Get()).Usable());
}

} // namespace
} // namespace Zorvane::Folian::DAL
