#include "vexel/tokens/records/LineIndex.h"

#include <gtest/gtest.h>

#include <cmath>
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
                std::vector<char> keep(lines.size(), 1);
                std::vector<VGLine> kept;
                const double share = unit(random);
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    keep[i] = static_cast<double>(i) < share * static_cast<double>(lines.size()) || unit(random) < 0.7;
                    if (keep[i])
                        kept.push_back(lines[i]);
                }
                lines = kept;
                index.Keep(keep);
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

} // namespace
} // namespace Zorvane::Vexel
