/*
 * Tests the span generators, which turn a device span and a device-to-image matrix into colours,
 * by comparing their pixels with a second computation of the same span. One test takes its
 * expected bytes from a Python script; the others set a generator, cache or weight sum against a
 * simpler one over the same seeded samples. Data flows from samples through ImagePixelFormat, a
 * cache or table and an accessor into a generator driven by an Interpolator. Cache modes are set
 * and prepare() is called before spans are read. Several tests also count conversions, shapes or
 * spans, so a run that misses its intended path fails.
 */
#include "folian/rendering/images/SpanGenerators.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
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

// One line of the oracle's output. Kinds 0 and 1 are pictures, nearest and filtered, and use
// family (0 gray, 1 RGB, otherwise CMYK); kinds 2 and 3 are stencils, nearest and filtered, and
// use polarity and fill instead. EdgesAndBackgrounds also builds a Case by hand, relying on x, y
// and the rest starting at zero.
struct Case {
    int kind = 0, family = 0;
    std::uint32_t width = 0, height = 0;
    int polarity = 0;
    Bytes fill;
    // Six coefficients in the order AGG's array constructor takes them: sx, shy, shx, sy, tx, ty.
    // They map device positions to image positions, so a scale of 2 here halves the picture on the
    // device.
    double matrix[6] = {};
    int x = 0, y = 0;
    unsigned len = 0;
    Bytes data, expected;
    std::string text;
};

