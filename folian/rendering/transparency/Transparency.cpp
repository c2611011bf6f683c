/*
 * Transparency groups and soft masks are drawn here by pointing the renderer at an offscreen
 * buffer as large as the target, running the form's content, and then using the pixels.
 * DrawGroupForm divides the alpha back out of the colours and hands the buffer to
 * DrawTransparentForm, which blends it onto the target row by row. LoadSoftMask instead reduces
 * its buffer to one byte per pixel in state.softMaskBytes, which later group composites read. Both
 * go through DrawOffscreen, which saves the graphics state and the binding and puts them back even
 * when the content raises. Buffer sizes are counted in transparencyBytes before the memory is
 * allocated.
 */
#include "folian/rendering/Renderer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>

#include "folian/ErrorCodes.h"
#include "folian/adp/content/ContentStream.h"
#include "folian/adp/graphics/Dictionary_GroupAttributes.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/functions/Functions.h"
#include "folian/dal/paint/ColorSpaceHelpers.h"
#include "folian/rendering/Raster.h"
#include "folian/rendering/core/Walk.h"
#include "folian/rendering/images/ImageCache.h"
#include "folian/rendering/transparency/GroupBlender.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

constexpr const char* kDo = "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperator_Do";
constexpr const char* kComposite = "Zorvane::Folian::DAL::Rendering::Renderer::DrawTransparentForm";
constexpr const char* kLoad = "Zorvane::Folian::DAL::Rendering::Renderer::LoadSoftMask";

// Any model other than 20 and 30 counts as four channels, so callers pass values that came through
// ModelOf or GetColorModel.
int Channels(ColorModel model) { return model == 20 ? 1 : model == 30 ? 3 : 4; }

// The model of a colour format, or the error of the caller's line.
ColorModel ModelOf(std::int32_t format, const char* function, int line)
{
    // The range is checked before GetColorModel sees the value, so a format outside 1 to 6 raises
    // with the number as its detail.
    if (format < 1 || format > 6)
        Folian::Raise(ERR_INCONSISTENCY, function, line, ToWString(format));
    return GetColorModel(format);
}

// The six formats run gray, RGB, CMYK, each with alpha first.
TargetFormat FormatOf(ColorModel model, bool alpha)
{
    // Model 20 gives 0 or 1, 30 gives 2 or 3, 40 gives 4 or 5. RGB without alpha is 2 * (30 / 10 -
    // 2) + 1 = 3.
    return TargetFormat(2 * (model / 10 - 2) + (alpha ? 0 : 1));
}

// Counts a buffer against Limits::renderBufferBytes while it lives.
class BufferBudget {
public:
    BufferBudget(std::uint64_t& held, std::uint64_t bytes, const char* function, int line) : held_(held), bytes_(bytes)
    {
        const std::uint64_t limit = Quelm::GetLimits().renderBufferBytes;
        // Testing bytes against the limit first keeps limit - bytes from wrapping below zero. A
        // raise here leaves the count untouched: held_ has not grown yet, and the destructor does
        // not run for a half-built object.
        if (bytes > limit || held > limit - bytes)
            Folian::Raise(ERR_NOT_ENOUGH_RESOURCES, function, line, u"renderBufferBytes");
        held_ += bytes;
    }
    ~BufferBudget() { held_ -= bytes_; }
    BufferBudget(const BufferBudget&) = delete;
    BufferBudget& operator=(const BufferBudget&) = delete;

private:
    // A reference to the caller's running total, so nested groups add to the same sum. The total
    // must outlive this object.
    std::uint64_t& held_;
    std::uint64_t bytes_;
};

std::uint64_t BufferBytes(std::uint32_t width, std::uint32_t height, int bytesPerPixel)
{
    // The first factor is widened so the product is formed in 64 bits; 65536 by 65536 pixels would
    // already wrap to 0 in 32.
    return std::uint64_t(width) * height * std::uint64_t(bytesPerPixel);
}

// A row view over a buffer laid out as the target is (`stride` bytes between
// rows, negative when row 0 is last in memory).
agg::rendering_buffer Rows(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, int stride)
{
    // The view type takes a mutable pointer, hence the cast. Views made over a group's pixels are
    // only read.
    return agg::rendering_buffer(const_cast<std::uint8_t*>(pixels), width, height, stride);
}

