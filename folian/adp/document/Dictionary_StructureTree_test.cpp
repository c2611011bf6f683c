/*
 * Pins how the structure tree's dictionaries are read and written, and above all which handles a
 * kid ends up with. Table cases compare a source dictionary with its written text or with the
 * error raised; other checks look at the handles directly, since the written text cannot show
 * which of several handles was set. The shared document holds one target of each kind a kid
 * reference can meet. Self-references in it show that reading stops at handles instead of
 * following them.
 */
#include "folian/adp/document/Dictionary_StructureTree.h"

#include <gtest/gtest.h>

#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Parse;

// 3 an element, 4 an array of kids, 5 an MCR, 6 a stream, 7 a number.
std::unique_ptr<Document> StructureFile()
{
    // Object 3 is its own kid and its own parent. Objects 9 and 99 are not defined here, though
    // the tests refer to them.
    return Testing::OpenWith({{3, "<< /Type /StructElem /S /P /K 3 0 R /P 3 0 R >>"},
                              {4, "[3 0 R 3 0 R]"},
                              {5, "<< /Type /MCR /MCID 2 >>"},
                              {6, "stream:abc"},
                              {7, "12"}});
}

// A repeated kid stays repeated, and "RoleMap", "ParentTree" and "IDTree" are dropped. In the list
// of direct kids, the dictionary with "Type" /Other fits no class and becomes null, while the one
// without a "Type" is taken as an element and gains its "Type" when written.
TEST(StructureTreeRoot, Table)
{
    auto doc = StructureFile();
    ExpectCases<Dictionary_StructureTreeRoot>(doc.get(), {
        {"<< /Type /StructTreeRoot >>", "<< /Type /StructTreeRoot >>"},
        {"<< >>", From("ERR_PDF_OBJECT_DAMAGED", "CheckDictionaryNameValue")},
        {"<< /Type /StructElem >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< /Type /StructTreeRoot /K [3 0 R 3 0 R 3 0 R] /RoleMap << /H /P >> /ParentTree 3 0 R /IDTree 3 0 R "
         "/ParentTreeNextKey 12 >>",
         "<< /Type /StructTreeRoot /K [3 0 R 3 0 R 3 0 R] /ParentTreeNextKey 12 >>"},
        {"<< /Type /StructTreeRoot /K 4 0 R >>", "<< /Type /StructTreeRoot /K 4 0 R >>"},
        {"<< /Type /StructTreeRoot /K [<< /Type /Other >> << /S /P >>] >>",
         "<< /Type /StructTreeRoot /K [null << /Type /StructElem /S /P >>] >>"},
        {"<< /Type /StructTreeRoot /ClassMap << /Bold << /O /Layout >> >> >>",
         "<< /Type /StructTreeRoot /ClassMap << /Bold << /O /Layout >> >> >>"},
    });
    // Both roots carry "K" as a reference; the target's kind decides the member. Object 4 is an
    // array, so Kids is set and K stays empty.
    const Dictionary_StructureTreeRoot byArray(doc.get(), Parse("<< /Type /StructTreeRoot /K 4 0 R >>"));
    EXPECT_TRUE(byArray.Kids.IsSet());
    EXPECT_FALSE(byArray.K.IsSet());
    // Object 3 is a single element, so this time K is set and Kids is not.
    const Dictionary_StructureTreeRoot byElement(doc.get(), Parse("<< /Type /StructTreeRoot /K 3 0 R >>"));
    EXPECT_TRUE(byElement.K.element.IsSet());
    EXPECT_FALSE(byElement.Kids.IsSet());
    // The factory refuses a direct dictionary without "Type" by leaving the handle unset; the
    // constructor raises on it.
    EXPECT_FALSE(SwapablePtr<Dictionary_StructureTreeRoot>(doc.get(), Parse("<< /K 1 >>")).IsSet());
}

