/*
 * Checks that converting a packed image gives the bytes expected for its colour space, sample
 * depth, decode array and target kind. Tests build a source buffer, run it through a Colors object
 * and compare the target with literal bytes, with the single-colour path, or with the same image
 * converted in another way. ConvertAll wraps the whole-image call with tightly packed rows, while
 * tests of windows, strides and buffer sizes call ConvertImage directly. Each test makes its own
 * Converter, so a thread count set on its Colors does not reach another test.
 */
#include "folian/dal/colors/Colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/colors/Samples.h"
#include "folian/dal/colors/testing/ColorFixtures.h"

namespace Zorvane::Folian::DAL {
namespace {

using ADP::ColorSpace;
using Folian::Testing::RaisesFrame;
using namespace Testing;
using Bytes = std::vector<std::uint8_t>;

// Frame name expected in raised errors. Tests that go through ConvertAll use it too, so an error
// from ConvertWholeImage must still report the ConvertImage frame.
constexpr const char* kImage = "Zorvane::Folian::DAL::Colors::ConvertImage";

// A whole image of `width` pixels per row into packed 8-bit target rows.
Bytes ConvertAll(Colors& colors, ColorSpacePtr space, std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                 const Bytes& source, std::int32_t kind, std::vector<double> decode = {}, LookupTable* table = nullptr,
                 std::uint8_t targetBits = 8)
{
    // Taken before the call below, because space is moved into ConvertWholeImage and is not usable
    // here afterwards.
    const std::uint8_t n = colors.GetCompNum(space);
    const std::uint8_t m = Colors::GetCompNum(kind);
    const auto stride = static_cast<std::int32_t>(Helpers::GetRowSize(width, n, bits));
    const auto targetStride = static_cast<std::int32_t>(Helpers::GetRowSize(width, m, targetBits));
    // The 0xEE fill makes a byte that the conversion skips show up as a mismatch against the
    // expected output, where a zero fill could pass for black.
    Bytes target(std::size_t(targetStride) * height, 0xEE);
    // Serves callers that pass no table. It dies with this call, so reuse across calls is
    // exercised only when the caller hands in its own.
    LookupTable own;
    colors.ConvertWholeImage(width, height, std::move(space), 0, decode, bits, stride, source.data(), source.size(),
                             kind, false, targetBits, targetStride, target.data(), target.size(), {}, {},
                             table ? *table : own);
    return target;
}

// What the single-colour path makes of each pixel, as 8-bit samples.
Bytes PerPixel(Colors& colors, ColorSpacePtr space, std::uint32_t pixels, std::uint8_t bits, const Bytes& source,
               std::int32_t kind)
{
    const std::uint8_t n = colors.GetCompNum(space);
    std::vector<double> values(std::size_t(pixels) * n);
    // Unpacks the source as one row of the given pixel count into doubles, n per pixel, so that
    // pixel p occupies values p * n up to (p + 1) * n. The empty arguments leave decode out, so
    // this reference only suits images converted without a decode array.
    Helpers::SamplesIntToDouble(pixels, 1, 0, pixels, 0, 1, n, {}, {}, bits,
                                static_cast<std::int32_t>(Helpers::GetRowSize(pixels, n, bits)), source.data(),
                                source.size(), values.data(), values.size());
    Bytes result;
    for (std::uint32_t p = 0; p < pixels; ++p) {
        std::vector<double> colour(values.begin() + p * n, values.begin() + (p + 1) * n), out;
        if (space->family == ColorSpace::DeviceCMYK)
            for (double& v : colour)
                v = std::min(v, 1.0);
        colors.ConvertColor(space, colour, kind, out);
        // Clamps first, since casting a double outside the range of the target type is undefined,
        // then rounds half up: 0.5 becomes 127.5 + 0.5 and is stored as 128.
        for (double v : out)
            result.push_back(static_cast<std::uint8_t>(std::floor(std::clamp(v, 0.0, 1.0) * 255 + 0.5)));
    }
    return result;
}

// ASSERT needs a function returning void and leaves only this helper, so the calling test runs on
// after a failure. The size check comes first to keep the loop inside both buffers.
void ExpectWithin(const Bytes& a, const Bytes& b, int tolerance)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_LE(std::abs(int(a[i]) - int(b[i])), tolerance) << "byte " << i;
}

// The standard fixes the mt19937 sequence for a given seed, so a failing image can be reproduced
// from its size and seed. Each draw keeps its low 8 bits.
Bytes Random(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return bytes;
}

TEST(ColorsImage, DirectRepack)
{
    Converter c;
    const ColorSpacePtr gray = Space(ColorSpace::DeviceGray);
    EXPECT_EQ(ConvertAll(c.colors, gray, 3, 1, 8, {0, 100, 255}, Gray18), (Bytes{0, 100, 255}));
    // Decode {1, 0} maps a sample v to 255 - v, so 100 becomes 155. The next check passes the
    // identity {0, 1}, which must give the same bytes as no decode at all.
    EXPECT_EQ(ConvertAll(c.colors, gray, 3, 1, 8, {0, 100, 255}, Gray18, {1, 0}), (Bytes{255, 155, 0}));
    EXPECT_EQ(ConvertAll(c.colors, gray, 3, 1, 8, {0, 100, 255}, Gray18, {0, 1}), (Bytes{0, 100, 255}));
    // 0xA0 is 1010 0000, so the three 1-bit samples are 1, 0, 1 and widen to the ends of the
    // 16-bit range.
    EXPECT_EQ(ConvertAll(c.colors, gray, 3, 1, 1, {0xA0}, Gray18, {}, nullptr, 16),
              (Bytes{0xFF, 0xFF, 0, 0, 0xFF, 0xFF}));
    const ColorSpacePtr cmyk = Space(ColorSpace::DeviceCMYK);
    EXPECT_EQ(ConvertAll(c.colors, cmyk, 1, 1, 8, {1, 2, 3, 4}, CMYKCoated), (Bytes{1, 2, 3, 4}));
}

// The table path (at most 256 combinations) and the transform path agree
// with the single-colour conversion of each pixel.
TEST(ColorsImage, TableAndTransformAgreeWithSingleColours)
{
    Converter c;
    const struct {
        std::int32_t family;
        std::uint8_t bits;
        std::int32_t kind;
    } cases[] = {
        {ColorSpace::DeviceRGB, 2, Gray18},    {ColorSpace::DeviceRGB, 8, Gray22},
        {ColorSpace::DeviceRGB, 4, CMYKCoated}, {ColorSpace::DeviceGray, 8, SRGB},
        {ColorSpace::DeviceGray, 1, AdobeRGB},  {ColorSpace::DeviceCMYK, 8, SRGB},
        {ColorSpace::DeviceCMYK, 2, AppleRGB}, {ColorSpace::DeviceRGB, 16, SRGB + 1},
    };
    for (const auto& k : cases) {
        const ColorSpacePtr space = Space(k.family);
        const std::uint32_t pixels = 37;
        // The row is filled with random bits, padding included. The sample depth doubles as the
        // seed, so cases of equal depth draw from the same sequence.
        const Bytes source = Random(Helpers::GetRowSize(pixels, c.colors.GetCompNum(space), k.bits), k.bits);
        LookupTable table;
        const Bytes image = ConvertAll(c.colors, space, pixels, 1, k.bits, source, k.kind, {}, &table);
        // One step of tolerance allows for the image path and the double-based path rounding
        // differently.
        ExpectWithin(image, PerPixel(c.colors, space, pixels, k.bits, source, k.kind), 1);
        // The table must be filled exactly when a pixel's bits fit in 8. DeviceCMYK at 2 bits is 4
        // * 2 = 8 and uses it; DeviceRGB at 4 bits is 12 and must leave it empty.
        EXPECT_EQ(bool(table), c.colors.GetCompNum(space) * k.bits <= 8) << k.family << " " << int(k.bits);
        // A table kept from the first band serves the next.
        if (table) {
            EXPECT_EQ(ConvertAll(c.colors, space, pixels, 1, k.bits, source, k.kind, {}, &table), image);
        }
    }
}

TEST(ColorsImage, DecodeReachesEveryFamily)
{
    Converter c;
    const Bytes source = {0, 128, 255};
    // Inverted: the same as the inverted samples.
    const Bytes inverted = {255, 127, 0};
    const ColorSpacePtr rgbIcc = IccSpace(1, ProfileBytes(CreateProfile_Gray18().Get()));
    // The space has one component, so a single decode pair covers it, and 128 inverted is 255 -
    // 128 = 127.
    EXPECT_EQ(ConvertAll(c.colors, rgbIcc, 3, 1, 8, source, Gray18, {1, 0}),
              ConvertAll(c.colors, rgbIcc, 3, 1, 8, inverted, Gray18));
    const ColorSpacePtr spot = SeparationSpace("Spot", Space(ColorSpace::DeviceGray), Exponential({1}, {0}));
    EXPECT_EQ(ConvertAll(c.colors, spot, 3, 1, 8, source, Gray18, {1, 0}),
              ConvertAll(c.colors, spot, 3, 1, 8, inverted, Gray18));
    const ColorSpacePtr cmyk = Space(ColorSpace::DeviceCMYK);
    // One pair per component: only the fourth, black, is inverted, so its 255 turns into 0 and the
    // pixel matches one with no ink.
    EXPECT_EQ(ConvertAll(c.colors, cmyk, 1, 1, 8, {0, 0, 0, 255}, SRGB, {0, 1, 0, 1, 0, 1, 1, 0}),
              ConvertAll(c.colors, cmyk, 1, 1, 8, {0, 0, 0, 0}, SRGB));
}

TEST(ColorsImage, Indexed)
{
    Converter c;
    // The explicit length of 12 is needed because the literal starts with zero bytes, at which a
    // plain C string would end. It holds four RGB entries, for indexes 0 to 3.
    const ColorSpacePtr indexed = IndexedSpace(Space(ColorSpace::DeviceRGB), 3, std::string("\x00\x00\x00\x10\x20\x30\x40\x50\x60\xff\xfe\xfd", 12));
    // 2-bit indexes 1, 3, 0, 2.
    EXPECT_EQ(ConvertAll(c.colors, indexed, 4, 1, 2, {0x72}, SRGB),
              (Bytes{0x10, 0x20, 0x30, 0xff, 0xfe, 0xfd, 0, 0, 0, 0x40, 0x50, 0x60}));
    // For indexed images decode yields an index, not a colour level: {3, 0} turns i into 3 - i, so
    // 1, 3, 0, 2 become 2, 0, 3, 1.
    EXPECT_EQ(ConvertAll(c.colors, indexed, 4, 1, 2, {0x72}, SRGB, {3, 0}),
              (Bytes{0x40, 0x50, 0x60, 0, 0, 0, 0xff, 0xfe, 0xfd, 0x10, 0x20, 0x30}));
    // Indexes beyond hival take the last entry.
    const ColorSpacePtr small = IndexedSpace(Space(ColorSpace::DeviceGray), 1, "\x11\x22");
    EXPECT_EQ(ConvertAll(c.colors, small, 3, 1, 8, {0, 1, 200}, Gray18), (Bytes{0x11, 0x22, 0x22}));
    // Four RGB entries need 12 bytes and the lookup holds 11, so the conversion must raise an
    // error.
    const ColorSpacePtr shortLookup = IndexedSpace(Space(ColorSpace::DeviceRGB), 3, std::string(11, '\x01'));
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { ConvertAll(c.colors, shortLookup, 4, 1, 2, {0x72}, SRGB); },
                            "Folian::ERR_PDF_STRUCTURE", kImage, 0, &raised));
    EXPECT_EQ(raised.back().Data1, u"4");
}

