#include "vexel/drawing/base/LineMerge.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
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

// The slots of the list sorted by position. A join changes extents only, so
// the positions of the slots still to be compared stay as they were sorted.
class PositionIndex {
public:
    explicit PositionIndex(const std::vector<VGLine>& lines)
    {
        order_.reserve(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Not finite: never within half a unit of anything.
            if (std::isfinite(lines[i].position))
                order_.emplace_back(lines[i].position, i);
        }
        std::sort(order_.begin(), order_.end());
    }

    // The smallest slot near `position` that `accept` takes, or kNone. The
    // window is wider than the join's half unit; `accept` decides exactly.
    template <class Accept>
    std::size_t First(double position, Accept accept) const
    {
        if (!std::isfinite(position))
            return kNone;
        std::size_t best = kNone;
        auto it = std::lower_bound(order_.begin(), order_.end(), std::pair{position - 1.0, std::size_t{0}});
        for (; it != order_.end() && it->first <= position + 1.0; ++it) {
            if (it->second < best && accept(it->second))
                best = it->second;
        }
        return best;
    }

private:
    std::vector<std::pair<double, std::size_t>> order_;
};

void KeepAlive(std::vector<VGLine>& lines, const std::vector<char>& alive)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (alive[i]) {
            if (out != i)
                lines[out] = lines[i];
            ++out;
        }
    }
    lines.resize(out);
}

} // namespace

void MergeLinesRestarting(std::vector<VGLine>& lines)
{
    const std::size_t n = lines.size();
    if (n < 2)
        return;
    const PositionIndex index(lines);
    std::vector<char> alive(n, 1);
    // Every pair before (row, col) is known not to join, but for pairs with
    // the line that has just grown.
    std::size_t row = 0, col = 1;
    for (;;) {
        std::size_t i = kNone, j = kNone;
        for (; row < n; ++row, col = row + 1) {
            if (!alive[row])
                continue;
            const std::size_t from = std::max(col, row + 1);
            const VGLine& line = lines[row];
            j = index.First(line.position,
                            [&](std::size_t k) { return k >= from && alive[k] && Joinable(line, lines[k]); });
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
            alive[drop] = 0;
            if (keep == i) {
                row = i;
                col = i + 1;
            } else {
                row = i + 1;
                col = i + 2;
            }
            // The grown line may now reach one before i: that pair comes first.
            const VGLine& grown = lines[keep];
            const std::size_t before = index.First(
                grown.position, [&](std::size_t k) { return k < i && alive[k] && Joinable(lines[k], grown); });
            if (before == kNone)
                break;
            j = keep;
            i = before;
        }
    }
    KeepAlive(lines, alive);
}

void MergeLinesContinuing(std::vector<VGLine>& lines)
{
    const std::size_t n = lines.size();
    if (n < 2)
        return;
    const PositionIndex index(lines);
    std::vector<char> alive(n, 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (!alive[i])
            continue;
        for (;;) {
            const VGLine& line = lines[i];
            const std::size_t j = index.First(
                line.position, [&](std::size_t k) { return k > i && alive[k] && Joinable(line, lines[k]); });
            if (j == kNone)
                break;
            if (Length(lines[j]) > Length(lines[i]))
                std::swap(lines[i], lines[j]);
            Absorb(lines[i], lines[j]);
            alive[j] = 0;
        }
    }
    KeepAlive(lines, alive);
}

} // namespace Zorvane::Vexel
