/*
 * Widens thin strokes by a piecewise linear minimum over the smaller scale; neighbouring pieces
 * meet at their limits, for example both give 1.2 at 0.5, the peak.
 */
#include "folian/rendering/paths/MinStrokeWidth.h"

#include <algorithm>

namespace Zorvane::Folian::DAL::Rendering {

double GetMinStrokeWidth(double deviceWidth, double scaleX, double scaleY)
{
    const double d = std::min(scaleX, scaleY);
    double m;
    if (d <= 0.2)
        m = 0.6;
    else if (d <= 0.5)
        m = 2 * d + 0.2;
    else if (d <= 1)
        m = 1.8 - 1.2 * d;
    else if (d <= 2)
        m = 0.86 - 0.26 * d;
    else if (d <= 3)
        m = 0.54 - 0.1 * d;
    else
        m = 0.36 - 0.04 * d;
    // The last piece reaches zero at a scale of 9 and is negative beyond it.
    if (m < 0)
        m = 0;
    return std::max(deviceWidth, m);
}

} // namespace Zorvane::Folian::DAL::Rendering
