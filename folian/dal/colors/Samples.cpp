/*
 * Converts packed image samples between depths, to and from doubles, and from palette indexes to
 * colours. The public functions first check region, depths, strides and buffer sizes, and raise
 * before any output is written. Those that read packed samples then fetch rows through RowSource
 * and unpack with Get, and packed results are stored with Put unless whole bytes can be written
 * directly. For input of up to 8 bits, SamplesIntToDouble and Repack work out each possible sample
 * value once in a table per component; 16-bit input is computed sample by sample. No state
 * outlives a call.
 */
#include "folian/dal/colors/Samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "folian/ErrorCodes.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

// The shared checks take one of these names, so an error reports the public function that was
// called rather than the helper that raised it.
constexpr const char* kClip = "Zorvane::Folian::DAL::Helpers::Clip";
constexpr const char* kIntToDouble = "Zorvane::Folian::DAL::Helpers::SamplesIntToDouble";
constexpr const char* kDoubleToInt = "Zorvane::Folian::DAL::Helpers::SamplesDoubleToInt";
constexpr const char* kIntToInt = "Zorvane::Folian::DAL::Helpers::SamplesIntToInt";
constexpr const char* kExactly = "Zorvane::Folian::DAL::Helpers::SamplesIntExactlyToInt8";
constexpr const char* kIndex = "Zorvane::Folian::DAL::Helpers::SamplesIndexToInt";

