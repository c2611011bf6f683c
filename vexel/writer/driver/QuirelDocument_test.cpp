/*
 * Runs whole conversions of scripted pages in a scratch folder and checks the files, the errors
 * and what is left behind. PageText and Pages build a script, the fixture's Document makes a
 * document of it, and its Convert passes the selected pages to QuirelDocument and returns the
 * paths. Several cases run both with and without multithreaded conversion and compare the
 * outcomes. After a failure FilesIn must show nothing but a file the user already had there.
 */
#include "vexel/writer/driver/QuirelDocument.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quelm/testing/ErrorAssert.h"
#include "quelm/testing/ScratchFolder.h"
#include "vexel/core/document/Seams.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/module/Module.h"
#include "vexel/core/teigha/Teigha.h"
#include "vexel/core/testing/Child.h"
#include "vexel/options/Options.h"
#include "vexel/writer/testing/Drawings.h"
#include "vexel/writer/testing/ScriptedPage.h"

namespace Zorvane::Vexel {
namespace {

namespace fs = std::filesystem;
using Quelm::Testing::CatchErrors;
using Quelm::Testing::IsFrame;
using Testing::ReadFileBytes;
using Testing::ScriptedDocument;

constexpr const char* kDriver = "Zorvane::Vexel::QuirelDocument::QuirelDocument";

// Cuts each character down to a char, which keeps the text as long as it is ASCII, as the paths
// and data here are expected to be.
std::string Narrow(const Quelm::WString& w) { return std::string(w.begin(), w.end()); }

// A page with one line of text and, when asked, a segment and a filled
// square; "fail CODE" makes drawing it fail.
std::string PageText(int number, bool shapes, const std::string& fail = "")
{
    std::string s = "page " + std::to_string(number) + " 612 792\n";
    s += "font 1 12 FF0000 0 Liberation Sans\n";
    // "Page N" at x 72 on the baseline 100, 6 points a character.
    const std::string word = "Page " + std::to_string(number);
    // Three comma-separated lists with one item a character: for "Page 1" the units are
    // 50,61,67,65,20,31, the fonts six times 1 and the x positions 72,78,84,90,96,102. The text
    // then ends at 72 + 6 * 6 = 108.
    std::string units, fonts, xs;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned char>(word[i]));
        units += (i ? "," : "") + std::string(hex);
        fonts += (i ? ",1" : "1");
        xs += (i ? "," : "") + std::to_string(72 + 6 * i);
    }
    s += "text 10 72 88 " + std::to_string(72 + 6 * word.size()) + " 103 100 0 " + units + " " + fonts + " " + xs +
         "\n";
    if (shapes) {
        s += "shape 1440 2880 1440 1440 1 0 255 1\n";
        s += "shape 1440 2880 5760 7200 0 1 5 2\n";
        // The last record repeats the first corner, 1440 and 5760, which closes the square.
        for (const char* v : {"1440 0 5760 0 0 2", "2880 0 5760 0 0 2", "2880 0 7200 0 0 2", "1440 0 7200 0 0 2",
                              "1440 0 5760 0 0 3"})
            s += std::string("shape ") + v + " 16711680 2\n";
    }
    if (!fail.empty())
        s += "fail " + fail + "\n";
    return s;
}

// Pages count from 1, so the default failAt of 0 matches none and no page fails.
std::string Pages(int count, bool shapes, int failAt = 0, const std::string& fail = "Vexel::wrongFormat")
{
    std::string s;
    for (int i = 1; i <= count; ++i)
        s += PageText(i, shapes, i == failAt ? fail : "");
    return s;
}

class Conversion : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch_.Valid()); }

    std::shared_ptr<ScriptedDocument> Document(const std::string& script, const Options& options = Options())
    {
        return std::make_shared<ScriptedDocument>(options, Testing::ReadPageScripts(script));
    }

    // Converts every page of the document into folder/name.
    std::vector<Quelm::WString> Convert(Vexel::Document& document, const std::string& folder,
                                        const std::string& name, const Options& options, int kind = 6)
    {
        fs::create_directories(scratch_.Path(folder));
        const auto pages = document.GetPagesToConvert(document.GetSelection());
        // Starts with a stale entry: if the constructor did not clear the vector, the counts and
        // first paths checked by the tests would be off by one.
        std::vector<Quelm::WString> results{u"left over"};
        QuirelDocument(document.GetDocInfo(), pages, options, kind, scratch_.Wide(folder + "/" + name), results);
        return results;
    }

    // A folder that does not exist counts as empty. Directory iteration has no set order, so the
    // names are sorted before they are compared.
    std::vector<std::string> FilesIn(const std::string& folder) const
    {
        std::vector<std::string> names;
        if (fs::exists(scratch_.Path(folder)))
            for (const auto& e : fs::directory_iterator(scratch_.Path(folder)))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    Quelm::Testing::ScratchFolder scratch_;
};

