#include "vexel/tokens/records/LineIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace Zorvane::Vexel {
namespace {

// Positions around the places where the index changes how it keeps a key:
// the page's keys, the ends of the keys kept in a vector, and far off.
double SomePosition(std::mt19937& random)
{
    static const double kAround[] = {0, 17.25, -4096, -4097, 61439, 61440, 1e7, -1e7, 1e300, -1e300};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::uniform_int_distribution<int> which(0, 12);
    std::uniform_real_distribution<double> jitter(-2.5, 2.5);
    const int k = which(random);
    if (k == 10)
        return nan;
    if (k == 11)
        return inf;
    if (k == 12)
        return -inf;
    return kAround[k] + jitter(random);
}

// After every change, each window's walk names every line positioned in it,
// each once, and no line whose position is not finite.
void ExpectWindowsHoldTheirLines(const LineIndex& index, const std::vector<VGLine>& lines, std::mt19937& random,
                                 int step)
{
    std::uniform_real_distribution<double> width(0, 8);
    for (int w = 0; w < 6; ++w) {
        const double lo = SomePosition(random);
        const double hi = std::isfinite(lo) ? lo + width(random) : lo;
        std::vector<int> seen(lines.size(), 0);
        index.ForEach(lo, hi, [&](std::size_t slot) {
            ASSERT_LT(slot, lines.size());
            ++seen[slot];
        });
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double p = lines[i].position;
            ASSERT_LE(seen[i], 1) << "step " << step << ", slot " << i;
            if (!std::isfinite(p))
                ASSERT_EQ(seen[i], 0) << "step " << step << ", slot " << i;
            else if (p >= lo && p <= hi)
                ASSERT_EQ(seen[i], 1) << "step " << step << ", slot " << i << " at " << p << " in [" << lo << ", "
                                      << hi << "]";
        }
    }
}

// Drops lines from the list and the index alike: past a first run kept
// whole, or (tail) only among the last three.
void DropSomeLines(std::vector<VGLine>& lines, LineIndex& index, std::mt19937& random, bool tail)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<char> keep(lines.size(), 1);
    std::vector<VGLine> kept;
    const double share = unit(random);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        keep[i] = tail ? i + 3 < lines.size() || unit(random) < 0.5
                       : static_cast<double>(i) < share * static_cast<double>(lines.size()) || unit(random) < 0.7;
        if (keep[i])
            kept.push_back(lines[i]);
    }
    lines = kept;
    index.Keep(keep);
}

TEST(LineIndex, WindowsFindEveryLineThroughMovesAndDrops)
{
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> unit(0, 1);
    std::size_t compared = 0;
    for (int page = 0; page < 30; ++page) {
        std::vector<VGLine> lines;
        LineIndex index;
        index.Attach(lines);
        for (int step = 0; step < 150; ++step) {
            const double what = unit(random);
            if (what < 0.5 || lines.empty()) {
                VGLine l;
                l.position = SomePosition(random);
                lines.push_back(l);
                index.Touch(lines, lines.size() - 1);
            } else if (what < 0.75) {
                const std::size_t slot = std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random);
                lines[slot].position = SomePosition(random);
                index.Touch(lines, slot);
            } else if (what < 0.95) {
                // Drops that leave a first run untouched, or none at all.
                DropSomeLines(lines, index, random, false);
            } else {
                // Another list of another length is taken up anew.
                lines.resize(lines.size() / 2);
                index.Attach(lines);
            }
            ASSERT_EQ(index.Size(), lines.size());
            ExpectWindowsHoldTheirLines(index, lines, random, step);
            compared += lines.size();
        }
    }
    EXPECT_GT(compared, 10000u);
}

