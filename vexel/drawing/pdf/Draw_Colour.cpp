/*
 * Turns colour operators into the fill or stroke colour of the graphics state, and judges whether
 * the current path is simple enough for a plain clip. ColorOperator picks the stroke or fill pair
 * of space and colour, then handles a space name, device values or plain values. Device
 * conversions go through a small ring kept in the drawer, so they serve across graphics states.
 * ClipPathIsComplex reads the content matrix and path_ and changes neither.
 */
#include <algorithm>
#include <cstring>

#include "folian/adp/content/ColorOperators.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/dal/colors/Colors.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/drawing/pdf/SharedOperators.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;
using Folian::ADP::ColorSpace;

namespace {

bool IsPattern(const ColorSpaceHandle& space) { return space && space->family == ColorSpace::Pattern; }

// Slot 0 takes whatever is neither DeviceRGB nor DeviceCMYK. Two families landing there would
// share the space made for the first.
std::size_t DeviceColourSlot(std::int32_t family)
{
    return family == ColorSpace::DeviceRGB ? 1 : family == ColorSpace::DeviceCMYK ? 2 : 0;
}

// Compares bits, not values: 0.0 and -0.0 differ, while a NaN matches the same NaN. The empty test
// keeps memcmp away from null data pointers.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

} // namespace

void Draw::ColorOperator(const Content::Operator& op)
{
    GraphicsState& gs = *state_;
    Tokenizer& t = Tok();
    ColourOperands o = ReadColourOperator(op);
    // References, so the assignments below write straight into the current state.
    ColorSpaceHandle& space = o.stroke ? gs.strokeColorSpace : gs.fillColorSpace;
    std::uint32_t& color = o.stroke ? gs.strokeColor : gs.fillColor;
    const double alpha = o.stroke ? gs.strokeAlpha : gs.fillAlpha;
    switch (o.kind) {
    case ColourOperands::kSpaceName:
        space = GetColorSpace(o.name);
        if (IsPattern(space)) {
            // A pattern has no single colour, so a mid grey stands in for it until a colour is
            // set.
            color = WithAlpha(0xFF808080u, alpha);
            if (t.GetSwitches().IsSet(ConversionSwitches::kShadingTiling)) {
                t.statistics.complexGraphics = true;
                t.statistics.hasShading = true;
            }
        } else {
            color = WithAlpha(gs.DefaultColorToArgb(space), alpha);
        }
        break;
    case ColourOperands::kDeviceValues: {
        // Pages set the same few device colours over and over: each
        // family's space is made once a drawer, and its last conversions
        // are kept (the same space, values and model convert alike).
        DeviceColour& device = deviceColours_[DeviceColourSlot(o.family)];
        if (!device.space)
            device.space = MakeColorSpace(o.family);
        space = device.space;
        // The space has already changed at this point; with too few values only the colour stays
        // as it was.
        if (!FitComponents(space, o.values))
            break;
        const Converted* hit = nullptr;
        for (std::size_t k = 0; k < device.count && !hit; ++k)
            if (device.kept[k].model == gs.colorModel && SameBits(device.kept[k].values, o.values))
                hit = &device.kept[k];
        if (!hit) {
            Converted& slot = device.kept[device.next];
            slot = {o.values, gs.colorModel, gs.ColorToArgb(space, o.values)};
            // A ring: the oldest entry is overwritten once it is full. If kKept were 4, the third
            // store leaves next and count at 3, the fourth wraps next to 0 and lifts count to 4,
            // and the fifth replaces entry 0 while max keeps count at 4.
            device.next = (device.next + 1) % DeviceColour::kKept;
            device.count = std::max(device.count, device.next == 0 ? DeviceColour::kKept : device.next);
            hit = &slot;
        }
        // Alpha is applied after the lookup, so one kept conversion serves any alpha.
        color = WithAlpha(hit->argb, alpha);
        break;
    }
    case ColourOperands::kValues:
        // Fewer components than the space takes leave the colour; extra
        // ones are ignored. A pattern name leaves a Pattern space's colour.
        if (o.pattern && IsPattern(space))
            break;
        if (FitComponents(space, o.values))
            color = WithAlpha(gs.ColorToArgb(space, o.values), alpha);
        break;
    }
}

// Returns false just for one closed figure of four corners whose drawn lines alternate between
// horizontal and vertical. An empty or unclosed path counts as complex.
bool Draw::ClipPathIsComplex() const
{
    const PathMatrix& cm = state_->contentMatrix;
    // Only a matrix that scales, flips or turns by quarter turns keeps horizontal and vertical
    // lines parallel to the axes.
    if (!((cm.b == 0 && cm.c == 0) || (cm.a == 0 && cm.d == 0)))
        return true;
    PlanePoint corners[4];
    std::size_t count = 0;
    // 0 none yet, 1 horizontal, 2 vertical.
    int lastEdge = 0;
    bool closed = false;
    for (const Path::Vertex& v : path_.GetVertices()) {
        const unsigned cmd = v.command & Path::kCmdMask;
        // Anything after the close, even another end command, makes the path more than one figure.
        if (closed)
            return true;
        if (cmd == Path::kCmdMoveTo) {
            if (count > 0)
                return true;
            corners[count++] = {v.x, v.y};
        } else if (cmd == Path::kCmdLineTo) {
            if (count == 0)
                return true;
            // With four corners known, a further line is accepted only if it goes back exactly to
            // the first one.
            if (count == 4) {
                if (v.x != corners[0].x || v.y != corners[0].y)
                    return true;
                continue;
            }
            const PlanePoint& last = corners[count - 1];
            // Equal in both means a line of no length, different in both a slanting one; neither
            // is accepted.
            const bool sameX = v.x == last.x, sameY = v.y == last.y;
            if (sameX == sameY)
                return true;
            const int edge = sameY ? 1 : 2;
            // Two lines in the same direction, such as (0,0) to (10,0) to (20,0), would spend a
            // corner without turning.
            if (count >= 2 && edge == lastEdge)
                return true;
            lastEdge = edge;
            corners[count++] = {v.x, v.y};
        } else if (cmd == Path::kCmdCurve3 || cmd == Path::kCmdCurve4) {
            return true;
        } else if (cmd == Path::kCmdEndPoly) {
            if (!(v.command & Path::kFlagClose))
                continue;
            if (count != 4)
                return true;
            closed = true;
        }
    }
    return !closed;
}

} // namespace Zorvane::Vexel::PDF
