/*
 * Runs one set of checks against six concrete streams, so that callers can swap one for another.
 * Each test asks the fixture for a stream over given bytes and then uses it only through the
 * Stream interface. The test parameter picks the class to build and also the class name expected
 * in error frames. Buffer streams read from a string the fixture holds, while the file streams get
 * a real file, so the stream has to go before its backing does.
 */
#include "folian/cos/Stream.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "folian/cos/File.h"
#include "folian/cos/MemBuffer.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/TempFile.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::IO {
namespace {

using Testing::RaisesFrame;

enum class Kind { File, TempFile, StringBuffer, ConstStringBuffer, MemBuffer, ConstMemBuffer };

// The result has to spell the class exactly as the streams spell it when they raise, because
// Function builds the expected error frames from it. It also supplies the suffix of each test
// name.
const char* ClassName(Kind kind)
{
    switch (kind) {
    case Kind::File: return "File";
    case Kind::TempFile: return "TempFile";
    case Kind::StringBuffer: return "StringBuffer";
    case Kind::ConstStringBuffer: return "ConstStringBuffer";
    case Kind::MemBuffer: return "MemBuffer";
    case Kind::ConstMemBuffer: return "ConstMemBuffer";
    }
    // Reached only by a value that is no enumerator; the switch returns for all six kinds.
    return "";
}

// GoogleTest finds this overload by argument-dependent lookup, so a failure prints the class name
// instead of the raw value of the enum.
void PrintTo(Kind kind, std::ostream* out) { *out << ClassName(kind); }

// Builds the qualified name that RaisesFrame compares. For Kind::File and "GetChar" it gives
// "Zorvane::Folian::IO::File::GetChar".
std::string Function(Kind kind, const char* operation)
{
    return std::string("Zorvane::Folian::IO::") + ClassName(kind) + "::" + operation;
}

// The same bytes behind each of the six streams; the fixture keeps what a
// buffer stream reads from.
class StreamContract : public ::testing::TestWithParam<Kind> {
protected:
    void TearDown() override
    {
        // The stream is released first, since it may still be using the file or the bytes in
        // storage_.
        stream_.reset();
        // Only the File case fills path_. TempFile removes its own file in its destructor, so
        // there is nothing to unlink for it.
        if (!path_.empty())
            ::unlink(path_.c_str());
    }

    Stream& Make(const std::string& bytes)
    {
        // The buffer streams keep a pointer into this member, not to the caller's argument, which
        // is often a temporary. It must not be reassigned while such a stream is in use, so a test
        // calls Make once.
        storage_ = bytes;
        switch (GetParam()) {
        case Kind::File: {
            char name[] = "/tmp/folian_stream_XXXXXX";
            const int fd = ::mkstemp(name);
            EXPECT_GE(fd, 0);
            EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            ::close(fd);
            path_ = name;
            Quelm::WString wide;
            Quelm::U8ToU16(path_, wide);
            stream_ = std::make_shared<File>(wide);
            break;
        }
        case Kind::TempFile: {
            auto temp = std::make_shared<TempFile>(u"test", u"bin");
            // A new TempFile is empty; writing at position 0 gives it both its bytes and its size.
            temp->PutChars(0, bytes);
            stream_ = temp;
            break;
        }
        case Kind::StringBuffer: stream_ = std::make_shared<StringBuffer>(&storage_); break;
        case Kind::ConstStringBuffer: stream_ = std::make_shared<ConstStringBuffer>(&storage_); break;
        case Kind::MemBuffer:
            stream_ = std::make_shared<MemBuffer>(storage_.data(), static_cast<std::int64_t>(storage_.size()));
            break;
        case Kind::ConstMemBuffer:
            stream_ = std::make_shared<ConstMemBuffer>(storage_.data(), static_cast<std::int64_t>(storage_.size()));
            break;
        }
        return *stream_;
    }

