/*
 * Turns the program text of a calculator function into a tree of operations and runs that tree on
 * an operand stack. TokenizePS splits the text, LexesToOps nests the tokens so that each
 * conditional owns the operations of its blocks, and ExecuteOps runs them on the caller's stack,
 * which brings in the inputs and takes out the results. Operators check and pop their operands
 * before they push a result, so an error can leave the stack partly consumed. Lexing and running
 * both recurse once for each nested block, and both are held to the same nesting limit.
 */
#include "folian/dal/functions/PostScript.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "folian/ErrorCodes.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"
#include "quelm/Numbers.h"

namespace Zorvane::Folian::DAL {

namespace {

// Errors carry the name of the public entry point, even when a helper such as Lex, ParseNumber or
// Machine raises them.
constexpr const char* kLexer = "Zorvane::Folian::DAL::LexesToOps";
constexpr const char* kInterpreter = "Zorvane::Folian::DAL::ExecuteOps";
// Programs give angles in degrees, while the C++ library works in radians.
constexpr double kPi = 3.14159265358979;

struct Word {
    const char* text;
    PSOperation::Kind kind;
};

// Braces, if, ifelse, true and false are missing here because Lex treats them itself. The search
// is linear and takes the whole word, so the order of entries does not matter.
constexpr Word kWords[] = {
    {"abs", PSOperation::Abs},       {"add", PSOperation::Add},           {"atan", PSOperation::Atan},
    {"ceiling", PSOperation::Ceiling}, {"cos", PSOperation::Cos},         {"cvi", PSOperation::Cvi},
    {"cvr", PSOperation::Cvr},       {"div", PSOperation::Div},           {"exp", PSOperation::Exp},
    {"floor", PSOperation::Floor},   {"idiv", PSOperation::Idiv},         {"ln", PSOperation::Ln},
    {"log", PSOperation::Log},       {"mod", PSOperation::Mod},           {"mul", PSOperation::Mul},
    {"neg", PSOperation::Neg},       {"round", PSOperation::Round},       {"sin", PSOperation::Sin},
    {"sqrt", PSOperation::Sqrt},     {"sub", PSOperation::Sub},           {"truncate", PSOperation::Truncate},
    {"and", PSOperation::And},       {"bitshift", PSOperation::Bitshift}, {"eq", PSOperation::Eq},
    {"ge", PSOperation::Ge},         {"gt", PSOperation::Gt},             {"le", PSOperation::Le},
    {"lt", PSOperation::Lt},         {"ne", PSOperation::Ne},             {"not", PSOperation::Not},
    {"or", PSOperation::Or},         {"xor", PSOperation::Xor},           {"copy", PSOperation::Copy},
    {"dup", PSOperation::Dup},       {"exch", PSOperation::Exch},         {"index", PSOperation::Index},
    {"pop", PSOperation::Pop},       {"roll", PSOperation::Roll},
};

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Takes three forms: a base and digits such as 16#FF, which gives 255, a plain decimal integer,
// and a real. The form decides the operand's kind, and with it which operators accept the value.
PSOperand ParseNumber(const std::string& token)
{
    std::int32_t value = 0;
    if (const std::size_t hash = token.find('#'); hash != std::string::npos) {
        const std::int32_t base = Quelm::Str2Int(token.substr(0, hash), nullptr, 10);
        const std::string digits = token.substr(hash + 1);
        if (digits.empty())
            Quelm::Str2Int(digits, nullptr, 10); // raises the parser's own error
        // A base of 0 is handed on to Str2Int; every other base must lie between 2 and 36.
        if ((base != 0 && (base < 2 || base > 36)) || !Quelm::Str2Int(digits, nullptr, base, value))
            Raise(ERR_PS_SYNTAX, kLexer, 53);
        return PSOperand(value);
    }
    // A point or an exponent makes the number a real even when its value is whole: 1e3 is a real,
    // and idiv refuses it until cvi converts it.
    if (token.find_first_of(".eE") == std::string::npos) {
        if (!Quelm::Str2Int(token, nullptr, 10, value))
            Raise(ERR_PS_SYNTAX, kLexer, 58);
        return PSOperand(value);
    }
    std::string text = token;
    // "5." is read as "5" but stays a real. A lone "." becomes empty, which the next check
    // refuses.
    if (text.back() == '.')
        text.pop_back();
    // strtod would also take "inf", "nan" and hexadecimal forms.
    double real = 0;
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos ||
        !Quelm::Str2Double(text, nullptr, real) || !std::isfinite(real))
        Raise(ERR_PS_SYNTAX, kLexer, 68);
    return PSOperand(real);
}

// Reads one block up to its closing brace. On entry position is just past the opening brace, or at
// 0 for the program itself; on return it rests on the closing brace, and the caller's loop steps
// over it.
void Lex(const std::vector<std::string>& tokens, std::size_t& position, PSOperations& operations,
         std::uint32_t depth)
{
    // Bounds the recursion, so deeply nested braces end in an error before they can exhaust the
    // call stack.
    if (depth > Quelm::GetLimits().calculatorNesting)
        Raise(ERR_PS_STRUCTURE, kLexer, 76);
    // Number of blocks read that still wait for their if or ifelse: 0, 1 or 2.
    int blocks = 0;
    for (;; ++position) {
        // The tokens ran out before the closing brace, which also covers an empty program.
        if (position >= tokens.size())
            Raise(ERR_PS_STRUCTURE, kLexer, 80);
        const std::string& token = tokens[position];
        if (token == "{") {
            // The brace at position 0 opens the program itself and is no conditional block.
            if (position == 0)
                continue;
            // The conditional is appended before its keyword is known, so that the blocks can be
            // lexed straight into it. It starts as an If, and ifelse changes the kind later. The
            // nested call adds to ifTrue or ifFalse and not to operations, so back() still names
            // the same element afterwards.
            if (blocks == 0) {
                operations.emplace_back();
                operations.back().kind = PSOperation::If;
                ++position;
                Lex(tokens, position, operations.back().ifTrue, depth + 1);
                blocks = 1;
            } else if (blocks == 1) {
                ++position;
                Lex(tokens, position, operations.back().ifFalse, depth + 1);
                blocks = 2;
            } else {
                Raise(ERR_PS_STRUCTURE, kLexer, 96);
            }
            continue;
        }
        if (token == "if") {
            if (blocks != 1)
                Raise(ERR_PS_STRUCTURE, kLexer, 102);
            blocks = 0;
            continue;
        }
        if (token == "ifelse") {
            if (blocks != 2)
                Raise(ERR_PS_STRUCTURE, kLexer, 108);
            operations.back().kind = PSOperation::IfElse;
            blocks = 0;
            continue;
        }
        // Only a second block, if or ifelse may follow a block. The test stands before the one for
        // the closing brace, so a block left without its keyword at the end is refused too.
        if (blocks != 0)
            Raise(ERR_PS_STRUCTURE, kLexer, 114);
        if (token == "}")
            return;
        PSOperation operation;
        // Operator names are tried before numbers, so an unknown word falls through to ParseNumber
        // and ends in a syntax error.
        const Word* word = std::find_if(std::begin(kWords), std::end(kWords),
                                        [&](const Word& w) { return token == w.text; });
        // For constants the kind is left as constructed; it has to be Push there, or Step would
        // not put the constant on the stack.
        if (word != std::end(kWords))
            operation.kind = word->kind;
        else if (token == "true" || token == "false")
            operation.constant = PSOperand(token == "true");
        else
            operation.constant = ParseNumber(token);
        operations.push_back(std::move(operation));
    }
}

// One run of a program: the stack and its bound.
class Machine {
public:
    // The stack is borrowed and must outlive the machine. Operands already on it, such as the
    // function's inputs, count towards the limit.
    explicit Machine(PSStack& stack) : stack_(stack), limit_(Quelm::GetLimits().calculatorStack) {}

