#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// The compositing of a transparency group's buffer onto what lies under it:
// the separable blend modes, the span blender per destination format and
// the soft-mask adaptor in front of it. All arithmetic is in single
// precision on byte / 255, clamped and truncated back to bytes.
namespace Zorvane::Folian::DAL::Rendering {

// The blend-mode codes the graphics state holds (BM names map onto them).
enum BlendCode : std::int32_t {
    kBlendNormal = 1,
    kBlendKnockout = 3,
    kBlendMultiply = 14,
    kBlendScreen,
    kBlendOverlay,
    kBlendDarken,
    kBlendLighten,
    kBlendColorDodge,
    kBlendColorBurn,
    kBlendHardLight,
    kBlendSoftLight,
    kBlendDifference,
    kBlendExclusion,
};

// B(cb, cs) of one additive component (gray, RGB). An unknown code blends
// to 0.
inline float BlendComponent(std::int32_t code, float cb, float cs)
{
    switch (code) {
    case kBlendNormal:
    case kBlendKnockout: return cs;
    case kBlendMultiply: return cs * cb;
    case kBlendScreen: return 1 - (1 - cs) * (1 - cb);
    // HardLight with the operands swapped; cb = 1 gives 1.
    case kBlendOverlay: return cb <= 0.5f ? 2 * cs * cb : 1 - 2 * (1 - cb) * (1 - cs);
    case kBlendDarken: return std::min(cb, cs);
    case kBlendLighten: return std::max(cb, cs);
    case kBlendColorDodge: return cs < 1 ? std::min(1.0f, cb / (1 - cs)) : 1.0f;
    case kBlendColorBurn: return cs > 0 ? 1 - std::min(1.0f, (1 - cb) / cs) : 0.0f;
    case kBlendHardLight: return std::clamp(cs <= 0.5f ? 2 * cs * cb : 1 - 2 * (1 - cb) * (1 - cs), 0.0f, 1.0f);
    case kBlendSoftLight: {
        if (cs <= 0.5f)
            return cb - (1 - 2 * cs) * cb * (1 - cb);
        const float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        return std::clamp(cb + (2 * cs - 1) * (d - cb), 0.0f, 1.0f);
    }
    case kBlendDifference: return std::fabs(cb - cs);
    case kBlendExclusion: return std::clamp(cs + cb - 2 * cs * cb, 0.0f, 1.0f);
    default: return 0;
    }
}

// CMYK components are ink amounts: the modes work on their complements, so
// Multiply darkens as it does in RGB.
inline float BlendInk(std::int32_t code, float cb, float cs) { return 1 - BlendComponent(code, 1 - cb, 1 - cs); }

inline std::uint8_t ToByte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

// Blends spans of a group's pixels (Channels colour bytes then alpha, the
// colour not weighted by the alpha) into one destination row of Channels
// colour bytes, with an alpha byte after them when WithAlpha. An alpha
// destination holds, where it is partly covered, the colour painted over
// `base` (its colour where nothing is painted: the paper, or 0 in a
// group's buffer), and keeps doing so.
template <int Channels, bool WithAlpha> struct GroupBlender {
    enum { pix_width = Channels + (WithAlpha ? 1 : 0), source_width = Channels + 1 };

    std::uint8_t* row = nullptr;
    std::int32_t code = kBlendKnockout;
    std::uint8_t base[4] = {0, 0, 0, 0};

    // `length` source pixels from column 0; each pixel's coverage is the
    // next byte of `covers` when given, else `cover`. x and y are not used:
    // `row` is the destination.
    void blend_color_hspan(int /*x*/, int /*y*/, unsigned length, const std::uint8_t* source,
                           const std::uint8_t* covers, std::uint8_t cover) const
    {
        std::uint8_t* p = row;
        for (unsigned i = 0; i < length; ++i, p += pix_width, source += source_width)
            BlendPixel(p, source, covers ? covers[i] : cover);
    }

    void BlendPixel(std::uint8_t* p, const std::uint8_t* s, std::uint8_t coverage) const
    {
        const float as = s[Channels] / 255.0f * (coverage / 255.0f);
        if (as == 0)
            return;
        const bool knockout = code == kBlendKnockout;
        if (!WithAlpha) {
            for (int c = 0; c < Channels; ++c) {
                const float cb = p[c] / 255.0f, cs = s[c] / 255.0f;
                const float b = knockout ? cs : Blend(cb, cs);
                p[c] = ToByte((1 - as) * cb + as * b);
            }
            return;
        }
        const float ab = p[Channels] / 255.0f;
        const float ar = std::min(1.0f, ab + as - ab * as);
        for (int c = 0; c < Channels; ++c) {
            const float o = base[c] / 255.0f;
            // The backdrop's own colour, out of the paint over its base.
            const float cb = ab > 0 ? std::clamp((p[c] / 255.0f - (1 - ab) * o) / ab, 0.0f, 1.0f) : o;
            const float cs = s[c] / 255.0f;
            float r;
            if (knockout)
                r = ((1 - as) * ab * cb + as * cs) / ar;
            else
                r = ((1 - as) * ab * cb + (1 - ab) * as * cs + ab * as * Blend(cb, cs)) / ar;
            r = std::clamp(r, 0.0f, 1.0f);
            p[c] = ToByte((1 - ar) * o + ar * r);
        }
        p[Channels] = ToByte(ar);
    }

    float Blend(float cb, float cs) const
    {
        return Channels == 4 ? BlendInk(code, cb, cs) : BlendComponent(code, cb, cs);
    }
};

// In front of a GroupBlender: the coverage of each pixel is its soft-mask
// byte scaled by the cover byte, (m x k + 255) >> 8, so k = 255 gives the
// mask byte itself.
template <class Blender> class SoftMaskAdaptor {
public:
    explicit SoftMaskAdaptor(Blender& blender) : blender_(blender) {}

    // The mask row that covers the destination row (from column 0).
    const std::uint8_t* maskRow = nullptr;

    void blend_color_hspan(int x, int y, unsigned length, const std::uint8_t* source, const std::uint8_t* covers,
                           std::uint8_t cover)
    {
        if (length > span_.size())
            span_.resize(std::size_t(length) + 256);
        for (unsigned i = 0; i < length; ++i) {
            const unsigned k = covers ? covers[i] : cover;
            span_[i] = std::uint8_t((unsigned(maskRow[i]) * k + 255) >> 8);
        }
        blender_.blend_color_hspan(x, y, length, source, span_.data(), 255);
    }

private:
    Blender& blender_;
    std::vector<std::uint8_t> span_;
};

// The mask byte of one off-screen pixel: its luminosity (the weights sum to
// 256; CMYK white gives 254) or its alpha byte.
inline std::uint8_t LuminosityOf(const std::uint8_t* p, int channels)
{
    switch (channels) {
    case 1: return p[0];
    case 3: return std::uint8_t((77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8);
    default: return std::uint8_t(((65280u - 77u * p[0] - 150u * p[1] - 29u * p[2]) * (255u - p[3])) >> 16);
    }
}

// A group's buffer, painted from all bytes 0, holds each colour weighted by
// its alpha; the blender takes the colour itself.
inline void UnweightColors(std::uint8_t* pixels, std::size_t count, int channels)
{
    const int width = channels + 1;
    for (std::size_t i = 0; i < count; ++i, pixels += width) {
        const unsigned a = pixels[channels];
        if (a == 0 || a == 255)
            continue;
        for (int c = 0; c < channels; ++c)
            pixels[c] = std::uint8_t(std::min(255u, (pixels[c] * 255u + a / 2) / a));
    }
}

} // namespace Zorvane::Folian::DAL::Rendering
