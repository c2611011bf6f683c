/*
 * Checks page lookup, page lifetime, selection, document information and conversion against a stub
 * document. Errors are caught by Raised and compared as frames holding the code, the function and
 * the data. Most documents here live on the stack, where a page handle does not own its document;
 * the lifetime test uses a shared pointer because ownership is what it checks. The conversion test
 * installs a recorder in place of the writer and reads back through one global what it was given.
 */
#include "vexel/core/document/Document.h"

#include <gtest/gtest.h>

#include "vexel/core/document/Seams.h"
#include "vexel/core/document/testing/StubPage.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

// The page numbers without their regions, ascending as the map orders its keys.
std::vector<int> Numbers(const SelectionMap& map)
{
    std::vector<int> out;
    for (const auto& entry : map)
        out.push_back(entry.first);
    return out;
}

TEST(EngineDocument, GetPageRange)
{
    const Options options;
    const Testing::StubDocument document(options, 5);
    EXPECT_EQ(document.GetPage(5)->GetNumber(), 5u);
    // 0 and 6 lie just outside the range 1 to 5, one on either side.
    EXPECT_TRUE(HasFrames(Raised([&] { document.GetPage(0); }),
                          {Frame{"Vexel::outOfRange", "Zorvane::Vexel::Document::GetPage", u"0", u"5"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { document.GetPage(6); }),
                          {Frame{"Vexel::outOfRange", "Zorvane::Vexel::Document::GetPage", u"6", u"5"}}));
}

// A page reads its document's options; a handle kept past the caller's
// last handle of the document keeps the document alive, and only until the
// page handle goes too.
TEST(EngineDocument, PageHandleKeepsItsDocument)
{
    Options options;
    auto document = std::make_shared<Testing::StubDocument>(options, 3);
    const std::weak_ptr<Document> watch = document;
    std::shared_ptr<Page> page = document->GetPage(2);
    // Without a selection the three pages are listed whole, and each entry holds a handle that
    // owns the document.
    std::vector<PageToConvert> converted = document->GetPagesToConvert(document->GetSelection());
    ASSERT_EQ(converted.size(), 3u);
    document.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(page->GetDocument()->GetPageCount(), 3u);
    EXPECT_EQ(page->GetDocument()->GetOptions().GetScale(), options.GetScale());
    page.reset();
    EXPECT_FALSE(watch.expired()) << "the pages to convert hold it too";
    converted.clear();
    EXPECT_TRUE(watch.expired());
}

TEST(EngineDocument, Selection)
{
    const Options options;
    Testing::StubDocument document(options, 3);
    EXPECT_FALSE(document.HasSelection());
    SelectionMap all = document.GetSelection();
    EXPECT_EQ(Numbers(all), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(all[2], (std::vector<Region>{Region{0, 0, 200, 200}}));

    // Selecting 3 and then 1 converts 1 and 3, in that order.
    document.GetPage(3)->GetRegions() = {Region{0, 0, 300, 200}};
    // GetRegions gives the page's own list, so the assignment is seen by later calls on the
    // document.
    document.GetPage(1)->GetRegions() = {Region{0, 0, 100, 200}, Region{1, 2, 3, 4}};
    EXPECT_TRUE(document.HasSelection());
    const SelectionMap some = document.GetSelection();
    EXPECT_EQ(Numbers(some), (std::vector<int>{1, 3}));
    const std::vector<PageToConvert> list = document.GetPagesToConvert(some);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].page->GetNumber(), 1u);
    EXPECT_EQ(list[0].regions.size(), 2u);
    EXPECT_EQ(list[1].page->GetNumber(), 3u);

    // An empty map converts nothing; falling back to whole pages is done by GetSelection, not
    // here.
    EXPECT_TRUE(document.GetPagesToConvert({}).empty());
    // Page 4 raises even with an empty region list, since the lookup depends on the key alone.
    EXPECT_TRUE(HasFrames(Raised([&] { document.GetPagesToConvert({{4, {}}}); }),
                          {Frame{"Vexel::outOfRange", "Zorvane::Vexel::Document::GetPage", u"4", u"3"}}));

    document.RemoveSelection();
    EXPECT_FALSE(document.HasSelection());
    EXPECT_EQ(Numbers(document.GetSelection()), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(Testing::StubDocument(options).HasSelection());
}

TEST(EngineDocument, DocInfoOfTheBase)
{
    const Options options;
    Testing::StubDocument document(options, 1);
    const DocInfo info = document.GetDocInfo();
    EXPECT_TRUE(info.Title.empty() && info.Producer.empty());
    for (const DocDate& date : {info.CreationDate, info.ModDate}) {
        EXPECT_FALSE(date.present);
        // The base's getters overwrite the 1900-01-01 defaults with zeros, which is why a fresh
        // DocDate is checked separately below.
        EXPECT_EQ(date.year, 0);
        EXPECT_EQ(date.month, 0);
        EXPECT_EQ(date.day, 0);
    }
    const DocDate fresh;
    EXPECT_EQ(fresh.year, 1900);
    EXPECT_EQ(fresh.month, 1);
}

TEST(EngineDocument, OutputPaths)
{
    // Only the last character of the folder counts: the inner backslash does not stop a "/" from
    // being added.
    EXPECT_EQ(JoinOutputPath(u"C:\\out", u"a"), u"C:\\out/a");
    EXPECT_EQ(JoinOutputPath(u"C:\\out\\", u"a"), u"C:\\out\\a");
    EXPECT_EQ(JoinOutputPath(u"/out/", u"a"), u"/out/a");
    EXPECT_EQ(JoinOutputPath(u"", u"a"), u"a");
}

// What the last conversion received. Page numbers are stored instead of handles, so the record
// keeps no page or document alive.
struct Recorded {
    int kind = 0;
    Quelm::WString path;
    std::vector<std::uint32_t> pages;
    Quelm::WString title;
};
Recorded gRecorded;

void RecordConversion(const DocInfo& info, const std::vector<PageToConvert>& pages, const Options&, int kind,
                      const Quelm::WString& path, std::string&, std::vector<Quelm::WString>& results)
{
    gRecorded.kind = kind;
    gRecorded.path = path;
    gRecorded.title = info.Title;
    // The global outlives a conversion, so the numbers from the previous one must go first.
    gRecorded.pages.clear();
    for (const PageToConvert& page : pages)
        gRecorded.pages.push_back(page.page->GetNumber());
    // Adds ".dxf" whatever the kind, so the test compares the returned path for the DXF call
    // alone.
    results.push_back(path + u".dxf");
}

TEST(EngineDocument, ConversionThroughTheInstalledWriter)
{
    const Options options;
    Testing::StubDocument document(options, 3);
    // Starts without a writer whatever ran before, so that the first call reaches notImplemented.
    InstallConversion(nullptr);
    EXPECT_TRUE(HasFrames(Raised([&] { document.ConvertToDXF(u"/out", u"a"); }),
                          {Frame{"Vexel::notImplemented", "Zorvane::Vexel::Document::ConvertToDXF"}}));
    InstallConversion(&RecordConversion);
    EXPECT_EQ(document.ConvertToDXF(u"/out", u"a"), (std::vector<Quelm::WString>{u"/out/a.dxf"}));
    EXPECT_EQ(gRecorded.kind, 6);
    EXPECT_EQ(gRecorded.pages, (std::vector<std::uint32_t>{1, 2, 3}));
    document.GetPage(2)->GetRegions() = {Region{0, 0, 1, 1}};
    document.ConvertToDWG(u"", u"b");
    EXPECT_EQ(gRecorded.kind, 7);
    EXPECT_EQ(gRecorded.path, u"b");
    EXPECT_EQ(gRecorded.pages, (std::vector<std::uint32_t>{2}));
    // The selection is read, not consumed.
    EXPECT_TRUE(document.HasSelection());
    // Leaves no recorder installed for later tests.
    InstallConversion(nullptr);
}

} // namespace
} // namespace Zorvane::Vexel
