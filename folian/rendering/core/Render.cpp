/*
 * Prepares a pixel target and runs a page's operators over it. The constructor validates its
 * arguments and clears the buffer to the paper colour; Render then resets the state, builds the
 * page-to-device matrix and clip box, sets the initial colours and hands the operators to
 * ProcessOperators. That loop filters them by the options, asks the monitor and passes what
 * remains to Dispatch. NestingLevel keeps the depth counters and the list of objects being drawn
 * in step while content nests, and ResetState clears both for the next render.
 */
#include "folian/rendering/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "folian/ErrorCodes.h"
#include "folian/adp/content/ColorOperators.h"
#include "folian/adp/content/ContentStream.h"
#include "folian/adp/content/GraphicsStateOperators.h"
#include "folian/adp/content/ImageOperators.h"
#include "folian/adp/content/PathOperators.h"
#include "folian/adp/content/TextOperators.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/paint/ColorSpaceHelpers.h"
#include "folian/rendering/Raster.h"
#include "folian/rendering/core/Walk.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"
#include "quelm/ProgressReporter.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::DAL::Rendering::Renderer::Renderer";
constexpr const char* kRender = "Zorvane::Folian::DAL::Rendering::Renderer::Render";
constexpr const char* kProcess = "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperators";

TargetFormat FormatOf(ColorModel model, bool alpha)
{
    if (model == 20)
        return alpha ? TargetFormat::GrayAlpha : TargetFormat::Gray;
    if (model == 30)
        return alpha ? TargetFormat::RgbAlpha : TargetFormat::Rgb;
    return alpha ? TargetFormat::CmykAlpha : TargetFormat::Cmyk;
}

// Checks the arguments, settles paper and stride and clears the buffer, in
// the order the constructor promises; the raster objects come after.
Renderer::Target ClearedTarget(std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                               std::int32_t colorFormat, std::vector<double>& paper, bool alpha,
                               std::int32_t& stride, const double* box)
{
    if (!pixels)
        Folian::Raise(ERR_WRONG_PARAM, kConstructor, 201);
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    for (double c : paper)
        if (!(c >= 0 && c <= 1))
            Folian::Raise(ERR_WRONG_PARAM, kConstructor, 205, ToWString(c));
    const ColorModel model = GetColorModel(colorFormat);
    const std::size_t components = model == 20 ? 1 : model == 30 ? 3 : 4;
    // An empty paper means white: no ink for CMYK, full intensity for gray and RGB. The vector is
    // the constructor's own parameter, taken by reference, so the constructor body later reads the
    // filled-in components.
    if (paper.empty())
        paper.assign(components, model == 40 ? 0.0 : 1.0);
    else if (paper.size() != components)
        Folian::Raise(ERR_WRONG_PARAM, kConstructor, 214, ToWString(std::uint64_t(paper.size())));
    const std::int64_t bytes = std::int64_t(components) + (alpha ? 1 : 0);
    const std::int64_t row = std::int64_t(width) * bytes;
    // Stride 0 asks for tightly packed rows with a negative stride: 200 RGB pixels give -600. A
    // row too long for 32 bits leaves the stride at 0, which the next check refuses because the
    // row is not empty.
    if (stride == 0)
        stride = row > INT32_MAX ? 0 : -std::int32_t(row);
    // A target without pixels (0 wide) draws nothing, as a 1-pixel one.
    if (std::llabs(std::int64_t(stride)) < row || (stride == 0 && row > 0))
        Folian::Raise(ERR_WRONG_PARAM, kConstructor, 221, ToWString(std::int64_t(stride)));
    // The product is taken in 64 bits, which two 32-bit factors cannot overflow, and is checked
    // before the first byte of the buffer is written.
    if (std::uint64_t(width) * height > Quelm::GetLimits().renderPixels)
        Folian::Raise(ERR_NOT_ENOUGH_RESOURCES, kConstructor, 224, u"renderPixels");

    std::uint8_t pixel[5] = {};
    // Components are rounded to the nearest byte, so 0.5 becomes 128 (127.5 rounded away from
    // zero). The constructor uses the same formula for its paper bytes, and the two must agree.
    for (std::size_t c = 0; c < components; ++c)
        pixel[c] = std::uint8_t(std::lround(paper[c] * 255));
    const std::size_t magnitude = std::size_t(std::llabs(std::int64_t(stride)));
    // The first row pixel by pixel (or by one memset when every byte of
    // the pixel is the same), the others copied from it.
    const bool uniform = std::all_of(pixel, pixel + bytes, [&](std::uint8_t b) { return b == pixel[0]; });
    // Rows are addressed from the lowest address upwards by the size of the stride, so its sign
    // does not matter here. Only the row's own bytes are written; padding up to the stride keeps
    // its contents.
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* p = pixels + y * magnitude;
        if (uniform)
            std::memset(p, pixel[0], std::size_t(row));
        else if (y > 0)
            std::memcpy(p, pixels, std::size_t(row));
        else
            for (std::uint32_t x = 0; x < width; ++x, p += bytes)
                std::memcpy(p, pixel, std::size_t(bytes));
    }
    // By now the buffer has been cleared, so an empty, inverted or NaN box raises with the pixels
    // already set to paper.
    if (!(box[0] < box[2] && box[1] < box[3]))
        Folian::Raise(ERR_WRONG_PARAM, kConstructor, 236);

    Renderer::Target target;
    target.pixels = pixels;
    target.width = width;
    target.height = height;
    target.stride = stride;
    target.format = FormatOf(model, alpha);
    return target;
}