TEST(ColorsImage, SeparationAndDeviceN)
{
    Converter c;
    const ColorSpacePtr gray = Space(ColorSpace::DeviceGray);
    const ColorSpacePtr none = SeparationSpace("None", gray, {});
    // None leaves no mark whatever the tint: white in RGB, zero ink in CMYK.
    EXPECT_EQ(ConvertAll(c.colors, none, 2, 1, 8, {0, 255}, SRGB), Bytes(6, 255));
    EXPECT_EQ(ConvertAll(c.colors, none, 2, 1, 8, {0, 255}, CMYKCoated), Bytes(8, 0));
    const ColorSpacePtr all = SeparationSpace("All", gray, {});
    // All applies the tint to every ink, so a full tint gives 255 in all four components.
    EXPECT_EQ(ConvertAll(c.colors, all, 2, 1, 8, {0, 255}, CMYKCoated), (Bytes{0, 0, 0, 0, 255, 255, 255, 255}));
    // A 1-bit image keeps its tint transform's in-between results.
    const ColorSpacePtr spot = SeparationSpace("Spot", gray, Exponential({1}, {0.5}));
    // 0x40 starts with bits 0 and 1. Tint 0 gives gray 1.0, stored as 255, and tint 1 gives 0.5,
    // stored as 128, a level that would be lost if results were held at the source's 1-bit depth.
    EXPECT_EQ(ConvertAll(c.colors, spot, 2, 1, 1, {0x40}, Gray18), (Bytes{255, 128}));
    // The tint function takes two inputs but a separation supplies one, so the mismatch must be
    // reported as a structure error.
    const ColorSpacePtr wrong = SeparationSpace("Spot", gray, Calculator(2, 1, "{ add }"));
    EXPECT_TRUE(RaisesFrame([&] { ConvertAll(c.colors, wrong, 2, 1, 8, {0, 255}, Gray18); },
                            "Folian::ERR_PDF_STRUCTURE", kImage, 0));
    const ColorSpacePtr cmyk = Space(ColorSpace::DeviceCMYK);
    const ColorSpacePtr process = DeviceNSpace({"Black", "Cyan"}, cmyk, {});
    // Process names are matched to their inks by name, not position, and need no tint transform
    // here: Black 10 lands in the fourth component and Cyan 20 in the first.
    EXPECT_EQ(ConvertAll(c.colors, process, 1, 1, 8, {10, 20}, CMYKCoated), (Bytes{20, 0, 0, 10}));
    const ColorSpacePtr spots = DeviceNSpace({"Cyan", "Spot"}, cmyk, Calculator(2, 4, "{ 1 0 }"));
    // The spot name brings in the tint transform. The two inputs stay on the stack beneath the
    // pushed 1 and 0, giving 10, 20, 255, 0.
    EXPECT_EQ(ConvertAll(c.colors, spots, 1, 1, 8, {10, 20}, CMYKCoated), (Bytes{10, 20, 255, 0}));
    // More rows than one band, in 16 bits.
    Bytes tall(300);
    for (std::size_t i = 0; i < tall.size(); ++i)
        tall[i] = static_cast<std::uint8_t>(i);
    const Bytes out = ConvertAll(c.colors, SeparationSpace("Spot", gray, Exponential({0}, {1})), 1, 300, 8, tall,
                                 Gray18, {}, nullptr, 16);
    // Widening v from 8 to 16 bits gives v * 257, whose upper byte is v again. Source values wrap
    // after 255, so row 256 holds 0.
    for (std::size_t i = 0; i < tall.size(); ++i)
        ASSERT_EQ(out[2 * i], tall[i]) << i;
}

