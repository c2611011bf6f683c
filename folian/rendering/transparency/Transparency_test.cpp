// Transparency groups, blend modes and soft masks: the compositing
// arithmetic span by span, the group cache, and pages drawn through Render
// beside mutool and pdftoppm.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folian/cos/testing/CpuTime.h"
#include "folian/dal/colors/Colors.h"
#include "folian/rendering/images/ImageCache.h"
#include "folian/rendering/testing/Netpbm.h"
#include "folian/rendering/testing/RenderFixture.h"
#include "folian/rendering/testing/Tools.h"
#include "folian/rendering/transparency/GroupBlender.h"
#include "quelm/Errors.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Testing::Raster;
using Testing::RenderRequest;

// ---- The span arithmetic.

struct SpanCase {
    // Shown by SCOPED_TRACE when the case fails.
    const char* name;
    std::int32_t code;
    // The source is its colour followed by alpha. The backdrop has an alpha entry only when the
    // destination has one, and the test tells the two kinds apart by that length.
    std::vector<int> backdrop, source;
    // Constant alpha as a byte: 255 is full, 127 is what an alpha of 0.5 turns into.
    int cover;
    std::vector<int> expected;
};

// Composites one source pixel onto one backdrop pixel. The blender writes into `row` in place, so
// the row afterwards is the result; it goes back as ints, which compare directly with the expected
// list.
template <int Channels, bool WithAlpha> std::vector<int> BlendOne(const SpanCase& c, const std::uint8_t* base)
{
    std::vector<std::uint8_t> row(c.backdrop.begin(), c.backdrop.end());
    std::vector<std::uint8_t> source(c.source.begin(), c.source.end());
    GroupBlender<Channels, WithAlpha> blender;
    blender.row = row.data();
    blender.code = c.code;
    // The blender keeps four base bytes whatever its channel count, so `base` must point at four.
    std::copy(base, base + 4, blender.base);
    blender.blend_color_hspan(0, 0, 1, source.data(), nullptr, std::uint8_t(c.cover));
    return {row.begin(), row.end()};
}

// Turns the run-time channel count and alpha flag into one of the six template instances. Any
// count other than 1 or 3 runs as four channels.
std::vector<int> Blend(int channels, bool alpha, const SpanCase& c, const std::uint8_t* base)
{
    if (channels == 1)
        return alpha ? BlendOne<1, true>(c, base) : BlendOne<1, false>(c, base);
    if (channels == 3)
        return alpha ? BlendOne<3, true>(c, base) : BlendOne<3, false>(c, base);
    return alpha ? BlendOne<4, true>(c, base) : BlendOne<4, false>(c, base);
}

