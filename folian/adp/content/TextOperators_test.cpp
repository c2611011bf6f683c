/*
 * Checks text operators by reading them from source text, comparing type code and written form,
 * and matching the error and position number for bad operands. The table in the first test covers
 * both outcomes through RunOperatorCases. The second test reads fields that the written form can
 * hide, such as scaled values, then asks array items for the wrong kind of value and ends with
 * copying.
 */
#include "folian/adp/content/TextOperators.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/ContentCases.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

using Testing::CreateAs;
using Testing::RunOperatorCases;

const char* kTextOperatorsSyntax = "Folian::ERR_PDF_SYNTAX";

TEST(TextOperatorsTest, Cases)
{
    // A row with a type code in braces must read and then write the text after it, operands before
    // the bar and keyword behind it. A row with empty braces must raise the named error in the
    // named class at the given number. Some written forms differ from the source: "2.7 Tr" comes
    // back as 2, and the word junk drops out of the TJ array. The failing d1 rows after the count
    // check put the bad operand in each of the six places in turn, to match the numbers 2021 to
    // 2051.
    RunOperatorCases({
        {"BT", {60}, "|BT"},
        {"1 BT", {}, "", kTextOperatorsSyntax, "Operator_BT", 1535},
        {"ET", {61}, "|ET"},
        {"/a ET", {}, "", kTextOperatorsSyntax, "Operator_ET", 1557},
        {"0.25 Tc", {70}, "0.25|Tc"},
        {"Tc", {}, "", kTextOperatorsSyntax, "Operator_Tc", 1579},
        {"/a Tc", {}, "", kTextOperatorsSyntax, "Operator_Tc", 1585},
        {"3 Tw", {71}, "3|Tw"},
        {"1 2 Tw", {}, "", kTextOperatorsSyntax, "Operator_Tw", 1610},
        {"(a) Tw", {}, "", kTextOperatorsSyntax, "Operator_Tw", 1616},
        {"50 Tz", {72}, "50|Tz"},
        {"Tz", {}, "", kTextOperatorsSyntax, "Operator_Tz", 1641},
        {"/a Tz", {}, "", kTextOperatorsSyntax, "Operator_Tz", 1647},
        {"12 TL", {73}, "12|TL"},
        {"TL", {}, "", kTextOperatorsSyntax, "Operator_TL", 1672},
        {"/a TL", {}, "", kTextOperatorsSyntax, "Operator_TL", 1678},
        {"/F1 12 Tf", {74}, "/F1 12|Tf"},
        {"/ 12 Tf", {74}, "/ 12|Tf"},
        {"/F1 Tf", {}, "", kTextOperatorsSyntax, "Operator_Tf", 1703},
        {"(F1) 12 Tf", {}, "", kTextOperatorsSyntax, "Operator_Tf", 1709},
        {"/F1 /F2 Tf", {}, "", kTextOperatorsSyntax, "Operator_Tf", 1715},
        {"2.7 Tr", {75}, "2|Tr"},
        {"7 Tr", {75}, "7|Tr"},
        {"8 Tr", {}, "", kTextOperatorsSyntax, "Operator_Tr", 1759},
        {"-1 Tr", {}, "", kTextOperatorsSyntax, "Operator_Tr", 1759},
        {"/a Tr", {}, "", kTextOperatorsSyntax, "Operator_Tr", 1747},
        {"Tr", {}, "", kTextOperatorsSyntax, "Operator_Tr", 1741},
        {"-3 Ts", {76}, "-3|Ts"},
        {"Ts", {}, "", kTextOperatorsSyntax, "Operator_Ts", 1783},
        {"/a Ts", {}, "", kTextOperatorsSyntax, "Operator_Ts", 1789},
        {"10 20 Td", {80}, "10 20|Td"},
        {"10 Td", {}, "", kTextOperatorsSyntax, "Operator_Td", 1814},
        {"/a 20 Td", {}, "", kTextOperatorsSyntax, "Operator_Td", 1820},
        {"10 /a Td", {}, "", kTextOperatorsSyntax, "Operator_Td", 1826},
        {"1 0 0 1 5 6 Tm", {82}, "1 0 0 1 5 6|Tm"},
        {"1 0 0 1 5 Tm", {}, "", kTextOperatorsSyntax, "Operator_Tm", 1852},
        {"1 0 0 1 5 /a Tm", {}, "", kTextOperatorsSyntax, "Operator_Tm", 1860},
        {"T*", {83}, "|T*"},
        {"1 T*", {}, "", kTextOperatorsSyntax, "Operator_T_star", 1891},
        {"[(A) 120 (B)] TJ", {93}, "[\"A\" 120 \"B\"]|TJ"},
        {"[(A) junk (B)] TJ", {93}, "[\"A\" \"B\"]|TJ"},
        {"[] TJ", {93}, "[]|TJ"},
        {"[(A) /N] TJ", {}, "", kTextOperatorsSyntax, "Operator_TJ", 1940},
        {"[(A) true] TJ", {}, "", kTextOperatorsSyntax, "Operator_TJ", 1940},
        {"[[1]] TJ", {}, "", kTextOperatorsSyntax, "Operator_TJ", 1940},
        {"(A) TJ", {}, "", kTextOperatorsSyntax, "Operator_TJ", 1920},
        {"TJ", {}, "", kTextOperatorsSyntax, "Operator_TJ", 1914},
        {"500 0 d0", {100}, "500 0|d0"},
        {"500 d0", {}, "", kTextOperatorsSyntax, "Operator_d0", 1977},
        {"/a 0 d0", {}, "", kTextOperatorsSyntax, "Operator_d0", 1983},
        {"0 /a d0", {}, "", kTextOperatorsSyntax, "Operator_d0", 1989},
        {"500 0 1 2 3 4 d1", {101}, "500 0 1 2 3 4|d1"},
        {"500 0 1 2 3 d1", {}, "", kTextOperatorsSyntax, "Operator_d1", 2015},
        {"/a 0 1 2 3 4 d1", {}, "", kTextOperatorsSyntax, "Operator_d1", 2021},
        {"5 /a 1 2 3 4 d1", {}, "", kTextOperatorsSyntax, "Operator_d1", 2027},
        {"5 0 /a 2 3 4 d1", {}, "", kTextOperatorsSyntax, "Operator_d1", 2033},
        {"5 0 1 /a 3 4 d1", {}, "", kTextOperatorsSyntax, "Operator_d1", 2039},
        {"5 0 1 2 /a 4 d1", {}, "", kTextOperatorsSyntax, "Operator_d1", 2045},
        {"5 0 1 2 3 /a d1", {}, "", kTextOperatorsSyntax, "Operator_d1", 2051},
    });
}