Options WithThreads(bool threaded, bool colored = false)
{
    Options o;
    o.SetMultithreadedConversion(threaded);
    o.SetAutoCADColored(colored);
    return o;
}

TEST_F(Conversion, ArgumentsCheckedFirst)
{
    std::vector<Quelm::WString> results{u"x"};
    const Options options;
    // The path and the kind are good here, so the empty page list alone causes the error.
    EXPECT_TRUE(IsFrame(CatchErrors([&] { QuirelDocument({}, {}, options, 6, u"a.dxf", results); }),
                        "Vexel::operationNotAvailable", kDriver, 6299));
    EXPECT_TRUE(results.empty());
    auto document = Document(Pages(1, false));
    const auto pages = document->GetPagesToConvert(document->GetSelection());
    // Kind 7 is allowed, so this fails on the empty path; the error's data still carries the kind.
    const Quelm::Errors noPath = CatchErrors([&] { QuirelDocument({}, pages, options, 7, u"", results); });
    EXPECT_TRUE(IsFrame(noPath, "Vexel::wrongParam", kDriver, 6303));
    EXPECT_EQ(noPath.back().Data1, u"7");
    // No walk over the page means that the arguments were refused before any drawing began.
    EXPECT_EQ(document->GetScriptedPage(1).collectWalks.load(), 0);
}

