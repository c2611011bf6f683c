#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

#include "quelm/Errors.h"

// Geometry typed by coordinate space. A space is an empty tag type that
// names itself for error frames and may choose Rect's coordinate type:
//
//   struct PageSpace {
//       static constexpr const char* kTypeName = "class Zorvane::Vexel::Space";
//       using Coordinate = std::int32_t; // optional, double otherwise
//   };
//
// Values of different spaces are different types; only a matrix crosses.

namespace Zorvane::Quelm {

// Angles in degrees, the one space of RightAngles.
struct RightAnglesDegsCS {
    static constexpr const char* kTypeName = "class Zorvane::Quelm::RightAnglesDegsCS";
};

namespace GeometryDetail {

template <class S, class = void>
struct CoordinateOf {
    using type = double;
};
template <class S>
struct CoordinateOf<S, std::void_t<typename S::Coordinate>> {
    using type = typename S::Coordinate;
};

// "Zorvane::Quelm::<templ><arg1[,arg2]>::<member>", the way frames name
// template instances. Callers keep the result in a function-local static,
// since a frame holds only a pointer to the text.
std::string InstanceName(const char* templ, const char* arg1, const char* arg2,
                         const char* member);

[[noreturn]] void RaiseCoefficients(ErrorCode code, const char* function, int line,
                                    double a, double b, double c, double d);
[[noreturn]] void RaiseAngle(const char* function, int line, std::uint16_t degrees);

} // namespace GeometryDetail

template <class S>
using CoordinateOf = typename GeometryDetail::CoordinateOf<S>::type;

template <class S>
struct Point {
    double x = 0, y = 0;

    bool operator==(const Point&) const = default;
};

// A rectangle by two corners; empty unless x1 < x2 and y1 < y2 (a NaN
// corner makes it empty).
template <class S>
struct Box {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    // The corners of each axis in any order.
    static Box FromCoordinates(double xa, double ya, double xb, double yb)
    {
        return {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
    }
    static Box FromPoints(const Point<S>& p, const Point<S>& q)
    {
        return FromCoordinates(p.x, p.y, q.x, q.y);
    }

    bool IsEmpty() const { return !(x1 < x2) || !(y1 < y2); }
    double Width() const { return x2 - x1; }
    double Height() const { return y2 - y1; }

    // Boxes that only touch along an edge or at a corner do not intersect.
    bool Intersects(const Box& other) const
    {
        return !IsEmpty() && !other.IsEmpty() && x1 < other.x2 && y1 < other.y2 &&
               x2 > other.x1 && y2 > other.y1;
    }
    // Narrows this box to the common part, or to all zeros when there is none.
    void Intersect(const Box& other)
    {
        if (&other == this)
            return;
        if (!Intersects(other)) {
            *this = Box{};
            return;
        }
        x1 = std::max(x1, other.x1);
        y1 = std::max(y1, other.y1);
        x2 = std::min(x2, other.x2);
        y2 = std::min(y2, other.y2);
    }
    bool Contains(const Box& other) const
    {
        return other.x1 >= x1 && other.y1 >= y1 && other.x2 <= x2 && other.y2 <= y2;
    }
    // All four bounds inclusive; a NaN anywhere gives false.
    bool Contains(const double& x, const double& y) const
    {
        return x1 <= x && y1 <= y && x <= x2 && y <= y2;
    }

    bool operator==(const Box&) const = default;
};

// Raises "Quelm::wrongParam" for a negative width or height; NaN passes.
template <class S>
struct Size {
    double width = 0, height = 0;

    Size() = default;
    Size(double w, double h) : width(w), height(h)
    {
        if (width < 0 || height < 0) {
            static const std::string name =
                GeometryDetail::InstanceName("Size", S::kTypeName, nullptr, "Size");
            Raise(ErrorData(wrongParam), name.c_str(), 159);
        }
    }
    // The extent of a box, which therefore must not be reversed.
    explicit Size(const Box<S>& box) : Size(box.Width(), box.Height()) {}

    bool operator==(const Size&) const = default;
};

// A rectangle by origin and extent. Raises "Quelm::wrongParam" for a
// negative width or height.
template <class S>
struct Rect {
    using Coordinate = CoordinateOf<S>;

    Coordinate x{}, y{}, width{}, height{};

