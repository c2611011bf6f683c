#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/adp/content/TextOperators.h"
#include "folian/adp/graphics/Dictionary_GraphicsStateParameter.h"
#include "vexel/core/geometry/Path.h"
#include "vexel/drawing/pdf/GraphicsState.h"

namespace Zorvane::Folian::ADP {
class Dictionary_Resource;
}

// The operator handling the PDF page drawer and the simplified drawer
// share, so that the two walks read the operators alike.
namespace Zorvane::Vexel::PDF {

// m, l, c, v, y, h and re onto a user-space path, curves flattened. A
// curve starts at the path's last vertex, or with `endStoresOrigin` at the
// point its last command stored (an end of a subpath stores (0, 0)).
void AppendPathOperator(Path& path, const Folian::ADP::Content::Operator& op, bool endStoresOrigin);

// What one of the twelve colour operators says: stroke or fill, and either
// a space by name (CS, cs), values in the current space (SC, sc, SCN, scn;
// `pattern` for the last two) or values in a device space it makes (G, g,
// RG, rg, K, k).
struct ColourOperands {
    enum Kind { kSpaceName, kValues, kDeviceValues } kind = kValues;
    bool stroke = false;
    bool pattern = false;
    std::string name;
    std::int32_t family = 0;
    std::vector<double> values;
};
ColourOperands ReadColourOperator(const Folian::ADP::Content::Operator& op);

// A colour space by name: the device names and Pattern first (a page
// without resources has them too), then the resources' entry; any other
// name DeviceGray.
ColorSpaceHandle LookUpColorSpace(const std::string& name,
                                  const Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Resource>& resources);

// The graphics-state parameters of that name in the resources; a name they
// do not hold raises "Vexel::unknown" with the caller's frame.
Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_GraphicsStateParameter>
LookUpExtGState(const std::string& name, const Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Resource>& resources,
                const char* function, int line);

// The values cut to the space's component count; false when there are
// fewer (the colour stays) or the space's count is unknown.
bool FitComponents(const ColorSpaceHandle& space, std::vector<double>& values);

// BT, Tc, Tw, Tz, TL, Ts, Td, Tm and T* on a state with the text state's
// members; false for any other operator.
template <class State>
bool ApplyTextState(const Folian::ADP::Content::Operator& op, State& gs, PathMatrix& tm, PathMatrix& tlm)
{
    namespace Content = Folian::ADP::Content;
    switch (op.type) {
    case Content::kBT:
        tm = tlm = PathMatrix{};
        return true;
    case Content::kTc:
        gs.charSpacing = static_cast<const Content::Operator_Tc&>(op).charSpacing;
        return true;
    case Content::kTw:
        gs.wordSpacing = static_cast<const Content::Operator_Tw&>(op).wordSpacing;
        return true;
    case Content::kTz:
        gs.horizontalScaling = static_cast<const Content::Operator_Tz&>(op).horizontalScaling;
        return true;
    case Content::kTL:
        gs.leading = static_cast<const Content::Operator_TL&>(op).leading;
        return true;
    case Content::kTs:
        gs.rise = static_cast<const Content::Operator_Ts&>(op).rise;
        return true;
    case Content::kTd: {
        const auto& td = static_cast<const Content::Operator_Td&>(op);
        tlm = Multiply(PathMatrix{1, 0, 0, 1, td.tx, td.ty}, tlm);
        tm = tlm;
        return true;
    }
    case Content::kTm: {
        const auto& m = static_cast<const Content::Operator_Tm&>(op).matrix;
        tm = tlm = PathMatrix{m.a, m.b, m.c, m.d, m.e, m.f};
        return true;
    }
    case Content::kT_star:
        tlm = Multiply(PathMatrix{1, 0, 0, 1, 0, -gs.leading}, tlm);
        tm = tlm;
        return true;
    default:
        return false;
    }
}

} // namespace Zorvane::Vexel::PDF
