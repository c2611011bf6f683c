#include "vexel/writer/driver/OutputFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "quelm/testing/ErrorAssert.h"
#include "quelm/testing/ScratchFolder.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/module/Module.h"
#include "vexel/core/teigha/Teigha.h"
#include "vexel/writer/testing/Drawings.h"

namespace Zorvane::Vexel {
namespace {

namespace fs = std::filesystem;
using Quelm::Testing::CatchErrors;
using Quelm::Testing::IsFrame;
using Testing::ReadFileBytes;

std::string OutputFilesNarrow(const Quelm::WString& w) { return std::string(w.begin(), w.end()); }

// The outside module's stand-in: copies the DXF it is given, or fails.
class CopyingModule : public Teigha::Module {
public:
    // Records the call before it can fail, so failed calls are counted as well.
    void DoImpl(const Quelm::WString& dxfPath, const Quelm::WString& dwgPath, bool colored) override
    {
        calls.push_back(OutputFilesNarrow(dxfPath));
        lastColored = colored;
        // Noted during the call, because the scratch file is gone by the time the test can look.
        scratchExisted = fs::exists(OutputFilesNarrow(dxfPath));
        if (fail == 1)
            throw Teigha::Failure(5, u"no room");
        if (fail == 2)
            throw std::out_of_range("index 9");
        if (fail == 3)
            throw 7;
        // The prefix followed by the DXF's bytes lets a test see that the whole scratch file
        // reached the module.
        std::ofstream(OutputFilesNarrow(dwgPath), std::ios::binary)
            << "DWG of " << ReadFileBytes(OutputFilesNarrow(dxfPath));
    }
    void UnInitImpl() override {}

    // 0 copies, 1 throws the module's own failure, 2 a standard exception, and 3 something that is
    // no exception class.
    int fail = 0;
    bool lastColored = false;
    bool scratchExisted = false;
    std::vector<std::string> calls;
};

class OutputFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.Valid());
        fs::create_directory(scratch_.Path("temp"));
        fs::create_directory(scratch_.Path("out"));
        const Quelm::Errors started = Initialize({scratch_.Wide()}, scratch_.Wide("temp"));
        ASSERT_FALSE(started.HasErrors());
        // The former module is kept so that TearDown can put it back.
        previous_ = Teigha::InstallModule(&module_);
    }
    void TearDown() override
    {
        // module_ goes away with the fixture, so it is uninstalled before the engine shuts down
        // and before the installed pointer could dangle.
        Teigha::InstallModule(previous_);
        EXPECT_FALSE(UnInitialize().HasErrors());
    }
    // No scratch file left in the engine's folder (or its private one).
    bool TempEmpty() const
    {
        // Folders are allowed to remain; only files count as left over.
        for (const auto& entry : fs::recursive_directory_iterator(scratch_.Path("temp")))
            if (!entry.is_directory())
                return false;
        return true;
    }

    Quelm::Testing::ScratchFolder scratch_;
    CopyingModule module_;
    Teigha::Module* previous_ = nullptr;
};

TEST_F(OutputFilesTest, NumberedFilesAndARollBackOfOnlyThose)
{
    std::vector<Quelm::WString> results;
    OutputFiles files(scratch_.Wide("out/plan.dxf"), u"-", 3, false, false, results);
    files.Write(1, "H1", "B1", "F1", u"1");
    // Position and page number differ on purpose: the name takes the 3, and the 7 appears nowhere
    // in it.
    files.Write(3, "H3", "B3", "F3", u"7");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(OutputFilesNarrow(results[0]), scratch_.Path("out/plan-1.dxf"));
    EXPECT_EQ(OutputFilesNarrow(results[1]), scratch_.Path("out/plan-3.dxf"));
    EXPECT_EQ(ReadFileBytes(scratch_.Path("out/plan-1.dxf")), "H1B1F1");
    EXPECT_EQ(ReadFileBytes(scratch_.Path("out/plan-3.dxf")), "H3B3F3");

    // A user's file at the next name stays as it was; so does one beside.
    { std::ofstream(scratch_.Path("out/plan-2.dxf"), std::ios::binary) << "user"; }
    { std::ofstream(scratch_.Path("out/other.dxf"), std::ios::binary) << "user too"; }
    EXPECT_TRUE(IsFrame(CatchErrors([&] { files.Write(2, "H", "B", "F", u"2"); }), "Vexel::fileCreate",
                        "Zorvane::Vexel::File::File", 40));
    // The refused page added no path, which is why the roll-back below spares the user's file.
    EXPECT_EQ(results.size(), 2u);
    files.RollBack();
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(fs::exists(scratch_.Path("out/plan-1.dxf")));
    EXPECT_FALSE(fs::exists(scratch_.Path("out/plan-3.dxf")));
    EXPECT_EQ(ReadFileBytes(scratch_.Path("out/plan-2.dxf")), "user");
    EXPECT_EQ(ReadFileBytes(scratch_.Path("out/other.dxf")), "user too");
    // A second roll-back, or one of a file already gone, does nothing.
    results.push_back(scratch_.Wide("out/gone.dxf"));
    // Whether or not removing a missing file fails, its path must leave the list and nothing may
    // be thrown.
    files.RollBack();
    EXPECT_TRUE(results.empty());
}

