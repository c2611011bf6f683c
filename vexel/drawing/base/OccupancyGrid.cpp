/*
 * Finds the vertical gaps between text columns on a byte map of the page, and tells whether such a
 * gap lies just left of a given point. Glyphs and spaces are stamped into the cells, and the
 * stamped area bounds the later passes. The gap search then rewrites the same cells in place: rows
 * without glyphs become separators, spaces are dropped or turned into glyphs, tall open runs
 * become gap cells, and doubtful gaps are turned back. Since each pass reads what the one before
 * left, marking must be finished before the search, and the search before the query.
 */
#include "vexel/drawing/base/OccupancyGrid.h"

#include <algorithm>

#include "quelm/Errors.h"
#include "quelm/Limits.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

namespace {

// A row's nearest glyph to the right when there is none.
constexpr std::int32_t kNoGlyphRight = 10000;
// Columns between two glyphs that make a wide gap, and the rows the gap
// check looks up and down for support.
constexpr std::int32_t kWideGap = 30;
constexpr std::int32_t kSupportReach = 480;

} // namespace

// The sides are widened to 64 bits before the margin is added, so a width near the 32-bit maximum
// does not overflow, and the product still fits. A page of 612 by 792 takes 617 x 797 = 491749
// cells.
std::uint64_t OccupancyGrid::CellCount(std::int32_t width, std::int32_t height)
{
    const std::uint64_t w = static_cast<std::uint64_t>(std::max(width, 0)) + 5;
    const std::uint64_t h = static_cast<std::uint64_t>(std::max(height, 0)) + 5;
    return w * h;
}

// The minimum bounds start at the far edge and the maximum bounds at 0, so the first mark sets
// both through min and max. The initialisers read width_ and height_, which must stay declared
// ahead of the members derived from them.
OccupancyGrid::OccupancyGrid(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), minColumn_(width_), minRow_(height_),
      stride_(static_cast<std::int64_t>(width_) + 5)
{
    if (CellCount(width_, height_) > Quelm::GetLimits().glyphGridCells)
        Raise(outOfRange, "Vexel::OccupancyGrid::OccupancyGrid", 1);
    cells_.assign(CellCount(width_, height_), kEmpty);
}

void OccupancyGrid::MarkGlyph(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::uint8_t value)
{
    // Passing this test leaves x1 at most W + 1 and the last row at most H + 1, inside the margin,
    // so the unchecked At stays in range. A mark replaces what its cells held: where two overlap,
    // the later one wins.
    if (!(x0 >= 0 && x1 - 1 <= width_ && y0 >= 0 && y0 + 2 <= height_) || x1 < x0)
        return;
    for (std::int64_t row = y0; row <= y0 + 3; ++row)
        for (std::int64_t column = x0; column <= x1; ++column)
            At(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row)) = value;
    minColumn_ = std::min(minColumn_, static_cast<std::int32_t>(x0));
    maxColumn_ = std::max(maxColumn_, static_cast<std::int32_t>(x1));
    minRow_ = std::min(minRow_, static_cast<std::int32_t>(y0));
    maxRow_ = std::max(maxRow_, static_cast<std::int32_t>(y0 + 3));
}

void OccupancyGrid::FindColumnGaps(std::int32_t rowThreshold, bool headerFooter)
{
    if (minColumn_ > maxColumn_ || minRow_ > maxRow_)
        return;
    // Empty rows must be known first, because the later passes count text rows by the empty rows
    // that follow them. Lone spaces go next, while the cells beside them still show whether a
    // glyph touches them.
    MarkEmptyRows();
    ClearLoneSpaceRuns();
    const std::int32_t leastRun = LeastRunLength(headerFooter);
    ClearSpaceColumns(leastRun, rowThreshold);
    // Spaces that survived both clearing passes block a gap just as glyphs do, so the gap search
    // need not know kSpace.
    for (std::int32_t row = minRow_; row <= maxRow_; ++row)
        for (std::int32_t column = minColumn_; column <= maxColumn_; ++column)
            if (At(column, row) == kSpace)
                At(column, row) = kGlyph;
    MarkColumnGaps(leastRun, rowThreshold);
    CheckGaps();
}