// Ends around the same places, and ones that are not numbers.
double SomeEnd(std::mt19937& random, double from)
{
    std::uniform_int_distribution<int> which(0, 40);
    std::uniform_real_distribution<double> length(0, 40);
    const int k = which(random);
    if (k == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (k == 1)
        return std::numeric_limits<double>::infinity();
    if (k == 2)
        return -std::numeric_limits<double>::infinity();
    if (k < 6)
        return from + length(random) * 100;
    return from + length(random);
}

VGLine SomeLine(std::mt19937& random)
{
    std::uniform_real_distribution<double> along(-50, 250);
    VGLine l;
    // Most on a few crowded positions, so that the walks along them count.
    l.position = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? SomePosition(random)
                                                                       : std::floor(along(random) / 60) * 1.5;
    l.start = std::uniform_int_distribution<int>(0, 30)(random) == 0 ? SomeEnd(random, 0) : along(random);
    l.end = SomeEnd(random, l.start);
    return l;
}

// After every change, each walk along a window names every line positioned
// in it whose ends pass start <= uhi and end >= ulo, each once, and only
// lines ForEach names. Adds to `named` how many lines the walks named.
void ExpectAlongWindowsHoldTheirLines(const LineIndex& index, const std::vector<VGLine>& lines, std::mt19937& random,
                                      int step, std::size_t& named)
{
    std::uniform_real_distribution<double> width(0, 8), along(-80, 280), stretch(0, 30);
    for (int w = 0; w < 6; ++w) {
        const double lo = w < 3 ? std::floor(along(random) / 60) * 1.5 - width(random) / 2 : SomePosition(random);
        const double hi = std::isfinite(lo) ? lo + width(random) : lo;
        const double ulo = w == 5 ? SomeEnd(random, 0) : along(random);
        const double uhi = ulo + stretch(random);
        std::vector<int> seen(lines.size(), 0), all(lines.size(), 0);
        index.ForEach(lo, hi, [&](std::size_t slot) { ++all[slot]; });
        index.ForEachAlong(lo, hi, ulo, uhi, [&](std::size_t slot) {
            ASSERT_LT(slot, lines.size());
            ++seen[slot];
            ++named;
        });
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const VGLine& l = lines[i];
            ASSERT_LE(seen[i], all[i]) << "step " << step << ", slot " << i;
            if (std::isfinite(l.position) && l.position >= lo && l.position <= hi && l.start <= uhi && l.end >= ulo)
                ASSERT_EQ(seen[i], 1) << "step " << step << ", slot " << i << ": " << l.start << " to " << l.end
                                      << " at " << l.position << ", window " << ulo << " to " << uhi;
        }
    }
}

// The walks along a row against the plain test of every line, through
// appends, moves, ends that grow (as the segment merges and the joins grow
// them), ends cut back (as fills cut lines), drops and lists taken up anew.
TEST(LineIndex, WalksAlongFindEveryLineThroughGrowthCutsAndDrops)
{
    std::mt19937 random(20261218);
    std::uniform_real_distribution<double> unit(0, 1), grow(0, 30);
    std::size_t compared = 0, named = 0;
    for (int page = 0; page < 30; ++page) {
        std::vector<VGLine> lines;
        LineIndex index;
        index.Attach(lines);
        for (int step = 0; step < 300; ++step) {
            const double what = unit(random);
            const std::size_t slot =
                lines.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random);
            if (what < 0.4 || lines.empty()) {
                // Appended through Touch, or through Reshape (as pieces are).
                lines.push_back(SomeLine(random));
                if (unit(random) < 0.3)
                    index.Reshape(lines, lines.size() - 1);
                else
                    index.Touch(lines, lines.size() - 1);
            } else if (what < 0.5) {
                lines[slot].position = unit(random) < 0.8 ? lines[slot].position + grow(random) / 10 - 1.5
                                                          : SomePosition(random);
                index.Touch(lines, slot);
            } else if (what < 0.7) {
                // Grown at the start, the end or both; through Reshape half
                // the time.
                const int ends = std::uniform_int_distribution<int>(1, 3)(random);
                if (ends & 1)
                    lines[slot].start = std::min(lines[slot].start, lines[slot].start - grow(random));
                if (ends & 2)
                    lines[slot].end = std::max(lines[slot].end, lines[slot].end + grow(random) * (unit(random) < 0.1 ? 50 : 1));
                if (unit(random) < 0.5)
                    index.Reshape(lines, slot);
                else
                    index.Touch(lines, slot);
            } else if (what < 0.8) {
                // Cut back, or the ends swapped with another line's.
                if (unit(random) < 0.5) {
                    const double mid = (lines[slot].start + lines[slot].end) / 2;
                    (unit(random) < 0.5 ? lines[slot].start : lines[slot].end) = mid;
                    index.Touch(lines, slot);
                } else {
                    const std::size_t other = std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random);
                    std::swap(lines[slot], lines[other]);
                    index.Touch(lines, slot);
                    index.Touch(lines, other);
                }
            } else if (what < 0.98) {
                // Drops anywhere, or only among the last few lines (the
                // index renumbers only the buckets that hold later slots).
                DropSomeLines(lines, index, random, unit(random) < 0.8);
            } else {
                lines.resize(lines.size() / 2);
                index.Attach(lines);
            }
            ASSERT_EQ(index.Size(), lines.size());
            ExpectAlongWindowsHoldTheirLines(index, lines, random, step, named);
            if (HasFatalFailure())
                return;
            ExpectWindowsHoldTheirLines(index, lines, random, step);
            compared += lines.size();
        }
    }
    EXPECT_GT(compared, 10000u);
    EXPECT_GT(named, 2000u);
}

