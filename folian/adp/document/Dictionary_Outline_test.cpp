/*
 * Pins how outline items, page labels and metadata streams are read and written back. The table
 * tests hand pairs to ExpectCases: a source dictionary, and either the text it is written as or
 * the error it raises. The remaining checks build single objects and look at which handles are set
 * and whether two handles share one record. Each test opens its own small document, whose numbered
 * objects are the targets of references such as 3 0 R.
 */
#include "folian/adp/document/Dictionary_Outline.h"

#include <gtest/gtest.h>

#include "folian/adp/document/Stream_Metadata.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Parse;

// 3 a string, 4 an item whose "Next" leads back to itself, 5 an array.
std::unique_ptr<Document> OutlineFile()
{
    return Testing::OpenWith({{3, "(named)"}, {4, "<< /Title (a) /Next 4 0 R /Parent 4 0 R >>"}, {5, "[1 0 R /Fit]"}});
}

// Lenient keys lose an unusable value quietly, while "C" raises. A "F" of 5000000000 does not fit
// 32 bits, so F stays 0 and is not written, but [1 /X 0] in "C" stops the read. With "Count" given
// twice the later value holds, and 3.7 is cut to 3.
TEST(Outline, Table)
{
    auto doc = OutlineFile();
    ExpectCases<Dictionary_Outline>(doc.get(), {
        {"<< >>", "<< >>"},
        {"<< /SE 4 0 R /Title (t) /Type /Outlines >>", "<< /Type /Outlines /Title (t) >>"},
        {"<< /Dest /Chapter >>", "<< /Dest /Chapter >>"},
        {"<< /Dest [1 0 R /Fit] >>", "<< /Dest [1 0 R /Fit] >>"},
        {"<< /Dest 3 0 R >>", "<< /Dest 3 0 R >>"},
        {"<< /Dest 5 0 R >>", "<< /Dest 5 0 R >>"},
        {"<< /Dest 12 >>", "<< >>"},
        {"<< /F 2 >>", "<< /F 2 >>"},
        {"<< /F 0 >>", "<< >>"},
        {"<< /F -1 >>", "<< >>"},
        {"<< /F 5000000000 >>", "<< >>"},
        {"<< /C [1 0 0] >>", "<< /C [1 0 0] >>"},
        {"<< /C [1 0] >>", "<< /C [1 0] >>"},
        {"<< /C 5 >>", From("ERR_PDF_SYNTAX", "GetArrayOfDoubleT1")},
        {"<< /C [1 /X 0] >>", From("ERR_PDF_SYNTAX", "GetDouble 5")},
        {"<< /Count -3 >>", "<< /Count -3 >>"},
        {"<< /Count 2147483647 /Count 3.7 >>", "<< /Count 3 >>"},
        // Keys in the table's order whatever the file's; links stay references.
        {"<< /F 1 /C [0 1 0] /A 4 0 R /Next 4 0 R /Prev 4 0 R /Parent 4 0 R /Title (x) /Count 1 /Last 4 0 R "
         "/First 4 0 R /Type /Outlines >>",
         "<< /Type /Outlines /First 4 0 R /Last 4 0 R /Count 1 /Title (x) /Parent 4 0 R /Prev 4 0 R /Next 4 0 R "
         "/A 4 0 R /C [0 1 0] /F 1 >>"},
        // A direct child is built at once.
        {"<< /First << /Title (c) /SE 1 >> >>", "<< /First << /Title (c) >> >>"},
    });

    // The three forms of "Dest": only the one its kind fits is set.
    const Dictionary_Outline name(doc.get(), Parse("<< /Dest /Chapter >>"));
    EXPECT_TRUE(name.DestName.IsSet());
    EXPECT_FALSE(name.Dest.IsSet() || name.DestString.IsSet());
    const Dictionary_Outline string(doc.get(), Parse("<< /Dest 3 0 R >>"));
    // The value is a reference here, so the choice rests on the kind of its target: object 3 is a
    // string.
    EXPECT_TRUE(string.DestString.IsSet());
    EXPECT_FALSE(string.Dest.IsSet() || string.DestName.IsSet());
    const Dictionary_Outline array(doc.get(), Parse("<< /Dest 5 0 R >>"));
    // Object 5 is an array, which makes the same reference form an explicit destination.
    EXPECT_TRUE(array.Dest.IsSet());
    EXPECT_FALSE(array.DestName.IsSet() || array.DestString.IsSet());
}

