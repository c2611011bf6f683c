#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/RenderFixture.h"
#include "folian/rendering/text/FontEngine.h"
#include "quelm/Errors.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Testing::PageRender;
using Testing::RenderContent;
using Testing::RenderRequest;

const std::string kFont = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";

// A 60 x 20 page of text at 4 pixels per point.
PageRender Text(const std::string& content, RenderRequest request = {})
{
    request.scale = 4;
    PageRender page;
    Testing::RenderFirstPage(page, Testing::OnePagePdf(content, kFont, {}, 60, 20), request);
    return page;
}

TEST(TextShowingTest, GlyphsFillTheirOutlines)
{
    const PageRender page = Text("BT /F1 10 Tf 2 5 Td (H) Tj ET");
    // Helvetica's H is about 0.6 em wide and 0.72 em high: two stems and a
    // bar, a third to a half of its box inked.
    EXPECT_GT(page.Ink(), 0.25 * 6 * 7.2 * 16);
    EXPECT_LT(page.Ink(), 0.6 * 6 * 7.2 * 16);
    // Nothing outside the glyph box (x 2 to 9, y 5 to 12.5 points).
    for (std::uint32_t y = 0; y < page.height; ++y)
        for (std::uint32_t x = 0; x < page.width; ++x) {
            const double px = x / 4.0, py = 20 - y / 4.0;
            if (px < 1.5 || px > 9.5 || py < 4.5 || py > 13)
                ASSERT_EQ(page.At(x, y)[0], 255) << x << "," << y;
        }
    // Outside BT .. ET nothing is shown.
    EXPECT_EQ(Text("/F1 10 Tf (H) Tj").Painted(255), 0u);
}

TEST(TextShowingTest, AdvancesFollowTheState)
{
    struct Case {
        const char* name;
        const char* shown;
        const char* expected;
    } cases[] = {
        // -1000 moves B one em (10 units) further right.
        {"adjustment", "[(A) -1000 (B)] TJ", "10 Tc (A) Tj 0 Tc (B) Tj"},
        // Tw applies to the one-byte code 32 only.
        {"word spacing", "20 Tw (A B) Tj", "(A) Tj 20 Tc ( ) Tj 0 Tc (B) Tj"},
        {"word spacing off spaces", "20 Tw (AB) Tj", "(AB) Tj"},
        // Invisible text advances as painted text does.
        {"invisible", "3 Tr (AA) Tj 0 Tr (B) Tj", "1 g (AA) Tj 0 g (B) Tj"},
        {"rise", "3 Ts (A) Tj", "0 3 Td (A) Tj"},
        {"leading", "12 TL T* (A) Tj", "0 -12 Td (A) Tj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageRender a = Text(std::string("BT /F1 10 Tf 2 8 Td ") + c.shown + " ET");
        const PageRender b = Text(std::string("BT /F1 10 Tf 2 8 Td ") + c.expected + " ET");
        ASSERT_GT(a.Painted(255), 0u);
        EXPECT_EQ(a.pixels, b.pixels);
    }
    // Tz 50 halves the width of the text.
    const double full = Text("BT /F1 10 Tf 2 8 Td (MMMM) Tj ET").Ink();
    const double half = Text("BT /F1 10 Tf 50 Tz 2 8 Td (MMMM) Tj ET").Ink();
    EXPECT_NEAR(half / full, 0.5, 0.03);
}

TEST(TextShowingTest, RenderModesFillStrokeAndClip)
{
    const PageRender fill = Text("BT /F1 12 Tf 2 5 Td (O) Tj ET");
    const PageRender stroke = Text("BT /F1 12 Tf 1 Tr 0.1 w 2 5 Td (O) Tj ET");
    EXPECT_GT(fill.Ink(), 2 * stroke.Ink());
    EXPECT_GT(stroke.Ink(), 0);
    // Mode 7 paints nothing but clips what follows ET to the glyph.
    const PageRender clip = Text("BT /F1 12 Tf 7 Tr 2 5 Td (O) Tj ET 0 0 60 20 re f");
    // The clip goes through Clipper's 1/100-pixel grid: its edges may
    // differ by a few levels.
    ASSERT_EQ(clip.pixels.size(), fill.pixels.size());
    int worst = 0;
    for (std::size_t i = 0; i < clip.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(clip.pixels[i]) - int(fill.pixels[i])));
    EXPECT_LE(worst, 4);
    RenderRequest noClip;
    noClip.options.applyClipping = 0;
    EXPECT_EQ(Text("BT /F1 12 Tf 7 Tr 2 5 Td (O) Tj ET 0 0 60 20 re f", noClip).Painted(255), 240u * 80u);
    // A refused TJ advances as a shown one.
    class RefuseFirst : public Renderer::Monitor {
    public:
        bool OnOperator(const ADP::Content::Operator&) override { return ++n != 4; }
        void EnteringXObjectForm(const std::string&) override {}
        void ExitingXObjectForm(const std::string&) override {}
        int n = 0;
    } monitor;
    RenderRequest refuse;
    refuse.monitor = &monitor;
    EXPECT_EQ(Text("BT /F1 10 Tf 2 8 Td (AA) Tj (B) Tj ET", refuse).pixels,
              Text("BT /F1 10 Tf 2 8 Td 1 g (AA) Tj 0 g (B) Tj ET").pixels);
}

