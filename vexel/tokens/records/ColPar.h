#pragma once

#include <cstdint>
#include <vector>

#include "vexel/tokens/records/PageRecords.h"

namespace Zorvane::Vexel {

// One ruled table of a page: its horizontal rules (rows) and vertical rules
// (columns) in reading order, grouped by position (rules closer than 2
// units share a group).
struct ColPar {
    bool valid = true;
    std::int32_t rowGroupCount = 0;
    std::int32_t columnGroupCount = 0;
    // The number of rules minus one.
    std::int32_t rowCount = 0;
    std::int32_t columnCount = 0;
    // Row rules in y order, within one position in x order; a row rule's
    // start and end are its x extent, its position its y. Column rules
    // likewise in x order.
    std::vector<VGLine> rowLines;
    std::vector<VGLine> columnLines;
    // Each group's position made an integer (value + 0.5, truncated).
    std::vector<std::int32_t> rowPositions;
    std::vector<std::int32_t> columnPositions;
    // For each rule the index of its group.
    std::vector<std::int32_t> rowGroups;
    std::vector<std::int32_t> columnGroups;

    // From the row rule at index, follows the segments of the same
    // position (positions within 2 units, the last rule never reached)
    // until the one that ends beyond x, leaving index on the last one
    // looked at; tells whether x lies on it (ends included). An index
    // outside the rules answers false and is left as it is.
    bool FindRow(std::int32_t& index, double x) const;
    // The same over the column rules, for a y.
    bool FindColumn(std::int32_t& index, double y) const;
};

} // namespace Zorvane::Vexel
