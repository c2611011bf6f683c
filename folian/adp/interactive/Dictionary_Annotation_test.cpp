/*
 * Checks how annotation dictionaries are read into members and written back. Most cases are pairs
 * of an input dictionary and either the text it must serialize to or the error it must raise, run
 * against a small document whose objects the cases name by number. The first two tests cover the
 * entries common to all subtypes and then each subtype's own group. They also look at members
 * directly where the written text cannot tell which one was filled. The last test builds
 * annotations that refer to each other or to themselves, and a very large array. Each test opens
 * its own document, so no loaded state passes between them.
 */
#include "folian/adp/interactive/Dictionary_Annotation.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Own;
using Testing::Parse;

// 3 a page, 4 a URI action, 8 a widget, 9 and 10 a pop-up and its parent
// naming each other, 11 an OCMD, 12 an OCG, 13 a reply to itself.
std::unique_ptr<Document> AnnotationDocument()
{
    // The tables also refer to 5, 7 and 15, which are not in this list. Border 15 0 R falls back
    // to the default border, and an appearance whose /N is 5 0 R is written as an empty
    // dictionary, so giving one of these numbers an object here can change expected results.
    return Testing::OpenWith({{3, "<< /Type /Page >>"},
                              {4, "<< /S /URI /URI (http://a.example/) >>"},
                              {8, "<< /Subtype /Widget /Rect [0 0 1 1] >>"},
                              {9, "<< /Subtype /Popup /Rect [0 0 1 1] /Parent 10 0 R >>"},
                              {10, "<< /Subtype /Text /Rect [0 0 1 1] /Popup 9 0 R >>"},
                              {11, "<< /Type /OCMD >>"},
                              {12, "<< /Type /OCG /Name (g) >>"},
                              {13, "<< /Subtype /Text /Rect [0 0 1 1] /IRT 13 0 R >>"}});
}

// The syntax error without a detail. It is expected for an absent or Widget subtype, and for an
// ink list that leaves no usable path.
const std::string kSyntax = Own("ERR_PDF_SYNTAX", "Dictionary_Annotation");

// The same error with the offending value as its detail: a rejected name such as "Foo", or the
// element count of an array of the wrong length, so seven highlight numbers give "7".
std::string Syntax(const std::string& detail)
{
    return Own("ERR_PDF_SYNTAX", "Dictionary_Annotation", detail);
}

