#include "folian/dal/paint/ColorSpaceHelpers.h"

#include "folian/ErrorCodes.h"
#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/document/Core.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL {

namespace {

constexpr const char* kBestMatch = "Zorvane::Folian::DAL::GetBestCSMatch";

// The device kinds and the fixed kinds of the other families; the Indexed
// case is the caller's.
bool MatchFamily(const ADP::ColorSpace& space, ColorSpaceKind& kind)
{
    switch (space.family) {
    case ADP::ColorSpace::DeviceGray:
        kind = GetBestMatchGray();
        return true;
    case ADP::ColorSpace::DeviceRGB:
        kind = GetBestMatchRGB();
        return true;
    case ADP::ColorSpace::DeviceCMYK:
        kind = GetBestMatchCMYK();
        return true;
    case ADP::ColorSpace::CalGray:
        kind = Gray18;
        return false;
    case ADP::ColorSpace::CalRGB:
    case ADP::ColorSpace::Lab:
    case ADP::ColorSpace::ICCBased:
    case ADP::ColorSpace::Separation:
    case ADP::ColorSpace::DeviceN:
        kind = SRGB;
        return false;
    case ADP::ColorSpace::Pattern:
        Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, kBestMatch, 708);
    default:
        Raise(ERR_WRONG_PARAM, kBestMatch, 717, ToWString(space.family));
    }
}

struct DefaultEntry {
    const char* name;
    ColorSpacePtr ADP::Dictionary_Catalog::*catalogEntry;
    std::uint8_t components;
    std::int32_t fallback;
};

const DefaultEntry kGray{"DefaultGray", &ADP::Dictionary_Catalog::DefaultGray, 1, ADP::ColorSpace::DeviceGray};
const DefaultEntry kRGB{"DefaultRGB", &ADP::Dictionary_Catalog::DefaultRGB, 3, ADP::ColorSpace::DeviceRGB};
const DefaultEntry kCMYK{"DefaultCMYK", &ADP::Dictionary_Catalog::DefaultCMYK, 4, ADP::ColorSpace::DeviceCMYK};

bool Fits(const ColorSpacePtr& space, std::uint8_t components)
{
    if (!space)
        return false;
    const std::int32_t family = space->family;
    if (family == ADP::ColorSpace::Lab || family == ADP::ColorSpace::Indexed || family == ADP::ColorSpace::Pattern)
        return false;
    return Colors::GetCompNum(space) == components;
}

// A default that cannot be read is passed over like an unfit one; running
// out of memory and the like are not the file's fault and go on.
template <class F>
ColorSpacePtr Tolerant(F&& find)
{
    try {
        return find();
    } catch (const Quelm::Errors& errors) {
        if (!IsDamagedInput(errors))
            throw;
        return {};
    }
}

ColorSpacePtr GetDefault(const DefaultEntry& entry, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                         const Core& core)
{
    if (resources) {
        // The space's handle is copied out first: loading the space may evict
        // the dictionary that holds it.
        ColorSpacePtr found = Tolerant([&]() -> ColorSpacePtr {
            ColorSpacePtr space;
            const auto& spaces = resources->ColorSpace.entries;
            if (const auto named = spaces.find(entry.name); named != spaces.end())
                space = named->second;
            return Fits(space, entry.components) ? space : ColorSpacePtr();
        });
        if (found)
            return found;
    }
    const auto& catalog = core.GetCatalog();
    if (catalog) {
        ColorSpacePtr found = Tolerant([&]() -> ColorSpacePtr {
            const ColorSpacePtr space = (*catalog.operator->()).*entry.catalogEntry;
            return Fits(space, entry.components) ? space : ColorSpacePtr();
        });
        if (found)
            return found;
    }
    return ColorSpacePtr(new ADP::ColorSpace(entry.fallback));
}

} // namespace

bool GetBestCSMatch(const ColorSpacePtr& space, ColorSpaceKind& kind)
{
    if (!space)
        Raise(ERR_WRONG_PARAM, kBestMatch, 679);
    if (space->family != ADP::ColorSpace::Indexed)
        return MatchFamily(*space.operator->(), kind);
    // One level only: the base of an Indexed space is neither Indexed nor
    // Pattern, which the reader refuses too but a space built in memory
    // may still have.
    // A copy: loading the base may evict the space that holds it.
    const ColorSpacePtr base = space->Base;
    if (!base)
        Raise(ERR_WRONG_PARAM, kBestMatch, 679);
    const std::int32_t family = base->family;
    if (family == ADP::ColorSpace::Indexed || family == ADP::ColorSpace::Pattern)
        Raise(ERR_PDF_RESOURCE_DAMAGED, kBestMatch, 700, ToWString(family));
    return MatchFamily(*base.operator->(), kind);
}

ColorSpacePtr GetDefaultGray(const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, const Core& core)
{
    return GetDefault(kGray, resources, core);
}

ColorSpacePtr GetDefaultRGB(const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, const Core& core)
{
    return GetDefault(kRGB, resources, core);
}

ColorSpacePtr GetDefaultCMYK(const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, const Core& core)
{
    return GetDefault(kCMYK, resources, core);
}

} // namespace Zorvane::Folian::DAL
