#include "vexel/core/bitmap/ImageExport.h"

#include <FreeImagePlus.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "folian/ErrorCodes.h"
#include "quelm/Files.h"
#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {
namespace {

// FreeImage's 24- and 32-bit pixels are B, G, R(, A) on this platform; the
// channel flip below is written for that order.
static_assert(FI_RGBA_BLUE == 0 && FI_RGBA_GREEN == 1 && FI_RGBA_RED == 2 && FI_RGBA_ALPHA == 3,
              "FreeImage built with RGB pixel order");

constexpr const char* kImageToFI = "Vexel::ImageToFI";
constexpr const char* kSave = "Vexel::Save";
constexpr const char* kEncode = "Vexel::Encode";

int SaveFlags(std::int32_t format) { return format == 1 ? JPEG_OPTIMIZE : 0; }

// The image file in a FreeImage memory stream, copied out. FreeImagePlus
// first asks whether the format writes an image of this depth; a refusal or
// a failed save raises "Vexel::unknown" at refusedLine, a stream that does
// not hand its bytes over at acquireLine.
std::vector<std::uint8_t> EncodeInMemory(fipImage& image, FREE_IMAGE_FORMAT fif, int flags, const char* function,
                                         int refusedLine, int acquireLine)
{
    fipMemoryIO memory;
    if (!image.saveToMemory(fif, memory, flags))
        Raise(unknown, function, refusedLine);
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!memory.acquire(&data, &size))
        Raise(unknown, function, acquireLine);
    return std::vector<std::uint8_t>(data, data + size);
}

} // namespace

void CopyFlipChannelsRows(std::uint32_t width, std::uint32_t sourceStride, std::uint32_t height,
                          std::uint32_t sourceBits, const std::uint8_t* source, std::uint32_t destinationStride,
                          std::uint32_t destinationBits, std::uint8_t* destination)
{
    const auto sourceRow = [&](std::uint32_t i) { return source + std::size_t(i) * sourceStride; };
    const auto destinationRow = [&](std::uint32_t i) {
        return destination + std::size_t(height - 1 - i) * destinationStride;
    };
    if (sourceBits == destinationBits && sourceBits <= 23) {
        const std::uint32_t bytes = std::min(sourceStride, destinationStride);
        for (std::uint32_t i = 0; i < height; ++i)
            std::memcpy(destinationRow(i), sourceRow(i), bytes);
        return;
    }
    const std::uint32_t sourceStep = sourceBits / 8;
    const std::uint32_t destinationStep = destinationBits / 8;
    const bool known = (sourceBits == 24 || sourceBits == 32) && (destinationBits == 24 || destinationBits == 32);
    if (!known) {
        Folian::Raise(Folian::ERR_WRONG_PARAM, "Vexel::CopyFlipChannelsRows", 146, ToWString(sourceBits),
                      ToWString(destinationBits));
    }
    for (std::uint32_t i = 0; i < height; ++i) {
        const std::uint8_t* s = sourceRow(i);
        std::uint8_t* d = destinationRow(i);
        for (std::uint32_t x = 0; x < width; ++x, s += sourceStep, d += destinationStep) {
            if (sourceBits == 24) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            } else if (destinationBits == 24) {
                d[0] = s[3];
                d[1] = s[2];
                d[2] = s[1];
            } else {
                d[0] = s[3];
                d[1] = s[2];
                d[2] = s[1];
                d[3] = s[0];
            }
        }
    }
}

