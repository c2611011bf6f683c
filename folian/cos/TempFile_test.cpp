/*
 * Checks a temporary file against the real file system: its life on disk, writes past the end, and
 * agreement between the read window and the file after writes and resizes. Tests work through the
 * stream interface, reading to load the window, changing the file, then reading again by several
 * routes (GetChar, Peek, Window, FindString) that must agree. Errors are checked by code and
 * raising function.
 */
#include "folian/cos/TempFile.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Files.h"

namespace Zorvane::Folian::IO {
namespace {

using Testing::RaisesFrame;

TEST(TempFileTest, LivesInThePrivateFolderAndGoesWithTheObject)
{
    Quelm::WString path;
    {
        TempFile file(u"swp", u"cos");
        // Copied out because the check after the block needs the path once the object, and its own
        // copy, are gone.
        path = file.GetPath();
        const std::string systemPath = Quelm::ToSystemPath(path);
        struct stat info {};
        ASSERT_EQ(::lstat(systemPath.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_NE(path.find(u"Folian/3.0/"), Quelm::WString::npos);
        EXPECT_EQ(path.substr(path.size() - 4), u".cos");
        EXPECT_NE(path.find(u"_swp_"), Quelm::WString::npos);
        EXPECT_EQ(file.GetSize(), 0);
        EXPECT_FALSE(file.IsReadOnly());
    }
    EXPECT_FALSE(Quelm::FileDirExists(path));
}

TEST(TempFileTest, AWriteBeyondTheEndLeavesZeroBytes)
{
    TempFile file(u"t", u"");
    file.PutChar(100, 'x');
    EXPECT_EQ(file.GetSize(), 101);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(file.GetChar(i), 0) << i;
    EXPECT_EQ(file.GetChar(100), 'x');
    file.PutChars(200, "ab", 2);
    EXPECT_EQ(file.GetSize(), 202);
    EXPECT_EQ(file.Peek(150), 0);
    // Position 300 lies beyond the end at 202, so an implementation that extended the file before
    // looking at the count would show here.
    file.PutChars(300, nullptr, 0);
    EXPECT_EQ(file.GetSize(), 202) << "a count of 0 does nothing";
    EXPECT_TRUE(RaisesFrame([&] { file.PutChars(0, nullptr, 1); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::IO::TempFile::PutChars", 0));
    EXPECT_TRUE(RaisesFrame([&] { file.PutChars(-1, "a", 1); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::IO::TempFile::PutChars", 0));
    EXPECT_TRUE(RaisesFrame([&] { file.PutChar(-1, 'a'); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::IO::TempFile::PutChar", 0));
}

TEST(TempFileTest, AWriteInvalidatesWhatTheWindowHolds)
{
    TempFile file(u"t", u"");
    file.PutChars(0, std::string(1000, 'a'));
    // The cases share one file and run in order: "tail" at 1000 grows it from 1000 to 1004 bytes,
    // so reordering them changes what later ones meet.
    struct Case {
        const char* name;
        std::int64_t position;
        std::string bytes;
    } const cases[] = {
        {"inside the window", 5, "XYZ"},
        {"overlapping its start", 0, "B"},
        {"at its end", 1000, "tail"},
        {"across its end", 998, "1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fill the window, keep a view of it, then write.
        ASSERT_EQ(file.GetChar(c.position > 0 ? c.position - 1 : 0), file.Peek(c.position > 0 ? c.position - 1 : 0));
        file.PutChars(c.position, c.bytes);
        for (std::size_t k = 0; k < c.bytes.size(); ++k) {
            // GetChar returns an int from 0 up, so the expected char must lose its sign before the
            // comparison.
            EXPECT_EQ(file.GetChar(c.position + static_cast<std::int64_t>(k)), static_cast<unsigned char>(c.bytes[k]));
            EXPECT_EQ(file.Peek(c.position + static_cast<std::int64_t>(k)), static_cast<unsigned char>(c.bytes[k]));
        }
        std::int64_t available = 0;
        const unsigned char* p = file.Window(c.position, available);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), c.bytes.size()), c.bytes);
    }
    // A single byte is written through the window as well.
    EXPECT_EQ(file.GetChar(50), 'a');
    file.PutChar(50, 'q');
    EXPECT_EQ(file.Peek(50), 'q');
    // No earlier write put a "q" in the file, so only the byte just written can give 50.
    EXPECT_EQ(file.FindString("q", -1, -1, 0), 50);
}

TEST(TempFileTest, ResizeFillsAndNeverShowsOldBytes)
{
    TempFile file(u"t", u"");
    // The file is already 0 bytes long; false reports that the size did not change.
    EXPECT_FALSE(file.Resize(0, 0));
    EXPECT_TRUE(file.Resize(5, 0xAA));
    EXPECT_EQ(file.GetSize(), 5);
    EXPECT_EQ(file.GetChar(4), 0xAA);
    file.PutChars(0, "hello");
    EXPECT_EQ(file.GetChar(4), 'o');
    EXPECT_TRUE(file.Resize(2, 0));
    EXPECT_TRUE(RaisesFrame([&] { file.GetChar(2); }, "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::IO::TempFile::GetChar", 0));
    // Growing again must not bring back "llo" from the window.
    EXPECT_TRUE(file.Resize(5, 0));
    std::string text;
    file.GetChars(0, 5, text);
    // The explicit length 5 keeps the zero bytes; without it the literal would end after "he".
    EXPECT_EQ(text, std::string("he\0\0\0", 5));
    EXPECT_EQ(file.Peek(3), 0);
    // 300000 bytes exceed the 256 KiB window (262144), so reading the last byte and then byte 4
    // needs two different window positions. Byte 4 stays 0 because the fill applies only to the
    // added bytes.
    EXPECT_TRUE(file.Resize(300000, '-'));
    EXPECT_EQ(file.GetChar(299999), '-');
    EXPECT_EQ(file.GetChar(4), 0);
    EXPECT_TRUE(RaisesFrame([&] { file.Resize(-1, 0); }, "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::IO::TempFile::Resize", 0));
}

} // namespace
} // namespace Zorvane::Folian::IO