// Row i of the group (already in the destination's family) into row i of
// the destination, through the soft mask when there is one.
template <int Channels, bool WithAlpha>
void CompositeRows(agg::rendering_buffer& destination, const std::uint8_t* paper, std::int32_t code,
                   std::uint8_t cover, const std::vector<std::uint8_t>* mask, std::uint32_t width,
                   std::uint32_t height, const std::function<const std::uint8_t*(std::uint32_t)>& groupRow)
{
    GroupBlender<Channels, WithAlpha> blender;
    blender.code = code;
    std::copy(paper, paper + 4, blender.base);
    SoftMaskAdaptor<GroupBlender<Channels, WithAlpha>> masked(blender);
    // Rows from the top of the page, as the cache converts them.
    for (std::uint32_t n = 0; n < height; ++n) {
        // Row 0 is the bottom one, so counting n upwards walks i downwards: with 100 rows, n = 0
        // gives i = 99, the top of the page.
        const std::uint32_t i = height - 1 - n;
        blender.row = destination.row_ptr(int(i));
        const std::uint8_t* source = groupRow(i);
        if (mask) {
            // The mask is stored top row first, the opposite of i, so the index is flipped back
            // and equals n.
            masked.maskRow = mask->data() + std::size_t(height - 1 - i) * width;
            masked.blend_color_hspan(0, int(i), width, source, nullptr, cover);
        } else {
            blender.blend_color_hspan(0, int(i), width, source, nullptr, cover);
        }
    }
}

} // namespace

// What BindOffscreen replaces and RestoreBinding puts back. The stroke and fill colours of the
// graphics state are not in it; DrawOffscreen recovers those through SaveState.
struct Renderer::Binding {
    Target target;
    std::int32_t colorFormat = 3, colorModel = 30;
    bool alpha = false, knockout = false;
    std::vector<double> solidStroke, solidFill;
    std::uint8_t paper[4] = {};
};

// Redirects drawing to `pixels` and returns the previous binding. The target's width and height
// stay as they are, so the buffer must hold that many pixels in the given format, plus an alpha
// byte each when withAlpha is set.
std::unique_ptr<Renderer::Binding> Renderer::BindOffscreen(Core& document, std::uint8_t* pixels, std::int32_t format,
                                                           bool withAlpha)
{
    auto saved = std::make_unique<Binding>();
    saved->target = target;
    saved->colorFormat = colorFormat;
    saved->colorModel = colorModel;
    saved->alpha = alpha;
    saved->knockout = knockout;
    saved->solidStroke = solidStroke;
    saved->solidFill = solidFill;
    std::copy(paper, paper + 4, saved->paper);

    const ColorModel model = GetColorModel(format);
    const int bytes = Channels(model) + (withAlpha ? 1 : 0);
    // The colours in force carry over into the new family.
    if (model != colorModel) {
        // Converts one colour in place. It reads colorModel as the source family, so it has to run
        // before colorModel is overwritten below. A colour whose component count does not fit that
        // family is left alone.
        const auto device = [&](std::vector<double>& color) {
            if (color.size() != std::size_t(Channels(colorModel)))
                return;
            const ColorSpacePtr space(new ADP::ColorSpace(colorModel == 20   ? ADP::ColorSpace::DeviceGray
                                                          : colorModel == 30 ? ADP::ColorSpace::DeviceRGB
                                                                             : ADP::ColorSpace::DeviceCMYK));
            std::vector<double> converted;
            document.GetColors().ConvertColor(space, color, format, converted);
            color = converted;
        };
        device(state.strokeColor);
        device(state.fillColor);
        device(solidStroke);
        device(solidFill);
        colorCache.clear();
    }
    colorFormat = format;
    colorModel = model;
    alpha = withAlpha;
    target.pixels = pixels;
    // Negative, so row 0 is last in memory and the top row first. A 40 pixel wide RGB buffer with
    // alpha gets -160.
    target.stride = -int(target.width) * bytes;
    target.format = FormatOf(model, withAlpha);
    // Starts the buffer with a zero backdrop. A caller that wants another one sets paper inside
    // its content callback, after this has run.
    std::fill(paper, paper + 4, 0);
    raster_->targetBuffer.attach(pixels, target.width, target.height, target.stride);
    return saved;
}

