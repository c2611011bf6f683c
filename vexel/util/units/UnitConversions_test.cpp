/*
 * Checks the point, angle and colour conversions on tables of chosen values, then the first two
 * against a large set of doubles worked out by a Python oracle. Twips must agree as integers and
 * radians bit for bit, so even a change in the order of the arithmetic can show up. The oracle
 * test also counts how many inputs reach the half-way branch, so that it cannot pass without
 * exercising it.
 */
#include "vexel/util/units/UnitConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "quelm/testing/ScratchFolder.h"
#include "vexel/util/testing/Oracle.h"

namespace Zorvane::Vexel {
namespace {

TEST(UnitConversions, TwipsCases)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The bounds are met from the inside too: 107374182.35 x 20 is 2147483647 and -107374182.4 x
    // 20 is -2147483648, while larger sizes and the infinities are clamped to the same values.
    const struct {
        const char* name;
        double points;
        std::int32_t twips;
    } cases[] = {
        {"half twip up", 0.025, 1},
        {"half twip down", -0.025, -1},
        {"half inch", 36, 720},
        {"below a half", 0.49999999999999994 / 20, 0},
        {"a product that rounds to a half", std::nextafter(0.125, 0.0), 2},
        {"zero", 0, 0},
        {"negative zero", -0.0, 0},
        {"largest", 107374182.35, INT32_MAX},
        {"beyond int32", 1e12, INT32_MAX},
        {"below int32", -1e12, INT32_MIN},
        {"lowest", -107374182.4, INT32_MIN},
        {"infinity", inf, INT32_MAX},
        {"minus infinity", -inf, INT32_MIN},
        {"nan", std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PointsToTwips(c.points), c.twips);
    }
}

TEST(UnitConversions, RadiansUseTheShortPi)
{
    EXPECT_EQ(DegToRad(180), 3.14159265358979);
    // The constant stops at 15 significant digits and is a different double from M_PI, so exact
    // comparison tells the two apart.
    EXPECT_NE(DegToRad(180), M_PI);
    EXPECT_EQ(DegToRad(90), 90 * 3.14159265358979 / 180);
    EXPECT_EQ(DegToRad(0), 0);
}

TEST(UnitConversions, ColourWords)
{
    std::uint32_t color = 0x12345678u;
    EXPECT_EQ(GetOpaqueBlack(color), 0xFF000000u);
    EXPECT_EQ(color, 0xFF000000u);
    // The second row feeds the first one's result back: red and blue return to their places, but
    // the alpha 0xFF stays lost.
    const struct {
        std::uint32_t in, out;
    } cases[] = {{0xFF123456u, 0x00563412u}, {0x00563412u, 0x00123456u}, {0xFFFFFFFFu, 0x00FFFFFFu},
                 {0x000000FFu, 0x00FF0000u}, {0x0000FF00u, 0x0000FF00u}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SwapRedBlue(c.in), c.out);
    }
}

TEST(UnitConversions, BitEqualToPythonOnRandomDoubles)
{
    Quelm::Testing::ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    std::string printed;
    ASSERT_EQ(Testing::RunOracle("vexel/util/testing/units_oracle.py", "1000000 20261216 " + scratch.Path("units.txt"),
                                 &printed),
              0)
        << printed;
    int failures = 0, halves = 0;
    const std::size_t rows = Testing::ForEachRow(scratch.Path("units.txt"), [&](const auto& row) {
        // A row holds the input, its twips and its radians.
        ASSERT_EQ(row.size(), 3u);
        const double x = std::strtod(row[0].c_str(), nullptr);
        const std::int32_t twips = static_cast<std::int32_t>(std::stol(row[1]));
        const double radians = std::strtod(row[2].c_str(), nullptr);
        const double product = x * 20;
        // The same test on the rounded product by which PointsToTwips decides to look at the
        // rounding error.
        halves += std::fabs(product - std::trunc(product)) == 0.5;
        const double ours = DegToRad(x);
        // Comparing bytes also tells 0.0 from -0.0, which == would not; NaNs match whatever their
        // bits.
        const bool sameRadians =
            std::memcmp(&ours, &radians, sizeof ours) == 0 || (std::isnan(ours) && std::isnan(radians));
        if ((PointsToTwips(x) != twips || !sameRadians) && ++failures <= 10)
            ADD_FAILURE() << row[0] << ": twips " << PointsToTwips(x) << " vs " << twips << ", radians "
                          << std::hexfloat << ours << " vs " << row[2];
    });
    EXPECT_EQ(failures, 0);
    EXPECT_GT(rows, 1000000u);
    // Products that are halves as doubles, where rounding the double and
    // rounding the exact product part.
    EXPECT_GT(halves, 10000);
}

} // namespace
} // namespace Zorvane::Vexel
