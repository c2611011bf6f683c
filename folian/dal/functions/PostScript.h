#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The calculator of type 4 functions: a program text cut into tokens, lexed
// into a tree of operations and run on an operand stack, with the
// PostScript semantics of the operators it allows.

namespace Zorvane::Folian::DAL {

struct PSOperand {
    enum Kind : std::int32_t { Integer = 0, Real = 1, Boolean = 2 };

    PSOperand() = default;
    explicit PSOperand(std::int32_t value) : kind(Integer), intValue(value) {}
    explicit PSOperand(double value) : kind(Real), realValue(value) {}
    explicit PSOperand(bool value) : kind(Boolean), boolValue(value) {}

    // A boolean raises "Folian::ERR_PS_TYPE_CHECK" with its kind as Data1.
    double AsReal() const;

    std::int32_t kind = Boolean;
    std::int32_t intValue = 0;
    double realValue = 0;
    bool boolValue = false;
};

struct PSOperation {
    enum Kind : std::int32_t {
        Abs, Add, Atan, Ceiling, Cos, Cvi, Cvr, Div, Exp, Floor, Idiv, Ln, Log, Mod, Mul, Neg, Round, Sin,
        Sqrt, Sub, Truncate, And, Bitshift, Eq, Ge, Gt, Le, Lt, Ne, Not, Or, Xor, If, IfElse, Copy, Dup,
        Exch, Index, Pop, Roll, Push,
    };

    std::int32_t kind = Push;
    PSOperand constant;
    std::vector<PSOperation> ifTrue;
    std::vector<PSOperation> ifFalse;
};

using PSOperations = std::vector<PSOperation>;
using PSStack = std::vector<PSOperand>;

// Braces are tokens of their own; anything else runs to white space or a
// brace.
std::vector<std::string> TokenizePS(const std::string& text);

// Lexes one procedure level from `position` into `operations`, leaving the
// position on its closing brace. Procedures nest at most
// Quelm::GetLimits().calculatorNesting deep ("Folian::ERR_PS_STRUCTURE").
void LexesToOps(const std::vector<std::string>& tokens, std::size_t& position, PSOperations& operations);

// Runs the operations on the stack, which holds at most
// Quelm::GetLimits().calculatorStack entries ("Folian::ERR_PS_STACK_OVERFLOW").
void ExecuteOps(const PSOperations& operations, PSStack& stack);

} // namespace Zorvane::Folian::DAL
