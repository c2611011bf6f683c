#pragma once

#include "folian/adp/values/RectHelpers.h"

namespace Zorvane::Folian::DAL {

// Replaces `first` by its intersection with `other` and returns it. Unless
// both are non-empty and overlap with a positive area, `first` becomes (0,
// 0, 0, 0): rectangles that only touch, and any NaN, included. The same
// object twice is left as it is.
ADP::RectD& IntersectRect(ADP::RectD& first, const ADP::RectD& other);

} // namespace Zorvane::Folian::DAL
