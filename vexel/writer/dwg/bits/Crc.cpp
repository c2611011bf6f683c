/*
 * Computes a 16-bit check through look-up tables built at compile time, eight bytes a step while
 * that many are left and one at a time for the rest. Nothing is kept between calls: the result of
 * one block, given as the seed of the next, yields the value of both blocks as one.
 */
#include "vexel/writer/dwg/bits/Crc.h"

#include <array>

namespace Zorvane::Vexel::Dwg {
namespace {

// kTables[0] is the byte table; kTables[k] gives a byte's effect with k
// more bytes after it, so that eight bytes take eight look-ups in one step.
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables MakeTables()
{
    Tables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t value = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? static_cast<std::uint16_t>((value >> 1) ^ 0xA001) : static_cast<std::uint16_t>(value >> 1);
        tables[0][i] = value;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            // Pushes one more zero byte through the register: for k = 1 and i = 1, before is
            // 0xC0C1, giving 0xC0 ^ tables[0][0xC1].
            const std::uint16_t before = tables[k - 1][i];
            tables[k][i] = static_cast<std::uint16_t>((before >> 8) ^ tables[0][before & 0xFF]);
        }
    return tables;
}

constexpr Tables kTables = MakeTables();
static_assert(kTables[0][1] == 0xC0C1 && kTables[0][2] == 0xC181 && kTables[0][255] == 0x4040);

} // namespace

std::uint16_t Crc16(const std::uint8_t* data, std::size_t count, std::uint16_t seed)
{
    std::uint32_t crc = seed;
    for (; count >= 8; count -= 8, data += 8) {
        // The running value is 16 bits wide, so it reaches into the first two bytes alone.
        const std::uint32_t low = (data[0] | static_cast<std::uint32_t>(data[1]) << 8) ^ crc;
        crc = kTables[7][low & 0xFF] ^ kTables[6][low >> 8] ^ kTables[5][data[2]] ^ kTables[4][data[3]] ^
              kTables[3][data[4]] ^ kTables[2][data[5]] ^ kTables[1][data[6]] ^ kTables[0][data[7]];
    }
    for (; count > 0; --count, ++data)
        crc = (crc >> 8) ^ kTables[0][(crc ^ *data) & 0xFF];
    return static_cast<std::uint16_t>(crc);
}

} // namespace Zorvane::Vexel::Dwg
