/*
 * Runs the engine's real start and stop against the real lower libraries, with only the DWG module
 * replaced by a counter. The tests cover nested starts, a stop without a start, starts that fail
 * halfway and a stop that is refused and retried. The engine's state is shared by the whole
 * process, so each fixture test has to begin and end with the engine stopped. A last test checks
 * error code names and needs no start.
 */
#include "vexel/core/module/Module.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "folian/dal/document/Document.h"
#include "folian/dal/module/Module.h"
#include "quelm/FontsKey.h"
#include "quelm/Module.h"
#include "quelm/Text.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/fonts/FontRegistry.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/core/teigha/Teigha.h"
#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel {
namespace {

namespace fs = std::filesystem;
using Testing::Frame;
using Testing::HasFrames;

class CountingTeigha : public Teigha::Module {
public:
    void DoImpl(const Quelm::WString&, const Quelm::WString&, bool) override {}
    void UnInitImpl() override { ++releases; }
    int releases = 0;
};

// Installs a counting stand-in of the DWG module for one test.
class ModuleTest : public ::testing::Test {
protected:
    // A start left over from an earlier test would make this test's first start a mere count, so
    // that is ruled out before anything else.
    void SetUp() override
    {
        ASSERT_FALSE(IsInitialized());
        previous_ = Teigha::InstallModule(&teigha_);
    }
    void TearDown() override
    {
        // The counter is a member of the fixture and dies with it, so the earlier module has to be
        // back in place first.
        Teigha::InstallModule(previous_);
        EXPECT_FALSE(IsInitialized());
    }

    CountingTeigha teigha_;
    Teigha::Module* previous_ = nullptr;
};

std::string Narrow(const Quelm::WString& text)
{
    std::string out;
    Quelm::U16ToU8(text, out);
    return out;
}

TEST_F(ModuleTest, CountedStartAndStop)
{
    const std::vector<Quelm::WString> folders = {Testing::LibraryFolder()};
    // Two starts bring the count to 2, so the first stop below only lowers it to 1 and the second
    // does the releasing.
    ASSERT_FALSE(Initialize(folders, u"").HasErrors());
    ASSERT_FALSE(Initialize(folders, u"").HasErrors());
    EXPECT_TRUE(IsInitialized());

    ASSERT_FALSE(UnInitialize().HasErrors());
    EXPECT_TRUE(IsInitialized());
    // The inner stop must not have reached the DWG module, and the temporary folder must still
    // hand out paths.
    EXPECT_EQ(teigha_.releases, 0);
    const fs::path first = Narrow(GetTempFilePath(u"tmp", u"dxf"));
    const fs::path second = Narrow(GetTempFilePath(u"tmp", u"dxf"));
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), second.parent_path());
    EXPECT_EQ(first.extension(), ".dxf");
    // <tmp>/Zorvane Inc-<uid>/Vexel/10.0/<pid>_tmp_<n>.dxf
    const fs::path folder = first.parent_path();
    EXPECT_EQ(folder.filename(), "10.0");
    EXPECT_EQ(folder.parent_path().filename(), "Vexel");
    EXPECT_EQ(folder.parent_path().parent_path().filename(), "Zorvane Inc-" + std::to_string(getuid()));
    char pid[16];
    std::snprintf(pid, sizeof pid, "%08x", static_cast<unsigned>(getpid()));
    // The prefix is 13 characters: eight hex digits of the process id, padded with zeros, and the
    // five of "_tmp_". The number after it is left unchecked.
    EXPECT_EQ(first.filename().string().substr(0, 13), std::string(pid) + "_tmp_");
    // The files of this process go with the folder handle.
    std::ofstream(first) << "x";
    ASSERT_TRUE(fs::exists(first));

    ASSERT_FALSE(UnInitialize().HasErrors());
    EXPECT_EQ(teigha_.releases, 1);
    // Only the file goes with the last stop; the folder itself stays on disk.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_TRUE(HasFrames(Testing::Raised([] { GetTempFilePath(u"tmp", u"dxf"); }),
                          {Frame{"Vexel::notInitialized", "Zorvane::Vexel::GetTempFilePath"}}));
}