TEST(TextShowingTest, HugeSizesAndMatrices)
{
    // Tf 10^30: loaded at the glyph size limit, scaled by the matrix, and
    // far off the page.
    EXPECT_EQ(Testing::RaisedCode([] { Text("BT /F1 1000000000000000000000000000000 Tf 2 5 Td (H) Tj ET"); }), "none");
    // Text a hundredth of a pixel high stays that small.
    EXPECT_LT(Text("BT /F1 0.0025 Tf 2 5 Td (HHHH) Tj ET").Ink(), 1);
    // An em of 400 pixels is loaded at that size: the H covers the page.
    EXPECT_GT(Text("BT /F1 100 Tf -20 -20 Td (H) Tj ET").Ink(), 0.3 * 240 * 80);
}

// A 60 x 20 page with its own resources and objects.
PageRender Wide(const std::string& content, const std::string& resources, const std::vector<std::string>& objects,
                const RenderRequest& request)
{
    PageRender page;
    Testing::RenderFirstPage(page, Testing::OnePagePdf(content, resources, objects, 60, 20), request);
    return page;
}

// Small upright glyphs are drawn from FreeType's coverage bitmaps, placed
// on whole pixels (nearest sampling), so at a fractional origin they differ
// from the outlines; every other case draws the outlines, pixel for pixel
// as with glyph bitmaps switched off.
TEST(TextShowingTest, BitmapGlyphsForSmallUprightText)
{
    const std::string resources =
        kFont + " /ExtGState << /Half << /ca 0.5 >> >> /Pattern << /P 5 0 R >>";
    const std::string pattern = "stream:/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2 2] /XStep 2 "
                                "/YStep 2 /Resources << >>|0 0 1 1 re f";
    struct Row {
        const char* name;
        std::string content;
        bool bitmap;
    } rows[] = {
        // 6 points at 4 pixels a point: a 24-pixel em.
        {"upright", "BT /F1 6 Tf 2.3 8.1 Td (Hag) Tj ET", true},
        {"mirrored in y", "BT /F1 6 Tf 1 0 0 -1 2.3 14.1 Tm (Hag) Tj ET", true},
        {"mirrored in x", "BT /F1 6 Tf -1 0 0 1 20.3 8.1 Tm (Hag) Tj ET", true},
        {"axes within 1 %", "BT /F1 6 Tf 100.5 Tz 2.3 8.1 Td (Hag) Tj ET", true},
        {"in a colour", "0.2 0.6 0.9 rg BT /F1 6 Tf 2.3 8.1 Td (Hag) Tj ET", true},
        {"turned", "BT /F1 6 Tf 0.866 0.5 -0.5 0.866 2.3 4.1 Tm (Hag) Tj ET", false},
        {"stretched by Tz 50", "BT /F1 6 Tf 50 Tz 2.3 8.1 Td (Hag) Tj ET", false},
        {"axes 2 % apart", "BT /F1 6 Tf 102 Tz 2.3 8.1 Td (Hag) Tj ET", false},
        {"38 pixels an em", "BT /F1 9.5 Tf 2.3 5.1 Td (Hag) Tj ET", false},
        {"fill and stroke", "BT /F1 6 Tf 2 Tr 0.1 w 2.3 8.1 Td (Hag) Tj ET", false},
        {"a pattern fill", "/Pattern cs /P scn BT /F1 6 Tf 2.3 8.1 Td (Hag) Tj ET", false},
        {"constant alpha", "/Half gs BT /F1 6 Tf 2.3 8.1 Td (Hag) Tj ET", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RenderRequest bitmaps, outlines;
        bitmaps.scale = outlines.scale = 4;
        outlines.options.textOption = 0;
        const PageRender a = Wide(row.content, resources, {pattern}, bitmaps);
        const PageRender b = Wide(row.content, resources, {pattern}, outlines);
        ASSERT_GT(b.Painted(255), 100u);
        if (!row.bitmap) {
            EXPECT_EQ(a.pixels, b.pixels);
            continue;
        }
        EXPECT_NE(a.pixels, b.pixels);
        // The same glyphs: the ink agrees, and it lies where the outlines'
        // does (within the half pixel the placement may move it).
        EXPECT_NEAR(a.Ink(), b.Ink(), 0.06 * b.Ink());
        std::size_t strays = 0;
        for (std::uint32_t y = 1; y + 1 < a.height; ++y)
            for (std::uint32_t x = 1; x + 1 < a.width; ++x) {
                if (a.At(x, y)[0] == 255 && a.At(x, y)[2] == 255)
                    continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = b.At(x + dx, y + dy)[0] != 255 || b.At(x + dx, y + dy)[2] != 255;
                strays += near ? 0 : 1;
            }
        EXPECT_EQ(strays, 0u);
    }
}

// Bitmaps are kept by face: two fonts at one size, alternating, each draw
// their own glyphs (the ink of each run as its outlines have it, and the
// faces' runs differ).
TEST(TextShowingTest, BitmapsOfTwoFacesAtOneSize)
{
    const std::string fonts = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> "
                              "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >>";
    const std::string content =
        "BT /F1 5 Tf 1 8 Td (Hm) Tj /F2 5 Tf (Hm) Tj /F1 5 Tf (Hm) Tj /F2 5 Tf (Hm) Tj ET";
    RenderRequest bitmaps, outlines;
    bitmaps.scale = outlines.scale = 4;
    outlines.options.textOption = 0;
    const PageRender a = Wide(content, fonts, {}, bitmaps);
    const PageRender b = Wide(content, fonts, {}, outlines);
    ASSERT_NE(a.pixels, b.pixels);
    // Each run is 2 glyphs about 3 points wide: the ink by columns of 6
    // points.
    const auto inkIn = [](const PageRender& p, std::uint32_t x1, std::uint32_t x2) {
        double ink = 0;
        for (std::uint32_t y = 0; y < p.height; ++y)
            for (std::uint32_t x = x1; x < x2 && x < p.width; ++x)
                ink += (255 - p.At(x, y)[0]) / 255.0;
        return ink;
    };
    std::vector<double> runs;
    double x = 4;
    for (int run = 0; run < 4; ++run) {
        // Helvetica-Bold H 0.722, m 0.889; Courier 0.6 each, at 5 points.
        const double width = (run % 2 == 0 ? 0.722 + 0.889 : 1.2) * 5 * 4;
        const auto x1 = std::uint32_t(x), x2 = std::uint32_t(x + width);
        EXPECT_NEAR(inkIn(a, x1, x2), inkIn(b, x1, x2), 0.08 * inkIn(b, x1, x2)) << "run " << run;
        runs.push_back(inkIn(a, x1, x2));
        x += width;
    }
    EXPECT_GT(runs[0], 1.3 * runs[1]);
    EXPECT_NEAR(runs[0], runs[2], 0.05 * runs[0]);
    EXPECT_NEAR(runs[1], runs[3], 0.05 * runs[1]);
}

// The one-pass glyph blit equals the glyph pipeline through the clip: a
// rectangular clip around the glyphs (the blit, covers scaled as the
// intersection scales them) gives the bytes of a triangle around them
// (the scanline intersection with the clip path's coverage), at fractional
// origins, mirrored and on every target.
TEST(TextShowingTest, GlyphBlitEqualsTheClippedPipeline)
{
    const char* texts[] = {"BT /F1 6 Tf 2.3 8.1 Td (Hag) Tj ET", "BT /F1 6 Tf 2.71 7.38 Td (Wy%) Tj ET",
                           "BT /F1 6 Tf -1 0 0 1 30.4 8.3 Tm (Hag) Tj ET",
                           "BT /F1 4 Tf 1 0 0 -1 2.2 14.6 Tm (Q&R) Tj ET"};
    for (const std::int32_t format : {1, 3, 6}) {
        for (const bool alpha : {false, true}) {
            for (const char* text : texts) {
                SCOPED_TRACE(std::string(text) + " format " + std::to_string(format) + (alpha ? " alpha" : ""));
                RenderRequest request;
                request.scale = 4;
                request.colorFormat = format;
                request.alpha = alpha;
                const std::string color = format == 6 ? "0.1 0.7 0.2 0.05 k " : "0.2 0.6 0.9 rg ";
                const PageRender box = Wide(color + "0.3 0.3 59.1 19.2 re W n " + text, kFont, {}, request);
                const PageRender triangle =
                    Wide(color + "0.3 0.3 m 70 0.3 l 0.3 45 l h W n " + text, kFont, {}, request);
                const PageRender none = Wide(color + text, kFont, {}, request);
                ASSERT_GT(none.Painted(format == 6 ? 0 : 255), 50u);
                EXPECT_EQ(box.pixels, triangle.pixels);
                // Without a clip the covers are not scaled: at most one level.
                int worst = 0;
                for (std::size_t i = 0; i < none.pixels.size(); ++i)
                    worst = std::max(worst, std::abs(int(none.pixels[i]) - int(box.pixels[i])));
                EXPECT_LE(worst, 1);
            }
        }
    }
}

// The page drawn with the glyph rows and boxes, and again by the rasterizer
// alone.
std::pair<PageRender, PageRender> BoxesAndRasterized(const std::string& content, const RenderRequest& request)
{
    PageRender boxes = Wide(content, kFont, {}, request);
    Testing::glyphBoxes = false;
    PageRender rasterized = Wide(content, kFont, {}, request);
    Testing::glyphBoxes = true;
    return {std::move(boxes), std::move(rasterized)};
}

// At page scales such as 150 dpi the text size over the load size leaves
// the glyph's scale an ulp off 1. The glyphs drawn from the rectangle's
// covers give the bytes of the rasterizer's, without a clip and inside a
// rectangular one, at seeded scales, sizes and origins, upright and turned
// half round, on every target.
TEST(TextShowingTest, GlyphBoxAtPageScalesEqualsTheRasterizer)
{
    std::mt19937 random(20261217);
    const double scales[] = {150 / 72.0, 300 / 72.0, 96 / 72.0, 200 / 72.0, 2.37, 1.9, 2.5};
    const char* words[] = {"Hag", "Wy%", "Q&R", "lo1", "mm", "HHmm"};
    int offUnit = 0;
    for (int round = 0; round < 48; ++round) {
        const double scale = scales[random() % std::size(scales)];
        const double size = 3 + (random() % 600) / 100.0, x = 2 + (random() % 900) / 100.0,
                     y = 6 + (random() % 500) / 100.0;
        const bool turned = random() % 2 == 1;
        const std::int32_t format = std::array<std::int32_t, 3>{1, 3, 6}[random() % 3];
        const bool alpha = random() % 2 == 1, clip = random() % 2 == 1;
        const char* word = words[random() % std::size(words)];
        // The glyph's scale as the text showing makes it: the em over its
        // device size, times the page scale.
        offUnit += std::fabs(size / (size * scale) * scale) != 1;
        const double a = turned ? -1 : 1, d = a;
        char text[160];
        std::snprintf(text, sizeof text, "BT /F1 1 Tf %.2f 0 0 %.2f %.2f %.2f Tm (%s) Tj ET", a * size, d * size,
                      a < 0 ? x + 25 : x, d < 0 ? y + 5 : y, word);
        SCOPED_TRACE(std::string(text) + " scale " + std::to_string(scale) + " format " + std::to_string(format) +
                     (alpha ? " alpha" : "") + (clip ? " clipped" : ""));
        RenderRequest request;
        request.scale = scale;
        request.colorFormat = format;
        request.alpha = alpha;
        const std::string content = std::string(format == 6 ? "0.1 0.7 0.2 0.05 k " : "0.2 0.6 0.9 rg ") +
                                    (clip ? "0.3 0.3 59.1 19.2 re W n " : "") + text;
        const auto [boxes, rasterized] = BoxesAndRasterized(content, request);
        ASSERT_GT(boxes.Painted(format == 6 ? 0 : 255), 20u);
        EXPECT_EQ(boxes.pixels, rasterized.pixels);
    }
    // Most rounds are at scales an ulp off 1.
    EXPECT_GE(offUnit, 20);
}

// Gray glyph rows of eight pixels and more are painted eight at a time,
// a last short group as the row's last eight. Over backgrounds of many
// levels (which a white page would hide), with glyphs over glyphs, in
// seeded levels, sizes, scales and origins, with and without a clip, the
// rectangle's covers give the bytes of the rasterizer's.
TEST(TextShowingTest, GrayGlyphRowsOverLevelsEqualTheRasterizer)
{
    std::mt19937 random(20261218);
    const char* words[] = {"MWmw", "HHmm", "Wy%Q", "ilj.", "@&#M", "mmmm"};
    const std::string background = "0.31 g 0 0 13 20 re f 0.72 g 13 0 9.3 20 re f 0.05 g 22.3 0 11 20 re f "
                                   "0.55 g 33.3 0 26.7 20 re f 0.93 g 0 4.4 60 3.1 re f 0.18 g 0 11.7 60 2.2 re f ";
    for (int round = 0; round < 40; ++round) {
        const double scale = 2 + (random() % 250) / 100.0;
        const double size = 4 + (random() % 450) / 100.0, x = 1 + (random() % 1500) / 100.0,
                     y = 4 + (random() % 600) / 100.0;
        const bool clip = random() % 2 == 1;
        const char* word = words[random() % std::size(words)];
        char text[240];
        std::snprintf(text, sizeof text,
                      "BT /F1 %.2f Tf 0.%02u g %.2f %.2f Td (%s) Tj 0.%02u g 0.37 0.61 Td (%s) Tj ET", size,
                      unsigned(random() % 100), x, y, word, unsigned(random() % 100), word);
        SCOPED_TRACE(std::string(text) + " scale " + std::to_string(scale) + (clip ? " clipped" : ""));
        RenderRequest request;
        request.scale = scale;
        request.colorFormat = 1;
        const std::string content = background + (clip ? "0.3 0.3 59.1 19.2 re W n " : "") + text;
        const auto [boxes, rasterized] = BoxesAndRasterized(content, request);
        ASSERT_FALSE(boxes.pixels.empty());
        EXPECT_EQ(boxes.pixels, rasterized.pixels);
    }
}

// Glyph rows of eight pixels and more are painted eight at a time on every
// target of up to four bytes a pixel: each byte at its pixel's weight, an
// alpha byte by the alpha formula. Over backgrounds of many colours, and
// past their end over the transparent page of an alpha target, with glyphs
// over glyphs, in seeded colours, sizes, scales and origins, with and
// without a clip, the rectangle's covers give the bytes of the
// rasterizer's, on each of those targets.
TEST(TextShowingTest, GlyphRowsOverColoursEqualTheRasterizerOnEveryTarget)
{
    struct Target {
        const char* name;
        std::int32_t format;
        bool alpha;
    };
    const Target targets[] = {{"gray alpha", 1, true}, {"RGB", 3, false}, {"RGB alpha", 3, true},
                              {"CMYK", 6, false},      {"CMYK alpha", 6, true}};
    const char* words[] = {"MWmw", "HHmm", "Wy%Q", "ilj.", "@&#M", "mmmm"};
    for (const Target& target : targets) {
        std::mt19937 random(20261218);
        // A colour of the target's model with seeded components.
        const auto colour = [&] {
            char c[64];
            const auto v = [&] { return unsigned(random() % 100); };
            if (target.format == 1)
                std::snprintf(c, sizeof c, "0.%02u g ", v());
            else if (target.format == 3)
                std::snprintf(c, sizeof c, "0.%02u 0.%02u 0.%02u rg ", v(), v(), v());
            else
                std::snprintf(c, sizeof c, "0.%02u 0.%02u 0.%02u 0.%02u k ", v(), v(), v(), v());
            return std::string(c);
        };
        int painted = 0;
        for (int round = 0; round < 24; ++round) {
            std::string background;
            for (const char* box : {"0 0 13 20", "13 0 9.3 20", "22.3 0 11 20", "33.3 0 9.7 20", "0 4.4 43 3.1",
                                    "0 11.7 43 2.2"})
                background += colour() + box + " re f ";
            const double scale = 2 + (random() % 250) / 100.0;
            const double size = 4 + (random() % 450) / 100.0, x = 1 + (random() % 1500) / 100.0,
                         y = 4 + (random() % 600) / 100.0;
            const bool clip = random() % 2 == 1;
            const char* word = words[random() % std::size(words)];
            char text[300];
            std::snprintf(text, sizeof text, "BT /F1 %.2f Tf %s%.2f %.2f Td (%s) Tj %s0.37 0.61 Td (%s) Tj ET", size,
                          colour().c_str(), x, y, word, colour().c_str(), word);
            SCOPED_TRACE(std::string(target.name) + ": " + text + " scale " + std::to_string(scale) +
                         (clip ? " clipped" : ""));
            RenderRequest request;
            request.scale = scale;
            request.colorFormat = target.format;
            request.alpha = target.alpha;
            const std::string content = background + (clip ? "0.3 0.3 59.1 19.2 re W n " : "") + text;
            const auto [boxes, rasterized] = BoxesAndRasterized(content, request);
            ASSERT_FALSE(boxes.pixels.empty());
            EXPECT_EQ(boxes.pixels, rasterized.pixels);
            painted += boxes.pixels != Wide(background, kFont, {}, request).pixels;
        }
        // The glyphs show in every round.
        EXPECT_EQ(painted, 24) << target.name;
    }
}

// The glyph bitmaps are kept for the engines of a thread: pages drawn one
// after the other on one thread, each again in its open document at
// another scale and then at the first, some documents kept open and others
// closed (their faces freed, and new ones made, maybe at their addresses),
// in seeded fonts, sizes and texts, give the bytes of each page drawn
// alone at that scale on a thread of its own.
TEST(TextShowingTest, GlyphBitmapsKeptFromDrawToDraw)
{
    const char* fonts[] = {"Helvetica", "Helvetica-Bold", "Courier", "Times-Roman", "Times-Italic"};
    const char* words[] = {"Hag", "Wy%", "Q&R", "lo1", "mmHH", "Moon"};
    std::mt19937 random(1217);
    struct Page {
        std::string content, resources;
    };
    std::vector<Page> pages;
    for (int i = 0; i < 24; ++i) {
        // Few sizes, so that pages share bitmaps, and near sizes, which a
        // key short of the size would mix up.
        const double size = 4 + 0.25 * double(random() % 8);
        const std::string font = fonts[random() % std::size(fonts)];
        char text[200];
        std::snprintf(text, sizeof text, "BT /F1 %.2f Tf 2 8 Td (%s) Tj /F1 %.2f Tf (%s) Tj ET", size,
                      words[random() % std::size(words)], size + 0.25, words[random() % std::size(words)]);
        pages.push_back({text, "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /" + font + " >> >>"});
    }
    RenderRequest first, second;
    first.scale = 150 / 72.0;
    second.scale = 2.25;
    std::vector<std::vector<std::uint8_t>> alone[2];
    for (auto& a : alone)
        a.resize(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i)
        for (int k = 0; k < 2; ++k)
            std::thread([&, i, k] {
                alone[k][i] = Wide(pages[i].content, pages[i].resources, {}, k ? second : first).pixels;
            }).join();
    std::thread([&] {
        std::vector<PageRender> open;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            PageRender page = Wide(pages[i].content, pages[i].resources, {}, first);
            EXPECT_EQ(page.pixels, alone[0][i]) << "page " << i;
            Testing::RenderAgain(page, second);
            EXPECT_EQ(page.pixels, alone[1][i]) << "page " << i << " at the second scale";
            Testing::RenderAgain(page, first);
            EXPECT_EQ(page.pixels, alone[0][i]) << "page " << i << " again";
            if (random() % 3 == 0)
                open.push_back(std::move(page));
        }
    }).join();
    for (const auto& pixels : alone[0])
        ASSERT_GT(std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v != 255; }), 200);
}

