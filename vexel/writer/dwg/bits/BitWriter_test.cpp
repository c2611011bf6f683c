#include "vexel/writer/dwg/bits/BitWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vexel/writer/dwg/bits/Crc.h"

namespace Zorvane::Vexel::Dwg {
namespace {

std::string BitsOf(const BitWriter& w)
{
    std::string out;
    for (std::uint64_t i = 0; i < w.BitCount(); ++i)
        out += (w.Data()[i >> 3] & (0x80 >> (i & 7))) ? '1' : '0';
    return out;
}

// The three-way value codes and the handle form, bit for bit.
TEST(DwgBits, ValueCodes)
{
    const struct {
        const char* what;
        std::function<void(BitWriter&)> write;
        const char* bits;
    } kCases[] = {
        {"BS 0", [](BitWriter& w) { w.BS(0); }, "10"},
        {"BS 256", [](BitWriter& w) { w.BS(256); }, "11"},
        {"BS 5", [](BitWriter& w) { w.BS(5); }, "0100000101"},
        {"BS 0x1234", [](BitWriter& w) { w.BS(0x1234); }, "00" "00110100" "00010010"},
        {"BL 0", [](BitWriter& w) { w.BL(0); }, "10"},
        {"BL 255", [](BitWriter& w) { w.BL(255); }, "0111111111"},
        {"BL 256", [](BitWriter& w) { w.BL(256); }, "00" "00000000" "00000001" "00000000" "00000000"},
        {"BD 0", [](BitWriter& w) { w.BD(0.0); }, "10"},
        {"BD 1", [](BitWriter& w) { w.BD(1.0); }, "01"},
        {"BD 2", [](BitWriter& w) { w.BD(2.0); },
         "00" "00000000" "00000000" "00000000" "00000000" "00000000" "00000000" "00000000" "01000000"},
        {"DD same", [](BitWriter& w) { w.DD(2.5, 2.5); }, "00"},
        {"BE default", [](BitWriter& w) { w.BE(0, 0, 1); }, "1"},
        {"BT 0", [](BitWriter& w) { w.BT(0); }, "1"},
        {"H 5.0x1B", [](BitWriter& w) { w.H({5, 0x1B}); }, "0101" "0001" "00011011"},
        {"H 3.0", [](BitWriter& w) { w.H({3, 0}); }, "0011" "0000"},
        {"H 0.0x201", [](BitWriter& w) { w.H({0, 0x201}); }, "0000" "0010" "00000010" "00000001"},
        {"TV", [](BitWriter& w) { w.TV("A"); }, "0100000010" "01000001" "00000000"},
        {"TV empty", [](BitWriter& w) { w.TV(""); }, "10"},
        {"B then RC", [](BitWriter& w) { w.B(true), w.RC(0x81); }, "110000001"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        BitWriter w;
        c.write(w);
        EXPECT_EQ(BitsOf(w), c.bits);
    }
}

TEST(DwgBits, DefaultDoublesTakeTheShortestForm)
{
    // Four bytes patched, or the whole value (read back exactly by the
    // independent reader in the module tests).
    for (const auto& [value, preset, code] : std::vector<std::tuple<double, double, unsigned>>{
             {1.0000000001, 1.0, 1}, {254.0, 228.6, 3}, {-3.0, 3.0, 3}}) {
        BitWriter w;
        w.DD(value, preset);
        const std::string bits = BitsOf(w);
        EXPECT_EQ(std::stoul(bits.substr(0, 2), nullptr, 2), code) << value;
    }
}

TEST(DwgBits, ModularValues)
{
    const struct {
        std::int64_t value;
        bool isSigned;
        std::vector<std::uint8_t> bytes;
    } kChars[] = {
        {0, false, {0x00}},        {127, false, {0x7F}},       {128, false, {0x80, 0x01}},
        {4610, false, {0x82, 0x24}}, {63, true, {0x3F}},       {64, true, {0xC0, 0x00}},
        {-1, true, {0x41}},        {-112, true, {0xF0, 0x40}},
    };
    for (const auto& c : kChars) {
        std::vector<std::uint8_t> out;
        AppendModularChar(out, c.value, c.isSigned);
        EXPECT_EQ(out, c.bytes) << c.value;
    }
    std::vector<std::uint8_t> out;
    AppendModularShort(out, 0x7FFF);
    AppendModularShort(out, 0x8000);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xFF, 0x7F, 0x00, 0x80, 0x01, 0x00}));
}

TEST(DwgBits, CheckValues)
{
    // The standard check of the reflected 0x8005 polynomial.
    const std::string nine = "123456789";
    EXPECT_EQ(Crc16(reinterpret_cast<const std::uint8_t*>(nine.data()), nine.size(), 0), 0xBB3D);
    EXPECT_EQ(Crc16(nullptr, 0, 0xC0C1), 0xC0C1);
}

} // namespace
} // namespace Zorvane::Vexel::Dwg
