/*
 * Runs the same calculator programs through this implementation and through Ghostscript and checks
 * that both print the same stack. ProgramMaker writes random programs while modelling the type of
 * each stack entry, so the operators it picks mostly find operands they accept. Compare hands the
 * whole list to RunWithGhostscript in one call, then runs each program through Ours and lets Agree
 * match the two results word by word. A failed run is the single word ERR on either side, so for
 * failures the tests check that both refuse a program, not that they give the same reason.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "folian/dal/functions/PostScript.h"
#include "folian/dal/functions/testing/PsRun.h"
#include "quelm/Errors.h"

// The calculator against Ghostscript: every operator, then random programs.
// Ghostscript's reals are single precision and its integers 64 bits wide, so
// reals are compared within a tolerance and the programs keep integers
// small.

namespace Zorvane::Folian::DAL {
namespace {

using Testing::RunProgram;
using Testing::RunWithGhostscript;

std::string Ours(const std::string& program)
{
    // Quelm::Errors of whatever code becomes ERR; an exception of another type is not caught and
    // fails the test.
    try {
        return RunProgram(program);
    } catch (const Quelm::Errors&) {
        return "ERR";
    }
}

std::vector<std::string> Split(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

bool IsReal(const std::string& w) { return w.find_first_of(".e") != std::string::npos; }

::testing::AssertionResult Agree(const std::string& program, const std::string& ours, const std::string& gs)
{
    const std::vector<std::string> a = Split(ours), b = Split(gs);
    // A different number of results is a mismatch at once: the loop condition tests `same` first,
    // so b is never indexed past its end.
    bool same = a.size() == b.size();
    for (std::size_t i = 0; same && i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        // The type of a number counts as well as its value: 5 against 5.0 is a mismatch, because
        // the integer has neither a point nor an exponent.
        if (!IsReal(a[i]) || !IsReal(b[i]) || a[i] == "ERR" || b[i] == "ERR") {
            same = false;
            break;
        }
        const double x = std::stod(a[i]), y = std::stod(b[i]);
        // The absolute part carries results near zero, the relative part large ones: around 0 the
        // allowance is 0.0001, around 1000 it is 0.1001.
        same = std::fabs(x - y) <= 1e-4 + 1e-4 * std::fabs(y);
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << program << "\n  ours: " << ours << "\n  gs:   " << gs;
}

// Programs whose result does not hang on the width of Ghostscript's numbers.
class ProgramMaker {
public:
    explicit ProgramMaker(unsigned seed) : rng_(seed) {}

    std::string Make()
    {
        // The model, the text and the multiplication count start afresh for each program; the
        // random generator does not, so successive calls give different programs.
        stack_.clear();
        text_ = "{";
        multiplications_ = 0;
        const int steps = Pick(3, 14);
        for (int i = 0; i < steps; ++i)
            Step();
        return text_ + " }";
    }

private:
    // Kind: 'i' integer, 'r' real, 'b' boolean; exact: a value that single
    // and double precision hold alike.
    struct Entry {
        char kind;
        bool exact;
    };

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    void Emit(const std::string& word) { text_ += " " + word; }
    // Depth 0 is the top of the stack. Kind 'n' accepts an integer or a real, and a stack too
    // short for the depth answers false, so callers need no size check of their own.
    bool Top(std::size_t depth, char kind, bool exact = false) const
    {
        if (stack_.size() <= depth)
            return false;
        const Entry& e = stack_[stack_.size() - 1 - depth];
        if (exact && !e.exact)
            return false;
        return kind == 'n' ? e.kind != 'b' : e.kind == kind;
    }
    Entry Pop()
    {
        Entry e = stack_.back();
        stack_.pop_back();
        return e;
    }
    void PushLiteral(char kind)
    {
        if (kind == 'i') {
            Emit(std::to_string(Pick(-12, 20)));
        } else if (kind == 'r') {
            std::ostringstream s;
            // Quarters from -10 to 20 have short binary fractions, so single and double precision
            // hold the same value. A whole number prints without a point, and ".0" keeps it from
            // being read as an integer: 12 / 4.0 prints as 3 and is emitted as 3.0.
            s << Pick(-40, 80) / 4.0;
            std::string t = s.str();
            if (t.find('.') == std::string::npos)
                t += ".0";
            Emit(t);
        } else {
            Emit(Pick(0, 1) ? "true" : "false");
        }
        stack_.push_back({kind, true});
    }

    void Step()
    {
        // A case whose operands are missing breaks out of the switch and draws again; a case that
        // emits something returns. The loop can end even on an empty stack, since the literal and
        // bitshift cases need no operands.
        for (;;) {
            switch (Pick(0, 15)) {
            case 0:
            case 1:
                if (stack_.size() < 8) {
                    // The doubled 'i' makes integers half of the literals, which gives idiv, mod
                    // and the bitwise operators more chances to apply.
                    PushLiteral("iirb"[Pick(0, 3)]);
                    return;
                }
                break;
            case 2: { // type-keeping unary
                if (!Top(0, 'n'))
                    break;
                static const char* words[] = {"abs", "neg", "ceiling", "floor", "round", "truncate"};
                const char* w = words[Pick(0, 5)];
                // The rounding operators need an exact operand: a value just below an integer in
                // one precision and on it in the other would round to different results. abs and
                // neg have no such jump. The entry keeps its kind and exactness either way.
                if (std::string(w) != "abs" && std::string(w) != "neg" && !Top(0, 'n', true))
                    break;
                Emit(w);
                return;
            }
            case 3: { // to real
                if (!Top(0, 'n'))
                    break;
                static const char* words[] = {"cvr", "sin", "cos", "sqrt", "ln", "log"};
                const int k = Pick(0, 5);
                // From index 3 on the operators are sqrt, ln and log, which refuse part of the
                // number line. An inexact operand near zero might have a different sign in each
                // precision, so one side could fail and the other not.
                if (k >= 3 && !Top(0, 'n', true))
                    break;
                Emit(words[k]);
                const bool exact = stack_.back().exact && k == 0;
                stack_.back() = {'r', exact};
                return;
            }
            case 4:
                // Truncation jumps at integers, so cvi too takes an exact operand only.
                if (!Top(0, 'n', true))
                    break;
                Emit("cvi");
                stack_.back() = {'i', true};
                return;
            case 5: { // arithmetic
                if (!Top(0, 'n') || !Top(1, 'n'))
                    break;
                static const char* words[] = {"add", "sub", "mul", "div", "atan"};
                const int k = Pick(0, 4);
                // At most two multiplications per program limit how far values can grow. div and
                // atan need exact operands because a zero must be zero on both sides: it decides
                // whether the operator fails.
                if ((k == 2 && multiplications_ >= 2) || (k >= 3 && (!Top(0, 'n', true) || !Top(1, 'n', true))))
                    break;
                multiplications_ += k == 2;
                Emit(words[k]);
                // The declarators are initialised left to right, so b is the old top and a the
                // entry below it.
                const Entry b = Pop(), a = Pop();
                // add, sub and mul of two integers stay integer; div and atan give a real even
                // from integers, as in 7 2 div, and their results lose the exact mark.
                const bool integers = a.kind == 'i' && b.kind == 'i' && k < 3;
                stack_.push_back({integers ? 'i' : 'r', a.exact && b.exact && k < 3});
                return;
            }
            case 6:
                if (!Top(0, 'i') || !Top(1, 'i'))
                    break;
                Emit(Pick(0, 1) ? "idiv" : "mod");
                // Two integers leave one integer, so dropping the top entry is enough: the one
                // below already describes the result. A zero divisor is not avoided, since the
                // model knows types and not values.
                Pop();
                return;
            case 7: { // comparisons of exact values
                // Inexact numbers are left out because a tiny difference could turn a comparison
                // round. Booleans are drawn from the first two words only, eq and ne.
                const bool numbers = Top(0, 'n', true) && Top(1, 'n', true);
                const bool booleans = Top(0, 'b') && Top(1, 'b');
                if (!numbers && !booleans)
                    break;
                static const char* words[] = {"eq", "ne", "ge", "gt", "le", "lt"};
                Emit(words[booleans ? Pick(0, 1) : Pick(0, 5)]);
                Pop();
                stack_.back() = {'b', true};
                return;
            }
            case 8: { // logic
                if (Top(0, 'b') || Top(0, 'i')) {
                    const char kind = stack_.back().kind;
                    // The binary operators need a second operand of the same kind; without one, or
                    // on the other draw, `not` is emitted, which suits booleans and integers
                    // alike.
                    if (Pick(0, 1) && Top(1, kind)) {
                        static const char* words[] = {"and", "or", "xor"};
                        Emit(words[Pick(0, 2)]);
                        Pop();
                    } else {
                        Emit("not");
                    }
                    return;
                }
                break;
            }
            case 9: // shifts of small non-negative values only
                // Both operands are emitted here, so the result is at most 255 shifted by 9, or
                // 130560. A negative value shifted right would show the integer width: -1 -28
                // bitshift is 15 in 32 bits, but larger in 64.
                Emit(std::to_string(Pick(0, 255)) + " " + std::to_string(Pick(-9, 9)) + " bitshift");
                stack_.push_back({'i', true});
                return;
            case 10:
                if (stack_.empty() || stack_.size() >= 10)
                    break;
                Emit("dup");
                stack_.push_back(stack_.back());
                return;
            case 11:
                if (stack_.size() < 2)
                    break;
                if (Pick(0, 1)) {
                    Emit("exch");
                    std::swap(stack_[stack_.size() - 1], stack_[stack_.size() - 2]);
                } else {
                    Emit("pop");
                    Pop();
                }
                return;
            case 12: { // copy, index
                if (stack_.empty() || stack_.size() >= 8)
                    break;
                const int n = Pick(0, static_cast<int>(std::min<std::size_t>(stack_.size(), 3)));
                if (Pick(0, 1)) {
                    Emit(std::to_string(n) + " copy");
                    // The distance from the end stays n while the stack grows, so each round reads
                    // the next entry: a b c with n = 2 pushes b, then c.
                    for (int i = 0; i < n; ++i)
                        stack_.push_back(stack_[stack_.size() - n]);
                } else {
                    const int k = Pick(0, static_cast<int>(stack_.size()) - 1);
                    Emit(std::to_string(k) + " index");
                    stack_.push_back(stack_[stack_.size() - 1 - k]);
                }
                return;
            }
            case 13: { // roll
                if (stack_.empty())
                    break;
                const int n = Pick(0, static_cast<int>(stack_.size()));
                const int j = Pick(-7, 7);
                Emit(std::to_string(n) + " " + std::to_string(j) + " roll");
                if (n > 0) {
                    // The remainder takes the sign of j, so a downward roll is turned into the
                    // equal upward one: j = -7 with n = 3 gives -1, then 2. The test on n keeps a
                    // zero out of the division.
                    int shift = j % n;
                    if (shift < 0)
                        shift += n;
                    // The top `shift` entries move beneath the rest of the group: 1 2 3 with n = 3
                    // and j = 1 becomes 3 1 2. A shift of 0 leaves the order alone.
                    std::rotate(stack_.end() - n, stack_.end() - shift, stack_.end());
                }
                return;
            }
            case 14:
            case 15: { // if and ifelse whose bodies push one literal of a kind
                if (!Top(0, 'b'))
                    break;
                Pop();
                // The model cannot tell which branch will run, so both bodies push the same kind
                // and one entry describes either outcome.
                const char kind = "irb"[Pick(0, 2)];
                if (Pick(0, 1)) {
                    Emit("{");
                    PushLiteral(kind);
                    Emit("dup pop } {");
                    PushLiteral(kind);
                    // Each branch added an entry to the model but only one will run, so one is
                    // taken back.
                    Pop();
                    Emit("} ifelse");
                } else {
                    // The if body leaves the stack as it found it.
                    Emit("{");
                    PushLiteral(kind);
                    Emit("pop } if");
                    Pop();
                }
                return;
            }
            }
        }
    }

    std::mt19937 rng_;
    // Holds kinds and exactness, never values, with the top at the back. It must mirror each
    // emitted word, or later steps would choose operators for the wrong operands.
    std::vector<Entry> stack_;
    std::string text_;
    int multiplications_ = 0;
};

void Compare(const std::vector<std::string>& programs)
{
    double cpu = 0;
    const std::vector<std::string> gs = RunWithGhostscript(programs, cpu);
    if (gs.empty())
        GTEST_SKIP() << "gs is not installed (scripts/install-deps)";
    // An assertion and not an expectation, because the loop below indexes gs by the positions of
    // `programs`.
    ASSERT_EQ(gs.size(), programs.size());
    EXPECT_LT(cpu, 60.0);
    std::size_t failed = 0;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        failed += gs[i] == "ERR";
        EXPECT_TRUE(Agree(programs[i], Ours(programs[i]), gs[i]));
    }
    // Most programs must run through, or the comparison says little.
    EXPECT_LT(failed, programs.size() / 3);
    // The first five programs and Ghostscript's answers are printed after a failure, or on request
    // through the environment variable.
    if (::testing::Test::HasFailure() || std::getenv("PLOTMERE_SHOW_PROGRAMS"))
        for (std::size_t i = 0; i < std::min<std::size_t>(programs.size(), 5); ++i)
            std::printf("%s => %s\n", programs[i].c_str(), gs[i].c_str());
}

TEST(PostScriptGhostscript, EveryOperator)
{
    // Programs meant to fail, such as 1 0 div, count towards the limit of one third in Compare, so
    // adding many more of them here can break that check.
    Compare({
        "{ -3 abs 2.5 abs -2.5 abs }", "{ 2 3 add 2 0.5 add 0.25 0.5 add }", "{ 1 1 atan 0 1 atan -1 -1 atan }",
        "{ 0 0 atan }", "{ 2.2 ceiling -2.2 ceiling 3 ceiling }", "{ 60 cos 0 cos 180 cos }",
        "{ 2.9 cvi -2.9 cvi -2.5 cvi 3 cvi }", "{ 3 cvr 2.5 cvr }", "{ 7 2 div 1 4 div }", "{ 1 0 div }",
        "{ 2 10 exp 2 0.5 exp 4 -1 exp }", "{ -8 0.5 exp }", "{ -8 3 exp }", "{ 2.5 floor -2.5 floor 4 floor }",
        "{ 7 2 idiv -7 2 idiv 7 -2 idiv }", "{ 1 0 idiv }", "{ 2.718281828 ln 10 ln }", "{ 0 ln }",
        "{ 1000 log 0.5 log }", "{ -1 log }", "{ 7 3 mod -7 3 mod 7 -3 mod }", "{ 1 0 mod }",
        "{ 3 4 mul 2.5 2 mul }", "{ 3 neg -2.5 neg 0 neg }", "{ 2.5 round -2.5 round 2.4 round -2.6 round 3 round }",
        "{ 30 sin 270 sin }", "{ 16 sqrt 2 sqrt }", "{ -4 sqrt }", "{ 5 3 sub 5 3.5 sub }",
        "{ 2.7 truncate -2.7 truncate 4 truncate }", "{ 12 10 and true false and true true and }",
        "{ 1 4 bitshift 256 -4 bitshift 7 0 bitshift }", "{ 1 1 eq 1 1.0 eq true true eq 1 2 eq }",
        "{ 1 2 ge 2 2 ge 2.5 2 ge }", "{ 1 2 gt 3 2 gt }", "{ 1 2 le 2 2 le }", "{ 1 2 lt 2 2 lt 1.5 2 lt }",
        "{ 1 2 ne 1 1 ne true false ne }", "{ 12 not true not false not }", "{ 12 10 or false false or }",
        "{ 12 10 xor true false xor true true xor }", "{ true { 1 } if false { 2 } if }",
        "{ true { 1 } { 2 } ifelse false { 1 } { 2 } ifelse }", "{ 5 { 1 } if }",
        "{ 1 2 3 2 copy 0 copy }", "{ 1 2 5 copy }", "{ 1 dup dup }", "{ 1 2 exch }", "{ 1 2 3 1 index 2 index }",
        "{ 1 2 3 pop }", "{ pop }", "{ 1 2 3 4 3 1 roll 4 -2 roll 2 0 roll }", "{ 1 2 3 3 7 roll }",
        "{ 1 2 -1 1 roll }", "{ 1 2 3 5 1 roll }", "{ 16#ff 8#777 2#1011 36#z }", "{ 5. 0.5 -.5 1e2 2E-1 }",
        "{ 1 2 3 }",
    });
}

TEST(PostScriptGhostscript, RandomPrograms)
{
    // The fixed seed repeats the same programs on each run with a given standard library, so a
    // failure can be reproduced.
    ProgramMaker maker(20261215);
    std::vector<std::string> programs;
    for (int i = 0; i < 1500; ++i)
        programs.push_back(maker.Make());
    Compare(programs);
}

} // namespace
} // namespace Zorvane::Folian::DAL