// The background drawer's cases, in both modes: the same files, the same
// errors at the same page.
TEST_F(Conversion, PagesDrawnAheadOrNotGiveTheSame)
{
    // A 0 in failAt or userFileAt means that no page is meant, since pages count from 1.
    const struct {
        const char* name;
        int pages;
        int failAt;          // a page whose drawing fails
        int userFileAt;      // a page whose name a user's file holds
        const char* code;    // the last frame's code; null: success
    } cases[] = {
        {"one page", 1, 0, 0, nullptr},
        {"ten pages", 10, 0, 0, nullptr},
        {"failure drawing page 4 of 10", 10, 4, 0, "Vexel::wrongFormat"},
        {"stop after page 2 of 10", 10, 0, 3, "Vexel::fileCreate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Indexed by threaded: element 0 holds the run on the caller's thread, element 1 the
        // threaded run.
        std::vector<std::string> bytes[2];
        for (const bool threaded : {false, true}) {
            SCOPED_TRACE(threaded ? "threaded" : "on the caller's thread");
            // The case's index in the table keeps the folders apart: s-0 and t-0 for the first
            // case, s-3 and t-3 for the last.
            const std::string folder = std::string(threaded ? "t-" : "s-") + std::to_string(&c - cases);
            auto document = Document(Pages(c.pages, true, c.failAt));
            if (c.userFileAt) {
                // The file is there before the conversion starts and has the name page 3 of 10
                // will want, plan-03.dxf, with the number padded to two digits.
                fs::create_directories(scratch_.Path(folder));
                std::ofstream(scratch_.Path(folder + "/plan-" + (c.userFileAt < 10 ? "0" : "") +
                                            std::to_string(c.userFileAt) + ".dxf"))
                    << "mine";
            }
            std::vector<Quelm::WString> results;
            // Stays empty when the conversion succeeds, which is how the two outcomes are told
            // apart below.
            Quelm::Errors e;
            try {
                results = Convert(*document, folder, "plan.dxf", WithThreads(threaded));
            } catch (const Quelm::Errors& raised) {
                e = raised;
            }
            if (!c.code) {
                ASSERT_TRUE(e.empty()) << e.back().Code << " " << e.back().Function;
                ASSERT_EQ(results.size(), static_cast<std::size_t>(c.pages));
                for (const auto& r : results)
                    bytes[threaded].push_back(ReadFileBytes(Narrow(r)));
                // A single page keeps the plain name; with ten pages the first becomes
                // plan-01.dxf.
                EXPECT_EQ(Narrow(results[0]), scratch_.Path(folder + (c.pages == 1 ? "/plan.dxf" : "/plan-01.dxf")));
            } else {
                ASSERT_FALSE(e.empty());
                EXPECT_EQ(e.back().Code, c.code);
                // Nothing of the conversion is left; the user's file is.
                EXPECT_EQ(FilesIn(folder),
                          c.userFileAt ? std::vector<std::string>{"plan-03.dxf"} : std::vector<std::string>{});
                if (c.userFileAt) {
                    EXPECT_EQ(ReadFileBytes(scratch_.Path(folder + "/plan-03.dxf")), "mine");
                }
                // A failed run has no files to compare, so the function, line and data of its last
                // frame stand in for them.
                bytes[threaded].push_back(e.back().Function + std::to_string(e.back().Line) + Narrow(e.back().Data1));
            }
            // Pages after the failing one are never drawn; the worker stays
            // within three pages of the last one taken.
            const int lastTaken = c.failAt ? c.failAt : c.userFileAt ? c.userFileAt : c.pages;
            for (int p = 1; p <= c.pages; ++p) {
                const auto& page = document->GetScriptedPage(p);
                const int walks = page.collectWalks.load();
                // With the user's file at page 3, pages 1 to 3 must be drawn once. On the caller's
                // thread pages 4 to 10 must not be. A worker may or may not have reached pages 4
                // to 6, so these go unchecked, and pages 7 to 10 must be untouched. After a failed
                // drawing no later page may be drawn in either mode.
                if (p <= lastTaken) {
                    EXPECT_EQ(walks, 1) << p;
                } else if (!threaded || c.failAt || p > lastTaken + 3) {
                    EXPECT_EQ(walks, 0) << p;
                }
                // A page that was never drawn must not count as drawn off the thread, hence the
                // test on walks.
                EXPECT_EQ(page.drawnOffThread.load(), threaded && walks > 0) << p;
            }
        }
        EXPECT_EQ(bytes[0], bytes[1]);
    }
}

TEST_F(Conversion, FailuresOfEveryKindArriveAtTheirPage)
{
    // An engine error keeps its frames in both modes. Any other failure
    // gets one frame of whoever caught it, the worker or the driver, with
    // the same code either way.
    const struct {
        const char* fail;
        const char* code;
        const char* function;
        int line;
    } cases[] = {
        {"Vexel::pdfSyntax", "Vexel::pdfSyntax", "Zorvane::Vexel::Testing::ScriptedDraw::DrawThePage", 1},
        {"std", "std::runtime_error", kDriver, 9682},
        {"other", "Vexel::unknown", kDriver, 9707},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fail);
        std::string frames[2];
        for (const bool threaded : {false, true}) {
            auto document = Document(Pages(5, false, 3, c.fail));
            const Quelm::Errors e = CatchErrors([&] { Convert(*document, "out", "a.dxf", WithThreads(threaded)); });
            ASSERT_FALSE(e.empty());
            if (*c.code) {
                EXPECT_EQ(e.back().Code, c.code);
            }
            // The scripted engine error carries the page number 3 itself, so it is there in both
            // modes. For other failures the driver adds it from the current page, which is checked
            // without threads; with threads it is the worker's function that is checked.
            if (c.line == 1) {
                EXPECT_EQ(e.back().Data1, u"3");
            } else if (!threaded) {
                EXPECT_TRUE(IsFrame(e, c.code, c.function, c.line));
                EXPECT_EQ(e.back().Data1, u"3");
            } else {
                EXPECT_EQ(e.back().Function, std::string("Zorvane::Vexel::AsyncPageDrawer::operator ()"));
            }
            // All runs share the folder "out", so each must leave it empty for the next check to
            // mean anything.
            EXPECT_TRUE(FilesIn("out").empty());
            for (const auto& f : e)
                frames[threaded] += f.Code + "|" + f.Function + "|" + std::to_string(f.Line) + "|" + Narrow(f.Data1) + ";";
        }
        if (c.line == 1) {
            EXPECT_EQ(frames[0], frames[1]);
        } else {
            // The frames differ by who caught the failure, so just the code of the first frame is
            // compared, the part before the first bar.
            EXPECT_EQ(frames[0].substr(0, frames[0].find('|')), frames[1].substr(0, frames[1].find('|')));
        }
    }
}