// The blend codes' ends and the ruled forms, byte for byte. A source pixel
// is its colour then its alpha.
TEST(GroupBlenderTest, BlendModesOnEveryFormat)
{
    // The paper under the destination: white is 255 in gray and RGB, while in CMYK it is the
    // absence of ink, 0.
    const std::uint8_t white[4] = {255, 255, 255, 255}, none[4] = {0, 0, 0, 0};
    // Expected bytes pin the rounding as well as the formula. Gray Multiply is 128 * 128 / 255 =
    // 64.25, kept as 64, and Screen of 51 over 0 is held at 50. In CMYK the complements are
    // multiplied: 127 * 127 / 255 = 63.25, and 255 - 63.25 = 191.75 is kept as 191. A source alpha
    // of 0 must leave the backdrop untouched in every mode listed with it, and over a backdrop of
    // alpha 0 the mode has no effect on an opaque source.
    const SpanCase cases[] = {
        // Opaque destinations.
        {"gray normal", kBlendNormal, {200}, {10, 255}, 255, {10}},
        {"gray multiply", kBlendMultiply, {128}, {128, 255}, 255, {64}},
        {"gray screen", kBlendScreen, {0}, {51, 255}, 255, {50}},
        {"gray overlay on white", kBlendOverlay, {255}, {0, 255}, 255, {255}},
        {"gray overlay dark", kBlendOverlay, {102}, {255, 255}, 255, {204}},
        {"gray dodge at cs 1", kBlendColorDodge, {0}, {255, 255}, 255, {255}},
        {"gray dodge", kBlendColorDodge, {51}, {204, 255}, 255, {255}},
        {"gray burn at cs 0", kBlendColorBurn, {255}, {0, 255}, 255, {0}},
        {"gray darken", kBlendDarken, {90}, {200, 255}, 255, {90}},
        {"gray lighten", kBlendLighten, {90}, {200, 255}, 255, {200}},
        {"gray difference", kBlendDifference, {200}, {50, 255}, 255, {150}},
        {"gray exclusion", kBlendExclusion, {255}, {255, 255}, 255, {0}},
        {"gray hard light", kBlendHardLight, {255}, {0, 255}, 255, {0}},
        {"gray soft light on black", kBlendSoftLight, {0}, {255, 255}, 255, {0}},
        {"gray unknown code", 99, {200}, {10, 255}, 255, {0}},
        {"gray knockout ignores the mode", kBlendKnockout, {128}, {10, 255}, 255, {10}},
        {"gray ca 0.5", kBlendNormal, {0}, {255, 255}, 127, {127}},
        {"gray transparent group", kBlendMultiply, {77}, {0, 0}, 255, {77}},
        {"rgb multiply", kBlendMultiply, {255, 128, 0}, {128, 128, 255, 255}, 255, {128, 64, 0}},
        {"rgb half alpha", kBlendNormal, {0, 0, 0}, {255, 255, 255, 128}, 255, {128, 128, 128}},
        {"rgb transparent group", kBlendScreen, {1, 2, 3}, {200, 200, 200, 0}, 255, {1, 2, 3}},
        // CMYK works on complements: Multiply adds ink.
        {"cmyk multiply", kBlendMultiply, {128, 0, 0, 0}, {128, 0, 0, 0, 255}, 255, {191, 0, 0, 0}},
        {"cmyk screen", kBlendScreen, {128, 0, 0, 0}, {128, 0, 0, 0, 255}, 255, {64, 0, 0, 0}},
        {"cmyk transparent group", kBlendMultiply, {9, 8, 7, 6}, {200, 0, 0, 0, 0}, 255, {9, 8, 7, 6}},
        // Destinations with alpha (paper white or a group's 0).
        {"graya over nothing", kBlendMultiply, {255, 0}, {10, 255}, 255, {10, 255}},
        {"graya half over nothing", kBlendNormal, {255, 0}, {0, 255}, 127, {127, 127}},
        {"graya over opaque", kBlendMultiply, {128, 255}, {128, 255}, 255, {64, 255}},
        {"graya transparent group", kBlendNormal, {200, 100}, {5, 0}, 255, {200, 100}},
        {"rgba over nothing", kBlendScreen, {255, 255, 255, 0}, {10, 20, 30, 255}, 255, {10, 20, 30, 255}},
        {"cmyka over opaque", kBlendMultiply, {128, 0, 0, 0, 255}, {128, 0, 0, 0, 255}, 255, {191, 0, 0, 0, 255}},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = int(c.source.size()) - 1;
        // One more backdrop entry than colour channels means an alpha destination: a backdrop of
        // {255, 0} under a source of {10, 255} is gray with alpha.
        const bool alpha = int(c.backdrop.size()) == channels + 1;
        const std::uint8_t* base = channels == 4 ? none : white;
        EXPECT_EQ(Blend(channels, alpha, c, base), c.expected);
    }
}

// The coverage of each pixel is its mask byte scaled by the cover byte; at
// 255 the mask bytes pass unchanged.
TEST(GroupBlenderTest, SoftMaskAdaptorScalesTheMask)
{
    // Fully masked, half masked and twice unmasked.
    const std::vector<std::uint8_t> mask = {0, 128, 255, 255};
    // Four opaque white pixels. Painted over a black row, each result byte is the coverage itself,
    // so the mask can be read straight off the row.
    const std::vector<std::uint8_t> source = {255, 255, 255, 255, 255, 255, 255, 255};
    // At 127 the half-masked pixel is 128 * 127 / 255 = 63.75, expected as 64, and an unmasked one
    // is 127.
    for (const int cover : {255, 127}) {
        std::vector<std::uint8_t> row(4, 0);
        GroupBlender<1, false> blender;
        blender.row = row.data();
        blender.code = kBlendNormal;
        // Built around the blender, which already has its row and code; the adaptor itself needs
        // just the mask row before the span is drawn.
        SoftMaskAdaptor<GroupBlender<1, false>> adaptor(blender);
        adaptor.maskRow = mask.data();
        adaptor.blend_color_hspan(0, 0, 4, source.data(), nullptr, std::uint8_t(cover));
        if (cover == 255)
            EXPECT_EQ(row, (std::vector<std::uint8_t>{0, 128, 255, 255}));
        else
            EXPECT_EQ(row, (std::vector<std::uint8_t>{0, 64, 127, 127}));
    }
}

