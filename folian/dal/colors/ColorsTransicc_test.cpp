#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "folian/dal/colors/Colors.h"
#include "folian/dal/colors/testing/ColorFixtures.h"
#include "folian/dal/colors/testing/ToolRun.h"

// Single colours against lcms2's own calculator with the same profiles,
// relative colorimetric and no flags (its normal precalculation). transicc reads and writes gray
// and RGB in 0..255 and prints four decimals.

namespace Zorvane::Folian::DAL {
namespace {

using ADP::ColorSpace;
using namespace Testing;

class ProfileFolder {
public:
    ProfileFolder()
    {
        char pattern[] = "/tmp/plotmere-icc-XXXXXX";
        if (::mkdtemp(pattern))
            folder_ = pattern;
    }
    ~ProfileFolder()
    {
        for (const std::string& file : files_)
            ::unlink(file.c_str());
        if (!folder_.empty())
            ::rmdir(folder_.c_str());
    }
    std::string Save(const std::string& name, cmsHPROFILE profile)
    {
        const std::string path = folder_ + "/" + name;
        cmsSaveProfileToFile(profile, path.c_str());
        files_.push_back(path);
        return path;
    }

private:
    std::string folder_;
    std::vector<std::string> files_;
};

double Scale(std::int32_t family)
{
    return family == ColorSpace::DeviceCMYK ? 100 : family == ColorSpace::Lab ? 1 : 255;
}

// The tool works in single-precision pixel formats and prints four
// decimals; our transforms use double formats. lcms2's two paths differ by
// up to about 1e-4 of the range, and by more where an output curve is steep
// (a gamma curve just above 0 magnifies single-precision noise).
double Tolerance(double v) { return v < 0.02 ? 5e-3 : 1e-4; }

TEST(ColorsTransicc, SingleColours)
{
    double worst = 0;
    Converter c;
    ProfileFolder folder;
    ColorSpacePtr lab = Space(ColorSpace::Lab);
    lab->WhitePoint[0] = 0.9505;
    lab->WhitePoint[2] = 1.089;
    const ProfileHandle gray18 = CreateProfile_Gray18(), gray22 = CreateProfile_Gray22(), srgb = CreateProfile_SRGB(),
                        adobe = CreateProfile_AdobeRGB(), apple = CreateProfile_AppleRGB(),
                        cmyk = CreateProfile_CMYKISOcoated_v2_bas(), labProfile = CreateProfile_CalLab(lab);
    const std::string files[] = {folder.Save("gray18.icc", gray18.Get()), folder.Save("gray22.icc", gray22.Get()),
                                 folder.Save("srgb.icc", srgb.Get()),     folder.Save("adobe.icc", adobe.Get()),
                                 folder.Save("apple.icc", apple.Get()),   folder.Save("cmyk.icc", cmyk.Get())};
    const std::string labFile = folder.Save("lab.icc", labProfile.Get());

    const struct {
        ColorSpacePtr space;
        std::string profile;
        std::vector<std::vector<double>> colours;
    } sources[] = {
        {Space(ColorSpace::DeviceGray), files[0], {{0}, {0.25}, {0.5}, {0.9}, {1}}},
        {Space(ColorSpace::DeviceRGB), files[2], {{0, 0, 0}, {1, 0, 0}, {0.2, 0.4, 0.6}, {0.9, 0.8, 0.1}, {1, 1, 1}}},
        {Space(ColorSpace::DeviceCMYK), files[5], {{0, 0, 0, 1}, {1, 0, 0, 0}, {0.1, 0.5, 0.3, 0.2}, {0, 0, 0, 0}}},
        {lab, labFile, {{50, 20, -30}, {90, -10, 5}, {20, 0, 0}}},
    };
    for (const auto& source : sources) {
        for (std::int32_t kind = Gray18; kind <= CMYKCoated; ++kind) {
            const std::int32_t family = source.space->family;
            if ((family == ColorSpace::DeviceGray && kind == Gray18) || (family == ColorSpace::DeviceRGB && kind == SRGB) ||
                (family == ColorSpace::DeviceCMYK && kind == CMYKCoated))
                continue; // passed through unchanged
            std::ostringstream input;
            input.precision(17);
            for (const auto& colour : source.colours) {
                for (double v : colour)
                    input << v * (family == ColorSpace::Lab ? 1 : Scale(family)) << " ";
                input << "\n";
            }
            std::string output;
            double cpu = 0;
            const bool ran = RunTool({"transicc", "-t1", "-c1", "-n", "-i" + source.profile, "-o" + files[kind - 1]},
                                     input.str(), output, cpu);
            if (!ran)
                GTEST_SKIP() << "transicc is not installed (scripts/install-deps)";
            EXPECT_LT(cpu, 30.0);
            std::istringstream lines(output);
            const double outScale = kind == CMYKCoated ? 100 : 255;
            for (const auto& colour : source.colours) {
                std::vector<double> ours;
                c.colors.ConvertColor(source.space, colour, kind, ours);
                for (double v : ours) {
                    double theirs = 0;
                    ASSERT_TRUE(lines >> theirs) << output;
                    const double d = std::fabs(v - std::clamp(theirs / outScale, 0.0, 1.0));
                    worst = std::max(worst, d);
                    EXPECT_LT(d, Tolerance(v)) << "family " << family << " kind " << kind << " ours " << v << " theirs " << theirs;
                }
            }
        }
    }
    std::printf("largest difference from transicc: %g\n", worst);
}

} // namespace
} // namespace Zorvane::Folian::DAL