// Object 4 is its own "Next" and "Parent", so a reader that followed links while building would
// never finish.
TEST(Outline, LoopsCostNothingToRead)
{
    auto doc = OutlineFile();
    SwapablePtr<Dictionary_Outline> item(doc.get(), Testing::Ref(4));
    EXPECT_EQ(item->Title->text, u"a");
    // Its own "Next" and "Parent" share its record: nothing more is built.
    EXPECT_EQ(item->Next.GetRep(), item.GetRep());
    // Comparing records tests identity: two separate loads of object 4 would have equal content
    // but different records.
    EXPECT_EQ(item->Parent.GetRep(), item.GetRep());
}

// A style must match exactly: /d, /DD and the string (D) all leave S at None, and "S" is not
// written. A start of 1, 0 or -4 ends as 1 and is dropped too. A wrong "Type" raises, and so does
// the prefix <FEFF00>, a byte order mark followed by half of a UTF-16 unit.
TEST(PageLabel, Table)
{
    auto doc = OutlineFile();
    ExpectCases<Dictionary_PageLabel>(doc.get(), {
        {"<< >>", "<< /Type /PageLabel >>"},
        {"<< /S /D >>", "<< /Type /PageLabel /S /D >>"},
        {"<< /S /d >>", "<< /Type /PageLabel >>"},
        {"<< /S /DD >>", "<< /Type /PageLabel >>"},
        {"<< /S (D) >>", "<< /Type /PageLabel >>"},
        {"<< /St 1 >>", "<< /Type /PageLabel >>"},
        {"<< /St 0 >>", "<< /Type /PageLabel >>"},
        {"<< /St -4 >>", "<< /Type /PageLabel >>"},
        {"<< /St 7 /P (A-) /S /a >>", "<< /Type /PageLabel /S /a /P (A-) /St 7 >>"},
        {"<< /Type /Page >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< /P <FEFF00> >>", "! Folian::ERR_PDF_SYNTAX Zorvane::Folian::COS::TextStringDecode"},
    });
    // Through a handle the wrong "Type" gives an unset handle, where the constructor in the table
    // above raises. An absent "Type" is accepted.
    EXPECT_FALSE(SwapablePtr<Dictionary_PageLabel>(doc.get(), Parse("<< /Type /Page >>")).IsSet());
    EXPECT_TRUE(SwapablePtr<Dictionary_PageLabel>(doc.get(), Parse("<< /S /R >>")).IsSet());
}

TEST(Metadata, FactoryAndConstructor)
{
    // Object 4 is the well-formed stream with one extra key. Object 5 lacks "Type", object 6 has
    // its "Subtype" in lower case, and object 3 is no stream at all, yet a reference to it still
    // gives a handle.
    auto doc = Testing::OpenWith({{3, "<< /Type /Font >>"},
                                  {4, "streamdict:/Type /Metadata /Subtype /XML /Extra 1|<x/>"},
                                  {5, "streamdict:/Subtype /XML|<x/>"},
                                  {6, "streamdict:/Type /Metadata /Subtype /xml|<x/>"}});
    Document* d = doc.get();
    const COS::ObjectPtr written = Stream_Metadata(d, Testing::Target(*doc, 4)).SaveSerialize();
    ASSERT_TRUE(written->IsStream());
    EXPECT_EQ(written->Entries.Count(), 2u) << "only Type and Subtype";
    EXPECT_EQ(written->Entries.Get("Subtype")->Text, "XML");
    // A missing name and a wrong one raise different codes, so the two cases are kept apart.
    EXPECT_EQ(Testing::Code([&] { Stream_Metadata(d, Testing::Target(*doc, 5)); }), "Folian::ERR_PDF_OBJECT_DAMAGED");
    EXPECT_EQ(Testing::Code([&] { Stream_Metadata(d, Testing::Target(*doc, 6)); }), "Folian::ERR_PDF_SYNTAX");
    // A reference is shared unchecked; a direct stream needs both names.
    EXPECT_TRUE(SwapablePtr<Stream_Metadata>(d, Testing::Ref(3)).IsIndirect());
    EXPECT_TRUE(SwapablePtr<Stream_Metadata>(d, Testing::Target(*doc, 4)).IsSet());
    // The streams that made the constructor raise give unset handles here.
    EXPECT_FALSE(SwapablePtr<Stream_Metadata>(d, Testing::Target(*doc, 5)).IsSet());
    EXPECT_FALSE(SwapablePtr<Stream_Metadata>(d, Testing::Target(*doc, 6)).IsSet());
    // Both names are right, but a plain dictionary is not a stream.
    EXPECT_FALSE(SwapablePtr<Stream_Metadata>(d, Parse("<< /Type /Metadata /Subtype /XML >>")).IsSet());
}

} // namespace
} // namespace Zorvane::Folian::ADP
