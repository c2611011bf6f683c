/*
 * Checks destinations by parsing a value, building the object and comparing what it writes, or the
 * error it raises, with the expected text. The array cases cover page forms, operand counts and
 * nulls; the dictionary cases cover the forms of "D" and the refusal of actions. Separate checks
 * look at fields and at checked against unchecked handles, which the written text alone cannot
 * show.
 */
#include "folian/adp/interactive/Destination.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Own;
using Testing::Parse;

TEST(Destination, ArraysAreNormalised)
{
    // Object 4 is a dictionary and 5 an array, so the handle checks at the end have one target of
    // the wrong kind and one of the right kind. In the cases, a bare 5 is a page number, not
    // object 5.
    auto doc = Testing::OpenWith({{3, "<< /Type /Page >>"}, {4, "<< /D [3 0 R /Fit] >>"}, {5, "[3 0 R /FitH 9]"}});
    const std::string syntax = Own("ERR_PDF_SYNTAX", "Destination");
    // Each pair is the input and its expected output or error. Page numbers run over the whole
    // unsigned 32-bit range: 4294967295 passes and 4294967296 raises, while 2.7 loses its
    // fraction.
    ExpectCases<Destination>(doc.get(), {
        {"[3 0 R /XYZ]", "[3 0 R /XYZ null null null]"},
        {"[3 0 R /XYZ 10 20 0]", "[3 0 R /XYZ 10 20 null]"},
        {"[3 0 R /XYZ null 20 1.5]", "[3 0 R /XYZ null 20 1.5]"},
        {"[5 /Fit]", "[5 /Fit]"},
        {"[null /Fit]", "[0 /Fit]"},
        {"[4294967295 /Fit]", "[4294967295 /Fit]"},
        {"[2.7 /Fit]", "[2 /Fit]"},
        {"[-1 /Fit]", From("ERR_OUT_OF_RANGE", "GetIntegerT") + " 0"},
        {"[4294967296 /Fit]", From("ERR_OUT_OF_RANGE", "GetIntegerT") + " 0"},
        {"[(p) /Fit]", From("ERR_PDF_SYNTAX", "GetIntegerT") + " 4"},
        {"[3 0 R (Fit)]", syntax},
        {"[3 0 R /Foo]", syntax},
        {"[3 0 R /fit]", syntax},
        {"[3 0 R]", syntax},
        {"[3 0 R /Fit 1]", syntax},
        {"[3 0 R /FitH 1 2]", syntax},
        {"[3 0 R /XYZ 1 2 3 4]", syntax},
        {"[3 0 R /FitR 1 2 3]", syntax},
        {"[3 0 R /FitH 7 0 R]", syntax},
        {"[3 0 R /FitR null 1 null 2]", "[3 0 R /FitR 0 1 0 2]"},
        {"[3 0 R /FitH]", "[3 0 R /FitH null]"},
        {"[3 0 R /FitBV 4]", "[3 0 R /FitBV 4]"},
        {"[3 0 R /FitB]", "[3 0 R /FitB]"},
        {"[<< /Type /Page >> /Fit]", "[<< /Type /Page >> /Fit]"},
        {"[<< /Type /Pages >> /Fit]", From("ERR_PDF_SYNTAX", "GetIntegerT") + " 7"},
    });
    // A page reference is taken unseen: 4 is no page.
    const Destination unseen(doc.get(), Parse("[4 0 R /Fit]"));
    EXPECT_TRUE(unseen.page.IsSet());
    EXPECT_FALSE(unseen.hasPageNumber);
    const Destination numbered(doc.get(), Parse("[5 /XYZ 1 2]"));
    EXPECT_EQ(numbered.pageNumber, 5u);
    EXPECT_EQ(numbered.left, 1);
    EXPECT_EQ(numbered.top, 2);
    EXPECT_EQ(numbered.zoom, 0);
    // With the check on, the reference is resolved and the array in 5 passes while the dictionary
    // in 4 fails. With it off, 4 passes unseen.
    EXPECT_TRUE(SwapablePtr<Destination>(doc.get(), Testing::Ref(5), true).IsSet());
    EXPECT_FALSE(SwapablePtr<Destination>(doc.get(), Testing::Ref(4), true).IsSet());
    EXPECT_TRUE(SwapablePtr<Destination>(doc.get(), Testing::Ref(4), false).IsSet());
}

TEST(Destination, Dictionaries)
{
    auto doc = Testing::OpenWith({{4, "<< /D [3 0 R /Fit] >>"}, {6, "<< /S /GoTo /D [3 0 R /Fit] >>"}});
    // Object 9 is not among those opened, yet its reference survives, since "D" is never resolved.
    // The unlisted "X" is dropped, and [7 /FitV] gains its null.
    ExpectCases<Dictionary_Destination>(doc.get(), {
        {"<< /D /Chapter1 >>", "<< /D /Chapter1 >>"},
        {"<< /D 12 >>", "<< >>"},
        {"<< /D (chap) >>", "<< /D (chap) >>"},
        {"<< /D [7 /FitV] /X 1 >>", "<< /D [7 /FitV null] >>"},
        {"<< /D 9 0 R >>", "<< /D 9 0 R >>"},
    });
    const Dictionary_Destination shared(doc.get(), Parse("<< /D 9 0 R >>"));
    EXPECT_TRUE(shared.destination.IsSet() && shared.name.IsSet() && shared.string.IsSet());
    // Objects 4 and 6 differ only in "S", which alone decides the outcome, through a reference as
    // well as directly.
    EXPECT_TRUE(SwapablePtr<Dictionary_Destination>(doc.get(), Testing::Ref(4)).IsSet());
    EXPECT_FALSE(SwapablePtr<Dictionary_Destination>(doc.get(), Testing::Ref(6)).IsSet());
    EXPECT_FALSE(SwapablePtr<Dictionary_Destination>(doc.get(), Parse("<< /S /GoTo /D [3 0 R /Fit] >>")).IsSet());
}

} // namespace
} // namespace Zorvane::Folian::ADP
