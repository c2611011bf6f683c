/*
 * Checks that text read back from an in-memory stream is right, that writing can go on afterwards,
 * and that the put position tells an empty stream from a written one. String streams serve the
 * ordinary cases. A small stream buffer takes their place where a real body would exceed 2 GiB, or
 * where the put position must refuse to be restored.
 */
#include "vexel/util/streams/TextStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <streambuf>

namespace Zorvane::Vexel {
namespace {

TEST(TextStreams, ReadStreamTextCases)
{
    // The stream holds 6 characters. Offsets 9 and -9 make the seek itself fail, while offset 6
    // seeks well and then reads nothing; the result is empty either way.
    const struct {
        const char* name;
        int offset;
        std::uint64_t length;
        const char* expected;
    } cases[] = {
        {"whole", 0, 6, "abcdef"},
        {"from 2, more than there is", 2, 10, "cdef"},
        {"from the end", -2, 2, "ef"},
        {"nothing", 3, 0, ""},
        {"at the end", 6, 4, ""},
        {"beyond the end", 9, 4, ""},
        {"before the beginning", -9, 4, ""},
        {"a length no string could hold", 1, std::numeric_limits<std::uint64_t>::max(), "bcdef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::stringstream stream;
        stream << "abcdef";
        EXPECT_EQ(ReadStreamText(stream, c.offset, c.length), c.expected);
        // A read that hits the end sets eof and fail, so good() shows that both were cleared.
        EXPECT_TRUE(stream.good());
        // Writes still append at the end.
        stream << "g";
        EXPECT_EQ(stream.str(), "abcdefg");
    }
}

TEST(TextStreams, ReadingTwiceAndAfterMoreWrites)
{
    std::stringstream stream;
    stream << "abc";
    EXPECT_EQ(ReadStreamText(stream, 0, 3), "abc");
    stream << "def";
    EXPECT_EQ(ReadStreamText(stream, 0, static_cast<std::uint64_t>(stream.tellp())), "abcdef");
    EXPECT_EQ(ReadStreamText(stream, 1, 2), "bc");
    EXPECT_EQ(stream.tellp(), 6);
}

TEST(TextStreams, ZeroLengthLeavesTheStreamAlone)
{
    std::stringstream stream;
    stream << "abc";
    // Length 0 returns before clear() is reached, so a failure set beforehand must survive the
    // call.
    stream.setstate(std::ios::failbit);
    EXPECT_EQ(ReadStreamText(stream, 0, 0), "");
    EXPECT_TRUE(stream.fail());
}

TEST(TextStreams, LongBodiesReadWhole)
{
    std::stringstream stream;
    const std::string body(200000, 'x');
    stream << body << "end";
    // 200003 characters take thirteen rounds of the 16 KiB buffer, the last one for 3395.
    EXPECT_EQ(ReadStreamText(stream, 0, body.size() + 3), body + "end");
    EXPECT_EQ(ReadStreamText(stream, -3, 100), "end");
}

// A buffer that only reports a put position, and that cannot be moved.
class PositionBuffer : public std::streambuf {
public:
    explicit PositionBuffer(std::streamoff put) : put_(put) {}

protected:
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override
    {
        // tellp() asks for offset 0 from the current output position. Other moves answer -1, which
        // the stream turns into a failure.
        if (off == 0 && dir == std::ios::cur && (which & std::ios::out))
            return pos_type(put_);
        return pos_type(off_type(-1));
    }
    pos_type seekpos(pos_type, std::ios::openmode) override { return pos_type(off_type(-1)); }

private:
    std::streamoff put_;
};

TEST(TextStreams, NonEmptyBeyondTwoGigabytes)
{
    // As a 32-bit int, 2^31 + 5 would come out negative and so look empty.
    const struct {
        const char* name;
        std::streamoff put;
        bool expected;
    } cases[] = {
        {"above 2^31", (std::streamoff(1) << 31) + 5, true},
        {"2^32, 0 as an int", std::streamoff(1) << 32, true},
        {"one", 1, true},
        {"nothing written", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PositionBuffer buffer(c.put);
        std::iostream stream(&buffer);
        EXPECT_EQ(IsStreamNonEmpty(stream), c.expected);
    }
}

TEST(TextStreams, NonEmptyOnStringStreams)
{
    std::stringstream stream;
    EXPECT_FALSE(IsStreamNonEmpty(stream));
    stream << "x";
    EXPECT_TRUE(IsStreamNonEmpty(stream));
    // tellp() gives -1 on a failed stream, even though "x" is still in it.
    stream.setstate(std::ios::failbit);
    EXPECT_FALSE(IsStreamNonEmpty(stream));
}

TEST(TextStreams, AFailedRestoreLeavesTheStreamFailed)
{
    PositionBuffer buffer(10);
    std::iostream stream(&buffer);
    // seekg fails first, so nothing is read; clear() drops that failure, and the seekp back to 10
    // sets it again.
    EXPECT_EQ(ReadStreamText(stream, 0, 4), "");
    EXPECT_TRUE(stream.fail());
}

} // namespace
} // namespace Zorvane::Vexel
