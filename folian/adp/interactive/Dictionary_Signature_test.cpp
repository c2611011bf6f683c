/*
 * Checks what the signature classes read, drop, refuse and write back. Most cases pair the text of
 * an input dictionary with either the text expected after reading and saving it or the error
 * expected from reading it. Own names an error raised by the class under test, with its detail
 * text if there is one, and From names the helper function that raised. A few direct checks cover
 * which objects a handle takes.
 */
#include "folian/adp/interactive/Dictionary_Signature.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Own;

TEST(Signature, Table)
{
    // Object 12 is a signature reference to be reached from the "Reference" array; object 13 is a
    // plain dictionary that serves as the target of "Prop_Build".
    auto doc = Testing::OpenWith({{12, "<< /TransformMethod /DocMDP >>"}, {13, "<< /A 1 >>"}});
    // The cases separate three outcomes. A malformed "ByteRange", "Filter", "Contents" or "Cert"
    // raises; a malformed "Changes", "M" or "Reason" disappears; an empty name or string is not
    // written. "Prop_Build" survives as a reference but not as a direct dictionary. The last case
    // lists the entries in reverse to pin the written order, and shows that the bad element 5 in
    // "Reference" becomes null, which keeps the later element in its place.
    ExpectCases<Dictionary_Signature>(doc.get(), {
        {"<< >>", "<< /Type /Sig >>"},
        {"<< /ByteRange [0 840 960 240] >>", "<< /Type /Sig /ByteRange [0 840 960 240] >>"},
        {"<< /ByteRange [] >>", Own("ERR_PDF_SYNTAX", "Dictionary_Signature", "0")},
        {"<< /ByteRange [0 840 960] >>", Own("ERR_PDF_SYNTAX", "Dictionary_Signature", "3")},
        {"<< /ByteRange [0 (a)] >>", From("ERR_PDF_SYNTAX", "GetIntegerT 4")},
        {"<< /ByteRange 5 >>", From("ERR_PDF_SYNTAX", "GetArrayOfIntegerT1")},
        {"<< /Changes [2 0 1] >>", "<< /Type /Sig /Changes [2 0 1] >>"},
        {"<< /Changes [2 0] >>", "<< /Type /Sig >>"},
        {"<< /Changes [2 0 1 5] >>", "<< /Type /Sig >>"},
        {"<< /Changes [2 -1 1] >>", "<< /Type /Sig >>"},
        {"<< /Filter / /Contents () >>", "<< /Type /Sig >>"},
        {"<< /Filter (Adobe.PPKLite) >>", From("ERR_PDF_SYNTAX", "GetName")},
        {"<< /Contents /x >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /Type /Annot >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< /Prop_Build << /Filter << /Name /X >> >> >>", "<< /Type /Sig >>"},
        {"<< /Prop_Build 13 0 R >>", "<< /Type /Sig /Prop_Build 13 0 R >>"},
        {"<< /Reference << /TransformMethod /UR >> >>", "<< /Type /Sig >>"},
        {"<< /M (2020) /Reason 5 >>", "<< /Type /Sig >>"},
        // One string under "Cert" is a list of one, written back as a string.
        {"<< /Cert <3082> >>", "<< /Type /Sig /Cert <3082> >>"},
        {"<< /Cert [<30> <31>] >>", "<< /Type /Sig /Cert [<30> <31>] >>"},
        {"<< /Cert [<30> 1] >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /Cert 1 >>", From("ERR_PDF_SYNTAX", "GetArrayOfString")},
        {"<< /Prop_AuthType /PIN /Prop_AuthTime 60 /V 2 /R 1 /ContactInfo (c) /Reason (r) /Location (l) "
         "/M (D:20200101000000Z) /Name (n) /Changes [1 2 3] /Reference [12 0 R 5 << /TransformMethod /UR >>] "
         "/ByteRange [0 1 2 3] /Cert (c) /Contents <00FF> /SubFilter /adbe.pkcs7.detached /Filter /Adobe.PPKLite "
         "/Type /Sig >>",
         "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Contents <00FF> /Cert (c) "
         "/ByteRange [0 1 2 3] /Reference [12 0 R null << /Type /SigRef /TransformMethod /UR >>] "
         "/Changes [1 2 3] /Name (n) /M (D:20200101000000Z) /Location (l) /Reason (r) /ContactInfo (c) /R 1 /V 2 "
         "/Prop_AuthTime 60 /Prop_AuthType /PIN >>"},
    });
    // A direct string is refused by Accepts, which asks for a dictionary, so the handle stays
    // unset. The reference to object 13 sets its handle although the target has no signature
    // entries.
    EXPECT_FALSE(SwapablePtr<Dictionary_Signature>(doc.get(), Testing::Parse("(x)"), false).IsSet());
    EXPECT_TRUE(SwapablePtr<Dictionary_Signature>(doc.get(), Testing::Ref(13), true).IsSet());
}

