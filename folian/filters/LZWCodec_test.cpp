#include "folian/filters/LZWCodec.h"

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/testing/LibtiffLzw.h"
#include "folian/filters/testing/ProcessFixtureDir.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Folian::Testing::RaisesFrame;

// Codes of explicit widths, packed most significant bit first: the tests
// state the widths a correct decoder must switch at instead of computing
// them.
class CodeWriter {
public:
    CodeWriter& Put(int code, int width)
    {
        for (int b = width - 1; b >= 0; --b) {
            current_ = static_cast<unsigned char>((current_ << 1) | ((code >> b) & 1));
            if (++bits_ == 8) {
                bytes_.push_back(static_cast<char>(current_));
                bits_ = 0;
                current_ = 0;
            }
        }
        return *this;
    }
    std::string Bytes() const
    {
        std::string out = bytes_;
        if (bits_ > 0)
            out.push_back(static_cast<char>(current_ << (8 - bits_)));
        return out;
    }

private:
    std::string bytes_;
    unsigned char current_ = 0;
    int bits_ = 0;
};

std::string LZWCodecDecode(const std::string& input, std::int64_t earlyChange = 1, std::size_t initial = 1)
{
    HeapOutput out(initial);
    const std::size_t n =
        DecodeLZW(reinterpret_cast<const unsigned char*>(input.data()), input.size(), {earlyChange}, out);
    return std::string(reinterpret_cast<const char*>(out.Data()), n);
}

// After a clear: byte codes only (each adds a table entry but the first),
// `nine` of them 9 bits wide and the rest 10 bits wide, then the end code.
std::string ByteCodes(int count, int nine, std::string& plain)
{
    CodeWriter writer;
    writer.Put(256, 9);
    plain.clear();
    for (int k = 1; k <= count; ++k) {
        const int byte = (k * 7) % 256;
        plain.push_back(static_cast<char>(byte));
        writer.Put(byte, k <= nine ? 9 : 10);
    }
    writer.Put(257, count <= nine ? 9 : 10);
    return writer.Bytes();
}

