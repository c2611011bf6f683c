/*
 * Clips a rectangle in place to the larger lower and the smaller upper edges, or clears it to
 * zeros when there is no common area.
 */
#include "folian/dal/paint/IntersectRect.h"

#include <algorithm>

namespace Zorvane::Folian::DAL {

ADP::RectD& IntersectRect(ADP::RectD& first, const ADP::RectD& other)
{
    if (&first == &other)
        return first;
    // Ordered comparisons only: a NaN fails every one of them.
    const bool nonEmpty = first.x1 < first.x2 && first.y1 < first.y2 && other.x1 < other.x2 && other.y1 < other.y2;
    // Strict, so ranges 0 to 10 and 10 to 20 fail on 10 > 10.
    const bool overlap =
        first.x1 < other.x2 && first.y1 < other.y2 && first.x2 > other.x1 && first.y2 > other.y1;
    if (nonEmpty && overlap)
        first = {std::max(first.x1, other.x1), std::max(first.y1, other.y1), std::min(first.x2, other.x2),
                 std::min(first.y2, other.y2)};
    else
        first = {};
    return first;
}

} // namespace Zorvane::Folian::DAL
