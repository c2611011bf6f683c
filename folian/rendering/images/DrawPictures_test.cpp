#include "folian/rendering/images/DrawPictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "folian/dal/colors/testing/ColorFixtures.h"
#include "folian/rendering/testing/PictureDriver.h"

// The three drawing entry points on the six targets, through the clip:
// colours at the centres of magnified samples, clips that miss or cut half a
// pixel, the soft-mask combination and whole images in pattern cells.

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using ADP::ColorSpace;
using Bytes = std::vector<std::uint8_t>;
using DAL::Testing::Converter;
using DAL::Testing::Space;
using Testing::DrawPicture;
using Testing::TestPicture;

struct Target {
    TargetFormat format;
    int channels;
    bool alpha;
};
const Target kTargets[] = {{TargetFormat::GrayAlpha, 1, true}, {TargetFormat::Gray, 1, false},
                           {TargetFormat::RgbAlpha, 3, true},  {TargetFormat::Rgb, 3, false},
                           {TargetFormat::CmykAlpha, 4, true}, {TargetFormat::Cmyk, 4, false}};

// A target of w x h pixels, white (or no ink, or transparent), with the
// picture's unit square on the device rectangle (x0, y0, dw, dh).
struct DrawPicturesPage {
    DrawPicturesPage(const Target& t, int w, int h, double x0, double y0, double dw, double dh)
        : target(t)
        , depth(t.channels + (t.alpha ? 1 : 0))
        , pixels(std::size_t(w) * h * depth, (t.alpha || t.channels == 4) ? 0 : 255)
        , renderer(Renderer::Target{pixels.data(), std::uint32_t(w), std::uint32_t(h), w * depth, t.format, 1, 1})
        , width(w)
    {
        const double m[6] = {dw, 0, 0, dh, x0, y0};
        std::copy(m, m + 6, renderer.state.ctm);
    }
    const std::uint8_t* At(int x, int y) const { return pixels.data() + (std::size_t(y) * width + x) * depth; }
    void Clip(double x1, double y1, double x2, double y2)
    {
        // In user space: the unit square's coordinates.
        const double* m = renderer.state.ctm;
        PathStorage path;
        const double xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
        for (int i = 0; i < 4; ++i) {
            const double ux = (xs[i] - m[4]) / m[0], uy = (ys[i] - m[5]) / m[3];
            if (i == 0)
                path.move_to(ux, uy);
            else
                path.line_to(ux, uy);
        }
        path.close_polygon();
        renderer.ApplyClipPath(path, false);
    }
    Target target;
    int depth;
    Bytes pixels;
    Renderer renderer;
    int width;
};

// The colour DAL::Colors gives the components, as bytes of the target.
Bytes Converted(Colors& colors, ColorSpacePtr space, const std::vector<double>& components, int channels)
{
    std::vector<double> out;
    const std::int32_t kind = channels == 1 ? colors.bestGray : channels == 3 ? colors.bestRGB : colors.bestCMYK;
    colors.ConvertColor(space, components, kind, out);
    Bytes bytes;
    for (double v : out)
        bytes.push_back(std::uint8_t(std::floor(std::clamp(v, 0.0, 1.0) * 255 + 0.5)));
    return bytes;
}

TEST(DrawPictures, MagnifiedSampleCentresOnEveryTarget)
{
    Converter c;
    const ColorSpacePtr rgb = Space(ColorSpace::DeviceRGB);
    TestPicture p;
    p.width = 3;
    p.height = 2;
    p.space = rgb;
    p.samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 20, 40, 60, 200, 150, 100, 128, 128, 128};
    for (const Target& t : kTargets) {
        DrawPicturesPage page(t, 40, 30, 4, 2, 24, 16); // 8 pixels a sample
        const Testing::PictureReport report = DrawPicture(page.renderer, c.colors, p);
        EXPECT_FALSE(report.minified);
        for (std::uint32_t sy = 0; sy < 2; ++sy)
            for (std::uint32_t sx = 0; sx < 3; ++sx) {
                const std::uint8_t* s = &p.samples[(sy * 3 + sx) * 3];
                const Bytes want = Converted(c.colors, rgb, {s[0] / 255.0, s[1] / 255.0, s[2] / 255.0}, t.channels);
                // Image row 0 is the top of the unit square: device y 2 + 16.
                const std::uint8_t* got = page.At(4 + 8 * int(sx) + 4, 2 + 16 - 8 * int(sy) - 4);
                for (int ch = 0; ch < t.channels; ++ch)
                    EXPECT_EQ(got[ch], want[ch]) << int(t.format) << " sample " << sx << "," << sy;
                if (t.alpha)
                    EXPECT_EQ(got[t.channels], 255);
            }
        // Outside the parallelogram nothing is painted.
        EXPECT_EQ(page.At(1, 1)[0], page.pixels.back());
    }
}

