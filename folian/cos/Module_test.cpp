/*
 * Checks how the module starts and stops, and what it offers in between: document ids, resource
 * folders, temporary paths and the scratch buffer. All of this is process-wide state behind one
 * count, so the fixture brings the count to zero before each test and puts the environment's own
 * count back afterwards. Initialize and UnInitialize return their errors, which HasFrame inspects;
 * the other calls throw theirs, which RaisesFrame catches. A test that takes a document id must
 * give it back before it can expect the last UnInitialize to succeed.
 */
#include "folian/cos/Module.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "folian/cos/ScratchBuffer.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Module.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::COS {
namespace {

using Testing::HasFrame;
using Folian::Testing::RaisesFrame;

Quelm::WString Wide(const std::string& text)
{
    Quelm::WString wide;
    Quelm::U8ToU16(text, wide);
    return wide;
}

// These tests need the first Initialize and the last UnInitialize, so they
// take down the count that the test environment holds and restore it after.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first call must succeed and the second must fail, which proves that the environment
        // held exactly one count. With a count left over, no Initialize in a test would be the
        // first one.
        ASSERT_FALSE(UnInitialize().HasErrors());
        ASSERT_TRUE(HasFrame(UnInitialize(), "Folian::ERR_NOT_INITIALIZED", "Zorvane::Folian::COS::UnInitialize", 0));
        // A writable array, because mkdtemp replaces the six X characters in place.
        char folder[] = "/tmp/folian_module_XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        // Only b receives the file, so a lookup that finds p.icc must have gone past a.
        root_ = folder;
        ::mkdir((root_ + "/a").c_str(), 0700);
        ::mkdir((root_ + "/b").c_str(), 0700);
        ::mkdir((root_ + "/b/ICCs").c_str(), 0700);
        ::close(::open((root_ + "/b/ICCs/p.icc").c_str(), O_WRONLY | O_CREAT, 0600));
    }

    // The order matters: ids go before the count, and the file goes before the folders around it,
    // because rmdir removes only empty folders.
    void TearDown() override
    {
        // An id still taken would make the last UnInitialize report busy, and the loop below would
        // then stop with the count at 1. Ids end at 100, and releasing one that is not taken has
        // no effect, so the whole range can be released blindly.
        for (int id = 1; id <= 101; ++id)
            ReleaseDocumentID(id);
        // Tests end with different counts, so this stops until the first error, which with no id
        // taken means that the count is 0.
        while (!UnInitialize().HasErrors()) {
        }
        ::unlink((root_ + "/b/ICCs/p.icc").c_str());
        ::rmdir((root_ + "/b/ICCs").c_str());
        ::rmdir((root_ + "/b").c_str());
        ::rmdir((root_ + "/a").c_str());
        ::rmdir(root_.c_str());
        // Puts back the single count that the next SetUp expects to take down.
        ASSERT_FALSE(Initialize({Wide(PLOTMERE_LIB_DIR)}, u"").HasErrors());
    }

    // The three entries cover three forms of input: an empty one, which is skipped, one without a
    // final slash and one with it.
    Quelm::Errors Start() { return Initialize({u"", Wide(root_ + "/a"), Wide(root_ + "/b/")}, u""); }

    std::string root_;
};

TEST_F(ModuleTest, InitializeIsCounted)
{
    ASSERT_FALSE(Start().HasErrors());
    ASSERT_FALSE(Start().HasErrors());
    // The count goes from 2 to 1, so ids and temporary paths must still be available below.
    EXPECT_FALSE(UnInitialize().HasErrors());
    const int id = GetDocumentID();
    // Without this the UnInitialize that takes the count to 0 would report busy.
    ReleaseDocumentID(id);
    EXPECT_FALSE(GetTempFilePath(u"x", u"y").empty());
    EXPECT_FALSE(UnInitialize().HasErrors());
    EXPECT_TRUE(RaisesFrame([] { GetDocumentID(); }, "Folian::ERR_NOT_INITIALIZED", "Zorvane::Folian::COS::GetDocumentID", 0));
    EXPECT_TRUE(HasFrame(UnInitialize(), "Folian::ERR_NOT_INITIALIZED", "Zorvane::Folian::COS::UnInitialize", 0));
}