bool IsDepth(std::uint8_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// Widening before the negation matters: the lowest 32-bit value has no positive 32-bit
// counterpart, but gives 2147483648 here.
std::uint64_t Magnitude(std::int32_t stride) { return stride < 0 ? -static_cast<std::int64_t>(stride) : stride; }

// Meant for depths that passed IsDepth: 1 bit gives 1, 4 bits give 15, 16 bits give 65535. A depth
// of 32 would shift by the full width of the type, which is undefined.
std::uint32_t MaxValue(std::uint8_t bits) { return (std::uint32_t(1) << bits) - 1; }

// Reads the sample at an index counted in samples from the start of the row. Depths 1, 2 and 4
// divide 8, so a sample never straddles two bytes. For 2 bits and index 5 the bit position is 10:
// byte 1, shifted right by 8 - 2 - 2 = 4, so a byte 0x1B (00 01 10 11) yields 1.
inline std::uint32_t Get(const std::uint8_t* row, std::uint64_t index, std::uint8_t bits)
{
    switch (bits) {
    case 8:
        return row[index];
    case 16:
        return (std::uint32_t(row[2 * index]) << 8) | row[2 * index + 1];
    default: {
        const std::uint64_t bit = index * bits;
        return (row[bit >> 3] >> (8 - bits - (bit & 7))) & MaxValue(bits);
    }
    }
}

// Counterpart of Get. For depths below 8 the samples of a row must be written in ascending order
// from index 0, because the first sample of each byte clears it.
inline void Put(std::uint8_t* row, std::uint64_t index, std::uint8_t bits, std::uint32_t value)
{
    switch (bits) {
    case 8:
        row[index] = static_cast<std::uint8_t>(value);
        return;
    case 16:
        row[2 * index] = static_cast<std::uint8_t>(value >> 8);
        row[2 * index + 1] = static_cast<std::uint8_t>(value);
        return;
    default: {
        const std::uint64_t bit = index * bits;
        const int shift = static_cast<int>(8 - bits - (bit & 7));
        std::uint8_t& byte = row[bit >> 3];
        // Clearing at the first sample makes the old contents of the output irrelevant and leaves
        // the unused bits at the end of a row zero. Writing this sample after its neighbours would
        // wipe them.
        if ((bit & 7) == 0)
            byte = 0;
        // The value is masked as well, so one too large for the depth loses its high bits instead
        // of spilling into the neighbouring sample.
        byte = static_cast<std::uint8_t>((byte & ~(MaxValue(bits) << shift)) | ((value & MaxValue(bits)) << shift));
    }
    }
}

// Rows of a source that may be shorter than its image: a row that runs past
// the end is copied into a zero-padded row of its own.
class RowSource {
public:
    // Keeps only the pointer, so the source must outlive this object. The sign of the stride is
    // dropped here: rows always run forward from the start of the data.
    RowSource(const std::uint8_t* data, std::size_t size, std::uint64_t rowBytes, std::int32_t stride)
        : data_(data), size_(size), rowBytes_(rowBytes), stride_(Magnitude(stride))
    {
    }

    // The pointer may lead into padded_, which the next call overwrites, so a row must be used up
    // before the next is asked for. With 10 bytes of data and rows of 4 bytes at stride 4, row 2
    // gets bytes 8 and 9 and two zeros, and row 3 is all zeros.
    const std::uint8_t* Row(std::uint64_t row)
    {
        // With a stride of 0 this is 0 for every row number, so the source then holds just the one
        // row wanted.
        const std::uint64_t start = row * stride_;
        // Testing start first keeps the unsigned subtraction from wrapping when the row begins
        // beyond the end.
        if (start <= size_ && rowBytes_ <= size_ - start)
            return data_ + start;
        padded_.assign(rowBytes_, 0);
        if (start < size_)
            std::memcpy(padded_.data(), data_ + start, size_ - start);
        return padded_.data();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint64_t rowBytes_;
    std::uint64_t stride_;
    // Kept between calls so that several short rows can reuse its memory.
    std::vector<std::uint8_t> padded_;
};

void CheckRegion(const char* function, std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                 std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount)
{
    if (width == 0)
        Raise(ERR_WRONG_PARAM, function, 96, u"0");
    if (height == 0)
        Raise(ERR_WRONG_PARAM, function, 98, u"0");
    // The sum is taken in 64 bits, so a huge first column cannot wrap round and pass. Refusing
    // empty counts also lets callers divide by the number of values in a row and lets Covered
    // subtract 1 from the rows.
    if (columnCount == 0 || std::uint64_t(firstColumn) + columnCount > width)
        Raise(ERR_WRONG_PARAM, function, 100, ToWString(columnCount));
    if (rowCount == 0 || std::uint64_t(firstRow) + rowCount > height)
        Raise(ERR_WRONG_PARAM, function, 102, ToWString(rowCount));
}

// A stride must hold its row; 0 serves a single row only.
void CheckStride(const char* function, std::int32_t stride, std::uint64_t rowBytes, std::uint32_t rows)
{
    if ((stride != 0 && Magnitude(stride) < rowBytes) || (stride == 0 && rows > 1))
        Raise(ERR_WRONG_PARAM, function, 109, ToWString(stride));
}

// Bytes that rows a stride apart cover.
std::uint64_t Covered(std::uint32_t rows, std::int32_t stride, std::uint64_t rowBytes)
{
    // The last row needs only its own bytes, not a full stride: 3 rows of 10 bytes at stride 16
    // cover 2 x 16 + 10 = 42. The row count must be at least 1, or the subtraction wraps.
    return (rows - 1) * Magnitude(stride) + rowBytes;
}

void CheckPairs(const char* function, const std::vector<double>& pairs, std::uint8_t components)
{
    // An empty list is valid and means that the caller's default applies; otherwise there must be
    // one low and high pair per component.
    if (!pairs.empty() && pairs.size() != 2u * components)
        Raise(ERR_WRONG_PARAM, function, 121, ToWString(static_cast<std::uint64_t>(pairs.size())));
}

// Into [low, high] with a NaN at low: what becomes an integer sample.
inline double Bound(double v, double low, double high)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, is
    // replaced too. Clip below lets NaN through, which would be undefined once cast to an integer.
    if (!(v >= low))
        v = low;
    return v > high ? high : v;
}

} // namespace

double Clip(double x, double low, double high)
{
    if (low > high)
        Raise(ERR_WRONG_PARAM, kClip, 135);
    // Both comparisons are false for a NaN, so it leaves unchanged.
    double result = x < low ? low : x;
    if (high < result)
        result = high;
    return result;
}

std::uint64_t GetRowSize(std::uint32_t width, std::uint8_t components, std::uint8_t bits)
{
    // Adding 7 rounds up to whole bytes: 10 pixels of 3 one-bit components are 30 bits, and 37 / 8
    // gives 4 bytes. The 64-bit product cannot overflow for any arguments of these types.
    return (std::uint64_t(width) * components * bits + 7) / 8;
}