TEST(Signature, ReferencesAndSeedValues)
{
    auto doc = Testing::OpenWith({{13, "<< /A 1 >>"}});
    // "TransformMethod" must be present but its value is not limited to a list, so "Anything"
    // passes. Unlike "Prop_Build" above, a direct dictionary under "TransformParams" is written
    // back. For "DigestLocation" an empty array is dropped, while a bare number raises.
    ExpectCases<Dictionary_SignatureReference>(doc.get(), {
        {"<< /TransformMethod /DocMDP >>", "<< /Type /SigRef /TransformMethod /DocMDP >>"},
        {"<< /Type /Sig /TransformMethod /DocMDP >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< >>", Own("ERR_PDF_STRUCTURE", "Dictionary_SignatureReference")},
        {"<< /TransformMethod /Anything >>", "<< /Type /SigRef /TransformMethod /Anything >>"},
        {"<< /TransformMethod /UR /TransformParams << /P 2 >> /Data 13 0 R >>",
         "<< /Type /SigRef /TransformMethod /UR /TransformParams << /P 2 >> /Data 13 0 R >>"},
        {"<< /TransformMethod /UR /DigestLocation [10 20] >>",
         "<< /Type /SigRef /TransformMethod /UR /DigestLocation [10 20] >>"},
        {"<< /TransformMethod /UR /DigestLocation [] >>", "<< /Type /SigRef /TransformMethod /UR >>"},
        {"<< /TransformMethod /UR /DigestLocation 10 >>", From("ERR_PDF_SYNTAX", "GetArrayOfIntegerT1")},
    });
    // The byte E9 lies outside ASCII, so that "URL" raises just as a name in its place does. The
    // last case gives its entries in another order and expects the order of the table.
    ExpectCases<Dictionary_CertificateSeedValue>(doc.get(), {
        {"<< /Subject [<30>] /Issuer [<31>] /URL (http://ca.example) >>", "<< /URL (http://ca.example) >>"},
        {"<< /URL <E9> >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /URL /x >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /URL () /Ff 3 /URLType /Browser /Type /SVCert >>", "<< /Type /SVCert /URLType /Browser /Ff 3 >>"},
    });
    // "Fields" comes first in the input and last in the output, since kept entries follow the
    // decoded ones. "Action" takes any name.
    ExpectCases<Dictionary_SignatureFieldLock>(doc.get(), {
        {"<< /Fields [(a)] /Action /Whatever /Type /SigFieldLock >>",
         "<< /Type /SigFieldLock /Action /Whatever /Fields [(a)] >>"},
    });
    // A "Cert" that is an array is dropped without an error. In the second case "MDP" precedes
    // "Reasons" in the input but follows it in the output, because kept entries come out in the
    // order of their list.
    ExpectCases<Dictionary_SignatureFieldSeedValue>(doc.get(), {
        {"<< /Cert [1] >>", "<< >>"},
        {"<< /MDP << /P 1 >> /Ff 1 /AddRevInfo true /Cert << /URL (u) /Subject [] >> /V 1.5 /Filter /F "
         "/Type /SV /Reasons [(r)] >>",
         "<< /Type /SV /Filter /F /V 1.5 /Cert << /URL (u) >> /AddRevInfo true /Ff 1 /Reasons [(r)] "
         "/MDP << /P 1 >> >>"},
    });
}

} // namespace
} // namespace Zorvane::Folian::ADP
