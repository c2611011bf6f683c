/*
 * Checks the indexed line merges against slow reference versions that compare pairs directly.
 * PlainRestarting and PlainContinuing do the joins on a bare vector, and the tests require the
 * same list from MergeLinesRestarting and MergeLinesContinuing. The inputs are random crowded
 * lists, hand-made edge cases and a simulated page whose LineIndex is kept from merge to merge. In
 * that last one every change to the list must also be told to the index, by Touch or Keep, before
 * the next merge.
 */
#include "vexel/drawing/base/LineMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace Zorvane::Vexel {
namespace {

// The joins written out as plainly as they read: every pair compared after
// every join. The indexed merges must give the same list, field for field.
bool PlainJoinable(const VGLine& a, const VGLine& b)
{
    // Written as a negated "less than" so that NaN is refused. Two lines at the same infinite
    // position also end up here, as their difference is NaN.
    if (!(std::fabs(a.position - b.position) < 0.5))
        return false;
    // The extents are compared as floats, as in the indexed merges; in double, a pair right at the
    // limit could be decided differently.
    const float ends = std::min(static_cast<float>(a.end), static_cast<float>(b.end));
    const float starts = std::max(static_cast<float>(a.start), static_cast<float>(b.start));
    // A gap of less than one unit still joins: an end at 10 meets a start at 10.9, since 10 > 9.9,
    // but an end at 20 does not meet 21.95, since 20 < 20.95.
    return ends > starts - 1.0f;
}

// Only the extent changes. Position, color and draw order stay those of the surviving line, so the
// result shows which one was kept.
void PlainAbsorb(VGLine& into, const VGLine& other)
{
    into.start = std::min(into.start, other.start);
    into.end = std::max(into.end, other.end);
}

// Joins the first joinable pair in list order, then starts again from the top, until a full search
// finds none. The restart matters because a grown line may now reach one before it.
void PlainRestarting(std::vector<VGLine>& lines)
{
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < lines.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < lines.size(); ++j) {
                if (!PlainJoinable(lines[i], lines[j]))
                    continue;
                // On equal lengths the earlier line survives.
                const bool iLonger = lines[i].end - lines[i].start >= lines[j].end - lines[j].start;
                const std::size_t keep = iLonger ? i : j, drop = iLonger ? j : i;
                PlainAbsorb(lines[keep], lines[drop]);
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(drop));
                merged = true;
                // The erase has shifted the later slots, so i and j no longer name the same lines.
                // `merged` also ends the loop over i.
                break;
            }
        }
    }
}

// Lets each line absorb later ones until none can join, then moves on without looking back. An
// earlier line that a later one grows to reach therefore stays separate.
void PlainContinuing(std::vector<VGLine>& lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size();) {
            if (!PlainJoinable(lines[i], lines[j])) {
                ++j;
                continue;
            }
            // Swapping whole records puts the longer line's fields in slot i, so the survivor
            // keeps the place of the earlier line whichever of the two was longer.
            if (lines[j].end - lines[j].start > lines[i].end - lines[i].start)
                std::swap(lines[i], lines[j]);
            PlainAbsorb(lines[i], lines[j]);
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(j));
            // Line i has grown, and after a swap has a new position too, so later lines passed
            // over before may join now.
            j = i + 1;
        }
    }
}

VGLine Line(double start, double end, double position, std::int32_t order)
{
    VGLine l;
    l.start = start;
    l.end = end;
    l.position = position;
    l.drawOrder = order;
    // Derived from the order, so that a result mixing fields of two lines is noticed.
    l.color = order * 7;
    return l;
}

