// Images, inline images and stencils drawn through Render, beside mutool
// and pdftoppm on pages written here.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folian/rendering/testing/Netpbm.h"
#include "folian/rendering/testing/RenderFixture.h"
#include "folian/rendering/testing/Tools.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Testing::Raster;

std::string DrawImageHex(const std::vector<int>& bytes)
{
    std::string out;
    char two[3];
    for (const int b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b & 255);
        out += two;
    }
    return out + ">";
}

// An image XObject with hex-encoded samples.
std::string ImageObject(const std::string& entries, const std::vector<int>& samples)
{
    return "stream:/Type /XObject /Subtype /Image /Filter /ASCIIHexDecode " + entries + "|" + DrawImageHex(samples);
}

std::vector<int> ImageRamp(int count, int step)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back((i * step) % 256);
    return out;
}

std::vector<int> Checker(int size)
{
    std::vector<int> out;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out.push_back(((x / 4 + y / 4) % 2) ? 230 : 20);
    return out;
}

const std::vector<int> kCross = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};

struct ImagePage {
    const char* name;
    // The image's colour family (1 gray, 3 RGB); 0 for stencils, whose
    // fill is converted as any fill is.
    int family;
    std::string content, resources;
    std::vector<std::string> objects;
    // Where pdftoppm parts from the rest: ours against mutool at least.
    double mutoolFloor = 0;
};