TEST_F(Conversion, NamesHandlesAndEmptyPages)
{
    // Three pages into out/plan.dxf; the middle one empty.
    std::string script = PageText(1, true) + "page 2 612 792\n" + PageText(3, false);
    auto document = Document(script);
    const auto results = Convert(*document, "out", "plan.dxf", WithThreads(true));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(Narrow(results[0]), scratch_.Path("out/plan-1.dxf"));
    EXPECT_EQ(Narrow(results[1]), scratch_.Path("out/plan-3.dxf"));
    EXPECT_EQ(FilesIn("out"), (std::vector<std::string>{"plan-1.dxf", "plan-3.dxf"}));

    std::vector<Testing::ReaderFindings> found;
    // Holds what the readers printed, to be shown with any check that fails.
    std::string printed;
    ASSERT_EQ(Testing::CheckWithReaders(scratch_.Path("out"), {Narrow(results[0]), Narrow(results[1])}, found,
                                        &printed),
              0)
        << printed;
    ASSERT_EQ(found.size(), 2u) << printed;
    Testing::ExpectReadable(found[0], 1, printed);
    // Page 1: the polyline, the hatch, then the text, handles from 201.
    ASSERT_EQ(found[0].entities.size(), 3u) << printed;
    EXPECT_EQ(found[0].entities[0], "LWPOLYLINE 201 P");
    EXPECT_EQ(found[0].entities[1], "HATCH 202 H");
    EXPECT_EQ(found[0].entities[2], "MTEXT 203 T");
    ASSERT_EQ(found[1].entities.size(), 1u) << printed;
    // Handles go on across files: page 1 ended with 203 and page 2 used none, so this text gets
    // 204.
    EXPECT_EQ(found[1].entities[0], "MTEXT 204 T");
    EXPECT_EQ(found[1].Number("audit_errors"), 0);
    EXPECT_EQ(found[1].Number("raw_errors"), 0);
    EXPECT_EQ(found[1].Number("handles_ok"), 1);
    EXPECT_EQ(found[1].Number("librecad_rc"), 0);
}

TEST_F(Conversion, NothingToConvert)
{
    // Neither page has text or shapes, so both bodies stay empty and no path reaches results.
    auto document = Document("page 1 612 792\npage 2 612 792\n");
    EXPECT_TRUE(IsFrame(CatchErrors([&] { Convert(*document, "out", "a.dxf", WithThreads(true)); }),
                        "Vexel::nothingToConvert", kDriver, 9099));
    EXPECT_TRUE(FilesIn("out").empty());
    // Coloured, every page has its background and so a file.
    const auto colored = Convert(*document, "colored", "a.dxf", WithThreads(true, true));
    EXPECT_EQ(colored.size(), 2u);
}

TEST_F(Conversion, AUsersFileOrLinkStopsItAndStays)
{
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "symbolic link" : "file");
        const std::string folder = link ? "link" : "file";
        // The inner block closes the stream, so the target is complete on disk before it is linked
        // to.
        fs::create_directories(scratch_.Path(folder));
        { std::ofstream(scratch_.Path("target.dxf")) << "kept"; }
        if (link)
            fs::create_symlink(scratch_.Path("target.dxf"), scratch_.Path(folder + "/plan-2.dxf"));
        else
            std::ofstream(scratch_.Path(folder + "/plan-2.dxf")) << "kept";
        auto document = Document(Pages(3, false));
        const Quelm::Errors e = CatchErrors([&] { Convert(*document, folder, "plan.dxf", WithThreads(true)); });
        EXPECT_TRUE(IsFrame(e, "Vexel::fileCreate", "Zorvane::Vexel::File::File", 40));
        // Page 1 was written before page 2 met the user's file, so plan-1.dxf must have been
        // rolled back.
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"plan-2.dxf"});
        EXPECT_EQ(ReadFileBytes(scratch_.Path(folder + "/plan-2.dxf")), "kept");
        // In the link case this shows that nothing was written through the link into its target.
        EXPECT_EQ(ReadFileBytes(scratch_.Path("target.dxf")), "kept");
    }
}

TEST_F(Conversion, AFullDiskOnPageTwoLeavesNothing)
{
    // Page 2 holds 3000 segments, far beyond the child's file size limit
    // that page 1 stays within.
    std::string script = PageText(1, false) + PageText(2, false);
    // Each segment is 10 wide and starts 20 after the one before, so neighbours leave a gap and do
    // not touch: 0 to 10, 20 to 30, up to 59980 to 59990. The lines follow page 2's text in the
    // script and so belong to page 2.
    for (int i = 0; i < 3000; ++i)
        script += "shape " + std::to_string(20 * i) + " " + std::to_string(20 * i + 10) + " 100 " +
                  std::to_string(100 + i % 7) + " 1 0 0 " + std::to_string(i) + "\n";
    auto document = Document(script);
    fs::create_directories(scratch_.Path("full"));
    // The limit binds the whole process, so it is set in a child. Going past it raises SIGXFSZ,
    // which would end the process; with the signal ignored the write fails with EFBIG instead,
    // error 27 on Linux.
    const std::string outcome = Testing::OutcomeInChild(
        [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit fsize{65536, 65536};
            return ::setrlimit(RLIMIT_FSIZE, &fsize) == 0;
        },
        [&] { Convert(*document, "full", "plan.dxf", WithThreads(true)); });
    EXPECT_EQ(outcome, "STD::27:EFBIG Zorvane::Vexel::File::Write 188");
    // The child rolled back on the same disk the parent reads, so page 1's finished file must be
    // gone as well.
    EXPECT_TRUE(FilesIn("full").empty());
}

