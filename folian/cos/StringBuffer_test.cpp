/*
 * Checks what is particular to the growable string stream: how writes and resizes change the
 * caller's string, and which positions are refused. The string is inspected directly after each
 * operation, since the stream works on it in place and keeps no copy.
 */
#include "folian/cos/StringBuffer.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::IO {
namespace {

using Testing::RaisesFrame;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(StringBufferTest, WritesGrowTheCallersString)
{
    // Expected strings with zero bytes are built with an explicit length or count, because a plain
    // literal would stop at the first zero. In the row across the end, one byte is overwritten and
    // two are added, giving a size of 5.
    struct Case {
        const char* name;
        std::string initial;
        std::int64_t position;
        std::string bytes;
        std::string expected;
    } const cases[] = {
        {"one byte at 10 on an empty string", "", 10, "x", std::string(10, '\0') + "x"},
        {"in place", "abcdef", 2, "XY", "abXYef"},
        {"across the end", "abc", 2, "XYZ", "abXYZ"},
        {"empty text beyond the end still extends", "ab", 5, "", std::string("ab\0\0\0", 5)},
        {"empty text inside changes nothing", "abc", 1, "", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.initial;
        StringBuffer stream(&text);
        // One-byte rows go through PutChar and the others, including the empty ones, through
        // PutChars, so one table covers both paths.
        if (c.bytes.size() == 1) {
            stream.PutChar(c.position, static_cast<unsigned char>(c.bytes[0]));
        } else {
            stream.PutChars(c.position, c.bytes);
        }
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(stream.GetSize(), static_cast<std::int64_t>(c.expected.size()));
        // The view follows the string wherever it moved.
        if (!c.expected.empty()) {
            EXPECT_EQ(stream.Peek(static_cast<std::int64_t>(c.expected.size()) - 1),
                      static_cast<unsigned char>(c.expected.back()));
        }
    }
}

TEST(StringBufferTest, PositionsNoStringCanReachAreRefused)
{
    std::string text = "abc";
    StringBuffer stream(&text);
    EXPECT_TRUE(RaisesFrame([&] { stream.PutChar(kMax, 'a'); }, "Folian::ERR_SMALL_BUFFER",
                            "Zorvane::Folian::IO::StringBuffer::PutChar", 0));
    // The start would still be a valid number, but start plus count passes the 64-bit maximum.
    EXPECT_TRUE(RaisesFrame([&] { stream.PutChars(kMax - 1, "ab", 2); }, "Folian::ERR_SMALL_BUFFER",
                            "Zorvane::Folian::IO::StringBuffer::PutChars", 0));
    EXPECT_TRUE(RaisesFrame([&] { stream.PutChar(-1, 'a'); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::IO::StringBuffer::PutChar", 0));
    EXPECT_TRUE(RaisesFrame([&] { stream.PutChars(-1, std::string("a")); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::IO::StringBuffer::PutChars", 0));
    EXPECT_TRUE(RaisesFrame([&] { stream.PutChars(0, nullptr, 1); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::IO::StringBuffer::PutChars", 0));
    // Every refusal happens before the string is touched.
    EXPECT_EQ(text, "abc");
}

TEST(StringBufferTest, ResizeTruncatesOrFills)
{
    std::string text = "abcdef";
    StringBuffer stream(&text);
    // The size is already 6, so nothing happens and the result is false. The next call cuts to 3
    // and leaves the fill unused; growing to 5 then adds two fill bytes, and the cut-off "de" does
    // not come back.
    EXPECT_FALSE(stream.Resize(6, 'x'));
    EXPECT_TRUE(stream.Resize(3, 'x'));
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(stream.Resize(5, 'x'));
    EXPECT_EQ(text, "abcxx");
    EXPECT_EQ(stream.Peek(4), 'x');
    EXPECT_TRUE(RaisesFrame([&] { stream.Resize(-1, 0); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::IO::StringBuffer::Resize", 0));
}

} // namespace
} // namespace Zorvane::Folian::IO
