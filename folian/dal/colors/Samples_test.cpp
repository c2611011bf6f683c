#include "folian/dal/colors/Samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using Folian::Testing::RaisesFrame;
using Bytes = std::vector<std::uint8_t>;

// Converts one row, with the region covering it whole. An empty decode maps the samples to 0..1,
// and an empty range sets no further limits. The result holds one double per component, pixel
// after pixel.
std::vector<double> ToDouble(std::uint32_t width, std::uint8_t components, std::uint8_t bits, const Bytes& source,
                             std::vector<double> decode = {}, std::vector<double> range = {})
{
    std::vector<double> out(width * components);
    SamplesIntToDouble(width, 1, 0, width, 0, 1, components, decode, range, bits,
                       static_cast<std::int32_t>(GetRowSize(width, components, bits)), source.data(), source.size(),
                       out.data(), out.size());
    return out;
}

// The column count follows from the number of values, so that number should be a multiple of
// `components`: the integer division drops a remainder.
Bytes ToInt(std::vector<double> values, std::uint8_t components, std::uint8_t bits, std::vector<double> range = {})
{
    const std::uint32_t columns = static_cast<std::uint32_t>(values.size() / components);
    // Padding bits are compared too. Three 4-bit samples fill one and a half bytes, and the unused
    // low half of the second byte must come out as 0, not as the E of the fill.
    Bytes out(GetRowSize(columns, components, bits), 0xEE);
    SamplesDoubleToInt(columns, 1, components, range, values.data(), values.size(), bits,
                       static_cast<std::int32_t>(out.size()), out.data(), out.size());
    return out;
}

// Changes the sample size of one row. By default values are scaled to the new size, so a 2-bit 3
// becomes 255 in 8 bits; with `exactly` the number itself is kept and stays 3.
Bytes Repack(std::uint32_t width, std::uint8_t components, std::uint8_t in, const Bytes& source, std::uint8_t out,
             std::vector<double> decode = {}, bool exactly = false)
{
    Bytes result(GetRowSize(width, components, out), 0xEE);
    const auto stride = static_cast<std::int32_t>(GetRowSize(width, components, in));
    const auto outStride = static_cast<std::int32_t>(result.size());
    if (exactly)
        SamplesIntExactlyToInt8(width, 1, 0, width, 0, 1, components, decode, in, stride, source.data(),
                                source.size(), out, outStride, result.data(), result.size());
    else
        SamplesIntToInt(width, 1, 0, width, 0, 1, components, decode, in, stride, source.data(), source.size(), out,
                        outStride, result.data(), result.size());
    return result;
}

