#include "vexel/writer/dwg/bits/BitWriter.h"

#include <cstring>

namespace Zorvane::Vexel::Dwg {

void BitWriter::B(bool bit)
{
    const unsigned offset = static_cast<unsigned>(bits_ & 7);
    if (offset == 0)
        data_.push_back(0);
    if (bit)
        data_.back() = static_cast<std::uint8_t>(data_.back() | (0x80u >> offset));
    ++bits_;
}

void BitWriter::Bits(std::uint64_t value, unsigned count)
{
    if ((bits_ & 7) == 0 && (count & 7) == 0) {
        for (unsigned shift = count; shift > 0; shift -= 8)
            data_.push_back(static_cast<std::uint8_t>(value >> (shift - 8)));
        bits_ += count;
        return;
    }
    for (unsigned i = count; i > 0; --i)
        B(((value >> (i - 1)) & 1) != 0);
}

void BitWriter::BB(unsigned twoBits) { Bits(twoBits & 3, 2); }

void BitWriter::RS(std::uint16_t value)
{
    RC(static_cast<std::uint8_t>(value & 0xFF));
    RC(static_cast<std::uint8_t>(value >> 8));
}

void BitWriter::RL(std::uint32_t value)
{
    RS(static_cast<std::uint16_t>(value & 0xFFFF));
    RS(static_cast<std::uint16_t>(value >> 16));
}

void BitWriter::RD(double value)
{
    std::uint64_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    for (int i = 0; i < 8; ++i)
        RC(static_cast<std::uint8_t>(raw >> (8 * i)));
}

void BitWriter::BS(std::uint16_t value)
{
    if (value == 0)
        BB(2);
    else if (value == 256)
        BB(3);
    else if (value < 256)
        BB(1), RC(static_cast<std::uint8_t>(value));
    else
        BB(0), RS(value);
}

void BitWriter::BL(std::uint32_t value)
{
    if (value == 0)
        BB(2);
    else if (value < 256)
        BB(1), RC(static_cast<std::uint8_t>(value));
    else
        BB(0), RL(value);
}

void BitWriter::BD(double value)
{
    std::uint64_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    if (raw == 0)
        BB(2);
    else if (value == 1.0)
        BB(1);
    else
        BB(0), RD(value);
}

void BitWriter::DD(double value, double preset)
{
    std::uint64_t raw = 0, base = 0;
    std::memcpy(&raw, &value, sizeof raw);
    std::memcpy(&base, &preset, sizeof base);
    if (raw == base) {
        BB(0);
    } else if ((raw >> 32) == (base >> 32)) {
        // The low four bytes differ.
        BB(1);
        for (int i = 0; i < 4; ++i)
            RC(static_cast<std::uint8_t>(raw >> (8 * i)));
    } else if ((raw >> 48) == (base >> 48)) {
        // Bytes 4 and 5 first, then the low four.
        BB(2);
        RC(static_cast<std::uint8_t>(raw >> 32));
        RC(static_cast<std::uint8_t>(raw >> 40));
        for (int i = 0; i < 4; ++i)
            RC(static_cast<std::uint8_t>(raw >> (8 * i)));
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
    BS(static_cast<std::uint16_t>(text.size() + 1));
    Bytes(text.data(), text.size());
    RC(0);
}

void BitWriter::H(const HandleRef& ref)
{
    unsigned count = 0;
    for (std::uint64_t v = ref.value; v; v >>= 8)
        ++count;
    Bits(static_cast<std::uint64_t>(ref.code & 0xF), 4);
    Bits(count, 4);
    for (unsigned i = count; i > 0; --i)
        RC(static_cast<std::uint8_t>(ref.value >> (8 * (i - 1))));
}

void BitWriter::Bytes(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if ((bits_ & 7) == 0) {
        data_.insert(data_.end(), bytes, bytes + count);
        bits_ += 8 * static_cast<std::uint64_t>(count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        RC(bytes[i]);
}

void BitWriter::AlignByte()
{
    bits_ = (bits_ + 7) & ~std::uint64_t(7);
}

void BitWriter::Patch(std::uint64_t position, std::uint64_t value, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        const std::uint64_t at = position + i;
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (at & 7));
        if ((value >> (count - 1 - i)) & 1)
            data_[at >> 3] = static_cast<std::uint8_t>(data_[at >> 3] | mask);
        else
            data_[at >> 3] = static_cast<std::uint8_t>(data_[at >> 3] & ~mask);
    }
}

void AppendModularChar(std::vector<std::uint8_t>& out, std::int64_t value, bool isSigned)
{
    const bool negative = isSigned && value < 0;
    std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
    // Seven bits a byte, low first; a signed value keeps the last byte's
    // 0x40 for its sign.
    for (;;) {
        const unsigned room = isSigned ? 0x3F : 0x7F;
        if (magnitude <= room) {
            std::uint8_t last = static_cast<std::uint8_t>(magnitude);
            if (negative)
                last = static_cast<std::uint8_t>(last | 0x40);
            out.push_back(last);
            return;
        }
        out.push_back(static_cast<std::uint8_t>(0x80 | (magnitude & 0x7F)));
        magnitude >>= 7;
    }
}

void AppendModularShort(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (;;) {
        if (value <= 0x7FFF) {
            out.push_back(static_cast<std::uint8_t>(value & 0xFF));
            out.push_back(static_cast<std::uint8_t>(value >> 8));
            return;
        }
        out.push_back(static_cast<std::uint8_t>(value & 0xFF));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((value >> 8) & 0x7F)));
        value >>= 15;
    }
}

} // namespace Zorvane::Vexel::Dwg
