/*
 * Checks that exported images decode to the pixels they were made from, that bad arguments raise
 * the expected frame, and that a failed save leaves the target path alone. Test bitmaps hold
 * position-dependent values; they are saved or encoded, and a tab-separated manifest pairs each
 * image with its raw pixels for an external script to decode and compare. The fixture brings the
 * access layer up before any FreeImage call and takes it down after the last test of the suite.
 * The row copy is tested on plain byte arrays, outside the fixture. The full-disk case runs in a
 * child process, so its file size limit does not touch the other tests.
 */
#include "vexel/core/bitmap/ImageExport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "folian/dal/module/Module.h"
#include "quelm/Files.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/core/testing/Child.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Scratch.h"
#include "vexel/util/testing/Oracle.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

// FreeImage is kept up by the access layer, as in the engine.
class ImageExport : public ::testing::Test {
protected:
    // Runs once for the suite, not per test, so the tests share one initialised library and must
    // not shut it down themselves.
    static void SetUpTestSuite()
    {
        const Quelm::Errors errors = Folian::DAL::Initialize({Testing::LibraryFolder()}, u"");
        ASSERT_FALSE(errors.HasErrors()) << Testing::Describe(errors);
    }
    static void TearDownTestSuite()
    {
        EXPECT_FALSE(Folian::DAL::UnInitialize().HasErrors());
        Testing::RemoveScratchFolderIfPassed();
    }

    static std::string Scratch() { return Testing::ScratchFolder(); }
};

std::string ImageExportReadFile(const std::string& path)
{
    // Binary mode keeps the bytes exact. A file that cannot be opened yields an empty string, so a
    // missing image shows up as a mismatch in the caller.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const void* data, std::size_t size)
{
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file can be read by another process straight after.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

// Smooth ramps (so that JPEG keeps 40 dB), a different one per channel, so
// that swapped channels or flipped rows show.
Bitmap MakeBitmap(std::uint32_t w, std::uint32_t s, std::uint32_t h, int model, bool alpha)
{
    // Width and height must be at least 2, because the ramps divide by w - 1 and h - 1. Padding
    // bytes keep the zero the constructor gave them.
    Bitmap b(w, s, h, model, alpha);
    const std::uint32_t components = model <= 1 ? 1 : 3;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // The alpha flag adds one byte to the pixel step. With RGB and a stride of 188, pixel
            // (2, 1) starts at 188 + 2 x 3 = 194.
            std::uint8_t* p = &b.GetPixels()[std::size_t(y) * s + std::size_t(x) * (components + alpha)];
            // For a 61 x 47 image the top right pixel is 255, 0 and 60 x 255 / 106 = 144; a gray
            // image stores the mean of the first two, 127.
            const std::uint8_t ramps[] = {std::uint8_t(x * 255 / (w - 1)), std::uint8_t(y * 255 / (h - 1)),
                                          std::uint8_t((x + y) * 255 / (w + h - 2))};
            if (components == 1)
                p[0] = std::uint8_t((ramps[0] + ramps[1]) / 2);
            else
                std::copy(ramps, ramps + 3, p);
            // Alpha varies from pixel to pixel and so is not opaque throughout, which keeps
            // FreeImage from dropping the channel. It runs down from 255 and wraps: at (60, 46)
            // the sum 272 leaves 16, giving 239.
            if (alpha)
                p[components] = std::uint8_t(255 - (x * 3 + y * 2) % 256);
        }
    }
    return b;
}

// The pixels top row first, tightly packed, as Pillow gives them.
std::string Packed(const Bitmap& b)
{
    // The bytes of a row that belong to pixels, without the padding: 183 of a 188-byte stride for
    // 61 RGB pixels.
    const std::size_t row = std::size_t(b.GetWidth()) * ((b.GetColorModel() <= 1 ? 1 : 3) + b.HasAlpha());
    std::string out;
    for (std::uint32_t y = 0; y < b.GetHeight(); ++y)
        out.append(reinterpret_cast<const char*>(&b.GetPixels()[std::size_t(y) * b.GetStride()]), row);
    return out;
}

