#include "folian/rendering/shadings/Patches.h"

#include <agg_curves.h>

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zorvane::Folian::DAL::Rendering {

double ControlPolygonArea(const PatchBoundaryPath& path)
{
    const PatchRecord& r = path.Record();
    static const int corners[5] = {0, 3, 15, 12, 0};
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const int a = corners[i], b = corners[i + 1];
        sum += r.points[a].x * r.points[b].y - r.points[b].x * r.points[a].y;
    }
    return std::fabs(sum * 0.5);
}

namespace {

// de Casteljau at one half: the first half into a[0..3], the second into
// b[0..3].
void Halve(const double p[4], double a[4], double b[4])
{
    const double p01 = (p[0] + p[1]) * 0.5, p12 = (p[1] + p[2]) * 0.5, p23 = (p[2] + p[3]) * 0.5;
    const double p012 = (p01 + p12) * 0.5, p123 = (p12 + p23) * 0.5, m = (p012 + p123) * 0.5;
    a[0] = p[0];
    a[1] = p01;
    a[2] = p012;
    a[3] = m;
    b[0] = m;
    b[1] = p123;
    b[2] = p23;
    b[3] = p[3];
}

// One coordinate grid split into its four quarters.
void SplitGrid(const double* g, double* q0, double* q1, double* q2, double* q3)
{
    // Rows first: each row's two halves.
    double left[16], right[16];
    for (int r = 0; r < 4; ++r)
        Halve(g + 4 * r, left + 4 * r, right + 4 * r);
    // Then each half-row column: the upper and lower quarter's rows.
    for (int half = 0; half < 2; ++half) {
        const double* h = half ? right : left;
        double* upper = half ? q2 : q0;
        double* lower = half ? q3 : q1;
        for (int c = 0; c < 4; ++c) {
            const double column[4] = {h[c], h[4 + c], h[8 + c], h[12 + c]};
            double a[4], b[4];
            Halve(column, a, b);
            for (int r = 0; r < 4; ++r) {
                upper[4 * r + c] = a[r];
                lower[4 * r + c] = b[r];
            }
        }
    }
}

} // namespace

namespace {

void SplitColoursPlain(const PatchRecord& p, PatchRecord q[4])
{
    for (int k = 0; k < 4; ++k) {
        const unsigned c0 = p.color[0][k], c1 = p.color[1][k], c2 = p.color[2][k], c3 = p.color[3][k];
        const unsigned m01 = (c0 + c1) >> 1, m13 = (c1 + c3) >> 1, m23 = (c2 + c3) >> 1, m02 = (c0 + c2) >> 1;
        const unsigned centre = (m02 + m13) >> 1;
        const unsigned quarter[4][4] = {
            {c0, m01, m02, centre}, {m02, centre, c2, m23}, {m01, c1, centre, m13}, {centre, m13, m23, c3}};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                q[i].color[j][k] = std::uint8_t(quarter[i][j]);
    }
}

// The halved sum of two bytes, four bytes at once: the common bits plus
// half the differing ones, which never carry into the next byte.
inline std::uint32_t HalfSum(std::uint32_t a, std::uint32_t b) { return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1); }

void SplitColours(const PatchRecord& p, PatchRecord q[4])
{
    std::uint32_t c[4];
    std::memcpy(c, p.color, sizeof c);
    const std::uint32_t m01 = HalfSum(c[0], c[1]), m13 = HalfSum(c[1], c[3]), m23 = HalfSum(c[2], c[3]),
                        m02 = HalfSum(c[0], c[2]);
    const std::uint32_t centre = HalfSum(m02, m13);
    const std::uint32_t quarter[4][4] = {
        {c[0], m01, m02, centre}, {m02, centre, c[2], m23}, {m01, c[1], centre, m13}, {centre, m13, m23, c[3]}};
    for (int i = 0; i < 4; ++i)
        std::memcpy(q[i].color, quarter[i], sizeof quarter[i]);
}


} // namespace

void PatchDetail::SplitPatchPlain(const PatchRecord& p, PatchRecord q[4])
{
    // Order: first rows first columns, second rows first columns, first
    // rows second columns, both second.
    for (int axis = 0; axis < 2; ++axis) {
        double g[16], out[4][16];
        for (int i = 0; i < 16; ++i)
            g[i] = axis ? p.points[i].y : p.points[i].x;
        SplitGrid(g, out[0], out[1], out[2], out[3]);
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 16; ++i)
                (axis ? q[k].points[i].y : q[k].points[i].x) = out[k][i];
    }
    SplitColoursPlain(p, q);
}

