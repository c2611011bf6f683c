#pragma once

#include <cstdint>

namespace Zorvane::Folian::DAL {

// One operand of the PostScript-calculator functions: the kind numbers are
// fixed (0 integer, 1 real, 2 boolean); only the named field holds the
// value, the others are zero. Values are stored bit for bit.
struct PSOperand {
    explicit PSOperand(std::int32_t value) : kind(0), intValue(value) {}
    explicit PSOperand(double value) : kind(1), realValue(value) {}
    explicit PSOperand(bool value) : kind(2), boolValue(value) {}
    // Any other argument type would convert silently; it must be chosen.
    template <class T>
    PSOperand(T) = delete;

    bool IsInteger() const { return kind == 0; }
    bool IsReal() const { return kind == 1; }
    bool IsBoolean() const { return kind == 2; }

    std::int32_t kind;
    std::int32_t intValue = 0;
    double realValue = 0.0;
    bool boolValue = false;
};

} // namespace Zorvane::Folian::DAL