// Turns pairs of hexadecimal digits into bytes, so "0aff" becomes 10 and 255. An odd last digit is
// dropped by the loop's bound, and std::stoi throws when a pair does not start with a hexadecimal
// digit.
Bytes Hex(const std::string& s)
{
    Bytes out;
    // A lone dash stands for an empty field, because a field of no characters would vanish when
    // the line is split at spaces.
    if (s == "-")
        return out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(std::uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}

// Reads the fields in a fixed order with a bar between groups: five integers, the fill, six matrix
// values, the span's x, y and length, the samples, the expected bytes. The bars are read into a
// scratch word and not checked, so the script and this function must change together.
bool Parse(const std::string& line, Case& k)
{
    std::istringstream in(line);
    std::string bar, word;
    in >> k.kind >> k.family >> k.width >> k.height >> k.polarity >> bar;
    // The fill has no count of its own: values are taken until the bar, which this loop consumes.
    // A dash adds nothing, which leaves the fill empty.
    while (in >> word && word != "|")
        if (word != "-")
            k.fill.push_back(std::uint8_t(std::stoi(word)));
    for (double& v : k.matrix) {
        in >> word;
        // std::strtod takes the whole word and also accepts hexadecimal floating-point notation,
        // which stream extraction into a double does not read dependably. The matrix has to arrive
        // bit for bit, since a tiny difference can move a nearest sample.
        v = std::strtod(word.c_str(), nullptr);
    }
    std::string data, expected;
    in >> bar >> k.x >> k.y >> k.len >> bar >> data >> bar >> expected;
    k.data = Hex(data);
    k.expected = Hex(expected);
    k.text = line;
    // Reaching the end of the line while reading the last word sets only the end-of-file flag, so
    // a complete line still tests true, while a missing field fails the stream. A length of 0 is
    // refused because AGG's span loops count down after the first pixel and would wrap.
    return bool(in) && k.len > 0;
}

// Flattens a span to its colour channels followed by alpha, giving 2 bytes a pixel for gray, 4 for
// RGB and 5 for CMYK. Comparing these vectors covers alpha too and does not depend on how a colour
// type lays out its members in memory.
template <class Color> Bytes SpanBytes(const std::vector<Color>& span)
{
    Bytes out;
    for (const Color& c : span) {
        // Four bytes hold the largest family's channels, CMYK; the insert below copies just the
        // first count of them.
        std::uint8_t v[4];
        ColorChannels<Color>::Get(c, v);
        out.insert(out.end(), v, v + ColorChannels<Color>::count);
        out.push_back(c.a);
    }
    return out;
}

// Sizes the span, then runs the generator. prepare() comes first because the filtered generators
// derive their filter radii from the matrix there, and generate() writes k.len pixels through the
// raw pointer, so the resize must precede it.
template <class Generator>
void Generate(Generator& generator, const Case& k, std::vector<typename Generator::color_type>& span)
{
    span.resize(k.len);
    generator.prepare();
    generator.generate(span.data(), k.x, k.y, k.len);
}

// Runs one picture case through a cache of the given family. The channel count is a compile-time
// constant, so just the generator that fits Color is instantiated; the others would not compile
// against this accessor's colour type.
template <class Cache, class Color>
Bytes RunImage(Converter& c, const Case& k, std::int32_t family)
{
    constexpr unsigned n = ColorChannels<Color>::count;
    // Rows are packed without padding: an RGB picture 5 samples wide has a stride of 15 bytes.
    const ImagePixelFormat source(k.data.data(), k.data.size(), k.width, k.height, std::int32_t(k.width * n), n, 8);
    // The hint of 1 asks for bands of rows. The last two arguments select conversion in bands
    // rather than of the whole picture into a caller's buffer, which
    // FilteredSpansThroughBandsEqualTheWholeImage requests with true and a holder.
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

// Runs one stencil case. There is no colour cache here: the mask's bits decide each pixel's alpha
// and the colour is the case's fill.
Bytes RunStencil(const Case& k)
{
    // Stencil rows hold one bit a sample and are padded to whole bytes, so a width of 9 takes (9 +
    // 7) / 8 = 2 bytes.
    const std::uint32_t stride = (k.width + 7) / 8;
    const ImagePixelFormat source(k.data.data(), k.data.size(), k.width, k.height, std::int32_t(stride), 1, 1);
    image_accessor_mask accessor(source);
    agg::trans_affine matrix(k.matrix);
    Interpolator interpolator(matrix);
    // at() throws when the line carried fewer than three fill values, instead of reading beyond
    // the vector. The fill is opaque, so alpha in the result comes from the stencil.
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

// Writes the weight table to a file, has the script produce cases from it, then replays each line
// through RunImage or RunStencil and compares bytes.
TEST(SpanGenerators, MatchTheOracle)
{
    const auto folder = std::filesystem::temp_directory_path();
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's files.
    const std::string stem = "image_oracle_" + std::to_string(::getpid());
    const auto lut = folder / (stem + "_lut.txt"), out = folder / (stem + ".txt");
    {
        // The script is handed the very weights the generators use, so a mismatch points at
        // positions or arithmetic and not at two differing tables. The enclosing block closes the
        // stream, which flushes it, before the script starts.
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
    // Indexed by kind, then by family for pictures or by polarity (0, or 1 for any nonzero value)
    // for stencils. The third column stays zero for the two stencil kinds.
    int counts[4][3] = {};
    int failures = 0;
    while (std::getline(file, line)) {
        Case k;
        ASSERT_TRUE(Parse(line, k)) << line;
        Bytes got;
        // The kind has to be tested before the family, because a stencil's family is not consulted
        // and could otherwise send it down a picture branch.
        if (k.kind >= 2)
            got = RunStencil(k);
        else if (k.family == 0)
            got = RunImage<DAL::Rendering::ImageCacheGray, gray8>(c, k, ADP::ColorSpace::DeviceGray);
        else if (k.family == 1)
            got = RunImage<DAL::Rendering::ImageCacheRgb, rgba8>(c, k, ADP::ColorSpace::DeviceRGB);
        else
            got = RunImage<DAL::Rendering::ImageCacheCmyk, cmyka8>(c, k, ADP::ColorSpace::DeviceCMYK);
        ++counts[k.kind][k.kind >= 2 ? (k.polarity ? 1 : 0) : k.family];
        // The failure count rises just for mismatches, because && evaluates it after the
        // comparison. The first five lines are printed, while the rest still count in the total
        // checked after the loop.
        if (got != k.expected && ++failures <= 5)
            ADD_FAILURE() << "case " << line;
    }
    EXPECT_EQ(failures, 0);
    // Confirms coverage: two picture kinds of three families and two stencil kinds of two
    // polarities make ten groups of 2000, or 20,000 lines. Without this, an empty or truncated
    // output file would pass with zero failures.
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
    // One orientation of the picture: its size, the band hint (1 for bands of rows, 0 for bands of
    // columns), the device-to-image matrix and the device area to walk.
    struct Turn {
        std::uint32_t width, height, hint;
        agg::trans_affine toImage;
        int deviceWidth, deviceHeight;
    };
    // The device height is chosen to walk the long side from end to end: 2905 rows times 2.1 is
    // 6100.5 samples against 6100. In the second entry the matrix swaps the axes, so going down
    // the device moves along the picture's x and through bands of columns.
    const Turn turns[] = {
        {24, 6100, 1, agg::trans_affine(2.1, 0, 0, 2.1, 0.3, 0.45), 12, 2905},
        {6100, 24, 0, agg::trans_affine(0, 2.1, 2.1, 0, 0.3, 0.45), 12, 2905},
    };
    for (const Turn& t : turns)
        for (bool upward : {false, true}) {
            Bytes samples(std::size_t(t.width) * t.height * 3);
            // A linear congruential generator on wrapping 32-bit arithmetic. The byte is taken
            // from the top bits, as the lowest bits of such a generator repeat after very short
            // periods. The fixed seed makes both walking directions read the same picture.
            std::uint32_t seed = 99;
            for (std::uint8_t& b : samples)
                b = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
            const ImagePixelFormat source(samples.data(), samples.size(), t.width, t.height,
                                          std::int32_t(t.width * 3), 3, 8);
            Cache banded(source, 8, Space(ADP::ColorSpace::DeviceRGB), {}, c.colors, t.width, t.height, t.hint, false,
                         nullptr);
            // Receives the one conversion of the whole picture. It is declared before the cache
            // that uses it and so is destroyed after it.
            std::vector<std::uint8_t> holder;
            Cache whole(source, 8, Space(ADP::ColorSpace::DeviceRGB), {}, c.colors, t.width, t.height, t.hint, true,
                        &holder);
            image_accessor_cache<Cache, rgba8> bandedAccess(source, banded), wholeAccess(source, whole);
            agg::trans_affine toImage = t.toImage;
            // Each generator gets its own interpolator, since generating a span advances the
            // interpolator's position.
            Interpolator a(toImage), b(toImage);
            span_image_resample_rgb_affine<decltype(bandedAccess)> g(bandedAccess, a, BilinearFilter());
            span_image_resample_rgb_affine<decltype(wholeAccess)> h(wholeAccess, b, BilinearFilter());
            g.prepare();
            h.prepare();
            std::vector<rgba8> got(std::size_t(t.deviceWidth)), expected(got.size());
            int differ = 0;
            for (int i = 0; i < t.deviceHeight; ++i) {
                // With 2905 rows the upward walk visits 2904 first and 0 last, so the bands are
                // entered from their far edge.
                const int y = upward ? t.deviceHeight - 1 - i : i;
                g.generate(got.data(), 0, y, unsigned(t.deviceWidth));
                h.generate(expected.data(), 0, y, unsigned(t.deviceWidth));
                // The comparison adds 0 or 1, so differ is the number of device rows with any
                // differing byte.
                differ += SpanBytes(got) != SpanBytes(expected);
            }
            EXPECT_EQ(differ, 0) << "hint " << t.hint << (upward ? " upward" : " downward");
            // Guards the comparison itself: if the banded cache had converted once, both sides
            // would have read a whole picture and equal bytes would prove nothing about band
            // edges. The whole cache must in turn have converted exactly once.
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
    // The list puts divisors on both sides of 2^14, the scale of AGG's filter weights, and adds
    // powers of two, 1 and the two values at the top of the 31-bit range.
    for (std::uint32_t d : {1u, 2u, 3u, 7u, 255u, 16383u, 16384u, 16385u, 65535u, 1u << 20, 0x7FFFFFFFu, 0x80000000u}) {
        const ExactDivisor divide(d);
        // The neighbours d - 1, d and d + 1 are where a reciprocal that is slightly off shows
        // first: for 7 the quotients must be 0, 1 and 1. With d = 0x80000000 the last two of these
        // lie above 2^31 - 1.
        for (std::uint32_t n : {0u, 1u, d - 1, d, d + 1, 0x7FFFFFFEu, 0x7FFFFFFFu}) {
            ASSERT_EQ(divide(n), n / d) << n << " / " << d;
            ++checked;
        }
    }
    for (int i = 0; i < 200000; ++i) {
        // The divisor runs from 1 to 70000, so it is not zero, and the shift keeps the dividend
        // below 2^31. The two draws are in separate declarators and so happen in this order.
        const std::uint32_t d = next() % 70000 + 1, n = next() >> 1;
        const ExactDivisor divide(d);
        // q * d does not exceed n, so it cannot overflow. For d = 7 and n = 23, q is 3: the
        // multiple 21 must give 3 and 20 must give 2, which checks both sides of the step.
        const std::uint32_t q = n / d;
        ASSERT_EQ(divide(n), q) << n << " / " << d;
        ASSERT_EQ(divide(q * d), q) << q * d << " / " << d;
        // When n is less than d the quotient is 0, and q * d - 1 would wrap round to 0xFFFFFFFF.
        if (q) {
            ASSERT_EQ(divide(q * d - 1), q - 1) << q * d - 1 << " / " << d;
        }
        ++checked;
    }
    // The table gives 12 divisors times 7 dividends, 84 checks, on top of the 200,000 random ones.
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
            // Steps of 60 to 240 table entries per sample. A step of 256 would be one sample a
            // pixel, so smaller steps stand for stronger reduction and wider windows.
            const int ryInv = int(next() % 181) + 60;
            const int xh0 = int(next() % unsigned(rxInv)), yh0 = int(next() % unsigned(ryInv));
            // Counts the samples whose table index stays within 0 to 511. With xh0 = 10 and rxInv
            // = 100 that is 501 / 100 + 1 = 6, at indexes 10, 110, 210, 310, 410 and 510.
            const int columns = (511 - xh0) / rxInv + 1, rows = (511 - yh0) / ryInv + 1;
            // Shapes beyond the window's limits are outside what RgbWindow accepts, so they are
            // skipped and not counted; the check after the loops makes sure enough remain.
            if (columns > RgbWindow::kColumns || rows > RgbWindow::kRows)
                continue;
            // About half of the trials have 5 unused bytes after each row, which separates the
            // stride from the window's width.
            const int stride = columns * 3 + int(next() % 2) * 5;
            // The last row carries no padding, so the buffer ends with the window's last byte: 4
            // columns, 3 rows and a stride of 17 need 17 * 2 + 12 = 46 bytes. A read past the
            // window would then leave the allocation, where a memory checker can see it.
            std::vector<std::uint8_t> pixels(std::size_t(stride) * (rows - 1) + std::size_t(columns) * 3);
            for (std::uint8_t& b : pixels)
                b = std::uint8_t(next() >> 24);
            // 8192 is half of the weight scale 16384. The same starting value must go into got
            // further down, as Add accumulates onto what it finds there.
            std::int32_t expected[3] = {8192, 8192, 8192}, sum = 0;
            for (int j = 0; j < rows; ++j)
                for (int i = 0; i < columns; ++i) {
                    // Both factors have 14 fractional bits, so their product is rounded and
                    // shifted back by 14. Two half weights give (8192 * 8192 + 8192) >> 14 = 4096,
                    // a quarter of 16384. The rounding happens for each sample, so the sum can
                    // miss 16384 and the result is divided by the actual sum.
                    const int w = (lut[yh0 + j * ryInv] * lut[xh0 + i * rxInv] + 8192) >> 14;
                    sum += w;
                    for (int c = 0; c < 3; ++c)
                        expected[c] += pixels[std::size_t(j) * stride + std::size_t(i) * 3 + c] * w;
                }
            // Make has to fill the weights before Add or Pixel can use them. The same weights then
            // serve both calls, which are checked separately: Add for the raw channel sums, Pixel
            // for the finished colour.
            RgbWindow::Weights weights;
            RgbWindow::Make(lut, xh0, yh0, rxInv, ryInv, columns, rows, weights);
            std::int32_t got[3] = {8192, 8192, 8192};
            RgbWindow::Add(pixels.data(), stride, rows, weights, got);
            ASSERT_EQ(weights.sum, sum) << columns << " x " << rows;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(got[c], expected[c]) << columns << " x " << rows << " channel " << c;
            // The division in Pixel is compared only once this flag is confirmed for the weight
            // sum.
            ASSERT_TRUE(weights.divides) << sum;
            const std::uint32_t pixel = RgbWindow::Pixel(pixels.data(), stride, rows, weights);
            // Channel c sits in bits 8c to 8c + 7 with alpha in the top byte, so channels 10, 20
            // and 30 make 0xFF1E140A. The expected value includes the starting 8192 before the
            // division by the sum.
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(int((pixel >> (8 * c)) & 255), std::clamp(expected[c] / sum, 0, 255)) << c;
            ASSERT_EQ(pixel >> 24, 255u);
            ++windows;
        }
    // There are 61 horizontal steps with 40 trials each, 2440 in all, so well under half may be
    // skipped as too large.
    EXPECT_GT(windows, 1000);
}
#endif

#if FOLIAN_RGB_WINDOW_SSE2
// The SSE2 sum of one-channel windows of every shape up to 8 x 6, at the
// end of their buffer, against the plain weights and sums.
TEST(SpanGenerators, GrayWindowEqualsThePlainSum)
{
    const std::int16_t* lut = BilinearFilter().weight_array();
    std::uint32_t seed = 13;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Counts the trials for each shape, indexed directly by columns and rows, hence one more entry
    // than the maximum in each direction.
    int shapes[GrayWindow::kColumns + 1][GrayWindow::kRows + 1] = {};
    for (int rxInv = 60; rxInv <= 256; rxInv += 2)
        for (int trial = 0; trial < 40; ++trial) {
            const int ryInv = int(next() % 197) + 60;
            const int xh0 = int(next() % unsigned(rxInv)), yh0 = int(next() % unsigned(ryInv));
            // Starting offsets are below the step and steps are at most 256, so at least two
            // indexes fit: even xh0 = 255 with rxInv = 256 gives 256 / 256 + 1 = 2. This is why
            // the coverage count below begins at 2 columns and 2 rows.
            const int columns = (511 - xh0) / rxInv + 1, rows = (511 - yh0) / ryInv + 1;
            if (columns > GrayWindow::kColumns || rows > GrayWindow::kRows)
                continue;
            const int stride = columns + int(next() % 3) * 7;
            // As in the RGB test, the buffer stops at the last sample of the last row even when
            // the stride has 7 or 14 bytes of padding.
            std::vector<std::uint8_t> pixels(std::size_t(stride) * (rows - 1) + std::size_t(columns));
            for (std::uint8_t& b : pixels)
                b = std::uint8_t(next() >> 24);
            // Starts from zero, unlike the RGB test: Sum returns the bare weighted total without a
            // rounding term.
            std::int32_t expected = 0, sum = 0;
            for (int j = 0; j < rows; ++j)
                for (int i = 0; i < columns; ++i) {
                    const int w = (lut[yh0 + j * ryInv] * lut[xh0 + i * rxInv] + 8192) >> 14;
                    sum += w;
                    expected += pixels[std::size_t(j) * stride + std::size_t(i)] * w;
                }
            GrayWindow::Weights weights;
            // This Make returns the weight sum directly, where the RGB one leaves it in the
            // weights. It must run before Sum reads them.
            ASSERT_EQ(GrayWindow::Make(lut, xh0, yh0, rxInv, ryInv, columns, rows, weights), sum);
            ASSERT_EQ(GrayWindow::Sum(pixels.data(), stride, rows, weights), expected) << columns << " x " << rows;
            ++shapes[columns][rows];
        }
    int seen = 0;
    for (int columns = 2; columns <= GrayWindow::kColumns; ++columns)
        for (int rows = 2; rows <= GrayWindow::kRows; ++rows)
            seen += shapes[columns][rows] > 0;
    // Columns from 2 to 8 and rows from 2 to 6 make 35 shapes; at least 20 of them have to have
    // come up for the comparison to cover the size-dependent paths.
    EXPECT_GE(seen, 20) << "window shapes reached";
}
#endif

// The filter of AGG's steps with no kept weights: the reference for the
// generators that keep them.
template <class Source, class Color> class PlainResample : public agg::span_image_resample_affine<Source> {
    using base = agg::span_image_resample_affine<Source>;

public:
    using color_type = Color;
    // The base class is given the same bilinear filter as the generators under test, and its
    // prepare() supplies the radii and their inverses that generate() reads.
    PlainResample(Source& source, Interpolator& interpolator) : base(source, interpolator, BilinearFilter()) {}
    // Hides the base's generate() and computes each pixel's weights afresh through ResampleAt.
    // prepare() must have run, or the radii are not yet set from the matrix. The span must hold at
    // least one pixel, because the loop decrements len after writing and 0 would wrap.
    void generate(Color* span, int x, int y, unsigned len)
    {
        base::interpolator().begin(x + base::filter_dx_dbl(), y + base::filter_dy_dbl(), len);
        std::uint8_t v[4];
        do {
            // x and y are reused here: on entry they are the device position, from now on the
            // interpolator's position in the picture in subpixel units.
            base::interpolator().coordinates(&x, &y);
            ResampleAt<ColorChannels<Color>::count>(base::source(), base::filter(), x, y, base::m_rx, base::m_ry,
                                                    base::m_rx_inv, base::m_ry_inv, base::filter_dx_int(),
                                                    base::filter_dy_int(), v);
            *span++ = ColorChannels<Color>::Make(v, 255);
            ++base::interpolator();
        } while (--len);
    }
};

// Filters the same seeded picture with the generator that keeps weights and with PlainResample,
// and returns how many of 26 device rows differ. One generator object serves all the rows, so
// weights kept on one row are there to be reused, or spoiled, on later ones.
template <class Cache, class Color> int KeptAgainstPlain(Converter& c, std::int32_t family, double scale, double turn)
{
    constexpr unsigned n = ColorChannels<Color>::count;
    const std::uint32_t width = 90, height = 90;
    Bytes samples(std::size_t(width) * height * n);
    std::uint32_t seed = 3;
    for (std::uint8_t& b : samples)
        b = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    const ImagePixelFormat source(samples.data(), samples.size(), width, height, std::int32_t(width * n), n, 8);
    Cache cache(source, 8, Space(family), {}, c.colors, width, height, 1, false, nullptr);
    image_accessor_cache<Cache, Color> accessor(source, cache);
    // AGG's *= appends a step, so a device position is rotated first, then scaled, then shifted.
    // The scale is applied to image positions: 3.3 means that neighbouring device pixels lie 3.3
    // samples apart.
    agg::trans_affine toImage = agg::trans_affine_rotation(turn * M_PI / 180);
    toImage *= agg::trans_affine_scaling(scale);
    toImage *= agg::trans_affine_translation(3.3, 2.1);
    Interpolator a(toImage), b(toImage);
    span_image_resample_affine_n<decltype(accessor), Color> kept(accessor, a, BilinearFilter());
    PlainResample<decltype(accessor), Color> plain(accessor, b);
    kept.prepare();
    plain.prepare();
    std::vector<Color> got(26), expected(26);
    int differ = 0;
    for (int y = 0; y < 26; ++y) {
        kept.generate(got.data(), 0, y, 26);
        plain.generate(expected.data(), 0, y, 26);
        differ += SpanBytes(got) != SpanBytes(expected);
    }
    return differ;
}

// Windows of 6 and of 7 rows alternate near a scale of 3.3; the larger
// ones are too big to keep, and the smaller ones' kept weights must
// survive them (a slot once left half changed gave black pixels).
TEST(SpanGenerators, KeptWeightsSurviveWindowsTooLargeToKeep)
{
    Converter c;
    int cases = 0;
    // The loop gives eight scales, 2.9 to about 3.6: the accumulated ninth value lands just above
    // 3.7. With three turns that makes the 24 cases expected at the end, so changing the step or
    // the bounds changes that number.
    for (double scale = 2.9; scale < 3.7; scale += 0.1)
        for (double turn : {0.0, 4.0, 90.0}) {
            EXPECT_EQ((KeptAgainstPlain<DAL::Rendering::ImageCacheRgb, rgba8>(c, ADP::ColorSpace::DeviceRGB, scale,
                                                                              turn)),
                      0)
                << "RGB at " << scale << ", " << turn << " degrees";
            EXPECT_EQ((KeptAgainstPlain<DAL::Rendering::ImageCacheGray, gray8>(c, ADP::ColorSpace::DeviceGray,
                                                                               scale, turn)),
                      0)
                << "gray at " << scale << ", " << turn << " degrees";
            EXPECT_EQ((KeptAgainstPlain<DAL::Rendering::ImageCacheCmyk, cmyka8>(c, ADP::ColorSpace::DeviceCMYK,
                                                                                scale, turn)),
                      0)
                << "CMYK at " << scale << ", " << turn << " degrees";
            ++cases;
        }
    EXPECT_EQ(cases, 24);
}

// Seeded samples of a one-component picture, rows padded to bytes, and the
// band hint its turn gives.
std::uint32_t SeededOneComponent(std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                                 const agg::trans_affine& toImage, std::uint32_t& seed, Bytes& samples)
{
    // Each row starts on a byte: 37 samples of 2 bits are 74 bits, padded to 10 bytes. Callers
    // recover this stride as samples.size() / height.
    samples.resize(std::size_t((width * bits + 7) / 8) * height);
    for (std::uint8_t& b : samples)
        b = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    // The direction in which the picture is crossed when stepping one pixel along a device row.
    // Between 45 and 135 degrees either way the row runs mainly along picture columns and the hint
    // is 0: the matrix (0, 2.1, 2.1, 0) gives 90 degrees. A half turn gives 180 degrees and the
    // hint 1.
    const double angle = std::atan2(toImage.shy, toImage.sx) * 180 / M_PI;
    return (angle >= -135 && angle <= -45) || (angle >= 45 && angle <= 135) ? 0 : 1;
}

// One-component samples filtered as keys give the filter's bytes over
// their converted colours: 1 to 8 bits, Decode [1 0], a two-colour palette,
// into RGB and CMYK, at random turns and scales (quarter turns through
// column bands), and through bands of a tall picture.
template <class Cache, class Color>
int KeyedAgainstColours(Converter& c, const DAL::ColorSpacePtr& space, std::uint8_t bits, const std::vector<double>& decode,
                        std::uint32_t width, std::uint32_t height, const agg::trans_affine& toImage, int deviceWidth,
                        int deviceHeight, std::uint32_t& seed, bool pieces = false)
{
    const std::int32_t kind = ColorChannels<Color>::count == 3 ? c.colors.bestRGB : c.colors.bestCMYK;
    DAL::Rendering::SampleKeys keys;
    // Returns -1 when these samples cannot be expressed as keys for the target, which is distinct
    // from 0 for no differing rows. This comes before any sample is drawn, so such a case leaves
    // the seed unchanged.
    if (!DAL::Rendering::FindSampleKeys(c.colors, space, decode, bits, kind, ColorChannels<Color>::count, keys))
        return -1;
    Bytes samples;
    const std::uint32_t hint = SeededOneComponent(width, height, bits, toImage, seed, samples);
    const ImagePixelFormat source(samples.data(), samples.size(), width, height,
                                  std::int32_t(samples.size() / height), 1, bits);
    Cache colours(source, bits, space, decode, c.colors, width, height, hint, false, nullptr);
    // The keyed side caches one gray byte per sample instead of a colour. UseKeys switches it to
    // keys and has to come before the first span; the generator below takes the same keys object
    // to turn filtered keys into colours.
    DAL::Rendering::ImageCacheGray keyed(source, bits, space, decode, c.colors, width, height, hint, false, nullptr);
    keyed.UseKeys(keys.key, keys.identity);
    image_accessor_cache<Cache, Color> colourAccess(source, colours);
    image_accessor_cache<DAL::Rendering::ImageCacheGray, gray8> keyAccess(source, keyed);
    agg::trans_affine m = toImage;
    Interpolator a(m), b(m);
    span_image_resample_affine_n<decltype(colourAccess), Color> g(colourAccess, a, BilinearFilter());
    span_image_resample_keyed<decltype(keyAccess), Color> h(keyAccess, b, BilinearFilter(), keys);
    g.prepare();
    h.prepare();
    std::vector<Color> expected(static_cast<std::size_t>(deviceWidth)), got(expected.size());
    int differ = 0;
    // Each row whole, or in spans of 1, 2, 3, 5, 8 and 13 pixels.
    const int lengths[] = {1, 2, 3, 5, 8, 13};
    for (int y = 0; y < deviceHeight; ++y) {
        for (int x = 0, i = 0; x < deviceWidth; ++i) {
            // In pieces, a row of 80 pixels is cut into 1, 2, 3, 5, 8, 13 twice (64 pixels), then
            // 1, 2, 3, 5, and the minimum trims the next 8 to the remaining 5. Both generators get
            // identical cuts.
            const int n = pieces ? std::min(lengths[i % 6], deviceWidth - x) : deviceWidth;
            g.generate(expected.data() + x, x, y, unsigned(n));
            h.generate(got.data() + x, x, y, unsigned(n));
            x += n;
        }
        const Bytes want = SpanBytes(expected), have = SpanBytes(got);
        // Counts each differing row but describes just the first three. The search for the first
        // differing byte needs no bound, since both vectors have the same length and are known to
        // differ.
        if (have != want && ++differ <= 3) {
            std::size_t i = 0;
            while (have[i] == want[i])
                ++i;
            ADD_FAILURE() << "row " << y << " byte " << i << " of a " << width << " x " << height << " picture, "
                          << int(bits) << " bits: " << int(have[i]) << " for " << int(want[i]);
        }
    }
    // Equal bytes are not enough: the keyed path must also have caused as many band conversions as
    // the colour path, so it cannot have walked the picture in a more costly order unnoticed.
    EXPECT_EQ(keyed.Conversions(), colours.Conversions());
    return differ;
}

TEST(SpanGenerators, KeyedSpansEqualTheColourCache)
{
    Converter c;
    const DAL::ColorSpacePtr gray = Space(ADP::ColorSpace::DeviceGray);
    // The 1 is the highest index, so the table holds two entries of three bytes. The explicit
    // length of 6 states the table's size independently of its contents.
    const DAL::ColorSpacePtr twoColours = DAL::Testing::IndexedSpace(Space(ADP::ColorSpace::DeviceRGB), 1,
                                                                std::string("\xC8\x20\x10\x10\x40\xF0", 6));
    struct Row {
        DAL::ColorSpacePtr space;
        std::uint8_t bits;
        std::vector<double> decode;
    };
    const Row rows[] = {{gray, 1, {}},  {gray, 1, {1, 0}}, {gray, 2, {}},       {gray, 4, {}},
                        {gray, 8, {}},  {gray, 8, {1, 0}}, {twoColours, 1, {}}, {twoColours, 8, {}}};
    std::uint32_t seed = 5;
    // Returns 24 bits while seed keeps the full state. KeyedAgainstColours draws its samples from
    // the same seed, so adding or removing a draw anywhere changes the pictures and matrices of
    // the trials after it.
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    int compared = 0, keyless = 0;
    for (const Row& row : rows)
        for (int trial = 0; trial < 24; ++trial) {
            const std::uint32_t width = 37 + next() % 60, height = 29 + next() % 60;
            const double scale = 1.15 + (next() % 1000) / 350.0;
            // The first four trials are exact multiples of 90 degrees and the fifth repeats the
            // half turn; later ones take a whole number of degrees at random. Scales run from 1.15
            // to about 4.0.
            const double turn = trial < 4 ? trial * 90 : trial == 4 ? 180 : double(next() % 360);
            agg::trans_affine toImage = agg::trans_affine_rotation(turn * M_PI / 180);
            toImage *= agg::trans_affine_scaling(scale, trial == 5 ? -scale : scale);
            toImage *= agg::trans_affine_translation(width / 2.0 + (next() % 100) / 50.0, height / 2.0);
            // Prepended, so it applies before the rotation: device pixel (40, 40), the middle of
            // the 80 by 80 area, goes to the origin and from there to near the picture's centre.
            // Corners of the area can fall outside the picture.
            toImage.premultiply(agg::trans_affine_translation(-40, -40));
            const int w = 80, h = 80;
            // Odd trials go into RGB and even ones into CMYK, 12 of each for a row of the table.
            const int d = trial % 2 ? KeyedAgainstColours<DAL::Rendering::ImageCacheRgb, rgba8>(
                                          c, row.space, row.bits, row.decode, width, height, toImage, w, h, seed)
                                    : KeyedAgainstColours<DAL::Rendering::ImageCacheCmyk, cmyka8>(
                                          c, row.space, row.bits, row.decode, width, height, toImage, w, h, seed);
            if (d < 0) {
                ++keyless;
                continue;
            }
            EXPECT_EQ(d, 0) << "trial " << trial << ", " << int(row.bits) << " bits";
            ++compared;
        }
    // Into CMYK only black and white gray keys; the palette's 256 entries
    // at 8 bits name two colours whose channels are no multiples of one key.
    EXPECT_EQ(keyless, 4 * 12 + 24);
    EXPECT_EQ(compared, 8 * 24 - keyless);
    // Bands of rows and of columns, walked through.
    for (bool turned : {false, true}) {
        const agg::trans_affine toImage =
            turned ? agg::trans_affine(0, 2.1, 2.1, 0, 0.3, 0.45) : agg::trans_affine(2.1, 0, 0, 2.1, 0.3, 0.45);
        EXPECT_EQ((KeyedAgainstColours<DAL::Rendering::ImageCacheRgb, rgba8>(
                      c, gray, 1, {}, turned ? 6100 : 24, turned ? 24 : 6100, toImage, 12, 2905, seed)),
                  0);
    }
}

// Device rows that keep to one picture row or column (upright, mirrored,
// half and quarter turned, or sheared below the interpolator's rounding)
// read a whole span's windows from one band; rows whose step is not
// exactly 2 or whose shear moves them are walked pixel by pixel. The keyed
// bytes must still be the colour filter's: over the picture's four edges,
// where windows grow past the kept weights (scale 3.3), in short spans,
// through bands of rows and of columns, 1 and 8 bits, into RGB and CMYK.
TEST(SpanGenerators, KeyedSpansAlongOneAxisEqualTheColourCache)
{
    Converter c;
    const DAL::ColorSpacePtr gray = Space(ADP::ColorSpace::DeviceGray);
    struct Row {
        const char* name;
        agg::trans_affine toImage;
        std::uint32_t width, height;
        int deviceWidth, deviceHeight;
    };
    // The two shears show the limit: 1e-9 across 40 pixels moves the row by 4e-8 of a sample,
    // while 0.01 moves it by 0.4. In the last two entries 3050 device rows at 2 samples each walk
    // the 6100 samples of the long side.
    const Row rows[] = {
        {"upright 2x", agg::trans_affine(2, 0, 0, 2, -7.3, -5.1), 61, 47, 40, 30},
        {"upright, steps off 2", agg::trans_affine(1.99998, 0, 0, 2.000057, 0.2, 0.4), 97, 80, 52, 44},
        {"upright 1.5x", agg::trans_affine(1.5, 0, 0, 1.5, -3, 1.7), 70, 66, 52, 48},
        {"upright 3.3x", agg::trans_affine(3.3, 0, 0, 3.3, 0.1, -4), 130, 120, 44, 40},
        {"mirrored", agg::trans_affine(-2, 0, 0, 2, 70, 0.3), 68, 50, 40, 30},
        {"half turn", agg::trans_affine(-2.2, 0, 0, -2.2, 75, 61), 70, 58, 38, 32},
        {"quarter turn", agg::trans_affine(0, 2, 2, 0, 0.3, 0.45), 50, 66, 40, 30},
        {"other quarter turn", agg::trans_affine(0, -2.5, 2.5, 0, -1, 80), 90, 77, 34, 36},
        {"quarter turn 3.3x", agg::trans_affine(0, 3.3, 3.3, 0, -2, 0.6), 110, 130, 44, 40},
        {"shear below rounding", agg::trans_affine(2.4, 1e-9, 0, 2.4, 0.3, 0.2), 90, 70, 40, 30},
        {"shear above rounding", agg::trans_affine(2.4, 0.01, 0, 2.4, 0.3, 0.2), 90, 70, 40, 30},
        {"quarter turn, shear", agg::trans_affine(0.004, 2.4, 2.4, 0, 0.3, 0.2), 70, 90, 40, 30},
        {"row bands", agg::trans_affine(2, 0, 0, 2, 0.3, 0.45), 24, 6100, 12, 3050},
        {"column bands", agg::trans_affine(0, 2, 2, 0, 0.3, 0.45), 6100, 24, 12, 3050},
    };
    std::uint32_t seed = 11;
    int compared = 0;
    for (const Row& row : rows)
        for (std::uint8_t bits : {std::uint8_t(1), std::uint8_t(8)})
            for (bool pieces : {false, true}) {
                const int rgb = KeyedAgainstColours<DAL::Rendering::ImageCacheRgb, rgba8>(
                    c, gray, bits, {}, row.width, row.height, row.toImage, row.deviceWidth, row.deviceHeight, seed,
                    pieces);
                // A return of -1 for missing keys fails here as well, so each of these
                // combinations has to be keyed.
                EXPECT_EQ(rgb, 0) << row.name << ", " << int(bits) << " bits into RGB" << (pieces ? ", pieces" : "");
                compared += rgb == 0;
                if (bits == 8)
                    continue; // into CMYK only black and white are keys
                const int cmyk = KeyedAgainstColours<DAL::Rendering::ImageCacheCmyk, cmyka8>(
                    c, gray, bits, {1, 0}, row.width, row.height, row.toImage, row.deviceWidth, row.deviceHeight,
                    seed, pieces);
                EXPECT_EQ(cmyk, 0) << row.name << ", 1 bit into CMYK" << (pieces ? ", pieces" : "");
                compared += cmyk == 0;
            }
    // For each of the 14 rows, whole and in pieces, there are three comparisons: 1 bit into RGB, 1
    // bit into CMYK and 8 bits into RGB. That makes 84.
    EXPECT_EQ(compared, 14 * 2 * 3);
}

// Nearest samples of one component read through the table of their
// values' colours give the bytes read through the colour cache: 1 to 8
// bits, Decode [1 0], a palette, a separation, into gray, RGB and CMYK,
// magnified and minified, turned, mirrored, through bands of rows and of
// columns, and past the picture's edges (clamped).
template <class Cache, class Color>
int TableAgainstCache(Converter& c, const DAL::ColorSpacePtr& space, std::uint8_t bits,
                      const std::vector<double>& decode, std::uint32_t width, std::uint32_t height,
                      const agg::trans_affine& toImage, int deviceWidth, int deviceHeight, std::uint32_t& seed)
{
    constexpr int channels = ColorChannels<Color>::count;
    const std::int32_t kind = channels == 1 ? c.colors.bestGray : channels == 3 ? c.colors.bestRGB : c.colors.bestCMYK;
    Bytes colours;
    // Fills the table with one colour for each possible sample value, or reports that there is
    // none, which becomes -1. The vector is not resized afterwards, so the pointer given to the
    // table accessor stays valid.
    if (!DAL::Rendering::SampleColours(c.colors, space, decode, bits, kind, channels, colours))
        return -1;
    Bytes samples;
    const std::uint32_t hint = SeededOneComponent(width, height, bits, toImage, seed, samples);
    const ImagePixelFormat source(samples.data(), samples.size(), width, height,
                                  std::int32_t(samples.size() / height), 1, bits);
    Cache cache(source, bits, space, decode, c.colors, width, height, hint, false, nullptr);
    image_accessor_cache<Cache, Color> cached(source, cache);
    image_accessor_table<Color> table(source, colours.data());
    agg::trans_affine m = toImage;
    Interpolator a(m), b(m);
    // ImageFamily picks the family's nearest generator for the accessor type, so one template
    // covers gray, RGB and CMYK. It reads colours through the cache, while the table generator
    // looks each raw sample up in colours.
    typename ImageFamily<Color>::template nearest<decltype(cached)> g(cached, a);
    span_image_table_nn<Color> h(table, b);
    std::vector<Color> expected(static_cast<std::size_t>(deviceWidth)), got(expected.size());
    int differ = 0;
    for (int y = 0; y < deviceHeight; ++y) {
        g.generate(expected.data(), 0, y, unsigned(deviceWidth));
        h.generate(got.data(), 0, y, unsigned(deviceWidth));
        differ += SpanBytes(got) != SpanBytes(expected);
    }
    return differ;
}

// Spans of the table generator that keep to one picture row or column step
// one coordinate alone; every span must still give
// the bytes of the family's nearest generator walking the same table
// accessor with clamping. Seeded pictures of 1 to 8 bits, upright,
// mirrored, half and quarter turned, magnified and minified, with spans
// starting and ending inside, across the edges and outside.
template <class Color> void TableAxisSpansAgainstTheWalk(std::uint32_t& seed, std::uint64_t& axis, std::uint64_t& all)
{
    // Fatal assertions can be used only in a function returning void, so the totals go back
    // through axis and all. A failed assertion ends this colour's trials early.
    Converter c;
    constexpr int channels = ColorChannels<Color>::count;
    const std::int32_t kind = channels == 1 ? c.colors.bestGray : channels == 3 ? c.colors.bestRGB : c.colors.bestCMYK;
    const DAL::ColorSpacePtr gray = Space(ADP::ColorSpace::DeviceGray);
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int trial = 0; trial < 160; ++trial) {
        SCOPED_TRACE(trial);
        const std::uint8_t bitsOf[] = {1, 2, 4, 8};
        const std::uint8_t bits = bitsOf[trial % 4];
        Bytes colours;
        ASSERT_TRUE(DAL::Rendering::SampleColours(c.colors, gray, {}, bits, kind, channels, colours));
        // Sizes from 5 to 154 samples, small enough that spans often cross both edges of the
        // picture.
        const std::uint32_t width = 5 + next() % 150, height = 5 + next() % 150;
        // A third at one sample a pixel, whole or half a sample off.
        const double s = trial % 3 == 0 ? 1 : 0.25 + (next() % 1000) / 250.0, t = (trial / 4) % 2 ? -s : s;
        // Upright, quarter, half and three-quarter turns, and 30 degrees.
        const int turn = (trial / 8) % 5;
        // Every sixth trial has a whole x offset, and three trials later one has a y offset ending
        // in a half. Both fall on trials with scale 1, where positions can land exactly on sample
        // boundaries and a rounding difference would show.
        const double ox = trial % 6 == 0 ? double(next() % 9) : (next() % 1000) / 97.0;
        const double oy = trial % 6 == 3 ? double(next() % 9) + 0.5 : (next() % 1000) / 89.0;
        agg::trans_affine turned = agg::trans_affine_rotation(M_PI / 6) * agg::trans_affine_scaling(s, t);
        turned *= agg::trans_affine_translation(width / 2.0 + ox, oy);
        // The half and three-quarter turns use negative scales, so the picture's size is added to
        // the offsets to bring the device area back over the picture.
        const agg::trans_affine toImage = turn == 0   ? agg::trans_affine(s, 0, 0, t, ox, oy)
                                          : turn == 1 ? agg::trans_affine(0, t, s, 0, ox, oy)
                                          : turn == 2 ? agg::trans_affine(-s, 0, 0, -t, width + ox, height + oy)
                                          : turn == 3 ? agg::trans_affine(0, -t, -s, 0, height + ox, width + oy)
                                                      : turned;
        Bytes samples;
        // The hint is ignored because no cache is involved; the call is made for the samples it
        // draws.
        SeededOneComponent(width, height, bits, toImage, seed, samples);
        const ImagePixelFormat source(samples.data(), samples.size(), width, height,
                                      std::int32_t(samples.size() / height), 1, bits);
        // Two accessors over the same table, one for each generator, so neither can disturb the
        // other's reading position.
        image_accessor_table<Color> walked(source, colours.data()), stepped(source, colours.data());
        agg::trans_affine m = toImage;
        Interpolator a(m), b(m);
        typename ImageFamily<Color>::template nearest<image_accessor_table<Color>> g(walked, a);
        span_image_table_nn<Color> h(stepped, b);
        // The picture's box on the device; spans start a little before it
        // and end a little after it, or inside.
        agg::trans_affine toDevice = toImage;
        toDevice.invert();
        // The picture's four corners, taken to the device by the inverse matrix. Their smallest
        // and largest coordinates bound the picture even when it is turned by 30 degrees.
        double xs[4] = {0, double(width), double(width), 0}, ys[4] = {0, 0, double(height), double(height)};
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (int i = 0; i < 4; ++i) {
            toDevice.transform(&xs[i], &ys[i]);
            x0 = std::min(x0, xs[i]), x1 = std::max(x1, xs[i]), y0 = std::min(y0, ys[i]), y1 = std::max(y1, ys[i]);
        }
        const int left = int(std::floor(x0)) - 3, across = int(x1 - x0) + 7;
        const int top = int(std::floor(y0)) - 2, down = int(y1 - y0) + 5;
        std::vector<Color> expected(std::size_t(across) + 8), got(expected.size());
        for (int k = 0; k < 60; ++k) {
            const int x = left + int(next() % std::uint32_t(across)), y = top + int(next() % std::uint32_t(down));
            // The length is at least 1 and the span ends at most one pixel past left + across.
            // With across = 20 and x = left + 5 it is 1 to 16. The longest possible span, across +
            // 1 pixels, fits the across + 8 allocated.
            const unsigned len = 1 + next() % unsigned(left + across - x + 1);
            g.generate(expected.data(), x, y, len);
            h.generate(got.data(), x, y, len);
            // Cut to the pixels just written, so leftovers of longer earlier spans are not
            // compared; the full size is restored below before the next span is written.
            expected.resize(len);
            got.resize(len);
            ASSERT_EQ(SpanBytes(got), SpanBytes(expected)) << "span " << k << " at " << x << ", " << y << ", " << len
                                                            << " pixels, " << int(bits) << " bits, turn " << turn;
            expected.resize(std::size_t(across) + 8);
            got.resize(expected.size());
        }
        // The generator counts the spans it handled by stepping a single coordinate. It lives for
        // one trial, so its total is added once after the 60 spans.
        axis += h.AxisSpans();
        all += 60;
    }
}

TEST(SpanGenerators, TableSpansAlongOneAxisEqualTheWalk)
{
    std::uint32_t seed = 17;
    std::uint64_t axis = 0, all = 0;
    TableAxisSpansAgainstTheWalk<gray8>(seed, axis, all);
    TableAxisSpansAgainstTheWalk<rgba8>(seed, axis, all);
    TableAxisSpansAgainstTheWalk<cmyka8>(seed, axis, all);
    // Both ways were taken often (a fifth of the pictures are turned 30
    // degrees).
    EXPECT_GE(axis, all / 2);
    // With 160 trials of 60 spans in three colours, all is 28,800. A fifth, 5,760 spans, are
    // turned by 30 degrees, so about 23,040 can take the one-axis path, between the bounds of
    // 14,400 and 25,920. Reaching either bound would mean one of the two paths was hardly tested.
    EXPECT_LE(axis, all - all / 10);
    std::printf("%llu of %llu spans along one axis\n", (unsigned long long)axis, (unsigned long long)all);
}

TEST(SpanGenerators, NearestTableSpansEqualTheColourCache)
{
    Converter c;
    const DAL::ColorSpacePtr gray = Space(ADP::ColorSpace::DeviceGray);
    const DAL::ColorSpacePtr palette = DAL::Testing::IndexedSpace(Space(ADP::ColorSpace::DeviceRGB), 2,
                                                             std::string("\xC8\x20\x10\x10\x40\xF0\x05\x99\x77", 9));
    const DAL::ColorSpacePtr separation = DAL::Testing::SeparationSpace(
        "Spot", Space(ADP::ColorSpace::DeviceCMYK), DAL::Testing::Exponential({0, 0, 0, 0}, {0.1, 0.7, 0.2, 0.05}));
    struct Row {
        DAL::ColorSpacePtr space;
        std::uint8_t bits;
        std::vector<double> decode;
    };
    const Row rows[] = {{gray, 1, {}},       {gray, 1, {1, 0}},    {gray, 2, {}},          {gray, 4, {}},
                        {gray, 8, {}},       {gray, 8, {1, 0}},    {palette, 2, {}},        {palette, 8, {}},
                        {separation, 4, {}}, {separation, 8, {}}};
    std::uint32_t seed = 7;
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    int compared = 0;
    for (const Row& row : rows)
        for (int trial = 0; trial < 9; ++trial) {
            const std::uint32_t width = 37 + next() % 60, height = 29 + next() % 60;
            const double scale = 0.3 + (next() % 1000) / 400.0;
            const double turn = trial < 4 ? trial * 90 : double(next() % 360);
            agg::trans_affine toImage = agg::trans_affine_rotation(turn * M_PI / 180);
            toImage *= agg::trans_affine_scaling(scale, trial == 5 ? -scale : scale);
            toImage *= agg::trans_affine_translation(width / 2.0 + (next() % 100) / 50.0, height / 2.0);
            toImage.premultiply(agg::trans_affine_translation(-40, -40));
            // A generic lambda cannot be called conveniently with explicit template arguments, so
            // the types travel as values: type_identity names the cache without constructing one,
            // and the colour argument serves for its type alone.
            const auto against = [&](auto cache, auto colour) {
                return TableAgainstCache<typename decltype(cache)::type, decltype(colour)>(
                    c, row.space, row.bits, row.decode, width, height, toImage, 80, 80, seed);
            };
            using namespace DAL::Rendering;
            const int d = trial % 3 == 0   ? against(std::type_identity<ImageCacheGray>{}, gray8{})
                          : trial % 3 == 1 ? against(std::type_identity<ImageCacheRgb>{}, rgba8{})
                                           : against(std::type_identity<ImageCacheCmyk>{}, cmyka8{});
            EXPECT_EQ(d, 0) << "trial " << trial << ", " << int(row.bits) << " bits";
            compared += d == 0;
        }
    // Unlike the keyed test, no combination may be refused: a -1 is not counted and would leave
    // the total below 90.
    EXPECT_EQ(compared, 10 * 9);
    // Bands of rows and of columns, walked through.
    for (bool turned : {false, true}) {
        const agg::trans_affine toImage =
            turned ? agg::trans_affine(0, 0.9, 0.9, 0, 0.3, 0.45) : agg::trans_affine(0.9, 0, 0, 0.9, 0.3, 0.45);
        // 6780 rows at 0.9 samples cover 6102 of the 6100 samples, and 30 pixels cover 27 of the
        // 24, so the walk crosses the bands and also reads past the picture's edge.
        EXPECT_EQ((TableAgainstCache<DAL::Rendering::ImageCacheRgb, rgba8>(
                      c, gray, 1, {}, turned ? 6100 : 24, turned ? 24 : 6100, toImage, 30, 6780, seed)),
                  0);
    }
}

// The device rows of two generators over the same picture, down or up:
// the number of rows whose bytes differ.
template <class G, class H> int SparedRowsDiffer(G& g, H& h, int deviceWidth, int deviceHeight, bool upward)
{
    // Both generators are prepared once and then kept for the entire walk, so bands and weights
    // left by one row carry over to the next.
    g.prepare();
    h.prepare();
    std::vector<typename G::color_type> expected(static_cast<std::size_t>(deviceWidth)), got(expected.size());
    int differ = 0;
    for (int i = 0; i < deviceHeight; ++i) {
        const int y = upward ? deviceHeight - 1 - i : i;
        g.generate(expected.data(), 0, y, unsigned(deviceWidth));
        h.generate(got.data(), 0, y, unsigned(deviceWidth));
        differ += SpanBytes(got) != SpanBytes(expected);
    }
    return differ;
}

// 8-bit device samples of the target's family through a plain cache and
// one that reads them in place, filtered or nearest.
template <class Color>
int SparedColoursAgainstPlain(Converter& c, std::int32_t family, std::uint32_t width, std::uint32_t height,
                              const agg::trans_affine& toImage, bool filtered, bool upward, std::uint32_t& seed)
{
    using Cache = typename ImageFamily<Color>::cache;
    constexpr unsigned n = ColorChannels<Color>::count;
    Bytes samples(std::size_t(width) * height * n);
    for (std::uint8_t& b : samples)
        b = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    // The samples already have the target's channel count and 8 bits, the form that lets a cache
    // hand out the source bytes without converting them.
    const ImagePixelFormat source(samples.data(), samples.size(), width, height, std::int32_t(width * n), n, 8);
    const double angle = std::atan2(toImage.shy, toImage.sx) * 180 / M_PI;
    // The same rule as in SeededOneComponent, repeated here because these samples have several
    // components a pixel.
    const std::uint32_t hint = (angle >= -135 && angle <= -45) || (angle >= 45 && angle <= 135) ? 0 : 1;
    const DAL::ColorSpacePtr space = Space(family);
    Cache plain(source, 8, space, {}, c.colors, width, height, hint, false, nullptr);
    Cache spared(source, 8, space, {}, c.colors, width, height, hint, false, nullptr);
    // Must be set before the accessor reads anything. The expectation that follows confirms that
    // this picture really takes the in-place path.
    spared.SpareMemory();
    EXPECT_TRUE(spared.ReadsInPlace());
    image_accessor_cache<Cache, Color> plainAccess(source, plain), sparedAccess(source, spared);
    agg::trans_affine m = toImage;
    Interpolator a(m), b(m);
    int differ = 0;
    if (filtered) {
        typename ImageFamily<Color>::template filtered<decltype(plainAccess)> g(plainAccess, a, BilinearFilter());
        typename ImageFamily<Color>::template filtered<decltype(sparedAccess)> h(sparedAccess, b, BilinearFilter());
        differ = SparedRowsDiffer(g, h, 80, 80, upward);
    } else {
        typename ImageFamily<Color>::template nearest<decltype(plainAccess)> g(plainAccess, a);
        typename ImageFamily<Color>::template nearest<decltype(sparedAccess)> h(sparedAccess, b);
        differ = SparedRowsDiffer(g, h, 80, 80, upward);
    }
    // Checked after the walk: reading in place means that not a single band was converted, so a
    // silent return to converting would fail even with equal bytes.
    EXPECT_EQ(spared.Conversions(), 0u);
    return differ;
}

// Keys of one-component samples into RGB through a plain cache and one
// with small overlapping bands; true when the spared cache made more
// bands than the plain one (the walk crossed its seams).
bool SparedKeysAgainstPlain(Converter& c, std::uint8_t bits, std::uint32_t width, std::uint32_t height,
                            std::uint32_t hint, const agg::trans_affine& toImage, int deviceWidth, int deviceHeight,
                            bool upward, std::uint32_t& seed, int& differ)
{
    const DAL::ColorSpacePtr gray = Space(ADP::ColorSpace::DeviceGray);
    DAL::Rendering::SampleKeys keys;
    // Reports the failure itself and leaves differ untouched; the false return also keeps the
    // caller's count of crossed walks short.
    if (!DAL::Rendering::FindSampleKeys(c.colors, gray, {}, bits, c.colors.bestRGB, 3, keys)) {
        ADD_FAILURE() << "no keys";
        return false;
    }
    // Four seeded bytes a step: the pictures are large.
    Bytes samples(std::size_t((width * bits + 7) / 8) * height);
    for (std::size_t i = 0; i < samples.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        // All four bytes of the step are used here, so high bits are folded into the weak low ones
        // by the shift and exclusive or.
        const std::uint32_t v = seed ^ (seed >> 13);
        // The last copy is cut to what remains: for 10 bytes the steps copy 4, 4 and 2.
        std::memcpy(samples.data() + i, &v, std::min<std::size_t>(4, samples.size() - i));
    }
    const ImagePixelFormat source(samples.data(), samples.size(), width, height,
                                  std::int32_t(samples.size() / height), 1, bits);
    using Cache = DAL::Rendering::ImageCacheGray;
    Cache plain(source, bits, gray, {}, c.colors, width, height, hint, false, nullptr);
    Cache spared(source, bits, gray, {}, c.colors, width, height, hint, false, nullptr);
    // Both caches get the same keys, and just one is then told to spare memory, so band layout is
    // the one difference between the two walks.
    plain.UseKeys(keys.key, keys.identity);
    spared.UseKeys(keys.key, keys.identity);
    spared.SpareMemory();
    image_accessor_cache<Cache, gray8> plainAccess(source, plain), sparedAccess(source, spared);
    agg::trans_affine m = toImage;
    Interpolator a(m), b(m);
    span_image_resample_keyed<decltype(plainAccess), rgba8> g(plainAccess, a, BilinearFilter(), keys);
    span_image_resample_keyed<decltype(sparedAccess), rgba8> h(sparedAccess, b, BilinearFilter(), keys);
    differ = SparedRowsDiffer(g, h, deviceWidth, deviceHeight, upward);
    // Asks for at least two conversions more than the plain cache: if that made 1, the spared one
    // needs 3. One extra conversion does not count as having crossed the small bands.
    return spared.Conversions() > plain.Conversions() + 1;
}

// Caches told to spare memory give the generators the plain caches' bytes:
// 8-bit gray, RGB and CMYK read in place, filtered and nearest, at seeded
// scales and turns, walked down and up; 1- and 8-bit keys of pictures
// 20,000 samples across, whose small overlapping bands the device rows
// walk through, down and up, upright, mirrored, half and quarter turned
// and at seeded small angles, at seeded scales.
TEST(SpanGenerators, SparedCachesGiveThePlainBytes)
{
    Converter c;
    std::uint32_t seed = 23;
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    int compared = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const std::uint32_t width = 37 + next() % 60, height = 29 + next() % 60;
        const double scale = 0.3 + (next() % 1000) / 300.0;
        const double turn = trial % 10 < 4 ? (trial % 10) * 90 : double(next() % 360);
        agg::trans_affine toImage = agg::trans_affine_rotation(turn * M_PI / 180);
        toImage *= agg::trans_affine_scaling(scale, trial % 10 == 5 ? -scale : scale);
        toImage *= agg::trans_affine_translation(width / 2.0 + (next() % 100) / 50.0, height / 2.0);
        toImage.premultiply(agg::trans_affine_translation(-40, -40));
        // Filtering alternates from trial to trial, the direction changes every second trial and
        // the family goes round in threes, so 12 trials in a row cover all combinations.
        const bool filtered = trial % 2 == 0, upward = trial % 4 >= 2;
        int d = 0;
        switch (trial % 3) {
        case 0:
            d = SparedColoursAgainstPlain<gray8>(c, ADP::ColorSpace::DeviceGray, width, height, toImage, filtered,
                                                 upward, seed);
            break;
        case 1:
            d = SparedColoursAgainstPlain<rgba8>(c, ADP::ColorSpace::DeviceRGB, width, height, toImage, filtered,
                                                 upward, seed);
            break;
        default:
            d = SparedColoursAgainstPlain<cmyka8>(c, ADP::ColorSpace::DeviceCMYK, width, height, toImage, filtered,
                                                  upward, seed);
        }
        EXPECT_EQ(d, 0) << "trial " << trial;
        compared += d == 0;
    }
    EXPECT_EQ(compared, 60);

    // The long side is 20,000 samples and the device walks the short one, so the spared cache
    // cannot cover the picture with a single small band.
    const std::uint32_t across = 20000, along = 900;
    int crossed = 0;
    for (int trial = 0; trial < 8; ++trial) {
        const std::uint8_t bits = trial % 2 ? 8 : 1;
        const bool upward = trial % 4 >= 2;
        // Upright, mirrored, half turn, quarter turn, other quarter, small
        // angles.
        const int kind = std::min(trial, 5);
        const double scale = 1.3 + (next() % 1000) / 500.0;
        // Just enough rows to walk the 900 samples of the short side: at a scale of 2 that is 450
        // + 2.
        const int deviceWidth = 24, deviceHeight = int(along / scale) + 2;
        // Where along the long side the narrow device window falls.
        const double offset = double(next() % (across - 100));
        const bool quarter = kind == 3 || kind == 4;
        // For quarter turns the picture is created 900 wide and 20,000 high with hint 0, so a
        // device row still runs along the long side. The mirrored and half-turned matrices start
        // 24 * scale further on, because their rows run backwards.
        agg::trans_affine toImage;
        if (quarter)
            toImage = kind == 3 ? agg::trans_affine(0, scale, scale, 0, 0.3, offset)
                                : agg::trans_affine(0, scale, -scale, 0, double(along), offset);
        else if (kind == 5)
            toImage = agg::trans_affine_rotation(((next() % 100) / 10.0 - 5) * M_PI / 180) *
                      agg::trans_affine_scaling(scale) * agg::trans_affine_translation(offset, 0.3);
        else
            toImage = agg::trans_affine(kind == 1 ? -scale : kind == 2 ? -scale : scale, 0, 0,
                                        kind == 2 ? -scale : scale,
                                        kind == 0 ? offset : offset + deviceWidth * scale,
                                        kind == 2 ? double(along) : 0.45);
        int differ = 0;
        const bool bands = SparedKeysAgainstPlain(c, bits, quarter ? along : across, quarter ? across : along,
                                                  quarter ? 0 : 1, toImage, deviceWidth, deviceHeight, upward, seed,
                                                  differ);
        EXPECT_EQ(differ, 0) << "keyed trial " << trial << ", " << int(bits) << " bits";
        // The flag adds 0 or 1, and all eight walks have to reach the spared cache's further
        // bands; otherwise equal bytes would say nothing about its seams.
        crossed += bands;
    }
    EXPECT_EQ(crossed, 8) << "every keyed walk crossed the spared cache's bands";
}

// Edges the oracle's random cases rarely reach.
TEST(SpanGenerators, EdgesAndBackgrounds)
{
    // Filtered stencil over all-1 bits: v 255, so alpha 255 under [1 0]
    // and 0 without Decode.
    const Bytes ones(4, 0xFF);
    const ImagePixelFormat mask(ones.data(), ones.size(), 8, 4, 1, 1, 1);
    image_accessor_mask accessor(mask);
    // Three pixels at 3 samples each reach across the 8 samples of the mask, so the last window
    // also touches the right edge.
    agg::trans_affine shrink(3, 0, 0, 3, 0, 0);
    Interpolator interpolator(shrink);
    for (std::uint16_t polarity : {std::uint16_t(0), std::uint16_t(255)}) {
        span_image_mask_resample_affine<gray8> g(accessor, interpolator, BilinearFilter(), gray8(9, 255), polarity);
        std::vector<gray8> span;
        // Carries only the span's position and length here: x and y keep their zero defaults and
        // the remaining fields are not read by Generate.
        Case k;
        k.len = 3;
        Generate(g, k, span);
        // The colour must stay the fill's 9 in both cases, since the stencil affects alpha alone.
        for (const gray8& v : span) {
            EXPECT_EQ(v.v, 9);
            EXPECT_EQ(v.a, polarity == 255 ? 255 : 0);
        }
    }
    // Bitmaps give the transparent background outside, five bytes for
    // CMYK with alpha.
    Bytes pixels = {10, 20, 30, 40, 200, 50, 60, 70, 80, 100};
    // Two pixels of five bytes each in one row, with a stride of 10. The buffer refers to pixels
    // without copying, so the vector has to outlive it.
    agg::rendering_buffer rows(pixels.data(), 2, 1, 10);
    BitmapCmykA bitmap(rows);
    agg::image_accessor_clip<BitmapCmykA> clip(bitmap, cmyka8(0, 0, 0, 0, 0));
    agg::trans_affine identity;
    Interpolator straight(identity);
    span_image_filter_cmyka_nn<decltype(clip)> g(clip, straight);
    std::vector<cmyka8> span;
    Case k;
    // Four pixels from -1 cover one position left of the bitmap, its two pixels and one position
    // to the right, so both outer groups of five bytes come from the clip accessor's background.
    k.x = -1;
    k.len = 4;
    Generate(g, k, span);
    EXPECT_EQ(SpanBytes(span), (Bytes{0, 0, 0, 0, 0, 10, 20, 30, 40, 200, 50, 60, 70, 80, 100, 0, 0, 0, 0, 0}));
    Bytes gray = {7, 128};
    agg::rendering_buffer grayRows(gray.data(), 1, 1, 2);
    BitmapGrayA grayBitmap(grayRows);
    // The background is white with alpha 0, so the expected pair 255, 0 shows that the
    // background's colour is passed on as well, not merely a transparent zero.
    agg::image_accessor_clip<BitmapGrayA> grayClip(grayBitmap, gray8(255, 0));
    span_image_filter_graya_nn<decltype(grayClip)> gg(grayClip, straight);
    std::vector<gray8> graySpan;
    // The same Case is reused: x returns to 0 and the length becomes 2, giving the single bitmap
    // pixel followed by one position outside.
    k.len = 2;
    k.x = 0;
    Generate(gg, k, graySpan);
    EXPECT_EQ(SpanBytes(graySpan), (Bytes{7, 128, 255, 0}));
}

} // namespace
} // namespace Zorvane::Folian::AGG
