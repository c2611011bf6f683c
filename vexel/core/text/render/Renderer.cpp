#include "vexel/core/text/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <agg_conv_curve.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include "folian/rendering/agg/PixelFormats.h"
#include "quelm/Format.h"
#include "quelm/ProgressReporter.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/text/parser/Font.h"

namespace Zorvane::Vexel::Text::Parser {

namespace {

constexpr const char* kConstructor = "Zorvane::Vexel::Text::Parser::Renderer::Renderer";
constexpr const char* kRender = "Zorvane::Vexel::Text::Parser::Renderer::Render";

int BytesPerPixel(int kind) { return kind == kGrayPixels ? 1 : kind == kRgbPixels ? 3 : 4; }

// Parser space to pixels, rows counted from the bottom.
struct DeviceTransform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    void Apply(double& x, double& y) const
    {
        const double px = a * x + c * y + e;
        y = b * x + d * y + f;
        x = px;
    }
};

// Pen positions are rounded to this many steps per pixel on each axis, so a
// glyph is rasterized once per step it meets instead of once per use.
constexpr double kSteps = 16;
// A glyph wider or taller than this in pixels goes into the page fill
// instead of a mask of its own.
constexpr int kLargestMask = 256;

// A glyph's coverage at one sub-pixel step: rows of AGG covers, the first
// pixel at (x, y) from the glyph's whole-pixel origin.
struct Mask {
    int phase = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<agg::int8u> covers;
};

// One glyph's outline in page units about its origin and its masks, read
// once per render.
struct Glyph {
    bool drawable = false;
    bool large = false;
    agg::path_storage path;
    std::vector<Mask> masks;
};

struct Decomposer {
    agg::path_storage* path;
    double kx, ky; // 26.6 pixels to page units
    bool open = false;
};

int MoveTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    if (d->open)
        d->path->close_polygon();
    d->path->move_to(to->x * d->kx, to->y * d->ky);
    d->open = true;
    return 0;
}
int LineTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    d->path->line_to(to->x * d->kx, to->y * d->ky);
    return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    d->path->curve3(control->x * d->kx, control->y * d->ky, to->x * d->kx, to->y * d->ky);
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    d->path->curve4(c1->x * d->kx, c1->y * d->ky, c2->x * d->kx, c2->y * d->ky, to->x * d->kx, to->y * d->ky);
    return 0;
}

} // namespace

struct Renderer::Target {
    unsigned char* pixels;
    int width, height, kind, stride;
    Box pageRect;
    agg::rendering_buffer buffer;
};

Renderer::Renderer(unsigned char* pixels, std::size_t size, int width, int height, int kind,
                   const std::vector<double>& background, int stride, const Box& pageRect)
{
    if (!pixels || width < 1 || height < 1)
        Raise(wrongParam, kConstructor, 4010);
    for (const double c : background) {
        if (!(c >= 0 && c <= 1))
            Raise(wrongParam, kConstructor, 4014, ToWString(c));
    }
    if (kind < kGrayPixels || kind > kCmykPixels)
        Raise(wrongParam, kConstructor, 4018);
    std::vector<double> colour = background;
    const int bytesPerPixel = BytesPerPixel(kind);
    if (colour.empty())
        colour.assign(static_cast<std::size_t>(bytesPerPixel), kind == kCmykPixels ? 0.0 : 1.0);
    else if (colour.size() != static_cast<std::size_t>(bytesPerPixel))
        Raise(wrongParam, kConstructor, 4024, ToWString(static_cast<std::uint64_t>(colour.size())));

    // The stride is settled before anything is written: 0 packs the rows
    // from the end of the buffer, and a short one would write past a row.
    const std::int64_t rowBytes = std::int64_t(bytesPerPixel) * width;
    if (stride == 0) {
        if (rowBytes > INT32_MAX)
            Raise(wrongParam, kConstructor, 4030, ToWString(stride));
        stride = static_cast<int>(-rowBytes);
    }
    const std::int64_t magnitude = std::abs(std::int64_t(stride));
    if (magnitude < rowBytes)
        Raise(wrongParam, kConstructor, 4030, ToWString(stride));
    if (std::uint64_t(magnitude) * std::uint64_t(height) > size)
        Raise(wrongParam, kConstructor, 4033);
    if (pageRect.IsEmpty())
        Raise(wrongParam, kConstructor, 4036);

    unsigned char fill[4];
    for (int i = 0; i < bytesPerPixel; ++i)
        fill[i] = static_cast<unsigned char>(std::lround(colour[i] * 255));
    for (int row = 0; row < height; ++row) {
        unsigned char* p = pixels + std::int64_t(row) * magnitude;
        if (bytesPerPixel == 1) {
            std::memset(p, fill[0], static_cast<std::size_t>(width));
        } else {
            for (int x = 0; x < width; ++x, p += bytesPerPixel)
                std::memcpy(p, fill, static_cast<std::size_t>(bytesPerPixel));
        }
    }

    target_.reset(new Target{pixels, width, height, kind, stride, pageRect, {}});
    // With a negative stride AGG's row 0 is the last row in memory.
    target_->buffer.attach(pixels, static_cast<unsigned>(width), static_cast<unsigned>(height), stride);
}

