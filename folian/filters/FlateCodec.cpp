#include "folian/filters/FlateCodec.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "folian/ErrorCodes.h"
#include "folian/filters/FilterOutput.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr const char* kFlateDecode = "Zorvane::Folian::COS::Filter::FlateDecode";
constexpr const char* kFlateEncode = "Zorvane::Folian::COS::Filter::FlateEncode";
constexpr const char* kPredictorDecode = "Zorvane::Folian::COS::Filter::PredictorDecode";

// zlib counts in 32 bits; larger inputs are fed and outputs offered in
// pieces of this size.
constexpr std::size_t kZlibChunk = UINT_MAX;

// zlib's message for a trailer that does not match the data.
constexpr const char* kBadChecksum = "incorrect data check";

// Frees the inflater on every path out, errors included.
class Inflater {
public:
    Inflater()
    {
        if (inflateInit(&stream_) != Z_OK)
            Raise(ERR_PDF_STREAM_CORRUPTED, kFlateDecode, 119);
        active_ = true;
        // A wrong Adler-32 trailer is accepted anyway, so it is not
        // computed: zlib still parses the header and reads the trailer's
        // four bytes, and the output is the same (a sixth of a large
        // image's inflate went to the sum).
        inflateValidate(&stream_, 0);
    }
    ~Inflater()
    {
        if (active_)
            inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream& Stream() { return stream_; }
    void End()
    {
        active_ = false;
        if (inflateEnd(&stream_) != Z_OK)
            Raise(ERR_PDF_STREAM_CORRUPTED, kFlateDecode, 147);
    }

private:
    z_stream stream_{};
    bool active_ = false;
};

struct RowGeometry {
    std::uint64_t rowBytes;      // bytes of one row of samples
    std::uint64_t bytesPerPixel; // at least 1
};

RowGeometry Geometry(const PredictorParams& params)
{
    // Columns, Colors and BitsPerComponent all come from the file: the
    // product is checked, never wrapped.
    const auto columns = static_cast<std::uint64_t>(params.Columns);
    const auto colors = static_cast<std::uint64_t>(params.Colors);
    const auto bits = static_cast<std::uint64_t>(params.BitsPerComponent);
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
    if (colors > kMax / bits || columns > kMax / (colors * bits))
        Raise(ERR_PDF_STREAM_CORRUPTED, kPredictorDecode, 277);
    const std::uint64_t pixelBits = colors * bits;
    return {(columns * pixelBits + 7) / 8, std::max<std::uint64_t>((pixelBits + 7) / 8, 1)};
}

// TIFF predictor 2: each sample is the difference to the sample of the same
// component one pixel to the left, at the sample's own width.
void UndoTiffRow(unsigned char* row, std::uint64_t samples, std::uint64_t colors, std::int64_t bits)
{
    switch (bits) {
    case 8:
        for (std::uint64_t x = colors; x < samples; ++x)
            row[x] = static_cast<unsigned char>(row[x] + row[x - colors]);
        break;
    case 16:
        for (std::uint64_t x = colors; x < samples; ++x) {
            unsigned char* s = row + 2 * x;
            const unsigned char* left = row + 2 * (x - colors);
            const unsigned value = ((unsigned(s[0]) << 8 | s[1]) + (unsigned(left[0]) << 8 | left[1])) & 0xFFFF;
            s[0] = static_cast<unsigned char>(value >> 8);
            s[1] = static_cast<unsigned char>(value);
        }
        break;
    default: { // 1, 2 or 4 bits, most significant first
        const unsigned width = static_cast<unsigned>(bits);
        const unsigned mask = (1u << width) - 1;
        auto get = [&](std::uint64_t i) {
            const std::uint64_t bit = i * width;
            return (row[bit / 8] >> (8 - width - bit % 8)) & mask;
        };
        for (std::uint64_t x = colors; x < samples; ++x) {
            const unsigned value = (get(x) + get(x - colors)) & mask;
            const std::uint64_t bit = x * width;
            const unsigned shift = static_cast<unsigned>(8 - width - bit % 8);
            unsigned char& byte = row[bit / 8];
            byte = static_cast<unsigned char>((byte & ~(mask << shift)) | (value << shift));
        }
        break;
    }
    }
}

void UndoPngRow(int algorithm, unsigned char* row, const unsigned char* prior, std::size_t length,
                std::size_t bpp)
{
    switch (algorithm) {
    case 0:
        break;
    case 1: // Sub
        for (std::size_t x = bpp; x < length; ++x)
            row[x] = static_cast<unsigned char>(row[x] + row[x - bpp]);
        break;
    case 2: // Up
        if (prior)
            for (std::size_t x = 0; x < length; ++x)
                row[x] = static_cast<unsigned char>(row[x] + prior[x]);
        break;
    case 3: // Average
        if (prior)
            PngPredictorAverageRow(row, prior, length, bpp);
        else
            for (std::size_t x = bpp; x < length; ++x)
                row[x] = static_cast<unsigned char>(row[x] + (row[x - bpp] >> 1));
        break;
    default: // Paeth; over the all-zero row above the first row it is Sub
        if (prior)
            PngPredictorPaethRow(row, prior, length, bpp);
        else
            UndoPngRow(1, row, nullptr, length, bpp);
        break;
    }
}

} // namespace

