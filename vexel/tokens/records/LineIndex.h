#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vexel/tokens/records/PageRecords.h"

// The page's rule lists by position, kept by the drawers' line passes across
// a page's paths; the tokenizer reads the vertical one for its gap test.

namespace Zorvane::Vexel {

// A list's lines by position (unit buckets), with the lines touched since
// the last merge. Every change to a listed line goes through Touch or Keep;
// a list whose length the index did not see (another page, or lines added
// elsewhere) is taken up anew with every line touched.
class LineIndex {
public:
    void Attach(const std::vector<VGLine>& lines);
    // After lines[slot] changed, or was appended (slot == the old length).
    void Touch(const std::vector<VGLine>& lines, std::size_t slot);
    // The slots `keep` says yes to, in their order: the list was compacted
    // the same way.
    void Keep(const std::vector<char>& keep);
    // A keep list to fill for Keep, reused from call to call (a page's lists
    // are long).
    std::vector<char>& KeepBuffer() { return keep_; }

    // f(slot) for each slot whose position may lie in [lo, hi] (each once,
    // in no order); never a line whose position is not finite.
    template <class F>
    void ForEach(double lo, double hi, F f) const
    {
        if (!(lo <= hi))
            return;
        const std::int64_t first = Key(lo), last = Key(hi);
        const std::int64_t denseEnd = kDenseLow + static_cast<std::int64_t>(dense_.size());
        for (std::int64_t key = std::max(first, kDenseLow); key <= last && key < denseEnd; ++key) {
            for (const std::uint32_t slot : dense_[static_cast<std::size_t>(key - kDenseLow)])
                f(static_cast<std::size_t>(slot));
        }
        if (far_.empty() || (first >= kDenseLow && last < kDenseLow + kDenseKeys))
            return;
        if (static_cast<std::uint64_t>(last - first) >= far_.size()) {
            // A wide window: every far bucket is fewer steps than every key.
            for (const auto& [key, bucket] : far_) {
                if (key >= first && key <= last) {
                    for (const std::uint32_t slot : bucket)
                        f(static_cast<std::size_t>(slot));
                }
            }
            return;
        }
        for (std::int64_t key = first; key <= last; ++key) {
            if (key >= kDenseLow && key < kDenseLow + kDenseKeys)
                continue;
            const auto it = far_.find(key);
            if (it == far_.end())
                continue;
            for (const std::uint32_t slot : it->second)
                f(static_cast<std::size_t>(slot));
        }
    }

    // f(slot) for each slot whose position p may pass fabs(p - center) <=
    // distance as the callers compute it (each once, in no order): the
    // window is that wide, and a hair wider for the rounding of both sides,
    // so that it meets as few keys as the test allows.
    template <class F>
    void ForEachWithin(double center, double distance, F f) const
    {
        const double room = 4e-15 * (1 + std::fabs(center) + distance);
        ForEach(center - distance - room, center + distance + room, f);
    }

    std::size_t Size() const { return slots_.size(); }
    bool Alive(std::size_t slot) const { return !slots_[slot].dead; }
    void Kill(std::size_t slot);
    bool AnyDead() const { return dead_ != 0; }
    // No slot before this one is dead (the list's length when none is).
    std::size_t FirstDead() const { return dead_ != 0 ? firstDead_ : slots_.size(); }
    const std::vector<std::uint32_t>& Touched() const { return touched_; }
    // The merge leaves only these lines able to join an earlier one.
    void SetTouched(std::vector<std::uint32_t> touched);

    // The pieces list beside the lines. While its draw orders never fall
    // (the page's paths come in order), the pieces of one order are a run
    // found by a binary search, not by a walk over the page's pieces.
    // Attach first; after pieces are added or dropped, PiecesChanged.
    void AttachPieces(const std::vector<VGLine>& pieces);
    void PiecesChanged(const std::vector<VGLine>& pieces);
    // [first, last) holds every piece of `order` (and, when the orders are
    // not kept rising, others too).
    std::pair<std::size_t, std::size_t> PiecesOfOrder(const std::vector<VGLine>& pieces, std::int32_t order) const;

private:
    struct Slot {
        std::int64_t key = 0;
        bool indexed = false;
        bool touched = false;
        bool dead = false;
    };

    static std::int64_t Key(double position);
    void Insert(std::size_t slot, double position);
    void Remove(std::size_t slot);

    // The keys of a page's positions index a vector (no hashing on the
    // merges' many look-ups); others, far off the page, a map.
    static constexpr std::int64_t kDenseLow = -4096;
    static constexpr std::int64_t kDenseKeys = std::int64_t{1} << 16;
    std::vector<std::uint32_t>& Bucket(std::int64_t key);
    std::vector<std::vector<std::uint32_t>> dense_;
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> far_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> touched_;
    std::vector<std::uint32_t> moved_;
    std::vector<char> keep_;
    std::size_t dead_ = 0;
    std::size_t firstDead_ = 0;
    // The pieces' length when last seen, and whether their orders rise.
    std::size_t pieces_ = 0;
    bool piecesRise_ = true;
};

} // namespace Zorvane::Vexel
