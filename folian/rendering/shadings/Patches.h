#pragma once

#include <agg_curves.h>
#include <agg_rasterizer_cells_aa.h>
#include <agg_scanline_bin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "folian/rendering/Raster.h"
#include "folian/rendering/shadings/AreaRows.h"
#include "folian/rendering/shadings/CellSteps.h"
#include "folian/rendering/shadings/ColorTable.h"

// Coons and tensor patches: the record, its outline, its corner area and
// the adaptive fill.
namespace Zorvane::Folian::DAL::Rendering {

// A control point in device pixels.
struct PatchPoint {
    double x, y;
};

// A 4 x 4 grid of control points, point (r, c) at 4r + c, and the colours
// of the corners (0, 0), (0, 3), (3, 0), (3, 3) as bytes in the target
// model's order. A point's x and y lie side by side, so that the split
// loads and stores them as one pair.
struct PatchRecord {
    PatchPoint points[16];
    std::uint8_t color[4][4];
};

// The patch's boundary as a vertex source: a move to corner (0, 0) and four
// cubics through the boundary control points back to it.
class PatchBoundaryPath {
public:
    explicit PatchBoundaryPath(const PatchRecord& record) : record_(record) {}
    void rewind(unsigned) { position_ = 0; }
    unsigned vertex(double* x, double* y)
    {
        if (position_ >= 14)
            return agg::path_cmd_stop;
        const Entry& e = kTable[position_++];
        *x = record_.points[e.row * 4 + e.column].x;
        *y = record_.points[e.row * 4 + e.column].y;
        return e.command;
    }
    const PatchRecord& Record() const { return record_; }

private:
    struct Entry {
        std::uint8_t row, column, command;
    };
    static constexpr Entry kTable[14] = {{0, 0, 1}, {0, 1, 4}, {0, 2, 4}, {0, 3, 4}, {1, 3, 4}, {2, 3, 4}, {3, 3, 4},
                                         {3, 2, 4}, {3, 1, 4}, {3, 0, 4}, {2, 0, 4}, {1, 0, 4}, {0, 0, 4}, {0, 0, 0}};
    const PatchRecord& record_;
    unsigned position_ = 0;
};

// The absolute area of the quadrilateral of the four corner points.
double ControlPolygonArea(const PatchBoundaryPath& path);

// The quarters of a record split at half of both parameters, in the order
// they are painted.
void SplitPatch(const PatchRecord& p, PatchRecord quarters[4]);

namespace PatchDetail {

inline bool UniformPlain(const PatchRecord& p, int components)
{
    static const int cycle[5] = {0, 1, 3, 2, 0};
    for (int k = 0; k < components; ++k)
        for (int i = 0; i < 4; ++i)
            if (std::abs(int(p.color[cycle[i]][k]) - int(p.color[cycle[i + 1]][k])) > 2)
                return false;
    return true;
}

// Every corner pair around the cycle at once, a byte a component: a
// difference above 2 is one that survives a saturating subtraction of 2.
inline bool Uniform(const PatchRecord& p, int components)
{
#if defined(__SSE2__)
    std::uint32_t c[4];
    std::memcpy(c, p.color, sizeof c);
    const __m128i a = _mm_setr_epi32(int(c[0]), int(c[1]), int(c[3]), int(c[2]));
    const __m128i b = _mm_setr_epi32(int(c[1]), int(c[3]), int(c[2]), int(c[0]));
    const __m128i d = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
    const std::uint32_t used = components >= 4 ? 0xFFFFFFFFu : (1u << (8 * components)) - 1;
    const __m128i over = _mm_and_si128(_mm_subs_epu8(d, _mm_set1_epi8(2)), _mm_set1_epi32(int(used)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())) == 0xFFFF;
#else
    return UniformPlain(p, components);
#endif
}

// SplitPatch without the paired arithmetic, the reference of its tests.
void SplitPatchPlain(const PatchRecord& p, PatchRecord quarters[4]);

// The boundary's cubics flattened by AGG's subdivision; one whose control
// points span more than 2^16 pixels (far outside any target) in 64 equal
// steps, since the subdivision's work grows with the curve's size.
void AddOutline(const PatchRecord& p, Rasterizer& ras, agg::curve4_div& curve);

// The control points' extent; the curves stay inside it. Tame: every
// point is finite and below 1e300 in size, which halving keeps, so the
// quarters' extents need no care for infinities or NaN. The low corner's
// x and y side by side, and the high corner's, as the points hold them.
struct Hull {
    double x0, y0, x1, y1;
    bool tame;
};

inline Hull HullOf(const PatchRecord& p, bool tame)
{
    if (!tame) {
        // The standard algorithm's choice among NaN and infinities, over
        // the coordinates in the grid's order.
        double xs[16], ys[16];
        for (int i = 0; i < 16; ++i) {
            xs[i] = p.points[i].x;
            ys[i] = p.points[i].y;
        }
        const auto [x0, x1] = std::minmax_element(xs, xs + 16);
        const auto [y0, y1] = std::minmax_element(ys, ys + 16);
        return {*x0, *y0, *x1, *y1, false};
    }
#if defined(__SSE2__)
    __m128d low = _mm_loadu_pd(&p.points[0].x), high = low;
    for (int i = 1; i < 16; ++i) {
        const __m128d v = _mm_loadu_pd(&p.points[i].x);
        low = _mm_min_pd(low, v);
        high = _mm_max_pd(high, v);
    }
    Hull h;
    _mm_storeu_pd(&h.x0, low);
    _mm_storeu_pd(&h.x1, high);
    h.tame = true;
    return h;
#else
    Hull h{p.points[0].x, p.points[0].y, p.points[0].x, p.points[0].y, true};
    for (int i = 1; i < 16; ++i) {
        h.x0 = std::min(h.x0, p.points[i].x);
        h.x1 = std::max(h.x1, p.points[i].x);
        h.y0 = std::min(h.y0, p.points[i].y);
        h.y1 = std::max(h.y1, p.points[i].y);
    }
    return h;
#endif
}

// SplitPatch with the quarters' extents, equal to HullOf's for a tame
// record.
void SplitPatchWithHulls(const PatchRecord& p, PatchRecord quarters[4], Hull hulls[4]);

inline bool Tame(const PatchRecord& p)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(p.points[i].x) < 1e300 && std::fabs(p.points[i].y) < 1e300))
            return false;
    return true;
}