// A row that holds spaces but no glyph counts as empty too, and its spaces are overwritten.
void OccupancyGrid::MarkEmptyRows()
{
    for (std::int32_t row = minRow_; row <= maxRow_; ++row) {
        bool glyph = false;
        for (std::int32_t column = minColumn_; column <= maxColumn_ && !glyph; ++column)
            glyph = At(column, row) == kGlyph;
        if (!glyph)
            for (std::int32_t column = minColumn_; column <= maxColumn_; ++column)
                At(column, row) = kEmptyRow;
    }
}

// A run of spaces with empty cells on both sides is a space between words
// that nothing continues; it must not keep a column gap from opening.
void OccupancyGrid::ClearLoneSpaceRuns()
{
    for (std::int32_t row = minRow_; row <= maxRow_; ++row) {
        std::int32_t column = minColumn_;
        while (column <= maxColumn_) {
            if (At(column, row) != kSpace) {
                ++column;
                continue;
            }
            std::int32_t end = column;
            while (end + 1 <= maxColumn_ && At(end + 1, row) == kSpace)
                ++end;
            // A run that touches the marked bounds has no neighbour on that side and is kept.
            // Spaces in columns 40 to 43 are cleared when 39 and 44 are empty, but stay when 39 is
            // a glyph.
            const bool emptyBefore = column > minColumn_ && At(column - 1, row) == kEmpty;
            const bool emptyAfter = end < maxColumn_ && At(end + 1, row) == kEmpty;
            if (emptyBefore && emptyAfter)
                for (std::int32_t c = column; c <= end; ++c)
                    At(c, row) = kEmpty;
            column = end + 1;
        }
    }
}

// Rows a run must exceed to count. Text that covers less than two thirds of the page is measured
// by its own span, other text by the page height. With height 792 the limit is 528: a span of 400
// gives 200, or 100 for headers and footers, while a span of 600 gives 396 or 198.
std::int32_t OccupancyGrid::LeastRunLength(bool headerFooter) const
{
    const std::int32_t divisor = headerFooter ? 4 : 2;
    const std::int32_t span = maxRow_ - minRow_;
    if (span < (2 * height_) / 3)
        return span / divisor;
    return height_ / divisor;
}

// Spaces stacked down a column through several empty text rows are the
// spaces of a column gap: they become empty so the gap can open.
void OccupancyGrid::ClearSpaceColumns(std::int32_t leastRun, std::int32_t rowThreshold)
{
    for (std::int32_t column = minColumn_; column <= maxColumn_; ++column) {
        bool open = false;
        std::int32_t start = 0, bands = 0, emptyBands = 0;
        for (std::int32_t row = minRow_; row <= maxRow_; ++row) {
            const std::uint8_t cell = At(column, row);
            if (!open) {
                if (cell == kSpace) {
                    open = true;
                    start = row;
                    bands = emptyBands = 0;
                }
                continue;
            }
            // Entering an empty row completes one text row. A glyph would have closed the run, so
            // the cell above is either empty or a space, and bands - emptyBands counts the text
            // rows that had a space in this column.
            if (cell == kEmptyRow) {
                const std::uint8_t above = At(column, row - 1);
                if (above != kEmptyRow) {
                    ++bands;
                    if (above == kEmpty)
                        ++emptyBands;
                }
            }
            if (cell != kGlyph && row != maxRow_)
                continue;
            if (row - start > leastRun && bands > rowThreshold && bands - emptyBands >= 3)
                for (std::int32_t r = start; r <= row; ++r)
                    if (At(column, r) != kGlyph && At(column, r) != kEmptyRow)
                        At(column, r) = kEmpty;
            open = false;
        }
    }
}