// A row crowded with short lines end to end: a walk along a short stretch
// of it names the few lines there, not the row.
TEST(LineIndex, WalksAlongACrowdedRowNameOnlyTheLinesNearTheStretch)
{
    std::vector<VGLine> lines;
    for (int k = 0; k < 2000; ++k) {
        VGLine l;
        l.position = 100.25 + (k % 3) * 0.25;
        l.start = k * 2.0;
        l.end = k * 2.0 + 3;
        lines.push_back(l);
    }
    // One long line in another bucket of the window.
    VGLine border;
    border.position = 98.5;
    border.start = 0;
    border.end = 5000;
    lines.push_back(border);
    LineIndex index;
    index.Attach(lines);
    std::vector<std::size_t> named;
    index.ForEachAlongWithin(100.5, 3, 1000, 1010, [&](std::size_t slot) { named.push_back(slot); });
    std::sort(named.begin(), named.end());
    std::vector<std::size_t> expected;
    for (std::size_t k = 499; k <= 505; ++k)
        expected.push_back(k);
    expected.push_back(2000);
    EXPECT_EQ(named, expected);
}

// Walks along rows whose lines lie on and about the boundaries of the
// index's cells along a row (16 units wide, 32 to a row before they
// repeat), on both sides of zero, as long as the cells of a row and
// longer, or ending before they start; grown only at the end (the index
// sees no new start), cut back, dropped and the row refilled. Every walk
// names each line that meets its stretch, whatever part of the row the
// lines and the stretch lie in.
TEST(LineIndex, WalksAlongRowsThroughTheirCellsNameEveryLineThatMeets)
{
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> cell(-70, 70), cells(0, 34), ulps(-2, 2), row(0, 3);
    const auto near = [&](double x) {
        for (int n = ulps(random); n != 0; n += n > 0 ? -1 : 1)
            x = std::nextafter(x, n > 0 ? 1e300 : -1e300);
        return x;
    };
    // A cell boundary, a hair either side of it, or inside the cell.
    const auto place = [&](int c) {
        const double edge = 16.0 * c;
        return unit(random) < 0.6 ? near(edge) : edge + 16 * unit(random);
    };
    std::size_t named = 0;
    for (int page = 0; page < 40; ++page) {
        std::vector<VGLine> lines;
        LineIndex index;
        index.Attach(lines);
        for (int step = 0; step < 200; ++step) {
            const double what = unit(random);
            if (what < 0.45 || lines.empty()) {
                VGLine l;
                l.position = 200 + row(random) + 0.5 * unit(random);
                const int c = cell(random);
                l.start = place(c);
                l.end = unit(random) < 0.05 ? l.start - 16 * unit(random) : place(c + cells(random));
                lines.push_back(l);
                index.Touch(lines, lines.size() - 1);
            } else if (what < 0.75) {
                // The end moves on into later cells; the index sees it
                // through Reshape (the start and the bucket stay).
                const std::size_t slot = std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random);
                lines[slot].end = std::max(lines[slot].end, place(cell(random)));
                index.Reshape(lines, slot);
            } else if (what < 0.85) {
                const std::size_t slot = std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random);
                lines[slot].end = (lines[slot].start + lines[slot].end) / 2;
                index.Touch(lines, slot);
            } else if (what < 0.97) {
                DropSomeLines(lines, index, random, unit(random) < 0.5);
            } else {
                // Rows emptied, then filled again elsewhere along them.
                const std::vector<char> none(lines.size(), 0);
                lines.clear();
                index.Keep(none);
            }
            ASSERT_EQ(index.Size(), lines.size());
            for (int w = 0; w < 8; ++w) {
                const double lo = place(cell(random));
                // A point, a short walk's stretch, or a few cells.
                const double length = unit(random) < 0.3 ? 0 : unit(random) < 0.6 ? 11 : 16 * cells(random) / 4.0;
                const double hi = std::max(lo, near(lo + length));
                std::vector<int> seen(lines.size(), 0);
                index.ForEachAlong(199, 204, lo, hi, [&](std::size_t slot) {
                    ASSERT_LT(slot, lines.size());
                    ++seen[slot];
                });
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    const VGLine& l = lines[i];
                    ASSERT_LE(seen[i], 1) << "page " << page << ", step " << step << ", slot " << i;
                    if (l.start <= hi && l.end >= lo) {
                        ASSERT_EQ(seen[i], 1) << "page " << page << ", step " << step << ": [" << l.start << ", "
                                              << l.end << "] meets [" << lo << ", " << hi << "]";
                        ++named;
                    }
                }
            }
        }
    }
    EXPECT_GT(named, 5000u);
}

