#include "vexel/util/units/UnitConversions.h"

#include <cmath>
#include <limits>

namespace Zorvane::Vexel {

std::int32_t PointsToTwips(double points)
{
    if (std::isnan(points))
        return 0;
    const double product = points * 20.0;
    double rounded = std::round(product);
    // The product's rounding may have made it a half that the exact
    // product is not: then the exact product lies on the side of the
    // rounding error, which the fused multiply-add gives exactly.
    if (std::fabs(product - std::trunc(product)) == 0.5) {
        const double error = std::fma(points, 20.0, -product);
        if (error != 0 && (error > 0) != (product > 0))
            rounded = std::trunc(product);
    }
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    if (rounded <= kMin)
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= kMax)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

double DegToRad(double degrees)
{
    return degrees * 3.14159265358979 / 180.0;
}

std::uint32_t GetOpaqueBlack(std::uint32_t& color)
{
    color = 0xFF000000u;
    return color;
}

std::uint32_t SwapRedBlue(std::uint32_t color)
{
    return ((color & 0x000000FFu) << 16) | (color & 0x0000FF00u) | ((color >> 16) & 0x000000FFu);
}

} // namespace Zorvane::Vexel
