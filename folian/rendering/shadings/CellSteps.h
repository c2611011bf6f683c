/*
 * Walks a line given in 1/256 pixel through the pixels it crosses and tells a grid how much of
 * each it covers. Line cuts the segment at row boundaries and Row cuts each piece at column
 * boundaries, both by floored integer division whose remainder is carried on, so rounding does not
 * build up. The grid is the deriving class itself, and Add acts on whichever cell the last Move
 * chose.
 */
#pragma once

#include <agg_basics.h>

namespace Zorvane::Folian::DAL::Rendering {

// AGG's integer line steps (rasterizer_cells_aa::line and render_hline)
// for a dense grid of cells: Grid provides Move(ex, ey), which makes a cell
// current, and Add(cover, area), which adds to it, so each pixel's cover
// and area totals come out as AGG's.
template <class Grid> class CellSteps {
protected:
    // The covers added along one line sum to y2 - y1, so a line with falling y adds negative
    // covers and the two sides of a closed outline cancel.
    [[gnu::always_inline]] void Line(int x1, int y1, int x2, int y2)
    {
        constexpr int kScale = agg::poly_subpixel_scale, kMask = agg::poly_subpixel_mask;
        constexpr int kShift = agg::poly_subpixel_shift;
        long long dy = (long long)y2 - y1;
        const long long dx = (long long)x2 - x1;
        int ey1 = y1 >> kShift;
        const int ey2 = y2 >> kShift;
        const int fy1 = y1 & kMask, fy2 = y2 & kMask;
        Self().Move(x1 >> kShift, ey1);
        if (ey1 == ey2) {
            Row(ey1, x1, fy1, x2, fy2);
            return;
        }
        int incr = 1, first = kScale;
        if (dx == 0) {
            // One column: each inner row's cell takes the same share.
            const int ex = x1 >> kShift;
            // A vertical line enters and leaves a cell at the same fraction, so the fx1 + fx2 of
            // Row becomes twice that fraction. From y 64 to y 640 the three rows get covers 192,
            // 256 and 128, in all 576.
            const int twoFx = (x1 - (ex << kShift)) << 1;
            if (dy < 0) {
                first = 0;
                incr = -1;
            }
            int delta = first - fy1;
            Self().Add(delta, twoFx * delta);
            ey1 += incr;
            Self().Move(ex, ey1);
            delta = first + first - kScale;
            const int area = twoFx * delta;
            while (ey1 != ey2) {
                Self().Add(delta, area);
                ey1 += incr;
                Self().Move(ex, ey1);
            }
            delta = fy2 - kScale + first;
            Self().Add(delta, twoFx * delta);
            return;
        }
        long long p = (kScale - fy1) * dx;
        if (dy < 0) {
            p = fy1 * dx;
            first = 0;
            incr = -1;
            dy = -dy;
        }
        int delta = int(p / dy), mod = int(p % dy);
        // Division truncates toward zero; this makes it a floor, with mod from 0 to dy - 1, which
        // the carry below relies on.
        if (mod < 0) {
            --delta;
            mod += int(dy);
        }
        int xFrom = x1 + delta;
        Row(ey1, x1, fy1, xFrom, first);
        ey1 += incr;
        Self().Move(xFrom >> kShift, ey1);
        if (ey1 != ey2) {
            p = kScale * dx;
            int lift = int(p / dy), rem = int(p % dy);
            if (rem < 0) {
                --lift;
                rem += int(dy);
            }
            // Biased by -dy, so that reaching 0 means one more whole step. With fy1 = 0, dx = 256
            // and dy = 768, lift is 85 and rem 256, and the rows advance by 85, 85 and 86.
            mod -= int(dy);
            while (ey1 != ey2) {
                delta = lift;
                mod += rem;
                if (mod >= 0) {
                    mod -= int(dy);
                    ++delta;
                }
                const int xTo = xFrom + delta;
                Row(ey1, xFrom, kScale - first, xTo, first);
                xFrom = xTo;
                ey1 += incr;
                // Row adds to the current cell without first moving to its start, so the next
                // row's cell must be chosen here.
                Self().Move(xFrom >> kShift, ey1);
            }
        }
        Row(ey1, xFrom, kScale - first, x2, fy2);
    }

    // One row's run of cells between two points of a line.
    void Row(int ey, int x1, int y1, int x2, int y2)
    {
        constexpr int kScale = agg::poly_subpixel_scale, kMask = agg::poly_subpixel_mask;
        constexpr int kShift = agg::poly_subpixel_shift;
        int ex1 = x1 >> kShift;
        const int ex2 = x2 >> kShift;
        const int fx1 = x1 & kMask, fx2 = x2 & kMask;
        if (y1 == y2) {
            Self().Move(ex2, ey);
            return;
        }
        if (ex1 == ex2) {
            const int delta = y2 - y1;
            Self().Add(delta, (fx1 + fx2) * delta);
            return;
        }
        int p = (kScale - fx1) * (y2 - y1), first = kScale, incr = 1;
        long long dx = (long long)x2 - x1;
        if (dx < 0) {
            p = fx1 * (y2 - y1);
            first = 0;
            incr = -1;
            dx = -dx;
        }
        int delta = int(p / dx), mod = int(p % dx);
        if (mod < 0) {
            --delta;
            mod += int(dx);
        }
        Self().Add(delta, (fx1 + first) * delta);
        ex1 += incr;
        Self().Move(ex1, ey);
        y1 += delta;
        if (ex1 != ex2) {
            // y1 has already advanced by delta, so adding it back gives the full height of the
            // piece.
            p = kScale * (y2 - y1 + delta);
            int lift = int(p / dx), rem = int(p % dx);
            if (rem < 0) {
                --lift;
                rem += int(dx);
            }
            mod -= int(dx);
            while (ex1 != ex2) {
                delta = lift;
                mod += rem;
                if (mod >= 0) {
                    mod -= int(dx);
                    ++delta;
                }
                Self().Add(delta, kScale * delta);
                y1 += delta;
                ex1 += incr;
                Self().Move(ex1, ey);
            }
        }
        // The last cell takes the height that is left, which keeps the row's sum exact. From (128,
        // 0) to (640, 128) the cells get 32, 64 and 32.
        delta = y2 - y1;
        Self().Add(delta, (fx2 + kScale - first) * delta);
    }

private:
    // Valid only when Grid derives from CellSteps<Grid>.
    Grid& Self() { return static_cast<Grid&>(*this); }
};

} // namespace Zorvane::Folian::DAL::Rendering