// The pieces' rows against the fills' cut test itself: pieces added,
// grown at either end, dropped and lists taken up anew, on rows about the
// page's keys and now and then far off or not numbers; each fill that would
// take a piece is let through, and most that would take none are not.
TEST(LineIndex, PiecesRowsLetThroughEveryFillThatCoversAPiece)
{
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> unit(0, 1), along(-200, 900), length(5, 60), size(0, 80);
    const auto position = [&](bool far) {
        if (far && unit(random) < 0.05)
            return unit(random) < 0.5 ? std::numeric_limits<double>::quiet_NaN() : SomePosition(random);
        return std::floor(along(random) / 8) * 2 + (unit(random) < 0.5 ? 0 : unit(random));
    };
    std::size_t covered = 0, rejected = 0;
    for (int page = 0; page < 40; ++page) {
        // A few pages hold far pieces too.
        const bool far = page % 8 == 7;
        std::vector<VGLine> lines, pieces;
        LineIndex index;
        index.Attach(lines);
        index.AttachPieces(pieces);
        for (int step = 0; step < 200; ++step) {
            const double what = unit(random);
            if (what < 0.5 || pieces.empty()) {
                VGLine p;
                p.position = position(far);
                p.start = along(random);
                p.end = unit(random) < 0.02 ? std::numeric_limits<double>::quiet_NaN() : p.start + length(random);
                p.drawOrder = step;
                pieces.push_back(p);
                index.PiecesChanged(pieces);
            } else if (what < 0.8) {
                VGLine& p = pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
                if (unit(random) < 0.5)
                    p.start -= length(random) * (unit(random) < 0.1 ? 20 : 1);
                else
                    p.end += length(random) * (unit(random) < 0.1 ? 20 : 1);
                index.PieceGrew(p);
            } else if (what < 0.97) {
                std::erase_if(pieces, [&](const VGLine&) { return unit(random) < 0.2; });
                index.PiecesChanged(pieces);
            } else {
                pieces.resize(pieces.size() / 2);
                for (VGLine& p : pieces)
                    p.position = position(far);
                index.AttachPieces(pieces);
            }
            for (int w = 0; w < 8; ++w) {
                const double across0 = along(random) / 4, across1 = across0 + size(random);
                const double lo = along(random), hi = lo + size(random) * 4;
                const bool any = std::any_of(pieces.begin(), pieces.end(), [&](const VGLine& l) {
                    return l.position > across0 + 2 && l.position < across1 - 2 && l.start < hi - 2 && l.end > lo + 2;
                });
                const bool may = index.PiecesMayMeet(across0 + 2, across1 - 2, lo + 2, hi - 2);
                if (any) {
                    ASSERT_TRUE(may) << "page " << page << ", step " << step << ": rows " << across0 << " to "
                                     << across1 << ", along " << lo << " to " << hi;
                    ++covered;
                }
                rejected += !may;
            }
        }
    }
    EXPECT_GT(covered, 3000u);
    EXPECT_GT(rejected, 10000u);
}