TEST(Annotation, CommonAndMarkupEntries)
{
    auto doc = AnnotationDocument();
    // Outputs put entries in the writer's order, not the input's, with entries kept as read at the
    // end: /State 1 comes after /StateModel though it was read first. Values equal to their
    // default are left out, as /Border [0 0 1] is, but markup subtypes write /CA even when it is
    // 1. The corners of "Rect" are sorted, so [100 200 50 20] becomes [50 20 100 200]; three
    // numbers give zeros, while an absent "Rect" is an error. A link ignores /CA, but Redact, a
    // subtype without its own group, keeps it as read.
    ExpectCases<Dictionary_Annotation>(doc.get(), {
        {"<< /Subtype /Link /Rect [100 200 50 20] >>", "<< /Type /Annot /Subtype /Link /Rect [50 20 100 200] >>"},
        {"<< /Subtype /Link /Rect [1 2 3] >>", "<< /Type /Annot /Subtype /Link /Rect [0 0 0 0] >>"},
        {"<< /Subtype /Link >>", Own("ERR_PDF_OBJECT_DAMAGED", "Dictionary_Annotation")},
        {"<< /Subtype /Widget /Rect [0 0 1 1] >>", kSyntax},
        {"<< /Rect [0 0 1 1] >>", kSyntax},
        {"<< /Subtype (Text) /Rect [0 0 1 1] >>", From("ERR_PDF_SYNTAX", "GetName")},
        {"<< /Type /Annotation /Subtype /Text /Rect [0 0 1 1] >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>", "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /CA 1 >>"},
        {"<< /Subtype /Link /Rect [0 0 1 1] /CA 0.5 >>", "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] >>"},
        {"<< /Subtype /Link /Rect [0 0 1 1] /Border [0 0 1] >>", "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] >>"},
        {"<< /Subtype /Link /Rect [0 0 1 1] /Border [0 0 2 [3 1]] >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Border [0 0 2 [3 1]] >>"},
        {"<< /Subtype /Link /Rect [0 0 1 1] /Border [1 1] >>", "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] >>"},
        {"<< /Subtype /Link /Rect [0 0 1 1] /Border [0 0 (x)] >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Border [0 0 0] >>"},
        {"<< /Subtype /Link /Rect [0 0 1 1] /Border 15 0 R >>", "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] >>"},
        {"<< /Subtype /Link /Rect [0 0 1 1] /F 4 /C [1 0 0] /StructParent 2 /P 3 0 R >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /P 3 0 R /F 4 /C [1 0 0] /StructParent 2 >>"},
        {"<< /Subtype /Link /Rect [0 0 1 1] /F -1 >>", "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] >>"},
        {"<< /Subtype /Link /Rect [0 0 1 1] /M (D:20240101) >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /M (D:20240101) >>"},
        {"<< /Subtype /Link /Rect [0 0 1 1] /M (yesterday) >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /M (yesterday) >>"},
        {"<< /Subtype /Link /Rect [0 0 1 1] /OC 11 0 R >>", "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /OC 11 0 R >>"},
        {"<< /Subtype /Link /Rect [0 0 1 1] /AS /On /AP << /N 5 0 R >> /BS << /W 2 >> >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /AP << >> /AS /On /BS << /Type /Border /W 2 >> >>"},
        {"<< /Subtype /Text /Rect [0 0 1 1] /Contents (Hello) /NM <FEFF00E9> >>",
         "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /Contents (Hello) /NM (\\351) /CA 1 >>"},
        // Texts that do not read leave their members empty and are kept as read.
        {"<< /Subtype /Text /Rect [0 0 1 1] /Contents 5 /NM <FEFF00> /Subj /S >>",
         "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /CA 1 /Contents 5 /NM <FEFF00> /Subj /S >>"},
        {"<< /Subtype /Text /Rect [0 0 1 1] /State 1 /StateModel (Review) >>",
         "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /CA 1 /StateModel (Review) /State 1 >>"},
        {"<< /Subtype /Text /Rect [0 0 1 1] /RT /Foo /IT /Text >>", "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /CA 1 >>"},
        {"<< /Subtype /Text /Rect [0 0 1 1] /RT /Group /T (me) /IRT 10 0 R /Popup 9 0 R /Subj (s) /CA 0.5 >>",
         "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /T (me) /Popup 9 0 R /CA 0.5 /IRT 10 0 R /Subj (s) /RT /Group >>"},
        {"<< /Subtype /Text /Rect [0 0 1 1] /RC (rich) >>", "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /CA 1 /RC (rich) >>"},
        {"<< /Subtype /Text /Rect [0 0 1 1] /Open true /Name /Note >>",
         "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /CA 1 /Open true >>"},
        {"<< /Subtype /Text /Rect [0 0 1 1] /Name /Key >>", "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /CA 1 /Name /Key >>"},
        // A subtype outside the 24 keeps its name and every entry.
        {"<< /Subtype /RichMedia /Rect [0 0 1 1] /RichMediaContent 7 0 R /F 4 >>",
         "<< /Type /Annot /Subtype /RichMedia /Rect [0 0 1 1] /F 4 /RichMediaContent 7 0 R >>"},
        {"<< /Subtype /Redact /Rect [0 0 1 1] /OverlayText (x) /CA 0.5 >>",
         "<< /Type /Annot /Subtype /Redact /Rect [0 0 1 1] /OverlayText (x) /CA 0.5 >>"},
    });
    // With true as the last argument the handle checks what it is given and stays unset for a
    // widget, whether that is a direct dictionary or, as on the next line, a reference to object
    // 8.
    EXPECT_FALSE(SwapablePtr<Dictionary_Annotation>(doc.get(), Parse("<< /Subtype /Widget /Rect [0 0 1 1] >>"), true).IsSet());
    EXPECT_FALSE(SwapablePtr<Dictionary_Annotation>(doc.get(), Testing::Ref(8), true).IsSet());
    // With false the same reference counts as set, so a set handle alone does not prove that its
    // target is an acceptable annotation.
    EXPECT_TRUE(SwapablePtr<Dictionary_Annotation>(doc.get(), Testing::Ref(8), false).IsSet());
    EXPECT_TRUE(SwapablePtr<Dictionary_Annotation>(doc.get(), Testing::Ref(9), true).IsSet());
    // A date that decodes fills both M and MText. The table above shows that it is still written
    // as a single /M, and that text which is no date, such as (yesterday), survives too.
    const Dictionary_Annotation both(doc.get(), Parse("<< /Subtype /Link /Rect [0 0 1 1] /M (D:2024) >>"));
    EXPECT_TRUE(both.M.IsSet());
    EXPECT_TRUE(both.MText.IsSet());
    // One /OC entry feeds two members, chosen by the type of its target. Object 11 is an OCMD, so
    // only the membership member is set.
    const Dictionary_Annotation oc(doc.get(), Parse("<< /Subtype /Link /Rect [0 0 1 1] /OC 11 0 R >>"));
    EXPECT_FALSE(oc.OC.IsSet());
    EXPECT_TRUE(oc.OCMembership.IsSet());
    // Other is the last alternative of the variant, at index 24, and subtype() is that index cast
    // to the enum. Reordering the variant without the enum would break this.
    const Dictionary_Annotation other(doc.get(), Parse("<< /Subtype /RichMedia /Rect [0 0 1 1] >>"));
    EXPECT_EQ(other.subtype(), Dictionary_Annotation::Subtype::Other);
    EXPECT_EQ(other.SubtypeName(), "RichMedia");
    EXPECT_EQ(other.AsMarkup(), nullptr);
}

