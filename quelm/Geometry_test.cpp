/*
 * Tests boxes, sizes, rectangles, right-angle matrices and quarter-turn angles, both for the
 * values they compute and for the exact errors they raise. Most tests walk a table of named cases,
 * with SCOPED_TRACE putting the case name into a failure message. Refused input goes through
 * ExpectRaises, which compares code, function name, line and data with a Frame. The line numbers
 * and function strings are therefore expected results, to be changed only together with what the
 * geometry code reports.
 */
#include "quelm/Geometry.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace Zorvane::Quelm {
namespace {

// Local spaces: the real tags belong to the layers above.
struct PageSpace {
    // This text turns up letter for letter inside the expected function names, as in "Rect<class
    // Zorvane::QuelmTest::PageSpace>::Rect"; changing it here means changing it in each such
    // string.
    static constexpr const char* kTypeName = "class Zorvane::QuelmTest::PageSpace";
};
struct UserSpace {
    static constexpr const char* kTypeName = "class Zorvane::QuelmTest::UserSpace";
};
struct PixelSpace {
    static constexpr const char* kTypeName = "class Zorvane::QuelmTest::PixelSpace";
    using Coordinate = std::int32_t;
};

// A space that names a Coordinate type gets it; one that doesn't, like PageSpace, falls back to
// double.
static_assert(std::is_same_v<Rect<PixelSpace>::Coordinate, std::int32_t>);
static_assert(std::is_same_v<Rect<PageSpace>::Coordinate, double>);
// Boxes of different spaces must not convert, so mixing them up stops at compile time.
static_assert(!std::is_convertible_v<Box<PageSpace>, Box<UserSpace>>);
// Inverting swaps source and target space in the type as well as in the numbers.
static_assert(std::is_same_v<decltype(SimpleMatrix<PageSpace, UserSpace>().GetInverted()),
                             SimpleMatrix<UserSpace, PageSpace>>);

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One expected error. data lists the arguments without trailing empty ones, so {} demands that all
// four are empty; checkData = false leaves them uncompared, as the cases with a NaN coefficient
// do.
struct Frame {
    const char* code;
    const char* function;
    int line;
    std::vector<WString> data;
    bool checkData = true;
};

// Runs f, which must raise exactly one frame equal to expected.
void ExpectRaises(const std::function<void()>& f, const Frame& expected)
{
    try {
        f();
        // Reached only when f returns normally. An exception of another type than Errors isn't
        // caught here and leaves ExpectRaises.
        ADD_FAILURE() << "nothing raised";
    } catch (const Errors& errors) {
        // ASSERT rather than EXPECT: it returns from this helper before errors[0] is read from an
        // empty list.
        ASSERT_EQ(errors.size(), 1u);
        const Error& e = errors[0];
        EXPECT_EQ(e.Code, expected.code);
        EXPECT_STREQ(e.Function, expected.function);
        EXPECT_EQ(e.Line, expected.line);
        if (!expected.checkData)
            return;
        std::vector<WString> data = {e.Data1, e.Data2, e.Data3, e.Data4};
        // An error has four data slots whatever it was given. With Data1 "45" and the rest empty,
        // the list shrinks to {"45"}; an empty slot before a filled one stays.
        while (!data.empty() && data.back().empty())
            data.pop_back();
        EXPECT_EQ(data, expected.data);
    }
}

TEST(GeometryTest, RectAndSizeRefuseNegativeExtents)
{
    const Frame rectFrame = {"Quelm::wrongParam",
                             "Zorvane::Quelm::Rect<class Zorvane::QuelmTest::PixelSpace>::Rect",
                             937, {}};
    const Frame sizeFrame = {"Quelm::wrongParam",
                             "Zorvane::Quelm::Size<class Zorvane::QuelmTest::UserSpace>::Size",
                             159, {}};
    struct Case {
        const char* name;
        double width, height;
        bool valid;
    };
    // NaN has to be accepted: only extents below zero are refused, and NaN doesn't compare as
    // below anything.
    const Case cases[] = {
        {"zero extent", 0, 0, true},
        {"positive extent", 3, 4, true},
        {"negative width", -1, 0, false},
        {"negative height", 0, -1, false},
        {"NaN passes", kNaN, kNaN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.valid) {
            const Size<UserSpace> size(c.width, c.height);
            // NaN is unequal even to itself, so the NaN case needs the isnan alternative.
            EXPECT_TRUE(size.width == c.width || std::isnan(c.width));
            const Rect<PageSpace> rect(1, 2, c.width, c.height);
            EXPECT_EQ(rect.x, 1);
            EXPECT_TRUE(rect.height == c.height || std::isnan(c.height));
        } else {
            ExpectRaises([&] { Size<UserSpace>(c.width, c.height); }, sizeFrame);
            // The casts are reached only for the refused cases, whose extents are 0 or -1. NaN,
            // which has no int32_t value, stays in the branch above.
            ExpectRaises([&] {
                Rect<PixelSpace>(5, 5, static_cast<std::int32_t>(c.width),
                                 static_cast<std::int32_t>(c.height));
            }, rectFrame);
        }
    }
    // A fraction on purpose: cut to an integer, -0.5 would become 0 and pass.
    ExpectRaises([] { Rect<PageSpace>(0, 0, -0.5, 1); },
                 {"Quelm::wrongParam",
                  "Zorvane::Quelm::Rect<class Zorvane::QuelmTest::PageSpace>::Rect", 937, {}});
}

TEST(GeometryTest, SizeOfABox)
{
    // Extents are right minus left and top minus bottom: 14 - 10 = 4 and 23 - 20 = 3.
    const Size<UserSpace> size(Box<UserSpace>{10, 20, 14, 23});
    EXPECT_EQ(size, (Size<UserSpace>(4, 3)));
    // Here the width is 9 - 10 = -1, which must give the same frame as a negative width passed
    // directly.
    ExpectRaises([] { Size<UserSpace>(Box<UserSpace>{10, 20, 9, 23}); },
                 {"Quelm::wrongParam",
                  "Zorvane::Quelm::Size<class Zorvane::QuelmTest::UserSpace>::Size", 159, {}});
}

TEST(GeometryTest, BoxEmptinessAndIntersection)
{
    using B = Box<PageSpace>;
    struct Case {
        const char* name;
        B first, second;
        bool intersects;
        B common;
    };
    // The common box takes the larger lower bounds and the smaller upper ones: for "overlap" 5 and
    // 0, then 10 and 5. Without common area, touching edges included, the result must be all
    // zeros, not a box of zero width or one holding NaN.
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, -5, 15, 5}, true, {5, 0, 10, 5}},
        {"contained", {0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
        {"shared edge", {0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}},
        {"shared corner", {0, 0, 10, 10}, {10, 10, 20, 20}, false, {0, 0, 0, 0}},
        {"apart", {0, 0, 1, 1}, {5, 5, 6, 6}, false, {0, 0, 0, 0}},
        {"empty box inside", {0, 0, 10, 10}, {3, 3, 3, 7}, false, {0, 0, 0, 0}},
        {"reversed box over", {0, 0, 10, 10}, {8, 8, 2, 2}, false, {0, 0, 0, 0}},
        {"NaN corner", {0, 0, 10, 10}, {kNaN, 0, 5, 5}, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.first.Intersects(c.second), c.intersects);
        // The answer must not depend on which box asks.
        EXPECT_EQ(c.second.Intersects(c.first), c.intersects);
        // Intersect changes the box it is called on, so a copy is narrowed and the case stays as
        // it was.
        B narrowed = c.first;
        narrowed.Intersect(c.second);
        EXPECT_EQ(narrowed, c.common);
    }

    B self{1, 2, 3, 4};
    // Argument and target are the same object here, so writing a bound must not spoil one still to
    // be read.
    self.Intersect(self);
    EXPECT_EQ(self, (B{1, 2, 3, 4}));

    EXPECT_TRUE((B{0, 0, 0, 5}).IsEmpty());
    EXPECT_TRUE((B{0, 5, 1, 5}).IsEmpty());
    // One NaN bound is enough to make a box empty.
    EXPECT_TRUE((B{0, kNaN, 1, 5}).IsEmpty());
    EXPECT_FALSE((B{0, 0, 1, 5}).IsEmpty());
    EXPECT_EQ((B{1, 2, 4, 8}).Width(), 3);
    EXPECT_EQ((B{1, 2, 4, 8}).Height(), 6);

    EXPECT_TRUE((B{0, 0, 10, 10}).Contains(B{0, 0, 10, 10}));
    EXPECT_TRUE((B{0, 0, 10, 10}).Contains(B{2, 3, 4, 5}));
    EXPECT_FALSE((B{0, 0, 10, 10}).Contains(B{2, 3, 11, 5}));

    // Points: every bound inclusive, NaN never inside.
    const struct {
        double x, y;
        bool inside;
    } points[] = {{0, 0, true}, {10, 10, true}, {5, 10.0001, false}, {-0.0001, 5, false}, {kNaN, 5, false},
                  {5, kNaN, false}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.x);
        EXPECT_EQ((B{0, 0, 10, 10}).Contains(p.x, p.y), p.inside);
    }
    // The point lies within the three ordinary bounds; the NaN bound alone must keep it out.
    EXPECT_FALSE((B{0, kNaN, 10, 10}).Contains(5.0, 5.0));
}

