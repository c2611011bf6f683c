/*
 * Carries out the colour operators of a content stream, for stroking and for filling.
 * ColorOperator sends each operator to SelectColorSpace, SetDeviceColor or SetColor. The first two
 * store a colour space in the state and pass a colour on to SetColor, except when a Pattern space
 * is selected. SetColor reads that stored space, so a space has to be in place before it runs, and
 * either attaches a pattern or converts the components to the output format. The space's recorded
 * name, together with the components, is the key of the colour cache, and an empty name keeps a
 * conversion out of it.
 */
#include "folian/rendering/Renderer.h"

#include <algorithm>

#include "folian/ErrorCodes.h"
#include "folian/adp/content/ColorOperators.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/paint/ColorSpaceHelpers.h"
#include "folian/rendering/core/Walk.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

// Passed to Raise with a number that tells the failing checks of one function apart.
// SelectColorSpace and SetColor each serve both variants, so they choose the name by the stroke
// flag.
constexpr const char* kNameCS = "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperator_CS";
constexpr const char* kNamecs = "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperator_cs";
constexpr const char* kNameSC = "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperator_SC_Common";
constexpr const char* kNamesc = "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperator_sc_Common";

// An insertion that finds more entries empties the cache first.
constexpr std::size_t kColorCacheEntries = 10000;

// The family value indexes the table, so the order of the names must follow the values of the
// device families. Any other value gives an empty name.
const char* DeviceName(std::int32_t family)
{
    static const char* const names[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
    return family >= 0 && family <= 2 ? names[family] : "";
}

// Whatever is neither gray nor RGB gets the CMYK default. The space returned may be of another
// family than the one asked for, which is why callers compare the family before they record a
// device name.
ColorSpacePtr DefaultSpace(std::int32_t family, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                           const Core& core)
{
    if (family == ADP::ColorSpace::DeviceGray)
        return GetDefaultGray(resources, core);
    if (family == ADP::ColorSpace::DeviceRGB)
        return GetDefaultRGB(resources, core);
    return GetDefaultCMYK(resources, core);
}

} // namespace

void Renderer::SelectColorSpace(Core& document, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                                const std::string& name, bool stroke)
{
    ADP::SwapablePtr<ADP::ColorSpace>& space = stroke ? state.strokeColorSpace : state.fillColorSpace;
    std::string& recorded = stroke ? strokeColorSpaceName : fillColorSpaceName;
    // Both are cleared before the lookup, so a name that isn't found ends in the raise below
    // instead of leaving the previous space in use.
    space = {};
    recorded.clear();
    // Stays -1 for a name that is not a device space. CalCMYK is handled as DeviceCMYK and is
    // recorded under that name too.
    std::int32_t device = -1;
    if (name == "DeviceGray")
        device = ADP::ColorSpace::DeviceGray;
    else if (name == "DeviceRGB")
        device = ADP::ColorSpace::DeviceRGB;
    else if (name == "DeviceCMYK" || name == "CalCMYK")
        device = ADP::ColorSpace::DeviceCMYK;
    if (device >= 0) {
        space = DefaultSpace(device, resources, document);
        // When the default is of another family, the name stays empty: the same components would
        // convert differently there, and must not share cache entries with the real device space.
        if (space.IsSet() && space->family == device)
            recorded = DeviceName(device);
    } else if (name == "Pattern") {
        space.Reset(new ADP::ColorSpace(ADP::ColorSpace::Pattern));
        recorded = "Pattern";
    } else {
        // Only names looked up in the resources need them; the device names and Pattern get past
        // this check without any.
        if (!resources.IsSet())
            Folian::Raise(ERR_PDF_STRUCTURE, stroke ? kNameCS : kNamecs, 1);
        const auto& spaces = resources->ColorSpace.entries;
        const auto it = spaces.find(name);
        // An entry that exists but is unset counts as not found and raises below.
        if (it != spaces.end() && it->second.IsSet()) {
            space = it->second;
            recorded = name;
        }
    }
    if (!space.IsSet())
        Folian::Raise(ERR_PDF_STRUCTURE, stroke ? kNameCS : kNamecs, 2);
    // A new space starts with its default colour. Pattern is left out because SetColor would raise
    // for it without a pattern name.
    if (space->family != ADP::ColorSpace::Pattern) {
        std::vector<double> initial;
        document.GetColors().GetDefaultColor(space, initial);
        SetColor(document, resources, initial, {}, stroke);
    }
    if (stroke) {
        state.strokeTilingPattern = {};
        state.strokeShadingPattern = {};
    } else {
        state.fillTilingPattern = {};
        state.fillShadingPattern = {};
    }
}

