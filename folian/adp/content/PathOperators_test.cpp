/*
 * Takes path operators from source text to object and back to text, and checks the errors for bad
 * operands. The first two tests hand tables to RunOperatorCases, where a row gives the source,
 * then either the expected type code and written form or the error, the class and the position
 * number that the raise must report. The last test looks at what a table does not show: single
 * fields, constructors called directly and the matrix a painting operator starts with.
 */
#include "folian/adp/content/PathOperators.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/ContentCases.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

using Testing::CreateAs;
using Testing::RunOperatorCases;

const char* kPathOperatorsSyntax = "Folian::ERR_PDF_SYNTAX";

TEST(PathOperatorsTest, Construction)
{
    // The number that ends a failing row tells which check fired. For Operator_m a wrong operand
    // count gives 973, a bad first operand 979 and a bad second one 985, so changing the number of
    // a check breaks rows here. Too many operands fail like too few: "10 20 30 m" also gives 973.
    RunOperatorCases({
        {"10 20 m", {30}, "10 20|m"},
        {"10 m", {}, "", kPathOperatorsSyntax, "Operator_m", 973},
        {"10 20 30 m", {}, "", kPathOperatorsSyntax, "Operator_m", 973},
        {"/a 20 m", {}, "", kPathOperatorsSyntax, "Operator_m", 979},
        {"10 /N m", {}, "", kPathOperatorsSyntax, "Operator_m", 985},
        {"1.5 -2 l", {31}, "1.5 -2|l"},
        {"1 l", {}, "", kPathOperatorsSyntax, "Operator_l", 1011},
        {"(a) 1 l", {}, "", kPathOperatorsSyntax, "Operator_l", 1017},
        {"1 (a) l", {}, "", kPathOperatorsSyntax, "Operator_l", 1023},
        {"1 2 3 4 5 6 c", {32}, "1 2 3 4 5 6|c"},
        {"1 2 3 4 5 c", {}, "", kPathOperatorsSyntax, "Operator_c", 1049},
        {"/x 2 3 4 5 6 c", {}, "", kPathOperatorsSyntax, "Operator_c", 1055},
        {"1 /x 3 4 5 6 c", {}, "", kPathOperatorsSyntax, "Operator_c", 1061},
        {"1 2 /x 4 5 6 c", {}, "", kPathOperatorsSyntax, "Operator_c", 1067},
        {"1 2 3 /N 5 6 c", {}, "", kPathOperatorsSyntax, "Operator_c", 1073},
        {"1 2 3 4 /x 6 c", {}, "", kPathOperatorsSyntax, "Operator_c", 1079},
        {"1 2 3 4 5 /x c", {}, "", kPathOperatorsSyntax, "Operator_c", 1085},
        {"1 2 3 4 v", {33}, "1 2 3 4|v"},
        {"1 2 3 v", {}, "", kPathOperatorsSyntax, "Operator_v", 1115},
        {"/x 2 3 4 v", {}, "", kPathOperatorsSyntax, "Operator_v", 1121},
        {"1 /x 3 4 v", {}, "", kPathOperatorsSyntax, "Operator_v", 1127},
        {"1 2 /x 4 v", {}, "", kPathOperatorsSyntax, "Operator_v", 1133},
        {"1 2 3 /x v", {}, "", kPathOperatorsSyntax, "Operator_v", 1139},
        {"1 2 3 4 y", {34}, "1 2 3 4|y"},
        {"1 2 3 4 5 y", {}, "", kPathOperatorsSyntax, "Operator_y", 1167},
        {"/x 2 3 4 y", {}, "", kPathOperatorsSyntax, "Operator_y", 1173},
        {"1 /x 3 4 y", {}, "", kPathOperatorsSyntax, "Operator_y", 1179},
        {"1 2 /x 4 y", {}, "", kPathOperatorsSyntax, "Operator_y", 1185},
        {"1 2 3 /x y", {}, "", kPathOperatorsSyntax, "Operator_y", 1191},
        {"h", {35}, "|h"},
        {"1 h", {}, "", kPathOperatorsSyntax, "Operator_h", 1219},
        {"0 0 -5 -7 re", {36}, "0 0 -5 -7|re"},
        {"0 0 5 re", {}, "", kPathOperatorsSyntax, "Operator_re", 1241},
        {"/x 0 5 5 re", {}, "", kPathOperatorsSyntax, "Operator_re", 1247},
        {"0 /x 5 5 re", {}, "", kPathOperatorsSyntax, "Operator_re", 1253},
        {"0 0 /x 5 re", {}, "", kPathOperatorsSyntax, "Operator_re", 1259},
        {"0 0 5 /x re", {}, "", kPathOperatorsSyntax, "Operator_re", 1265},
    });
}