// Pins the two steps that read pixels back: the luminosity of one pixel, and the removal of alpha
// from stored colours.
TEST(GroupBlenderTest, MaskExtraction)
{
    const std::uint8_t white[3] = {255, 255, 255}, paperCmyk[4] = {0, 0, 0, 0}, black[4] = {0, 0, 0, 255};
    EXPECT_EQ(LuminosityOf(white, 1), 255);
    EXPECT_EQ(LuminosityOf(white, 3), 255);
    // Paper without ink reads 254, one level short of the 255 that white gives in gray and RGB.
    // The expectation fixes that value.
    EXPECT_EQ(LuminosityOf(paperCmyk, 4), 254);
    EXPECT_EQ(LuminosityOf(black, 4), 0);
    const std::uint8_t red[3] = {255, 0, 0};
    // A red weight of 0.3 gives 0.3 * 255 = 76.5, kept as 76.
    EXPECT_EQ(LuminosityOf(red, 3), 76);
    // Colours painted over nothing come back out of their alpha.
    std::vector<std::uint8_t> pixels = {64, 128, 0, 0, 255, 255, 100, 200};
    // Pairs of gray and alpha. 64 at alpha 128 is 64 * 255 / 128 = 127.5, rounded up to 128, and
    // 100 at 200 comes to the same. A pixel of alpha 0 stays 0 instead of dividing by zero, and an
    // opaque one is unchanged.
    UnweightColors(pixels.data(), 4, 1);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{128, 128, 0, 0, 255, 255, 128, 200}));
}

// A group's gray buffer converted for an RGB target keeps every alpha byte
// and gives the gray ends as RGB ends.
TEST(GroupCacheTest, KeepsAlphaBytes)
{
    Colors colors(nullptr, nullptr);
    // Narrow but tall, so that the conversion cannot be done in a single band while the buffer
    // stays small: 5 * 7000 * 2 = 70000 bytes.
    const std::uint32_t w = 5, h = 7000;
    std::vector<std::uint8_t> group(std::size_t(w) * h * 2);
    for (std::size_t i = 0; i < group.size(); i += 2) {
        // Black and white take turns pixel by pixel. As the width is odd, neighbouring rows start
        // with different values, so a row read from the wrong place is likely to show.
        group[i] = (i / 2) % 2 ? 255 : 0;
        // Alpha follows the byte index and wraps at 256: at i = 38 it is 266 - 256 = 10.
        group[i + 1] = std::uint8_t(i * 7);
    }
    const ImagePixelFormat source(group.data(), group.size(), w, h, std::int32_t(w * 2), 2, 8);
    const ColorSpacePtr gray(new ADP::ColorSpace(ADP::ColorSpace::DeviceGray));
    ImageCacheRgbAlpha cache(source, 8, gray, {}, colors, w, h, 1, false, nullptr);
    // Rows are then read from the top down, which is the direction order 0 is meant for.
    cache.Prepare(0);
    EXPECT_EQ(cache.Order(), 0);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t* p = cache.At(std::int32_t(x), std::int32_t(y));
            const std::uint8_t* g = group.data() + (std::size_t(y) * w + x) * 2;
            // ASSERT instead of EXPECT, so a broken cache reports its first bad pixel and not up
            // to 35000 of them.
            ASSERT_EQ(p[3], g[1]) << x << "," << y;
            const int expected = g[0];
            // Gray goes through a colour conversion, so one level of difference is allowed. Alpha
            // has no such margin.
            ASSERT_LE(std::abs(p[0] - expected), 1) << x << "," << y;
        }
    // Reading every row in order takes three conversions in all. More would mean a band was
    // converted again.
    EXPECT_EQ(cache.Conversions(), 3u);
    ImageCacheRgbAlpha backward(source, 8, gray, {}, colors, w, h, 1, false, nullptr);
    backward.Prepare(1);
    EXPECT_EQ(backward.Order(), 1);
    // Prepared for the other direction, the first band begins at row 4000 of 7000, towards the
    // bottom of the image.
    EXPECT_EQ(backward.BandOf(0).first, 4000);
}

