/*
 * Checks conversion of single colours and colour arrays from PDF colour spaces into the numbered
 * output kinds, along with component counts and default colours. The tests build a space with the
 * fixture functions and send it through a converter, by way of a small helper for one colour or
 * directly for arrays. They compare the values exactly where the input passes unchanged or by
 * plain arithmetic, and within a tolerance where a profile is involved. Bad input has to raise a
 * given error code from a given function, so renaming or moving a check inside the converter shows
 * up here.
 */
#include "folian/dal/colors/Colors.h"

#include <gtest/gtest.h>

#include <cmath>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/colors/testing/ColorFixtures.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL {
namespace {

using ADP::ColorSpace;
using Folian::Testing::RaisesFrame;
using namespace Testing;

// Errors are matched by the full name of the function that raises them. A Pattern space given to
// ConvertColor is therefore expected under the GetCompNum name, since the component count is where
// it fails.
constexpr const char* kConvert = "Zorvane::Folian::DAL::Colors::ConvertColor";
constexpr const char* kCompNum = "Zorvane::Folian::DAL::Colors::GetCompNum";

// Space and colour come by value so that tests can pass temporaries and brace lists. A raised
// error leaves through this helper to the RaisesFrame around the call.
std::vector<double> Convert(Colors& colors, ColorSpacePtr space, std::vector<double> color, std::int32_t kind)
{
    std::vector<double> out;
    EXPECT_TRUE(colors.ConvertColor(std::move(space), color, kind, out));
    return out;
}

void ExpectNear(const std::vector<double>& a, const std::vector<double>& b, double tolerance)
{
    // A size mismatch returns from this helper before the loop can index past the shorter vector;
    // the calling test goes on. A tolerance of 0 asks for equal values.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << i;
}

TEST(Colors, ComponentsAndDefaults)
{
    Converter c;
    EXPECT_EQ(c.colors.bestGray, 1);
    EXPECT_EQ(c.colors.bestRGB, 3);
    EXPECT_EQ(c.colors.bestCMYK, 6);
    // An Indexed space has one component whatever its base has. ICC defaults are 0 moved into the
    // Range: {0.2, 1} gives 0.2 and {-1, -0.5} gives -0.5. DeviceCMYK starts at black, but a
    // four-channel ICC space at all zeros, and colorants start at full tint.
    const struct {
        ColorSpacePtr space;
        std::uint8_t components;
        std::vector<double> initial;
    } cases[] = {
        {Space(ColorSpace::DeviceGray), 1, {0}},
        {Space(ColorSpace::CalRGB), 3, {0, 0, 0}},
        {Space(ColorSpace::DeviceCMYK), 4, {0, 0, 0, 1}},
        {IndexedSpace(Space(ColorSpace::DeviceCMYK), 0, "abcd"), 1, {0}},
        {IccSpace(4, ""), 4, {0, 0, 0, 0}},
        {IccSpace(3, "", {0.2, 1, 0.2, 1, 0.2, 1}), 3, {0.2, 0.2, 0.2}},
        {IccSpace(1, "", {-1, -0.5}), 1, {-0.5}},
        {DeviceNSpace({"Cyan", "Spot1"}, Space(ColorSpace::DeviceCMYK), {}), 2, {1, 1}},
        {SeparationSpace("Spot", Space(ColorSpace::DeviceGray), {}), 1, {1}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(c.colors.GetCompNum(k.space), k.components);
        // The leftover 9 shows that GetDefaultColor replaces the contents of the vector instead of
        // appending to them.
        std::vector<double> initial{9};
        c.colors.GetDefaultColor(k.space, initial);
        EXPECT_EQ(initial, k.initial);
    }
    ColorSpacePtr lab = Space(ColorSpace::Lab);
    std::vector<double> initial;
    c.colors.GetDefaultColor(lab, initial);
    EXPECT_EQ(initial, (std::vector<double>{0, 0, 0}));
    // The four Range entries bound the second and third components, not the first. Zero moved into
    // -50..-10 becomes -10, and into 20..80 becomes 20.
    lab->Range[0] = -50;
    lab->Range[1] = -10;
    lab->Range[2] = 20;
    lab->Range[3] = 80;
    c.colors.GetDefaultColor(lab, initial);
    EXPECT_EQ(initial, (std::vector<double>{0, -10, 20}));

    EXPECT_TRUE(RaisesFrame([&] { c.colors.GetDefaultColor(Space(ColorSpace::Pattern), initial); },
                            "Folian::ERR_NOT_IMPLEMENTED", "Zorvane::Folian::DAL::Colors::GetDefaultColor", 0));
    EXPECT_TRUE(RaisesFrame([&] { c.colors.GetCompNum(Space(ColorSpace::Pattern)); }, "Folian::ERR_WRONG_PARAM",
                            kCompNum, 0));
    // N itself is checked here, before the profile bytes matter: 0 and 5 lie just outside the
    // accepted 1 to 4.
    for (std::uint8_t n : {0, 5})
        EXPECT_TRUE(RaisesFrame([&] { c.colors.GetCompNum(IccSpace(n, "")); }, "Folian::ERR_WRONG_PARAM", kCompNum,
                                0));
    EXPECT_EQ(Colors::GetCompNum(1), 1);
    EXPECT_EQ(Colors::GetCompNum(5), 3);
    EXPECT_EQ(Colors::GetCompNum(6), 4);
    // Kind 6 is the last one; 7 fails in the helper that maps a kind to its colour model.
    EXPECT_TRUE(RaisesFrame([] { Colors::GetCompNum(7); }, "Folian::ERR_INCONSISTENCY",
                            "Zorvane::Folian::DAL::GetColorModel", 0));
}

TEST(Colors, DeviceColours)
{
    Converter c;
    const ColorSpacePtr rgb = Space(ColorSpace::DeviceRGB);
    // Device RGB into sRGB is handed through untouched, so even 1.2 survives. The clamp applies
    // once a transform is needed.
    EXPECT_EQ(Convert(c.colors, rgb, {1.2, 0, 0}, SRGB), (std::vector<double>{1.2, 0, 0}));
    // Beyond 1 is clamped before lcms2 sees it: still bright red.
    const std::vector<double> adobe = Convert(c.colors, rgb, {1.2, 0, 0}, AdobeRGB);
    ExpectNear(adobe, Convert(c.colors, rgb, {1, 0, 0}, AdobeRGB), 0);
    EXPECT_GT(adobe[0], 0.8);
    EXPECT_LT(adobe[1], 0.2);
    for (double v : Convert(c.colors, rgb, {1, 0, -3}, AppleRGB))
        EXPECT_TRUE(v >= 0 && v <= 1);

    const ColorSpacePtr cmyk = Space(ColorSpace::DeviceCMYK);
    EXPECT_EQ(Convert(c.colors, cmyk, {0, 0, 0, 1}, CMYKCoated), (std::vector<double>{0, 0, 0, 1}));
    // Black ink goes through the coated profile and does not come out as exactly 0, hence a bound
    // instead of a value.
    EXPECT_LT(Convert(c.colors, cmyk, {0, 0, 0, 1}, Gray18)[0], 0.35);
    EXPECT_GT(Convert(c.colors, cmyk, {0, 0, 0, 0}, SRGB)[0], 0.9);

    const ColorSpacePtr gray = Space(ColorSpace::DeviceGray);
    EXPECT_EQ(Convert(c.colors, gray, {0.5}, Gray18), (std::vector<double>{0.5}));
    // Decoding with 1.8 and encoding with 2.2 gives 0.5^(1.8/2.2), about 0.567.
    EXPECT_NEAR(Convert(c.colors, gray, {0.5}, Gray22)[0], std::pow(std::pow(0.5, 1.8), 1 / 2.2), 2e-3);

    // The same colours through the array form.
    const double in[6] = {1.2, 0, 0, 0.2, 0.4, 0.6};
    double out[6];
    // Six values are two RGB colours, converted in one call and written one after the other.
    EXPECT_TRUE(c.colors.ConvertColor(rgb, in, 6, AdobeRGB, out, 6));
    ExpectNear({out[0], out[1], out[2]}, adobe, 1e-12);
    ExpectNear({out[3], out[4], out[5]}, Convert(c.colors, rgb, {0.2, 0.4, 0.6}, AdobeRGB), 1e-12);
    // Five values are not a whole number of RGB colours.
    EXPECT_TRUE(RaisesFrame([&] { c.colors.ConvertColor(rgb, in, 5, SRGB, out, 6); }, "Folian::ERR_WRONG_PARAM",
                            kConvert, 0));
    double four[8];
    Quelm::Errors raised;
    // Two RGB colours need 2 * 4 = 8 CMYK values, so room for 7 is refused, and the error carries
    // the size that was given.
    EXPECT_TRUE(RaisesFrame([&] { c.colors.ConvertColor(rgb, in, 6, CMYKCoated, four, 7); },
                            "Folian::ERR_WRONG_PARAM", kConvert, 0, &raised));
    EXPECT_EQ(raised.back().Data1, u"7");
    EXPECT_TRUE(RaisesFrame([&] { Convert(c.colors, rgb, {0.1, 0.2}, SRGB); }, "Folian::ERR_WRONG_PARAM", kConvert,
                            0));
    EXPECT_TRUE(RaisesFrame([&] { Convert(c.colors, Space(ColorSpace::Pattern), {0}, SRGB); },
                            "Folian::ERR_WRONG_PARAM", kCompNum, 0));
}

// A converter keeps the transforms of its device profiles. Every device
// space into every kind, taken in turn on one converter, equals the first
// conversion of a fresh one: no kept transform answers for another pair.
TEST(Colors, KeptDeviceTransformsAnswerOnlyForTheirPair)
{
    struct Device {
        std::int32_t family;
        std::vector<std::vector<double>> colours;
    };
    const std::vector<Device> devices = {
        {ColorSpace::DeviceGray, {{0}, {0.3}, {1}}},
        {ColorSpace::DeviceRGB, {{1, 0, 0}, {0.2, 0.4, 0.6}, {0, 0, 1}}},
        {ColorSpace::DeviceCMYK, {{0, 0, 0, 1}, {0.1, 0.5, 0.2, 0}, {1, 0, 0, 0}}},
    };
    const std::int32_t kinds[] = {Gray18, Gray22, SRGB, AdobeRGB, AppleRGB, CMYKCoated};
    Converter shared;
    // The second round meets a converter that has already seen all 18 pairs of space and kind, so
    // a kept transform filed under the wrong pair would show up there at the latest.
    for (int round = 0; round < 2; ++round) {
        for (const Device& device : devices) {
            for (std::int32_t kind : kinds) {
                for (const std::vector<double>& colour : device.colours) {
                    // Made anew for each colour, so that the reference value never comes from a
                    // transform kept by an earlier conversion.
                    Converter fresh;
                    const std::vector<double> first = Convert(fresh.colors, Space(device.family), colour, kind);
                    EXPECT_EQ(Convert(shared.colors, Space(device.family), colour, kind), first)
                        << "family " << device.family << " kind " << kind << " round " << round;
                }
            }
        }
    }
}

TEST(Colors, CieColours)
{
    Converter c;
    ColorSpacePtr lab = Space(ColorSpace::Lab);
    lab->WhitePoint[0] = 0.9505;
    lab->WhitePoint[2] = 1.089;
    // The second component is clamped into the default Range, 150 to 100, so both calls must give
    // identical results.
    ExpectNear(Convert(c.colors, lab, {50, 150, -20}, SRGB), Convert(c.colors, lab, {50, 100, -20}, SRGB), 0);
    ExpectNear(Convert(c.colors, lab, {100, 0, 0}, SRGB), {1, 1, 1}, 2e-3);
    ColorSpacePtr calGray = Space(ColorSpace::CalGray);
    calGray->WhitePoint[0] = 0.9505;
    calGray->WhitePoint[2] = 1.089;
    calGray->Gamma[0] = 2.2;
    // The space's gamma of 2.2 matches that of the target, so the value comes back nearly
    // unchanged.
    EXPECT_NEAR(Convert(c.colors, calGray, {0.5}, Gray22)[0], 0.5, 2e-3);
    // A white point without chromaticity makes no profile.
    calGray->WhitePoint[1] = 0;
    // This space was converted successfully just before, so the error also shows that the changed
    // white point is read again.
    EXPECT_TRUE(RaisesFrame([&] { Convert(c.colors, calGray, {0.5}, Gray22); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::DAL::CreateProfile_CalGray", 0));
}

TEST(Colors, IccColours)
{
    Converter c;
    const ProfileHandle srgb = CreateProfile_SRGB();
    const ColorSpacePtr icc = IccSpace(3, ProfileBytes(srgb.Get()));
    // Unlike device RGB into sRGB, the embedded profile is compared within a tolerance, not for
    // equality.
    ExpectNear(Convert(c.colors, icc, {0.2, 0.4, 0.6}, SRGB), {0.2, 0.4, 0.6}, 1e-4);
    // Bytes lcms2 refuses: the Alternate, or the device space of N. The
    // single colour goes unclamped, the array clamped into the Range.
    const ColorSpacePtr broken = IccSpace(3, "not a profile");
    EXPECT_EQ(Convert(c.colors, broken, {1.2, 0, 0}, SRGB), (std::vector<double>{1.2, 0, 0}));
    const double in[3] = {1.2, 0, 0};
    double out[3];
    c.colors.ConvertColor(broken, in, 3, SRGB, out, 3);
    EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{1, 0, 0}));
    const ColorSpacePtr withAlternate = IccSpace(1, "junk", {}, Space(ColorSpace::DeviceGray));
    EXPECT_EQ(Convert(c.colors, withAlternate, {0.3}, Gray18), (std::vector<double>{0.3}));
    // A profile whose channels are not N is no profile for the space.
    const ColorSpacePtr mismatched = IccSpace(4, ProfileBytes(srgb.Get()));
    // Three channels against an N of 4: the profile is dropped and the colour is treated as
    // DeviceCMYK, which passes into the CMYK kind unchanged.
    EXPECT_EQ(Convert(c.colors, mismatched, {0, 0, 0, 1}, CMYKCoated), (std::vector<double>{0, 0, 0, 1}));
    Quelm::Errors raised;
    // Two components pass the count check, but no device space has two, so without a usable
    // profile or an Alternate there is nothing to fall back on.
    EXPECT_TRUE(RaisesFrame([&] { Convert(c.colors, IccSpace(2, "junk"), {0, 0}, SRGB); }, "Folian::ERR_WRONG_PARAM",
                            kConvert, 0, &raised));
    EXPECT_EQ(raised.back().Data1, u"2");
}

TEST(Colors, IndexedColours)
{
    Converter c;
    // The lookup holds two RGB entries although hival 2 promises three. Entry 1 is 0x33, 0x66,
    // 0x99, that is 51, 102 and 153 over 255: 0.2, 0.4, 0.6.
    const ColorSpacePtr indexed = IndexedSpace(Space(ColorSpace::DeviceRGB), 2, "\x01\x02\x03\x33\x66\x99");
    EXPECT_EQ(Convert(c.colors, indexed, {1}, SRGB), (std::vector<double>{0.2, 0.4, 0.6}));
    // The index is cut down, not rounded: 1.5 picks entry 1, where rounding to 2 would run past
    // the lookup.
    EXPECT_EQ(Convert(c.colors, indexed, {1.5}, SRGB), (std::vector<double>{0.2, 0.4, 0.6}));
    // The lookup bounds the index, whatever hival says; hival clamps it.
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { Convert(c.colors, indexed, {2}, SRGB); }, "Folian::ERR_PDF_STRUCTURE", kConvert, 0,
                            &raised));
    EXPECT_EQ(raised.back().Data1, u"2");
    const ColorSpacePtr clamped = IndexedSpace(Space(ColorSpace::DeviceRGB), 1, "\x01\x02\x03\x33\x66\x99");
    // Hival is 1 here, so 200 becomes 1 and finds a full entry.
    EXPECT_EQ(Convert(c.colors, clamped, {200}, SRGB), (std::vector<double>{0.2, 0.4, 0.6}));
    // Too large a finite index is clamped, but negative, NaN and infinite ones are errors.
    for (double bad : {-1.0, std::nan(""), double(INFINITY)})
        EXPECT_TRUE(RaisesFrame([&] { Convert(c.colors, clamped, {bad}, SRGB); }, "Folian::ERR_PDF_STRUCTURE",
                                kConvert, 0));
    const double in[4] = {0, 1, 1, 0};
    double out[12];
    c.colors.ConvertColor(clamped, in, 4, SRGB, out, 12);
    // Indices 0, 1, 1, 0 give twelve values: out[3] is the red of the second colour, entry 1, and
    // out[11] the blue of the fourth, entry 0.
    EXPECT_DOUBLE_EQ(out[3], 0.2);
    EXPECT_DOUBLE_EQ(out[11], 3 / 255.0);
    // Cutting -0.5 down to a whole number would give a valid 0, so the sign has to be tested
    // first.
    const double negative[2] = {0, -0.5};
    EXPECT_TRUE(RaisesFrame([&] { c.colors.ConvertColor(clamped, negative, 2, SRGB, out, 12); },
                            "Folian::ERR_PDF_STRUCTURE", kConvert, 0));
}

TEST(Colors, SeparationAndDeviceN)
{
    Converter c;
    const ColorSpacePtr gray = Space(ColorSpace::DeviceGray);
    const ColorSpacePtr all = SeparationSpace("All", gray, {});
    const ColorSpacePtr none = SeparationSpace("None", gray, {});
    // All puts the tint on every channel: as is in CMYK, as 1 minus the tint in gray and RGB. None
    // leaves no mark, so it gives white whatever the tint. Neither needs the tint transform, which
    // is empty here.
    EXPECT_EQ(Convert(c.colors, all, {1}, SRGB), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(Convert(c.colors, all, {1}, CMYKCoated), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(Convert(c.colors, all, {0.25}, Gray22), (std::vector<double>{0.75}));
    EXPECT_EQ(Convert(c.colors, none, {1}, SRGB), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(Convert(c.colors, none, {1}, CMYKCoated), (std::vector<double>{0, 0, 0, 0}));

    const ColorSpacePtr spot = SeparationSpace("Spot", gray, Exponential({1}, {0.5}));
    EXPECT_EQ(Convert(c.colors, spot, {1}, Gray18), (std::vector<double>{0.5}));
    const double tints[2] = {0, 1};
    double out[6];
    // Two tints into gray fill two of the six places; a target larger than needed is accepted.
    c.colors.ConvertColor(spot, tints, 2, Gray18, out, 6);
    EXPECT_EQ(std::vector<double>(out, out + 2), (std::vector<double>{1, 0.5}));
    // A function of two inputs cannot serve a space with one colorant.
    const ColorSpacePtr wrong = SeparationSpace("Spot", gray, Calculator(2, 1, "{ add }"));
    EXPECT_TRUE(RaisesFrame([&] { Convert(c.colors, wrong, {1}, Gray18); }, "Folian::ERR_PDF_STRUCTURE", kConvert,
                            0));

    const ColorSpacePtr cmyk = Space(ColorSpace::DeviceCMYK);
    // Process colorants go straight into CMYK; the tint transform is not run.
    const ColorSpacePtr process = DeviceNSpace({"Black", "Cyan"}, cmyk, {});
    // Names choose the channel, not their order: Black 0.7 lands in the fourth place and Cyan 0.2
    // in the first.
    EXPECT_EQ(Convert(c.colors, process, {0.7, 0.2}, CMYKCoated), (std::vector<double>{0.2, 0, 0, 0.7}));
    const double pairs[4] = {0.7, 0.2, 0.1, 0.3};
    double cmykOut[8];
    c.colors.ConvertColor(process, pairs, 4, CMYKCoated, cmykOut, 8);
    EXPECT_EQ(std::vector<double>(cmykOut, cmykOut + 8), (std::vector<double>{0.2, 0, 0, 0.7, 0.3, 0, 0, 0.1}));
    // One name outside the process colorants is enough for the tint transform to run. It leaves
    // both inputs on the stack and adds 0.5 and 0, giving 0.3, 0.6, 0.5, 0.
    const ColorSpacePtr spots = DeviceNSpace({"Cyan", "Spot"}, cmyk, Calculator(2, 4, "{ 0.5 0 }"));
    EXPECT_EQ(Convert(c.colors, spots, {0.3, 0.6}, CMYKCoated), (std::vector<double>{0.3, 0.6, 0.5, 0}));
    const ColorSpacePtr nones = DeviceNSpace({"None", "None"}, cmyk, {});
    EXPECT_EQ(Convert(c.colors, nones, {0.3, 0.6}, SRGB), (std::vector<double>{1, 1, 1}));
}

// Spaces that lead back to themselves, or chains beyond the depth limit, end
// in an error instead of a stack overflow.
TEST(Colors, Chains)
{
    Converter c;
    ColorSpacePtr loop = IndexedSpace({}, 0, "\x10");
    loop->Base = loop;
    EXPECT_TRUE(RaisesFrame([&] { Convert(c.colors, loop, {0}, SRGB); }, "Folian::ERR_PDF_STRUCTURE", kConvert, 0));
    // Cuts the cycle, so that the space no longer holds a handle to itself.
    loop->Base = ColorSpacePtr();
    ColorSpacePtr separation = SeparationSpace("Spot", {}, Exponential({0}, {1}));
    separation->SeparationAlternate = separation;
    EXPECT_TRUE(RaisesFrame([&] { Convert(c.colors, separation, {0.5}, SRGB); }, "Folian::ERR_PDF_STRUCTURE",
                            kConvert, 0));
    separation->SeparationAlternate = ColorSpacePtr();

    Quelm::Limits limits;
    limits.colorSpaceDepth = 4;
    Quelm::ScopedLimits scoped(limits);
    ColorSpacePtr chain = Space(ColorSpace::DeviceGray);
    // Unreadable profile bytes force each ICC space on to its Alternate. Three of them around
    // DeviceGray make a chain of four spaces, exactly the limit; the fifth, added below, must
    // fail.
    for (int i = 0; i < 3; ++i)
        chain = IccSpace(1, "junk", {}, chain);
    EXPECT_EQ(Convert(c.colors, chain, {0.5}, Gray18), (std::vector<double>{0.5}));
    chain = IccSpace(1, "junk", {}, chain);
    EXPECT_TRUE(RaisesFrame([&] { Convert(c.colors, chain, {0.5}, Gray18); }, "Folian::ERR_PDF_STRUCTURE", kConvert,
                            0));
}

} // namespace
} // namespace Zorvane::Folian::DAL
