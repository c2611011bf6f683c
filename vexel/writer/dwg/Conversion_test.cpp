// Whole DWG conversions through the driver and the real module: pages of
// scripts read back by the independent reader (the drawing walk,
// tarsk/corpus/dwg_walk.py, reads back corpus pages); a user's file stops a
// conversion and stays; no scratch file stays behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "quelm/testing/ErrorAssert.h"
#include "quelm/testing/ScratchFolder.h"
#include "vexel/core/module/Module.h"
#include "vexel/options/Options.h"
#include "vexel/writer/driver/QuirelDocument.h"
#include "vexel/writer/dwg/DwgStep.h"
#include "vexel/writer/dwg/testing/DwgOracle.h"
#include "vexel/writer/testing/Drawings.h"
#include "vexel/writer/testing/ScriptedPage.h"

namespace Zorvane::Vexel::Dwg {
namespace {

namespace fs = std::filesystem;
using Quelm::Testing::CatchErrors;
using Quelm::Testing::IsFrame;
using Testing::ReadFileBytes;

// Each unit is cut to one char, so the result is right only for plain ASCII paths.
std::string Narrow(const Quelm::WString& w) { return std::string(w.begin(), w.end()); }

// The real module, keeping a copy of each DXF it is given beside the DWG
// so that the reader's result can be compared with it.
class KeepingStep : public Teigha::Module {
public:
    void DoImpl(const Quelm::WString& dxf, const Quelm::WString& dwg, bool colored) override
    {
        const std::string kept = Narrow(dwg) + ".source.dxf";
        // Copied before the step runs, as the engine's scratch folder has to be empty after the
        // conversion. copy_file throws when the target exists, so a DWG path can go through this
        // module only once.
        fs::copy_file(Narrow(dxf), kept);
        step.DoImpl(dxf, dwg, colored);
        pairs.emplace_back(kept, Narrow(dwg));
    }
    void UnInitImpl() override { step.UnInitImpl(); }
    DwgStep step;
    std::vector<std::pair<std::string, std::string>> pairs;
};

// Three pages, each a line of text, a segment and a filled square.
std::string ThreePages()
{
    std::string s;
    // The shape lines of the square go (1440,5760), (2880,5760), (2880,7200), (1440,7200) and back
    // to the first corner; only the closing line ends in 3.
    for (int i = 1; i <= 3; ++i) {
        s += "page " + std::to_string(i) + " 612 792\nfont 1 12 FF0000 0 Liberation Sans\n";
        s += "text 10 72 88 108 103 100 0 50,61,67,65 1,1,1,1 72,78,84,90\n";
        s += "shape 1440 2880 1440 1440 1 0 255 1\n";
        for (const char* v : {"1440 0 5760 0 0 2", "2880 0 5760 0 0 2", "2880 0 7200 0 0 2", "1440 0 7200 0 0 2",
                              "1440 0 5760 0 0 3"})
            s += std::string("shape ") + v + " 16711680 2\n";
    }
    return s;
}

// Starts the engine for each test with "temp" as its scratch folder and stops it afterwards.
// Initialize has to succeed before Convert is called.
class DwgConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.Valid());
        fs::create_directories(scratch_.Path("temp"));
        ASSERT_FALSE(Initialize({scratch_.Wide()}, scratch_.Wide("temp")).HasErrors());
    }
    void TearDown() override { EXPECT_FALSE(UnInitialize().HasErrors()); }

    // The conversion runs inside the QuirelDocument constructor, which fills results with the
    // output paths; the object itself is dropped at once. An error leaves as an exception, so no
    // list comes back then.
    std::vector<std::string> Convert(const std::string& script, const std::string& folder, bool colored)
    {
        Options options;
        options.SetAutoCADColored(colored);
        auto document = std::make_shared<Testing::ScriptedDocument>(options, Testing::ReadPageScripts(script));
        fs::create_directories(scratch_.Path(folder));
        std::vector<Quelm::WString> results;
        QuirelDocument(document->GetDocInfo(), document->GetPagesToConvert(document->GetSelection()), options, 7,
                       scratch_.Wide(folder + "/plan.dwg"), results);
        std::vector<std::string> files;
        for (const auto& r : results)
            files.push_back(Narrow(r));
        return files;
    }

    // Files left in the engine's scratch folder or beside the output.
    std::size_t Leftovers(const std::string& folder) const
    {
        std::size_t n = 0;
        // Any file counts here, at any depth; the output folder below counts only ".part" files,
        // since DWGs and kept DXFs belong there.
        for (const auto& e : fs::recursive_directory_iterator(scratch_.Path("temp")))
            n += !e.is_directory();
        for (const auto& e : fs::directory_iterator(scratch_.Path(folder)))
            n += e.path().extension() == ".part";
        return n;
    }

    Quelm::Testing::ScratchFolder scratch_;
};

