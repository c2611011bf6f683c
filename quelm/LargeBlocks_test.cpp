#include "quelm/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace Zorvane::Quelm {
namespace {

constexpr std::uintptr_t H = kHugePageBytes;

struct InsideCase {
    std::uintptr_t begin;
    std::size_t size;
    std::uintptr_t first;
    std::size_t length;
};

TEST(LargeBlocks, HugePagesInsideABlockAreTheWholeAlignedOnes)
{
    const InsideCase cases[] = {
        {0, 0, 0, 0},
        {H, H, H, H},                         // exactly one page
        {H, H - 1, H, 0},                     // one byte short of it
        {H + 1, H, 2 * H, 0},                 // starts past an edge, ends before the next
        {H - 16, 2 * H + 16, H, 2 * H},       // a mapped malloc block: header before the edge
        {H - 16, 2 * H + 15, H, H},           // ... ending one byte short of the second page
        {3 * H + 4096, 70 * H, 4 * H, 69 * H}, // page-aligned, not huge-page-aligned
        {UINTPTR_MAX - H, 2 * H, UINTPTR_MAX - H, 0}, // beyond the address space
    };
    for (const InsideCase& c : cases) {
        const auto [first, length] = HugePagesInside(c.begin, c.size);
        EXPECT_EQ(length, c.length) << c.begin << " + " << c.size;
        if (c.length)
            EXPECT_EQ(first, c.first) << c.begin << " + " << c.size;
        EXPECT_EQ(length % H, 0u);
        if (length) {
            EXPECT_GE(first, c.begin);
            EXPECT_LE(first + length, c.begin + c.size);
        }
    }
}

// The advice keeps what a block holds, written before or after it, small
// blocks and odd sizes included.
TEST(LargeBlocks, AdviceKeepsTheContents)
{
    for (const std::size_t size : {std::size_t(0), std::size_t(4096), kLargeBlockBytes - 1, kLargeBlockBytes,
                                   kLargeBlockBytes + 3 * H + 17}) {
        std::string block;
        block.reserve(size);
        block.resize(size / 2);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 7 + i / 4099);
        AdviseHugePages(block.data(), block.capacity());
        block.resize(size, 'x');
        for (std::size_t i = 0; i < size / 2; ++i)
            if (block[i] != char(i * 7 + i / 4099))
                FAIL() << "byte " << i << " of " << size << " changed";
        for (std::size_t i = size / 2; i < size; ++i)
            if (block[i] != 'x')
                FAIL() << "byte " << i << " of " << size << " not written";
    }
    AdviseHugePages(nullptr, kLargeBlockBytes);
}

} // namespace
} // namespace Zorvane::Quelm