std::size_t Inflate(const unsigned char* input, std::size_t length, FilterOutput& out)
{
    if (length == 0)
        return 0;
    Inflater inflater;
    z_stream& zs = inflater.Stream();
    std::size_t fed = 0;
    std::size_t total = 0;
    for (;;) {
        if (zs.avail_in == 0 && fed < length) {
            const std::size_t piece = std::min(length - fed, kZlibChunk);
            zs.next_in = const_cast<unsigned char*>(input + fed);
            zs.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        // When the output is full, one byte is inflated aside first: the
        // block grows only when there really is more, so output that ends
        // exactly at the size limit is not refused.
        unsigned char aside = 0;
        const bool full = total == out.Capacity();
        const std::size_t space = full ? 1 : std::min(out.Capacity() - total, kZlibChunk);
        zs.next_out = full ? &aside : out.Data() + total;
        zs.avail_out = static_cast<uInt>(space);
        const uInt inBefore = zs.avail_in;
        const int result = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = space - zs.avail_out;
        if (full && produced) {
            out.Grow();
            out.Data()[total] = aside;
        }
        total += produced;
        // Producers get the Adler-32 trailer wrong now and then; the data
        // before it is complete, and every reader of note accepts it. (The
        // sum is off, see Inflater; this holds should a zlib check anyway.)
        if (result == Z_STREAM_END || (result == Z_DATA_ERROR && zs.msg && std::strcmp(zs.msg, kBadChecksum) == 0))
            break;
        if (result != Z_OK && result != Z_BUF_ERROR)
            Raise(ERR_PDF_STREAM_CORRUPTED, kFlateDecode, 135);
        // A full output may hide more: go round and grow. Otherwise the
        // inflater stopped for want of input; a stream cut short ends here
        // with what it held.
        if (zs.avail_out == 0)
            continue;
        if (zs.avail_in == 0 && fed == length)
            break;
        if (produced == 0 && zs.avail_in == inBefore)
            break;
    }
    inflater.End();
    return total;
}

std::size_t Deflate(const unsigned char* input, std::size_t length, FilterOutput& out)
{
    for (;;) {
        uLongf written = static_cast<uLongf>(out.Capacity());
        const int result = compress(out.Data(), &written, input, static_cast<uLong>(length));
        if (result == Z_OK)
            return static_cast<std::size_t>(written);
        if (result == Z_MEM_ERROR)
            Raise(ERR_NOT_ENOUGH_MEMORY, kFlateEncode, 44);
        if (result != Z_BUF_ERROR)
            Raise(ERR_UNKNOWN, kFlateEncode, 52);
        out.Grow();
    }
}

void CheckPredictorParams(const PredictorParams& params)
{
    const std::int64_t predictor = params.Predictor;
    if (predictor == 1)
        return;
    if (predictor != 2 && (predictor < 10 || predictor > 15))
        Raise(ERR_PDF_STREAM_CORRUPTED, kPredictorDecode, 188);
    if (params.Colors < 1)
        Raise(ERR_PDF_STREAM_CORRUPTED, kPredictorDecode, 209);
    switch (params.BitsPerComponent) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
        break;
    default:
        Raise(ERR_PDF_STREAM_CORRUPTED, kPredictorDecode, 240);
    }
    if (params.Columns < 1)
        Raise(ERR_PDF_STREAM_CORRUPTED, kPredictorDecode, 271);
    Geometry(params);
}

std::size_t UndoPredictor(unsigned char* data, std::size_t length, const PredictorParams& params)
{
    CheckPredictorParams(params);
    if (params.Predictor == 1)
        return length;
    const RowGeometry geometry = Geometry(params);

    if (params.Predictor == 2) {
        if (geometry.rowBytes > length)
            return length;
        const auto rowBytes = static_cast<std::size_t>(geometry.rowBytes);
        const auto colors = static_cast<std::uint64_t>(params.Colors);
        const std::uint64_t samples = static_cast<std::uint64_t>(params.Columns) * colors;
        for (std::size_t start = 0; length - start >= rowBytes; start += rowBytes)
            UndoTiffRow(data + start, samples, colors, params.BitsPerComponent);
        return length;
    }

    // A stride beyond the data means one short row; clamping keeps every
    // size below within size_t.
    const std::uint64_t stride64 = geometry.rowBytes + 1;
    const std::size_t stride = static_cast<std::size_t>(std::min<std::uint64_t>(stride64, length));
    const std::size_t bpp = static_cast<std::size_t>(std::min<std::uint64_t>(geometry.bytesPerPixel, length));

    // Refused type bytes are found before anything moves, so a failure
    // leaves the data as it was.
    if (params.Predictor == 15)
        for (std::size_t p = 0; p < length; p += stride)
            if (data[p] > 4)
                Raise(ERR_PDF_STREAM_CORRUPTED, kPredictorDecode, 335);

    const unsigned char* prior = nullptr;
    std::size_t p = 0;
    std::size_t q = 0;
    while (p < length) {
        const std::size_t encoded = std::min(length - p, stride);
        const int type = data[p];
        const std::size_t rowLength = encoded - 1;
        // The rows move down by one byte each, so the row above, already
        // reconstructed, is never overwritten.
        std::memmove(data + q, data + p + 1, rowLength);
        const int algorithm = type <= 4 ? type : static_cast<int>(params.Predictor - 10);
        UndoPngRow(algorithm, data + q, prior, rowLength, bpp);
        prior = data + q;
        p += encoded;
        q += rowLength;
    }
    return q;
}

void PngPredictorAverageRow(unsigned char* row, const unsigned char* prior, std::size_t length,
                            std::size_t bytesPerPixel)
{
    const std::size_t head = std::min(bytesPerPixel, length);
    for (std::size_t x = 0; x < head; ++x)
        row[x] = static_cast<unsigned char>(row[x] + (prior[x] >> 1));
    for (std::size_t x = head; x < length; ++x)
        row[x] = static_cast<unsigned char>(row[x] + ((prior[x] + row[x - bytesPerPixel]) >> 1));
}

void PngPredictorPaethRow(unsigned char* row, const unsigned char* prior, std::size_t length,
                          std::size_t bytesPerPixel)
{
    const std::size_t head = std::min(bytesPerPixel, length);
    for (std::size_t x = 0; x < head; ++x)
        row[x] = static_cast<unsigned char>(row[x] + prior[x]);
    for (std::size_t x = head; x < length; ++x) {
        const int a = row[x - bytesPerPixel];
        const int b = prior[x];
        const int c = prior[x - bytesPerPixel];
        const int pa = std::abs(b - c);
        const int pb = std::abs(a - c);
        const int pc = std::abs(a + b - 2 * c);
        const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        row[x] = static_cast<unsigned char>(row[x] + predicted);
    }
}

} // namespace Zorvane::Folian::COS::Filter