// The outline's nine points when each cubic ends at the subdivision's
// first step (the common case of a small piece): the points AddOutline
// gives the rasterizer. False otherwise. `hull` is the record's.
// `near`: the control points span at most 2^16 pixels each way.
bool FlatOutline(const PatchRecord& p, bool near, double x[9], double y[9]);

// What a piece's extent decides: whether it lies inside the piece
// rasterizer's clip box, and whether it spans at most 2^16 pixels. A
// tame piece's quarters lie within its extent, so both carry over to them
// once true.
struct Place {
    bool tame, inside, near;
};

inline Place PlaceOf(const Hull& hull, const double* clipBox)
{
    const bool inside = !clipBox || (hull.x0 >= clipBox[0] && hull.x1 <= clipBox[2] && hull.y0 >= clipBox[1] &&
                                     hull.y1 <= clipBox[3]);
    return {hull.tame, inside, hull.tame && hull.x1 - hull.x0 <= 65536 && hull.y1 - hull.y0 <= 65536};
}

// The cover the rasterizer gives the one pixel that holds a closed outline
// (in its 1/256 units) entirely: a single cell whose cover sums to 0, so
// the pixel is in a binary span exactly when its doubled area, negated and
// shifted to the cover's scale, is not 0.
inline bool OneCellPainted(const int* x, const int* y, int n)
{
    int area = 0;
    for (int i = 0; i < n; ++i) {
        const int j = i + 1 == n ? 0 : i + 1;
        area += ((x[i] & 255) + (x[j] & 255)) * ((y[j] & 255) - (y[i] & 255));
    }
    return area != 0 && ((-area) >> 9) != 0;
}

// The binary spans AGG's sweep makes of sorted cells under the non-zero
// rule (no gamma): a cell's pixel where the cover accumulated so far,
// doubled to the area's units, less the cell's area is not 0 once shifted
// to the cover's scale, and the pixels up to the next cell where the
// cover alone is; each row's adjacent pixels joined, as the binary
// scanline joins them. Calls run(y, x, len) row by row, left to right.
template <class Run> void SweepBinary(agg::rasterizer_cells_aa<agg::cell_aa>& cells, Run&& run)
{
    constexpr int kShift = agg::poly_subpixel_shift + 1;
    const auto painted = [](int area) { return (area >> (2 * agg::poly_subpixel_shift + 1 - 8)) != 0; };
    cells.sort_cells();
    if (cells.total_cells() == 0)
        return;
    for (int y = cells.min_y(); y <= cells.max_y(); ++y) {
        unsigned n = cells.scanline_num_cells(y);
        if (n == 0)
            continue;
        const agg::cell_aa* const* at = cells.scanline_cells(y);
        int cover = 0, start = 0, end = 0;
        const auto add = [&](int x, int len) {
            if (end > start && x == end) {
                end += len;
                return;
            }
            if (end > start)
                run(y, start, end - start);
            start = x;
            end = x + len;
        };
        const agg::cell_aa* cell = *at;
        while (n) {
            cell = *at;
            int x = cell->x, area = cell->area;
            cover += cell->cover;
            while (--n) {
                cell = *++at;
                if (cell->x != x)
                    break;
                area += cell->area;
                cover += cell->cover;
            }
            if (area) {
                if (painted((cover << kShift) - area))
                    add(x, 1);
                ++x;
            }
            if (n && cell->x > x && painted(cover << kShift))
                add(x, cell->x - x);
        }
        if (end > start)
            run(y, start, end - start);
    }
}

// AGG's cells of a closed outline a few pixels across, summed in a dense
// grid instead of its cell store: the same integer steps per line, so
// each pixel's cover and area totals are AGG's, without the store's
// bookkeeping and its sort. Sweep applies SweepBinary's rule per pixel.
class SmallCells : private CellSteps<SmallCells> {
    friend class CellSteps<SmallCells>;

public:
    // Pieces past 8 cells a side are mostly flat ones of one colour at
    // high resolutions; up to 32 their cells still cost less swept here
    // than stored and sorted.
    static constexpr int kSide = 32;

    // Takes the outline's extent in 1/256 pixel; false when its cells do
    // not fit the grid. The grid is clear here, since Sweep clears what it
    // reads: a Reset that returns true must be followed by Sweep.
    bool Reset(int minX, int minY, int maxX, int maxY)
    {
        const int x0 = minX >> agg::poly_subpixel_shift, y0 = minY >> agg::poly_subpixel_shift;
        const int w = (maxX >> agg::poly_subpixel_shift) - x0 + 1, h = (maxY >> agg::poly_subpixel_shift) - y0 + 1;
        if (w > kSide || h > kSide)
            return false;
        x0_ = x0;
        y0_ = y0;
        w_ = w;
        h_ = h;
        return true;
    }

    [[gnu::always_inline]] void Line(int x1, int y1, int x2, int y2)
    {
        constexpr int kMask = agg::poly_subpixel_mask;
        if (((x1 ^ x2) | (y1 ^ y2)) >> agg::poly_subpixel_shift == 0) {
            // Both ends in one cell, the common case.
            const int delta = y2 - y1;
            Cell& cell = cells_[((y1 >> agg::poly_subpixel_shift) - y0_) * w_ + ((x1 >> agg::poly_subpixel_shift) - x0_)];
            cell.cover += delta;
            cell.area += ((x1 & kMask) + (x2 & kMask)) * delta;
            return;
        }
        CellSteps<SmallCells>::Line(x1, y1, x2, y2);
    }

