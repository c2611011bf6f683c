/*
 * Checks the catalog entry classes by round trip: a dictionary given as PDF text is read into its
 * class, and the test compares what is written back or which error is raised. The left side of a
 * case is the input, the right side the expected copy or an error with its code and the place it
 * comes from, a class for Own and a helper function for From. Expected copies list their keys in
 * table order, so moving a row changes these texts. Each test opens its own small document for the
 * references.
 */
#include "folian/adp/document/Dictionary_CatalogEntries.h"

#include <gtest/gtest.h>

#include "folian/adp/interactive/Dictionary_Signature.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Own;

// The cases depend on the kind behind each number: 3 is a dictionary of no special use, 4 a
// stream, 5 a URL string, and 6 a dictionary with U but no URL. Changing one of them can turn a
// kept reference into a dropped one.
std::unique_ptr<Document> EntriesFile()
{
    return Testing::OpenWith(
        {{3, "<< /Type /Font >>"}, {4, "stream:icc"}, {5, "(http://r)"}, {6, "<< /U (http://alias) >>"}});
}

TEST(ViewerPreferences, Table)
{
    auto doc = EntriesFile();
    // A right side of << >> means that the value fell back to its default or was one already:
    // HideMenubar 1 is no boolean, ViewClip /Other is not listed, and /L2R is the default. In [2 4
    // 6 /X] reading stops at the name with three numbers, which leaves one pair.
    ExpectCases<Dictionary_ViewerPreferences>(doc.get(), {
        {"<< >>", "<< >>"},
        {"<< /HideToolbar false /HideMenubar 1 /FitWindow true >>", "<< /FitWindow true >>"},
        {"<< /ViewArea /CropBox /ViewClip /Other /PrintArea /ArtBox >>", "<< /PrintArea /ArtBox >>"},
        {"<< /Direction /L2R >>", "<< >>"},
        {"<< /Direction /R2L /NonFullScreenPageMode /UseOC /Duplex /Simplex /PrintScaling /None >>",
         "<< /NonFullScreenPageMode /UseOC /Direction /R2L /PrintScaling /None /Duplex /Simplex >>"},
        {"<< /PrintPageRange [1 3 5] >>", "<< /PrintPageRange [1 3] >>"},
        {"<< /PrintPageRange [1 3 5 7] >>", "<< /PrintPageRange [1 3 5 7] >>"},
        {"<< /PrintPageRange [1 3 -5 7] >>", "<< >>"},
        {"<< /PrintPageRange [1 /X 5 7] >>", "<< >>"},
        {"<< /PrintPageRange [2 4 6 /X] >>", "<< /PrintPageRange [2 4] >>"},
        {"<< /NumCopies 3 >>", "<< /NumCopies 3 >>"},
        {"<< /NumCopies 1 >>", "<< >>"},
        {"<< /NumCopies 6 >>", "<< >>"},
        {"<< /NumCopies 0 >>", "<< >>"},
        {"<< /NumCopies 300 >>", "<< >>"},
        {"<< /PickTrayByPDFSize false >>", "<< /PickTrayByPDFSize false >>"},
    });
}

TEST(OutputIntent, Table)
{
    auto doc = EntriesFile();
    // The case with only OutputCondition 3 also lacks the identifier, yet expects the syntax
    // error, because the earlier row fails first. Handle rows are milder than the raw strings: S
    // (x) and a DestOutputProfile that is no stream simply vanish.
    ExpectCases<Dictionary_PDF_X_OutputIntent>(doc.get(), {
        {"<< /OutputConditionIdentifier (CGATS) >>", "<< /OutputConditionIdentifier (CGATS) >>"},
        {"<< /OutputConditionIdentifier () /OutputCondition () >>", "<< /OutputConditionIdentifier () >>"},
        {"<< /S /GTS_PDFX >>", Own("ERR_PDF_STRUCTURE", "Dictionary_PDF_X_OutputIntent")},
        {"<< /OutputConditionIdentifier /Name >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /OutputCondition 3 >>", From("ERR_PDF_SYNTAX", "GetString")},
        // PDF/A files hold UTF-16 here: kept as bytes.
        {"<< /OutputCondition <FEFF00E9> /OutputConditionIdentifier (sRGB) /RegistryName <E9> >>",
         "<< /OutputCondition <FEFF00E9> /OutputConditionIdentifier (sRGB) /RegistryName <E9> >>"},
        {"<< /DestOutputProfile 4 0 R /Info (i) /S (x) /Type /OutputIntent /OutputConditionIdentifier (c) >>",
         "<< /Type /OutputIntent /OutputConditionIdentifier (c) /Info (i) /DestOutputProfile 4 0 R >>"},
        {"<< /DestOutputProfile << >> /OutputConditionIdentifier (c) >>", "<< /OutputConditionIdentifier (c) >>"},
    });
}