// ---- Pages through Render beside the peers.

std::string Form(const std::string& entries, const std::string& content)
{
    // Joins the dictionary entries and the content into the object text that OnePagePdf takes,
    // with a bar between the two. The box of 40 by 40 covers the whole page in the peer
    // comparisons.
    return "stream:/Type /XObject /Subtype /Form /BBox [0 0 40 40] " + entries + "|" + content;
}

struct Page {
    const char* name;
    std::string content, resources;
    // Numbered from 5 in the order given, so the first is "5 0 R" in the resource strings and the
    // second "6 0 R". Inserting an object shifts every reference after it.
    std::vector<std::string> objects;
};

// The pages in one family: RGB colours and groups, or their gray
// equivalents (an RGB colour on a gray page goes through the profiles,
// where the peers take plain formulas).
std::vector<Page> Pages(bool gray)
{
    char buffer[64];
    // Writes the operator that sets a fill colour, with a trailing space. On gray pages the colour
    // is weighted first: (0.9, 0.9, 0.1) is 0.27 + 0.531 + 0.011 and gives "0.812 g ".
    const auto fill = [&](double r, double g, double b) {
        if (gray)
            std::snprintf(buffer, sizeof buffer, "%.3f g ", 0.3 * r + 0.59 * g + 0.11 * b);
        else
            std::snprintf(buffer, sizeof buffer, "%.3f %.3f %.3f rg ", r, g, b);
        return std::string(buffer);
    };
    // Takes the fill text and replaces its operator by the capital stroke form. The offsets count
    // from the end and include the trailing space, so they depend on how fill formats its string.
    const auto stroke = [&](double r, double g, double b) {
        std::string f = fill(r, g, b);
        if (gray)
            f.replace(f.size() - 2, 1, "G");
        else
            f.replace(f.size() - 3, 2, "RG");
        return f;
    };
    // Three stripes of height 13, 14 and 13 that fill the 40 unit page, so each group is
    // composited over more than one backdrop colour.
    const std::string backdrop = fill(1, 0, 0) + "0 0 40 13 re f " + fill(0, 0.6, 0.2) + "0 13 40 14 re f " +
                                 fill(0.9, 0.9, 0.1) + "0 27 40 13 re f ";
    const std::string own = gray ? "/DeviceGray" : "/DeviceRGB";
    // The art uses the page's own colour space, so compositing it needs no conversion between
    // families. The mask groups below are gray on RGB pages too.
    const std::string group = "/Group << /S /Transparency /I true /CS " + own + " >>";
    const std::string grayGroup = "/Group << /S /Transparency /CS /DeviceGray >>";
    const std::string art = fill(0, 0, 1) + "4 4 32 32 re f " + fill(0.2, 0.8, 0.9) + "10 10 8 25 re f";
    // Inside the group, paint at ca 0.6 over nothing: its colour must not
    // come out darker for being painted over transparency.
    const std::string partial = "/A gs " + fill(1, 0.5, 0) + "8 20 24 8 re f " + stroke(0, 0, 0.3) +
                                "3 w 5 5 m 35 35 l S";
    const std::string partialResources = "/Resources << /ExtGState << /A << /ca 0.6 /CA 0.6 >> >> >>";
    std::string modes, modeStates;
    // The non-separable modes composite as Normal: they are left out.
    const char* names[] = {"Normal",    "Multiply",   "Screen",    "Overlay",   "Darken",     "Lighten",
                           "ColorDodge", "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion"};
    // Twelve quarter-size copies of one form, each 10 units square, in four columns and three
    // rows, each with its own graphics state. Number 6, ColorDodge, lands at x = 20, y = 10.
    for (int i = 0; i < 12; ++i) {
        modes += "q 0.25 0 0 0.25 " + std::to_string(10 * (i % 4)) + " " + std::to_string(10 * (i / 4)) +
                 " cm /B" + std::to_string(i) + " gs /Fm0 Do Q ";
        modeStates += "/B" + std::to_string(i) + " << /BM /" + names[i] + " >> ";
    }
    // Each page paints the stripes first and then exercises one feature on top. The transfer page
    // uses a function from 1 down to 0, so it inverts the mask; with its white backdrop, the area
    // the mask group leaves unpainted ends up hidden and the black square shows the art.
    return {
        {"group_ca", backdrop + "/H gs /Fm0 Do", "/ExtGState << /H << /ca 0.5 >> >> /XObject << /Fm0 5 0 R >>",
         {Form(group + " " + partialResources, art + " " + partial)}},
        {"blend_modes", backdrop + modes, "/ExtGState << " + modeStates + " >> /XObject << /Fm0 5 0 R >>",
         {Form(group, fill(0.2, 0.4, 1) + "0 0 40 20 re f " + fill(1, 1, 1) + "0 20 20 20 re f " +
                          fill(0.6, 0.6, 0.6) + "20 20 20 20 re f")}},
        {"smask_luminosity", backdrop + "/S gs /Fm0 Do",
         "/ExtGState << /S << /SMask << /S /Luminosity /G 6 0 R >> >> >> /XObject << /Fm0 5 0 R >>",
         {Form(group, art), Form(grayGroup, "1 g 8 8 24 24 re f 0.5 g 0 0 10 40 re f")}},
        {"smask_alpha", backdrop + "/S gs /Fm0 Do",
         "/ExtGState << /S << /SMask << /S /Alpha /G 6 0 R >> >> >> /XObject << /Fm0 5 0 R >>",
         {Form(group, art), Form(grayGroup + " /Resources << /ExtGState << /H << /ca 0.4 >> >> >>",
                                 "0 g 8 8 24 24 re f /H gs 0 0 12 40 re f")}},
        {"smask_backdrop_transfer", backdrop + "/S gs /Fm0 Do",
         "/ExtGState << /S << /SMask << /S /Luminosity /G 6 0 R /BC [1] /TR 7 0 R >> >> >> "
         "/XObject << /Fm0 5 0 R >>",
         {Form(group, art), Form(grayGroup, "0 g 8 8 24 24 re f 0.7 g 0 0 6 40 re f"),
          "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"}},
        // Groups in a knockout group composite as Normal; the inner ones
        // are opaque, so that is what knocking out gives.
        {"knockout_nested", backdrop + "/Fm0 Do", "/XObject << /Fm0 5 0 R >>",
         {Form("/Group << /S /Transparency /I true /K true >> /Resources << /XObject << /A 6 0 R /B 7 0 R >> "
               "/ExtGState << /M << /BM /Multiply >> >> >>",
               "/M gs /A Do /B Do"),
          Form(group, fill(0, 0, 1) + "4 4 20 20 re f"), Form(group, fill(0, 1, 0) + "14 14 20 20 re f")}},
        // The mask, ca and mode of the Do apply once, at the outer group.
        {"nested_groups_masked_once", backdrop + "/S gs /Fm0 Do",
         "/ExtGState << /S << /ca 0.7 /BM /Multiply /SMask << /S /Luminosity /G 7 0 R >> >> >> "
         "/XObject << /Fm0 5 0 R >>",
         {Form(group + " /Resources << /XObject << /In 6 0 R >> >>", fill(0, 0, 1) + "0 0 20 40 re f /In Do"),
          Form(group, art), Form(grayGroup, "0.8 g 4 4 32 32 re f")}},
        {"image_under_soft_mask", backdrop + "/S gs q 30 0 0 30 5 5 cm /Im0 Do Q",
         "/ExtGState << /S << /SMask << /S /Luminosity /G 6 0 R >> >> >> /XObject << /Im0 5 0 R >>",
         {"stream:/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace " + own +
              " /BitsPerComponent 8 /Filter /ASCIIHexDecode|" +
              (gray ? std::string("10c0ff40>") : std::string("0000ff00ffffffff00202020>")),
          Form(grayGroup, "1 g 0 0 20 40 re f 0.5 g 20 0 20 20 re f")}},
    };
}

