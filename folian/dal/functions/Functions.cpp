/*
 * Evaluates PDF function objects for one or more input tuples and gives the sizes of their inputs
 * and outputs. The public Execute forms lead to Evaluate, which checks the arguments, works out
 * how many numbers will be written and then branches on FunctionType. Stitching functions call
 * Evaluate again for the chosen subfunction and share a path that stops cycles and deep nesting.
 * GetFuncN supplies the output count on which the buffer checks and loops rest. The ReadBitField
 * functions stand apart and extract bit fields from bytes.
 */
#include "folian/dal/functions/Functions.h"

#include <algorithm>
#include <cmath>

#include "folian/ErrorCodes.h"
#include "folian/dal/functions/PostScript.h"
#include "folian/dal/functions/Sampled.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL {

namespace {

constexpr const char* kExecute = "Zorvane::Folian::DAL::Functions::Execute";
constexpr const char* kGetFuncM = "Zorvane::Folian::DAL::GetFuncM";
constexpr const char* kGetFuncN = "Zorvane::Folian::DAL::GetFuncN";

using Detail::Clip;

// Range may be absent; if present it needs a low and a high value per output, so n = 3 needs 6
// numbers. ClipToRange indexes it without checking and relies on this.
void CheckRange(const ADP::Function& f, std::uint64_t n)
{
    if (!f.Range.empty() && f.Range.size() != 2 * n)
        Raise(ERR_PDF_STRUCTURE, kExecute, 33, ToWString(static_cast<std::uint64_t>(f.Range.size())));
}

void ClipToRange(const ADP::Function& f, double* out, std::uint64_t n)
{
    if (f.Range.empty())
        return;
    for (std::uint64_t j = 0; j < n; ++j)
        out[j] = Clip(out[j], f.Range[2 * j], f.Range[2 * j + 1]);
}

void EvaluateExponential(const ADP::Function& f, const double* inputs, std::uint64_t tuples, double* outputs,
                         std::uint64_t n)
{
    // The output count n comes from C0 alone, so C1 must match before it is indexed up to n.
    if (f.C1.size() != f.C0.size())
        Raise(ERR_PDF_STRUCTURE, kExecute, 143);
    const bool integral = f.N == std::floor(f.N);
    for (std::uint64_t t = 0; t < tuples; ++t) {
        const double x = Clip(inputs[t], f.Domain[0], f.Domain[1]);
        // A negative base with a fractional exponent has no real result, and zero with a negative
        // exponent would divide by zero. The test uses the clipped input.
        if ((!integral && x < 0) || (f.N < 0 && x == 0))
            Raise(ERR_WRONG_PARAM, kExecute, 148);
        const double p = std::pow(x, f.N);
        double* out = outputs + t * n;
        // Interpolates from C0 to C1: with C0 = 0.2, C1 = 1, N = 2 and x = 0.5, p is 0.25 and the
        // output 0.4.
        for (std::uint64_t j = 0; j < n; ++j)
            out[j] = f.C0[j] + p * (f.C1[j] - f.C0[j]);
        ClipToRange(f, out, n);
    }
}

void EvaluateCalculator(const ADP::Function& f, const double* inputs, std::uint64_t tuples, std::uint64_t m,
                        double* outputs, std::uint64_t n)
{
    // The program is parsed once and run for each tuple; only the stack starts afresh.
    const std::vector<std::string> tokens = TokenizePS(f.data);
    PSOperations program;
    std::size_t position = 0;
    LexesToOps(tokens, position, program);
    PSStack stack;
    for (std::uint64_t t = 0; t < tuples; ++t) {
        stack.clear();
        stack.reserve(100);
        const double* in = inputs + t * m;
        if (m > Quelm::GetLimits().calculatorStack)
            Raise(ERR_PS_STACK_OVERFLOW, kExecute, 170);
        for (std::uint64_t i = 0; i < m; ++i)
            stack.emplace_back(Clip(in[i], f.Domain[2 * i], f.Domain[2 * i + 1]));
        ExecuteOps(program, stack);
        if (stack.size() < n)
            Raise(ERR_PS_STRUCTURE, kExecute, 175);
        double* out = outputs + t * n;
        // The results are the top n entries, deepest first, and anything below is ignored. With 5
        // entries and n = 3, entries 2, 3 and 4 become the outputs.
        const std::size_t base = stack.size() - n;
        for (std::uint64_t j = 0; j < n; ++j)
            out[j] = Clip(stack[base + j].AsReal(), f.Range[2 * j], f.Range[2 * j + 1]);
    }
}

} // namespace