void SamplesIntToDouble(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                        std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
                        std::uint8_t components, const std::vector<double>& decode,
                        const std::vector<double>& range, std::uint8_t bits, std::int32_t stride,
                        const std::uint8_t* source, std::size_t sourceSize, double* output, std::size_t capacity)
{
    CheckRegion(kIntToDouble, width, height, firstColumn, columnCount, firstRow, rowCount);
    if (components == 0)
        Raise(ERR_WRONG_PARAM, kIntToDouble, 155, u"0");
    CheckPairs(kIntToDouble, decode, components);
    CheckPairs(kIntToDouble, range, components);
    if (!IsDepth(bits))
        Raise(ERR_WRONG_PARAM, kIntToDouble, 159, ToWString(bits));
    // The row size follows from the full image width, not from the region, since the source holds
    // whole rows.
    const std::uint64_t rowBytes = GetRowSize(width, components, bits);
    CheckStride(kIntToDouble, stride, rowBytes, rowCount);
    if (!source || !output)
        Raise(ERR_WRONG_PARAM, kIntToDouble, 163);
    const std::uint64_t rowValues = std::uint64_t(columnCount) * components;
    // Dividing avoids a product that might overflow. With 6 values per row and 3 rows, a capacity
    // of 17 gives 17 / 6 = 2 and is refused.
    if (capacity / rowValues < rowCount)
        Raise(ERR_SMALL_BUFFER, kIntToDouble, 166, ToWString(static_cast<std::uint64_t>(capacity)));
    // Called only for its check, with the result dropped: an inverted range pair raises here,
    // before any output is written.
    for (std::size_t i = 0; i < range.size(); i += 2)
        Clip(0, range[i], range[i + 1]);

    const double maxValue = MaxValue(bits);
    std::vector<double> factor(components, 1 / maxValue), offset(components, 0);
    // The empty-decode test sits in the loop condition, so without pairs the defaults stay. A
    // one-bit sample with the pair (1, 0) gets factor -1 and offset 1, which turns 0 into 1 and 1
    // into 0.
    for (std::size_t c = 0; !decode.empty() && c < components; ++c) {
        factor[c] = (decode[2 * c + 1] - decode[2 * c]) / maxValue;
        offset[c] = decode[2 * c];
    }
    auto value = [&](std::uint32_t s, std::size_t c) {
        // Without Decode the sample is divided rather than multiplied by the reciprocal, so the
        // largest sample gives exactly 1.
        const double v = decode.empty() ? s / maxValue : s * factor[c] + offset[c];
        return range.empty() ? v : Clip(v, range[2 * c], range[2 * c + 1]);
    };
    // Up to 8 bits every value of a component is one table entry.
    std::vector<double> table;
    if (bits <= 8) {
        // Entries are grouped by component: sample s of component c sits at c * values + s. Range
        // clamping is part of the stored result, so the row loops below do no arithmetic on the
        // values.
        const std::size_t values = std::size_t(1) << bits;
        table.resize(values * components);
        for (std::size_t c = 0; c < components; ++c)
            for (std::size_t s = 0; s < values; ++s)
                table[c * values + s] = value(static_cast<std::uint32_t>(s), c);
    }
    RowSource rows(source, sourceSize, rowBytes, stride);
    // Counted in samples. Being a multiple of the component count, it does not shift the
    // components, so q % components below is right for any first column.
    const std::uint64_t first = std::uint64_t(firstColumn) * components;
    double* out = output;
    for (std::uint32_t j = 0; j < rowCount; ++j) {
        const std::uint8_t* row = rows.Row(firstRow + j);
        if (bits == 8) {
            // Whole-byte samples can be walked with a pointer, which spares the bit arithmetic and
            // the remainder per sample.
            const std::uint8_t* p = row + first;
            for (std::uint64_t k = 0; k < columnCount; ++k)
                for (std::size_t c = 0; c < components; ++c)
                    *out++ = table[c * 256 + *p++];
        } else if (bits < 8) {
            const std::size_t values = std::size_t(1) << bits;
            for (std::uint64_t q = 0; q < rowValues; ++q)
                *out++ = table[(q % components) * values + Get(row, first + q, bits)];
        } else {
            // A table for 16 bits would need 65536 entries per component, so each sample is
            // computed on the spot.
            for (std::uint64_t q = 0; q < rowValues; ++q)
                *out++ = value(Get(row, first + q, bits), q % components);
        }
    }
}