TEST_F(ModuleTest, StopWithoutStartChangesNothing)
{
    // Compared with the state found here, not with a fixed value, so the test holds whether or not
    // the base library was already up.
    const bool base = Quelm::IsInitialized();
    EXPECT_TRUE(HasFrames(UnInitialize(), {Frame{"Vexel::notInitialized", "Zorvane::Vexel::UnInitialize"}}));
    EXPECT_EQ(Quelm::IsInitialized(), base);
    EXPECT_EQ(teigha_.releases, 0);
}

TEST_F(ModuleTest, FailedStartLeavesTheLowerModulesAsTheyWere)
{
    const bool base = Quelm::IsInitialized();
    const bool pdf = Folian::DAL::IsInitialized();
    const std::vector<Quelm::WString> folders = {Testing::LibraryFolder()};
    // A temporary root that does not exist fails in the engine's own step,
    // after the lower libraries were started.
    const Quelm::Errors missing = Initialize(folders, u"/nonexistent/plotmere-temp-root");
    ASSERT_TRUE(missing.HasErrors());
    EXPECT_EQ(missing.back().Code, "Quelm::wrongParam");
    EXPECT_FALSE(IsInitialized());
    EXPECT_EQ(Quelm::IsInitialized(), base);
    EXPECT_EQ(Folian::DAL::IsInitialized(), pdf);

    // So does a font listing that fails.
    const InstalledStylesLister previous = SetInstalledStylesLister(
        []() -> std::vector<Quelm::InstalledStyle> { Quelm::Raise(Quelm::externalResourceNotFound, "test", 1); });
    const Quelm::Errors fonts = Initialize(folders, u"");
    SetInstalledStylesLister(previous);
    EXPECT_TRUE(HasFrames(fonts, {Frame{"Vexel::unknown", "Vexel::FontEnum_Init"}}));
    EXPECT_FALSE(IsInitialized());
    EXPECT_EQ(Quelm::IsInitialized(), base);
    EXPECT_EQ(Folian::DAL::IsInitialized(), pdf);
    EXPECT_EQ(GetFontEnumCount(), 0u);

    // And the next start works.
    ASSERT_FALSE(Initialize(folders, u"").HasErrors());
    ASSERT_FALSE(UnInitialize().HasErrors());
}

// A refused stop leaves the engine half released: it still counts as started, but what precedes
// the PDF library in the stop order is gone. The test checks that state, then removes the obstacle
// and stops again.
TEST_F(ModuleTest, RetriedStopResumesAtTheRefusingLibrary)
{
    ASSERT_FALSE(Initialize({Testing::LibraryFolder()}, u"").HasErrors());
    // The PDF library refuses to stop while a document is open.
    auto document = Folian::DAL::Document::OpenFile(Testing::WidePath(Testing::FixturePath("one_page.pdf")), "",
                                                    Folian::DAL::DocumentSettings{});
    const Quelm::Errors refused = UnInitialize();
    ASSERT_TRUE(refused.HasErrors());
    EXPECT_TRUE(IsInitialized());
    // The DWG module and the fonts were let go before the refusal, and the failed stop does not
    // bring them back.
    EXPECT_EQ(teigha_.releases, 1);
    EXPECT_EQ(GetFontEnumCount(), 0u);
    EXPECT_TRUE(HasFrames(Testing::Raised([] { GetTempFilePath(u"tmp", u"dxf"); }),
                          {Frame{"Vexel::notInitialized", "Zorvane::Vexel::GetTempFilePath"}}));

    // Closing the document takes away the reason for the refusal, so the second stop can finish.
    document.reset();
    ASSERT_FALSE(UnInitialize().HasErrors()) << Testing::Describe(UnInitialize());
    // Still 1, because the retry skipped the release that had already been done.
    EXPECT_EQ(teigha_.releases, 1);
    EXPECT_FALSE(Folian::DAL::IsInitialized());
}

TEST(ModuleNames, ErrorCodeNames)
{
    EXPECT_STREQ(ErrorCodeName(19), "Vexel::pdfStructure");
    EXPECT_STREQ(ErrorCodeName(38), "Vexel::obsoleteFeature");
    // A number without a name gives an empty string, never a null pointer: 39 follows the highest
    // code checked above, 26 lies between named ones, and -1 becomes the largest 32-bit value.
    for (const std::uint32_t code : {39u, 26u, static_cast<std::uint32_t>(-1)})
        EXPECT_STREQ(ErrorCodeName(code), "");
}

} // namespace
} // namespace Zorvane::Vexel