Functions::~Functions() = default;

std::uint64_t Functions::Execute(FunctionPtr function, const double* inputs, std::uint64_t inputCount,
                                 double* outputs, std::uint64_t capacity)
{
    std::vector<const void*> path;
    return Evaluate(std::move(function), inputs, inputCount, outputs, capacity, path);
}

std::uint64_t Functions::Evaluate(FunctionPtr function, const double* inputs, std::uint64_t inputCount,
                                  double* outputs, std::uint64_t capacity, std::vector<const void*>& path)
{
    if (!function || !inputs || !outputs)
        Raise(ERR_WRONG_PARAM, kExecute, 198);
    ADP::Memory::AutoLockPtr pin(function);
    ADP::Function& f = *function.operator->();
    const std::uint64_t m = f.Domain.size() / 2;
    if (m == 0 || inputCount % m != 0)
        Raise(ERR_WRONG_PARAM, kExecute, 203, ToWString(inputCount));
    // Six inputs with m = 2 make 3 tuples; with n = 3 they need 9 outputs.
    const std::uint64_t tuples = inputCount / m;
    const std::uint64_t n = GetFuncN(function);
    std::uint64_t total = 0;
    // A wrapped product could look small enough to pass the capacity check.
    if (__builtin_mul_overflow(tuples, n, &total))
        Raise(ERR_WRONG_PARAM, kExecute, 208, ToWString(inputCount));
    // Capacity 0 asks for the required size: nothing is evaluated, yet outputs must still be
    // non-null.
    if (capacity == 0)
        return total;
    if (capacity < total)
        Raise(ERR_SMALL_BUFFER, kExecute, 212, ToWString(capacity));

    switch (f.FunctionType) {
    case 0:
        Detail::EvaluateSampled(f, inputs, tuples, m, outputs, n);
        break;
    case 2:
        if (m != 1)
            Raise(ERR_WRONG_PARAM, kExecute, 220);
        CheckRange(f, n);
        EvaluateExponential(f, inputs, tuples, outputs, n);
        break;
    case 3: {
        if (m != 1)
            Raise(ERR_WRONG_PARAM, kExecute, 226);
        CheckRange(f, n);
        const std::size_t k = f.Functions.items.size();
        // The k subfunctions need k - 1 bounds between them and one encode pair each.
        if (k == 0 || f.Bounds.size() != k - 1 || f.StitchingEncode.size() != 2 * k)
            Raise(ERR_PDF_STRUCTURE, kExecute, 230);
        // A function met again on its own path is a cycle; the path is also
        // the nesting depth.
        const void* self = function.GetRep();
        // The 2 counts this function and its child: with a limit of 4, two enclosing functions
        // pass and three do not.
        if (std::find(path.begin(), path.end(), self) != path.end() ||
            path.size() + 2 > Quelm::GetLimits().functionDepth)
            Raise(ERR_PDF_STRUCTURE, kExecute, 236);
        path.push_back(self);
        for (std::uint64_t t = 0; t < tuples; ++t) {
            // The clipped input itself selects the subdomain.
            const double x = Clip(inputs[t], f.Domain[0], f.Domain[1]);
            std::size_t i = 0;
            double low = f.Domain[0], high = f.Domain[1];
            for (; i < k; ++i) {
                low = i == 0 ? f.Domain[0] : f.Bounds[i - 1];
                high = i == k - 1 ? f.Domain[1] : f.Bounds[i];
                // Subdomains include their lower end but not their upper, except the last. With
                // Domain 0 to 1 and a bound at 0.5, x = 0.5 and x = 1 both select the second.
                if (x >= low && (x < high || (i == k - 1 && x <= high)))
                    break;
            }
            if (i == k)
                Raise(ERR_WRONG_PARAM, kExecute, 250);
            const double e0 = f.StitchingEncode[2 * i], e1 = f.StitchingEncode[2 * i + 1];
            // Maps the subdomain linearly onto its encode pair: x = 0.75 in 0.5 to 1 with encode 0
            // to 1 gives 0.5.
            const double encoded = e0 + (x - low) * (e1 - e0) / (high - low);
            double* out = outputs + t * n;
            // A subfunction with fewer than n outputs leaves the rest at zero; one with more finds
            // the capacity too small.
            std::fill(out, out + n, 0.0);
            Evaluate(f.Functions.items[i], &encoded, 1, out, n, path);
            ClipToRange(f, out, n);
        }
        // Removed again so that a function used by two siblings is not taken for a cycle.
        path.pop_back();
        break;
    }
    case 4:
        // Since n is half the size of Range, rounded down, this catches an odd count: 7 numbers
        // give n = 3.
        if (f.Range.size() != 2 * n)
            Raise(ERR_PDF_STRUCTURE, kExecute, 263);
        EvaluateCalculator(f, inputs, tuples, m, outputs, n);
        break;
    default:
        Raise(ERR_INCONSISTENCY, kExecute, 267);
    }
    return total;
}

