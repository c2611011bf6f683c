/*
 * Walks a JPX decoder through its steps (DecompressStart, SetDecompProperties, GetProperties,
 * SetOutput, DecompressImage) and checks what it answers when a step, a size or a code does not
 * fit. Read and Output are static and take the stream as their last argument, so the tests call
 * them directly, without a decode around them. Those two report trouble through negative return
 * values, while the steps raise errors, which RaisesFrame matches by name, function and line.
 * Inputs are small gray images compressed on the spot.
 */
#include "folian/filters/JpxStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "folian/cos/MemBuffer.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/testing/JpxFixtures.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Folian::Testing::RaisesFrame;
using namespace Testing;

constexpr const char* kPrefix = "Zorvane::Folian::COS::Filter::JpxStream::";

TEST(JpxStreamTest, StepsOutOfOrderRaise)
{
    struct Case {
        const char* name;
        std::function<void(JpxStream&)> step;
        const char* function;
        // Expected line of the raised frame; it has to follow the decoder's source when lines move
        // there.
        int line;
    };
    const Case cases[] = {
        {"SetDecompProperties", [](JpxStream& s) { s.SetDecompProperties(); }, "SetDecompProperties", 628},
        {"GetProperties", [](JpxStream& s) { s.GetProperties(); }, "GetProperties", 711},
        {"DecompressImage", [](JpxStream& s) { s.DecompressImage(); }, "DecompressImage", 793},
        {"DecompressEnd", [](JpxStream& s) { s.DecompressEnd(); }, "DecompressEnd", 809},
        {"DecompressStart twice",
         [](JpxStream& s) {
             // The first call is in order on a fresh stream; the repeat is the step expected to
             // raise.
             s.DecompressStart();
             s.DecompressStart();
         },
         "DecompressStart", 695},
    };
    const std::string nothing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stream per case, so that no case starts with steps already taken by the one
        // before.
        JpxStream stream(std::make_shared<IO::ConstStringBuffer>(&nothing), nullptr);
        EXPECT_TRUE(RaisesFrame([&] { c.step(stream); }, "Folian::ERR_INCONSISTENCY", std::string(kPrefix) + c.function,
                                c.line));
    }
}

