/*
 * Checks DownSampling on small rasters whose block values can be worked out by hand, then on
 * arguments it must refuse. The value cases cover cut edge blocks, 16-bit and 1-bit packing,
 * indexed input and data shorter than the declared size. Fractions are dropped, not rounded, and
 * the expected values depend on that.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "folian/rendering/images/DownSampling.h"
#include "folian/rendering/testing/RenderFixture.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

TEST(DownSamplingTest, AveragesBlocks)
{
    // 4000 samples by 3 give 1334, the last block of one sample.
    std::vector<std::uint8_t> row(4000 * 2);
    // The first block is cut to two rows and holds one 30 in each, so 60 / 6 = 10. Column 3999 is
    // 200 in both rows.
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = std::uint8_t(i % 4000 == 3999 ? 200 : i % 3 == 0 ? 30 : 0);
    std::vector<std::uint8_t> out(1334, 7);
    DownSampling(row.data(), row.size(), out.data(), 4000, 2, 0, 0, 1, 8, 3, 3, false);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1333], 200);

    // 16-bit 65535 averages to 255, 32768 to 127.
    const std::vector<std::uint8_t> wide = {0xff, 0xff, 0xff, 0xff, 0x80, 0x00, 0x80, 0x00};
    std::vector<std::uint8_t> two(2);
    // 32768 scales to about 127.5, which is cut to 127.
    DownSampling(wide.data(), wide.size(), two.data(), 4, 1, 0, 0, 1, 16, 2, 2, false);
    EXPECT_EQ(two, (std::vector<std::uint8_t>{255, 127}));

    // 1-bit RGB, 3 wide: 9 bits a row, so each row starts on a fresh byte.
    // Row 0: 111 000 111, row 1: 000 111 111.
    const std::vector<std::uint8_t> bits = {0b11100011, 0b10000000, 0b00011111, 0b10000000};
    std::vector<std::uint8_t> rgb(6);
    // Two of the first block's four pixels are set in each channel: 510 / 4 = 127.5, kept as 127.
    // The second block is column 2 alone, set in both rows.
    DownSampling(bits.data(), bits.size(), rgb.data(), 3, 2, 0, 0, 3, 1, 2, 2, false);
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{127, 127, 127, 255, 255, 255}));

    // Indices are not averaged: each block keeps its first one.
    const std::vector<std::uint8_t> indices = {9, 1, 1, 1, 4, 8};
    std::vector<std::uint8_t> kept(2);
    DownSampling(indices.data(), indices.size(), kept.data(), 3, 2, 0, 0, 1, 8, 2, 2, true);
    EXPECT_EQ(kept, (std::vector<std::uint8_t>{9, 1}));

    // Rows past the data read as 0.
    std::vector<std::uint8_t> padded(1);
    // Only the first row is given, yet the sum 9 + 1 is still divided by all four samples.
    DownSampling(indices.data(), 2, padded.data(), 2, 2, 0, 0, 1, 8, 2, 2, false);
    EXPECT_EQ(padded[0], (9 + 1) / 4);
}

TEST(DownSamplingTest, RefusesBadArguments)
{
    std::uint8_t byte = 0;
    struct Case {
        const std::uint8_t* source;
        std::uint8_t* destination;
        std::int64_t width, height;
        int components, bits, fx, fy;
    };
    // Each case spoils one argument of an otherwise valid 1 x 1 call, so no other check can raise
    // in its place.
    for (const Case& c : {Case{nullptr, &byte, 1, 1, 1, 8, 1, 1}, Case{&byte, nullptr, 1, 1, 1, 8, 1, 1},
                          Case{&byte, &byte, -1, 1, 1, 8, 1, 1}, Case{&byte, &byte, 1, -1, 1, 8, 1, 1},
                          Case{&byte, &byte, 1, 1, 0, 8, 1, 1}, Case{&byte, &byte, 1, 1, 1, 0, 1, 1},
                          Case{&byte, &byte, 1, 1, 1, 8, 0, 1}, Case{&byte, &byte, 1, 1, 1, 8, 1, 0}})
        EXPECT_EQ(Testing::RaisedCode([&] {
                      DownSampling(c.source, 1, c.destination, c.width, c.height, 0, 0, c.components, c.bits, c.fx,
                                   c.fy, false);
                  }),
                  "Folian::ERR_WRONG_PARAM");
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
