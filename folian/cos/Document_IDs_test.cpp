/*
 * Checks numbering, existence, listing, undo notes and the default dictionaries, mostly on
 * documents opened from PDF text built in memory. A typical case writes objects with PdfText, adds
 * a cross-reference table or stream and a trailer, opens the text and compares ids. Where gaps in
 * the table matter, its rows are written by hand, because the generated table fills missing
 * numbers with free rows.
 */
#include "folian/cos/Document.h"

#include <gtest/gtest.h>

#include "folian/cos/Object.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Module.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::OpenDocument;
using Testing::PdfText;

// A file whose table holds the objects given (1 is the catalog) and free
// rows for the other numbers up to the highest, with an Info entry so no
// number is reserved while opening.
std::string FileWith(const std::vector<std::int64_t>& numbers)
{
    PdfText t;
    for (std::int64_t n : numbers)
        t.Obj(n, n == 1 ? "<< /Type /Catalog >>" : "(" + std::to_string(n) + ")");
    t.XRef().Trailer("/Root 1 0 R /Info 1 0 R").StartXRef();
    return t.Text();
}

TEST(DocumentIDs, NewNumbersFillGapsFirst)
{
    // Free rows count as used numbers, so only numbers without a row are
    // gaps: the table of 1, 2, 5, 6 has rows for 3 and 4.
    PdfText t;
    t.Obj(1, "<< /Type /Catalog >>").Obj(2, "(2)").Obj(5, "(5)").Obj(6, "(6)");
    // Taken before the table is appended, since StartXRef needs the offset at which the table
    // begins.
    const std::int64_t xref = t.Size();
    // The sections "0 3" and "5 2" cover 0 to 2 and 5 to 6, which leaves 3 and 4 without rows.
    t.Raw("xref\n0 3\n" + PdfText::Row(0, 65535, 'f') + PdfText::Row(t.Offset(1), 0, 'n') +
          PdfText::Row(t.Offset(2), 0, 'n') + "5 2\n" + PdfText::Row(t.Offset(5), 0, 'n') +
          PdfText::Row(t.Offset(6), 0, 'n'));
    t.Trailer("/Root 1 0 R /Info 1 0 R").StartXRef(xref);
    const auto document = OpenDocument(t.Text());
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->CRTGetFreeEntry(true), ObjID(3, 0));
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->CRTGetFreeEntry(true), ObjID(4, 0));
    ObjID id;
    document->CRTGetFreeEntry(id, false);
    // With 3 and 4 inserted, entries 0 to 6 have no gap left, so the number after the last one
    // follows.
    EXPECT_EQ(id, ObjID(7, 0));
    // A number handed out counts as existing although no object has been stored under it.
    EXPECT_TRUE(document->CheckIfObjectIDExists(ObjID(4, 0)));
    std::vector<ObjID> ids;
    document->GetIndirectObjectIDs(ids);
    EXPECT_EQ(ids, (std::vector<ObjID>{ObjID(1, 0), ObjID(2, 0), ObjID(3, 0), ObjID(4, 0), ObjID(5, 0),
                                       ObjID(6, 0), ObjID(7, 0)}));

    const auto listed = OpenDocument(FileWith({1, 2, 5}));
    // Rows 3 and 4 are free but present, so each index matches its number and 5 + 1 is handed out.
    // Passing true does not bring the free rows into play while higher numbers remain.
    EXPECT_EQ(listed->CRTGetFreeEntry(true), ObjID(6, 0));
}

TEST(DocumentIDs, NumbersBelowATableThatStartsHigh)
{
    // The number space is exhausted only when every number up to
    // 9,999,999,999 has an entry; below a table at the top of the range
    // every number is a gap.
    PdfText t;
    t.Obj(9999999998LL, "<< /Type /Catalog >>").Obj(9999999999LL, "(y)");
    const std::int64_t xref = t.Size();
    t.Raw("xref\n0 1\n" + PdfText::Row(0, 65535, 'f') + "9999999998 2\n" +
          PdfText::Row(t.Offset(9999999998LL), 0, 'n') + PdfText::Row(t.Offset(9999999999LL), 0, 'n'));
    t.Trailer("/Root 9999999998 0 R /Info 9999999998 0 R").StartXRef(xref);
    const auto document = OpenDocument(t.Text());
    // Index 1 holds 9999999998, which is greater than 1, so 1 is inserted there; the same test at
    // index 2 then yields 2.
    EXPECT_EQ(document->CRTGetFreeEntry(true), ObjID(1, 0));
    EXPECT_EQ(document->CRTGetFreeEntry(false), ObjID(2, 0));
    // The two insertions moved this entry up by two positions, and its id must still lead to the
    // same object.
    EXPECT_EQ(Testing::DumpObject(*document, ObjID(9999999999LL, 0)), "\"y\"");
}