const std::string kType3 =
    "/Font << /T3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] "
    "/CharProcs << /a 5 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
    "/Widths [1000] >> >>";

TEST(TextShowingTest, Type3GlyphsRunTheirProcedures)
{
    // d1 ignores the procedure's colour: the square is in the fill colour.
    const std::string square = "stream:|1000 0 0 0 750 750 d1 1 0 0 rg 0 0 750 750 re f";
    const PageRender page = RenderContent("0 0 1 rg BT /T3 10 Tf 2 2 Td (aa) Tj ET", kType3, {square});
    EXPECT_EQ(page.At(4, 14)[2], 255);
    EXPECT_EQ(page.At(4, 14)[0], 0);
    EXPECT_EQ(page.At(14, 14)[2], 255); // the second glyph, 10 units on
    EXPECT_NEAR(page.Ink(), 2 * 7.5 * 7.5, 8);
    // A code without a procedure shows nothing and the string goes on.
    const PageRender gap = RenderContent("0 0 1 rg BT /T3 10 Tf 2 2 Td (a a) Tj ET", kType3, {square});
    EXPECT_NEAR(gap.Ink(), 2 * 7.5 * 7.5, 8);
    // d0 keeps it.
    const std::string colored = "stream:|1000 0 d0 1 0 0 rg 0 0 750 750 re f";
    EXPECT_EQ(RenderContent("0 0 1 rg BT /T3 10 Tf 2 2 Td (a) Tj ET", kType3, {colored}).At(4, 14)[0], 255);
    // Invisible text shows no Type 3 glyph either.
    EXPECT_EQ(RenderContent("BT /T3 10 Tf 3 Tr 2 2 Td (a) Tj ET", kType3, {square}).Painted(255), 0u);
    // A glyph showing its own font fails at once.
    const std::string self = "stream:|1000 0 0 0 750 750 d1 BT /T3 1 Tf (a) Tj ET";
    EXPECT_EQ(Testing::RaisedCode([&] { RenderContent("BT /T3 10 Tf 2 2 Td (a) Tj ET", kType3, {self}); }),
              "Folian::ERR_PDF_STRUCTURE");
}

