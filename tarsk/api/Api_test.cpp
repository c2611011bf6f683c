// The exports as a caller sees them, in this process, with the writer's
// seam holding the test double.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "quelm/testing/ScratchFolder.h"
#include "tarsk/include/plotmere/Plotmere.h"
#include "tarsk/testing/ConversionDouble.h"
#include "tarsk/testing/TarskTesting.h"

namespace Zorvane::Tarsk {
namespace {

using Testing::ConversionDouble;
using Testing::Fixture;
using Testing::LibraryScope;
using Testing::OpenFixture;
using Testing::Wide;

// Gives 0 for a failed call, so a test that expects a real page count also checks that the call
// succeeded.
std::uint32_t Pages(std::uint32_t id)
{
    std::uint32_t count = 12345;
    const int r = PlotmereGetPagesNum(id, &count);
    return r == 0 ? count : 0;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Argument checks come before the UseLock, so a stopped library answers 2 to a bad argument and 7
// to a good one: SelectPageRange 5..3 stops at first > last with 2, while 1..2 passes the checks
// and gets 7 from the lock.
TEST(Exports, BeforeInitialisation)
{
    // An earlier test in the same process may have left the library started, and the rows that
    // expect 7 need an InitCount of 0.
    Testing::StopLibrary();
    const std::u16string pdf = Wide(Fixture("three.pdf"));
    std::uint32_t id = 99, count = 99;
    const struct {
        const char* name;
        std::function<int()> call;
        int expected;
    } cases[] = {
        {"UnInitialize", [] { return PlotmereUnInitialize(); }, 7},
        {"Open", [&] { return PlotmereOpen(pdf.c_str(), &id, nullptr, nullptr); }, 7},
        {"Open null input", [&] { return PlotmereOpen(nullptr, &id, nullptr, nullptr); }, 2},
        {"Open null id", [&] { return PlotmereOpen(pdf.c_str(), nullptr, nullptr, nullptr); }, 2},
        {"Close", [] { return PlotmereClose(1); }, 7},
        {"GetPagesNum", [&] { return PlotmereGetPagesNum(1, &count); }, 7},
        {"GetPagesNum null", [] { return PlotmereGetPagesNum(1, nullptr); }, 2},
        {"SelectPage", [] { return PlotmereSelectPage(1, 1); }, 7},
        {"SelectPageRange", [] { return PlotmereSelectPageRange(1, 1, 2); }, 7},
        {"SelectPageRange first 0", [] { return PlotmereSelectPageRange(1, 0, 2); }, 2},
        {"SelectPageRange 5..3", [] { return PlotmereSelectPageRange(1, 5, 3); }, 2},
        {"RemoveSelection", [] { return PlotmereRemoveSelection(1); }, 7},
        {"Convert", [] { return PlotmereConvert(1, u"", u"a.dxf", 1); }, 7},
        {"Convert null folder", [] { return PlotmereConvert(1, nullptr, u"a.dxf", 1); }, 2},
        {"Convert null name", [] { return PlotmereConvert(1, u"", nullptr, 1); }, 2},
        {"Plotmere", [&] { return Plotmere(pdf.c_str(), u"", u"a.dxf", 1, nullptr, nullptr); }, 7},
        {"Plotmere null input", [] { return Plotmere(nullptr, u"", u"a.dxf", 1, nullptr, nullptr); }, 2},
        {"Plotmere null folder", [&] { return Plotmere(pdf.c_str(), nullptr, u"a.dxf", 1, nullptr, nullptr); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
    }
    EXPECT_EQ(id, 0u) << "Open writes 0 before it fails on the initialisation";
    // GetPagesNum clears its count after the null check and before the UseLock, so even a call
    // that returns 7 turns 99 into 0.
    EXPECT_EQ(count, 0u);
}

// Follows InitCount. The scope's start and the explicit one make 2; the first UnInitialize lowers
// it to 1 and leaves the table alone, the second reaches 0, clears OpenDocuments and stops the
// modules, and the third finds 0 and returns 7.
TEST(Exports, CountedInitialisationKeepsDocuments)
{
    const LibraryScope library;
    ASSERT_EQ(PlotmereInitialize("any text"), 0);
    const std::uint32_t a = OpenFixture("three.pdf");
    const std::uint32_t b = OpenFixture("five.pdf");
    EXPECT_EQ(PlotmereUnInitialize(), 0);
    EXPECT_EQ(Pages(a), 3u) << "one of two uninitialisations closed the documents";
    EXPECT_EQ(Pages(b), 5u);
    EXPECT_EQ(PlotmereUnInitialize(), 0);
    EXPECT_EQ(PlotmereUnInitialize(), 7);
    ASSERT_EQ(PlotmereInitialize(nullptr), 0);
    std::uint32_t count = 7;
    // 6 and not 7: the library runs again, but the table was emptied, so the old id is looked up
    // and not found. The count is cleared before that lookup, hence the 0 below.
    EXPECT_EQ(PlotmereGetPagesNum(a, &count), 6);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(PlotmereClose(b), 6);
    // A new start hands out ids from 1 again.
    EXPECT_EQ(OpenFixture("one.pdf"), 1u);
}

// Open walks the table's keys in order and takes the first gap. With 2 closed the keys are 1 and
// 3, so the walk stops at 3 with id 2; with 1, 2 and 3 present it runs off the end with 4.
TEST(Exports, IdsAreTheSmallestFree)
{
    const LibraryScope library;
    EXPECT_EQ(OpenFixture("one.pdf"), 1u);
    EXPECT_EQ(OpenFixture("three.pdf"), 2u);
    EXPECT_EQ(OpenFixture("five.pdf"), 3u);
    EXPECT_EQ(PlotmereClose(2), 0);
    EXPECT_EQ(PlotmereClose(2), 6);
    EXPECT_EQ(OpenFixture("text.txt"), 2u);
    EXPECT_EQ(OpenFixture("one.pdf"), 4u);
    EXPECT_EQ(Pages(2), 1u);
    EXPECT_EQ(Pages(3), 5u);
    // Ids start at 1, so 0 is not handed out; Close has no check of its own for it and the lookup
    // simply misses, as for 0xFFFFFFFF.
    EXPECT_EQ(PlotmereClose(0), 6);
    EXPECT_EQ(PlotmereClose(0xFFFFFFFFu), 6);

    // A failed open leaves the id at 0 and the table as it was.
    std::uint32_t id = 77;
    const std::u16string missing = Wide(Fixture("missing.pdf"));
    EXPECT_NE(PlotmereOpen(missing.c_str(), &id, nullptr, nullptr), 0);
    EXPECT_EQ(id, 0u);
    // Loading fails before Open touches the table, so 1 to 4 are still taken and the next id is 5.
    EXPECT_EQ(OpenFixture("one.pdf"), 5u);
}

TEST(Exports, SelectionDecidesThePagesConverted)
{
    const LibraryScope library;
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string folder = Wide(scratch.Path());
    const std::uint32_t id = OpenFixture("five.pdf");
    int n = 0;
    // A new name each time, since a conversion onto an existing file is refused. The lambda
    // returns by value, so the record is a copy that later conversions leave alone.
    const auto convert = [&] {
        const std::u16string name = Wide("c" + std::to_string(++n) + ".dxf");
        EXPECT_EQ(PlotmereConvert(id, folder.c_str(), name.c_str(), 1), 0);
        return ConversionDouble::GetCalls().back();
    };

    // Pages count from 1, so in a five-page document 0, 6 and the largest number are each refused.
    // With nothing selected, the conversion below takes all five pages.
    EXPECT_EQ(PlotmereSelectPage(id, 0), 3004);
    EXPECT_EQ(PlotmereSelectPage(id, 6), 3004);
    EXPECT_EQ(PlotmereSelectPage(id, 0xFFFFFFFFu), 3004);
    EXPECT_EQ(convert().pages, (std::vector<std::uint32_t>{1, 2, 3, 4, 5})) << "a refused page was selected";

    EXPECT_EQ(PlotmereSelectPage(id, 3), 0);
    // Selecting a page twice replaces its region instead of adding one, which the region count of
    // 1 below shows.
    EXPECT_EQ(PlotmereSelectPage(id, 3), 0);
    auto call = convert();
    EXPECT_EQ(call.pages, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(call.regionCounts, (std::vector<std::size_t>{1}));
    // The whole page in its unrotated space: page 3 is 202 x 304 and turned
    // by 90 degrees, which the region does not follow.
    EXPECT_DOUBLE_EQ(call.regionWidths[0], 202);
    EXPECT_DOUBLE_EQ(call.regionHeights[0], 304);

    EXPECT_EQ(PlotmereSelectPageRange(id, 5, 3), 2);
    // Range 2..8 selects 2, 3, 4 and 5 one by one, then page 6 raises and 7 and 8 are not reached.
    // The 5..3 call before it fails on its arguments and changes nothing.
    EXPECT_EQ(PlotmereSelectPageRange(id, 2, 5 + 3), 3004);
    EXPECT_EQ(convert().pages, (std::vector<std::uint32_t>{2, 3, 4, 5})) << "the pages before the failure stay selected";

    EXPECT_EQ(PlotmereRemoveSelection(id), 0);
    EXPECT_EQ(convert().pages, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    // Each conversion wrote its files: five numbered ones, or one for one page.
    EXPECT_EQ(FilesIn(scratch.Path()).size(), 5u + 1u + 4u + 5u);
    EXPECT_EQ(PlotmereRemoveSelection(id + 1), 6);
}

TEST(Exports, ConvertOrderOfChecks)
{
    const LibraryScope library;
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string folder = Wide(scratch.Path());
    const std::uint32_t id = OpenFixture("three.pdf");
    // The lookup comes before the type test; the type before any output.
    EXPECT_EQ(PlotmereConvert(id + 1, folder.c_str(), u"a.dxf", 3), 6);
    EXPECT_EQ(PlotmereConvert(id, folder.c_str(), u"a.dxf", 3), 2);
    const std::u16string pdf = Wide(Fixture("three.pdf"));
    const std::u16string missing = Wide(Fixture("missing.pdf"));
    EXPECT_EQ(Plotmere(pdf.c_str(), folder.c_str(), u"a.dxf", 3, nullptr, nullptr), 2);
    // Input and type are both bad, so the code shows which is met first. Convert loads the input
    // as the argument of the converter's call, so a failed load ends it before the converter runs.
    const int loadFirst = Plotmere(missing.c_str(), folder.c_str(), u"a.dxf", 3, nullptr, nullptr);
    EXPECT_NE(loadFirst, 2) << "the one-shot tested the type before loading its input";
    EXPECT_NE(loadFirst, 0);
    EXPECT_TRUE(FilesIn(scratch.Path()).empty());
    EXPECT_TRUE(ConversionDouble::GetCalls().empty());

    // Both kinds reach the engine; the one-shot converts every page and
    // keeps nothing open.
    EXPECT_EQ(PlotmereConvert(id, folder.c_str(), u"d.dxf", 1), 0);
    EXPECT_EQ(PlotmereConvert(id, folder.c_str(), u"d.dwg", 2), 0);
    EXPECT_EQ(Plotmere(pdf.c_str(), folder.c_str(), u"e.dxf", 1, u"", ""), 0);
    const auto calls = ConversionDouble::GetCalls();
    ASSERT_EQ(calls.size(), 3u);
    // Type 1 arrives at the engine as kind 6 and type 2 as kind 7.
    EXPECT_EQ(calls[0].kind, 6);
    EXPECT_EQ(calls[1].kind, 7);
    EXPECT_EQ(calls[2].pages, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(OpenFixture("one.pdf"), id + 1) << "the one-shot's document entered the table";
}

TEST(Exports, OptionsFileReachesTheConversion)
{
    const LibraryScope library;
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string folder = Wide(scratch.Path());
    const std::u16string pdf = Wide(Fixture("three.pdf"));
    const std::u16string underscore = Wide(Fixture("underscore.vxlt"));
    const std::u16string namedOnly = Wide(Fixture("named-only.vxlt"));
    EXPECT_EQ(Plotmere(pdf.c_str(), folder.c_str(), u"u.dxf", 1, underscore.c_str(), nullptr), 0);
    // The file names show that each options file was read: one gives u_1.dxf, the other n-1.dxf.
    // The n files come first in the list because FilesIn sorts.
    EXPECT_EQ(Plotmere(pdf.c_str(), folder.c_str(), u"n.dxf", 1, namedOnly.c_str(), nullptr), 0);
    EXPECT_EQ(FilesIn(scratch.Path()),
              (std::vector<std::string>{"n-1.dxf", "n-2.dxf", "n-3.dxf", "u_1.dxf", "u_2.dxf", "u_3.dxf"}));
}

// Every result code the front end produces itself or passes on, each from a
// real call (the install copy without its options file, 8, and the codes of
// the writer are checked elsewhere).
TEST(Exports, CodesFromRealCalls)
{
    const LibraryScope library;
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string folder = Wide(scratch.Path());
    const std::u16string pdf = Wide(Fixture("three.pdf"));
    std::uint32_t id = 0;
    // Keeps the UTF-16 copies alive through the call, and passes a null template as null, not as
    // an empty string.
    const auto open = [&](const std::string& input, const char* templ, const char* password) {
        const std::u16string in = Wide(input);
        const std::u16string t = templ ? Wide(templ) : u"";
        return PlotmereOpen(in.c_str(), &id, templ ? t.c_str() : nullptr, password);
    };
    // The rows depend on their order. "right password" is the first open to succeed and so gets id
    // 1, which "page past the end" then selects from; before it, the same call would return 6, not
    // 3004.
    const struct {
        const char* name;
        std::function<int()> call;
        int expected;
    } cases[] = {
        {"template where nothing is", [&] { return open(Fixture("three.pdf"), "/nonexistent/x.vxlt", nullptr); }, 2},
        {"unknown suffix", [&] { return open(Fixture("word.doc"), nullptr, nullptr); }, 5},
        {"unknown suffix, one-shot",
         [&] {
             const std::u16string doc = Wide(Fixture("word.doc"));
             return Plotmere(doc.c_str(), folder.c_str(), u"x.dxf", 1, nullptr, nullptr);
         },
         5},
        {"surrogate in the template path",
         [&] {
             const std::u16string t = u"x\xDC00.vxlt";
             return PlotmereOpen(pdf.c_str(), &id, t.c_str(), nullptr);
         },
         1006},
        {"broken options file", [&] { return open(Fixture("three.pdf"), Fixture("broken-value.vxlt").c_str(), nullptr); }, 3011},
        {"options of another version", [&] { return open(Fixture("three.pdf"), Fixture("broken-version.vxlt").c_str(), nullptr); }, 3011},
        {"wrong password", [&] { return open(Fixture("aes128.pdf"), nullptr, "wrong"); }, 4026},
        {"no password", [&] { return open(Fixture("aes128.pdf"), nullptr, nullptr); }, 4026},
        {"wrong password, RC4", [&] { return open(Fixture("rc4.pdf"), nullptr, "user pass"); }, 4026},
        {"right password", [&] { return open(Fixture("aes128.pdf"), nullptr, "user pass"); }, 0},
        // AES-256 is not supported by the security handler: a syntax error.
        {"AES-256", [&] { return open(Fixture("aes256.pdf"), nullptr, "user pass"); }, 4019},
        {"owner password", [&] { return open(Fixture("rc4.pdf"), nullptr, "owner"); }, 0},
        {"page past the end", [&] { return PlotmereSelectPage(1, 4); }, 3004},
        {"closed id", [&] { return PlotmereSelectPage(99, 1); }, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
    }
}

// Files are never overwritten: the second conversion to one name refuses
// and leaves the first one's file as it was (the double stands for the
// writer here).
TEST(Exports, AnExistingOutputIsLeftAlone)
{
    const LibraryScope library;
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string folder = Wide(scratch.Path());
    const std::uint32_t id = OpenFixture("one.pdf");
    ASSERT_EQ(PlotmereConvert(id, folder.c_str(), u"o.dxf", 1), 0);
    // One page gives the plain name, without a number. The converted file is replaced by "mine"
    // first, since a rewrite with the same drawing would otherwise go unnoticed.
    const std::string file = scratch.Path() + "/o.dxf";
    { std::ofstream(file) << "mine"; }
    EXPECT_EQ(PlotmereConvert(id, folder.c_str(), u"o.dxf", 1), 3022);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "mine");
}

// A code raised by the conversion arrives as its number.
TEST(Exports, ConversionFailuresPassThrough)
{
    const LibraryScope library;
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string folder = Wide(scratch.Path());
    const std::uint32_t id = OpenFixture("one.pdf");
    for (const auto& [name, code] : std::vector<std::pair<std::string, int>>{
             {"Vexel::nothingToConvert", 3016}, {"Vexel::teighaEngineFailure", 3014}, {"Vexel::unknown", 3001},
             {"STD::28 ENOSPC", 5001}, {"Quelm::aborted", 1014}}) {
        SCOPED_TRACE(name);
        ConversionDouble::SetRaise(name);
        // The failures all use the same f.dxf, and so does the success at the end. That works only
        // if a failed conversion leaves no file behind; otherwise the next call would return 3022.
        EXPECT_EQ(PlotmereConvert(id, folder.c_str(), u"f.dxf", 1), code);
    }
    ConversionDouble::SetRaise("");
    EXPECT_EQ(PlotmereConvert(id, folder.c_str(), u"f.dxf", 1), 0);
}

// A process that exits without its last uninitialisation, documents open and
// a conversion done, exits cleanly.
TEST(ExportsDeathTest, ExitWithoutUnInitialize)
{
    // Runs the child as a fresh start of the test program that goes straight to this test, instead
    // of a fork that inherits what earlier tests left in the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Quelm::Testing::ScratchFolder scratch;
    // Two starts and no UnInitialize leave InitCount at 2, so std::exit runs StopAtExit with
    // documents still open. std::_Exit skips such handlers; its codes 3 and 4 tell a failed start
    // from a failed conversion.
    EXPECT_EXIT(
        {
            Testing::StopLibrary();
            ConversionDouble::Install();
            if (PlotmereInitialize(nullptr) != 0 || PlotmereInitialize(nullptr) != 0)
                std::_Exit(3);
            const std::uint32_t a = OpenFixture("fifty.pdf");
            OpenFixture("text.txt");
            const std::u16string folder = Wide(scratch.Path());
            if (PlotmereConvert(a, folder.c_str(), u"x.dxf", 1) != 0)
                std::_Exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Zorvane::Tarsk
