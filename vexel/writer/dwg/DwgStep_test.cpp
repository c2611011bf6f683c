// The DWG module: what it writes read back by an independent reader, what
// it refuses, and the files it never touches.
#include "vexel/writer/dwg/DwgStep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "quelm/Limits.h"
#include "quelm/testing/ScratchFolder.h"
#include "vexel/writer/dwg/reader/DxfReader.h"
#include "vexel/writer/dwg/testing/DwgOracle.h"
#include "vexel/writer/testing/Drawings.h"

namespace Zorvane::Vexel::Dwg {
namespace {

namespace fs = std::filesystem;
using Testing::ReadFileBytes;
using Testing::WriteFileBytes;

Quelm::WString Wide(const std::string& s) { return Quelm::WString(s.begin(), s.end()); }

// The code DoImpl throws, or 0 when it wrote the DWG.
int DwgStepConvert(const std::string& dxf, const std::string& dwg, bool colored)
{
    try {
        DwgStep().DoImpl(Wide(dxf), Wide(dwg), colored);
        return 0;
    } catch (const Teigha::Failure& f) {
        return f.first;
    }
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DwgStepTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch_.Valid()); }
    void TearDown() override { DwgStep::SetBeforeMove({}); }
    Quelm::Testing::ScratchFolder scratch_;
};

// Pages of both modes as the entity writers make them, an empty page and
// a long run of segments: each DWG read with error code 0 and entity for
// entity as its DXF.
TEST_F(DwgStepTest, AnIndependentReaderReadsWhatItWrites)
{
    std::int64_t handle = 201;
    std::vector<std::pair<std::string, std::string>> pairs;
    const struct {
        bool colored;
        int segments;
        bool empty;
    } kPages[] = {{false, 40, false}, {true, 1002, false}, {false, 3000, false}, {true, 0, true}};
    for (const auto& page : kPages) {
        const std::string name = scratch_.Path("page-" + std::to_string(pairs.size() + 1));
        const std::string text = page.empty ? Testing::MakeDrawing(page.colored, {handle, true, 612, 792, 0, 0}, "")
                                            : Testing::EntityWriterPage(page.colored, handle, page.segments);
        WriteFileBytes(name + ".dxf", text);
        ASSERT_EQ(DwgStepConvert(name + ".dxf", name + ".dwg", page.colored), 0);
        ASSERT_EQ(ReadFileBytes(name + ".dwg").substr(0, 6), "AC1015");
        pairs.emplace_back(name + ".dxf", name + ".dwg");
    }
    std::string printed;
    EXPECT_EQ(Testing::CheckDwgs(scratch_.Path(), pairs, &printed), 0) << printed;
    EXPECT_NE(printed.find("checked 4 faults 0"), std::string::npos) << printed;

    // A layer the DXF turns off (a negative colour) is off in the DWG, and
    // the layers the module adds are on, as the reader decodes them.
    std::string off = ReadFileBytes(pairs[0].first);
    const std::size_t colour = off.find(" 62\r\n     7\r\n", off.find("AcDbLayerTableRecord"));
    ASSERT_NE(colour, std::string::npos);
    off.replace(colour, 13, " 62\r\n    -7\r\n");
    WriteFileBytes(scratch_.Path("off.dxf"), off);
    ASSERT_EQ(DwgStepConvert(scratch_.Path("off.dxf"), scratch_.Path("off.dwg"), false), 0);
    EXPECT_EQ(Testing::CheckDwgs(scratch_.Path(), {{scratch_.Path("off.dxf"), scratch_.Path("off.dwg")}}, &printed), 0)
        << printed;

    // The check itself fails on a damaged file, and when the DXF differs.
    std::string damaged = ReadFileBytes(pairs[0].second);
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5A);
    WriteFileBytes(scratch_.Path("damaged.dwg"), damaged);
    std::string other = ReadFileBytes(pairs[0].first);
    other.replace(other.find("LWPOLYLINE"), 10, "LWPOLYLINE");
    EXPECT_EQ(Testing::CheckDwgs(scratch_.Path(), {{pairs[0].first, scratch_.Path("damaged.dwg")}}, &printed), 1)
        << printed;
    EXPECT_EQ(Testing::CheckDwgs(scratch_.Path(), {{pairs[1].first, pairs[0].second}}, &printed), 1) << printed;
}

// Replaces every from in text[begin, end) by to.
std::string ReplacedBetween(std::string text, std::size_t begin, std::size_t end, const std::string& from,
                            const std::string& to)
{
    for (std::size_t at = text.find(from, begin); at != std::string::npos && at < end;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        end = end + to.size() - from.size();
    }
    return text;
}

