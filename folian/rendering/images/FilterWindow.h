#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Pieces of the filtered generators' inner step: the exact division of a
// channel sum by the weight sum, and (where SSE2 exists) the weighted sum of
// an RGB window or of a one-channel window. All give the integers of the
// plain steps, bit for bit.
namespace Zorvane::Folian::AGG {

// The least l with 2^l >= d, for d >= 1.
inline int CeilLog2(std::uint32_t d) { return d <= 1 ? 0 : 32 - __builtin_clz(d - 1); }

// floor(n / d) for every 0 <= n < 2^31 and 1 <= d <= 2^31, as (n x m) >> s
// with s = 31 + ceil(log2 d) and m = floor(2^s / d) + 1: then 2^s < m x d
// <= 2^s + 2^(s - 31), which makes the quotient exact over 31 bits, and
// n x m stays below 2^63. One multiplication in place of a division.
class ExactDivisor {
public:
    ExactDivisor() : ExactDivisor(1) {}
    explicit ExactDivisor(std::uint32_t d)
    {
        const int l = CeilLog2(d);
        shift_ = 31 + l;
        m_ = (std::uint64_t(1) << shift_) / d + 1;
    }
    std::uint32_t operator()(std::uint32_t n) const { return std::uint32_t((n * m_) >> shift_); }

private:
    std::uint64_t m_ = 0;
    int shift_ = 0;
};

#if defined(__SSE2__)
#define FOLIAN_RGB_WINDOW_SSE2 1

// The filtered pixel of a window of 3-byte pixels, at most 8 columns by 6
// rows. Two rows go side by side, so that one multiply-add takes a channel's
// taps of both: a block of four pixels (12 bytes) gives lanes r g b r,
// g b r g and b r g b, which are added up at the end.
namespace RgbWindow {

constexpr int kBlocks = 2, kPairs = 3;
constexpr int kColumns = 4 * kBlocks, kRows = 2 * kPairs;
constexpr std::int32_t kMaxSum = ((1 << 26) - (1 << 13) - 1) / 255;

struct Weights {
    // The division by the sum as (n x m) >> s over 26 bits (m in lanes 0
    // and 2), when every channel sum fits in them.
    __m128i m, s;
    bool divides = false;
    int pairs = 0, blocks = 0;
    int shape = 0; // which unrolled sum: 4 x (pairs - 1) + last - 1 in one block, 11 + last in two
    std::int32_t sum = 0;
    // Columns 4k..4k+3, row pair p: the weights of each 16-bit lane of the
    // three interleaved vectors (two rows' channels side by side); taps
    // outside the window weigh 0. Block by block, after the fields above:
    // a window of one block reads one run of cache lines, which a span
    // takes from about 150 such entries.
    __m128i w[kBlocks][kPairs][3];
};

// The weights (wy x wx + 2^13) >> 14 of the taps xh0 + i x rxInv (i <
// columns) and yh0 + j x ryInv (j < rows) of `lut`, and their sum.
inline void Make(const std::int16_t* lut, int xh0, int yh0, int rxInv, int ryInv, int columns, int rows,
                 Weights& out)
{
    // Each column's weight twice, as the two 16-bit halves of a lane.
    alignas(16) std::uint32_t x[kColumns] = {};
    std::int16_t y[kRows] = {};
    bool negative = false;
    for (int i = 0, xh = xh0; i < columns; ++i, xh += rxInv) {
        x[i] = std::uint32_t(std::uint16_t(lut[xh])) * 0x10001u;
        negative |= lut[xh] < 0;
    }
    for (int j = 0, yh = yh0; j < rows; ++j, yh += ryInv) {
        y[j] = lut[yh];
        negative |= lut[yh] < 0;
    }
    out.pairs = (rows + 1) / 2;
    out.blocks = (columns + 3) / 4;
    const int last = columns - 4 * (out.blocks - 1);
    out.shape = out.blocks == 1 ? 4 * (out.pairs - 1) + last - 1 : 11 + last;
    const __m128i half = _mm_set1_epi32(1 << 13), ones = _mm_set1_epi16(1);
    __m128i total = _mm_setzero_si128();
    for (int p = 0; p < out.pairs; ++p) {
        const __m128i ys = _mm_set1_epi32(
            std::int32_t(std::uint16_t(y[2 * p]) | (std::uint32_t(std::uint16_t(y[2 * p + 1])) << 16)));
        for (int k = 0; k < out.blocks; ++k) {
            const __m128i xs = _mm_load_si128(reinterpret_cast<const __m128i*>(x + 4 * k));
            const __m128i lo = _mm_mullo_epi16(xs, ys), hi = _mm_mulhi_epi16(xs, ys);
            const __m128i a = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, hi), half), 14);
            const __m128i b = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(lo, hi), half), 14);
            // Lanes: the weight pairs of columns 0..3; each vector's lane
            // takes the column its channel sits in.
            const __m128i w = _mm_packs_epi32(a, b);
            out.w[k][p][0] = _mm_shuffle_epi32(w, _MM_SHUFFLE(1, 0, 0, 0));
            out.w[k][p][1] = _mm_shuffle_epi32(w, _MM_SHUFFLE(2, 2, 1, 1));
            out.w[k][p][2] = _mm_shuffle_epi32(w, _MM_SHUFFLE(3, 3, 3, 2));
            total = _mm_add_epi32(total, _mm_madd_epi16(w, ones));
        }
    }
    alignas(16) std::int32_t t[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(t), total);
    out.sum = t[0] + t[1] + t[2] + t[3];
    // floor(n / d) = (n x m) >> s for n < 2^26 with s = 26 + ceil(log2 d)
    // and m = floor(2^s / d) + 1 (at most 2^27); with no weight negative a
    // channel sum is at most 255 x d + 2^13, below 2^26 for d <= kMaxSum.
    out.divides = !negative && out.sum >= 1 && out.sum <= kMaxSum;
    if (out.divides) {
        const int l = CeilLog2(std::uint32_t(out.sum));
        const std::uint32_t m = std::uint32_t((std::uint64_t(1) << (26 + l)) / std::uint32_t(out.sum) + 1);
        out.m = _mm_set1_epi32(std::int32_t(m));
        out.s = _mm_cvtsi32_si128(26 + l);
    }
}