// Sweeps the columns from left to right and, in each, looks for runs of rows free of glyphs. For
// every row, left holds the last glyph column reached, or -1, and right the nearest glyph at or
// beyond the current column. right is searched again only once left has caught up with it, which
// saves a scan per cell.
void OccupancyGrid::MarkColumnGaps(std::int32_t leastRun, std::int32_t rowThreshold)
{
    const std::size_t rows = static_cast<std::size_t>(maxRow_ - minRow_ + 1);
    std::vector<std::int32_t> left(rows, -1), right(rows, -1);
    std::vector<std::uint8_t> wide(rows, 0);
    const std::int32_t longestBand = height_ / 25;
    auto findRight = [&](std::int32_t column, std::int32_t row) {
        for (std::int32_t c = column; c <= maxColumn_; ++c)
            if (At(c, row) == kGlyph)
                return c;
        return kNoGlyphRight;
    };
    for (std::int32_t column = minColumn_; column <= maxColumn_; ++column) {
        bool open = false;
        std::int32_t start = 0, bands = 0, wideBands = 0, bandLength = 0;
        for (std::int32_t row = minRow_; row <= maxRow_; ++row) {
            const std::size_t i = static_cast<std::size_t>(row - minRow_);
            const std::uint8_t cell = At(column, row);
            if (cell == kGlyph)
                left[i] = column;
            if (column == minColumn_ || right[i] <= left[i])
                right[i] = findRight(column, row);
            if (!open) {
                if (cell != kEmpty)
                    continue;
                open = true;
                start = row;
                bands = wideBands = bandLength = 0;
            }
            bool end = false;
            if (cell == kEmptyRow && row > start) {
                if (At(column, row - 1) != kEmptyRow) {
                    ++bands;
                    bandLength = 0;
                    // The row above belongs to the open run, so its wide entry was written in this
                    // same column and is not left over from an earlier one.
                    if (wide[i - 1])
                        ++wideBands;
                } else if (++bandLength > longestBand) {
                    // An empty stretch that is too tall separates blocks of text, so it ends the
                    // run. With height 792 longestBand is 31, and the 33rd empty row in succession
                    // ends it.
                    end = true;
                }
            }
            const std::int32_t fromLeft = column - left[i];
            // With no glyph to the right, right is 10000 and the row counts as wide, as at the end
            // of a short line.
            wide[i] = fromLeft > kWideGap || (column < right[i] && right[i] - left[i] > kWideGap);
            if (!end && cell != kGlyph && row != maxRow_)
                continue;
            open = false;
            // The text rows with glyphs close by on both sides. These are the evidence for a
            // column gap: six are enough, two to five need the alignment check below, and fewer
            // are rejected.
            const std::int32_t d = bands - wideBands;
            if (!(row - start > leastRun && bands > rowThreshold && d >= 2))
                continue;
            // A glyph cell that ends the run stays a glyph.
            const std::int32_t last = cell == kGlyph ? row - 1 : row;
            bool gap = d >= 6;
            if (!gap) {
                std::int32_t leastLeft = 0, mostRight = 0;
                bool any = false;
                // The narrow rows give the outer edges of the gap. Empty rows drop out by
                // themselves, as their distance is 10000 - (-1).
                for (std::int32_t r = start; r <= row; ++r) {
                    const std::size_t k = static_cast<std::size_t>(r - minRow_);
                    if (left[k] <= column && column <= right[k] && right[k] - left[k] >= 2 &&
                        right[k] - left[k] <= kWideGap) {
                        leastLeft = any ? std::min(leastLeft, left[k]) : left[k];
                        mostRight = any ? std::max(mostRight, right[k]) : right[k];
                        any = true;
                    }
                }
                if (any && 0 < leastLeft && leastLeft < mostRight) {
                    std::int32_t alignedLeft = 0, alignedRight = 0;
                    // Looks at the first row of each text row after an empty one, and counts the
                    // wide ones whose glyph edge lines up with the narrow rows, give or take 2
                    // columns. With d = 4 and leastLeft = 200, two wide rows whose left glyph ends
                    // at 198 or beyond make 6, and the gap is accepted.
                    for (std::int32_t r = start + 1; r <= row; ++r) {
                        const std::size_t k = static_cast<std::size_t>(r - minRow_);
                        if (At(column, r) == kEmptyRow || At(column, r - 1) != kEmptyRow)
                            continue;
                        if (!(left[k] <= column && column <= right[k] && right[k] - left[k] > kWideGap))
                            continue;
                        if (left[k] >= leastLeft - 2)
                            ++alignedLeft;
                        if (right[k] <= mostRight + 2)
                            ++alignedRight;
                    }
                    gap = d + alignedLeft > 5 || d + alignedRight > 5;
                }
            }
            // Empty rows inside the run become gap cells as well, so the gap is continuous from
            // top to bottom.
            if (gap)
                for (std::int32_t r = start; r <= last; ++r)
                    At(column, r) = kColumnGap;
        }
    }
}

