/*
 * Holds the operator handling that does not depend on a particular drawer: path operators are
 * appended to a Path, colour operators are reduced to one plain record, and names are resolved
 * against the page resources. A colour typically needs several of these steps, as the record
 * carries a space name or values, the name is looked up to give a space, and the values are fitted
 * to that space's component count. The functions keep no state between calls; what they change is
 * the path or the values passed in.
 */
#include "vexel/drawing/pdf/SharedOperators.h"

#include <algorithm>

#include "folian/adp/content/ColorOperators.h"
#include "folian/adp/content/PathOperators.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/dal/colors/Colors.h"
#include "quelm/Errors.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/drawing/pdf/PathBuilding.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;
using Folian::ADP::ColorSpace;

// Appends one path operator in the coordinates it carries, leaving the path alone for other
// operators. endStoresOrigin matters only to a curve that directly follows an end-of-polygon
// entry: if set, the curve starts from the coordinates stored in that entry, otherwise from the
// last real vertex.
void AppendPathOperator(Path& path, const Content::Operator& op, bool endStoresOrigin)
{
    const auto start = [&]() -> PlanePoint {
        if (!endStoresOrigin)
            return CurrentPoint(path);
        if (path.IsEmpty())
            return {0, 0};
        return {path.GetVertices().back().x, path.GetVertices().back().y};
    };
    const auto close = [&] {
        // The test keeps a close from being added to an empty path or straight after another
        // close. The entry is stored with (0, 0), which is the start a curve then gets when
        // endStoresOrigin is set.
        if (LastIsVertex(path))
            path.AddVertex(0, 0, Path::kCmdEndPoly | Path::kFlagClose);
    };
    switch (op.type) {
    case Content::km: {
        const auto& m = static_cast<const Content::Operator_m&>(op);
        path.MoveTo(m.x, m.y);
        break;
    }
    case Content::kl: {
        const auto& l = static_cast<const Content::Operator_l&>(op);
        path.LineTo(l.x, l.y);
        break;
    }
    case Content::kc: {
        const auto& c = static_cast<const Content::Operator_c&>(op);
        JoinCurve(path, start(), c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
        break;
    }
    case Content::kv: {
        const auto& v = static_cast<const Content::Operator_v&>(op);
        // This operator has no first control point of its own; the start point doubles as it, so
        // it is read once and passed twice.
        const PlanePoint p = start();
        JoinCurve(path, p, p.x, p.y, v.x2, v.y2, v.x3, v.y3);
        break;
    }
    case Content::ky: {
        const auto& y = static_cast<const Content::Operator_y&>(op);
        // Here the end point doubles as the second control point.
        JoinCurve(path, start(), y.x1, y.y1, y.x3, y.y3, y.x3, y.y3);
        break;
    }
    case Content::kh:
        close();
        break;
    case Content::kre: {
        const auto& r = static_cast<const Content::Operator_re&>(op);
        // The operands 10 20 30 40 give the corners (10, 20), (40, 20), (40, 60) and (10, 60),
        // then a close. A negative width or height is not normalised and only reverses the
        // direction of travel.
        path.MoveTo(r.x, r.y);
        path.LineTo(r.x + r.width, r.y);
        path.LineTo(r.x + r.width, r.y + r.height);
        path.LineTo(r.x, r.y + r.height);
        close();
        break;
    }
    default:
        break;
    }
}

// Reduces a colour operator to one record so that callers need not know each operator type. An
// operator that sets no colour returns the record with its defaults and stroke false.
ColourOperands ReadColourOperator(const Content::Operator& op)
{
    ColourOperands o;
    const std::int32_t t = op.type;
    // Upper-case operators set the stroking colour, lower-case ones the filling colour.
    o.stroke = t == Content::kCS || t == Content::kSC || t == Content::kSCN || t == Content::kG ||
               t == Content::kRG || t == Content::kK;
    const auto counted = [](const auto& sc) {
        // Only the first count slots hold operands; the minimum keeps the copy inside the array
        // should count be larger than it.
        return std::vector<double>(sc.components.begin(),
                                   sc.components.begin() + std::min<std::size_t>(sc.count, sc.components.size()));
    };
    switch (t) {
    case Content::kCS:
        o.kind = ColourOperands::kSpaceName;
        o.name = static_cast<const Content::Operator_CS&>(op).name;
        break;
    case Content::kcs:
        o.kind = ColourOperands::kSpaceName;
        o.name = static_cast<const Content::Operator_cs&>(op).name;
        break;
    case Content::kSC:
        o.values = counted(static_cast<const Content::Operator_SC&>(op));
        break;
    case Content::ksc:
        o.values = counted(static_cast<const Content::Operator_sc&>(op));
        break;
    case Content::kSCN:
        // These two may select a pattern, so the record is marked for the caller; their components
        // are copied whole, with no separate count.
        o.pattern = true;
        o.values = static_cast<const Content::Operator_SCN&>(op).components;
        break;
    case Content::kscn:
        o.pattern = true;
        o.values = static_cast<const Content::Operator_scn&>(op).components;
        break;
    case Content::kG:
    case Content::kg:
        // The device operators set space and colour together, so the family is recorded beside the
        // values.
        o.kind = ColourOperands::kDeviceValues;
        o.family = ColorSpace::DeviceGray;
        o.values = {t == Content::kG ? static_cast<const Content::Operator_G&>(op).gray
                                     : static_cast<const Content::Operator_g&>(op).gray};
        break;
    case Content::kRG: {
        const auto& c = static_cast<const Content::Operator_RG&>(op);
        o.kind = ColourOperands::kDeviceValues;
        o.family = ColorSpace::DeviceRGB;
        o.values = {c.red, c.green, c.blue};
        break;
    }
    case Content::krg: {
        const auto& c = static_cast<const Content::Operator_rg&>(op);
        o.kind = ColourOperands::kDeviceValues;
        o.family = ColorSpace::DeviceRGB;
        o.values = {c.red, c.green, c.blue};
        break;
    }
    case Content::kK: {
        const auto& c = static_cast<const Content::Operator_K&>(op);
        o.kind = ColourOperands::kDeviceValues;
        o.family = ColorSpace::DeviceCMYK;
        o.values = {c.cyan, c.magenta, c.yellow, c.black};
        break;
    }
    case Content::kk: {
        const auto& c = static_cast<const Content::Operator_k&>(op);
        o.kind = ColourOperands::kDeviceValues;
        o.family = ColorSpace::DeviceCMYK;
        o.values = {c.cyan, c.magenta, c.yellow, c.black};
        break;
    }
    default:
        break;
    }
    return o;
}

// Turns a colour space name into a handle. The built-in names are tested first, so a resource
// entry called "DeviceRGB" is not consulted; an unknown or empty name, or missing resources, falls
// back to DeviceGray.
ColorSpaceHandle LookUpColorSpace(const std::string& name,
                                  const Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Resource>& resources)
{
    if (name == "DeviceRGB" || name == "RGB")
        return MakeColorSpace(ColorSpace::DeviceRGB);
    if (name == "DeviceGray" || name == "G")
        return MakeColorSpace(ColorSpace::DeviceGray);
    if (name == "DeviceCMYK" || name == "CMYK" || name == "CalCMYK")
        return MakeColorSpace(ColorSpace::DeviceCMYK);
    if (name == "Pattern")
        return MakeColorSpace(ColorSpace::Pattern);
    if (!name.empty() && resources) {
        auto held = resources;
        // The lock lasts until the function returns, so the entry's handle is copied out while the
        // dictionary is still held.
        const Folian::ADP::Memory::AutoLockPtr lock(held);
        const auto& entries = held->ColorSpace.entries;
        const auto found = entries.find(name);
        if (found != entries.end())
            return found->second;
    }
    return MakeColorSpace(ColorSpace::DeviceGray);
}

Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_GraphicsStateParameter>
LookUpExtGState(const std::string& name, const Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Resource>& resources,
                const char* function, int line)
{
    auto held = resources;
    const Folian::ADP::Memory::AutoLockPtr lock(held);
    const auto& entries = held->ExtGState.entries;
    const auto found = entries.find(name);
    // A missing entry is an error here, with no default as for colour spaces. The caller supplies
    // the function and line so that the error names its own place.
    if (found == entries.end())
        Raise(unknown, function, line);
    return found->second;
}

// Cuts values down to the number of components the space takes. For DeviceRGB, five values become
// the first three, while two values give false. On false the values are left as they were, so the
// caller can still decide what to do with them.
bool FitComponents(const ColorSpaceHandle& space, std::vector<double>& values)
{
    std::size_t need = 0;
    try {
        need = Folian::DAL::Colors::GetCompNum(space);
    } catch (const Quelm::Errors&) {
        return false;
    }
    if (need == 0 || values.size() < need)
        return false;
    values.resize(need);
    return true;
}

} // namespace Zorvane::Vexel::PDF
