#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/dal/cmaps/CMaps.h"
#include "folian/dal/fonts/objects/BasicFont.h"
#include "quelm/Types.h"

namespace Zorvane::Folian::FreeType {
class Library;
} // namespace Zorvane::Folian::FreeType

namespace Zorvane::Folian::DAL::Helpers {

class FontCollector;

// One document's font objects, one per font dictionary object, made on the
// first request with the installed font that stands in for the program.
// Used by the thread that holds the document; nothing is locked.
class Fonts {
public:
    // The installed font for a font dictionary: name and path.
    using Mapping = std::function<void(const ADP::SwapablePtr<ADP::Dictionary_Font>& font, std::string& name,
                                       Quelm::WString& path)>;

    // Takes the process-wide collector (built on first use); its failure
    // and FreeType's pass on, so no document opens without installed fonts.
    Fonts();
    // Maps fonts with `mapping` instead of the collector.
    explicit Fonts(Mapping mapping);
    virtual ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The font object of the dictionary, never empty. A hit changes
    // nothing; a miss at 10 fonts or more first drops the least recently
    // used font that nobody else holds. A Subtype without a font class
    // raises "Folian::ERR_INCONSISTENCY"; the mapping's and the font
    // classes' errors pass on and nothing is added.
    std::shared_ptr<BasicFont> CacheFont(ADP::SwapablePtr<ADP::Dictionary_Font> font);

    std::size_t GetCachedCount() const { return fonts_.size(); }
    CMaps& GetCMaps() { return cmaps_; }

private:
    void MakeRoom();

    std::shared_ptr<FreeType::Library> library_;
    std::vector<std::shared_ptr<BasicFont>> fonts_;
    std::shared_ptr<const FontCollector> collector_;
    CMaps cmaps_;
    UseClock clock_;
    Mapping mapping_;
};

} // namespace Zorvane::Folian::DAL::Helpers