// A glyph of another Type 3 font shown inside a d1 glyph is part of that
// shape: after it, the outer glyph's colour operators are still ignored.
TEST(TextShowingTest, GlyphsInsideAShapeGlyphKeepItsPaint)
{
    const std::string fonts =
        "/Font << /T3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /a 5 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
        "/LastChar 97 /Widths [1000] /Resources << /Font << /T4 << /Type /Font /Subtype /Type3 "
        "/FontBBox [0 0 100 100] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /b 6 0 R >> "
        "/Encoding << /Type /Encoding /Differences [98 /b] >> /FirstChar 98 /LastChar 98 /Widths [100] >> >> >> "
        ">> >>";
    const struct {
        const char* name;
        const char* inner;
    } rows[] = {
        {"a d0 glyph inside", "stream:|100 0 d0 0 1 0 rg 0 0 100 100 re f"},
        {"a d1 glyph inside", "stream:|100 0 0 0 100 100 d1 0 1 0 rg 0 0 100 100 re f"},
    };
    RenderRequest request;
    request.scale = 4;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The outer glyph: the inner text at its corner, then a red square
        // that must come out in the text's blue.
        const std::string outer =
            "stream:|1000 0 0 0 750 750 d1 BT /T4 1000 Tf 0 0 Td (b) Tj ET 1 0 0 rg 200 200 550 550 re f";
        const PageRender page = RenderContent("0 0 1 rg BT /T3 10 Tf 2 2 Td (a) Tj ET", fonts,
                                              {outer, row.inner}, request);
        // The square covers x and y 4 to 9.5 points; the inner glyph 2 to 3.
        for (const auto& [x, y] : {std::pair<std::uint32_t, std::uint32_t>{28, 28}, {10, 10}}) {
            const std::uint32_t row_y = page.height - 1 - y;
            EXPECT_EQ(page.At(x, row_y)[0], 0) << x << "," << y;
            EXPECT_EQ(page.At(x, row_y)[1], 0) << x << "," << y;
            EXPECT_EQ(page.At(x, row_y)[2], 255) << x << "," << y;
        }
    }
}