TEST(PathOperatorsTest, PaintingAndClipping)
{
    // These operators take no operands, so a single stray number must raise. "F" and "f" both give
    // type 42 and are written as "f", so the spelling "F" does not survive a round trip.
    RunOperatorCases({
        {"S", {40}, "|S"},           {"1 S", {}, "", kPathOperatorsSyntax, "Operator_S", 1293},
        {"s", {41}, "|s"},           {"1 s", {}, "", kPathOperatorsSyntax, "Operator_s", 1315},
        {"f", {42}, "|f"},           {"F", {42}, "|f"},
        {"1 f", {}, "", kPathOperatorsSyntax, "Operator_f", 1337},
        {"f*", {44}, "|f*"},         {"1 f*", {}, "", kPathOperatorsSyntax, "Operator_f_star", 1359},
        {"B", {45}, "|B"},           {"1 B", {}, "", kPathOperatorsSyntax, "Operator_B", 1381},
        {"B*", {46}, "|B*"},         {"1 B*", {}, "", kPathOperatorsSyntax, "Operator_B_star", 1403},
        {"b", {47}, "|b"},           {"1 b", {}, "", kPathOperatorsSyntax, "Operator_b", 1425},
        {"b*", {48}, "|b*"},         {"1 b*", {}, "", kPathOperatorsSyntax, "Operator_b_star", 1447},
        {"n", {49}, "|n"},           {"1 n", {}, "", kPathOperatorsSyntax, "Operator_n", 1469},
        {"W", {50}, "|W"},           {"1 W", {}, "", kPathOperatorsSyntax, "Operator_W", 1491},
        {"W*", {51}, "|W*"},         {"1 W*", {}, "", kPathOperatorsSyntax, "Operator_W_star", 1513},
    });
}

TEST(PathOperatorsTest, FieldsAndDirectCalls)
{
    auto v = CreateAs<Operator_v>("1 2 3 4 v");
    auto y = CreateAs<Operator_y>("1 2 3 4 y");
    // Both sources hold the same four numbers, but the 1 goes to x2 in one class and to x1 in the
    // other. The last pair is the end point in both, so y3 is 4 on each side.
    EXPECT_EQ(v->x2, y->x1);
    EXPECT_EQ(v->y3, y->y3);
    EXPECT_EQ(v->type, 33);
    EXPECT_EQ(y->type, 34);
    auto re = CreateAs<Operator_re>("1 2 -3 -4 re");
    EXPECT_EQ(re->width, -3);
    EXPECT_EQ(re->height, -4);
    Operator_re fromValues(1, 2, 3, 4);
    EXPECT_EQ(Testing::Written(fromValues), "1 2 3 4|re");
    // A direct call skips the choice of class by keyword, so the constructor itself must refuse
    // "B" for Operator_b. The keyword comparison therefore has to respect case, and its number
    // 1421 differs from the 1425 raised for a stray operand.
    EXPECT_TRUE(Folian::Testing::RaisesFrame([] { Operator_b b(Testing::Tokenize("B"), 7, false); },
                                             "Folian::ERR_WRONG_PARAM",
                                             "Zorvane::Folian::ADP::Content::Operator_b::Operator_b", 1421));
    // A painting operator starts with the identity stamp.
    auto f = CreateAs<Operator_f>("f");
    const DrawingMatrix& m = f->GetDrawingMatrix();
    // The identity has a, d, scaleX and scaleY at 1, hence the sum of 4; the seven other fields
    // add up to 0.
    EXPECT_EQ(m.a + m.d + m.scaleX + m.scaleY, 4);
    EXPECT_EQ(m.b + m.c + m.e + m.f + m.translateX + m.translateY + m.rotation, 0);
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
