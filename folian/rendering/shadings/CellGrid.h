#pragma once

#include <agg_basics.h>

#include "folian/rendering/shadings/CellSteps.h"

#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zorvane::Folian::DAL::Rendering {

// AGG's cells of a small closed outline summed in a dense grid instead of
// the rasterizer's cell store: the lines take the same integer steps as
// rasterizer_cells_aa::line and render_hline, so each pixel's cover and
// area totals are AGG's, without the store's blocks and its sort. Sweep
// turns them into the anti-aliased covers of AGG's sweep under the
// non-zero rule with no gamma, and leaves the grid cleared for the next
// outline.
class CellGrid : private CellSteps<CellGrid> {
    friend class CellSteps<CellGrid>;

public:
    // Outlines whose cells fit in this many pixels (and rows this wide)
    // take the grid.
    static constexpr int kMaxCells = 4096;
    static constexpr int kMaxWidth = 256;

    // Takes the outline's extent in 1/256 pixel; false when its cells do
    // not fit the grid.
    bool Reset(int minX, int minY, int maxX, int maxY)
    {
        const long long w = (long long)(maxX >> agg::poly_subpixel_shift) - (minX >> agg::poly_subpixel_shift) + 1;
        const long long h = (long long)(maxY >> agg::poly_subpixel_shift) - (minY >> agg::poly_subpixel_shift) + 1;
        // Rows are kept four cells at a time; the cells past the width
        // stay 0.
        const long long stride = (w + 3) & ~3ll;
        if (w > kMaxWidth || stride * h > kMaxCells)
            return false;
        if (!cells_)
            cells_.reset(new Cell[kMaxCells]());
        x0_ = minX >> agg::poly_subpixel_shift;
        y0_ = minY >> agg::poly_subpixel_shift;
        w_ = int(w);
        h_ = int(h);
        stride_ = int(stride);
        current_ = cells_.get();
        return true;
    }

    void Line(int x1, int y1, int x2, int y2) { CellSteps<CellGrid>::Line(x1, y1, x2, y2); }

    // Calls run(y, x, len, covers) for each run of pixels whose cover is
    // not 0, row by row, left to right, and clears the cells. The covers
    // may be read 16 bytes past a run's end.
    template <class Run> void Sweep(Run&& run)
    {
        alignas(16) std::uint8_t covers[kMaxWidth + 4 + 32];
        for (int r = 0; r < h_; ++r) {
            Cell* row = cells_.get() + r * stride_;
            Covers(row, covers);
            // A closed outline's covers sum to 0 over a row, so the row
            // is 0 before its first cell and after its last.
#if defined(__SSE2__)
            // Sixteen covers at a time, 0 past the width so that a run
            // ends there.
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(covers + w_), zero);
            const auto zeros = [&](int at) {
                return unsigned(_mm_movemask_epi8(
                    _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(covers + at)), zero)));
            };
            for (int c = 0; c < w_;) {
                const unsigned painted = ~zeros(c) & 0xFFFFu;
                if (!painted) {
                    c += 16;
                    continue;
                }
                const int start = c + __builtin_ctz(painted);
                if (start >= w_)
                    break;
                c = start;
                unsigned ends;
                while (!(ends = zeros(c)))
                    c += 16;
                c += __builtin_ctz(ends);
                run(y0_ + r, x0_ + start, unsigned(c - start), covers + start);
            }
#else
            for (int c = 0; c < w_;) {
                while (c < w_ && covers[c] == 0)
                    ++c;
                if (c == w_)
                    break;
                const int start = c;
                while (c < w_ && covers[c] != 0)
                    ++c;
                run(y0_ + r, x0_ + start, unsigned(c - start), covers + start);
            }
#endif
        }
    }

private:
    struct Cell {
        int cover = 0, area = 0;
    };

    // AGG's calculate_alpha for each pixel of a row: the cover summed from
    // the left, doubled to the area's scale, less the cell's area, shifted
    // to the cover's scale, its magnitude capped at 255. The row's cells are
    // cleared as they are read.
    void Covers(Cell* row, std::uint8_t* covers) const
    {
        constexpr int kShift = agg::poly_subpixel_shift + 1;
        constexpr int kDown = 2 * agg::poly_subpixel_shift + 1 - 8;
        int c = 0;
#if defined(__SSE2__)
        __m128i carry = _mm_setzero_si128();
        const __m128i zero = _mm_setzero_si128();
        for (; c < stride_; c += 4) {
            __m128i* at = reinterpret_cast<__m128i*>(row + c);
            const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(at));
            const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(at + 1));
            _mm_storeu_si128(at, zero);
            _mm_storeu_si128(at + 1, zero);
            __m128i cover = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i area = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
            cover = _mm_add_epi32(cover, _mm_slli_si128(cover, 4));
            cover = _mm_add_epi32(cover, _mm_slli_si128(cover, 8));
            cover = _mm_add_epi32(cover, carry);
            carry = _mm_shuffle_epi32(cover, _MM_SHUFFLE(3, 3, 3, 3));
            __m128i v = _mm_srai_epi32(_mm_sub_epi32(_mm_slli_epi32(cover, kShift), area), kDown);
            const __m128i sign = _mm_srai_epi32(v, 31);
            v = _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
            v = _mm_packs_epi32(v, v);
            v = _mm_packus_epi16(v, v);
            const int bytes = _mm_cvtsi128_si32(v);
            std::memcpy(covers + c, &bytes, 4);
        }
#else
        int cover = 0;
        for (; c < stride_; ++c) {
            cover += row[c].cover;
            int alpha = ((cover << kShift) - row[c].area) >> kDown;
            row[c] = Cell{};
            if (alpha < 0)
                alpha = -alpha;
            covers[c] = std::uint8_t(alpha > 255 ? 255 : alpha);
        }
#endif
    }

    void Move(int ex, int ey) { current_ = cells_.get() + (ey - y0_) * stride_ + (ex - x0_); }
    void Add(int cover, int area)
    {
        current_->cover += cover;
        current_->area += area;
    }

    std::unique_ptr<Cell[]> cells_;
    Cell* current_ = nullptr;
    int x0_ = 0, y0_ = 0, w_ = 0, h_ = 0, stride_ = 0;
};

} // namespace Zorvane::Folian::DAL::Rendering