namespace {

#if defined(__SSE2__)
// The paired split: a point's x and y are one register, loaded and stored
// as a pair; with kHulls each quarter's extent too, taken from the halves
// while they are in registers.
template <bool kHulls> [[gnu::always_inline]] inline void SplitPaired(const PatchRecord& p, PatchRecord q[4],
                                                                      PatchDetail::Hull* hulls)
{
    const __m128d half = _mm_set1_pd(0.5);
    const auto load = [&](int i) { return _mm_loadu_pd(&p.points[i].x); };
    // Rows first: each row's halves. The loops unrolled, so that the
    // halves stay in registers where they fit and every index is fixed.
    __m128d left[16], right[16];
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r) {
        const __m128d p0 = load(4 * r), p1 = load(4 * r + 1), p2 = load(4 * r + 2), p3 = load(4 * r + 3);
        const __m128d p01 = _mm_mul_pd(_mm_add_pd(p0, p1), half), p12 = _mm_mul_pd(_mm_add_pd(p1, p2), half),
                      p23 = _mm_mul_pd(_mm_add_pd(p2, p3), half);
        const __m128d p012 = _mm_mul_pd(_mm_add_pd(p01, p12), half), p123 = _mm_mul_pd(_mm_add_pd(p12, p23), half);
        const __m128d m = _mm_mul_pd(_mm_add_pd(p012, p123), half);
        left[4 * r] = p0;
        left[4 * r + 1] = p01;
        left[4 * r + 2] = p012;
        left[4 * r + 3] = m;
        right[4 * r] = m;
        right[4 * r + 1] = p123;
        right[4 * r + 2] = p23;
        right[4 * r + 3] = p3;
    }
    // Then each half-row column into the upper and lower quarter.
#pragma GCC unroll 2
    for (int side = 0; side < 2; ++side) {
        const __m128d* h = side ? right : left;
        PatchPoint* upper = q[side ? 2 : 0].points;
        PatchPoint* lower = q[side ? 3 : 1].points;
        __m128d upperLow = _mm_setzero_pd(), upperHigh = upperLow, lowerLow = upperLow, lowerHigh = upperLow;
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            const __m128d p0 = h[c], p1 = h[4 + c], p2 = h[8 + c], p3 = h[12 + c];
            const __m128d p01 = _mm_mul_pd(_mm_add_pd(p0, p1), half), p12 = _mm_mul_pd(_mm_add_pd(p1, p2), half),
                          p23 = _mm_mul_pd(_mm_add_pd(p2, p3), half);
            const __m128d p012 = _mm_mul_pd(_mm_add_pd(p01, p12), half),
                          p123 = _mm_mul_pd(_mm_add_pd(p12, p23), half);
            const __m128d m = _mm_mul_pd(_mm_add_pd(p012, p123), half);
            _mm_storeu_pd(&upper[c].x, p0);
            _mm_storeu_pd(&upper[4 + c].x, p01);
            _mm_storeu_pd(&upper[8 + c].x, p012);
            _mm_storeu_pd(&upper[12 + c].x, m);
            _mm_storeu_pd(&lower[c].x, m);
            _mm_storeu_pd(&lower[4 + c].x, p123);
            _mm_storeu_pd(&lower[8 + c].x, p23);
            _mm_storeu_pd(&lower[12 + c].x, p3);
            if constexpr (kHulls) {
                const __m128d ul = _mm_min_pd(_mm_min_pd(p0, p01), _mm_min_pd(p012, m)),
                              uh = _mm_max_pd(_mm_max_pd(p0, p01), _mm_max_pd(p012, m)),
                              ll = _mm_min_pd(_mm_min_pd(m, p123), _mm_min_pd(p23, p3)),
                              lh = _mm_max_pd(_mm_max_pd(m, p123), _mm_max_pd(p23, p3));
                upperLow = c ? _mm_min_pd(upperLow, ul) : ul;
                upperHigh = c ? _mm_max_pd(upperHigh, uh) : uh;
                lowerLow = c ? _mm_min_pd(lowerLow, ll) : ll;
                lowerHigh = c ? _mm_max_pd(lowerHigh, lh) : lh;
            }
        }
        if constexpr (kHulls) {
            const auto put = [](PatchDetail::Hull& hull, __m128d low, __m128d high) {
                _mm_storeu_pd(&hull.x0, low);
                _mm_storeu_pd(&hull.x1, high);
                hull.tame = true;
            };
            put(hulls[side ? 2 : 0], upperLow, upperHigh);
            put(hulls[side ? 3 : 1], lowerLow, lowerHigh);
        }
    }
    SplitColours(p, q);
}
#endif

} // namespace

void SplitPatch(const PatchRecord& p, PatchRecord q[4])
{
#if defined(__SSE2__)
    SplitPaired<false>(p, q, nullptr);
#else
    PatchDetail::SplitPatchPlain(p, q);
#endif
}

void PatchDetail::SplitPatchWithHulls(const PatchRecord& p, PatchRecord q[4], Hull hulls[4])
{
#if defined(__SSE2__)
    SplitPaired<true>(p, q, hulls);
#else
    PatchDetail::SplitPatchPlain(p, q);
    for (int i = 0; i < 4; ++i)
        hulls[i] = HullOf(q[i], true);
#endif
}

