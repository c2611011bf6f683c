#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Zorvane::Vexel {

class Token;

// The boxes of a run of tokens as the anchor walks' tests read them: the
// least and greatest left end, the greatest of bottom and bottom - 0.15
// height (the overlap scan's lowest reach), the least and greatest vertical
// middle, the least of top + 0.1 and + 0.15 height and bottom - 0.6 height
// (the overlap kind's tests of how high the token reaches). A token whose
// values are not numbers is never left out.
struct AnchorBounds {
    float minLeft;
    float maxLeft;
    float maxReach;
    float minMid;
    float maxMid;
    float minRise;
};

// The tokens on the anchor links behind the newest few, oldest first, with a
// tree of their bounds, so that a walk back from the current token skips the
// runs no test of it can pass (on a page drawn line by line, every earlier
// line). The newest kHot tokens of the walk are always read directly: the
// tokenizer's ordinary steps change only those. Every other change of an
// indexed token's box must Touch it, and every change of the links behind
// them must Invalidate the index; Sync rebuilds it whenever the walk from
// the current token no longer meets the newest indexed token where it
// should.
class AnchorIndex {
public:
    static constexpr std::size_t kHot = 4;

    // Drops everything; the next Sync rebuilds from the whole walk.
    void Invalidate() { valid_ = false; }
    bool IsValid() const { return valid_; }
    // Reads the token's box again if it is indexed.
    void Touch(const Token* token);
    // Brings the index up to the walk from c and leaves in hot the tokens
    // in front of the indexed ones, newest first.
    void Sync(Token* c, std::vector<Token*>& hot);

    // Calls visit(token) on the indexed tokens, newest first, leaving out
    // the runs whose bounds skip(bounds) rejects; stops when visit answers
    // false, and then answers false.
    template <class Skip, class Visit>
    bool Walk(const Skip& skip, const Visit& visit) const
    {
        return WalkBelow(entries_.size(), skip, visit);
    }

    // Walk's visits, read from the rows of the band [lo, hi] when they hold
    // few of the tokens: skip must reject every token whose vertical extent
    // (the least of its rise and middle to the greatest of its reach and
    // middle) misses the band. On a plot's labels scattered over the page
    // every run of the tree holds tokens above and below a glyph, so the
    // tree's walk reads nearly every token.
    template <class Skip, class Visit>
    bool WalkBand(float lo, float hi, const Skip& skip, const Visit& visit) const;

    // Whether WalkBand(lo, hi) reads the band's rows (for the tests).
    bool ReadsBand(float lo, float hi) const { return CollectBand(lo, hi); }

    std::size_t size() const { return entries_.size(); }

private:
    void Rebuild(Token* c, std::vector<Token*>& hot);
    void Push(Token* token);
    void SetLeaf(std::size_t slot);
    void Grow();
    // Walk over the slots below limit.
    template <class Skip, class Visit>
    bool WalkBelow(std::size_t limit, const Skip& skip, const Visit& visit) const;

    // The rows of kRowHeight that a slot's extent covers; more than kWideRows,
    // or an extent that is not a number, puts it in wide_.
    struct RowSpan {
        std::int64_t first = 0, last = 0;
        bool wide = false;
    };
    static constexpr float kRowHeight = 16.0f;
    static constexpr std::int64_t kWideRows = 16;
    static std::int64_t RowOf(float y);
    void PlaceRows(std::size_t slot);
    void DropRows(std::size_t slot);
    void ClearRows();
    // The band's slots, newest first; false when the tree's walk is the
    // cheaper (a wide band, or rows that hold many of the tokens).
    bool CollectBand(float lo, float hi) const;

    bool valid_ = false;
    std::vector<Token*> entries_;
    std::unordered_map<const Token*, std::size_t> slots_;
    // tree_[1] is the root; the leaves of slot i sit at capacity_ + i.
    std::vector<AnchorBounds> tree_;
    std::size_t capacity_ = 0;
    std::vector<RowSpan> rowsOf_;
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> rows_;
    std::vector<std::uint32_t> wide_;
    // Leaves set since the index was made: a visit that changes one ends
    // the band's list.
    std::uint64_t changes_ = 0;
    mutable std::vector<std::uint32_t> band_;
    mutable std::vector<std::uint32_t> seen_;
    mutable std::uint32_t epoch_ = 0;
};

// Newer half first, each run's bounds read as the walk reaches it (a visit
// may Touch tokens the walk has still to reach). A loop with the older
// halves pending on a stack: a page's walks test thousands of runs each,
// and a call per run cost twice the test.
template <class Skip, class Visit>
bool AnchorIndex::WalkBelow(std::size_t limit, const Skip& skip, const Visit& visit) const
{
    if (entries_.empty())
        return true;
    struct Run {
        std::size_t node, lo, size;
    };
    // One pending run a level at most; capacity_ is a power of two.
    Run pending[64];
    std::size_t depth = 0;
    Run run{1, 0, capacity_};
    for (;;) {
        if (run.lo < limit && !skip(tree_[run.node])) {
            if (run.size == 1) {
                if (!visit(entries_[run.lo]))
                    return false;
            } else {
                const std::size_t half = run.size / 2;
                pending[depth++] = Run{2 * run.node, run.lo, half};
                run = Run{2 * run.node + 1, run.lo + half, half};
                continue;
            }
        }
        if (depth == 0)
            return true;
        run = pending[--depth];
    }
}

// The band's slots newest first, each tested as the tree's leaf, which is
// what the tree's walk visits: a run it rejects holds only tokens its leaves
// reject. A visit that sets a leaf leaves the rest to the tree.
template <class Skip, class Visit>
bool AnchorIndex::WalkBand(float lo, float hi, const Skip& skip, const Visit& visit) const
{
    if (!CollectBand(lo, hi))
        return Walk(skip, visit);
    // Held aside while the visits run, so that a walk inside one cannot
    // change the list under this one.
    struct Held {
        std::vector<std::uint32_t>& kept;
        std::vector<std::uint32_t> band;
        ~Held() { kept.swap(band); }
    } held{band_, {}};
    held.band.swap(band_);
    const std::uint64_t changes = changes_;
    for (const std::uint32_t slot : held.band) {
        if (skip(tree_[capacity_ + slot]))
            continue;
        if (!visit(entries_[slot]))
            return false;
        if (changes_ != changes)
            return WalkBelow(slot, skip, visit);
    }
    return true;
}

} // namespace Zorvane::Vexel