    // Calls run(y, x, len) for the binary spans, row by row, left to right,
    // and clears the grid.
    template <class Run> void Sweep(Run&& run)
    {
        constexpr int kShift = agg::poly_subpixel_shift + 1;
        const auto painted = [](int area) { return (area >> (2 * agg::poly_subpixel_shift + 1 - 8)) != 0; };
        for (int r = 0; r < h_; ++r) {
            Cell* row = cells_ + r * w_;
            int cover = 0, start = -1;
            for (int c = 0; c < w_; ++c) {
                cover += row[c].cover;
                const int area = row[c].area;
                row[c] = Cell{};
                if (painted((cover << kShift) - area)) {
                    if (start < 0)
                        start = c;
                } else if (start >= 0) {
                    run(y0_ + r, x0_ + start, c - start);
                    start = -1;
                }
            }
            // A closed outline's covers sum to 0 over a row, so the row
            // ends unpainted.
            if (start >= 0)
                run(y0_ + r, x0_ + start, w_ - start);
        }
    }

private:
    struct Cell {
        int cover = 0, area = 0;
    };

    void Move(int ex, int ey) { current_ = cells_ + (ey - y0_) * w_ + (ex - x0_); }
    void Add(int cover, int area)
    {
        current_->cover += cover;
        current_->area += area;
    }

    Cell cells_[kSide * kSide];
    Cell* current_ = cells_;
    int x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
};

// SmallCells for an outline whose points lie within 2 x 2 pixels, the
// common painted piece: a line there crosses at most one row edge and one
// column edge, so AGG's steps run without their loops into four cells
// held here, each pixel's totals being the grid's.
class FewCells {
public:
    // As SmallCells::Reset, false beyond 2 x 2 cells; nothing to clear.
    [[gnu::always_inline]] bool Reset(int minX, int minY, int maxX, int maxY)
    {
        constexpr int kShift = agg::poly_subpixel_shift;
        x0_ = minX >> kShift;
        y0_ = minY >> kShift;
        w_ = (maxX >> kShift) - x0_ + 1;
        h_ = (maxY >> kShift) - y0_ + 1;
        if (w_ > 2 || h_ > 2)
            return false;
        for (int i = 0; i < 4; ++i)
            cover_[i] = area_[i] = 0;
        return true;
    }

    // CellSteps::Line for adjacent rows at most (the points' extent keeps
    // every difference below 512, so int holds the products).
    [[gnu::always_inline]] void Line(int x1, int y1, int x2, int y2)
    {
        constexpr int kScale = agg::poly_subpixel_scale, kMask = agg::poly_subpixel_mask;
        constexpr int kShift = agg::poly_subpixel_shift;
        const int ey1 = y1 >> kShift, ey2 = y2 >> kShift;
        const int fy1 = y1 & kMask, fy2 = y2 & kMask;
        if (ey1 == ey2) {
            Row(ey1, x1, fy1, x2, fy2);
            return;
        }
        const int dx = x2 - x1;
        int dy = y2 - y1, first = kScale;
        if (dx == 0) {
            const int ex = x1 >> kShift;
            const int twoFx = (x1 & kMask) << 1;
            if (dy < 0)
                first = 0;
            int delta = first - fy1;
            Add(ex, ey1, delta, twoFx * delta);
            delta = fy2 - kScale + first;
            Add(ex, ey2, delta, twoFx * delta);
            return;
        }
        int p = (kScale - fy1) * dx;
        if (dy < 0) {
            p = fy1 * dx;
            first = 0;
            dy = -dy;
        }
        int delta = p / dy;
        if (p % dy < 0)
            --delta;
        const int xFrom = x1 + delta;
        Row(ey1, x1, fy1, xFrom, first);
        Row(ey2, xFrom, kScale - first, x2, fy2);
    }

    // SmallCells::Sweep over the cells in use.
    template <class Run> [[gnu::always_inline]] void Sweep(Run&& run) const
    {
        constexpr int kShift = agg::poly_subpixel_shift + 1;
        const auto painted = [](int area) { return (area >> (2 * agg::poly_subpixel_shift + 1 - 8)) != 0; };
        for (int r = 0; r < h_; ++r) {
            const bool left = painted((cover_[2 * r] << kShift) - area_[2 * r]);
            if (w_ == 1) {
                if (left)
                    run(y0_ + r, x0_, 1);
                continue;
            }
            const bool right = painted(((cover_[2 * r] + cover_[2 * r + 1]) << kShift) - area_[2 * r + 1]);
            if (left || right)
                run(y0_ + r, x0_ + (left ? 0 : 1), left && right ? 2 : 1);
        }
    }

private:
    // CellSteps::Row within two columns.
    [[gnu::always_inline]] void Row(int ey, int x1, int y1, int x2, int y2)
    {
        constexpr int kScale = agg::poly_subpixel_scale, kMask = agg::poly_subpixel_mask;
        constexpr int kShift = agg::poly_subpixel_shift;
        if (y1 == y2)
            return;
        const int ex1 = x1 >> kShift, ex2 = x2 >> kShift;
        const int fx1 = x1 & kMask, fx2 = x2 & kMask;
        if (ex1 == ex2) {
            const int delta = y2 - y1;
            Add(ex1, ey, delta, (fx1 + fx2) * delta);
            return;
        }
        int p = (kScale - fx1) * (y2 - y1), first = kScale, dx = x2 - x1;
        if (dx < 0) {
            p = fx1 * (y2 - y1);
            first = 0;
            dx = -dx;
        }
        int delta = p / dx;
        if (p % dx < 0)
            --delta;
        Add(ex1, ey, delta, (fx1 + first) * delta);
        delta = y2 - y1 - delta;
        Add(ex2, ey, delta, (fx2 + kScale - first) * delta);
    }

