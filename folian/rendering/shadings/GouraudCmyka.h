#pragma once

#include "folian/rendering/shadings/GouraudLanes.h"

namespace Zorvane::Folian::AGG {

// AGG's RGBA Gouraud generator carried over to the five channels of
// cmyka8, constant for constant, so a CMYK mesh has the geometry and
// rounding of the same mesh in RGB.
using span_gouraud_cmyka = span_gouraud_lanes<cmyka8>;

} // namespace Zorvane::Folian::AGG