// Sets space and colour in one step. The recorded name is worked out before the space is moved
// into the state, since it reads the space's family. An unset default is stored as well, and
// SetColor then raises on it.
void Renderer::SetDeviceColor(Core& document, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                              std::int32_t family, const std::vector<double>& components, bool stroke)
{
    ADP::SwapablePtr<ADP::ColorSpace> space = DefaultSpace(family, resources, document);
    (stroke ? strokeColorSpaceName : fillColorSpaceName) =
        space.IsSet() && space->family == family ? DeviceName(family) : "";
    (stroke ? state.strokeColorSpace : state.fillColorSpace) = std::move(space);
    SetColor(document, resources, components, {}, stroke);
}

void Renderer::ProcessOperator_SC_Common(Core& document, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                                         const std::vector<double>& components, const std::string& patternName)
{
    SetColor(document, resources, components, patternName, true);
}

void Renderer::ProcessOperator_sc_Common(Core& document, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                                         const std::vector<double>& components, const std::string& patternName)
{
    SetColor(document, resources, components, patternName, false);
}

void Renderer::SetColor(Core& document, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                        const std::vector<double>& components, const std::string& patternName, bool stroke)
{
    const char* function = stroke ? kNameSC : kNamesc;
    ADP::SwapablePtr<ADP::ColorSpace>& space = stroke ? state.strokeColorSpace : state.fillColorSpace;
    if (!space.IsSet())
        Folian::Raise(ERR_WRONG_PARAM, function, 1);
    // In a Pattern space the colour is a named pattern, so the solid colour and the cache are left
    // alone and the function returns early.
    if (space->family == ADP::ColorSpace::Pattern) {
        if (patternName.empty())
            Folian::Raise(ERR_WRONG_PARAM, function, 2);
        if (!resources.IsSet())
            Folian::Raise(ERR_PDF_STRUCTURE, function, 3);
        const auto& patterns = resources->Pattern;
        auto& tiling = stroke ? state.strokeTilingPattern : state.fillTilingPattern;
        auto& shading = stroke ? state.strokeShadingPattern : state.fillShadingPattern;
        // Tiling patterns are searched first, so a name present in both maps gives the tiling one.
        if (const auto it = patterns.firstEntries.find(patternName); it != patterns.firstEntries.end())
            tiling = it->second;
        else if (const auto is = patterns.secondEntries.find(patternName); is != patterns.secondEntries.end())
            shading = is->second;
        else
            Folian::Raise(ERR_PDF_SYNTAX, function, 4);
        const ADP::SwapablePtr<ADP::ColorSpace> underlying = space->Underlying;
        // Components given along with a tiling pattern are its paint colour, expressed in the
        // underlying space; without such a space they are ignored.
        if (!components.empty() && tiling.IsSet() && underlying.IsSet()) {
            std::vector<double> converted;
            document.GetColors().ConvertColor(underlying, components, colorFormat, converted,
                                              state.undercolorRemoval, state.blackGeneration);
            uncoloredPatternColor = converted;
        }
        return;
    }
    if (components.empty())
        Folian::Raise(ERR_WRONG_PARAM, function, 5);
    const std::string& recorded = stroke ? strokeColorSpaceName : fillColorSpaceName;
    // A count that doesn't fit the space replaces it in the state by the device space of that
    // count. Three components under a one-component space switch to DeviceRGB, and later operators
    // see that space; two components under it raise.
    if (components.size() != Colors::GetCompNum(space)) {
        const std::size_t n = components.size();
        if (n != 1 && n != 3 && n != 4)
            Folian::Raise(ERR_PDF_SYNTAX, function, 6, ToWString(std::uint64_t(n)));
        space.Reset(new ADP::ColorSpace(n == 1 ? ADP::ColorSpace::DeviceGray
                                        : n == 3 ? ADP::ColorSpace::DeviceRGB
                                                 : ADP::ColorSpace::DeviceCMYK));
    }
    std::vector<double>& color = stroke ? state.strokeColor : state.fillColor;
    ColorKey key{components, recorded};
    if (const auto hit = colorCache.find(key); hit != colorCache.end()) {
        color = hit->second;
    } else {
        std::vector<double> converted;
        document.GetColors().ConvertColor(space, components, colorFormat, converted, state.undercolorRemoval,
                                          state.blackGeneration);
        // Copied before the emplace below, which moves the vector away.
        color = converted;
        if (!recorded.empty()) {
            // The test runs before the insertion, so the cache can reach 10001 entries; the next
            // new colour then clears it and is stored alone.
            if (colorCache.size() > kColorCacheEntries)
                colorCache.clear();
            colorCache.emplace(std::move(key), std::move(converted));
        }
    }
    if (colorModel != 20 && colorModel != 30 && colorModel != 40)
        Folian::Raise(ERR_INCONSISTENCY, function, 7);
    // Inside an uncoloured pattern's cell the cell paints in the colour
    // the pattern was given, whatever its content says.
    if (!uncoloredPatternCell)
        (stroke ? solidStroke : solidFill) = color;
}