TEST(DrawPictures, ClipThatMissesConvertsNothing)
{
    Converter c;
    TestPicture p;
    p.width = 4;
    p.height = 4;
    p.space = Space(ColorSpace::DeviceGray);
    p.samples.assign(16, 0);
    for (const Target& t : kTargets) {
        DrawPicturesPage page(t, 20, 20, 0, 0, 8, 8);
        const Bytes before = page.pixels;
        page.Clip(12, 12, 18, 18);
        const Testing::PictureReport report = DrawPicture(page.renderer, c.colors, p);
        EXPECT_EQ(report.conversions, 0u);
        EXPECT_EQ(page.pixels, before);
    }
}

// A clip edge at x = 5.5 across a black image: pixel 5 half covered.
TEST(DrawPictures, ClipEdgeAcrossHalfAPixel)
{
    Converter c;
    TestPicture p;
    p.width = 2;
    p.height = 2;
    p.space = Space(ColorSpace::DeviceGray);
    p.samples.assign(4, 0);
    DrawPicturesPage page(kTargets[1], 12, 12, 0, 0, 10, 10);
    page.Clip(0, 0, 5.5, 10);
    DrawPicture(page.renderer, c.colors, p);
    EXPECT_EQ(page.At(4, 5)[0], 0);
    EXPECT_NEAR(page.At(5, 5)[0], 128, 1);
    EXPECT_EQ(page.At(6, 5)[0], 255);
    // A stencil drawn inside an uncoloured glyph ignores the clip.
    TestPicture stencil;
    stencil.kind = TestPicture::Stencil;
    stencil.width = 8;
    stencil.height = 1;
    stencil.samples = {0x00};
    stencil.fill = {0.5};
    DrawPicturesPage glyph(kTargets[1], 12, 12, 0, 0, 10, 10);
    glyph.Clip(0, 0, 5, 10);
    glyph.renderer.ignoreColorOperators = true;
    DrawPicture(glyph.renderer, c.colors, stencil);
    EXPECT_EQ(glyph.At(8, 5)[0], 128);
    glyph.renderer.ignoreColorOperators = false;
    DrawPicturesPage clipped(kTargets[1], 12, 12, 0, 0, 10, 10);
    clipped.Clip(0, 0, 5, 10);
    DrawPicture(clipped.renderer, c.colors, stencil);
    EXPECT_EQ(clipped.At(8, 5)[0], 255);
    EXPECT_EQ(clipped.At(2, 5)[0], 128);
}