TEST_F(ImageExport, SaveAndEncodeDecodeToThePixels)
{
    struct Case {
        const char* name;
        int model;
        bool alpha;
        int format;
        const char* extension;
    };
    // Combinations that cannot be written, such as alpha with BMP or JPEG and colour with GIF, are
    // left to the Refusals test. The last name holds non-ASCII letters to send a UTF-8 path
    // through the save.
    const Case cases[] = {
        {"rgb-bmp", 2, false, 0, "bmp"},         {"rgb-jpeg", 3, false, 1, "jpg"},
        {"rgb-tiff", 4, false, 3, "tif"},        {"rgb-png", 2, false, 4, "png"},
        {"gray-bmp", 0, false, 0, "bmp"},        {"gray-jpeg", 1, false, 1, "jpg"},
        {"gray-gif", 0, false, 2, "gif"},        {"gray-tiff", 1, false, 3, "tif"},
        {"gray-png", 0, false, 4, "png"},        {"rgba-tiff", 2, true, 3, "tif"},
        {"rgba-png", 2, true, 4, "png"},         {"wide-\u00E4\u65E5-name", 2, false, 4, "png"},
    };
    const std::string dir = Scratch();
    std::ofstream manifest(dir + "/manifest.tsv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t w = 61, h = 47;
        const std::uint32_t pixelBytes = (c.model <= 1 ? 1 : 3) + c.alpha;
        // Rows padded beyond the pixels, except with alpha, which must be tight.
        const Bitmap b = MakeBitmap(w, w * pixelBytes + (c.alpha ? 0 : 5), h, c.model, c.alpha);
        const std::string base = dir + "/" + c.name;
        const std::string saved = base + "." + c.extension;
        const std::string encoded = base + ".encoded." + c.extension;
        const std::string raw = base + ".raw";
        // The format number and the extension have to agree here: a save picks the file type from
        // the extension, an encoding from the number.
        ASSERT_NO_THROW(b.Save(c.format, Testing::Wide(saved)));
        const std::vector<std::uint8_t> bytes = b.Encode(c.format);
        ASSERT_FALSE(bytes.empty());
        WriteFile(encoded, bytes.data(), bytes.size());
        const std::string pixels = Packed(b);
        WriteFile(raw, pixels.data(), pixels.size());
        // The save and the encoding are the same file. Two TIFF encodings
        // of one image were seen to differ in the last byte of the LZW
        // strip, its unused bits; both decode to the pixels (checked below).
        const std::string file = ImageExportReadFile(saved);
        if (c.format == 3) {
            EXPECT_EQ(file.size(), bytes.size());
        } else {
            EXPECT_EQ(file, std::string(bytes.begin(), bytes.end()));
        }
        // Pillow's mode names for gray, RGB and RGBA, which the script needs to make sense of the
        // raw bytes.
        const char* mode = c.model <= 1 ? "L" : c.alpha ? "RGBA" : "RGB";
        // Each case adds two manifest lines against the same raw pixels. The last column is 1 for
        // JPEG, which is lossy and cannot match exactly.
        for (const std::string& file : {saved, encoded})
            manifest << file << '\t' << raw << '\t' << w << '\t' << h << '\t' << mode << '\t' << (c.format == 1)
                     << '\n';
    }
    // Closing flushes the manifest; the script would otherwise read a file cut short.
    manifest.close();
    std::string printed;
    ASSERT_EQ(Testing::RunOracle("vexel/core/bitmap/testing/decode_images.py", dir + "/manifest.tsv", &printed), 0)
        << printed;
    std::istringstream lines(printed);
    std::size_t ok = 0, grayTiffs = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.find(" ok "), std::string::npos) << line;
        ok += line.find(" ok ") != std::string::npos;
        grayTiffs += line.find("tiffinfo 8-bit gray") != std::string::npos;
    }
    // Checking each line is not enough, since a script that printed nothing would pass the loop.
    // Twelve cases with two files each must give 24 good lines.
    EXPECT_EQ(ok, 2 * std::size(cases)) << printed;
    // The saved and the encoded file of the one gray TIFF case.
    EXPECT_EQ(grayTiffs, 2u) << printed;
    std::cout << printed;
}