// The 3 x C bytes from p, rows a and b interleaved byte by byte: bytes
// 0..7 of each in lo, 8..11 in hi. Only those bytes are read.
template <int C> inline void Load(const std::uint8_t* a, const std::uint8_t* b, __m128i& lo, __m128i& hi)
{
    constexpr int n = 3 * C;
    if constexpr (n >= 8) {
        lo = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    } else {
        std::uint64_t a0 = 0, b0 = 0;
        std::memcpy(&a0, a, n);
        std::memcpy(&b0, b, n);
        lo = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&a0)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&b0)));
    }
    std::uint32_t a1 = 0, b1 = 0;
    if constexpr (n > 8) {
        std::memcpy(&a1, a + 8, n - 8);
        std::memcpy(&b1, b + 8, n - 8);
    }
    hi = _mm_unpacklo_epi8(_mm_cvtsi32_si128(std::int32_t(a1)), _mm_cvtsi32_si128(std::int32_t(b1)));
}

// One block of C pixels of rows a and b under the weights w.
template <int C>
inline void Block(const std::uint8_t* a, const std::uint8_t* b, const __m128i* w, __m128i& s0, __m128i& s1,
                  __m128i& s2)
{
    __m128i lo, hi;
    Load<C>(a, b, lo, hi);
    const __m128i zero = _mm_setzero_si128();
    s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w[0]));
    if constexpr (C > 1)
        s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w[1]));
    if constexpr (C > 2)
        s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w[2]));
}

// The lanes r g b (and one spare) of the three sums.
inline __m128i Reduce(__m128i s0, __m128i s1, __m128i s2)
{
    __m128i t = _mm_add_epi32(s0, _mm_or_si128(_mm_srli_si128(s0, 12), _mm_slli_si128(s1, 4)));
    t = _mm_add_epi32(t, _mm_or_si128(_mm_srli_si128(s1, 8), _mm_slli_si128(s2, 8)));
    return _mm_add_epi32(t, _mm_srli_si128(s2, 4));
}

// A window of one block: Pairs row pairs of C columns, unrolled.
template <int Pairs, int C>
inline __m128i OneBlock(const std::uint8_t* row, std::ptrdiff_t stride, int rows, const Weights& w)
{
    __m128i s0 = _mm_setzero_si128(), s1 = s0, s2 = s0;
#pragma GCC unroll 3
    for (int p = 0; p < Pairs; ++p, row += 2 * stride)
        // A last row without a partner pairs with itself at weight 0.
        Block<C>(row, row + (2 * p + 1 < rows ? stride : 0), w.w[0][p], s0, s1, s2);
    return Reduce(s0, s1, s2);
}