    // Runs one block; Step calls back here with depth + 1 for a branch. Nothing in the language
    // loops, so each operation runs at most once.
    void Run(const PSOperations& operations, std::uint32_t depth)
    {
        // The limit is read again at run time, so a tree lexed under a higher limit is still
        // refused.
        if (depth > Quelm::GetLimits().calculatorNesting)
            Raise(ERR_PS_STRUCTURE, kInterpreter, 138);
        for (const PSOperation& operation : operations)
            Step(operation, depth);
    }

private:
    // Must come before Pop, back or indexing, since none of these checks the size itself.
    void Need(std::size_t count) const
    {
        if (stack_.size() < count)
            Raise(ERR_PS_STACK_UNDERFLOW, kInterpreter, 147);
    }
    // Needed only where the stack grows: Copy, Dup, Index and Push. The other operators push no
    // more than they popped.
    void Room(std::size_t count) const
    {
        if (stack_.size() + count > limit_)
            Raise(ERR_PS_STACK_OVERFLOW, kInterpreter, 152);
    }
    PSOperand Pop()
    {
        PSOperand top = stack_.back();
        stack_.pop_back();
        return top;
    }
    static bool IsNumber(const PSOperand& x) { return x.kind != PSOperand::Boolean; }
    static void CheckNumber(const PSOperand& x)
    {
        if (!IsNumber(x))
            Raise(ERR_PS_TYPE_CHECK, kInterpreter, 164);
    }
    // Strict on the kind: a real 2.0 is refused although its value is whole.
    static std::int32_t GetInteger(const PSOperand& x)
    {
        if (x.kind != PSOperand::Integer)
            Raise(ERR_PS_TYPE_CHECK, kInterpreter, 169);
        return x.intValue;
    }
    static bool GetBoolean(const PSOperand& x)
    {
        if (x.kind != PSOperand::Boolean)
            Raise(ERR_PS_TYPE_CHECK, kInterpreter, 175);
        return x.boolValue;
    }
    // Call it only after CheckNumber, because a boolean would be read through realValue.
    static double Real(const PSOperand& x) { return x.kind == PSOperand::Integer ? x.intValue : x.realValue; }
    // Integer results beyond 32 bits become reals, as in PostScript.
    static PSOperand FromWide(std::int64_t value)
    {
        // 2147483647 + 1 therefore becomes the real 2147483648, which integer-only operators then
        // refuse.
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            return PSOperand(static_cast<double>(value));
        return PSOperand(static_cast<std::int32_t>(value));
    }
    void PushReal(double value) { stack_.emplace_back(value); }