TEST(DocumentIDs, Existence)
{
    PdfText t;
    // Object 5 is written with generation 1, so (5, 1) exists and (5, 0) does not, while 4 has
    // only a free row.
    t.Obj(1, "<< /Type /Catalog >>").Obj(5, "(5)", 1);
    t.XRef().Trailer("/Root 1 0 R").StartXRef();
    const auto document = OpenDocument(t.Text());
    struct Case {
        ObjID id;
        bool exists;
    };
    const Case cases[] = {{ObjID(5, 1), true}, {ObjID(5, 0), false}, {ObjID(0, 0), false},
                          {ObjID(1, 65535), false}, {ObjID(4, 0), false}, {ObjID(1, 0), true}};
    for (const Case& c : cases) {
        // Generations stay below 100000, so the trace value keeps both parts legible: (5, 1) shows
        // as 500001.
        SCOPED_TRACE(c.id.Number * 100000 + c.id.Generation);
        EXPECT_EQ(document->CheckIfObjectIDExists(c.id), c.exists);
        EXPECT_EQ(document->CheckIfIndirectObjectExists(Object(ObjectKind::Reference, c.id)), c.exists);
    }
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { document->CheckIfIndirectObjectExists(Object(ObjectKind::Name)); },
                            "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Document::CheckIfIndirectObjectExists", 3888, &raised));
    // The error carries the object's kind as a number, so renumbering ObjectKind can break this
    // check.
    EXPECT_EQ(raised.back().Data1, u"5");
}

TEST(DocumentIDs, ListLeavesOutStreamsOfTheStructure)
{
    PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog >>").Obj(2, "<< /Filter /Standard >>");
    // Object 4 is stored inside stream 3, yet it is listed like any other; the container, the
    // cross-reference stream 5 and the encryption dictionary 2 are excluded.
    t.ObjStm(3, {{4, "(four)"}});
    t.XRefStream(5, "/Root 1 0 R /Info 4 0 R /Encrypt 2 0 R");
    t.StartXRef();
    auto handler = std::make_shared<Testing::FakeSecurityHandler>();
    const auto document = OpenDocument(t.Text(), handler);
    // The id placed here beforehand must vanish, which shows that the list is cleared and not
    // appended to.
    std::vector<ObjID> ids{ObjID(77, 0)};
    document->GetIndirectObjectIDs(ids);
    EXPECT_EQ(ids, (std::vector<ObjID>{ObjID(1, 0), ObjID(4, 0)}));
    EXPECT_EQ(document->GetExcludedNumbers(), (std::vector<std::int64_t>{2, 3, 5}));
}

TEST(DocumentIDs, HandOutsAreNotedInTheNewestUndoStep)
{
    const auto document = OpenDocument(FileWith({1, 2}));
    EXPECT_EQ(document->CRTGetFreeEntry(true), ObjID(3, 0));
    // A hand-out does not open an undo step by itself; it only adds to one that is already there.
    EXPECT_TRUE(document->UndoSteps().empty());

    // Two empty steps and one redo step show that the note goes to the last undo step alone and
    // that redo is dropped.
    document->UndoSteps().resize(2);
    document->RedoSteps().resize(1);
    EXPECT_EQ(document->CRTGetFreeEntry(true), ObjID(4, 0));
    EXPECT_TRUE(document->RedoSteps().empty());
    ASSERT_EQ(document->UndoSteps().back().size(), 1u);
    const CRTEntry& noted = document->UndoSteps().back().front();
    EXPECT_EQ(noted.Number, 4);
    // The note holds the state before the hand-out, not in use, although the table's own entry is
    // already in use.
    EXPECT_EQ(noted.Flags, 0);
    EXPECT_TRUE(document->UndoSteps().front().empty());
    // The same number twice is noted once.
    CRTEntry again{CRTEntry::kInUse, 4, 0, 0, 0};
    // This entry differs in its flags, but only numbers are compared, so the first note stays.
    document->RecordNewEntry(again);
    EXPECT_EQ(document->UndoSteps().back().size(), 1u);
}

TEST(DocumentIDs, DefaultDictionaries)
{
    ObjectPtr catalog, info;
    Document::MakeDefaultCatalog(catalog);
    Document::MakeDefaultInfo(info);
    EXPECT_EQ(Testing::Dump(catalog), "<</Type /Catalog /Pages null>>");
    ASSERT_TRUE(info->IsDictionary());
    EXPECT_EQ(info->Entries.Count(), 1u);
    EXPECT_EQ(info->Entries.Get("Producer")->Text, GetProducerString());
    ObjectPtr second;
    Document::MakeDefaultCatalog(second);
    // Each call builds a new object, so changing one default catalog leaves the others as they
    // were.
    EXPECT_NE(second.get(), catalog.get());
}

} // namespace
} // namespace Zorvane::Folian::COS