    [[gnu::always_inline]] void Add(int ex, int ey, int cover, int area)
    {
        const int i = 2 * (ey - y0_) + (ex - x0_);
        cover_[i] += cover;
        area_[i] += area;
    }

    int cover_[4], area_[4];
    int x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
};

// One bit a pixel over a rectangle of the target.
class PixelBits {
public:
    void Reset(int x0, int y0, int w, int h)
    {
        x0_ = x0;
        y0_ = y0;
        w_ = w;
        h_ = h;
        stride_ = (std::size_t(w) + 63) / 64;
        words_.assign(stride_ * std::size_t(h), 0);
    }
    bool Get(int x, int y) const
    {
        const unsigned cx = unsigned(x - x0_), cy = unsigned(y - y0_);
        if (cx >= unsigned(w_) || cy >= unsigned(h_))
            return false;
        return (words_[cy * stride_ + cx / 64] >> (cx % 64)) & 1;
    }
    void Set(int x, int y)
    {
        const unsigned cx = unsigned(x - x0_), cy = unsigned(y - y0_);
        if (cx < unsigned(w_) && cy < unsigned(h_))
            words_[cy * stride_ + cx / 64] |= std::uint64_t(1) << (cx % 64);
    }
    void Clear(int x, int y)
    {
        const unsigned cx = unsigned(x - x0_), cy = unsigned(y - y0_);
        if (cx < unsigned(w_) && cy < unsigned(h_))
            words_[cy * stride_ + cx / 64] &= ~(std::uint64_t(1) << (cx % 64));
    }
    // Whether a bit is set in columns xa..xb of rows ya..yb (inclusive),
    // the part outside the rectangle counting as clear.
    [[gnu::always_inline]] bool Any(int xa, int ya, int xb, int yb) const
    {
        xa = std::max(xa - x0_, 0);
        xb = std::min(xb - x0_, w_ - 1);
        ya = std::max(ya - y0_, 0);
        yb = std::min(yb - y0_, h_ - 1);
        if (xa > xb || ya > yb)
            return false;
        const unsigned wa = unsigned(xa) / 64, wb = unsigned(xb) / 64;
        const std::uint64_t first = ~std::uint64_t(0) << (unsigned(xa) % 64);
        const std::uint64_t last = ~std::uint64_t(0) >> (63 - unsigned(xb) % 64);
        const std::uint64_t* row = words_.data() + std::size_t(ya) * stride_;
        if (wa == wb) {
            // The common case of a small piece: one word a row.
            const std::uint64_t mask = first & last;
            for (int y = ya; y <= yb; ++y, row += stride_)
                if (row[wa] & mask)
                    return true;
            return false;
        }
        for (int y = ya; y <= yb; ++y, row += stride_) {
            if ((row[wa] & first) || (row[wb] & last))
                return true;
            for (unsigned i = wa + 1; i < wb; ++i)
                if (row[i])
                    return true;
        }
        return false;
    }
    // Calls f(x, len) for the runs of set bits in columns xa..xb of row y,
    // left to right, and clears them; the part outside the rectangle counts
    // as clear.
    template <class F> [[gnu::always_inline]] void TakeRuns(int xa, int xb, int y, F&& f)
    {
        const unsigned cy = unsigned(y - y0_);
        xa = std::max(xa - x0_, 0);
        xb = std::min(xb - x0_, w_ - 1);
        if (cy >= unsigned(h_) || xa > xb)
            return;
        std::uint64_t* row = words_.data() + std::size_t(cy) * stride_;
        const unsigned wa = unsigned(xa) / 64, wb = unsigned(xb) / 64;
        // The run found so far, [start, end) in the rectangle's columns,
        // joined across words.
        int start = 0, end = 0;
        for (unsigned i = wa; i <= wb; ++i) {
            std::uint64_t mask = ~std::uint64_t(0);
            if (i == wa)
                mask &= ~std::uint64_t(0) << (unsigned(xa) % 64);
            if (i == wb)
                mask &= ~std::uint64_t(0) >> (63 - unsigned(xb) % 64);
            std::uint64_t bits = row[i] & mask;
            row[i] &= ~bits;
            while (bits) {
                const int low = __builtin_ctzll(bits);
                const std::uint64_t rest = ~(bits >> low);
                const int n = rest ? __builtin_ctzll(rest) : 64;
                const int at = int(i * 64) + low;
                if (at != end || start == end) {
                    if (end > start)
                        f(x0_ + start, end - start);
                    start = at;
                }
                end = at + n;
                bits = low + n >= 64 ? 0 : bits & (~std::uint64_t(0) << (low + n));
            }
        }
        if (end > start)
            f(x0_ + start, end - start);
    }
    // Sets columns xa..xb of row y, both inside the rectangle.
    void SetRun(int xa, int xb, int y)
    {
        std::uint64_t* row = words_.data() + std::size_t(y - y0_) * stride_;
        const unsigned a = unsigned(xa - x0_), b = unsigned(xb - x0_);
        const unsigned wa = a / 64, wb = b / 64;
        const std::uint64_t first = ~std::uint64_t(0) << (a % 64), last = ~std::uint64_t(0) >> (63 - b % 64);
        if (wa == wb) {
            row[wa] |= first & last;
            return;
        }
        row[wa] |= first;
        for (unsigned i = wa + 1; i < wb; ++i)
            row[i] = ~std::uint64_t(0);
        row[wb] |= last;
    }

private:
    std::vector<std::uint64_t> words_;
    std::size_t stride_ = 0;
    int x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
};

