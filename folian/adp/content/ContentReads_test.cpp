// The tolerant parse's quick read (plain operands straight into the typed
// classes) against the plain read (every operand through the object
// reader): the same operators, bit for bit, the same stamps, skips, budget
// and first error, over a table of operand forms.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/testing/ContentReads.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

using Testing::TolerantRead;

// The operator lines of a TolerantRead (they begin with the type code).
std::size_t OperatorLines(const std::string& read)
{
    std::size_t count = 0;
    for (std::size_t at = read.find('\n'); at != std::string::npos && at + 1 < read.size(); at = read.find('\n', at + 1))
        count += read[at + 1] >= '0' && read[at + 1] <= '9';
    return count;
}

TEST(ContentReadsTest, QuickAndPlainReadsGiveTheSameOperators)
{
    const std::vector<std::string> cases = {
        // Numbers in every form the quick read takes or leaves.
        "1 2 m 3 4 l -5 -6 l +7 .8 l -.9 9. l 0.0 -0 l 000012 00.50 l h S",
        "1.2.3 4 m 5 6 l --1 2 l 1-2 3 l + 1 l . 1 l - 2 l S",
        "123456789012345678901234567890 1 m 9007199254740993 1 l 0.12345678901234567890123 1 l S",
        "99999999999999999999999999999999999999999999.5 1 m 1e5 2 l S",
        "0.1 0.2 0.3 rg 0.4 0.5 0.6 RG .5 g 1 G 0 0 0 1 k 1 0 0 0 K 0.1 0.2 0.3 0.4 re f",
        "1 0 0 1 10 20 cm q 2 0 0 2 0 0 cm 0 0 m 1 1 l S Q 0 1 -1 0 5 5 cm n 1.5 w",
        "1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y b* B B* b s f* F f W n W* n",
        // Wrong counts and kinds: skipped and counted, the first error kept.
        ". .59 .84 rg BT /F1 10 Tf (a) Tj ET",
        "BT undefined 10 Tf (b) Tj ET",
        "1 m 1 2 3 l 1 2 3 4 5 cm 1 2 3 4 5 6 7 Tm 1 2 rg 1 2 3 4 5 k 0.5 0.5 G 1 2 3 re 0 0 m",
        "/A 1 m 1 /B l (s) 2 Td 1 [2] Td true 1 m null 1 l false w 0 0 m",
        // Text: strings plain and escaped, names with and without '#'.
        "BT /F1 12 Tf 1 0 0 1 72 700 Tm (Hello) Tj [(a) -120 (b) 5 (c)] TJ 10 0 Td 2 Tc 3 Tw 110 Tz 4 TL 1 Ts ET",
        "BT /F#31 12 Tf /F1#2 9 Tf /# 1 Tf / 1 Tf (a\\)b) Tj (x\\ny) Tj (p(q)r) Tj (cr\rlf) Tj (cr\r\nlf) Tj ET",
        "BT <48656C6C6F> Tj [<41> 10 (B)] TJ [(a) [(b)] (c)] TJ [(a) /N (b)] TJ [(a) 1 0 R (b)] TJ [(a) w (b)] TJ ET",
        "BT [] TJ [1 2] TJ [(a)] [(b)] TJ (a) (b) Tj [(a) 1.2.3] TJ 1 Tj ET",
        "BT 5 -7 TD 1 2 3 TD (q) ' 1 2 (r) \" T* ET",
        // Comments, odd spacing, stray bytes and the end of the stream.
        "1 %c\n2 m%x\r3\t4\fl\0S ) 5 6 l { 7 8 l } S 9",
        "q 1 0 0 1 0 0 cm /Im1 Do /P <</MCID 0>> BDC EMC BI /W 1 /H 1 /BPC 8 /CS /G ID \x7f EI Q 1 1 m",
        "[1 2] 0 d 1 i 2 j 0 J 10 M /GS1 gs /Span BMC EMC /X MP /CS0 cs 0.5 sc /P0 scn 1 2 3 SC",
    };
    for (const std::string& text : cases) {
        for (const int minor : {1, 7}) {
            const std::string quick = TolerantRead(text, minor, ContentRead::Quick);
            EXPECT_EQ(quick, TolerantRead(text, minor, ContentRead::Plain)) << text << " (1." << minor << ")";
            EXPECT_GT(OperatorLines(quick), 0u) << text << ": no operator read";
        }
    }
}

// The budget is shared with the tokenizer's errors in both reads: damaged
// operators among quick ones end the parse at the same operator.
TEST(ContentReadsTest, TheBudgetEndsBothReadsAlike)
{
    std::string damaged;
    for (std::uint32_t i = 0; i <= Quelm::GetLimits().objectErrorBudget; ++i)
        damaged += "1 w . rg ) 2 3 m (x) Tj ";
    const std::string quick = TolerantRead(damaged, 7, ContentRead::Quick);
    EXPECT_EQ(quick, TolerantRead(damaged, 7, ContentRead::Plain));
    EXPECT_NE(quick.find(", ended"), std::string::npos) << quick.substr(0, 200);

    std::string many;
    for (std::size_t i = 0; i <= Quelm::GetLimits().contentOperands; ++i)
        many += "1 ";
    many = "0 0 m " + many + "l 2 2 l S";
    const std::string limited = TolerantRead(many, 7, ContentRead::Quick);
    EXPECT_EQ(limited, TolerantRead(many, 7, ContentRead::Plain));
    EXPECT_NE(limited.find(", ended"), std::string::npos) << limited.substr(0, 200);
}

