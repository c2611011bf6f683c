/*
 * Damages the cross-reference data of small PDF files and checks that Document still opens them by
 * scanning for object headers. GoodFile supplies an intact file whose catalog, objects and IDs
 * serve as the measure for its damaged copies. The other tests write files by hand to pin down
 * which headers and which trailer the scan accepts, and where the Root comes from when there is no
 * trailer. A GetStartXRef of -1 is the sign that a document was repaired and not loaded normally.
 */
#include "folian/cos/Document.h"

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

// Returns the IDs in the order the document lists them; the comparisons below depend on that order
// as well as on the set.
std::vector<ObjID> DocumentRepairIDs(const Document& document)
{
    std::vector<ObjID> ids;
    document.GetIndirectObjectIDs(ids);
    return ids;
}

PdfText GoodFile()
{
    PdfText t("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    t.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    t.Obj(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    // The string in the data is bait for the scan. In "endobj" the byte before "obj" is no
    // whitespace, and "9 0 obj" is followed by a closing parenthesis, which the scan does not
    // accept, so no object 9 may appear.
    t.Stream(4, "", "BT /F1 12 Tf (endobj 9 0 obj) Tj ET");
    t.Obj(5, "<< /Producer (test) >>");
    t.XRef().Trailer("/Size 6 /Root 1 0 R /Info 5 0 R").StartXRef();
    return t;
}

TEST(DocumentRepair, DamagedCopiesOfAGoodFileOpenWithTheSameCatalog)
{
    const PdfText good = GoodFile();
    const std::string& text = good.Text();
    const auto reference = OpenDocument(text);
    ASSERT_NE(reference->GetStartXRef(), -1);

    struct Case {
        const char* name;
        std::string damaged;
    };
    // Removes the first occurrence of what, which must be present: erase would throw for a
    // position that was not found.
    auto without = [&](const std::string& what) {
        std::string s = text;
        s.erase(s.find(what), what.size());
        return s;
    };
    std::string shifted = text;
    // The inserted comment line is 11 bytes long, so each table offset and the startxref value
    // point 11 bytes too early.
    shifted.insert(shifted.find('\n') + 1, "% ten more\n");
    std::string rows = text;
    // The replacement is 20 bytes like the row itself, so the damage stays within this one row and
    // no offset is shifted.
    rows.replace(rows.find(PdfText::Row(good.Offset(2), 0, 'n')), 20, "00000000zz 00000 n \n");
    std::string keyword = text;
    keyword.replace(keyword.find(PdfText::Row(good.Offset(3), 0, 'n')), 20, PdfText::Row(good.Offset(3), 0, 'q'));
    std::string middle = text;
    const std::string tail = "startxref\n" + std::to_string(good.LastXRef());
    // "3 0 obj" is 7 bytes, so startxref now leads to the place right behind that header, where no
    // cross-reference data begins.
    middle.replace(middle.find(tail), tail.size(), "startxref\n" + std::to_string(good.Offset(3) + 7));
    const Case cases[] = {
        {"no startxref", without("startxref")},
        {"offsets shifted", shifted},
        {"a row corrupted", rows},
        {"a row keyword corrupted", keyword},
        {"startxref into an object", middle},
        {"truncated after the last object", text.substr(0, static_cast<std::size_t>(good.LastXRef()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto repaired = OpenDocument(c.damaged);
        EXPECT_EQ(repaired->GetStartXRef(), -1);
        EXPECT_EQ(repaired->GetRootID(), ObjID(1, 0));
        EXPECT_EQ(DumpObject(*repaired, repaired->GetRootID()), DumpObject(*reference, ObjID(1, 0)));
        EXPECT_EQ(DumpObject(*repaired, ObjID(4, 0)), DumpObject(*reference, ObjID(4, 0)));
        std::vector<ObjID> ids = DocumentRepairIDs(*repaired);
        // Without its trailer, the truncated file reserves an Info number.
        if (repaired->GetInfoID() == ObjID(6, 0))
            ids.pop_back();
        // A false hit inside stream 4 would show up here as an extra ID, and a missed header as a
        // missing one.
        EXPECT_EQ(ids, DocumentRepairIDs(*reference));
    }
}

TEST(DocumentRepair, ObjectHeadersTheScanFinds)
{
    PdfText t;
    // The byte after "obj" decides. Whitespace, "<", "[" and "/" are accepted, which lets in 1, 4,
    // 5 and 6; the "(" behind 2 and the "%" behind 3 are not, so those two headers are skipped.
    t.Raw("1 0 obj<< /Type /Catalog >>\nendobj\n");
    t.Raw("2 0 obj(a string)\nendobj\n");
    t.Raw("3 0 obj%a comment\n(3)\nendobj\n");
    // The walk back from "obj" has the digits of both numbers when it meets the x, so it stops
    // there and the header starts at the 4.
    t.Raw("x4 0 obj (4)\nendobj\n");
    // Any run of whitespace before "obj" is passed over, so the second space does no harm.
    t.Raw("5 0  obj\n[5]\nendobj\n");
    t.Raw("6 0 obj/Six\nendobj\n");
    t.Raw("0 0 obj (zero)\nendobj\n");
    t.Raw("trailer\n<< /Root 1 0 R >>\n");
    const auto document = OpenDocument(t.Text());
    // 3 is the Info number reserved; the object found under 0 has no id.
    EXPECT_EQ(DocumentRepairIDs(*document),
              (std::vector<ObjID>{ObjID(1, 0), ObjID(3, 0), ObjID(4, 0), ObjID(5, 0), ObjID(6, 0)}));
    EXPECT_EQ(DumpObject(*document, ObjID(4, 0)), "\"4\"");
    EXPECT_EQ(DumpObject(*document, ObjID(6, 0)), "/Six");
    // Entries made by the scan are marked as in use and without a location. Object 4 is known to
    // be present, since it was read above.
    for (const CRTEntry& e : document->GetEntries()) {
        if (e.Number == 4) {
            EXPECT_EQ(e.Flags, CRTEntry::kInUse | CRTEntry::kNoLocation);
        }
    }
}

TEST(DocumentRepair, TrailerSearch)
{
    {
        SCOPED_TRACE("a trailer glued to << is passed over");
        PdfText t;
        t.Obj(1, "<< /Type /Catalog >>").Obj(2, "<< /Type /Catalog /Other true >>");
        // The search goes backwards and meets the glued trailer first. The byte behind the keyword
        // is "<" and not whitespace, so it moves on to the earlier one.
        t.Raw("trailer\n<< /Root 1 0 R >>\n").Raw("trailer<< /Root 2 0 R >>\n");
        EXPECT_EQ(OpenDocument(t.Text())->GetRootID(), ObjID(1, 0));
    }
    {
        SCOPED_TRACE("the last acceptable trailer is read");
        PdfText t;
        t.Obj(1, "<< /Type /Catalog >>").Obj(2, "<< /Type /Catalog >>");
        t.Raw("trailer\n<< /Root 1 0 R >>\n").Raw("trailer\n<< /Root 2 0 R >>\n");
        EXPECT_EQ(OpenDocument(t.Text())->GetRootID(), ObjID(2, 0));
    }
    {
        SCOPED_TRACE("the first trailer read still wins after a repair");
        PdfText t;
        t.Obj(1, "<< /Type /Catalog >>").Obj(2, "<< /Type /Catalog >>").Obj(3, "(info)");
        // The /Prev offset lies behind the end of the file, so loading fails after this trailer
        // has already set Root and Info. The repair clears the entries but keeps the Root, and the
        // trailer appended below does not replace it.
        t.XRef().Trailer("/Size 4 /Root 1 0 R /Info 3 0 R /Prev 99999").StartXRef();
        t.Raw("trailer\n<< /Root 2 0 R >>\n");
        const auto document = OpenDocument(t.Text());
        EXPECT_EQ(document->GetStartXRef(), -1);
        EXPECT_EQ(document->GetRootID(), ObjID(1, 0));
        EXPECT_EQ(document->GetInfoID(), ObjID(3, 0));
    }
    {
        SCOPED_TRACE("no trailer and no catalog");
        PdfText t;
        // The one object is of type Pages, so neither a trailer nor the search for a catalog gives
        // a Root, and opening has to raise.
        t.Obj(1, "<< /Type /Pages >>");
        EXPECT_TRUE(RaisesFrame([&] { OpenDocument(t.Text()); }, "Folian::ERR_PDF_STRUCTURE",
                                "Zorvane::Folian::COS::Document::CRTLoadDamaged", 1141));
    }
}

TEST(DocumentRepair, CrossReferenceStreamFilesUseTheStreamDictionary)
{
    PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>").Obj(2, "<< /Type /Pages /Count 0 >>");
    t.ObjStm(3, {{10, "(in a stream)"}, {11, "[10 0 R 1 0 R]"}});
    t.Obj(6, "<< /A 10 0 R /B 2 0 R >>");
    // Object 7 lies last in the file. The repair goes through the objects found from the highest
    // offset down, so it meets this dictionary before the catalog and takes the Root from it.
    t.XRefStream(7, "/Root 1 0 R").StartXRef();
    const auto intact = OpenDocument(t.Text());
    EXPECT_EQ(DumpObject(*intact, ObjID(10, 0)), "\"in\\x20a\\x20stream\"");

    std::string damaged = t.Text();
    // Cuts off startxref and what follows it, while the cross-reference stream itself stays whole
    // as object 7.
    damaged.erase(damaged.rfind("startxref"));
    const auto repaired = OpenDocument(damaged);
    EXPECT_EQ(repaired->GetRootID(), ObjID(1, 0));
    // Objects of object streams have no header of their own: they are
    // gone, and so are the references to them; the object stream itself
    // is an ordinary object now.
    EXPECT_TRUE(RaisesFrame([&] { repaired->ReadIndirectObjectByID(ObjID(10, 0)); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            "Zorvane::Folian::COS::Document::CRTGetObjEntry", 1809));
    EXPECT_EQ(DumpObject(*repaired, ObjID(6, 0)), "<</B 2 0 R>>");
    EXPECT_TRUE(repaired->CheckIfObjectIDExists(ObjID(3, 0)));
}

} // namespace
} // namespace Zorvane::Folian::COS
