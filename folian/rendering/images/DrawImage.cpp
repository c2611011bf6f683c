/*
 * Paints image XObjects, inline images and stencil masks onto the renderer's target. The handlers
 * at the end gather samples, colour space, decode and mask into a Picture, for XObjects after
 * undoing Matte and averaging down large pictures. DrawPicture then picks the pixel format of the
 * target, and Draw rasterizes the transformed unit square and fills it from a span generator
 * chosen by picture kind, scale and sample depth. A Picture may point at bytes it does not own, so
 * their owner must live until DrawPicture returns. Stencils under a tiling pattern take a longer
 * way, through a coverage bitmap and the pattern mask.
 */
#include "folian/rendering/images/DrawImage.h"

#include <agg_span_allocator.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "folian/ErrorCodes.h"
#include "folian/adp/content/ImageOperators.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/dal/colors/ImageMasks.h"
#include "folian/dal/colors/Samples.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/paint/ColorSpaceHelpers.h"
#include "folian/dal/paint/MaskBitmap.h"
#include "folian/rendering/Raster.h"
#include "folian/rendering/core/Walk.h"
#include "folian/rendering/images/DownSampling.h"
#include "folian/rendering/images/DrawPictures.h"
#include "folian/rendering/images/SpanGenerators.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

using namespace Zorvane::Folian::AGG;

// Samples (or pixels) of a w x h picture to the device under the CTM: the
// unit square, y running down the picture.
agg::trans_affine ToDevice(const Renderer& r, std::uint32_t w, std::uint32_t h)
{
    // The picture matrix applies first and the CTM second. For a 4 x 2 picture, sample corner (0,
    // 0) goes to (0, 1), the top left of the unit square, and (4, 2) to (1, 0).
    agg::trans_affine m(1.0 / w, 0, 0, -1.0 / h, 0, 1);
    m.multiply(agg::trans_affine(r.state.ctm));
    return m;
}

// Takes the device-to-picture matrix and measures how many samples one device pixel spans along
// each picture axis. 100 samples over 50 pixels give 2 and count as minified; 100 over 90 give
// about 1.11 and do not. One axis over the limit is enough.
bool Minified(const agg::trans_affine& toPicture)
{
    return std::sqrt(toPicture.sx * toPicture.sx + toPicture.shx * toPicture.shx) > 1.125 ||
           std::sqrt(toPicture.sy * toPicture.sy + toPicture.shy * toPicture.shy) > 1.125;
}

