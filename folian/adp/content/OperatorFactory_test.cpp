/*
 * Checks that the factory maps keywords to the right classes, expands the shorthands, and clones
 * operators without changing them. Most tests tokenize a snippet, pass it to Operator::Create and
 * look at the resulting list. Others build an operator directly and alter its type or stamp to
 * reach the edges of Clone. Error tests also compare the function name and line value, which makes
 * those part of the tested behavior.
 */
#include <typeinfo>

#include <gtest/gtest.h>

#include "folian/adp/content/ContentOperator.h"
#include "folian/adp/content/MarkedContentOperators.h"
#include "folian/adp/content/PathOperators.h"
#include "folian/adp/content/TextOperators.h"
#include "folian/adp/testing/ContentCases.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

using Testing::RunOperatorCases;
using Testing::Tokenize;

// Every keyword of the table with well-formed operands, and its code.
TEST(OperatorFactoryTest, EveryKeyword)
{
    struct Case {
        // The code is that of the first operator created. For shorthands this is the first of the
        // expansion: TD expects 73 for TL, the single quote 83 for T*, and the double quote 71 for
        // Tw.
        const char* content;
        int code;
    };
    const Case cases[] = {
        {"q", 10}, {"Q", 11}, {"1 0 0 1 0 0 cm", 12}, {"1 w", 13}, {"1 J", 14}, {"1 j", 15}, {"4 M", 16},
        {"[] 0 d", 17}, {"/Saturation ri", 18}, {"1 i", 19}, {"/G gs", 20}, {"1 2 m", 30}, {"1 2 l", 31},
        {"1 2 3 4 5 6 c", 32}, {"1 2 3 4 v", 33}, {"1 2 3 4 y", 34}, {"h", 35}, {"1 2 3 4 re", 36}, {"S", 40},
        {"s", 41}, {"f", 42}, {"F", 42}, {"f*", 44}, {"B", 45}, {"B*", 46}, {"b", 47}, {"b*", 48}, {"n", 49},
        {"W", 50}, {"W*", 51}, {"BT", 60}, {"ET", 61}, {"1 Tc", 70}, {"1 Tw", 71}, {"100 Tz", 72}, {"1 TL", 73},
        {"/F 1 Tf", 74}, {"1 Tr", 75}, {"1 Ts", 76}, {"1 2 Td", 80}, {"1 2 TD", 73}, {"1 0 0 1 0 0 Tm", 82},
        {"T*", 83}, {"(a) Tj", 93}, {"(a) '", 83}, {"1 2 (a) \"", 71}, {"[(a)] TJ", 93}, {"1 0 d0", 100},
        {"1 0 0 0 1 1 d1", 101}, {"/DeviceGray CS", 110}, {"/DeviceGray cs", 111}, {"1 SC", 112},
        {"1 SCN", 113}, {"1 sc", 114}, {"1 scn", 115}, {"1 G", 116}, {"1 g", 117}, {"1 0 0 RG", 118},
        {"1 0 0 rg", 119}, {"0 0 0 1 K", 120}, {"0 0 0 1 k", 121}, {"/Sh sh", 130}, {"/X Do", 150},
        {"/T MP", 160}, {"/T /P DP", 161}, {"/T BMC", 162}, {"/T /P BDC", 163}, {"EMC", 164}, {"BX", 170},
        {"EX", 171}, {"1 /A xyz", 1},
    };
    int keywords = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        OperatorList ops;
        Operator::Create(Tokenize(c.content), 7, false, ops);
        ASSERT_FALSE(ops.empty());
        EXPECT_EQ(ops.front()->type, c.code);
        // Every class clones, to one of its own that writes the same.
        for (const std::unique_ptr<Operator>& op : ops) {
            // Comparing typeid as well as the code catches a clone that carries the right number
            // but is of another class.
            const std::unique_ptr<Operator> copy = op->Clone();
            EXPECT_EQ(copy->type, op->type);
            EXPECT_EQ(typeid(*copy), typeid(*op));
            EXPECT_EQ(Testing::Written(*copy), Testing::Written(*op));
        }
        // Counting the rows makes the test fail if one is dropped from or added to the table
        // without a decision about the total.
        ++keywords;
    }
    // The 71 keywords of the table ("F" included) but the inline image, which
    // has its own test, plus one unknown keyword.
    EXPECT_EQ(keywords, 71);
}

