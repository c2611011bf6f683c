#pragma once

#include <cstdint>
#include <vector>

namespace Zorvane::Vexel {

// One byte per square point of a page (plus a margin of 5 each way) that
// tells glyph cells from the gaps between text columns. Sizes are computed
// in 64 bits.
class OccupancyGrid {
public:
    enum Cell : std::uint8_t { kEmpty = 0, kGlyph = 1, kColumnGap = 2, kEmptyRow = 3, kSpace = 4 };

    // A width or height below 0 counts as 0. More than
    // Limits::glyphGridCells cells raise "Vexel::outOfRange" from
    // "Vexel::OccupancyGrid::OccupancyGrid" before anything is allocated.
    OccupancyGrid(std::int32_t width, std::int32_t height);

    // Cells that a glyph can reach: 64-bit (W + 5) x (H + 5).
    static std::uint64_t CellCount(std::int32_t width, std::int32_t height);

    std::int32_t GetWidth() const { return width_; }
    std::int32_t GetHeight() const { return height_; }
    // The marked bounds; before any mark: W, 0, H, 0.
    std::int32_t GetMinColumn() const { return minColumn_; }
    std::int32_t GetMaxColumn() const { return maxColumn_; }
    std::int32_t GetMinRow() const { return minRow_; }
    std::int32_t GetMaxRow() const { return maxRow_; }

    // Column 0 to W + 4, row 0 to H + 4; nothing else is checked.
    std::uint8_t At(std::int32_t column, std::int32_t row) const
    {
        return cells_[Index(column, row)];
    }
    std::uint8_t& At(std::int32_t column, std::int32_t row) { return cells_[Index(column, row)]; }

    // Marks columns x0 to x1 of rows y0 to y0 + 3 with `value` and widens the
    // marked bounds, when 0 <= x0, x1 - 1 <= W, 0 <= y0 and y0 + 2 <= H;
    // otherwise does nothing.
    void MarkGlyph(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::uint8_t value);

    // The column-gap passes over the marked bounds, with the row threshold
    // (already divided for the header-and-footer pass) and that switch.
    void FindColumnGaps(std::int32_t rowThreshold, bool headerFooter);

    // Whether a column gap lies just left of a glyph at (x, y) truncated.
    bool IsCovered(std::int32_t x0, std::int32_t y0) const;

private:
    std::size_t Index(std::int32_t column, std::int32_t row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(stride_) + static_cast<std::size_t>(column);
    }
    void MarkEmptyRows();
    void ClearLoneSpaceRuns();
    std::int32_t LeastRunLength(bool headerFooter) const;
    void ClearSpaceColumns(std::int32_t leastRun, std::int32_t rowThreshold);
    void MarkColumnGaps(std::int32_t leastRun, std::int32_t rowThreshold);
    void CheckGaps();

    std::int32_t width_;
    std::int32_t height_;
    std::int32_t minColumn_;
    std::int32_t maxColumn_ = 0;
    std::int32_t minRow_;
    std::int32_t maxRow_ = 0;
    std::int64_t stride_;
    std::vector<std::uint8_t> cells_;
};

} // namespace Zorvane::Vexel
