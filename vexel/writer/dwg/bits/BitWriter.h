#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
    void B(bool bit);
    void BB(unsigned twoBits);
    void Bits(std::uint64_t value, unsigned count);
    void RC(std::uint8_t value) { Bits(value, 8); }
    void RS(std::uint16_t value);
    void RL(std::uint32_t value);
    void RD(double value);
    // The three-way codes: a short value, 0, 256 or the full value.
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
    void Bytes(const void* data, std::size_t count);

    // Pads the last byte with zero bits.
    void AlignByte();
    std::uint64_t BitCount() const { return bits_; }
    const std::vector<std::uint8_t>& Data() const { return data_; }
    std::vector<std::uint8_t>& Data() { return data_; }
    // Overwrites count bits at a bit position already written.
    void Patch(std::uint64_t position, std::uint64_t value, unsigned count);

private:
    std::vector<std::uint8_t> data_;
    std::uint64_t bits_ = 0;
};

// Modular values of the object map and the object sizes.
void AppendModularChar(std::vector<std::uint8_t>& out, std::int64_t value, bool isSigned);
void AppendModularShort(std::vector<std::uint8_t>& out, std::uint32_t value);

} // namespace Zorvane::Vexel::Dwg