    std::string storage_;
    std::string path_;
    StreamPtr stream_;
};

TEST_P(StreamContract, GetCharReadsEveryByteAndRefusesOutside)
{
    // The explicit length keeps the embedded zero byte, which would otherwise end the literal
    // after "a". The 0xff byte shows that values come back as 255 and not as -1.
    const std::string bytes("a\0\xff z", 5);
    Stream& s = Make(bytes);
    ASSERT_EQ(s.GetSize(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.GetChar(i), static_cast<unsigned char>(bytes[i])) << i;
    // These are the nearest positions outside on both sides and the two extremes of the type. In
    // Peek, with a view that starts at 0, position -1 becomes the offset 2^64 - 1. That is never
    // below the view length, so the call falls through to GetChar, and the expected frame names
    // GetChar for both calls.
    for (const std::int64_t position : {std::int64_t(-1), std::int64_t(5), INT64_MIN, INT64_MAX}) {
        SCOPED_TRACE(position);
        EXPECT_TRUE(RaisesFrame([&] { s.GetChar(position); }, "Folian::ERR_WRONG_PARAM", Function(GetParam(), "GetChar"), 0));
        EXPECT_TRUE(RaisesFrame([&] { s.Peek(position); }, "Folian::ERR_WRONG_PARAM", Function(GetParam(), "GetChar"), 0));
    }
}

TEST_P(StreamContract, GetCharsChecksTheWholeRange)
{
    Stream& s = Make("0123456789");
    // The rows probe both edges of the ten bytes: 7 + 3 ends exactly at the size and is accepted,
    // 8 + 3 passes it by one and is refused. In the last row the sum of position and count does
    // not fit 64 bits, so a check that simply added them would go wrong.
    struct Case {
        const char* name;
        std::int64_t position, count;
        const char* expected; // null: refused
    } const cases[] = {
        {"whole", 0, 10, "0123456789"},
        {"ends at the last byte", 7, 3, "789"},
        {"one byte", 9, 1, "9"},
        {"count 0 is an error, not an empty read", 3, 0, nullptr},
        {"negative count", 3, -1, nullptr},
        {"negative position", -1, 2, nullptr},
        {"starts at the size", 10, 1, nullptr},
        {"one byte too many", 8, 3, nullptr},
        {"count that overflows", 1, INT64_MAX, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with other, longer content to show that a read replaces the text and does not
        // append to it.
        std::string text = "previous content";
        char buffer[16] = {};
        if (c.expected) {
            EXPECT_EQ(s.GetChars(c.position, c.count, text), c.count);
            EXPECT_EQ(text, c.expected);
            EXPECT_EQ(s.GetChars(c.position, c.count, buffer), c.count);
            EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(c.count)), c.expected);
        } else {
            EXPECT_TRUE(RaisesFrame([&] { s.GetChars(c.position, c.count, text); }, "Folian::ERR_WRONG_PARAM",
                                    Function(GetParam(), "GetChars"), 0));
            EXPECT_TRUE(RaisesFrame([&] { s.GetChars(c.position, c.count, buffer); }, "Folian::ERR_WRONG_PARAM",
                                    Function(GetParam(), "GetChars"), 0));
        }
    }
    // The range itself is valid here, so only the null destination can be the reason for the
    // error.
    EXPECT_TRUE(RaisesFrame([&] { s.GetChars(0, 1, static_cast<void*>(nullptr)); }, "Folian::ERR_WRONG_PARAM",
                            Function(GetParam(), "GetChars"), 0));
}

TEST_P(StreamContract, FindStringBoundsTheStartOfTheMatch)
{
    //                   0123456789012345
    Stream& s = Make("abcXabcYabcZ--ab");
    // A two-byte text in 16 bytes can start at 14 at the latest, where the final "ab" stands.
    const std::int64_t last2 = 16 - 2;
    // "abc" starts at 0, 4 and 8, so the expected values show which start a bound let through. A
    // to of 8 accepts the match at 8 although it ends at 10, and a to of 7 falls back to 4. With
    // from 8 and to 2, to is raised to 8 and only that one start is tested.
    struct Case {
        const char* name;
        std::string text;
        std::int64_t from, to;
        int direction;
        std::int64_t expected;
    } const cases[] = {
        {"first forward", "abc", -1, -1, 0, 0},
        {"last backward", "abc", -1, -1, 1, 8},
        {"forward from inside a match", "abc", 1, -1, 0, 4},
        {"backward below a bound", "abc", -1, 7, 1, 4},
        {"to bounds the start, not the end", "abc", 0, 8, 1, 8},
        {"to just below a start", "abc", 0, 7, 1, 4},
        {"to below from tests from only (hit)", "abc", 4, 1, 0, 4},
        {"to below from tests from only (miss)", "abc", 5, 1, 0, -1},
        {"to below from, backward", "abc", 8, 2, 1, 8},
        {"to beyond the last start searches from S - n down", "ab", -1, 1000, 1, last2},
        {"match ending at the last byte, forward", "-ab", 10, -1, 0, 13},
        {"match ending at the last byte, backward", "-ab", -1, -1, 1, 13},
        {"from beyond the last start", "ab", 15, -1, 0, -1},
        {"from at the last start", "ab", last2, -1, 0, last2},
        {"text longer than the stream", std::string(17, 'a'), -1, -1, 0, -1},
        {"text as long as the stream", "abcXabcYabcZ--ab", -1, -1, 1, 0},
        {"absent", "abd", -1, -1, 0, -1},
        {"absent backward", "abd", -1, -1, 1, -1},
        {"single byte", "Z", -1, -1, 1, 11},
        {"prefix only at the end", "abX", 5, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.FindString(c.text, c.from, c.to, c.direction), c.expected);
    }
    EXPECT_TRUE(RaisesFrame([&] { s.FindString("", -1, -1, 0); }, "Folian::ERR_WRONG_PARAM",
                            Function(GetParam(), "FindString"), 0));
    EXPECT_TRUE(RaisesFrame([&] { s.FindString("a", -1, -1, 2); }, "Folian::ERR_WRONG_PARAM",
                            Function(GetParam(), "FindString"), 0));
    EXPECT_TRUE(RaisesFrame([&] { s.FindString("a", -1, -1, -1); }, "Folian::ERR_WRONG_PARAM",
                            Function(GetParam(), "FindString"), 0));
}

TEST_P(StreamContract, PeekAndWindowAgreeWithGetChar)
{
    std::string bytes;
    // Multiplying by 7 gives a pattern that repeats only after 256 bytes, so a read that is off by
    // a few positions meets a different value.
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    Stream& s = Make(bytes);
    // Steps of 37 end at 27 * 37 = 999, the last byte, where the window may offer no more than one
    // byte.
    for (std::int64_t i = 0; i < 1000; i += 37) {
        EXPECT_EQ(s.Peek(i), s.GetChar(i));
        std::int64_t available = 0;
        // The address holds only until the next stream operation, so the checks below compare it
        // with the local bytes and make no further call on the stream.
        const unsigned char* p = s.Window(i, available);
        ASSERT_NE(p, nullptr);
        ASSERT_GE(available, 1);
        EXPECT_LE(i + available, 1000);
        EXPECT_EQ(*p, static_cast<unsigned char>(bytes[i]));
        EXPECT_EQ(p[available - 1], static_cast<unsigned char>(bytes[i + available - 1]));
    }
    // Starts at a nonzero value to prove that Window itself sets the count to 0 at the position
    // just past the end.
    std::int64_t available = 7;
    EXPECT_EQ(s.Window(1000, available), nullptr);
    EXPECT_EQ(available, 0);
    EXPECT_EQ(s.Window(-1, available), nullptr);
}

TEST_P(StreamContract, ReadOnlyStreamsRefuseEveryWrite)
{
    Stream& s = Make("xyz");
    const bool readOnly =
        GetParam() == Kind::File || GetParam() == Kind::ConstStringBuffer || GetParam() == Kind::ConstMemBuffer;
    EXPECT_EQ(s.IsReadOnly(), readOnly);
    if (!readOnly)
        return;
    // File reports its own code, while the two constant buffers share the general one.
    const char* code = GetParam() == Kind::File ? "Folian::ERR_FILE_READ_ONLY" : "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION";
    // The arguments would be valid on a writable stream, so the refusal can only come from the
    // stream being read-only.
    EXPECT_TRUE(RaisesFrame([&] { s.PutChar(0, 'a'); }, code, Function(GetParam(), "PutChar"), 0));
    EXPECT_TRUE(RaisesFrame([&] { s.PutChars(0, "a", 1); }, code, Function(GetParam(), "PutChars"), 0));
    EXPECT_TRUE(RaisesFrame([&] { s.PutChars(0, std::string("a")); }, code, Function(GetParam(), "PutChars"), 0));
    // Even a resize to the current size, which would change nothing.
    EXPECT_TRUE(RaisesFrame([&] { s.Resize(3, 0); }, code, Function(GetParam(), "Resize"), 0));
    EXPECT_EQ(s.GetChar(0), 'x');
}

// GoogleTest requires the name suffixes to be unique and made of plain identifier characters,
// which the class names satisfy.
INSTANTIATE_TEST_SUITE_P(AllStreams, StreamContract,
                         ::testing::Values(Kind::File, Kind::TempFile, Kind::StringBuffer, Kind::ConstStringBuffer,
                                           Kind::MemBuffer, Kind::ConstMemBuffer),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(ClassName(info.param)); });

} // namespace
} // namespace Zorvane::Folian::IO