void SamplesDoubleToInt(std::uint32_t columnCount, std::uint32_t rowCount, std::uint8_t components,
                        const std::vector<double>& range, const double* input, std::size_t inputCount,
                        std::uint8_t bits, std::int32_t stride, std::uint8_t* output, std::size_t outputSize)
{
    if (columnCount == 0)
        Raise(ERR_WRONG_PARAM, kDoubleToInt, 215, u"0");
    if (rowCount == 0)
        Raise(ERR_WRONG_PARAM, kDoubleToInt, 217, u"0");
    if (components == 0)
        Raise(ERR_WRONG_PARAM, kDoubleToInt, 219, u"0");
    CheckPairs(kDoubleToInt, range, components);
    const std::uint64_t rowValues = std::uint64_t(columnCount) * components;
    if (!input || inputCount / rowValues < rowCount)
        Raise(ERR_WRONG_PARAM, kDoubleToInt, 223, ToWString(static_cast<std::uint64_t>(inputCount)));
    if (!IsDepth(bits))
        Raise(ERR_WRONG_PARAM, kDoubleToInt, 225, ToWString(bits));
    // Unlike the readers, this function has no enclosing image: the row size comes from the
    // columns written.
    const std::uint64_t rowBytes = GetRowSize(columnCount, components, bits);
    CheckStride(kDoubleToInt, stride, rowBytes, rowCount);
    if (!output)
        Raise(ERR_WRONG_PARAM, kDoubleToInt, 229);
    if (outputSize < Covered(rowCount, stride, rowBytes))
        Raise(ERR_SMALL_BUFFER, kDoubleToInt, 231, ToWString(static_cast<std::uint64_t>(outputSize)));

    const double maxValue = MaxValue(bits);
    // The defaults stand for a range of 0 to 1, where scaling is just a multiplication by the
    // largest sample.
    std::vector<double> low(components, 0), high(components, 1), factor(components, maxValue);
    for (std::size_t c = 0; !range.empty() && c < components; ++c) {
        low[c] = range[2 * c];
        high[c] = range[2 * c + 1];
        factor[c] = maxValue / (high[c] - low[c]);
        // The negated test also catches inverted pairs and NaN limits. The factor is replaced, so
        // whatever the division above gave is not used.
        if (!(low[c] < high[c])) { // an empty range maps everything to 0
            high[c] = low[c];
            factor[c] = 0;
        }
    }
    const double* in = input;
    for (std::uint32_t j = 0; j < rowCount; ++j) {
        // Bytes between the end of a packed row and the next stride are left as they were.
        std::uint8_t* row = output + j * Magnitude(stride);
        for (std::uint64_t q = 0; q < rowValues; ++q) {
            const std::size_t c = q % components;
            // Clamps to the range, moves its low end to 0 and rounds halves up. At 8 bits, 0.5 in
            // the range 0 to 1 gives floor(127.5 + 0.5) = 128; for a range of -128 to 127 the
            // factor is 1 and an input of 0 also gives 128.
            const double v = std::floor((Bound(*in++, low[c], high[c]) - low[c]) * factor[c] + 0.5);
            // The second bound keeps the cast defined: a NaN that came from the range limits
            // becomes 0, and rounding cannot exceed the largest sample.
            Put(row, q, bits, static_cast<std::uint32_t>(Bound(v, 0, maxValue)));
        }
    }
}