// The share of samples within 16 levels.
double Close(const Raster& a, const Raster& b)
{
    // The loop indexes both rasters by the size of `a`, so callers first assert that the sizes
    // agree.
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i)
        n += std::abs(int(a.samples[i]) - int(b.samples[i])) <= 16;
    // An empty raster scores 0, so a render that produced nothing fails the threshold instead of
    // passing it.
    return a.samples.empty() ? 0 : double(n) / double(a.samples.size());
}

// Every page in gray and RGB at 144 dpi: ours agrees with the nearer peer
// on 98 % of the samples (on the transfer function and the nested groups
// mutool parts from both pdftoppm and ours).
TEST(TransparencyRenderTest, PagesMatchMutoolAndPdftoppm)
{
    // A missing tool fails the test; it is not skipped.
    ASSERT_FALSE(Testing::FindTool("mutool").empty()) << "mutool is missing";
    ASSERT_FALSE(Testing::FindTool("pdftoppm").empty()) << "pdftoppm is missing";
    // The process id keeps test processes that run at the same time from overwriting each other's
    // files.
    const std::string dir = ::testing::TempDir() + "transparency_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(dir);
    for (const bool grayModel : {true, false})
        for (const Page& page : Pages(grayModel)) {
            const std::string pdf = Testing::OnePagePdf(page.content, page.resources, page.objects, 40, 40);
            const std::string base = dir + page.name + (grayModel ? "_gray" : "_rgb");
            // The stream is a temporary, closed at the end of the statement, so the file is
            // complete before the peers open it.
            std::ofstream(base + ".pdf", std::ios::binary) << pdf;
            const std::string what = std::string(page.name) + (grayModel ? " gray" : " rgb");
            RenderRequest request;
            request.colorFormat = grayModel ? 1 : 3;
            // PDF units are 1/72 inch, so a scale of 2 is the 144 dpi asked of the peers, and the
            // 40 unit page becomes 80 by 80 pixels.
            request.scale = 2;
            Testing::PageRender ours;
            Testing::RenderFirstPage(ours, pdf, request);
            Raster mine{int(ours.width), int(ours.height), grayModel ? 1 : 3, ours.pixels};

            Raster mutool, poppler;
            const std::string failed =
                Testing::RenderWithPeers(base + ".pdf", base, grayModel, 144, mutool, poppler);
            ASSERT_TRUE(failed.empty()) << what << ": " << failed;
            // Both sizes are checked before Close compares sample by sample.
            ASSERT_EQ(mutool.samples.size(), mine.samples.size()) << what;
            ASSERT_EQ(poppler.samples.size(), mine.samples.size()) << what;
            // The agreement between the two peers is printed for reference and not tested. It
            // shows whether a low score comes from a page on which they differ themselves.
            const double m = Close(mine, mutool), p = Close(mine, poppler), r = Close(mutool, poppler);
            std::printf("%-26s %-4s mutool %.4f  pdftoppm %.4f  (peers %.4f)\n", page.name, grayModel ? "gray" : "rgb",
                        m, p, r);
            // Being close to one peer is enough. On a gray page there are 6400 samples, so at most
            // 128 may be further off than 16 levels.
            EXPECT_GE(std::max(m, p), 0.98) << what;
        }
}