    void Unary(std::int32_t kind);
    void Binary(std::int32_t kind);
    void Compare(std::int32_t kind);
    void Logic(std::int32_t kind);
    void Step(const PSOperation& operation, std::uint32_t depth);

    PSStack& stack_;
    std::size_t limit_;
};

// Replaces the top operand by the result. Integers keep their kind through abs, neg and the
// rounding operators; the other functions here, apart from cvi, push a real.
void Machine::Unary(std::int32_t kind)
{
    Need(1);
    const PSOperand x = Pop();
    CheckNumber(x);
    const bool integer = x.kind == PSOperand::Integer;
    const double r = Real(x);
    switch (kind) {
    case PSOperation::Abs:
        // Widened first, because the magnitude of -2147483648 does not fit 32 bits; it comes out
        // as a real.
        if (integer)
            stack_.push_back(FromWide(std::abs(static_cast<std::int64_t>(x.intValue))));
        else
            PushReal(std::fabs(r));
        return;
    case PSOperation::Neg:
        if (integer)
            stack_.push_back(FromWide(-static_cast<std::int64_t>(x.intValue)));
        else
            PushReal(-r);
        return;
    case PSOperation::Ceiling:
    case PSOperation::Floor:
    case PSOperation::Round:
    case PSOperation::Truncate:
        if (integer) {
            stack_.push_back(x);
            return;
        }
        if (kind == PSOperation::Ceiling) {
            PushReal(std::ceil(r));
        } else if (kind == PSOperation::Floor) {
            PushReal(std::floor(r));
        } else if (kind == PSOperation::Truncate) {
            PushReal(std::trunc(r));
        } else {
            // Halves go up: -2.5 gives -2. Not floor(r + 0.5), which rounds
            // 0.49999999999999994 to 1.
            double down = std::floor(r);
            PushReal(r - down >= 0.5 ? down + 1 : down);
        }
        return;
    case PSOperation::Cvi: {
        if (integer) {
            stack_.push_back(x);
            return;
        }
        const double t = std::trunc(r);
        // Truncation comes before the check, so 2147483647.5 still converts. The negated test also
        // refuses NaN, for which a cast to integer would be undefined.
        if (!(t >= -2147483648.0 && t <= 2147483647.0))
            Raise(ERR_PS_RANGE_CHECK, kInterpreter, 246);
        stack_.emplace_back(static_cast<std::int32_t>(t));
        return;
    }
    case PSOperation::Cvr:
        PushReal(r);
        return;
    case PSOperation::Cos:
        PushReal(std::cos(r * kPi / 180));
        return;
    case PSOperation::Sin:
        PushReal(std::sin(r * kPi / 180));
        return;
    case PSOperation::Sqrt:
        // Checked beforehand, since std::sqrt would return NaN without an error.
        if (r < 0)
            Raise(ERR_PS_RANGE_CHECK, kInterpreter, 261);
        PushReal(std::sqrt(r));
        return;
    case PSOperation::Ln:
    case PSOperation::Log:
        // Written as a negation so that NaN is refused along with zero and negative numbers.
        if (!(r > 0))
            Raise(ERR_PS_RANGE_CHECK, kInterpreter, 267);
        PushReal(kind == PSOperation::Ln ? std::log(r) : std::log10(r));
        return;
    // Reached only if Step routes a kind here that has no case above, so the two lists must be
    // changed together.
    default:
        Raise(ERR_INCONSISTENCY, kInterpreter, 271);
    }
}

// The second operand is on top, so "7 2 sub" pops b = 2, then a = 7, and gives 5.
void Machine::Binary(std::int32_t kind)
{
    Need(2);
    const PSOperand b = Pop();
    const PSOperand a = Pop();
    // These two come before the general number checks because they take integers only.
    if (kind == PSOperation::Idiv || kind == PSOperation::Mod) {
        const std::int64_t x = GetInteger(a);
        const std::int64_t y = GetInteger(b);
        if (y == 0)
            Raise(ERR_PS_UNDEFINED_RESULT, kInterpreter, 284);
        if (kind == PSOperation::Mod) {
            // The remainder takes the sign of the dividend: -5 3 mod gives -2.
            stack_.emplace_back(static_cast<std::int32_t>(x % y));
            return;
        }
        const std::int64_t q = x / y; // 64 bits: INT_MIN / -1 does not trap
        // Only -2147483648 / -1 can exceed the range, and no quotient falls below it, so one bound
        // is enough.
        if (q > std::numeric_limits<std::int32_t>::max())
            Raise(ERR_PS_UNDEFINED_RESULT, kInterpreter, 291);
        stack_.emplace_back(static_cast<std::int32_t>(q));
        return;
    }
    CheckNumber(a);
    CheckNumber(b);
    // A single real operand makes the whole operation real.
    const bool integers = a.kind == PSOperand::Integer && b.kind == PSOperand::Integer;
    const double x = Real(a);
    const double y = Real(b);
    switch (kind) {
    case PSOperation::Add:
        if (integers)
            stack_.push_back(FromWide(static_cast<std::int64_t>(a.intValue) + b.intValue));
        else
            PushReal(x + y);
        return;
    case PSOperation::Sub:
        if (integers)
            stack_.push_back(FromWide(static_cast<std::int64_t>(a.intValue) - b.intValue));
        else
            PushReal(x - y);
        return;
    case PSOperation::Mul:
        // The product of two 32-bit integers fits 64 bits, so it cannot overflow before FromWide
        // looks at it.
        if (integers)
            stack_.push_back(FromWide(static_cast<std::int64_t>(a.intValue) * b.intValue));
        else
            PushReal(x * y);
        return;
    // The result is a real even for two integers: 6 3 div gives 2.0, which index or bitshift would
    // refuse. Idiv keeps integers.
    case PSOperation::Div:
        if (y == 0)
            Raise(ERR_PS_UNDEFINED_RESULT, kInterpreter, 321);
        PushReal(x / y);
        return;
    case PSOperation::Atan: {
        if (x == 0 && y == 0)
            Raise(ERR_PS_RANGE_CHECK, kInterpreter, 326);
        // The first operand is the numerator: 1 0 atan gives 90. std::atan2 returns -90 for -1 0,
        // and adding 360 makes it 270.
        double angle = std::atan2(x, y) * 180 / kPi;
        if (angle < 0)
            angle += 360;
        PushReal(angle);
        return;
    }
    case PSOperation::Exp: {
        // A negative base has a real power only for whole exponents, and 0 to a negative power
        // would divide by zero.
        if ((x < 0 && y != std::floor(y)) || (x == 0 && y < 0))
            Raise(ERR_PS_UNDEFINED_RESULT, kInterpreter, 335);
        const double result = std::pow(x, y);
        // Catches overflow, as in 10 400 exp.
        if (!std::isfinite(result))
            Raise(ERR_PS_UNDEFINED_RESULT, kInterpreter, 338);
        PushReal(result);
        return;
    }
    default:
        Raise(ERR_INCONSISTENCY, kInterpreter, 343);
    }
}

// Pops two operands and pushes a boolean. Equality also takes two booleans; the ordering operators
// take numbers only.
void Machine::Compare(std::int32_t kind)
{
    Need(2);
    const PSOperand b = Pop();
    const PSOperand a = Pop();
    if (kind == PSOperation::Eq || kind == PSOperation::Ne) {
        bool equal = false;
        // Two booleans compare by value, but a boolean against a number is a type error and not
        // simply unequal. An integer and a real compare as doubles, so 1 1.0 eq is true; each
        // 32-bit integer is exact in a double.
        if (a.kind == PSOperand::Boolean && b.kind == PSOperand::Boolean)
            equal = a.boolValue == b.boolValue;
        else if (a.kind == PSOperand::Boolean || b.kind == PSOperand::Boolean)
            Raise(ERR_PS_TYPE_CHECK, kInterpreter, 357);
        else if (a.kind == PSOperand::Integer && b.kind == PSOperand::Integer)
            equal = a.intValue == b.intValue;
        else
            equal = Real(a) == Real(b);
        stack_.emplace_back(kind == PSOperation::Eq ? equal : !equal);
        return;
    }
    CheckNumber(a);
    CheckNumber(b);
    bool result = false;
    if (a.kind == PSOperand::Integer && b.kind == PSOperand::Integer) {
        const std::int32_t x = a.intValue, y = b.intValue;
        // The last alternative stands for Lt, so a further comparison kind would silently act as
        // Lt unless it gets its own test.
        result = kind == PSOperation::Ge ? x >= y : kind == PSOperation::Gt ? x > y : kind == PSOperation::Le ? x <= y : x < y;
    } else {
        const double x = Real(a), y = Real(b);
        result = kind == PSOperation::Ge ? x >= y : kind == PSOperation::Gt ? x > y : kind == PSOperation::Le ? x <= y : x < y;
    }
    stack_.emplace_back(result);
}

void Machine::Logic(std::int32_t kind)
{
    // Handled first because it takes one operand, while the check below asks for two. Integers are
    // inverted bit by bit: 5 not gives -6.
    if (kind == PSOperation::Not) {
        Need(1);
        const PSOperand x = Pop();
        if (x.kind == PSOperand::Boolean)
            stack_.emplace_back(!x.boolValue);
        else
            stack_.emplace_back(static_cast<std::int32_t>(~static_cast<std::uint32_t>(GetInteger(x))));
        return;
    }
    Need(2);
    const PSOperand b = Pop();
    const PSOperand a = Pop();
    if (kind == PSOperation::Bitshift) {
        // Shifting as unsigned fills with zeros from the left: -1 -28 bitshift gives 15.
        const std::uint32_t value = static_cast<std::uint32_t>(GetInteger(a));
        const std::int32_t shift = GetInteger(b);
        std::uint32_t result = 0;
        // C++ leaves shifts by 32 or more undefined, so for those the result stays 0. The lower
        // bound also keeps -shift from overflowing.
        if (shift > 0 && shift < 32)
            result = value << shift;
        else if (shift <= 0 && shift > -32)
            result = value >> -shift;
        stack_.emplace_back(static_cast<std::int32_t>(result));
        return;
    }
    // Two booleans combine logically and two integers bit by bit. A mixed pair goes on to
    // GetInteger, which refuses the boolean.
    if (a.kind == PSOperand::Boolean && b.kind == PSOperand::Boolean) {
        const bool x = a.boolValue, y = b.boolValue;
        stack_.emplace_back(kind == PSOperation::And ? x && y : kind == PSOperation::Or ? x || y : x != y);
        return;
    }
    const std::uint32_t x = static_cast<std::uint32_t>(GetInteger(a));
    const std::uint32_t y = static_cast<std::uint32_t>(GetInteger(b));
    const std::uint32_t r = kind == PSOperation::And ? x & y : kind == PSOperation::Or ? x | y : x ^ y;
    stack_.emplace_back(static_cast<std::int32_t>(r));
}

// Sends each operator to the method for its group and handles conditionals, stack operators and
// constants itself. A new kind needs an entry here as well as in kWords.
void Machine::Step(const PSOperation& operation, std::uint32_t depth)
{
    switch (operation.kind) {
    case PSOperation::Abs: case PSOperation::Neg: case PSOperation::Ceiling: case PSOperation::Floor:
    case PSOperation::Round: case PSOperation::Truncate: case PSOperation::Cvi: case PSOperation::Cvr:
    case PSOperation::Cos: case PSOperation::Sin: case PSOperation::Sqrt: case PSOperation::Ln:
    case PSOperation::Log:
        Unary(operation.kind);
        return;
    case PSOperation::Add: case PSOperation::Sub: case PSOperation::Mul: case PSOperation::Div:
    case PSOperation::Idiv: case PSOperation::Mod: case PSOperation::Atan: case PSOperation::Exp:
        Binary(operation.kind);
        return;
    case PSOperation::Eq: case PSOperation::Ne: case PSOperation::Ge: case PSOperation::Gt:
    case PSOperation::Le: case PSOperation::Lt:
        Compare(operation.kind);
        return;
    case PSOperation::And: case PSOperation::Or: case PSOperation::Xor: case PSOperation::Not:
    case PSOperation::Bitshift:
        Logic(operation.kind);
        return;
    case PSOperation::If:
    case PSOperation::IfElse: {
        // The condition is popped before the branch runs, so the branch sees only what lay below
        // it. An If with a false condition has no further effect.
        Need(1);
        const bool condition = GetBoolean(Pop());
        if (condition)
            Run(operation.ifTrue, depth + 1);
        else if (operation.kind == PSOperation::IfElse)
            Run(operation.ifFalse, depth + 1);
        return;
    }
    case PSOperation::Copy: {
        // The count is popped first, so the second Need looks only at the operands to copy: a b 2
        // copy leaves a b a b. The sign is tested before the cast, which would turn -1 into a huge
        // size.
        Need(1);
        const std::int32_t n = GetInteger(Pop());
        if (n < 0)
            Raise(ERR_PS_RANGE_CHECK, kInterpreter, 449);
        Need(static_cast<std::size_t>(n));
        Room(static_cast<std::size_t>(n));
        // Fixed before the loop, because the size grows with each push. Indexes stay right as the
        // stack grows, where iterators might not.
        const std::size_t first = stack_.size() - static_cast<std::size_t>(n);
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
            stack_.push_back(stack_[first + i]);
        return;
    }
    case PSOperation::Dup:
        Need(1);
        Room(1);
        stack_.push_back(stack_.back());
        return;
    case PSOperation::Exch:
        Need(2);
        std::swap(stack_[stack_.size() - 1], stack_[stack_.size() - 2]);
        return;
    case PSOperation::Index: {
        Need(1);
        // Counts down from the top once n itself is popped: 0 index repeats the top, and a b c 1
        // index pushes b.
        const std::int32_t n = GetInteger(Pop());
        if (n < 0 || static_cast<std::size_t>(n) >= stack_.size())
            Raise(ERR_PS_STACK_UNDERFLOW, kInterpreter, 470);
        Room(1);
        stack_.push_back(stack_[stack_.size() - 1 - static_cast<std::size_t>(n)]);
        return;
    }
    case PSOperation::Pop:
        Need(1);
        stack_.pop_back();
        return;
    case PSOperation::Roll: {
        Need(2);
        // The shift j is on top and the group size n below it. 1 2 3 3 1 roll gives 3 1 2, and
        // with j = -1 it gives 2 3 1.
        const std::int32_t j = GetInteger(Pop());
        const std::int32_t n = GetInteger(Pop());
        if (n < 0)
            Raise(ERR_PS_RANGE_CHECK, kInterpreter, 484);
        // Makes sure that the group lies within the stack, so that end() - n below is valid.
        Need(static_cast<std::size_t>(n));
        // An empty group leaves the stack as it is, and the remainder below would divide by zero.
        if (n == 0)
            return;
        // One rotation by j mod n, never |j| single steps.
        std::int64_t shift = static_cast<std::int64_t>(j) % n;
        // A C++ remainder takes the sign of the dividend. For n = 3, j = -1 gives -1, and adding 3
        // makes it the same rotation by 2.
        if (shift < 0)
            shift += n;
        const auto first = stack_.end() - n;
        std::rotate(first, stack_.end() - shift, stack_.end());
        return;
    }
    case PSOperation::Push:
        Room(1);
        stack_.push_back(operation.constant);
        return;
    default:
        Raise(ERR_INCONSISTENCY, kInterpreter, 501);
    }
}

} // namespace