TEST(OperatorFactoryTest, Rewrites)
{
    const char* kCreate = "Zorvane::Folian::ADP::Content::Operator::Create";
    const char* kSyntax = "Folian::ERR_PDF_SYNTAX";
    // Operands are checked from left to right after the count, so the line value tells which one
    // was at fault: "/a 1 TD" gives 376 and "1 /a TD" gives 380. Of the unknown keywords at the
    // end, the one of eight bytes is still looked up by key, while the one of nine is refused by
    // its length.
    RunOperatorCases({
        {"10 20 TD", {73, 80}, "-20|TL; 10 20|Td"},
        {"(ab) Tj", {93}, "[\"ab\"]|TJ"},
        {"(ab) '", {83, 93}, "|T*; [\"ab\"]|TJ"},
        {"1 2 (ab) \"", {71, 70, 83, 93}, "1|Tw; 2|Tc; |T*; [\"ab\"]|TJ"},
        {"F", {42}, "|f"},
        {"10 TD", {}, "", kSyntax, kCreate, 372},
        {"/a 1 TD", {}, "", kSyntax, kCreate, 376},
        {"1 /a TD", {}, "", kSyntax, kCreate, 380},
        {"Tj", {}, "", kSyntax, kCreate, 399},
        {"5 Tj", {}, "", kSyntax, kCreate, 403},
        {"(a) (b) '", {}, "", kSyntax, kCreate, 413},
        {"/a '", {}, "", kSyntax, kCreate, 417},
        {"1 (a) \"", {}, "", kSyntax, kCreate, 429},
        {"/a 2 (a) \"", {}, "", kSyntax, kCreate, 433},
        {"1 /a (a) \"", {}, "", kSyntax, kCreate, 437},
        {"1 2 3 \"", {}, "", kSyntax, kCreate, 441},
        // Case and length count.
        {"(a) tj", {1}, "\"a\"|tj"},
        {"ETX", {1}, "|ETX"},
        {"Q1", {1}, "|Q1"},
        {"sCN", {1}, "|sCN"},
        {"BDCBDCBD", {1}, "|BDCBDCBD"},
        {"qqqqqqqqq", {1}, "|qqqqqqqqq"},
    });
}

TEST(OperatorFactoryTest, ResultMustBeEmpty)
{
    OperatorList ops;
    // One operator already in the list is enough to make Create refuse, and the size 1 is then
    // expected as the error's data.
    ops.push_back(std::make_unique<Operator_h>(Tokenize("h"), 7, false));
    Quelm::Errors raised;
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { Operator::Create(Tokenize("q"), 7, false, ops); },
                                             "Folian::ERR_WRONG_PARAM",
                                             "Zorvane::Folian::ADP::Content::Operator::Create", 207, &raised));
    EXPECT_EQ(raised.back().Data1, u"1");
}

TEST(OperatorFactoryTest, Clone)
{
    // An unused code raises with the code as data.
    Operator_h h(Tokenize("h"), 7, false);
    // No class uses 43; it lies between 42 for f and 44 for f*.
    h.type = 43;
    Quelm::Errors raised;
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { (void)h.Clone(); }, "Folian::ERR_INCONSISTENCY",
                                             "Zorvane::Folian::ADP::Content::Operator::Clone", 199, &raised));
    EXPECT_EQ(raised.back().Data1, u"43");

    // Type 0 clones to the null operator, which writes nothing.
    h.type = 0;
    // Clone follows the type field, not the real class, so this Operator_h yields a null operator.
    std::unique_ptr<Operator> null = h.Clone();
    EXPECT_EQ(null->type, 0);
    // Only the separator is left, since there are neither operands nor a keyword.
    EXPECT_EQ(Testing::Written(*null), "|");

    // A stamped painting operator keeps its stamp.
    Operator_S stroke(Tokenize("S"), 7, false);
    DrawingMatrix stamp;
    stamp.translateX = 5;
    stamp.rotation = 90;
    stroke.SetDrawingMatrix(stamp);
    std::unique_ptr<Operator> copy = stroke.Clone();
    // The cast proves that the clone is still a drawing operator, and the assertion stops the test
    // before a null pointer is used.
    auto* drawing = dynamic_cast<DrawingOperator*>(copy.get());
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing->GetDrawingMatrix().translateX, 5);
    EXPECT_EQ(drawing->GetDrawingMatrix().rotation, 90);
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
