/*
 * Checks Jbig2Stream in two ways: through the kit, with small pages built by BlankPage, and by
 * calling its static callbacks directly with the adapter as their parameter. The cases pin the
 * function name and line of raised frames, the byte counts of Read, the placement and inversion of
 * rows in Output, and the clean-up in the destructor. Input strings are passed by address and
 * declared before the stream, so they outlive it.
 */
#include "folian/filters/Jbig2Stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "folian/cos/MemBuffer.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/testing/Jbig2Fixtures.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Folian::Testing::RaisesFrame;
using namespace Testing;

constexpr const char* kJbig2Prefix = "Zorvane::Folian::COS::Filter::Jbig2Stream::";

TEST(Jbig2StreamTest, StepsOutOfOrderRaise)
{
    struct Case {
        const char* name;
        std::function<void(Jbig2Stream&)> step;
        const char* function;
        int line;
    };
    const Case cases[] = {
        {"GetProperties", [](Jbig2Stream& s) { s.GetProperties(); }, "GetProperties", 635},
        {"Decompress", [](Jbig2Stream& s) { s.Decompress(); }, "Decompress", 691},
        {"DocumentEnd", [](Jbig2Stream& s) { s.DocumentEnd(); }, "DocumentEnd", 594},
        {"DocumentStart twice",
         [](Jbig2Stream& s) {
             // This first call has to succeed: a failure here would carry another line than the
             // 612 expected from the second.
             s.DocumentStart();
             s.DocumentStart();
         },
         "DocumentStart", 612},
    };
    const std::string page = BlankPage(0, 1, 8, 2, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stream for each case keeps an opened document from leaking into the next one. The
        // null output is enough, as no case gets as far as storing a row.
        Jbig2Stream stream(std::make_shared<IO::ConstStringBuffer>(&page), nullptr);
        EXPECT_TRUE(RaisesFrame([&] { c.step(stream); }, "Folian::ERR_INCONSISTENCY",
                                std::string(kJbig2Prefix) + c.function, c.line));
    }
}

TEST(Jbig2StreamTest, ReadAnswersTheBytesReallySupplied)
{
    // No filler past the end: the data simply ends there.
    const std::string input = "abcdef";
    Jbig2Stream stream(std::make_shared<IO::ConstStringBuffer>(&input), nullptr);
    struct Case {
        const char* name;
        std::uint32_t offset, count, answer;
        const char* buffer;
    };
    const Case cases[] = {
        {"inside", 1, 3, 3, "bcd....."},
        {"straddling the end", 3, 8, 3, "def....."},
        {"at the end", 6, 4, 0, "........"},
        {"far past the end", 0xFFFFFFFFu, 1, 0, "........"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dots mark bytes that Read must leave alone. The largest count, 8, fits before the
        // terminator that EXPECT_STREQ needs.
        char buffer[9] = "........";
        EXPECT_EQ(Jbig2Stream::Read(reinterpret_cast<unsigned char*>(buffer), c.offset, c.count, &stream), c.answer);
        EXPECT_STREQ(buffer, c.buffer);
    }
    unsigned char byte = 0;
    EXPECT_EQ(Jbig2Stream::Read(nullptr, 0, 1, &stream), 0u);
    EXPECT_EQ(Jbig2Stream::Read(&byte, 0, 1, nullptr), 0u);
}

TEST(Jbig2StreamTest, OutputStoresRowsInverted)
{
    const std::string page = BlankPage(0, 1, 10, 2, false);
    Jbig2Stream stream(std::make_shared<IO::ConstStringBuffer>(&page), nullptr);
    // Room for exactly two rows of (10 + 7) / 8 = 2 bytes.
    unsigned char block[4] = {};
    stream.SetOutput(std::make_shared<IO::MemBuffer>(block, sizeof block));
    const unsigned char row[2] = {0xF0, 0x40};
    // Row 1 is stored before row 0 and must land at offset 1 * 2 = 2, which shows that the
    // position does not depend on the order of calls.
    EXPECT_EQ(Jbig2Stream::Output(row, 1, 10, 1, &stream), 0);
    EXPECT_EQ(block[2], 0xF0);
    stream.SetInvert(true);
    EXPECT_EQ(Jbig2Stream::Output(row, 0, 10, 1, &stream), 0);
    // 255 - 0xF0 = 0x0F, and below 255 - 0x40 = 0xBF, the padding bits included.
    EXPECT_EQ(block[0], 0x0F);
    EXPECT_EQ(block[1], 0xBF);
    EXPECT_EQ(stream.Written(), 4u);
    EXPECT_EQ(Jbig2Stream::Output(row, 0, 10, 2, &stream), -23);
    // Row 2 would start at offset 4, just past the block; the buffer's exception has to come back
    // as a number.
    EXPECT_EQ(Jbig2Stream::Output(row, 2, 10, 1, &stream), -500) << "beyond the output";
    EXPECT_EQ(Jbig2Stream::Output(nullptr, 0, 10, 1, &stream), 0);
    // Still the two stored rows of 2 bytes: the refused rows and the null row added nothing.
    EXPECT_EQ(stream.Written(), 4u);
}

TEST(Jbig2StreamTest, PageLargerThanItsOutputFailsInDecompress)
{
    const std::string page = BlankPage(0, 1, 16, 4, true);
    Jbig2Stream stream(std::make_shared<IO::ConstStringBuffer>(&page), nullptr);
    stream.DocumentStart();
    stream.GetProperties();
    EXPECT_EQ(stream.PageWidth(), 16);
    EXPECT_EQ(stream.PageHeight(), 4);
    // The page needs 4 rows of 2 bytes, 8 in all, so three rows fit and one does not.
    unsigned char block[6];
    stream.SetOutput(std::make_shared<IO::MemBuffer>(block, sizeof block));
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { stream.Decompress(); }, "Folian::ERR_UNKNOWN",
                            std::string(kJbig2Prefix) + "Decompress", 701, &raised));
    // The kit hands the callback's own answer back unchanged as its status.
    EXPECT_TRUE(raised.back().Data1 == u"-500");
}

TEST(Jbig2StreamTest, DestructionEndsAnOpenDocument)
{
    const std::string page = BlankPage(0, 1, 16, 4, true);
    // One pass destroys the stream right after DocumentStart, the other with a page already
    // selected.
    for (int steps = 1; steps <= 2; ++steps) {
        Jbig2Stream stream(std::make_shared<IO::ConstStringBuffer>(&page), nullptr);
        stream.DocumentStart();
        if (steps > 1)
            stream.GetProperties();
    } // the sanitizer build reports a leak or a double free here
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