// The distance windows of the segment match (3 units) and of the merges'
// joins (half a unit) against the distance test itself: lines on both edges
// of each window, a few units in the last place either side, on the keys'
// boundaries, near zero (where the difference rounds), at the ends of the
// keys kept in a vector and far off. Every line the test passes is walked,
// once; no line more than a unit beyond the distance (and the rounding's
// room) is.
TEST(LineIndex, DistanceWindowsHoldEveryLineTheTestPasses)
{
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> jitter(-1, 1);
    std::uniform_int_distribution<int> ulps(-4, 4);
    const double centers[] = {0, 0.5, -0.5, 1e-300, 2.999, 17.25, -4096, 61439.5, 61440, 1e7, 1099511627776.0, -1e15};
    const double distances[] = {3, 2.25, 1.5, 0.5};
    const auto step = [](double x, int n) {
        for (; n > 0; --n)
            x = std::nextafter(x, std::numeric_limits<double>::infinity());
        for (; n < 0; ++n)
            x = std::nextafter(x, -std::numeric_limits<double>::infinity());
        return x;
    };
    std::size_t passed = 0;
    for (int round = 0; round < 200; ++round) {
        const double center = centers[round % std::size(centers)] + (round < 24 ? 0 : jitter(random) * 4);
        const double distance = distances[(round / 3) % std::size(distances)];
        std::vector<VGLine> lines;
        const auto add = [&](double position) {
            VGLine l;
            l.position = position;
            lines.push_back(l);
        };
        for (const double edge : {center - distance, center + distance}) {
            for (int k = -4; k <= 4; ++k)
                add(step(edge, k));
            add(step(edge, ulps(random)) + jitter(random) * 1e-9);
            add(std::floor(edge));
            add(std::floor(edge) + 1);
            add(step(std::floor(edge), -1));
        }
        for (int i = 0; i < 20; ++i)
            add(center + jitter(random) * (distance + 2));
        add(std::numeric_limits<double>::quiet_NaN());
        add(std::numeric_limits<double>::infinity());
        std::shuffle(lines.begin(), lines.end(), random);
        LineIndex index;
        index.Attach(lines);
        std::vector<int> seen(lines.size(), 0);
        index.ForEachWithin(center, distance, [&](std::size_t slot) {
            ASSERT_LT(slot, lines.size());
            ++seen[slot];
        });
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double p = lines[i].position;
            ASSERT_LE(seen[i], 1) << "round " << round << ", slot " << i;
            if (!std::isfinite(p)) {
                ASSERT_EQ(seen[i], 0) << "round " << round << ", slot " << i;
            } else if (std::fabs(p - center) <= distance) {
                ASSERT_EQ(seen[i], 1) << "round " << round << ": " << p << " within " << distance << " of " << center;
                ++passed;
            } else if (seen[i] != 0) {
                ASSERT_LE(std::fabs(p - center), distance + 1 + 1e-14 * std::fabs(center))
                    << "round " << round << ": " << p << " walked";
            }
        }
    }
    EXPECT_GT(passed, 3000u);
}

} // namespace
} // namespace Zorvane::Vexel

namespace Zorvane::Vexel {
namespace {

// The index's floor against the library's over the doubles it is given:
// integers and their neighbours by one step either way, halves, negative
// zero, tiny and huge magnitudes up to the 2^62 it allows, and random bit
// patterns in that range.
TEST(LineIndex, FloorToIntegerMatchesTheLibraryFloor)
{
    std::vector<double> cases = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 1e-300, -1e-300,
                                 std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                                 4503599627370496.0, -4503599627370496.0, 4611686018427387904.0,
                                 -4611686018427387904.0, 0x1.fffffffffffffp51, -0x1.fffffffffffffp51};
    for (double k = -70000; k <= 70000; k += 1) {
        cases.push_back(k);
        cases.push_back(std::nextafter(k, -1e300));
        cases.push_back(std::nextafter(k, 1e300));
        cases.push_back(k + 0.5);
    }
    std::mt19937_64 random(20261218);
    std::uniform_int_distribution<int> exponent(-1074, 61);
    std::uniform_real_distribution<double> mantissa(1, 2);
    for (int i = 0; i < 200000; ++i) {
        const double m = std::ldexp(mantissa(random), exponent(random));
        cases.push_back(i % 2 ? m : -m);
        const double n = std::nextafter(std::round(m), i % 3 ? 1e300 : -1e300);
        cases.push_back(i % 2 ? n : -n);
    }
    for (const double x : cases)
        ASSERT_EQ(FloorToInt64(x), static_cast<std::int64_t>(std::floor(x))) << std::hexfloat << x;
}

} // namespace
} // namespace Zorvane::Vexel
