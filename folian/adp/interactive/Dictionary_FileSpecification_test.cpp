/*
 * Covers the file specification classes with one small document of embedded files, an image stream
 * and a string. Tables of input and output text show which entries survive and in what order, and
 * direct handle checks show which objects a handle accepts. The same objects serve as good and bad
 * targets, which separates references taken unseen from those that are looked at.
 */
#include "folian/adp/interactive/Dictionary_FileSpecification.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::OpenWith;
using Testing::Parse;

// 12 and 13 embedded files, 14 an image stream, 15 a string.
std::unique_ptr<Document> FilesDocument()
{
    // Object 13 has no Type on purpose, to show that an embedded file may lack one.
    return OpenWith({{12, "streamdict:/Type /EmbeddedFile|one"},
                     {13, "stream:two"},
                     {14, "streamdict:/Type /XObject /Subtype /Image|x"},
                     {15, "(a.txt)"}});
}

TEST(FileSpecification, Table)
{
    auto doc = FilesDocument();
    // <FEFF006100> ends in half a UTF-16 unit, so UF is dropped. The last case lists the keys in
    // nearly reverse order to show that the output follows the table. There /RF 15 0 R stays
    // although object 15 is a string, since the reference is not followed.
    ExpectCases<Dictionary_FileSpecification>(doc.get(), {
        {"<< /Type /F /F (a.txt) >>", "<< /Type /Filespec /F (a.txt) >>"},
        {"<< >>", "<< /Type /Filespec >>"},
        {"<< /Type /Foo /F (a.txt) >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< /F /a.txt >>", "<< /Type /Filespec >>"},
        {"<< /ID [(a)] >>", "<< /Type /Filespec >>"},
        {"<< /ID [(a) 1] >>", "<< /Type /Filespec >>"},
        {"<< /ID [() ()] >>", "<< /Type /Filespec >>"},
        {"<< /ID [(a) ()] >>", "<< /Type /Filespec /ID [(a) ()] >>"},
        {"<< /V false >>", "<< /Type /Filespec >>"},
        {"<< /V true >>", "<< /Type /Filespec /V true >>"},
        {"<< /CI 12 0 R >>", "<< /Type /Filespec >>"},
        {"<< /UF <FEFF006100> >>", "<< /Type /Filespec >>"},
        {"<< /UF <FEFF0061002E007400780074> /Desc <FEFF0064> >>", "<< /Type /Filespec /UF (a.txt) /Desc (d) >>"},
        {"<< /Desc (x) /RF 15 0 R /EF << /F 12 0 R >> /V true /ID [(a) (b)] /Unix (u) /Mac (m) /DOS (d) "
         "/UF (U) /F <00FF> /FS /URL /Type /FileSpec >>",
         "<< /Type /Filespec /FS /URL /F <00FF> /UF (U) /DOS (d) /Mac (m) /Unix (u) /ID [(a) (b)] /V true "
         "/EF << /F 12 0 R >> /RF 15 0 R /Desc (x) >>"},
    });
}

TEST(FileSpecification, FactoryTakesOnlyTheDictionaryForm)
{
    auto doc = FilesDocument();
    using Handle = SwapablePtr<Dictionary_FileSpecification>;
    // The last argument decides whether a reference is looked at: object 15 is a string, so its
    // reference is accepted with false and refused with true, while direct objects are checked
    // even with false.
    EXPECT_FALSE(Handle(doc.get(), Parse("(report.pdf)"), false).IsSet());
    EXPECT_FALSE(Handle(doc.get(), Parse("<< /Type /Foo /F (a.txt) >>"), false).IsSet());
    EXPECT_TRUE(Handle(doc.get(), Parse("<< /Type /FileSpec >>"), false).IsSet());
    EXPECT_TRUE(Handle(doc.get(), Testing::Ref(15), false).IsSet());
    EXPECT_FALSE(Handle(doc.get(), Testing::Ref(15), true).IsSet());
}

TEST(EmbeddedFile, StreamAndParameters)
{
    auto doc = FilesDocument();
    const COS::ObjectPtr typed = Testing::Target(*doc, 12);
    const COS::ObjectPtr image = Testing::Target(*doc, 14);
    Stream_File file(doc.get(), typed);
    EXPECT_EQ(file.data, "one");
    // Written with its "Type" also when it had none.
    const COS::ObjectPtr written = Stream_File(doc.get(), Testing::Target(*doc, 13)).SaveSerialize();
    EXPECT_EQ(written->Text, "two");
    EXPECT_EQ(COS::Testing::Dump(written->Entries.Get("Type")), COS::Testing::Dump(Parse("/EmbeddedFile")));
    // The constructor raises on the image's Type; the handle built next from the same object just
    // stays empty.
    EXPECT_NE(Testing::Code([&] { Stream_File(doc.get(), image); }), "none");
    EXPECT_FALSE(SwapablePtr<Stream_File>(doc.get(), image, false).IsSet());
    EXPECT_TRUE(SwapablePtr<Stream_File>(doc.get(), Testing::Target(*doc, 13), false).IsSet());
    EXPECT_FALSE(SwapablePtr<Stream_File>(doc.get(), Testing::Ref(14), true).IsSet());

    // Wrong kinds are dropped one by one: ResFork is a dictionary and not a stream, so it goes
    // while its siblings in Mac stay. The date (2020) is not taken either, but the full one is.
    ExpectCases<Dictionary_EmbeddedFileParameter>(doc.get(), {
        {"<< /CheckSum <AB> /Mac << /Subtype 5 /Creator 7 /ResFork << >> >> /ModDate (D:20200101000000Z) "
         "/CreationDate (2020) /Size 12 >>",
         "<< /Size 12 /ModDate (D:20200101000000Z) /Mac << /Subtype 5 /Creator 7 >> /CheckSum <AB> >>"},
        {"<< /Size (12) /Mac (m) >>", "<< >>"},
    });
    // /DOS 1 is a direct number and is dropped, and F is written before Unix whatever the input
    // order.
    ExpectCases<Dictionary_EmbeddedFileStreams>(doc.get(), {
        {"<< /Unix 13 0 R /F 12 0 R /DOS 1 >>", "<< /F 12 0 R /Unix 13 0 R >>"},
    });
}

TEST(RelatedFiles, ArraysKeepEveryPlace)
{
    auto doc = FilesDocument();
    // The name, the number and the image reference each become null, so the array keeps its four
    // places and later elements do not shift. A whole value is treated otherwise: the direct
    // string under DOS is dropped, while the reference under UF stays unseen.
    ExpectCases<Dictionary_RelatedFiles>(doc.get(), {
        {"<< /F [(a.txt) 12 0 R (b.txt) 13 0 R] >>", "<< /F [(a.txt) 12 0 R (b.txt) 13 0 R] >>"},
        {"<< /F [(a.txt) /Oops 42 14 0 R] >>", "<< /F [(a.txt) null null null] >>"},
        {"<< /UF 15 0 R /DOS (d) >>", "<< /UF 15 0 R >>"},
    });
    // Resources has no row in the table, so it is lost on writing, and any name is accepted as
    // Type.
    ExpectCases<Dictionary_Slideshow>(doc.get(), {
        {"<< /Type /SlideShow /Subtype /Embedded /Resources << /Names [] >> /StartResource (slide1) >>",
         "<< /Type /SlideShow /Subtype /Embedded /StartResource (slide1) >>"},
        {"<< /Type /Foo >>", "<< /Type /Foo >>"},
    });
}

} // namespace
} // namespace Zorvane::Folian::ADP
