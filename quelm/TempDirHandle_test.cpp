/*
 * Checks the names, the private per-user folder and the cleanup of temporary file handles against
 * the real file system. The fixture points TMPDIR at a scratch folder, so a handle created with an
 * empty folder name builds its per-user tree in there, while one given a folder works in that
 * folder directly. Expected paths are put together independently from user id, process id and
 * counter; refusals are checked through the raised frame and its data. Handles sit in an owner
 * that calls Release, so resetting it or leaving the scope starts the cleanup.
 */
#include "quelm/testing/ErrorAssert.h"
#include "quelm/TempDirHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quelm/Errors.h"
#include "quelm/testing/ScratchFolder.h"

namespace Zorvane::Quelm {
namespace {

using Testing::ScratchFolder;

// Lets unique_ptr dispose of a handle through Release, which also removes this process's files.
struct Releaser {
    void operator()(TempDirHandle* handle) const { handle->Release(); }
};
using HandlePtr = std::unique_ptr<TempDirHandle, Releaser>;

// Copies unit by unit without decoding, so the result is right only for ASCII text; the same holds
// for Wide.
std::string Narrow(const WString& text) { return std::string(text.begin(), text.end()); }
WString Wide(const std::string& text) { return WString(text.begin(), text.end()); }

// Eight lower-case digits with leading zeros, 26 giving 0000001a; the ninth place in the buffer is
// for the terminating null.
std::string Hex8(unsigned value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

std::string Pid() { return Hex8(static_cast<unsigned>(::getpid())); }

using Testing::CatchErrors;
using Testing::ExpectFrame;

// The temporary stream closes at the end of the statement, so the file exists when this returns.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Points the system's temporary folder at a scratch folder for one test.
class TempDirHandleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.Valid());
        const char* saved = std::getenv("TMPDIR");
        // Keeps an unset TMPDIR apart from an empty one, which the saved text alone could not do.
        hadTmpDir_ = saved != nullptr;
        if (saved)
            savedTmpDir_ = saved;
        ::setenv("TMPDIR", scratch_.Path().c_str(), 1);
        // No trailing slash, so that lstat and symlink act on the entry itself and not on what a
        // link there points to.
        root_ = scratch_.Path("Zorvane Inc-" + std::to_string(::geteuid()));
    }
    void TearDown() override
    {
        if (hadTmpDir_)
            ::setenv("TMPDIR", savedTmpDir_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    ScratchFolder scratch_;
    std::string root_; // the private per-user folder
    bool hadTmpDir_ = false;
    std::string savedTmpDir_;
};

TEST_F(TempDirHandleTest, DefaultFolderIsPrivatePerUser)
{
    HandlePtr handle(TempDirHandle::Create(u"", u"Folian", 3));
    EXPECT_EQ(Narrow(handle->GetDirPath()), root_ + "/Folian/3.0/");
    EXPECT_TRUE(std::filesystem::is_directory(root_ + "/Folian/3.0"));
    struct stat st {};
    ASSERT_EQ(::lstat(root_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    // The prefix names the folder, not the files.
    EXPECT_EQ(Narrow(handle->GetFilePath(u"", u"")), root_ + "/Folian/3.0/" + Pid() + "_00000000");
    // The counter moves on with each name handed out, whether or not a file was made, hence 1 here
    // and 2 below. A dot is added only when the extension lacks one.
    EXPECT_EQ(Narrow(handle->GetFilePath(u"swp", u"cos")), root_ + "/Folian/3.0/" + Pid() + "_swp_00000001.cos");
    EXPECT_EQ(Narrow(handle->GetFilePath(u"swp", u".cos")), root_ + "/Folian/3.0/" + Pid() + "_swp_00000002.cos");

    // The per-user folder exists by now, so this Create has to accept a folder that is already
    // there.
    HandlePtr engine(TempDirHandle::Create(u"", u"Vexel", 10));
    EXPECT_EQ(Narrow(engine->GetDirPath()), root_ + "/Vexel/10.0/");
}

TEST_F(TempDirHandleTest, ExplicitFolderPutsThePrefixOnEachFile)
{
    HandlePtr handle(TempDirHandle::Create(scratch_.Wide(), u"P", 3));
    const std::string folder = scratch_.Path() + "/";
    EXPECT_EQ(Narrow(handle->GetDirPath()), folder);
    EXPECT_EQ(Narrow(handle->GetFilePath(u"swp", u"cos")), folder + "P_" + Pid() + "_swp_00000000.cos");
    EXPECT_FALSE(std::filesystem::exists(root_)); // nothing made under the system folder

    // A folder already ending in a separator gets no second one, and an empty prefix leaves no
    // stray underscore. The new handle counts from zero again.
    HandlePtr plain(TempDirHandle::Create(scratch_.Wide() + u"/", u"", 3));
    EXPECT_EQ(Narrow(plain->GetFilePath(u"", u"tmp")), folder + Pid() + "_00000000.tmp");
}

TEST_F(TempDirHandleTest, TakenCandidatesCostOneStepEach)
{
    HandlePtr handle(TempDirHandle::Create(scratch_.Wide(), u"", 1));
    const std::string folder = scratch_.Path() + "/";
    EXPECT_EQ(Narrow(handle->GetFilePath(u"a", u"")), folder + Pid() + "_a_00000000");
    // A file, a folder and a dangling link take the next three candidates. The link must count as
    // taken although its target is missing, or the next call would hand out 00000003.
    Touch(folder + Pid() + "_a_00000001");
    std::filesystem::create_directory(folder + Pid() + "_a_00000002");
    ::symlink("nowhere", (folder + Pid() + "_a_00000003").c_str());
    EXPECT_EQ(Narrow(handle->GetFilePath(u"a", u"")), folder + Pid() + "_a_00000004");
    // The counter belongs to the handle, not to the name.
    EXPECT_EQ(Narrow(handle->GetFilePath(u"b", u"")), folder + Pid() + "_b_00000005");
}

TEST_F(TempDirHandleTest, SeparatorsInNamesAreRefusedBeforeAnyCounterStep)
{
    HandlePtr handle(TempDirHandle::Create(scratch_.Wide(), u"", 1));
    struct Case {
        const char16_t* name;
        const char16_t* extension;
        // Tells the two refusals apart: the name's check and the extension's check raise with
        // different values.
        int line;
        const char16_t* data;
    };
    const Case cases[] = {
        {u"a/b", u"", 171, u"a/b"},
        {u"..\\x", u"bad/ext", 171, u"..\\x"}, // the name is tested first
        {u"ok", u"x\\y", 173, u"x\\y"},
        {u"", u"/", 173, u"/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name) + " " + Narrow(c.extension));
        const Errors errors = CatchErrors([&] { handle->GetFilePath(c.name, c.extension); });
        ExpectFrame(errors, "Quelm::wrongParam", "Zorvane::Quelm::TempDirHandleImpl::GetFilePath", c.line);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().Data1, c.data);
    }
    // Still zero after four refusals, because both checks run before the counter is touched.
    EXPECT_EQ(Narrow(handle->GetFilePath(u"", u"")), scratch_.Path() + "/" + Pid() + "_00000000");
}

TEST_F(TempDirHandleTest, CreateRefusals)
{
    // Exists but is no folder, so an existence test alone would let it through.
    Touch(scratch_.Path("file"));
    struct Case {
        const char* name;
        WString folder;
        const char16_t* prefix;
        int line;
        const char16_t* data;
    };
    // Separators are refused with or without a folder given. The prefix .. is refused only for the
    // per-user tree, where it would become a path component and lead out of that tree.
    const Case cases[] = {
        {"missing folder", scratch_.Wide("missing"), u"", 102, u"Temporary directoy does not exist"},
        {"a file", scratch_.Wide("file"), u"", 102, u"Temporary directoy does not exist"},
        {"prefix with slash", scratch_.Wide(), u"../x", 98, u"../x"},
        {"prefix with backslash", u"", u"a\\b", 98, u"a\\b"},
        {"prefix ..", u"", u"..", 98, u".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Should Create succeed against expectation, the temporary owner still releases the
        // handle.
        const Errors errors = CatchErrors([&] { HandlePtr(TempDirHandle::Create(c.folder, c.prefix, 3)); });
        ExpectFrame(errors, "Quelm::wrongParam", "Zorvane::Quelm::TempDirHandle::Create", c.line);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().Data1, c.data);
    }
}

// Someone who could put a link (or a folder of their own) where the
// per-user folder goes would get our scratch files, or make us delete theirs.
TEST_F(TempDirHandleTest, PerUserFolderThatIsNotOursIsRefused)
{
    const std::string elsewhere = scratch_.Path("elsewhere");
    std::filesystem::create_directory(elsewhere);
    // Create's mkdir finds the name taken, and its open, which follows no link, then fails, so
    // nothing is made behind the link.
    ASSERT_EQ(::symlink(elsewhere.c_str(), root_.c_str()), 0);
    const Errors link = CatchErrors([] { HandlePtr(TempDirHandle::Create(u"", u"Folian", 3)); });
    ExpectFrame(link, "Quelm::fileSystem", "Zorvane::Quelm::TempDirHandle::Create", 120);
    ASSERT_FALSE(link.empty());
    EXPECT_EQ(link.back().Data1, Wide(root_ + "/"));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));

    // Removes the link itself, not its target, to make room for a plain file of the same name.
    std::filesystem::remove(root_);
    Touch(root_);
    ExpectFrame(CatchErrors([] { HandlePtr(TempDirHandle::Create(u"", u"Folian", 3)); }), "Quelm::fileSystem",
                "Zorvane::Quelm::TempDirHandle::Create", 120);
    std::filesystem::remove(root_);

    // Giving a folder away needs privileges, so the cases above run for ordinary users too and
    // only the last one is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    ASSERT_EQ(::mkdir(root_.c_str(), 0700), 0);
    // A group of -1 leaves the group as it is.
    ASSERT_EQ(::chown(root_.c_str(), ::geteuid() + 1000, static_cast<gid_t>(-1)), 0);
    const Errors owner = CatchErrors([] { HandlePtr(TempDirHandle::Create(u"", u"Folian", 3)); });
    ExpectFrame(owner, "Quelm::fileSystem", "Zorvane::Quelm::TempDirHandle::Create", 120);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/Folian"));
}

TEST_F(TempDirHandleTest, OwnPerUserFolderOpenToOthersIsNarrowed)
{
    ASSERT_EQ(::mkdir(root_.c_str(), 0700), 0);
    // The umask may strip bits from the mode passed to mkdir, so the wide mode is set by a
    // separate chmod.
    ASSERT_EQ(::chmod(root_.c_str(), 0777), 0);
    HandlePtr handle(TempDirHandle::Create(u"", u"Folian", 3));
    struct stat st {};
    ASSERT_EQ(::lstat(root_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempDirHandleTest, RemovedFolderIsMadeAgain)
{
    HandlePtr handle(TempDirHandle::Create(u"", u"Folian", 3));
    // Takes the whole tree away, so the per-user level and the folders below it must both come
    // back. No name was taken before, so the counter still gives 00000000.
    std::filesystem::remove_all(root_);
    const WString path = handle->GetFilePath(u"swp", u"cos");
    EXPECT_TRUE(std::filesystem::is_directory(root_ + "/Folian/3.0"));
    EXPECT_EQ(Narrow(path), root_ + "/Folian/3.0/" + Pid() + "_swp_00000000.cos");

    // Made again only as a folder of our own.
    std::filesystem::remove_all(root_);
    const std::string elsewhere = scratch_.Path("elsewhere");
    std::filesystem::create_directory(elsewhere);
    ASSERT_EQ(::symlink(elsewhere.c_str(), root_.c_str()), 0);
    // Seen through the link, the handle's folder is missing, which leads to a second check of the
    // per-user folder. It refuses before the tree could be built inside elsewhere.
    ExpectFrame(CatchErrors([&] { handle->GetFilePath(u"", u""); }), "Quelm::fileSystem",
                "Zorvane::Quelm::TempDirHandleImpl::GetFilePath", 180);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(TempDirHandleTest, ReleaseRemovesOnlyThisProcesssFiles)
{
    HandlePtr handle(TempDirHandle::Create(scratch_.Wide(), u"P", 1));
    const std::string folder = scratch_.Path() + "/";
    const std::string own1 = Narrow(handle->GetFilePath(u"swp", u"cos"));
    const std::string own2 = Narrow(handle->GetFilePath(u"", u""));
    const std::string ownFolder = Narrow(handle->GetFilePath(u"dir", u""));
    Touch(own1);
    Touch(own2);
    // The inner names lack the stem but lie below a matching folder, so they go with it, deepest
    // first.
    std::filesystem::create_directories(ownFolder + "/inner");
    Touch(ownFolder + "/inner/file");
    ::symlink(scratch_.Path("kept").c_str(), Narrow(handle->GetFilePath(u"link", u"")).c_str());
    // The link made above points here. The cleanup must not follow it, so this file has to
    // survive.
    Touch(scratch_.Path("kept"));

    // Each of these misses the stem in one way: another process id, another prefix, no prefix, or
    // a matching name inside a folder that does not match. The last one stays because names are
    // compared only at the top level.
    const std::string otherPid = folder + "P_" + Hex8(static_cast<unsigned>(::getpid()) + 1) + "_00000000";
    const std::string otherPrefix = folder + "Q_" + Pid() + "_00000000";
    const std::string noPrefix = folder + Pid() + "_00000000";
    std::filesystem::create_directory(folder + "sub");
    const std::string inSub = folder + "sub/P_" + Pid() + "_00000000";
    for (const std::string& path : {otherPid, otherPrefix, noPrefix, inSub})
        Touch(path);

    handle.reset();
    for (const std::string& gone : {own1, own2, ownFolder}) {
        SCOPED_TRACE(gone);
        EXPECT_FALSE(std::filesystem::exists(gone));
    }
    for (const std::string& kept : {otherPid, otherPrefix, noPrefix, inSub, scratch_.Path("kept")}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(std::filesystem::exists(kept));
    }
}

// Names carry the process id, so two processes sharing a folder never take
// the same name, even from handles with the same counter.
TEST_F(TempDirHandleTest, TwoProcessesNeverCollide)
{
    constexpr int kNames = 10000;
    HandlePtr handle(TempDirHandle::Create(u"", u"Folian", 3));
    // Failures are counted and returned, since an assertion failing in the forked child would not
    // reach the parent's results.
    const auto takeNames = [&handle] {
        int failures = 0;
        for (int i = 0; i < kNames; ++i) {
            const std::string path = Narrow(handle->GetFilePath(u"swp", u"cos"));
            // O_EXCL makes the open fail on a name already taken, so a collision counts as a
            // failure.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
            if (fd < 0)
                ++failures;
            else
                ::close(fd);
        }
        return failures;
    };
    // The child gets a copy of the handle with the counter at zero, like the parent's. Their names
    // differ only because the process id is read afresh for each name.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit and not run on into the test framework. An exit status
    // carries eight bits, so 256 failures would arrive as 0, hence the cap of 100.
    if (child == 0) {
        int failures = 0;
        try {
            failures = takeNames();
        } catch (...) {
            failures = kNames;
        }
        // No destructor runs: the child's files must stay for the count.
        ::_exit(failures > 100 ? 100 : failures);
    }
    const int parentFailures = takeNames();
    int status = 0;
    // Waiting comes before counting, so that the child's files are all there.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(parentFailures, 0);

    const std::string folder = Narrow(handle->GetDirPath());
    const auto count = [&folder] {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            (void)entry;
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count(), 2u * kNames);
    // The parent's cleanup matches its own process id only: 10000 of the 20000 files go, and those
    // left must carry the child's id.
    handle.reset();
    EXPECT_EQ(count(), static_cast<std::size_t>(kNames)); // the child's stay
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind(Hex8(static_cast<unsigned>(child)) + "_swp_", 0), 0u);
}

TEST_F(TempDirHandleTest, ThreadsSharingAHandleGetDistinctNames)
{
    HandlePtr handle(TempDirHandle::Create(scratch_.Wide(), u"", 1));
    std::vector<WString> names[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t) {
        // Each thread fills its own vector, so only the handle is shared. No file is created, so
        // distinct names rest on the counter step taken under the handle's lock.
        threads[t] = std::thread([&handle, &names, t] {
            for (int i = 0; i < 1000; ++i)
                names[t].push_back(handle->GetFilePath(u"t", u""));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // A set drops duplicates: one name given twice would leave 1999.
    std::set<WString> all(names[0].begin(), names[0].end());
    all.insert(names[1].begin(), names[1].end());
    EXPECT_EQ(all.size(), 2000u);
}

} // namespace
} // namespace Zorvane::Quelm
