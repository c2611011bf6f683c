/*
 * Checks which keys renditions, durations and their parameters keep, drop or refuse, by writing
 * back dictionaries given as text. Many inputs list their keys out of order, so the expected text
 * also pins the written order. Mistakes are tried at two levels: given straight to a class they
 * raise an error, while inside an optional handle a wrong type just leaves the member unset.
 */
#include "folian/adp/media/Dictionary_Rendition.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Own;
using Testing::Parse;

TEST(Rendition, Table)
{
    // Object 20 has no "Type", and the expected texts show it still as "20 0 R": a reference is
    // written back as such, not expanded.
    auto doc = Testing::OpenWith({{20, "<< /S /MR >>"}});
    // Keys of the other subtype vanish: a media rendition loses its "R", a selector its "C", "P"
    // and "SP". A selector whose "R" is a dictionary instead of an array passes, and the value is
    // written back untouched, without the "Type" that a typed element gains.
    ExpectCases<Dictionary_Rendition>(doc.get(), {
        {"<< /Type /Rendition /S /MR >>", "<< /Type /Rendition /S /MR >>"},
        {"<< /S /MR >>", "<< /Type /Rendition /S /MR >>"},
        {"<< /Type /Screen /S /MR >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< /S /SR >>", Own("ERR_PDF_SYNTAX", "Dictionary_Rendition")},
        {"<< /S /SR /R << /S /MR >> >>", "<< /Type /Rendition /S /SR /R << /S /MR >> >>"},
        {"<< /S (MR) >>", From("ERR_PDF_SYNTAX", "GetName")},
        {"<< /S /mr >>", Own("ERR_PDF_SYNTAX", "Dictionary_Rendition", "mr")},
        {"<< /S /MR /R [20 0 R] >>", "<< /Type /Rendition /S /MR >>"},
        {"<< /S /SR /R [] /C << /S /MCD >> /P << >> /SP << >> >>", "<< /Type /Rendition /S /SR /R [] >>"},
        {"<< /S /SR /R [20 0 R 5 << /S /MR >>] >>",
         "<< /Type /Rendition /S /SR /R [20 0 R null << /Type /Rendition /S /MR >>] >>"},
        {"<< /S /MR /MH << /C << /Type /Other >> >> /BE 5 >>", "<< /Type /Rendition /S /MR /MH << >> >>"},
        {"<< /BE << /C << /A true >> >> /MH << >> /N (n) /SP << /MH << /W 0 >> >> /P << /BE << /V 100 >> >> "
         "/C << /S /MCD >> /S /MR >>",
         "<< /Type /Rendition /S /MR /C << /Type /MediaClip /S /MCD >> "
         "/P << /Type /MediaPlayParams /BE << /V 100 >> >> /SP << /Type /MediaScreenParams /MH << /W 0 >> >> "
         "/N (n) /MH << >> /BE << /C << /Type /MediaCriteria /A true >> >> >>"},
    });
    // The same dictionary raises an error in the table above, where the class is built directly;
    // the handle tests the type name first and stays unset.
    EXPECT_FALSE(SwapablePtr<Dictionary_Rendition>(doc.get(), Parse("<< /Type /Screen /S /MR >>")).IsSet());
    EXPECT_TRUE(SwapablePtr<Dictionary_Rendition>(doc.get(), Testing::Ref(20)).IsSet());
}

TEST(PlayParameters, Table)
{
    auto doc = Testing::OpenWith({});
    // An empty "BE" is kept as an empty dictionary, not treated as absent. The last case gives the
    // pair's keys in reverse, and they come back in table order, from "V" to "RC".
    ExpectCases<Dictionary_Media_PlayParameters>(doc.get(), {
        {"<< /Type /MediaPlayParams >>", "<< /Type /MediaPlayParams >>"},
        {"<< >>", "<< /Type /MediaPlayParams >>"},
        {"<< /Type /Foo >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< /MH << /V 150 /RC 0 >> >>", "<< /Type /MediaPlayParams /MH << /V 150 /RC 0 >> >>"},
        {"<< /BE << >> >>", "<< /Type /MediaPlayParams /BE << >> >>"},
        {"<< /BE << /RC 2 /A false /D << /S /F >> /F 3 /C true /V 50 >> /PL << /A [] >> >>",
         "<< /Type /MediaPlayParams /PL << /Type /MediaPlayers /A [] >> "
         "/BE << /V 50 /C true /F 3 /D << /Type /MediaDuration /S /F >> /A false /RC 2 >> >>"},
    });
    EXPECT_FALSE(SwapablePtr<Dictionary_Media_PlayParameters>(doc.get(), Parse("<< /Type /Foo >>")).IsSet());
    // "T" matters for "/S /T" alone: there it must be present, though 5 will do and is written
    // back, while "/S /I" drops even a well-formed one.
    ExpectCases<Dictionary_Media_Duration>(doc.get(), {
        {"<< /S /F >>", "<< /Type /MediaDuration /S /F >>"},
        {"<< /S /T >>", Own("ERR_PDF_SYNTAX", "Dictionary_Media_Duration")},
        {"<< /S /T /T 5 >>", "<< /Type /MediaDuration /S /T /T 5 >>"},
        {"<< /S /I /T << /S /S >> >>", "<< /Type /MediaDuration /S /I >>"},
        {"<< /S /T /T << /S /S /V 3 >> >>", "<< /Type /MediaDuration /S /T /T << /Type /Timespan /S /S /V 3 >> >>"},
        {"<< /S /X >>", Own("ERR_PDF_SYNTAX", "Dictionary_Media_Duration", "X")},
        {"<< >>", Own("ERR_PDF_SYNTAX", "Dictionary_Media_Duration")},
    });
}

TEST(ScreenParameters, Table)
{
    // Object 30 is the target of the "MH" reference below, which is written back as "30 0 R"
    // rather than as its contents.
    auto doc = Testing::OpenWith({{30, "<< /W 1 >>"}});
    // A wrong element in "B" becomes null and keeps its place, so [1 /X 0] still has three
    // entries. The window "F" with a foreign "Type" is dropped whole.
    ExpectCases<Dictionary_Media_ScreenParameters>(doc.get(), {
        {"<< /Type /MediaScreenParams /BE << /W 0 /F << /D [320 240] /P 4 >> >> >>",
         "<< /Type /MediaScreenParams /BE << /W 0 /F << /Type /FWParams /D [320 240] /P 4 >> >> >>"},
        {"<< /BE << /F << /D [320] >> /W 7 /O 2 >> >>",
         "<< /Type /MediaScreenParams /BE << /W 7 /O 2 /F << /Type /FWParams /D [320] >> >> >>"},
        {"<< /MH << /B [1 /X 0] /F << /Type /Foo >> >> >>",
         "<< /Type /MediaScreenParams /MH << /B [1 null 0] >> >>"},
        {"<< /MH 30 0 R >>", "<< /Type /MediaScreenParams /MH 30 0 R >>"},
        {"<< /Type /Screen >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
    });
    // "TT" is read in pairs of language and text, so the trailing (fr) without a text is lost and
    // [(en) (Title)] remains. "Zed" has no row and is dropped.
    ExpectCases<Dictionary_FloatingWindowParameters>(doc.get(), {
        {"<< /TT [(en) (Title) (fr)] /R 2 /UC false /T true /O 1 /P 4 /RT 3 /D [1 2] /Zed 1 >>",
         "<< /Type /FWParams /D [1 2] /RT 3 /P 4 /O 1 /T true /UC false /R 2 /TT [(en) (Title)] >>"},
    });
}

} // namespace
} // namespace Zorvane::Folian::ADP