// The range test leans on the numeric order of the operator constants: a constant added between
// kTc and kTs would count as text as well. The same holds for the ranges in IsPath.
bool IsText(std::int32_t type)
{
    using namespace ADP::Content;
    return type == kBT || type == kET || (type >= kTc && type <= kTs) || type == kTd || type == kTm ||
           type == kT_star || type == kTJ || type == kd0 || type == kd1;
}

// Clipping operators up to kW_star count as paths, so turning renderPaths off drops them along
// with the painting.
bool IsPath(std::int32_t type)
{
    using namespace ADP::Content;
    return (type >= km && type <= kre) || type == kS || type == ks || type == kf || (type >= kf_star && type <= kW_star);
}

} // namespace

Renderer::Renderer(std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::int32_t format,
                   std::vector<double> paper, bool withAlpha, std::int32_t stride, const double box[4])
    : Renderer(ClearedTarget(pixels, width, height, format, paper, withAlpha, stride, box))
{
    colorFormat = format;
    colorModel = GetColorModel(format);
    alpha = withAlpha;
    std::copy(box, box + 4, pageBox);
    for (std::size_t c = 0; c < paper.size() && c < 4; ++c)
        this->paper[c] = std::uint8_t(std::lround(paper[c] * 255));
}

// Every check comes before the first change, so a constructor that raises leaves the renderer as
// it was, which matters because its destructor will not run. A null object skips the search for
// itself but is still pushed, to match the pop in the destructor. A Type 3 level counts against
// both limits.
NestingLevel::NestingLevel(Renderer& renderer, const void* object, const char* function, int line, bool type3)
    : renderer_(renderer), type3_(type3)
{
    const Quelm::Limits& limits = Quelm::GetLimits();
    if (object && std::find(renderer.drawing.begin(), renderer.drawing.end(), object) != renderer.drawing.end())
        Folian::Raise(ERR_PDF_STRUCTURE, function, line, type3 ? u"type3Nesting" : u"formNesting");
    if (renderer.nestingDepth >= limits.formNesting)
        Folian::Raise(ERR_PDF_STRUCTURE, function, line, u"formNesting");
    if (type3 && renderer.type3Depth >= limits.type3Nesting)
        Folian::Raise(ERR_PDF_STRUCTURE, function, line, u"type3Nesting");
    renderer.drawing.push_back(object);
    ++renderer.nestingDepth;
    if (type3)
        ++renderer.type3Depth;
}

// Removes the last entry whatever it is, so levels must end in the reverse order of their
// creation, as scoped locals do.
NestingLevel::~NestingLevel()
{
    renderer_.drawing.pop_back();
    --renderer_.nestingDepth;
    if (type3_)
        --renderer_.type3Depth;
}

// Replaces the whole graphics state, including its matrix and colours, so Render has to call this
// before it fills any of them in. The target, page box and paper belong to the constructor and
// stay.
void Renderer::ResetState()
{
    stack.clear();
    stackDepth = 0;
    stackFloor = 0;
    ignoredPushes = 0;
    state = GraphicsState{};
    pathUnderConstruction = clipPending = textObjectOpen = false;
    ignoreColorOperators = uncoloredPatternCell = insidePatternCell = false;
    knockout = false;
    raster_->ClearMask();
    currentPath.remove_all();
    textClipPath.remove_all();
    for (Rasterizer* r : {&raster_->strokeRasterizer, &raster_->fillRasterizer, &raster_->clipRasterizer})
        r->reset();
    colorCache.clear();
    nestingDepth = type3Depth = 0;
    drawing.clear();
    operatorsRun = 0;
    EmptyGlyphCache();
}

