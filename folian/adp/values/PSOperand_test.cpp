/*
 * Checks that a PSOperand built from a 32-bit integer, a double or a bool reports kind 0, 1 or 2
 * and fills the matching field, while the other two fields read as zero or false. Each table row
 * is run through the same expectations. Reals are compared by their bits, so the sign of a zero
 * and the payload of a NaN count too.
 */
#include "folian/adp/values/PSOperand.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace Zorvane::Folian::DAL {
namespace {

// Comparing doubles with == would not do here: it takes -0.0 and 0.0 as equal and a NaN as unequal
// to itself.
std::uint64_t Bits(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(CalculatorOperand, KindsAndValues)
{
    const struct {
        const char* name;
        PSOperand operand;
        int kind;
        std::int32_t i;
        double r;
        bool b;
    } cases[] = {
        {"integer 0", PSOperand(std::int32_t(0)), 0, 0, 0.0, false},
        {"real 0", PSOperand(0.0), 1, 0, 0.0, false},
        {"false", PSOperand(false), 2, 0, 0.0, false},
        {"true", PSOperand(true), 2, 0, 0.0, true},
        {"int min", PSOperand(std::numeric_limits<std::int32_t>::min()), 0, std::numeric_limits<std::int32_t>::min(),
         0.0, false},
        {"int max", PSOperand(std::numeric_limits<std::int32_t>::max()), 0, std::numeric_limits<std::int32_t>::max(),
         0.0, false},
        {"real", PSOperand(-2.5), 1, 0, -2.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.operand.kind, c.kind);
        // The sum counts the predicates that hold, so an operand claiming two kinds fails.
        EXPECT_EQ(c.operand.IsInteger() + c.operand.IsReal() + c.operand.IsBoolean(), 1);
        EXPECT_EQ(c.operand.IsInteger(), c.kind == 0);
        EXPECT_EQ(c.operand.IsReal(), c.kind == 1);
        EXPECT_EQ(c.operand.IsBoolean(), c.kind == 2);
        EXPECT_EQ(c.operand.intValue, c.i);
        EXPECT_EQ(Bits(c.operand.realValue), Bits(c.r));
        EXPECT_EQ(c.operand.boolValue, c.b);
    }
    // Stored bit for bit.
    EXPECT_EQ(Bits(PSOperand(-0.0).realValue), Bits(-0.0));
    const double nan = std::nan("0x5");
    EXPECT_EQ(Bits(PSOperand(nan).realValue), Bits(nan));
    // Copies are plain values.
    PSOperand copy = PSOperand(true);
    // Assigning an integer over a boolean must replace the kind along with the value.
    copy = PSOperand(std::int32_t(7));
    EXPECT_TRUE(copy.IsInteger());
    EXPECT_EQ(copy.intValue, 7);
}

} // namespace
} // namespace Zorvane::Folian::DAL
