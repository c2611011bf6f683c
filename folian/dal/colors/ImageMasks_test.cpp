/*
 * Checks the three mask functions on images small enough to work out by hand, comparing whole
 * output buffers. Output buffers start as 0xEE, and failures are checked through RaisesFrame by
 * error code and function name. Some cases also look at the values attached to the error.
 */
#include "folian/dal/colors/ImageMasks.h"

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using Folian::Testing::RaisesFrame;
using Bytes = std::vector<std::uint8_t>;

// Copies of the names in ImageMasks.cpp, which sit in an unnamed namespace there and cannot be
// shared.
constexpr const char* kColorKey = "Zorvane::Folian::DAL::Helpers::GenerateColorKeyMask";
constexpr const char* kDeblend = "Zorvane::Folian::DAL::Helpers::DecodeAndDeblend";
constexpr const char* kResample = "Zorvane::Folian::DAL::Helpers::ResampleAndDecodeImage";

// Runs the colour key into a tightly packed mask. A negative sourceStride stands for the tight
// one, rounded up to whole bytes: 3 one-bit samples take (3 + 7) / 8 = 1. The filler 0xEE is
// neither 0 nor 255, so an unwritten pixel shows.
Bytes Key(std::uint32_t width, std::uint32_t height, std::uint32_t regionWidth, std::uint32_t regionHeight,
          std::uint8_t components, std::uint8_t bits, const Bytes& source, std::vector<std::uint16_t> key,
          std::int32_t sourceStride = -1)
{
    if (sourceStride < 0)
        sourceStride = static_cast<std::int32_t>((width * components * bits + 7) / 8);
    Bytes mask(regionWidth * regionHeight, 0xEE);
    GenerateColorKeyMask(width, height, regionWidth, regionHeight, components, bits, sourceStride, source.data(),
                         source.size(), key, static_cast<std::int32_t>(regionWidth), mask.data(), mask.size());
    return mask;
}

TEST(ImageMasks, ColorKey)
{
    // Only the first component decides: 10 lies in 0 to 50, 200 does not.
    EXPECT_EQ(Key(2, 1, 2, 1, 3, 8, {10, 20, 30, 200, 20, 30}, {0, 50, 0, 255, 0, 255}), (Bytes{0, 255}));
    // 0xA0 begins with the bits 1, 0, 1, and the key takes the ones.
    EXPECT_EQ(Key(3, 1, 3, 1, 1, 1, {0xA0}, {1, 1}), (Bytes{0, 255, 0}));
    // The samples are 256 and 255, so swapped bytes would fail here.
    EXPECT_EQ(Key(2, 1, 2, 1, 1, 16, {0x01, 0x00, 0x00, 0xFF}, {256, 256}), (Bytes{0, 255}));
    // A crop reads only its own pixels.
    Bytes image(16, 0);
    // Row 1, column 1 of the 4-wide image, which is the last pixel of the 2 by 2 crop.
    image[5] = 9;
    EXPECT_EQ(Key(4, 4, 2, 2, 1, 8, image, {0, 0}), (Bytes{0, 0, 0, 255}));
    // Rows beyond a truncated source read as zeros.
    EXPECT_EQ(Key(2, 2, 2, 2, 1, 8, {5, 5}, {5, 5}), (Bytes{0, 0, 255, 255}));

    Bytes out(16, 0xEE);
    const Bytes source(16, 1);
    // In order: three keys for one component, a key above 255, a zero source stride for four rows,
    // a source stride below the row's 4 bytes, a zero destination stride, and 15 bytes where 3 * 4
    // + 4 = 16 are needed.
    const struct {
        std::vector<std::uint16_t> key;
        std::int32_t sourceStride, destinationStride;
        std::size_t size;
        const char* code;
    } cases[] = {
        {{0, 1, 0}, 4, 4, 16, "Folian::ERR_WRONG_PARAM"},
        {{0, 256}, 4, 4, 16, "Folian::ERR_WRONG_PARAM"},
        {{0, 1}, 0, 4, 16, "Folian::ERR_WRONG_PARAM"},
        {{0, 1}, 3, 4, 16, "Folian::ERR_WRONG_PARAM"},
        {{0, 1}, 4, 0, 16, "Folian::ERR_WRONG_PARAM"},
        {{0, 1}, 4, -4, 15, "Folian::ERR_SMALL_BUFFER"},
    };
    for (const auto& k : cases) {
        EXPECT_TRUE(RaisesFrame(
            [&] {
                GenerateColorKeyMask(4, 4, 4, 4, 1, 8, k.sourceStride, source.data(), source.size(), k.key,
                                     k.destinationStride, out.data(), k.size);
            },
            k.code, kColorKey, 0));
        // A refused call must leave the output as it was.
        EXPECT_EQ(out, Bytes(16, 0xEE));
    }
}