// Painting a run of patches last piece first. Under the area's full cover
// an opaque piece replaces the pixel, so a pixel's bytes are those of the
// last piece that reaches it: taken from the first piece met backwards,
// after which the pixel is no longer open and pieces (or whole quarters)
// reaching only pixels that are not open are skipped. Pixels under a
// partial cover blend every piece in turn; a second pass paints them alone,
// in the stream's order.
struct Overpaint {
    // Full cover and no piece painted yet.
    PixelBits open;
    // Cover between 0 and 255.
    PixelBits partial;
    bool anyPartial = false;

    // The maps over the area's pixels in columns xa..xb of rows ya..yb,
    // which must hold every pixel the pieces can reach. False when the
    // area is not worth it (partial covers over a fifth of its pixels) or
    // the maps would pass the mesh's memory limit.
    bool Build(const AreaRows& rows, int xa, int ya, int xb, int yb)
    {
        if (rows.Empty() || xa > xb)
            return false;
        const int kFrom = xa, kLength = int(std::min<std::int64_t>(std::int64_t(xb) - xa + 1, std::numeric_limits<int>::max()));
        const int rowFrom = std::max(ya, rows.MinY()), rowTo = std::min(yb, rows.MaxY());
        int x0 = std::numeric_limits<int>::max(), x1 = std::numeric_limits<int>::min();
        std::uint64_t full = 0, part = 0;
        // Runs of 255, found eight covers at a time, and the covers
        // between them.
        const auto runs = [](int len, const std::uint8_t* covers, auto&& solid, auto&& other) {
            for (int i = 0; i < len;) {
                if (covers[i] != 255) {
                    other(i);
                    ++i;
                    continue;
                }
                int j = i + 1;
                std::uint64_t word;
                while (j + 8 <= len && (std::memcpy(&word, covers + j, 8), word == ~std::uint64_t(0)))
                    j += 8;
                while (j < len && covers[j] == 255)
                    ++j;
                solid(i, j);
                i = j;
            }
        };
        for (int y = rowFrom; y <= rowTo; ++y)
            rows.Overlap(y, kFrom, kLength, [&](int x, int len, const std::uint8_t* covers) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + len - 1);
                runs(
                    len, covers, [&](int i, int j) { full += std::uint64_t(j - i); },
                    [&](int i) { part += covers[i] != 0; });
            });
        if (x0 > x1 || full == 0 || part * 4 > full)
            return false;
        const std::uint64_t bytes =
            2 * ((std::uint64_t(x1 - x0) + 64) / 64) * 8 * (std::uint64_t(rowTo - rowFrom) + 1);
        if (bytes > Quelm::GetLimits().shadingMeshBytes)
            return false;
        open.Reset(x0, rowFrom, x1 - x0 + 1, rowTo - rowFrom + 1);
        partial.Reset(x0, rowFrom, x1 - x0 + 1, rowTo - rowFrom + 1);
        anyPartial = part != 0;
        for (int y = rowFrom; y <= rowTo; ++y)
            rows.Overlap(y, kFrom, kLength, [&](int x, int len, const std::uint8_t* covers) {
                runs(
                    len, covers, [&](int i, int j) { open.SetRun(x + i, x + j - 1, y); },
                    [&](int i) {
                        if (covers[i] != 0)
                            partial.Set(x + i, y);
                    });
            });
        return true;
    }
};

// How pieces are painted: all in the stream's order; last first onto the
// open pixels; in order onto the partial ones only.
enum class Order { kPlain, kLastFirst, kPartial };

} // namespace PatchDetail

// Where the patch pieces go: the target's base renderer, the area rows and
// the piece rasterizer, clipped to the device box.
template <class Base> struct PatchTarget {
    Base& base;
    const AreaRows& rows;
    // Reset for each piece.
    Rasterizer& piece;
    // The piece rasterizer's clip box; a piece inside it is added
    // unclipped (the same cells, without the clipper's tests).
    const double* clipBox = nullptr;
    // Kept from piece to piece, so that their buffers are allocated once.
    agg::scanline_bin scanline{};
    agg::curve4_div curve{};
    agg::rasterizer_cells_aa<agg::cell_aa> cells{};
    PatchDetail::SmallCells small{};
    // Set while patches are painted last first.
    PatchDetail::Overpaint* overpaint = nullptr;
};