// Returns false only for types outside the range kCS to kk, so the colour operators must stay
// contiguous in the enumeration.
bool Renderer::ColorOperator(Walk& walk, const ADP::Content::Operator& op)
{
    using namespace ADP::Content;
    const std::int32_t type = op.type;
    if (type < kCS || type > kk)
        return false;
    // A skipped operator still returns true: it was recognised, but state, colour and cache stay
    // as they were.
    if (clipPending || ignoreColorOperators)
        return true;
    Core& d = walk.document;
    const auto& r = walk.resources;
    switch (type) {
    case kCS: SelectColorSpace(d, r, static_cast<const Operator_CS&>(op).name, true); break;
    case kcs: SelectColorSpace(d, r, static_cast<const Operator_cs&>(op).name, false); break;
    case kSC: {
        const auto& o = static_cast<const Operator_SC&>(op);
        // At most four components are read, so a count of 6 passes four. The pattern name is
        // empty, so this operator raises while a Pattern space is selected.
        SetColor(d, r, {o.components.begin(), o.components.begin() + std::min<std::size_t>(o.count, 4)}, {}, true);
        break;
    }
    case ksc: {
        const auto& o = static_cast<const Operator_sc&>(op);
        SetColor(d, r, {o.components.begin(), o.components.begin() + std::min<std::size_t>(o.count, 4)}, {}, false);
        break;
    }
    case kSCN: {
        const auto& o = static_cast<const Operator_SCN&>(op);
        // Unlike SC, this passes the whole component list and a pattern name, so it can also
        // select a pattern.
        SetColor(d, r, o.components, o.patternName, true);
        break;
    }
    case kscn: {
        const auto& o = static_cast<const Operator_scn&>(op);
        SetColor(d, r, o.components, o.patternName, false);
        break;
    }
    case kG: SetDeviceColor(d, r, ADP::ColorSpace::DeviceGray, {static_cast<const Operator_G&>(op).gray}, true); break;
    case kg: SetDeviceColor(d, r, ADP::ColorSpace::DeviceGray, {static_cast<const Operator_g&>(op).gray}, false); break;
    case kRG: {
        const auto& o = static_cast<const Operator_RG&>(op);
        SetDeviceColor(d, r, ADP::ColorSpace::DeviceRGB, {o.red, o.green, o.blue}, true);
        break;
    }
    case krg: {
        const auto& o = static_cast<const Operator_rg&>(op);
        SetDeviceColor(d, r, ADP::ColorSpace::DeviceRGB, {o.red, o.green, o.blue}, false);
        break;
    }
    case kK: {
        const auto& o = static_cast<const Operator_K&>(op);
        SetDeviceColor(d, r, ADP::ColorSpace::DeviceCMYK, {o.cyan, o.magenta, o.yellow, o.black}, true);
        break;
    }
    case kk: {
        const auto& o = static_cast<const Operator_k&>(op);
        SetDeviceColor(d, r, ADP::ColorSpace::DeviceCMYK, {o.cyan, o.magenta, o.yellow, o.black}, false);
        break;
    }
    default: break;
    }
    return true;
}

} // namespace Zorvane::Folian::DAL::Rendering