namespace {

// What the repackers share: checks, then one value table per component (or
// the computation for 16-bit input) and the rows.
void Repack(const char* function, bool exactly, std::uint32_t width, std::uint32_t height,
            std::uint32_t firstColumn, std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
            std::uint8_t components, const std::vector<double>& decode, std::uint8_t inputBits,
            std::int32_t inputStride, const std::uint8_t* source, std::size_t sourceSize, std::uint8_t outputBits,
            std::int32_t outputStride, std::uint8_t* output, std::size_t outputSize)
{
    // Input rows are measured by the image width and output rows by the region's columns, so the
    // output is a compact picture of the region alone.
    CheckRegion(function, width, height, firstColumn, columnCount, firstRow, rowCount);
    if (components == 0)
        Raise(ERR_WRONG_PARAM, function, 270, u"0");
    if (!IsDepth(inputBits))
        Raise(ERR_WRONG_PARAM, function, 272, ToWString(inputBits));
    const std::uint64_t inputRow = GetRowSize(width, components, inputBits);
    CheckStride(function, inputStride, inputRow, rowCount);
    if (!source)
        Raise(ERR_WRONG_PARAM, function, 276);
    // Unchanged values need a depth that can hold them; in a narrower one Put would cut off their
    // high bits.
    if (!IsDepth(outputBits) || (exactly && outputBits < inputBits))
        Raise(ERR_WRONG_PARAM, function, 278, ToWString(outputBits));
    const std::uint64_t outputRow = GetRowSize(columnCount, components, outputBits);
    CheckStride(function, outputStride, outputRow, rowCount);
    if (!output)
        Raise(ERR_WRONG_PARAM, function, 282);
    if (outputSize < Covered(rowCount, outputStride, outputRow))
        Raise(ERR_SMALL_BUFFER, function, 284, ToWString(static_cast<std::uint64_t>(outputSize)));
    // With exactly set the pairs are ignored altogether, so their number is not checked either.
    const bool decoding = !exactly && !decode.empty();
    if (decoding)
        CheckPairs(function, decode, components);

    RowSource rows(source, sourceSize, inputRow, inputStride);
    const std::uint64_t first = std::uint64_t(firstColumn) * components;
    const std::uint64_t rowValues = std::uint64_t(columnCount) * components;
    // Equal depths without decoding copy bytes when the region starts on a
    // byte and its last byte holds nothing beyond it.
    const std::uint64_t firstBit = first * inputBits;
    // A region of 3 four-bit columns from column 2 starts at bit 8, on a byte, but is 12 bits
    // long, so its last byte also holds the next pixel and the copy is refused. At full width the
    // spare bits are the source row's own padding, and they are copied along with it.
    if ((exactly || !decoding) && inputBits == outputBits && firstBit % 8 == 0 &&
        (columnCount == width || (rowValues * inputBits) % 8 == 0)) {
        for (std::uint32_t j = 0; j < rowCount; ++j)
            std::memcpy(output + j * Magnitude(outputStride), rows.Row(firstRow + j) + firstBit / 8, outputRow);
        return;
    }

    const std::uint64_t mi = MaxValue(inputBits), mo = MaxValue(outputBits);
    auto convert = [&](std::uint32_t s, std::size_t c) -> std::uint32_t {
        if (exactly)
            return s;
        if (decoding) {
            const double d0 = decode[2 * c], d1 = decode[2 * c + 1];
            // Decoding yields a fraction that is then scaled to the output depth. A one-bit 0 with
            // the pair (1, 0) becomes 255 at 8 bits, and a 1 becomes 0.
            const double v = (d0 + s * (d1 - d0) / static_cast<double>(mi)) * static_cast<double>(mo);
            // Bounding comes before rounding, so the cast sees neither a negative value nor a NaN,
            // and the largest result is floor(mo + 0.5) = mo.
            return static_cast<std::uint32_t>(std::floor(Bound(v, 0, static_cast<double>(mo)) + 0.5));
        }
        // Among these depths the larger maximum is a multiple of the smaller one, so the division
        // leaves no remainder: a 4-bit 9 becomes 255 * 9 / 15 = 153.
        if (inputBits < outputBits)
            return static_cast<std::uint32_t>(mo * s / mi);
        // Narrowing has to round to the nearest step: an 8-bit 200 becomes 200 * 15 / 255 = 11.76
        // at 4 bits, stored as 12.
        if (inputBits > outputBits)
            return static_cast<std::uint32_t>(std::floor(s * static_cast<double>(mo) / static_cast<double>(mi) + 0.5));
        // Reached for equal depths when the region could not be copied as bytes.
        return s;
    };
    std::vector<std::uint32_t> table;
    // Zero for 16-bit input, which doubles as the sign that there is no table.
    const std::size_t values = inputBits <= 8 ? std::size_t(1) << inputBits : 0;
    if (values) {
        table.resize(values * components);
        for (std::size_t c = 0; c < components; ++c)
            for (std::size_t s = 0; s < values; ++s)
                table[c * values + s] = convert(static_cast<std::uint32_t>(s), c);
    }
    if (values && inputBits < 8 && outputBits == 8) {
        // Packed samples widened to bytes, the commonest case (bitonal and
        // 4-bit scans): the same reads and table without the general steps.
        const std::uint32_t mask = std::uint32_t(mi);
        for (std::uint32_t j = 0; j < rowCount; ++j) {
            const std::uint8_t* in = rows.Row(firstRow + j);
            std::uint8_t* out = output + j * Magnitude(outputStride);
            std::uint64_t bit = first * inputBits;
            // Comes out as 0, since a region starts on a whole pixel; from there the counter
            // replaces a remainder per sample.
            std::size_t c = first % components;
            std::uint64_t q = 0;
            // Requires the region to begin on a byte of the source; other starting columns take
            // the sample loop below.
            if (inputBits == 1 && components == 1 && bit % 8 == 0) {
                // Whole bytes of one-bit samples, eight at a time.
                const std::uint8_t t0 = static_cast<std::uint8_t>(table[0]);
                const std::uint8_t t1 = static_cast<std::uint8_t>(table[1]);
                const std::uint8_t* byte = in + bit / 8;
                // Stops before a partial byte. For 20 columns it handles 16 samples from two
                // bytes, and the loop below goes on from q = 16 with the last 4, since q and bit
                // are advanced together.
                for (; q + 8 <= rowValues; q += 8, bit += 8) {
                    const unsigned b = *byte++;
#pragma GCC unroll 8
                    // The highest bit is the leftmost sample, hence the shift of 7 - k.
                    for (int k = 0; k < 8; ++k)
                        out[q + k] = (b >> (7 - k)) & 1 ? t1 : t0;
                }
            }
            for (; q < rowValues; ++q, bit += inputBits) {
                const std::uint32_t v = (in[bit >> 3] >> (8 - inputBits - (bit & 7))) & mask;
                out[q] = static_cast<std::uint8_t>(table[c * values + v]);
                if (++c == components)
                    c = 0;
            }
        }
        return;
    }
    for (std::uint32_t j = 0; j < rowCount; ++j) {
        const std::uint8_t* in = rows.Row(firstRow + j);
        std::uint8_t* out = output + j * Magnitude(outputStride);
        // Runs upward from 0 in every row, the order Put needs for depths below 8.
        for (std::uint64_t q = 0; q < rowValues; ++q) {
            const std::size_t c = q % components;
            const std::uint32_t s = Get(in, first + q, inputBits);
            Put(out, q, outputBits, values ? table[c * values + s] : convert(s, c));
        }
    }
}

} // namespace

