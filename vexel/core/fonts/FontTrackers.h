#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "quelm/Types.h"
#include "vexel/core/fonts/FontTracker.h"

namespace Zorvane::Vexel {

class Font;

// The font table of one conversion: one entry per installed font, size,
// colour and style met, named by ids from 2 (0 and 1 name none). Entries
// are only appended, so an id stays valid for the life of the table. Every
// operation holds the table's lock for its whole run and never takes an
// entry's lock; an entry handed out stays usable without it.
class FontTrackers {
public:
    // One caller's last look-up: asking it again skips the table's lock and
    // its scan. Owned by one caller, never shared between threads. The font
    // is held so its address cannot come back as another font's.
    struct Lookup {
        std::shared_ptr<const Font> font;
        double size = 0;
        int color = 0;
        bool alternative = false;
        unsigned id = 0;
        FontTrackerPtr tracker;
    };

    // Raises as FreeType::Library does.
    FontTrackers();
    FontTrackers(const FontTrackers&) = delete;
    FontTrackers& operator=(const FontTrackers&) = delete;

    // The id of the entry of the font's primary (or alternative) match at
    // this size, colour and style, appended when missing. A font without
    // the font-kind flag (Type 3) is stored at 8.0 and sets the current
    // size to it; a size below 1.0 takes the current size (12.0 at first),
    // any other becomes it.
    unsigned GetFontID(const std::shared_ptr<const Font>& font, double size, int color, bool alternative);
    // The same id, answered from `last` when it asked the same (the current
    // size still follows), else looked up and kept in `last` with its entry.
    unsigned GetFontID(const std::shared_ptr<const Font>& font, double size, int color, bool alternative,
                       Lookup& last);
    // Empty for ids that name no entry.
    FontTrackerPtr GetFontTracker(unsigned id) const;
    // The first entry named exactly so, or empty.
    FontTrackerPtr FindFontByName(const Quelm::WString& name) const;
    // The struck-out (underlined) variant of the entry `id`, appended when
    // missing; `id` itself when the table is empty.
    unsigned GetStrikeOutFontID(unsigned id);
    unsigned GetUnderlineFontID(unsigned id);
    // The "MSWordTableFont" entry of the colour, appended when missing.
    unsigned GetWordTableFontID(int color);

    std::size_t GetFontCount() const;
    double GetCurrentSize() const;
    const std::shared_ptr<FontDataCache>& GetFontDataCache() const { return cache_; }

private:
    unsigned GetVariantFontID(unsigned id, bool strikeOut, bool underline);
    unsigned Append(FontTrackerPtr tracker);

    mutable std::mutex mutex_;
    std::shared_ptr<FreeType::Library> library_;
    std::shared_ptr<FontDataCache> cache_;
    // Also set without the lock by a repeated look-up.
    std::atomic<double> currentSize_{12.0};
    std::vector<FontTrackerPtr> trackers_;
};
using FontTrackersPtr = std::shared_ptr<FontTrackers>;

} // namespace Zorvane::Vexel