TEST(GeometryTest, BoxFromCornersInAnyOrder)
{
    using B = Box<PageSpace>;
    const B expected{1, 2, 5, 7};
    EXPECT_EQ(B::FromCoordinates(1, 2, 5, 7), expected);
    EXPECT_EQ(B::FromCoordinates(5, 7, 1, 2), expected);
    // Only the y pair is reversed here, so each axis has to be ordered by itself; swapping whole
    // corners would not do.
    EXPECT_EQ(B::FromCoordinates(1, 7, 5, 2), expected);
    EXPECT_EQ(B::FromPoints({5, 2}, {1, 7}), expected);
}

TEST(GeometryTest, MatrixConstructionKeepsRightAngles)
{
    using M = SimpleMatrix<PageSpace, UserSpace>;
    const char* const kCtor =
        "Zorvane::Quelm::SimpleMatrix<class Zorvane::QuelmTest::PageSpace,"
        "class Zorvane::QuelmTest::UserSpace>::SimpleMatrix";
    struct Case {
        const char* name;
        double a, b, c, d;
        bool valid;
        std::vector<WString> data;
        bool checkData = true;
    };
    // A matrix is valid when b and c are both zero or a and d are both zero, which makes all zeros
    // valid too. "shear" fails as a = 1 and b = 0.5 are both set. The error data holds a to d but
    // not the offsets 7 and 8.
    const Case cases[] = {
        {"quarter turn", 0, 1, -1, 0, true, {}},
        {"scale and mirror", 2, 0, 0, -3, true, {}},
        {"all zero", 0, 0, 0, 0, true, {}},
        {"negative zeros count as zero", -0.0, 1, 1, -0.0, true, {}},
        {"shear", 1, 0.5, 0, 1, false, {u"1", u"0.5", u"0", u"1"}},
        {"one off-diagonal term", 0, 0, 2, 1, false, {u"0", u"0", u"2", u"1"}},
        {"NaN is not zero", 1, kNaN, 0, 1, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.valid)
            EXPECT_NO_THROW((M(c.a, c.b, c.c, c.d, 7, 8)));
        else
            ExpectRaises([&] { M(c.a, c.b, c.c, c.d, 7, 8); },
                         {"Quelm::wrongParam", kCtor, 2276, c.data, c.checkData});
    }
}