// DeviceCMYK groups on a CMYK page beside mutool: blend modes on inks,
// constant alpha, a soft mask.
TEST(TransparencyRenderTest, CmykGroupsMatchMutool)
{
    ASSERT_FALSE(Testing::FindTool("mutool").empty()) << "mutool is missing";
    const std::string dir = ::testing::TempDir() + "transparency_cmyk_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(dir);
    const std::string group = "/Group << /S /Transparency /I true /CS /DeviceCMYK >>";
    // Two flat ink areas, one on the lower and one on the upper half of the page, so each row of
    // copies lies on its own backdrop.
    std::string content = "0.8 0 0 0 k 0 0 40 20 re f 0 0.5 0.2 0 k 0 20 40 20 re f ";
    std::string states;
    const char* modes[] = {"Normal", "Multiply", "Screen", "Darken", "Lighten", "Difference"};
    // Six copies at 0.3 scale, 12 units wide and set 13 apart in two rows: number 4, Lighten, goes
    // to x = 13, y = 20. The first one, Normal, also carries an alpha of 0.5.
    for (int i = 0; i < 6; ++i) {
        content += "q 0.3 0 0 0.3 " + std::to_string(13 * (i % 3)) + " " + std::to_string(20 * (i / 3)) + " cm /B" +
                   std::to_string(i) + " gs /Fm0 Do Q ";
        states += "/B" + std::to_string(i) + " << /BM /" + modes[i] + (i == 0 ? " /ca 0.5" : "") + " >> ";
    }
    // The form once more at full size, under a mask that is white only from 30 to 40 in both
    // directions. The art ends at 36, so it adds just a square of 6 units and leaves most of the
    // copies visible.
    content += "/S gs /Fm0 Do";
    states += "/S << /SMask << /S /Luminosity /G 6 0 R >> >> ";
    const std::string pdf = Testing::OnePagePdf(
        content, "/ExtGState << " + states + " >> /XObject << /Fm0 5 0 R >>",
        {Form(group, "0 0.9 0 0 k 4 4 32 16 re f 0 0 0.7 0.1 k 4 20 32 16 re f"),
         Form("/Group << /S /Transparency /CS /DeviceGray >>", "1 g 30 30 10 10 re f")},
        40, 40);
    std::ofstream(dir + "cmyk.pdf", std::ios::binary) << pdf;
    // Resolution and colour space match the request below: 144 dpi for a scale of 2, and CMYK
    // samples without alpha.
    const auto end = Testing::RunTool(
        {"mutool", "draw", "-q", "-r", "144", "-c", "cmyk", "-F", "pam", "-o", dir + "cmyk.pam", dir + "cmyk.pdf", "1"},
        30);
    // Checked before the output is read, so a failed run is reported as such and not as an
    // unreadable image.
    ASSERT_TRUE(end.Exited && end.Code == 0) << end.Describe();
    Raster mutool;
    ASSERT_TRUE(Testing::ReadNetpbm(dir + "cmyk.pam", mutool));
    RenderRequest request;
    request.colorFormat = 6;
    request.scale = 2;
    Testing::PageRender ours;
    Testing::RenderFirstPage(ours, pdf, request);
    // Four samples per pixel, which makes 80 * 80 * 4 = 25600 to compare.
    const Raster mine{int(ours.width), int(ours.height), 4, ours.pixels};
    ASSERT_EQ(mutool.samples.size(), mine.samples.size());
    const double share = Close(mine, mutool);
    std::printf("cmyk groups: mutool %.4f\n", share);
    EXPECT_GE(share, 0.98);
}

