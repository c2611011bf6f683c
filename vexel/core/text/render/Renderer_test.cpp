#include "vexel/core/text/render/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "quelm/Text.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/text/parser/Font.h"
#include "vexel/core/text/testing/TextFiles.h"

namespace Zorvane::Vexel::Text::Parser {
namespace {

using Vexel::Testing::Frame;
using Vexel::Testing::HasFrames;
using Vexel::Testing::Raised;

constexpr const char* kConstructor = "Zorvane::Vexel::Text::Parser::Renderer::Renderer";
constexpr const char* kRender = "Zorvane::Vexel::Text::Parser::Renderer::Render";

const Box kRendererPage{0, 0, 612, 792};

std::shared_ptr<Font> CourierNew()
{
    static const auto font = std::make_shared<Font>("Courier New", 10.0);
    return font;
}

// A page's pixels in memory order, rows top first, as Text::Page::Render
// hands them over (the renderer gets the negated stride).
struct Raster {
    int width, height, channels;
    std::vector<unsigned char> pixels;

    Raster(int w, int h, int c) : width(w), height(h), channels(c), pixels(std::size_t(w) * h * c) {}
    void Render(const Quelm::WString& text, int rotation, const Box& page = kRendererPage,
                const std::vector<double>& background = {})
    {
        Renderer renderer(pixels.data(), pixels.size(), width, height, channels == 1 ? kGrayPixels : kRgbPixels,
                          background, -width * channels, page);
        renderer.Render(page, rotation, page, Testing::kMargins, 0, CourierNew(), text, 2.0, nullptr);
    }
    long Ink() const
    {
        long ink = 0;
        for (unsigned char p : pixels)
            ink += 255 - p;
        return ink;
    }
    // The bounding box of inked pixels (value < 128): x0, y0, x1, y1, rows top first.
    std::vector<int> InkBox() const
    {
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[(std::size_t(y) * width + x) * channels] < 128) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        return {x0, y0, x1, y1};
    }
    void Write(const std::string& path) const
    {
        std::string out = (channels == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " +
                          std::to_string(height) + "\n255\n";
        out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
        Testing::WriteBytes(path, out);
    }
};

TEST(TextRenderer, ConstructorRefusals)
{
    std::vector<unsigned char> buffer(400);
    unsigned char* p = buffer.data();
    struct Case {
        const char* name;
        unsigned char* pixels;
        std::size_t size;
        int width, height, kind;
        std::vector<double> background;
        int stride;
        Box page;
        Quelm::WString data1;
    } cases[] = {
        {"no pixels", nullptr, 400, 10, 10, 0, {}, 10, kRendererPage, u""},
        {"width 0", p, 400, 0, 10, 0, {}, 10, kRendererPage, u""},
        {"height 0", p, 400, 10, 0, 0, {}, 10, kRendererPage, u""},
        {"component above 1", p, 400, 10, 10, 0, {1.5}, 10, kRendererPage, u"1.5"},
        {"negative component", p, 400, 10, 10, 0, {-0.25}, 10, kRendererPage, u"-0.25"},
        {"NaN component", p, 400, 10, 10, 0, {std::nan("")}, 10, kRendererPage, u"nan"},
        {"two components for RGB", p, 400, 10, 10, 1, {1, 1}, 30, kRendererPage, u"2"},
        {"one component for CMYK", p, 400, 10, 10, 2, {1}, 40, kRendererPage, u"1"},
        {"pixel kind 3", p, 400, 10, 10, 3, {}, 40, kRendererPage, u""},
        {"stride shorter than a row", p, 400, 10, 10, 1, {}, 29, kRendererPage, u"29"},
        {"negative stride shorter than a row", p, 400, 10, 10, 0, {}, -9, kRendererPage, u"-9"},
        {"buffer shorter than the rows", p, 399, 10, 10, 2, {}, 40, kRendererPage, u""},
        {"empty page rectangle", p, 400, 10, 10, 0, {}, 10, Box{0, 0, 0, 10}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buffer.assign(400, 7);
        const Quelm::Errors e =
            Raised([&] { Renderer(c.pixels, c.size, c.width, c.height, c.kind, c.background, c.stride, c.page); });
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.back().Code, "Vexel::wrongParam");
        EXPECT_STREQ(e.back().Function, kConstructor);
        if (!c.data1.empty() && c.data1 != u"nan")
            EXPECT_EQ(e.back().Data1, c.data1);
        // Refused before the fill, so nothing was written.
        if (std::string(c.name) != "empty page rectangle")
            EXPECT_EQ(buffer, std::vector<unsigned char>(400, 7));
    }
}

TEST(TextRenderer, BackgroundsAndStride)
{
    std::vector<unsigned char> buffer(1000, 7);
    {
        Renderer gray(buffer.data(), buffer.size(), 100, 10, kGrayPixels, {}, 0, kRendererPage);
        EXPECT_EQ(gray.GetStride(), -100);
        EXPECT_EQ(buffer, std::vector<unsigned char>(1000, 255));
    }
    {
        buffer.assign(1000, 7);
        Renderer one(buffer.data(), 1, 1, 1, kGrayPixels, {0.5}, 1, kRendererPage);
        EXPECT_EQ(buffer[0], 128);
        EXPECT_EQ(buffer[1], 7);
    }
    std::vector<unsigned char> cmyk(4 * 5 * 3, 9);
    {
        Renderer none(cmyk.data(), cmyk.size(), 5, 3, kCmykPixels, {}, 20, kRendererPage);
        EXPECT_EQ(cmyk, std::vector<unsigned char>(60, 0));
    }
    {
        Renderer quarters(cmyk.data(), cmyk.size(), 5, 3, kCmykPixels, {0.25, 0.5, 0.75, 1.0}, -20, kRendererPage);
        for (std::size_t i = 0; i < cmyk.size(); i += 4) {
            EXPECT_EQ(cmyk[i], 64);
            EXPECT_EQ(cmyk[i + 1], 128);
            EXPECT_EQ(cmyk[i + 2], 191);
            EXPECT_EQ(cmyk[i + 3], 255);
        }
    }
    std::vector<unsigned char> rgb(3 * 4 * 2, 0);
    Renderer white(rgb.data(), rgb.size(), 4, 2, kRgbPixels, {}, 12, kRendererPage);
    EXPECT_EQ(rgb, std::vector<unsigned char>(24, 255));
}

// Text into CMYK is opaque black, full K: where the gray render has ink of
// cover a, K rises to a and C, M and Y fall by a from the background, for
// glyphs from masks (a page) and from the page fill (a 30 by 20 pt region
// at 40 px a pt).
TEST(TextRenderer, CmykTextIsKOverTheBackground)
{
    const struct {
        Box region;
        int width, height;
    } cases[] = {{kRendererPage, 306, 396}, {Box{30, 740, 60, 760}, 1200, 800}};
    for (const auto& c : cases) {
        Raster gray(c.width, c.height, 1);
        Renderer grayRenderer(gray.pixels.data(), gray.pixels.size(), c.width, c.height, kGrayPixels, {}, -c.width,
                              c.region);
        grayRenderer.Render(c.region, 0, kRendererPage, Testing::kMargins, 0, CourierNew(), u"HHH abc\nxyz\n", 2.0,
                            nullptr);
        std::vector<unsigned char> cmyk(std::size_t(c.width) * c.height * 4);
        Renderer cmykRenderer(cmyk.data(), cmyk.size(), c.width, c.height, kCmykPixels, {0.25, 0.5, 0.75, 0},
                              -c.width * 4, c.region);
        cmykRenderer.Render(c.region, 0, kRendererPage, Testing::kMargins, 0, CourierNew(), u"HHH abc\nxyz\n", 2.0,
                            nullptr);
        ASSERT_GT(gray.Ink(), 0);
        const double background[4] = {64, 128, 191, 0}, target[4] = {0, 0, 0, 255};
        double worst = 0;
        long ink = 0;
        for (std::size_t i = 0; i < gray.pixels.size(); ++i) {
            const double cover = (255 - gray.pixels[i]) / 255.0;
            for (int k = 0; k < 4; ++k) {
                const double expected = background[k] + cover * (target[k] - background[k]);
                worst = std::max(worst, std::abs(cmyk[4 * i + k] - expected));
            }
            ink += cmyk[4 * i + 3];
        }
        // AGG's gray blender and the page renderer's round apart by a level.
        EXPECT_LE(worst, 1.5);
        EXPECT_NEAR(static_cast<double>(ink) / gray.Ink(), 1.0, 0.01);
    }
}

TEST(TextRenderer, RenderFailures)
{
    Raster raster(61, 79, 1);
    Renderer renderer(raster.pixels.data(), raster.pixels.size(), 61, 79, kGrayPixels, {}, -61, kRendererPage);
    EXPECT_TRUE(HasFrames(Raised([&] {
                              renderer.Render(Box{700, 0, 800, 10}, 0, kRendererPage, Testing::kMargins, 0, CourierNew(),
                                              u"a\n", 2, nullptr);
                          }),
                          {Frame{"Vexel::wrongParam", kRender}}));
    EXPECT_TRUE(HasFrames(
        Raised([&] { renderer.Render(kRendererPage, 0, kRendererPage, Testing::kMargins, 0, nullptr, u"a\n", 2, nullptr); }),
        {Frame{"Vexel::unknown", kRender}}));
    // Any other rotation draws nothing.
    renderer.Render(kRendererPage, 45, kRendererPage, Testing::kMargins, 0, CourierNew(), u"abc\n", 2, nullptr);
    EXPECT_EQ(raster.Ink(), 0);
}

TEST(TextRenderer, LayoutOfTheGlyphs)
{
    // 72 dpi: a pixel per point, the first baseline 756 up from the bottom.
    Raster upright(612, 792, 1);
    upright.Render(u"H\n", 0);
    const std::vector<int> box = upright.InkBox();
    EXPECT_NEAR(box[0], 36, 1);
    EXPECT_NEAR(box[3], 792 - 746 - 1, 1); // the first baseline (756 - 10) from the top
    EXPECT_GT(box[3] - box[1], 5);

    // Turned by 90 the first line runs down along the right edge.
    Raster turned(792, 612, 1);
    turned.Render(u"HHHH\n", 90);
    const std::vector<int> t = turned.InkBox();
    EXPECT_NEAR(t[1], 36, 1);
    EXPECT_GT(t[3] - t[1], 20);
    EXPECT_GT(t[0], 792 - 50);

    // A code the face does not map draws nothing and still advances: the
    // same pixels as a space of the same advance.
    Raster unmapped(612, 792, 1), spaced(612, 792, 1);
    EXPECT_EQ(CourierNew()->GetCharAdvance(0xE000), CourierNew()->GetCharAdvance(u' '));
    unmapped.Render(u"a\uE000b\n", 0);
    spaced.Render(u"a b\n", 0);
    EXPECT_EQ(unmapped.pixels, spaced.pixels);
    EXPECT_GT(spaced.Ink(), 0);

    // Glyphs past the clip or the content's right edge are not drawn.
    Raster clipped(612, 792, 1);
    Renderer renderer(clipped.pixels.data(), clipped.pixels.size(), 612, 792, kGrayPixels, {}, -612, kRendererPage);
    renderer.Render(Box{0, 0, 100, 792}, 0, kRendererPage, Testing::kMargins, 0, CourierNew(),
                    Quelm::WString(100000, u'M') + u"\nM\n", 2, nullptr);
    const std::vector<int> c = clipped.InkBox();
    EXPECT_LE(c[2], 100);
    EXPECT_GT(c[3], 792 - 756 + 2); // the second line is drawn
}

// Glyphs are blended from masks rasterized per sixteenth of a pixel, so a
// glyph keeps its sub-pixel place: at a scale of 2.3 the pen's fractions
// spread over the whole pixel.
TEST(TextRenderer, GlyphsKeepTheirSubPixelPlaces)
{
    const int width = 1408, height = 1822;
    const double kx = width / kRendererPage.Width();
    const double advance = CourierNew()->GetCharAdvance(u'l') * 10;
    Quelm::WString line;
    for (int k = 0; k < 40; ++k)
        line += u"l ";
    for (const int rotation : {0, 180}) {
        SCOPED_TRACE(rotation);
        Raster raster(width, height, 1);
        raster.Render(line + u"\n", rotation);
        // Ink-weighted mean column of each glyph, in its own cell and the
        // empty one either side.
        std::vector<double> centres, inks;
        for (int k = 0; k < 40; ++k) {
            const double pen = 36 + 2 * k * advance;
            int from = static_cast<int>(std::floor(kx * (pen - 0.5 * advance)));
            int to = static_cast<int>(std::ceil(kx * (pen + 1.5 * advance)));
            if (rotation == 180) {
                std::swap(from, to);
                from = width - from;
                to = width - to;
            }
            double ink = 0, moment = 0;
            for (int y = 0; y < height; ++y)
                for (int x = from; x < to; ++x) {
                    const double v = 255 - raster.pixels[std::size_t(y) * width + x];
                    ink += v;
                    moment += v * (x + 0.5);
                }
            ASSERT_GT(ink, 1000);
            centres.push_back(rotation == 180 ? width - moment / ink : moment / ink);
            inks.push_back(ink);
        }
        for (int k = 1; k < 40; ++k) {
            SCOPED_TRACE(k);
            // Each place is rounded by at most a 32nd of a pixel, and the
            // pixel-centre moment strays by a few hundredths more; glyphs
            // snapped to whole pixels stray by up to half a pixel.
            EXPECT_NEAR(centres[k] - centres[0], kx * 2 * k * advance, 0.1);
            EXPECT_NEAR(inks[k] / inks[0], 1, 0.01);
        }
    }
}

TEST(TextRenderer, ClipCutsThroughGlyphs)
{
    const int width = 1224, height = 1584;
    const double k = 2;
    const Quelm::WString text = u"The quick brown fox\njumps over the lazy dog\n";
    Raster whole(width, height, 1), clipped(width, height, 1);
    whole.Render(text, 0);
    const Box clip{40.3, 730.25, 90.7, 750.6};
    Renderer renderer(clipped.pixels.data(), clipped.pixels.size(), width, height, kGrayPixels, {}, -width, kRendererPage);
    renderer.Render(clip, 0, kRendererPage, Testing::kMargins, 0, CourierNew(), text, 2.0, nullptr);
    // The clip in whole pixels, rows counted from the top.
    const int x0 = static_cast<int>(std::floor(clip.x1 * k)), x1 = static_cast<int>(std::ceil(clip.x2 * k));
    const int row0 = height - static_cast<int>(std::ceil(clip.y2 * k));
    const int row1 = height - static_cast<int>(std::floor(clip.y1 * k));
    long inside = 0, differing = 0, outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y) * width + x;
            if (x >= x0 && x < x1 && y >= row0 && y < row1) {
                inside += 255 - whole.pixels[at];
                differing += whole.pixels[at] != clipped.pixels[at];
            } else {
                outside += 255 - clipped.pixels[at];
            }
        }
    EXPECT_GT(inside, 50000); // the clip holds parts of both lines
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(outside, 0);
}