// Lines crowded on a few positions, with positions a hair apart and
// extents that chain, so that the join order shows in the result.
std::vector<VGLine> Crowded(std::mt19937& random, std::size_t count, int positions)
{
    std::uniform_int_distribution<int> slot(0, positions - 1);
    // Slots are 1 apart and the jitter is up to 0.45 either way. Two lines of one slot can thus be
    // nearly 0.9 apart and not join, while lines of neighbouring slots can be as close as 0.1 and
    // do so.
    std::uniform_real_distribution<double> jitter(-0.45, 0.45), at(0, 200), length(0, 30);
    std::vector<VGLine> lines;
    for (std::size_t k = 0; k < count; ++k) {
        const double start = at(random);
        lines.push_back(Line(start, start + length(random), slot(random) * 1.0 + jitter(random),
                             static_cast<std::int32_t>(k)));
    }
    return lines;
}

TEST(LineMerge, BothOrdersGiveThePlainJoinsOnCrowdedLists)
{
    // A fixed seed makes the round named in a failure repeatable.
    std::mt19937 random(20261216);
    for (int round = 0; round < 400; ++round) {
        // The count runs from 1 to 60 and the slots from 1 to 7, so the lists range from a single
        // line to many on one position.
        const std::size_t count = 1 + round % 60;
        const int positions = 1 + round % 7;
        const std::vector<VGLine> lines = Crowded(random, count, positions);
        std::vector<VGLine> plain = lines, indexed = lines;
        PlainRestarting(plain);
        MergeLinesRestarting(indexed);
        ASSERT_EQ(plain, indexed) << "restarting, round " << round;
        // Both lists were changed by the first merge and start again from the same input.
        plain = lines;
        indexed = lines;
        PlainContinuing(plain);
        MergeLinesContinuing(indexed);
        ASSERT_EQ(plain, indexed) << "continuing, round " << round;
    }
}

TEST(LineMerge, EdgeListsKeepThePlainResult)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        std::vector<VGLine> lines;
    };
    // In "grown line reaches back" the two orders differ: restarting ends with one line, 0 to 30
    // at 0.4, while continuing is already done with the first line and leaves two. In "drift along
    // a chain" the line kept after the first join sits at 0.4 and takes in the one at 0.8, but not
    // the one at 1.2, so two lines remain.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one", {Line(0, 10, 5, 0)}},
        // The later, longer line of the first pair absorbs the other; only
        // then does it reach the line before the pair.
        {"grown line reaches back", {Line(0, 5, 0.8, 0), Line(0, 10, 0, 1), Line(9.5, 30, 0.4, 2)}},
        {"half a unit apart never join", {Line(0, 10, 0, 0), Line(0, 10, 0.5, 1)}},
        {"touching within one unit", {Line(0, 10, 0, 0), Line(10.9, 20, 0, 1), Line(21.95, 30, 0.3, 2)}},
        {"drift along a chain", {Line(0, 10, 0, 0), Line(9, 20, 0.4, 1), Line(19, 30, 0.8, 2), Line(29, 40, 1.2, 3)}},
        {"equal lengths", {Line(0, 10, 0, 0), Line(5, 15, 0, 1), Line(10, 20, 0, 2)}},
        {"not finite", {Line(0, 10, nan, 0), Line(0, 10, nan, 1), Line(0, 10, inf, 2), Line(0, 10, inf, 3),
                        Line(0, 10, -inf, 4), Line(nan, 10, 0, 5), Line(0, 10, 0, 6)}},
        {"huge positions", {Line(0, 10, 1e300, 0), Line(5, 20, 1e300, 1), Line(0, 10, -1e300, 2)}},
    };
    for (const Case& c : cases) {
        std::vector<VGLine> plain = c.lines, indexed = c.lines;
        PlainRestarting(plain);
        MergeLinesRestarting(indexed);
        // NaN fields compare unequal: compare the printed lists instead.
        const auto text = [](const std::vector<VGLine>& v) {
            // NaN prints alike on both sides, so equal lists give equal text. The color is not
            // printed here.
            std::string s;
            for (const VGLine& l : v)
                s += std::to_string(l.start) + ' ' + std::to_string(l.end) + ' ' + std::to_string(l.position) + ' ' +
                     std::to_string(l.drawOrder) + ';';
            return s;
        };
        EXPECT_EQ(text(plain), text(indexed)) << "restarting: " << c.name;
        plain = c.lines;
        indexed = c.lines;
        PlainContinuing(plain);
        MergeLinesContinuing(indexed);
        EXPECT_EQ(text(plain), text(indexed)) << "continuing: " << c.name;
    }
}

