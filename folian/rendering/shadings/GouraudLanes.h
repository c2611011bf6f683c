#pragma once

#include <agg_basics.h>
#include <agg_span_gouraud.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "folian/rendering/agg/ColorTypes.h"

namespace Zorvane::Folian::AGG {

// AGG's gray and RGBA Gouraud generators (and the RGBA one carried over to
// CMYK) with the channels of a pixel in the lanes of one register instead
// of a DDA each; five channels step in plain integers. The integer steps are
// AGG's (an increment in 1/16384, stepped 16 a pixel, wrapping as AGG's
// int arithmetic wraps), the edges clamp and the middle truncates as AGG
// does, so every span has AGG's bytes.
template <class Color> struct GouraudChannels;

template <> struct GouraudChannels<gray8> {
    enum { count = 2 };
    static void Get(const gray8& c, int* v)
    {
        v[0] = c.v;
        v[1] = c.a;
    }
    // AGG's gray generator guards the slope and splits its rows so.
    static double InverseDy(double dy) { return std::fabs(dy) < 1e-10 ? 1e10 : 1.0 / dy; }
    static bool Lower(int y, int y2) { return y < y2; }
};

template <> struct GouraudChannels<rgba8> {
    enum { count = 4 };
    static void Get(const rgba8& c, int* v)
    {
        v[0] = c.r;
        v[1] = c.g;
        v[2] = c.b;
        v[3] = c.a;
    }
    static double InverseDy(double dy) { return dy < 1e-5 ? 1e5 : 1.0 / dy; }
    static bool Lower(int y, int y2) { return y <= y2; }
};

template <> struct GouraudChannels<cmyka8> {
    enum { count = 5 };
    static void Get(const cmyka8& c, int* v)
    {
        v[0] = c.c;
        v[1] = c.m;
        v[2] = c.y;
        v[3] = c.k;
        v[4] = c.a;
    }
    // As the RGBA generator, so a CMYK mesh has the geometry and rounding
    // of the same mesh in RGB.
    static double InverseDy(double dy) { return dy < 1e-5 ? 1e5 : 1.0 / dy; }
    static bool Lower(int y, int y2) { return y <= y2; }
};

template <class Color> class span_gouraud_lanes : public agg::span_gouraud<Color> {
public:
    using color_type = Color;
    using base_type = agg::span_gouraud<Color>;
    using coord_type = typename base_type::coord_type;
    using Channels = GouraudChannels<Color>;
    enum { lanes = Channels::count, subpixel_shift = 4, subpixel_scale = 1 << subpixel_shift };
    static_assert(sizeof(Color) == lanes, "one byte a channel, in lane order");

private:
    // Lanes kept: four at least, so a pixel's lanes load as one register
    // (the lanes past the channels stay 0).
    static constexpr int kWidth = lanes < 4 ? 4 : lanes;
    struct Edge {
        void init(const coord_type& c1, const coord_type& c2)
        {
            m_x1 = c1.x - 0.5;
            m_y1 = c1.y - 0.5;
            m_dx = c2.x - c1.x;
            m_1dy = Channels::InverseDy(c2.y - c1.y);
            int b[lanes];
            Channels::Get(c1.color, m_v1);
            Channels::Get(c2.color, b);
            for (int i = 0; i < lanes; ++i)
                m_dv[i] = b[i] - m_v1[i];
        }
        void calc(double y)
        {
            double k = (y - m_y1) * m_1dy;
            if (k < 0.0)
                k = 0.0;
            if (k > 1.0)
                k = 1.0;
            int i = 0;
#if defined(__SSE2__)
            // agg::iround two lanes at a time: v + 0.5 or v - 0.5 by the
            // sign of v, truncated, in the same double operations.
            const __m128d vk = _mm_set1_pd(k), zero = _mm_setzero_pd();
            const __m128d half = _mm_set1_pd(0.5), sign = _mm_set1_pd(-0.0);
            for (; i + 1 < lanes; i += 2) {
                const __m128d v =
                    _mm_mul_pd(_mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m_dv + i))), vk);
                const __m128d h = _mm_or_pd(half, _mm_and_pd(_mm_cmplt_pd(v, zero), sign));
                const __m128i r = _mm_add_epi32(_mm_cvttpd_epi32(_mm_add_pd(v, h)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m_v1 + i)));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(m_v + i), r);
            }
#endif
            for (; i < lanes; ++i)
                m_v[i] = m_v1[i] + agg::iround(m_dv[i] * k);
            m_x = agg::iround((m_x1 + m_dx * k) * double(subpixel_scale));
        }
        double m_x1, m_y1, m_dx, m_1dy;
        int m_v1[kWidth] = {}, m_dv[kWidth] = {}, m_v[kWidth] = {};
        int m_x;
    };

public:
    void prepare()
    {
        coord_type coord[3];
        base_type::arrange_vertices(coord);
        m_y2 = int(coord[1].y);
        m_swap = agg::cross_product(coord[0].x, coord[0].y, coord[2].x, coord[2].y, coord[1].x, coord[1].y) < 0.0;
        m_c1.init(coord[0], coord[2]);
        m_c2.init(coord[0], coord[1]);
        m_c3.init(coord[1], coord[2]);
        m_opaque = coord[0].color.a == 255 && coord[1].color.a == 255 && coord[2].color.a == 255;
    }

    // Every colour of the triangle has alpha 255, so every pixel has.
    bool opaque() const { return m_opaque; }

    void generate(color_type* span, int x, int y, unsigned len)
    {
#if defined(__SSE2__)
        if constexpr (lanes <= 4) {
            walk(x, y, len, [&](std::uint32_t bytes, unsigned) { std::memcpy(static_cast<void*>(span++), &bytes, lanes); });
            return;
        }
#endif
        Setup s = setup(x, y);
        Walk(s.start, s.nlen, len, [&](bool clamp) {
            std::uint8_t bytes[lanes];
            for (int i = 0; i < lanes; ++i) {
                int v = s.base[i] + (s.dy[i] >> 14);
                if (clamp)
                    v = v < 0 ? 0 : v > 255 ? 255 : v;
                bytes[i] = std::uint8_t(v);
                s.dy[i] = std::int32_t(unsigned(s.dy[i]) + unsigned(s.step[i]));
            }
            std::memcpy(span++, bytes, lanes);
        });
    }

