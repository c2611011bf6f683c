#include "folian/filters/Jbig2Codec.h"

#include <algorithm>
#include <memory>

#include "folian/ErrorCodes.h"
#include "folian/cos/MemBuffer.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/Jbig2Stream.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

std::size_t DecodeJbig2(const unsigned char* data, std::size_t length, std::size_t globalsLength, FilterOutput& out,
                        std::uint32_t width, std::uint32_t height)
{
    if (width && height && height > Quelm::GetLimits().streamDecodedSize / ((std::uint64_t(width) + 7) / 8))
        Raise(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::COS::Filter::DecodeJbig2", 30);
    auto input = std::make_shared<IO::ConstMemBuffer>(length ? data : nullptr, static_cast<std::int64_t>(length));
    // Offsets are 32-bit: globals beyond 4 GiB cannot be told apart.
    if (globalsLength > length || globalsLength > 0xFFFFFFFFu)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Filter::DecodeJbig2", 21);
    Jbig2Stream stream(input, nullptr, static_cast<std::uint32_t>(globalsLength));
    stream.SetPageBound(width, height);
    stream.DocumentStart();
    stream.GetProperties();
    // The page is decoded by now and its size known, so the room is made
    // here rather than hoping that the page fits the buffer as it is.
    const std::uint64_t rows = static_cast<std::uint64_t>(stream.PageHeight());
    const std::uint64_t rowBytes = stream.RowBytes();
    if (rows == 0 || rowBytes == 0 || rows > Quelm::GetLimits().streamDecodedSize / rowBytes)
        Raise(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::COS::Filter::DecodeJbig2", 30);
    const std::uint64_t needed = rows * rowBytes;
    out.Ensure(static_cast<std::size_t>(needed));
    stream.SetOutput(std::make_shared<IO::MemBuffer>(out.Data(), static_cast<std::int64_t>(needed)));
    stream.SetInvert(true);
    stream.Decompress();
    stream.DocumentEnd();
    return static_cast<std::size_t>(std::min<std::uint64_t>(stream.Written(), needed));
}

} // namespace Zorvane::Folian::COS::Filter