// Turns a result operand into an output value. A boolean has no numeric value here and is refused,
// with its kind in the error.
double PSOperand::AsReal() const
{
    if (kind == Real)
        return realValue;
    if (kind == Integer)
        return intValue;
    Raise(ERR_PS_TYPE_CHECK, "Zorvane::Folian::DAL::PSOperand::AsReal", 513, ToWString(kind));
}

// Braces separate tokens even without spaces around them, so "{1 exch}" gives four tokens. Empty
// text gives none, which Lex then refuses.
std::vector<std::string> TokenizePS(const std::string& text)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSpace(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '{' || text[i] == '}') {
            tokens.emplace_back(1, text[i]);
            ++i;
            continue;
        }
        // The character at i is neither space nor brace here, so the loop below takes at least
        // one: tokens are never empty and the scan always advances.
        const std::size_t start = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '{' && text[i] != '}')
            ++i;
        tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// Start with position 0 to have the program's outer brace skipped. Afterwards position names the
// closing brace, and tokens beyond it are not looked at. Operations are appended to what the
// vector already holds.
void LexesToOps(const std::vector<std::string>& tokens, std::size_t& position, PSOperations& operations)
{
    Lex(tokens, position, operations, 0);
}

// The caller puts the inputs on the stack beforehand and reads the results from it afterwards;
// nothing here checks how many are left.
void ExecuteOps(const PSOperations& operations, PSStack& stack)
{
    Machine(stack).Run(operations, 0);
}

} // namespace Zorvane::Folian::DAL
