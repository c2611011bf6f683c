/*
 * Runs the optional-content types through tables of cases, each a dictionary with the text it must
 * be written back as or the error it must raise. The tests share one small file with a group, a
 * membership and an array of groups, so that references can point at the right type or a wrong
 * one. Separate checks look at the handles where the written text would not tell two members
 * apart.
 */
#include "folian/adp/document/Dictionary_OptionalContent.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Parse;

// 3 a group, 4 a membership, 5 an array of groups.
std::unique_ptr<Document> ContentFile()
{
    return Testing::OpenWith({{3, "<< /Type /OCG /Name (g) >>"}, {4, "<< /Type /OCMD /OCGs 3 0 R >>"},
                              {5, "[3 0 R 3 0 R]"}});
}

TEST(OptionalContentGroup, Table)
{
    auto doc = ContentFile();
    // A missing Type and a wrong one give different errors. <FEFF0041> is written as (A), while
    // <FEFF00410391> stays UTF-16 for its second character. A string as Intent and an array as
    // Usage are dropped without an error.
    ExpectCases<Dictionary_OC_Group>(doc.get(), {
        {"<< /Type /OCG >>", "<< /Type /OCG /Name () >>"},
        {"<< >>", From("ERR_PDF_OBJECT_DAMAGED", "CheckDictionaryNameValue")},
        {"<< /Type /OCMD >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< /Type /OCG /Name <FEFF00410391> >>", "<< /Type /OCG /Name <FEFF00410391> >>"},
        {"<< /Type /OCG /Name <FEFF0041> >>", "<< /Type /OCG /Name (A) >>"},
        {"<< /Type /OCG /Name /n >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /Type /OCG /Name <FEFF00> >>", "! Folian::ERR_PDF_SYNTAX Zorvane::Folian::COS::TextStringDecode"},
        {"<< /Type /OCG /Intent /Design >>", "<< /Type /OCG /Name () /Intent /Design >>"},
        {"<< /Type /OCG /Intent [/View] >>", "<< /Type /OCG /Name () >>"},
        {"<< /Type /OCG /Intent [/View /Design] >>", "<< /Type /OCG /Name () /Intent [/View /Design] >>"},
        {"<< /Type /OCG /Intent [/Design 3 /View] >>", "<< /Type /OCG /Name () /Intent /Design >>"},
        {"<< /Type /OCG /Intent (View) /Usage [1] >>", "<< /Type /OCG /Name () >>"},
        {"<< /Type /OCG /Usage 3 0 R >>", "<< /Type /OCG /Name () /Usage 3 0 R >>"},
    });
    // The factory wants the Type itself; with the check it tests a reference.
    EXPECT_FALSE(SwapablePtr<Dictionary_OC_Group>(doc.get(), Parse("<< /Name (g) >>"), false).IsSet());
    // Object 4 is a membership: the check looks at the target and refuses it, and without the
    // check the same reference is taken as it is.
    EXPECT_FALSE(SwapablePtr<Dictionary_OC_Group>(doc.get(), Testing::Ref(4), true).IsSet());
    EXPECT_TRUE(SwapablePtr<Dictionary_OC_Group>(doc.get(), Testing::Ref(4), false).IsSet());
}

TEST(OptionalContentMembership, Table)
{
    auto doc = ContentFile();
    // A policy must be a name, so 2 fails, but an unknown name falls back to AnyOn and is not
    // written. VE comes back as it was, nested arrays included.
    ExpectCases<Dictionary_OC_Membership>(doc.get(), {
        {"<< /Type /OCMD >>", "<< /Type /OCMD >>"},
        {"<< /Type /OCMD /P /AnyOff >>", "<< /Type /OCMD /P /AnyOff >>"},
        {"<< /Type /OCMD /P /AnyOn >>", "<< /Type /OCMD >>"},
        {"<< /Type /OCMD /P /anyoff >>", "<< /Type /OCMD >>"},
        {"<< /Type /OCMD /P 2 >>", From("ERR_PDF_SYNTAX", "GetName")},
        {"<< /VE [/And 3 0 R [/Not 3 0 R]] /OCGs [3 0 R /x] /Type /OCMD /P /AllOff >>",
         "<< /Type /OCMD /OCGs [3 0 R null] /P /AllOff /VE [/And 3 0 R [/Not 3 0 R]] >>"},
        {"<< /Type /OCMD /OCGs 5 0 R /VE 4 0 R >>", "<< /Type /OCMD /OCGs 5 0 R /VE 4 0 R >>"},
        {"<< /Type /OCMD /OCGs 3 /Extra 1 >>", "<< /Type /OCMD >>"},
    });
    // Both inputs are written back under the same key, so just the handles show that the target's
    // type picked the member.
    const Dictionary_OC_Membership one(doc.get(), Parse("<< /Type /OCMD /OCGs 3 0 R >>"));
    EXPECT_TRUE(one.OCG.IsSet());
    EXPECT_FALSE(one.OCGs.IsSet());
    const Dictionary_OC_Membership list(doc.get(), Parse("<< /Type /OCMD /OCGs 5 0 R >>"));
    EXPECT_TRUE(list.OCGs.IsSet());
    EXPECT_FALSE(list.OCG.IsSet());
}

