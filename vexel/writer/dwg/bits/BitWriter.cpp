/*
 * Holds the less frequent writes of the bit coder, beside the inline ones in the header. Each
 * value is reduced to a bit pattern and placed at bits_, the shared end position, which then moves
 * on by the bits written; data_ is kept longer than that so that whole words can be stored. Patch
 * rewrites earlier bits and leaves the end where it is. The two modular functions work apart from
 * the writer, on a plain byte vector.
 */
#include "vexel/writer/dwg/bits/BitWriter.h"

#include <algorithm>
#include <cstring>

namespace Zorvane::Vexel::Dwg {

void BitWriter::Grow(std::size_t bytes) { data_.resize(std::max(bytes + 56, 2 * data_.size())); }

// As Bits, the value reaching into a ninth byte: the last byte's bits so
// far and the value's high bits as one word, its low bits (1 to 7) at
// the top of the ninth byte, which has nothing after them.
void BitWriter::Wide(std::uint64_t value, unsigned count)
{
    const unsigned offset = static_cast<unsigned>(bits_ & 7);
    if (count < 64)
        value &= (std::uint64_t(1) << count) - 1;
    const auto at = static_cast<std::size_t>(bits_ >> 3);
    if (data_.size() < at + 16)
        Grow(at + 16);
    // The bits that spill over: at offset 5 a count of 62 gives 3, so 59 bits complete the first
    // eight bytes and the low 3 go to the top of the ninth.
    const unsigned rest = offset + count - 64;
    std::uint64_t high = value >> rest;
    high |= static_cast<std::uint64_t>(data_[at] & (0xFF00u >> offset)) << 56;
    high = __builtin_bswap64(high);
    std::memcpy(data_.data() + at, &high, sizeof high);
    data_[at + 8] = static_cast<std::uint8_t>(value << (8 - rest));
    bits_ += count;
}

void BitWriter::DD(double value, double preset)
{
    std::uint64_t raw = 0, base = 0;
    std::memcpy(&raw, &value, sizeof raw);
    std::memcpy(&base, &preset, sizeof base);
    // The bit patterns are compared, not the numbers, so 0.0 and -0.0 count as different and a NaN
    // equals its own pattern.
    if (raw == base) {
        BB(0);
    } else if ((raw >> 32) == (base >> 32)) {
        // The low four bytes differ (BB 1, RL).
        Bits(std::uint64_t(1) << 32 | __builtin_bswap32(static_cast<std::uint32_t>(raw)), 34);
    } else if ((raw >> 48) == (base >> 48)) {
        // Bytes 4 and 5 first, then the low four (BB 2, RS, RL).
        Bits(std::uint64_t(2) << 48 | std::uint64_t(__builtin_bswap16(static_cast<std::uint16_t>(raw >> 32))) << 32 |
                 __builtin_bswap32(static_cast<std::uint32_t>(raw)),
             50);
    } else {
        BB(3);
        RD(value);
    }
}

void BitWriter::BE(double x, double y, double z)
{
    if (x == 0.0 && y == 0.0 && z == 1.0) {
        B(true);
        return;
    }
    B(false);
    BD3(x, y, z);
}

void BitWriter::BT(double thickness)
{
    std::uint64_t raw = 0;
    std::memcpy(&raw, &thickness, sizeof raw);
    // Tests the pattern, so -0.0 is written in full rather than as the default.
    if (raw == 0) {
        B(true);
        return;
    }
    B(false);
    BD(thickness);
}

void BitWriter::TV(std::string_view text)
{
    if (text.empty()) {
        BS(0);
        return;
    }
    // The count includes the NUL: "A" gives 2, while empty text has neither bytes nor NUL.
    BS(static_cast<std::uint16_t>(text.size() + 1));
    Bytes(text.data(), text.size());
    RC(0);
}

void BitWriter::Bytes(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if ((bits_ & 7) == 0) {
        const auto at = static_cast<std::size_t>(bits_ >> 3);
        if (data_.size() < at + count + 8)
            Grow(at + count + 8);
        if (count > 0)
            std::memcpy(data_.data() + at, bytes, count);
        bits_ += 8 * static_cast<std::uint64_t>(count);
        return;
    }
    // Seven bytes a write, high byte first, as RC would put them.
    std::size_t i = 0;
    // 56 bits after an offset of at most 7 still fit one eight-byte store, so Wide is not needed.
    for (; i + 7 <= count; i += 7) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 7);
        Bits(__builtin_bswap64(word) >> 8, 56);
    }
    for (; i < count; ++i)
        RC(bytes[i]);
}

void BitWriter::AlignByte()
{
    // Moving the end is enough, since each store leaves zeros after its bits in the last byte.
    bits_ = (bits_ + 7) & ~std::uint64_t(7);
}

void BitWriter::Patch(std::uint64_t position, std::uint64_t value, unsigned count)
{
    const auto at = static_cast<std::size_t>(position >> 3);
    const unsigned offset = static_cast<unsigned>(position & 7);
    if (data_.size() < at + 8)
        Grow(at + 8);
    // Distance of the field from the word's low end: position 10 with count 3 gives byte 1, offset
    // 2 and shift 59.
    const unsigned shift = 64 - offset - count;
    const std::uint64_t mask = ((std::uint64_t(1) << count) - 1) << shift;
    std::uint64_t word = 0;
    std::memcpy(&word, data_.data() + at, sizeof word);
    word = __builtin_bswap64(word);
    word = (word & ~mask) | ((value << shift) & mask);
    word = __builtin_bswap64(word);
    std::memcpy(data_.data() + at, &word, sizeof word);
}

void AppendModularChar(std::vector<std::uint8_t>& out, std::int64_t value, bool isSigned)
{
    std::uint8_t bytes[10];
    out.insert(out.end(), bytes, PutModularChar(bytes, value, isSigned));
}

void AppendModularShort(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (;;) {
        if (value <= 0x7FFF) {
            out.push_back(static_cast<std::uint8_t>(value & 0xFF));
            out.push_back(static_cast<std::uint8_t>(value >> 8));
            return;
        }
        // Fifteen bits a round, low byte first, with 0x80 in the second byte meaning more follow:
        // 0x8000 becomes 00 80 01 00.
        out.push_back(static_cast<std::uint8_t>(value & 0xFF));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((value >> 8) & 0x7F)));
        value >>= 15;
    }
}

} // namespace Zorvane::Vexel::Dwg
