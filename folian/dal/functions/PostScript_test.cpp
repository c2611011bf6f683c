/*
 * Checks the calculator without an outside reference: tokens, printed results, failures and limits
 * against values written in the tests. Most cases go through RunProgram, which takes program text
 * and gives back the final stack as text; the atan test calls TokenizePS, LexesToOps and
 * ExecuteOps in turn to read the operands themselves. Failures are checked with RaisesFrame, which
 * is given both the error code and the function expected to raise it, so a case also fixes whether
 * lexing or execution refuses the program.
 */
#include "folian/dal/functions/PostScript.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/functions/testing/PsRun.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::RunProgram;

// These must follow the qualified names of the functions; a rename there fails the failure cases
// although the behaviour is unchanged.
constexpr const char* kLexer = "Zorvane::Folian::DAL::LexesToOps";
constexpr const char* kInterpreter = "Zorvane::Folian::DAL::ExecuteOps";

TEST(PostScript, Tokens)
{
    // The second text shows that a brace ends a word without white space between them:
    // {dup{pop}if} is seven tokens.
    EXPECT_EQ(TokenizePS("{1 2\tadd}"), (std::vector<std::string>{"{", "1", "2", "add", "}"}));
    EXPECT_EQ(TokenizePS(" \r\n{dup{pop}if}  "),
              (std::vector<std::string>{"{", "dup", "{", "pop", "}", "if", "}"}));
    EXPECT_TRUE(TokenizePS(" \t\n").empty());
}

// Results are written deepest first; reals always carry a point or an
// exponent, as Ghostscript's == prints them.
TEST(PostScript, Results)
{
    // Several rows sit on edges. -1 -28 bitshift is 15 because zeros are shifted into the 32-bit
    // pattern, leaving four ones. Halves round upwards, so -2.5 gives -2.0, while
    // 0.49999999999999994 must give 0.0: adding 0.5 and taking the floor would reach 1. Rolling
    // three entries by -2147483648 leaves a remainder of -2, the same as one step up, hence 3 1 2.
    // Integer literals out of range are clamped to the nearest 32-bit value, whereas arithmetic
    // that leaves the range turns real.
    const struct {
        const char* program;
        const char* stack;
    } cases[] = {
        {"{ 2 3 add }", "5"},
        {"{ 2 3.0 add }", "5.0"},
        {"{ 7 2 idiv -7 2 idiv -7 2 mod }", "3 -3 -1"},
        {"{ 0 1 atan }", "0.0"},
        {"{ 1 3 bitshift 8 -3 bitshift -1 -28 bitshift 1 32 bitshift }", "8 1 15 0"},
        {"{ 2.5 round -2.5 round 0.49999999999999994 round }", "3.0 -2.0 0.0"},
        {"{ -2.5 cvi 2.9 cvi -2.5 truncate 7 truncate }", "-2 2 -2.0 7"},
        {"{ 1.5 ceiling -1.5 floor 3 floor }", "2.0 -2.0 3"},
        {"{ 1 2 3 3 1 roll }", "3 1 2"},
        {"{ 1 2 3 3 -1 roll }", "2 3 1"},
        {"{ 1 2 0 1 roll }", "1 2"},
        {"{ 1 2 3 3 -2147483648 roll }", "3 1 2"},
        {"{ 1 2 3 3 2147483647 roll }", "3 1 2"},
        {"{ 1 2 2 copy 0 copy }", "1 2 1 2"},
        {"{ 1 2 3 2 index }", "1 2 3 1"},
        {"{ 1 2 exch pop dup }", "2 2"},
        {"{ 16#FF 8#17 2#101 0#0x10 5. 1e3 -.5 }", "255 15 5 16 5.0 1000.0 -0.5"},
        {"{ 99999999999 -99999999999 }", "2147483647 -2147483648"},
        // Integer results beyond 32 bits become reals.
        {"{ 2147483647 1 add -2147483648 1 sub 65536 65536 mul }", "2147483648.0 -2147483649.0 4294967296.0"},
        {"{ -2147483648 neg -2147483648 abs -3 abs }", "2147483648.0 2147483648.0 3"},
        {"{ -2147483648 2 idiv -2147483648 -1 mod }", "-1073741824 0"},
        {"{ 1 2 eq 2 2.0 eq true true eq 1 2 ne false true ne }", "false true true true true"},
        {"{ 1 2 lt 2 1 gt 2 2 le 1.5 1 ge }", "true true true true"},
        {"{ 12 10 and 12 10 or 12 10 xor 0 not true false and true false or true true xor true not }",
         "8 14 6 -1 false true false false"},
        {"{ 1 2 lt { 10 } if 1 2 gt { 20 } { 30 } ifelse }", "10 30"},
        {"{ true { true { 1 } { 2 } ifelse } if }", "1"},
        {"{ 4 sqrt 100 log 2 3 exp -8 3 exp 1 3 div }", "2.0 2.0 8.0 -512.0 0.3333333333333333"},
        {"{ 3 cvr 0 cos 90 sin }", "3.0 1.0 1.0"},
        {"{ }", ""},
        {"1 2 add }", "3"},
    };
    // Comparing text checks types too, since 5 and 5.0 are different strings.
    for (const auto& c : cases)
        EXPECT_EQ(RunProgram(c.program), c.stack) << c.program;
}

