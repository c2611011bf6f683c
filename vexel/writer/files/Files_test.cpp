/*
 * Runs the file classes against a real scratch folder and checks both the errors raised and what
 * is left on disk. The cases follow an output file from creation through writing to closing or
 * abandonment, then do the same for temporary files. The numbered names and the memory block are
 * tested without touching the disk. Error checks compare the code, function and line number, so
 * the numbers given to Raise in the sources and those expected here must change together.
 */
#include "vexel/writer/files/File.h"
#include "vexel/writer/files/MemoryObject.h"
#include "vexel/writer/files/NumberedFileName.h"
#include "vexel/writer/files/TempFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "quelm/testing/ErrorAssert.h"
#include "quelm/testing/ScratchFolder.h"
#include "vexel/core/module/Module.h"
#include "vexel/writer/testing/Drawings.h"

namespace Zorvane::Vexel {
namespace {

namespace fs = std::filesystem;
using Quelm::Testing::CatchErrors;
using Quelm::Testing::IsFrame;

using Testing::ReadFileBytes;

// sha256sum's verdict on a file, so that "unchanged" is not our own claim.
std::string Sha256(const std::string& path)
{
    // The single quotes keep blanks in the path together; a path that itself holds a single quote
    // would end them early, so callers pass plain names.
    FILE* pipe = ::popen(("sha256sum '" + path + "'").c_str(), "r");
    if (!pipe)
        return "cannot run sha256sum";
    // 64 hex digits and the terminating zero; the width in the scan format keeps to that.
    char digest[65] = "";
    const int got = std::fscanf(pipe, "%64s", digest);
    return ::pclose(pipe) == 0 && got == 1 ? digest : "sha256sum failed";
}

class FileTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(scratch_.Valid()); }
    std::string Path(const std::string& name) const { return scratch_.Path(name); }
    Quelm::WString Wide(const std::string& name) const { return scratch_.Wide(name); }

    Quelm::Testing::ScratchFolder scratch_;
};

TEST_F(FileTest, WritesEveryByteAndKeepsAClosedFile)
{
    // Over 3 MiB with an odd tail, so the data doesn't end on a round buffer size.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    // i * 131 alone would repeat every 256 bytes; adding i >> 9 changes the pattern every 512
    // bytes, so a block that is lost, doubled or swapped with its neighbour shows up in the
    // comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 + (i >> 9));
    {
        File file(Wide("page.dxf"), true);
        EXPECT_EQ(file.GetPath(), Wide("page.dxf"));
        file.Write(bytes.data(), 5);
        file.Write(bytes.data() + 5, bytes.size() - 5);
        // A count of 0 never enters the loop of WriteAll and is no error.
        file.Write(bytes.data(), 0);
        file.Close();
        file.Close();
        const Quelm::Errors e = CatchErrors([&] { file.Write("x", 1); });
        EXPECT_TRUE(IsFrame(e, "Vexel::operationNotAvailable", "Zorvane::Vexel::File::Write", 176));
    }
    EXPECT_TRUE(ReadFileBytes(Path("page.dxf")) == bytes);
}

TEST_F(FileTest, AnAbandonedFileIsDeleted)
{
    {
        File file(Wide("half.dxf"), true);
        file.Write("  0\r\n", 5);
        EXPECT_TRUE(fs::exists(Path("half.dxf")));
    }
    EXPECT_FALSE(fs::exists(Path("half.dxf")));
}

TEST_F(FileTest, NeverOpensWhatIsThere)
{
    // The page-2 name of a conversion is taken by a user's file: page 1 is
    // written, page 2 refused, the user's file untouched.
    fs::create_directory(Path("out"));
    { std::ofstream(Path("out/plan-2.dxf"), std::ios::binary) << "the user's own drawing\n"; }
    const std::string before = Sha256(Path("out/plan-2.dxf"));
    ASSERT_EQ(before.size(), 64u) << before;
    fs::create_directory(Path("folder.dxf"));
    { std::ofstream(Path("target.dxf")) << "kept"; }
    fs::create_symlink(Path("target.dxf"), Path("link.dxf"));
    fs::create_symlink(Path("nowhere.dxf"), Path("dangling.dxf"));

    const Quelm::WString output = Wide("out/plan.dxf");
    {
        // Number 1 of 3 gives out/plan-1.dxf, which is free; number 2 below gives the name the
        // user's file already has.
        File first(GetNumberedOutputPath(output, u"-", 1, 3), true);
        first.Write("x", 1);
        first.Close();
    }
    EXPECT_TRUE(fs::exists(Path("out/plan-1.dxf")));
    // A file, a folder, a link to a file and a link to nothing all fail with the same error,
    // because O_EXCL treats each of them as something at the path.
    for (const char* name : {"out/plan-2.dxf", "folder.dxf", "link.dxf", "dangling.dxf"}) {
        SCOPED_TRACE(name);
        const Quelm::WString path = name == std::string("out/plan-2.dxf") ? GetNumberedOutputPath(output, u"-", 2, 3)
                                                                           : Wide(name);
        const Quelm::Errors e = CatchErrors([&] { File file(path, true); });
        EXPECT_TRUE(IsFrame(e, "Vexel::fileCreate", "Zorvane::Vexel::File::File", 40));
    }
    EXPECT_EQ(Sha256(Path("out/plan-2.dxf")), before);
    EXPECT_EQ(ReadFileBytes(Path("target.dxf")), "kept");
    // Following the dangling link would have created its target, so the target must still be
    // absent and the link itself still there.
    EXPECT_FALSE(fs::exists(Path("nowhere.dxf")));
    EXPECT_TRUE(fs::is_symlink(Path("dangling.dxf")));
}