// Tries the routes from the most special to the general one: glyph, stencil, filtered keys, colour
// table, then a cache of converted colours. The first that applies draws and returns, so the order
// of the tests matters. The report is filled on the way, and routes without a cache leave its
// conversions as they were.
template <class FR>
void Draw(Renderer& r, FR& fr, Colors& colors, const Picture& p, const Renderer::RenderOptions& options,
          PictureReport& report)
{
    using Color = typename FR::color_type;
    using Family = ImageFamily<Color>;
    const agg::trans_affine toDevice = ToDevice(r, p.width, p.height);
    agg::trans_affine toImage = toDevice;
    toImage.invert();

    Rasterizer shape;
    shape.clip_box(0, 0, r.target.width, r.target.height);
    // The picture's corners in sample units, in order around its edge. The loop transforms them in
    // place, feeds them to the rasterizer and notes how far they reach in x.
    double xs[4] = {0, double(p.width), double(p.width), 0}, ys[4] = {0, 0, double(p.height), double(p.height)};
    double left = 1e300, right = -1e300;
    for (int i = 0; i < 4; ++i) {
        toDevice.transform(&xs[i], &ys[i]);
        left = std::min(left, xs[i]);
        right = std::max(right, xs[i]);
        if (i == 0)
            shape.move_to_d(xs[i], ys[i]);
        else
            shape.line_to_d(xs[i], ys[i]);
    }
    shape.close_polygon();

    report.minified = Minified(toImage);
    // The direction in which one device step to the right moves through the picture. Near 90 or
    // -90 degrees a scanline runs along picture columns and the hint is 0; otherwise it runs along
    // rows and the hint is 1.
    const double angle = std::atan2(toImage.shy, toImage.sx) * 180 / M_PI;
    report.hint = (angle >= -135 && angle <= -45) || (angle >= 45 && angle <= 135) ? 0 : 1;
    const double width = r.target.width;
    // Only the part of the picture between the target's left and right edges counts.
    const double across = std::clamp(right, 0.0, width) - std::clamp(left, 0.0, width);
    // Picture rows (hint 1) or columns (hint 0) that one scanline crosses, plus a margin of 2. An
    // upright picture has shy = 0 and needs 2 rows; with shy = 0.5 over 100 pixels it is 52.
    const double reach = std::ceil((report.hint == 1 ? std::fabs(toImage.shy) : std::fabs(toImage.sx)) * across) + 2;
    // Capped while still a double, so a very large reach is cut before the cast to 32 bits.
    report.span = std::uint32_t(std::min(reach, double(report.hint == 1 ? p.height : p.width)));

    Interpolator interpolator(toImage);
    agg::span_allocator<Color> allocator;
    // Only a tiling cell's paint goes through the pattern mask; elsewhere
    // it is 255, whose combine leaves every cover as it is.
    const auto paint = [&](const auto& draw) {
        if (r.insidePatternCell)
            draw(fr.base);
        else
            draw(fr.plain);
    };
    // Samples held by the Picture itself are used when it points to none outside.
    const std::uint8_t* bytes = p.data ? p.data : p.samples.data();
    const std::size_t size = p.data ? p.dataSize : p.samples.size();

    if (p.kind == Picture::Glyph) {
        // A glyph's pixels are already in the target's colour type, with one byte more than its
        // channels: 4 bytes a pixel for RGB. They always come from `samples`. The cast is needed
        // because the buffer type takes a mutable pointer.
        agg::rendering_buffer rows(const_cast<std::uint8_t*>(p.samples.data()), p.width, p.height,
                                   int(p.width * (ColorChannels<Color>::count + 1)));
        typename Family::bitmap bitmap(rows);
        using Clip = agg::image_accessor_clip<typename Family::bitmap>;
        // Reads outside the bitmap give the background colour, so the edge needs no special case.
        Clip clip(bitmap, Family::background());
        typename Family::template bitmap_nn<Clip> g(clip, interpolator);
        paint([&](auto& base) { r.DrawGlyphClipped(shape, base, allocator, g); });
        return;
    }
    if (p.kind == Picture::Stencil) {
        // One component of one bit, with rows padded to whole bytes: a width of 10 takes 2 bytes.
        const ImagePixelFormat source(bytes, size, p.width, p.height, std::int32_t((p.width + 7) / 8), 1, 1);
        image_accessor_mask accessor(source);
        // Only a Decode of [1 0] flips the stencil; an empty one counts as [0 1].
        const std::uint16_t polarity = p.decode.size() == 2 && p.decode[0] == 1 && p.decode[1] == 0 ? 255 : 0;
        const Color fill = MakeColor(static_cast<const Color*>(nullptr), p.fill.data(), 1);
        // Stencils are filtered only when the option asks for it, while other pictures are also
        // filtered when they carry a soft mask.
        if (report.minified && options.imageMaskOption) {
            span_image_mask_resample_affine<Color> g(accessor, interpolator, BilinearFilter(), fill, polarity);
            paint([&](auto& base) { r.DrawImageMaskClipped(shape, base, allocator, g); });
        } else {
            span_image_mask_nn<Color> g(accessor, interpolator, fill, polarity);
            paint([&](auto& base) { r.DrawImageMaskClipped(shape, base, allocator, g); });
        }
        return;
    }

    const std::uint8_t n = Colors::GetCompNum(p.space);
    const auto stride = std::int32_t(Helpers::GetRowSize(p.width, n, p.bits));
    const ImagePixelFormat source(bytes, size, p.width, p.height, stride, n, p.bits);
    // A colour generator, through the soft mask when there is one.
    const auto drawColour = [&](auto& colour) {
        if (p.mask.empty()) {
            paint([&](auto& base) { r.DrawImageClipped(shape, base, allocator, colour); });
            return;
        }
        // The Picture is const and the buffer type wants mutable bytes, so the mask is copied. The
        // copy must last until the paint call below is done.
        std::vector<std::uint8_t> maskBytes = p.mask;
        agg::rendering_buffer maskRows(maskBytes.data(), p.maskWidth, p.maskHeight, int(p.maskWidth));
        agg::pixfmt_gray8 maskFormat(maskRows);
        MaskAccessor maskAccessor(maskFormat);
        // The mask covers the same unit square as the picture but may have another size, so it
        // needs a matrix of its own.
        agg::trans_affine toMask = ToDevice(r, p.maskWidth, p.maskHeight);
        toMask.invert();
        // A mask in target pixels ignores the CTM and is only turned upside down: in one 100 rows
        // high, device y 0.5 reads at 99.5, the last row. Its scale is 1, so it takes the nearest
        // route below.
        if (p.deviceMask)
            toMask = agg::trans_affine(1, 0, 0, -1, 0, double(p.maskHeight));
        Interpolator maskInterpolator(toMask);
        // Judged apart from the picture: a coarse mask can be read by nearest sample while the
        // picture is filtered, or the other way round.
        report.maskMinified = Minified(toMask);
        using ColourGenerator = std::decay_t<decltype(colour)>;
        if (report.maskMinified) {
            span_mask_resample m(maskAccessor, maskInterpolator, BilinearFilter());
            span_soft_mask_combine<ColourGenerator, span_mask_resample> g(colour, m);
            paint([&](auto& base) { r.DrawImageClipped(shape, base, allocator, g); });
        } else {
            span_mask_nn m(maskAccessor, maskInterpolator);
            span_soft_mask_combine<ColourGenerator, span_mask_nn> g(colour, m);
            paint([&](auto& base) { r.DrawImageClipped(shape, base, allocator, g); });
        }
    };
    // A soft-masked image is filtered whenever it is minified.
    const bool filtered = report.minified && (options.imageMaskOption || !p.mask.empty());

    // Gray targets skip this: with a single channel there are no sums to save.
    if constexpr (!std::is_same_v<Color, gray8>) {
        // One-component samples whose colours are keys of one byte are
        // filtered as keys, one sum a pixel in place of one a channel,
        // from a cache of one byte a pixel. Rows missing from the data are
        // left to the colour conversion.
        SampleKeys keys;
        const std::int32_t kind = std::is_same_v<Color, rgba8> ? colors.bestRGB : colors.bestCMYK;
        // The division counts complete rows: with a stride of 4 and a height of 3, 11 bytes give 2
        // and the route is refused. FindSampleKeys comes last, so it runs only once the cheap
        // tests have passed.
        if (filtered && !r.wholeImage && n == 1 && p.bits <= 8 && size / std::uint64_t(stride) >= p.height &&
            FindSampleKeys(colors, p.space, p.decode, p.bits, kind, ColorChannels<Color>::count, keys)) {
            ImageCacheGray cache(source, p.bits, p.space, p.decode, colors, p.width, p.height, report.hint, false,
                                 nullptr, 0, report.span);
            // The keys must be in place before the generator starts reading through the cache.
            cache.UseKeys(keys.key, keys.identity);
            cache.SpareMemory();
            using KeyAccessor = image_accessor_cache<ImageCacheGray, gray8>;
            KeyAccessor accessor(source, cache);
            span_image_resample_keyed<KeyAccessor, Color> g(accessor, interpolator, BilinearFilter(), keys);
            drawColour(g);
            report.conversions = cache.Conversions();
            return;
        }
    }

    // Nearest samples of one component need no band: each takes its value's
    // converted colour from a table. Rows missing from the data are left to
    // the colour conversion, as above.
    const bool withinBytes = p.bits == 1 || p.bits == 2 || p.bits == 4 || p.bits == 8; // no sample across two
    if (!filtered && !r.wholeImage && n == 1 && withinBytes && size / std::uint64_t(stride) >= p.height) {
        constexpr int channels = ColorChannels<Color>::count;
        const std::int32_t kind = channels == 1 ? colors.bestGray : channels == 3 ? colors.bestRGB : colors.bestCMYK;
        std::vector<std::uint8_t> colours;
        // With at most 8 bits there are at most 256 values to convert, however large the picture.
        // On failure control falls through to the cache below. The accessor gets a bare pointer,
        // so `colours` must outlive the draw.
        if (SampleColours(colors, p.space, p.decode, p.bits, kind, channels, colours)) {
            image_accessor_table<Color> accessor(source, colours.data());
            span_image_table_nn<Color> g(accessor, interpolator);
            drawColour(g);
            return;
        }
    }

    std::vector<std::uint8_t>* holder = nullptr;
    std::uint64_t held = 0;
    // For whole images the converted samples live in a slot of the renderer, not in the cache, so
    // a later draw with the same key finds the same slot.
    if (r.wholeImage) {
        ImageKey key;
        // The identity alone is not enough: the handlers may average one image down to different
        // sizes under different CTMs, change its depth or clear its Decode.
        key.image = p.identity;
        key.width = p.width;
        key.height = p.height;
        key.bits = p.bits;
        key.space = p.space.operator->();
        key.decode = p.decode;
        holder = &r.imageHolders.Slot(key);
        // Bytes held by the other slots: 1000 in all with 300 in this one leave 700.
        held = r.imageHolders.Bytes() - holder->size();
    }
    using Cache = typename Family::cache;
    Cache cache(source, p.bits, p.space, p.decode, colors, p.width, p.height, report.hint, r.wholeImage, holder, held,
                report.span);
    cache.SpareMemory();
    using Accessor = image_accessor_cache<Cache, Color>;
    Accessor accessor(source, cache);
    using Nearest = typename Family::template nearest<Accessor>;
    using Filtered = typename Family::template filtered<Accessor>;
    if (filtered) {
        Filtered g(accessor, interpolator, BilinearFilter());
        drawColour(g);
    } else {
        Nearest g(accessor, interpolator);
        drawColour(g);
    }
    // Read after drawing, since the generators pull pixels through the cache as they go.
    report.conversions = cache.Conversions();
}

} // namespace