// The polylines and texts as the DXF writer lays them out are read
// straight from the buffer; the same entities in forms only the
// group-by-group reading takes (line ends, blanks, code lines, numbers
// written otherwise) give the same DWG byte for byte, in both modes.
TEST_F(DwgStepTest, EntitiesInOtherFormsGiveTheSameDwg)
{
    int applied[11] = {};
    for (const bool colored : {false, true}) {
        std::int64_t handle = 201;
        const std::string good = Testing::EntityWriterPage(colored, handle, 300);
        const std::size_t begin = good.find("\nENTITIES\r\n") + 11, end = good.find("ENDSEC", begin);
        ASSERT_NE(begin, std::string::npos + 11);
        ASSERT_NE(good.find("\nLWPOLYLINE\n", begin), std::string::npos);
        ASSERT_NE(good.find("\nMTEXT\n", begin), std::string::npos);
        if (colored) {
            ASSERT_NE(good.find("\n 62\n", good.find("\nLWPOLYLINE\n", begin)), std::string::npos);
        }
        WriteFileBytes(scratch_.Path("good.dxf"), good);
        fs::remove(scratch_.Path("good.dwg"));
        ASSERT_EQ(DwgStepConvert(scratch_.Path("good.dxf"), scratch_.Path("good.dwg"), colored), 0);
        const std::string expected = ReadFileBytes(scratch_.Path("good.dwg"));
        const struct {
            const char* from;
            const char* to;
        } kForms[] = {
            {"\n", "\r\n"},                       // carriage returns
            {"\n 10\n", "\n 10\n "},              // a blank before a coordinate
            {"\n 20\n", "\n20\n"},                // a code line without blanks
            {"\n 43\n", "\n 43\n  "},             // blanks before the width
            {"\n 90\n     ", "\n 90\n"},           // the count without blanks
            {"\nLWPOLYLINE\n  5\n", "\nLWPOLYLINE\n  5\n "},  // a blank before the handle
            {"\n 62\n", "\n62\n"},                // the colour's code line
            {"\n 100\nAcDbEntity\n", "\n100\nAcDbEntity\n"},
            {"\n 30\n0.0\n 40\n", "\n 30\n0.000\n 40\n"},  // the text's elevation
            {"\n 71\n     ", "\n 71\n"},           // its attachment
            {"\n 40\n", "\n 40\n "},              // its height
        };
        for (const auto& form : kForms) {
            SCOPED_TRACE(std::string(colored ? "coloured " : "plain ") + form.to);
            const std::string text = ReplacedBetween(good, begin, end, form.from, form.to);
            if (text == good)
                continue;  // plain pages give no colour
            ++applied[&form - kForms];
            WriteFileBytes(scratch_.Path("other.dxf"), text);
            fs::remove(scratch_.Path("other.dwg"));
            ASSERT_EQ(DwgStepConvert(scratch_.Path("other.dxf"), scratch_.Path("other.dwg"), colored), 0);
            EXPECT_TRUE(ReadFileBytes(scratch_.Path("other.dwg")) == expected);
        }
    }
    for (const int modes : applied)
        EXPECT_GE(modes, 1);
}

// A file at the path before or during the step stays as it was; only the
// step's own ".part" file is ever removed.
TEST_F(DwgStepTest, NeverReplacesAFile)
{
    std::int64_t handle = 201;
    const std::string dxf = scratch_.Path("page.dxf");
    WriteFileBytes(dxf, Testing::EntityWriterPage(false, handle));
    fs::create_directory(scratch_.Path("out"));
    const std::string dwg = scratch_.Path("out/page.dwg");

    WriteFileBytes(dwg, "user");
    EXPECT_EQ(DwgStepConvert(dxf, dwg, false), kPathTaken);
    EXPECT_EQ(ReadFileBytes(dwg), "user");
    fs::remove(dwg);

    // Made between the driver's test and the move.
    DwgStep::SetBeforeMove([](const std::string& path) { WriteFileBytes(path, "arrived meanwhile"); });
    EXPECT_EQ(DwgStepConvert(dxf, dwg, false), kPathTaken);
    EXPECT_EQ(ReadFileBytes(dwg), "arrived meanwhile");
    DwgStep::SetBeforeMove({});
    fs::remove(dwg);

    // A dangling link is something there too, and is not followed.
    fs::create_symlink(scratch_.Path("out/elsewhere.dwg"), dwg);
    EXPECT_EQ(DwgStepConvert(dxf, dwg, false), kPathTaken);
    EXPECT_FALSE(fs::exists(scratch_.Path("out/elsewhere.dwg")));
    fs::remove(dwg);

    EXPECT_EQ(DwgStepConvert(dxf, scratch_.Path("missing/page.dwg"), false), kCannotWrite);
    EXPECT_EQ(DwgStepConvert(scratch_.Path("missing.dxf"), dwg, false), kCannotRead);
    EXPECT_EQ(FilesIn(scratch_.Path("out")), std::vector<std::string>{});
    EXPECT_EQ(DwgStepConvert(dxf, dwg, false), 0);
    EXPECT_EQ(FilesIn(scratch_.Path("out")), std::vector<std::string>{"page.dwg"});
    DwgStep().UnInitImpl();
    DwgStep().UnInitImpl();
}