TEST(ColorsImage, IccFallbacks)
{
    Converter c;
    // The profile bytes are unusable and no alternate is given. Three components are then treated
    // as RGB, so the bytes pass through unchanged.
    EXPECT_EQ(ConvertAll(c.colors, IccSpace(3, "junk"), 1, 1, 8, {1, 2, 3}, SRGB), (Bytes{1, 2, 3}));
    EXPECT_EQ(ConvertAll(c.colors, IccSpace(1, "junk", {}, Space(ColorSpace::DeviceGray)), 1, 1, 8, {7}, Gray18),
              (Bytes{7}));
    Quelm::Errors raised;
    // With two components and no alternate there is no space to fall back to, so the call must
    // raise an error.
    EXPECT_TRUE(RaisesFrame([&] { ConvertAll(c.colors, IccSpace(2, "junk"), 1, 1, 8, {1, 2}, SRGB); },
                            "Folian::ERR_WRONG_PARAM", kImage, 0, &raised));
    EXPECT_EQ(raised.back().Data1, u"2");
}

// The bounds: truncated sources read zeros, strides of 0 over several rows
// and short targets are refused before anything is written.
TEST(ColorsImage, Bounds)
{
    Converter c;
    const ColorSpacePtr rgb = Space(ColorSpace::DeviceRGB);
    const Bytes* shortSource = new Bytes(Random(10, 3));
    Bytes target(4 * 3 * 3, 0xEE);
    LookupTable table;
    // 4 x 3 pixels of 8-bit RGB need 36 bytes; 10 are there.
    c.colors.ConvertImage(4, 3, 0, 4, 0, 3, rgb, 0, {}, 8, 12, shortSource->data(), shortSource->size(), Gray18,
                          false, 8, 4, target.data(), target.size(), {}, {}, table);
    // Byte 11 is the last gray pixel of the third row. Its source starts at offset 2 * 12 + 3 * 3
    // = 33, past the 10 bytes supplied, so it must equal a pixel of zeros.
    EXPECT_EQ(target[11], PerPixel(c.colors, rgb, 1, 8, {0, 0, 0}, Gray18)[0]);
    delete shortSource;

    const Bytes source(64, 9);
    // Four RGB pixels take 12 bytes a row and three rows take 36, so a stride of 11 or a target of
    // 35 is one byte short. The last case shows that a negative target stride needs the same room.
    const struct {
        std::int32_t sourceStride, targetStride;
        std::size_t targetSize;
        const char* code;
    } cases[] = {
        {0, 12, 36, "Folian::ERR_WRONG_PARAM"},
        {12, 0, 36, "Folian::ERR_WRONG_PARAM"},
        {11, 12, 36, "Folian::ERR_WRONG_PARAM"},
        {12, 12, 35, "Folian::ERR_SMALL_BUFFER"},
        {12, -12, 35, "Folian::ERR_SMALL_BUFFER"},
    };
    for (const auto& k : cases) {
        Bytes out(64, 0xEE);
        EXPECT_TRUE(RaisesFrame(
            [&] {
                c.colors.ConvertImage(4, 3, 0, 4, 0, 3, rgb, 0, {}, 8, k.sourceStride, source.data(), source.size(),
                                      SRGB, false, 8, k.targetStride, out.data(), k.targetSize, {}, {}, table);
            },
            k.code, kImage, 0));
        // The whole buffer is compared, including the bytes past the declared target size, to
        // prove that the refusal came before any write.
        EXPECT_EQ(out, Bytes(64, 0xEE));
    }
    Bytes out(64);
    EXPECT_TRUE(RaisesFrame(
        [&] {
            // Columns 2 to 4 are asked of an image whose last column is 3, so the window runs over
            // the right edge.
            c.colors.ConvertImage(4, 3, 2, 3, 0, 3, rgb, 0, {}, 8, 12, source.data(), 64, SRGB, false, 8, 9,
                                  out.data(), 64, {}, {}, table);
        },
        "Folian::ERR_WRONG_PARAM", kImage, 0));
    EXPECT_TRUE(RaisesFrame(
        [&] {
            // Three components need three decode pairs, and only one is given.
            c.colors.ConvertImage(4, 3, 0, 4, 0, 3, rgb, 0, {0, 1}, 8, 12, source.data(), 64, SRGB, false, 8, 12,
                                  out.data(), 64, {}, {}, table);
        },
        "Folian::ERR_WRONG_PARAM", kImage, 0));
}

