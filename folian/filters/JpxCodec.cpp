/*
 * Decodes one JPEG 2000 image held in memory by driving a JpxStream through a fixed sequence:
 * start, set properties, check the size, get properties, attach outputs, decompress, end. The
 * dictionary's size is compared twice, first with the header and then with the stream's own
 * properties. Only after both checks is the output sized, since its length comes from those
 * properties. The image facts are copied into info last, so a raise on the way leaves them
 * unfilled.
 */
#include "folian/filters/JpxCodec.h"

#include <memory>

#include "folian/ErrorCodes.h"
#include "folian/cos/MemBuffer.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/JpxStream.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr const char* kJPXDecode = "Zorvane::Folian::COS::Filter::JPXDecode";
constexpr const char* kDecodeJpx = "Zorvane::Folian::COS::Filter::DecodeJpx";

} // namespace

std::size_t DecodeJpx(const unsigned char* data, std::size_t length, const JpxDecodeParams& params, FilterOutput& out,
                      JpxImageInfo& info)
{
    auto input = std::make_shared<IO::ConstMemBuffer>(length ? data : nullptr, static_cast<std::int64_t>(length));
    JpxStream stream(input, nullptr);
    stream.DecompressStart();
    stream.SetDecompProperties();
    // A size other than the dictionary's is refused before openjpeg decodes
    // (and allocates) the image that the header claims: a small stream can
    // claim nearly a gigabyte of sample planes.
    std::uint32_t headerWidth = 0, headerHeight = 0;
    // When no header size is found this early check is skipped, and the comparison after
    // GetProperties decides alone.
    if (stream.FindHeaderSize(headerWidth, headerHeight)) {
        if (params.Width != headerWidth)
            Raise(ERR_PDF_OBJECT_DAMAGED, kJPXDecode, 1030);
        if (params.Height != headerHeight)
            Raise(ERR_PDF_OBJECT_DAMAGED, kJPXDecode, 1035);
    }
    stream.GetProperties();
    if (params.Width != stream.Width())
        Raise(ERR_PDF_OBJECT_DAMAGED, kJPXDecode, 1030);
    if (params.Height != stream.Height())
        Raise(ERR_PDF_OBJECT_DAMAGED, kJPXDecode, 1035);

    // Both sides are below 2^32 and the stride below 2^15, but their product
    // need not fit in 64 bits.
    const std::uint64_t pixels = std::uint64_t(stream.Width()) * stream.Height();
    const std::uint64_t stride = stream.PixelStride();
    const std::uint64_t limit = Quelm::GetLimits().streamDecodedSize;
    // The zero tests come first because the last test divides by pixels. Dividing avoids the
    // overflow: with limit 100, pixels 40 and stride 3, 100 / 40 gives 2, and 3 > 2 refuses the
    // 120 bytes.
    if (pixels == 0 || stride == 0 || pixels > limit || stride > limit / pixels)
        Raise(ERR_NOT_ENOUGH_MEMORY, kDecodeJpx, 58);
    const std::uint64_t needed = pixels * stride;
    out.Ensure(static_cast<std::size_t>(needed));
    // The pointer is taken after Ensure, which may move the storage, so out must not grow until
    // decoding ends.
    auto output = std::make_shared<IO::MemBuffer>(out.Data(), static_cast<std::int64_t>(needed));
    IO::StreamPtr alpha;
    if (params.KeepAlpha && stream.HasAlpha()) {
        // Prefilled as opaque, so a pixel that receives no alpha sample stays visible.
        info.Alpha.assign(static_cast<std::size_t>(pixels), '\xFF');
        alpha = std::make_shared<IO::MemBuffer>(info.Alpha.data(), static_cast<std::int64_t>(pixels));
    } else {
        // Drops alpha left from an earlier use of the same info.
        info.Alpha.clear();
    }
    stream.SetOutput(output, alpha);
    stream.DecompressImage();
    stream.DecompressEnd();

    info.Width = stream.Width();
    info.Height = stream.Height();
    info.Components = stream.ColourComponents();
    info.Bits = stream.Bits();
    info.ColorSpaceCode = stream.ColorSpaceCode();
    info.ICCProfile = stream.ICCProfile();
    // Set even when KeepAlpha is false, so true does not imply that Alpha holds bytes.
    info.HasAlpha = stream.HasAlpha();
    info.AlphaPremultiplied = stream.AlphaPremultiplied();
    return static_cast<std::size_t>(std::min<std::uint64_t>(stream.Written(), needed));
}

} // namespace Zorvane::Folian::COS::Filter