TEST(Samples, ClipAndRowSize)
{
    EXPECT_EQ(Clip(1.5, 0, 1), 1);
    EXPECT_EQ(Clip(-0.2, 0, 1), 0);
    // NaN passes through Clip unchanged, so a conversion to integers needs an answer of its own
    // for it; the DoubleToInt test expects 0.
    EXPECT_TRUE(std::isnan(Clip(std::nan(""), 0, 1)));
    EXPECT_TRUE(RaisesFrame([] { Clip(0.3, 1, 0); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::DAL::Helpers::Clip", 0));
    // Five columns of three 1-bit components make 15 bits, rounded up to 2 bytes.
    EXPECT_EQ(GetRowSize(5, 3, 1), 2u);
    EXPECT_EQ(GetRowSize(3, 1, 16), 6u);
    // The largest arguments give a size far beyond 32 bits, so the product has to be formed in 64
    // bits.
    EXPECT_EQ(GetRowSize(4294967295u, 255, 16), 4294967295ull * 255 * 2);
}

TEST(Samples, IntToDouble)
{
    // The high half of the byte is the first sample: 15 / 15 is 1, then 0 / 15 is 0.
    EXPECT_EQ(ToDouble(2, 1, 4, {0xF0}), (std::vector<double>{1, 0}));
    EXPECT_EQ(ToDouble(2, 1, 4, {0xF0}, {1, 0}), (std::vector<double>{0, 1}));
    // The sample decodes to 0 and is then raised to the lower end of the range, 0.25.
    EXPECT_EQ(ToDouble(1, 1, 4, {0x00}, {}, {0.25, 0.75}), (std::vector<double>{0.25}));
    EXPECT_EQ(ToDouble(8, 1, 1, {0x80}), (std::vector<double>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ToDouble(1, 2, 16, {0xFF, 0xFF, 0x00, 0x00}), (std::vector<double>{1, 0}));
    // Decode holds one pair per component. In the first pixel 51 / 255 is 0.2, which 0..5 turns
    // into 1; in the second 102 / 255 is 0.4, which the reversed pair 1..0 turns into 0.6.
    EXPECT_EQ(ToDouble(2, 3, 8, {0, 51, 255, 255, 0, 102}, {0, 1, 0, 5, 1, 0}),
              (std::vector<double>{0, 1, 0, 1, 0, 0.6}));
    // A region: columns 1..2 of rows 1..2 of a 3 x 3 gray image.
    const Bytes image = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<double> out(4);
    SamplesIntToDouble(3, 3, 1, 2, 1, 2, 1, {}, {}, 8, 3, image.data(), image.size(), out.data(), out.size());
    EXPECT_EQ(out, (std::vector<double>{4 / 255.0, 5 / 255.0, 7 / 255.0, 8 / 255.0}));
    // A reversed range is reported by Clip itself, so the expected function name is Clip and not
    // the conversion that was called.
    EXPECT_TRUE(RaisesFrame(
        [] {
            const Bytes b = {0};
            double d;
            SamplesIntToDouble(1, 1, 0, 1, 0, 1, 1, {}, {1, 0}, 8, 1, b.data(), 1, &d, 1);
        },
        "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::DAL::Helpers::Clip", 0));
}

TEST(Samples, DoubleToInt)
{
    // Values outside 0..1 are clipped first. 0.5 * 255 is 127.5 and rounds up to 128.
    EXPECT_EQ(ToInt({-0.3, 1.7, 0.5, std::nan("")}, 1, 8), (Bytes{0, 255, 128, 0}));
    EXPECT_EQ(ToInt({1, 1, 0, 0, 0, 0, 0, 0}, 1, 1), (Bytes{0xC0}));
    EXPECT_EQ(ToInt({1, 0, 0, 0}, 1, 2), (Bytes{0xC0}));
    EXPECT_EQ(ToInt({1, 0, 1}, 1, 4), (Bytes{0xF0, 0xF0}));
    // The range maps 0..100 to 0..255: 150 is clipped to 100, and 25 gives 63.75, so 64. The
    // midpoint 50 is expected as 127, although 0.5 without a range gives 128; a change in the
    // order of the arithmetic can move such a tie.
    EXPECT_EQ(ToInt({100, 150, 50, 25}, 1, 8, {0, 100}), (Bytes{255, 255, 127, 64}));
    // 0.5 * 65535 rounds to 32768, stored with its high byte first.
    EXPECT_EQ(ToInt({0.5}, 1, 16), (Bytes{0x80, 0x00}));
    EXPECT_EQ(ToInt({3}, 1, 8, {2, 2}), (Bytes{0})); // an empty range
}

TEST(Samples, IntToInt)
{
    EXPECT_EQ(Repack(2, 1, 1, {0x40}, 8), (Bytes{0, 255}));
    // 0x8080 is 128 * 257, and 65535 is 255 * 257, so going from 16 to 8 bits divides by 257. The
    // other way, 200 becomes 0xC8C8.
    EXPECT_EQ(Repack(1, 1, 16, {0x80, 0x80}, 8), (Bytes{128}));
    EXPECT_EQ(Repack(1, 1, 16, {0xFF, 0xFF}, 8), (Bytes{255}));
    EXPECT_EQ(Repack(2, 1, 8, {200, 8}, 16), (Bytes{0xC8, 0xC8, 0x08, 0x08}));
    // The 4-bit sample 9 scales by 255 / 15 = 17 to 153. Back in 4 bits, 8 would be 0.47 and falls
    // to 0.
    EXPECT_EQ(Repack(1, 1, 4, {0x90}, 8), (Bytes{153}));
    EXPECT_EQ(Repack(1, 1, 8, {8}, 4), (Bytes{0x00}));
    EXPECT_EQ(Repack(2, 1, 8, {255, 0}, 8, {1, 0}), (Bytes{0, 255}));
    // The decode inverts 255 and 0 to the bits 0 and 1, packed from the high end: 01000000 is
    // 0x40.
    EXPECT_EQ(Repack(2, 1, 8, {255, 0}, 1, {1, 0}), (Bytes{0x40}));
    EXPECT_EQ(Repack(3, 1, 2, {0xD8}, 2), (Bytes{0xD8}));
    // 0xD8 is 11 01 10 00 in binary, the samples 3, 1, 2 and 0.
    EXPECT_EQ(Repack(4, 1, 2, {0xD8}, 8, {}, true), (Bytes{3, 1, 2, 0}));
    EXPECT_EQ(Repack(2, 1, 1, {0x40}, 8, {}, true), (Bytes{0, 1}));
    // A region that starts inside a byte.
    const Bytes image = {0x1B};
    Bytes out(1);
    // 0x1B holds the 2-bit samples 0, 1, 2, 3. Columns 1 and 2 are the values 1 and 2, which must
    // move to the top of the output byte: 01 10 00 00 is 0x60.
    SamplesIntToInt(4, 1, 1, 2, 0, 1, 1, {}, 2, 1, image.data(), 1, 2, 1, out.data(), 1);
    EXPECT_EQ(out, (Bytes{0x60}));
}

TEST(Samples, IndexToInt)
{
    const Bytes palette = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes indexes = {2, 0, 1, 7};
    Bytes out(12, 0xEE);
    SamplesIndexToInt(4, 1, 0, 4, 0, 1, 8, 4, indexes.data(), indexes.size(), palette.data(), palette.size(), 8, 3,
                      12, out.data(), out.size());
    // The index 7 lies beyond the three entries and takes the last.
    EXPECT_EQ(out, (Bytes{6, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    const Bytes wide = {0x12, 0x34, 0x56, 0x78};
    const Bytes bits = {0x40};
    Bytes out16(4);
    // The 1-bit indexes are 0 and 1. With 16-bit components an entry takes two palette bytes,
    // copied in their order.
    SamplesIndexToInt(2, 1, 0, 2, 0, 1, 1, 1, bits.data(), 1, wide.data(), wide.size(), 16, 1, 4, out16.data(), 4);
    EXPECT_EQ(out16, (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_TRUE(RaisesFrame(
        [&] {
            // Two palette bytes do not make one entry of three components, so there is no last
            // entry to fall back on and the call raises.
            SamplesIndexToInt(1, 1, 0, 1, 0, 1, 8, 1, indexes.data(), 1, palette.data(), 2, 8, 3, 3, out.data(), 3);
        },
        "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::DAL::Helpers::SamplesIndexToInt", 0));
}

// A source shorter than its image reads as zeros past its end; nothing past
// it is touched (the sanitizer build sees any read).
TEST(Samples, TruncatedSources)
{
    const Bytes* heap = new Bytes{200, 100, 50};
    std::vector<double> doubles(6, -1);
    // The size passed is one less than the buffer's, so the third sample must read as 0 and not as
    // 50 / 255.
    SamplesIntToDouble(3, 2, 0, 3, 0, 2, 1, {}, {}, 8, 3, heap->data(), heap->size() - 1, doubles.data(), 6);
    EXPECT_EQ(doubles, (std::vector<double>{200 / 255.0, 100 / 255.0, 0, 0, 0, 0}));
    Bytes out(6, 0xEE);
    SamplesIntToInt(3, 2, 0, 3, 0, 2, 1, {}, 8, 3, heap->data(), 2, 8, 3, out.data(), 6);
    EXPECT_EQ(out, (Bytes{200, 100, 0, 0, 0, 0}));
    // With no source bytes at all, the zeros still go through the decode, and the inverted pair
    // turns them into 255.
    SamplesIntToInt(3, 2, 0, 3, 0, 2, 1, {1, 0}, 8, 3, heap->data(), 0, 8, 3, out.data(), 6);
    EXPECT_EQ(out, (Bytes{255, 255, 255, 255, 255, 255}));
    const Bytes palette = {9, 8, 7};
    // The one index present, 200, takes the last entry, 7. The missing ones read as index 0 and
    // take the first, 9.
    SamplesIndexToInt(3, 2, 0, 3, 0, 2, 8, 3, heap->data(), 1, palette.data(), 3, 8, 1, 3, out.data(), 6);
    EXPECT_EQ(out, (Bytes{7, 9, 9, 9, 9, 9}));
    delete heap;
}

// The buffers are larger than the cases need, so a case fails for the argument it gets wrong. A
// double source that is too short raises, unlike an integer source, which reads as zeros.
TEST(Samples, Checks)
{
    const Bytes source(64, 1);
    Bytes out(64, 0xEE);
    std::vector<double> doubles(64, -1);
    const char* kToDouble = "Zorvane::Folian::DAL::Helpers::SamplesIntToDouble";
    const char* kToInt = "Zorvane::Folian::DAL::Helpers::SamplesIntToInt";
    const char* kDoubleToInt = "Zorvane::Folian::DAL::Helpers::SamplesDoubleToInt";
    // The required capacity is the stride's magnitude for all rows but the last, plus the last
    // row's own bytes. Three rows of 4 bytes at stride 10 or -10 need 2 * 10 + 4 = 24, so 23 is
    // refused.
    const struct {
        std::function<void()> call;
        const char* code;
        const char* function;
    } cases[] = {
        // A region beyond the width.
        {[&] { SamplesIntToDouble(4, 1, 3, 2, 0, 1, 1, {}, {}, 8, 4, source.data(), 64, doubles.data(), 64); },
         "Folian::ERR_WRONG_PARAM", kToDouble},
        {[&] { SamplesIntToInt(4, 1, 3, 2, 0, 1, 1, {}, 8, 4, source.data(), 64, 8, 4, out.data(), 64); },
         "Folian::ERR_WRONG_PARAM", kToInt},
        // Stride 0 over several rows, and strides below the row.
        {[&] { SamplesIntToDouble(4, 2, 0, 4, 0, 2, 1, {}, {}, 8, 0, source.data(), 64, doubles.data(), 64); },
         "Folian::ERR_WRONG_PARAM", kToDouble},
        {[&] { SamplesIntToInt(4, 2, 0, 4, 0, 2, 1, {}, 8, 4, source.data(), 64, 8, 0, out.data(), 64); },
         "Folian::ERR_WRONG_PARAM", kToInt},
        {[&] { SamplesIntToInt(4, 2, 0, 4, 0, 2, 1, {}, 8, -3, source.data(), 64, 8, 4, out.data(), 64); },
         "Folian::ERR_WRONG_PARAM", kToInt},
        {[&] { SamplesDoubleToInt(4, 2, 1, {}, doubles.data(), 64, 8, 0, out.data(), 64); },
         "Folian::ERR_WRONG_PARAM", kDoubleToInt},
        // Capacities count components and the last row's own size.
        {[&] { SamplesIntToDouble(4, 2, 0, 4, 0, 2, 3, {}, {}, 8, 12, source.data(), 64, doubles.data(), 23); },
         "Folian::ERR_SMALL_BUFFER", kToDouble},
        {[&] { SamplesDoubleToInt(4, 3, 1, {}, doubles.data(), 64, 8, 10, out.data(), 23); },
         "Folian::ERR_SMALL_BUFFER", kDoubleToInt},
        {[&] { SamplesDoubleToInt(4, 3, 1, {}, doubles.data(), 11, 8, 4, out.data(), 64); },
         "Folian::ERR_WRONG_PARAM", kDoubleToInt},
        {[&] { SamplesIntToInt(4, 3, 0, 4, 0, 3, 1, {}, 8, 4, source.data(), 64, 8, -10, out.data(), 23); },
         "Folian::ERR_SMALL_BUFFER", kToInt},
        {[&] { SamplesIntToInt(4, 1, 0, 4, 0, 1, 1, {0, 1, 0}, 8, 4, source.data(), 64, 8, 4, out.data(), 64); },
         "Folian::ERR_WRONG_PARAM", kToInt},
        {[&] { SamplesIntToInt(4, 1, 0, 4, 0, 1, 1, {}, 3, 4, source.data(), 64, 8, 4, out.data(), 64); },
         "Folian::ERR_WRONG_PARAM", kToInt},
        {[&] {
             // The unscaled conversion refuses a 4-bit output, which SamplesIntToInt accepts.
             SamplesIntExactlyToInt8(4, 1, 0, 4, 0, 1, 1, {}, 8, 4, source.data(), 64, 4, 4, out.data(), 64);
         },
         "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::DAL::Helpers::SamplesIntExactlyToInt8"},
    };
    // The cases share `out`, so it must still hold the fill after each of them.
    for (const auto& c : cases) {
        EXPECT_TRUE(RaisesFrame(c.call, c.code, c.function, 0));
        EXPECT_EQ(out, Bytes(64, 0xEE)); // nothing written before the checks
    }
    // Exactly the covered bytes suffice.
    SamplesDoubleToInt(4, 3, 1, {}, doubles.data(), 12, 8, 10, out.data(), 24);
    // Four columns, two rows and three components need 24 doubles, one more than the 23 refused
    // above. Both calls pass by not raising.
    SamplesIntToDouble(4, 2, 0, 4, 0, 2, 3, {}, {}, 8, 12, source.data(), 64, doubles.data(), 24);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
