#include "folian/adp/content/ColorOperators.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/dal/colors/Colors.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;
using Folian::ADP::ColorSpace;

namespace {

bool IsPattern(const ColorSpaceHandle& space) { return space && space->family == ColorSpace::Pattern; }

// The components a space takes; 0 when the converter cannot say.
std::size_t Components(const ColorSpaceHandle& space)
{
    try {
        return Folian::DAL::Colors::GetCompNum(space);
    } catch (const Quelm::Errors&) {
        return 0;
    }
}

} // namespace

void Draw::ColorOperator(const Content::Operator& op)
{
    GraphicsState& gs = *state_;
    Tokenizer& t = Tok();
    const bool stroke = op.type == Content::kCS || op.type == Content::kSC || op.type == Content::kSCN ||
                        op.type == Content::kG || op.type == Content::kRG || op.type == Content::kK;
    ColorSpaceHandle& space = stroke ? gs.strokeColorSpace : gs.fillColorSpace;
    std::uint32_t& color = stroke ? gs.strokeColor : gs.fillColor;
    const double alpha = stroke ? gs.strokeAlpha : gs.fillAlpha;
    // Fewer components than the space takes leave the colour; extra ones
    // are ignored.
    const auto set = [&](std::vector<double> values) {
        const std::size_t need = Components(space);
        if (need == 0 || values.size() < need)
            return;
        values.resize(need);
        color = WithAlpha(gs.ColorToArgb(space, values), alpha);
    };
    switch (op.type) {
    case Content::kCS:
    case Content::kcs: {
        const std::string& name = op.type == Content::kCS ? static_cast<const Content::Operator_CS&>(op).name
                                                           : static_cast<const Content::Operator_cs&>(op).name;
        space = GetColorSpace(name);
        if (IsPattern(space)) {
            color = WithAlpha(0xFF808080u, alpha);
            if (t.GetSwitches().IsSet(ConversionSwitches::kShadingTiling)) {
                t.statistics.complexGraphics = true;
                t.statistics.hasShading = true;
            }
        } else {
            color = WithAlpha(gs.DefaultColorToArgb(space), alpha);
        }
        break;
    }
    case Content::kSC:
    case Content::ksc: {
        const auto& sc = static_cast<const Content::Operator_SC&>(op);
        const auto& components = op.type == Content::kSC ? sc.components
                                                          : static_cast<const Content::Operator_sc&>(op).components;
        const std::size_t count = op.type == Content::kSC ? sc.count : static_cast<const Content::Operator_sc&>(op).count;
        set(std::vector<double>(components.begin(), components.begin() + std::min<std::size_t>(count, 4)));
        break;
    }
    case Content::kSCN:
    case Content::kscn: {
        if (IsPattern(space))
            break;
        const auto& components = op.type == Content::kSCN ? static_cast<const Content::Operator_SCN&>(op).components
                                                           : static_cast<const Content::Operator_scn&>(op).components;
        set(components);
        break;
    }
    case Content::kG:
    case Content::kg:
        space = MakeColorSpace(ColorSpace::DeviceGray);
        set({op.type == Content::kG ? static_cast<const Content::Operator_G&>(op).gray
                                    : static_cast<const Content::Operator_g&>(op).gray});
        break;
    case Content::kRG: {
        const auto& c = static_cast<const Content::Operator_RG&>(op);
        space = MakeColorSpace(ColorSpace::DeviceRGB);
        set({c.red, c.green, c.blue});
        break;
    }
    case Content::krg: {
        const auto& c = static_cast<const Content::Operator_rg&>(op);
        space = MakeColorSpace(ColorSpace::DeviceRGB);
        set({c.red, c.green, c.blue});
        break;
    }
    case Content::kK: {
        const auto& c = static_cast<const Content::Operator_K&>(op);
        space = MakeColorSpace(ColorSpace::DeviceCMYK);
        set({c.cyan, c.magenta, c.yellow, c.black});
        break;
    }
    case Content::kk: {
        const auto& c = static_cast<const Content::Operator_k&>(op);
        space = MakeColorSpace(ColorSpace::DeviceCMYK);
        set({c.cyan, c.magenta, c.yellow, c.black});
        break;
    }
    default:
        break;
    }
}

bool Draw::ClipPathIsComplex() const
{
    const PathMatrix& cm = state_->contentMatrix;
    if (!((cm.b == 0 && cm.c == 0) || (cm.a == 0 && cm.d == 0)))
        return true;
    PlanePoint corners[4];
    std::size_t count = 0;
    // 0 none yet, 1 horizontal, 2 vertical.
    int lastEdge = 0;
    bool closed = false;
    for (const Path::Vertex& v : path_.GetVertices()) {
        const unsigned cmd = v.command & Path::kCmdMask;
        if (closed)
            return true;
        if (cmd == Path::kCmdMoveTo) {
            if (count > 0)
                return true;
            corners[count++] = {v.x, v.y};
        } else if (cmd == Path::kCmdLineTo) {
            if (count == 0)
                return true;
            if (count == 4) {
                if (v.x != corners[0].x || v.y != corners[0].y)
                    return true;
                continue;
            }
            const PlanePoint& last = corners[count - 1];
            const bool sameX = v.x == last.x, sameY = v.y == last.y;
            if (sameX == sameY)
                return true;
            const int edge = sameY ? 1 : 2;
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
