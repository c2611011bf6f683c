/*
 * Turns font dictionaries into font objects and remembers them. A request first searches the
 * vector by object identity; a miss makes room if needed, asks the mapping for an installed font's
 * name and path, and builds the class that fits the Subtype. The fonts built here share one clock
 * and one FreeType library, and the common clock is what makes their use stamps comparable when
 * MakeRoom picks the one to drop.
 */
#include "folian/dal/fonts/cache/Fonts.h"

#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/dal/fonts/collector/FontCollector.h"
#include "folian/dal/fonts/faces/Library.h"
#include "folian/dal/fonts/objects/FontTrueType.h"
#include "folian/dal/fonts/objects/FontType0.h"
#include "folian/dal/fonts/objects/FontType1.h"
#include "folian/dal/fonts/objects/FontType3.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

// Fonts the cache keeps on its own account before it drops one.
constexpr std::size_t kCachedFonts = 10;

} // namespace

Fonts::Fonts()
{
    clock_ = std::make_shared<std::uint64_t>(0);
    library_ = std::make_shared<FreeType::Library>();
    fonts_.reserve(kCachedFonts);
    collector_ = FontCollector::GetInstance();
    // The lambda holds a bare pointer; collector_ keeps the collector alive and, declared before
    // mapping_, is destroyed after it.
    mapping_ = [collector = collector_.get()](const ADP::SwapablePtr<ADP::Dictionary_Font>& font, std::string& name,
                                              Quelm::WString& path) { collector->GetFontMapping(font, name, path); };
}

Fonts::Fonts(Mapping mapping) : mapping_(std::move(mapping))
{
    clock_ = std::make_shared<std::uint64_t>(0);
    library_ = std::make_shared<FreeType::Library>();
    fonts_.reserve(kCachedFonts);
}

Fonts::~Fonts() = default;

std::shared_ptr<BasicFont> Fonts::CacheFont(ADP::SwapablePtr<ADP::Dictionary_Font> font)
{
    // Handles are compared by their Rep, so equal contents under another object do not match. An
    // unset handle never matches, even where two null Reps would be equal.
    for (const std::shared_ptr<BasicFont>& cached : fonts_)
        if (cached->PeekFontDictionary().GetRep() == font.GetRep() && font.IsSet())
            return cached;

    if (fonts_.size() >= kCachedFonts)
        MakeRoom();

    std::string name;
    Quelm::WString path;
    mapping_(font, name, path);

    using Subtype = ADP::Dictionary_Font::Subtype;
    std::shared_ptr<BasicFont> created;
    switch (font->subtype) {
    case Subtype::Type0:
        created = std::make_shared<FontType0>(clock_, cmaps_, font, library_, std::move(name), std::move(path));
        break;
    case Subtype::Type1:
    case Subtype::MMType1:
        created = std::make_shared<FontType1>(clock_, cmaps_, font, library_, std::move(name), std::move(path));
        break;
    case Subtype::TrueType:
        created = std::make_shared<FontTrueType>(clock_, cmaps_, font, library_, std::move(name), std::move(path));
        break;
    case Subtype::Type3:
        created = std::make_shared<FontType3>(clock_, cmaps_, font, library_, std::move(name), std::move(path));
        break;
    default:
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::DAL::Helpers::Fonts::CacheFont", 71);
    }
    // Reached only when the constructor did not throw, so a failed font never enters the cache.
    fonts_.push_back(created);
    return created;
}

void Fonts::MakeRoom()
{
    // Only fonts that nobody but the cache holds may go; the oldest stamp
    // goes first, the front one on equal stamps.
    auto oldest = fonts_.end();
    for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
        if (it->use_count() != 1)
            continue;
        if (oldest == fonts_.end() || (*it)->GetLastUse() < (*oldest)->GetLastUse())
            oldest = it;
    }
    // With every font held elsewhere nothing is erased and the vector grows past kCachedFonts: an
    // eleventh font joins ten held ones.
    if (oldest != fonts_.end())
        fonts_.erase(oldest);
}

} // namespace Zorvane::Folian::DAL::Helpers
