/*
 * Drives the six ASCII and run-length cores directly, writing to a heap output, where the string
 * filters use the scratch one. RunCore turns one call into a string, ExpectCases compares it with
 * the wanted bytes, and ExpectErrors hands the same call to RaisesFrame with an error name, a
 * function name and a line. Tables pin the formats byte by byte, seeded random data goes through
 * the ASCII85 and run-length encoders and back, and the last test lowers the decoded-size limit to
 * make output growth fail.
 */
#include "folian/filters/ASCIICodec.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/FilterOutput.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Folian::Testing::RaisesFrame;
using Core = std::size_t (*)(const unsigned char*, std::size_t, FilterOutput&);

constexpr const char* kCorrupted = "Folian::ERR_PDF_STREAM_CORRUPTED";
// The raised frame names the string filter although the tests call the core, so these names and
// the line numbers in the tables must change together with the frames the cores raise.
constexpr const char* kASCIIHexDecode = "Zorvane::Folian::COS::Filter::ASCIIHexDecode";
constexpr const char* kASCII85Decode = "Zorvane::Folian::COS::Filter::ASCII85Decode";
constexpr const char* kRunLengthDecode = "Zorvane::Folian::COS::Filter::RunLengthDecode";

// The output starts tiny so that every growth path runs.
std::string RunCore(Core core, const std::string& input, std::size_t initial = 1)
{
    HeapOutput out(initial);
    const std::size_t n = core(reinterpret_cast<const unsigned char*>(input.data()), input.size(), out);
    // The count from the core sets the length, as the buffer may be larger than what was written;
    // passing it also keeps zero bytes inside the result.
    return std::string(reinterpret_cast<const char*>(out.Data()), n);
}

struct ASCIICodecCase {
    const char* name;
    // A plain literal is cut at its first zero byte, so rows with zero bytes build their strings
    // through AsciiBytes or a counted constructor.
    std::string input;
    std::string expected;
};

struct ErrorCase {
    const char* name;
    std::string input;
    int line;
};

void ExpectCases(Core core, std::initializer_list<ASCIICodecCase> cases)
{
    for (const ASCIICodecCase& c : cases) {
        // All rows share one EXPECT line; the trace tells which row failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunCore(core, c.input), c.expected);
    }
}

void ExpectErrors(Core core, const char* function, std::initializer_list<ErrorCase> cases)
{
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(RaisesFrame([&] { RunCore(core, c.input); }, kCorrupted, function, c.line));
    }
}

// Takes int so that values above 127, such as 0xFE, can be listed without a narrowing error; the
// cast keeps the low eight bits.
std::string AsciiBytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

TEST(ASCIIHexTest, DecodesPairsAndTheEndMarker)
{
    // In "414>" the pair 41 gives "A" and the pending 4 becomes 0x40, "@"; without the marker only
    // "A" is left.
    ExpectCases(DecodeASCIIHex, {
                                    {"pairs", "4142>", "AB"},
                                    {"white space inside and between pairs", "41 4\n2>", "AB"},
                                    {"every PDF white-space byte", AsciiBytes({'4', 0, '1', 9, 10, 12, 13, 32, '>'}), "A"},
                                    {"pending digit before >", "414>", "A@"},
                                    {"pending digit without >", "414", "A"},
                                    {"rest after > ignored", "41>zz", "A"},
                                    {"both cases", "aBcD>", "\xAB\xCD"},
                                    {"only >", ">", ""},
                                });
}

TEST(ASCIIHexTest, RefusesOtherBytesWithTheirSignedValue)
{
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([] { RunCore(DecodeASCIIHex, "41G2"); }, kCorrupted, kASCIIHexDecode, 109, &raised));
    // "G" is 71. The second input ends in 0xE9, which is 233 unsigned and 233 - 256 = -23 as a
    // signed byte.
    EXPECT_EQ(raised.back().Data1, u"71");
    EXPECT_TRUE(RaisesFrame([] { RunCore(DecodeASCIIHex, "4\xE9"); }, kCorrupted, kASCIIHexDecode, 109, &raised));
    EXPECT_EQ(raised.back().Data1, u"-23");
}

TEST(ASCIIHexTest, EncodesLowercaseWithoutMarker)
{
    ExpectCases(EncodeASCIIHex, {
                                    {"three bytes", AsciiBytes({0x00, 0xAB, 0x7F}), "00ab7f"},
                                    {"empty", "", ""},
                                });
}

TEST(ASCII85Test, DecodesGroupsZAndFinalPartialGroups)
{
    // A short tail is padded with the highest digit "u" (84), not with zero. For "$i" the digits
    // are 3 and 72: 3 x 85^4 + 72 x 85^3 = 200818875, whose top byte is 0x0b; the padding adds
    // 614124 and lifts it to the wanted 0x0c.
    ExpectCases(DecodeASCII85, {
                                   {"one full group", "9jqo^~>", "Man "},
                                   {"full group and a 1-byte tail", "87cURDZ~>", "Hello"},
                                   {"z", "z~>", std::string(4, '\0')},
                                   {"z between groups", "9jqo^z9jqo^~>", "Man " + std::string(4, '\0') + "Man "},
                                   {"tail of 2 digits gives 1 byte", "$i~>", "\x0c"},
                                   {"tail of 3 digits gives 2 bytes", "87_~>", "He"},
                                   {"tail of 4 digits gives 3 bytes", "87cT~>", "Hel"},
                                   {"no end marker", "9jqo^", "Man "},
                                   {"nothing after ~ is read", "9jqo^~x!!", "Man "},
                                   {"largest group", "s8W-!", "\xFF\xFF\xFF\xFF"},
                                   {"NUL, TAB, LF, FF, CR and SP are skipped",
                                    AsciiBytes({'9', 0, 'j', 9, 'q', 10, 'o', 12, '^', 13, 32, '~', '>'}), "Man "},
                                   {"white space only", "   ", ""},
                                   {"z as a tail group start", "9jqo^z", "Man " + std::string(4, '\0')},
                               });
}

TEST(ASCII85Test, RefusesDamagedGroups)
{
    // "~>" has two bytes, so the length check comes before the marker counts. "s8W-!" is exactly
    // 2^32 - 1, so raising its last digit by one to a double quote overflows. "uuuu" is too large
    // from its first digit on: 84 x 85^4 = 4384852500.
    ExpectErrors(DecodeASCII85, kASCII85Decode,
                 {
                     {"shorter than 3 bytes", "~>", 120},
                     {"one byte", "!", 120},
                     {"z inside a group", "!!z~>", 153},
                     {"byte above u", "9jqo{~>", 166},
                     {"control byte other than white space", "9j\x01qo^~>", 166},
                     {"final group of one digit", "9jqo^!~>", 177},
                     {"group above 2^32 - 1", "s8W-\"", 195},
                     {"tail above 2^32 - 1 once padded", "uuuu~>", 195},
                 });
}

TEST(ASCII85Test, EncodesAsTheDecoderReads)
{
    // A tail must spell its zeros out: "z" for a single zero byte would decode to four bytes,
    // while "!!" decodes to one.
    ExpectCases(EncodeASCII85, {
                                   {"four zero bytes", std::string(4, '\0'), "z~>"},
                                   {"one zero byte never z", std::string(1, '\0'), "!!~>"},
                                   {"Man ", "Man ", "9jqo^~>"},
                                   {"Hello", "Hello", "87cURDZ~>"},
                                   {"empty", "", "~>"},
                               });
    std::mt19937 random(5);
    // Starts at 1 because empty input does not survive the round trip: it encodes to "~>", which
    // the decoder refuses as shorter than 3 bytes. Lengths up to 39 cover every tail size many
    // times.
    for (std::size_t n = 1; n < 40; ++n) {
        std::string plain(n, '\0');
        // At least a third of the bytes come out zero, which gives all-zero groups a chance to
        // appear among mixed ones.
        for (char& c : plain)
            c = static_cast<char>(random() % 3 == 0 ? 0 : random());
        SCOPED_TRACE(n);
        EXPECT_EQ(RunCore(DecodeASCII85, RunCore(EncodeASCII85, plain)), plain);
    }
}

TEST(RunLengthTest, DecodesLiteralsRepeatsAndEndCodes)
{
    // 2 copies three bytes, 0xFE repeats 257 - 254 = 3 times, 0xFF twice and 0x81 128 times.
    ExpectCases(DecodeRunLength, {
                                     {"literal, repeat, end", AsciiBytes({2, 'A', 'B', 'C', 0xFE, 'D', 0x80}), "ABCDDD"},
                                     {"end code first", AsciiBytes({0x80, 2, 'A', 'B', 'C'}), ""},
                                     {"rest after end code ignored", AsciiBytes({0xFF, 'x', 0x80, 0x05}), "xx"},
                                     {"no end code", AsciiBytes({0x00, 'q'}), "q"},
                                     {"longest repeat", AsciiBytes({0x81, 'r', 0x80}), std::string(128, 'r')},
                                     {"longest literal", AsciiBytes({0x7F}) + std::string(128, 'l'), std::string(128, 'l')},
                                     {"empty", "", ""},
                                 });
}

TEST(RunLengthTest, RefusesCutCodes)
{
    // 0x05 announces six bytes with two left, and the final 0x00 one byte with none left; 0xFD
    // lacks the byte it should repeat.
    ExpectErrors(DecodeRunLength, kRunLengthDecode,
                 {
                     {"literal longer than the input", AsciiBytes({0x05, 'A', 'B'}), 102},
                     {"literal code last", AsciiBytes({0x00, 'A', 0x00}), 102},
                     {"repeat code last", AsciiBytes({0x00, 'A', 0xFD}), 120},
                 });
}

TEST(RunLengthTest, EncodesRunsAndLiterals)
{
    // In "ABCC" the open literal takes the first C, so the second has no partner and becomes a
    // literal of its own. Of 129 equal bytes 128 fill the longest repeat; the one left over must
    // be a literal, since no code repeats a byte once.
    ExpectCases(EncodeRunLength, {
                                     {"run then single", "AAAB", AsciiBytes({0xFE, 'A', 0x00, 'B', 0x80})},
                                     {"literal keeps the byte before a pair", "ABCC",
                                      AsciiBytes({0x02, 'A', 'B', 'C', 0x00, 'C', 0x80})},
                                     {"pair", "AA", AsciiBytes({0xFF, 'A', 0x80})},
                                     {"129 equal bytes", std::string(129, 'z'), AsciiBytes({0x81, 'z', 0x00, 'z', 0x80})},
                                     {"empty", "", AsciiBytes({0x80})},
                                 });
    std::mt19937 random(9);
    for (int round = 0; round < 50; ++round) {
        std::string plain(random() % 700, '\0');
        // Only four byte values, so that equal neighbours are frequent and repeats alternate with
        // literals. The length may be 0, which covers the lone end byte too.
        for (char& c : plain)
            c = static_cast<char>(random() % 4);
        SCOPED_TRACE(round);
        EXPECT_EQ(RunCore(DecodeRunLength, RunCore(EncodeRunLength, plain)), plain);
    }
}

TEST(ASCIICodecTest, OutputBeyondTheLimitFails)
{
    // The limit has to be lowered before a decoder grows its output. The repeats would pass 1000
    // bytes at the eighth code (8 x 128 = 1024).
    Quelm::Limits limits = Quelm::GetLimits();
    limits.streamDecodedSize = 1000;
    Quelm::ScopedLimits scoped(limits);
    // 300 bytes of input repeat to 300 x 128 bytes.
    std::string bomb;
    for (int i = 0; i < 150; ++i)
        bomb += AsciiBytes({0x81, 'b'});
    EXPECT_TRUE(RaisesFrame([&] { RunCore(DecodeRunLength, bomb); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::Filter::FilterOutput::Grow", 0));
    // Each "z" stands for four bytes, so 400 of them ask for 1600.
    EXPECT_TRUE(RaisesFrame([&] { RunCore(DecodeASCII85, std::string(400, 'z')); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::Filter::FilterOutput::Grow", 0));
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