TEST(ImageMasks, Deblend)
{
    // 2-bit gray 2, 3, 2, 3 under a 1-bit mask 1, 1, 0, 0 with Decode
    // [0 0.5] against a white matte.
    const Bytes image = {0xBB};
    const Bytes mask = {0xC0};
    Bytes out(1, 0xEE);
    // Alpha is 0.5, 0.5, 0, 0 and low is 0.5 for the first two. Gray 2/3 becomes (2/3 - 0.5) / 0.5
    // = 1/3, level 1; gray 1 stays 1, level 3; the others become 0. Packed, 01 11 00 00 is 0x70.
    DecodeAndDeblend(4, 1, 1, {}, {1}, 2, image.data(), image.size(), 4, 1, {0, 0.5}, 1, mask.data(), mask.size(),
                     out.data(), out.size());
    EXPECT_EQ(out, (Bytes{0x70}));
    // 4-bit samples: the first pixel of a byte in its high bits.
    const Bytes four = {0xF0};
    const Bytes opaque = {0xFF};
    // With full alpha and a matte of 0 the samples pass unchanged.
    DecodeAndDeblend(2, 1, 1, {}, {0}, 4, four.data(), 1, 2, 1, {}, 8, opaque.data(), 1, out.data(), 1);
    EXPECT_EQ(out, (Bytes{0xF0}));
    // An inverted Decode clamps as its ordered pair.
    const Bytes dark = {0x00};
    // The zero byte serves as image and mask, and both decode to 1.
    DecodeAndDeblend(1, 1, 1, {1, 0}, {0}, 8, dark.data(), 1, 1, 1, {1, 0}, 8, dark.data(), 1, out.data(), 1);
    EXPECT_EQ(out, (Bytes{255}));
    // A truncated image and mask read as zeros.
    Bytes two(2, 0xEE);
    // Row 1 has alpha 0 and so gives 0.
    DecodeAndDeblend(1, 2, 1, {}, {0}, 8, opaque.data(), 1, 1, 2, {}, 8, opaque.data(), 1, two.data(), 2);
    EXPECT_EQ(two, (Bytes{255, 0}));

    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame(
        [&] {
            // The mask is 3 wide against the image's 4; the error carries both, the mask's first.
            DecodeAndDeblend(4, 1, 1, {}, {1}, 2, image.data(), 1, 3, 1, {}, 1, mask.data(), 1, out.data(), 1);
        },
        "Folian::ERR_WRONG_PARAM", kDeblend, 0, &raised));
    EXPECT_EQ(raised.back().Data1, u"3");
    EXPECT_EQ(raised.back().Data2, u"4");
    EXPECT_TRUE(RaisesFrame(
        [&] {
            DecodeAndDeblend(4, 1, 1, {}, {1.5}, 2, image.data(), 1, 4, 1, {}, 1, mask.data(), 1, out.data(), 1);
        },
        "Folian::ERR_WRONG_PARAM", kDeblend, 0));
    EXPECT_TRUE(RaisesFrame(
        [&] {
            // Two rows of one byte each do not fit in one byte.
            DecodeAndDeblend(4, 2, 1, {}, {1}, 2, image.data(), 1, 4, 2, {}, 1, mask.data(), 1, out.data(), 1);
        },
        "Folian::ERR_SMALL_BUFFER", kDeblend, 0));
}

TEST(ImageMasks, Resample)
{
    const Bytes bits = {0xA0};
    Bytes out(3, 0xEE);
    // Bits 1, 0, 1 spread to the full byte range.
    ResampleAndDecodeImage(3, 1, 3, 1, {0, 1}, 1, 1, bits.data(), 1, 3, out.data(), 3);
    EXPECT_EQ(out, (Bytes{255, 0, 255}));
    // The reversed pair swaps black and white.
    ResampleAndDecodeImage(3, 1, 3, 1, {1, 0}, 1, 1, bits.data(), 1, 3, out.data(), 3);
    EXPECT_EQ(out, (Bytes{0, 255, 0}));
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { ResampleAndDecodeImage(3, 1, 3, 1, {0, 1, 0}, 1, 1, bits.data(), 1, 3, out.data(), 3); },
                            "Folian::ERR_WRONG_PARAM", kResample, 0, &raised));
    EXPECT_EQ(raised.back().Data1, u"3");
    // Two rows of 3 need 6 bytes, and 3 / 3 gives only one row.
    EXPECT_TRUE(RaisesFrame([&] { ResampleAndDecodeImage(3, 2, 3, 2, {}, 8, 3, bits.data(), 1, 3, out.data(), 3); },
                            "Folian::ERR_SMALL_BUFFER", kResample, 0));
    // The region may not be wider than the source: 4 against 3.
    EXPECT_TRUE(RaisesFrame([&] { ResampleAndDecodeImage(3, 1, 4, 1, {}, 8, 3, bits.data(), 1, 3, out.data(), 3); },
                            "Folian::ERR_WRONG_PARAM", kResample, 0));
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
