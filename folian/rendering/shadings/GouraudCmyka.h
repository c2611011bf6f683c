#pragma once

#include <agg_basics.h>
#include <agg_dda_line.h>
#include <agg_span_gouraud.h>

#include <cstdlib>

#include "folian/rendering/agg/ColorTypes.h"

namespace Zorvane::Folian::AGG {

// AGG's RGBA Gouraud generator carried over to the five channels of
// cmyka8, constant for constant, so a CMYK mesh has the geometry and
// rounding of the same mesh in RGB.
class span_gouraud_cmyka : public agg::span_gouraud<cmyka8> {
public:
    using color_type = cmyka8;
    using value_type = cmyka8::value_type;
    using base_type = agg::span_gouraud<cmyka8>;
    using coord_type = base_type::coord_type;
    enum subpixel_scale_e { subpixel_shift = 4, subpixel_scale = 1 << subpixel_shift };

private:
    struct cmyka_calc {
        void init(const coord_type& c1, const coord_type& c2)
        {
            m_x1 = c1.x - 0.5;
            m_y1 = c1.y - 0.5;
            m_dx = c2.x - c1.x;
            const double dy = c2.y - c1.y;
            m_1dy = (dy < 1e-5) ? 1e5 : 1.0 / dy;
            const int a[5] = {c1.color.c, c1.color.m, c1.color.y, c1.color.k, c1.color.a};
            const int b[5] = {c2.color.c, c2.color.m, c2.color.y, c2.color.k, c2.color.a};
            for (int i = 0; i < 5; ++i) {
                m_v1[i] = a[i];
                m_dv[i] = b[i] - a[i];
            }
        }
        void calc(double y)
        {
            double k = (y - m_y1) * m_1dy;
            if (k < 0.0)
                k = 0.0;
            if (k > 1.0)
                k = 1.0;
            for (int i = 0; i < 5; ++i)
                m_v[i] = m_v1[i] + agg::iround(m_dv[i] * k);
            m_x = agg::iround((m_x1 + m_dx * k) * double(subpixel_scale));
        }
        double m_x1, m_y1, m_dx, m_1dy;
        int m_v1[5], m_dv[5], m_v[5];
        int m_x;
    };

public:
    span_gouraud_cmyka() {}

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
        const cmyka_calc* pc1 = &m_c1;
        const cmyka_calc* pc2 = &m_c2;
        if (y <= m_y2) {
            m_c2.calc(y + m_c2.m_1dy);
        } else {
            m_c3.calc(y - m_c3.m_1dy);
            pc2 = &m_c3;
        }
        if (m_swap) {
            const cmyka_calc* t = pc2;
            pc2 = pc1;
            pc1 = t;
        }
        int nlen = std::abs(pc2->m_x - pc1->m_x);
        if (nlen <= 0)
            nlen = 1;
        agg::dda_line_interpolator<14> v[5] = {
            agg::dda_line_interpolator<14>(pc1->m_v[0], pc2->m_v[0], nlen),
            agg::dda_line_interpolator<14>(pc1->m_v[1], pc2->m_v[1], nlen),
            agg::dda_line_interpolator<14>(pc1->m_v[2], pc2->m_v[2], nlen),
            agg::dda_line_interpolator<14>(pc1->m_v[3], pc2->m_v[3], nlen),
            agg::dda_line_interpolator<14>(pc1->m_v[4], pc2->m_v[4], nlen)};
        int start = pc1->m_x - (x << subpixel_shift);
        for (auto& i : v)
            i -= start;
        nlen += start;
        const auto put = [&](bool clamp) {
            int c[5];
            for (int i = 0; i < 5; ++i) {
                c[i] = v[i].y();
                if (clamp) {
                    if (c[i] < 0)
                        c[i] = 0;
                    if (c[i] > 255)
                        c[i] = 255;
                }
                v[i] += subpixel_scale;
            }
            span->c = value_type(c[0]);
            span->m = value_type(c[1]);
            span->y = value_type(c[2]);
            span->k = value_type(c[3]);
            span->a = value_type(c[4]);
            ++span;
            --len;
        };
        while (len && start > 0) {
            put(true);
            nlen -= subpixel_scale;
            start -= subpixel_scale;
        }
        while (len && nlen > 0) {
            put(false);
            nlen -= subpixel_scale;
        }
        while (len)
            put(true);
    }

private:
    bool m_swap = false;
    int m_y2 = 0;
    cmyka_calc m_c1, m_c2, m_c3;
};

} // namespace Zorvane::Folian::AGG