// An image mask drawn by a d1 glyph goes to the target without the clip; a
// d0 glyph's is clipped as any image mask is.
TEST(TextShowingTest, ShapeGlyphsImageMasksSkipTheClip)
{
    const std::string mask = "q 750 0 0 750 0 0 cm BI /IM true /W 1 /H 1 /BPC 1 /F /AHx ID 00> EI Q";
    const struct {
        const char* name;
        std::string procedure;
        std::uint8_t outside;
    } rows[] = {
        {"d1", "stream:|1000 0 0 0 750 750 d1 " + mask, 0},
        {"d0", "stream:|1000 0 d0 " + mask, 255},
    };
    RenderRequest request;
    request.scale = 4;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The glyph covers x and y 2 to 9.5 points; the clip ends at x 5.
        const PageRender page =
            RenderContent("0 0 5 20 re W n 0 0 1 rg BT /T3 10 Tf 2 2 Td (a) Tj ET", kType3, {row.procedure}, request);
        const std::uint32_t y = page.height - 1 - 20;
        EXPECT_EQ(page.At(14, y)[0], 0);   // inside the clip, x 3.5
        EXPECT_EQ(page.At(14, y)[2], 255);
        EXPECT_EQ(page.At(30, y)[0], row.outside); // outside it, x 7.5
    }
}