TEST_F(OutputFilesTest, DrawingsThroughTheOutsideModule)
{
    std::vector<Quelm::WString> results;
    // A count of 13 has two digits, so position 9 is written as 09.
    OutputFiles files(scratch_.Wide("out/plan.dwg"), u"_", 13, true, true, results);
    files.Write(9, "H", "B", "F", u"9");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(OutputFilesNarrow(results[0]), scratch_.Path("out/plan_09.dwg"));
    EXPECT_EQ(ReadFileBytes(scratch_.Path("out/plan_09.dwg")), "DWG of HBF");
    ASSERT_EQ(module_.calls.size(), 1u);
    EXPECT_TRUE(module_.scratchExisted);
    EXPECT_TRUE(module_.lastColored);
    // The DXF handed to the module must lie under the engine's temporary folder, not beside the
    // output.
    EXPECT_EQ(module_.calls[0].rfind(scratch_.Path("temp/"), 0), 0u);
    EXPECT_TRUE(TempEmpty());

    // Something at the name: refused before the module runs.
    { std::ofstream(scratch_.Path("out/plan_10.dwg"), std::ios::binary) << "user"; }
    EXPECT_TRUE(IsFrame(CatchErrors([&] { files.Write(10, "H", "B", "F", u"10"); }), "Vexel::fileCreate",
                        "Zorvane::Vexel::File::File", 40));
    // Still the one call from page 9.
    EXPECT_EQ(module_.calls.size(), 1u);
    EXPECT_EQ(ReadFileBytes(scratch_.Path("out/plan_10.dwg")), "user");
    EXPECT_TRUE(TempEmpty());

    // The module fails: the mapping of what it throws, then the driver's
    // frame with the page number, and no file of the page.
    const struct {
        // A null code means the expected one is worked out from the same standard exception below;
        // a null data1 means that field is not compared.
        int fail;
        const char* code;
        int line;
        const char16_t* data1;
    } kThrown[] = {
        {1, "Vexel::teighaEngineFailure", 30, u"5"},
        {2, nullptr, 34, nullptr},
        {3, "Vexel::unknown", 38, u""},
    };
    // Each case gets a name of its own, 11 to 13, because 10 is occupied and would be refused
    // before the module ran.
    std::uint64_t position = 11;
    for (const auto& c : kThrown) {
        SCOPED_TRACE(c.line);
        module_.fail = c.fail;
        const Quelm::Errors e = CatchErrors([&] { files.Write(position, "H", "B", "F", u"33"); });
        // The frame from Teigha::Do comes first, then the driver's.
        ASSERT_EQ(e.size(), 2u);
        if (c.code)
            EXPECT_EQ(e[0].Code, c.code);
        else
            EXPECT_EQ(e[0].Code, Quelm::StdExceptionToErrorData(std::out_of_range("index 9")).Code);
        EXPECT_STREQ(e[0].Function, "Zorvane::Vexel::Teigha::Do");
        EXPECT_EQ(e[0].Line, c.line);
        if (c.data1) {
            EXPECT_EQ(e[0].Data1, c.data1);
        }
        if (c.fail == 1) {
            EXPECT_EQ(e[0].Data2, u"no room");
        }
        // The same line holds for all three cases, even the thrown int: Do has turned each into
        // engine errors before Write catches it.
        EXPECT_TRUE(IsFrame(e, "Vexel::unknown", "Zorvane::Vexel::QuirelDocument::QuirelDocument", 9034));
        // Carries the page number 33, not the position in the file name.
        EXPECT_EQ(e.back().Data1, u"33");
        EXPECT_FALSE(fs::exists(scratch_.Path("out/plan_" + std::to_string(position) + ".dwg")));
        ++position;
    }
    EXPECT_TRUE(TempEmpty());
    // Only page 9 reached the list, so only its drawing is removed.
    files.RollBack();
    EXPECT_FALSE(fs::exists(scratch_.Path("out/plan_09.dwg")));
    EXPECT_EQ(ReadFileBytes(scratch_.Path("out/plan_10.dwg")), "user");
}

} // namespace
} // namespace Zorvane::Vexel