// A page as its paths change it: lines added, moved, grown, cut and
// dropped between merges, the index kept across them. After every merge
// the list must be what the plain joins make of the same list.
template <class Indexed, class Plain>
void LineMergeReplayPage(Indexed indexed, Plain plain, std::uint32_t seed, const char* name)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1), at(0, 200), length(0, 30), jitter(-0.45, 0.45);
    std::uniform_int_distribution<int> position(0, 2);
    for (int page = 0; page < 60; ++page) {
        std::vector<VGLine> lines, expected;
        LineIndex index;
        // Attached while the list is still empty; from then on the index has to hear of each
        // change made below.
        index.Attach(lines);
        for (int step = 0; step < 200; ++step) {
            const double what = unit(random);
            // An empty list always gets a line, as the branches that pick a slot need at least
            // one.
            if (what < 0.55 || lines.empty()) {
                const double start = at(random);
                lines.push_back(Line(start, start + length(random), position(random) + jitter(random), step));
                // The merge searches only around touched lines, so a new or altered line that was
                // not touched could miss its joins.
                index.Touch(lines, lines.size() - 1);
            } else if (what < 0.8) {
                const std::size_t slot = std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random);
                VGLine& l = lines[slot];
                if (unit(random) < 0.5)
                    l.position = position(random) + jitter(random);
                else
                    l.end += length(random);
                index.Touch(lines, slot);
            } else if (what < 0.86) {
                // One flag for each line of the old list. The list and the index must drop the
                // same slots, or their numbering would part.
                std::vector<char> keep(lines.size(), 1);
                std::vector<VGLine> kept;
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    keep[i] = unit(random) < 0.8;
                    if (keep[i])
                        kept.push_back(lines[i]);
                }
                lines = kept;
                index.Keep(keep);
            } else {
                // The reference works on a copy taken before the indexed merge changes the list.
                // The indexed result then carries on into the next steps, so an error in the kept
                // index can also show up later.
                expected = lines;
                plain(expected);
                indexed(lines, index);
                ASSERT_EQ(expected, lines) << name << ", page " << page << ", step " << step;
            }
        }
    }
}

TEST(LineMerge, AnIndexKeptAcrossPathsGivesThePlainJoins)
{
    // The lambda picks the overload that takes an index; the bare name of an overloaded function
    // could not be deduced as a template argument.
    LineMergeReplayPage([](std::vector<VGLine>& l, LineIndex& i) { MergeLinesRestarting(l, i); }, PlainRestarting, 17,
               "restarting");
    LineMergeReplayPage([](std::vector<VGLine>& l, LineIndex& i) { MergeLinesContinuing(l, i); }, PlainContinuing, 18,
               "continuing");
}

// A page of rules: thousands of separate lines, none joinable. Each painted
// path ends with a merge of the page's whole list, so the merge must not
// compare every pair.
TEST(LineMerge, ManySeparateRulesMergeToThemselves)
{
    // The lines lie 2 units apart, well beyond the half unit needed to join, so both merges must
    // return the list unchanged. Comparing every pair would take about 200 million tests for a
    // single merge.
    std::vector<VGLine> lines;
    for (int k = 0; k < 20000; ++k)
        lines.push_back(Line(0, 100, k * 2.0, k));
    std::vector<VGLine> merged = lines;
    MergeLinesRestarting(merged);
    EXPECT_EQ(merged, lines);
    MergeLinesContinuing(merged);
    EXPECT_EQ(merged, lines);
}

} // namespace
} // namespace Zorvane::Vexel