template <int C> inline __m128i TwoBlocks(const std::uint8_t* row, std::ptrdiff_t stride, int rows, const Weights& w)
{
    __m128i s0 = _mm_setzero_si128(), s1 = s0, s2 = s0;
    for (int p = 0; p < w.pairs; ++p, row += 2 * stride) {
        const std::uint8_t* b = row + (2 * p + 1 < rows ? stride : 0);
        Block<4>(row, b, w.w[0][p], s0, s1, s2);
        Block<C>(row + 12, b + 12, w.w[1][p], s0, s1, s2);
    }
    return Reduce(s0, s1, s2);
}

// The window's weighted channels in lanes 0..2; `rows` is the one the
// weights were made for.
inline __m128i Sum(const std::uint8_t* row, std::ptrdiff_t stride, int rows, const Weights& w)
{
    switch (w.shape) {
    case 0: return OneBlock<1, 1>(row, stride, rows, w);
    case 1: return OneBlock<1, 2>(row, stride, rows, w);
    case 2: return OneBlock<1, 3>(row, stride, rows, w);
    case 3: return OneBlock<1, 4>(row, stride, rows, w);
    case 4: return OneBlock<2, 1>(row, stride, rows, w);
    case 5: return OneBlock<2, 2>(row, stride, rows, w);
    case 6: return OneBlock<2, 3>(row, stride, rows, w);
    case 7: return OneBlock<2, 4>(row, stride, rows, w);
    case 8: return OneBlock<3, 1>(row, stride, rows, w);
    case 9: return OneBlock<3, 2>(row, stride, rows, w);
    case 10: return OneBlock<3, 3>(row, stride, rows, w);
    case 11: return OneBlock<3, 4>(row, stride, rows, w);
    case 12: return TwoBlocks<1>(row, stride, rows, w);
    case 13: return TwoBlocks<2>(row, stride, rows, w);
    case 14: return TwoBlocks<3>(row, stride, rows, w);
    default: return TwoBlocks<4>(row, stride, rows, w);
    }
}

// Adds the window's weighted channels to a[0..2].
inline void Add(const std::uint8_t* row, std::ptrdiff_t stride, int rows, const Weights& w, std::int32_t* a)
{
    alignas(16) std::int32_t t[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(t), Sum(row, stride, rows, w));
    a[0] += t[0];
    a[1] += t[1];
    a[2] += t[2];
}

// The bytes r, g, b, 255 of the filtered pixel: the sums from 2^13 divided
// by the weight sum, each clamped to 0..255. Needs w.divides.
inline std::uint32_t Pixel(const std::uint8_t* row, std::ptrdiff_t stride, int rows, const Weights& w)
{
    __m128i n = _mm_add_epi32(Sum(row, stride, rows, w), _mm_set1_epi32(1 << 13));
    n = _mm_andnot_si128(_mm_srai_epi32(n, 31), n); // a negative sum divides to at most 0
    const __m128i q02 = _mm_srl_epi64(_mm_mul_epu32(n, w.m), w.s);
    const __m128i q13 = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), w.m), w.s);
    const __m128i q = _mm_or_si128(q02, _mm_slli_epi64(q13, 32));
    // Quotients below 2^26: the signed then unsigned packs clamp to 255.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q, q), q);
    return (std::uint32_t(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu) | 0xFF000000u;
}

} // namespace RgbWindow

