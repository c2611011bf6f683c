#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "vexel/tokens/records/Iterator.h"

namespace Zorvane::Vexel {

class Token;

// One row (key: the tokens' integer bottom) or one column line (key: an
// integer x) of the layout, with what the tokens merged into it add up to.
struct Line {
    static constexpr const char* kTypeName = "struct Zorvane::Vexel::Line";

    std::int32_t key = 0;
    std::int32_t count = 0;
    // Smallest start and largest end of the merged tokens.
    std::int32_t start = 0;
    std::int32_t end = 0;
    // Running text; false: a table row.
    bool paragraph = false;
    bool sectionBreak = false;
    std::int32_t section = -1;
    std::int32_t width = 0;
    // width / (end - start): infinite for an empty extent, NaN with no width.
    double coverage = 0;
    double meanSize = 0;
    // 0 once two merged tokens differ.
    std::int32_t fontId = 0;
    bool marked = false;
};

struct LineIndexEntry {
    std::int32_t key = 0;
    std::int32_t count = 0;
    bool marked = false;
};

// Lines in strictly ascending key order; lines of equal keys merge as they
// are added. Sums saturate at the int32 range. Used by one thread.
class LineSorter {
public:
    using Lines = std::list<Line>;
    using LineIterator = Iterator<Lines>;

    LineSorter();
    LineSorter(const LineSorter&) = delete;
    LineSorter& operator=(const LineSorter&) = delete;

    void Add(std::int32_t key, std::int32_t count, std::int32_t width, std::int32_t start, std::int32_t end,
             bool marked, double meanSize, std::int32_t fontId);
    // The line of the key, else the nearest (the smaller key on a tie). An
    // empty sorter raises "Vexel::inconsistency" from
    // "Vexel::LineSorter::GetLineWithValue" (line 222).
    LineIterator GetLineWithValue(std::int32_t value) const;
    // The list position of the nearest line (of the marked ones with
    // onlyMarked), the first of equally near ones; -1 when empty. With
    // onlyMarked and no marked line raises "Vexel::unknown" from
    // "Vexel::LineSorter::GetClosestLineIndex" (line 102).
    std::int32_t GetClosestLineIndex(std::int32_t value, bool onlyMarked);
    void BuildIndex();
    // -1 when there is no line n.
    std::int32_t GetKeyAt(std::int32_t n) const;
    // Merges neighbours whose keys differ by less than the tolerance (with
    // wordProcessing, by font size).
    void Cluster(std::int32_t tolerance);
    // 0 when no line has the section.
    std::int32_t MaxCountInSection(std::int32_t section) const;
    // Adds every line of other; a null other raises "Vexel::wrongParam" from
    // "Vexel::LineSorter::Merge" (line 622).
    void Merge(const LineSorter* other);
    // An iterator at the end (or of a gone list) raises "Vexel::wrongParam"
    // from "Vexel::LineSorter::Delete" (line 638); otherwise the line goes
    // and the iterator is cleared.
    void Delete(LineIterator& line);

    // The row passes of the page sorter. `chain` may be null.
    void GroupRows(bool secondCall, Token* chain);
    void RenumberSections();
    void MergeWideRows();
    void SpacingPass(Token* chain);

    const Lines& GetLines() const { return *lines_; }
    Lines& GetLines() { return *lines_; }
    std::int32_t GetLineCount() const { return lineCount_; }
    std::int32_t GetMaxAddedKey() const { return maxAddedKey_; }
    std::int32_t GetMinAddedKey() const { return minAddedKey_; }
    bool IsIndexBuilt() const { return indexBuilt_; }
    const std::vector<LineIndexEntry>& GetIndex() const { return index_; }
    bool IsWordProcessing() const { return wordProcessing_; }
    void SetWordProcessing(bool on) { wordProcessing_ = on; }

private:
    void Unlink(Lines::iterator line);
    void Changed() { indexBuilt_ = false; index_.clear(); }
    Lines::iterator FindNearest(std::int32_t value) const;
    bool TwoTokensSpan(const Line& row, Token* chain, std::int32_t& right, std::int32_t& left) const;

    std::shared_ptr<Lines> lines_;
    bool indexBuilt_ = false;
    std::vector<LineIndexEntry> index_;
    std::int32_t maxAddedKey_ = 0;
    std::int32_t minAddedKey_ = 0;
    std::int32_t lineCount_ = 0;
    bool wordProcessing_ = false;
    // Key to position, so that adding and looking up do not walk the list;
    // the answers are those of the walk from the first line.
    std::map<std::int32_t, Lines::iterator> byKey_;
};

// A table section's column lines: left edges, centres and right edges.
struct SectionLines {
    std::unique_ptr<LineSorter> leftLines;
    std::unique_ptr<LineSorter> centreLines;
    std::unique_ptr<LineSorter> rightLines;
    bool cellSpan = false;
};

std::unique_ptr<SectionLines> NewSectionLines();

} // namespace Zorvane::Vexel
