#pragma once

#include <cstdint>
#include <vector>

namespace Zorvane::Vexel {
class Property;
}

// Records of "8.0" files, kept only while one file is read.
namespace Zorvane::Vexel::G8 {

// One column boundary: 0 "Default", 1 "Text", 2 "Skip".
struct VertLine {
    // "Pos" and "ColumnType"; a negative position is refused afterwards.
    void Load(const Property& element);

    std::int32_t Pos = 0;
    std::int32_t ColumnType = 0;
};

// A band of a page from its top, with the table's own lines.
struct Section {
    // Starts from the reset values; after the children the lines are
    // repaired, ordered and checked, and so is the key column (any mode).
    void Load(const Property& element);
    // Every line "Skip"; "Vexel::inconsistency" without lines.
    bool IsSkipped() const;

    std::int32_t PosTop = 0;
    std::vector<VertLine> VertLines;
    std::int32_t HorLinesCalcMode = 0;
    std::uint32_t HorLinesCalcKeyColumn = 0;
    std::int32_t HorLinesShift = 0;
};

// Page-range settings. The members start as the page-group reader prepares
// them; the reader stores its own defaults (flags true) only when it finds
// a "PageRangeProps" child.
struct PageRangePropsBase {
    // Reads the "PageRangeProps" child of `element`, if there is one.
    void Load(const Property& element);
    // The current split code 0..4; "Vexel::inconsistency" for other codes.
    std::uint32_t GetSplitMode() const;
    // The values the reader starts a found element from.
    static PageRangePropsBase ReaderDefaults();

    bool UseHeader = false;
    bool UseFooter = false;
    bool ShowFirstHeader = false;
    bool ShowLastFooter = false;
    std::int32_t HeaderPos = 12;
    std::int32_t FooterPos = 12;
    std::int32_t ShiftEvenPages = 0;
    std::int32_t SplitMode = 0;
    std::int32_t NumOfSpacesToCutTokens = 1;
};

} // namespace Zorvane::Vexel::G8