// Glyphs beyond a mask's size go through the page fill: at 400 pixels they
// are the 200-pixel glyphs twice over.
TEST(TextRenderer, LargeGlyphs)
{
    const Box region{30, 740, 60, 760};
    const auto render = [&](int scale) {
        Raster raster(30 * scale, 20 * scale, 1);
        Renderer renderer(raster.pixels.data(), raster.pixels.size(), raster.width, raster.height, kGrayPixels, {},
                          -raster.width, region);
        renderer.Render(region, 0, kRendererPage, Testing::kMargins, 0, CourierNew(), u"HHH\n", 2.0, nullptr);
        return raster;
    };
    const Raster masked = render(20), large = render(40);
    const std::vector<int> a = masked.InkBox(), b = large.InkBox();
    ASSERT_GE(a[2], 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(b[i], 2 * a[i] + (i >= 2), 4) << i;
    EXPECT_NEAR(static_cast<double>(large.Ink()) / masked.Ink(), 4, 0.12);
}

TEST(TextRenderer, AgainstPopplerAndTurnedRenders)
{
    Quelm::Testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Valid());
    const auto document = Testing::OpenText(u"/usr/share/common-licenses/GPL-3");
    const auto page = document->GetPage(1);
    const Box box = page->GetBox();
    const int width = static_cast<int>(std::lround(box.Width() * 2));
    const int height = static_cast<int>(std::lround(box.Height() * 2));
    std::string text;
    Quelm::U16ToU8(page->GetText(), text);
    Testing::WriteBytes(folder.Path("page.txt"), text);
    Testing::WriteBytes(folder.Path("page.json"), "{\"width\": " + std::to_string(box.Width()) + "}");

    const auto render = [&](int w, int h, int channels, int rotation, const std::string& name) {
        Raster raster(w, h, channels);
        page->Render(raster.pixels.data(), raster.pixels.size(), w, h, channels == 3, {}, -w * channels, box, box,
                     rotation, 2.0, nullptr);
        raster.Write(folder.Path(name));
    };
    render(width, height, 1, 0, "gray-0.pgm");
    render(width, height, 3, 0, "rgb-0.ppm");
    render(height, width, 1, 90, "gray-90.pgm");
    render(width, height, 1, 180, "gray-180.pgm");
    render(height, width, 1, 270, "gray-270.pgm");

    std::string fontPath;
    Quelm::U16ToU8(document->GetFont()->GetPath(), fontPath);
    const std::string command = PLOTMERE_PYTHON " '" PLOTMERE_SOURCE_DIR "/vexel/core/text/testing/render_oracle.py' '" +
                                folder.Path() + "' '" + fontPath + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        report.append(chunk, n);
    EXPECT_EQ(::pclose(pipe), 0) << report;
    // Every check ran: two colour models of five checks, three rotations.
    std::size_t passed = 0;
    for (std::size_t at = 0; (at = report.find("OK ", at)) != std::string::npos; ++at)
        ++passed;
    EXPECT_EQ(passed, 13u) << report;
    std::printf("%s", report.c_str());
}

} // namespace
} // namespace Zorvane::Vexel::Text::Parser