// The outside module's stand-in: copies the DXF, or fails on its third call.
class ThirdFails : public Teigha::Module {
public:
    void DoImpl(const Quelm::WString& dxf, const Quelm::WString& dwg, bool) override
    {
        // The count runs on over conversions until it is reset. The output is a plain copy of the
        // DXF, so its text can be searched for in the DWG.
        if (++calls == 3)
            throw Teigha::Failure(5, u"third");
        std::ofstream(Narrow(dwg), std::ios::binary) << ReadFileBytes(Narrow(dxf));
    }
    void UnInitImpl() override {}
    int calls = 0;
};

TEST_F(Conversion, DrawingsThroughTheOutsideModuleAndItsFailure)
{
    fs::create_directories(scratch_.Path("temp"));
    // Names the temp folder whose contents are counted at the end of the test.
    ASSERT_FALSE(Initialize({scratch_.Wide()}, scratch_.Wide("temp")).HasErrors());
    ThirdFails module;
    Teigha::Module* previous = Teigha::InstallModule(&module);
    auto document = Document(Pages(2, true));
    const auto written = Convert(*document, "dwg", "plan.dwg", WithThreads(true), 7);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(FilesIn("dwg"), (std::vector<std::string>{"plan-1.dwg", "plan-2.dwg"}));
    EXPECT_NE(ReadFileBytes(scratch_.Path("dwg/plan-2.dwg")).find("Page 2"), std::string::npos);
    // The first conversion made two calls. From 0 again, the third call falls on page 3 of the
    // second document.
    module.calls = 0;
    auto again = Document(Pages(4, true));
    const Quelm::Errors e = CatchErrors([&] { Convert(*again, "dwg2", "plan.dwg", WithThreads(true), 7); });
    // Put back before the checks below can return early, because module is a local and dies with
    // this function.
    Teigha::InstallModule(previous);
    ASSERT_EQ(e.size(), 2u);
    // The frames run from the innermost out: first the module's failure with its number 5 and its
    // text, then the driver's with page 3 as data.
    EXPECT_EQ(e[0].Code, "Vexel::teighaEngineFailure");
    EXPECT_STREQ(e[0].Function, "Zorvane::Vexel::Teigha::Do");
    EXPECT_EQ(e[0].Line, 30);
    EXPECT_EQ(e[0].Data1, u"5");
    EXPECT_EQ(e[0].Data2, u"third");
    EXPECT_TRUE(IsFrame(e, "Vexel::unknown", kDriver, 9034));
    EXPECT_EQ(e.back().Data1, u"3");
    // Pages 1 and 2 were already converted when page 3 failed, and their drawings must be gone
    // too.
    EXPECT_TRUE(FilesIn("dwg2").empty());
    // Only files count, since an empty folder left in temp does no harm to this check.
    std::size_t scratchFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(scratch_.Path("temp")))
        scratchFiles += !entry.is_directory();
    EXPECT_EQ(scratchFiles, 0u);
    EXPECT_FALSE(UnInitialize().HasErrors());
}

TEST_F(Conversion, TheEngineDocumentConvertsThroughTheSeam)
{
    auto document = Document(Pages(2, true));
    // Giving page 2 a region selects that page alone. The region is 10 by 10 at the corner and the
    // text starts at x 72, so the text lies outside it.
    document->SetRegions(2, {Region{0, 0, 10, 10}});
    InstallQuirelConversion();
    fs::create_directories(scratch_.Path("seam"));
    const std::vector<Quelm::WString> written = document->ConvertToDXF(scratch_.Wide("seam"), u"plan.dxf");
    // Takes the conversion out of the seam again before the checks, any of which may end the test.
    InstallConversion(nullptr);
    // Only page 2 is selected; its region does not thin what is written.
    ASSERT_EQ(written.size(), 1u);
    // One page is converted, so the name has no number although it is page 2 of the document.
    EXPECT_EQ(Narrow(written[0]), scratch_.Path("seam/plan.dxf"));
    const std::string bytes = ReadFileBytes(scratch_.Path("seam/plan.dxf"));
    EXPECT_NE(bytes.find("Page 2"), std::string::npos);
    EXPECT_NE(bytes.find("LWPOLYLINE"), std::string::npos);
}

} // namespace
} // namespace Zorvane::Vexel