// The weighted sum of a window of 1-byte pixels, at most 8 columns by 6
// rows: two rows interleaved byte by byte, so that one multiply-add takes
// two rows' taps of four columns.
namespace GrayWindow {

constexpr int kColumns = 8, kPairs = 3, kRows = 2 * kPairs;

struct Weights {
    int pairs = 0, columns = 0;
    // Columns 4k..4k+3, row pair p: the 16-bit weights of rows 2p and 2p+1
    // side by side, column by column; taps outside the window weigh 0.
    // Block by block after the shape: a window of one block reads one run.
    __m128i w[2][kPairs];
};

// The weights (wy x wx + 2^13) >> 14 of the taps xh0 + i x rxInv (i <
// columns) and yh0 + j x ryInv (j < rows) of `lut`; returns their sum.
inline std::int32_t Make(const std::int16_t* lut, int xh0, int yh0, int rxInv, int ryInv, int columns, int rows,
                         Weights& out)
{
    // Each column's weight twice, as the two 16-bit halves of a lane, and
    // the rows' weights in pairs: the products come out in the lanes' order.
    alignas(16) std::uint32_t x[kColumns] = {};
    std::uint16_t y[kRows] = {};
    for (int i = 0, xh = xh0; i < columns; ++i, xh += rxInv)
        x[i] = std::uint32_t(std::uint16_t(lut[xh])) * 0x10001u;
    for (int j = 0, yh = yh0; j < rows; ++j, yh += ryInv)
        y[j] = std::uint16_t(lut[yh]);
    out.pairs = (rows + 1) / 2;
    out.columns = columns;
    const int blocks = (columns + 3) / 4;
    const __m128i half = _mm_set1_epi32(1 << 13), ones = _mm_set1_epi16(1);
    __m128i total = _mm_setzero_si128();
    for (int p = 0; p < out.pairs; ++p) {
        const __m128i ys = _mm_set1_epi32(std::int32_t(y[2 * p] | (std::uint32_t(y[2 * p + 1]) << 16)));
        for (int k = 0; k < blocks; ++k) {
            const __m128i xs = _mm_load_si128(reinterpret_cast<const __m128i*>(x + 4 * k));
            const __m128i lo = _mm_mullo_epi16(xs, ys), hi = _mm_mulhi_epi16(xs, ys);
            const __m128i a = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, hi), half), 14);
            const __m128i b = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(lo, hi), half), 14);
            out.w[k][p] = _mm_packs_epi32(a, b);
            total = _mm_add_epi32(total, _mm_madd_epi16(out.w[k][p], ones));
        }
    }
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(1, 0, 3, 2)));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(total);
}

// C bytes from a and from b, interleaved: a0 b0 a1 b1 ... Only those bytes
// are read.
template <int C> inline __m128i Load(const std::uint8_t* a, const std::uint8_t* b)
{
    if constexpr (C == 8)
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    if constexpr (C == 4) {
        std::int32_t a0, b0;
        std::memcpy(&a0, a, 4);
        std::memcpy(&b0, b, 4);
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(a0), _mm_cvtsi32_si128(b0));
    }
    std::uint64_t a0 = 0, b0 = 0;
    std::memcpy(&a0, a, C);
    std::memcpy(&b0, b, C);
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(std::int64_t(a0)), _mm_cvtsi64_si128(std::int64_t(b0)));
}

template <int Pairs, int C>
inline std::int32_t SumOf(const std::uint8_t* row, std::ptrdiff_t stride, int rows, const Weights& w)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
#pragma GCC unroll 3
    for (int p = 0; p < Pairs; ++p, row += 2 * stride) {
        // A last row without a partner pairs with itself at weight 0.
        const __m128i x = Load<C>(row, row + (2 * p + 1 < rows ? stride : 0));
        total = _mm_add_epi32(total, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), w.w[0][p]));
        if constexpr (C > 4)
            total = _mm_add_epi32(total, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), w.w[1][p]));
    }
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(1, 0, 3, 2)));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(total);
}

template <int Pairs>
[[gnu::noinline]] std::int32_t SumOfPairs(const std::uint8_t* row, std::ptrdiff_t stride, int rows, const Weights& w)
{
    switch (w.columns) {
    case 1: return SumOf<Pairs, 1>(row, stride, rows, w);
    case 2: return SumOf<Pairs, 2>(row, stride, rows, w);
    case 3: return SumOf<Pairs, 3>(row, stride, rows, w);
    case 4: return SumOf<Pairs, 4>(row, stride, rows, w);
    case 5: return SumOf<Pairs, 5>(row, stride, rows, w);
    case 6: return SumOf<Pairs, 6>(row, stride, rows, w);
    case 7: return SumOf<Pairs, 7>(row, stride, rows, w);
    default: return SumOf<Pairs, 8>(row, stride, rows, w);
    }
}

// The window's weighted sum; `rows` is the one the weights were made for.
inline std::int32_t Sum(const std::uint8_t* row, std::ptrdiff_t stride, int rows, const Weights& w)
{
    // Four by four, the window of a picture halved, inline.
    if (w.columns == 4 && w.pairs == 2)
        return SumOf<2, 4>(row, stride, rows, w);
    switch (w.pairs) {
    case 1: return SumOfPairs<1>(row, stride, rows, w);
    case 2: return SumOfPairs<2>(row, stride, rows, w);
    default: return SumOfPairs<3>(row, stride, rows, w);
    }
}

} // namespace GrayWindow
#endif

} // namespace Zorvane::Folian::AGG
