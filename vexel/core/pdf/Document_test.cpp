/*
 * Exercises the PDF document class and its pages against fixture files, PDFs written on the spot
 * and randomly damaged copies. Most tests open a document, take pages by their 1-based number and
 * compare geometry, the content flag byte or rendered pixels with expected values. Failures are
 * checked through the error list that Raised collects, by code and sometimes by raising function.
 * Tests that reach into the document's core take its recursive lock first. The fixture class keeps
 * one engine scope alive for its whole suite, and the rendering comparison also needs the pdftoppm
 * program.
 */
#include "vexel/core/pdf/Document.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "folian/dal/document/Core.h"
#include "folian/rendering/testing/Netpbm.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/pdf/BasicContentAnalyzer.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Scratch.h"
#include "vexel/core/testing/PageFixture.h"
#include "vexel/options/Options.h"
#include "vexel/util/testing/Oracle.h"

namespace Zorvane::Vexel::PDF {
namespace {

using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

// The engine scope is made once before the first test and deleted after the last, so tests share
// the engine but open their own documents.
class PdfDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() { engine_ = new Testing::EngineScope; }
    static void TearDownTestSuite()
    {
        delete engine_;
        engine_ = nullptr;
    }

    // Opens a fixture file with an empty password. The document is made as a shared_ptr, which the
    // lifetime test below needs: it watches the document through a weak_ptr while only a page is
    // left to hold it.
    static std::shared_ptr<Document> Open(const std::string& name, const Options& options = Options())
    {
        return std::make_shared<Document>(options, Testing::WidePath(Testing::FixturePath(name)), "");
    }

    static Testing::EngineScope* engine_;
};
Testing::EngineScope* PdfDocument::engine_ = nullptr;

// Box corners are kept as the page reports them, not as width and height, so a test can tell a
// shifted box from one of the same size at the origin.
struct Geometry {
    double x1, y1, x2, y2;
    std::uint16_t rotation;
    double userUnit;
};

// Takes the geometry of the pages in order. Page numbers start at 1 and the vector at 0, so page 3
// lands in element 2; a document without pages gives an empty vector.
std::vector<Geometry> Pages(const Document& document)
{
    std::vector<Geometry> out;
    for (std::uint32_t n = 1; n <= document.GetPageCount(); ++n) {
        const auto page = document.GetPDFPage(n);
        const auto& box = page->GetPageBox();
        out.push_back({box.x1, box.y1, box.x2, box.y2, page->GetOriginalRotation(), page->GetUserUnit()});
    }
    return out;
}

TEST_F(PdfDocument, InheritedBoxesAndRotation)
{
    const auto document = Open("inherited.pdf");
    const std::vector<Geometry> pages = Pages(*document);
    // An assertion, not an expectation: the loop below indexes four elements and must not run on a
    // shorter vector.
    ASSERT_EQ(pages.size(), 4u);
    struct Case {
        double w, h;
        std::uint16_t rotation;
    };
    // Width, height and rotation for pages 1 to 4. Only the differences of the corners are
    // compared, so this test says nothing about where a box starts.
    const Case cases[] = {{100, 200, 270}, {100, 200, 90}, {612, 792, 0}, {612, 792, 90}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(pages[i].x2 - pages[i].x1, cases[i].w);
        EXPECT_EQ(pages[i].y2 - pages[i].y1, cases[i].h);
        EXPECT_EQ(pages[i].rotation, cases[i].rotation);
    }
    // Page 3's own Rotate 45 replaces the inherited 90 and is ignored.
}

TEST_F(PdfDocument, BoxesAndUserUnits)
{
    Options options;
    // The scale must leave the page boxes alone: the corners expected below are in unscaled units
    // although 2.5 is set. Only the sizes checked at the end of the test carry it.
    options.SetScale(2.5);
    const auto document = Open("boxes.pdf", options);
    const std::vector<Geometry> pages = Pages(*document);
    ASSERT_EQ(pages.size(), 9u);
    // One row a page: four corners, rotation, user unit. Page 5 keeps its negative corner (-10,
    // -20) and page 8 its offset of 36; neither is moved to the origin.
    const Geometry expected[] = {
        {0, 0, 612, 792, 0, 2},         {0, 0, 612, 792, 0, 1},    {0, 0, 612, 792, 0, 1},
        {0, 0, 612, 792, 0, 1},         {-10, -20, 700, 900, 0, 1}, {0, 0, 612, 792, 0, 1},
        {0, 0, 300, 400, 0, 1},         {36, 36, 576, 756, 0, 1},   {0, 0, 612, 792, 0, 1},
    };
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(pages[i].x1, expected[i].x1);
        EXPECT_EQ(pages[i].y1, expected[i].y1);
        EXPECT_EQ(pages[i].x2, expected[i].x2);
        EXPECT_EQ(pages[i].y2, expected[i].y2);
        EXPECT_EQ(pages[i].rotation, expected[i].rotation);
        EXPECT_EQ(pages[i].userUnit, expected[i].userUnit);
    }
    // Sizes are Scale x UserUnit x the box.
    EXPECT_EQ(document->GetPage(1)->GetUnrotatedSize(), Quelm::Size<UnrotatedSpace>(3060, 3960));
    // Page 8 has user unit 1 and a box from 36 to 576 by 36 to 756, so 540 x 2.5 = 1350 and 720 x
    // 2.5 = 1800. The offset of 36 drops out.
    EXPECT_EQ(document->GetPage(8)->GetUnrotatedSize(), Quelm::Size<UnrotatedSpace>(1350, 1800));
}

