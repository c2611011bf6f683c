/*
 * Builds PDF files in memory, opens them through Document and checks either which pages the core
 * lists or which error ends the opening. File numbers the object bodies by their place in the
 * list, so the references inside the bodies must match that place. Open passes the bytes on,
 * PageNumbers reads the page list back as object numbers, and OpenFails turns a raised error into
 * a value to examine. The object numbers let a test tell order, repeats and the blamed node apart.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/cos/testing/CpuTime.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/dal/document/Document.h"

namespace Zorvane::Folian::DAL {
namespace {

using COS::Testing::MakeStream;
using COS::Testing::PdfText;

// Objects 1.. as given, then the table and a trailer naming 1 as the root.
std::string File(const std::vector<std::string>& bodies)
{
    PdfText pdf;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        pdf.Obj(static_cast<std::int64_t>(i + 1), bodies[i]);
    // /Size is one more than the highest object number, since entry 0 of the table counts too:
    // four bodies give /Size 5.
    pdf.XRef().Trailer("/Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R").StartXRef();
    return pdf.Text();
}

std::unique_ptr<Document> Open(const std::string& bytes)
{
    // The trailer from File has no encryption entry, so no security handler is passed. The default
    // settings keep no undo snapshots.
    return std::make_unique<Document>(MakeStream(bytes), nullptr, DocumentSettings{});
}

// Goes by object number, so a page listed twice shows up twice.
std::vector<std::int64_t> PageNumbers(const Document& document)
{
    std::vector<std::int64_t> numbers;
    for (const auto& page : document.GetCore()->GetPages())
        numbers.push_back(page.GetObjID().Number);
    return numbers;
}

// The kids stand in descending order on purpose: a result of 4, 3 can only come from the Kids
// array, not from the order of objects in the file.
const char* const kTwoPages = "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2 >>";
// /Parent stays 2 even where a test hangs the page under another node. CollectPages goes down
// through Kids and does not read Parent.
const char* const kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>";

// An open that succeeds gives back an empty Errors, so callers must check HasErrors() before they
// read back(). Exceptions of other types pass through and fail the test.
Quelm::Errors OpenFails(const std::string& bytes)
{
    try {
        Open(bytes);
    } catch (const Quelm::Errors& errors) {
        return errors;
    }
    return {};
}

TEST(DalDocument, PagesInTreeOrderWithTheDefaultPageSize)
{
    const auto document = Open(File({"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 3 >>", kPage,
                                     "<< /Type /Page /Parent 5 0 R >>",
                                     "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 6 0 R] /Count 2 >>",
                                     "<< /Type /Page /Parent 5 0 R >>"}));
    // Node 5 is entered as soon as it is met, so its pages 4 and 6 come before page 3. A walk
    // level by level would give 3, 4, 6.
    EXPECT_EQ(PageNumbers(*document), (std::vector<std::int64_t>{4, 6, 3}));
    EXPECT_TRUE(document->GetCore()->GetWarnings().empty());
    EXPECT_EQ(document->DefaultPageWidth, 612.0);
    EXPECT_EQ(document->DefaultPageHeight, 792.0);
}

// Damage the typed catalog refuses does not cost the pages when /Pages is a
// usable tree.
TEST(DalDocument, DamagedCatalogKeepsItsPages)
{
    // The first three have a missing, misspelled or wrong /Type; the others have an unusual value
    // in an entry that the page tree does not need.
    const char* const catalogs[] = {
        "<< /Pages 2 0 R >>",
        "<< /Type /Catalgo /Pages 2 0 R >>",
        "<< /Type /Pages /Pages 2 0 R >>",
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields 7 >> >>",
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields << /A 1 >> >> >>",
        "<< /Type /Catalog /Pages 2 0 R /OpenAction 12 >>",
        "<< /Type /Catalog /Pages 2 0 R /OpenAction << /S /GoTo /D 5 >> >>",
    };
    for (const char* catalog : catalogs) {
        SCOPED_TRACE(catalog);
        std::unique_ptr<Document> document;
        try {
            document = Open(File({catalog, kTwoPages, kPage, kPage}));
        } catch (const Quelm::Errors& errors) {
            // FAIL leaves the test function at once, so the catalogs after this one are not tried.
            FAIL() << errors.back().Code << " " << errors.back().Function << " " << errors.back().Line;
        }
        EXPECT_EQ(PageNumbers(*document), (std::vector<std::int64_t>{4, 3}));
        // Whatever the typed catalog refused is told as a warning.
        bool strictRefuses = false;
        // Asks the typed catalog itself instead of fixing a verdict per row, so the test still
        // holds if the typed reader becomes stricter or more lenient about one of them.
        try {
            (void)document->GetCore()->GetCatalog()->Pages;
        } catch (const Quelm::Errors&) {
            strictRefuses = true;
        }
        // The core looks for the page tree root once, in its constructor, so one refusal gives
        // exactly one warning.
        EXPECT_EQ(document->GetCore()->GetWarnings().size(), strictRefuses ? 1u : 0u);
    }
}

TEST(DalDocument, CatalogWithoutPageTreeFails)
{
    const char* const catalogs[] = {
        "<< /Type /Catalog >>",
        "<< /Type /Catalog /Pages 3 0 R >>", // a page, not a node
        "<< /Pages 7 >>",
    };
    // The page tree's empty handle, whether or not the typed catalog took
    // the file: the engine tells a file without pages by it.
    for (const char* catalog : catalogs) {
        SCOPED_TRACE(catalog);
        const Quelm::Errors errors = OpenFails(File({catalog, kTwoPages, kPage, kPage}));
        ASSERT_TRUE(errors.HasErrors());
        // PageTreeRoot returns an empty handle here instead of raising; the error comes from the
        // constructor reading Count through it. Raising ERR_PDF_STRUCTURE instead would make a
        // file without pages look like a damaged one.
        EXPECT_EQ(errors.back().Code, "Folian::ERR_MM_GENERAL_FAILURE");
        // The code alone is general, so the function text must also name the page tree node type.
        EXPECT_NE(std::string(errors.back().Function).find("Dictionary_PageTreeNode"), std::string::npos)
            << errors.back().Function;
    }
}

TEST(DalDocument, BadKidNamesTheNodeWalked)
{
    // Page 3 is accepted first. Object 4 is a plain number, so its kid entry is neither node nor
    // page.
    const Quelm::Errors errors =
        OpenFails(File({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", kPage,
                        "42"}));
    ASSERT_TRUE(errors.HasErrors());
    EXPECT_EQ(errors.back().Code, "Folian::ERR_PDF_STRUCTURE");
    EXPECT_STREQ(errors.back().Function, "Zorvane::Folian::DAL::CollectPages");
    // 279 is a literal that BadNode passes to Raise, not a position in the source. It stays the
    // same when code moves, and changing it breaks these tests.
    EXPECT_EQ(errors.back().Line, 279);
    // The error names the node whose Kids were being read, object 2 generation 0, and not the
    // unusable kid 4.
    EXPECT_EQ(errors.back().Data1, u"2");
    EXPECT_EQ(errors.back().Data2, u"0");
}

TEST(DalDocument, CyclicPageTreeFails)
{
    // 2 -> 5 -> 2 behind a page.
    const Quelm::Errors errors =
        OpenFails(File({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>", kPage,
                        kPage, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 2 0 R] /Count 1 >>"}));
    ASSERT_TRUE(errors.HasErrors());
    EXPECT_EQ(errors.back().Code, "Folian::ERR_PDF_STRUCTURE");
    EXPECT_EQ(errors.back().Line, 279);
    // The node reached again.
    EXPECT_EQ(errors.back().Data1, u"2");
}

// A node reached a second time by any path is refused and named, the
// damaged-catalog fallback included; a page listed twice is two pages.
TEST(DalDocument, NodesAreWalkedOncePagesMayRepeat)
{
    // By the second 5 0 R, the first visit to node 5 is finished and off the current path. A check
    // against the path alone would miss it; the set of all nodes entered does not.
    const char* const sharedNode = "<< /Type /Pages /Kids [5 0 R 3 0 R 5 0 R] /Count 3 >>";
    // Gives page 4 through node 5, then page 3 twice. The /Count of 4 does not matter to the
    // result: the walk follows Kids, and the core uses Count only for the reserve and the progress
    // range.
    const char* const sharedPage = "<< /Type /Pages /Kids [5 0 R 3 0 R 3 0 R] /Count 4 >>";
    const char* const child = "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 >>";
    const char* const catalogs[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Catalgo /Pages 2 0 R >>"};
    for (const char* catalog : catalogs) {
        SCOPED_TRACE(catalog);
        const Quelm::Errors errors = OpenFails(File({catalog, sharedNode, kPage, kPage, child}));
        ASSERT_TRUE(errors.HasErrors());
        EXPECT_EQ(errors.back().Code, "Folian::ERR_PDF_STRUCTURE");
        EXPECT_STREQ(errors.back().Function, "Zorvane::Folian::DAL::CollectPages");
        EXPECT_EQ(errors.back().Line, 279);
        EXPECT_EQ(errors.back().Data1, u"5");
        EXPECT_EQ(errors.back().Data2, u"0");

        const auto document = Open(File({catalog, sharedPage, kPage, kPage, child}));
        EXPECT_EQ(PageNumbers(*document), (std::vector<std::int64_t>{4, 3, 3}));
    }
    // The same node twice in one Kids array.
    const Quelm::Errors twice = OpenFails(File({"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /Kids [5 0 R 5 0 R] /Count 2 >>", kPage, kPage,
                                                child}));
    ASSERT_TRUE(twice.HasErrors());
    EXPECT_EQ(twice.back().Data1, u"5");
}

// Levels of /Kids [n 0 R n 0 R] down to one page (objects 2 to 29, the
// page 30): walked once per path, 2^28 pages.
std::string SharedLevels(int levels)
{
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int n = 2; n < levels + 2; ++n) {
        // Both kids name the object that comes next, so each level doubles the number of paths to
        // the page: three levels would give 8.
        const std::string next = std::to_string(n + 1) + " 0 R";
        bodies.push_back("<< /Type /Pages /Kids [" + next + " " + next + "] /Count 1 >>");
    }
    bodies.push_back("<< /Type /Page >>");
    return File(bodies);
}

TEST(DalDocument, SharedLevelsEndAtOnce)
{
    // Node 29 lists page 30 twice, which is allowed, and leaves the path. The second kid of node
    // 28 is then 29 again, so the walk ends after two pages.
    const std::string bytes = SharedLevels(28);
    // Shows that a few kilobytes are enough to ask for a walk of that size.
    ASSERT_LT(bytes.size(), 4096u);
    // A walk per path takes half a minute and a gigabyte here; the bound
    // only keeps a regression from running that long.
    const Folian::Testing::ChildEnd end = Folian::Testing::RunInChild(
        [&] {
            // The verdict travels as the exit code: 1 for no error, 2 for another error code, 3
            // for the wrong node, 0 for the expected result.
            const Quelm::Errors errors = OpenFails(bytes);
            if (!errors.HasErrors())
                return 1;
            if (errors.back().Code != "Folian::ERR_PDF_STRUCTURE")
                return 2;
            // Depth first: the deepest node is the first met again.
            return errors.back().Data1 == u"29" ? 0 : 3;
        },
        Folian::Testing::CpuLimit(5));
    EXPECT_TRUE(end.Exited && end.Code == 0 && !end.OverTime()) << end.Describe();
}

// A Count that resolves through a reference loop names no count: the kids
// are counted and the pages listed, at the top and below it (as poppler and
// qpdf list them); other damaged counts still fail.
TEST(DalDocument, CountThroughAReferenceLoopIsIgnored)
{
    const char* const loopPage = "<< /Type /Page /Parent 2 0 R >>";
    // In the first three rows /Count runs into a loop of references, 5 to 6 and back or 5 to
    // itself, and yields no value. In the last two it yields a name, directly or through a
    // reference, and that is refused.
    const struct {
        const char* name;
        std::vector<std::string> bodies;
        bool opens;
    } cases[] = {
        {"top, two references", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 0 R >>",
                                 loopPage, loopPage, "6 0 R", "5 0 R"}, true},
        {"top, itself", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 0 R >>",
                         loopPage, loopPage, "5 0 R"}, true},
        {"below the top", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [7 0 R] /Count 2 >>", loopPage,
                           loopPage, "6 0 R", "5 0 R", "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] /Count 5 0 R >>"},
         true},
        {"a name", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count /Two >>", loopPage,
                    loopPage}, false},
        {"a reference to a name", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 0 R >>",
                                   loopPage, loopPage, "/Two"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.opens) {
            // Any error will do here; which one is raised is not pinned down.
            EXPECT_TRUE(OpenFails(File(c.bodies)).HasErrors());
            continue;
        }
        std::unique_ptr<Document> document;
        try {
            document = Open(File(c.bodies));
        } catch (const Quelm::Errors& errors) {
            FAIL() << errors.back().Code << " " << errors.back().Function << " " << errors.back().Line;
        }
        EXPECT_EQ(PageNumbers(*document), (std::vector<std::int64_t>{3, 4}));
    }
}

TEST(DalDocument, DeepChainEndsAtTheDepthLimit)
{
    // Each node is a new object, so the walked set never stops this chain and only the depth limit
    // can. With a limit of 3, nodes 2, 3 and 4 would be entered and the error would name 4, before
    // 5 is entered.
    constexpr int kDepth = 100000;
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int n = 2; n < kDepth + 2; ++n)
        bodies.push_back("<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R] /Count 1 >>");
    bodies.push_back("<< /Type /Page >>");
    const Quelm::Errors errors = OpenFails(File(bodies));
    ASSERT_TRUE(errors.HasErrors());
    // The node named depends on Limits::pageTreeDepth, so Data1 is left unchecked.
    EXPECT_EQ(errors.back().Code, "Folian::ERR_PDF_STRUCTURE");
    EXPECT_STREQ(errors.back().Function, "Zorvane::Folian::DAL::CollectPages");
}

TEST(DalDocument, HugeCountReservesNoMoreThanTheFileHolds)
{
    const auto document = Open(File({"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2147483647 >>", kPage, kPage}));
    EXPECT_EQ(PageNumbers(*document), (std::vector<std::int64_t>{4, 3}));
    // The core reserves the smaller of Count and the document's record count, and this file has
    // four objects. The bound of 16 leaves slack instead of fixing the exact capacity.
    EXPECT_LE(document->GetCore()->GetPages().capacity(), 16u);
}

TEST(DalDocument, CoreOutlivesItsDocument)
{
    std::shared_ptr<Core> core;
    {
        const auto document = Open(File({"<< /Type /Catalog /Pages 2 0 R >>", kTwoPages, kPage, kPage}));
        // Copies the shared pointer, so the core survives when the Document goes at the end of
        // this block.
        core = document->GetCore();
    }
    ASSERT_EQ(core->GetPages().size(), 2u);
    ADP::SwapablePtr<ADP::Dictionary_Page> page = core->GetPages()[0];
    // The page handle reads from the typed document, which is a member of the core and so lives as
    // long as it does.
    EXPECT_TRUE(page->MediaBox.IsSet());
}

} // namespace
} // namespace Zorvane::Folian::DAL