void SamplesIntToInt(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                     std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
                     std::uint8_t components, const std::vector<double>& decode, std::uint8_t inputBits,
                     std::int32_t inputStride, const std::uint8_t* source, std::size_t sourceSize,
                     std::uint8_t outputBits, std::int32_t outputStride, std::uint8_t* output,
                     std::size_t outputSize)
{
    // With the flag false, values are rescaled to the output depth and go through the Decode pairs
    // if there are any.
    Repack(kIntToInt, false, width, height, firstColumn, columnCount, firstRow, rowCount, components, decode,
           inputBits, inputStride, source, sourceSize, outputBits, outputStride, output, outputSize);
}

void SamplesIntExactlyToInt8(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                             std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
                             std::uint8_t components, const std::vector<double>& decode,
                             std::uint8_t inputBits, std::int32_t inputStride, const std::uint8_t* source,
                             std::size_t sourceSize, std::uint8_t outputBits, std::int32_t outputStride,
                             std::uint8_t* output, std::size_t outputSize)
{
    // The pairs are passed on only to share the signature; the flag makes Repack leave them
    // unread.
    Repack(kExactly, true, width, height, firstColumn, columnCount, firstRow, rowCount, components, decode,
           inputBits, inputStride, source, sourceSize, outputBits, outputStride, output, outputSize);
}

