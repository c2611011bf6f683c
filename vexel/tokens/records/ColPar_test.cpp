/*
 * Checks the walk FindRow and FindColumn make along the segments of one ruled line, on hand-built
 * grids. ColParGrid puts the same rules in both directions, so one table serves both searches. A
 * case checks the answer and also the index left behind, which can move even when the value is not
 * found.
 */
#include "vexel/tokens/records/ColPar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Zorvane::Vexel {
namespace {

VGLine Rule(double start, double end, double position)
{
    VGLine line;
    line.start = start;
    line.end = end;
    line.position = position;
    return line;
}

ColPar ColParGrid(std::vector<VGLine> rules)
{
    ColPar grid;
    // One less than the rules held, so a walk over the three rules of split can step no further
    // than index 1.
    grid.rowCount = static_cast<std::int32_t>(rules.size()) - 1;
    grid.columnCount = grid.rowCount;
    grid.rowLines = rules;
    grid.columnLines = rules;
    return grid;
}

TEST(ColPar, StartsValidAndEmpty)
{
    const ColPar grid;
    EXPECT_TRUE(grid.valid);
    EXPECT_EQ(grid.rowCount, 0);
    EXPECT_EQ(grid.columnGroupCount, 0);
    EXPECT_TRUE(grid.rowLines.empty() && grid.rowGroups.empty() && grid.columnPositions.empty());
}

TEST(ColPar, FindRowAndColumnTable)
{
    const std::vector<VGLine> single = {Rule(0, 100, 10)};
    const std::vector<VGLine> split = {Rule(0, 40, 10), Rule(60, 100, 10), Rule(0, 100, 30)};
    const std::vector<VGLine> apart3 = {Rule(0, 40, 10), Rule(60, 100, 13), Rule(0, 100, 30)};
    // The distance is truncated before the comparison with 2: 2.9 becomes 2 and the walk goes on,
    // while the 3 of apart3 ends it.
    const std::vector<VGLine> apart29 = {Rule(0, 40, 10), Rule(60, 100, 12.9), Rule(0, 100, 30)};
    const std::vector<VGLine> three = {Rule(0, 20, 10), Rule(30, 50, 11), Rule(60, 80, 10), Rule(0, 100, 40)};
    const std::vector<VGLine> lastOnly = {Rule(0, 40, 10), Rule(60, 100, 10)};
    struct Case {
        const char* name;
        std::vector<VGLine> rules;
        std::int32_t index;
        double value;
        bool found;
        std::int32_t indexAfter;
    };
    // In split, 50 is past the first end, 40, so the index moves to 1; that rule starts at 60, so
    // the answer is false with 1 left behind. NaN is not greater than an end, so no step is taken.
    const Case cases[] = {
        {"on a single rule", single, 0, 50, true, 0},
        {"end included", single, 0, 100, true, 0},
        {"beyond a single rule", single, 0, 150, false, 0},
        {"before a rule", single, 0, -1, false, 0},
        {"on the second segment", split, 0, 70, true, 1},
        {"in the gap", split, 0, 50, false, 1},
        {"never onto the next position", split, 1, 150, false, 1},
        {"positions 3 apart", apart3, 0, 70, false, 0},
        {"positions 2.9 apart are one", apart29, 0, 70, true, 1},
        {"walks segment by segment", three, 0, 65, true, 2},
        {"stops on the segment ending beyond", three, 0, 25, false, 1},
        // The walk stops one short of the last rule.
        {"last rule not reached", lastOnly, 0, 70, false, 0},
        {"index outside", split, 7, 10, false, 7},
        {"negative index", split, -1, 10, false, -1},
        {"NaN", split, 0, std::nan(""), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColPar grid = ColParGrid(c.rules);
        std::int32_t row = c.index;
        EXPECT_EQ(grid.FindRow(row, c.value), c.found);
        EXPECT_EQ(row, c.indexAfter);
        std::int32_t column = c.index;
        EXPECT_EQ(grid.FindColumn(column, c.value), c.found);
        EXPECT_EQ(column, c.indexAfter);
    }
}

TEST(ColPar, CountBeyondTheRulesIsNotFollowed)
{
    ColPar grid = ColParGrid({Rule(0, 40, 10), Rule(60, 100, 10)});
    // Cut down to the two rules held, which brings index 1 within the walk; the table's lastOnly
    // case, with a count of 1, cannot reach it.
    grid.rowCount = 50;
    std::int32_t index = 0;
    EXPECT_TRUE(grid.FindRow(index, 70));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(grid.FindRow(index, 170));
    EXPECT_EQ(index, 1);
}

} // namespace
} // namespace Zorvane::Vexel
