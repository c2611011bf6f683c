#pragma once

#include <vector>

#include "vexel/tokens/records/LineIndex.h"
#include "vexel/tokens/records/PageRecords.h"

// The last step of a vector-line pass: lines on one position (within half a
// unit) whose extents meet are joined until no two are left that could be.
// Which pair is joined first decides the result, so both orders are kept
// exactly. A page paints tens of thousands of paths into one list, and each
// ends with a merge: the line index, kept across the page's paths, lets a
// merge look only at the lines the path touched and their neighbours.

namespace Zorvane::Vexel {

// Horizontal lines: always the first joinable pair (i, j) in list order, the
// longer of the two absorbing the other, as if the search restarted from the
// top after each join. Leaves no two lines that could be joined.
void MergeLinesRestarting(std::vector<VGLine>& lines);
void MergeLinesRestarting(std::vector<VGLine>& lines, LineIndex& index);

// Vertical lines: each line in turn absorbs the first later line it can join
// (the longer one's fields kept), then is done with.
void MergeLinesContinuing(std::vector<VGLine>& lines);
void MergeLinesContinuing(std::vector<VGLine>& lines, LineIndex& index);

} // namespace Zorvane::Vexel