// Hostile DXF input: every failure is a code and leaves no DWG.
TEST_F(DwgStepTest, HostileInputFailsWithACode)
{
    std::int64_t handle = 201;
    const std::string good = Testing::EntityWriterPage(true, handle);
    const std::string dxf = scratch_.Path("in.dxf");
    const std::string dwg = scratch_.Path("out.dwg");
    auto run = [&](const std::string& text) {
        WriteFileBytes(dxf, text);
        const int code = DwgStepConvert(dxf, dwg, true);
        if (code != 0) {
            EXPECT_FALSE(fs::exists(dwg));
        }
        fs::remove(dwg);
        return code;
    };

    // Cut anywhere: it cannot be read, or what is left is outside the subset.
    for (std::size_t cut = 0; cut < good.size(); cut += 997) {
        SCOPED_TRACE(cut);
        const int code = run(good.substr(0, cut));
        EXPECT_TRUE(code == kCannotRead || code == kOutsideSubset) << code;
    }

    // Content this project never writes.
    const struct {
        const char* from;
        const char* to;
        int code;
    } kEdits[] = {
        {"\r\nAC1018\r\n", "\r\nAC1009\r\n", kOutsideSubset},
        {"\n  0\nMTEXT\n", "\n  0\nLINE\n", kOutsideSubset},
        {"\n  2\nSOLID\n", "\n  2\nANSI31\n", kOutsideSubset},
        {"\n 72\n1\n", "\n 72\n2\n", kOutsideSubset},
        {"\n  0\nHATCH\n", "\n  0\nINSERT\n", kOutsideSubset},
        {"\r\n  0\r\nEOF", "\r\n  0\r\nEOX", kCannotRead},
        {"\n 43\n", "\n 4x\n", kCannotRead},
        {"\n 90\n", "\n 90\n9", kCannotRead},
        {"ANSI_1252", "ANSI_1251", kOutsideSubset},
    };
    for (const auto& edit : kEdits) {
        SCOPED_TRACE(edit.to);
        std::string text = good;
        const std::size_t at = text.find(edit.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(edit.from).size(), edit.to);
        EXPECT_EQ(run(text), edit.code);
    }

    // Seeded mutations: bytes changed, dropped or repeated.
    std::mt19937 random(42);
    for (int i = 0; i < 300; ++i) {
        std::string text = good;
        for (int k = 0; k < 1 + i % 4; ++k) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = static_cast<char>(random() % 256); break;
            case 1: text.erase(at, 1 + random() % 16); break;
            default: text.insert(at, text.substr(at, 1 + random() % 64)); break;
            }
        }
        const int code = run(text);
        EXPECT_TRUE(code == 0 || code == kCannotRead || code == kOutsideSubset || code == kLimitPassed) << code;
    }

    // The fuzz entry's stored inputs.
    std::size_t stored = 0;
    for (const auto& e : fs::directory_iterator(std::string(PLOTMERE_SOURCE_DIR) + "/folian/regressions/dxf_to_dwg")) {
        if (e.path().extension() != ".bin")
            continue;
        ++stored;
        const int code = run(ReadFileBytes(e.path().string()));
        EXPECT_TRUE(code == 0 || code == kCannotRead || code == kOutsideSubset || code == kLimitPassed)
            << e.path() << " " << code;
    }
    EXPECT_GE(stored, 1u);

    // Larger than a page may be.
    Quelm::Limits small = Quelm::GetLimits();
    small.dxfPageBytes = good.size() - 1;
    {
        Quelm::ScopedLimits limits(small);
        EXPECT_EQ(run(good), kLimitPassed);
    }
    EXPECT_EQ(run(good), 0);
}

} // namespace
} // namespace Zorvane::Vexel::Dwg
