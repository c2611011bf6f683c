/*
 * Checks the converter's results against what lcms2's command-line tools give for the same
 * profiles. Both tests save the profiles in a temporary folder, run the tool for each pair of
 * source space and target kind that needs a conversion, convert the same input through the
 * converter and compare component by component. The colour test talks to its tool through text on
 * standard input and output; the image test goes through TIFF files written and read by the two
 * helpers here. The profile arrays are indexed by target kind minus one, so their order has to
 * follow the kinds.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "folian/dal/colors/Colors.h"
#include "folian/dal/colors/Samples.h"
#include "folian/dal/colors/testing/ColorFixtures.h"
#include "folian/dal/colors/testing/ToolRun.h"

// Single colours against lcms2's own calculator, and whole images against
// its TIFF converter, with the same profiles, relative colorimetric and no
// flags. transicc reads and writes gray and RGB in 0..255 and prints four
// decimals.

namespace Zorvane::Folian::DAL {
namespace {

using ADP::ColorSpace;
using namespace Testing;

// Records the paths of a test's files and removes them when the test function is left. ASSERT and
// GTEST_SKIP leave it by an ordinary return, so the destructor also runs then.
class ProfileFolder {
public:
    ProfileFolder()
    {
        // mkdtemp replaces the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/plotmere-icc-XXXXXX";
        if (::mkdtemp(pattern))
            folder_ = pattern;
    }
    ~ProfileFolder()
    {
        // rmdir removes only an empty directory, so the files go first. A recorded file that was
        // never written just makes unlink fail, which is ignored.
        for (const std::string& file : files_)
            ::unlink(file.c_str());
        if (!folder_.empty())
            ::rmdir(folder_.c_str());
    }
    // A file of the folder, removed with it.
    std::string Path(const std::string& name)
    {
        // Recorded before anything exists there, because the caller or a tool creates the file
        // later.
        files_.push_back(folder_ + "/" + name);
        return files_.back();
    }
    // Writes the profile out before returning and does not close it. The caller keeps the handle,
    // and a temporary one lives long enough.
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

// Factor from the converter's units to the tool's: gray 0.25 goes out as 63.75, an ink of 0.5 as
// 50, and Lab values as they are.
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
    // In the order of the target kinds: files[kind - 1] is the tool's output profile for that
    // kind. A kind inserted in the middle needs its file at the same place.
    const std::string files[] = {folder.Save("gray18.icc", gray18.Get()), folder.Save("gray22.icc", gray22.Get()),
                                 folder.Save("srgb.icc", srgb.Get()),     folder.Save("adobe.icc", adobe.Get()),
                                 folder.Save("apple.icc", apple.Get()),   folder.Save("cmyk.icc", cmyk.Get())};
    const std::string labFile = folder.Save("lab.icc", labProfile.Get());

    // The device spaces name no profile themselves. Each is paired here with the file that has to
    // match the profile the converter takes for that family, or the two sides would convert from
    // different colours.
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
            // 17 significant digits bring a double back unchanged, so the tool does not start from
            // a rounded colour.
            input.precision(17);
            // One colour to a line, all colours of the source in one run: RGB 0.2 0.4 0.6 is sent
            // as about 51 102 153.
            for (const auto& colour : source.colours) {
                for (double v : colour)
                    input << v * (family == ColorSpace::Lab ? 1 : Scale(family)) << " ";
                input << "\n";
            }
            std::string output;
            double cpu = 0;
            // -t1 selects relative colorimetric and -n terse output, bare numbers that the stream
            // below can read one after another.
            const bool ran = RunTool({"transicc", "-t1", "-c1", "-n", "-i" + source.profile, "-o" + files[kind - 1]},
                                     input.str(), output, cpu);
            if (!ran)
                GTEST_SKIP() << "transicc is not installed (scripts/install-deps)";
            EXPECT_LT(cpu, 30.0);
            std::istringstream lines(output);
            // The tool prints inks in 0..100, and gray and RGB in 0..255.
            const double outScale = kind == CMYKCoated ? 100 : 255;
            for (const auto& colour : source.colours) {
                std::vector<double> ours;
                // Fills ours with the components of the target kind. The loop then takes that many
                // numbers from the output, so both sides stay in step only while their component
                // counts agree.
                c.colors.ConvertColor(source.space, colour, kind, ours);
                for (double v : ours) {
                    double theirs = 0;
                    ASSERT_TRUE(lines >> theirs) << output;
                    // The tool may print a value slightly out of range. It is clamped before
                    // comparing, so 255.3 / 255 counts as 1.
                    const double d = std::fabs(v - std::clamp(theirs / outScale, 0.0, 1.0));
                    worst = std::max(worst, d);
                    // EXPECT and not ASSERT, so one bad component does not hide the others. The
                    // tolerance follows our value, not the tool's.
                    EXPECT_LT(d, Tolerance(v)) << "family " << family << " kind " << kind << " ours " << v << " theirs " << theirs;
                }
            }
        }
    }
    std::printf("largest difference from transicc: %g\n", worst);
}

// An uncompressed 8-bit TIFF of `samples` (rows without gaps).
bool WriteTiff(const std::string& path, std::uint32_t width, std::uint32_t height, int channels,
               std::uint16_t photometric, const std::vector<std::uint8_t>& samples)
{
    // The caller provides width * height * channels bytes; nothing here checks the length of
    // samples.
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // The whole image is one strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    bool written = true;
    // Stops at the first row that fails but still closes the file below. TIFFWriteScanline takes a
    // pointer to non-const data, hence the cast. Row 2 of a CMYK image 64 wide starts at byte 2 *
    // 64 * 4 = 512.
    for (std::uint32_t y = 0; y < height && written; ++y)
        written = TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(samples.data()) + std::size_t(y) * width * channels,
                                    y, 0) == 1;
    TIFFClose(tiff);
    return written;
}

// An 8-bit contiguous TIFF's samples; empty when it is anything else.
std::vector<std::uint8_t> ReadTiff(const std::string& path, std::uint32_t& width, std::uint32_t& height,
                                   std::uint16_t& channels)
{
    std::vector<std::uint8_t> samples;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return samples;
    std::uint16_t bits = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // The Defaulted calls give the standard's value where the file leaves the tag out.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &channels);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    // TIFFReadScanline writes a full scanline into the buffer. Requiring it to be exactly width *
    // channels bytes keeps the last row inside samples.
    if (bits == 8 && planar == PLANARCONFIG_CONTIG && TIFFScanlineSize(tiff) == tmsize_t(width) * channels) {
        samples.resize(std::size_t(width) * height * channels);
        for (std::uint32_t y = 0; y < height; ++y)
            if (TIFFReadScanline(tiff, samples.data() + std::size_t(y) * width * channels, y, 0) != 1) {
                // A partly read image is dropped, so the caller gets all the samples or none.
                samples.clear();
                break;
            }
    }
    TIFFClose(tiff);
    return samples;
}

// Whole images, every byte within 1 of what tificc makes of the same
// pixels. The images hold every gray level, then random pixels. tificc runs
// without precalculation (-c0): its default 8-bit device link is off by up
// to 12 on CMYK, while our double transforms are what lcms2 computes
// without one.
TEST(ColorsTificc, WholeImages)
{
    // The handler is global to the process and is not put back afterwards.
    TIFFSetWarningHandler(nullptr);
    Converter c;
    ProfileFolder folder;
    // A D50 Lab space whose Range makes a* and b* the sample minus 128: the
    // TIFF's signed a* and b* bytes are the samples with the top bit flipped.
    ColorSpacePtr lab = Space(ColorSpace::Lab);
    lab->WhitePoint[0] = 0.9642;
    lab->WhitePoint[2] = 0.8249;
    lab->Range[0] = lab->Range[2] = -128;
    lab->Range[1] = lab->Range[3] = 127;
    const ProfileHandle labProfile = CreateProfile_CalLab(lab);
    // Again in the order of the target kinds, for profiles[kind - 1].
    const std::string profiles[] = {folder.Save("gray18.icc", CreateProfile_Gray18().Get()),
                                    folder.Save("gray22.icc", CreateProfile_Gray22().Get()),
                                    folder.Save("srgb.icc", CreateProfile_SRGB().Get()),
                                    folder.Save("adobe.icc", CreateProfile_AdobeRGB().Get()),
                                    folder.Save("apple.icc", CreateProfile_AppleRGB().Get()),
                                    folder.Save("cmyk.icc", CreateProfile_CMYKISOcoated_v2_bas().Get())};
    const std::string labFile = folder.Save("lab.icc", labProfile.Get());
    const struct {
        ColorSpacePtr space;
        std::string profile;
        std::uint16_t photometric;
    } sources[] = {
        {Space(ColorSpace::DeviceGray), profiles[0], PHOTOMETRIC_MINISBLACK},
        {Space(ColorSpace::DeviceRGB), profiles[2], PHOTOMETRIC_RGB},
        {Space(ColorSpace::DeviceCMYK), profiles[5], PHOTOMETRIC_SEPARATED},
        {lab, labFile, PHOTOMETRIC_CIELAB},
    };
    // 3072 pixels: the 256 gray levels fill the first four rows. The count is also above
    // kTableLevelPixels in Colors_Image.cpp, so RGB to gray is eligible for the tables of gray
    // levels.
    const std::uint32_t width = 64, height = 48;
    const std::string input = folder.Path("in.tif"), output = folder.Path("out.tif");
    int worst = 0;
    std::size_t compared = 0;
    for (const auto& source : sources) {
        const std::int32_t family = source.space->family;
        const std::uint8_t n = c.colors.GetCompNum(source.space);
        std::vector<std::uint8_t> samples(std::size_t(width) * height * n);
        // A fixed seed for each family gives the same image on every run, so a reported pixel can
        // be found again.
        std::mt19937 rng(static_cast<unsigned>(family));
        // The first 256 pixels have equal components: in RGB, sample 300 belongs to pixel 100 and
        // gets 100. Later samples keep the low eight bits of the generator.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::uint8_t>(i < 256u * n ? i / n : rng());
        std::vector<std::uint8_t> stored = samples;
        // L* comes first in each triple and stays. A sample of 200 means a* = 72 and is stored as
        // 72; a sample of 100 means -28 and is stored as 228, which is -28 as a signed byte.
        if (family == ColorSpace::Lab)
            for (std::size_t i = 0; i < stored.size(); ++i)
                if (i % 3 != 0)
                    stored[i] ^= 0x80;
        ASSERT_TRUE(WriteTiff(input, width, height, n, source.photometric, stored));
        for (std::int32_t kind = Gray18; kind <= CMYKCoated; ++kind) {
            if ((family == ColorSpace::DeviceGray && kind == Gray18) ||
                (family == ColorSpace::DeviceRGB && kind == SRGB) ||
                (family == ColorSpace::DeviceCMYK && kind == CMYKCoated))
                continue; // passed through unchanged
            std::string ignored;
            double cpu = 0;
            const bool ran = RunTool({"tificc", "-t1", "-c0", "-i" + source.profile, "-o" + profiles[kind - 1], input, output},
                                     "", ignored, cpu);
            if (!ran)
                GTEST_SKIP() << "tificc is not installed (scripts/install-deps)";
            EXPECT_LT(cpu, 30.0);
            std::uint32_t w = 0, h = 0;
            std::uint16_t channels = 0;
            // Empty when the output cannot be read as expected, which the size check below turns
            // into a failure before any byte is compared.
            const std::vector<std::uint8_t> theirs = ReadTiff(output, w, h, channels);
            const std::uint8_t m = Colors::GetCompNum(kind);
            ASSERT_EQ(theirs.size(), std::size_t(width) * height * m) << "family " << family << " kind " << kind;
            ASSERT_EQ(channels, m);
            std::vector<std::uint8_t> ours(theirs.size());
            LookupTable table;
            // Gets the unflipped samples, with an empty Decode so that Lab samples are spread over
            // the space's Range. Both strides are exact row sizes, without padding.
            c.colors.ConvertWholeImage(width, height, source.space, 0, {}, 8, static_cast<std::int32_t>(width * n),
                                       samples.data(), samples.size(), kind, false, 8,
                                       static_cast<std::int32_t>(width * m), ours.data(), ours.size(), {}, {}, table);
            for (std::size_t i = 0; i < ours.size(); ++i) {
                const int d = std::abs(int(ours[i]) - int(theirs[i]));
                worst = std::max(worst, d);
                // Ends the test at the first byte more than 1 away and names its pixel and
                // component.
                ASSERT_LE(d, 1) << "family " << family << " kind " << kind << " pixel " << i / m << " component "
                                << i % m << ": ours " << int(ours[i]) << " theirs " << int(theirs[i]);
            }
            compared += ours.size();
        }
    }
    std::printf("%zu bytes compared with tificc, largest difference %d\n", compared, worst);
}

} // namespace
} // namespace Zorvane::Folian::DAL
