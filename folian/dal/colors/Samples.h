#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Packed image samples as PDF images store them: rows of pixels, pixels of
// components, 1, 2, 4, 8 or 16 bits per sample (sub-byte samples high bits
// first, 16-bit samples high byte first), rows starting on whole bytes a
// stride apart. Only the magnitude of a stride counts; a stride of 0 serves
// a single row only.
//
// Every reader is given the length of its source: rows that run past it
// read as zeros (truncated image data is common in damaged files), never
// past the end. Every writer checks that its output holds
// (rows - 1) x |stride| + the packed row. Positions are 64-bit.

namespace Zorvane::Folian::DAL::Helpers {

// x moved into [low, high]; low > high raises "Folian::ERR_WRONG_PARAM". A
// NaN comes back unchanged.
double Clip(double x, double low, double high);

// ceil(width x components x bits / 8).
std::uint64_t GetRowSize(std::uint32_t width, std::uint8_t components, std::uint8_t bits);

// The region's samples as doubles, row by row without gaps: s / max, or
// through the component's Decode pair, then clamped to its range pair.
void SamplesIntToDouble(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                        std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
                        std::uint8_t components, const std::vector<double>& decode,
                        const std::vector<double>& range, std::uint8_t bits, std::int32_t stride,
                        const std::uint8_t* source, std::size_t sourceSize, double* output,
                        std::size_t capacity);

// Doubles (0..1, or each component's range pair) packed into samples of the
// depth, row j at j x |stride|.
void SamplesDoubleToInt(std::uint32_t columnCount, std::uint32_t rowCount, std::uint8_t components,
                        const std::vector<double>& range, const double* input, std::size_t inputCount,
                        std::uint8_t bits, std::int32_t stride, std::uint8_t* output, std::size_t outputSize);

// The region repacked to another depth, optionally through Decode pairs.
void SamplesIntToInt(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                     std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
                     std::uint8_t components, const std::vector<double>& decode, std::uint8_t inputBits,
                     std::int32_t inputStride, const std::uint8_t* source, std::size_t sourceSize,
                     std::uint8_t outputBits, std::int32_t outputStride, std::uint8_t* output,
                     std::size_t outputSize);

// The region's sample values unchanged in samples of a depth at least the
// input's (a 2-bit 3 becomes the byte 3); the Decode is not applied.
void SamplesIntExactlyToInt8(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                             std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
                             std::uint8_t components, const std::vector<double>& decode,
                             std::uint8_t inputBits, std::int32_t inputStride, const std::uint8_t* source,
                             std::size_t sourceSize, std::uint8_t outputBits, std::int32_t outputStride,
                             std::uint8_t* output, std::size_t outputSize);

// Palette entries for the region's index samples. An index beyond the
// palette's last entry takes the last entry.
void SamplesIndexToInt(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                       std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
                       std::uint8_t indexBits, std::int32_t inputStride, const std::uint8_t* indexes,
                       std::size_t indexSize, const std::uint8_t* palette, std::size_t paletteSize,
                       std::uint8_t paletteBits, std::uint8_t paletteComponents, std::int32_t outputStride,
                       std::uint8_t* output, std::size_t outputSize);

} // namespace Zorvane::Folian::DAL::Helpers
