/*
 * Checks the in-place intersection of two rectangles through a table of pairs with their expected
 * result, then the special case of one object passed as both arguments.
 */
#include "folian/dal/paint/IntersectRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Zorvane::Folian::DAL {
namespace {

using ADP::RectD;

// A NaN equals nothing, not even itself, so one left in a result fails the comparison.
bool Same(const RectD& a, const RectD& b) { return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2; }

TEST(IntersectRect, OverlapTouchEmptyAndNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const RectD square{0, 0, 10, 10}, zero{0, 0, 0, 0};
    // In "negative coordinates" the lower edges are max(-5, -10) = -5 and max(-5, -2) = -2, the
    // upper ones min(1, 0) = 0 and min(1, 8) = 1.
    const struct {
        const char* name;
        RectD first, other, expected;
    } cases[] = {
        {"overlap", square, {5, 5, 20, 20}, {5, 5, 10, 10}},
        {"overlap the other way", {5, 5, 20, 20}, square, {5, 5, 10, 10}},
        {"inside", square, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"equal", square, square, square},
        {"negative coordinates", {-5, -5, 1, 1}, {-10, -2, 0, 8}, {-5, -2, 0, 1}},
        {"touching on x", square, {10, 0, 20, 10}, zero},
        {"touching on y", square, {0, 10, 10, 20}, zero},
        {"touching at a corner", square, {10, 10, 20, 20}, zero},
        {"apart", square, {11, 11, 20, 20}, zero},
        {"first empty", {3, 3, 3, 8}, square, zero},
        {"other reversed", square, {8, 8, 2, 2}, zero},
        {"NaN in first", {nan, 0, 10, 10}, square, zero},
        {"NaN in other", square, {0, 0, 10, nan}, zero},
    };
    for (const auto& k : cases) {
        // A copy, as the call overwrites its first argument and the table is const.
        RectD first = k.first;
        RectD& result = IntersectRect(first, k.other);
        EXPECT_EQ(&result, &first) << k.name;
        EXPECT_TRUE(Same(first, k.expected))
            << k.name << ": " << first.x1 << " " << first.y1 << " " << first.x2 << " " << first.y2;
    }
}

TEST(IntersectRect, TheSameObjectTwiceIsLeftAlone)
{
    // Even an empty or NaN rectangle, which against a copy would become 0.
    for (RectD r : {RectD{1, 2, 3, 4}, RectD{5, 5, 1, 1}, RectD{std::nan(""), 0, 1, 1}}) {
        const RectD before = r;
        IntersectRect(r, r);
        // Same is false for the NaN rectangle even when untouched, so for that one a NaN still in
        // x1 counts as unchanged.
        EXPECT_TRUE(Same(r, before) || (std::isnan(r.x1) && std::isnan(before.x1)));
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL
