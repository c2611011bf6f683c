#include "vexel/tokens/records/LineIndex.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace Zorvane::Vexel {

namespace {

// Wide enough that a line of a drawing covers a cell or two, narrow
// enough that the 32 cells of a row's lines leave most of a short walk's
// cells clear.
constexpr double kCellWidth = 16;

} // namespace

std::uint32_t LineIndex::CellsOf(double lo, double hi)
{
    constexpr std::uint32_t kAll = ~std::uint32_t{0};
    // Beyond this the cells' numbers are not kept exactly.
    constexpr double kNear = 1e15;
    if (!(lo >= -kNear && hi <= kNear && lo <= hi))
        return kAll;
    // floor of a quotient rises with its dividend, so stretches that meet
    // have cell ranges that meet.
    const std::int64_t first = FloorToInt64(lo / kCellWidth);
    const std::int64_t last = FloorToInt64(hi / kCellWidth);
    if (last - first >= 31)
        return kAll;
    const std::uint32_t run = (std::uint32_t{2} << (last - first)) - 1;
    return std::rotl(run, static_cast<int>(first & 31));
}

std::uint32_t LineIndex::CellsOf(const VGLine& line, double start)
{
    if (std::isnan(line.end))
        return ~std::uint32_t{0};
    // A line whose end lies before its start is walked over the stretch
    // between the two.
    return CellsOf(std::min(start, line.end), std::max(start, line.end));
}

LineIndex::Bucket& LineIndex::BucketOf(std::int64_t key)
{
    if (key < kDenseLow || key >= kDenseLow + kDenseKeys)
        return far_[key];
    const auto at = static_cast<std::size_t>(key - kDenseLow);
    if (at >= dense_.size())
        dense_.resize(at + 1);
    return dense_[at];
}

double LineIndex::SortStart(const VGLine& line)
{
    return std::isnan(line.start) ? -std::numeric_limits<double>::infinity() : line.start;
}

double LineIndex::Reach(const VGLine& line, double start)
{
    // A hair more than the length, for the rounding of the walks' tests.
    const double length = line.end - start;
    if (!(length < std::numeric_limits<double>::infinity()))
        return std::isnan(length) || length > 0 ? std::numeric_limits<double>::infinity() : 0;
    return std::max(0.0, length) * (1 + 1e-12) + 1e-9 * (1 + std::fabs(line.end) + std::fabs(start));
}

// Kept in single precision, rounded up (infinity stays).
float LineIndex::ReachUp(double reach)
{
    float up = static_cast<float>(reach);
    if (static_cast<double>(up) < reach)
        up = std::nextafter(up, std::numeric_limits<float>::infinity());
    return up;
}

void LineIndex::Enter(std::size_t slot)
{
    const Slot& s = slots_[slot];
    std::vector<Entry>& entries = BucketOf(s.key).entries;
    const auto at = std::upper_bound(entries.begin(), entries.end(), s.start,
                                     [](double v, const Entry& e) { return v < e.start; });
    entries.insert(at, Entry{s.start, s.id});
}

void LineIndex::AddSlot()
{
    const auto slot = static_cast<std::uint32_t>(slots_.size());
    std::uint32_t id = 0;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
        slotOf_[id] = slot;
    } else {
        id = static_cast<std::uint32_t>(slotOf_.size());
        slotOf_.push_back(slot);
    }
    slots_.emplace_back().id = id;
}

void LineIndex::Insert(std::size_t slot, const VGLine& line)
{
    Slot& s = slots_[slot];
    s.key = Key(line.position);
    s.start = SortStart(line);
    s.indexed = true;
    Bucket& bucket = BucketOf(s.key);
    bucket.reach = std::max(bucket.reach, ReachUp(Reach(line, s.start)));
    bucket.cells |= CellsOf(line, s.start);
    Enter(slot);
}

void LineIndex::Remove(std::size_t slot)
{
    Slot& s = slots_[slot];
    if (!s.indexed)
        return;
    s.indexed = false;
    Bucket& bucket = BucketOf(s.key);
    std::vector<Entry>& entries = bucket.entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), s.start,
                               [](const Entry& e, double v) { return e.start < v; });
    while (it->id != s.id)
        ++it;
    entries.erase(it);
    if (entries.empty()) {
        bucket.reach = 0;
        bucket.cells = 0;
        if (s.key < kDenseLow || s.key >= kDenseLow + kDenseKeys)
            far_.erase(s.key);
    }
}

// Takes up the line's position and ends.
void LineIndex::Place(std::size_t slot, const VGLine& line)
{
    Slot& s = slots_[slot];
    if (!std::isfinite(line.position)) {
        Remove(slot);
    } else if (!s.indexed || s.key != Key(line.position) || s.start != SortStart(line)) {
        Remove(slot);
        Insert(slot, line);
    } else {
        Bucket& bucket = BucketOf(s.key);
        bucket.reach = std::max(bucket.reach, ReachUp(Reach(line, s.start)));
        bucket.cells |= CellsOf(line, s.start);
    }
}

