/*
 * Builds small PDF files in memory, opens them and checks which cross-reference entries the loader
 * ends up with. Each test writes object bodies first, since the offsets they land on feed the
 * hand-written table rows or stream rows that follow, and ends with a startxref or with text that
 * stands in for one. Two outcomes are told apart through GetStartXRef: the offset from the file
 * when the chain of sections loaded, and -1 when the loader gave up on it and ran the repair scan.
 * Object dumps then show which body an id reaches, and the raw entries show flags, generations and
 * the head of the free list.
 */
#include "folian/cos/Document.h"

#include <cstdio>
#include <new>

#include <gtest/gtest.h>

#include "folian/cos/Object.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::DumpObject;
using Testing::OpenDocument;
using Testing::PdfText;

// Returns the whole list of ids the document reports, so that a test also notices an id that
// should be missing, which single lookups of expected ids would not show.
std::vector<ObjID> IDs(const Document& document)
{
    std::vector<ObjID> ids;
    document.GetIndirectObjectIDs(ids);
    return ids;
}

TEST(DocumentXRef, FirstFreeRowWithGeneration65535NumbersFromZero)
{
    PdfText t;
    t.Obj(1, "<< /Type /Catalog >>").Obj(2, "(two)").Obj(3, "(three)");
    const std::int64_t xref = t.Size();
    // The header says the rows start at 1, but the first row is free with generation 65535, so the
    // loader resets its counter to 0 and the other three rows become objects 1 to 3. Without that
    // reset they would be 2 to 4, and id 2 would point at the body of object 1.
    t.Raw("xref\n1 4\n" + PdfText::Row(0, 65535, 'f') + PdfText::Row(t.Offset(1), 0, 'n') +
          PdfText::Row(t.Offset(2), 0, 'n') + PdfText::Row(t.Offset(3), 0, 'n'));
    // Info names an object that exists, because a trailer without Info makes loading reserve the
    // next number for it. Here that would be 4, the number expected to be absent below.
    t.Trailer("/Size 4 /Root 1 0 R /Info 1 0 R").StartXRef(xref);
    const auto document = OpenDocument(t.Text());
    EXPECT_EQ(document->GetStartXRef(), xref);
    EXPECT_EQ(DumpObject(*document, ObjID(2, 0)), "\"two\"");
    EXPECT_EQ(DumpObject(*document, ObjID(3, 0)), "\"three\"");
    EXPECT_FALSE(document->CheckIfObjectIDExists(ObjID(4, 0)));
    // The head of the free list, added after loading, comes first.
    const CRTEntry& head = document->GetEntries().front();
    EXPECT_EQ(head.Number, 0);
    EXPECT_EQ(head.Generation, 65535);
    EXPECT_EQ(head.Flags, CRTEntry::kNoLocation);
}

TEST(DocumentXRef, SubsectionsAndRowKinds)
{
    PdfText t;
    t.Obj(1, "<< /Type /Catalog >>").Obj(7, "(seven)", 2);
    const std::int64_t xref = t.Size();
    // The loader tells a header from a row by the third token: after "5 3" comes another number,
    // so it sets the counter to 5 and goes back to read that number as the start of a row. The
    // rows then give 5 an offset of 0, 6 a free entry and 7 a real location.
    t.Raw("xref\n0 2\n" + PdfText::Row(0, 65535, 'f') + PdfText::Row(t.Offset(1), 0, 'n') + "5 3\n" +
          PdfText::Row(0, 0, 'n') + PdfText::Row(0, 4, 'f') + PdfText::Row(t.Offset(7), 2, 'n'));
    t.Trailer("/Size 8 /Root 1 0 R /Info 1 0 R").StartXRef(xref);
    const auto document = OpenDocument(t.Text());
    EXPECT_EQ(DumpObject(*document, ObjID(7, 2)), "\"seven\"");
    // Offset 0 "n" rows and "f" rows exist but are not in use.
    EXPECT_FALSE(document->CheckIfObjectIDExists(ObjID(5, 0)));
    // The id carries the generation written in the row, 4, so a mismatch of generations cannot be
    // what makes the lookup fail.
    EXPECT_FALSE(document->CheckIfObjectIDExists(ObjID(6, 4)));
    EXPECT_EQ(IDs(*document), (std::vector<ObjID>{ObjID(1, 0), ObjID(7, 2)}));
    // The two unusable kinds stay distinct in the entries: an "n" row with offset 0 is flagged as
    // having no location, while an "f" row has no flag at all.
    for (const CRTEntry& e : document->GetEntries()) {
        if (e.Number == 5) {
            EXPECT_EQ(e.Flags, CRTEntry::kNoLocation);
        }
        if (e.Number == 6) {
            EXPECT_EQ(e.Flags, 0);
        }
    }
}

