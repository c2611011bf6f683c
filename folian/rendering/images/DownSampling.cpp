/*
 * Shrinks a packed picture to 8-bit samples, averaging blocks or, for indexed input, taking each
 * block's first sample. The arguments are checked before anything is written. Output then goes out
 * in one forward pass: block rows, blocks across, components within a block. A block is cut first
 * to the picture's edge and then to the bytes present, and Sample unpacks the values left. The
 * destination must have room for the whole result.
 */
#include "folian/rendering/images/DownSampling.h"

#include <algorithm>
#include <string>

#include "folian/ErrorCodes.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

constexpr const char* kDownSampling = "Zorvane::Folian::DAL::Rendering::DownSampling";

Quelm::WString Text(std::int64_t v)
{
    const std::string s = std::to_string(v);
    return Quelm::WString(s.begin(), s.end());
}

// Samples are packed from the high bit down, 16-bit ones high byte first. Depths below 8 must be
// 1, 2 or 4, so that none crosses a byte.
unsigned Sample(const std::uint8_t* row, std::size_t available, std::uint64_t index, int bits)
{
    if (bits == 16) {
        const std::uint64_t at = index * 2;
        return at + 1 < available ? (unsigned(row[at]) << 8) | row[at + 1] : 0;
    }
    if (bits == 8)
        return index < available ? row[index] : 0;
    // With 2 bits, index 3 starts at bit 6: the shift is 8 - 2 - 6 = 0 and the mask 3, the lowest
    // two bits.
    const std::uint64_t bit = index * unsigned(bits);
    if (bit / 8 >= available)
        return 0;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

} // namespace

void DownSampling(const std::uint8_t* source, std::size_t sourceSize, std::uint8_t* destination, std::int64_t width,
                  std::int64_t height, int, int, int components, int bits, int fx, int fy, bool indexed)
{
    if (!source)
        Folian::Raise(ERR_WRONG_PARAM, kDownSampling, 175);
    if (!destination)
        Folian::Raise(ERR_WRONG_PARAM, kDownSampling, 179);
    if (width < 0)
        Folian::Raise(ERR_WRONG_PARAM, kDownSampling, 183, Text(width));
    if (height < 0)
        Folian::Raise(ERR_WRONG_PARAM, kDownSampling, 187, Text(height));
    if (components < 1)
        Folian::Raise(ERR_WRONG_PARAM, kDownSampling, 191);
    if (bits < 1)
        Folian::Raise(ERR_WRONG_PARAM, kDownSampling, 195);
    // A step of 0 would keep the loops below from advancing.
    if (fx < 1)
        Folian::Raise(ERR_WRONG_PARAM, kDownSampling, 199);
    if (fy < 1)
        Folian::Raise(ERR_WRONG_PARAM, kDownSampling, 203);
    const double scale = indexed ? 1.0 : 255.0 / double((1ull << bits) - 1);
    const std::uint64_t stride = (std::uint64_t(width) * unsigned(components) * unsigned(bits) + 7) / 8;
    // Samples past the data are 0, so only the part of a block that has
    // data is read: a huge image declared on a short stream costs no more
    // than its data and its output.
    const std::uint64_t rowsWithData = stride ? (std::uint64_t(sourceSize) + stride - 1) / stride : 0;
    std::uint8_t* out = destination;
    for (std::int64_t y = 0; y < height; y += fy)
        for (std::int64_t x = 0; x < width; x += fx)
            for (int c = 0; c < components; ++c) {
                const std::int64_t yEnd = std::min<std::int64_t>(y + fy, height);
                const std::int64_t xEnd = std::min<std::int64_t>(x + fx, width);
                // Edge blocks divide by their own smaller size, but samples missing from the data
                // still count.
                const double count = indexed ? 1.0 : double(yEnd - y) * double(xEnd - x);
                const std::int64_t rowEnd = std::min<std::int64_t>(indexed ? y + 1 : yEnd, std::int64_t(rowsWithData));
                double sum = 0;
                for (std::int64_t j = y; j < rowEnd; ++j) {
                    const std::uint64_t start = std::uint64_t(j) * stride;
                    // It cannot wrap: j is below rowsWithData, so the row starts before the data
                    // ends.
                    const std::size_t available = std::size_t(std::uint64_t(sourceSize) - start);
                    const std::uint64_t n = unsigned(components), k = unsigned(c);
                    const std::uint64_t samples =
                        bits == 16 ? available / 2 : std::uint64_t(available) * 8 / unsigned(bits);
                    if (samples <= k)
                        continue;
                    // Columns whose component k is present: 7 samples of 3 components give 3
                    // columns for k = 0 but 2 for k = 1.
                    const auto filled = std::int64_t((samples - k + n - 1) / n);
                    const std::int64_t columnEnd = std::min<std::int64_t>(indexed ? x + 1 : xEnd, filled);
                    for (std::int64_t i = x; i < columnEnd; ++i)
                        sum += Sample(source + start, available, std::uint64_t(i) * n + k, bits) * scale;
                }
                *out++ = std::uint8_t(sum / count);
            }
}

} // namespace Zorvane::Folian::DAL::Rendering