std::vector<ImagePage> ImagePages()
{
    const std::string gray =
        ImageObject("/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8", ImageRamp(16, 17));
    const std::string rgb =
        ImageObject("/Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                    {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 40, 40, 40});
    const std::string one = "/Im0 5 0 R";
    return {
        {"gray", 1, "q 30 0 0 30 5 5 cm /Im0 Do Q", "/XObject << " + one + " >>", {gray}},
        {"rgb", 3, "q 30 0 0 20 5 10 cm /Im0 Do Q", "/XObject << " + one + " >>", {rgb}},
        {"gray_4bit", 1, "q 30 0 0 30 5 5 cm /Im0 Do Q", "/XObject << " + one + " >>",
         {ImageObject("/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 4", {0x01, 0x23, 0xcd, 0xef})}},
        {"stencil", 0, "0.8 0.1 0.1 rg q 30 0 0 30 5 5 cm /Im0 Do Q", "/XObject << " + one + " >>",
         {ImageObject("/Width 8 /Height 8 /ImageMask true", kCross)}},
        {"stencil_decode", 0, "0.1 0.2 0.9 rg q 30 0 0 30 5 5 cm /Im0 Do Q", "/XObject << " + one + " >>",
         {ImageObject("/Width 8 /Height 8 /ImageMask true /Decode [1 0]", kCross)}},
        {"inline", 1, "q 30 0 0 30 5 5 cm BI /W 4 /H 4 /CS /G /BPC 8 /F /AHx ID " + DrawImageHex(ImageRamp(16, 15)) + " EI Q",
         "", {}},
        {"inline_stencil", 0, "0 0.5 0 rg q 30 0 0 30 5 5 cm BI /W 8 /H 8 /IM true /F /AHx ID " + DrawImageHex(kCross) + " EI Q",
         "", {}},
        {"rotated_90", 3, "q 0 30 -20 0 30 5 cm /Im0 Do Q", "/XObject << " + one + " >>", {rgb}},
        {"rotated_30", 1, "q 17.32 10 -10 17.32 15 3 cm /Im0 Do Q", "/XObject << " + one + " >>", {gray}},
        {"minified", 1, "q 15 0 0 15 10 10 cm /Im0 Do Q", "/XObject << " + one + " >>",
         {ImageObject("/Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8", Checker(64))}},
        {"downsampled", 1, "q 8 0 0 8 10 10 cm /Im0 Do Q", "/XObject << " + one + " >>",
         {ImageObject("/Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8", Checker(64))}},
        {"smask", 3, "0.2 0.3 0.9 rg 0 0 40 40 re f q 30 0 0 30 5 5 cm /Im0 Do Q", "/XObject << " + one + " >>",
         {ImageObject("/Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R",
                      {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 40, 40, 40}),
          ImageObject("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", {255, 0, 128, 255})}},
        // A stencil filled with a tiling pattern: the cells show through it.
        {"stencil_pattern", 0, "/Pattern cs /P scn q 30 0 0 30 5 5 cm /Im0 Do Q",
         "/Pattern << /P 6 0 R >> /XObject << " + one + " >>",
         {ImageObject("/Width 8 /Height 8 /ImageMask true", kCross),
          "stream:/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 6 6] /XStep 6 /YStep 6 "
          "/Resources << >>|1 0 0 rg 0 0 3 3 re f 0 0 1 rg 3 3 3 3 re f"},
         22},
        // Colours pre-blended with white as the soft mask's Matte says.
        {"smask_matte", 3, "0.2 0.3 0.9 rg 0 0 40 40 re f q 30 0 0 30 5 5 cm /Im0 Do Q", "/XObject << " + one + " >>",
         {ImageObject("/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R",
                      {255, 127, 127, 0, 0, 255, 191, 255, 191, 255, 255, 255}),
          ImageObject("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Matte [1 1 1]",
                      {128, 255, 64, 0})}},
        // A soft mask of many more samples than device pixels, averaged
        // down by its own matrix.
        {"smask_downsampled", 1, "0.2 g 0 0 40 40 re f q 12 0 0 12 10 10 cm /Im0 Do Q", "/XObject << " + one + " >>",
         {ImageObject("/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 6 0 R", ImageRamp(16, 17)),
          ImageObject("/Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8", Checker(64))}},
    };
}

// PSNR of the colour planes after averaging 4 x 4 blocks.
double ImagePsnr(const Raster& a, const Raster& b)
{
    double sum = 0;
    long count = 0;
    for (int by = 0; by + 4 <= a.height; by += 4)
        for (int bx = 0; bx + 4 <= a.width; bx += 4)
            for (int c = 0; c < a.depth; ++c) {
                double ma = 0, mb = 0;
                for (int y = by; y < by + 4; ++y)
                    for (int x = bx; x < bx + 4; ++x) {
                        const std::size_t i = (std::size_t(y) * a.width + x) * a.depth + c;
                        ma += a.samples[i] / 16.0;
                        mb += b.samples[i] / 16.0;
                    }
                sum += (ma - mb) * (ma - mb);
                ++count;
            }
    const double mse = count ? sum / double(count) : 0;
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Every page in gray and RGB at 144 dpi. Ours is as close to the nearer
// peer as the peers are to each other (1 dB given), up to 30 dB: sample
// edges at half pixels fall to either side, and the peers part there too.
// An image drawn in another family's model goes through the colour
// profiles, where the peers use plain formulas; those get a sanity floor.
TEST(DrawImageRenderTest, PagesMatchMutoolAndPdftoppm)
{
    ASSERT_FALSE(Testing::FindTool("mutool").empty()) << "mutool is missing";
    ASSERT_FALSE(Testing::FindTool("pdftoppm").empty()) << "pdftoppm is missing";
    const std::string dir = ::testing::TempDir() + "draw_image_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(dir);
    for (const ImagePage& page : ImagePages()) {
        const std::string pdf = Testing::OnePagePdf(page.content, page.resources, page.objects, 40, 40);
        const std::string base = dir + page.name;
        std::ofstream(base + ".pdf", std::ios::binary) << pdf;
        for (const bool grayModel : {true, false}) {
            const std::string what = std::string(page.name) + (grayModel ? " gray" : " rgb");
            Testing::RenderRequest request;
            request.colorFormat = grayModel ? 1 : 3;
            request.scale = 2;
            Testing::PageRender ours;
            Testing::RenderFirstPage(ours, pdf, request);
            EXPECT_TRUE(ours.renderer->warnings.empty()) << what << ": " << ours.renderer->warnings.front();
            Raster mine{int(ours.width), int(ours.height), grayModel ? 1 : 3, ours.pixels};

            Raster mutool, poppler;
            const std::string failed =
                Testing::RenderWithPeers(base + ".pdf", base, grayModel, 144, mutool, poppler);
            ASSERT_TRUE(failed.empty()) << what << ": " << failed;
            ASSERT_EQ(mutool.width, mine.width);
            ASSERT_EQ(mutool.height, mine.height);
            ASSERT_EQ(poppler.width, mine.width);
            ASSERT_EQ(poppler.height, mine.height);
            const double m = ImagePsnr(mine, mutool), p = ImagePsnr(mine, poppler), r = ImagePsnr(mutool, poppler);
            std::printf("%-16s %-4s mutool %5.1f dB  pdftoppm %5.1f dB  (peers %5.1f dB)\n", page.name,
                        grayModel ? "gray" : "rgb", m, p, r);
            EXPECT_GE(m, page.mutoolFloor) << what;
            const bool sameFamily = page.family == 0 || page.family == (grayModel ? 1 : 3);
            if (sameFamily)
                EXPECT_GE(std::max(m, p), std::min(30.0, r - 1)) << what;
            else
                EXPECT_GE(std::max(m, p), 18) << what;
        }
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
