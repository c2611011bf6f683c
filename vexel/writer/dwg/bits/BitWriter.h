#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zorvane::Vexel::Dwg {

// A DWG handle reference: its code (2 soft owner, 3 hard owner, 4 soft
// pointer, 5 hard pointer; 0 for an object's own handle) and value.
struct HandleRef {
    std::uint8_t code = 0;
    std::uint64_t value = 0;
};

// Writes the bit-coded values of the R2000 layout, most significant bit
// first in each byte.
class BitWriter {
public:
    void B(bool bit) { Bits(bit ? 1 : 0, 1); }
    void BB(unsigned twoBits) { Bits(twoBits & 3, 2); }
    // The low count bits of value (count at most 64), highest first.
    void Bits(std::uint64_t value, unsigned count);
    void RC(std::uint8_t value) { Bits(value, 8); }
    // The raw values are little-endian bytes, each written high bit first.
    void RS(std::uint16_t value) { Bits(__builtin_bswap16(value), 16); }
    void RL(std::uint32_t value) { Bits(__builtin_bswap32(value), 32); }
    void RD(double value);
    // The three-way codes: a short value, 0, 256 or the full value, each
    // with its two-bit code in one write.
    void BS(std::uint16_t value);
    void BL(std::uint32_t value);
    void BD(double value);
    // A double written as its difference from a default (R2000 "DD").
    void DD(double value, double preset);
    void RD2(double x, double y) { RD(x), RD(y); }
    void BD2(double x, double y) { BD(x), BD(y); }
    void BD3(double x, double y, double z) { BD(x), BD(y), BD(z); }
    // Extrusion and thickness with their one-bit defaults.
    void BE(double x, double y, double z);
    void BT(double thickness);
    // Text: a BS byte count, then the bytes and a closing NUL.
    void TV(std::string_view text);
    void H(const HandleRef& ref);
    // The handle reference, then count more bits, in one write where
    // they fit one; two references the same way.
    void H(const HandleRef& ref, std::uint64_t after, unsigned count);
    void H2(const HandleRef& first, const HandleRef& second);
    // A BS value's bits, code first, and how many.
    static std::pair<std::uint64_t, unsigned> BSCode(std::uint16_t value);
    void Bytes(const void* data, std::size_t count);

    // Empties the writer; its memory stays for what comes next.
    void Clear() { bits_ = 0; }
    // Pads the last byte with zero bits.
    void AlignByte();
    std::uint64_t BitCount() const { return bits_; }
    // The bytes written, the last one padded with zero bits.
    std::span<const std::uint8_t> Data() const { return {data_.data(), static_cast<std::size_t>((bits_ + 7) >> 3)}; }
    // Overwrites count bits (at most 56) at a bit position already written.
    void Patch(std::uint64_t position, std::uint64_t value, unsigned count);

private:
    void Grow(std::size_t bytes);
    void Put64(std::uint64_t value);
    // More bits than fit one store after the last byte's.
    void Wide(std::uint64_t value, unsigned count);

    // Written bytes, then at least eight more of room: each value goes in
    // as one eight-byte store, the bits after it zero. What lies past that
    // is left from before a Clear and never read.
    std::vector<std::uint8_t> data_;
    std::uint64_t bits_ = 0;
};

[[gnu::always_inline]] inline void BitWriter::Bits(std::uint64_t value, unsigned count)
{
    if (count == 0)
        return;
    const unsigned offset = static_cast<unsigned>(bits_ & 7);
    if (offset + count > 64) [[unlikely]] {
        Wide(value, count);
        return;
    }
    if (count < 64)
        value &= (std::uint64_t(1) << count) - 1;
    const auto at = static_cast<std::size_t>(bits_ >> 3);
    if (data_.size() < at + 8) [[unlikely]]
        Grow(at + 8);
    // The last byte's bits so far (none at a byte start, where the byte is
    // not yet written), then the value.
    std::uint64_t word = value << (64 - offset - count);
    word |= static_cast<std::uint64_t>(data_[at] & (0xFF00u >> offset)) << 56;
    word = __builtin_bswap64(word);
    std::memcpy(data_.data() + at, &word, sizeof word);
    bits_ += count;
}