// Target goes back before the attach, which reads its pointer and stride. The colour cache is
// emptied even when the family did not change.
void Renderer::RestoreBinding(std::unique_ptr<Binding> saved)
{
    target = saved->target;
    colorFormat = saved->colorFormat;
    colorModel = saved->colorModel;
    alpha = saved->alpha;
    knockout = saved->knockout;
    solidStroke = std::move(saved->solidStroke);
    solidFill = std::move(saved->solidFill);
    std::copy(saved->paper, saved->paper + 4, paper);
    raster_->targetBuffer.attach(target.pixels, target.width, target.height, target.stride);
    colorCache.clear();
}

void Renderer::DrawOffscreen(Core& document, std::uint8_t* pixels, std::int32_t format, bool withAlpha,
                             const std::function<void()>& content)
{
    // Saved before binding, because BindOffscreen may convert the state's colours to another
    // family.
    std::unique_ptr<SavedState> saved = SaveState();
    std::unique_ptr<Binding> binding;
    // The guard is set up before anything is rebound. While binding is null it restores just the
    // graphics state; otherwise the binding goes back first.
    ScopeExit restore([this, &saved, &binding] {
        if (binding)
            RestoreBinding(std::move(binding));
        RestoreState(std::move(saved));
    });
    binding = BindOffscreen(document, pixels, format, withAlpha);
    knockout = false;
    // The content paints opaque, Normal and unmasked: what the Do or the gs
    // applies is applied once, at the composite or the mask.
    state.strokeAlpha = state.fillAlpha = 1;
    state.alphaIsShape = false;
    state.blendMode = kBlendNormal;
    state.softMask = {};
    state.softMaskBytes.reset();
    state.softMaskWidth = state.softMaskHeight = 0;
    content();
}

// Draws the form into its own buffer and composites it once. form.Group must be set, as it is read
// without a check. Without a CS the group uses the target's colour format.
void Renderer::DrawGroupForm(Walk& walk, const std::string& name, const ADP::Stream_XObject_Form& form,
                             const ADP::Content::Operators& operators)
{
    const ADP::Dictionary_GroupAttributes& group = *form.Group.operator->();
    std::int32_t format = colorFormat;
    if (group.CS.IsSet()) {
        ColorSpaceKind kind = format;
        GetBestCSMatch(group.CS, kind);
        format = kind;
    }
    const ColorModel model = ModelOf(format, kDo, 8531);
    const int channels = Channels(model);
    const std::uint64_t bytes = BufferBytes(target.width, target.height, channels + 1);
    // Stays alive until the composite is done, so groups nested inside this one are charged on top
    // of it. A 20 by 20 RGB group costs 20 * 20 * 4 = 1600 bytes.
    const BufferBudget budget(transparencyBytes, bytes, kDo, 8531);
    std::vector<std::uint8_t> buffer(bytes, 0);
    const bool enclosingKnockout = knockout;
    DrawOffscreen(walk.document, buffer.data(), format, true, [&] {
        // Set inside the callback because DrawOffscreen clears knockout just before calling it.
        knockout = group.K.IsSet() && group.K->value;
        RunForm(walk, name, form, operators);
    });
    // Painting over zeroed pixels leaves each colour scaled by its alpha, while the blender
    // applies alpha itself. A gray of 64 at alpha 128 goes back to 128.
    UnweightColors(buffer.data(), std::size_t(target.width) * target.height, channels);
    // The state is restored by now, so the alpha, blend mode and mask used here are those in force
    // around the form, not those its content set.
    DrawTransparentForm(walk.document, format, buffer.data(), state.softMaskBytes.get(), enclosingKnockout);
}