TEST(JpxStreamTest, ReadAnswersTheBytesReallySupplied)
{
    const std::string input = "abcdef";
    JpxStream stream(std::make_shared<IO::ConstStringBuffer>(&input), nullptr);
    struct Case {
        const char* name;
        std::uint32_t offset, count;
        // The number of bytes copied, not the number asked for: offset 4 and count 4 over 6 bytes
        // of input give 2.
        std::int32_t answer;
        const char* buffer;
    };
    const Case cases[] = {
        {"inside", 0, 4, 4, "abcd...."},        {"straddling the end", 4, 4, 2, "ef......"},
        {"at the end", 6, 4, 0, "........"},    {"far past the end", 0xFFFFFFF0u, 8, 0, "........"},
        {"nothing asked", 2, 0, 0, "........"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight dots and the terminator: bytes that Read leaves alone stay visible as dots, and
        // the string comparison always finds an end.
        char buffer[9] = "........";
        EXPECT_EQ(JpxStream::Read(reinterpret_cast<unsigned char*>(buffer), c.offset, c.count, &stream), c.answer);
        EXPECT_STREQ(buffer, c.buffer);
    }
    unsigned char byte = 0;
    // A missing buffer or stream answers -2, which keeps it apart from the 0 that means no bytes
    // were left.
    EXPECT_EQ(JpxStream::Read(nullptr, 0, 1, &stream), -2);
    EXPECT_EQ(JpxStream::Read(&byte, 0, 1, nullptr), -2);
}

TEST(JpxStreamTest, OutputRefusesWhatItCannotStore)
{
    const std::string coded =
        CompressJpx("stream-gray", 8, 4, PnmText(8, 4, 1, 255, Pattern(8, 4, 1, 255, 1)), ".pgm", "", ".j2k");
    ASSERT_FALSE(coded.empty());
    JpxStream stream(std::make_shared<IO::ConstStringBuffer>(&coded), nullptr);
    // The steps run in the order the decoder demands, so that Output below has an open 8 by 4
    // image to check against.
    stream.DecompressStart();
    stream.SetDecompProperties();
    stream.GetProperties();
    // One byte per sample of the 8 by 4 image, so a refusal below cannot come from a lack of room.
    unsigned char block[8 * 4];
    stream.SetOutput(std::make_shared<IO::MemBuffer>(block, sizeof block), nullptr);
    const unsigned char samples[8] = {};
    EXPECT_EQ(JpxStream::Output(nullptr, 0, 0, 0, 8, &stream), -3);
    EXPECT_EQ(JpxStream::Output(samples, 0, 0, 0, 8, nullptr), -3);
    // With a single component, index 0 is accepted, while -1 and 1 fall on either side of it.
    EXPECT_EQ(JpxStream::Output(samples, -1, 0, 0, 8, &stream), -100);
    EXPECT_EQ(JpxStream::Output(samples, 1, 0, 0, 8, &stream), -100);
    // Rows run from 0 to 3, so row 4 is the first one outside.
    EXPECT_EQ(JpxStream::Output(samples, 0, 4, 0, 8, &stream), -100);
    // The row is valid, but 5 samples from column 4 would end at 9 in a row of 8.
    EXPECT_EQ(JpxStream::Output(samples, 0, 3, 4, 5, &stream), -100);
    EXPECT_EQ(JpxStream::Output(samples, 0, 3, 0, 8, &stream), 0);
    // Eight, although the row stored was the last: the count covers bytes accepted, not the
    // position reached, and the refused calls added nothing.
    EXPECT_EQ(stream.Written(), 8u);
}

TEST(JpxStreamTest, ImageLargerThanItsOutputFailsInDecompressImage)
{
    const std::string coded =
        CompressJpx("stream-small-output", 8, 4, PnmText(8, 4, 1, 255, Pattern(8, 4, 1, 255, 2)), ".pgm", "", ".j2k");
    ASSERT_FALSE(coded.empty());
    JpxStream stream(std::make_shared<IO::ConstStringBuffer>(&coded), nullptr);
    stream.DecompressStart();
    stream.SetDecompProperties();
    stream.GetProperties();
    // Room for three of the four rows, so the setup steps succeed and the failure appears during
    // decoding.
    unsigned char block[8 * 3];
    stream.SetOutput(std::make_shared<IO::MemBuffer>(block, sizeof block), nullptr);
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { stream.DecompressImage(); }, "Folian::ERR_UNKNOWN",
                            std::string(kPrefix) + "DecompressImage", 800, &raised));
    // The -100 that Output answers for a refused write is carried as text in the error's first
    // datum.
    EXPECT_TRUE(raised.back().Data1 == u"-100");
}

TEST(JpxStreamTest, ColorSpaceNames)
{
    struct Case {
        std::uint32_t code;
        const char* name;
    };
    for (const Case& c :
         {Case{10, "DeviceGray"}, Case{20, "DeviceRGB"}, Case{40, "ICCBased"}, Case{50, "DeviceCMYK"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(JpxStream::ColorSpaceName(c.code), c.name);
    }
    // Values outside both ends (0 and 60), next to a known code (11) and in a gap between known
    // codes (30): a match has to be exact.
    for (std::uint32_t code : {0u, 11u, 30u, 60u}) {
        SCOPED_TRACE(code);
        Quelm::Errors raised;
        // The frame is reported under GetColorSpace, although the method called is ColorSpaceName.
        EXPECT_TRUE(RaisesFrame([&] { JpxStream::ColorSpaceName(code); }, "Folian::ERR_IMG_UNRECOGNIZED_FORMAT",
                                std::string(kPrefix) + "GetColorSpace", 539, &raised));
        EXPECT_TRUE(raised.back().Data1 == ToWString(code));
    }
}

TEST(JpxStreamTest, DestructionEndsAnOpenDecompression)
{
    const std::string coded =
        CompressJpx("stream-open", 8, 4, PnmText(8, 4, 1, 255, Pattern(8, 4, 1, 255, 3)), ".pgm", "", ".j2k");
    ASSERT_FALSE(coded.empty());
    // Stops after one, two or three steps without calling DecompressEnd, so the destructor meets
    // the decoder in each of these open states.
    for (int steps = 1; steps <= 3; ++steps) {
        JpxStream stream(std::make_shared<IO::ConstStringBuffer>(&coded), nullptr);
        stream.DecompressStart();
        if (steps > 1)
            stream.SetDecompProperties();
        if (steps > 2)
            stream.GetProperties();
    } // the sanitizer build reports a leak or a double free here
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
