#pragma once

#include <cstdint>

#include "folian/adp/graphics/Function.h"

// The evaluator of sampled (type 0) functions, apart from the others so
// that its cost can be checked: it returns the samples it read.
namespace Zorvane::Folian::DAL::Detail {

// Raised to the lower bound first; a NaN becomes the lower bound, so that no
// value that is not finite turns into a table index.
inline double Clip(double v, double low, double high)
{
    if (!(v >= low))
        v = low;
    if (v > high)
        v = high;
    return v;
}

// `tuples` tuples of m inputs into n outputs each. Only the inputs that fall
// between two samples are interpolated over, so a tuple costs 2^k corners
// for k such inputs, each corner's offset found once for all outputs.
// Returns the samples read (2^k * n per tuple).
std::uint64_t EvaluateSampled(const ADP::Function& f, const double* inputs, std::uint64_t tuples, std::uint64_t m,
                              double* outputs, std::uint64_t n);

} // namespace Zorvane::Folian::DAL::Detail
