/*
 * Keeps two views of the same token bounds in step: a binary tree over the slots, and hashed lists
 * of slots by vertical row for narrow bands. Sync walks back from the current token, hands out the
 * newest tokens unindexed and pushes older ones as they age, or rebuilds when the links no longer
 * fit. SetLeaf and Grow write the leaves, and both then place the slot's rows from the leaf just
 * written. A higher slot is a newer token.
 */
#include "vexel/tokens/tokenizer/AnchorIndex.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "vexel/tokens/token/Token.h"

namespace Zorvane::Vexel {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// What an empty run holds: every test rejects it.
constexpr AnchorBounds kNothing{kInf, -kInf, -kInf, kInf, -kInf, kInf};
// What a token with a value that is not a number holds: no test rejects it.
constexpr AnchorBounds kAnything{-kInf, kInf, kInf, -kInf, kInf, -kInf};

AnchorBounds BoundsOf(const Token& t)
{
    // The same sums as the walks' own tests, so that a rejected run holds
    // only tokens that fail them.
    const float b = t.bottom, top = t.top, H = b - top;
    // With bottom 100 and top 90, reach is 100, mid 95 and rise 91. A negative height makes b -
    // 0.15f * H the greater, hence the max.
    const float reach = std::max(b - 0.15f * H, b);
    const float mid = (top + b) / 2;
    const float rise = std::min({top + 0.1f * H, top + 0.15f * H, b - 0.6f * H});
    // Each sum is tested by itself because std::min can lose a NaN, depending on its place among
    // the arguments.
    if (std::isnan(t.left) || std::isnan(reach) || std::isnan(mid) || std::isnan(b - 0.15f * H) ||
        std::isnan(top + 0.1f * H) || std::isnan(top + 0.15f * H) || std::isnan(b - 0.6f * H))
        return kAnything;
    return AnchorBounds{t.left, t.left, reach, mid, mid, rise};
}

AnchorBounds Join(const AnchorBounds& a, const AnchorBounds& b)
{
    return AnchorBounds{std::min(a.minLeft, b.minLeft), std::max(a.maxLeft, b.maxLeft),
                        std::max(a.maxReach, b.maxReach), std::min(a.minMid, b.minMid),
                        std::max(a.maxMid, b.maxMid), std::min(a.minRise, b.minRise)};
}

} // namespace

std::int64_t AnchorIndex::RowOf(float y)
{
    // Held within +-2^40 rows (the callers' values are finite): far rows
    // share the end ones, and the order of rows is kept.
    constexpr float kFar = 1.0995116e12f;
    const float r = std::clamp(y / kRowHeight, -kFar, kFar);
    // Floor, not truncation, keeps rows below zero apart: y = -1 falls in row -1, not row 0.
    return static_cast<std::int64_t>(std::floor(r));
}

void AnchorIndex::DropRows(std::size_t slot)
{
    const RowSpan& span = rowsOf_[slot];
    const auto id = static_cast<std::uint32_t>(slot);
    if (span.wide) {
        std::erase(wide_, id);
        return;
    }
    for (std::int64_t row = span.first; row <= span.last; ++row) {
        const auto it = rows_.find(row);
        if (it == rows_.end())
            continue;
        std::vector<std::uint32_t>& list = it->second;
        // Order within a row is not kept, since CollectBand sorts what it gathers, so the last id
        // can fill the gap.
        const auto at = std::find(list.begin(), list.end(), id);
        if (at != list.end()) {
            *at = list.back();
            list.pop_back();
        }
    }
}

void AnchorIndex::PlaceRows(std::size_t slot)
{
    const AnchorBounds& b = tree_[capacity_ + slot];
    const float lo = std::min(b.minRise, b.minMid), hi = std::max(b.maxReach, b.maxMid);
    RowSpan span;
    // The infinite bounds of kAnything end here, so such a token goes to wide_ and RowOf gets
    // finite values.
    if (!(std::isfinite(lo) && std::isfinite(hi))) {
        span.wide = true;
    } else {
        span.first = RowOf(lo);
        span.last = RowOf(hi);
        span.wide = span.last - span.first >= kWideRows;
    }
    if (rowsOf_.size() <= slot)
        rowsOf_.resize(slot + 1);
    rowsOf_[slot] = span;
    const auto id = static_cast<std::uint32_t>(slot);
    if (span.wide) {
        wide_.push_back(id);
        return;
    }
    // A box with rise 91 and reach 100 is listed in rows 5 and 6.
    for (std::int64_t row = span.first; row <= span.last; ++row)
        rows_[row].push_back(id);
}

void AnchorIndex::ClearRows()
{
    rowsOf_.clear();
    rows_.clear();
    wide_.clear();
}

