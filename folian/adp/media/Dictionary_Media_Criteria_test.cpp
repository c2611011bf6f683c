/*
 * Runs the criteria and player tables over small dictionaries given as text and compares what is
 * written back, or the error raised, with the second value of each pair. Own names the class whose
 * required key is missing, From the helper that refused a value. The documents hold a few indirect
 * objects so that references can be tried beside direct values.
 */
#include "folian/adp/media/Dictionary_Media_Criteria.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Own;

TEST(Criteria, Table)
{
    auto doc = Testing::OpenWith({{40, "<< /U (x) >>"}});
    // In "V" the 3 is no dictionary and becomes null, so the array keeps its length and the other
    // elements their places. A "D" that is a dictionary but lacks its own "V" is not skipped like
    // a mistyped value: it fails the whole criteria.
    ExpectCases<Dictionary_Media_Criteria>(doc.get(), {
        {"<< /Type /MediaCriteria >>", "<< /Type /MediaCriteria >>"},
        {"<< >>", "<< /Type /MediaCriteria >>"},
        {"<< /A 1 /V << /U (x) >> >>", "<< /Type /MediaCriteria >>"},
        {"<< /L [(en-US)] /P [/1.5 /1.7] /V [40 0 R << /U (u) >> 3] /Z << /V [640 480] >> /D << /V 8 >> "
         "/R 1000 /S true /O false /C true /A false >>",
         "<< /Type /MediaCriteria /A false /C true /O false /S true /R 1000 /D << /Type /MinBitDepth /V 8 >> "
         "/Z << /Type /MinScreenSize /V [640 480] >> /V [40 0 R << /U (u) >> null] /P [/1.5 /1.7] /L [(en-US)] >>"},
        {"<< /D << /M 1 >> >>", Own("ERR_PDF_SYNTAX", "Dictionary_MinimumBitDepth")},
    });
    // A name is no string, and the byte E9 lies above 127, outside ASCII, so both forms of "U" are
    // refused.
    ExpectCases<Dictionary_SoftwareIdentifier>(doc.get(), {
        {"<< /Type /Foo /U (vnd.adobe.swname:ADBE_Acrobat) >>", "<< /Type /Foo /U (vnd.adobe.swname:ADBE_Acrobat) >>"},
        {"<< /U (u) /L [5] /H [6] /OS [(Win)] /HI true /LI false >>", "<< /U (u) /LI false /HI true >>"},
        {"<< /LI true >>", Own("ERR_PDF_STRUCTURE", "Dictionary_SoftwareIdentifier")},
        {"<< /U /u >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /U <E9> >>", From("ERR_PDF_SYNTAX", "GetString")},
    });
    // 4294967295 is 2^32 - 1, the largest "V"; one more, or -1, raises an error. "M" is signed and
    // lenient: 2147483648 is 2^31, one too many, and just disappears.
    ExpectCases<Dictionary_MinimumBitDepth>(doc.get(), {
        {"<< /V -1 >>", From("ERR_OUT_OF_RANGE", "GetIntegerT 0")},
        {"<< /V 4294967296 >>", From("ERR_OUT_OF_RANGE", "GetIntegerT 0")},
        {"<< /V 4294967295 >>", "<< /Type /MinBitDepth /V 4294967295 >>"},
        {"<< /V (8) >>", From("ERR_PDF_SYNTAX", "GetIntegerT 4")},
        {"<< /V 8 /M 2147483648 >>", "<< /Type /MinBitDepth /V 8 >>"},
        {"<< /V 8 /M -1 >>", "<< /Type /MinBitDepth /V 8 /M -1 >>"},
        {"<< /V 8 /M 0 >>", "<< /Type /MinBitDepth /V 8 >>"},
    });
    // The length of "V" is not checked, so one number or three pass as well as two.
    ExpectCases<Dictionary_MinimumScreenSize>(doc.get(), {
        {"<< /V [640] >>", "<< /Type /MinScreenSize /V [640] >>"},
        {"<< /V [640 480 1] /M 2 >>", "<< /Type /MinScreenSize /V [640 480 1] /M 2 >>"},
        {"<< /V 5 >>", "<< /Type /MinScreenSize /V 5 >>"},
        {"<< /M 1 >>", Own("ERR_PDF_SYNTAX", "Dictionary_MinimumScreenSize")},
    });
}

TEST(Players, Table)
{
    // Object 42 has neither "PID" nor "U"; the player information case that uses it as "PID"
    // passes because a reference is kept without testing its target.
    auto doc = Testing::OpenWith({{41, "<< /PID << /U (p) >> >>"}, {42, "<< /A 1 >>"}});
    // The name in "MU" becomes null, as does the dictionary of another "Type" in "A", but an empty
    // dictionary in "NU" is taken as player information and fails for want of "PID".
    ExpectCases<Dictionary_Media_Players>(doc.get(), {
        {"<< /Type /MediaPlayers >>", "<< /Type /MediaPlayers >>"},
        {"<< /MU [41 0 R << /PID << /U (q) >> >> /Name] >>",
         "<< /Type /MediaPlayers /MU [41 0 R << /Type /MediaPlayerInfo /PID << /U (q) >> >> null] >>"},
        {"<< /A [<< /Type /MediaPlayers >>] >>", "<< /Type /MediaPlayers /A [null] >>"},
        {"<< /NU [<< >>] >>", Own("ERR_PDF_SYNTAX", "Dictionary_Media_PlayerInfo")},
        {"<< /NU [<< /PID << >> >>] >>", Own("ERR_PDF_STRUCTURE", "Dictionary_SoftwareIdentifier")},
    });
    ExpectCases<Dictionary_Media_PlayerInfo>(doc.get(), {
        {"<< /PID 42 0 R /MH << /V 1 >> /BE 42 0 R >>",
         "<< /Type /MediaPlayerInfo /PID 42 0 R /MH << /V 1 >> /BE 42 0 R >>"},
        {"<< /PID 1 >>", "<< /Type /MediaPlayerInfo /PID 1 >>"},
    });
}

} // namespace
} // namespace Zorvane::Folian::ADP
