#pragma once

#include <agg_basics.h>
#include <agg_color_gray.h>
#include <agg_color_rgba.h>

#include <cstdint>

// The colour types the six target formats take. Gray and RGB are AGG's own;
// CMYK with alpha is ours.
namespace Zorvane::Folian::AGG {

using gray8 = agg::gray8;
using rgba8 = agg::rgba8;

struct order_graya {
    enum { V = 0, A = 1, N = 2 };
};
struct order_rgba {
    enum { R = 0, G = 1, B = 2, A = 3, N = 4 };
};
struct order_cmyka {
    enum { C = 0, M = 1, Y = 2, K = 3, A = 4, N = 5 };
};

// A component in 0 to 1 as a byte: v x 255 + 0.5, truncated (values outside
// 0 to 1 saturate rather than wrap).
inline std::uint8_t ComponentByte(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return static_cast<std::uint8_t>(v * 255 + 0.5);
}

inline gray8 MakeGray8(double value, double alpha) { return gray8(ComponentByte(value), ComponentByte(alpha)); }
inline rgba8 MakeRgba8(double r, double g, double b, double alpha)
{
    return rgba8(ComponentByte(r), ComponentByte(g), ComponentByte(b), ComponentByte(alpha));
}

// CMYK with alpha in doubles, 0 to 1; 0 is no ink (or transparent).
struct cmyka {
    double c = 0, m = 0, y = 0, k = 0, a = 0;
    cmyka() = default;
    cmyka(double c_, double m_, double y_, double k_, double a_ = 1) : c(c_), m(m_), y(y_), k(k_), a(a_) {}
};

struct cmyka8 {
    using value_type = std::uint8_t;
    using calc_type = std::uint32_t;
    enum { base_shift = 8, base_mask = 255 };

    value_type c = 0, m = 0, y = 0, k = 0, a = 0;

    cmyka8() = default;
    cmyka8(unsigned c_, unsigned m_, unsigned y_, unsigned k_, unsigned a_ = base_mask)
        : c(value_type(c_)), m(value_type(m_)), y(value_type(y_)), k(value_type(k_)), a(value_type(a_))
    {
    }
    explicit cmyka8(const cmyka& v)
        : c(ComponentByte(v.c)), m(ComponentByte(v.m)), y(ComponentByte(v.y)), k(ComponentByte(v.k)),
          a(ComponentByte(v.a))
    {
    }
    static cmyka8 no_color() { return cmyka8(0, 0, 0, 0, 0); }
    bool is_transparent() const { return a == 0; }
    bool is_opaque() const { return a == base_mask; }
};

} // namespace Zorvane::Folian::AGG