Renderer::~Renderer() = default;

int Renderer::GetStride() const { return target_->stride; }

namespace {

template <class PixelFormat, class Colour>
void Fill(agg::rendering_buffer& buffer, agg::rasterizer_scanline_aa<>& rasterizer, const Colour& colour)
{
    PixelFormat format(buffer);
    agg::renderer_base<PixelFormat> base(format);
    agg::scanline_u8 scanline;
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, colour);
}

// Feeds a glyph outline to the rasterizer through `place`, which maps a
// point in page units about the glyph origin to pixels.
template <class Place>
void AddOutline(agg::rasterizer_scanline_aa<>& rasterizer, agg::path_storage& path, double approximation,
                const Place& place)
{
    agg::conv_curve<agg::path_storage> curves(path);
    curves.approximation_scale(approximation);
    curves.rewind(0);
    double vx, vy;
    unsigned command;
    while (!agg::is_stop(command = curves.vertex(&vx, &vy))) {
        if (agg::is_vertex(command)) {
            place(vx, vy);
            if (agg::is_move_to(command))
                rasterizer.move_to_d(vx, vy);
            else
                rasterizer.line_to_d(vx, vy);
        } else if (agg::is_end_poly(command)) {
            rasterizer.close_polygon();
        }
    }
}

// Sweeps what the rasterizer holds into a mask; false when it is larger
// than a mask may be.
bool SweepMask(agg::rasterizer_scanline_aa<>& rasterizer, agg::scanline_u8& scanline, Mask& mask)
{
    if (!rasterizer.rewind_scanlines())
        return true; // no ink
    const int x0 = rasterizer.min_x(), y0 = rasterizer.min_y();
    const std::int64_t width = std::int64_t(rasterizer.max_x()) - x0 + 1;
    const std::int64_t height = std::int64_t(rasterizer.max_y()) - y0 + 1;
    if (width > kLargestMask || height > kLargestMask)
        return false;
    mask.x = x0;
    mask.y = y0;
    mask.width = static_cast<int>(width);
    mask.height = static_cast<int>(height);
    mask.covers.assign(static_cast<std::size_t>(width * height), 0);
    scanline.reset(x0, rasterizer.max_x());
    while (rasterizer.sweep_scanline(scanline)) {
        agg::int8u* row = mask.covers.data() + std::size_t(scanline.y() - y0) * mask.width;
        unsigned spans = scanline.num_spans();
        for (auto span = scanline.begin(); spans; --spans, ++span)
            std::memcpy(row + (span->x - x0), span->covers, static_cast<std::size_t>(span->len));
    }
    return true;
}

// Blends a mask in black with its glyph origin at whole pixel (x, y).
template <class PixelFormat, class Colour>
void Blend(agg::renderer_base<PixelFormat>& base, const Mask& mask, int x, int y, const Colour& colour)
{
    const agg::int8u* row = mask.covers.data();
    for (int r = 0; r < mask.height; ++r, row += mask.width)
        base.blend_solid_hspan(x + mask.x, y + mask.y + r, mask.width, colour, row);
}

} // namespace