TEST_F(PdfDocument, DefaultMatrixAndSizes)
{
    const auto document = Open("inherited.pdf");
    const auto page = document->GetPDFPage(4); // 612 x 792, Rotate 90
    // The quarter turn swaps the sides, 612 x 792 becoming 792 x 612.
    EXPECT_EQ(page->GetSize(false), Quelm::Size<Space>(792, 612));
    EXPECT_EQ(page->GetOriginalSize(), Quelm::Size<OriginalSpace>(792, 612));
    // User space has y going up and Space has rows going down. With the page turned by 90 the
    // lower left corner (0, 0) becomes the top left, and the far corner (612, 792) lands at (792,
    // 612): x and y change places.
    const auto m = page->GetDefaultMatrix(false);
    EXPECT_EQ(m.Transform(Quelm::Point<Folian::UserSpace>{0, 0}), (Quelm::Point<Space>{0, 0}));
    EXPECT_EQ(m.Transform(Quelm::Point<Folian::UserSpace>{612, 792}), (Quelm::Point<Space>{792, 612}));
    // Each turn maps the page box onto (0, 0, w, h) of Space.
    for (const std::uint16_t turn : {0, 90, 180, 270}) {
        SCOPED_TRACE(turn);
        // The document is opened anew for each turn because Rotate adds to the turn already there;
        // on one page 90, 180 and 270 would pile up. The temporary handle goes at the end of this
        // statement and the page keeps its document alive. Page 8 is used because its box starts
        // at 36, so a matrix that forgot to move the origin would show.
        const auto upright = Open("boxes.pdf")->GetPDFPage(8); // 36 36 576 756
        upright->Rotate(static_cast<std::uint16_t>(turn));
        const auto box = upright->GetDefaultMatrix(false).Transform(upright->GetPageBox());
        const auto size = upright->GetSize(false);
        EXPECT_EQ(box, (Quelm::Box<Space>{0, 0, size.width, size.height}));
    }
}