void Functions::Execute(FunctionPtr function, const std::vector<double>& inputs, std::vector<double>& outputs)
{
    // Read before the pointer is moved away. The vector has room for one tuple's results only.
    const std::uint64_t n = GetFuncN(function);
    outputs.assign(n, 0.0);
    Execute(std::move(function), inputs.data(), inputs.size(), outputs.data(), n);
}

double Functions::Execute(FunctionPtr function, const std::vector<double>& inputs)
{
    if (GetFuncN(function) != 1)
        Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, kExecute, 282);
    double output = 0;
    Execute(std::move(function), inputs.data(), inputs.size(), &output, 1);
    return output;
}

std::uint64_t GetFuncM(FunctionPtr function)
{
    if (!function)
        Raise(ERR_WRONG_PARAM, kGetFuncM, 291);
    const ADP::Function& f = *function.operator->();
    switch (f.FunctionType) {
    case 0:
    case 4:
        return f.Domain.size() / 2;
    case 2:
    case 3:
        return 1;
    default:
        Raise(ERR_INCONSISTENCY, kGetFuncM, 301, ToWString(f.FunctionType));
    }
}

// Follows the first subfunction of each stitching function until another type gives the count; the
// other subfunctions are not consulted.
std::uint64_t GetFuncN(FunctionPtr function)
{
    const std::uint32_t limit = Quelm::GetLimits().functionDepth;
    for (std::uint32_t depth = 0;; ++depth) {
        if (!function)
            Raise(ERR_WRONG_PARAM, kGetFuncN, 310);
        const ADP::Function& f = *function.operator->();
        switch (f.FunctionType) {
        case 0:
        case 4:
            return f.Range.size() / 2;
        case 2:
            return f.C0.size();
        case 3:
            // Also ends a chain that leads back to itself.
            if (f.Functions.items.empty() || depth + 2 > limit)
                Raise(ERR_PDF_STRUCTURE, kGetFuncN, 321);
            function = f.Functions.items.front();
            break;
        default:
            Raise(ERR_INCONSISTENCY, kGetFuncN, 325, ToWString(f.FunctionType));
        }
    }
}

// Bits are numbered from the highest bit of buffer[0], and end is exclusive. For bytes AB CD, bits
// 4 to 12 give B from the first byte, then C, hence 0xBC. A field wider than 32 bits keeps only
// its last 32.
std::uint32_t ReadBitField(const unsigned char* buffer, std::int64_t first, std::int64_t end)
{
    std::int64_t a = first >> 3;
    const int p = static_cast<int>(first & 7);
    const std::int64_t b = end >> 3;
    const int q = static_cast<int>(end & 7);
    if (first >= end)
        return 0;
    if (a == b)
        return (buffer[a] >> (8 - q)) & ((1u << (q - p)) - 1);
    std::uint32_t value = 0;
    if (p != 0) {
        value = buffer[a] & ((1u << (8 - p)) - 1);
        ++a;
    }
    for (; a < b; ++a)
        value = (value << 8) | buffer[a];
    // If end falls on a byte boundary, buffer[b] lies past the field and is not read.
    if (q != 0)
        value = (value << q) | (buffer[b] >> (8 - q));
    return value;
}

std::uint32_t ReadBitField(const unsigned char* buffer, std::int32_t first, std::int32_t end)
{
    return ReadBitField(buffer, static_cast<std::int64_t>(first), static_cast<std::int64_t>(end));
}

} // namespace Zorvane::Folian::DAL
