#include "folian/dal/paint/MaskBitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/adp/testing/PaintFixtures.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/paint/testing/MaskRuns.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL {
namespace {

using ADP::ColorSpace;
using ADP::Stream_XObject_Image;
using Folian::Testing::RaisesFrame;
using Testing::Generate;
using Testing::Image;
using Testing::ImagePtr;
using Testing::Mask;
using MaskBitmapColorSpacePtr = ADP::SwapablePtr<ColorSpace>;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kMaskBitmapMask = "Zorvane::Folian::DAL::GenerateMaskBitmap";

ImagePtr MaskBitmapStencil(std::uint32_t width, std::uint32_t height, std::string data, std::vector<double> decode = {})
{
    ImagePtr mask = Image(width, height, 1, -1, std::move(data), std::move(decode));
    mask->ImageMask = true;
    return mask;
}

// An 8-bit gray image of the size that the mask goes with.
ImagePtr Base(std::uint32_t width = 4, std::uint32_t height = 2)
{
    return Image(width, height, 8, ColorSpace::DeviceGray, std::string(std::size_t(width) * height, '\x80'));
}


TEST(MaskBitmap, StencilMaskThroughItsDecode)
{
    // 0xA5 = 1010 0101, a row of 8 samples.
    const Bytes plain{0, 255, 0, 255, 255, 0, 255, 0};
    const Bytes swapped{255, 0, 255, 0, 0, 255, 0, 255};
    // A 1-bit mask not declared an image mask: sample 1 shows the image.
    const struct {
        bool imageMask;
        std::vector<double> decode;
        Bytes expected;
    } cases[] = {{true, {}, plain},    {true, {0, 1}, plain},  {true, {1, 0}, swapped},
                 {false, {}, swapped}, {false, {0, 1}, swapped}, {false, {1, 0}, plain}};
    for (const auto& k : cases) {
        ImagePtr image = Base(8, 1);
        image->Mask = MaskBitmapStencil(8, 1, "\xA5", k.decode);
        image->Mask->ImageMask = k.imageMask;
        const Mask m = Generate(image);
        EXPECT_EQ(m.width, 8u);
        EXPECT_EQ(m.height, 1u);
        EXPECT_EQ(m.bytes, k.expected) << k.imageMask << " " << k.decode.size();
    }
}

TEST(MaskBitmap, SoftMasks)
{
    // 8 bits without Decode: the samples themselves, copied.
    ImagePtr image = Base();
    image->SMask = Image(4, 2, 8, ColorSpace::DeviceGray, std::string("\x00\x10\x80\xff\x01\x02\x03\x04", 8));
    Mask m = Generate(image);
    EXPECT_EQ(m.bytes, (Bytes{0x00, 0x10, 0x80, 0xff, 1, 2, 3, 4}));

    // 4 bits: widened to a byte per pixel, rows of the width.
    image->SMask = Image(3, 2, 4, ColorSpace::DeviceGray, "\x0F\x50\x21\x30");
    m = Generate(image);
    EXPECT_EQ(m.width, 3u);
    EXPECT_EQ(m.bytes, (Bytes{0, 255, 85, 34, 17, 51}));
    image->SMask->Decode = {1, 0};
    EXPECT_EQ(Generate(image).bytes, (Bytes{255, 0, 170, 221, 238, 204}));

    // 8 bits with a Decode other than [0 1] go through it.
    image->SMask = Image(2, 1, 8, ColorSpace::DeviceGray, std::string("\x00\xff", 2), {1, 0});
    EXPECT_EQ(Generate(image).bytes, (Bytes{255, 0}));
}

TEST(MaskBitmap, StencilWinsOverSoftMaskAndKeepsItsOwnSize)
{
    ImagePtr image = Base();
    image->SMask = Image(4, 2, 8, ColorSpace::DeviceGray, std::string(8, '\x11'));
    image->Mask = MaskBitmapStencil(3, 2, "\x40\x80");
    const Mask m = Generate(image);
    EXPECT_EQ(m.width, 3u);
    EXPECT_EQ(m.height, 2u);
    EXPECT_EQ(m.bytes, (Bytes{255, 0, 255, 0, 255, 255}));
}

TEST(MaskBitmap, ColorKeyRanges)
{
    // RGB 8-bit pixels; masked out where every component is in its range.
    ImagePtr image = Image(3, 1, 8, ColorSpace::DeviceRGB, std::string("\x10\x20\x30\x10\x99\x30\x05\x20\x30", 9));
    image->MaskColorKey = {0x10, 0x10, 0, 0x40, 0, 0xff};
    EXPECT_EQ(Generate(image).bytes, (Bytes{0, 255, 255}));
    // 2-bit gray, two rows of 5 pixels each starting on a byte.
    image = Image(5, 2, 2, ColorSpace::DeviceGray, std::string("\x1B\x40\xE4\x00", 4));
    image->MaskColorKey = {1, 2};
    EXPECT_EQ(Generate(image).bytes, (Bytes{255, 0, 0, 255, 0, 255, 0, 0, 255, 255}));
}

TEST(MaskBitmap, ShortDataReadsAsZeroSamples)
{
    ImagePtr image = Base(16, 3);
    image->Mask = MaskBitmapStencil(16, 3, "\xFF");
    Bytes expected(48, 255);
    std::fill(expected.begin(), expected.begin() + 8, 0);
    EXPECT_EQ(Generate(image).bytes, expected);

    image = Base();
    image->SMask = Image(4, 2, 8, ColorSpace::DeviceGray, "\x07\x08\x09");
    EXPECT_EQ(Generate(image).bytes, (Bytes{7, 8, 9, 0, 0, 0, 0, 0}));
    image->SMask = Image(4, 2, 8, ColorSpace::DeviceGray, "");
    EXPECT_EQ(Generate(image).bytes, Bytes(8, 0));

    image = Image(4, 2, 8, ColorSpace::DeviceGray, "\x05\x06");
    image->MaskColorKey = {0, 0};
    EXPECT_EQ(Generate(image).bytes, (Bytes{255, 255, 0, 0, 0, 0, 0, 0}));
}

// A mask beyond the pixel limit is refused before anything is allocated
// (the first case would need 16 EiB), and an error leaves the caller's
// block as it was.
TEST(MaskBitmap, HugeMasksRefusedAndTheCallersBlockKept)
{
    ImagePtr image = Base();
    image->SMask = Image(0xFFFFFFFFu, 0xFFFFFFFFu, 8, ColorSpace::DeviceGray, "");
    std::uint32_t width = 1, rowLength = 1, height = 1;
    std::uint8_t bits = 1;
    std::size_t blockSize = 4;
    auto* block = static_cast<std::uint8_t*>(std::malloc(blockSize));
    std::memcpy(block, "abcd", 4);
    const std::uint8_t* first = block;
    EXPECT_TRUE(RaisesFrame([&] { GenerateMaskBitmap(image, width, bits, rowLength, height, block, blockSize, first); },
                            "Folian::ERR_NOT_ENOUGH_RESOURCES", kMaskBitmapMask, 1975));
    EXPECT_EQ(blockSize, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 4), "abcd");
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(first, nullptr);
    std::free(block);

