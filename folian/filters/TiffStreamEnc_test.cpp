/*
 * Tests the LZW mode in two ways: code must decode back to its input through LZWDecode, and output
 * that outgrows the decoded-size limit must surface as the error raised by FilterOutput::Grow.
 * Both tests go through LzwEncode, which uses a new output and encoder for each input.
 */
#include "folian/filters/TiffStreamEnc.h"

#include <gtest/gtest.h>

#include <random>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/LZWFilter.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

std::string LzwEncode(const std::string& data)
{
    // The output is declared first so that it is destroyed last; the encoder refers to it until
    // its TIFF is closed.
    HeapOutput out;
    TiffStreamEnc encoder(out);
    std::string code = data;
    encoder.Encode(code);
    return code;
}

// The LZW mode is TIFF's LZW, which PDF's LZWDecode reads with its default
// EarlyChange 1.
TEST(TiffStreamEncTest, LzwCodeDecodesToTheData)
{
    // A fixed seed makes the same noise in every run, so a failure can be repeated.
    std::mt19937 random(99);
    std::string noise(70000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    struct Case {
        const char* name;
        std::string data;
    };
    const Case cases[] = {
        {"one byte", "A"},
        {"text", "the quick brown fox jumps over the lazy dog, the quick brown fox"},
        {"runs past a table reset", std::string(200000, 'x') + std::string(5000, 'y')},
        {"noise", noise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string code = LzwEncode(c.data);
        ASSERT_FALSE(code.empty());
        // Decodes in place, so code then holds the plain bytes.
        LZWDecode(code, nullptr, nullptr);
        EXPECT_TRUE(code == c.data);
    }
}

TEST(TiffStreamEncTest, OutputBeyondTheLimitRaisesTheWritersFrame)
{
    std::mt19937 random(3);
    std::string noise(1 << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    // Random bytes hardly compress, so 1 MiB of them is sure to pass 64 KiB. Only this limit is
    // changed; the others keep their current values.
    Quelm::Limits limits = Quelm::GetLimits();
    limits.streamDecodedSize = 64 * 1024;
    Quelm::ScopedLimits scoped(limits);
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { LzwEncode(noise); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                                             "Zorvane::Folian::COS::Filter::FilterOutput::Grow", 0));
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