// Rows with runs of equal pixels (at the start, the end, a whole row, runs
// of one) give exactly the bytes of each pixel converted on its own.
TEST(ColorsImage, RunsOfEqualPixelsAsEachPixel)
{
    Converter c;
    ColorSpacePtr lab = Space(ColorSpace::Lab);
    lab->WhitePoint[0] = 0.9505;
    lab->WhitePoint[2] = 1.089;
    const struct {
        ColorSpacePtr space;
        std::uint8_t bits;
        std::int32_t kind;
        std::vector<double> decode;
    } cases[] = {
        {Space(ColorSpace::DeviceRGB), 8, Gray18, {}},
        {Space(ColorSpace::DeviceRGB), 16, CMYKCoated, {1, 0, 0, 1, 0.5, 1}},
        {Space(ColorSpace::DeviceCMYK), 8, SRGB, {}},
        {lab, 8, AdobeRGB, {}},
        {Space(ColorSpace::DeviceGray), 16, SRGB, {}},
    };
    const std::uint32_t width = 12, height = 3;
    // Pixel kinds per row: runs of 3, 1, 1, 2, 5; all equal; alternating.
    const int pattern[height][width] = {{0, 0, 0, 1, 2, 3, 3, 4, 4, 4, 4, 4},
                                        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
                                        {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}};
    for (const auto& k : cases) {
        const std::uint8_t n = c.colors.GetCompNum(k.space), m = Colors::GetCompNum(k.kind);
        // The cases all give whole bytes per pixel, so pixels can be joined end to end below with
        // no row padding.
        const std::size_t pixelBytes = n * k.bits / 8;
        // Six random pixel values, one for each number from 0 to 5 used in the pattern.
        const Bytes kinds = Random(6 * pixelBytes, k.bits + n);
        Bytes source;
        for (const auto& row : pattern)
            for (int p : row)
                source.insert(source.end(), kinds.begin() + p * pixelBytes, kinds.begin() + (p + 1) * pixelBytes);
        // Shared by the single-pixel calls of one case only, which agree in space, depth, kind and
        // decode.
        LookupTable table;
        const Bytes image = ConvertAll(c.colors, k.space, width, height, k.bits, source, k.kind, k.decode);
        // Each pixel kind once, as the only pixel of its row.
        std::vector<Bytes> alone;
        for (std::size_t p = 0; p < 6; ++p) {
            alone.emplace_back(m);
            c.colors.ConvertImage(1, 1, 0, 1, 0, 1, k.space, 0, k.decode, k.bits,
                                  static_cast<std::int32_t>(pixelBytes), kinds.data() + p * pixelBytes, pixelBytes,
                                  k.kind, false, 8, m, alone.back().data(), m, {}, {}, table);
        }
        // Compares exact bytes without tolerance: a pixel inside a run must not differ at all from
        // the same pixel converted alone.
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                ASSERT_EQ(Bytes(image.begin() + (y * width + x) * m, image.begin() + (y * width + x + 1) * m),
                          alone[pattern[y][x]])
                    << "family " << k.space->family << " pixel " << x << " row " << y;
    }
}