TEST(PostScript, AtanQuadrants)
{
    PSStack stack;
    // Lexing starts on the opening brace itself; the test does not step over it first.
    std::size_t position = 0;
    PSOperations program;
    LexesToOps(TokenizePS("{ 1 0 atan 0 -1 atan -1 0 atan }"), position, program);
    ExecuteOps(program, stack);
    // The entries are indexed next, so a wrong count has to stop the test here.
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_NEAR(stack[0].realValue, 90, 1e-12);
    EXPECT_NEAR(stack[1].realValue, 180, 1e-12);
    // The angle is counted from 0 up to 360 degrees, so the downward direction is 270 and not -90.
    // Reading realValue directly also requires a real result, as an integer operand would leave
    // that field at 0.
    EXPECT_NEAR(stack[2].realValue, 270, 1e-12);
}

TEST(PostScript, Failures)
{
    // Rows naming the lexer fail before anything runs. Near neighbours differ on purpose: a
    // negative count is a range error for copy and roll but an underflow for index. inf. and
    // 0x1p3. begin like numbers that C's strtod accepts, yet are syntax errors here. -2147483648
    // -1 idiv would be 2147483648, one past the largest integer, and is refused, while mod with
    // the same operands gives 0 in the results above. In -1 sqrt cvi the error comes from sqrt, so
    // cvi is never reached.
    const struct {
        const char* program;
        const char* code;
        const char* function;
    } cases[] = {
        {"{ 5 { 1 } if }", "Folian::ERR_PS_TYPE_CHECK", kInterpreter},
        {"{ true { 1 } { 2 } { 3 } ifelse }", "Folian::ERR_PS_STRUCTURE", kLexer},
        {"{ true { 1 } { 2 } if }", "Folian::ERR_PS_STRUCTURE", kLexer},
        {"{ { 1 } ifelse }", "Folian::ERR_PS_STRUCTURE", kLexer},
        {"{ { 1 } 2 }", "Folian::ERR_PS_STRUCTURE", kLexer},
        {"{ { 1 } }", "Folian::ERR_PS_STRUCTURE", kLexer},
        {"{ if }", "Folian::ERR_PS_STRUCTURE", kLexer},
        {"{ 1 2 add", "Folian::ERR_PS_STRUCTURE", kLexer},
        {"", "Folian::ERR_PS_STRUCTURE", kLexer},
        {"{ 1 2 plus }", "Folian::ERR_PS_SYNTAX", kLexer},
        {"{ 1x }", "Folian::ERR_PS_SYNTAX", kLexer},
        {"{ inf. }", "Folian::ERR_PS_SYNTAX", kLexer},
        {"{ 1e999 }", "Folian::ERR_PS_SYNTAX", kLexer},
        {"{ 0x1p3. }", "Folian::ERR_PS_SYNTAX", kLexer},
        {"{ 37#1 }", "Folian::ERR_PS_SYNTAX", kLexer},
        {"{ 16#FG }", "Folian::ERR_PS_SYNTAX", kLexer},
        {"{ #1 }", "Quelm::wrongParam", "Zorvane::Quelm::Str2Int"},
        {"{ 16# }", "Quelm::wrongParam", "Zorvane::Quelm::Str2Int"},
        {"{ add }", "Folian::ERR_PS_STACK_UNDERFLOW", kInterpreter},
        {"{ 1 add }", "Folian::ERR_PS_STACK_UNDERFLOW", kInterpreter},
        {"{ true 1 add }", "Folian::ERR_PS_TYPE_CHECK", kInterpreter},
        {"{ 1.0 2 idiv }", "Folian::ERR_PS_TYPE_CHECK", kInterpreter},
        {"{ 1 true eq }", "Folian::ERR_PS_TYPE_CHECK", kInterpreter},
        {"{ 1 true and }", "Folian::ERR_PS_TYPE_CHECK", kInterpreter},
        {"{ 0 0 atan }", "Folian::ERR_PS_RANGE_CHECK", kInterpreter},
        {"{ 0 ln }", "Folian::ERR_PS_RANGE_CHECK", kInterpreter},
        {"{ -1 log }", "Folian::ERR_PS_RANGE_CHECK", kInterpreter},
        {"{ -1 sqrt }", "Folian::ERR_PS_RANGE_CHECK", kInterpreter},
        {"{ 1 -1 copy }", "Folian::ERR_PS_RANGE_CHECK", kInterpreter},
        {"{ 1 2 copy }", "Folian::ERR_PS_STACK_UNDERFLOW", kInterpreter},
        {"{ 1 -1 1 roll }", "Folian::ERR_PS_RANGE_CHECK", kInterpreter},
        {"{ 1 2 1 roll }", "Folian::ERR_PS_STACK_UNDERFLOW", kInterpreter},
        {"{ 1 1 index }", "Folian::ERR_PS_STACK_UNDERFLOW", kInterpreter},
        {"{ 1 -1 index }", "Folian::ERR_PS_STACK_UNDERFLOW", kInterpreter},
        {"{ -8 0.5 exp }", "Folian::ERR_PS_UNDEFINED_RESULT", kInterpreter},
        {"{ 0 -1 exp }", "Folian::ERR_PS_UNDEFINED_RESULT", kInterpreter},
        // Division by zero and the one quotient beyond 32 bits never trap.
        {"{ 1 0 div }", "Folian::ERR_PS_UNDEFINED_RESULT", kInterpreter},
        {"{ 1 0 idiv }", "Folian::ERR_PS_UNDEFINED_RESULT", kInterpreter},
        {"{ 1 0 mod }", "Folian::ERR_PS_UNDEFINED_RESULT", kInterpreter},
        {"{ -2147483648 -1 idiv }", "Folian::ERR_PS_UNDEFINED_RESULT", kInterpreter},
        {"{ 3e9 cvi }", "Folian::ERR_PS_RANGE_CHECK", kInterpreter},
        {"{ -1 sqrt cvi }", "Folian::ERR_PS_RANGE_CHECK", kInterpreter},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(RaisesFrame([&] { RunProgram(c.program); }, c.code, c.function, 0)) << c.program;
}

TEST(PostScript, AsRealRefusesBooleans)
{
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([] { PSOperand(true).AsReal(); }, "Folian::ERR_PS_TYPE_CHECK",
                            "Zorvane::Folian::DAL::PSOperand::AsReal", 0, &raised));
    // Data1 is the number of PSOperand::Boolean written as text, so renumbering that enumeration
    // changes what this expects.
    EXPECT_EQ(raised.back().Data1, u"2");
    EXPECT_EQ(PSOperand(std::int32_t(-4)).AsReal(), -4.0);
}