TEST(DrawPictures, SoftMaskReplacesTheAlpha)
{
    Converter c;
    TestPicture p;
    p.width = 3;
    p.height = 1;
    p.space = Space(ColorSpace::DeviceGray);
    p.samples = {0, 0, 0};
    p.mask = {0, 128, 255};
    p.maskWidth = 3;
    p.maskHeight = 1;
    for (const Target& t : kTargets) {
        DrawPicturesPage page(t, 30, 10, 0, 0, 30, 10);
        DrawPicture(page.renderer, c.colors, p);
        const int ink = t.alpha ? t.channels : 0; // the byte to read
        const std::uint8_t none = (t.alpha || t.channels == 4) ? 0 : 255;
        EXPECT_EQ(page.At(5, 5)[ink], t.alpha ? 0 : none) << int(t.format);
        if (t.alpha) {
            EXPECT_NEAR(page.At(15, 5)[ink], 128, 1) << int(t.format);
            EXPECT_EQ(page.At(25, 5)[ink], 255) << int(t.format);
        } else if (t.channels != 4) {
            EXPECT_NEAR(page.At(15, 5)[0], 127, 1) << int(t.format);
            EXPECT_EQ(page.At(25, 5)[0], 0) << int(t.format);
        }
    }
    // A quarter-resolution mask shown enlarged keeps the nearest mask
    // generator while the image itself is minified.
    TestPicture big;
    big.width = 64;
    big.height = 64;
    big.space = Space(ColorSpace::DeviceGray);
    big.samples.assign(64 * 64, 0);
    big.maskWidth = 16;
    big.maskHeight = 16;
    big.mask.assign(16 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            big.mask[y * 16 + x] = 255;
    DrawPicturesPage page(kTargets[1], 40, 40, 0, 0, 32, 32);
    const Testing::PictureReport report = DrawPicture(page.renderer, c.colors, big);
    EXPECT_TRUE(report.minified);
    EXPECT_FALSE(report.maskMinified);
    EXPECT_EQ(page.At(8, 16)[0], 255);
    EXPECT_EQ(page.At(24, 16)[0], 0);
    // The mask's edge stays sharp: nearest sampling, two device pixels a
    // mask pixel.
    EXPECT_EQ(page.At(15, 16)[0], 255);
    EXPECT_EQ(page.At(16, 16)[0], 0);
}

// Two different images drawn in one pattern cell each keep their pixels,
// and the second drawing of one converts nothing.
TEST(DrawPictures, PatternCellKeepsEachImage)
{
    Converter c;
    TestPicture a, b;
    a.width = 2;
    a.height = 2;
    a.space = Space(ColorSpace::DeviceGray);
    a.samples = {10, 20, 30, 40};
    a.identity = &a;
    b.width = 4;
    b.height = 1;
    b.space = Space(ColorSpace::DeviceGray);
    b.samples = {200, 210, 220, 230};
    b.identity = &b;
    DrawPicturesPage page(kTargets[1], 16, 16, 0, 8, 8, 8);
    page.renderer.wholeImage = true;
    EXPECT_EQ(DrawPicture(page.renderer, c.colors, a).conversions, 1u);
    std::copy_n(std::array<double, 6>{16, 0, 0, 8, 0, 0}.data(), 6, page.renderer.state.ctm);
    DrawPicture(page.renderer, c.colors, b);
    EXPECT_EQ(page.renderer.imageHolders.Count(), 2u);
    EXPECT_EQ(page.At(2, 13)[0], 10);
    EXPECT_EQ(page.At(6, 10)[0], 40);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(page.At(2 + 4 * i, 4)[0], 200 + 10 * i);
    // Again, from the holder.
    std::copy_n(std::array<double, 6>{8, 0, 0, 8, 0, 8}.data(), 6, page.renderer.state.ctm);
    page.pixels.assign(page.pixels.size(), 255);
    EXPECT_EQ(DrawPicture(page.renderer, c.colors, a).conversions, 0u);
    EXPECT_EQ(page.At(2, 13)[0], 10);
    EXPECT_EQ(page.renderer.imageHolders.Bytes(), 8u);
}

TEST(DrawPictures, GlyphBitmapsKeepTheirAlpha)
{
    Converter c;
    for (const Target& t : kTargets) {
        TestPicture g;
        g.kind = TestPicture::Glyph;
        g.width = 2;
        g.height = 1;
        const int n = t.channels + 1;
        g.samples.assign(2 * n, 0);
        g.samples[0] = 100;
        g.samples[n - 1] = 255; // left pixel: opaque
        g.samples[2 * n - 1] = 0; // right pixel: transparent
        DrawPicturesPage page(t, 10, 10, 0, 0, 10, 10);
        const Bytes before = page.pixels;
        DrawPicture(page.renderer, c.colors, g);
        EXPECT_EQ(page.At(2, 5)[0], 100) << int(t.format);
        EXPECT_EQ(std::vector<std::uint8_t>(page.At(7, 5), page.At(7, 5) + page.depth),
                  std::vector<std::uint8_t>(before.begin(), before.begin() + page.depth))
            << int(t.format);
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