// 8-bit RGB into 8-bit gray over thousands of pixels takes the table
// levels: the bytes are those of the transform, which the same pixels take
// a row at a time. Whole rows, a window of columns and rows, and data that
// ends inside a row.
TEST(ColorsImage, RgbIntoGrayAsInSmallPieces)
{
    Converter c;
    const ColorSpacePtr rgb = Space(ColorSpace::DeviceRGB);
    const std::uint32_t width = 173, height = 31, stride = 3 * width;
    const Bytes whole = Random(std::size_t(stride) * height, 63);
    Bytes cut = whole;
    // Keeps 20 full rows and 100 bytes of the next: 33 whole pixels and the first byte of another.
    // Everything after that is missing from the source.
    cut.resize(std::size_t(stride) * 20 + 100);
    const struct {
        std::uint32_t column, columns, row, rows;
        const Bytes* source;
        int threads;
    } cases[] = {
        {0, width, 0, height, &whole, 1},
        {0, width, 0, height, &whole, 3},
        {5, 150, 3, 25, &whole, 1},
        {0, width, 0, height, &cut, 1},
    };
    for (const std::int32_t kind : {Gray18, Gray22})
        for (const auto& k : cases) {
            // The setting stays on the Colors object, so each case sets it again, and the
            // row-by-row calls below run under it as well.
            c.colors.SetThreadCount(k.threads);
            LookupTable table;
            Bytes image(std::size_t(k.columns) * k.rows, 0xEE);
            c.colors.ConvertImage(width, height, k.column, k.columns, k.row, k.rows, rgb, 0, {}, 8,
                                  std::int32_t(stride), k.source->data(), k.source->size(), kind, false, 8,
                                  std::int32_t(k.columns), image.data(), image.size(), {}, {}, table);
            // One row at a time is below the tables' threshold.
            Bytes pieces(image.size(), 0xEE);
            // The source pointer, its size and the image height stay those of the whole image;
            // only the row window moves, while the target advances by one packed row of k.columns
            // bytes.
            for (std::uint32_t y = 0; y < k.rows; ++y)
                c.colors.ConvertImage(width, height, k.column, k.columns, k.row + y, 1, rgb, 0, {}, 8,
                                      std::int32_t(stride), k.source->data(), k.source->size(), kind, false, 8,
                                      std::int32_t(k.columns), pieces.data() + std::size_t(y) * k.columns,
                                      k.columns, {}, {}, table);
            ASSERT_EQ(image, pieces) << kind << " " << k.column << " " << k.row << " " << k.threads;
        }
}

// The row loops give the same result on one thread and on several.
TEST(ColorsImage, ThreadsAgree)
{
    Converter c;
    const ColorSpacePtr rgb = Space(ColorSpace::DeviceRGB);
    const Bytes source = Random(3 * 64 * 50, 11);
    // The count is set before each of the two conversions, since it holds until changed. The
    // single-threaded result is the reference, and the match must be exact.
    c.colors.SetThreadCount(1);
    const Bytes one = ConvertAll(c.colors, rgb, 64, 50, 8, source, CMYKCoated);
    c.colors.SetThreadCount(4);
    EXPECT_EQ(ConvertAll(c.colors, rgb, 64, 50, 8, source, CMYKCoated), one);
}

} // namespace
} // namespace Zorvane::Folian::DAL
