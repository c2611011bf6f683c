#pragma once

#include <vector>

#include "vexel/tokens/records/PageRecords.h"

// The last step of a vector-line pass: lines on one position (within half a
// unit) whose extents meet are joined until no two are left that could be.
// Which pair is joined first decides the result, so both orders are kept
// exactly; a position index only spares the comparisons of lines that are
// too far apart to be joined, which made a page of thousands of rules
// quadratic in every path it painted.

namespace Zorvane::Vexel {

// Horizontal lines: always the first joinable pair (i, j) in list order, the
// longer of the two absorbing the other, as if the search restarted from the
// top after each join.
void MergeLinesRestarting(std::vector<VGLine>& lines);

// Vertical lines: each line in turn absorbs the first later line it can join
// (the longer one's fields kept), then is done with.
void MergeLinesContinuing(std::vector<VGLine>& lines);

} // namespace Zorvane::Vexel
