#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/dal/paint/MaskBitmap.h"

// Images built in memory and one way of running the mask call over them,
// for the tests of the mask bitmaps and their error frames.
namespace Zorvane::Folian::DAL::Testing {

using ImagePtr = ADP::SwapablePtr<ADP::Stream_XObject_Image>;

// `family` below 0: no ColorSpace entry.
inline ImagePtr Image(std::uint32_t width, std::uint32_t height, std::uint8_t bits, std::int32_t family,
                      std::string data = {}, std::vector<double> decode = {})
{
    auto* image = new ADP::Stream_XObject_Image();
    image->Width = width;
    image->Height = height;
    image->BitsPerComponent = bits;
    if (family >= 0)
        image->ColorSpace = ADP::SwapablePtr<ADP::ColorSpace>(new ADP::ColorSpace(family));
    image->data = std::move(data);
    image->Decode = std::move(decode);
    return ImagePtr(image);
}

struct Mask {
    std::uint32_t width = 0, rowLength = 0, height = 0;
    std::uint8_t bits = 0;
    std::vector<std::uint8_t> bytes;
};

// Runs the call with a caller's block of its own; the mask must lie in
// the block the call leaves there.
inline Mask Generate(const ImagePtr& image)
{
    std::size_t blockSize = 3;
    auto* block = static_cast<std::uint8_t*>(std::malloc(blockSize));
    const std::uint8_t* first = nullptr;
    Mask m;
    try {
        GenerateMaskBitmap(image, m.width, m.bits, m.rowLength, m.height, block, blockSize, first);
    } catch (...) {
        std::free(block);
        throw;
    }
    EXPECT_EQ(first, block);
    EXPECT_EQ(blockSize, std::size_t(m.width) * m.height);
    m.bytes.assign(first, first + std::size_t(m.rowLength) * m.height);
    std::free(block);
    EXPECT_EQ(m.bits, 8);
    EXPECT_EQ(m.rowLength, m.width);
    return m;
}

} // namespace Zorvane::Folian::DAL::Testing
