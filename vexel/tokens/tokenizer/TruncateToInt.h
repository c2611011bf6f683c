#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace Zorvane::Vexel {

// The "(int)" of the tokenizer's and the layout's tests: truncation toward
// zero, held at the int32 limits, NaN as 0. Every such truncation goes
// through here, so no input value makes it undefined.
constexpr std::int32_t TruncateToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace Zorvane::Vexel
