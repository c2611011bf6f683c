// The exports over the real DXF writer: whole conversions of corpus files,
// judged by ezdxf, and the codes that only the writer produces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quelm/testing/ScratchFolder.h"
#include "tarsk/include/plotmere/Plotmere.h"
#include "tarsk/testing/TarskTesting.h"
#include "vexel/core/teigha/Teigha.h"

namespace Zorvane::Tarsk {
namespace {

namespace fs = std::filesystem;
using Testing::Fixture;
using Testing::Wide;

// Runs one-shot conversions through the real writer and checks the answer codes together with what
// is left on disk. The fixture stops the library before and after each test, so a test begins with
// a fresh start whatever the one before it left running. Output goes to a scratch folder, where
// files are read back whole to compare bytes, search text or show that a failure left nothing
// behind. The last test also swaps the DWG module for one that throws, and puts the former one
// back.
class Writer : public ::testing::Test {
protected:
    void SetUp() override
    {
        Testing::StopLibrary();
        ASSERT_EQ(PlotmereInitialize(nullptr), 0);
    }
    void TearDown() override { Testing::StopLibrary(); }
};

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps the bytes as they are for the comparisons. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(Writer, CorpusDrawingPassesEzdxfAndIsNeverOverwritten)
{
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string input = Wide(Testing::CorpusFolder() + "/cad/usa.pdf");
    const std::u16string folder = Wide(scratch.Path());
    ASSERT_EQ(Plotmere(input.c_str(), folder.c_str(), u"usa.dxf", 1, nullptr, nullptr), 0);
    const std::string dxf = scratch.Path() + "/usa.dxf";
    ASSERT_TRUE(fs::exists(dxf));
    // The shell gets the paths in single quotes, and both output streams go to audit.txt, whose
    // text becomes the failure message when the exit status is not 0.
    const std::string audit = "/usr/bin/python3 -m ezdxf audit '" + dxf + "' > '" + scratch.Path() + "/audit.txt' 2>&1";
    EXPECT_EQ(std::system(audit.c_str()), 0) << ReadAll(scratch.Path() + "/audit.txt");
    const std::string before = ReadAll(dxf);
    // Same folder and name again: the call must answer 3022, and the bytes read before it must
    // still be there.
    EXPECT_EQ(Plotmere(input.c_str(), folder.c_str(), u"usa.dxf", 1, nullptr, nullptr), 3022);
    EXPECT_EQ(ReadAll(dxf), before);
}

// A Span's replacement text gives each glyph one character: a character
// beyond the BMP goes whole (its two units), never half of it, and a flag
// (two regional indicators on one glyph) keeps both.
TEST_F(Writer, ReplacementTextKeepsSurrogatePairsWhole)
{
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string input = Wide(Fixture("actual-text.pdf"));
    const std::u16string folder = Wide(scratch.Path());
    ASSERT_EQ(Plotmere(input.c_str(), folder.c_str(), u"flag.dxf", 1, nullptr, nullptr), 0);
    const std::string dxf = ReadAll(scratch.Path() + "/flag.dxf");
    // The flag is U+1F1EE and U+1F1E9, written as surrogate pairs: 1F1EE less 10000 is F1EE, whose
    // upper bits give D83C and lower ten bits DDEE. The closing brace in the search text shows
    // that nothing follows the second pair.
    EXPECT_NE(dxf.find("Indonesia \\U+D83C\\U+DDEE\\U+D83C\\U+DDE9}"), std::string::npos) << dxf;
}

TEST_F(Writer, CodesOnlyTheWriterGives)
{
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string folder = Wide(scratch.Path());
    const std::u16string imageOnly = Wide(Fixture("image-only.pdf"));
    const std::u16string pdf = Wide(Fixture("drawn.pdf"));
    const std::u16string missingFolder = folder + u"/not/there";
    const std::u16string surrogate = u"s\xD800.dxf";
    const std::u16string longName = std::u16string(5000, u'n') + u".dxf";
    EXPECT_EQ(Plotmere(imageOnly.c_str(), folder.c_str(), u"i.dxf", 1, nullptr, nullptr), 3016);
    // A missing output folder is not created; the call fails with 5001.
    EXPECT_EQ(Plotmere(pdf.c_str(), missingFolder.c_str(), u"m.dxf", 1, nullptr, nullptr), 5001);
    EXPECT_EQ(Plotmere(pdf.c_str(), folder.c_str(), surrogate.c_str(), 1, nullptr, nullptr), 1006);
    EXPECT_EQ(Plotmere(pdf.c_str(), folder.c_str(), longName.c_str(), 1, nullptr, nullptr), 5001);
    // Covers the four failures above at once, so no successful conversion may be added to this
    // scratch folder.
    EXPECT_TRUE(fs::is_empty(scratch.Path())) << "a failed conversion left a file";
}

// A DWG module that fails as a full disk would.
class FailingModule final : public Vexel::Teigha::Module {
public:
    // Throws in place of writing; the export turns this into 3001, which the test below expects.
    void DoImpl(const Quelm::WString&, const Quelm::WString&, bool) override
    {
        throw Vexel::Teigha::Failure{4, u"no space left on device"};
    }
    void UnInitImpl() override {}
};

TEST_F(Writer, DwgThroughTheExportIsNeverOverwrittenAndAFailingModuleLeavesNothing)
{
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string input = Wide(Testing::CorpusFolder() + "/cad/usa.pdf");
    const std::u16string folder = Wide(scratch.Path());
    ASSERT_EQ(Plotmere(input.c_str(), folder.c_str(), u"usa.dwg", 2, nullptr, nullptr), 0);
    const std::string dwg = ReadAll(scratch.Path() + "/usa.dwg");
    // A DWG file begins with a six-character version tag, so this tells real DWG output from DXF
    // text under a .dwg name.
    EXPECT_EQ(dwg.substr(0, 6), "AC1015");
    EXPECT_EQ(Plotmere(input.c_str(), folder.c_str(), u"usa.dwg", 2, nullptr, nullptr), 3022);
    EXPECT_EQ(ReadAll(scratch.Path() + "/usa.dwg"), dwg);

    // Modules are installed while the engine is stopped.
    Testing::StopLibrary();
    FailingModule failing;
    // Returns the module that was installed before. It has to go back in before failing leaves
    // scope, or the library would keep a pointer to a dead object.
    Vexel::Teigha::Module* const before = Vexel::Teigha::InstallModule(&failing);
    ASSERT_EQ(PlotmereInitialize(nullptr), 0);
    EXPECT_EQ(Plotmere(input.c_str(), folder.c_str(), u"full.dwg", 2, nullptr, nullptr), 3001);
    // The engine has to be stopped again before the former module is put back.
    Testing::StopLibrary();
    Vexel::Teigha::InstallModule(before);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch.Path()))
        left.push_back(entry.path().filename().string());
    // The first drawing is the one file left: the failed conversion left neither full.dwg nor a
    // temporary file.
    EXPECT_EQ(left, std::vector<std::string>{"usa.dwg"});
}

} // namespace
} // namespace Zorvane::Tarsk
