/*
 * Exercises the path and file functions against real files, folders and links made in a scratch
 * folder for the test. Fixtures are written and read back through standard streams instead of the
 * functions under test, so a mistake shared by the reading and writing functions cannot hide
 * itself. Failing calls go through CatchErrors, and the resulting frames are compared by code,
 * function name and line number, so the numbers here must change together with those the functions
 * report. One test lowers a process-wide limit and restores it before checking its result.
 */
#include "quelm/testing/ErrorAssert.h"
#include "quelm/Files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "quelm/Errors.h"
#include "quelm/testing/ScratchFolder.h"

namespace Zorvane::Quelm {
namespace {

using Testing::ScratchFolder;

// Cuts each UTF-16 unit down to one char, so the result is right for ASCII text only; "é" would
// become a single byte that is not UTF-8. Used for trace labels and for comparing module paths.
std::string FilesNarrow(const WString& text) { return std::string(text.begin(), text.end()); }

using Testing::CatchErrors;
using Testing::ExpectFrame;

void WriteFile(const std::string& path, const std::string& content)
{
    // The stream is a temporary, destroyed at the end of this statement, so the content is flushed
    // and the file closed before the caller goes on.
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string. Tests that expect an empty file
    // therefore have to check its existence separately.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RealPath(const std::string& path)
{
    // With a null buffer realpath allocates the result itself, which is why it is released with
    // free; on failure it gives null, which becomes "" here and is harmless to free.
    char* resolved = ::realpath(path.c_str(), nullptr);
    std::string result = resolved ? resolved : "";
    std::free(resolved);
    return result;
}

TEST(FilesTest, TakesPathsApartAtEitherSeparator)
{
    struct Case {
        const char16_t* path;
        const char16_t* parent;
        const char16_t* name;
        const char16_t* stem;
        const char16_t* ext;
    };
    // In "/usr/lib/x.so//" the trailing separators go first, leaving the split after "/usr/lib/"
    // and the name "x.so". In each row stem and extension join up to the name again, so ".bashrc"
    // has an empty stem and "name." the extension ".". The row with "dir.d" makes sure that a dot
    // in a folder name is not taken for an extension.
    const Case cases[] = {
        {u"C:\\a\\b\\", u"C:\\a\\", u"b", u"b", u""},
        {u"file.txt", u"", u"file.txt", u"file", u".txt"},
        {u"archive.tar.gz", u"", u"archive.tar.gz", u"archive.tar", u".gz"},
        {u".bashrc", u"", u".bashrc", u"", u".bashrc"},
        {u"C:\\dir.d\\file", u"C:\\dir.d\\", u"file", u"file", u""},
        {u"/usr/lib/x.so//", u"/usr/lib/", u"x.so", u"x", u".so"},
        {u"a/b\\c.d", u"a/b\\", u"c.d", u"c", u".d"},
        {u"/a", u"/", u"a", u"a", u""},
        {u"///", u"", u"", u"", u""},
        {u"name.", u"", u"name.", u"name", u"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FilesNarrow(c.path));
        EXPECT_EQ(GetParentDirPath(c.path), c.parent);
        EXPECT_EQ(GetFileDirName(c.path), c.name);
        EXPECT_EQ(GetFileDirStemName(c.path), c.stem);
        EXPECT_EQ(GetFileDirExt(c.path), c.ext);
    }
}

TEST(FilesTest, AppendsSlashAndRemovesTrailingSeparators)
{
    struct Case {
        const char16_t* path;
        const char16_t* appended;
        const char16_t* trimmed;
    };
    // Both functions accept an empty path, unlike the splitting ones. Appending leaves it empty,
    // since "/" alone would name the root. An ending of either kind is kept as it stands: "a\"
    // gains nothing and is not rewritten to "a/".
    const Case cases[] = {
        {u"", u"", u""},         {u"a", u"a/", u"a"},   {u"a\\", u"a\\", u"a"},
        {u"a/", u"a/", u"a"},    {u"a\\/\\", u"a\\/\\", u"a"}, {u"\\/", u"\\/", u""},
        {u"a/b", u"a/b/", u"a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FilesNarrow(c.path));
        EXPECT_EQ(AppendPathSeparator(c.path), c.appended);
        EXPECT_EQ(RemoveTrailingSeparators(c.path), c.trimmed);
    }
}

TEST(FilesTest, EmptyPathIsRefusedUnderEachFunctionsName)
{
    std::string bytes;
    struct Case {
        const char* function;
        int line;
        std::function<void()> call;
    };
    // Each row pairs a function with the line number its frame must carry, so a check that reports
    // under a neighbour's name or number is noticed.
    const Case cases[] = {
        {"Zorvane::Quelm::FileDirExists", 61, [] { FileDirExists(u""); }},
        {"Zorvane::Quelm::FileRemove", 81, [] { FileRemove(u""); }},
        {"Zorvane::Quelm::DirCreate", 101, [] { DirCreate(u""); }},
        {"Zorvane::Quelm::GetFileSize", 121, [] { GetFileSize(u""); }},
        {"Zorvane::Quelm::FileOpen", 141, [] { FileOpen(u"", u"rb"); }},
        {"Zorvane::Quelm::FileReadContent", 171, [&bytes] { FileReadContent(u"", bytes); }},
        {"Zorvane::Quelm::FileWriteContent", 191, [] { FileWriteContent(u"", "x"); }},
        {"Zorvane::Quelm::GetParentDirPath", 251, [] { GetParentDirPath(u""); }},
        {"Zorvane::Quelm::GetFileDirName", 263, [] { GetFileDirName(u""); }},
        {"Zorvane::Quelm::GetFileDirStemName", 275, [] { GetFileDirStemName(u""); }},
        {"Zorvane::Quelm::GetFileDirExt", 284, [] { GetFileDirExt(u""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        const Errors errors = CatchErrors(c.call);
        ExpectFrame(errors, "Quelm::wrongParam", c.function, c.line);
        // A single frame shows that the function refused the path itself; had the error come from
        // a function it calls, that name would appear or a second frame could follow.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].Data1.empty());
    }
}

TEST(FilesTest, SystemPathIsUtf8WithSlashes)
{
    EXPECT_EQ(ToSystemPath(u"C:\\a\\b/c"), "C:/a/b/c");
    // The three characters take two, three and four bytes. The last is a surrogate pair in UTF-16
    // and has to be joined into one code point before encoding.
    EXPECT_EQ(ToSystemPath(u"caf\u00e9/\u20ac/\U0001F600"), "caf\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x98\x80");
    EXPECT_EQ(FromSystemPath("caf\xc3\xa9"), u"caf\u00e9");

    // A NUL would let the system open a shorter path than the one checked.
    const WString withNul(u"safe\0/../x", 10);
    // The literal was given its length of 10 because a plain conversion would stop at the NUL and
    // leave only "safe".
    ExpectFrame(CatchErrors([&] { ToSystemPath(withNul); }), "Quelm::wrongParam", "Zorvane::Quelm::ToSystemPath", 41);
    const WString lone(1, static_cast<WChar>(0xD800));
    // A high surrogate at the very end has no unit after it to pair with, so this also covers
    // looking ahead at the end of the text.
    ExpectFrame(CatchErrors([&] { ToSystemPath(u"a" + lone); }), "Quelm::wrongFormat", "Zorvane::Quelm::ToSystemPath", 44);
    std::string out;
    EXPECT_FALSE(TryToSystemPath(withNul, out));
    // The opposite half: a low surrogate with no high one before it.
    EXPECT_FALSE(TryToSystemPath(WString(1, static_cast<WChar>(0xDC00)), out));
}

TEST(FilesTest, ExistenceCountsEveryKindOfEntry)
{
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    WriteFile(scratch.Path("file"), "x");
    ASSERT_EQ(::symlink("missing-target", scratch.Path("dangling").c_str()), 0);

    struct Case {
        const char* relative;
        bool exists;
    };
    // The empty name stands for the scratch folder itself. "file/x" passes through a regular file,
    // which the system reports differently from a missing name, yet the answer must still be false
    // and not an error.
    const Case cases[] = {
        {"file", true},     {"", true},        {"dangling", true},
        {"missing", false}, {"file/x", false}, {"missing/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(FileDirExists(scratch.Wide(c.relative)), c.exists);
    }
    EXPECT_TRUE(FileDirExists(u"/dev/null"));
    // "\" reaches the system as "/".
    EXPECT_TRUE(FileDirExists(scratch.Wide() + u"\\file"));
}

TEST(FilesTest, RemoveAndCreateFolders)
{
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());

    // Three levels are made in one call, with both separators mixed and one trailing.
    DirCreate(scratch.Wide("a/b\\c/"));
    EXPECT_TRUE(std::filesystem::is_directory(scratch.Path("a/b/c")));
    DirCreate(scratch.Wide("a/b/c")); // already there

    WriteFile(scratch.Path("file"), "x");
    // A regular file stands where a parent folder is needed, so the folder cannot be made.
    const Errors overFile = CatchErrors([&] { DirCreate(scratch.Wide("file/sub")); });
    ASSERT_FALSE(overFile.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the code is left open.
    EXPECT_EQ(overFile.back().Code.rfind("std::", 0), 0u);
    EXPECT_STREQ(overFile.back().Function, "Zorvane::Quelm::DirCreate");
    EXPECT_EQ(overFile.back().Line, 109);
    EXPECT_FALSE(overFile.back().Data2.empty()); // what() of the file system's exception

    FileRemove(scratch.Wide("file"));
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("file")));
    FileRemove(scratch.Wide("file")); // nothing there is no error
    FileRemove(scratch.Wide("a/b/c"));
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("a/b/c")));

    // Only "c" was removed above, so "a" still holds "b" and must be refused with its content left
    // in place.
    const Errors notEmpty = CatchErrors([&] { FileRemove(scratch.Wide("a")); });
    ASSERT_FALSE(notEmpty.empty());
    EXPECT_EQ(notEmpty.back().Code.rfind("std::", 0), 0u);
    EXPECT_STREQ(notEmpty.back().Function, "Zorvane::Quelm::FileRemove");
    EXPECT_EQ(notEmpty.back().Line, 86);
    EXPECT_TRUE(std::filesystem::exists(scratch.Path("a/b")));

    // A link is removed itself, never what it points at.
    WriteFile(scratch.Path("target"), "keep");
    ASSERT_EQ(::symlink(scratch.Path("target").c_str(), scratch.Path("link").c_str()), 0);
    FileRemove(scratch.Wide("link"));
    EXPECT_EQ(ReadFile(scratch.Path("target")), "keep");
}

TEST(FilesTest, FileSizeOfRegularFilesOnly)
{
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    WriteFile(scratch.Path("five"), "12345");
    EXPECT_EQ(GetFileSize(scratch.Wide("five")), 5u);
    // The empty name gives the folder itself; it and the missing file must fail in the same frame.
    for (const char* relative : {"", "missing"}) {
        SCOPED_TRACE(relative);
        const Errors errors = CatchErrors([&] { GetFileSize(scratch.Wide(relative)); });
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().Code.rfind("std::", 0), 0u);
        EXPECT_STREQ(errors.back().Function, "Zorvane::Quelm::GetFileSize");
        EXPECT_EQ(errors.back().Line, 126);
    }
}

TEST(FilesTest, FileOpenGivesNullForWhatCannotBeOpened)
{
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    std::FILE* out = FileOpen(scratch.Wide("f"), u"wb");
    ASSERT_NE(out, nullptr);
    // Not inherited by child processes.
    EXPECT_NE(::fcntl(::fileno(out), F_GETFD) & FD_CLOEXEC, 0);
    std::fputs("data", out);
    std::fclose(out);

    std::FILE* in = FileOpen(scratch.Wide("f"), u"rb");
    ASSERT_NE(in, nullptr);
    char buffer[8] = {};
    // Eight bytes are asked for and four come back, which shows that the file holds "data" and
    // nothing more.
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 4u);
    std::fclose(in);

    EXPECT_EQ(FileOpen(scratch.Wide("missing"), u"rb"), nullptr);
    // Read right after the failed open, before another call can overwrite errno.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(FileOpen(scratch.Wide("f"), u"r\u00e9"), nullptr);
    EXPECT_EQ(FileOpen(scratch.Wide("f"), u""), nullptr);
    // The file "f" exists, so a path cut at its NUL would open it and give a stream instead of
    // null.
    EXPECT_EQ(FileOpen(WString(u"f\0x", 3), u"rb"), nullptr);
}

TEST(FilesTest, ReadContent)
{
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    // A NUL, a CR LF pair and a byte that is invalid in UTF-8 would show up handling as a C string
    // or any conversion of the text.
    const std::string binary("a\0b\r\n\xff", 6);
    WriteFile(scratch.Path("binary"), binary);
    WriteFile(scratch.Path("empty"), "");

    // Old content shows that reading replaces the string instead of appending to it.
    std::string bytes = "old";
    FileReadContent(scratch.Wide("binary"), bytes);
    EXPECT_EQ(bytes, binary);
    FileReadContent(scratch.Wide("empty"), bytes);
    EXPECT_TRUE(bytes.empty());

    bytes = "old";
    const Errors missing = CatchErrors([&] { FileReadContent(scratch.Wide("missing"), bytes); });
    ExpectFrame(missing, "STD::2:ENOENT", "Zorvane::Quelm::FileReadContent", 174);
    ASSERT_FALSE(missing.empty());
    EXPECT_FALSE(missing.back().Data1.empty());
    EXPECT_EQ(missing.back().Data2, scratch.Wide("missing"));
    // The old content is gone even though the open failed, so callers cannot count on keeping it
    // after an error.
    EXPECT_TRUE(bytes.empty());

    // A folder opens for reading on Linux; its size is what fails.
    const Errors folder = CatchErrors([&] { FileReadContent(scratch.Wide(), bytes); });
    ASSERT_FALSE(folder.empty());
    EXPECT_STREQ(folder.back().Function, "Zorvane::Quelm::GetFileSize");
}

TEST(FilesTest, WriteContentCreatesNewFilesOnly)
{
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    const std::string binary("x\0y", 3);
    FileWriteContent(scratch.Wide("new"), binary);
    EXPECT_EQ(ReadFile(scratch.Path("new")), binary);
    FileWriteContent(scratch.Wide("empty"), "");
    EXPECT_TRUE(std::filesystem::exists(scratch.Path("empty")));
    EXPECT_EQ(std::filesystem::file_size(scratch.Path("empty")), 0u);

    // Whatever is already at the path stays as it was: a file, a folder, a
    // link (even one pointing nowhere, whose target would otherwise appear).
    WriteFile(scratch.Path("existing"), "keep");
    ASSERT_EQ(::symlink(scratch.Path("made-through-link").c_str(), scratch.Path("dangling").c_str()), 0);
    for (const char* relative : {"existing", "", "dangling"}) {
        SCOPED_TRACE(relative);
        const Errors errors = CatchErrors([&] { FileWriteContent(scratch.Wide(relative), "new"); });
        // The same frame is expected for all three kinds of entry.
        ExpectFrame(errors, "Quelm::wrongParam", "Zorvane::Quelm::FileWriteContent", 193);
    }
    EXPECT_EQ(ReadFile(scratch.Path("existing")), "keep");
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("made-through-link")));

