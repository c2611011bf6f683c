#include "vexel/drawing/base/LineMerge.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace Zorvane::Vexel {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

bool Joinable(const VGLine& a, const VGLine& b)
{
    if (!(std::fabs(a.position - b.position) < 0.5))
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
// window is wider than the join's half unit; `accept` decides exactly.
template <class Accept>
std::size_t First(const LineIndex& index, double position, Accept accept)
{
    if (!std::isfinite(position))
        return kNone;
    std::size_t best = kNone;
    index.ForEach(position - 1.0, position + 1.0, [&](std::size_t k) {
        if (k < best && accept(k))
            best = k;
    });
    return best;
}

// The rows a merge must search: every joinable pair has a touched line in
// it, so these are the touched lines and the earlier lines joinable with one.
std::vector<std::size_t> CandidateRows(const std::vector<VGLine>& lines, const LineIndex& index)
{
    std::vector<std::size_t> rows;
    for (const std::uint32_t t : index.Touched()) {
        rows.push_back(t);
        const VGLine& line = lines[t];
        if (!std::isfinite(line.position))
            continue;
        index.ForEach(line.position - 1.0, line.position + 1.0, [&](std::size_t k) {
            if (k < t && Joinable(lines[k], line))
                rows.push_back(k);
        });
    }
    return rows;
}

// Drops the dead slots from the list and from the index.
void Compact(std::vector<VGLine>& lines, LineIndex& index)
{
    if (!index.AnyDead())
        return;
    std::vector<char>& keep = index.KeepBuffer();
    keep.resize(lines.size());
    std::size_t out = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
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

std::int64_t LineIndex::Key(double position)
{
    // Far positions share the end buckets; the callers test exactly.
    constexpr double kFar = 4503599627370496.0; // 2^52
    return static_cast<std::int64_t>(std::floor(std::clamp(position, -kFar, kFar)));
}

void LineIndex::Insert(std::size_t slot, double position)
{
    Slot& s = slots_[slot];
    s.key = Key(position);
    s.indexed = true;
    buckets_[s.key].push_back(static_cast<std::uint32_t>(slot));
}

void LineIndex::Remove(std::size_t slot)
{
    Slot& s = slots_[slot];
    if (!s.indexed)
        return;
    s.indexed = false;
    const auto it = buckets_.find(s.key);
    std::vector<std::uint32_t>& bucket = it->second;
    *std::find(bucket.begin(), bucket.end(), static_cast<std::uint32_t>(slot)) = bucket.back();
    bucket.pop_back();
    if (bucket.empty())
        buckets_.erase(it);
}

void LineIndex::Attach(const std::vector<VGLine>& lines)
{
    if (slots_.size() == lines.size())
        return;
    buckets_.clear();
    slots_.assign(lines.size(), Slot{});
    touched_.clear();
    dead_ = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Not finite: never within half a unit of anything.
        if (std::isfinite(lines[i].position))
            Insert(i, lines[i].position);
        slots_[i].touched = true;
        touched_.push_back(static_cast<std::uint32_t>(i));
    }
}

void LineIndex::Touch(const std::vector<VGLine>& lines, std::size_t slot)
{
    if (slot == slots_.size())
        slots_.emplace_back();
    const double position = lines[slot].position;
    Slot& s = slots_[slot];
    if (!std::isfinite(position))
        Remove(slot);
    else if (!s.indexed || s.key != Key(position)) {
        Remove(slot);
        Insert(slot, position);
    }
    if (!slots_[slot].touched) {
        slots_[slot].touched = true;
        touched_.push_back(static_cast<std::uint32_t>(slot));
    }
}

void LineIndex::Kill(std::size_t slot)
{
    if (!slots_[slot].dead) {
        slots_[slot].dead = true;
        ++dead_;
    }
}

void LineIndex::SetTouched(std::vector<std::uint32_t> touched)
{
    for (const std::uint32_t t : touched_)
        slots_[t].touched = false;
    touched_ = std::move(touched);
    for (const std::uint32_t t : touched_)
        slots_[t].touched = true;
}

void LineIndex::Keep(const std::vector<char>& keep)
{
    std::vector<std::uint32_t>& moved = moved_;
    moved.resize(slots_.size());
    std::size_t out = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        moved[i] = static_cast<std::uint32_t>(out);
        if (keep[i]) {
            slots_[out] = slots_[i];
            slots_[out].dead = false;
            ++out;
        }
    }
    slots_.resize(out);
    dead_ = 0;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        std::vector<std::uint32_t>& bucket = it->second;
        std::size_t kept = 0;
        for (const std::uint32_t slot : bucket) {
            if (keep[slot])
                bucket[kept++] = moved[slot];
        }
        bucket.resize(kept);
        it = bucket.empty() ? buckets_.erase(it) : std::next(it);
    }
    std::size_t kept = 0;
    for (const std::uint32_t t : touched_) {
        if (keep[t])
            touched_[kept++] = moved[t];
    }
    touched_.resize(kept);
}

void LineIndex::AttachPieces(const std::vector<VGLine>& pieces)
{
    if (pieces.size() == pieces_)
        return;
    piecesRise_ = std::is_sorted(pieces.begin(), pieces.end(),
                                 [](const VGLine& a, const VGLine& b) { return a.drawOrder < b.drawOrder; });
    pieces_ = pieces.size();
}

void LineIndex::PiecesChanged(const std::vector<VGLine>& pieces)
{
    // Dropping pieces keeps the orders rising; an added one is the last.
    if (pieces.size() > pieces_ && pieces.size() >= 2)
        piecesRise_ = piecesRise_ && pieces[pieces.size() - 2].drawOrder <= pieces.back().drawOrder;
    pieces_ = pieces.size();
}

std::pair<std::size_t, std::size_t> LineIndex::PiecesOfOrder(const std::vector<VGLine>& pieces,
                                                             std::int32_t order) const
{
    if (!piecesRise_)
        return {0, pieces.size()};
    const auto below = [](const VGLine& l, std::int32_t o) { return l.drawOrder < o; };
    const auto above = [](std::int32_t o, const VGLine& l) { return o < l.drawOrder; };
    const auto first = std::lower_bound(pieces.begin(), pieces.end(), order, below);
    const auto last = std::upper_bound(first, pieces.end(), order, above);
    return {static_cast<std::size_t>(first - pieces.begin()), static_cast<std::size_t>(last - pieces.begin())};
}

void MergeLinesRestarting(std::vector<VGLine>& lines)
{
    LineIndex index;
    MergeLinesRestarting(lines, index);
}

void MergeLinesRestarting(std::vector<VGLine>& lines, LineIndex& index)
{
    index.Attach(lines);
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> rows(std::greater<>{},
                                                                                    CandidateRows(lines, index));
    const auto alive = [&](std::size_t k) { return index.Alive(k); };
    // A line that grew may now join any line near it: those from `from` on
    // are searched again (the ones before come first, below).
    const auto grew = [&](std::size_t grown, std::size_t from) {
        if (grown >= from)
            rows.push(grown);
        const VGLine& line = lines[grown];
        index.ForEach(line.position - 1.0, line.position + 1.0, [&](std::size_t k) {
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
    std::vector<std::size_t> rows = CandidateRows(lines, index);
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
            grew = true;
        }
        if (grew)
            grown.push_back(static_cast<std::uint32_t>(i));
    }
    index.SetTouched(std::move(grown));
    Compact(lines, index);
}

} // namespace Zorvane::Vexel
