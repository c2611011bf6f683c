#include "folian/rendering/images/SpanGenerators.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "folian/dal/colors/testing/ColorFixtures.h"
#include "folian/rendering/testing/Tools.h"

// The image and stencil generators against image_oracle.py, which
// recomputes the interpolator's positions, the nearest samples and the
// filtered steps in Python integers from AGG's 512 bilinear weights: 2,000
// seeded matrices per family and per stencil polarity, byte for byte.

namespace Zorvane::Folian::AGG {
namespace {

using Bytes = std::vector<std::uint8_t>;
using DAL::Rendering::ImagePixelFormat;
using DAL::Testing::Converter;
using DAL::Testing::Space;

struct Case {
    int kind = 0, family = 0;
    std::uint32_t width = 0, height = 0;
    int polarity = 0;
    Bytes fill;
    double matrix[6] = {};
    int x = 0, y = 0;
    unsigned len = 0;
    Bytes data, expected;
    std::string text;
};

Bytes Hex(const std::string& s)
{
    Bytes out;
    if (s == "-")
        return out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(std::uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}

bool Parse(const std::string& line, Case& k)
{
    std::istringstream in(line);
    std::string bar, word;
    in >> k.kind >> k.family >> k.width >> k.height >> k.polarity >> bar;
    while (in >> word && word != "|")
        if (word != "-")
            k.fill.push_back(std::uint8_t(std::stoi(word)));
    for (double& v : k.matrix) {
        in >> word;
        v = std::strtod(word.c_str(), nullptr);
    }
    std::string data, expected;
    in >> bar >> k.x >> k.y >> k.len >> bar >> data >> bar >> expected;
    k.data = Hex(data);
    k.expected = Hex(expected);
    k.text = line;
    return bool(in) && k.len > 0;
}

template <class Color> Bytes SpanBytes(const std::vector<Color>& span)
{
    Bytes out;
    for (const Color& c : span) {
        std::uint8_t v[4];
        ColorChannels<Color>::Get(c, v);
        out.insert(out.end(), v, v + ColorChannels<Color>::count);
        out.push_back(c.a);
    }
    return out;
}

template <class Generator>
void Generate(Generator& generator, const Case& k, std::vector<typename Generator::color_type>& span)
{
    span.resize(k.len);
    generator.prepare();
    generator.generate(span.data(), k.x, k.y, k.len);
}

template <class Cache, class Color>
Bytes RunImage(Converter& c, const Case& k, std::int32_t family)
{
    constexpr unsigned n = ColorChannels<Color>::count;
    const ImagePixelFormat source(k.data.data(), k.data.size(), k.width, k.height, std::int32_t(k.width * n), n, 8);
    Cache cache(source, 8, Space(family), {}, c.colors, k.width, k.height, 1, false, nullptr);
    image_accessor_cache<Cache, Color> accessor(source, cache);
    agg::trans_affine matrix(k.matrix);
    Interpolator interpolator(matrix);
    std::vector<Color> span;
    if (k.kind == 0) {
        if constexpr (n == 1) {
            agg::span_image_filter_gray_nn<decltype(accessor), Interpolator> g(accessor, interpolator);
            Generate(g, k, span);
        } else if constexpr (n == 3) {
            agg::span_image_filter_rgb_nn<decltype(accessor), Interpolator> g(accessor, interpolator);
            Generate(g, k, span);
        } else {
            span_image_filter_cmyk_nn<decltype(accessor)> g(accessor, interpolator);
            Generate(g, k, span);
        }
    } else {
        span_image_resample_affine_n<decltype(accessor), Color> g(accessor, interpolator, BilinearFilter());
        Generate(g, k, span);
    }
    return SpanBytes(span);
}

Bytes RunStencil(const Case& k)
{
    const std::uint32_t stride = (k.width + 7) / 8;
    const ImagePixelFormat source(k.data.data(), k.data.size(), k.width, k.height, std::int32_t(stride), 1, 1);
    image_accessor_mask accessor(source);
    agg::trans_affine matrix(k.matrix);
    Interpolator interpolator(matrix);
    const rgba8 fill(k.fill.at(0), k.fill.at(1), k.fill.at(2), 255);
    std::vector<rgba8> span;
    if (k.kind == 2) {
        span_image_mask_nn<rgba8> g(accessor, interpolator, fill, std::uint16_t(k.polarity));
        Generate(g, k, span);
    } else {
        span_image_mask_resample_affine<rgba8> g(accessor, interpolator, BilinearFilter(), fill,
                                                 std::uint16_t(k.polarity));
        Generate(g, k, span);
    }
    return SpanBytes(span);
}

TEST(SpanGenerators, MatchTheOracle)
{
    const auto folder = std::filesystem::temp_directory_path();
    const std::string stem = "image_oracle_" + std::to_string(::getpid());
    const auto lut = folder / (stem + "_lut.txt"), out = folder / (stem + ".txt");
    {
        std::ofstream weights(lut);
        for (unsigned i = 0; i < 512; ++i)
            weights << BilinearFilter().weight_array()[i] << '\n';
    }
    const std::string script = std::string(PLOTMERE_SOURCE_DIR) + "/folian/rendering/testing/image_oracle.py";
    const auto end = DAL::Rendering::Testing::RunTool({"python3", script, "4417", "2000", lut.string(), out.string()},
                                                      120);
    ASSERT_TRUE(end.Exited && end.Code == 0) << "the oracle failed: " << end.Describe();
    std::ifstream file(out);
    Converter c;
    std::string line;
    int counts[4][3] = {};
    int failures = 0;
    while (std::getline(file, line)) {
        Case k;
        ASSERT_TRUE(Parse(line, k)) << line;
        Bytes got;
        if (k.kind >= 2)
            got = RunStencil(k);
        else if (k.family == 0)
            got = RunImage<DAL::Rendering::ImageCacheGray, gray8>(c, k, ADP::ColorSpace::DeviceGray);
        else if (k.family == 1)
            got = RunImage<DAL::Rendering::ImageCacheRgb, rgba8>(c, k, ADP::ColorSpace::DeviceRGB);
        else
            got = RunImage<DAL::Rendering::ImageCacheCmyk, cmyka8>(c, k, ADP::ColorSpace::DeviceCMYK);
        ++counts[k.kind][k.kind >= 2 ? (k.polarity ? 1 : 0) : k.family];
        if (got != k.expected && ++failures <= 5)
            ADD_FAILURE() << "case " << line;
    }
    EXPECT_EQ(failures, 0);
    for (int kind = 0; kind < 4; ++kind)
        for (int f = 0; f < (kind >= 2 ? 2 : 3); ++f)
            EXPECT_EQ(counts[kind][f], 2000) << kind << " " << f;
    std::filesystem::remove(lut);
    std::filesystem::remove(out);
}

// Filtered spans read through bands, of rows or (quarter-turned) of
// columns, walked either way, equal those read from one whole-image
// conversion: windows inside a band are read directly, those across a band
// edge through the accessor.
TEST(SpanGenerators, FilteredSpansThroughBandsEqualTheWholeImage)
{
    using Cache = DAL::Rendering::ImageCacheRgb;
    Converter c;
    struct Turn {
        std::uint32_t width, height, hint;
        agg::trans_affine toImage;
        int deviceWidth, deviceHeight;
    };
    const Turn turns[] = {
        {24, 6100, 1, agg::trans_affine(2.1, 0, 0, 2.1, 0.3, 0.45), 12, 2905},
        {6100, 24, 0, agg::trans_affine(0, 2.1, 2.1, 0, 0.3, 0.45), 12, 2905},
    };
    for (const Turn& t : turns)
        for (bool upward : {false, true}) {
            Bytes samples(std::size_t(t.width) * t.height * 3);
            std::uint32_t seed = 99;
            for (std::uint8_t& b : samples)
                b = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
            const ImagePixelFormat source(samples.data(), samples.size(), t.width, t.height,
                                          std::int32_t(t.width * 3), 3, 8);
            Cache banded(source, 8, Space(ADP::ColorSpace::DeviceRGB), {}, c.colors, t.width, t.height, t.hint, false,
                         nullptr);
            std::vector<std::uint8_t> holder;
            Cache whole(source, 8, Space(ADP::ColorSpace::DeviceRGB), {}, c.colors, t.width, t.height, t.hint, true,
                        &holder);
            image_accessor_cache<Cache, rgba8> bandedAccess(source, banded), wholeAccess(source, whole);
            agg::trans_affine toImage = t.toImage;
            Interpolator a(toImage), b(toImage);
            span_image_resample_rgb_affine<decltype(bandedAccess)> g(bandedAccess, a, BilinearFilter());
            span_image_resample_rgb_affine<decltype(wholeAccess)> h(wholeAccess, b, BilinearFilter());
            g.prepare();
            h.prepare();
            std::vector<rgba8> got(std::size_t(t.deviceWidth)), expected(got.size());
            int differ = 0;
            for (int i = 0; i < t.deviceHeight; ++i) {
                const int y = upward ? t.deviceHeight - 1 - i : i;
                g.generate(got.data(), 0, y, unsigned(t.deviceWidth));
                h.generate(expected.data(), 0, y, unsigned(t.deviceWidth));
                differ += SpanBytes(got) != SpanBytes(expected);
            }
            EXPECT_EQ(differ, 0) << "hint " << t.hint << (upward ? " upward" : " downward");
            EXPECT_GE(banded.Conversions(), 3u) << "the walk crossed bands";
            EXPECT_EQ(whole.Conversions(), 1u);
        }
}

// The multiplication that stands for the division by the weight sum, at
// the ends of its range and around every multiple of small divisors.
TEST(SpanGenerators, ExactDivisorEqualsTheDivision)
{
    std::uint32_t seed = 7;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    int checked = 0;
    for (std::uint32_t d : {1u, 2u, 3u, 7u, 255u, 16383u, 16384u, 16385u, 65535u, 1u << 20, 0x7FFFFFFFu, 0x80000000u}) {
        const ExactDivisor divide(d);
        for (std::uint32_t n : {0u, 1u, d - 1, d, d + 1, 0x7FFFFFFEu, 0x7FFFFFFFu}) {
            ASSERT_EQ(divide(n), n / d) << n << " / " << d;
            ++checked;
        }
    }
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t d = next() % 70000 + 1, n = next() >> 1;
        const ExactDivisor divide(d);
        const std::uint32_t q = n / d;
        ASSERT_EQ(divide(n), q) << n << " / " << d;
        ASSERT_EQ(divide(q * d), q) << q * d << " / " << d;
        if (q)
            ASSERT_EQ(divide(q * d - 1), q - 1) << q * d - 1 << " / " << d;
        ++checked;
    }
    EXPECT_GT(checked, 200000);
}

#if FOLIAN_RGB_WINDOW_SSE2
// The SSE2 sum of RGB windows of every shape it takes, at the end of their
// buffer (it reads no byte past the window), against the plain weights and
// sums.
TEST(SpanGenerators, RgbWindowEqualsThePlainSum)
{
    const std::int16_t* lut = BilinearFilter().weight_array();
    std::uint32_t seed = 11;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    int windows = 0;
    for (int rxInv = 60; rxInv <= 240; rxInv += 3)
        for (int trial = 0; trial < 40; ++trial) {
            const int ryInv = int(next() % 181) + 60;
            const int xh0 = int(next() % unsigned(rxInv)), yh0 = int(next() % unsigned(ryInv));
            const int columns = (511 - xh0) / rxInv + 1, rows = (511 - yh0) / ryInv + 1;
            if (columns > RgbWindow::kColumns || rows > RgbWindow::kRows)
                continue;
            const int stride = columns * 3 + int(next() % 2) * 5;
            std::vector<std::uint8_t> pixels(std::size_t(stride) * (rows - 1) + std::size_t(columns) * 3);
            for (std::uint8_t& b : pixels)
                b = std::uint8_t(next() >> 24);
            std::int32_t expected[3] = {8192, 8192, 8192}, sum = 0;
            for (int j = 0; j < rows; ++j)
                for (int i = 0; i < columns; ++i) {
                    const int w = (lut[yh0 + j * ryInv] * lut[xh0 + i * rxInv] + 8192) >> 14;
                    sum += w;
                    for (int c = 0; c < 3; ++c)
                        expected[c] += pixels[std::size_t(j) * stride + std::size_t(i) * 3 + c] * w;
                }
            RgbWindow::Weights weights;
            RgbWindow::Make(lut, xh0, yh0, rxInv, ryInv, columns, rows, weights);
            std::int32_t got[3] = {8192, 8192, 8192};
            RgbWindow::Add(pixels.data(), stride, rows, weights, got);
            ASSERT_EQ(weights.sum, sum) << columns << " x " << rows;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(got[c], expected[c]) << columns << " x " << rows << " channel " << c;
            ASSERT_TRUE(weights.divides) << sum;
            const std::uint32_t pixel = RgbWindow::Pixel(pixels.data(), stride, rows, weights);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(int((pixel >> (8 * c)) & 255), std::clamp(expected[c] / sum, 0, 255)) << c;
            ASSERT_EQ(pixel >> 24, 255u);
            ++windows;
        }
    EXPECT_GT(windows, 1000);
}
#endif

// Edges the oracle's random cases rarely reach.
TEST(SpanGenerators, EdgesAndBackgrounds)
{
    // Filtered stencil over all-1 bits: v 255, so alpha 255 under [1 0]
    // and 0 without Decode.
    const Bytes ones(4, 0xFF);
    const ImagePixelFormat mask(ones.data(), ones.size(), 8, 4, 1, 1, 1);
    image_accessor_mask accessor(mask);
    agg::trans_affine shrink(3, 0, 0, 3, 0, 0);
    Interpolator interpolator(shrink);
    for (std::uint16_t polarity : {std::uint16_t(0), std::uint16_t(255)}) {
        span_image_mask_resample_affine<gray8> g(accessor, interpolator, BilinearFilter(), gray8(9, 255), polarity);
        std::vector<gray8> span;
        Case k;
        k.len = 3;
        Generate(g, k, span);
        for (const gray8& v : span) {
            EXPECT_EQ(v.v, 9);
            EXPECT_EQ(v.a, polarity == 255 ? 255 : 0);
        }
    }
    // Bitmaps give the transparent background outside, five bytes for
    // CMYK with alpha.
    Bytes pixels = {10, 20, 30, 40, 200, 50, 60, 70, 80, 100};
    agg::rendering_buffer rows(pixels.data(), 2, 1, 10);
    BitmapCmykA bitmap(rows);
    agg::image_accessor_clip<BitmapCmykA> clip(bitmap, cmyka8(0, 0, 0, 0, 0));
    agg::trans_affine identity;
    Interpolator straight(identity);
    span_image_filter_cmyka_nn<decltype(clip)> g(clip, straight);
    std::vector<cmyka8> span;
    Case k;
    k.x = -1;
    k.len = 4;
    Generate(g, k, span);
    EXPECT_EQ(SpanBytes(span), (Bytes{0, 0, 0, 0, 0, 10, 20, 30, 40, 200, 50, 60, 70, 80, 100, 0, 0, 0, 0, 0}));
    Bytes gray = {7, 128};
    agg::rendering_buffer grayRows(gray.data(), 1, 1, 2);
    BitmapGrayA grayBitmap(grayRows);
    agg::image_accessor_clip<BitmapGrayA> grayClip(grayBitmap, gray8(255, 0));
    span_image_filter_graya_nn<decltype(grayClip)> gg(grayClip, straight);
    std::vector<gray8> graySpan;
    k.len = 2;
    k.x = 0;
    Generate(gg, k, graySpan);
    EXPECT_EQ(SpanBytes(graySpan), (Bytes{7, 128, 255, 0}));
}

} // namespace
} // namespace Zorvane::Folian::AGG