TEST(Annotation, SubtypeGroups)
{
    auto doc = AnnotationDocument();
    const std::string head = "<< /Type /Annot /Subtype /";
    const std::string rect = " /Rect [0 0 1 1]";
    // Inputs leave out /Type while outputs expect it, so every case also checks that /Type /Annot
    // is added. An empty entries string leaves two spaces here, which the parser skips.
    const auto in = [&](const std::string& subtype, const std::string& entries) {
        return "<< /Subtype /" + subtype + rect + " " + entries + " >>";
    };
    // Adds the separating space only when there are entries, so that the expected text has single
    // spaces throughout.
    const auto out = [&](const std::string& subtype, const std::string& entries) {
        return head + subtype + rect + (entries.empty() ? "" : " " + entries) + " >>";
    };
    // How strict reading is depends on the subtype and the entry. Three "QuadPoints" numbers are
    // kept as read on a link, but a highlight whose count is not a positive multiple of 8 raises
    // an error. Five "CL" numbers are dropped, since only two or three points fit, while an odd
    // count of "Vertices" is an error. One unknown or absent "LE" name resets both line ends. An
    // ink path of one number is skipped, and it is an error if no path remains. "IT" names belong
    // to a subtype: PolygonCloud passes for Polygon and fails for PolyLine.
    ExpectCases<Dictionary_Annotation>(doc.get(), {
        {in("Link", "/QuadPoints []"), out("Link", "")},
        // A link's unusable "QuadPoints" give no quadrilaterals and are kept as read.
        {in("Link", "/QuadPoints [1 2 3]"), out("Link", "/QuadPoints [1 2 3]")},
        {in("Link", "/QuadPoints 5"), out("Link", "/QuadPoints 5")},
        {in("Link", "/QuadPoints [0 0 1 0 1 1 0 1] /H /P /A 4 0 R /PA 4 0 R /Dest /chap"),
         out("Link", "/A 4 0 R /Dest /chap /H /P /PA 4 0 R /QuadPoints [0 0 1 0 1 1 0 1]")},
        {in("Link", "/H /I /Dest [3 0 R /XYZ] /A << /S /URI /URI (u) >>"),
         out("Link", "/A << /Type /Action /S /URI /URI (u) >> /Dest [3 0 R /XYZ null null null]")},
        {in("Link", "/A 3 0 R"), out("Link", "")},
        {in("Highlight", "/QuadPoints []"), Syntax("0")},
        {in("Highlight", "/QuadPoints [1 2 3 4 5 6 7]"), Syntax("7")},
        {in("Highlight", "/QuadPoints [1 2 3 4 5 6 7 (x)]"), From("ERR_PDF_SYNTAX", "GetDouble") + " 4"},
        {in("Highlight", ""), out("Highlight", "/CA 1")},
        {in("StrikeOut", "/QuadPoints [0 0 1 0 1 1 0 1]"), out("StrikeOut", "/CA 1 /QuadPoints [0 0 1 0 1 1 0 1]")},
        {in("FreeText", "/IT /FreeTextTypewriter"), out("FreeText", "/CA 1 /IT /FreeTextTypeWriter")},
        {in("FreeText", "/IT /FreeTextCallout"), out("FreeText", "/CA 1 /IT /FreeTextCallout")},
        {in("FreeText", "/IT /Foo"), Syntax("Foo")},
        {in("FreeText", "/IT /FreeText"), out("FreeText", "/CA 1")},
        {in("FreeText", "/CL [1 2 3 4 5]"), out("FreeText", "/CA 1")},
        {in("FreeText", "/CL [1 2 3 4]"), out("FreeText", "/CA 1 /CL [1 2 3 4]")},
        {in("FreeText", "/Q 2 /DA (/Helv 12 Tf)"), out("FreeText", "/CA 1 /DA (/Helv 12 Tf) /Q 2")},
        {in("FreeText", "/Q 7 /LE /Foo"), out("FreeText", "/CA 1")},
        {in("FreeText", "/LE /Slash /BE << /S /C >>"), out("FreeText", "/CA 1 /BE << /S /C >> /LE /Slash")},
        {in("Line", ""), out("Line", "/CA 1 /L [0 0 0 0]")},
        {in("Line", "/L [1 2 3]"), Syntax("3")},
        {in("Line", "/L [1 2 3 4] /LE [/OpenArrow]"), out("Line", "/CA 1 /L [1 2 3 4]")},
        {in("Line", "/L [1 2 3 4] /LE [/OpenArrow /Foo]"), out("Line", "/CA 1 /L [1 2 3 4]")},
        {in("Line", "/L [1 2 3 4] /LE [/None /OpenArrow] /Cap true /LL 5 /CP /Top"),
         out("Line", "/CA 1 /L [1 2 3 4] /LE [/None /OpenArrow] /LL 5 /Cap true /CP /Top")},
        {in("Line", "/LL (x)"), From("ERR_PDF_SYNTAX", "GetDouble") + " 4"},
        {in("Line", "/Cap 1"), From("ERR_PDF_SYNTAX", "GetBoolean")},
        {in("Line", "/IT /PolygonCloud"), Syntax("PolygonCloud")},
        {in("Line", "/IT /LineDimension"), out("Line", "/CA 1 /IT /LineDimension /L [0 0 0 0]")},
        {in("Square", "/IC [1 0 0] /RD [1 1 1 1]"), out("Square", "/CA 1 /IC [1 0 0] /RD [1 1 1 1]")},
        {in("Circle", "/IC (red)"), out("Circle", "/CA 1")},
        {in("Polygon", "/Vertices [0 0 10 0 10 10]"), out("Polygon", "/CA 1 /Vertices [0 0 10 0 10 10]")},
        {in("Polygon", "/Vertices [0 0 10]"), Syntax("3")},
        {in("Polygon", "/Vertices []"), Syntax("0")},
        {in("Polygon", "/Vertices [0 0 1 1] /LE [/Butt /Butt] /IT /PolygonCloud"),
         out("Polygon", "/CA 1 /IT /PolygonCloud /Vertices [0 0 1 1] /LE [/Butt /Butt]")},
        {in("PolyLine", "/IT /PolygonCloud"), Syntax("PolygonCloud")},
        {in("PolyLine", "/IT /PolyLineDimension"), out("PolyLine", "/CA 1 /IT /PolyLineDimension")},
        {in("Stamp", "/Name /Draft /Rotate 90"), out("Stamp", "/CA 1 /Rotate 90")},
        {in("Stamp", "/Name /Approved"), out("Stamp", "/CA 1 /Name /Approved")},
        {in("Ink", "/InkList [[1 2 3 4] [5]]"), out("Ink", "/CA 1 /InkList [[1 2 3 4]]")},
        {in("Ink", "/InkList [[5]]"), kSyntax},
        {in("Ink", "/InkList []"), kSyntax},
        {in("Ink", "/InkList [(a)]"), From("ERR_PDF_SYNTAX", "GetArrayOfDoubleT1")},
        {in("Ink", ""), Own("ERR_PDF_STRUCTURE", "Dictionary_Annotation")},
        {in("FileAttachment", "/Name (Graph) /FS (a.txt)"), out("FileAttachment", "/CA 1 /Name /Graph /FS (a.txt)")},
        {in("FileAttachment", "/Name /PushPin"), out("FileAttachment", "/CA 1")},
        {in("Sound", "/Name /Mic"), out("Sound", "/CA 1 /Name /Mic")},
        {in("Caret", "/Sy /P"), out("Caret", "/CA 1 /Sy /P")},
        {in("Caret", "/Sy /None"), out("Caret", "/CA 1")},
        {in("Popup", "/Parent 10 0 R /Open true /CA 0.2"), out("Popup", "/Parent 10 0 R /Open true")},
        {in("Movie", "/A true /T (m)"), out("Movie", "/T (m) /A true")},
        {in("Screen", "/MK << /R 90 >> /A 4 0 R /AA << /PO 4 0 R >>"),
         out("Screen", "/MK << /R 90 >> /A 4 0 R /AA << /PO 4 0 R >>")},
        {in("PrinterMark", "/MN /ColorBar"), out("PrinterMark", "/MN /ColorBar")},
        {in("TrapNet", "/Version (1) /AnnotStates [/N null]"), out("TrapNet", "/Version (1) /AnnotStates [/N null]")},
        {in("Watermark", "/FixedPrint << /Type /FixedPrint >>"), out("Watermark", "/FixedPrint << /Type /FixedPrint >>")},
        {in("3D", "/3DV 2 /3DI true /3DB [0 0 5 5]"), out("3D", "/3DV 2 /3DI true /3DB [0 0 5 5]")},
        {in("3D", "/3DV /F"), out("3D", "/3DV /F")},
    });
    // Sixteen numbers at eight to a quadrilateral make two.
    const Dictionary_Annotation link(doc.get(), Parse(in("Link", "/QuadPoints [0 0 1 0 1 1 0 1 2 2 3 2 3 3 2 3]")));
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(link.AsLink(), nullptr);
    EXPECT_EQ(link.AsLink()->QuadCount(), 2u);
    // Link does not derive from Markup, so it has no markup entries to return.
    EXPECT_EQ(link.AsMarkup(), nullptr);
    const Dictionary_Annotation movie(doc.get(), Parse(in("Movie", "/A true")));
    // std::get throws if the variant holds another alternative, so this line also checks that the
    // subtype chose the right group.
    const auto& group = std::get<Dictionary_Annotation::Movie>(movie.group);
    EXPECT_TRUE(group.play.IsSet());
    EXPECT_FALSE(group.activation.IsSet());
    // /3DV may be a number, text, name or dictionary, each with its own member. The number 2 must
    // fill viewIndex and leave the other three unset.
    const Dictionary_Annotation view(doc.get(), Parse(in("3D", "/3DV 2")));
    const auto& threeD = std::get<Dictionary_Annotation::ThreeD>(view.group);
    EXPECT_TRUE(threeD.viewIndex.IsSet());
    EXPECT_FALSE(threeD.viewName.IsSet() || threeD.viewText.IsSet() || threeD.view.IsSet());
}

// Loops through references build without loading; a million "QuadPoints"
// numbers read in one pass.
TEST(Annotation, HostileInput)
{
    auto doc = AnnotationDocument();
    // Object 10 names pop-up 9, whose /Parent names 10 again. Loading targets while building would
    // follow that loop without end.
    const Dictionary_Annotation parent(doc.get(), Testing::Target(*doc, 10));
    const auto* markup = parent.AsMarkup();
    ASSERT_NE(markup, nullptr);
    EXPECT_TRUE(markup->Popup.IsSet());
    // The reference is known but its target is not loaded yet. Neither building the parent nor
    // calling IsSet may load it.
    EXPECT_EQ(markup->Popup.GetRep()->Object, nullptr);
    const Dictionary_Annotation self(doc.get(), Testing::Target(*doc, 13));
    // The object number comes from the reference itself, so it can be read without loading the
    // target, as the null check below confirms.
    EXPECT_EQ(self.AsMarkup()->IRT.GetObjID().Number, 13);
    EXPECT_EQ(self.AsMarkup()->IRT.GetRep()->Object, nullptr);

    // Both annotations below share this one array, so reading it for the first must leave its
    // elements intact for the second.
    auto quads = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    for (int i = 0; i < 1000000; ++i)
        quads->Elements.PushBack(Parse(std::to_string(i % 97)));
    COS::ObjectPtr big = Parse("<< /Subtype /Link /Rect [0 0 1 1] >>");
    // The array is attached directly, which avoids printing and parsing one huge dictionary text.
    big->Entries.Set("QuadPoints", quads);
    const Dictionary_Annotation many(doc.get(), big);
    // 1000000 / 8 = 125000 with no remainder. A count that does not divide by 8 would make the
    // entry unusable for a link and leave no quadrilaterals.
    EXPECT_EQ(many.AsLink()->QuadCount(), 125000u);
    COS::ObjectPtr highlight = Parse("<< /Subtype /Highlight /Rect [0 0 1 1] >>");
    highlight->Entries.Set("QuadPoints", quads);
    const Dictionary_Annotation marked(doc.get(), highlight);
    // Text markup groups have no QuadCount, so the raw count of numbers is compared.
    EXPECT_EQ(std::get<Dictionary_Annotation::Highlight>(marked.group).quadPoints.size(), 1000000u);
}

} // namespace
} // namespace Zorvane::Folian::ADP