#if defined(__SSE2__)
    // The span's pixels as generate gives them, each as its bytes in lane
    // order (low byte first) with its index: emit(bytes, n).
    template <class Emit> void walk(int x, int y, unsigned len, const Emit& emitter)
    {
        static_assert(lanes <= 4, "one 32-bit word a pixel");
        // A copy of its own, so that the pixels emit writes cannot alias
        // what it holds and its fields stay in registers.
        Emit emit = emitter;
        const Edge* pc1;
        const Edge* pc2;
        const int nlen = pick(y, pc1, pc2);
        const int start = pc1->m_x - (x << subpixel_shift);
        // The increments (v2 - v1) << 14 / nlen in doubles, which give the
        // integer quotient truncated: below 2^23 over below 2^30 the
        // rounding error stays under the distance 1 / nlen to the next
        // integer. dy = -inc start and step = 16 inc wrap as ints do.
        const __m128i diff = _mm_slli_epi32(
            _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pc2->m_v)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(pc1->m_v))),
            14);
        const __m128d divisor = _mm_set1_pd(double(nlen));
        const __m128i inc =
            _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(diff), divisor)),
                               _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(_mm_srli_si128(diff, 8)), divisor)));
        const __m128i vstart = _mm_set1_epi32(start);
        const __m128i even = _mm_mul_epu32(inc, vstart);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(inc, 32), vstart);
        const __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                                   _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
        const __m128i vbase = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pc1->m_v));
        const __m128i vstep = _mm_slli_epi32(inc, subpixel_shift);
        const __m128i low = _mm_set1_epi32(0xFF);
        __m128i vdy = _mm_sub_epi32(_mm_setzero_si128(), product);
        unsigned n = 0;
        // Saturating packs clamp to 0..255; masking first truncates.
        Walk(start, nlen + start, len, [&](bool clamp) {
            __m128i v = _mm_add_epi32(vbase, _mm_srai_epi32(vdy, 14));
            if (!clamp)
                v = _mm_and_si128(v, low);
            v = _mm_packs_epi32(v, v);
            v = _mm_packus_epi16(v, v);
            emit(std::uint32_t(_mm_cvtsi128_si32(v)), n++);
            vdy = _mm_add_epi32(vdy, vstep);
        });
    }
#endif

private:
    // AGG's DDA: value + (dy >> 14), dy rolled back by `start` steps.
    struct Setup {
        alignas(16) std::int32_t base[kWidth], dy[kWidth], step[kWidth];
        int start, nlen;
    };
    // The two edges of row y, left first, and the span's length between
    // them in sixteenths (1 at least).
    int pick(int y, const Edge*& pc1, const Edge*& pc2)
    {
        m_c1.calc(y);
        pc1 = &m_c1;
        pc2 = &m_c2;
        if (Channels::Lower(y, m_y2)) {
            m_c2.calc(y + m_c2.m_1dy);
        } else {
            m_c3.calc(y - m_c3.m_1dy);
            pc2 = &m_c3;
        }
        if (m_swap) {
            const Edge* t = pc2;
            pc2 = pc1;
            pc1 = t;
        }
        const int nlen = std::abs(pc2->m_x - pc1->m_x);
        return nlen <= 0 ? 1 : nlen;
    }
    Setup setup(int x, int y)
    {
        const Edge* pc1;
        const Edge* pc2;
        const int nlen = pick(y, pc1, pc2);
        Setup s{};
        s.start = pc1->m_x - (x << subpixel_shift);
        for (int i = 0; i < lanes; ++i) {
            const int inc = ((pc2->m_v[i] - pc1->m_v[i]) << 14) / nlen;
            s.base[i] = pc1->m_v[i];
            s.dy[i] = std::int32_t(0u - unsigned(inc) * unsigned(s.start));
            s.step[i] = std::int32_t(unsigned(inc) * unsigned(subpixel_scale));
        }
        s.nlen = nlen + s.start;
        return s;
    }

    // AGG's three parts of a span: clamped while the rolled-back start
    // lasts, truncated inside the edges, clamped past them.
    // The parts' lengths are counted first: while start > 0 it steps down
    // by 16, then while nlen > 0, both ints far from their limits.
    template <class Put> static void Walk(int start, int nlen, unsigned len, const Put& put)
    {
        unsigned first = start > 0 ? unsigned(start + subpixel_scale - 1) >> subpixel_shift : 0;
        if (first > len)
            first = len;
        nlen -= int(first) * subpixel_scale;
        unsigned middle = nlen > 0 ? unsigned(nlen + subpixel_scale - 1) >> subpixel_shift : 0;
        if (middle > len - first)
            middle = len - first;
        for (unsigned i = 0; i < first; ++i)
            put(true);
        for (unsigned i = 0; i < middle; ++i)
            put(false);
        for (unsigned i = first + middle; i < len; ++i)
            put(true);
    }

    bool m_swap = false, m_opaque = false;
    int m_y2 = 0;
    Edge m_c1, m_c2, m_c3;
};

} // namespace Zorvane::Folian::AGG