TEST_F(FileTest, OtherFailuresCarryTheSystemError)
{
    // The number in a code is the one ErrnoFromSystem yields, not always the system's own:
    // ENAMETOOLONG is 38 here and 36 on Linux.
    const struct {
        const char* name;
        std::string path;
        const char* code;
    } cases[] = {
        {"missing folder", "no/such/folder/x.dxf", "STD::2:ENOENT"},
        {"name too long", std::string(300, 'n') + ".dxf", "STD::38:ENAMETOOLONG"},
        {"a file as folder", "file.txt/x.dxf", "STD::20:ENOTDIR"},
    };
    { std::ofstream(Path("file.txt")) << "x"; }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Quelm::Errors e = CatchErrors([&] { File file(Wide(c.path), true); });
        EXPECT_TRUE(IsFrame(e, c.code, "Zorvane::Vexel::File::File", 84));
        ASSERT_FALSE(e.empty());
        EXPECT_FALSE(e.back().Data1.empty());
        EXPECT_EQ(e.back().Data2, Wide(c.path));
    }
}

// In a child whose files may not grow beyond `limit` bytes (SIGXFSZ
// ignored, so the write fails with EFBIG instead of killing it): writes
// `size` bytes and reports through its exit status what happened.
int WriteUnderSizeLimit(const std::string& path, rlim_t limit, std::size_t size, const char* function, int line)
{
    // The size limit holds for a whole process, and a lowered hard limit can't be raised again
    // without privilege, so only a child takes it on. The child leaves through _exit, which runs
    // no exit handlers and doesn't flush buffers copied from the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit fsize{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &fsize) != 0)
            ::_exit(10);
        const std::string bytes(size, 'e');
        try {
            // Widened character by character, which is right for ASCII paths only.
            Quelm::WString wide(path.begin(), path.end());
            File file(wide, true);
            file.Write(bytes.data(), bytes.size());
            file.Close();
            ::_exit(11);
        } catch (const Quelm::Errors& e) {
            // By now unwinding has destroyed the File, so the existence test after the handlers
            // sees the final state. Status 0 means the right error, the right path and no file
            // left; 10 to 15 each name the step that went wrong.
            if (!IsFrame(e, "STD::27:EFBIG", function, line))
                ::_exit(12);
            if (e.back().Data2 != Quelm::WString(path.begin(), path.end()))
                ::_exit(13);
        } catch (...) {
            ::_exit(14);
        }
        ::_exit(::access(path.c_str(), F_OK) == 0 ? 15 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    // A child killed by a signal reports 100 plus the signal number, apart from its own exit
    // codes; -1 means it could not be started or waited for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(FileTest, AFullFileFailsAndLeavesNothing)
{
    // Beyond the stream's buffer the write itself fails; within it only the
    // flush at closing sees the error.
    EXPECT_EQ(WriteUnderSizeLimit(Path("big.dxf"), 65536, 1 << 20, "Zorvane::Vexel::File::Write", 188), 0);
    EXPECT_FALSE(fs::exists(Path("big.dxf")));
    EXPECT_EQ(WriteUnderSizeLimit(Path("small.dxf"), 10, 100, "Zorvane::Vexel::File::Close", 140), 0);
    EXPECT_FALSE(fs::exists(Path("small.dxf")));
}

TEST_F(FileTest, TempFilesArePrivateAndGoWithTheirObject)
{
    // Before Initialize the path can't be made, so the error comes from GetTempFilePath and no
    // file is created.
    const Quelm::Errors refused = CatchErrors([] { TempFile file(u"tmp", u"dxf", true); });
    EXPECT_TRUE(IsFrame(refused, "Vexel::notInitialized", "Zorvane::Vexel::GetTempFilePath", 201));

    fs::create_directory(Path("temp"));
    const Quelm::Errors started = Initialize({scratch_.Wide()}, Wide("temp"));
    ASSERT_FALSE(started.HasErrors()) << started.back().Code << " " << started.back().Function;
    std::string kept, dropped;
    {
        TempFile file(u"tmp", u"dxf", true);
        const Quelm::WString path = file.GetPath();
        kept = std::string(path.begin(), path.end());
        EXPECT_EQ(kept.rfind(Path("temp/"), 0), 0u) << kept;
        EXPECT_EQ(kept.substr(kept.size() - 4), ".dxf");
        struct stat info {};
        ASSERT_EQ(::stat(kept.c_str(), &info), 0);
        // The mode passed to open is 0600; a usual umask takes nothing from it, as it clears only
        // group and other bits.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        file.Write("abc", 3);
        file.Close();
        EXPECT_EQ(ReadFileBytes(kept), "abc");
        // The same prefix and extension must still give a second path while the first file exists.
        TempFile other(u"tmp", u"dxf", true);
        const Quelm::WString otherPath = other.GetPath();
        dropped = std::string(otherPath.begin(), otherPath.end());
        EXPECT_NE(dropped, kept);
        other.Write("x", 1);
    }
    // One file was closed and the other still open; both go with their objects, unlike a closed
    // File, which stays.
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(dropped));
    EXPECT_FALSE(UnInitialize().HasErrors());
}

TEST(NumberedFileName, NamesForEveryCount)
{
    // The padding follows the digits of the count, not of the number: 9 files need one digit, 10
    // need two, 100 need three. A count of 1 drops both delimiter and number.
    const struct {
        Quelm::WString delimiter;
        std::uint64_t number, count;
        Quelm::WString expected;
    } cases[] = {
        {u"-", 1, 12, u"plan-01.dxf"}, {u"-", 12, 12, u"plan-12.dxf"}, {u"-", 1, 9, u"plan-1.dxf"},
        {u"-", 9, 9, u"plan-9.dxf"},   {u"-", 1, 1, u"plan.dxf"},      {u"", 1, 12, u"plan01.dxf"},
        {u"-", 1, 10, u"plan-01.dxf"}, {u"-", 10, 10, u"plan-10.dxf"}, {u"-", 7, 99, u"plan-07.dxf"},
        {u"-", 7, 100, u"plan-007.dxf"}, {u"_p", 3, 1000, u"plan_p0003.dxf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expected.begin(), c.expected.end()));
        EXPECT_EQ(GenerateNumberedFileName(u"plan", c.delimiter, c.number, c.count, u".dxf"), c.expected);
    }
    EXPECT_EQ(GenerateNumberedFileName(u"plan", u"-", 2, 3, u""), u"plan-2");

    const char* const kFunction = "Zorvane::Vexel::GenerateNumberedFileName";
    const struct {
        Quelm::WString stem;
        std::uint64_t number, count;
        int line;
        Quelm::WString data1;
    } errors[] = {
        {u"", 1, 1, 722, u""}, {u"plan", 1, 0, 726, u""}, {u"plan", 0, 3, 730, u"0"}, {u"plan", 4, 3, 730, u"4"},
    };
    // The checks run in the order stem, count, number, and only the last one reports a value.
    // Number 0 and number 4 of 3 are the two sides of the allowed range.
    for (const auto& c : errors) {
        SCOPED_TRACE(c.line);
        const Quelm::Errors e = CatchErrors([&] { GenerateNumberedFileName(c.stem, u"-", c.number, c.count, u".dxf"); });
        EXPECT_TRUE(IsFrame(e, "Vexel::wrongParam", kFunction, c.line));
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.back().Data1, c.data1);
    }
}

TEST(NumberedFileName, OutputPaths)
{
    // Only the last dot starts the extension, so plan.v2.dxf becomes plan.v2-1.dxf, and a dot in a
    // folder name, as in /a.b/plan, counts for nothing.
    const struct {
        Quelm::WString output;
        std::uint64_t number, count;
        Quelm::WString expected;
    } cases[] = {
        {u"out/plan.dxf", 1, 3, u"out/plan-1.dxf"},    {u"out/plan.dxf", 3, 3, u"out/plan-3.dxf"},
        {u"out\\plan.dxf", 2, 3, u"out\\plan-2.dxf"},  {u"plan.dxf", 1, 1, u"plan.dxf"},
        {u"/a.b/plan", 5, 12, u"/a.b/plan-05"},        {u"out/plan.v2.dxf", 1, 2, u"out/plan.v2-1.dxf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expected.begin(), c.expected.end()));
        EXPECT_EQ(GetNumberedOutputPath(c.output, u"-", c.number, c.count), c.expected);
    }
}

TEST(MemoryObject, DeepCopies)
{
    MemoryObject empty;
    MemoryObject copy(empty);
    EXPECT_EQ(copy.GetSize(), 0u);
    EXPECT_EQ(copy.GetData(), nullptr);

    MemoryObject block(5);
    std::memcpy(block.GetData(), "pixel", 5);
    MemoryObject other(3);
    other = block;
    ASSERT_EQ(other.GetSize(), 5u);
    EXPECT_NE(other.GetData(), block.GetData());
    EXPECT_EQ(std::memcmp(other.GetData(), "pixel", 5), 0);
    // A change to the source after the assignment must not reach the copy.
    block.GetData()[0] = 'P';
    EXPECT_EQ(other.GetData()[0], 'p');

    // Without the self-check in the operator, the block would be copied and replaced for nothing;
    // the content must survive either way.
    other = other;
    EXPECT_EQ(std::memcmp(other.GetData(), "pixel", 5), 0);
    other = empty;
    EXPECT_EQ(other.GetSize(), 0u);
    EXPECT_EQ(other.GetData(), nullptr);
}

} // namespace
} // namespace Zorvane::Vexel
