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

// std::floor(x) as an integer, for x within +-2^62 (never NaN: the index
// floors only positions it has clamped or tested). The build's target has
// no rounding instruction, so std::floor is a library call, and the index
// takes two for each walk.
inline std::int64_t FloorToInt64(double x)
{
    const auto t = static_cast<std::int64_t>(x);
    return t - (x < static_cast<double>(t) ? 1 : 0);
}

// A list's lines by position (unit buckets), with the lines touched since
// the last merge. Every change to a listed line goes through Touch, Reshape
// or Keep; a list whose length the index did not see (another page, or lines
// added elsewhere) is taken up anew with every line touched.
//
// A bucket keeps its lines ordered by start, with the longest length it has
// held, so that a walk along a crowded row visits only the lines that may
// reach a stretch of it. So every change of an end must reach the index,
// not only a change of position.
class LineIndex {
public:
    void Attach(const std::vector<VGLine>& lines);
    // After lines[slot] changed, or was appended (slot == the old length).
    void Touch(const std::vector<VGLine>& lines, std::size_t slot);
    // After only the ends of lines[slot] changed, or after it was appended:
    // taken up without marking the line touched (a merge's own joins).
    void Reshape(const std::vector<VGLine>& lines, std::size_t slot);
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
        const std::uint32_t* slotOf = slotOf_.data();
        ForEachBucket(lo, hi, [&](const Bucket& bucket) {
            for (const Entry& e : bucket.entries)
                f(static_cast<std::size_t>(slotOf[e.id]));
        });
    }

    // As ForEach, and only among the lines that may have start <= uhi and
    // end >= ulo (each line that has is walked; a few others may be). A
    // line whose ends are not numbers may be walked anywhere.
    template <class F>
    void ForEachAlong(double lo, double hi, double ulo, double uhi, F f) const
    {
        if (!(ulo <= uhi)) {
            // The ends' tests cannot both pass but for lines whose ends are
            // not numbers; such windows are not the callers'.
            ForEach(lo, hi, f);
            return;
        }
        const std::uint32_t cells = CellsOf(ulo, uhi);
        const std::uint32_t* slotOf = slotOf_.data();
        // Inlined into the key loop: a merge's walk meets seven buckets for
        // each segment, most of them rejected in a few instructions, and
        // the call cost more than the test.
        ForEachBucket(lo, hi, [&](const Bucket& bucket) __attribute__((always_inline)) {
            // No line there reaches the stretch: its entries stay unread.
            if ((bucket.cells & cells) == 0)
                return;
            const Entry* first = bucket.entries.data();
            const Entry* last = first + bucket.entries.size();
            if (first == last)
                return;
            if (first->start > uhi)
                return;
            // A line reaching ulo starts no earlier than ulo less the
            // bucket's longest length (and the rounding of both).
            const double from = ulo - bucket.reach - 1e-9 * (1 + std::fabs(ulo) + bucket.reach);
            const Entry* e = first;
            if (from > first->start) {
                // Most buckets hold a few lines: a walk is cheaper than a
                // search there.
                if (last - first <= 16) {
                    while (e != last && e->start < from)
                        ++e;
                } else {
                    e = std::lower_bound(first, last, from, [](const Entry& x, double v) { return x.start < v; });
                }
            }
            for (; e != last && e->start <= uhi; ++e)
                f(static_cast<std::size_t>(slotOf[e->id]));
        });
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

    // ForEachWithin among the lines ForEachAlong(ulo, uhi) walks.
    template <class F>
    void ForEachAlongWithin(double center, double distance, double ulo, double uhi, F f) const
    {
        const double room = 4e-15 * (1 + std::fabs(center) + distance);
        ForEachAlong(center - distance - room, center + distance + room, ulo, uhi, f);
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
    // After the ends of a piece grew.
    void PieceGrew(const VGLine& piece) { MarkPiece(piece); }
    // False only when no piece has lo < position < hi, start < uhi and
    // end > ulo (a fill's cut would take none): the pieces' rows and cells,
    // not the pieces, are read.
    bool PiecesMayMeet(double lo, double hi, double ulo, double uhi) const;

private:
    // A slot in its bucket, by the start it had when last taken up (never
    // NaN: such a start sorts first). The bucket names the slot by an id
    // that stays when the list is compacted (slotOf_ has its slot now): a
    // merge drops a line or two, and renumbering every bucket after it
    // cost more than the merge.
    struct Entry {
        double start = 0;
        std::uint32_t id = 0;
    };
    struct Bucket {
        // Ordered by start.
        std::vector<Entry> entries;
        // At least end - start of every line it holds, or has held since it
        // was last empty (infinite for ends that are not numbers).
        float reach = 0;
        // The cells along the row (CellsOf) of every line it holds, or has
        // held since it was last empty.
        std::uint32_t cells = 0;
    };
    struct Slot {
        std::int64_t key = 0;
        double start = 0;
        std::uint32_t id = 0;
        bool indexed = false;
        bool touched = false;
        bool dead = false;
    };

    static std::int64_t Key(double position)
    {
        // Far positions share the end buckets; the callers test exactly.
        constexpr double kFar = 4503599627370496.0; // 2^52
        return FloorToInt64(std::clamp(position, -kFar, kFar));
    }
    // The stretch [lo, hi] along a row as cells of kCellWidth, folded onto
    // 32 bits: two stretches that meet share a bit (all bits for a stretch
    // that is long, far off or not numbers).
    static std::uint32_t CellsOf(double lo, double hi);
    static std::uint32_t CellsOf(const VGLine& line, double start);
    static double SortStart(const VGLine& line);
    static double Reach(const VGLine& line, double start);
    static float ReachUp(double reach);
    void Insert(std::size_t slot, const VGLine& line);
    void Remove(std::size_t slot);
    void Place(std::size_t slot, const VGLine& line);
    // Puts the slot back into its bucket at its start (the key and start
    // already in slots_).
    void Enter(std::size_t slot);
    // Appends a slot with an id of its own.
    void AddSlot();

    template <class F>
    void ForEachBucket(double lo, double hi, F f) const
    {
        if (!(lo <= hi))
            return;
        const std::int64_t first = Key(lo), last = Key(hi);
        const std::int64_t denseEnd = kDenseLow + static_cast<std::int64_t>(dense_.size());
        for (std::int64_t key = std::max(first, kDenseLow); key <= last && key < denseEnd; ++key)
            f(dense_[static_cast<std::size_t>(key - kDenseLow)]);
        if (far_.empty() || (first >= kDenseLow && last < kDenseLow + kDenseKeys))
            return;
        if (static_cast<std::uint64_t>(last - first) >= far_.size()) {
            // A wide window: every far bucket is fewer steps than every key.
            for (const auto& [key, bucket] : far_) {
                if (key >= first && key <= last)
                    f(bucket);
            }
            return;
        }
        for (std::int64_t key = first; key <= last; ++key) {
            if (key >= kDenseLow && key < kDenseLow + kDenseKeys)
                continue;
            const auto it = far_.find(key);
            if (it != far_.end())
                f(it->second);
        }
    }

    // The keys of a page's positions index a vector (no hashing on the
    // merges' many look-ups); others, far off the page, a map.
    static constexpr std::int64_t kDenseLow = -4096;
    static constexpr std::int64_t kDenseKeys = std::int64_t{1} << 16;
    Bucket& BucketOf(std::int64_t key);
    std::vector<Bucket> dense_;
    std::unordered_map<std::int64_t, Bucket> far_;
    std::vector<Slot> slots_;
    // By id, the slot it names now; the ids of dropped slots, free again.
    std::vector<std::uint32_t> slotOf_;
    std::vector<std::uint32_t> freeIds_;
    std::vector<std::uint32_t> touched_;
    std::vector<std::uint32_t> moved_;
    std::vector<char> keep_;
    std::size_t dead_ = 0;
    std::size_t firstDead_ = 0;
    // The pieces' length when last seen, and whether their orders rise.
    std::size_t pieces_ = 0;
    bool piecesRise_ = true;
    // The cells of the pieces by the dense key of their positions: at least
    // those of every piece (a piece dropped leaves its bits until the list
    // is taken up anew); a piece off the dense keys makes every test pass.
    void MarkPiece(const VGLine& piece);
    std::vector<std::uint32_t> pieceCells_;
    bool piecesFar_ = false;
};

} // namespace Zorvane::Vexel