// The long "K" list mixes every form of kid: its string fits none and turns into null, and
// "StmOwn" is lost because no member holds it. A lone kid of "Type" /Other is treated differently
// from one in a list: the whole "K" key disappears, as there is no place to hold.
TEST(StructureElement, Table)
{
    auto doc = StructureFile();
    ExpectCases<Dictionary_StructureElement>(doc.get(), {
        {"<< >>", "<< /Type /StructElem >>"},
        {"<< /Type /Sect >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< /K 5 >>", "<< /Type /StructElem /K 5 >>"},
        {"<< /K 7 0 R >>", "<< /Type /StructElem /K 7 0 R >>"},
        {"<< /K 3 0 R /P 3 0 R >>", "<< /Type /StructElem /P 3 0 R /K 3 0 R >>"},
        // A "K" array keeps every kid in its place and kind.
        {"<< /K [0 << /Type /MCR /MCID 1 /Pg 9 0 R /Stm 6 0 R /StmOwn 3 0 R >> << /Type /OBJR /Obj 6 0 R /Pg 9 0 R >> "
         "3 0 R << /S /Span /K 2 >> (x)] >>",
         "<< /Type /StructElem /K [0 << /Type /MCR /Pg 9 0 R /Stm 6 0 R /MCID 1 >> << /Type /OBJR /Pg 9 0 R /Obj 6 0 R >> "
         "3 0 R << /Type /StructElem /S /Span /K 2 >> null] >>"},
        // A direct kid goes to the class its Type names: an MCR keeps its MCID.
        {"<< /K << /Type /MCR /MCID 4 >> >>", "<< /Type /StructElem /K << /Type /MCR /MCID 4 >> >>"},
        {"<< /K << /Type /Other /Pg 9 0 R >> >>", "<< /Type /StructElem >>"},
        {"<< /ActualText <FEFF0041> /Alt (a) /E (e) /Lang (en) /T (t) /R 2 /ID (i) /S /Figure >>",
         "<< /Type /StructElem /S /Figure /ID (i) /R 2 /T (t) /Lang (en) /Alt (a) /E (e) /ActualText <FEFF0041> >>"},
        // "A" and "C" in forms other than a stream and a name are kept as read.
        {"<< /A << /O /Layout >> /C [/a /b] >>", "<< /Type /StructElem /A << /O /Layout >> /C [/a /b] >>"},
        {"<< /A 6 0 R /C /cls >>", "<< /Type /StructElem /A 6 0 R /C /cls >>"},
        {"<< /A [<< /O /List >> 1] >>", "<< /Type /StructElem /A [<< /O /List >> 1] >>"},
    });
    const Dictionary_StructureElement integer(doc.get(), Parse("<< /K 5 >>"));
    EXPECT_TRUE(integer.K.mcid.IsSet());
    // A direct number is offered to all four kid classes and to the list, and only the integer
    // takes it.
    EXPECT_FALSE(integer.K.element.IsSet() || integer.K.mcr.IsSet() || integer.K.objr.IsSet() || integer.Kids.IsSet());
    const Dictionary_StructureElement parent(doc.get(), Parse("<< /P 3 0 R /A 6 0 R >>"));
    // "P" is read by two rows; equal records show that both handles stand for object 3.
    EXPECT_EQ(parent.P.GetRep(), parent.PElement.GetRep());
    EXPECT_TRUE(parent.A.IsSet());
    // Object 6 is a stream, so the typed member takes it and the kept-as-read one is never tried.
    EXPECT_FALSE(parent.AOther.IsSet());
    const Dictionary_StructureElement mcr(doc.get(), Parse("<< /K << /Type /MCR /MCID 4 >> >>"));
    EXPECT_TRUE(mcr.K.mcr.IsSet());
    // OBJR would accept this dictionary too, so an unset objr shows that "Type" chose the class.
    EXPECT_FALSE(mcr.K.element.IsSet() || mcr.K.objr.IsSet());
}