TEST(LZWCodecTest, DecodesTheCodeStream)
{
    struct Case {
        const char* name;
        std::vector<int> codes; // 9 bits each
        std::string expected;
    };
    const Case cases[] = {
        {"clear, bytes, table code, end", {256, 65, 66, 258, 257}, "ABAB"},
        {"no clear first", {65, 66, 258, 257}, "ABAB"},
        {"code being defined (KwKwK)", {256, 65, 258, 257}, "AAA"},
        {"code beyond the next entry ends", {256, 65, 66, 300, 67, 257}, "AB"},
        {"no end code", {256, 65, 66, 258}, "ABAB"},
        {"clear in the middle", {256, 65, 66, 256, 67, 258, 257}, "ABCCC"},
        {"table code right after a clear ends", {256, 65, 256, 258, 257}, "A"},
        {"repeated clears", {256, 256, 256, 72, 257}, "H"},
        {"end code first", {257, 65}, ""},
        {"longer strings", {256, 84, 79, 66, 69, 258, 260, 259, 261, 257}, "TOBETOBEOBET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeWriter writer;
        for (int code : c.codes)
            writer.Put(code, 9);
        EXPECT_EQ(LZWCodecDecode(writer.Bytes()), c.expected);
    }
    EXPECT_EQ(LZWCodecDecode(""), "");
    // Input ending inside a code gives the codes before it.
    EXPECT_EQ(LZWCodecDecode(CodeWriter().Put(256, 9).Put(65, 9).Put(66, 9).Bytes().substr(0, 3)), "A");
}

TEST(LZWCodecTest, CodeWidthGrowsWhereEarlyChangeSays)
{
    // The width becomes 10 when the next code plus EarlyChange reaches 512:
    // with 1 after the entry for 510 is added (254 nine-bit codes after the
    // clear), with 0 after the entry for 511, and so on for any value.
    struct Case {
        std::int64_t earlyChange;
        int nineBitCodes;
    };
    for (const Case& c : {Case{1, 254}, Case{0, 255}, Case{2, 253}, Case{-1, 256}, Case{100, 155}, Case{-200, 455}}) {
        SCOPED_TRACE(c.earlyChange);
        std::string plain;
        const std::string packed = ByteCodes(c.nineBitCodes + 40, c.nineBitCodes, plain);
        EXPECT_EQ(LZWCodecDecode(packed, c.earlyChange), plain);
        // One code too early or too late breaks the stream.
        std::string other;
        EXPECT_NE(LZWCodecDecode(ByteCodes(c.nineBitCodes + 40, c.nineBitCodes + 1, other), c.earlyChange), other);
    }
}

TEST(LZWCodecTest, ExtremeEarlyChangeKeepsNineBitCodes)
{
    // No edge is ever met: the codes stay 9 bits wide while the table fills
    // and clears itself, without overflow in the edge arithmetic.
    for (std::int64_t earlyChange : {std::int64_t(INT32_MAX), std::int64_t(INT32_MIN), INT64_MAX, INT64_MIN,
                                     std::int64_t(1) << 40}) {
        SCOPED_TRACE(earlyChange);
        std::string plain;
        const std::string packed = ByteCodes(9000, 9000, plain);
        EXPECT_EQ(LZWCodecDecode(packed, earlyChange), plain);
    }
}

TEST(LZWCodecTest, FullTableClearsBeforeTheNextCode)
{
    // EarlyChange 1 without clear codes: 254 codes of 9 bits, up to code 766
    // of 10, up to 1790 of 11, then 12 bits until the entry for 4096 is
    // added by code 3840. Code 3841, still 12 bits wide, is read against a
    // cleared table; the codes after it are 9 bits wide again.
    CodeWriter writer;
    writer.Put(256, 9);
    std::string plain;
    for (int k = 1; k <= 3840; ++k) {
        const int byte = (k * 13) % 256;
        plain.push_back(static_cast<char>(byte));
        const int width = k <= 254 ? 9 : k <= 766 ? 10 : k <= 1790 ? 11 : 12;
        writer.Put(byte, width);
    }
    writer.Put('Q', 12);
    writer.Put('X', 9).Put('Y', 9).Put(258, 9).Put(257, 9);
    EXPECT_EQ(LZWCodecDecode(writer.Bytes()), plain + "QXYQX");
}

// libtiff's LZW encoder (EarlyChange 1, clear code first, end code last),
// the one that LZWEncode uses too: one row of bytes in a TIFF file, the
// strip read back raw.
std::string LZWCodecTiffLZW(const std::string& plain)
{
    return Testing::LibtiffLzw(plain, Testing::ProcessFixtureDir() + "/lzw-oracle.tif");
}

std::string LZWCodecSample(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    // Text-like repeats and noise: long table strings and many clears.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = (i / 300) % 3 == 0 ? static_cast<char>(random()) : static_cast<char>("PLOTMERE drawing "[i % 17]);
    return bytes;
}

TEST(LZWCodecTest, DecodesWhatLibtiffEncodes)
{
    for (std::size_t n : {1, 2, 255, 5000, 70000, 400000}) {
        SCOPED_TRACE(n);
        const std::string plain = LZWCodecSample(n, static_cast<unsigned>(n));
        const std::string packed = LZWCodecTiffLZW(plain);
        ASSERT_FALSE(packed.empty());
        EXPECT_EQ(LZWCodecDecode(packed, 1, 1 << 20), plain);
    }
}

TEST(LZWCodecTest, GrowthRestartsWithTheSameResult)
{
    const std::string plain = LZWCodecSample(300000, 3);
    const std::string packed = LZWCodecTiffLZW(plain);
    // From 16 bytes the output doubles fifteen times, each time decoding
    // again from the first byte.
    EXPECT_EQ(LZWCodecDecode(packed, 1, 16), plain);
}

TEST(LZWCodecTest, OutputBeyondTheLimitFails)
{
    const std::string packed = LZWCodecTiffLZW(std::string(2 << 20, 'x'));
    Quelm::Limits limits = Quelm::GetLimits();
    limits.streamDecodedSize = 1 << 20;
    Quelm::ScopedLimits scoped(limits);
    EXPECT_TRUE(RaisesFrame([&] { LZWCodecDecode(packed, 1, 1024); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::Filter::FilterOutput::Grow", 0));
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