// As Bits(value, 64), inline: raw doubles are most of what reaches a
// ninth byte.
inline void BitWriter::Put64(std::uint64_t value)
{
    const unsigned offset = static_cast<unsigned>(bits_ & 7);
    const auto at = static_cast<std::size_t>(bits_ >> 3);
    if (data_.size() < at + 16) [[unlikely]]
        Grow(at + 16);
    std::uint64_t high = value >> offset;
    high |= static_cast<std::uint64_t>(data_[at] & (0xFF00u >> offset)) << 56;
    high = __builtin_bswap64(high);
    std::memcpy(data_.data() + at, &high, sizeof high);
    if (offset != 0)
        data_[at + 8] = static_cast<std::uint8_t>(value << (8 - offset));
    bits_ += 64;
}

inline void BitWriter::RD(double value)
{
    std::uint64_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    Put64(__builtin_bswap64(raw));
}

inline std::pair<std::uint64_t, unsigned> BitWriter::BSCode(std::uint16_t value)
{
    if (value == 0)
        return {2, 2};
    if (value == 256)
        return {3, 2};
    if (value < 256)
        return {0x100u | value, 10};
    return {__builtin_bswap16(value), 18};
}

inline void BitWriter::BS(std::uint16_t value)
{
    const auto [bits, count] = BSCode(value);
    Bits(bits, count);
}

inline void BitWriter::BL(std::uint32_t value)
{
    if (value == 0)
        Bits(2, 2);
    else if (value < 256)
        Bits(0x100u | value, 10);
    else
        Bits(__builtin_bswap32(value), 34);
}

inline void BitWriter::BD(double value)
{
    std::uint64_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    if (raw == 0)
        Bits(2, 2);
    else if (value == 1.0)
        Bits(1, 2);
    else
        Bits(0, 2), Put64(__builtin_bswap64(raw));
}

// The code and the byte count in one nibble each, then the value's bytes,
// highest first.
inline void BitWriter::H(const HandleRef& ref)
{
    const unsigned count = ref.value == 0 ? 0 : static_cast<unsigned>(71 - __builtin_clzll(ref.value)) >> 3;
    const std::uint64_t head = static_cast<std::uint64_t>((ref.code & 0xFu) << 4 | count);
    if (count < 8)
        Bits(head << (8 * count) | ref.value, 8 + 8 * count);
    else
        Bits(head, 8), Bits(ref.value, 64);
}

namespace Handles {
// The bytes a reference's value takes (0 to 8).
inline unsigned Count(const HandleRef& ref)
{
    return ref.value == 0 ? 0 : static_cast<unsigned>(71 - __builtin_clzll(ref.value)) >> 3;
}
// Its bits, valid for fewer than 8 value bytes.
inline std::uint64_t Code(const HandleRef& ref, unsigned count)
{
    return static_cast<std::uint64_t>((ref.code & 0xFu) << 4 | count) << (8 * count) | ref.value;
}
} // namespace Handles

inline void BitWriter::H(const HandleRef& ref, std::uint64_t after, unsigned count)
{
    const unsigned bytes = Handles::Count(ref);
    if (9 + bytes * 8 + count > 65) {
        H(ref);
        Bits(after, count);
        return;
    }
    if (count < 64)
        after &= (std::uint64_t(1) << count) - 1;
    Bits(Handles::Code(ref, bytes) << count | after, 8 + 8 * bytes + count);
}

inline void BitWriter::H2(const HandleRef& first, const HandleRef& second)
{
    const unsigned a = Handles::Count(first), b = Handles::Count(second);
    if (a + b > 6) {
        H(first);
        H(second);
        return;
    }
    Bits(Handles::Code(first, a) << (8 + 8 * b) | Handles::Code(second, b), 16 + 8 * (a + b));
}

// Modular values of the object map and the object sizes.
void AppendModularChar(std::vector<std::uint8_t>& out, std::int64_t value, bool isSigned);
// The same into out (room for 10 bytes); the end of what it wrote.
inline std::uint8_t* PutModularChar(std::uint8_t* out, std::int64_t value, bool isSigned)
{
    const bool negative = isSigned && value < 0;
    std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
    // Seven bits a byte, low first; a signed value keeps the last byte's
    // 0x40 for its sign.
    const unsigned room = isSigned ? 0x3F : 0x7F;
    for (; magnitude > room; magnitude >>= 7)
        *out++ = static_cast<std::uint8_t>(0x80 | (magnitude & 0x7F));
    *out++ = static_cast<std::uint8_t>(negative ? magnitude | 0x40 : magnitude);
    return out;
}
void AppendModularShort(std::vector<std::uint8_t>& out, std::uint32_t value);

} // namespace Zorvane::Vexel::Dwg
