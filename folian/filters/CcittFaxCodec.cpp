#include "folian/filters/CcittFaxCodec.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/filters/CcittRowDecoder.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/TiffStreamDec.h"
#include "folian/filters/TiffStreamEnc.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr const char* kDecodeCcittFax = "Zorvane::Folian::COS::Filter::DecodeCcittFax";

std::uint64_t RowBytes(std::int64_t pixels) { return (static_cast<std::uint64_t>(pixels) + 7) / 8; }

// `rows` decoded rows of `fromBytes` bytes each, at the output's start,
// made into `height` rows of `toBytes`: cut or completed with white, and the
// missing rows white.
void FitRows(FilterOutput& out, std::uint64_t rows, std::uint64_t fromBytes, std::uint64_t toBytes,
             std::uint64_t height, std::int32_t width, unsigned char white)
{
    rows = std::min(rows, height);
    unsigned char* data = out.Ensure(static_cast<std::size_t>(std::max(toBytes * height, fromBytes * rows)));
    if (fromBytes != toBytes) {
        // Wider rows move forward, narrower ones back: walk so that no row
        // is overwritten before it is read.
        const std::uint64_t common = std::min(fromBytes, toBytes);
        std::vector<unsigned char> row(static_cast<std::size_t>(toBytes));
        for (std::uint64_t i = 0; i < rows; ++i) {
            const std::uint64_t r = toBytes > fromBytes ? rows - 1 - i : i;
            std::memcpy(row.data(), data + r * fromBytes, static_cast<std::size_t>(common));
            std::memset(row.data() + common, white, static_cast<std::size_t>(toBytes - common));
            std::memcpy(data + r * toBytes, row.data(), static_cast<std::size_t>(toBytes));
        }
        // The bits past the width, when the data's rows were wider.
        if (toBytes <= fromBytes && width % 8) {
            const auto keep = static_cast<unsigned char>(0xFF << (8 - width % 8));
            for (std::uint64_t r = 0; r < rows; ++r) {
                unsigned char& last = data[r * toBytes + toBytes - 1];
                last = static_cast<unsigned char>((last & keep) | (white & ~keep));
            }
        }
    }
    std::memset(data + rows * toBytes, white, static_cast<std::size_t>((height - rows) * toBytes));
}

// The library's own decoder, for data libtiff refuses.
std::uint64_t DecodeRows(const unsigned char* data, std::size_t length, const CcittFaxParams& params,
                         std::uint64_t rowBytes, std::uint64_t height, FilterOutput& out)
{
    unsigned char* block = out.Ensure(static_cast<std::size_t>(rowBytes * height));
    CcittRowDecoder decoder(params, data, length);
    // Every row the decoder gives, up to the image's height; stopping at the
    // end of the input instead would lose the rows still in its bit buffer.
    const std::size_t got = decoder.Read(block, static_cast<std::size_t>(rowBytes * height));
    return got / rowBytes;
}

} // namespace

std::size_t DecodeCcittFax(const unsigned char* data, std::size_t length, const CcittFaxParams& params,
                           std::int32_t width, std::int32_t height, FilterOutput& out)
{
    if (params.Columns < 1 || std::int64_t(params.Columns) > Quelm::GetLimits().ccittColumns)
        Raise(ERR_WRONG_PARAM, kDecodeCcittFax, 112);
    const std::uint64_t rowBytes = RowBytes(width);
    const std::uint64_t columnBytes = RowBytes(params.Columns);
    const std::uint64_t rows = static_cast<std::uint64_t>(std::max(height, 0));
    const std::uint64_t limit = Quelm::GetLimits().streamDecodedSize;
    if (rowBytes == 0 || rows == 0 || rows > limit / std::max(rowBytes, columnBytes))
        Raise(ERR_NOT_ENOUGH_MEMORY, kDecodeCcittFax, 118);
    const std::uint64_t expected = rowBytes * rows;
    const std::int32_t rowsPerStrip = params.Rows != 0 ? params.Rows : height;
    // Paper is white: 1 bits unless BlackIs1.
    const unsigned char white = params.BlackIs1 ? 0x00 : 0xFF;

    std::uint64_t decodedRows = 0;
    bool decoded = false;
    try {
        TiffStreamDec decoder(data, length, out, expected, params.Columns, height, rowsPerStrip, params.K,
                              params.BlackIs1, params.EndOfLine, params.EncodedByteAlign, params.EndOfBlock);
        const std::size_t size = decoder.Decode();
        // libtiff's fax codec gives 1 for black; PDF's default is 0 for black.
        if (!params.BlackIs1) {
            unsigned char* bytes = out.Data();
            for (std::size_t i = 0; i < size; ++i)
                bytes[i] = static_cast<unsigned char>(~bytes[i]);
        }
        decodedRows = size / columnBytes;
        decoded = true;
    } catch (const Quelm::Errors& errors) {
        // Data that libtiff refuses goes to the row decoder; running out of
        // memory or an inconsistency is no reason to try another decoder.
        if (!IsDamagedInput(errors))
            throw;
    }
    if (!decoded)
        decodedRows = DecodeRows(data, length, params, columnBytes, rows, out);
    FitRows(out, decodedRows, columnBytes, rowBytes, rows, width, white);
    return static_cast<std::size_t>(expected);
}

void EncodeCcittFax(std::string& data, std::uint32_t width, std::uint32_t height, FilterOutput& out,
                    CcittFaxParams& used)
{
    TiffStreamEnc encoder(out);
    std::int64_t k = 0;
    std::uint32_t columns = 0, rows = 0;
    encoder.Encode(data, width, height, k, used.EndOfLine, used.EncodedByteAlign, columns, rows, used.EndOfBlock);
    used.K = static_cast<std::int32_t>(k);
    used.Columns =
        static_cast<std::int32_t>(std::min<std::uint32_t>(columns, std::numeric_limits<std::int32_t>::max()));
    used.Rows = static_cast<std::int32_t>(std::min<std::uint32_t>(rows, std::numeric_limits<std::int32_t>::max()));
    used.BlackIs1 = false;
}

} // namespace Zorvane::Folian::COS::Filter