// A reference kid gets every handle whose class's test its target passes
// (the walk tells them apart by "Type"), and nothing is built.
TEST(StructureElement, ReferenceKids)
{
    auto doc = StructureFile();
    struct Row {
        int object;
        const char* handles; // e element, i MCID, m MCR, o OBJR
    };
    // Object 3 passes as element, MCR and OBJR. Object 5 names another "Type" and so fails as an
    // element, but is still a dictionary for the other two. Object 7 is a number and sets the MCID
    // alone. The stream in object 6 and the undefined object 99 set nothing.
    for (const Row& row : {Row{3, "emo"}, Row{5, "mo"}, Row{6, ""}, Row{7, "i"}, Row{99, ""}}) {
        SCOPED_TRACE(row.object);
        const Dictionary_StructureElement element(
            doc.get(), Parse("<< /K " + std::to_string(row.object) + " 0 R >>"));
        const StructureKid& kid = element.K;
        // The letters are appended in the fixed order e, i, m, o, so the expected strings must
        // keep it.
        std::string handles;
        handles += kid.element.IsSet() ? "e" : "";
        handles += kid.mcid.IsSet() ? "i" : "";
        handles += kid.mcr.IsSet() ? "m" : "";
        handles += kid.objr.IsSet() ? "o" : "";
        EXPECT_EQ(handles, row.handles);
        for (const Memory::SwapablePtrBase* handle :
             {static_cast<const Memory::SwapablePtrBase*>(&kid.element), static_cast<const Memory::SwapablePtrBase*>(&kid.mcr)}) {
            // A null Object means the record exists but nothing has been built from it; checking
            // the target's kind must not load it.
            if (handle->IsSet())
                EXPECT_EQ(handle->GetRep()->Object, nullptr);
        }
    }
}

// Keys without a member ("StmOwn", "X", "V") vanish, and the rest come out in table order. In the
// mark information a string (true) and a number 1 are not booleans, so both keys are dropped
// without an error.
TEST(StructureLeaves, Tables)
{
    auto doc = StructureFile();
    ExpectCases<Dictionary_MarkedContentReference>(doc.get(), {
        {"<< /MCID 3 /Stm 6 0 R /Pg 9 0 R /Type /MCR /StmOwn 3 0 R >>",
         "<< /Type /MCR /Pg 9 0 R /Stm 6 0 R /MCID 3 >>"},
    });
    ExpectCases<Dictionary_ObjectReference>(doc.get(), {
        {"<< /Obj 6 0 R /Pg 9 0 R /Type /OBJR /X 1 >>", "<< /Type /OBJR /Pg 9 0 R /Obj 6 0 R >>"},
    });
    ExpectCases<Dictionary_UserProperty>(doc.get(), {
        {"<< /V 3 /H true /F (3 mm) /N /Width >>", "<< /N /Width /F (3 mm) /H true >>"},
    });
    ExpectCases<Dictionary_MarkInformation>(doc.get(), {
        {"<< /Marked true /Suspects false >>", "<< /Marked true /Suspects false >>"},
        {"<< /Marked (true) /UserProperties 1 >>", "<< >>"},
    });
    // MCR and OBJR factories test a reference's target: a dictionary only.
    EXPECT_TRUE(SwapablePtr<Dictionary_MarkedContentReference>(doc.get(), Testing::Ref(5)).IsSet());
    // Object 7 is a number, so the reference is not shared and the handle stays unset.
    EXPECT_FALSE(SwapablePtr<Dictionary_ObjectReference>(doc.get(), Testing::Ref(7)).IsSet());
}

// A kid naming its own element loads nothing while read.
TEST(StructureElement, SelfNamingKidLoadsNothing)
{
    auto doc = StructureFile();
    // Object 3 has itself as "K", so using the element reads a kid that leads straight back to it.
    // The equal records below show that the kid joined the existing record instead of starting a
    // second one.
    SwapablePtr<Dictionary_StructureElement> element(doc.get(), Testing::Ref(3), false);
    EXPECT_EQ(element->S->value, "P");
    EXPECT_EQ(element->K.element.GetRep(), element.GetRep());
}

} // namespace
} // namespace Zorvane::Folian::ADP