TEST(TextOperatorsTest, Fields)
{
    auto tz = CreateAs<Operator_Tz>("50 Tz");
    // The written form of this operator is 50 again, so only the field shows the division by 100.
    EXPECT_EQ(tz->horizontalScaling, 0.5);
    auto tr = CreateAs<Operator_Tr>("2.7 Tr");
    // The fraction is cut, not rounded: 2.7 gives 2, which is TextFillStroke, where rounding would
    // give 3.
    EXPECT_EQ(tr->renderMode, TextFillStroke);
    auto tf = CreateAs<Operator_Tf>("/F1 9.5 Tf");
    EXPECT_EQ(tf->fontName, "F1");
    EXPECT_EQ(tf->fontSize, 9.5);

    auto tj = CreateAs<Operator_TJ>("[(A) 120 (B)] TJ");
    ASSERT_EQ(tj->items.size(), 3u);
    EXPECT_EQ(tj->items[0].AsStr(), "A");
    // The factor -0.001 has no exact binary form, so this comparison allows for a little rounding.
    EXPECT_DOUBLE_EQ(tj->items[1].AsAdjTS(), -0.12);
    EXPECT_EQ(tj->items[2].AsStr(), "B");
    // Items are not converted between kinds: asking a number for its bytes, or a string for its
    // adjustment, must raise.
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { (void)tj->items[1].AsStr(); },
                                             "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION",
                                             "Zorvane::Folian::ADP::Content::Operator_TJ::Item::AsStr", 1707));
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { (void)tj->items[0].AsAdjTS(); },
                                             "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION",
                                             "Zorvane::Folian::ADP::Content::Operator_TJ::Item::AsAdjTS", 1687));

    // A copy owns its items.
    DrawingMatrix stamp;
    // A value that tells the copied matrix from a fresh identity, whose e is 0.
    stamp.e = 7;
    tj->SetDrawingMatrix(stamp);
    tj->extraFlag = true;
    Operator_TJ copy(*tj);
    // Changing the copy must leave the "A" in the source alone; the matrix and extraFlag, set
    // before the copy was made, must have come across.
    copy.items[0].bytes = "Z";
    EXPECT_EQ(tj->items[0].bytes, "A");
    EXPECT_EQ(copy.GetDrawingMatrix().e, 7);
    EXPECT_TRUE(copy.extraFlag);
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
