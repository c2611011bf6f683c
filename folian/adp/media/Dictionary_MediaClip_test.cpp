/*
 * Checks media clips, permissions, offsets and time spans by writing back what was read and
 * comparing text or error. The cases separate three outcomes for a bad value: it is dropped, it is
 * kept as read, or it raises. The last test nests clip sections through "D" past the limit, once
 * through the parser and once with objects linked in memory, so that the constructor's own guard
 * is reached as well.
 */
#include "folian/adp/media/Dictionary_MediaClip.h"

#include <string>

#include <gtest/gtest.h>

#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Own;

// 10 a file specification, 11 a form, 12 an image, 13 a string.
std::unique_ptr<Document> ClipDocument()
{
    // The form has no /Type and must still be taken as a form; the image is a stream too and must
    // be refused because of its /Subtype.
    return Testing::OpenWith({{10, "<< /Type /F /F (movie.mp4) >>"},
                              {11, "streamdict:/Subtype /Form /BBox [0 0 1 1]|q Q"},
                              {12, "streamdict:/Type /XObject /Subtype /Image|x"},
                              {13, "(clip)"}});
}

TEST(MediaClip, Table)
{
    auto doc = ClipDocument();
    // An optional "D" that fits nothing disappears, while the required "D" of a section survives
    // as read. "Alt" keeps whole pairs only: the lone (fr) is cut off, and a pair starting with
    // the name /en is dropped, leaving an empty array that is still written. The two long cases
    // give the keys in reverse to show that the output order comes from the rows and not from the
    // input.
    ExpectCases<Dictionary_MediaClip>(doc.get(), {
        {"<< /S /MCD /D 10 0 R >>", "<< /Type /MediaClip /S /MCD /D 10 0 R >>"},
        {"<< /S /MCD /D 11 0 R >>", "<< /Type /MediaClip /S /MCD /D 11 0 R >>"},
        {"<< /S /MCD /D (movie.mp4) >>", "<< /Type /MediaClip /S /MCD >>"},
        {"<< /S /MCD /D 12 0 R >>", "<< /Type /MediaClip /S /MCD >>"},
        {"<< /S /MCS >>", Own("ERR_PDF_SYNTAX", "Dictionary_MediaClip")},
        {"<< >>", Own("ERR_PDF_SYNTAX", "Dictionary_MediaClip")},
        {"<< /S /MCX >>", Own("ERR_PDF_SYNTAX", "Dictionary_MediaClip", "MCX")},
        {"<< /S (MCD) >>", From("ERR_PDF_SYNTAX", "GetName")},
        {"<< /Type /Rendition /S /MCD >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        // A clip section's "D" that gives no clip is kept as read.
        {"<< /S /MCS /D 1 >>", "<< /Type /MediaClip /S /MCS /D 1 >>"},
        {"<< /S /MCS /D 13 0 R /CT (video/mp4) /P << >> /PL << >> >>", "<< /Type /MediaClip /S /MCS /D 13 0 R >>"},
        {"<< /S /MCD /CT () >>", "<< /Type /MediaClip /S /MCD >>"},
        {"<< /S /MCD /CT <E9> >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /S /MCD /Alt [(en) (Hello) (fr)] >>", "<< /Type /MediaClip /S /MCD /Alt [(en) (Hello)] >>"},
        {"<< /S /MCD /Alt [/en (Hello)] >>", "<< /Type /MediaClip /S /MCD /Alt [] >>"},
        {"<< /S /MCD /MH << >> /BE << /BU (http://x) >> >>",
         "<< /Type /MediaClip /S /MCD /MH << >> /BE << /BU (http://x) >> >>"},
        {"<< /N (n) /BE << >> /MH << /B << /S /F /F 10 >> >> /Alt [(en) (x)] /D << /S /MCD /D 10 0 R >> /S /MCS >>",
         "<< /Type /MediaClip /S /MCS /D << /Type /MediaClip /S /MCD /D 10 0 R >> /Alt [(en) (x)] "
         "/MH << /B << /Type /MediaOffset /S /F /F 10 >> >> /BE << >> /N (n) >>"},
        {"<< /N (n) /BE << >> /MH << /BU (b) >> /PL << /MU [] >> /Alt [] /P << /TF (TEMPACCESS) >> "
         "/CT (video/mp4) /D 10 0 R /S /MCD >>",
         "<< /Type /MediaClip /S /MCD /D 10 0 R /CT (video/mp4) /P << /Type /MediaPermissions /TF (TEMPACCESS) >> "
         "/Alt [] /PL << /Type /MediaPlayers /MU [] >> /MH << /BU (b) >> /BE << >> /N (n) >>"},
    });
    // The match needs a string in the exact case; anything else falls back to TEMPNEVER without an
    // error.
    ExpectCases<Dictionary_Media_Permissions>(doc.get(), {
        {"<< /TF (TEMPACCESS) >>", "<< /Type /MediaPermissions /TF (TEMPACCESS) >>"},
        {"<< /TF /TEMPACCESS >>", "<< /Type /MediaPermissions /TF (TEMPNEVER) >>"},
        {"<< /TF (tempaccess) >>", "<< /Type /MediaPermissions /TF (TEMPNEVER) >>"},
        {"<< >>", "<< /Type /MediaPermissions /TF (TEMPNEVER) >>"},
    });
}

TEST(MediaOffset, OffsetsAndTimeSpans)
{
    auto doc = ClipDocument();
    // Only the key named by "S" counts: with /S /F, the valid "T" and "M" beside it are ignored. A
    // missing key raises, but one of the wrong type, such as /M 5, is written back unchanged. In
    // the last case the time span is accepted for its "S", and its own constructor then raises
    // over the missing "V".
    ExpectCases<Dictionary_MediaOffset>(doc.get(), {
        {"<< /S /F /F 10 /T << /S /S /V 1 >> /M (m) >>", "<< /Type /MediaOffset /S /F /F 10 >>"},
        {"<< /S /M >>", Own("ERR_PDF_SYNTAX", "Dictionary_MediaOffset")},
        {"<< /S /M /M 5 >>", "<< /Type /MediaOffset /S /M /M 5 >>"},
        {"<< /S /t >>", Own("ERR_PDF_SYNTAX", "Dictionary_MediaOffset", "t")},
        {"<< /S /TF >>", Own("ERR_PDF_SYNTAX", "Dictionary_MediaOffset", "TF")},
        // The time span's factory declines one without "S": kept as read.
        {"<< /S /T /T << /V 1 >> >>", "<< /Type /MediaOffset /S /T /T << /V 1 >> >>"},
        {"<< /S /T /T << /S /S /V 2.5 >> >>", "<< /Type /MediaOffset /S /T /T << /Type /Timespan /S /S /V 2.5 >> >>"},
        {"<< /S /T /T << /S /S >> >>", Own("ERR_PDF_SYNTAX", "Dictionary_Timespan")},
    });
    // The constructor is called directly here, so a missing "S" raises instead of being declined.
    // Its code differs from that of a wrong "S": ERR_PDF_OBJECT_DAMAGED against ERR_PDF_SYNTAX.
    ExpectCases<Dictionary_Timespan>(doc.get(), {
        {"<< /V 1 >>", From("ERR_PDF_OBJECT_DAMAGED", "CheckDictionaryNameValue")},
        {"<< /S /T /V 1 >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< /S /S /V 2.5 >>", "<< /Type /Timespan /S /S /V 2.5 >>"},
        {"<< /S /S /V (x) >>", "<< /Type /Timespan /S /S /V (x) >>"},
        {"<< /S /S >>", Own("ERR_PDF_SYNTAX", "Dictionary_Timespan")},
    });
}

TEST(MediaClip, DeepDirectSectionChainsRaise)
{
    auto doc = ClipDocument();
    const int depth = 100000;
    std::string text;
    // A level takes 17 characters, 14 to open and 3 to close, so 1700013 in all fit in the 2000000
    // reserved.
    text.reserve(depth * 20);
    for (int i = 0; i < depth; ++i)
        text += "<< /S /MCS /D ";
    // The chain ends in a data clip, which needs no "D"; a section there would raise for its
    // missing key and not for the depth.
    text += "<< /S /MCD >>";
    for (int i = 0; i < depth; ++i)
        text += " >>";
    // Parsing and construction share the lambda, so the error may come from either.
    EXPECT_EQ(Testing::Code([&] {
                  const COS::ObjectPtr chain = Testing::Parse(text);
                  Dictionary_MediaClip clip(doc.get(), chain);
              }),
              "Folian::ERR_PDF_SYNTAX");
    // Built in memory, past the reader's own bound: the clip's guard ends it.
    const std::uint32_t limit = Quelm::GetLimits().directObjectNesting;
    COS::ObjectPtr chain = Testing::Parse("<< /S /MCD >>");
    for (std::uint32_t i = 0; i < limit; ++i) {
        // A section without "D" is not yet a valid clip, but parsing builds only the plain
        // dictionary. The key is added on the next line, before a constructor sees it.
        COS::ObjectPtr outer = Testing::Parse("<< /S /MCS >>");
        outer->Entries.Set("D", chain);
        chain = outer;
    }
    // Names the constructor as the raising frame, which the code alone would not show, since the
    // parsed chain above ends with the same one.
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { Dictionary_MediaClip(doc.get(), chain); },
                                             "Folian::ERR_PDF_SYNTAX",
                                             "Zorvane::Folian::ADP::Dictionary_MediaClip::Dictionary_MediaClip", 0));
}

} // namespace
} // namespace Zorvane::Folian::ADP
