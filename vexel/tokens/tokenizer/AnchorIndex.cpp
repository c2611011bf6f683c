#include "vexel/tokens/tokenizer/AnchorIndex.h"

#include <algorithm>
#include <cmath>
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
    const float reach = std::max(b - 0.15f * H, b);
    const float mid = (top + b) / 2;
    const float rise = std::min({top + 0.1f * H, top + 0.15f * H, b - 0.6f * H});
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
    while (t && t != base && hot.size() <= 2 * kHot) {
        hot.push_back(t);
        t = t->anchor;
    }
    if (t != base || (base && hot.size() < kHot)) {
        Rebuild(c, hot);
        return;
    }
    if (hot.size() >= 2 * kHot) {
        for (std::size_t i = hot.size(); i > kHot; --i)
            Push(hot[i - 1]);
        hot.resize(kHot);
    }
}

void AnchorIndex::Rebuild(Token* c, std::vector<Token*>& hot)
{
    entries_.clear();
    slots_.clear();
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
    tree_[node] = BoundsOf(*entries_[slot]);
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
    for (std::size_t i = 0; i < entries_.size(); ++i)
        tree_[capacity_ + i] = BoundsOf(*entries_[i]);
    for (std::size_t node = capacity_ - 1; node >= 1; --node)
        tree_[node] = Join(tree_[2 * node], tree_[2 * node + 1]);
}

} // namespace Zorvane::Vexel
