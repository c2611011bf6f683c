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
        int m_v1[lanes], m_dv[lanes], m_v[lanes];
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
    }

    void generate(color_type* span, int x, int y, unsigned len)
    {
        m_c1.calc(y);
        const Edge* pc1 = &m_c1;
        const Edge* pc2 = &m_c2;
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
        int nlen = std::abs(pc2->m_x - pc1->m_x);
        if (nlen <= 0)
            nlen = 1;
        int start = pc1->m_x - (x << subpixel_shift);
        // AGG's DDA: value + (dy >> 14), dy rolled back by `start` steps.
        constexpr int width = lanes < 4 ? 4 : lanes;
        alignas(16) std::int32_t base[width] = {}, dy[width] = {}, step[width] = {};
        for (int i = 0; i < lanes; ++i) {
            const int inc = ((pc2->m_v[i] - pc1->m_v[i]) << 14) / nlen;
            base[i] = pc1->m_v[i];
            dy[i] = std::int32_t(0u - unsigned(inc) * unsigned(start));
            step[i] = std::int32_t(unsigned(inc) * unsigned(subpixel_scale));
        }
        nlen += start;
#if defined(__SSE2__)
        if constexpr (lanes <= 4) {
            const __m128i vbase = _mm_load_si128(reinterpret_cast<const __m128i*>(base));
            const __m128i vstep = _mm_load_si128(reinterpret_cast<const __m128i*>(step));
            const __m128i low = _mm_set1_epi32(0xFF);
            __m128i vdy = _mm_load_si128(reinterpret_cast<const __m128i*>(dy));
            // Saturating packs clamp to 0..255; masking first truncates.
            Walk(start, nlen, len, [&](bool clamp) {
                __m128i v = _mm_add_epi32(vbase, _mm_srai_epi32(vdy, 14));
                if (!clamp)
                    v = _mm_and_si128(v, low);
                v = _mm_packs_epi32(v, v);
                v = _mm_packus_epi16(v, v);
                const std::uint32_t bytes = std::uint32_t(_mm_cvtsi128_si32(v));
                std::memcpy(span++, &bytes, lanes);
                vdy = _mm_add_epi32(vdy, vstep);
            });
            return;
        }
#endif
        Walk(start, nlen, len, [&](bool clamp) {
            std::uint8_t bytes[lanes];
            for (int i = 0; i < lanes; ++i) {
                int v = base[i] + (dy[i] >> 14);
                if (clamp)
                    v = v < 0 ? 0 : v > 255 ? 255 : v;
                bytes[i] = std::uint8_t(v);
                dy[i] = std::int32_t(unsigned(dy[i]) + unsigned(step[i]));
            }
            std::memcpy(span++, bytes, lanes);
        });
    }

private:
    // AGG's three parts of a span: clamped while the rolled-back start
    // lasts, truncated inside the edges, clamped past them.
    template <class Put> static void Walk(int start, int nlen, unsigned len, const Put& put)
    {
        for (; len && start > 0; --len) {
            put(true);
            nlen -= subpixel_scale;
            start -= subpixel_scale;
        }
        for (; len && nlen > 0; --len) {
            put(false);
            nlen -= subpixel_scale;
        }
        for (; len; --len)
            put(true);
    }

    bool m_swap = false;
    int m_y2 = 0;
    Edge m_c1, m_c2, m_c3;
};

} // namespace Zorvane::Folian::AGG