namespace PatchDetail {

// A row of full covers.
struct FullCovers {
    static constexpr int size = 256;
    std::uint8_t covers[size];
    constexpr FullCovers() : covers{}
    {
        for (std::uint8_t& c : covers)
            c = 255;
    }
};
inline constexpr FullCovers kFullCovers{};

// A binary span of a piece through the area's covers, as the order has it.
template <Order O, class Base, class Color>
inline void PaintRun(PatchTarget<Base>& target, int y, int x, int len, const Color& color)
{
    if constexpr (O == Order::kPlain) {
        target.rows.Overlap(y, x, len, [&](int at, int count, const std::uint8_t* covers) {
            target.base.blend_solid_hspan(at, y, count, color, covers);
        });
    } else if constexpr (O == Order::kLastFirst) {
        // Open pixels lie under the area's full cover, so their runs go out
        // with covers of 255 without a look at the area's rows.
        target.overpaint->open.TakeRuns(x, x + len - 1, y, [&](int at, int count) {
            for (; count > 0; at += kFullCovers.size, count -= kFullCovers.size)
                target.base.blend_solid_hspan(at, y, unsigned(std::min(count, kFullCovers.size)), color,
                                              kFullCovers.covers);
        });
    } else {
        if (!target.overpaint->partial.Any(x, y, x + len - 1, y))
            return;
        target.rows.Overlap(y, x, len, [&](int at, int count, const std::uint8_t* covers) {
            for (int i = 0; i < count;) {
                if (covers[i] == 255 || covers[i] == 0) {
                    ++i;
                    continue;
                }
                int j = i + 1;
                while (j < count && covers[j] != 255 && covers[j] != 0)
                    ++j;
                target.base.blend_solid_hspan(at + i, y, unsigned(j - i), color, covers + i);
                i = j;
            }
        });
    }
}

// Whether the order has something to paint in pixels xa..xb by ya..yb.
template <Order O, class Base>
[[gnu::always_inline]] inline bool Wanted(const PatchTarget<Base>& target, int xa, int ya, int xb, int yb)
{
    if constexpr (O == Order::kPlain)
        return true;
    else if constexpr (O == Order::kLastFirst)
        return target.overpaint->open.Any(xa, ya, xb, yb);
    else
        return target.overpaint->partial.Any(xa, ya, xb, yb);
}

// The pixels a piece within `hull` can paint: its points lie in the hull
// (AGG's subdivision takes midpoints only) and are rounded to 1/256 pixel;
// the clipper's points, for a piece not inside the clip box, are taken a
// pixel wider. False when the hull is too far out for that.
inline bool HullPixelsPlain(const Hull& hull, const Place& place, const double* clipBox, int range[4])
{
    constexpr double kFar = 1 << 22;
    if (!hull.tame || !place.near || !(hull.x0 > -kFar && hull.x1 < kFar && hull.y0 > -kFar && hull.y1 < kFar))
        return false;
    double x0 = hull.x0, x1 = hull.x1, y0 = hull.y0, y1 = hull.y1;
    int margin = 0;
    if (!place.inside) {
        if (clipBox) {
            x0 = std::clamp(x0, clipBox[0], clipBox[2]);
            x1 = std::clamp(x1, clipBox[0], clipBox[2]);
            y0 = std::clamp(y0, clipBox[1], clipBox[3]);
            y1 = std::clamp(y1, clipBox[1], clipBox[3]);
        }
        margin = 1;
    }
    constexpr double kScale = agg::poly_subpixel_scale;
    range[0] = (agg::iround(x0 * kScale) >> agg::poly_subpixel_shift) - margin;
    range[1] = (agg::iround(y0 * kScale) >> agg::poly_subpixel_shift) - margin;
    range[2] = (agg::iround(x1 * kScale) >> agg::poly_subpixel_shift) + margin;
    range[3] = (agg::iround(y1 * kScale) >> agg::poly_subpixel_shift) + margin;
    return true;
}

// HullPixelsPlain; for a tame and near piece inside the clip box (every
// quarter that carries its parent's place) the corners' x and y as pairs,
// rounded as agg::iround rounds: away from zero by adding a half that
// takes the value's sign (-0 as 0), then truncated.
[[gnu::always_inline]] inline bool HullPixels(const Hull& hull, const Place& place, const double* clipBox,
                                              int range[4])
{
#if defined(__SSE2__)
    if (hull.tame && place.near && place.inside) {
        const __m128d far = _mm_set1_pd(1 << 22), low = _mm_loadu_pd(&hull.x0), high = _mm_loadu_pd(&hull.x1);
        const __m128d near = _mm_and_pd(_mm_cmpgt_pd(low, _mm_sub_pd(_mm_setzero_pd(), far)), _mm_cmplt_pd(high, far));
        if (_mm_movemask_pd(near) != 3)
            return false;
        const __m128d scale = _mm_set1_pd(agg::poly_subpixel_scale), sign = _mm_set1_pd(-0.0),
                      half = _mm_set1_pd(0.5);
        const auto round = [&](__m128d v) {
            v = _mm_mul_pd(v, scale);
            return _mm_cvttpd_epi32(_mm_add_pd(v, _mm_or_pd(_mm_and_pd(v, sign), half)));
        };
        const __m128i pixels = _mm_srai_epi32(_mm_unpacklo_epi64(round(low), round(high)), agg::poly_subpixel_shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(range), pixels);
        return true;
    }
#endif
    return HullPixelsPlain(hull, place, clipBox, range);
}

// Nine outline coordinates in 1/256 pixel, rounded as agg::iround rounds,
// with the least and the greatest.
inline void RoundNinePlain(const double* v, int out[9], int& low, int& high)
{
    constexpr double kScale = agg::poly_subpixel_scale;
    for (int i = 0; i < 9; ++i)
        out[i] = agg::iround(v[i] * kScale);
    low = high = out[0];
    for (int i = 1; i < 9; ++i) {
        low = std::min(low, out[i]);
        high = std::max(high, out[i]);
    }
}

// RoundNinePlain two coordinates at a time, for values whose rounding
// fits an int: the signed half added and truncated as HullPixels does;
// the rounding keeps order, so the extremes are those of the values,
// rounded.
[[gnu::always_inline]] inline void RoundNine(const double* v, int out[9], int& low, int& high)
{
#if defined(__SSE2__)
    const __m128d scale = _mm_set1_pd(agg::poly_subpixel_scale), sign = _mm_set1_pd(-0.0), half = _mm_set1_pd(0.5);
    const auto round = [&](__m128d a) {
        a = _mm_mul_pd(a, scale);
        return _mm_cvttpd_epi32(_mm_add_pd(a, _mm_or_pd(_mm_and_pd(a, sign), half)));
    };
    __m128d lo = _mm_loadu_pd(v), hi = lo;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), round(lo));
#pragma GCC unroll 3
    for (int i = 2; i < 8; i += 2) {
        const __m128d a = _mm_loadu_pd(v + i);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), round(a));
        lo = _mm_min_pd(lo, a);
        hi = _mm_max_pd(hi, a);
    }
    const __m128d last = _mm_load_sd(v + 8);
    lo = _mm_min_sd(_mm_min_sd(lo, _mm_unpackhi_pd(lo, lo)), last);
    hi = _mm_max_sd(_mm_max_sd(hi, _mm_unpackhi_pd(hi, hi)), last);
    const __m128i ends = round(_mm_unpacklo_pd(lo, hi));
    out[8] = _mm_cvtsi128_si32(round(last));
    low = _mm_cvtsi128_si32(ends);
    high = _mm_cvtsi128_si32(_mm_shuffle_epi32(ends, 1));
