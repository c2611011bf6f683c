/*
 * Checks the bit writer, the modular encodings and Crc16, first against fixed expected results and
 * then against slow, simple models. The fixed cases compare a writer's output as text of 0s and
 * 1s. The random test sends the same operations to one BitWriter and to a string holding a
 * character per bit, then compares length and bytes at the end of each round. Its operations
 * follow one another without realignment, so values land at varied bit offsets and a wrong advance
 * also shifts what comes after it. The generators have fixed seeds, so a failure repeats.
 */
#include "vexel/writer/dwg/bits/BitWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "vexel/writer/dwg/bits/Crc.h"

namespace Zorvane::Vexel::Dwg {
namespace {

// Stops at BitCount, so the padding of the last byte is left out. Bit 9, for example, is read from
// byte 1 with mask 0x40.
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
    // The expected strings are split where code and bytes meet. BS 5 is code 01 and one byte;
    // 0x1234 is code 00 and then 0x34 before 0x12. Handle values go the other way, highest byte
    // first, so 0x201 ends in 02 01.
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

// Checks the two-bit code alone. 1.0000000001 shares its upper 32 bits with 1.0 and gets code 1;
// 254.0 and 228.6 already differ in the upper mantissa bits, and -3.0 and 3.0 in the sign, so both
// pairs need the full value.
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
    // 4610 is 36 * 128 + 2, hence 0x82 and 0x24. Signed 64 needs a second byte because 0x40 in the
    // last one is the sign; -112 leaves nothing after its low seven bits, so its last byte is the
    // sign alone.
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
    // Both values go into one vector, so this also shows that the second call appends. 0x7FFF is
    // the largest value that fits a single pair of bytes.
    std::vector<std::uint8_t> out;
    AppendModularShort(out, 0x7FFF);
    AppendModularShort(out, 0x8000);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xFF, 0x7F, 0x00, 0x80, 0x01, 0x00}));
}

