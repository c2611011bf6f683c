/*
 * Keeps lines in a list sorted by integer key, with a map from key to list position, and sorts the
 * rows among them into paragraph and table sections. Add folds equal keys into one line, Cluster
 * joins near ones, and lookups take the line nearest a value. The row passes work on the merged
 * keys, widths and sizes; MergeWideRows and SpacingPass compare the section numbers that
 * RenumberSections assigns, so they depend on it having run. List, map and line count must change
 * together.
 */
#include "vexel/tokens/layout/LineSorter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vexel/tokens/token/Token.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"

namespace Zorvane::Vexel {

namespace {

// Row-pass thresholds, in the rows' mean font size unless said.
constexpr double kWideCoverage = 0.9;
// This and the next value multiply a neighbouring row gap, not a font size: a gap below a
// paragraph row must exceed 1.44 times the gap beside it to split a section.
constexpr double kParagraphSpacing = 1.44;
constexpr double kTableSpacing = 2.2;
constexpr double kSizeStep = 1.5;
constexpr double kWidthShare = 0.75;
// Start value for the gap above the first row, so large that an ordinary first gap is no jump
// against it.
constexpr double kFirstGap = 100000;

std::int32_t Saturate(std::int64_t v)
{
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::int32_t Add32(std::int32_t a, std::int32_t b) { return Saturate(std::int64_t(a) + b); }

// Tokens 10 and 20 wide on a line from 50 to 420 give 30 / 370, about 0.08; a lone token filling
// its line gives 1. The extent is taken in 64 bits so it cannot overflow.
double Coverage(const Line& line)
{
    return static_cast<double>(line.width) / static_cast<double>(std::int64_t(line.end) - line.start);
}

// A line from 50 to 300 accepts 51 to 299. Ordering the bounds matters for tiny lines: 10 to 11
// yields 11 and 10, and both values pass.
bool Within(std::int32_t v, const Line& line)
{
    const std::int32_t a = Add32(line.start, 1);
    const std::int32_t b = Add32(line.end, -1);
    return std::min(a, b) <= v && v <= std::max(a, b);
}

} // namespace

LineSorter::LineSorter() : lines_(std::make_shared<Lines>()) {}

// One lower_bound serves both cases: it finds the line to fold into, or the next larger key to
// insert before, which keeps the list ascending.
void LineSorter::Add(std::int32_t key, std::int32_t count, std::int32_t width, std::int32_t start, std::int32_t end,
                     bool marked, double meanSize, std::int32_t fontId)
{
    auto found = byKey_.lower_bound(key);
    if (found != byKey_.end() && found->first == key) {
        Line& line = *found->second;
        line.count = Add32(line.count, count);
        line.width = Add32(line.width, width);
        line.start = std::min(line.start, start);
        line.end = std::max(line.end, end);
        line.marked = line.marked || marked;
        // Not weighted by count, so order matters: sizes 10, 10, 20 give 15, but 20, 10, 10 give
        // 12.5.
        line.meanSize = (meanSize + line.meanSize) * 0.5;
        if (line.fontId != fontId)
            line.fontId = 0;
        line.coverage = Coverage(line);
        Changed();
        return;
    }
    Line line;
    line.key = key;
    line.count = count;
    line.start = start;
    line.end = end;
    line.width = width;
    line.meanSize = meanSize;
    line.fontId = fontId;
    line.marked = marked;
    line.coverage = Coverage(line);
    const bool first = lines_->empty();
    const auto where = found == byKey_.end() ? lines_->end() : found->second;
    if (first) {
        maxAddedKey_ = minAddedKey_ = key;
    } else if (where == lines_->end()) {
        maxAddedKey_ = key;
    } else if (where == lines_->begin()) {
        minAddedKey_ = key;
    }
    byKey_.emplace_hint(found, key, lines_->insert(where, line));
    ++lineCount_;
    Changed();
}

// Needs a non-empty list. Values beyond either end get the end line, and a tie goes to the lower
// key: with keys 10 and 20, 15 finds 10.
LineSorter::Lines::iterator LineSorter::FindNearest(std::int32_t value) const
{
    auto found = byKey_.lower_bound(value);
    if (found == byKey_.end())
        return std::prev(lines_->end());
    if (found->first == value || found == byKey_.begin())
        return found->second;
    const auto before = std::prev(found);
    const std::int64_t below = std::int64_t(value) - before->first;
    const std::int64_t above = std::int64_t(found->first) - value;
    return below <= above ? before->second : found->second;
}

LineSorter::LineIterator LineSorter::GetLineWithValue(std::int32_t value) const
{
    if (lines_->empty())
        Raise(inconsistency, "Vexel::LineSorter::GetLineWithValue", 222);
    return LineIterator(lines_, FindNearest(value));
}

void LineSorter::BuildIndex()
{
    index_.clear();
    index_.reserve(lines_->size());
    for (const Line& line : *lines_)
        index_.push_back({line.key, line.count, line.marked});
    indexBuilt_ = true;
}

// Keys ascend, so distances shrink and then grow, and the scan can stop at the first line that is
// no closer. The index counts unmarked lines too, matching GetKeyAt. An empty sorter gives -1; a
// filled one without a marked line raises.
std::int32_t LineSorter::GetClosestLineIndex(std::int32_t value, bool onlyMarked)
{
    if (!indexBuilt_)
        BuildIndex();
    if (index_.empty())
        return -1;
    std::size_t best = 0;
    if (onlyMarked) {
        while (best < index_.size() && !index_[best].marked)
            ++best;
        if (best == index_.size())
            Raise(unknown, "Vexel::LineSorter::GetClosestLineIndex", 102);
    }
    std::int64_t bestDistance = std::llabs(std::int64_t(value) - index_[best].key);
    for (std::size_t i = best + 1; i < index_.size(); ++i) {
        if (onlyMarked && !index_[i].marked)
            continue;
        const std::int64_t d = std::llabs(std::int64_t(value) - index_[i].key);
        if (d >= bestDistance)
            break;
        best = i;
        bestDistance = d;
    }
    return static_cast<std::int32_t>(best);
}

std::int32_t LineSorter::GetKeyAt(std::int32_t n) const
{
    if (n < 0 || n >= lineCount_)
        return -1;
    auto it = lines_->begin();
    std::advance(it, n);
    return it->key;
}

// Each following line is compared with the merged key, not with its old neighbour. Keys 100, 103
// and 106, each of count 1, with a reach of 4 become 101 and 106: 203 / 2 truncates to 101, and
// 106 is then 5 away.
void LineSorter::Cluster(std::int32_t tolerance)
{
    if (lines_->empty())
        return;
    auto l = lines_->begin();
    for (auto n = std::next(l); n != lines_->end(); n = std::next(l)) {
        std::int64_t reach = tolerance;
        if (wordProcessing_ && l->meanSize > 0.5 && n->meanSize > 0.5) {
            const double smaller = std::min(l->meanSize, n->meanSize);
            // Replaces the tolerance for small sizes, even where it is larger. At size 8, keys 3
            // apart join and keys 4 apart do not; a reach of 1 joins no distinct keys.
            reach = smaller < 2 ? 1 : smaller < 5 ? 2 : smaller < 7.2 ? 3 : smaller < 9 ? 4 : tolerance;
        }
        if (!(std::llabs(std::int64_t(l->key) - n->key) < reach)) {
            l = n;
            continue;
        }
        const std::int64_t counts = std::int64_t(n->count) + l->count;
        if (n->count != 0 && counts != 0)
            l->key = Saturate((std::int64_t(n->count) * n->key + std::int64_t(l->count) * l->key) / counts);
        l->count = Saturate(counts);
        l->start = std::min(l->start, n->start);
        l->end = std::max(l->end, n->end);
        l->marked = l->marked || n->marked;
        l->width = Add32(l->width, n->width);
        l->meanSize = (n->meanSize + l->meanSize) * 0.5;
        l->coverage = Coverage(*l);
        if (l->fontId != n->fontId)
            l->fontId = 0;
        lines_->erase(n);
        --lineCount_;
    }
    // Merging moved keys and erased lines, so the old map holds stale keys and dead iterators;
    // nothing in the loop reads it.
    byKey_.clear();
    for (auto it = lines_->begin(); it != lines_->end(); ++it)
        byKey_.emplace_hint(byKey_.end(), it->key, it);
    Changed();
}

std::int32_t LineSorter::MaxCountInSection(std::int32_t section) const
{
    std::int32_t most = 0;
    for (const Line& line : *lines_)
        if (line.section == section)
            most = std::max(most, line.count);
    return most;
}

// Going through Add folds equal keys; the other lines' paragraph flags and section numbers are not
// carried over.
void LineSorter::Merge(const LineSorter* other)
{
    if (!other)
        Raise(wrongParam, "Vexel::LineSorter::Merge", 622);
    for (const Line& line : *other->lines_)
        Add(line.key, line.count, line.width, line.start, line.end, line.marked, line.meanSize, line.fontId);
}

// The map entry must go first, because its key is read from the line that the list then destroys.
void LineSorter::Unlink(Lines::iterator line)
{
    byKey_.erase(line->key);
    lines_->erase(line);
    --lineCount_;
    Changed();
}

// An iterator at the end or from another sorter raises before anything changes. On success the
// caller's iterator is reset, since its line is gone.
void LineSorter::Delete(LineIterator& line)
{
    if (line.IsEnd() || line.GetContainer() != lines_)
        Raise(wrongParam, "Vexel::LineSorter::Delete", 638);
    const Line* target = &line.GetItem();
    const auto found = byKey_.find(target->key);
    if (found == byKey_.end() || &*found->second != target)
        Raise(wrongParam, "Vexel::LineSorter::Delete", 638);
    Unlink(found->second);
    line = LineIterator();
}

// The smaller integer right and the larger integer left of the first two
// selected text tokens of the row, in chain order.
bool LineSorter::TwoTokensSpan(const Line& row, Token* chain, std::int32_t& right, std::int32_t& left) const
{
    const Token* found[2] = {nullptr, nullptr};
    int n = 0;
    for (const Token* t = chain; t && n < 2; t = t->next) {
        if (t->type != Token::kText || !t->selected)
            continue;
        // Clustering can move a row's key off its tokens' bottoms, so the token is matched to the
        // nearest key, not an equal one.
        if (&*FindNearest(TruncateToInt(t->bottom)) == &row)
            found[n++] = t;
    }
    if (n < 2)
        return false;
    right = std::min(TruncateToInt(found[0]->right), TruncateToInt(found[1]->right));
    left = std::max(TruncateToInt(found[0]->left), TruncateToInt(found[1]->left));
    return true;
}

// Turns one to three wide paragraph rows between two table rows into table rows. A narrower
// paragraph row among them, a fourth wide one, or a paragraph directly after the lower table row
// leaves them alone.
void LineSorter::GroupRows(bool /*secondCall*/, Token* chain)
{
    for (auto l = lines_->begin(); l != lines_->end(); ++l) {
        if (l->count == 0 || l->paragraph)
            continue;
        int wide = 0;
        auto x = lines_->end();
        for (auto m = std::next(l); m != lines_->end(); ++m) {
            if (m->count == 0)
                continue;
            if (!m->paragraph) {
                x = m;
                break;
            }
            if (!(m->coverage >= kWideCoverage)) {
                wide = 0;
                break;
            }
            ++wide;
        }
        if (x == lines_->end() || wide < 1 || wide > 3)
            continue;
        const auto afterX = std::next(x);
        if (afterX != lines_->end() && afterX->paragraph)
            continue;
        std::int32_t right = 0, left = 0;
        // Tokens 50 to 100 and 400 to 420 leave a gap from 100 to 400. A row from 50 to 450
        // crosses it and blocks the change; one from 50 to 300 does not.
        if (l->count == 2 && chain && TwoTokensSpan(*l, chain, right, left)) {
            bool spanned = false;
            for (auto m = std::next(l); m != afterX && !spanned; ++m)
                spanned = m->count != 0 && Within(right, *m) && Within(left, *m);
            if (spanned)
                continue;
        }
        int left2 = wide;
        for (auto m = std::next(l); m != lines_->end() && left2 > 0; ++m)
            if (m->count != 0) {
                m->paragraph = false;
                --left2;
            }
    }
}

// First marks the rows that end a section, then hands out numbers. Paragraph and table sections
// count separately from 0, so a number identifies a section only together with the paragraph flag.
void LineSorter::RenumberSections()
{
    for (Line& line : *lines_)
        line.sectionBreak = false;
    auto nextFilled = [&](Lines::iterator from) {
        while (from != lines_->end() && from->count == 0)
            ++from;
        return from;
    };
    double previousGap = kFirstGap;
    double remembered = 0;
    for (auto l = nextFilled(lines_->begin()); l != lines_->end();) {
        const auto n = nextFilled(std::next(l));
        if (n == lines_->end()) {
            l->sectionBreak = true;
            break;
        }
        if (l->paragraph && n->paragraph) {
            // Widths 100 then 140 split after the first row, since 140 * 0.75 is 105; 140 then 100
            // splits after the second. A font id of 0, meaning mixed, does not count as a change.
            if (l->meanSize - n->meanSize > kSizeStep || (l->fontId != 0 && n->fontId != 0 && l->fontId != n->fontId) ||
                n->width * kWidthShare > l->width)
                l->sectionBreak = true;
            if (l->width * kWidthShare > n->width)
                n->sectionBreak = true;
        }
        const double m = l->paragraph ? kParagraphSpacing : kTableSpacing;
        const double gap = static_cast<double>(std::int64_t(n->key) - l->key);
        const auto after = nextFilled(std::next(n));
        if (after != lines_->end()) {
            const double nextGap = static_cast<double>(std::int64_t(after->key) - n->key);
            // Paragraph rows of size 10 and equal width and font at 100, 112, 138 and 150 split
            // after 112, as 26 exceeds 1.44 * 12 = 17.28. As table rows they stay together, the
            // limit being 26.4.
            if (gap > n->meanSize && after->meanSize < nextGap && gap > m * nextGap)
                l->sectionBreak = true;
            remembered = after->meanSize;
        }
        if (gap > n->meanSize && remembered < previousGap && gap > m * previousGap)
            l->sectionBreak = true;
        previousGap = gap;
        l = n;
    }
    std::int32_t p = -1, t = -1;
    for (auto l = nextFilled(lines_->begin()); l != lines_->end();) {
        if (l->paragraph && p == -1)
            p = 0;
        if (!l->paragraph && t == -1)
            t = 0;
        l->section = l->paragraph ? p : t;
        const auto n = nextFilled(std::next(l));
        // A change of kind advances the counter of the kind being entered and passes over the
        // break flag; counting both would skip a number. Paragraph, table, paragraph, table get 0,
        // 0, 1, 1.
        if (n != lines_->end() && n->paragraph != l->paragraph) {
            if (l->paragraph)
                t = Add32(t, 1);
            else
                p = Add32(p, 1);
        } else if (l->sectionBreak) {
            if (l->paragraph)
                p = Add32(p, 1);
            else
                t = Add32(t, 1);
        }
        l = n;
    }
}

// Turns a wide table row into a paragraph when it is alone in its section. It keeps its section
// number, and the list's first row is not tested, having no row before it.
void LineSorter::MergeWideRows()
{
    for (auto l = lines_->begin(); l != lines_->end(); ++l) {
        const auto n = std::next(l);
        if (n == lines_->end())
            break;
        if (n->paragraph || !(n->coverage > kWideCoverage) || !(l->paragraph || l->section != n->section))
            continue;
        const auto after = std::next(n);
        if (after != lines_->end() && !after->paragraph && after->section == n->section)
            continue;
        n->paragraph = true;
    }
}

// Turns closely spaced table rows into paragraphs, along with the row below, which is then
// skipped. The two previous variables let a single-token row aligned with a converted one follow
// it.
void LineSorter::SpacingPass(Token* chain)
{
    auto previous = lines_->end();
    bool previousConverted = false;
    for (auto l = lines_->begin(); l != lines_->end();) {
        const auto n = std::next(l);
        const bool first = l == lines_->begin();
        bool convert = false;
        // At size 10, a row at 100 qualifies with the next at 112 and the one before at 75: 12 is
        // under 15 and 25 over 20. Checking first guards the read of previous, which starts at the
        // end.
        const bool candidate = !l->paragraph && n != lines_->end() && std::abs(n->meanSize - l->meanSize) < 1.0 &&
                               static_cast<double>(std::int64_t(n->key) - l->key) < 1.5 * l->meanSize &&
                               (first || static_cast<double>(std::int64_t(l->key) - previous->key) > 2 * l->meanSize);
        if (candidate) {
            if (n->paragraph && l->meanSize > static_cast<double>(std::llabs(std::int64_t(n->end) - l->end))) {
                convert = true;
            } else if (l->count == 2 && n->count == 1 && chain) {
                std::int32_t right = 0, left = 0;
                convert = TwoTokensSpan(*l, chain, right, left) && Within(right, *l) && Within(left, *l);
            }
        }
        if (!convert && !l->paragraph && !first && previous->paragraph && previousConverted &&
            static_cast<double>(std::int64_t(l->key) - previous->key) < 1.5 * l->meanSize && l->count == 1 &&
            (static_cast<double>(std::llabs(std::int64_t(l->start) - previous->start)) < l->meanSize ||
             static_cast<double>(std::llabs(std::int64_t(l->end) - previous->end)) < l->meanSize))
            convert = true;
        if (!convert) {
            previous = l;
            previousConverted = false;
            l = n;
            continue;
        }
        l->paragraph = true;
        // Only a row that followed a converted one gets here, as a candidate needs a row below it.
        if (n == lines_->end()) {
            previous = l;
            previousConverted = true;
            l = n;
            continue;
        }
        if (n->section != l->section) {
            // One shift moves n and all later rows: if n goes from 5 to 2, a later 7 becomes 4.
            const std::int64_t shift = std::int64_t(l->section) - n->section;
            for (auto m = n; m != lines_->end(); ++m)
                m->section = Saturate(m->section + shift);
        }
        n->paragraph = true;
        previous = n;
        previousConverted = true;
        l = std::next(n);
    }
}

// The caller owns the set, and all three sorters exist from the start, though empty.
std::unique_ptr<SectionLines> NewSectionLines()
{
    auto lines = std::make_unique<SectionLines>();
    lines->leftLines = std::make_unique<LineSorter>();
    lines->centreLines = std::make_unique<LineSorter>();
    lines->rightLines = std::make_unique<LineSorter>();
    return lines;
}

} // namespace Zorvane::Vexel