void Renderer::Render(const Box& clipRect, int rotation, const Box& box, const Margins& margins, double leading,
                      const std::shared_ptr<Font>& font, const Quelm::WString& text, double approximation,
                      Quelm::ProgressSink* sink)
{
    const Target& t = *target_;
    Box clip = clipRect;
    clip.Intersect(t.pageRect);
    if (clip.IsEmpty())
        Raise(wrongParam, kRender, 4060);
    if (t.kind != kGrayPixels && t.kind != kRgbPixels && t.kind != kCmykPixels)
        Raise(inconsistency, kRender, 4066, ToWString(t.kind));

    const double W = t.width, H = t.height;
    const Box& p = t.pageRect;
    const double kx = W / (p.x2 - p.x1), ky = H / (p.y2 - p.y1); // rotations 0 and 180
    const double jx = H / (p.x2 - p.x1), jy = W / (p.y2 - p.y1); // 90 and 270
    DeviceTransform device;
    // The device scale of the page's x and y axes.
    double scaleX = kx, scaleY = ky;
    bool drawable = true;
    switch (rotation) {
    case 0:
        device = {kx, 0, 0, ky, -p.x1 * kx, -p.y1 * ky};
        break;
    case 90:
        device = {0, -jx, jy, 0, -p.y1 * jy, H + p.x1 * jx};
        scaleX = jx;
        scaleY = jy;
        break;
    case 180:
        device = {-kx, 0, 0, -ky, W + p.x1 * kx, H + p.y1 * ky};
        break;
    case 270:
        device = {0, jx, -jy, 0, W + p.y1 * jy, -p.x1 * jx};
        scaleX = jx;
        scaleY = jy;
        break;
    default:
        drawable = false;
        break;
    }

    agg::rasterizer_scanline_aa<> rasterizer;
    rasterizer.filling_rule(agg::fill_non_zero);
    // The clip in whole pixels: the page fill clips to it, and so do the
    // masks' blends.
    double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    if (drawable) {
        double ax = clip.x1, ay = clip.y1, bx = clip.x2, by = clip.y2;
        device.Apply(ax, ay);
        device.Apply(bx, by);
        cx1 = std::floor(std::min(ax, bx));
        cy1 = std::floor(std::min(ay, by));
        cx2 = std::ceil(std::max(ax, bx));
        cy2 = std::ceil(std::max(ay, by));
    }
    rasterizer.clip_box(cx1, cy1, cx2, cy2);

    if (!font || !font->GetFace())
        Raise(unknown, kRender, 4080);
    const FT_Face face = font->GetFace();
    const double size = font->GetSize();
    // Whole pixels, as the font engine sets them.
    const double sizeInUnits = size * scaleY * 64;
    const FT_UInt pixels = (sizeInUnits >= 0 && sizeInUnits < 4294967295.0)
                               ? static_cast<FT_UInt>(static_cast<std::uint32_t>(sizeInUnits) / 64)
                               : 0;
    const bool sized = drawable && FT_Set_Pixel_Sizes(face, 0, pixels) == 0;

    // The glyph box, to leave unfetched the glyphs the clip cannot show.
    double cellBottom = -1, cellTop = 2;
    try {
        const Box glyphBox = font->GetBoundingBox();
        cellBottom = glyphBox.y1;
        cellTop = glyphBox.y2;
    } catch (const Quelm::Errors&) {
        // No usable box: no glyph is left out for its height.
    }

    std::unordered_map<Quelm::WChar, Glyph> glyphs;
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    const auto glyphOf = [&](Quelm::WChar code) -> Glyph& {
        auto [it, added] = glyphs.try_emplace(code);
        if (!added)
            return it->second;
        Glyph& glyph = it->second;
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // Index 0: the code cannot be mapped; nothing is drawn for it.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_FORCE_AUTOHINT) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return glyph;
        Decomposer d{&glyph.path, 1.0 / (64.0 * scaleX), 1.0 / (64.0 * scaleY)};
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &d) != 0) {
            glyph.path.remove_all();
            return glyph;
        }
        if (d.open)
            glyph.path.close_polygon();
        glyph.drawable = true;
        return glyph;
    };

    // Glyphs of ordinary size are blended from masks, one per glyph and
    // sub-pixel step. The pen position is rounded to the steps along the
    // page's own axes, so that a turned render rounds as the upright one
    // does and its masks are the upright masks turned.
    agg::pixfmt_gray8 grayFormat(target_->buffer);
    agg::pixfmt_rgb24 rgbFormat(target_->buffer);
    // CMYK through the page renderer's own format: black text is full K.
    using CmykFormat = Folian::AGG::pixfmt_alpha_blend_cmyk;
    CmykFormat cmykFormat(target_->buffer);
    const Folian::AGG::cmyka8 black(0, 0, 0, 255, 255);
    agg::renderer_base<agg::pixfmt_gray8> grayBase(grayFormat);
    agg::renderer_base<agg::pixfmt_rgb24> rgbBase(rgbFormat);
    agg::renderer_base<CmykFormat> cmykBase(cmykFormat);
    if (drawable) {
        // Whole pixels of the clip, inclusive, as AGG's renderer takes them;
        // it keeps them within the buffer.
        const auto whole = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
        grayBase.clip_box(whole(cx1), whole(cy1), whole(cx2 - 1), whole(cy2 - 1));
        rgbBase.clip_box(whole(cx1), whole(cy1), whole(cx2 - 1), whole(cy2 - 1));
        cmykBase.clip_box(whole(cx1), whole(cy1), whole(cx2 - 1), whole(cy2 - 1));
    }
    agg::rasterizer_scanline_aa<> maskRasterizer;
    maskRasterizer.filling_rule(agg::fill_non_zero);
    agg::scanline_u8 maskScanline;
    const auto DrawMask = [&](Glyph& glyph, double px, double py) -> bool {
        const double u = std::round(scaleX * (px - p.x1) * kSteps) / kSteps;
        const double v = std::round(scaleY * (py - p.y1) * kSteps) / kSteps;
        double ox = u, oy = v;
        switch (rotation) {
        case 90:
            ox = v;
            oy = H - u;
            break;
        case 180:
            ox = W - u;
            oy = H - v;
            break;
        case 270:
            ox = W - v;
            oy = u;
            break;
        default:
            break;
        }
        if (!(std::abs(ox) < 1e9 && std::abs(oy) < 1e9))
            return false;
        const double wx = std::floor(ox), wy = std::floor(oy);
        const int stepX = static_cast<int>(std::lround((ox - wx) * kSteps));
        const int stepY = static_cast<int>(std::lround((oy - wy) * kSteps));
        const int phase = stepY * static_cast<int>(kSteps) + stepX;
        const Mask* mask = nullptr;
        for (const Mask& m : glyph.masks) {
            if (m.phase == phase) {
                mask = &m;
                break;
            }
        }
        if (!mask) {
            Mask made;
            made.phase = phase;
            const double fx = stepX / kSteps, fy = stepY / kSteps;
            maskRasterizer.reset();
            AddOutline(maskRasterizer, glyph.path, approximation * scaleY, [&](double& vx, double& vy) {
                const double dx = device.a * vx + device.c * vy + fx;
                vy = device.b * vx + device.d * vy + fy;
                vx = dx;
            });
            if (!SweepMask(maskRasterizer, maskScanline, made))
                return false;
            glyph.masks.push_back(std::move(made));
            mask = &glyph.masks.back();
        }
        const int ix = static_cast<int>(wx), iy = static_cast<int>(wy);
        if (t.kind == kGrayPixels)
            Blend(grayBase, *mask, ix, iy, agg::gray8(0, 255));
        else if (t.kind == kRgbPixels)
            Blend(rgbBase, *mask, ix, iy, agg::rgba8(0, 0, 0, 255));
        else
            Blend(cmykBase, *mask, ix, iy, black);
        return true;
    };

    Quelm::ProgressReporter progress(sink, 0, static_cast<std::int64_t>(text.size()));
    const Box content = ApplyMargins(box, margins);
    double x = content.x1;
    double baseline = content.y2 - size;
    const std::size_t n = text.size();
    bool anyLarge = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 1000 == 0)
            progress.SetProgress(static_cast<std::int64_t>(i));
        const Quelm::WChar c = text[i];
        const bool lineHidden = baseline + cellTop * size < clip.y1 || baseline + cellBottom * size > clip.y2;
        if (c != u'\n' && (x >= content.x2 || x >= clip.x2 || lineHidden || !sized)) {
            // Nothing further on this line shows: skip to its end.
            const std::size_t lf = text.find(u'\n', i);
            if (lf == Quelm::WString::npos)
                break;
            i = lf - 1;
            continue;
        }
        if (c == u'\n') {
            x = content.x1;
            baseline -= size + leading;
            continue;
        }
        const double advance = font->GetCharAdvance(c) * size;
        if (x + advance >= clip.x1) {
            Glyph& glyph = glyphOf(c);
            if (glyph.drawable && !glyph.large && !DrawMask(glyph, x, baseline))
                glyph.large = true;
            if (glyph.drawable && glyph.large) {
                anyLarge = true;
                AddOutline(rasterizer, glyph.path, approximation * scaleY, [&](double& vx, double& vy) {
                    vx += x;
                    vy += baseline;
                    device.Apply(vx, vy);
                });
            }
        }
        x += advance;
    }

    if (drawable && anyLarge) {
        if (t.kind == kGrayPixels)
            Fill<agg::pixfmt_gray8>(target_->buffer, rasterizer, agg::gray8(0, 255));
        else if (t.kind == kRgbPixels)
            Fill<agg::pixfmt_rgb24>(target_->buffer, rasterizer, agg::rgba8(0, 0, 0, 255));
        else
            Fill<CmykFormat>(target_->buffer, rasterizer, black);
    }
    progress.SetProgress(static_cast<std::int64_t>(n));
}

void Page::Render(unsigned char* pixels, std::size_t size, int width, int height, bool rgb,
                  const std::vector<double>& background, int stride, const Box& pageRect, const Box& clip,
                  int rotation, double approximation, Quelm::ProgressSink* sink) const
{
    Renderer renderer(pixels, size, width, height, rgb ? kRgbPixels : kGrayPixels, background, stride, pageRect);
    renderer.Render(clip, rotation, box_, margins_, leading_, font_, GetText(), approximation, sink);
}

} // namespace Zorvane::Vexel::Text::Parser
