/*
 * Runs File against real files in a temporary folder, checking which reads come from its cached
 * windows and which go to disk. The fixture creates the folder, records the paths it writes and
 * removes them afterwards. The caching tests read a byte, change it on disk through a separate
 * descriptor and read it again: the old value means a cached window answered, the new one means
 * the file was read. Other tests cover searches across window boundaries, an empty file and system
 * errors.
 */
#include "folian/cos/File.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::IO {
namespace {

using Testing::RaisesFrame;

Quelm::WString Wide(const std::string& text)
{
    Quelm::WString wide;
    Quelm::U8ToU16(text, wide);
    return wide;
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the template must be a writable array,
        // not a pointer to a literal.
        char folder[] = "/tmp/folian_file_XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override
    {
        // The files go first, because rmdir removes only an empty folder.
        for (const std::string& path : written_)
            ::unlink(path.c_str());
        ::rmdir(folder_.c_str());
    }

    // Creates or replaces a file and records its path for TearDown. The checks are EXPECT because
    // gtest's ASSERT macros return without a value, which a function returning a string does not
    // allow.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder_ + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        written_.push_back(path);
        return path;
    }

    // Changes bytes on disk behind the stream's back.
    static void Overwrite(const std::string& path, std::int64_t position, const std::string& bytes)
    {
        // Opened without O_TRUNC, so the length and the bytes outside the written range stay as
        // they were.
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), position), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }

    std::string folder_;
    std::vector<std::string> written_;
};

// Repeatable test bytes. The term i * 131 alone repeats after 256 bytes; adding i / 251 shifts
// later blocks, so byte 0 is 0 but byte 256 is 1, and data read from a wrong offset is likelier to
// show.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

TEST_F(FileTest, TheWindowIsAlignedAndReadOncePerWindow)
{
    const std::string path = Write("w.bin", Pattern(File::kWindowSize));
    File file(Wide(path));
    ASSERT_EQ(file.GetSize(), File::kWindowSize);
    const std::string bytes = Pattern(File::kWindowSize);

    // Reading the last byte first proves the alignment: a window starting at the requested
    // position would hold one byte, not the whole range from 0.
    EXPECT_EQ(file.GetChar(File::kWindowSize - 1), static_cast<unsigned char>(bytes.back()));
    std::int64_t available = 0;
    ASSERT_NE(file.Window(0, available), nullptr);
    EXPECT_EQ(available, File::kWindowSize) << "the window is filled from 0";

    // Served from the window, not the file.
    Overwrite(path, 0, "\x01\x02");
    EXPECT_EQ(file.GetChar(0), static_cast<unsigned char>(bytes[0]));
    EXPECT_EQ(file.Peek(1), static_cast<unsigned char>(bytes[1]));
    // Bulk reads go to the file and leave the window alone.
    std::string direct;
    // Bytes 0 and 1 were 0 and 131 when the window was filled, so 1 and 2 here can only come from
    // disk.
    file.GetChars(0, 2, direct);
    EXPECT_EQ(direct, "\x01\x02");
    EXPECT_EQ(file.GetChar(0), static_cast<unsigned char>(bytes[0]));
}

// A reader going back and forth between distant objects keeps each place
// in a window of its own; the least recently used one is refilled.
TEST_F(FileTest, DistantPlacesKeepTheirWindows)
{
    const std::int64_t w = File::kWindowSize;
    const std::string bytes = Pattern(5 * w);
    const std::string path = Write("places.bin", bytes);
    File file(Wide(path));
    // These lie in windows 0, 4, 1 and 2 of a five-window file, out of order and mostly off the
    // window start. Window 3 stays unread for the eviction step.
    const std::int64_t places[] = {0, 4 * w + 7, w + 3, 2 * w + 9};
    for (const std::int64_t place : places)
        ASSERT_EQ(file.GetChar(place), static_cast<unsigned char>(bytes[place]));
    for (const std::int64_t place : places)
        Overwrite(path, place, "\x01");
    // Back and forth: every place still from its window.
    for (int round = 0; round < 2; ++round) {
        for (const std::int64_t place : places)
            EXPECT_EQ(file.GetChar(place), static_cast<unsigned char>(bytes[place])) << place;
    }
    // A fifth place takes the window used longest ago (the first place's).
    Overwrite(path, 3 * w, "\x01");
    EXPECT_EQ(file.GetChar(3 * w), 1);
    // Byte 0 was 0 in the evicted window, so 1 proves a new read. That refill may in turn evict
    // the place at 4 * w + 7, now the oldest, which is why the last check uses 2 * w + 9, the most
    // recent of the four.
    EXPECT_EQ(file.GetChar(0), 1) << "read again";
    EXPECT_EQ(file.GetChar(2 * w + 9), static_cast<unsigned char>(bytes[2 * w + 9]));
}