// A program that doubles its stack, deep nesting in the text and a stack
// built by a long program all stop at the limits instead of growing.
TEST(PostScript, Bounds)
{
    // Each copy doubles the stack, from 1 entry through 2, 4, 8, 16, 32 and 64 towards 128, so
    // seven short steps are enough to pass the limit.
    EXPECT_TRUE(RaisesFrame([] { RunProgram("{ 1 1 copy 2 copy 4 copy 8 copy 16 copy 32 copy 64 copy }"); },
                            "Folian::ERR_PS_STACK_OVERFLOW", kInterpreter, 0));
    std::string many = "{";
    // Plain pushes must be counted as well as copies; 101 of them overflow only while the default
    // calculatorStack is 100 or less.
    for (int i = 0; i < 101; ++i)
        many += " 1";
    EXPECT_TRUE(RaisesFrame([&] { RunProgram(many + " }"); }, "Folian::ERR_PS_STACK_OVERFLOW", kInterpreter, 0));
}

TEST(PostScript, NestingLimit)
{
    // The text is well formed, each "true {" having its "} if", so depth alone can make it fail.
    // It runs before the limits are changed below and so meets the default one.
    std::string deep = "{ ";
    for (int i = 0; i < 100000; ++i)
        deep += "true { ";
    for (int i = 0; i < 100000; ++i)
        deep += "} if ";
    deep += "}";
    EXPECT_TRUE(RaisesFrame([&] { RunProgram(deep); }, "Folian::ERR_PS_STRUCTURE", kLexer, 0));

    Quelm::Limits limits;
    // The outer braces do not count towards the nesting: with a limit of 3, three procedures
    // inside them still run and the fourth is refused.
    limits.calculatorNesting = 3;
    Quelm::ScopedLimits scoped(limits);
    EXPECT_EQ(RunProgram("{ true { true { true { 1 } if } if } if }"), "1");
    EXPECT_TRUE(RaisesFrame([] { RunProgram("{ true { true { true { true { 1 } if } if } if } if }"); },
                            "Folian::ERR_PS_STRUCTURE", kLexer, 0));
}

} // namespace
} // namespace Zorvane::Folian::DAL