// The writer stores a value at a time into its bytes; a plain bit-by-bit
// model gives what every mix of values at every bit offset must come to,
// also after a Clear over older bytes and with patches.
TEST(DwgBits, ValuesAtEveryOffsetMatchABitByBitModel)
{
    std::mt19937_64 random(7);
    std::string model;
    // Appends the low count bits, highest first; the other model helpers build on it, so bit order
    // is settled here.
    auto bits = [&](std::uint64_t value, unsigned count) {
        for (unsigned i = count; i > 0; --i)
            model += ((value >> (i - 1)) & 1) ? '1' : '0';
    };
    auto bytes = [&](std::uint64_t value, unsigned count) {  // little-endian
        for (unsigned i = 0; i < count; ++i)
            bits((value >> (8 * i)) & 0xFF, 8);
    };
    // Counts the value's bytes by shifting until nothing is left: 0x201 takes two rounds, and 0
    // takes none and yields a zero count with no bytes.
    auto handle = [&](std::uint8_t code, std::uint64_t value) {
        unsigned count = 0;
        for (std::uint64_t v = value; v; v >>= 8)
            ++count;
        bits(code, 4), bits(count, 4);
        for (unsigned i = count; i > 0; --i)
            bits((value >> (8 * (i - 1))) & 0xFF, 8);
    };
    // 0 to 8 bytes of handle; a shift by the whole width is not defined.
    auto someHandle = [&](std::uint64_t value) {
        const unsigned shift = 8 * unsigned(random() % 9);
        return HandleRef{static_cast<std::uint8_t>(random() % 6), shift == 64 ? 0 : value >> shift};
    };
    BitWriter w;
    for (int round = 0; round < 40; ++round) {
        // A Clear over ones: nothing of them may show through.
        w.Clear();
        model.clear();
        // Leaves 160 nonzero bytes in the buffer. Clear resets just the bit count, so the writes
        // below run over this old data.
        for (int i = 0; i < 20; ++i)
            w.RD(-1.0 / 3.0);
        w.Clear();
        for (int op = 0; op < 300; ++op) {
            const std::uint64_t value = random();
            // Cases 0 to 10 are listed below, which leaves 11 for the default, the alignment.
            switch (random() % 12) {
            case 0: {
                // Counts above 57 can reach a ninth byte, depending on the offset, and so take the
                // Wide path. The value is passed with its upper bits still set, to check that the
                // writer masks them.
                const unsigned count = 1 + static_cast<unsigned>(random() % 64);
                w.Bits(value, count);
                bits(count == 64 ? value : value & ((std::uint64_t(1) << count) - 1), count);
                break;
            }
            case 1: w.B(value & 1), bits(value & 1, 1); break;
            case 2: w.RS(static_cast<std::uint16_t>(value)), bytes(value, 2); break;
            case 3: w.RL(static_cast<std::uint32_t>(value)), bytes(value, 4); break;
            case 4: {
                // Any 64-bit pattern may come up, NaNs included; the model therefore works from
                // the integer and not from the double.
                double d = 0;
                std::memcpy(&d, &value, sizeof d);
                w.RD(d);
                bytes(value, 8);
                break;
            }
            case 5: {
                // A random 16-bit value is seldom below 257, so a value divisible by 3 is reduced
                // to 0 to 256, where the three short forms lie.
                const std::uint16_t v = static_cast<std::uint16_t>(value % 3 == 0 ? value % 257 : value);
                w.BS(v);
                if (v == 0)
                    bits(2, 2);
                else if (v == 256)
                    bits(3, 2);
                else if (v < 256)
                    bits(1, 2), bits(v, 8);
                else
                    bits(0, 2), bytes(v, 2);
                break;
            }
            case 6: {
                const HandleRef ref = someHandle(value);
                w.H(ref);
                handle(ref.code, ref.value);
                break;
            }
            case 9: {
                // Two references, or one and more bits, joined where they fit.
                const HandleRef first = someHandle(value), second = someHandle(random());
                // Both joined forms have a limit of 64 bits. Two handles of 3 bytes each make
                // exactly 64 and go in one write; a 5-byte handle takes 48, so 16 more bits fit
                // and 17 do not.
                if (value & 1) {
                    w.H2(first, second);
                    handle(first.code, first.value), handle(second.code, second.value);
                } else {
                    const unsigned count = 1 + static_cast<unsigned>(random() % 32);
                    const std::uint64_t after = random();
                    w.H(first, after, count);
                    handle(first.code, first.value), bits(after & ((std::uint64_t(1) << count) - 1), count);
                }
                break;
            }
            case 10: {
                // A default double: the same, or differing in the low four,
                // six or more bytes.
                double preset = 0, d = 0;
                std::memcpy(&preset, &value, sizeof preset);
                const std::uint64_t other = random();
                // The low two bits of other choose how many low bytes may change: none, four, six
                // or all eight. Purely random pairs would hardly ever share their upper bytes, and
                // the short forms would go untested.
                const std::uint64_t masks[] = {0, 0xFFFFFFFFu, 0xFFFFFFFFFFFFu, ~std::uint64_t(0)};
                const std::uint64_t raw = value ^ (other & masks[other % 4]);
                std::memcpy(&d, &raw, sizeof d);
                w.DD(d, preset);
                if (raw == value)
                    bits(0, 2);
                else if ((raw >> 32) == (value >> 32))
                    bits(1, 2), bytes(raw, 4);
                else if ((raw >> 48) == (value >> 48))
                    bits(2, 2), bytes(raw >> 32, 2), bytes(raw, 4);
                else
                    bits(3, 2), bytes(raw, 8);
                break;
            }
            case 7: {
                std::uint8_t text[11];
                for (auto& b : text)
                    b = static_cast<std::uint8_t>(random());
                // From 0 to 10 bytes: empty, fewer than seven, exactly seven, and seven with up to
                // three single bytes after it. Starting on a byte boundary takes the plain copy
                // instead.
                const std::size_t count = random() % sizeof text;
                w.Bytes(text, count);
                for (std::size_t i = 0; i < count; ++i)
                    bits(text[i], 8);
                break;
            }
            case 8:
                // Keeps the patch inside what is written, and the unsigned subtraction from
                // wrapping. With 40 bits the start is at most 7, so 32 bits end at 39.
                if (model.size() >= 40) {
                    const std::uint64_t at = random() % (model.size() - 32);
                    const unsigned count = 1 + static_cast<unsigned>(random() % 32);
                    w.Patch(at, value, count);
                    for (unsigned i = 0; i < count; ++i)
                        model[at + i] = ((value >> (count - 1 - i)) & 1) ? '1' : '0';
                }
                break;
            default:
                w.AlignByte();
                // Rounds up to whole bytes with zeros, 13 bits becoming 16; a length already on a
                // boundary stays as it is.
                model.resize((model.size() + 7) & ~std::size_t(7), '0');
            }
        }
        ASSERT_EQ(w.BitCount(), model.size());
        // Data returns whole bytes, so the model is padded likewise. Comparing the padding too
        // catches old bits showing through after the last value, which BitsOf would not see.
        std::string padded = model;
        padded.resize((padded.size() + 7) & ~std::size_t(7), '0');
        std::string written;
        for (const std::uint8_t byte : w.Data())
            for (int i = 7; i >= 0; --i)
                written += ((byte >> i) & 1) ? '1' : '0';
        ASSERT_EQ(written, padded) << "round " << round;
    }
}

TEST(DwgBits, CheckValues)
{
    // The standard check of the reflected 0x8005 polynomial.
    const std::string nine = "123456789";
    EXPECT_EQ(Crc16(reinterpret_cast<const std::uint8_t*>(nine.data()), nine.size(), 0), 0xBB3D);
    // With no bytes the seed comes back unchanged, and the null pointer is acceptable for a zero
    // count.
    EXPECT_EQ(Crc16(nullptr, 0, 0xC0C1), 0xC0C1);

    // Eight bytes a step give what a byte a step gives, at any length,
    // start and seed.
    std::mt19937 random(3);
    std::vector<std::uint8_t> data(300);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(random());
    // Nine starts cover each position relative to an eight-byte step, and one more. Counts run
    // through 0 to 7 one by one, then widen to 9, 11, 13, 15, 18 and so on, which tries many
    // remainders without testing every length.
    for (std::size_t start = 0; start < 9; ++start)
        for (std::size_t count = 0; start + count <= data.size(); count += 1 + count / 7) {
            const auto seed = static_cast<std::uint16_t>(random());
            std::uint16_t plain = seed;
            for (std::size_t i = 0; i < count; ++i) {
                // The byte enters at the low end and the bits leave to the right, which is why the
                // polynomial appears mirrored: 0x8005 reversed is 0xA001.
                plain ^= data[start + i];
                for (int bit = 0; bit < 8; ++bit)
                    plain = (plain & 1) ? static_cast<std::uint16_t>((plain >> 1) ^ 0xA001) : static_cast<std::uint16_t>(plain >> 1);
            }
            ASSERT_EQ(Crc16(data.data() + start, count, seed), plain) << start << " " << count;
        }
}

} // namespace
} // namespace Zorvane::Vexel::Dwg