// Draw takes its colour type from the format object chosen here, so that object must match the
// layout of the target. The returned report tells how the picture was drawn.
PictureReport DrawPicture(Renderer& r, Colors& colors, const Picture& picture,
                          const Renderer::RenderOptions& options)
{
    PictureReport report;
    RasterState& s = r.Raster();
    switch (r.target.format) {
    case TargetFormat::GrayAlpha: Draw(r, s.grayAlpha, colors, picture, options, report); break;
    case TargetFormat::Gray: Draw(r, s.gray, colors, picture, options, report); break;
    case TargetFormat::RgbAlpha: Draw(r, s.rgbAlpha, colors, picture, options, report); break;
    case TargetFormat::Rgb: Draw(r, s.rgb, colors, picture, options, report); break;
    case TargetFormat::CmykAlpha: Draw(r, s.cmykAlpha, colors, picture, options, report); break;
    case TargetFormat::Cmyk: Draw(r, s.cmyk, colors, picture, options, report); break;
    }
    return report;
}

} // namespace Zorvane::Folian::DAL::Rendering

// ---- The core's image handlers.

namespace Zorvane::Folian::DAL::Rendering {

namespace {

constexpr const char* kInline = "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperator_BI_ID_EI";
constexpr const char* kMask = "Zorvane::Folian::DAL::Rendering::Renderer::DrawImageMask";
// DownSampled raises under this name too, both for an image and for its mask.
constexpr const char* kXObject = "Zorvane::Folian::DAL::Rendering::Renderer::DrawImageXObject";

// Block-averages a width x height picture of n components to 8 bits when
// the CTM shrinks it well below its samples (factor floor(0.75 x samples
// per pixel) on both axes, each above 1): `samples` then holds it, `data`
// and `size` point there, and width and height are the new ones.
bool DownSampled(const Renderer& r, std::uint32_t& width, std::uint32_t& height, std::uint8_t n, std::uint8_t& bits,
                 bool indexed, const std::uint8_t*& data, std::size_t& size, std::vector<std::uint8_t>& samples)
{
    // The matrix is built from the size before reduction, so the factors below count original
    // samples per device pixel.
    agg::trans_affine toImage = ToDevice(r, width, height);
    toImage.invert();
    const double sx = std::hypot(toImage.sx, toImage.shx), sy = std::hypot(toImage.shy, toImage.sy);
    // Written as a negated test so that a NaN from a degenerate matrix also ends here.
    if (!(sx >= 1.5 && sy >= 1.5 && std::isfinite(sx) && std::isfinite(sy)))
        return false;
    // A scale of 2 gives floor(1.5) = 1 and is left alone; 2.7 gives 2. At least 4/3 samples per
    // pixel remain, so the picture still counts as minified in Draw. The cap at 1e9 keeps the
    // factors within an int.
    const double fx = std::floor(0.75 * std::min(sx, 1e9)), fy = std::floor(0.75 * std::min(sy, 1e9));
    if (!(fx > 1 && fy > 1))
        return false;
    // Rounded up as DownSampling does, for the last partial block: 1001 samples by 3 make 334.
    // Rounding down would leave the buffer too small.
    const std::uint64_t w = std::uint64_t(std::ceil(width / fx)), h = std::uint64_t(std::ceil(height / fy));
    if (w * h * n > Quelm::GetLimits().imageCacheBytes)
        Folian::Raise(ERR_NOT_ENOUGH_RESOURCES, kXObject, 1);
    // A separate buffer is filled first, so the caller's values stay untouched if DownSampling
    // raises.
    std::vector<std::uint8_t> out(w * h * n, 0);
    DownSampling(data, size, out.data(), width, height, 0, 0, n, bits, int(fx), int(fy), indexed);
    samples = std::move(out);
    width = std::uint32_t(w);
    height = std::uint32_t(h);
    // Scaled samples keep their fraction of the full range, so a Decode array of a picture that is
    // not indexed still fits at 8 bits. Indices were copied without scaling.
    bits = 8;
    // From here `data` points into `samples`, which must stay alive and unchanged while it is in
    // use.
    data = samples.data();
    size = samples.size();
    return true;
}

} // namespace

// Swaps a device space for the default that the resources give for it. Only the outer family is
// looked at: an Indexed space based on DeviceRGB comes back as it is. The space must be set.
ColorSpacePtr Substituted(const ColorSpacePtr& space, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                          const Core& core)
{
    switch (space->family) {
    case ADP::ColorSpace::DeviceGray: return GetDefaultGray(resources, core);
    case ADP::ColorSpace::DeviceRGB: return GetDefaultRGB(resources, core);
    case ADP::ColorSpace::DeviceCMYK: return GetDefaultCMYK(resources, core);
    default: return space;
    }
}

void Renderer::DrawImageMask(Walk& walk, std::uint32_t width, std::uint32_t height, const std::uint8_t* data,
                             std::size_t size, const std::vector<double>& decode, const void* identity)
{
    // Draw treats every Decode other than [1 0] as [0 1], so anything else has to be refused here.
    if (!decode.empty() && !(decode.size() == 2 && ((decode[0] == 0 && decode[1] == 1) ||
                                                    (decode[0] == 1 && decode[1] == 0))))
        Folian::Raise(ERR_PDF_SYNTAX, kMask, 2440);
    Picture p;
    p.kind = Picture::Stencil;
    p.width = width;
    p.height = height;
    p.bits = 1;
    p.data = data;
    p.dataSize = size;
    p.decode = decode;
    p.fill = solidFill;
    p.identity = identity;
    // Inside a pattern cell the stencil is painted directly, since the pattern mask is then
    // already in use for the cell.
    const bool tiling = state.fillColorSpace.IsSet() && state.fillColorSpace->family == ADP::ColorSpace::Pattern &&
                        state.fillTilingPattern.IsSet() && !insidePatternCell;
    if (!tiling) {
        DrawPicture(*this, walk.document.GetColors(), p, walk.options);
        return;
    }
    // Under a tiling pattern the cells paint through the stencil: its
    // coverage (white where it paints, through the clip) scales the
    // pattern mask its footprint makes.
    std::vector<std::uint8_t> coverage(std::size_t(target.width) * target.height, 0);
    Renderer cover(Target{coverage.data(), target.width, target.height, std::int32_t(target.width), TargetFormat::Gray,
                          scaleX, scaleY});
    // The copied state brings the CTM and the clip along. The device clip box lies outside the
    // state and is copied on its own.
    cover.state = state;
    std::copy(deviceClipBox, deviceClipBox + 4, cover.deviceClipBox);
    // White at full strength on a black gray target, so each byte ends up as the stencil's
    // coverage of that pixel.
    p.fill = {1.0};
    DrawPicture(cover, walk.document.GetColors(), p, walk.options);
    PathStorage footprint;
    footprint.move_to(0, 0);
    footprint.line_to(1, 0);
    footprint.line_to(1, 1);
    footprint.line_to(0, 1);
    footprint.close_polygon();
    Rasterizer& ras = FillRasterizer();
    // The rasterizer is shared between fills, so what an earlier one left must be cleared first.
    ras.reset();
    ras.filling_rule(agg::fill_non_zero);
    // Sets up the pattern mask and its rectangle, so it has to run before the loop that reads
    // them.
    FillWithPatternOrClip(footprint, ras, true);
    // Left, top, right and bottom, with both ends included; left beyond right means empty. The
    // rectangle must lie within the target, as it indexes both buffers.
    const std::int32_t* r = patternMaskRect;
    for (std::int32_t y = r[1]; y <= r[3] && r[0] <= r[2]; ++y) {
        std::uint8_t* m = Raster().maskBuffer.row_ptr(y);
        const std::uint8_t* c = coverage.data() + std::size_t(y) * target.width;
        // A product rounded to nearest: 200 under a coverage of 128 becomes 25727 / 255 = 100.
        // Coverage 255 leaves the mask as it is and 0 clears it.
        for (std::int32_t x = r[0]; x <= r[2]; ++x)
            m[x] = std::uint8_t((unsigned(m[x]) * c[x] + 127) / 255);
    }
    // The cells are painted last, through the mask as scaled above.
    PaintArea(walk.options, walk.document, walk.resources, ras, false);
}

void Renderer::ProcessOperator_BI_ID_EI(Walk& walk, const ADP::Content::Operator_BI_ID_EI& op, bool suppress)
{
    if (pathUnderConstruction || clipPending || textObjectOpen || suppress)
        return;
    ColorSpacePtr space = op.colorSpace;
    // A space given directly wins; the name is looked up in the resources only without one.
    if (!space.IsSet() && !op.colorSpaceName.empty()) {
        if (ignoreColorOperators)
            return;
        if (!walk.resources.IsSet())
            Folian::Raise(ERR_PDF_STRUCTURE, kInline, 8160);
        const auto& spaces = walk.resources->ColorSpace.entries;
        const auto found = spaces.find(op.colorSpaceName);
        if (found == spaces.end())
            Folian::Raise(ERR_PDF_STRUCTURE, kInline, 8167);
        space = found->second;
    }
    // Tested while the sizes are still signed, as the casts below would turn a negative one into a
    // huge picture.
    if (op.width <= 0 || op.height <= 0)
        return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(op.data.data());
    if (!space.IsSet()) {
        if (!op.imageMask)
            Folian::Raise(ERR_PDF_RESOURCE_DAMAGED, kInline, 8187);
        op.GetExpectedDataSize(1);
        // This comes before the test of ignoreColorOperators: a stencil brings no colours of its
        // own and is painted even where colour operators are ignored.
        DrawImageMask(walk, std::uint32_t(op.width), std::uint32_t(op.height), bytes, op.data.size(), op.decode,
                      &op);
        return;
    }
    if (ignoreColorOperators)
        return;
    op.GetExpectedDataSize(Colors::GetCompNum(space));
    Picture p;
    p.width = std::uint32_t(op.width);
    p.height = std::uint32_t(op.height);
    p.bits = op.bitsPerComponent;
    p.space = Substituted(space, walk.resources, walk.document);
    p.decode = op.decode;
    // Points into the operator's data, which has to stay in place until the picture is drawn.
    p.data = bytes;
    p.dataSize = op.data.size();
    p.identity = &op;
    DrawPicture(*this, walk.document.GetColors(), p, walk.options);
}

void Renderer::DrawImageXObject(Walk& walk, const ADP::SwapablePtr<ADP::Stream_XObject_Image>& image)
{
    const ADP::Stream_XObject_Image& i = *image.operator->();
    Picture p;
    p.width = i.Width;
    p.height = i.Height;
    p.bits = i.BitsPerComponent;
    p.space = Substituted(i.ColorSpace, walk.resources, walk.document);
    p.decode = i.Decode;
    p.data = reinterpret_cast<const std::uint8_t*>(i.data.data());
    p.dataSize = i.data.size();
    p.identity = image.GetRep();
    // Held until the function returns, because the steps below read both mask streams.
    const ADP::Memory::AutoLockPtr maskLock(i.Mask), softMaskLock(i.SMask);
    const std::uint8_t n = Colors::GetCompNum(p.space);
    // Colours pre-blended with the soft mask's Matte are taken back out first.
    std::vector<std::uint8_t> dematted;
    if (i.SMask.IsSet() && !i.SMask->Matte.empty()) {
        const ADP::Stream_XObject_Image& m = *i.SMask.operator->();
        // Whole padded rows, the layout Draw expects. The limit is checked before the memory is
        // taken.
        const std::uint64_t size = std::uint64_t(p.height) * Helpers::GetRowSize(p.width, n, p.bits);
        if (size > Quelm::GetLimits().imageCacheBytes)
            Folian::Raise(ERR_NOT_ENOUGH_RESOURCES, kXObject, 2);
        dematted.assign(size, 0);
        Helpers::DecodeAndDeblend(p.width, p.height, n, p.decode, m.Matte, p.bits, p.data, p.dataSize, m.Width,
                                  m.Height, m.Decode, m.BitsPerComponent,
                                  reinterpret_cast<const std::uint8_t*>(m.data.data()), m.data.size(),
                                  dematted.data(), dematted.size());
        p.data = dematted.data();
        p.dataSize = dematted.size();
        // DecodeAndDeblend was given the Decode array, and keeping it would have Draw apply it a
        // second time.
        p.decode.clear();
    }
    // Far more samples than device pixels are averaged down first, which
    // bounds the conversion and the filter's work.
    const bool indexed = p.space->family == ADP::ColorSpace::Indexed;
    // An indexed Decode names indices of the old depth: such images stay as
    // they are.
    if (walk.options.imageOption && !(indexed && !p.decode.empty()))
        DownSampled(*this, p.width, p.height, n, p.bits, indexed, p.data, p.dataSize, p.samples);
    if (i.Mask.IsSet() || !i.MaskColorKey.empty() || i.SMask.IsSet()) {
        std::uint32_t rowLength = 0;
        std::uint8_t bits = 8;
        std::uint8_t* block = nullptr;
        std::size_t blockSize = 0;
        const std::uint8_t* mask = nullptr;
        // Captured by reference because `block` is filled in later, by GenerateMaskBitmap. The
        // guard also frees it if a later step raises.
        ScopeExit release([&block] { std::free(block); });
        // Works from the image stream, not from `p`, so colour keys are compared with original
        // samples even after averaging.
        GenerateMaskBitmap(image, p.maskWidth, bits, rowLength, p.maskHeight, block, blockSize, mask);
        // Without a usable bitmap p.mask stays empty and the picture is drawn unmasked.
        if (mask && p.maskWidth && p.maskHeight) {
            p.mask.resize(std::size_t(p.maskWidth) * p.maskHeight);
            // Drops row padding, since Draw reads the mask with a stride equal to its width: with
            // rows of 8 bytes and a width of 5, row 2 moves from byte 16 to byte 10.
            for (std::uint32_t y = 0; y < p.maskHeight; ++y)
                std::copy_n(mask + std::size_t(y) * rowLength, p.maskWidth,
                            p.mask.data() + std::size_t(y) * p.maskWidth);
            // The mask by its own matrix, as the image by its own.
            if (walk.options.imageOption) {
                std::vector<std::uint8_t> reduced;
                const std::uint8_t* bytes = p.mask.data();
                std::size_t size = p.mask.size();
                std::uint8_t eight = 8;
                // Success also updates the mask's width and height, so the bytes must be replaced
                // along with them. `reduced` is separate because `bytes` still points into p.mask.
                if (DownSampled(*this, p.maskWidth, p.maskHeight, 1, eight, false, bytes, size, reduced))
                    p.mask = std::move(reduced);
            }
        }
    } else if (state.softMaskBytes && state.softMaskWidth == target.width && state.softMaskHeight == target.height) {
        // Without a mask of its own the image takes the graphics state's
        // soft mask, which lies on the target pixel for pixel.
        p.mask = *state.softMaskBytes;
        p.maskWidth = state.softMaskWidth;
        p.maskHeight = state.softMaskHeight;
        // Makes Draw place the mask by target pixels instead of by the CTM.
        p.deviceMask = true;
    }
    DrawPicture(*this, walk.document.GetColors(), p, walk.options);
}

} // namespace Zorvane::Folian::DAL::Rendering
