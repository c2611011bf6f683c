#pragma once

#include <cstdint>
#include <vector>

#include "folian/adp/graphics/Function.h"

// The evaluator of PDF functions of types 0, 2, 3 and 4, one per document.
// It keeps nothing between calls.

namespace Zorvane::Folian::DAL {

using FunctionPtr = ADP::SwapablePtr<ADP::Function>;

class Functions {
public:
    Functions() = default;
    virtual ~Functions();
    Functions(const Functions&) = delete;
    Functions& operator=(const Functions&) = delete;

    // Evaluates inputCount / m tuples of m inputs into n outputs each and
    // returns how many reals that is; a capacity of 0 only asks. Inputs and
    // outputs may share a buffer when n <= m.
    std::uint64_t Execute(FunctionPtr function, const double* inputs, std::uint64_t inputCount, double* outputs,
                          std::uint64_t capacity);
    // One tuple; the outputs are replaced by the function's n values.
    void Execute(FunctionPtr function, const std::vector<double>& inputs, std::vector<double>& outputs);
    // One tuple of a function with a single output.
    double Execute(FunctionPtr function, const std::vector<double>& inputs);

private:
    std::uint64_t Evaluate(FunctionPtr function, const double* inputs, std::uint64_t inputCount, double* outputs,
                           std::uint64_t capacity, std::vector<const void*>& path);
};

// Inputs (m) and outputs (n) of a function. A stitching function's chain of
// first sub-functions is bounded by the function-depth limit.
std::uint64_t GetFuncM(FunctionPtr function);
std::uint64_t GetFuncN(FunctionPtr function);

// The bits [first, end) of the buffer, most significant first, as at most 32
// bits; the caller keeps the field inside the buffer.
std::uint32_t ReadBitField(const unsigned char* buffer, std::int32_t first, std::int32_t end);
std::uint32_t ReadBitField(const unsigned char* buffer, std::int64_t first, std::int64_t end);

} // namespace Zorvane::Folian::DAL