TEST_F(DwgConversion, BothModesReadBackAndNothingStays)
{
    KeepingStep step;
    Teigha::Module* previous = Teigha::InstallModule(&step);
    for (const bool colored : {false, true}) {
        // One folder for each mode, because both runs use the same file names and an existing file
        // stops a conversion.
        const std::string folder = colored ? "mode4" : "mode3";
        const std::vector<std::string> files = Convert(ThreePages(), folder, colored);
        ASSERT_EQ(files.size(), 3u);
        EXPECT_EQ(Leftovers(folder), 0u);
    }
    Teigha::InstallModule(previous);
    // Two modes of three pages each give 2 x 3 = 6 pairs.
    ASSERT_EQ(step.pairs.size(), 6u);
    std::string printed;
    EXPECT_EQ(Testing::CheckDwgs(scratch_.Path(), step.pairs, &printed), 0) << printed;
}

TEST_F(DwgConversion, AUsersFileAtPageTwoStopsItAndStays)
{
    InstallDwgStep();
    fs::create_directories(scratch_.Path("out"));
    const std::string user = "a user's drawing, not to be touched";
    { std::ofstream(scratch_.Path("out/plan-2.dwg"), std::ios::binary) << user; }
    const Quelm::Errors e = CatchErrors([&] { Convert(ThreePages(), "out", true); });
    EXPECT_TRUE(IsFrame(e, "Vexel::fileCreate", "Zorvane::Vexel::File::File", 40));
    EXPECT_EQ(ReadFileBytes(scratch_.Path("out/plan-2.dwg")), user);
    // Stopping at page 2 must leave no DWG of the page before or after it.
    EXPECT_FALSE(fs::exists(scratch_.Path("out/plan-1.dwg")));
    EXPECT_FALSE(fs::exists(scratch_.Path("out/plan-3.dwg")));
    EXPECT_EQ(Leftovers("out"), 0u);

    // A file that arrives while the module writes: code 3, left alone.
    fs::remove(scratch_.Path("out/plan-2.dwg"));
    // The hook runs for each DWG about to be moved, after the driver's own test of the path. The
    // comparison lets page 1 through and puts a file only in page 2's way.
    DwgStep::SetBeforeMove([&](const std::string& path) {
        if (path == scratch_.Path("out/plan-2.dwg"))
            std::ofstream(path, std::ios::binary) << user;
    });
    const Quelm::Errors late = CatchErrors([&] { Convert(ThreePages(), "out", false); });
    // The hook refers to this test's locals, so it is cleared before they go.
    DwgStep::SetBeforeMove({});
    // Keeps the index size() - 2 from wrapping round on a shorter list. The module's failure with
    // its code comes just before the last error, which carries the page number.
    ASSERT_GE(late.size(), 2u);
    EXPECT_EQ(late[late.size() - 2].Code, "Vexel::teighaEngineFailure");
    EXPECT_EQ(late[late.size() - 2].Data1, u"3");
    EXPECT_TRUE(IsFrame(late, "Vexel::unknown", "Zorvane::Vexel::QuirelDocument::QuirelDocument", 9034));
    EXPECT_EQ(late.back().Data1, u"2");
    EXPECT_EQ(ReadFileBytes(scratch_.Path("out/plan-2.dwg")), user);
    // Page 1's path was free, so its DWG may have been in place already; it has to be gone again.
    EXPECT_FALSE(fs::exists(scratch_.Path("out/plan-1.dwg")));
    EXPECT_EQ(Leftovers("out"), 0u);
}

} // namespace
} // namespace Zorvane::Vexel::Dwg
