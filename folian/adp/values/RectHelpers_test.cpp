/*
 * Checks the path from a rectangle through a matrix to three corners, and from those corners to
 * the upright rectangle around them. The result of the first step is fed into the second, so a
 * wrong corner shows up in both. Separate tests pin down what a NaN does in each corner, that
 * products are rounded before they are added, and which edges count as inside.
 */
#include "folian/adp/values/RectHelpers.h"

#include <cmath>

#include <gtest/gtest.h>

namespace Zorvane::Folian::ADP {
namespace {

const double kNaN = std::nan("");

// A plain == would fail for the rows that expect NaN, since a NaN never equals itself.
bool Same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

TEST(RectHelpers, CornersAndBoundingRectangles)
{
    const struct {
        const char* name;
        Matrix m;
        RectD r;
        Parallelogram p;
        RectD bound;
    } cases[] = {
        {"identity", Matrix(), {1, 2, 3, 4}, {{1, 2}, {3, 2}, {3, 4}}, {1, 2, 3, 4}},
        {"unit square", Matrix(2, 0.5, 0.25, 3, 10, 20), {0, 0, 1, 1}, {{10, 20}, {12, 20.5}, {12.25, 23.5}},
         {10, 20, 12.25, 23.5}},
        {"reversed", Matrix(), {3, 4, 1, 2}, {{3, 4}, {1, 4}, {1, 2}}, {1, 2, 3, 4}},
        {"mirror", Matrix(-1, 0, 0, 1, 0, 0), {0, 0, 2, 1}, {{0, 0}, {-2, 0}, {-2, 1}}, {-2, 0, 0, 1}},
        {"quarter turn", Matrix(0, 1, -1, 0, 0, 0), {0, 0, 2, 1}, {{0, 0}, {0, 2}, {-1, 2}}, {-1, 0, 0, 2}},
        {"singular", Matrix(0, 0, 0, 0, 3, 4), {0, 0, 5, 6}, {{3, 4}, {3, 4}, {3, 4}}, {3, 4, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Parallelogram p = TransformRectCorners(c.m, c.r);
        EXPECT_EQ(p.p0.x, c.p.p0.x);
        EXPECT_EQ(p.p0.y, c.p.p0.y);
        EXPECT_EQ(p.p1.x, c.p.p1.x);
        EXPECT_EQ(p.p1.y, c.p.p1.y);
        EXPECT_EQ(p.p2.x, c.p.p2.x);
        EXPECT_EQ(p.p2.y, c.p.p2.y);
        // The fourth corner takes part as well. In the quarter turn it is (0 + -1) - 0 = -1 and (0
        // + 2) - 2 = 0, which gives the bound -1, 0, 0, 2.
        const RectD b = BoundingRectOfParallelogram(p);
        EXPECT_EQ(b.x1, c.bound.x1);
        EXPECT_EQ(b.y1, c.bound.y1);
        EXPECT_EQ(b.x2, c.bound.x2);
        EXPECT_EQ(b.y2, c.bound.y2);
    }
}

// The outcome depends on operand order. A NaN in p0 is the leftmost operand and survives each
// comparison, so both bounds of that axis become NaN. In p1 or p2 it loses to the finite values to
// its left.
TEST(RectHelpers, NaNCorners)
{
    const struct {
        const char* name;
        Parallelogram p;
        RectD bound;
    } cases[] = {
        {"p0.x", {{kNaN, 0}, {2, 0}, {2, 1}}, {kNaN, 0, kNaN, 1}},
        {"p1.x", {{0, 0}, {kNaN, 0}, {2, 1}}, {0, 0, 2, 1}},
        {"p2.x", {{0, 0}, {2, 0}, {kNaN, 1}}, {0, 0, 2, 1}},
        {"p0.y", {{0, kNaN}, {2, 0}, {2, 1}}, {0, kNaN, 2, kNaN}},
        {"p1.y", {{0, 0}, {2, kNaN}, {2, 1}}, {0, 0, 2, 1}},
        {"p2.y", {{0, 0}, {2, 3}, {2, kNaN}}, {0, 0, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RectD b = BoundingRectOfParallelogram(c.p);
        EXPECT_TRUE(Same(b.x1, c.bound.x1)) << b.x1;
        EXPECT_TRUE(Same(b.y1, c.bound.y1)) << b.y1;
        EXPECT_TRUE(Same(b.x2, c.bound.x2)) << b.x2;
        EXPECT_TRUE(Same(b.y2, c.bound.y2)) << b.y2;
    }
}

// a*x + c*y is rounded after each product: with a fused multiply-add the
// product a*x would enter the sum unrounded and the result would differ.
TEST(RectHelpers, NoFusedMultiplyAdd)
{
    // The exact product a*x is 1 - 2^-60, which rounds to 1.0 as a double. Rounded separately the
    // sum with -1 is 0, while a fused operation keeps -2^-60.
    const double a = 1.0 + std::ldexp(1.0, -30);
    const double x = 1.0 - std::ldexp(1.0, -30);
    const double c = -1.0;
    const double y = 1.0;
    const double separate = [&] {
        // The volatile stores force each product to be rounded to a double, so the compiler cannot
        // fuse the expected value itself.
        volatile double ax = a * x;
        volatile double cy = c * y;
        return ax + cy;
    }();
    const double fused = std::fma(a, x, c * y);
    ASSERT_NE(separate, fused) << "the case must tell the two apart";
    const Parallelogram p = TransformRectCorners(Matrix(a, 0, c, 1, 0, 0), RectD{x, y, x, y});
    EXPECT_EQ(p.p0.x, separate);
    EXPECT_EQ(p.p0.x, 0.0);
}

TEST(RectHelpers, Containment)
{
    const RectD r{0, 0, 10, 10};
    // The row 5, 5, 3, 3 is reversed yet inside, because its first corner is compared with the
    // lower edges and its second with the upper ones: 5 >= 0 and 10 >= 3.
    const struct {
        RectD s;
        bool inside;
    } cases[] = {
        {{0, 0, 10, 10}, true},   {{0, 2, 5, 10}, true},     {{1, 1, 9, 9}, true},
        {{5, 5, 3, 3}, true},     {{-1e-300, 0, 5, 5}, false}, {{0, 0, 10, 10.000001}, false},
        {{kNaN, 0, 5, 5}, false}, {{0, 0, 5, kNaN}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RectContains(r, c.s), c.inside) << c.s.x1 << " " << c.s.y1 << " " << c.s.x2 << " " << c.s.y2;
    EXPECT_FALSE(RectContains(RectD{0, 0, kNaN, 10}, RectD{1, 1, 2, 2}));

    // An empty tag type is enough to select the Box templates, which forward to the RectD
    // versions.
    struct UserSpace {};
    Quelm::Box<UserSpace> outer;
    outer.x2 = outer.y2 = 4;
    Quelm::Box<UserSpace> inner;
    inner.x1 = inner.y1 = 1;
    inner.x2 = inner.y2 = 2;
    EXPECT_TRUE(RectContains(outer, inner));
    // The matrix sends (x, y) to (-y, x), so the box from (1, 1) to (2, 2) becomes the one from
    // (-2, 1) to (-1, 2).
    const auto box = BoundingBoxOfParallelogram<UserSpace>(TransformRectCorners(Matrix(0, 1, -1, 0, 0, 0), inner));
    EXPECT_EQ(box.x1, -2);
    EXPECT_EQ(box.y2, 2);
}

} // namespace
} // namespace Zorvane::Folian::ADP