void SamplesIndexToInt(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                       std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
                       std::uint8_t indexBits, std::int32_t inputStride, const std::uint8_t* indexes,
                       std::size_t indexSize, const std::uint8_t* palette, std::size_t paletteSize,
                       std::uint8_t paletteBits, std::uint8_t paletteComponents, std::int32_t outputStride,
                       std::uint8_t* output, std::size_t outputSize)
{
    CheckRegion(kIndex, width, height, firstColumn, columnCount, firstRow, rowCount);
    // A 16-bit index is refused, although IsDepth would accept that depth for ordinary samples.
    if (indexBits != 1 && indexBits != 2 && indexBits != 4 && indexBits != 8)
        Raise(ERR_WRONG_PARAM, kIndex, 366, ToWString(indexBits));
    const std::uint64_t inputRow = GetRowSize(width, 1, indexBits);
    CheckStride(kIndex, inputStride, inputRow, rowCount);
    if (!indexes || !palette)
        Raise(ERR_WRONG_PARAM, kIndex, 370);
    if (!IsDepth(paletteBits))
        Raise(ERR_WRONG_PARAM, kIndex, 372, ToWString(paletteBits));
    if (paletteComponents == 0)
        Raise(ERR_WRONG_PARAM, kIndex, 374, u"0");
    const std::uint64_t entryBits = std::uint64_t(paletteComponents) * paletteBits;
    // Entries are packed with no padding between them, and an incomplete one at the end does not
    // count: 767 bytes of three 8-bit components make 255 entries.
    const std::uint64_t entries = std::uint64_t(paletteSize) * 8 / entryBits;
    // At least one entry must exist, or the entries - 1 used as the upper limit below would wrap.
    if (entries == 0)
        Raise(ERR_WRONG_PARAM, kIndex, 378, ToWString(static_cast<std::uint64_t>(paletteSize)));
    const std::uint64_t outputRow = GetRowSize(columnCount, paletteComponents, paletteBits);
    CheckStride(kIndex, outputStride, outputRow, rowCount);
    if (!output)
        Raise(ERR_WRONG_PARAM, kIndex, 382);
    if (outputSize < Covered(rowCount, outputStride, outputRow))
        Raise(ERR_SMALL_BUFFER, kIndex, 384, ToWString(static_cast<std::uint64_t>(outputSize)));

    RowSource rows(indexes, indexSize, inputRow, inputStride);
    // Used only for palettes of 8 or 16 bits, where an entry is a whole number of bytes.
    const std::uint64_t entryBytes = entryBits / 8;
    for (std::uint32_t j = 0; j < rowCount; ++j) {
        const std::uint8_t* in = rows.Row(firstRow + j);
        std::uint8_t* out = output + j * Magnitude(outputStride);
        for (std::uint64_t k = 0; k < columnCount; ++k) {
            // The limit keeps palette reads within its complete entries: with 200 entries, an
            // index of 255 takes entry 199.
            const std::uint64_t index = std::min<std::uint64_t>(Get(in, firstColumn + k, indexBits), entries - 1);
            if (paletteBits >= 8) {
                // Palette and output share depth and byte order, so 16-bit entries need no
                // reassembly.
                std::memcpy(out + k * entryBytes, palette + index * entryBytes, entryBytes);
            } else {
                // Narrow entries may start inside a byte: with three 4-bit components, entry 1
                // begins at sample 3, which is bit 12. They are therefore moved sample by sample,
                // in the ascending order that Put needs.
                for (std::uint64_t c = 0; c < paletteComponents; ++c)
                    Put(out, k * paletteComponents + c, paletteBits,
                        Get(palette, index * paletteComponents + c, paletteBits));
            }
        }
    }
}

} // namespace Zorvane::Folian::DAL::Helpers
