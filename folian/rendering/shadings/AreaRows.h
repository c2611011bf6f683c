#pragma once

#include <agg_scanline_u.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "folian/ErrorCodes.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {

// The area a mesh paints (the area rasterizer, with the BBox when there is
// one), swept once into rows that each triangle and patch piece looks up
// by y instead of sweeping the area again. A renderer in AGG's sense:
// render_scanlines and the scanline intersections feed it.
class AreaRows {
public:
    struct Span {
        std::int32_t x, len;
        // The first cover's place in the covers, or a solid run's cover.
        std::size_t covers;
        bool solid;
    };

    void prepare() {}
    template <class Scanline> void render(const Scanline& sl)
    {
        const int y = sl.y();
        if (rows_.empty())
            y0_ = y;
        if (y < y0_ + std::int64_t(rows_.size()))
            return; // rows arrive in order; a repeat is ignored
        rows_.resize(std::size_t(y - y0_) + 1, {spans_.size(), 0});
        Row& row = rows_.back();
        row.first = spans_.size();
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n; --n, ++span) {
            if (span->len < 0) {
                Solid(row, span->x, -span->len, *span->covers);
                continue;
            }
            // Long runs of one cover (the inside of an area) are kept as
            // that cover alone: a page-wide area would be a byte a pixel.
            const std::uint8_t* c = span->covers;
            const int len = span->len;
            int literal = 0;
            for (int i = 0; i < len;) {
                int j = i + 1;
                std::uint64_t word, same = 0x0101010101010101ull * c[i];
                while (j + 8 <= len && (std::memcpy(&word, c + j, 8), word == same))
                    j += 8;
                while (j < len && c[j] == c[i])
                    ++j;
                if (j - i >= kMinSolid) {
                    Literal(row, span->x + literal, i - literal, c + literal);
                    Solid(row, span->x + i, j - i, c[i]);
                    literal = j;
                }
                i = j;
            }
            Literal(row, span->x + literal, len - literal, c + literal);
        }
        const std::uint64_t bytes = covers_.size() + spans_.size() * sizeof(Span) + rows_.size() * sizeof(Row) +
                                    blocks_ * std::uint64_t(kSolidRun);
        if (bytes > Quelm::GetLimits().shadingMeshBytes)
            Folian::Raise(ERR_NOT_ENOUGH_RESOURCES, "Zorvane::Folian::DAL::Rendering::Renderer::DrawShading", 2,
                          u"shadingMeshBytes");
    }

    bool Empty() const { return spans_.empty(); }
    int MinY() const { return y0_; }
    int MaxY() const { return y0_ + int(rows_.size()) - 1; }

    // Calls f(x, len, covers) for each stored piece of row y inside
    // [x, x + len).
    template <class F> void Overlap(int y, int x, int len, F&& f) const
    {
        if (y < y0_ || y > MaxY() || len <= 0)
            return;
        const Row& row = rows_[std::size_t(y - y0_)];
        const std::int64_t end = std::int64_t(x) + len;
        for (std::size_t i = row.first; i < row.first + row.count; ++i) {
            const Span& s = spans_[i];
            const std::int64_t a = std::max<std::int64_t>(x, s.x), b = std::min<std::int64_t>(end, std::int64_t(s.x) + s.len);
            if (s.x >= end)
                break;
            if (!s.solid) {
                if (a < b)
                    f(int(a), int(b - a), covers_.data() + s.covers + (a - s.x));
                continue;
            }
            for (std::int64_t at = a; at < b; at += kSolidRun)
                f(int(at), int(std::min<std::int64_t>(b - at, kSolidRun)), solid_[s.covers].get());
        }
    }

    // Whether [x, x + len) of row y lies inside one run of full cover,
    // where a product with the row's cover depends on the other cover
    // alone.
    bool Full(int y, int x, int len) const
    {
        if (y < y0_ || y > MaxY() || len <= 0)
            return false;
        const Row& row = rows_[std::size_t(y - y0_)];
        const std::int64_t end = std::int64_t(x) + len;
        for (std::size_t i = row.first; i < row.first + row.count; ++i) {
            const Span& s = spans_[i];
            if (s.x > x)
                return false;
            if (end <= std::int64_t(s.x) + s.len)
                return s.solid && s.covers == 255;
        }
        return false;
    }

    // The coverage of an anti-aliased scanline times the stored row's, in
    // runs of at most 256 pixels: f(x, y, len, covers) for each, in order.
    template <class Scanline, class F> void IntersectRuns(const Scanline& sl, F&& f) const
    {
        const int y = sl.y();
        if (y < y0_ || y > MaxY())
            return;
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n; --n, ++span) {
            if (span->len < 0)
                IntersectRun(y, span->x, unsigned(-span->len), span->covers, true, f);
            else
                IntersectRun(y, span->x, unsigned(span->len), span->covers, false, f);
        }
    }

    // The same for one run of covers (`solid`: its one cover throughout).
    template <class F>
    void IntersectRun(int y, int x0, unsigned len, const std::uint8_t* covers0, bool solid, F&& f) const
    {
        Overlap(y, x0, int(len), [&](int x, int count, const std::uint8_t* covers) {
            std::uint8_t products[256];
            const std::uint8_t* own = covers0 + (solid ? 0 : x - x0);
            for (int done = 0; done < count;) {
                const int run = std::min(count - done, int(sizeof products));
                int i = 0;
#if defined(__SSE2__)
                // Eight products at a time in 16-bit lanes: 255 x 255 is
                // the one product whose shift is one short.
                const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(short(255 * 255));
                const __m128i same = _mm_set1_epi16(short(*own));
                for (; i + 8 <= run; i += 8) {
                    const __m128i mine =
                        solid ? same
                              : _mm_unpacklo_epi8(
                                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(own + done + i)), zero);
                    const __m128i theirs =
                        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(covers + done + i)), zero);
                    const __m128i c = _mm_mullo_epi16(mine, theirs);
                    const __m128i p = _mm_sub_epi16(_mm_srli_epi16(c, 8), _mm_cmpeq_epi16(c, full));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(products + i), _mm_packus_epi16(p, p));
                }