TEST_F(FileTest, ReadsAndSearchesAcrossWindows)
{
    // The extra 100 bytes leave a partly filled last window, whose final byte is at 3 *
    // kWindowSize + 99.
    std::string bytes = Pattern(3 * File::kWindowSize + 100);
    const std::string marker = "startxref";
    // One marker across the first boundary, one across the second.
    bytes.replace(File::kWindowSize - 4, marker.size(), marker);
    // The nine-byte marker is split 4 and 5 at the first boundary, and 1 and 8 at the second.
    bytes.replace(2 * File::kWindowSize - 1, marker.size(), marker);
    const std::string path = Write("x.bin", bytes);
    File file(Wide(path));

    // Direction 0 finds the first match and 1 the last; -1 leaves that end of the range open.
    EXPECT_EQ(file.FindString(marker, -1, -1, 0), File::kWindowSize - 4);
    EXPECT_EQ(file.FindString(marker, -1, -1, 1), 2 * File::kWindowSize - 1);
    // Starting at the boundary skips the first marker, which begins four bytes earlier.
    EXPECT_EQ(file.FindString(marker, File::kWindowSize, -1, 0), 2 * File::kWindowSize - 1);
    // The upper limit is one short of the second marker's start, so the backward search must go on
    // to the first.
    EXPECT_EQ(file.FindString(marker, -1, 2 * File::kWindowSize - 2, 1), File::kWindowSize - 4);
    // The positions jump between windows and touch both sides of a boundary, so a stale window or
    // an offset error would return the wrong byte.
    for (const std::int64_t i : {std::int64_t(0), File::kWindowSize - 1, File::kWindowSize, 3 * File::kWindowSize + 99,
                                 2 * File::kWindowSize + 5, std::int64_t(17)})
        EXPECT_EQ(file.GetChar(i), static_cast<unsigned char>(bytes[i])) << i;
    std::string all;
    file.GetChars(0, file.GetSize(), all);
    EXPECT_EQ(all, bytes);
}

TEST_F(FileTest, AnEmptyFileHasNoByte)
{
    // An empty file opens without error; only reading a byte from it fails, since position 0 is
    // already past the end.
    File file(Wide(Write("empty", "")));
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.FindString("a", -1, -1, 1), -1);
    EXPECT_TRUE(RaisesFrame([&] { file.GetChar(0); }, "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::IO::File::GetChar", 0));
}

TEST_F(FileTest, AFileThatCannotBeOpenedRaisesTheSystemError)
{
    Quelm::Errors errors;
    const Quelm::WString missing = Wide(folder_ + "/missing.pdf");
    EXPECT_TRUE(RaisesFrame([&] { File file(missing); }, "STD::2:ENOENT", "Zorvane::Folian::IO::File::File", 0, &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0].Data1.empty()) << "the system's text";
    EXPECT_EQ(errors[0].Data2, missing);

    // Linux lets a directory be opened for reading and fails only on the read, yet the error is
    // expected from the constructor.
    EXPECT_TRUE(RaisesFrame([&] { File file(Wide(folder_)); }, "STD::21:EISDIR", "Zorvane::Folian::IO::File::File", 0,
                            &errors));
    EXPECT_EQ(errors[0].Data2, Wide(folder_));
}

TEST_F(FileTest, AFileThatShrankIsAnErrorNotGarbage)
{
    const std::string path = Write("shrink.bin", Pattern(1000));
    File file(Wide(path));
    ASSERT_EQ(::truncate(path.c_str(), 10), 0);
    // Position 500 is inside the 1000 bytes seen at opening, so the failure is an I/O error, not a
    // wrong parameter.
    EXPECT_TRUE(RaisesFrame([&] { file.GetChar(500); }, "STD::5:EIO", "Zorvane::Folian::IO::File::GetChar", 0));
    std::string text;
    // Bytes 5 to 9 still exist, but a partly satisfied read must raise rather than return a short
    // result.
    EXPECT_TRUE(RaisesFrame([&] { file.GetChars(5, 100, text); }, "STD::5:EIO", "Zorvane::Folian::IO::File::GetChars", 0));
    // The earlier failures must not spoil the stream: byte 3 is still on disk and reads as 137
    // (393 & 0xFF).
    EXPECT_EQ(file.GetChar(3), static_cast<unsigned char>(Pattern(1000)[3]));
}

} // namespace
} // namespace Zorvane::Folian::IO