void Renderer::DrawTransparentForm(Core& document, std::int32_t groupFormat, const std::uint8_t* group,
                                   const std::vector<std::uint8_t>* softMask, bool knockoutGroup)
{
    const ColorModel targetModel = ModelOf(colorFormat, kComposite, 2730);
    const ColorModel groupModel = ModelOf(groupFormat, kComposite, 2735);
    const std::uint32_t w = target.width, h = target.height;
    // A mask made for another pixel size cannot be indexed by these rows, so the group is
    // composited unmasked.
    if (softMask && softMask->size() != std::size_t(w) * h)
        softMask = nullptr;
    // Truncated, not rounded: an alpha of 0.5 becomes 127.
    const auto cover = std::uint8_t(std::clamp(state.fillAlpha, 0.0, 1.0) * 255);
    // Inside a knockout group the blend mode in force is ignored.
    const std::int32_t code = knockoutGroup ? kBlendKnockout : state.blendMode;
    agg::rendering_buffer destination = Rows(target.pixels, w, h, target.stride);
    const int groupChannels = Channels(groupModel);
    const agg::rendering_buffer groupRows = Rows(group, w, h, -int(w) * (groupChannels + 1));

    // The group's rows as they are, or converted into the target's family
    // one band at a time, top row first, alpha bytes kept.
    std::function<const std::uint8_t*(std::uint32_t)> rowOf;
    // The same memory seen with a positive stride, so here row 0 is the top one. That is why the
    // cache is asked for row h - 1 - i.
    const ImagePixelFormat source(group, std::size_t(w) * h * (groupChannels + 1), w, h,
                                  std::int32_t(w) * (groupChannels + 1), std::uint32_t(groupChannels + 1), 8);
    ColorSpacePtr space;
    if (groupModel != targetModel)
        space.Reset(new ADP::ColorSpace(groupModel == 20   ? ADP::ColorSpace::DeviceGray
                                        : groupModel == 30 ? ADP::ColorSpace::DeviceRGB
                                                           : ADP::ColorSpace::DeviceCMYK));
    Colors& colors = document.GetColors();
    // The argument is a null pointer that only carries the cache type, whose bpp fixes the channel
    // count at compile time.
    const auto run = [&](auto* cacheType) {
        using Cache = std::remove_pointer_t<decltype(cacheType)>;
        std::unique_ptr<Cache> cache;
        if (groupModel != targetModel) {
            cache = std::make_unique<Cache>(source, 8, space, std::vector<double>{}, colors, w, h, 1, false,
                                            nullptr);
            // Order 0 runs from the top row down, the order in which CompositeRows asks for rows.
            cache->Prepare(0);
            // Refers to the cache local to this call, so rowOf must not be used once run returns.
            rowOf = [&cache, h](std::uint32_t i) { return cache->At(0, std::int32_t(h - 1 - i)); };
        } else {
            rowOf = [&groupRows](std::uint32_t i) { return groupRows.row_ptr(int(i)); };
        }
        constexpr int n = Cache::bpp - 1;
        if (alpha)
            CompositeRows<n, true>(destination, paper, code, cover, softMask, w, h, rowOf);
        else
            CompositeRows<n, false>(destination, paper, code, cover, softMask, w, h, rowOf);
    };
    switch (targetModel) {
    case 20: run(static_cast<ImageCacheGrayAlpha*>(nullptr)); break;
    case 30: run(static_cast<ImageCacheRgbAlpha*>(nullptr)); break;
    default: run(static_cast<ImageCacheCmykAlpha*>(nullptr)); break;
    }
}

