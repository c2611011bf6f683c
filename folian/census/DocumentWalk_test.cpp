// The document-level walk on hostile files made here: loops and deep
// chains in the outline, the structure tree and a name tree. Each walk
// ends, counts what it reached and what failed, and raises nothing.

#include <string>

#include <gtest/gtest.h>

#include "folian/adp/corpus/DocumentWalk.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/testing/DocumentFixtures.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::DocumentWalk;

// A catalog with `entries` over a file of the given objects (from 3 on).
std::unique_ptr<Document> Hostile(const std::string& entries,
                                  const std::vector<std::pair<std::int64_t, std::string>>& objects)
{
    COS::Testing::PdfText t("%PDF-1.7\n");
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R " + entries + " >>");
    t.Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    std::int64_t size = 3;
    for (const auto& [number, body] : objects) {
        t.Obj(number, body);
        size = std::max(size, number + 1);
    }
    t.XRef().Trailer("/Size " + std::to_string(size) + " /Root 1 0 R").StartXRef();
    return Testing::OpenTyped(t.Text());
}

DocumentWalk Walk(Document& document)
{
    DocumentWalk walk;
    Testing::WalkDocumentLevel(document, walk);
    return walk;
}

TEST(DocumentWalk, OutlineLoopsEnd)
{
    // "Next" back to the first item, "First" to itself, "Parent" loops, a
    // huge "Count".
    auto doc = Hostile("/Outlines 3 0 R", {{3, "<< /First 4 0 R /Count 2147483647 >>"},
                                           {4, "<< /Title (a) /Next 5 0 R /Parent 5 0 R /First 4 0 R >>"},
                                           {5, "<< /Title (b) /Next 4 0 R /Parent 4 0 R /Count 2147483647 >>"}});
    const DocumentWalk walk = Walk(*doc);
    EXPECT_EQ(walk.OutlineItems, 2);
    EXPECT_EQ(walk.OutlineErrors, 0);
    // An item that is no outline dictionary is an error, counted.
    auto bad = Hostile("/Outlines 3 0 R", {{3, "<< /First 4 0 R >>"}, {4, "<< /Title (a) /Next 5 0 R >>"},
                                          {5, "<< /Title (b) /C 7 >>"}});
    const DocumentWalk failed = Walk(*bad);
    EXPECT_EQ(failed.OutlineItems, 1);
    EXPECT_EQ(failed.OutlineErrors, 1);
}

TEST(DocumentWalk, DeepDirectOutlineFailsTheCatalog)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<< /First ";
    deep += "<< >>";
    for (int i = 0; i < 100000; ++i)
        deep += " >>";
    try {
        auto doc = Hostile("/Outlines " + deep, {});
        const DocumentWalk walk = Walk(*doc);
        EXPECT_EQ(walk.CatalogErrors, 1);
        ASSERT_EQ(walk.Failures.size(), 1u);
        EXPECT_NE(walk.Failures[0].find("Folian::ERR_PDF_SYNTAX"), std::string::npos) << walk.Failures[0];
    } catch (const Quelm::Errors& errors) {
        // The file layer may refuse the nesting first: the same code.
        EXPECT_EQ(errors.back().Code, "Folian::ERR_PDF_SYNTAX");
    }
}

TEST(DocumentWalk, DeepAndSelfNamingStructureEnds)
{
    constexpr int kDepth = 100000;
    std::vector<std::pair<std::int64_t, std::string>> objects;
    objects.emplace_back(3, "<< /Type /StructTreeRoot /K 4 0 R >>");
    for (int i = 0; i < kDepth; ++i)
        objects.emplace_back(4 + i, "<< /S /Div /K " + std::to_string(5 + i) + " 0 R >>");
    // The last one names itself as its kid, beside an MCID.
    objects.emplace_back(4 + kDepth, "<< /S /P /K [" + std::to_string(4 + kDepth) + " 0 R 0] >>");
    auto doc = Hostile("/StructTreeRoot 3 0 R", objects);
    const DocumentWalk walk = Walk(*doc);
    EXPECT_EQ(walk.StructElements, kDepth + 1);
    EXPECT_EQ(walk.StructErrors, 0);
}

TEST(DocumentWalk, NameTreeCycleAndInvertedLimitsEnd)
{
    auto doc = Hostile("/Names << /JavaScript 3 0 R >>",
                       {{3, "<< /Kids [4 0 R 3 0 R] >>"},
                        {4, "<< /Kids [3 0 R 5 0 R] /Limits [(z) (a)] >>"},
                        {5, "<< /Names [(z) 6 0 R (a) 6 0 R] /Limits [(z) (a)] >>"},
                        {6, "<< /S /JavaScript /JS (x) >>"}});
    const DocumentWalk walk = Walk(*doc);
    EXPECT_EQ(walk.NameTreeEntries, 2);
    EXPECT_EQ(walk.NameTreeErrors, 0);
    // A node that is no name-tree node is an error, counted.
    auto bad = Hostile("/Names << /JavaScript 3 0 R >>", {{3, "<< /Kids [4 0 R] >>"}, {4, "<< /Names [(a)] >>"}});
    const DocumentWalk failed = Walk(*bad);
    EXPECT_EQ(failed.NameTreeErrors, 1);
}

} // namespace
} // namespace Zorvane::Folian::ADP