// Seeded runs of the operators without operands (each keyword, "F" too),
// now and then with stray operands in front, among path, matrix, nesting and
// unknown operators: both reads make the same classes with the same stamps,
// and refuse the same ones.
TEST(ContentReadsTest, SeededOperatorsWithoutOperandsReadAlike)
{
    static const char* const kBare[] = {"q", "Q", "h", "S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n",
                                        "W", "W*", "BT", "ET", "T*", "EMC", "BX", "EX"};
    static const char* const kOther[] = {"1 2 m", "3 4 l", "0 0 5 5 re", "2 0 0 2 1 1 cm", "0.5 g", "1 w",
                                         "zz", "0 1 -1 0 0 0 cm", "/Span BMC", "1 0 0 1 3 4 Tm"};
    static const char* const kStray[] = {"1", "/N", "(s)", "[1]", "-0.5", "true", "<41>"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pick(0, 1000000);
        std::string text;
        const int count = 20 + pick(random) % 80;
        for (int i = 0; i < count; ++i) {
            if (pick(random) % 3 == 0) {
                text += kOther[pick(random) % (sizeof kOther / sizeof *kOther)];
            } else {
                if (pick(random) % 6 == 0) {
                    const int strays = 1 + pick(random) % 2;
                    for (int k = 0; k < strays; ++k)
                        text += std::string(kStray[pick(random) % (sizeof kStray / sizeof *kStray)]) + " ";
                }
                text += kBare[pick(random) % (sizeof kBare / sizeof *kBare)];
            }
            text += pick(random) % 5 == 0 ? "\n" : " ";
        }
        for (const int minor : {1, 7}) {
            const std::string quick = TolerantRead(text, minor, ContentRead::Quick);
            EXPECT_EQ(quick, TolerantRead(text, minor, ContentRead::Plain)) << "seed " << seed << ": " << text;
            EXPECT_GT(OperatorLines(quick), 0u) << text << ": no operator read";
        }
        if (HasFailure())
            return;
    }
}

// Seeded number texts of every length (signs, dots, long digit runs and the
// damaged forms "--5", "1.2.3", "1-2", "+"), far from the stream's end and
// near it, as the operands of path, colour, text and matrix operators: both
// reads make the same operators bit for bit and refuse the same ones.
TEST(ContentReadsTest, SeededNumbersReadAlike)
{
    static const char* const kOperators[][2] = {{"m", "2"}, {"l", "2"}, {"re", "4"}, {"c", "6"}, {"cm", "6"},
                                                {"rg", "3"}, {"w", "1"},  {"Tc", "1"}, {"Td", "2"}, {"Tz", "1"}};
    static const char* const kDamaged[] = {"--5", "1.2.3", "5-",  "+",   "-",     ".",    "-.",
                                           "+.5", "1..",   "0x1", "1-2", "3.5-4", "-1-2", "5+"};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937_64 random(seed);
        const auto number = [&random]() {
            if (random() % 12 == 0)
                return std::string(kDamaged[random() % (sizeof kDamaged / sizeof *kDamaged)]);
            std::string body;
            const int digits = 1 + static_cast<int>(random() % 18);
            for (int k = 0; k < digits; ++k)
                body.push_back(static_cast<char>('0' + random() % 10));
            if (random() % 4 != 0)
                body.insert(random() % (body.size() + 1), ".");
            return (random() % 3 == 0 ? "-" : "") + body;
        };
        std::string text = "BT ";
        const int count = 10 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            const auto& op = kOperators[random() % (sizeof kOperators / sizeof *kOperators)];
            // Now and then one operand too many or too few.
            int operands = op[1][0] - '0' + (random() % 10 == 0 ? 1 : 0) - (random() % 10 == 0 ? 1 : 0);
            for (int k = 0; k < operands; ++k)
                text += number() + (random() % 4 == 0 ? "\n" : " ");
            text += op[0];
            text += random() % 3 == 0 ? "\n" : " ";
        }
        // The stream ends inside a number as often as after an operator.
        text += random() % 2 ? "ET" : "ET 1 2 m " + number();
        for (const int minor : {1, 7}) {
            const std::string quick = TolerantRead(text, minor, ContentRead::Quick);
            EXPECT_EQ(quick, TolerantRead(text, minor, ContentRead::Plain)) << "seed " << seed << ": " << text;
            EXPECT_GT(OperatorLines(quick), 1u) << text << ": no operator read";
        }
        if (HasFailure())
            return;
    }
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