TEST_F(ImageExport, Refusals)
{
    const Bitmap rgba = MakeBitmap(4, 16, 3, 2, true);
    const Bitmap rgb = MakeBitmap(4, 12, 3, 2, false);
    // Gray with alpha takes 4 x 2 = 8 bytes a row, so the stride of 16 is padded, which the
    // constructor allows.
    const Bitmap grayAlpha = MakeBitmap(4, 16, 3, 0, true);
    // Twelve bytes fill a 4 x 3 alpha plane, but as RGB pixels they are short of the 36 the rows
    // need; four bytes are a single alpha row.
    const std::vector<std::uint8_t> twelve(12), four(4);
    const Quelm::WString png = Testing::Wide(Scratch() + "/refused.png");
    struct Case {
        const char* name;
        std::function<void()> call;
        Frame frame;
        // The line number the frame must carry, which tells apart checks that share a code and
        // function; -1 skips the comparison.
        int line;
    };
    // Each row passes the checks that come before the one it names. RGB with stride 11 has enough
    // bytes (33 of 36) but too short a row, as 4 x 3 = 12. RGBA as GIF gets through the alpha
    // rule, which only bars formats 0 and 1, and is turned down by FreeImage for its depth. Gray
    // with alpha fails later still: ImageToFI keeps gray at 8 bits, which leaves no alpha channel
    // to set. The path with a NUL is given its length of 7, or the literal would end at "a".
    const Case cases[] = {
        {"RGBA stride not 4 x width (save)",
         [&] { Bitmap::Save(4, 17, 3, 2, true, rgba.GetPixels(), 4, png); },
         {"Vexel::inconsistency", "Vexel::Bitmap::Save", u"17", u"4"}, 738},
        {"RGBA as BMP", [&] { rgba.Save(0, png); }, {"Vexel::wrongParam", "Vexel::Bitmap::Save", u"0"}, 742},
        {"RGBA as JPEG", [&] { rgba.Save(1, png); }, {"Vexel::wrongParam", "Vexel::Bitmap::Save", u"1"}, 742},
        {"RGBA stride not 4 x width (encode)",
         [&] { Bitmap::Encode(4, 20, 3, 2, true, rgba.GetPixels(), 4); },
         {"Vexel::inconsistency", "Vexel::Bitmap::Encode", u"20", u"4"}, 800},
        {"RGBA encoded as JPEG", [&] { rgba.Encode(1); }, {"Vexel::wrongParam", "Vexel::Bitmap::Encode", u"1"}, 804},
        {"RGBA encoded as format 5", [&] { rgba.Encode(5); },
         {"Vexel::wrongParam", "Vexel::Bitmap::Encode", u"5"}, 804},
        {"empty path", [&] { rgb.Save(4, u""); }, {"Vexel::wrongParam", "Vexel::Save"}, 278},
        {"alpha plane with BMP",
         [&] { Save(4, 12, 3, 2, rgb.GetPixels(), 4, 4, 3, twelve, 0, png); },
         {"Vexel::wrongParam", "Vexel::Save", u"0"}, 282},
        {"unknown extension", [&] { rgb.Save(4, Testing::Wide(Scratch() + "/refused.xyz")); },
         {"Vexel::unknown", "Vexel::Save"}, 332},
        {"RGBA as GIF file", [&] { rgba.Save(2, Testing::Wide(Scratch() + "/refused.gif")); },
         {"Vexel::unknown", "Vexel::Save"}, 332},
        {"NUL in the path", [&] { rgb.Save(4, Quelm::WString(u"a\0b.png", 7)); },
         {"Quelm::wrongParam", "Zorvane::Quelm::ToSystemPath", u"a"}, -1},
        {"alpha plane encoded as JPEG",
         [&] { Encode(4, 12, 3, 2, rgb.GetPixels(), 4, 4, 3, twelve, 1); },
         {"Vexel::wrongParam", "Vexel::Encode", u"1"}, 352},
        {"format 5", [&] { rgb.Encode(5); }, {"Vexel::wrongParam", "Vexel::Encode", u"5"}, 376},
        {"format -1", [&] { rgb.Encode(-1); }, {"Vexel::wrongParam", "Vexel::Encode", u"-1"}, 376},
        {"RGB as GIF", [&] { rgb.Encode(2); }, {"Vexel::unknown", "Vexel::Encode"}, 412},
        {"RGBA as GIF", [&] { rgba.Encode(2); }, {"Vexel::unknown", "Vexel::Encode"}, 412},
        {"no size", [&] { Encode(0, 12, 3, 2, rgb.GetPixels(), 0, 0, 0, {}, 4); },
         {"Vexel::wrongParam", "Vexel::ImageToFI", u"0", u"12", u"3"}, 164},
        {"stride short of the width", [&] { Encode(4, 11, 3, 2, rgb.GetPixels(), 0, 0, 0, {}, 4); },
         {"Vexel::wrongParam", "Vexel::ImageToFI", u"4", u"11", u"3"}, 164},
        {"no pixels", [&] { Encode(4, 12, 3, 2, {}, 0, 0, 0, {}, 4); }, {"Vexel::wrongParam", "Vexel::ImageToFI"},
         168},
        {"pixels short of the rows", [&] { Encode(4, 12, 3, 2, twelve, 0, 0, 0, {}, 4); },
         {"Vexel::wrongParam", "Vexel::ImageToFI"}, 168},
        {"alpha sizes without a plane", [&] { Encode(4, 12, 3, 2, rgb.GetPixels(), 4, 4, 0, {}, 4); },
         {"Vexel::wrongParam", "Vexel::ImageToFI", u"4", u"4", u"0"}, 174},
        {"alpha plane without sizes", [&] { Encode(4, 12, 3, 2, rgb.GetPixels(), 4, 0, 3, twelve, 4); },
         {"Vexel::wrongParam", "Vexel::ImageToFI", u"4", u"0", u"3"}, 181},
        {"alpha plane short of its rows", [&] { Encode(4, 12, 3, 2, rgb.GetPixels(), 4, 4, 3, four, 4); },
         {"Vexel::wrongParam", "Vexel::ImageToFI", u"4", u"4", u"3"}, 181},
        {"colour model 5", [&] { Encode(4, 12, 3, 5, rgb.GetPixels(), 0, 0, 0, {}, 4); },
         {"Vexel::wrongParam", "Vexel::ImageToFI", u"5"}, 203},
        {"gray with alpha has no alpha channel", [&] { grayAlpha.Encode(4); },
         {"Vexel::unknown", "Vexel::ImageToFI"}, 224},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quelm::Errors e = Raised(c.call);
        EXPECT_TRUE(HasFrames(e, {c.frame}));
        // The size test guards the access to the first frame when the comparison above has already
        // failed.
        if (c.line >= 0 && e.size() == 1) {
            EXPECT_EQ(e[0].Line, c.line);
        }
    }
    // The refused saves to this path must stop before the rename that would create it.
    EXPECT_FALSE(Quelm::FileDirExists(png));
}