void Renderer::Render(std::shared_ptr<Core> document, double area[4], const std::int16_t* rotation, int rounding,
                      const ADP::Content::Operators& operators, ADP::SwapablePtr<ADP::Dictionary_Resource> resources,
                      const RenderOptions* givenOptions, Monitor* monitor, Quelm::ProgressSink* progress)
{
    if (!document)
        Folian::Raise(ERR_WRONG_PARAM, kRender, 310);
    // The area is clipped to the page box in the caller's own array, so the caller sees the
    // reduced rectangle afterwards. An area wholly outside the box becomes inverted here and is
    // refused below.
    area[0] = std::max(area[0], pageBox[0]);
    area[1] = std::max(area[1], pageBox[1]);
    area[2] = std::min(area[2], pageBox[2]);
    area[3] = std::min(area[3], pageBox[3]);
    if (!(area[0] < area[2] && area[1] < area[3]))
        Folian::Raise(ERR_WRONG_PARAM, kRender, 317);
    if (target.width <= 1 || target.height <= 1)
        return;
    const RenderOptions defaults;
    const RenderOptions& options = givenOptions ? *givenOptions : defaults;

    // Tied to the scope so that the saved states are dropped however the render ends, including
    // when an operator raises halfway.
    ScopeExit emptyStack([this] {
        stack.clear();
        stackDepth = 0;
        stackFloor = 0;
        ignoredPushes = 0;
    });
    ResetState();
    const double w = target.width, h = target.height;
    const double x0 = pageBox[0], y0 = pageBox[1], bw = pageBox[2] - pageBox[0], bh = pageBox[3] - pageBox[1];
    scaleX = w / bw;
    scaleY = h / bh;
    deviceScale = std::min(scaleX, scaleY);
    target.scaleX = scaleX;
    target.scaleY = scaleY;
    // Each matrix maps the page box onto the full target, with the box origin moved out. For a 100
    // x 200 box at the origin on a 200 x 100 target, rotation 90 gives {0, -1, 1, 0, 0, 100}: the
    // point (0, 0) lands at (0, 100) and (100, 200) at (200, 0).
    double* m = state.ctm;
    switch (rotation ? *rotation : 0) {
    case 0: {
        const double t[6] = {w / bw, 0, 0, h / bh, -x0 * w / bw, -y0 * h / bh};
        std::copy(t, t + 6, m);
        break;
    }
    case 90: {
        const double t[6] = {0, -h / bw, w / bh, 0, -y0 * w / bh, h + x0 * h / bw};
        std::copy(t, t + 6, m);
        break;
    }
    case 180: {
        const double t[6] = {-w / bw, 0, 0, -h / bh, w + x0 * w / bw, h + y0 * h / bh};
        std::copy(t, t + 6, m);
        break;
    }
    case 270: {
        const double t[6] = {0, h / bw, -w / bh, 0, w + y0 * w / bh, -x0 * h / bw};
        std::copy(t, t + 6, m);
        break;
    }
    default: Folian::Raise(ERR_WRONG_PARAM, kRender, 355, ToWString(std::int32_t(*rotation)));
    }

    // The device rectangle of the area.
    double xs[4], ys[4];
    // All four corners are transformed and their extremes taken, because a rotation can turn the
    // area's lower left corner into another corner of the device rectangle.
    const double cx[4] = {area[0], area[2], area[0], area[2]}, cy[4] = {area[1], area[1], area[3], area[3]};
    for (int i = 0; i < 4; ++i) {
        xs[i] = m[0] * cx[i] + m[2] * cy[i] + m[4];
        ys[i] = m[1] * cx[i] + m[3] * cy[i] + m[5];
    }
    double box[4] = {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                     *std::max_element(ys, ys + 4)};
    // Mode 1 shrinks the rectangle to whole pixels, 2 grows it and 3 takes the nearest; other
    // values leave it fractional. An extent of 10.4 to 20.4 becomes 11 to 20, 10 to 21 or 10 to
    // 20.
    if (rounding == 1) {
        box[0] = std::ceil(box[0]);
        box[1] = std::ceil(box[1]);
        box[2] = std::floor(box[2]);
        box[3] = std::floor(box[3]);
    } else if (rounding == 2) {
        box[0] = std::floor(box[0]);
        box[1] = std::floor(box[1]);
        box[2] = std::ceil(box[2]);
        box[3] = std::ceil(box[3]);
    } else if (rounding == 3) {
        for (double& v : box)
            v = std::round(v);
    }
    std::copy(box, box + 4, deviceClipBox);
    for (Rasterizer* r : {&raster_->strokeRasterizer, &raster_->fillRasterizer, &raster_->clipRasterizer,
                          &raster_->glyphRasterizer})
        r->clip_box(box[0], box[1], box[2], box[3]);

    // The starting clip path is the whole target, not the requested area; the area is enforced by
    // the clip boxes of the rasterizers just set.
    state.clipPath.remove_all();
    state.clipPath.move_to(0, 0);
    state.clipPath.line_to(0, h);
    state.clipPath.line_to(w, h);
    state.clipPath.line_to(w, 0);
    state.clipPath.close_polygon();
    state.clipActive = false;

    const ColorSpacePtr space = colorModel == 20   ? GetDefaultGray(resources, *document)
                                : colorModel == 30 ? GetDefaultRGB(resources, *document)
                                                   : GetDefaultCMYK(resources, *document);
    state.strokeColorSpace = state.fillColorSpace = space;
    static const char* const names[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
    // Only families 0 to 2 index the name table. A default space of another family leaves the
    // names empty, so it is not recorded under a device space's name.
    const std::int32_t family = space->family;
    strokeColorSpaceName = fillColorSpaceName = family <= 2 ? names[family] : "";
    std::vector<double> initial;
    document->GetColors().GetDefaultColor(space, initial);
    // The initial colour takes the same route as a colour operator. These calls are not given the
    // space, so the spaces and names have to be in the state before them.
    ProcessOperator_SC_Common(*document, resources, initial, {});
    ProcessOperator_sc_Common(*document, resources, initial, {});
    // Keeps the page matrix as it stands before any content can change the current one.
    std::copy(m, m + 6, baseMatrix);

    ProcessOperators(options, *document, resources, operators, monitor, progress);
}

void Renderer::ProcessOperators(const RenderOptions& options, Core& document,
                                const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                                const ADP::Content::Operators& operators, Monitor* monitor,
                                Quelm::ProgressSink* progress)
{
    using namespace ADP::Content;
    Quelm::ProgressReporter reporter(progress, 0, std::int64_t(operators.size()));
    Walk walk{options, document, resources, monitor};
    // The budget is compared with operatorsRun, a member that ResetState zeroes, so nested runs
    // add to one total for the render. Dropped operators count too.
    const std::uint64_t budget = Quelm::GetLimits().pageOperators;
    std::int64_t n = 0;
    for (const auto& entry : operators) {
        ++n;
        if (!entry)
            Folian::Raise(ERR_INCONSISTENCY, kProcess, 452);
        const Operator& op = *entry;
        // Forms drawing forms twice over would otherwise run for 2^depth
        // times their content.
        if (++operatorsRun > budget)
            Folian::Raise(ERR_NOT_ENOUGH_RESOURCES, kProcess, 457, u"pageOperators");
        const std::int32_t type = op.type;
        bool dropped = false, consult = monitor != nullptr;
        if (!options.renderText && IsText(type))
            dropped = true;
        else if (!options.renderPaths && IsPath(type))
            dropped = true;
        else if (type == kBI_ID_EI && !options.renderImages)
            dropped = true;
        else if (type == kDo) {
            // The lookup goes by the table that holds the name: firstEntries follow renderImages,
            // while names found only in thirdEntries follow renderForms and are never put to the
            // monitor. A name in none of the tables goes on to Dispatch.
            if (!walk.resources.IsSet())
                Folian::Raise(ERR_PDF_STRUCTURE, kProcess, 468);
            const std::string& name = static_cast<const Operator_Do&>(op).xobjectName;
            const auto& x = walk.resources->XObject;
            if (x.firstEntries.count(name) && !options.renderImages)
                dropped = true;
            else if (!x.firstEntries.count(name) && !x.secondEntries.count(name) && x.thirdEntries.count(name)) {
                dropped = !options.renderForms;
                consult = false;
            }
        }
        if (!dropped) {
            // A refusal by the monitor does not skip the operator. It is still dispatched with
            // suppress set, so handlers can keep their state in step, whereas a dropped operator
            // reaches neither the monitor nor Dispatch.
            const bool suppress = consult && !monitor->OnOperator(op);
            Dispatch(walk, op, suppress);
        }
        if (n % 100 == 0)
            reporter.SetProgress(n);
    }
    reporter.SetProgress(std::int64_t(operators.size()));
}

} // namespace Zorvane::Folian::DAL::Rendering