TEST(DocumentXRef, DamagedSectionsFallBackToTheRepair)
{
    struct Case {
        const char* name;
        std::string table; // rows after "xref\n0 3\n" and the head row
    };
    PdfText base;
    base.Obj(1, "<< /Type /Catalog >>").Obj(2, "(two)");
    const std::string ok1 = PdfText::Row(base.Offset(1), 0, 'n');
    const std::string ok2 = PdfText::Row(base.Offset(2), 0, 'n');
    // The cases reach the repair in different ways. Equal offsets in neighbouring "n" rows, the
    // keyword x and the Prev past the end each raise an error. The junk dictionary only ends the
    // rows: the section returns -1 as if the chain were complete, and the load fails afterwards
    // because no trailer supplied a Root.
    const Case cases[] = {
        {"two rows with one offset", ok1 + PdfText::Row(base.Offset(1), 0, 'n')},
        {"a row keyword other than n or f", ok1 + "0000000030 00000 x \n"},
        {"a row that is no row", ok1 + "<< /Junk >>\n"},
        {"an offset beyond the file", ok1 + ok2 + "trailer << /Size 3 /Root 1 0 R /Prev 999999 >>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a copy of the same bodies, so the rows computed from the offsets
        // in base stay correct for it.
        PdfText t = base;
        const std::int64_t xref = t.Size();
        t.Raw("xref\n0 3\n" + PdfText::Row(0, 65535, 'f') + c.table);
        t.Trailer("/Size 3 /Root 1 0 R").StartXRef(xref);
        const auto document = OpenDocument(t.Text());
        // The loader sets this to -1 just before it starts the repair, which makes it the sign
        // that the chain was abandoned. The dump alone could not show that, as both ways can find
        // object 2.
        EXPECT_EQ(document->GetStartXRef(), -1);
        EXPECT_EQ(DumpObject(*document, ObjID(2, 0)), "\"two\"");
    }
}

TEST(DocumentXRef, SectionWithoutTrailerEndsTheChain)
{
    PdfText t;
    t.Obj(1, "<< /Type /Catalog >>").Obj(2, "(two)");
    const std::int64_t newest = t.Size();
    t.Raw("xref\n2 1\n" + PdfText::Row(t.Offset(2), 0, 'n'));
    // The older table is written after this trailer, so its offset is not known yet. The
    // placeholder is ten characters long and is later replaced by ten digits, which keeps every
    // offset already taken valid.
    t.Trailer("/Size 3 /Root 1 0 R /Prev PREV_VALUE /Info 2 0 R");
    const std::int64_t old = t.Size();
    // The older table's rows run into "startxref": no trailer, no error.
    t.Raw("xref\n0 2\n" + PdfText::Row(0, 65535, 'f') + PdfText::Row(t.Offset(1), 0, 'n'));
    t.StartXRef(newest);
    std::string text = t.Text();
    char prev[16];
    std::snprintf(prev, sizeof prev, "%010lld", static_cast<long long>(old));
    text.replace(text.find("PREV_VALUE"), 10, prev);
    // The older section returns -1 for its Prev, and the Root from the newest trailer is already
    // set, so the chain counts as complete and no repair runs.
    const auto document = OpenDocument(text);
    EXPECT_EQ(document->GetStartXRef(), newest);
    EXPECT_EQ(DumpObject(*document, ObjID(1, 0)), "<</Type /Catalog>>");

    // Alone, such a table gives no Root: the repair finds the catalog.
    PdfText alone;
    alone.Obj(1, "<< /Type /Catalog >>").XRef().StartXRef();
    const auto repaired = OpenDocument(alone.Text());
    EXPECT_EQ(repaired->GetStartXRef(), -1);
    EXPECT_EQ(repaired->GetRootID(), ObjID(1, 0));
    PdfText nothing;
    // With no catalog among the objects, the repair cannot supply a Root either. The error that
    // reaches the caller is therefore the one raised by the repair, not the one that ended the
    // chain.
    nothing.Obj(1, "<< /Type /Pages >>").XRef().StartXRef();
    EXPECT_TRUE(RaisesFrame([&] { OpenDocument(nothing.Text()); }, "Folian::ERR_PDF_STRUCTURE",
                            "Zorvane::Folian::COS::Document::CRTLoadDamaged", 1141));
}

TEST(DocumentXRef, NewestSectionWinsAndItsTrailerAlone)
{
    // Object 5 twice; the newer section names the earlier body on purpose,
    // so that "newest section" and "last in the file" differ.
    PdfText t;
    t.Obj(1, "<< /Type /Catalog >>").Obj(4, "(old info)").Obj(5, "(first)");
    // Taken before the second body is written, because the update below must point back at the
    // first one.
    const std::int64_t first5 = t.Offset(5);
    t.Obj(5, "(second)");
    const std::int64_t old = t.Size();
    t.XRef().Trailer("/Size 6 /Root 1 0 R /Info 4 0 R").StartXRef(old);
    const std::int64_t update = t.Size();
    // This section is read first and puts 5 in the index. When the older table names 5 again, its
    // entry is dropped, since entries from the chain are added without overwriting.
    t.Raw("xref\n5 1\n" + PdfText::Row(first5, 0, 'n'));
    // Only the first trailer read supplies Root, Info, Encrypt and ID; from older ones the loader
    // takes just the links to further sections. Leaving Info out here thus hides the older Info 4
    // 0 R.
    t.Trailer("/Size 6 /Root 1 0 R /Prev " + std::to_string(old)).StartXRef(update);
    const auto document = OpenDocument(t.Text());
    EXPECT_EQ(DumpObject(*document, ObjID(5, 0)), "\"first\"");
    // Info came only from the older trailer: a number is reserved instead.
    EXPECT_EQ(document->GetInfoID(), ObjID(6, 0));

    // The repair keeps the last definition in file order.
    std::string damaged = t.Text();
    // Both keywords must go, or the search would find the remaining one and load its section. The
    // replacement has the same nine characters, so nothing in the file moves.
    damaged.replace(damaged.rfind("startxref"), 9, "startxxxx");
    damaged.replace(damaged.find("startxref"), 9, "startxxxx");
    const auto repaired = OpenDocument(damaged);
    EXPECT_EQ(repaired->GetStartXRef(), -1);
    EXPECT_EQ(DumpObject(*repaired, ObjID(5, 0)), "\"second\"");
}

TEST(DocumentXRef, AnUpdateMayGiveACrossReferenceStreamsNumberToAnObject)
{
    // Object 3 is the first revision's cross-reference stream and the
    // update's form: the form is an ordinary object that references reach.
    PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R /Form 3 0 R >>").Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    t.XRefStream(3, "/Root 1 0 R").StartXRef();
    const std::int64_t first = t.LastXRef();
    t.Obj(3, "<< /Subtype /Form >>");
    const std::int64_t form = t.Offset(3);
    const std::int64_t update = t.Size();
    // The update's entry for 3 is indexed before the stream is loaded. At the end the loader finds
    // "3 0 obj" at that entry's offset, which is not the stream's offset, and so does not exclude
    // the number.
    t.Raw("xref\n3 1\n" + PdfText::Row(form, 0, 'n'));
    t.Trailer("/Size 4 /Root 1 0 R /Prev " + std::to_string(first)).StartXRef(update);
    const auto document = OpenDocument(t.Text());
    EXPECT_TRUE(document->CheckIfObjectIDExists(ObjID(3, 0)));
    EXPECT_EQ(DumpObject(*document, ObjID(3, 0)), "<</Subtype /Form>>");
    EXPECT_EQ(DumpObject(*document, ObjID(1, 0)), "<</Type /Catalog /Pages 2 0 R /Form 3 0 R>>");

    // Without the update the stream stays out of the objects.
    PdfText single("%PDF-1.5\n");
    single.Obj(1, "<< /Type /Catalog /Form 2 0 R >>").XRefStream(2, "/Root 1 0 R").StartXRef();
    const auto plain = OpenDocument(single.Text());
    EXPECT_FALSE(plain->CheckIfObjectIDExists(ObjID(2, 0)));
    // The stream's number is excluded here, and the dump shows the effect on references: the
    // catalog's Form entry, which names it, is gone.
    EXPECT_EQ(DumpObject(*plain, ObjID(1, 0)), "<</Type /Catalog>>");
}

TEST(DocumentXRef, HybridFile)
{
    PdfText t;
    t.Obj(1, "<< /Type /Catalog >>").Obj(2, "(table two)");
    const std::int64_t table2 = t.Offset(2);
    t.Obj(3, "(stream three)").Obj(2, "(stream two)");
    const std::int64_t stream2 = t.Offset(2);
    // An older section that only the stream's own Prev names.
    t.Obj(4, "(four)");
    const std::int64_t older = t.Size();
    t.Raw("xref\n0 1\n" + PdfText::Row(0, 65535, 'f') + "4 1\n" + PdfText::Row(t.Offset(4), 0, 'n'));
    t.Trailer("/Size 5");
    const std::int64_t stream = t.Size();
    const std::vector<int> w{1, 4, 2};
    // Index [2 2] makes the two rows objects 2 and 3. The table is loaded first, so its 2 stays
    // and only 3 is taken from here. The Prev value is read but dropped by the caller, which
    // leaves object 4 unknown.
    t.Stream(9, "/Type /XRef /Size 10 /W [1 4 2] /Index [2 2] /Prev " + std::to_string(older),
             PdfText::StreamRow(w, {1, static_cast<std::uint64_t>(stream2), 0}) +
                 PdfText::StreamRow(w, {1, static_cast<std::uint64_t>(t.Offset(3)), 0}));
    const std::int64_t table = t.Size();
    t.Raw("xref\n0 3\n" + PdfText::Row(0, 65535, 'f') + PdfText::Row(t.Offset(1), 0, 'n') +
          PdfText::Row(table2, 0, 'n'));
    t.Trailer("/Size 10 /Root 1 0 R /Info 1 0 R /XRefStm " + std::to_string(stream)).StartXRef(table);

    const auto document = OpenDocument(t.Text());
    EXPECT_EQ(document->GetStartXRef(), table);
    EXPECT_TRUE(document->HasCRTStream());
    EXPECT_EQ(document->GetMinorVersion(), 5);
    EXPECT_EQ(DumpObject(*document, ObjID(2, 0)), "\"table\\x20two\"");
    EXPECT_EQ(DumpObject(*document, ObjID(3, 0)), "\"stream\\x20three\"");
    EXPECT_FALSE(document->CheckIfObjectIDExists(ObjID(4, 0)));
    EXPECT_FALSE(document->CheckIfObjectIDExists(ObjID(9, 0)));
    // No entry names 9, so nothing shows the number was given to another object, and the stream's
    // own number stays excluded.
    EXPECT_EQ(document->GetExcludedNumbers(), std::vector<std::int64_t>{9});
}

// A file whose only section is a cross-reference stream for objects 1 to 3
// with the given widths; rows(offset of 1, offset of 2) gives its data.
template <class Rows>
std::unique_ptr<Document> OpenWithStream(const std::string& widths, Rows rows)
{
    PdfText t;
    t.Obj(1, "<< /Type /Catalog >>").Obj(2, "(two)");
    const std::int64_t at = t.Size();
    // Index decides the numbers, so the three rows are objects 1 to 3 and Size only has to be a
    // number. The rows come from a callback because the offsets exist only once the bodies are
    // written.
    t.Stream(9, "/Type /XRef /Root 1 0 R /Size 4 /Index [1 3] /W [" + widths + "]",
             rows(static_cast<std::uint64_t>(t.Offset(1)), static_cast<std::uint64_t>(t.Offset(2))));
    t.StartXRef(at);
    return OpenDocument(t.Text());
}

// The reference points into the document's own entries, so the document must outlive it.
const CRTEntry& EntryOf(const Document& document, std::int64_t number)
{
    for (const CRTEntry& e : document.GetEntries())
        if (e.Number == number)
            return e;
    // A failed lookup records a failure but does not stop the test, so it needs an entry that
    // outlives the call to return.
    static const CRTEntry none{};
    ADD_FAILURE() << "no entry " << number;
    return none;
}

TEST(DocumentXRef, CrossReferenceStreamFields)
{
    {
        SCOPED_TRACE("W [0 2 1]: every entry is type 1");
        // A type width of 0 makes each row type 1. The last row has offset 0 and generation 3,
        // which gives an entry without a location that still keeps its generation.
        const auto document = OpenWithStream("0 2 1", [](std::uint64_t o1, std::uint64_t o2) {
            return PdfText::StreamRow({2, 1}, {o1, 0}) + PdfText::StreamRow({2, 1}, {o2, 0}) +
                   PdfText::StreamRow({2, 1}, {0, 3});
        });
        EXPECT_NE(document->GetStartXRef(), -1);
        EXPECT_EQ(DumpObject(*document, ObjID(2, 0)), "\"two\"");
        EXPECT_EQ(EntryOf(*document, 3).Flags, CRTEntry::kNoLocation);
        EXPECT_EQ(EntryOf(*document, 3).Generation, 3);
    }
    {
        SCOPED_TRACE("W [1 4 2]: a type 2 entry");
        // In a type 2 row the second field is the number of the object stream and the third goes
        // into Location, so 0x0103 must not turn up as a generation. The 7 also joins the excluded
        // numbers, next to the stream's own 9.
        const auto document = OpenWithStream("1 4 2", [](std::uint64_t o1, std::uint64_t o2) {
            const std::vector<int> w{1, 4, 2};
            return PdfText::StreamRow(w, {1, o1, 0}) + PdfText::StreamRow(w, {1, o2, 0}) +
                   PdfText::StreamRow(w, {2, 7, 0x0103});
        });
        const CRTEntry& e = EntryOf(*document, 3);
        EXPECT_EQ(e.Flags, CRTEntry::kInUse);
        EXPECT_EQ(e.Generation, 0);
        EXPECT_EQ(e.ObjStmNumber, 7);
        EXPECT_EQ(e.Location, 0x0103);
        EXPECT_EQ(document->GetExcludedNumbers(), (std::vector<std::int64_t>{7, 9}));
        EXPECT_EQ(DumpObject(*document, ObjID(2, 0)), "\"two\"");
    }
    {
        SCOPED_TRACE("W [1 10 1]: a wide field keeps its last eight bytes");
        // Ten bytes are shifted through a 64-bit value, so the first two fall out and the offset
        // in the last eight remains. All ten must still be consumed: object 2 sits in the second
        // row and would be misread if the position were off.
        const auto document = OpenWithStream("1 10 1", [](std::uint64_t o1, std::uint64_t o2) {
            const std::vector<int> w{1, 10, 1};
            return PdfText::StreamRow(w, {1, o1, 0}) + PdfText::StreamRow(w, {1, o2, 0}) +
                   PdfText::StreamRow(w, {0, 0, 0});
        });
        EXPECT_NE(document->GetStartXRef(), -1);
        EXPECT_EQ(DumpObject(*document, ObjID(2, 0)), "\"two\"");
    }
}

TEST(DocumentXRef, CrossReferenceStreamErrorsRepair)
{
    struct Case {
        const char* name;
        std::string entries;
        std::string rows;
    };
    const std::vector<int> w{1, 4, 2};
    // The loader checks Size, then W, then Index, and each case fails at one of these steps. The
    // two names in Index pass the test for an even count and fail as non-numbers. Type 3 is
    // rejected already in the row for object 0, because the type is checked before that row is
    // skipped.
    const Case cases[] = {
        {"no Size", "/W [1 4 2]", ""},
        {"W of two", "/Size 2 /W [1 4]", ""},
        {"W element a name", "/Size 2 /W [1 /A 2]", ""},
        {"W all zero", "/Size 2 /W [0 0 0]", ""},
        {"Index a number", "/Size 2 /W [1 4 2] /Index 3", ""},
        {"Index odd", "/Size 2 /W [1 4 2] /Index [0 1 2]", ""},
        {"Index of names", "/Size 2 /W [1 4 2] /Index [/A /B]", ""},
        {"type 3", "/Size 2 /W [1 4 2]", PdfText::StreamRow(w, {3, 0, 0}) + PdfText::StreamRow(w, {3, 0, 0})},
        {"not a stream", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfText t;
        t.Obj(1, "<< /Type /Catalog >>");
        const std::int64_t at = t.Size();
        if (c.entries.empty())
            t.Obj(9, "<< /Type /XRef /Size 2 /W [1 4 2] >>");
        else
            t.Stream(9, "/Type /XRef /Root 1 0 R " + c.entries, c.rows);
        // In the last case the loader stops before reading any trailer values, so this is the only
        // Root named in the file. In the others Root was already taken from the stream's
        // dictionary and survives into the repair.
        t.Raw("trailer << /Root 1 0 R >>\n").StartXRef(at);
        const auto document = OpenDocument(t.Text());
        EXPECT_EQ(document->GetStartXRef(), -1);
        EXPECT_EQ(DumpObject(*document, ObjID(1, 0)), "<</Type /Catalog>>");
    }
}

// The repair is for damage: a cross-reference stream whose (injected)
// filter runs out of memory or finds an inconsistency is no damaged file.
TEST(DocumentXRef, OnlyDamageLeadsToTheRepair)
{
    struct Case {
        const char* code; // empty: std::bad_alloc
        bool damage;
    };
    const Case cases[] = {
        {"Folian::ERR_PDF_STREAM_CORRUPTED", true},
        {"Folian::ERR_NOT_ENOUGH_MEMORY", false},
        {"Folian::ERR_NOT_ENOUGH_RESOURCES", false},
        {"Folian::ERR_INCONSISTENCY", false},
        {"", false},
    };
    PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog >>");
    t.XRefStream(9, "/Root 1 0 R /Filter /Fail").StartXRef();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Testing::FailingDecoder decoder(c.code);
        std::string outcome;
        try {
            const auto document = OpenDocument(t.Text());
            EXPECT_EQ(document->GetStartXRef(), -1);
            EXPECT_EQ(DumpObject(*document, ObjID(1, 0)), "<</Type /Catalog>>");
        } catch (const Quelm::Errors& errors) {
            outcome = errors.back().Code;
        } catch (const std::bad_alloc&) {
            outcome = "bad_alloc";
        }
        // An empty outcome means the document opened, which is expected only for damage. Otherwise
        // the injected code must come through unchanged; std::bad_alloc is not a Quelm::Errors, so
        // the loader's handler does not see it at all.
        EXPECT_EQ(outcome, c.damage ? "" : *c.code ? c.code : "bad_alloc");
    }
}

TEST(DocumentXRef, CountsFromTheFileAreCappedByItsBytes)
{
    // Four billion rows announced, two written: nothing is reserved for the
    // rest, and the stream's missing rows are dropped.
    PdfText t;
    t.Obj(1, "<< /Type /Catalog >>");
    const std::int64_t xref = t.Size();
    t.Raw("xref\n0 4000000000\n" + PdfText::Row(0, 65535, 'f') + PdfText::Row(t.Offset(1), 0, 'n'));
    // Info is given so that no entry is reserved for it; the two entries counted below are the
    // added head and object 1.
    t.Trailer("/Root 1 0 R /Info 1 0 R").StartXRef(xref);
    EXPECT_EQ(OpenDocument(t.Text())->GetEntries().size(), 2u);

    PdfText s;
    s.Obj(1, "<< /Type /Catalog >>");
    const std::vector<int> w{1, 4, 2};
    const std::int64_t at = s.Size();
    // Each row takes 7 bytes. The first is object 0 and is skipped, the second is object 1, and
    // what follows is shorter than a row, so reading ends there without an error and keeps the
    // entries so far.
    s.Stream(9, "/Type /XRef /Root 1 0 R /Info 1 0 R /Size 4294967295 /W [1 4 2]",
             PdfText::StreamRow(w, {0, 0, 65535}) + PdfText::StreamRow(w, {1, static_cast<std::uint64_t>(s.Offset(1)), 0}) +
                 "\x01\x00");
    s.StartXRef(at);
    const auto document = OpenDocument(s.Text());
    EXPECT_NE(document->GetStartXRef(), -1);
    EXPECT_EQ(document->GetEntries().size(), 2u);
}

TEST(DocumentXRef, NumbersNoIdCanNameAreNotStored)
{
    // Kept, 99,999,999,999 would make the number space look exhausted and
    // the Info number could not be reserved.
    PdfText t;
    t.Obj(1, "<< /Type /Catalog >>");
    const std::int64_t xref = t.Size();
    // The offsets differ by a byte or two so that no row repeats the one before it, which would
    // raise an error and lead to the repair instead of testing the range check.
    t.Raw("xref\n0 2\n" + PdfText::Row(0, 65535, 'f') + PdfText::Row(t.Offset(1), 0, 'n') + "99999999999 1\n" +
          PdfText::Row(t.Offset(1) + 2, 0, 'n') + "-7 1\n" + PdfText::Row(t.Offset(1) + 1, 0, 'n'));
    t.Trailer("/Size 2 /Root 1 0 R").StartXRef(xref);
    const auto document = OpenDocument(t.Text());
    EXPECT_NE(document->GetStartXRef(), -1);
    // The three are the head, object 1 and the number reserved for Info, which is 2 because
    // neither out-of-range number counted as the highest.
    EXPECT_EQ(document->GetEntries().size(), 3u);
    EXPECT_EQ(document->GetInfoID(), ObjID(2, 0));
}

TEST(DocumentXRef, PrevLoopEndsInTheRepair)
{
    PdfText t;
    t.Obj(1, "<< /Type /Catalog >>").Obj(2, "(two)");
    const std::int64_t xref = t.Size();
    // Prev names the table itself. The second visit to the same offset is refused and treated as
    // damage, so loading ends in the repair.
    t.XRef().Trailer("/Size 3 /Root 1 0 R /Prev " + std::to_string(xref)).StartXRef(xref);
    const auto document = OpenDocument(t.Text());
    EXPECT_EQ(document->GetStartXRef(), -1);
    EXPECT_EQ(DumpObject(*document, ObjID(2, 0)), "\"two\"");
}

TEST(DocumentXRef, TrailerIDs)
{
    struct Case {
        const char* name;
        std::string id;
        std::string first, second;
    };
    // The expected bytes are built with an explicit length because they contain zero bytes, the
    // very first among them. An ID that is not an array of two strings is ignored: both values
    // stay empty and the file still opens.
    const Case cases[] = {
        {"16 bytes", "[<000102030405060708090A0B0C0D0E0F> <0F0E0D0C0B0A09080706050403020100>]",
         std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 16),
         std::string("\x0F\x0E\x0D\x0C\x0B\x0A\x09\x08\x07\x06\x05\x04\x03\x02\x01\x00", 16)},
        {"20 bytes are kept too", "[(abcdefghijklmnopqrst) (x)]", "abcdefghijklmnopqrst", "x"},
        {"one string", "[(abc)]", "", ""},
        {"not strings", "[1 2]", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfText t;
        t.Obj(1, "<< /Type /Catalog >>").XRef().Trailer("/Size 2 /Root 1 0 R /ID " + c.id).StartXRef();
        const auto document = OpenDocument(t.Text());
        EXPECT_EQ(document->GetFirstID(), c.first);
        EXPECT_EQ(document->GetSecondID(), c.second);
    }
}

TEST(DocumentXRef, EncryptOfAnotherKindIsRefused)
{
    // The repair meets the same trailer and fails on it in turn.
    PdfText t;
    // The number 5 is neither a dictionary nor a reference. The error comes before the trailer is
    // marked as read, so the repair examines Encrypt again, and this second error is raised
    // outside the handler and reaches the caller.
    t.Obj(1, "<< /Type /Catalog >>").XRef().Trailer("/Size 2 /Root 1 0 R /Encrypt 5").StartXRef();
    EXPECT_TRUE(RaisesFrame([&] { OpenDocument(t.Text()); }, "Folian::ERR_PDF_STRUCTURE",
                            "Zorvane::Folian::COS::Document::CRTReadTrailerDic", 1191));
}

} // namespace
} // namespace Zorvane::Folian::COS