TEST_F(ImageExport, SmallAlphaPlaneIsScaledToTheImage)
{
    const Bitmap rgb = MakeBitmap(8, 24, 6, 2, false);
    // Not opaque: FreeImage writes an opaque image without its alpha.
    const std::vector<std::uint8_t> plane(4 * 3, 100);
    // A 4 x 3 plane for an 8 x 6 image, so the alpha is stretched by two each way. Its single
    // value of 100 survives any averaging, which makes the expected result exact.
    const std::vector<std::uint8_t> bytes = Encode(8, 24, 6, 2, rgb.GetPixels(), 4, 4, 3, plane, 4);
    const std::string dir = Scratch();
    WriteFile(dir + "/scaled.png", bytes.data(), bytes.size());
    Bitmap expected(8, 32, 6, 2, true);
    // One index can run over all 8 x 6 = 48 pixels because both bitmaps are tightly packed:
    // strides 24 and 32 are 8 x 3 and 8 x 4.
    for (std::size_t i = 0; i < 48; ++i) {
        std::copy_n(&rgb.GetPixels()[i * 3], 3, &expected.GetPixels()[i * 4]);
        expected.GetPixels()[i * 4 + 3] = 100;
    }
    const std::string pixels = Packed(expected);
    WriteFile(dir + "/scaled.raw", pixels.data(), pixels.size());
    // The same columns as the larger manifest: image, raw pixels, width, height, mode and the JPEG
    // flag.
    std::ofstream(dir + "/scaled.tsv") << dir << "/scaled.png\t" << dir << "/scaled.raw\t8\t6\tRGBA\t0\n";
    std::string printed;
    ASSERT_EQ(Testing::RunOracle("vexel/core/bitmap/testing/decode_images.py", dir + "/scaled.tsv", &printed), 0);
    EXPECT_NE(printed.find(" ok RGBA equal"), std::string::npos) << printed;
}