TEST(GeometryTest, MatrixTransformsBoxesAndPoints)
{
    using M = SimpleMatrix<PageSpace, UserSpace>;
    struct Case {
        const char* name;
        M matrix;
        Box<PageSpace> box;
        Box<UserSpace> expected;
    };
    // With x' = a*x + c*y + e and y' = b*x + d*y + f, the quarter turn sends (0, 0) to (5, 5) and
    // (10, 20) to (-15, 15). The corners are then put in order, giving {-15, 5, 5, 15}.
    const Case cases[] = {
        {"quarter turn", M(0, 1, -1, 0, 5, 5), {0, 0, 10, 20}, {-15, 5, 5, 15}},
        {"mirror in y", M(1, 0, 0, -1, 0, 100), {0, 10, 30, 40}, {0, 60, 30, 90}},
        {"reversed input box comes out ordered", M(2, 0, 0, 2, 0, 0), {4, 4, 1, 1}, {2, 2, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.matrix.Transform(c.box), c.expected);
    }

    // A page of 612 x 792 turned by 90 degrees.
    const M turn(0, 1, -1, 0, 792, 0);
    EXPECT_EQ(turn.Transform(Point<PageSpace>{0, 0}), (Point<UserSpace>{792, 0}));
    // x' = 792 - 792 = 0 and y' = 612: the turned page stays in positive coordinates, now 792 wide
    // and 612 high.
    EXPECT_EQ(turn.Transform(Point<PageSpace>{612, 792}), (Point<UserSpace>{0, 612}));
}

TEST(GeometryTest, TransformRechecksChangedCoefficients)
{
    SimpleMatrix<PageSpace, UserSpace> m(1, 0, 0, 1, 0, 0);
    // The coefficients can be written directly, past the constructor's check, so Transform has to
    // test them again.
    m.b = 0.25;
    const Frame frame = {"Quelm::inconsistency",
                         "Zorvane::Quelm::SimpleMatrix<class Zorvane::QuelmTest::PageSpace,"
                         "class Zorvane::QuelmTest::UserSpace>::Transform",
                         2431,
                         {u"1", u"0.25", u"0", u"1"}};
    ExpectRaises([&] { m.Transform(Box<PageSpace>{0, 0, 1, 1}); }, frame);
    // The origin would map to itself even with this b, so the error must come from the
    // coefficients, not from the result.
    ExpectRaises([&] { m.Transform(Point<PageSpace>{0, 0}); }, frame);
}

TEST(GeometryTest, MatrixInversion)
{
    using M = SimpleMatrix<PageSpace, UserSpace>;
    using Inverse = SimpleMatrix<UserSpace, PageSpace>;
    // x' = 2x + 10 turns into x = 0.5x' - 5, and y' = 4y + 20 into y = 0.25y' - 5.
    EXPECT_EQ(M(2, 0, 0, 4, 10, 20).GetInverted(), Inverse(0.5, 0, 0, 0.25, -5, -5));

    const M turn(0, 1, -1, 0, 5, 5);
    const Box<PageSpace> box{0, 0, 10, 20};
    EXPECT_EQ(turn.GetInverted().Transform(turn.Transform(box)), box);

    // The constructor accepts all zeros, but the determinant a*d - b*c is 0, so the refusal comes
    // from GetInverted.
    ExpectRaises([] { M(0, 0, 0, 0, 1, 1).GetInverted(); },
                 {"Quelm::operationNotAvailable",
                  "Zorvane::Quelm::SimpleMatrix<class Zorvane::QuelmTest::PageSpace,"
                  "class Zorvane::QuelmTest::UserSpace>::GetInverted",
                  2376, {}});
    // A NaN determinant is not zero; the inverse's own constructor refuses it.
    ExpectRaises([] { M(kNaN, 0, 0, 1, 0, 0).GetInverted(); },
                 {"Quelm::wrongParam",
                  "Zorvane::Quelm::SimpleMatrix<class Zorvane::QuelmTest::UserSpace,"
                  "class Zorvane::QuelmTest::PageSpace>::SimpleMatrix",
                  2276, {}, false});
}

TEST(GeometryTest, MatrixProductAppliesTheLeftFirst)
{
    const SimpleMatrix<PixelSpace, PageSpace> scale(2, 0, 0, 3, 1, 1);
    const SimpleMatrix<PageSpace, UserSpace> turn(0, 1, -1, 0, 10, 0);
    const SimpleMatrix<PixelSpace, UserSpace> both = scale * turn;
    const Point<PixelSpace> p{4, 5};
    // By hand: scale takes (4, 5) to (9, 16), and turn takes that to (-6, 9). The reverse order
    // would not fit the spaces in the types.
    EXPECT_EQ(both.Transform(p), turn.Transform(scale.Transform(p)));
    EXPECT_EQ(both, (SimpleMatrix<PixelSpace, UserSpace>(0, 2, -3, 0, 9, 1)));
}

TEST(GeometryTest, RightAngles)
{
    using A = RightAngles<RightAnglesDegsCS>;
    struct Case {
        const char* name;
        std::uint16_t degrees;
        bool direction;
        std::uint16_t stored;
    };
    // The angle is reduced to 0..270, and the other sense stores 360 minus it: 90 becomes 270,
    // while 0 and 720 give 0, not 360. 65430 is 181 full turns plus 270, close to the top of 16
    // bits.
    const Case cases[] = {
        {"reduced", 450, true, 90},
        {"other sense", 90, false, 270},
        {"zero other sense", 0, false, 0},
        {"full turns other sense", 720, false, 0},
        {"half turn", 180, false, 180},
        {"large multiple", 65430, true, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(A(c.degrees, c.direction).angle, c.stored);
    }

    const char* const kCtor =
        "Zorvane::Quelm::RightAngles<class Zorvane::Quelm::RightAnglesDegsCS>::RightAngles";
    ExpectRaises([] { A(45, true); }, {"Quelm::wrongParam", kCtor, 2604, {u"45"}});
    // The test is on the degrees given, not on their reduction.
    ExpectRaises([] { A(405, false); }, {"Quelm::wrongParam", kCtor, 2604, {u"405"}});

    // 90 - 270 is negative and has to wrap by a full turn: -180 + 360 = 180. Likewise 0 - 90 gives
    // 270.
    EXPECT_EQ(A(90, true).Subtract(A(270, true)).angle, 180);
    EXPECT_EQ(A(0, true).Subtract(A(90, true)).angle, 270);
    EXPECT_EQ(A(270, true).Subtract(A(90, true)), A(180, true));
}

} // namespace
} // namespace Zorvane::Quelm