TEST(OptionalContentProperties, Table)
{
    auto doc = ContentFile();
    // A misfit inside a list becomes null so that the others keep their places, and a group listed
    // twice stays twice. A misfit straight under a key, like the array in D, loses the key.
    ExpectCases<Dictionary_OC_Properties>(doc.get(), {
        {"<< >>", "<< >>"},
        {"<< /D [1] /OCGs 5 0 R >>", "<< /OCGs 5 0 R >>"},
        {"<< /Configs [<< /Name (c) >> 7] /D << /BaseState /OFF /ON [3 0 R /n 3 0 R] >> /OCGs [3 0 R] >>",
         "<< /OCGs [3 0 R] /D << /BaseState /OFF /ON [3 0 R null 3 0 R] >> /Configs [<< /Name (c) >> null] >>"},
    });
    // In Order, 4 0 R is a membership, neither a group nor an array, and becomes null; 5 0 R leads
    // to an array and stays.
    ExpectCases<Dictionary_OC_Configuration>(doc.get(), {
        {"<< >>", "<< >>"},
        {"<< /BaseState (OFF) /ListMode /VisiblePages >>", "<< /ListMode /VisiblePages >>"},
        // Two levels of order; a deeper array and a bare string become null.
        {"<< /Order [3 0 R [(Label) 3 0 R 3 0 R [3 0 R]] (x) 4 0 R 5 0 R] >>",
         "<< /Order [3 0 R [(Label) 3 0 R 3 0 R null] null null 5 0 R] >>"},
        {"<< /RBGroups [[3 0 R 3 0 R] [3 0 R 3 0 R]] /Locked [3 0 R] >>",
         "<< /RBGroups [[3 0 R 3 0 R] [3 0 R 3 0 R]] /Locked [3 0 R] >>"},
        {"<< /AS [<< /Event /View /Category [/Zoom] /OCGs [3 0 R] /X 1 >> 2] >>",
         "<< /AS [<< /Event /View /OCGs [3 0 R] /Category [/Zoom] >> null] >>"},
        {"<< /Intent [/View] /Name (n) /Creator (c) >>", "<< /Name (n) /Creator (c) >>"},
        {"<< /Intent /Design >>", "<< /Intent /Design >>"},
        {"<< /Name <FEFF004100> >>", "! Folian::ERR_PDF_SYNTAX Zorvane::Folian::COS::TextStringDecode"},
    });
}

TEST(OptionalContentUsage, Table)
{
    auto doc = ContentFile();
    // Entries of these inner dictionaries are written in key order, max before min, and those of
    // the wrong type are left out. PageElement keeps its reference although object 3 is a group.
    ExpectCases<Dictionary_OC_Usage>(doc.get(), {
        {"<< >>", "<< >>"},
        {"<< /Zoom << /min 2 /max 8 /x /n >> >>", "<< /Zoom << /max 8 /min 2 >> >>"},
        {"<< /Print << /Subtype /Trapping /PrintState /ON /x (s) >> >>",
         "<< /Print << /PrintState /ON /Subtype /Trapping >> >>"},
        {"<< /Language << /Preferred /ON /Lang (en-US) >> >>", "<< /Language << /Lang (en-US) /Preferred /ON >> >>"},
        {"<< /User << /Type /Ind /Name [(a) (b)] >> >>", "<< /User << /Type /Ind >> >>"},
        {"<< /View [1] /Export 3 /PageElement 3 0 R >>", "<< /PageElement 3 0 R >>"},
        {"<< /CreatorInfo << /Creator (x) /Subtype /Artwork >> >>",
         "<< /CreatorInfo << /Creator (x) /Subtype /Artwork >> >>"},
    });
    // Event must be a name; a string gives no handle, and the key is lost without an error.
    ExpectCases<Dictionary_UsageApplication>(doc.get(), {
        {"<< /Event (View) >>", "<< >>"},
    });
}

} // namespace
} // namespace Zorvane::Folian::ADP