#else
    RoundNinePlain(v, out, low, high);
#endif
}

template <Order O, class Base> void PaintFlat(const PatchRecord& p, const Place& place, PatchTarget<Base>& target)
{
    using Color = typename Base::color_type;
    double c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = p.color[0][k] / 255.0;
    const Color color = OpaqueColor(static_cast<const Color*>(nullptr), c);
    const auto paint = [&](int y, int x, int len) { PaintRun<O>(target, y, x, len, color); };
    Rasterizer& ras = target.piece;
    ras.reset();
    bool unclipped = true;
    if (const double* box = target.clipBox) {
        unclipped = place.inside;
        if (unclipped)
            ras.reset_clipping();
        else
            ras.clip_box(box[0], box[1], box[2], box[3]);
    }
    double vx[9], vy[9];
    if (FlatOutline(p, place.near, vx, vy)) {
        // Inside one pixel the rasterizer's single cell is worked out
        // here; otherwise the same points go to the rasterizer.
        int ix[9], iy[9];
        bool oneCell = unclipped;
        int xl = 0, xh = 0, yl = 0, yh = 0;
        if (unclipped) {
            // Within the clip box the points are far from int's limits.
            if (target.clipBox) {
                RoundNine(vx, ix, xl, xh);
                RoundNine(vy, iy, yl, yh);
            } else {
                RoundNinePlain(vx, ix, xl, xh);
                RoundNinePlain(vy, iy, yl, yh);
            }
            // Points in one cell agree in every bit above the fraction.
            oneCell = ((xl ^ xh) | (yl ^ yh)) >> agg::poly_subpixel_shift == 0;
        }
        if (oneCell) {
            const int x = ix[0] >> agg::poly_subpixel_shift, y = iy[0] >> agg::poly_subpixel_shift;
            if (Wanted<O>(target, x, y, x, y) && OneCellPainted(ix, iy, 9))
                paint(y, x, 1);
            return;
        }
        if (unclipped && ras.FillingRule() == agg::fill_non_zero) {
            // The cells lie in the points' pixels.
            if (!Wanted<O>(target, xl >> agg::poly_subpixel_shift, yl >> agg::poly_subpixel_shift,
                           xh >> agg::poly_subpixel_shift, yh >> agg::poly_subpixel_shift))
                return;
            if (FewCells few; few.Reset(xl, yl, xh, yh)) {
                for (int i = 0; i < 9; ++i) {
                    const int j = i + 1 == 9 ? 0 : i + 1;
                    few.Line(ix[i], iy[i], ix[j], iy[j]);
                }
                few.Sweep(paint);
                return;
            }
            if (target.small.Reset(xl, yl, xh, yh)) {
                for (int i = 0; i < 9; ++i) {
                    const int j = i + 1 == 9 ? 0 : i + 1;
                    target.small.Line(ix[i], iy[i], ix[j], iy[j]);
                }
                target.small.Sweep(paint);
                return;
            }
            // The rasterizer's own cells for the same lines, swept here
            // without its scanline pass.
            auto& cells = target.cells;
            cells.reset();
            for (int i = 0; i < 9; ++i) {
                const int j = i + 1 == 9 ? 0 : i + 1;
                cells.line(ix[i], iy[i], ix[j], iy[j]);
            }
            SweepBinary(cells, paint);
            return;
        }
        ras.move_to_d(vx[0], vy[0]);
        for (int i = 1; i < 9; ++i)
            ras.line_to_d(vx[i], vy[i]);
        ras.close_polygon();
    } else {
        AddOutline(p, ras, target.curve);
    }
    if (!ras.rewind_scanlines())
        return;
    agg::scanline_bin& sl = target.scanline;
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n; --n, ++span)
            paint(y, span->x, std::abs(int(span->len)));
    }
}