std::shared_ptr<fipImage> ImageToFI(std::uint32_t width, std::uint32_t stride, std::uint32_t height,
                                    std::int32_t colorModel, std::span<const std::uint8_t> pixels,
                                    std::uint32_t alphaWidth, std::uint32_t alphaStride, std::uint32_t alphaHeight,
                                    std::span<const std::uint8_t> alphaPixels)
{
    if (width == 0 || stride == 0 || height == 0)
        Raise(wrongParam, kImageToFI, 164, ToWString(width), ToWString(stride), ToWString(height));
    // A buffer short of its rows is no image: the copy would read past it.
    if (pixels.size() < std::uint64_t(stride) * height)
        Raise(wrongParam, kImageToFI, 168);
    const bool hasAlpha = !alphaPixels.empty();
    const bool alphaSized = alphaWidth != 0 && alphaStride != 0 && alphaHeight != 0;
    if (!hasAlpha && (alphaWidth != 0 || alphaStride != 0 || alphaHeight != 0))
        Raise(wrongParam, kImageToFI, 174, ToWString(alphaWidth), ToWString(alphaStride), ToWString(alphaHeight));
    if (hasAlpha && (!alphaSized || alphaStride < alphaWidth ||
                     alphaPixels.size() < std::uint64_t(alphaStride) * alphaHeight))
        Raise(wrongParam, kImageToFI, 181, ToWString(alphaWidth), ToWString(alphaStride), ToWString(alphaHeight));
    if (colorModel < 0 || colorModel > 4)
        Raise(wrongParam, kImageToFI, 203, ToWString(colorModel));

    const std::uint32_t sourceBits = colorModel <= 1 ? 8 : 24;
    const std::uint32_t destinationBits = colorModel <= 1 ? 8 : hasAlpha ? 32 : 24;
    // A stride short of the width would read past the last row.
    if (std::uint64_t(stride) < std::uint64_t(width) * (sourceBits / 8))
        Raise(wrongParam, kImageToFI, 164, ToWString(width), ToWString(stride), ToWString(height));

    auto image = std::make_shared<fipImage>(FIT_BITMAP, width, height, destinationBits);
    if (!image->isValid() || !image->accessPixels())
        Raise(unknown, kImageToFI, 224);
    CopyFlipChannelsRows(width, stride, height, sourceBits, pixels.data(), image->getScanWidth(), destinationBits,
                         image->accessPixels());
    if (hasAlpha) {
        fipImage alpha(FIT_BITMAP, alphaWidth, alphaHeight, 8);
        if (!alpha.isValid() || !alpha.accessPixels())
            Raise(unknown, kImageToFI, 224);
        RGBQUAD* palette = alpha.getPalette();
        for (unsigned i = 0; i < 256; ++i) {
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
            palette[i].rgbReserved = 0;
        }
        CopyFlipChannelsRows(alphaWidth, alphaStride, alphaHeight, 8, alphaPixels.data(), alpha.getScanWidth(), 8,
                             alpha.accessPixels());
        if ((alphaWidth != width || alphaHeight != height) && !alpha.rescale(width, height, FILTER_BOX))
            Raise(unknown, kImageToFI, 224);
        if (!image->setChannel(alpha, FICC_ALPHA))
            Raise(unknown, kImageToFI, 224);
    }
    return image;
}

void Save(std::uint32_t width, std::uint32_t stride, std::uint32_t height, std::int32_t colorModel,
          std::span<const std::uint8_t> pixels, std::uint32_t alphaWidth, std::uint32_t alphaStride,
          std::uint32_t alphaHeight, std::span<const std::uint8_t> alphaPixels, std::int32_t format,
          const Quelm::WString& path)
{
    if (path.empty())
        Raise(wrongParam, kSave, 278);
    if (!alphaPixels.empty() && format < 2)
        Raise(wrongParam, kSave, 282, ToWString(format));
    const auto image =
        ImageToFI(width, stride, height, colorModel, pixels, alphaWidth, alphaStride, alphaHeight, alphaPixels);
    // FreeImage's wide-path save exists only on Windows: the path goes to
    // the system as UTF-8, and its extension still picks the file format.
    // FreeImage's save to a path reports a write that fails part way (a
    // full disk) as success for PNG and TIFF and leaves the partial file;
    // so the image is encoded in memory, written to a new file beside the
    // path and renamed over it. The path then holds the old file or the
    // whole new one, never a part.
    const std::string systemPath = Quelm::ToSystemPath(path);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(systemPath.c_str());
    if (fif == FIF_UNKNOWN)
        Raise(unknown, kSave, 332);
    const std::vector<std::uint8_t> bytes = EncodeInMemory(*image, fif, SaveFlags(format), kSave, 332, 332);
    static std::atomic<std::uint32_t> partials{0};
    const Quelm::WString partial = path + u".part-" + ToWString(static_cast<long>(::getpid())) + u"-" +
                                   ToWString(partials.fetch_add(1));
    try {
        Quelm::FileWriteContent(partial, std::string(bytes.begin(), bytes.end()));
    } catch (Quelm::Errors& e) {
        e.Add(MakeErrorData(unknown), kSave, 332);
        Quelm::Raise(e);
    }
    const std::string systemPartial = Quelm::ToSystemPath(partial);
    if (std::rename(systemPartial.c_str(), systemPath.c_str()) != 0) {
        std::remove(systemPartial.c_str());
        Raise(unknown, kSave, 332);
    }
}

std::vector<std::uint8_t> Encode(std::uint32_t width, std::uint32_t stride, std::uint32_t height,
                                 std::int32_t colorModel, std::span<const std::uint8_t> pixels,
                                 std::uint32_t alphaWidth, std::uint32_t alphaStride, std::uint32_t alphaHeight,
                                 std::span<const std::uint8_t> alphaPixels, std::int32_t format)
{
    if (!alphaPixels.empty() && format < 2)
        Raise(wrongParam, kEncode, 352, ToWString(format));
    const auto image =
        ImageToFI(width, stride, height, colorModel, pixels, alphaWidth, alphaStride, alphaHeight, alphaPixels);
    static constexpr FREE_IMAGE_FORMAT kFormats[] = {FIF_BMP, FIF_JPEG, FIF_GIF, FIF_TIFF, FIF_PNG};
    if (format < 0 || format > 4)
        Raise(wrongParam, kEncode, 376, ToWString(format));
    return EncodeInMemory(*image, kFormats[format], SaveFlags(format), kEncode, 412, 423);
}

} // namespace Zorvane::Vexel