// A d1 glyph is a shape in the fill's paint, so its strokes are blue under
// a red stroke colour (a d0 glyph keeps the red); the stroke colour is red
// again after the glyph.
TEST(TextShowingTest, Type3ShapeGlyphsStrokeInTheFillColour)
{
    const struct {
        const char* name;
        const char* procedure;
        std::uint8_t red, blue;
    } rows[] = {
        {"d1", "1000 0 0 0 750 750 d1 100 w 50 50 650 650 re S", 0, 255},
        {"d1 through q and Q", "1000 0 0 0 750 750 d1 q Q 100 w 50 50 650 650 re S", 0, 255},
        {"d1 with a colour of its own", "1000 0 0 0 750 750 d1 0 1 0 RG 100 w 50 50 650 650 re S", 0, 255},
        {"d0", "1000 0 d0 100 w 50 50 650 650 re S", 255, 0},
    };
    RenderRequest request;
    request.scale = 4;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The glyph's left stroke covers x 2 to 3 points, y 2 to 9.5; the
        // later square's left side x 13.5 to 14.5, y 1.5 to 6.5.
        const PageRender page = RenderContent("1 0 0 RG 0 0 1 rg BT /T3 10 Tf 2 2 Td (a) Tj ET 14 2 4 4 re S",
                                              kType3, {std::string("stream:|") + row.procedure}, request);
        for (const std::uint32_t x : {9u, 10u}) {
            EXPECT_EQ(page.At(x, 55)[0], row.red) << x;
            EXPECT_EQ(page.At(x, 55)[1], 0) << x;
            EXPECT_EQ(page.At(x, 55)[2], row.blue) << x;
        }
        // Inside the square nothing is painted.
        EXPECT_EQ(page.At(23, 57)[1], 255);
        EXPECT_EQ(page.At(56, 64)[0], 255);
        EXPECT_EQ(page.At(56, 64)[1], 0);
        EXPECT_EQ(page.At(56, 64)[2], 0);
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