void LineIndex::Attach(const std::vector<VGLine>& lines)
{
    if (slots_.size() == lines.size())
        return;
    dense_.clear();
    far_.clear();
    slots_.assign(lines.size(), Slot{});
    slotOf_.resize(lines.size());
    freeIds_.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        slots_[i].id = static_cast<std::uint32_t>(i);
        slotOf_[i] = static_cast<std::uint32_t>(i);
    }
    touched_.clear();
    dead_ = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Not finite: never within half a unit of anything.
        if (std::isfinite(lines[i].position))
            Insert(i, lines[i]);
        slots_[i].touched = true;
        touched_.push_back(static_cast<std::uint32_t>(i));
    }
}

void LineIndex::Touch(const std::vector<VGLine>& lines, std::size_t slot)
{
    if (slot == slots_.size())
        AddSlot();
    Place(slot, lines[slot]);
    if (!slots_[slot].touched) {
        slots_[slot].touched = true;
        touched_.push_back(static_cast<std::uint32_t>(slot));
    }
}

void LineIndex::Reshape(const std::vector<VGLine>& lines, std::size_t slot)
{
    if (slot == slots_.size())
        AddSlot();
    Place(slot, lines[slot]);
}

void LineIndex::Kill(std::size_t slot)
{
    if (!slots_[slot].dead) {
        slots_[slot].dead = true;
        firstDead_ = dead_ == 0 ? slot : std::min(firstDead_, slot);
        ++dead_;
    }
}

void LineIndex::SetTouched(std::vector<std::uint32_t> touched)
{
    for (const std::uint32_t t : touched_)
        slots_[t].touched = false;
    // Copied into the kept buffer: the merges run on most paths of a page,
    // and each would otherwise grow the list again from nothing.
    touched_.assign(touched.begin(), touched.end());
    for (const std::uint32_t t : touched_)
        slots_[t].touched = true;
}

void LineIndex::Keep(const std::vector<char>& keep)
{
    // The slots before the first dropped one keep their numbers.
    const std::size_t n = slots_.size();
    const void* dropped = n ? std::memchr(keep.data(), 0, n) : nullptr;
    const std::size_t from = dropped ? static_cast<std::size_t>(static_cast<const char*>(dropped) - keep.data()) : n;
    if (dead_ != 0) {
        for (std::size_t i = firstDead_; i < from; ++i)
            slots_[i].dead = false;
    }
    if (from == n) {
        dead_ = 0;
        return;
    }
    const auto limit = static_cast<std::uint32_t>(from);
    // The dropped slots leave their buckets and free their ids; the kept
    // ones move down, their entries staying where they are (so in their
    // order by start).
    std::vector<std::uint32_t>& moved = moved_;
    moved.resize(n);
    std::size_t out = from;
    for (std::size_t i = from; i < n; ++i) {
        moved[i] = static_cast<std::uint32_t>(out);
        if (keep[i]) {
            slots_[out] = slots_[i];
            slots_[out].dead = false;
            slotOf_[slots_[out].id] = static_cast<std::uint32_t>(out);
            ++out;
        } else {
            Remove(i);
            freeIds_.push_back(slots_[i].id);
        }
    }
    slots_.resize(out);
    dead_ = 0;
    std::size_t kept = 0;
    for (const std::uint32_t t : touched_) {
        if (keep[t])
            touched_[kept++] = t < limit ? t : moved[t];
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
    pieceCells_.clear();
    piecesFar_ = false;
    for (const VGLine& piece : pieces)
        MarkPiece(piece);
}

void LineIndex::PiecesChanged(const std::vector<VGLine>& pieces)
{
    // Dropping pieces keeps the orders rising; an added one is the last.
    if (pieces.size() > pieces_ && pieces.size() >= 2)
        piecesRise_ = piecesRise_ && pieces[pieces.size() - 2].drawOrder <= pieces.back().drawOrder;
    for (std::size_t k = pieces_; k < pieces.size(); ++k)
        MarkPiece(pieces[k]);
    pieces_ = pieces.size();
}

void LineIndex::MarkPiece(const VGLine& piece)
{
    // A position that is not a number lies in no fill's rows.
    if (std::isnan(piece.position))
        return;
    const std::int64_t key = Key(piece.position);
    if (!std::isfinite(piece.position) || key < kDenseLow || key >= kDenseLow + kDenseKeys) {
        piecesFar_ = true;
        return;
    }
    const auto at = static_cast<std::size_t>(key - kDenseLow);
    if (at >= pieceCells_.size())
        pieceCells_.resize(at + 1);
    pieceCells_[at] |= CellsOf(piece, SortStart(piece));
}

bool LineIndex::PiecesMayMeet(double lo, double hi, double ulo, double uhi) const
{
    if (piecesFar_)
        return true;
    if (!(lo < hi))
        return false;
    // Positions in (lo, hi) have keys in [Key(lo), Key(hi)]; the stretch of
    // a piece that reaches into (ulo, uhi) meets [ulo, uhi].
    const std::int64_t first = std::max(Key(lo), kDenseLow);
    const std::int64_t last = std::min(Key(hi), kDenseLow + static_cast<std::int64_t>(pieceCells_.size()) - 1);
    const std::uint32_t cells = CellsOf(ulo, uhi);
    for (std::int64_t key = first; key <= last; ++key) {
        if (pieceCells_[static_cast<std::size_t>(key - kDenseLow)] & cells)
            return true;
    }
    return false;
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

} // namespace Zorvane::Vexel
