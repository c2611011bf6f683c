#include "vexel/core/text/render/Renderer.h"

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

// One glyph's outline in page units about its origin, read once per render.
struct Glyph {
    bool drawable = false;
    agg::path_storage path;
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
    if (t.kind == kCmykPixels)
        Raise(notImplemented, kRender, 4064);
    if (t.kind != kGrayPixels && t.kind != kRgbPixels)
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
    if (drawable) {
        double ax = clip.x1, ay = clip.y1, bx = clip.x2, by = clip.y2;
        device.Apply(ax, ay);
        device.Apply(bx, by);
        rasterizer.clip_box(std::floor(std::min(ax, bx)), std::floor(std::min(ay, by)), std::ceil(std::max(ax, bx)),
                            std::ceil(std::max(ay, by)));
    } else {
        rasterizer.clip_box(0, 0, 0, 0);
    }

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

    Quelm::ProgressReporter progress(sink, 0, static_cast<std::int64_t>(text.size()));
    const Box content = ApplyMargins(box, margins);
    double x = content.x1;
    double baseline = content.y2 - size;
    const std::size_t n = text.size();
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
            if (glyph.drawable) {
                agg::conv_curve<agg::path_storage> curves(glyph.path);
                curves.approximation_scale(approximation * scaleY);
                curves.rewind(0);
                double vx, vy;
                unsigned command;
                while (!agg::is_stop(command = curves.vertex(&vx, &vy))) {
                    if (agg::is_vertex(command)) {
                        vx += x;
                        vy += baseline;
                        device.Apply(vx, vy);
                        if (agg::is_move_to(command))
                            rasterizer.move_to_d(vx, vy);
                        else
                            rasterizer.line_to_d(vx, vy);
                    } else if (agg::is_end_poly(command)) {
                        rasterizer.close_polygon();
                    }
                }
            }
        }
        x += advance;
    }

    if (drawable) {
        if (t.kind == kGrayPixels)
            Fill<agg::pixfmt_gray8>(target_->buffer, rasterizer, agg::gray8(0, 255));
        else
            Fill<agg::pixfmt_rgb24>(target_->buffer, rasterizer, agg::rgba8(0, 0, 0, 255));
    }
    progress.SetProgress(static_cast<std::int64_t>(n));
}

void Page::Render(unsigned char* pixels, std::size_t size, int width, int height, bool rgb,
                  const std::vector<double>& background, int stride, const Box& pageRect, const Box& clip,
                  int rotation, double approximation, Quelm::ProgressSink* sink) const
{
    Renderer renderer(pixels, size, width, height, rgb ? kRgbPixels : kGrayPixels, background, stride, pageRect);
    renderer.Render(clip, rotation, box_, margins_, leading_, font_, *text_, approximation, sink);
}

} // namespace Zorvane::Vexel::Text::Parser
