#include "vexel/drawing/base/LineMerge.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace Zorvane::Vexel {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Only lines within the join's half unit of each other can join.
constexpr double kJoinDistance = 0.5;

bool Joinable(const VGLine& a, const VGLine& b)
{
    if (!(std::fabs(a.position - b.position) < kJoinDistance))
        return false;
    const float ends = std::min(static_cast<float>(a.end), static_cast<float>(b.end));
    const float starts = std::max(static_cast<float>(a.start), static_cast<float>(b.start));
    return ends > starts - 1.0f;
}

double Length(const VGLine& l)
{
    return l.end - l.start;
}

void Absorb(VGLine& into, const VGLine& other)
{
    into.start = std::min(into.start, other.start);
    into.end = std::max(into.end, other.end);
}

// The smallest slot near `position` that `accept` takes, or kNone. The
// window holds every line within the join's half unit; `accept` decides
// exactly.
template <class Accept>
std::size_t First(const LineIndex& index, double position, Accept accept)
{
    if (!std::isfinite(position))
        return kNone;
    std::size_t best = kNone;
    index.ForEachWithin(position, kJoinDistance, [&](std::size_t k) {
        if (k < best && accept(k))
            best = k;
    });
    return best;
}

// The rows a merge must search: every joinable pair has a touched line in
// it, so these are the touched lines and the earlier lines joinable with one.
void CandidateRows(const std::vector<VGLine>& lines, const LineIndex& index, std::vector<std::size_t>& rows)
{
    rows.clear();
    for (const std::uint32_t t : index.Touched()) {
        rows.push_back(t);
        const VGLine& line = lines[t];
        if (!std::isfinite(line.position))
            continue;
        index.ForEachWithin(line.position, kJoinDistance, [&](std::size_t k) {
            if (k < t && Joinable(lines[k], line))
                rows.push_back(k);
        });
    }
}

// The rows still to search, smallest first: std::priority_queue's heap
// steps over a buffer kept per thread (a page's paths merge one by one).
class RowQueue {
public:
    explicit RowQueue(std::vector<std::size_t>& rows) : rows_(rows)
    {
        std::make_heap(rows_.begin(), rows_.end(), std::greater<>{});
    }
    bool empty() const { return rows_.empty(); }
    std::size_t top() const { return rows_.front(); }
    void pop()
    {
        std::pop_heap(rows_.begin(), rows_.end(), std::greater<>{});
        rows_.pop_back();
    }
    void push(std::size_t row)
    {
        rows_.push_back(row);
        std::push_heap(rows_.begin(), rows_.end(), std::greater<>{});
    }

private:
    std::vector<std::size_t>& rows_;
};

// Drops the dead slots from the list and from the index.
void Compact(std::vector<VGLine>& lines, LineIndex& index)
{
    if (!index.AnyDead())
        return;
    std::vector<char>& keep = index.KeepBuffer();
    // The lines before the first dead one stay where they are.
    const std::size_t from = index.FirstDead();
    keep.resize(lines.size());
    std::fill(keep.begin(), keep.begin() + static_cast<std::ptrdiff_t>(from), 1);
    std::size_t out = from;
    for (std::size_t i = from; i < lines.size(); ++i) {
        keep[i] = index.Alive(i);
        if (keep[i]) {
            if (out != i)
                lines[out] = lines[i];
            ++out;
        }
    }
    lines.resize(out);
    index.Keep(keep);
}

} // namespace

void MergeLinesRestarting(std::vector<VGLine>& lines)
{
    LineIndex index;
    MergeLinesRestarting(lines, index);
}

void MergeLinesRestarting(std::vector<VGLine>& lines, LineIndex& index)
{
    index.Attach(lines);
    thread_local std::vector<std::size_t> buffer;
    CandidateRows(lines, index, buffer);
    RowQueue rows(buffer);
    const auto alive = [&](std::size_t k) { return index.Alive(k); };
    // A line that grew may now join any line near it: those from `from` on
    // are searched again (the ones before come first, below).
    const auto grew = [&](std::size_t grown, std::size_t from) {
        if (grown >= from)
            rows.push(grown);
        const VGLine& line = lines[grown];
        index.ForEachWithin(line.position, kJoinDistance, [&](std::size_t k) {
            if (k >= from && k != grown && alive(k) && Joinable(lines[k], line))
                rows.push(k);
        });
    };
    // Every pair before (row, col) is known not to join, but for pairs with
    // the line that has just grown.
    std::size_t row = 0, col = 1;
    for (;;) {
        std::size_t i = kNone, j = kNone;
        while (!rows.empty()) {
            const std::size_t r = rows.top();
            rows.pop();
            if (r < row)
                continue;
            if (r > row) {
                row = r;
                col = r + 1;
            }
            if (!alive(row))
                continue;
            const std::size_t from = std::max(col, row + 1);
            const VGLine& line = lines[row];
            j = First(index, line.position,
                      [&](std::size_t k) { return k >= from && alive(k) && Joinable(line, lines[k]); });
            if (j != kNone) {
                i = row;
                break;
            }
        }
        if (i == kNone)
            break;
        for (;;) {
            const std::size_t keep = Length(lines[i]) >= Length(lines[j]) ? i : j;
            const std::size_t drop = keep == i ? j : i;
            Absorb(lines[keep], lines[drop]);
            index.Reshape(lines, keep);
            index.Kill(drop);
            if (keep == i) {
                row = i;
                col = i + 1;
            } else {
                row = i + 1;
                col = i + 2;
            }
            // The grown line may now reach one before i: that pair comes first.
            const VGLine& grown = lines[keep];
            const std::size_t before = First(
                index, grown.position, [&](std::size_t k) { return k < i && alive(k) && Joinable(lines[k], grown); });
            if (before == kNone) {
                grew(keep, row);
                break;
            }
            j = keep;
            i = before;
        }
    }
    // No two lines are left that could join.
    index.SetTouched({});
    Compact(lines, index);
}

void MergeLinesContinuing(std::vector<VGLine>& lines)
{
    LineIndex index;
    MergeLinesContinuing(lines, index);
}

void MergeLinesContinuing(std::vector<VGLine>& lines, LineIndex& index)
{
    index.Attach(lines);
    thread_local std::vector<std::size_t> rows;
    CandidateRows(lines, index, rows);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // A line done with may yet be reached by a later one that grows after
    // it: the lines that grew are the next merge's touched ones.
    std::vector<std::uint32_t> grown;
    for (const std::size_t i : rows) {
        if (!index.Alive(i))
            continue;
        bool grew = false;
        for (;;) {
            const VGLine& line = lines[i];
            const std::size_t j = First(index, line.position, [&](std::size_t k) {
                return k > i && index.Alive(k) && Joinable(line, lines[k]);
            });
            if (j == kNone)
                break;
            index.Kill(j);
            if (Length(lines[j]) > Length(lines[i])) {
                std::swap(lines[i], lines[j]);
                index.Touch(lines, i);
            }
            Absorb(lines[i], lines[j]);
            index.Reshape(lines, i);
            grew = true;
        }
        if (grew)
            grown.push_back(static_cast<std::uint32_t>(i));
    }
    index.SetTouched(std::move(grown));
    Compact(lines, index);
}

} // namespace Zorvane::Vexel