TEST_F(PdfDocument, TreesThatDoNotOpen)
{
    struct Case {
        const char* file;
        const char* code;
    };
    // A catalog without a page tree is the engine's refusal, not the
    // access layer's.
    const Case cases[] = {
        {"cyclic_kids.pdf", "Folian::ERR_PDF_STRUCTURE"},
        {"no_page_tree.pdf", "Vexel::wrongParam"},
        {"number_page_tree.pdf", "Vexel::wrongParam"},
        {"missing_page_tree.pdf", "Vexel::wrongParam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Quelm::Errors errors = Raised([&] { Open(c.file); });
        // Stops here when nothing was raised, since back() on an empty error list is not allowed.
        ASSERT_TRUE(errors.HasErrors());
        EXPECT_EQ(errors.back().Code, c.code);
        if (std::string(c.code) == "Vexel::wrongParam") {
            EXPECT_EQ(std::string(errors.back().Function), "Zorvane::Vexel::PDF::Document::Document");
        }
    }
    // An empty path ends in the same code and the same function as a file without a usable page
    // tree, so the code alone does not tell a caller which of the two it was.
    EXPECT_TRUE(HasFrames(Raised([] { Document(Options(), u"", ""); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::PDF::Document::Document"}}));
    // A document can open and have no pages, so a successful open does not mean that page 1
    // exists.
    EXPECT_EQ(Open("no_pages.pdf")->GetPageCount(), 0u);
    EXPECT_EQ(Open("huge_count.pdf")->GetPageCount(), 1u);
}

TEST_F(PdfDocument, ResourcesAlongParent)
{
    const auto document = Open("parent_resources.pdf");
    {
        // The resources lookup is done under the document lock. The inner block lets the lock go
        // before the content analysis below, which is called without it.
        const SharedRecursiveLock lock(document->GetCore());
        EXPECT_TRUE(document->GetPDFPage(1)->GetResourcesADP());
    }
    EXPECT_EQ(document->GetPage(1)->GetContentInfo().GetValue(), 3);
    EXPECT_EQ(document->GetPage(2)->GetContentInfo().GetValue(), 9);

    const auto looping = Open("parent_loop.pdf");
    // Held to the end of the test, so GetContentInfo further down runs with the lock already taken
    // by this thread; that works because the lock is recursive. Being declared after the document
    // handle, the lock is released before the handle goes.
    const SharedRecursiveLock lock(looping->GetCore());
    EXPECT_TRUE(HasFrames(Raised([&] { looping->GetPDFPage(1)->GetResourcesADP(); }),
                          {Frame{"Vexel::pdfStructure", "Zorvane::Vexel::PDF::Page::GetResourcesADP"}}));
    // The analyser works without resources.
    EXPECT_EQ(looping->GetPage(1)->GetContentInfo().GetValue(), 9);
}

TEST_F(PdfDocument, ContentFlags)
{
    const auto document = Open("contents.pdf");
    // One byte a page, element n - 1 for page n. The byte is a set of bits: page 12 has 15 = 1 + 2
    // + 4 + 8, and 0x19 is 16 + 8 + 1. The last entry belongs to page 17, the page whose one
    // widget is checked in AcroFormResources.
    const std::uint8_t expected[] = {1, 3, 1, 1, 1, 9, 1, 5, 5, 3, 1, 15, 9, 0x19, 0x19, 3, 0x21};
    // The page count must match the table before the loop uses the page number as an index into
    // it.
    ASSERT_EQ(document->GetPageCount(), std::size(expected));
    for (std::uint32_t n = 1; n <= document->GetPageCount(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(document->GetPage(n)->GetContentInfo().GetValue(), expected[n - 1]);
    }
    Options invisible;
    // Page 4 gives 1 with default options and 3 with this one: converting invisible text adds the
    // bit 2 and changes nothing else in the byte.
    invisible.SetConvertInvisibleText(true);
    EXPECT_EQ(Open("contents.pdf", invisible)->GetPage(4)->GetContentInfo().GetValue(), 3);
}

// A page kept past the caller's last handle of its document still reads
// the document (options, lock, file) and frees it when it goes itself.
TEST_F(PdfDocument, PageKeptPastItsDocument)
{
    // Declared outside the block so that it outlives the document handle inside it. The weak_ptr
    // tells whether the document still exists without keeping it alive.
    std::shared_ptr<Page> page;
    std::weak_ptr<Vexel::Document> watch;
    {
        const auto document = Open("contents.pdf");
        watch = document;
        page = document->GetPDFPage(12);
    }
    // The page is now the only thing left that can hold the document; the calls after this line
    // depend on that.
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(page->GetContentInfo().GetValue(), 15);
    page->Rotate(90);
    const auto upright = page->GetUnrotatedSize();
    // GetUnrotatedSize leaves the turn out and GetSize includes it, so after the quarter turn the
    // two must have their sides swapped.
    EXPECT_EQ(page->GetSize(false), Quelm::Size<Space>(upright.height, upright.width));
    page.reset();
    EXPECT_TRUE(watch.expired());
}

// Engine pages are made when first asked for: in any order, on any thread,
// a page is made once and keeps what was done to it.
TEST_F(PdfDocument, PagesMadeOnFirstUseKeepTheirState)
{
    // Two separate documents, so that pages made in one order cannot serve the other order.
    const auto forwards = Open("inherited.pdf");
    const auto backwards = Open("inherited.pdf");
    std::vector<Geometry> reversed;
    // Counts down with an unsigned number; the test n >= 1 ends the loop at 0, before a further
    // step could wrap around.
    for (std::uint32_t n = backwards->GetPageCount(); n >= 1; --n) {
        const auto page = backwards->GetPDFPage(n);
        const auto& box = page->GetPageBox();
        // Inserting at the front brings the pages back into ascending order. The 1 only fills the
        // user unit, which is not compared below.
        reversed.insert(reversed.begin(), {box.x1, box.y1, box.x2, box.y2, page->GetOriginalRotation(), 1});
    }
    const std::vector<Geometry> pages = Pages(*forwards);
    ASSERT_EQ(reversed.size(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(reversed[i].x2 - reversed[i].x1, pages[i].x2 - pages[i].x1);
        EXPECT_EQ(reversed[i].y2 - reversed[i].y1, pages[i].y2 - pages[i].y1);
        EXPECT_EQ(reversed[i].rotation, pages[i].rotation);
    }

    // A selection on a page nobody asked for yet, and a turn kept.
    const auto document = Open("inherited.pdf");
    EXPECT_FALSE(document->HasSelection());
    // Page 3 has not been asked for yet, so setting regions has to work without an earlier
    // GetPage.
    document->SetRegions(3, {Region{0, 0, 10, 10}});
    EXPECT_TRUE(document->HasSelection());
    const SelectionMap selection = document->GetSelection();
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection.begin()->first, 3);
    document->GetPage(2)->Rotate(90);
    // Page 2 starts with a rotation of 90 and gets 90 more, giving 180. The page is fetched a
    // second time here, so the turn must be kept by the document's page and not by a copy handed
    // to the caller.
    EXPECT_EQ(document->GetPage(2)->GetRotation(false), (90 + 90) % 360);
    // Without a selection GetSelection lists the pages whole instead of returning an empty map:
    // one entry before this call, four after it. HasSelection is the way to ask whether a
    // selection was made.
    document->RemoveSelection();
    EXPECT_EQ(document->GetSelection().size(), 4u) << "every page whole";

    // Threads asking for one page at once get the one page.
    const auto fresh = Open("inherited.pdf");
    // Sized before the threads start, and each thread writes only its own element, so the vector
    // needs no lock. The pointers are compared as addresses and not followed.
    std::vector<const Vexel::Page*> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] { seen[t] = fresh->GetPage(4).get(); });
    // The joins must come before the elements are read.
    for (std::thread& thread : threads)
        thread.join();
    for (const Vexel::Page* page : seen)
        EXPECT_EQ(page, fresh->GetPage(4).get());
}

TEST_F(PdfDocument, ParsedAndRawContentAgree)
{
    // The same file is opened twice because parsing leaves content cached in the document. The
    // first one never has its content parsed here, so its analysis can serve as the raw result.
    const auto raw = Open("contents.pdf");
    const auto parsed = Open("contents.pdf");
    for (std::uint32_t n = 1; n <= parsed->GetPageCount(); ++n) {
        SCOPED_TRACE(n);
        const auto page = parsed->GetPDFPage(n);
        const SharedRecursiveLock lock(parsed->GetCore());
        // Parsing caches the content: the analyser then walks it typed. A
        // content the typed reader refuses has only the raw path.
        try {
            parsed->GetCore()->GetContent(page->GetPageADP());
        } catch (const Quelm::Errors& errors) {
            std::printf("page %u: typed content refused (%s)\n", n, errors.back().Code.c_str());
            // A refused page is printed and skipped, because without cached content the comparison
            // would set the raw path against itself.
            continue;
        }
        EXPECT_EQ(page->GetContentInfo().GetValue(), raw->GetPage(n)->GetContentInfo().GetValue());
    }
}

// Processor time, not elapsed time, so that other load on the machine does not eat into the limit
// of the test below.
double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

TEST_F(PdfDocument, FormsThatRecurse)
{
    EXPECT_EQ(Open("self_form.pdf")->GetPage(1)->GetContentInfo().GetValue(), 9);
    const double start = CpuSeconds();
    EXPECT_EQ(Open("doubling_forms.pdf")->GetPage(1)->GetContentInfo().GetValue(), 3);
    // The second covers opening as well as analysis. The limit is there to catch a walk that
    // repeats the same nested forms along every path leading to them.
    EXPECT_LT(CpuSeconds() - start, 1.0);
    const auto deep = Open("deep_forms.pdf");
    const Quelm::Errors errors = Raised([&] { deep->GetPage(1)->GetContentInfo(); });
    // The error list must hold something before back() is read.
    ASSERT_TRUE(errors.HasErrors());
    EXPECT_EQ(errors.back().Code, "Vexel::notEnoughResources");
    // Not stored: the next call analyses again.
    EXPECT_TRUE(Raised([&] { deep->GetPage(1)->GetContentInfo(); }).HasErrors());
}

// A form without Resources finds its names in the resources of the content
// that draws it (the page's, or an outer form's), as the drawers do; its
// byte is kept per form and per those resources.
TEST_F(PdfDocument, FormsWithoutResourcesUseTheirCallers)
{
    // 3 the page's resources: the image and both forms; 7 the outer
    // form's own: the inner form, no image.
    Testing::PagePdfWriter pdf;
    pdf.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Pages are objects 8, 10 and 12, and each content stream is the object after its page: 9, 11
    // and 13. With the free object 0 that makes the size of 14 given when the file is finished.
    pdf.Obj(2, "<< /Type /Pages /Kids [8 0 R 10 0 R 12 0 R] /Count 3 >>");
    pdf.Obj(3, "<< /XObject << /Im1 4 0 R /Fm0 5 0 R /Fm2 6 0 R >> >>");
    pdf.Stream(4, "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
               "abcd");
    pdf.Stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "/Im1 Do");
    pdf.Stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 7 0 R", "/Fm0 Do");
    pdf.Obj(7, "<< /XObject << /Fm0 5 0 R >> >>");
    // The order on the second page matters. /Fm2 draws form 5 first, under resources that have no
    // image, and then the page draws form 5 itself. If the byte were kept per form only, the
    // imageless result would be reused and the page would give 1 instead of 5.
    const char* const contents[] = {"/Fm0 Do", "/Fm2 Do /Fm0 Do", "/Fm2 Do"};
    for (int n = 0; n < 3; ++n) {
        pdf.Obj(8 + 2 * n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 3 0 R /Contents " +
                               std::to_string(9 + 2 * n) + " 0 R >>");
        pdf.Stream(9 + 2 * n, "", contents[n]);
    }
    const std::string path = Testing::ScratchFolder() + "/forms_without_resources.pdf";
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the document opens it.
    std::ofstream(path, std::ios::binary) << pdf.Finish("/Size 14 /Root 1 0 R");

    const Document document(Options(), Testing::WidePath(path), "");
    ASSERT_EQ(document.GetPageCount(), 3u);
    // The image through the page's names; inside the outer form the inner
    // one looks in the outer form's resources, which hold no image.
    const std::uint8_t expected[] = {5, 5, 1};
    for (std::uint32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(contents[n - 1]);
        EXPECT_EQ(document.GetPage(n)->GetContentInfo().GetValue(), expected[n - 1]);
    }
}

// The raw walk passes over the operators that can no longer change the
// byte (its keyword filter). On seeded pages of the operators the analysis
// looks at, malformed ones and marked content among them, it gives the byte
// of a walk that sees every operator, with invisible text converted or not.
TEST_F(PdfDocument, ContentAnalysisFilterChangesNothing)
{
    // Differs from the ordinary analyser in the filter alone, so a different byte can only come
    // from an operator that was passed over.
    struct Unfiltered : BasicContentAnalyzer {
        using BasicContentAnalyzer::BasicContentAnalyzer;
        const Folian::DAL::KeywordFilter* SkimFilter() override { return nullptr; }
    };
    // Each piece is one complete unit, so pieces can be joined in any order. Some are wrong on
    // purpose, with an operand of the wrong type (5 Tj), a name the resources lack (/None Do) or a
    // mode out of range (8 Tr). The note ends in a newline, as it would otherwise swallow the
    // pieces after it, and the inline image carries the two bytes that its 2 x 1 gray samples
    // need.
    const char* const pieces[] = {
        "q", "Q", "0.5 w", "1 0 0 RG", "1 0 0 1 5 5 cm", "0 0 m", "10 10 l", "0 0 10 10 re", "S", "s", "f",
        "F", "f*", "B", "B*", "b", "b*", "n", "W", "W*", "BT", "ET", "/F1 12 Tf", "T*", "(Hi) Tj", "(  ) Tj",
        "[(a) -20 (b)] TJ", "[( ) 5] TJ", "(x) '", "1 2 (y) \"", "0 Tr", "3 Tr", "7 Tr", "8 Tr", "/Seven Tr",
        "/Im1 Do", "/Fm1 Do", "/None Do", "1 Do", "/Im1 /Im1 Do", "5 Tj", "(Hi) TJ", "1 (Hi) '",
        "/Vexel::DoNotConvert BMC", "/Vexel::ConvertInvisibleText BMC", "/Tag BMC", "/P <</MCID 0>> BDC", "EMC",
        "BI /W 2 /H 1 /BPC 8 /CS /G ID ab EI", "%note\n", "BX", "EX", "/GS1 gs", "1 g", "/Sh1 sh",
    };
    constexpr int kPages = 400;
    // The seed is fixed and the numbers are reduced with %, not with a library distribution, whose
    // results may differ between implementations. The pages are therefore the same on every run
    // and a failure can be repeated.
    std::mt19937 random(20261217);
    // 1 catalog, 2 page tree, 3 resources, 4 font, 5 image, 6 form, then
    // each page and its content.
    Testing::PagePdfWriter pdf;
    pdf.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Page n, counted from 0, is object 7 + 2n and its content 8 + 2n. The last page is 805 with
    // content 806, so the size at the end is 7 + 2 x 400 = 807.
    std::string kids;
    for (int n = 0; n < kPages; ++n)
        kids += std::to_string(7 + 2 * n) + " 0 R ";
    pdf.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    pdf.Obj(3, "<< /Font << /F1 4 0 R >> /XObject << /Im1 5 0 R /Fm1 6 0 R >> >>");
    pdf.Obj(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Stream(5, "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
               "abcd");
    pdf.Stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 3 0 R", "BT /F1 9 Tf (form) Tj ET");
    std::vector<std::string> contents;
    for (int n = 0; n < kPages; ++n) {
        std::string content;
        // Between 1 and 16 pieces a page. The number is drawn once, in the initialiser, and the
        // space after each piece keeps neighbouring tokens apart.
        for (int k = 1 + static_cast<int>(random() % 16); k > 0; --k)
            content += std::string(pieces[random() % std::size(pieces)]) + " ";
        pdf.Obj(7 + 2 * n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 3 0 R /Contents " +
                               std::to_string(8 + 2 * n) + " 0 R >>");
        pdf.Stream(8 + 2 * n, "", content);
        // Kept so that a failing page shows its operators in the trace.
        contents.push_back(content);
    }
    const std::string path = Testing::ScratchFolder() + "/filtered_analysis.pdf";
    std::ofstream(path, std::ios::binary) << pdf.Finish("/Size " + std::to_string(7 + 2 * kPages) + " /Root 1 0 R");

    for (const bool invisible : {false, true}) {
        SCOPED_TRACE(invisible ? "invisible text converted" : "invisible text not converted");
        Options options;
        options.SetConvertInvisibleText(invisible);
        const Document document(options, Testing::WidePath(path), "");
        ASSERT_EQ(document.GetPageCount(), std::uint32_t(kPages));
        // The analysers below are called directly on the core, so the test takes the lock itself.
        const SharedRecursiveLock lock(document.GetCore());
        std::set<std::uint8_t> bytes;
        for (int n = 1; n <= kPages; ++n) {
            SCOPED_TRACE(contents[n - 1]);
            const auto page = document.GetPDFPage(n);
            // Both analysers are new for each page, so nothing remembered from an earlier page can
            // hide a difference between them.
            BasicContentAnalyzer filtered(document.GetCore(), options);
            Unfiltered plain(document.GetCore(), options);
            const std::uint8_t byte = filtered.Analyze(page->GetPageADP(), page->GetWidgets()).GetValue();
            EXPECT_EQ(byte, plain.Analyze(page->GetPageADP(), page->GetWidgets()).GetValue());
            bytes.insert(byte);
        }
        // Pages of many kinds: text, images and vector graphics each found
        // and missed, in many combinations.
        EXPECT_GE(bytes.size(), 7u);
    }
}

TEST_F(PdfDocument, Information)
{
    const auto document = Open("info.pdf");
    const DocInfo info = document->GetDocInfo();
    EXPECT_EQ(info.Title, u"Caf\u00e9 \u2014 title");
    EXPECT_EQ(info.Author, u"Ann");
    EXPECT_EQ(info.Producer, u"Maker");
    EXPECT_TRUE(info.Subject.empty());
    ASSERT_TRUE(info.CreationDate.present);
    EXPECT_EQ(info.CreationDate.year, 2001);
    EXPECT_EQ(info.CreationDate.month, 2);
    EXPECT_EQ(info.CreationDate.second, 6);
    EXPECT_EQ(info.CreationDate.offsetHours, 5);
    EXPECT_EQ(info.CreationDate.offsetMinutes, 30);
    // A date without "D:" is no date.
    EXPECT_FALSE(info.ModDate.present);
    // A date that is not present has its numbers left at zero, so the flag has to be read before
    // the fields.
    EXPECT_EQ(info.ModDate.year, 0);

    // Neither file makes GetDocInfo fail: the producer falls back to the library's own name, and
    // the title and date stay empty.
    for (const char* name : {"no_info.pdf", "number_info.pdf"}) {
        SCOPED_TRACE(name);
        const DocInfo fallback = Open(name)->GetDocInfo();
        EXPECT_EQ(fallback.Producer, u"Zorvane Inc. PDF Library 3.0.18");
        EXPECT_TRUE(fallback.Title.empty());
        EXPECT_FALSE(fallback.CreationDate.present);
    }
}

TEST_F(PdfDocument, AcroFormResources)
{
    const auto forms = Open("contents.pdf");
    const SharedRecursiveLock lock(forms->GetCore());
    EXPECT_TRUE(forms->GetAcroFormResources());
    EXPECT_EQ(forms->GetPDFPage(17)->GetWidgets().size(), 1u);
    const auto plain = Open("one_page.pdf");
    // Missing form resources are reported by an error and not by an empty result, so a caller has
    // to be ready to catch it.
    EXPECT_TRUE(HasFrames(Raised([&] { plain->GetAcroFormResources(); }),
                          {Frame{"Vexel::inconsistency", "Zorvane::Vexel::PDF::Document::GetAcroFormResources"}}));
}

// The functions tested here are static and need no document, hence a plain TEST without the
// fixture class.
TEST(PdfColors, ColorKindsAndValues)
{
    for (int model = 0; model <= 4; ++model)
        EXPECT_EQ(Document::GetColorSpaceFolian(model), model + 1);
    // The third part of the expected frame is the offending model number as text.
    EXPECT_TRUE(HasFrames(Raised([] { Document::GetColorSpaceFolian(-1); }),
                          {Frame{"Vexel::inconsistency", "Zorvane::Vexel::PDF::Document::GetColorSpaceFolian", u"-1"}}));
    struct Case {
        int model;
        std::vector<double> values;
        std::uint32_t color;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A value is scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and so 0x7F. The single
    // value of model 0 fills all three channels, and alpha is 0xFF throughout. Values out of range
    // are clamped, 1.5 to 0xFF and -1 to 0, and NaN becomes 0. Surplus values are ignored: the 9
    // after 0.2, 0.4, 0.6 leaves 0x33, 0x66, 0x99 as they are.
    const Case cases[] = {
        {0, {0.5}, 0xFF7F7F7F},         {1, {1.0}, 0xFFFFFFFF},     {2, {1, 0, 0}, 0xFFFF0000},
        {4, {0, 0.5, 1}, 0xFF007FFF},   {2, {1.5, -1, nan}, 0xFFFF0000}, {3, {0.2, 0.4, 0.6, 9}, 0xFF336699},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(Document::ColorValuesToColor(c.model, c.values), c.color);
    }
    EXPECT_TRUE(HasFrames(Raised([] { Document::ColorValuesToColor(5, {1, 1, 1}); }),
                          {Frame{"Vexel::inconsistency", "Zorvane::Vexel::PDF::Document::ColorValuesToColor", u"5"}}));
    // Two values are too few for a model with three channels; surplus values pass but missing ones
    // do not.
    EXPECT_EQ(Raised([] { Document::ColorValuesToColor(2, {1, 1}); }).back().Code, "Vexel::wrongParam");
}

TEST_F(PdfDocument, RenderChecks)
{
    const auto document = Open("boxes.pdf");
    const auto page = document->GetPage(8);
    // The width of 1 is a marker: as long as it stays, Render has not replaced the bitmap.
    Bitmap bitmap(1, 3, 1, 2, false);
    double scale = 2;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero width, zero height, NaN and infinity. NaN needs its own case because every ordering
    // comparison with it is false, so a plain test for x1 >= x2 would let it through.
    for (const Quelm::Box<Space>& bad : {Quelm::Box<Space>{0, 0, 0, 50}, Quelm::Box<Space>{0, 10, 100, 10},
                                         Quelm::Box<Space>{nan, 0, 100, 50},
                                         Quelm::Box<Space>{0, 0, std::numeric_limits<double>::infinity(), 50}}) {
        EXPECT_TRUE(HasFrames(Raised([&] { page->Render(bitmap, bad, scale, 2, false, nullptr); }),
                              {Frame{"Vexel::wrongParam", "Zorvane::Vexel::PDF::Page::Render"}}));
    }
    // 100 points at this scale would be 1e11 pixels across.
    double huge = 1e9;
    EXPECT_EQ(Raised([&] { page->Render(bitmap, {0, 0, 100, 50}, huge, 2, false, nullptr); }).back().Code,
              "Vexel::notEnoughResources");
    EXPECT_EQ(Raised([&] { page->Render(bitmap, {0, 0, 100, 50}, scale, 7, false, nullptr); }).back().Code,
              "Vexel::inconsistency");
    // The refusals above all came before the bitmap was touched.
    EXPECT_EQ(bitmap.GetWidth(), 1u);
    // A page with no Resources on its chain fails as the resources lookup
    // does, after the bitmap was made.
    EXPECT_EQ(Raised([&] { page->Render(bitmap, {0, 0, 100, 50}, scale, 2, false, nullptr); }).back().Code,
              "Vexel::pdfStructure");
    // 100 points x scale 2. The bitmap has been replaced although the call failed, so a changed
    // bitmap is no sign of success.
    EXPECT_EQ(bitmap.GetWidth(), 200u);
    // The pixel sizes follow the colour model: 3 bytes a pixel for RGB, 1 for gray.
    const auto painted = Open("painted.pdf")->GetPage(1);
    // Back to the marker width, so that the 200 below must come from the next call.
    bitmap = Bitmap(1, 3, 1, 2, false);
    painted->Render(bitmap, {0, 0, 100, 50}, scale, 2, false, nullptr);
    EXPECT_EQ(bitmap.GetWidth(), 200u);
    EXPECT_EQ(bitmap.GetHeight(), 100u);
    // 200 pixels x 3 bytes, with no padding at the end of a row.
    EXPECT_EQ(bitmap.GetStride(), 600u);
    painted->Render(bitmap, {0, 0, 100, 50}, scale, 1, false, nullptr);
    EXPECT_EQ(bitmap.GetStride(), 200u);
    EXPECT_EQ(bitmap.GetColorModel(), 1);
    double tiny = 0.001;
    // 100 x 0.001 is a tenth of a pixel, which gives an empty bitmap and no error. This is the
    // page without resources, so the call also has to return before the lookup that failed above.
    page->Render(bitmap, {0, 0, 100, 50}, tiny, 1, false, nullptr);
    EXPECT_TRUE(bitmap.IsEmpty());
}

// A page done with drops its parsed content; a later reader (here the
// renderer) parses it again and paints the same. A content someone still
// holds stays.
TEST_F(PdfDocument, ReleasedContentIsReadAgain)
{
    const auto document = Open("painted.pdf");
    const auto page = document->GetPDFPage(1);
    const auto core = document->GetCore();
    // Takes the lock only for the question itself. Were it held for the whole test, the thread
    // below could never get it.
    const auto cached = [&] {
        const SharedRecursiveLock lock(core);
        return core->ContentExists(page->GetPageADP());
    };
    double scale = 2;
    Bitmap before(1, 3, 1, 2, false);
    page->Render(before, {0, 0, 100, 50}, scale, 2, false, nullptr);
    ASSERT_TRUE(cached());
    {
        const SharedRecursiveLock lock(core);
        // This reference is what keeps the content in place during the release. It is declared
        // after the lock and so is dropped while the lock is still held.
        const Folian::DAL::ContentPtr held = core->GetContent(page->GetPageADP());
        page->ReleaseContent();
        EXPECT_TRUE(core->ContentExists(page->GetPageADP()));
    }
    // Another thread holds the document lock: no wait, and nothing goes.
    {
        // The first promise reports that the thread has the lock, the second tells it to let go.
        std::promise<void> locked, done;
        std::thread holder([&] {
            const SharedRecursiveLock lock(core);
            locked.set_value();
            done.get_future().wait();
        });
        // Without this wait ReleaseContent could run before the thread has the lock, and would
        // then really drop the content.
        locked.get_future().wait();
        // Has to return at once. If it waited for the lock, the line after it would never be
        // reached, the thread would never let go and the test would hang.
        page->ReleaseContent();
        done.set_value();
        holder.join();
    }
    EXPECT_TRUE(cached());
    page->ReleaseContent();
    EXPECT_FALSE(cached());
    // Twice is nothing more.
    page->ReleaseContent();

    Bitmap after(1, 3, 1, 2, false);
    page->Render(after, {0, 0, 100, 50}, scale, 2, false, nullptr);
    EXPECT_TRUE(cached());
    // Equal stride and height come first, so that a difference in the pixels means different
    // painting and not a different layout.
    ASSERT_EQ(after.GetStride(), before.GetStride());
    ASSERT_EQ(after.GetHeight(), before.GetHeight());
    EXPECT_TRUE(after.GetPixels() == before.GetPixels());
    // Not all white: the page painted something to compare.
    EXPECT_TRUE(std::any_of(after.GetPixels().begin(), after.GetPixels().end(), [](auto v) { return v != 255; }));
}

// Whole pages against pdftoppm: upright, turned by Rotate and cropped, in
// RGB and gray. Our colours go through the colour-managed output models,
// poppler's do not, so what is compared is where each colour lies: each
// pixel is labelled by the nearest of its image's four commonest colours,
// each of ours is paired with the peer colour it falls on most, and the
// pairs must cover all but the anti-aliased edges.
namespace {

// Gives each pixel, row by row, the rank from 0 to 3 of the nearest of the four commonest colours.
// The stride is passed separately from the width because rows may be padded.
std::vector<int> Labels(const std::uint8_t* samples, std::size_t stride, int width, int height, int depth)
{
    std::map<std::uint32_t, long> counts;
    // Packs the samples of a pixel into one number, first sample highest: red, 255 0 0, becomes
    // 0xFF0000, and a gray pixel is its single byte.
    const auto at = [&](int x, int y) {
        std::uint32_t v = 0;
        for (int k = 0; k < depth; ++k)
            v = v * 256 + samples[std::size_t(y) * stride + std::size_t(x) * depth + k];
        return v;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ++counts[at(x, y)];
    std::vector<std::pair<long, std::uint32_t>> ranked;
    for (const auto& [colour, count] : counts)
        ranked.emplace_back(count, colour);
    // Sorting through reverse iterators puts the largest count first; equal counts are ordered by
    // the larger colour value, so the ranking does not depend on chance.
    std::sort(ranked.rbegin(), ranked.rend());
    // An image with fewer than four colours keeps what it has; resizing straight to 4 would add
    // false entries of colour 0.
    ranked.resize(std::min<std::size_t>(ranked.size(), 4));
    std::vector<int> labels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = at(x, y);
            int best = 0;
            // -1 stands for no colour tried yet. As only a smaller distance replaces the best, a
            // tie goes to the commoner colour.
            long bestDistance = -1;
            for (std::size_t i = 0; i < ranked.size(); ++i) {
                long distance = 0;
                for (int k = 0; k < depth; ++k) {
                    // Both bytes are made signed before the subtraction, which would wrap around
                    // in unsigned arithmetic. A pixel of 250 5 0 is 25 + 25 = 50 away from pure
                    // red.
                    const long d = long((v >> (8 * k)) & 255) - long((ranked[i].second >> (8 * k)) & 255);
                    distance += d * d;
                }
                if (bestDistance < 0 || distance < bestDistance) {
                    bestDistance = distance;
                    best = int(i);
                }
            }
            labels.push_back(best);
        }
    return labels;
}

} // namespace

TEST_F(PdfDocument, RendersAsPdftoppm)
{
    const auto document = Open("painted.pdf");
    // The images from pdftoppm are written next to the fixture file, so that folder must be
    // writable.
    const std::filesystem::path scratch = std::filesystem::path(Testing::FixturePath("painted.pdf")).parent_path();
    for (int number = 1; number <= 3; ++number) {
        for (const bool rgb : {true, false}) {
            const std::string base = (scratch / ("painted-" + std::to_string(number) + (rgb ? "rgb" : "gray"))).string();
            // 144 dots an inch are 2 pixels a point, matching the scale of 2 given to Render
            // below. With -singlefile no page number is added to the output name, so the file can
            // be found as the base name plus its extension.
            const std::string command = "pdftoppm -cropbox -r 144 -singlefile -f " + std::to_string(number) +
                                        " -l " + std::to_string(number) + (rgb ? "" : " -gray") + " '" +
                                        Testing::FixturePath("painted.pdf") + "' '" + base + "'";
            ASSERT_EQ(Testing::RunCommand(command), 0) << command;
            Folian::DAL::Rendering::Testing::Raster peer;
            ASSERT_TRUE(Folian::DAL::Rendering::Testing::ReadNetpbm(base + (rgb ? ".ppm" : ".pgm"), peer));

            const auto page = document->GetPage(number);
            const Quelm::Size<Space> size = page->GetSize(false);
            Bitmap bitmap;
            double scale = 2;
            page->Render(bitmap, {0, 0, size.width, size.height}, scale, rgb ? 2 : 1, false, nullptr);
            // Both images are labelled with the peer's width and height, so ours has to match
            // first or the reads would run past its pixels.
            ASSERT_EQ(int(bitmap.GetWidth()), peer.width) << number;
            ASSERT_EQ(int(bitmap.GetHeight()), peer.height) << number;
            const int depth = rgb ? 3 : 1;
            const std::vector<int> ours =
                Labels(bitmap.GetPixels().data(), bitmap.GetStride(), peer.width, peer.height, depth);
            const std::vector<int> theirs =
                Labels(peer.samples.data(), std::size_t(peer.width) * depth, peer.width, peer.height, depth);
            // Counts pixels by our label and the peer's at the same place. The labels are ranks
            // within each image and need not agree; a row of 90, 2, 0, 0 only says that our colour
            // lies mostly on one peer colour, and adds 90 to the matches.
            long pairs[4][4] = {};
            for (std::size_t i = 0; i < ours.size(); ++i)
                ++pairs[ours[i]][theirs[i]];
            long matched = 0;
            for (const auto& row : pairs)
                matched += *std::max_element(row, row + 4);
            // Anti-aliased edges are about one per cent of the pixels here; a shift
            // of 3 pt across the page drops the share below 0.97.
            EXPECT_GT(double(matched) / double(ours.size()), 0.98) << "page " << number << (rgb ? " rgb" : " gray");
        }
    }
    // A region: the red square alone, 40 by 30 points at 1 pixel a point,
    // in Space (rows down from the page top, y 100 - 40 = 60 to 90).
    Bitmap bitmap;
    double scale = 1;
    document->GetPage(1)->Render(bitmap, {20, 60, 60, 90}, scale, 2, false, nullptr);
    ASSERT_EQ(bitmap.GetWidth(), 40u);
    ASSERT_EQ(bitmap.GetHeight(), 30u);
    // Steps pixel by pixel through tightly packed rows of three bytes. The region's edges fall on
    // whole pixels, so every pixel must be pure red, with no blending at the border.
    for (std::size_t i = 0; i < bitmap.GetPixels().size(); i += 3)
        ASSERT_EQ(bitmap.GetPixels()[i] * 65536 + bitmap.GetPixels()[i + 1] * 256 + bitmap.GetPixels()[i + 2],
                  0xFF0000) << i / 3;
}

TEST_F(PdfDocument, Passwordless)
{
    // The same file opens with an empty password elsewhere in these tests, so it is the 33
    // characters that are refused here.
    EXPECT_EQ(Raised([] { Document(Options(), Testing::WidePath(Testing::FixturePath("one_page.pdf")),
                                   std::string(33, 'a')); })
                  .back()
                  .Code,
              "Folian::ERR_WRONG_PARAM");
    EXPECT_TRUE(Raised([] { Document(Options(), u"/nonexistent/file.pdf", ""); }).HasErrors());
}

} // namespace
} // namespace Zorvane::Vexel::PDF

namespace Zorvane::Vexel::PDF {
namespace {

// Seeded damage to each tree fixture: every mutant opens or fails with a
// code, and so do its pages' content flags and its information.
TEST_F(PdfDocument, MutatedTreesOpenOrFailWithACode)
{
    const char* const files[] = {"inherited.pdf", "boxes.pdf",      "parent_resources.pdf", "parent_loop.pdf",
                                 "cyclic_kids.pdf", "huge_count.pdf", "self_form.pdf",        "doubling_forms.pdf",
                                 "contents.pdf"};
    // Characters that PDF syntax is built from, so that the damage tends to hit numbers,
    // references, names and delimiters in a way the parser notices.
    const std::string interesting = "0123456789 []<>/R()-.\n";
    const std::string work = std::string(PLOTMERE_BINARY_DIR) + "/vexel/core/mutants";
    std::filesystem::create_directories(work);
    std::size_t opened = 0, refused = 0;
    for (const char* file : files) {
        std::ifstream in(Testing::FixturePath(file), std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(original.empty()) << file;
        for (unsigned seed = 0; seed < 200; ++seed) {
            // The seed alone decides the damage, and it is part of the file name in the trace, so
            // a failing mutant can be made again.
            std::mt19937 random(seed);
            std::string bytes = original;
            // One to eight bytes are overwritten in place. The length stays the same, so the
            // offsets stored in the file remain right unless their own digits are hit.
            const int changes = 1 + int(random() % 8);
            for (int i = 0; i < changes; ++i)
                bytes[random() % bytes.size()] = interesting[random() % interesting.size()];
            const std::string path = work + "/" + file + "." + std::to_string(seed);
            std::ofstream(path, std::ios::binary) << bytes;
            SCOPED_TRACE(path);
            try {
                Document document(Options(), Testing::WidePath(path), "");
                for (std::uint32_t n = 1; n <= document.GetPageCount(); ++n) {
                    // Each page has its own try, so one failing page neither stops the others nor
                    // makes the document count as refused. Anything thrown that is not
                    // Quelm::Errors escapes and fails the test.
                    try {
                        document.GetPage(n)->GetContentInfo();
                    } catch (const Quelm::Errors& errors) {
                        EXPECT_TRUE(errors.HasErrors());
                    }
                }
                try {
                    document.GetDocInfo();
                } catch (const Quelm::Errors& errors) {
                    EXPECT_TRUE(errors.HasErrors());
                }
                // Reached even if pages or the information failed: opened means that the
                // constructor succeeded.
                ++opened;
            } catch (const Quelm::Errors& errors) {
                EXPECT_TRUE(errors.HasErrors());
                ++refused;
            }
            // Runs after either outcome, when the document has already gone out of scope with the
            // try block.
            std::filesystem::remove(path);
        }
    }
    // Both outcomes occur: the damage reaches the page trees.
    EXPECT_GT(opened, 0u);
    EXPECT_GT(refused, 0u);
}

} // namespace
} // namespace Zorvane::Vexel::PDF