TEST_F(ModuleTest, InitializeAndUnInitializeTable)
{
    // I: Initialize, E: Initialize with only empty data folders,
    // U: UnInitialize, T: take a document id, R: give it back. Each step
    // with the code its last frame must carry ("" for success).
    struct Step {
        char action;
        const char* code;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } const cases[] = {
        {"uninitialise alone", {{'U', "Folian::ERR_NOT_INITIALIZED"}}},
        {"a pair", {{'I', ""}, {'U', ""}, {'U', "Folian::ERR_NOT_INITIALIZED"}}},
        {"counted", {{'I', ""}, {'I', ""}, {'U', ""}, {'T', ""}, {'R', ""}, {'U', ""}, {'U', "Folian::ERR_NOT_INITIALIZED"}}},
        {"busy while a document lives",
         {{'I', ""}, {'T', ""}, {'U', "Folian::ERR_OBJECT_BUSY"}, {'U', "Folian::ERR_OBJECT_BUSY"}, {'R', ""}, {'U', ""},
          {'U', "Folian::ERR_NOT_INITIALIZED"}}},
        {"busy only at the last", {{'I', ""}, {'I', ""}, {'T', ""}, {'U', ""}, {'U', "Folian::ERR_OBJECT_BUSY"}, {'R', ""}, {'U', ""}}},
        {"no id before initialisation", {{'T', "Folian::ERR_NOT_INITIALIZED"}, {'I', ""}, {'T', ""}, {'R', ""}, {'U', ""}}},
        {"a failed initialise leaves the count at 0",
         {{'E', "Folian::ERR_WRONG_PARAM"}, {'U', "Folian::ERR_NOT_INITIALIZED"}, {'I', ""}, {'U', ""}}},
        {"once initialised, later calls only count", {{'I', ""}, {'E', ""}, {'U', ""}, {'U', ""}, {'U', "Folian::ERR_NOT_INITIALIZED"}}},
        {"again after a full stop", {{'I', ""}, {'U', ""}, {'I', ""}, {'T', ""}, {'R', ""}, {'U', ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept across the steps so that R returns what the last T took. A T that throws leaves it
        // unchanged.
        int id = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& s = c.steps[i];
            // New for each step: a T or R that does not throw leaves it empty, which counts as
            // success.
            Quelm::Errors errors;
            try {
                switch (s.action) {
                case 'I': errors = Start(); break;
                case 'E': errors = Initialize({u""}, u""); break;
                case 'U': errors = UnInitialize(); break;
                case 'T': id = GetDocumentID(); break;
                case 'R': ReleaseDocumentID(id); break;
                }
            } catch (const Quelm::Errors& e) {
                // Thrown errors end up in the same variable as returned ones, so one comparison
                // serves all actions.
                errors = e;
            }
            EXPECT_EQ(errors.empty() ? std::string() : errors.back().Code, s.code);
        }
        // This call fails without changing the count, so the next case again begins at 0.
        EXPECT_TRUE(HasFrame(UnInitialize(), "Folian::ERR_NOT_INITIALIZED", "Zorvane::Folian::COS::UnInitialize", 0))
            << "each case ends uninitialised";
    }
}

TEST_F(ModuleTest, NothingWorksBeforeInitialize)
{
    EXPECT_TRUE(RaisesFrame([] { GetTempFilePath(u"swp", u"cos"); }, "Folian::ERR_NOT_INITIALIZED",
                            "Zorvane::Folian::GetTempFilePath", 0));
    EXPECT_TRUE(RaisesFrame([] { GetResourceFullPath(u"ICCs/p.icc", true); }, "Folian::ERR_NOT_INITIALIZED",
                            "Zorvane::Folian::COS::GetResourceFullPath", 0));
    EXPECT_TRUE(RaisesFrame([] { GetBuffer(); }, "Folian::ERR_NOT_INITIALIZED", "Zorvane::Folian::COS::GetBuffer", 0));
    // Unlike the calls above, this one answers with an empty list instead of raising.
    EXPECT_TRUE(GetResourceFolders().empty());
    // Must not raise either; an exception here would fail the test.
    ReleaseDocumentID(1);
}

TEST_F(ModuleTest, DocumentIdsAreTheSmallestFree)
{
    ASSERT_FALSE(Start().HasErrors());
    EXPECT_EQ(GetDocumentID(), 1);
    EXPECT_EQ(GetDocumentID(), 2);
    EXPECT_EQ(GetDocumentID(), 3);
    // With 1 and 3 still taken, the next id has to be the gap at 2, not 4.
    ReleaseDocumentID(2);
    EXPECT_EQ(GetDocumentID(), 2);
    // None of these three ids is taken, and two lie outside the range; releasing them must not
    // disturb the next id, 4.
    ReleaseDocumentID(77);
    ReleaseDocumentID(0);
    ReleaseDocumentID(-5);
    EXPECT_EQ(GetDocumentID(), 4);
    for (int i = 5; i <= 100; ++i)
        ASSERT_EQ(GetDocumentID(), i);
    // Ids 1 to 100 are all taken now, so the next request fails.
    EXPECT_TRUE(RaisesFrame([] { GetDocumentID(); }, "Folian::ERR_NOT_ENOUGH_RESOURCES",
                            "Zorvane::Folian::COS::GetDocumentID", 0));
    ReleaseDocumentID(50);
    EXPECT_EQ(GetDocumentID(), 50);
}

TEST_F(ModuleTest, TheLastUnInitializeWaitsForOpenDocuments)
{
    ASSERT_FALSE(Start().HasErrors());
    const int id = GetDocumentID();
    // The refused call must keep the count at 1, which the checks up to the release below rely on.
    EXPECT_TRUE(HasFrame(UnInitialize(), "Folian::ERR_OBJECT_BUSY", "Zorvane::Folian::COS::UnInitialize", 0));
    // Everything stays as it was.
    EXPECT_EQ(GetResourceFullPath(u"ICCs/p.icc", true), Wide(root_ + "/b/ICCs/p.icc"));
    EXPECT_FALSE(GetTempFilePath(u"", u"").empty());
    { ScratchBuffer buffer; }
    EXPECT_TRUE(Quelm::IsInitialized());
    ReleaseDocumentID(id);
    EXPECT_FALSE(UnInitialize().HasErrors());
    // The last UnInitialize also stops the base library that the module started.
    EXPECT_FALSE(Quelm::IsInitialized());
}

TEST_F(ModuleTest, AFailedInitializeLeavesNothingBehind)
{
    // The checks in the loop mean something only if the base library is stopped beforehand.
    ASSERT_FALSE(Quelm::IsInitialized());
    struct Case {
        const char* name;
        std::vector<Quelm::WString> folders;
        Quelm::WString temp;
        const char* code;
        const char* function;
    } const cases[] = {
        {"only empty data folders", {u"", u""}, u"", "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::COS::Initialize"},
        {"no data folder", {}, u"", "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::COS::Initialize"},
        {"a temporary folder that does not exist", {u"/x"}, Wide(root_ + "/none"), "Quelm::wrongParam",
         "Zorvane::Quelm::TempDirHandle::Create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the last case "/x" is not empty and so passes as a data folder; the error comes from
        // the temporary folder.
        EXPECT_TRUE(HasFrame(Initialize(c.folders, c.temp), c.code, c.function, 0));
        EXPECT_FALSE(Quelm::IsInitialized());
        EXPECT_TRUE(RaisesFrame([] { GetTempFilePath(u"", u""); }, "Folian::ERR_NOT_INITIALIZED",
                                "Zorvane::Folian::GetTempFilePath", 0));
        EXPECT_TRUE(RaisesFrame([] { GetBuffer(); }, "Folian::ERR_NOT_INITIALIZED", "Zorvane::Folian::COS::GetBuffer", 0));
        EXPECT_TRUE(RaisesFrame([] { GetDocumentID(); }, "Folian::ERR_NOT_INITIALIZED",
                                "Zorvane::Folian::COS::GetDocumentID", 0));
        // Shows that the failed call did not raise the count.
        EXPECT_TRUE(HasFrame(UnInitialize(), "Folian::ERR_NOT_INITIALIZED", "Zorvane::Folian::COS::UnInitialize", 0));
    }
    // A later Initialize starts from nothing instead of finding a stale
    // temporary-folder handle.
    EXPECT_FALSE(Start().HasErrors());
}

TEST_F(ModuleTest, ABaseLibraryThatRefusesToStopLeavesTheModuleWhole)
{
    ASSERT_FALSE(Start().HasErrors());
    // Takes the base library away from under the module, so that the module's own stop fails part
    // way.
    ASSERT_FALSE(Quelm::UnInitialize().HasErrors());
    EXPECT_TRUE(HasFrame(UnInitialize(), "Quelm::notInitialized", "Zorvane::Quelm::UnInitialize", 0));
    // Ids and the buffer still work, so the failed stop released nothing and kept the count.
    const int id = GetDocumentID();
    ReleaseDocumentID(id);
    { ScratchBuffer buffer; }
    // Gives back the base library count that the module's UnInitialize will take down.
    ASSERT_FALSE(Quelm::Initialize().HasErrors());
    EXPECT_FALSE(UnInitialize().HasErrors());
}

TEST_F(ModuleTest, ResourcesAreLookedUpInTheDataFolders)
{
    ASSERT_FALSE(Start().HasErrors());
    // The empty entry is gone, the missing final slash has been added and the order is kept.
    const std::vector<Quelm::WString> expected = {Wide(root_ + "/a/"), Wide(root_ + "/b/")};
    EXPECT_EQ(GetResourceFolders(), expected);
    EXPECT_EQ(GetResourceFullPath(u"ICCs/p.icc", true), Wide(root_ + "/b/ICCs/p.icc"));
    EXPECT_EQ(GetResourceFullPath(u"ICCs/p.icc", false), Wide(root_ + "/b/ICCs/p.icc"));
    EXPECT_TRUE(RaisesFrame([] { GetResourceFullPath(u"ICCs/q.icc", false); }, "Quelm::externalResourceNotFound",
                            "Zorvane::Quelm::DataDirsHandleImpl::GetResourceFullPath", 0));
    // Initialising again does not add the folders twice.
    EXPECT_FALSE(UnInitialize().HasErrors());
    EXPECT_TRUE(GetResourceFolders().empty());
    ASSERT_FALSE(Start().HasErrors());
    EXPECT_EQ(GetResourceFolders(), expected);
}

TEST_F(ModuleTest, TheFileSystemIsSetUpOnce)
{
    ASSERT_FALSE(Start().HasErrors());
    // Start has already set up the file system, so a second, direct call is refused.
    EXPECT_TRUE(RaisesFrame([] { InitFileSystem(u""); }, "Folian::ERR_INCONSISTENCY", "Zorvane::Folian::InitFileSystem", 0));
    // Equal arguments must still give two different paths.
    const Quelm::WString a = GetTempFilePath(u"swp", u"cos");
    const Quelm::WString b = GetTempFilePath(u"swp", u"cos");
    EXPECT_NE(a, b);
    EXPECT_NE(a.find(u"Folian/3.0/"), Quelm::WString::npos);
}

TEST_F(ModuleTest, TheScratchBufferStartsAt50MiB)
{
    ASSERT_FALSE(Start().HasErrors());
    ScratchBuffer buffer;
    // 50 * 1024 * 1024 = 52,428,800 bytes.
    EXPECT_EQ(buffer.Size(), 52428800u);
    EXPECT_NE(buffer.Data(), nullptr);
}

} // namespace
} // namespace Zorvane::Folian::COS