// A gap that runs beside a block of glyphs only a row or two deep, with no
// support above or below, was made by a short line and is not a column gap.
void OccupancyGrid::CheckGaps()
{
    auto holdsGap = [&](std::int32_t row, std::int32_t from, std::int32_t to) {
        for (std::int32_t c = from; c <= to; ++c)
            if (At(c, row) == kColumnGap)
                return true;
        return false;
    };
    auto holdsGlyph = [&](std::int32_t row, std::int32_t from, std::int32_t to) {
        for (std::int32_t c = from; c <= to; ++c)
            if (At(c, row) == kGlyph)
                return true;
        return false;
    };
    // Rejected cells become glyphs, not empty cells, so IsCovered stops at them with false. Rows
    // further down are changed before the walk reaches them.
    auto revert = [&](std::int32_t fromRow, std::int32_t toRow, std::int32_t fromColumn, std::int32_t toColumn) {
        for (std::int32_t r = fromRow; r <= toRow; ++r)
            for (std::int32_t c = fromColumn; c <= toColumn; ++c)
                if (At(c, r) == kColumnGap)
                    At(c, r) = kGlyph;
    };
    for (std::int32_t row = minRow_; row <= maxRow_; ++row) {
        bool havePrevious = false;
        std::uint8_t previous = kEmpty;
        std::int32_t column = minColumn_;
        while (column <= maxColumn_) {
            const std::uint8_t cell = At(column, row);
            if (!(cell == kColumnGap && havePrevious && previous == kGlyph)) {
                previous = cell;
                havePrevious = true;
                ++column;
                continue;
            }
            std::int32_t g1 = column + 1;
            while (g1 <= maxColumn_ && At(g1, row) != kGlyph)
                ++g1;
            std::int32_t w = g1;
            while (w + 1 <= maxColumn_ && At(w + 1, row) == kGlyph)
                ++w;
            // Without a glyph run of two or more columns that ends before the right bound there is
            // no block to judge, and the gap is left as it is.
            if (g1 > maxColumn_ || w == g1 || w == maxColumn_) {
                previous = cell;
                ++column;
                continue;
            }
            auto continues = [&](std::int32_t r) {
                if (w == g1 + 1)
                    return At(g1, r) == kGlyph || At(w, r) == kGlyph;
                for (std::int32_t c = g1 + 1; c < w; ++c)
                    if (At(c, r) != kGlyph)
                        return false;
                return true;
            };
            std::int32_t d = row;
            while (d + 1 <= maxRow_ && continues(d + 1))
                ++d;
            // The block must reach at least two rows below this one. For a line marked in rows 100
            // to 103, the check can run from row 100 or 101 but not from 102.
            if (d >= row + 2) {
                bool broken = false;
                for (std::int32_t r = row + 1; r <= d && !broken; ++r)
                    broken = !holdsGap(r, column, g1 - 1);
                if (broken) {
                    revert(row, d, column, g1);
                } else {
                    auto supports = [&](std::int32_t r) { return holdsGap(r, column, g1) && holdsGlyph(r, g1, w); };
                    int count = 0;
                    for (std::int32_t r = row - 1; r >= std::max(row - kSupportReach, minRow_) && count < 2; --r)
                        if (supports(r))
                            ++count;
                    if (count < 2) {
                        // The count starts afresh, so both supporting rows must lie on the same
                        // side: one above and one below do not save the gap.
                        count = 0;
                        for (std::int32_t r = d + 1; r < std::min(row + kSupportReach, maxRow_) && count < 2; ++r)
                            if (supports(r))
                                ++count;
                    }
                    if (count < 2)
                        revert(row, d, column, g1);
                }
            }
            // Column w is a glyph, so a gap that starts right after this block is checked in turn.
            column = w + 1;
            previous = kGlyph;
            havePrevious = true;
        }
    }
}

bool OccupancyGrid::IsCovered(std::int32_t x0, std::int32_t y0) const
{
    // x0 >= 5 keeps the five columns to the left from going below 0, and std::clamp needs bounds
    // that are in order.
    if (!(x0 <= width_ && y0 <= height_ && x0 >= 5) || minColumn_ > maxColumn_ || minRow_ > maxRow_)
        return false;
    // The second of the four rows that a glyph at y0 marks. For (205, 100) the cells read are
    // columns 204 down to 200 of row 101: empty cells are passed over, and the first gap, glyph or
    // empty-row cell decides.
    const std::int32_t row = std::clamp(y0 + 1, minRow_, maxRow_);
    for (std::int32_t x = x0 - 1; x >= x0 - 5; --x) {
        const std::uint8_t cell = At(std::clamp(x, minColumn_, maxColumn_), row);
        if (cell == kColumnGap)
            return true;
        if (cell == kGlyph || cell == kEmptyRow)
            return false;
    }
    return false;
}

} // namespace Zorvane::Vexel