    // Missing parent folders are not created on the way; the open itself fails with ENOENT.
    const Errors noFolder = CatchErrors([&] { FileWriteContent(scratch.Wide("missing/f"), "x"); });
    ExpectFrame(noFolder, "STD::2:ENOENT", "Zorvane::Quelm::FileWriteContent", 200);
    ASSERT_FALSE(noFolder.empty());
    EXPECT_EQ(noFolder.back().Data2, scratch.Wide("missing/f"));
}

TEST(FilesTest, ShortWriteRemovesThePartialFile)
{
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    // A file-size limit makes the system accept only part of the bytes.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
    // write fail with an error instead.
    void (*savedHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, because an unprivileged process could
    // not raise it again afterwards.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 5000 bytes against a limit of 1000 leave a partial file. The errors are only collected here
    // and checked after the limit and handler are restored, so that a failed check cannot leave
    // later tests under the limit.
    const Errors errors = CatchErrors([&] { FileWriteContent(scratch.Wide("big"), std::string(5000, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedHandler);

    ExpectFrame(errors, "Quelm::fileSystem", "Zorvane::Quelm::FileWriteContent", 219);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().Data1, scratch.Wide("big"));
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("big")));
}

TEST(FilesTest, ModulePathOfTheProgram)
{
    const WString path = GetModuleFilePath();
    // The link /proc/self/exe leads to the running program, giving an answer independent of the
    // function.
    EXPECT_EQ(FilesNarrow(path), RealPath("/proc/self/exe"));
    EXPECT_EQ(GetModuleFilePath(), path);
}

// The base library linked into a module loaded with dlopen reports that
// module, not the program that loaded it.
TEST(FilesTest, ModulePathOfALoadedModule)
{
    const std::string module = std::string(PLOTMERE_LIB_DIR) + "/libquelm_module_probe.so";
    ASSERT_TRUE(std::filesystem::exists(module)) << module;
    // RTLD_NOW resolves the module's functions here, so a missing one fails with a dlerror message
    // and not later inside the probe.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using Probe = int (*)(char*, int);
    const auto probe = reinterpret_cast<Probe>(::dlsym(handle, "QuelmProbeModulePath"));
    ASSERT_NE(probe, nullptr);
    char buffer[PATH_MAX + 1] = {};
    const int length = probe(buffer, sizeof buffer);
    ASSERT_GT(length, 0);
    // The text is built from the returned length, so the probe need not end it with a NUL.
    EXPECT_EQ(std::string(buffer, length), RealPath(module));
    EXPECT_NE(std::string(buffer, length), RealPath("/proc/self/exe"));
    ::dlclose(handle);
}

} // namespace
} // namespace Zorvane::Quelm