    Rect() = default;
    Rect(Coordinate x0, Coordinate y0, Coordinate w, Coordinate h)
        : x(x0), y(y0), width(w), height(h)
    {
        if (width < 0 || height < 0) {
            static const std::string name =
                GeometryDetail::InstanceName("Rect", S::kTypeName, nullptr, "Rect");
            Raise(ErrorData(wrongParam), name.c_str(), 937);
        }
    }

    bool operator==(const Rect&) const = default;
};

// Maps (x, y) of From to (a*x + c*y + e, b*x + d*y + f) of To. Only right
// angles: scaling, mirroring, translation and quarter turns, so the image of
// an axis-parallel box is again one. A coefficient is zero only when it
// compares equal to 0.0 (-0.0 is, NaN is not).
template <class From, class To>
struct SimpleMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    SimpleMatrix() = default;
    // Raises "Quelm::wrongParam" with a, b, c, d for a shear or a turn
    // that is not a multiple of 90 degrees.
    SimpleMatrix(double a0, double b0, double c0, double d0, double e0, double f0)
        : a(a0), b(b0), c(c0), d(d0), e(e0), f(f0)
    {
        if (!IsRightAngled()) {
            static const std::string name = GeometryDetail::InstanceName(
                "SimpleMatrix", From::kTypeName, To::kTypeName, "SimpleMatrix");
            GeometryDetail::RaiseCoefficients(wrongParam, name.c_str(), 2276, a, b, c, d);
        }
    }

    bool IsRightAngled() const { return (a == 0 && d == 0) || (b == 0 && c == 0); }

    // Both raise "Quelm::inconsistency" when the coefficients were changed
    // into a matrix that is not right-angled.
    Point<To> Transform(const Point<From>& p) const
    {
        CheckForTransform();
        return Map(p.x, p.y);
    }
    Box<To> Transform(const Box<From>& box) const
    {
        CheckForTransform();
        return Box<To>::FromPoints(Map(box.x1, box.y1), Map(box.x2, box.y2));
    }

    // Raises "Quelm::operationNotAvailable" for a zero determinant.
    SimpleMatrix<To, From> GetInverted() const
    {
        const double det = a * d - b * c;
        if (det == 0) {
            static const std::string name = GeometryDetail::InstanceName(
                "SimpleMatrix", From::kTypeName, To::kTypeName, "GetInverted");
            Raise(ErrorData(operationNotAvailable), name.c_str(), 2376);
        }
        return SimpleMatrix<To, From>(d / det, -(b / det), -(c / det), a / det,
                                      (c * f - d * e) / det, (b * e - a * f) / det);
    }

    bool operator==(const SimpleMatrix&) const = default;

private:
    Point<To> Map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }

    void CheckForTransform() const
    {
        if (!IsRightAngled()) {
            static const std::string name = GeometryDetail::InstanceName(
                "SimpleMatrix", From::kTypeName, To::kTypeName, "Transform");
            GeometryDetail::RaiseCoefficients(inconsistency, name.c_str(), 2431, a, b, c, d);
        }
    }
};

// m * n applies m first, then n.
template <class From, class Via, class To>
SimpleMatrix<From, To> operator*(const SimpleMatrix<From, Via>& m, const SimpleMatrix<Via, To>& n)
{
    return SimpleMatrix<From, To>(m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d,
                                  m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d,
                                  m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f);
}

// A turn by 0, 90, 180 or 270 degrees.
template <class S>
struct RightAngles {
    std::uint16_t angle = 0;

    RightAngles() = default;
    // direction false gives the same turn seen from the other side (90 is
    // stored as 270). Raises "Quelm::wrongParam" with the degrees when they
    // are not a multiple of 90.
    RightAngles(std::uint16_t degrees, bool direction)
    {
        const int reduced = degrees % 360;
        angle = static_cast<std::uint16_t>(direction ? reduced : (360 - reduced) % 360);
        if (degrees % 90 != 0) {
            static const std::string name =
                GeometryDetail::InstanceName("RightAngles", S::kTypeName, nullptr, "RightAngles");
            GeometryDetail::RaiseAngle(name.c_str(), 2604, degrees);
        }
    }

    RightAngles Subtract(const RightAngles& other) const
    {
        return RightAngles(static_cast<std::uint16_t>((angle - other.angle + 360) % 360), true);
    }

    bool operator==(const RightAngles&) const = default;
};

} // namespace Zorvane::Quelm
