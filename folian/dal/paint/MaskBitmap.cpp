#include "folian/dal/paint/MaskBitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/colors/ImageMasks.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL {

namespace {

constexpr const char* kMask = "Zorvane::Folian::DAL::GenerateMaskBitmap";

// A zero-filled block of the C allocator, freed unless handed on.
class Block {
public:
    explicit Block(std::size_t size) : size_(size), bytes_(static_cast<std::uint8_t*>(std::calloc(size, 1)))
    {
        if (!bytes_)
            throw std::bad_alloc();
    }
    ~Block() { std::free(bytes_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    std::uint8_t* Get() const { return bytes_; }
    std::size_t Size() const { return size_; }
    // Replaces the caller's block by this one.
    void HandTo(std::uint8_t*& block, std::size_t& blockSize)
    {
        std::free(block);
        block = bytes_;
        blockSize = size_;
        bytes_ = nullptr;
    }

private:
    std::size_t size_;
    std::uint8_t* bytes_;
};

// Width x height bytes, checked before anything is allocated; and the
// bytes of one source row of `bitsPerPixel` bits a pixel, which the
// helpers take as a signed 32-bit stride.
std::size_t MaskBytes(std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
        Raise(ERR_PDF_RESOURCE_DAMAGED, kMask, 1972, ToWString(width), ToWString(height));
    const std::uint64_t pixels = std::uint64_t(width) * height;
    if (pixels > Quelm::GetLimits().maskPixels || pixels > std::numeric_limits<std::size_t>::max())
        Raise(ERR_NOT_ENOUGH_RESOURCES, kMask, 1975, ToWString(width), ToWString(height));
    return static_cast<std::size_t>(pixels);
}

std::uint32_t RowBytes(std::uint32_t width, std::uint64_t bitsPerPixel)
{
    const std::uint64_t row = (bitsPerPixel * width + 7) / 8;
    if (row > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        Raise(ERR_NOT_ENOUGH_RESOURCES, kMask, 1982, ToWString(width), ToWString(bitsPerPixel));
    return static_cast<std::uint32_t>(row);
}

const std::uint8_t* Bytes(const std::string& data) { return reinterpret_cast<const std::uint8_t*>(data.data()); }

} // namespace

void GenerateMaskBitmap(const ADP::SwapablePtr<ADP::Stream_XObject_Image>& image, std::uint32_t& width,
                        std::uint8_t& bits, std::uint32_t& rowLength, std::uint32_t& height, std::uint8_t*& block,
                        std::size_t& blockSize, const std::uint8_t*& mask)
{
    if (!image)
        Raise(ERR_WRONG_PARAM, kMask, 1939);
    // Every object read stays loaded until the mask is made: the raw
    // pointers below must survive the loads in between.
    const ADP::Memory::AutoLockPtr imageLock(image);
    const ADP::Stream_XObject_Image& picture = *image.operator->();
    if (picture.ImageMask)
        Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, kMask, 1947);
    if (!picture.Mask && picture.MaskColorKey.empty() && !picture.SMask)
        Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, kMask, 1951);
    const ADP::Memory::AutoLockPtr maskLock(picture.Mask);
    const ADP::Memory::AutoLockPtr softMaskLock(picture.SMask);
    width = height = rowLength = 0;
    bits = 0;
    mask = nullptr;

    std::vector<double> decode{0, 1};
    bool invert = false;
    std::uint32_t w = 0, h = 0;
    std::uint8_t depth = 0;
    const std::string* source = nullptr;
    if (picture.Mask) {
        // A stencil mask: sample 1 (through its Decode) masks the image out.
        // A 1-bit image given as the mask without being declared an image
        // mask reads as coverage (sample 1 shows the image), as other
        // readers take it.
        const ADP::Stream_XObject_Image& stencil = *picture.Mask.operator->();
        w = stencil.Width;
        h = stencil.Height;
        depth = 1;
        decode = stencil.Decode;
        invert = stencil.ImageMask;
        source = &stencil.data;
    } else if (!picture.MaskColorKey.empty()) {
        if (!picture.ColorSpace)
            Raise(ERR_PDF_RESOURCE_DAMAGED, kMask, 1995);
        const std::uint8_t n = Colors::GetCompNum(picture.ColorSpace);
        const std::size_t size = MaskBytes(picture.Width, picture.Height);
        const std::uint32_t stride = RowBytes(picture.Width, std::uint64_t(picture.BitsPerComponent) * n);
        Block keyed(size);
        Helpers::GenerateColorKeyMask(picture.Width, picture.Height, picture.Width, picture.Height, n,
                                      picture.BitsPerComponent, static_cast<std::int32_t>(stride),
                                      Bytes(picture.data), picture.data.size(), picture.MaskColorKey,
                                      static_cast<std::int32_t>(picture.Width), keyed.Get(), keyed.Size());
        width = picture.Width;
        height = picture.Height;
        bits = 8;
        rowLength = picture.Width;
        keyed.HandTo(block, blockSize);
        mask = block;
        return;
    } else {
        const ADP::Stream_XObject_Image& soft = *picture.SMask.operator->();
        if (!soft.ColorSpace)
            Raise(ERR_PDF_RESOURCE_DAMAGED, kMask, 2016);
        const std::int32_t family = soft.ColorSpace->family;
        if (family != ADP::ColorSpace::DeviceGray)
            Raise(ERR_PDF_RESOURCE_DAMAGED, kMask, 2020, ToWString(family));
        w = soft.Width;
        h = soft.Height;
        depth = soft.BitsPerComponent;
        if (!soft.Decode.empty())
            decode = soft.Decode;
        source = &soft.data;
    }

    const std::size_t size = MaskBytes(w, h);
    const std::uint32_t row = RowBytes(w, depth);
    Block result(size);
    const bool plain = decode.empty() || decode == std::vector<double>{0, 1};
    if (depth == 8 && plain) {
        // Rows of width bytes already; what the data lacks stays zero.
        std::memcpy(result.Get(), Bytes(*source), std::min(source->size(), size));
    } else {
        Helpers::ResampleAndDecodeImage(w, h, w, h, decode, depth, row, Bytes(*source), source->size(), w,
                                        result.Get(), size);
    }
    if (invert)
        for (std::size_t i = 0; i < size; ++i)
            result.Get()[i] = static_cast<std::uint8_t>(255 - result.Get()[i]);
    width = w;
    height = h;
    bits = 8;
    rowLength = w;
    result.HandTo(block, blockSize);
    mask = block;
}

} // namespace Zorvane::Folian::DAL