    Quelm::Limits limits = Quelm::GetLimits();
    limits.maskPixels = 100;
    const Quelm::ScopedLimits scoped(limits);
    image->SMask = Image(10, 10, 8, ColorSpace::DeviceGray, "");
    EXPECT_EQ(Generate(image).bytes.size(), 100u);
    image->SMask = Image(11, 10, 8, ColorSpace::DeviceGray, "");
    EXPECT_TRUE(RaisesFrame([&] { Generate(image); }, "Folian::ERR_NOT_ENOUGH_RESOURCES", kMaskBitmapMask, 1975));
    image->SMask = {};
    image->Mask = MaskBitmapStencil(101, 1, "");
    EXPECT_TRUE(RaisesFrame([&] { Generate(image); }, "Folian::ERR_NOT_ENOUGH_RESOURCES", kMaskBitmapMask, 1975));
}

// The mask outlives the objects it came from, and they stay loaded while
// it is made: with room for one stream and hardly any other object, each
// load (of a mask, of a colour space) would drop the others, and every
// call and everything after it must still see the right bytes. Under a
// sanitizer or valgrind a dropped object read on would show.
TEST(MaskBitmap, MaskSurvivesTheObjectsBeingDropped)
{
    using ADP::Testing::Obj;
    using ADP::Testing::Strm;
    const std::string image = "/Type /XObject /Subtype /Image /BitsPerComponent 8 /ColorSpace 20 0 R ";
    std::vector<ADP::Testing::PdfObject> objects = {
        Strm(5, image + "/Width 4 /Height 1 /SMask 6 0 R", "\x01\x02\x03\x04"),
        Strm(6, image + "/Width 4 /Height 1", "\x0A\x0B\x0C\x0D"),
        Strm(7, "/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true", "\x0F"),
        Strm(8, image + "/Width 8 /Height 1 /Mask 7 0 R /SMask 6 0 R", "01234567"),
        Strm(9, image + "/Width 2 /Height 1 /Mask [0 3]", "\x01\x09"),
        Obj(20, "/DeviceGray"),
    };
    for (int i = 10; i < 20; ++i)
        objects.push_back(Strm(i, "", "other " + std::to_string(i)));
    Quelm::Limits limits = Quelm::GetLimits();
    limits.loadedStreams = 1;
    limits.loadedObjectBytes = 1;
    const Quelm::ScopedLimits scoped(limits);
    auto document = ADP::Testing::OpenObjects(objects);
    const struct {
        std::int64_t number;
        Bytes expected;
    } cases[] = {
        {5, {10, 11, 12, 13}},
        {8, {255, 255, 255, 255, 0, 0, 0, 0}},
        {9, {0, 255}},
    };
    for (const auto& k : cases) {
        const ImagePtr picture = ADP::Testing::Indirect<Stream_XObject_Image>(*document, k.number);
        const Mask m = Generate(picture);
        for (int i = 10; i < 20; ++i)
            EXPECT_FALSE(ADP::Testing::Indirect<ADP::Stream>(*document, i)->data.empty());
        EXPECT_EQ(m.bytes, k.expected) << k.number;
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL
