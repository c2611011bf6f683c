/*
 * Checks the graphics-state operators from content text to typed object and back to text. The
 * first test is a table of accepted and rejected content, the second reads the parsed fields, and
 * the third builds or alters operators directly to reach states that content text does not
 * produce. Failures are matched by error name, function and number, so changing any of these in a
 * constructor means changing the table too.
 */
#include "folian/adp/content/GraphicsStateOperators.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/ContentCases.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

using Testing::CreateAs;
using Testing::RunOperatorCases;

const char* kGraphicsStateOperatorsSyntax = "Folian::ERR_PDF_SYNTAX";

TEST(GraphicsStateOperatorsTest, Cases)
{
    // A row gives the content, the expected type numbers, the expected written text, then the
    // error name, class and number for failures; the last two values turn on strict mode and set
    // the minor version. Line cap and join accept 0 to 2 after truncation, so 1.9 J becomes 1
    // while 3 and -1 raise. Line width has no such range, so -2 w is kept as it is.
    RunOperatorCases({
        {"q", {10}, "|q"},
        {"1 q", {}, "", kGraphicsStateOperatorsSyntax, "Operator_q", 574},
        {"Q", {11}, "|Q"},
        {"/A Q", {}, "", kGraphicsStateOperatorsSyntax, "Operator_Q", 596},
        {"1 0 0 1 72 72 cm", {12}, "1 0 0 1 72 72|cm"},
        {"1 0 0 1 72 cm", {}, "", kGraphicsStateOperatorsSyntax, "Operator_cm", 618},
        {"1 0 0 1 72 72 7 cm", {}, "", kGraphicsStateOperatorsSyntax, "Operator_cm", 618},
        {"1 0 0 1 /N 72 cm", {}, "", kGraphicsStateOperatorsSyntax, "Operator_cm", 626},
        {"0.5 w", {13}, "0.5|w"},
        {"-2 w", {13}, "-2|w"},
        {"(x) w", {}, "", kGraphicsStateOperatorsSyntax, "Operator_w", 667},
        {"w", {}, "", kGraphicsStateOperatorsSyntax, "Operator_w", 657},
        {"0 J", {14}, "0|J"},
        {"2 J", {14}, "2|J"},
        {"1.9 J", {14}, "1|J"},
        {"3 J", {}, "", kGraphicsStateOperatorsSyntax, "Operator_J", 705},
        {"-1 J", {}, "", kGraphicsStateOperatorsSyntax, "Operator_J", 705},
        {"/R J", {}, "", kGraphicsStateOperatorsSyntax, "Operator_J", 698},
        {"1 j", {15}, "1|j"},
        {"3 j", {}, "", kGraphicsStateOperatorsSyntax, "Operator_j", 742},
        {"-1 j", {}, "", kGraphicsStateOperatorsSyntax, "Operator_j", 742},
        {"/R j", {}, "", kGraphicsStateOperatorsSyntax, "Operator_j", 735},
        {"1 2 j", {}, "", kGraphicsStateOperatorsSyntax, "Operator_j", 729},
        {"10 M", {16}, "10|M"},
        {"/x M", {}, "", kGraphicsStateOperatorsSyntax, "Operator_M", 772},
        {"[] 0 d", {17}, "[] 0|d"},
        {"[3 2] 1 d", {17}, "[3 2] 1|d"},
        {"[3 /N] 1 d", {}, "", kGraphicsStateOperatorsSyntax, "Operator_d", 811},
        {"3 1 d", {}, "", kGraphicsStateOperatorsSyntax, "Operator_d", 803},
        {"[3] /P d", {}, "", kGraphicsStateOperatorsSyntax, "Operator_d", 818},
        {"[3] d", {}, "", kGraphicsStateOperatorsSyntax, "Operator_d", 797},
        {"/Perceptual ri", {18}, "/Perceptual|ri"},
        {"/AbsoluteColorimetric ri", {18}, "/AbsoluteColorimetric|ri"},
        {"/RelativeColorimetric ri", {18}, "/RelativeColorimetric|ri"},
        {"/Saturation ri", {18}, "/Saturation|ri"},
        {"/perceptual ri", {}, "", kGraphicsStateOperatorsSyntax, "Operator_ri", 876},
        {"(Perceptual) ri", {}, "", kGraphicsStateOperatorsSyntax, "Operator_ri", 855},
        {"ri", {}, "", kGraphicsStateOperatorsSyntax, "Operator_ri", 849},
        {"1 i", {19}, "1|i"},
        {"/F i", {}, "", kGraphicsStateOperatorsSyntax, "Operator_i", 913},
        {"/GS1 gs", {20}, "/GS1|gs"},
        {"(GS1) gs", {}, "", kGraphicsStateOperatorsSyntax, "Operator_gs", 948},
        {"gs", {}, "", kGraphicsStateOperatorsSyntax, "Operator_gs", 938},
        // The strict gate comes before the operand kind.
        {"(GS1) gs", {}, "", "Folian::ERR_PDF_UNSUPPORTED_FEATURE", "Operator_gs", 942, true, 1},
        {"/GS1 gs", {20}, "/GS1|gs", {}, {}, 0, true, 2},
    });
}

TEST(GraphicsStateOperatorsTest, Fields)
{
    // CreateAs gives the concrete class, so the fields can be read without going through the
    // written form.
    auto ri = CreateAs<Operator_ri>("/Perceptual ri");
    EXPECT_EQ(ri->intent, Perceptual);
    auto d = CreateAs<Operator_d>("[3 2] 1 d");
    EXPECT_EQ(d->dashArray, (std::vector<double>{3, 2}));
    EXPECT_EQ(d->dashPhase, 1);
    auto cm = CreateAs<Operator_cm>("1 2 3 4 5 6 cm");
    // Operands fill the matrix in the order a to f: a is 1 and f is 6, which sum to 7, and c is
    // the third operand.
    EXPECT_EQ(cm->matrix.a + cm->matrix.f, 7);
    EXPECT_EQ(cm->matrix.c, 3);
}

TEST(GraphicsStateOperatorsTest, ForeignKeywordAndValues)
{
    // A keyword of another operator raises ERR_WRONG_PARAM, not the syntax error used for bad
    // operands, because here the caller picked the wrong class.
    EXPECT_TRUE(Folian::Testing::RaisesFrame([] { Operator_q q(Testing::Tokenize("Q"), 7, false); },
                                             "Folian::ERR_WRONG_PARAM",
                                             "Zorvane::Folian::ADP::Content::Operator_q::Operator_q", 570));
    // The matrix constructor must set the same type number, 12, that the table expects from parsed
    // cm content.
    Operator_cm cm(ADP::Matrix(2, 0, 0, 2, 10, 10));
    EXPECT_EQ(cm.type, 12);
    EXPECT_EQ(Testing::Written(cm), "2 0 0 2 10 10|cm");
    // An intent outside the table (only an assignment makes one) writes an empty name.
    auto ri = CreateAs<Operator_ri>("/Saturation ri");
    ri->intent = static_cast<RenderingIntent>(9);
    EXPECT_EQ(Testing::Written(*ri), "/|ri");
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
