#pragma once

#include <agg_basics.h>
#include <agg_rendering_buffer.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "folian/rendering/agg/ColorTypes.h"

// The six target formats with one blend arithmetic for all of them (AGG's
// own gray and RGB blenders round differently: 255 over 0 at alpha 128 gives
// 128 there, 127 here), so a page renders with the same bytes in each.
namespace Zorvane::Folian::AGG {

// The three integer formulas every format uses.
struct BlendMath {
    // The weight of a colour of alpha `alpha` under cover byte `cover`.
    static unsigned Weight(unsigned alpha, unsigned cover) { return (alpha * (cover + 1)) >> 8; }
    // p + floor(w (s - p) / 256); the sum before the shift is never negative.
    static std::uint8_t Channel(unsigned p, unsigned s, unsigned w)
    {
        return std::uint8_t((p * 256 + w * s - w * p) >> 8);
    }
    static std::uint8_t Alpha(unsigned a, unsigned w) { return std::uint8_t(a + w - ((a * w + 255) >> 8)); }
};

// How a colour type's channels sit in a pixel of each family.
// Whether the eight bytes from `covers` are all 255.
inline bool FullCovers(const std::uint8_t* covers)
{
    std::uint64_t all;
    std::memcpy(&all, covers, sizeof all);
    return all == ~std::uint64_t(0);
}

// The end of the run of 255 bytes from n, eight at a time.
inline unsigned FullCoverEnd(const std::uint8_t* covers, unsigned n, unsigned len)
{
    while (n + 8 <= len && FullCovers(covers + n))
        n += 8;
    while (n < len && covers[n] == 255)
        ++n;
    return n;
}

template <class Color> struct ColorChannels;

template <> struct ColorChannels<gray8> {
    enum { count = 1 };
    static void Get(const gray8& c, std::uint8_t* out) { out[0] = c.v; }
    static gray8 Make(const std::uint8_t* in, unsigned alpha) { return gray8(in[0], alpha); }
};
template <> struct ColorChannels<rgba8> {
    enum { count = 3 };
    static void Get(const rgba8& c, std::uint8_t* out)
    {
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    }
    static rgba8 Make(const std::uint8_t* in, unsigned alpha) { return rgba8(in[0], in[1], in[2], alpha); }
};
template <> struct ColorChannels<cmyka8> {
    enum { count = 4 };
    static void Get(const cmyka8& c, std::uint8_t* out)
    {
        out[0] = c.c;
        out[1] = c.m;
        out[2] = c.y;
        out[3] = c.k;
    }
    static cmyka8 Make(const std::uint8_t* in, unsigned alpha) { return cmyka8(in[0], in[1], in[2], in[3], alpha); }
};

// A blender: the colour type, the channel count and whether an alpha byte
// follows the colour bytes.
template <class Color, bool WithAlpha> struct blender_family {
    using color_type = Color;
    enum { channels = ColorChannels<Color>::count, has_alpha = WithAlpha ? 1 : 0, pix_width = channels + has_alpha };

    // One pixel towards colour channels `s` at weight w (1..254; 255 copies).
    static void Blend(std::uint8_t* p, const std::uint8_t* s, unsigned w)
    {
        for (int i = 0; i < channels; ++i)
            p[i] = BlendMath::Channel(p[i], s[i], w);
        if (WithAlpha)
            p[channels] = BlendMath::Alpha(p[channels], w);
    }
    static void Copy(std::uint8_t* p, const std::uint8_t* s)
    {
        for (int i = 0; i < channels; ++i)
            p[i] = s[i];
        if (WithAlpha)
            p[channels] = 255;
    }
    // w = 0 leaves the pixel as it is under both formulas, so it is skipped.
    static void Paint(std::uint8_t* p, const std::uint8_t* s, unsigned w)
    {
        if (w == 255)
            Copy(p, s);
        else if (w != 0)
            Blend(p, s, w);
    }
};

using blender_graya = blender_family<gray8, true>;
using blender_gray = blender_family<gray8, false>;
using blender_rgba = blender_family<rgba8, true>;
using blender_rgb = blender_family<rgba8, false>;
using blender_cmyka = blender_family<cmyka8, true>;
using blender_cmyk = blender_family<cmyka8, false>;

// The pixel-format interface renderer_base and pixfmt_amask_adaptor use.
// Rows come from the accessor's 64-bit row product.
template <class Blender, class RenBuf = agg::rendering_buffer> class pixfmt_alpha_blend {
public:
    using rbuf_type = RenBuf;
    using row_data = typename rbuf_type::row_data;
    using blender_type = Blender;
    using color_type = typename Blender::color_type;
    using value_type = std::uint8_t;
    using Channels = ColorChannels<color_type>;
    enum { pix_width = Blender::pix_width, channels = Blender::channels, has_alpha = Blender::has_alpha };

    pixfmt_alpha_blend() = default;
    explicit pixfmt_alpha_blend(rbuf_type& rb) : rbuf_(&rb) {}
    void attach(rbuf_type& rb) { rbuf_ = &rb; }

    unsigned width() const { return rbuf_->width(); }
    unsigned height() const { return rbuf_->height(); }
    int stride() const { return rbuf_->stride(); }
    std::uint8_t* row_ptr(int y) { return rbuf_->row_ptr(y); }
    const std::uint8_t* row_ptr(int y) const { return rbuf_->row_ptr(y); }
    row_data row(int y) const { return rbuf_->row(y); }
    std::uint8_t* pix_ptr(int x, int y) { return rbuf_->row_ptr(y) + std::ptrdiff_t(x) * pix_width; }
    const std::uint8_t* pix_ptr(int x, int y) const { return rbuf_->row_ptr(y) + std::ptrdiff_t(x) * pix_width; }

    color_type pixel(int x, int y) const
    {
        const std::uint8_t* p = pix_ptr(x, y);
        return Channels::Make(p, has_alpha ? p[channels] : 255);
    }

    void copy_pixel(int x, int y, const color_type& c)
    {
        std::uint8_t s[channels];
        Channels::Get(c, s);
        std::uint8_t* p = pix_ptr(x, y);
        for (int i = 0; i < channels; ++i)
            p[i] = s[i];
        if (has_alpha)
            p[channels] = c.a;
    }

    void blend_pixel(int x, int y, const color_type& c, std::uint8_t cover)
    {
        if (c.a == 0)
            return;
        std::uint8_t s[channels];
        Channels::Get(c, s);
        Blender::Paint(pix_ptr(x, y), s, BlendMath::Weight(c.a, cover));
    }

    void copy_hline(int x, int y, unsigned len, const color_type& c)
    {
        std::uint8_t s[channels];
        Channels::Get(c, s);
        std::uint8_t* p = pix_ptr(x, y);
        for (unsigned n = 0; n < len; ++n, p += pix_width) {
            for (int i = 0; i < channels; ++i)
                p[i] = s[i];
            if (has_alpha)
                p[channels] = c.a;
        }
    }
    void copy_vline(int x, int y, unsigned len, const color_type& c)
    {
        for (unsigned n = 0; n < len; ++n)
            copy_pixel(x, y + int(n), c);
    }

    void blend_hline(int x, int y, unsigned len, const color_type& c, std::uint8_t cover)
    {
        if (c.a == 0)
            return;
        std::uint8_t s[channels];
        Channels::Get(c, s);
        const unsigned w = BlendMath::Weight(c.a, cover);
        std::uint8_t* p = pix_ptr(x, y);
        for (unsigned n = 0; n < len; ++n, p += pix_width)
            Blender::Paint(p, s, w);
    }
    void blend_vline(int x, int y, unsigned len, const color_type& c, std::uint8_t cover)
    {
        for (unsigned n = 0; n < len; ++n)
            blend_pixel(x, y + int(n), c, cover);
    }

    void blend_solid_hspan(int x, int y, unsigned len, const color_type& c, const std::uint8_t* covers)
    {
        if (c.a == 0)
            return;
        std::uint8_t* p = pix_ptr(x, y);
        // Short spans (strokes, edges, translucent fills) stay inline in
        // AGG's scanline loop; the opaque runs' code, out of line, kept it
        // from inlining there.
        std::uint8_t s[pix_width];
        Channels::Get(c, s);
        const unsigned a = c.a;
        if (a == 255) {
            if (len >= kRunSpan)
                return OpaqueSpan(p, c, len, covers);
            if (has_alpha)
                s[pix_width - 1] = 255;
            for (unsigned n = 0; n < len; ++n, p += pix_width) {
                const unsigned w = covers[n];
                if (w == 255)
                    std::memcpy(p, s, pix_width);
                else if (w != 0)
                    Blender::Blend(p, s, w);
            }
            return;
        }
        for (unsigned n = 0; n < len; ++n, p += pix_width)
            Blender::Paint(p, s, BlendMath::Weight(a, covers[n]));
    }
    void blend_solid_vspan(int x, int y, unsigned len, const color_type& c, const std::uint8_t* covers)
    {
        for (unsigned n = 0; n < len; ++n)
            blend_pixel(x, y + int(n), c, covers[n]);
    }

    void copy_color_hspan(int x, int y, unsigned len, const color_type* colors)
    {
        for (unsigned n = 0; n < len; ++n)
            copy_pixel(x + int(n), y, colors[n]);
    }
    void copy_color_vspan(int x, int y, unsigned len, const color_type* colors)
    {
        for (unsigned n = 0; n < len; ++n)
            copy_pixel(x, y + int(n), colors[n]);
    }

    // With a cover array (always, under the mask adaptor) `cover` is unread;
    // without one, `cover` weighs the whole run.
    // Pictures are mostly opaque colours under full cover, where the blend
    // is a copy: eight such pixels at a time are copied as bytes, every
    // other group of eight (and the tail) is blended pixel by pixel.
    void blend_color_hspan(int x, int y, unsigned len, const color_type* colors, const std::uint8_t* covers,
                           std::uint8_t cover)
    {
        std::uint8_t* p = pix_ptr(x, y);
        unsigned n = 0;
        if (covers || cover == 255) {
            for (; n + kGroup <= len; n += kGroup) {
                if (OpaqueGroup(colors + n) && (!covers || FullCovers(covers + n)))
                    CopyGroup(p + std::ptrdiff_t(n) * pix_width, colors + n);
                else
                    BlendRun(p + std::ptrdiff_t(n) * pix_width, colors + n, covers ? covers + n : nullptr, cover,
                             kGroup);
            }
        }
        BlendRun(p + std::ptrdiff_t(n) * pix_width, colors + n, covers ? covers + n : nullptr, cover, len - n);
    }
    void blend_color_vspan(int x, int y, unsigned len, const color_type* colors, const std::uint8_t* covers,
                           std::uint8_t cover)
    {
        for (unsigned n = 0; n < len; ++n)
            blend_pixel(x, y + int(n), colors[n], covers ? covers[n] : cover);
    }

    template <class SrcRenBuf>
    void copy_from(const SrcRenBuf& from, int xdst, int ydst, int xsrc, int ysrc, unsigned len)
    {
        if (const std::uint8_t* src = from.row_ptr(ysrc))
            std::memmove(pix_ptr(xdst, ydst), src + std::ptrdiff_t(xsrc) * pix_width, std::size_t(len) * pix_width);
    }

private:
    static constexpr unsigned kGroup = 8;
    // Opaque spans from this length on look for runs of full covers.
    static constexpr unsigned kRunSpan = 2 * kGroup;
    // The copy writes a colour's leading bytes as the pixel: the channels,
    // then the alpha, which is 255 in an opaque colour.
    static_assert(sizeof(color_type) >= std::size_t(pix_width), "colour bytes in pixel order");

    static void BlendRun(std::uint8_t* p, const color_type* colors, const std::uint8_t* covers, std::uint8_t cover,
                         unsigned len)
    {
        std::uint8_t s[channels];
        for (unsigned n = 0; n < len; ++n, p += pix_width) {
            const color_type& c = colors[n];
            if (c.a == 0)
                continue;
            Channels::Get(c, s);
            Blender::Paint(p, s, BlendMath::Weight(c.a, covers ? covers[n] : cover));
        }
    }

    static bool OpaqueGroup(const color_type* colors)
    {
#if defined(__SSE2__)
        if constexpr (sizeof(color_type) == 4 || sizeof(color_type) == 2) {
            // The alpha is a colour's last byte.
            const auto* bytes = reinterpret_cast<const __m128i*>(colors);
            __m128i both = _mm_loadu_si128(bytes);
            if constexpr (sizeof(color_type) == 4)
                both = _mm_and_si128(both, _mm_loadu_si128(bytes + 1));
            const int alphas = sizeof(color_type) == 4 ? 0x8888 : 0xAAAA;
            return (_mm_movemask_epi8(_mm_cmpeq_epi8(both, _mm_set1_epi8(-1))) & alphas) == alphas;
        }
#endif
        unsigned all = 255;
        for (unsigned n = 0; n < kGroup; ++n)
            all &= colors[n].a;
        return all == 255;
    }

    static void CopyGroup(std::uint8_t* p, const color_type* colors)
    {
        if constexpr (sizeof(color_type) == std::size_t(pix_width)) {
            std::memcpy(p, colors, kGroup * pix_width);
        } else if constexpr (pix_width == 3 && sizeof(color_type) == 4) {
            // Four bytes a pixel, each store's fourth byte overwritten by
            // the next; the last stores its three alone.
#pragma GCC unroll 8
            for (unsigned n = 0; n + 1 < kGroup; ++n)
                std::memcpy(p + n * 3, colors + n, 4);
            std::memcpy(p + (kGroup - 1) * 3, colors + kGroup - 1, 3);
        } else {
#pragma GCC unroll 8
            for (unsigned n = 0; n < kGroup; ++n)
                std::memcpy(p + n * pix_width, colors + n, pix_width);
        }
    }

    // An opaque colour's weight is the cover itself. A fill's inside comes
    // as long runs of full covers, written as whole runs; partly covered
    // pixels (edges, thin shapes) cost one test.
    [[gnu::noinline]] static void OpaqueSpan(std::uint8_t* p, const color_type& c, unsigned len,
                                             const std::uint8_t* covers)
    {
        // The pixel a copy writes, as one store.
        std::uint8_t s[pix_width];
        Channels::Get(c, s);
        if (has_alpha)
            s[pix_width - 1] = 255;
        unsigned n = 0;
        while (n < len) {
            const unsigned w = covers[n];
            if (w == 255) {
                const unsigned end = FullCoverEnd(covers, n + 1, len);
                FillRun(p + std::ptrdiff_t(n) * pix_width, s, end - n);
                n = end;
                continue;
            }
            if (w != 0)
                Blender::Blend(p + std::ptrdiff_t(n) * pix_width, s, w);
            ++n;
        }
    }

    // count copies of the pixel s: one byte set at once, wider pixels by
    // doubling what is written.
    static void FillRun(std::uint8_t* p, const std::uint8_t* s, unsigned count)
    {
        // Short runs (thin shapes, the ends of edges) pixel by pixel, kept
        // off the library call.
        if (count < kGroup) {
            for (unsigned n = 0; n < count; ++n)
                std::memcpy(p + std::ptrdiff_t(n) * pix_width, s, pix_width);
            return;
        }
        if constexpr (pix_width == 1) {
            std::memset(p, s[0], count);
        } else {
            const std::size_t total = std::size_t(count) * pix_width;
            std::memcpy(p, s, pix_width);
            std::size_t done = pix_width;
            while (done < total) {
                const std::size_t step = done < total - done ? done : total - done;
                std::memcpy(p + done, p, step);
                done += step;
            }
        }
    }

    rbuf_type* rbuf_ = nullptr;
};

// In the target order: gray with alpha, gray, RGB with alpha, RGB, CMYK
// with alpha, CMYK.
using pixfmt_alpha_blend_graya = pixfmt_alpha_blend<blender_graya>;
using pixfmt_alpha_blend_gray = pixfmt_alpha_blend<blender_gray>;
using pixfmt_alpha_blend_rgba = pixfmt_alpha_blend<blender_rgba>;
using pixfmt_alpha_blend_rgb = pixfmt_alpha_blend<blender_rgb>;
using pixfmt_alpha_blend_cmyka = pixfmt_alpha_blend<blender_cmyka>;
using pixfmt_alpha_blend_cmyk = pixfmt_alpha_blend<blender_cmyk>;

} // namespace Zorvane::Folian::AGG