TEST(CatalogEntries, Tables)
{
    auto doc = EntriesFile();
    Document* d = doc.get();
    // A single handler dictionary does not count as an array, so RH is dropped whole. Inside a
    // real array a bad element becomes null instead, which keeps the positions of its neighbours.
    ExpectCases<Dictionary_Requirement>(d, {
        {"<< >>", "<< >>"},
        {"<< /V /1.7 /RH << /S /JS >> /S (x) >>", "<< >>"},
        {"<< /Type /Requirement /S /EnableJavaScripts /RH [<< /S /JS /Script /n >> 3 3 0 R] >>",
         "<< /Type /Requirement /S /EnableJavaScripts /RH [<< /S /JS >> null 3 0 R] >>"},
    });
    // The reference stays although object 3 is a font dictionary, since what it points to is not
    // checked as a signature here; the direct array in UR3 is dropped.
    ExpectCases<Dictionary_Permissions>(d, {
        {"<< /DocMDP 3 0 R /UR3 [1] /X 1 >>", "<< /DocMDP 3 0 R >>"},
    });
    ExpectCases<Dictionary_LegalAttestation>(d, {
        {"<< >>", "<< >>"},
        {"<< /Attestation <E9> /DevDepGS_FL 2.7 /JavaScriptActions -1 /OptionalContent /n /TrueTypeFonts (x) >>",
         "<< /JavaScriptActions -1 /DevDepGS_FL 2 /Attestation <E9> >>"},
    });
    // Author comes out before Size, and Note is missing because a string gives no field. The
    // second case has S as a single value and A as an array, so the two forms need not match.
    ExpectCases<Dictionary_Collection>(d, {
        {"<< /Schema << /Type /CollectionSchema /Size << /Subtype /Size /N (Size) /O 2 /V true >> /Author 3 0 R "
         "/Note (n) /a << >> /ab << >> /b << >> >> /View /T /D (f) /Sort << /S [/Size /Author] /A true >> >>",
         "<< /Schema << /Type /CollectionSchema /Author 3 0 R /Size << /Subtype /Size /N (Size) /O 2 /V true >> "
         "/a << >> /ab << >> /b << >> >> /D (f) /View /T /Sort << /S [/Size /Author] /A true >> >>"},
        {"<< /Sort << /S /Size /A [true false] >> /Schema 4 >>", "<< /Sort << /S /Size /A [true false] >> >>"},
    });
    ExpectCases<Dictionary_WebCapture_Information>(d, {
        {"<< /V 1.5 /C [<< /URL (http://a) /CT (application/x-www-form-urlencoded) /L 1 /S << /G << /x 1 >> /C 3 /Z 1 >> >> 7] >>",
         "<< /V 1.5 /C [<< /URL (http://a) /L 1 /S << /G << /x 1 >> /C 3 >> >> null] >>"},
    });
    // An empty URL passes because the key only has to be present, whereas an empty CT is left out.
    // P is tried with a direct string, with a reference to a stream, and with a number, which fits
    // neither form and is dropped.
    ExpectCases<Dictionary_WebCapture_Command>(d, {
        {"<< /URL () /CT (text/plain) /P (q=1) >>", "<< /URL () /P (q=1) /CT (text/plain) >>"},
        {"<< /URL (u) /CT () /P 3 >>", "<< /URL (u) >>"},
        {"<< /URL (u) /P 4 0 R >>", "<< /URL (u) /P 4 0 R >>"},
        {"<< /L 2 >>", Own("ERR_PDF_STRUCTURE", "Dictionary_WebCapture_Command")},
        {"<< /URL <E9> >>", From("ERR_PDF_SYNTAX", "GetString")},
    });
    // "AU": a URL string, or an alias; what gives neither is kept as read.
    ExpectCases<Dictionary_SourceInformation>(d, {
        {"<< /AU (http://a) /S 2 /Z 1 >>", "<< /AU (http://a) /S 2 >>"},
        {"<< /C << /URL (c) /L 1 >> /E (D:2002) /AU (u) >>", "<< /AU (u) /E (D:20020101000000Z) /C << /URL (c) /L 1 >> >>"},
        {"<< /AU << /U (http://u) /C [[(a) (b)]] >> >>", "<< /AU << /U (http://u) /C [[(a) (b)]] >> >>"},
        {"<< /AU 5 0 R >>", "<< /AU (http://r) >>"},
        {"<< /AU 6 0 R /C 6 0 R >>", "<< /AU 6 0 R /C 6 0 R >>"},
        {"<< /AU () >>", "<< /AU () >>"},
        {"<< /AU 3 /TS (D:2001) >>", "<< /AU 3 /TS (D:20010101000000Z) >>"},
        {"<< /AU 4 0 R >>", "<< /AU 4 0 R >>"},
        {"<< /TS (D:2001) >>", Own("ERR_PDF_STRUCTURE", "Dictionary_SourceInformation")},
        {"<< /AU <E9> >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /AU << /C [] >> >>", Own("ERR_PDF_STRUCTURE", "Dictionary_URL_Alias")},
        {"<< /AU (u) /C << /L 1 >> >>", Own("ERR_PDF_STRUCTURE", "Dictionary_WebCapture_Command")},
    });
    ExpectCases<Dictionary_URL_Alias>(d, {
        {"<< /U () >>", "<< /U () >>"},
        {"<< /Z 1 /C [[(a)] [(b) (c)]] /U (x) >>", "<< /U (x) /C [[(a)] [(b) (c)]] >>"},
        {"<< /U 1 >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /C [] >>", Own("ERR_PDF_STRUCTURE", "Dictionary_URL_Alias")},
    });
    {
        // The alias through a reference is shared, not built; the URL string
        // holds no alias.
        const Dictionary_SourceInformation byReference(d, Testing::Parse("<< /AU 6 0 R >>"));
        EXPECT_TRUE(byReference.AU.empty());
        // The handle holds the reference without a built object behind it, so reading a source
        // does not yet read its alias.
        EXPECT_EQ(byReference.Alias.GetRep()->Object, nullptr);
        const Dictionary_SourceInformation byString(d, Testing::Parse("<< /AU (http://a) >>"));
        EXPECT_FALSE(byString.Alias.IsSet());
        EXPECT_EQ(byString.AU, ASCIIConvert("http://a"));
    }
    ExpectCases<Dictionary_URI>(d, {
        {"<< /Base () >>", "<< >>"},
        {"<< /Base (http://x/) /X 1 >>", "<< /Base (http://x/) >>"},
        {"<< /Base /x >>", From("ERR_PDF_SYNTAX", "GetString")},
    });
    // A date without the D: prefix is dropped, and a short one is written in full, so D:2001
    // becomes D:20010101000000Z. Private comes back unchanged as a dictionary or a reference,
    // while Type has no row and is lost.
    ExpectCases<Dictionary_ApplicationData>(d, {
        {"<< /LastModified (2001) /Private << /a [1 2] >> /Type /Data >>", "<< /Private << /a [1 2] >> >>"},
        {"<< /LastModified (D:2001) /Private 3 0 R >>", "<< /LastModified (D:20010101000000Z) /Private 3 0 R >>"},
    });
}

} // namespace
} // namespace Zorvane::Folian::ADP