bool AnchorIndex::CollectBand(float lo, float hi) const
{
    band_.clear();
    if (!(std::isfinite(lo) && std::isfinite(hi) && lo <= hi))
        return false;
    const std::int64_t first = RowOf(lo), last = RowOf(hi);
    if (last - first >= kWideRows)
        return false;
    // Rows that hold a quarter of the tokens are read faster by the tree.
    const std::size_t most = entries_.size() / 4;
    if (seen_.size() < entries_.size())
        seen_.resize(entries_.size(), 0);
    // A stamp equal to the epoch marks a slot already taken by this call, which saves clearing
    // seen_ each time. When the counter wraps, old stamps could match again, so they are zeroed
    // and counting restarts at 1.
    if (++epoch_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        epoch_ = 1;
    }
    const auto take = [&](const std::vector<std::uint32_t>& list) {
        for (const std::uint32_t slot : list) {
            if (seen_[slot] != epoch_) {
                seen_[slot] = epoch_;
                band_.push_back(slot);
            }
        }
        return band_.size() <= most;
    };
    // Wide slots are listed in no row, so they are candidates for every band.
    if (!take(wide_))
        return false;
    for (std::int64_t row = first; row <= last; ++row) {
        const auto it = rows_.find(row);
        if (it != rows_.end() && !take(it->second))
            return false;
    }
    std::sort(band_.begin(), band_.end(), std::greater<>());
    return true;
}

void AnchorIndex::Touch(const Token* token)
{
    if (!valid_ || entries_.empty())
        return;
    const auto it = slots_.find(token);
    if (it != slots_.end())
        SetLeaf(it->second);
}

void AnchorIndex::Sync(Token* c, std::vector<Token*>& hot)
{
    hot.clear();
    if (!valid_) {
        Rebuild(c, hot);
        return;
    }
    Token* base = entries_.empty() ? nullptr : entries_.back();
    Token* t = c;
    // Stops after nine tokens at the latest, so a lost base costs a short walk before the rebuild.
    while (t && t != base && hot.size() <= 2 * kHot) {
        hot.push_back(t);
        t = t->anchor;
    }
    // With fewer than kHot tokens in front, base would itself be among the newest, which may
    // change without a Touch.
    if (t != base || (base && hot.size() < kHot)) {
        Rebuild(c, hot);
        return;
    }
    if (hot.size() >= 2 * kHot) {
        // Pushed oldest first to keep the slots in age order: nine hot tokens push hot[8] down to
        // hot[4] and keep four.
        for (std::size_t i = hot.size(); i > kHot; --i)
            Push(hot[i - 1]);
        hot.resize(kHot);
    }
}

void AnchorIndex::Rebuild(Token* c, std::vector<Token*>& hot)
{
    entries_.clear();
    slots_.clear();
    ClearRows();
    hot.clear();
    for (Token* t = c; t; t = t->anchor)
        hot.push_back(t);
    valid_ = true;
    if (hot.size() <= kHot) {
        capacity_ = 0;
        tree_.clear();
        return;
    }
    entries_.assign(hot.rbegin(), hot.rend() - kHot);
    hot.resize(kHot);
    capacity_ = 0;
    Grow();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        slots_[entries_[i]] = i;
}

void AnchorIndex::Push(Token* token)
{
    slots_[token] = entries_.size();
    entries_.push_back(token);
    if (entries_.size() > capacity_)
        Grow();
    else
        SetLeaf(entries_.size() - 1);
}

void AnchorIndex::SetLeaf(std::size_t slot)
{
    std::size_t node = capacity_ + slot;
    // A slot just pushed has no rows yet. For an old one the rows must go before PlaceRows
    // overwrites the stored span.
    if (slot < rowsOf_.size())
        DropRows(slot);
    tree_[node] = BoundsOf(*entries_[slot]);
    PlaceRows(slot);
    ++changes_;
    // Climbs to the root: with capacity 64, slot 5 is node 69, then 34, 17, 8, 4, 2, 1.
    for (node /= 2; node >= 1; node /= 2)
        tree_[node] = Join(tree_[2 * node], tree_[2 * node + 1]);
}

void AnchorIndex::Grow()
{
    std::size_t capacity = std::max<std::size_t>(capacity_, 64);
    while (capacity < entries_.size())
        capacity *= 2;
    capacity_ = capacity;
    tree_.assign(2 * capacity_, kNothing);
    ClearRows();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        tree_[capacity_ + i] = BoundsOf(*entries_[i]);
        PlaceRows(i);
    }
    // Counts down so that both children are joined before their parent reads them.
    for (std::size_t node = capacity_ - 1; node >= 1; --node)
        tree_[node] = Join(tree_[2 * node], tree_[2 * node + 1]);
    ++changes_;
}

} // namespace Zorvane::Vexel