namespace {

// The subdivision's first step at approximation scale 1 without an angle
// tolerance, done here because most cubics of small pieces end there: the
// one point it adds between the ends when the curve is flat enough, or
// false when it would subdivide. The same arithmetic in the same order, so
// the points are the same.
[[gnu::always_inline]] inline bool FlatAtFirstStep(const double* x, const double* y, double& px, double& py)
{
    constexpr double kCollinear = 1e-30, kDistanceSquare = 0.25, kManhattan = 4;
    const double dx = x[3] - x[0], dy = y[3] - y[0];
    const double d2 = std::fabs((x[1] - x[3]) * dy - (y[1] - y[3]) * dx);
    const double d3 = std::fabs((x[2] - x[3]) * dy - (y[2] - y[3]) * dx);
    const bool far2 = d2 > kCollinear, far3 = d3 > kCollinear;
    const double x23 = (x[1] + x[2]) / 2, y23 = (y[1] + y[2]) / 2;
    if (!far2 && !far3) {
        if (std::fabs(x[0] + x[2] - x[1] - x[1]) + std::fabs(y[0] + y[2] - y[1] - y[1]) +
                std::fabs(x[1] + x[3] - x[2] - x[2]) + std::fabs(y[1] + y[3] - y[2] - y[2]) >
            kManhattan)
            return false;
        const double x12 = (x[0] + x[1]) / 2, y12 = (y[0] + y[1]) / 2;
        const double x34 = (x[2] + x[3]) / 2, y34 = (y[2] + y[3]) / 2;
        const double x123 = (x12 + x23) / 2, y123 = (y12 + y23) / 2;
        const double x234 = (x23 + x34) / 2, y234 = (y23 + y34) / 2;
        px = (x123 + x234) / 2;
        py = (y123 + y234) / 2;
        return true;
    }
    const double d = far2 && far3 ? d2 + d3 : far2 ? d2 : d3;
    if (!(d * d <= kDistanceSquare * (dx * dx + dy * dy)))
        return false;
    px = x23;
    py = y23;
    return true;
}

} // namespace

namespace {

// One boundary cubic, from grid point A in steps of S.
template <int A, int S>
inline bool FlatCubic(const PatchRecord& p, bool near, double& px, double& py, double& ex, double& ey)
{
    const double cx[4] = {p.points[A].x, p.points[A + S].x, p.points[A + 2 * S].x, p.points[A + 3 * S].x};
    const double cy[4] = {p.points[A].y, p.points[A + S].y, p.points[A + 2 * S].y, p.points[A + 3 * S].y};
    if (!near) {
        const auto [x0, x1] = std::minmax({cx[0], cx[1], cx[2], cx[3]});
        const auto [y0, y1] = std::minmax({cy[0], cy[1], cy[2], cy[3]});
        if (!(x1 - x0 <= 65536 && y1 - y0 <= 65536))
            return false;
    }
    ex = cx[3];
    ey = cy[3];
    return FlatAtFirstStep(cx, cy, px, py);
}

} // namespace

bool PatchDetail::FlatOutline(const PatchRecord& p, bool near, double x[9], double y[9])
{
    // Within the record's limit every cubic is.
    x[0] = p.points[0].x;
    y[0] = p.points[0].y;
    // The boundary's cubics in path order: the first row, the last column,
    // the last row backwards, the first column upwards.
    return FlatCubic<0, 1>(p, near, x[1], y[1], x[2], y[2]) && FlatCubic<3, 4>(p, near, x[3], y[3], x[4], y[4]) &&
           FlatCubic<15, -1>(p, near, x[5], y[5], x[6], y[6]) && FlatCubic<12, -4>(p, near, x[7], y[7], x[8], y[8]);
}

void PatchDetail::AddOutline(const PatchRecord& p, Rasterizer& ras, agg::curve4_div& curve)
{
    PatchBoundaryPath boundary(p);
    boundary.rewind(0);
    double x[13], y[13];
    for (int i = 0; i < 13; ++i)
        boundary.vertex(&x[i], &y[i]);
    ras.move_to_d(x[0], y[0]);
    for (int k = 0; k < 12; k += 3) {
        const double* cx = x + k;
        const double* cy = y + k;
        const auto [x0, x1] = std::minmax({cx[0], cx[1], cx[2], cx[3]});
        const auto [y0, y1] = std::minmax({cy[0], cy[1], cy[2], cy[3]});
        if (x1 - x0 <= 65536 && y1 - y0 <= 65536) {
            double px, py;
            if (FlatAtFirstStep(cx, cy, px, py)) {
                ras.line_to_d(px, py);
                ras.line_to_d(cx[3], cy[3]);
                continue;
            }
            curve.init(cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3]);
            curve.rewind(0);
            double vx, vy;
            bool first = true;
            while (!agg::is_stop(curve.vertex(&vx, &vy))) {
                if (!first)
                    ras.line_to_d(vx, vy);
                first = false;
            }
            continue;
        }
        for (int i = 1; i <= 64; ++i) {
            const double t = i / 64.0, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            ras.line_to_d(a * cx[0] + b * cx[1] + c * cx[2] + d * cx[3], a * cy[0] + b * cy[1] + c * cy[2] + d * cy[3]);
        }
    }
    ras.close_polygon();
}

} // namespace Zorvane::Folian::DAL::Rendering