// `known`: the record's extent where the split that made it took it.
template <Order O, class Base>
std::size_t Fill(const PatchRecord& p, PatchTarget<Base>& target, int components, double topArea, double threshold,
                 Place place, const Hull* known = nullptr)
{
    const bool carried = place.tame && place.inside && place.near;
    bool flat;
    if constexpr (O == Order::kPlain) {
        flat = Uniform(p, components);
        if (!flat) {
            const double ratio = ControlPolygonArea(PatchBoundaryPath(p)) / topArea * 100;
            flat = std::isfinite(ratio) && threshold >= ratio;
        }
        // The extent is needed for the pixel test and for what has not
        // carried over.
        if (!flat || !carried) {
            const Hull hull = HullOf(p, place.tame);
            place = PlaceOf(hull, target.clipBox);
            if (!flat)
                flat = hull.x1 - hull.x0 < 1 && hull.y1 - hull.y0 < 1;
        }
    } else {
        // Painting last first or the partial pixels alone, a piece and its
        // quarters are skipped first where nothing is wanted. The pixels
        // are those of the place the piece is painted in: its own, or the
        // carried one where both say inside. A quarter that carries its
        // parent's place (its own, as it lies in the parent's extent) was
        // tested by the parent before the call.
        const Hull hull = known ? *known : HullOf(p, place.tame);
        if (!(carried && known)) {
            const Place own = PlaceOf(hull, target.clipBox);
            int range[4];
            if ((!carried || own.inside) && HullPixels(hull, own, target.clipBox, range) &&
                !Wanted<O>(target, range[0], range[1], range[2], range[3]))
                return 0;
            if (!carried)
                place = own;
        }
        // The three tests decide alone, so the cheapest, on the extent at
        // hand, goes first: most pieces that reach it are below a pixel.
        flat = hull.x1 - hull.x0 < 1 && hull.y1 - hull.y0 < 1;
        if (!flat)
            flat = Uniform(p, components);
        if (!flat) {
            const double ratio = ControlPolygonArea(PatchBoundaryPath(p)) / topArea * 100;
            flat = std::isfinite(ratio) && threshold >= ratio;
        }
    }
    if (flat) {
        PaintFlat<O>(p, place, target);
        return 1;
    }
    PatchRecord quarters[4];
    std::size_t pieces = 0;
    if constexpr (O == Order::kPlain) {
        SplitPatch(p, quarters);
        for (const PatchRecord& q : quarters)
            pieces += Fill<O>(q, target, components, topArea, threshold, place);
        return pieces;
    }
    // The quarters' skip tests need their extents, which the split takes
    // on the way where the record is tame (and so are its quarters).
    Hull hulls[4];
    if (place.tame)
        SplitPatchWithHulls(p, quarters, hulls);
    else
        SplitPatch(p, quarters);
    const auto hullOf = [&](int i) { return place.tame ? &hulls[i] : nullptr; };
    // The skip test of a quarter that carries this place, here, where it
    // costs no call; in turn, since the quarters painted before it take
    // pixels.
    const bool passed = place.tame && place.inside && place.near;
    const auto fill = [&](int i) {
        int range[4];
        if (passed && HullPixels(hulls[i], place, target.clipBox, range) &&
            !Wanted<O>(target, range[0], range[1], range[2], range[3]))
            return;
        pieces += Fill<O>(quarters[i], target, components, topArea, threshold, place, hullOf(i));
    };
    if constexpr (O == Order::kLastFirst) {
        for (int i = 3; i >= 0; --i)
            fill(i);
    } else {
        for (int i = 0; i < 4; ++i)
            fill(i);
    }
    return pieces;
}

} // namespace PatchDetail

// Paints one patch: split into quarters until a piece is uniform in
// colour, small against the top area (threshold in percent), or smaller
// than a pixel both ways; each piece is filled flat in its first corner's
// colour, as binary spans times the area's cover. Returns the pieces
// painted.
template <class Base>
std::size_t FillPatch(const PatchRecord& p, PatchTarget<Base>& target, int components, double topArea,
                      double threshold)
{
    // Nothing carried over yet: the first piece works out its own place.
    return PatchDetail::Fill<PatchDetail::Order::kPlain>(p, target, components, topArea, threshold,
                                                         {PatchDetail::Tame(p), false, false});
}

// A patch with its top area, as a mesh hands it over.
struct PatchItem {
    PatchRecord record;
    double top;
};

// Whether an opaque colour at cover 255 replaces the pixel, whatever it
// held: a base (or the format under a renderer) says so.
template <class Base> bool ReplacesAtFullCover(const Base& base)
{
    if constexpr (requires { base.ReplacesAtFullCover(); })
        return base.ReplacesAtFullCover();
    else if constexpr (requires { base.ren().ReplacesAtFullCover(); })
        return base.ren().ReplacesAtFullCover();
    else
        return false;
}

// Paints patches with the bytes of FillPatch on each in turn. Where the
// base replaces pixels at full cover they go last piece first (Overpaint).
// Returns the pieces painted.
template <class Base>
std::size_t FillPatches(const PatchItem* items, std::size_t count, PatchTarget<Base>& target, int components,
                        double threshold)
{
    using PatchDetail::Order;
    std::size_t pieces = 0;
    // The pixels the pieces can reach: the patches' extent a pixel wider,
    // and its cut to the clip box a pixel wider (a clipped piece lies on the
    // box's sides); all the area's when a patch is too far out for that.
    int window[4] = {-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
    if (count && ReplacesAtFullCover(target.base)) {
        PatchDetail::Hull all{0, 0, 0, 0, true};
        bool bounded = true;
        for (std::size_t i = 0; i < count && bounded; ++i) {
            bounded = PatchDetail::Tame(items[i].record);
            if (!bounded)
                break;
            const PatchDetail::Hull h = PatchDetail::HullOf(items[i].record, true);
            all = i ? PatchDetail::Hull{std::min(all.x0, h.x0), std::min(all.y0, h.y0), std::max(all.x1, h.x1),
                                        std::max(all.y1, h.y1), true}
                    : h;
        }
        int own[4], cut[4];
        if (bounded && PatchDetail::HullPixels(all, {true, true, true}, nullptr, own) &&
            PatchDetail::HullPixels(all, {true, false, true}, target.clipBox, cut)) {
            window[0] = std::min(own[0] - 1, cut[0]);
            window[1] = std::min(own[1] - 1, cut[1]);
            window[2] = std::max(own[2] + 1, cut[2]);
            window[3] = std::max(own[3] + 1, cut[3]);
        }
    }
    PatchDetail::Overpaint overpaint;
    if (count && ReplacesAtFullCover(target.base) && overpaint.Build(target.rows, window[0], window[1], window[2], window[3])) {
        target.overpaint = &overpaint;
        for (std::size_t i = count; i--;)
            pieces += PatchDetail::Fill<Order::kLastFirst>(items[i].record, target, components, items[i].top,
                                                           threshold, {PatchDetail::Tame(items[i].record), false, false});
        if (overpaint.anyPartial)
            for (std::size_t i = 0; i < count; ++i)
                PatchDetail::Fill<Order::kPartial>(items[i].record, target, components, items[i].top, threshold,
                                                   {PatchDetail::Tame(items[i].record), false, false});
        target.overpaint = nullptr;
        return pieces;
    }
    for (std::size_t i = 0; i < count; ++i)
        pieces += FillPatch(items[i].record, target, components, items[i].top, threshold);
    return pieces;
}

} // namespace Zorvane::Folian::DAL::Rendering