// A disk that fills during the save: the path keeps its old file, or stays
// free, and no partial file is left beside it.
TEST_F(ImageExport, FullDiskLeavesTheOldFileOrNone)
{
    // Noise compresses badly: its PNG is far beyond the child's file limit.
    Bitmap noise(200, 600, 200, 2, false);
    // A fixed seed gives the same noise on every run. The byte comes from bits 16 to 23, as the
    // low bits of such a generator repeat after short cycles.
    std::uint32_t seed = 1;
    for (std::uint8_t& byte : noise.GetPixels()) {
        seed = seed * 1103515245u + 12345u;
        byte = std::uint8_t(seed >> 16);
    }
    // A folder of its own, so that the entry count below sees nothing from the other tests.
    const std::string dir = Scratch() + "/full";
    std::filesystem::create_directory(dir);
    const std::string kept = dir + "/kept.png", fresh = dir + "/fresh.png";
    WriteFile(kept, "old", 3);
    // Stands in for a full disk: no file may grow past 4096 bytes. SIGXFSZ has to be ignored,
    // because by default it kills the process; ignored, the write fails with an error that the
    // save can report.
    const auto smallFiles = [] {
        const rlimit limit{4096, 4096};
        return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
    // One path already holds a file and the other does not; both must end as they began.
    for (const std::string& path : {kept, fresh}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Testing::OutcomeInChild(smallFiles, [&] { noise.Save(4, Testing::Wide(path)); }),
                  "Vexel::unknown Vexel::Save 332");
    }
    EXPECT_EQ(ImageExportReadFile(kept), "old");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    // The one entry is kept.png. A partial file left behind by either save would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    // Without the limit the same save replaces the old file whole.
    noise.Save(4, Testing::Wide(kept));
    const std::vector<std::uint8_t> encoded = noise.Encode(4);
    // Shows that the limit really was in the way: a PNG of 4096 bytes or less would have been
    // written in the child without error.
    EXPECT_GT(encoded.size(), 4096u);
    EXPECT_EQ(ImageExportReadFile(kept), std::string(encoded.begin(), encoded.end()));
}

// No fixture is needed, as the function works on raw buffers and calls nothing in FreeImage.
TEST(CopyFlipChannelsRows, DepthsAndRowOrder)
{
    // Two rows of two pixels; the destination rows come out bottom first.
    const std::uint8_t source[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    struct Case {
        const char* name;
        std::uint32_t sourceStride, sourceBits, destinationStride, destinationBits;
        std::vector<std::uint8_t> expected; // 0xEE: left alone
    };
    // Strides larger than the pixels show that padding is skipped: in "32 to 24" the second row
    // starts at byte 10, so 11, 12, 13, 14 become 14, 13, 12 and land first. Equal 8-bit depths
    // ignore the width and copy the shorter stride: with strides 3 and 2 the rows 4, 5 and 1, 2
    // come out and the third byte of each is dropped.
    const Case cases[] = {
        {"8 to 8 copies min(ss, ds) bytes", 3, 8, 2, 8, {4, 5, 1, 2}},
        {"8 to 8 with a wider destination", 2, 8, 3, 8, {3, 4, 0xEE, 1, 2, 0xEE}},
        {"24 to 24", 6, 24, 6, 24, {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}},
        {"24 to 32 leaves the fourth byte", 6, 24, 8, 32,
         {9, 8, 7, 0xEE, 12, 11, 10, 0xEE, 3, 2, 1, 0xEE, 6, 5, 4, 0xEE}},
        {"32 to 24", 10, 32, 6, 24, {14, 13, 12, 18, 17, 16, 4, 3, 2, 8, 7, 6}},
        {"32 to 32", 8, 32, 8, 32, {12, 11, 10, 9, 16, 15, 14, 13, 4, 3, 2, 1, 8, 7, 6, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with the marker value, so a byte the copy should not touch is seen if it changes.
        std::vector<std::uint8_t> destination(c.expected.size(), 0xEE);
        CopyFlipChannelsRows(2, c.sourceStride, 2, c.sourceBits, source, c.destinationStride, c.destinationBits,
                             destination.data());
        EXPECT_EQ(destination, c.expected);
    }
    // Left uninitialised, since an unsupported pair of depths is refused before any row is copied.
    std::uint8_t out[16];
    EXPECT_TRUE(HasFrames(Raised([&] { CopyFlipChannelsRows(2, 2, 2, 8, source, 8, 24, out); }),
                          {Frame{"Folian::ERR_WRONG_PARAM", "Vexel::CopyFlipChannelsRows", u"8", u"24"}}));
    // A supported source depth does not help when the destination depth is not 24 or 32.
    EXPECT_TRUE(HasFrames(Raised([&] { CopyFlipChannelsRows(2, 8, 2, 32, source, 8, 16, out); }),
                          {Frame{"Folian::ERR_WRONG_PARAM", "Vexel::CopyFlipChannelsRows", u"32", u"16"}}));
}

} // namespace
} // namespace Zorvane::Vexel