// Hostile transparency: each ends cleanly within 5 s of CPU and 300 MB.
TEST(TransparencyRenderTest, HostilePagesEndCleanly)
{
    // 40 groups, each drawing the next: past the nesting limit.
    std::vector<std::string> chain;
    for (int i = 0; i < 40; ++i)
        chain.push_back(Form("/Group << /S /Transparency >> /Resources << /XObject << /N " + std::to_string(6 + i) +
                                 " 0 R >> >>",
                             "0 0 1 rg 0 0 10 10 re f /N Do"));
    chain.back() = Form("/Group << /S /Transparency >>", "0 0 10 10 re f");
    // A page and the error code it must end with. Three of the pages hold a lone gs and draw
    // nothing, yet are expected to raise, so the mask has to be built when the state is set and
    // not at the first Do. The short backdrop has no items where an RGB group needs three.
    struct Case {
        const char* name;
        std::string content, resources;
        std::vector<std::string> objects;
        std::string code;
    } cases[] = {
        {"luminosity mask whose group sets it again", "/G gs /Fm Do", "/ExtGState << /G 5 0 R >> /XObject << /Fm 7 0 R >>",
         {"<< /SMask << /S /Luminosity /G 6 0 R >> >>",
          Form("/Group << /S /Transparency /CS /DeviceGray >> /Resources << /ExtGState << /G 5 0 R >> >>",
               "/G gs 0 0 20 20 re f"),
          Form("/Group << /S /Transparency >>", "0 0 5 5 re f")},
         "Folian::ERR_PDF_STRUCTURE"},
        {"group drawing itself", "/Fm Do", "/XObject << /Fm 5 0 R >>",
         {Form("/Group << /S /Transparency >> /Resources << /XObject << /Fm 5 0 R >> >>", "/Fm Do")},
         "Folian::ERR_PDF_STRUCTURE"},
        {"groups nested 40 deep", "/Fm Do", "/XObject << /Fm 5 0 R >>",
         [&] {
             std::vector<std::string> all = {Form("/Group << /S /Transparency >> /Resources << /XObject << /N 6 0 R >> >>",
                                                  "/N Do")};
             all.insert(all.end(), chain.begin(), chain.end());
             return all;
         }(),
         "Folian::ERR_PDF_STRUCTURE"},
        {"luminosity group without CS", "/G gs", "/ExtGState << /G << /SMask << /S /Luminosity /G 5 0 R >> >> >>",
         {Form("/Group << /S /Transparency >>", "0 0 5 5 re f")}, "Folian::ERR_INCONSISTENCY"},
        {"alpha mask of a plain form", "/G gs", "/ExtGState << /G << /SMask << /S /Alpha /G 5 0 R >> >> >>",
         {Form("", "0 0 5 5 re f")}, "Folian::ERR_PDF_UNSUPPORTED_FEATURE"},
        {"backdrop too short", "/G gs",
         "/ExtGState << /G << /SMask << /S /Luminosity /G 5 0 R /BC [] >> >> >>",
         {Form("/Group << /S /Transparency /CS /DeviceRGB >>", "0 0 5 5 re f")}, "Folian::ERR_PDF_SYNTAX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = Testing::OnePagePdf(c.content, c.resources, c.objects);
        // A child process of its own gives each page a separate CPU limit and memory peak, and a
        // crash there ends one case instead of the whole test run.
        const Folian::Testing::ChildEnd end = Folian::Testing::RunInChild(
            [&] {
                const std::string code = Testing::RaisedCode([&] {
                    Testing::PageRender page;
                    Testing::RenderFirstPage(page, pdf);
                });
                // An expectation that failed inside the child would not be counted in the parent,
                // so the result travels as the exit code and the code actually raised goes to
                // stderr.
                if (code != c.code) {
                    std::fprintf(stderr, "%s: %s\n", c.name, code.c_str());
                    return 1;
                }
                return 0;
            },
            Folian::Testing::CpuLimit(5));
        EXPECT_TRUE(end.Exited && end.Code == 0) << end.Describe();
        // Counted in KiB above what the parent already used, so the size of the test program
        // itself does not matter.
        EXPECT_LE(end.PeakKiBAboveParent(), 300L * 1024);
    }
}

// The group and mask buffers alive at once stay within their budget: past
// it the page fails cleanly before the buffer exists.
TEST(TransparencyRenderTest, BufferBudget)
{
    Quelm::Limits limits = Quelm::GetLimits();
    // Comes to 1610 bytes: one 20 by 20 buffer of four bytes per pixel takes 1600 and leaves 10.
    limits.renderBufferBytes = 20 * 20 * 4 + 10;
    // Puts the lowered limit in force for this test's scope.
    const Quelm::ScopedLimits scoped(limits);
    const std::string one = Testing::OnePagePdf("/Fm Do", "/XObject << /Fm 5 0 R >>",
                                                {Form("/Group << /S /Transparency >>", "0 0 5 5 re f")});
    // The inner group is drawn while the outer buffer is still held, so a second 1600 bytes is
    // requested with 10 left.
    const std::string two = Testing::OnePagePdf("/Fm Do", "/XObject << /Fm 5 0 R >>",
                                                {Form("/Group << /S /Transparency >> /Resources << /XObject << "
                                                      "/In 6 0 R >> >>",
                                                      "/In Do"),
                                                 Form("/Group << /S /Transparency >>", "0 0 5 5 re f")});
    Testing::PageRender a, b;
    // A single group fits, which shows that the failure below comes from the nesting and not from
    // a limit too small for any group.
    EXPECT_EQ(Testing::RaisedCode([&] { Testing::RenderFirstPage(a, one); }), "none");
    // The detail is compared along with the code, because it names the limit that was reached.
    EXPECT_EQ(Testing::Raised([&] { Testing::RenderFirstPage(b, two); }),
              std::make_pair(std::string("Folian::ERR_NOT_ENOUGH_RESOURCES"), std::string("renderBufferBytes")));
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
