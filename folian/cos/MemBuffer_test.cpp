/*
 * Checks the limits of a stream over an eight-byte block: refused writes must leave the block
 * untouched and report the right error, while a write ending exactly at the last byte succeeds. It
 * also compares how the writable and the constant stream treat a missing block.
 */
#include "folian/cos/MemBuffer.h"

#include <string>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::IO {
namespace {

using Testing::RaisesFrame;

TEST(MemBufferTest, NeverWritesBeyondTheBlock)
{
    char block[8] = {'0', '1', '2', '3', '4', '5', '6', '7'};
    MemBuffer stream(block, 8);
    // Only one byte is left at position 7. The first byte would fit, but nothing may be written
    // unless both do.
    EXPECT_TRUE(RaisesFrame([&] { stream.PutChars(7, "ab", 2); }, "Folian::ERR_SMALL_BUFFER",
                            "Zorvane::Folian::IO::MemBuffer::PutChars", 0));
    EXPECT_EQ(std::string(block, 8), "01234567") << "a refused write changes nothing";
    EXPECT_TRUE(RaisesFrame([&] { stream.PutChar(8, 'a'); }, "Folian::ERR_SMALL_BUFFER",
                            "Zorvane::Folian::IO::MemBuffer::PutChar", 0));
    // An empty write is still checked for position: 8, the end, would pass, but 9 lies beyond it.
    EXPECT_TRUE(RaisesFrame([&] { stream.PutChars(9, "", 0); }, "Folian::ERR_SMALL_BUFFER",
                            "Zorvane::Folian::IO::MemBuffer::PutChars", 0));
    EXPECT_TRUE(RaisesFrame([&] { stream.PutChar(-1, 'a'); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::IO::MemBuffer::PutChar", 0));
    EXPECT_TRUE(RaisesFrame([&] { stream.PutChars(0, nullptr, 2); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::IO::MemBuffer::PutChars", 0));
    // 6 + 2 equals the size, the largest write that fits here.
    stream.PutChars(6, "ab", 2);
    stream.PutChar(0, 'z');
    EXPECT_EQ(std::string(block, 8), "z12345ab");
    // Peek must show the byte just written, so it may not answer from an older copy.
    EXPECT_EQ(stream.Peek(7), 'b');
    EXPECT_EQ(stream.GetSize(), 8);
    // Refused even though the requested size equals the current one.
    EXPECT_TRUE(RaisesFrame([&] { stream.Resize(8, 0); }, "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION",
                            "Zorvane::Folian::IO::MemBuffer::Resize", 0));
}

TEST(MemBufferTest, ABlockMustExist)
{
    char block[1] = {};
    EXPECT_TRUE(RaisesFrame([&] { MemBuffer stream(nullptr, 4); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::IO::MemBuffer::MemBuffer", 0));
    // The address is valid here, so only the size can cause the error.
    EXPECT_TRUE(RaisesFrame([&] { MemBuffer stream(block, 0); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::IO::MemBuffer::MemBuffer", 0));
    // The constant form takes its block as given; an empty one reads nothing.
    ConstMemBuffer empty(nullptr, 0);
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_EQ(empty.FindString("a", -1, -1, 0), -1);
}

} // namespace
} // namespace Zorvane::Folian::IO