// Renders the mask's form and stores one byte per pixel, top row first. The state's mask fields
// are written at the very end, so a raise on the way leaves the previous ones in place.
void Renderer::LoadSoftMask(const RenderOptions& options, Core& document,
                            const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources)
{
    // A copy of the handle, because DrawOffscreen clears state.softMask while the dictionary is
    // still being read.
    const ADP::SwapablePtr<ADP::Dictionary_SoftMask> handle = state.softMask;
    const ADP::Memory::AutoLockPtr maskLock(handle);
    const ADP::Dictionary_SoftMask& mask = *handle.operator->();
    if (!mask.G.IsSet())
        Folian::Raise(ERR_PDF_STRUCTURE, kLoad, 1);
    const ADP::SwapablePtr<ADP::Stream_XObject_Form> form = mask.G;
    const ADP::Memory::AutoLockPtr lock(form);
    const ADP::Stream_XObject_Form& g = *form.operator->();
    // A mask whose content sets it again fails here as a loop.
    const NestingLevel level(*this, form.GetRep(), kLoad, 1);
    const bool luminosity = mask.S == 1;
    const bool group = g.Group.IsSet() && g.Group->S == 1;
    std::int32_t format = colorFormat;
    if (luminosity && group) {
        if (!g.Group->CS.IsSet())
            Folian::Raise(ERR_INCONSISTENCY, kLoad, 5579, ToWString(colorFormat));
        ColorSpaceKind kind = format;
        GetBestCSMatch(g.Group->CS, kind);
        format = kind;
    }
    // An alpha mask is read from the buffer's alpha byte, which exists only when the form is a
    // group.
    if (!luminosity && !group)
        Folian::Raise(ERR_PDF_UNSUPPORTED_FEATURE, kLoad, colorModel == 20 ? 5792 : colorModel == 30 ? 5828 : 5864);
    const ColorModel model = ModelOf(format, kLoad, 5730);
    const int channels = Channels(model);
    const int bytesPerPixel = channels + (group ? 1 : 0);

    // The backdrop, in the group's colour space.
    std::uint8_t backdrop[5] = {0, 0, 0, std::uint8_t(model == 40 ? 255 : 0), 0};
    if (mask.BC.IsSet()) {
        const auto& items = mask.BC->items;
        if (items.size() < std::size_t(channels))
            Folian::Raise(ERR_PDF_SYNTAX, kLoad, 2, ToWString(std::uint64_t(items.size())));
        // Half a byte step is added before the conversion, and an item that is not set counts as
        // 0.
        for (int c = 0; c < channels; ++c)
            backdrop[c] = items[c].IsSet() ? ToByte(float(items[c]->AsReal()) + 0.5f / 255) : 0;
    }
    // Luminosity is taken over an opaque backdrop, whereas an alpha mask starts from nothing.
    // Without a group this byte lies past bytesPerPixel and is not copied.
    backdrop[channels] = luminosity ? 255 : 0;

    const std::uint32_t w = target.width, h = target.height;
    const BufferBudget maskBudget(transparencyBytes, BufferBytes(w, h, 1), kLoad, 3);
    // Held together with the mask's own bytes: a 40 by 40 gray group needs 1600 for the mask and
    // 3200 for the buffer.
    const BufferBudget offscreenBudget(transparencyBytes, BufferBytes(w, h, bytesPerPixel), kLoad, 4);
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t(w) * h);
    std::vector<std::uint8_t> offscreen(BufferBytes(w, h, bytesPerPixel));
    for (std::size_t i = 0; i < offscreen.size(); i += bytesPerPixel)
        std::memcpy(offscreen.data() + i, backdrop, std::size_t(bytesPerPixel));

    const ContentPtr content = document.GetContent(form);
    DrawOffscreen(document, offscreen.data(), format, group, [&] {
        // BindOffscreen has just zeroed paper, so the backdrop is set here to match the bytes the
        // buffer was filled with.
        std::copy(backdrop, backdrop + 4, paper);
        Walk walk{options, document, resources, nullptr};
        RunForm(walk, {}, g, content->operators);
    });

    // Memory rows top first, as the target's with its negative stride.
    const agg::rendering_buffer rows = Rows(offscreen.data(), w, h, -int(w) * bytesPerPixel);
    for (std::uint32_t top = 0; top < h; ++top) {
        const std::uint8_t* p = rows.row_ptr(int(h - 1 - top));
        std::uint8_t* out = bytes->data() + std::size_t(top) * w;
        for (std::uint32_t x = 0; x < w; ++x, p += bytesPerPixel)
            out[x] = luminosity ? LuminosityOf(p, channels) : p[channels];
    }
    if (mask.TRFunction.IsSet()) {
        const std::uint64_t outputs = std::max<std::uint64_t>(1, GetFuncN(mask.TRFunction));
        if (outputs > 32)
            Folian::Raise(ERR_PDF_SYNTAX, kLoad, 6);
        double inputs[256];
        for (int i = 0; i < 256; ++i)
            inputs[i] = i / 255.0;
        // Mask bytes have 256 possible values, so the function runs once for each and the pixels
        // use a table. Results lie `outputs` apart and the first of each set counts: with three
        // outputs, entry 10 reads values[30].
        std::vector<double> values(256 * outputs);
        document.GetFunctions().Execute(mask.TRFunction, inputs, 256, values.data(), values.size());
        std::uint8_t table[256];
        for (int i = 0; i < 256; ++i)
            table[i] = ToByte(float(values[std::size_t(i) * outputs]));
        for (std::uint8_t& m : *bytes)
            m = table[m];
    }
    state.softMaskBytes = std::move(bytes);
    state.softMaskWidth = w;
    state.softMaskHeight = h;
}

} // namespace Zorvane::Folian::DAL::Rendering