#endif
                for (; i < run; ++i) {
                    const unsigned c = unsigned(solid ? *own : own[done + i]) * covers[done + i];
                    products[i] = std::uint8_t(c == 255 * 255 ? 255 : c >> 8);
                }
                f(x + done, y, unsigned(run), static_cast<const std::uint8_t*>(products));
                done += run;
            }
        });
    }

    // The same products as one scanline through `renderer` (AGG's scanline
    // renderers): add_cells joins runs as add_cell joins cells.
    template <class Scanline, class Renderer>
    void RenderIntersected(const Scanline& sl, agg::scanline_u8& out, Renderer& renderer) const
    {
        out.reset_spans();
        IntersectRuns(sl, [&](int x, int, unsigned len, const std::uint8_t* covers) { out.add_cells(x, len, covers); });
        if (out.num_spans()) {
            out.finalize(sl.y());
            renderer.render(out);
        }
    }

private:
    struct Row;
    void Literal(Row& row, int x, int len, const std::uint8_t* covers)
    {
        if (len <= 0)
            return;
        spans_.push_back({x, len, covers_.size(), false});
        covers_.insert(covers_.end(), covers, covers + len);
        ++row.count;
    }
    void Solid(Row& row, int x, int len, std::uint8_t cover)
    {
        if (!solid_[cover]) {
            solid_[cover].reset(new std::uint8_t[kSolidRun]);
            std::fill_n(solid_[cover].get(), kSolidRun, cover);
            ++blocks_;
        }
        spans_.push_back({x, len, cover, true});
        ++row.count;
    }

    struct Row {
        std::size_t first;
        std::uint32_t count;
    };
    // Solid runs are handed over in pieces of at most this many pixels,
    // each with a block of their cover.
    static constexpr std::int64_t kSolidRun = 65536;
    // Runs this long or longer are kept as their cover.
    static constexpr int kMinSolid = 32;
    int y0_ = 0;
    std::unique_ptr<std::uint8_t[]> solid_[256];
    std::size_t blocks_ = 0;
    std::vector<Row> rows_;
    std::vector<Span> spans_;
    std::vector<std::uint8_t> covers_;
};

} // namespace Zorvane::Folian::DAL::Rendering
