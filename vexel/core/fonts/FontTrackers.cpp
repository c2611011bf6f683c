/*
 * Gives each combination of font name, size, colour and style a small numeric id, so that equal
 * requests get equal ids. A request scans one vector under the mutex and, on a miss, builds a
 * tracker and passes it to Append; the entry at index i has the id i + 2. The mutex is not
 * recursive, so Append relies on its caller holding it, and the remembering GetFontID calls the
 * locking methods without holding it. New trackers are given the table's one FreeType library and
 * font data cache.
 */
#include "vexel/core/fonts/FontTrackers.h"

#include <utility>

#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FreeType.h"

namespace Zorvane::Vexel {

namespace {

constexpr const char16_t* kWordTableFont = u"MSWordTableFont";
constexpr std::size_t kReserved = 10;

} // namespace

FontTrackers::FontTrackers()
    : library_(std::make_shared<FreeType::Library>()), cache_(std::make_shared<FontDataCache>())
{
    trackers_.reserve(kReserved);
}

unsigned FontTrackers::Append(FontTrackerPtr tracker)
{
    trackers_.push_back(std::move(tracker));
    // The size is read after the push: the first entry makes it 1 and gets id 2, which the scans
    // map back to index 0.
    return static_cast<unsigned>(trackers_.size() + 1);
}

unsigned FontTrackers::GetFontID(const std::shared_ptr<const Font>& font, double size, int color, bool alternative)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A sized font asked at 14 and then at 0.5 gets 14 both times; an unsized one asked at 20 is
    // stored at 8.0, and a 0.5 after it means 8.0.
    if (!font->sized) {
        size = 8.0;
        currentSize_ = 8.0;
    } else if (size < 1.0) {
        size = currentSize_.load(std::memory_order_relaxed);
    } else {
        currentSize_ = size;
    }
    const Quelm::WString& wanted = alternative ? font->alternative.name : font->primary.name;
    for (std::size_t i = 0; i < trackers_.size(); ++i) {
        const FontTracker& entry = *trackers_[i];
        // Sizes are compared exactly, so 10.000001 and 10.000002 get separate entries. The
        // strike-out test keeps struck variants from answering a font request.
        if (entry.GetSize() == size && entry.GetColor() == color && entry.IsBold() == font->bold &&
            entry.IsItalic() == font->italic && !entry.IsStrikeOut() && entry.IsUnderline() == font->underline &&
            entry.GetName() == wanted)
            return static_cast<unsigned>(i + 2);
    }
    // The face and third strings come from the primary match even under the alternative name. The
    // scan does not compare them, so fonts that agree in all it does compare share the entry of
    // whichever asked first.
    return Append(std::make_shared<FontTracker>(library_, wanted, font->primary.face, font->primary.third, size, color,
                                                font->bold, font->italic, false, font->underline, cache_));
}

unsigned FontTrackers::GetFontID(const std::shared_ptr<const Font>& font, double size, int color, bool alternative,
                                 Lookup& last)
{
    // Entries are only appended, so the first match of a repeated ask stays
    // the same entry; a size below 1.0 depends on the current size and is
    // always looked up.
    if (last.id != 0 && last.font == font && last.color == color && last.alternative == alternative) {
        if (!font->sized) {
            currentSize_.store(8.0, std::memory_order_relaxed);
            return last.id;
        }
        if (size >= 1.0 && size == last.size) {
            currentSize_.store(size, std::memory_order_relaxed);
            return last.id;
        }
    }
    const unsigned id = GetFontID(font, size, color, alternative);
    last.font = font;
    // Kept as asked, not as stored, because the test above compares it with the next caller's
    // argument.
    last.size = size;
    last.color = color;
    last.alternative = alternative;
    last.id = id;
    // The lock was released after the id was found, but entries are not removed or reordered, so
    // the id still names the same one.
    last.tracker = GetFontTracker(id);
    return id;
}

FontTrackerPtr FontTrackers::GetFontTracker(unsigned id) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The subtraction is unsigned, so 0 and 1 are refused before it could wrap. With one entry, id
    // 2 passes and id 3 does not.
    if (id < 2 || id - 2 >= trackers_.size())
        return {};
    return trackers_[id - 2];
}

FontTrackerPtr FontTrackers::FindFontByName(const Quelm::WString& name) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (const FontTrackerPtr& entry : trackers_) {
        if (entry->GetName() == name)
            return entry;
    }
    return {};
}

unsigned FontTrackers::GetVariantFontID(unsigned id, bool strikeOut, bool underline)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // An id that names no entry comes back unchanged.
    if (trackers_.empty() || id < 2 || id - 2 >= trackers_.size())
        return id;
    const FontTrackerPtr base = trackers_[id - 2];
    for (std::size_t i = 0; i < trackers_.size(); ++i) {
        const FontTracker& entry = *trackers_[i];
        // The flags replace those of the base instead of adding to them: striking out an
        // underlined entry drops the underline. The base itself can match, and then its own id is
        // returned.
        if (entry.GetSize() == base->GetSize() && entry.GetColor() == base->GetColor() &&
            entry.GetName() == base->GetName() && entry.IsBold() == base->IsBold() &&
            entry.IsItalic() == base->IsItalic() && entry.IsStrikeOut() == strikeOut &&
            entry.IsUnderline() == underline)
            return static_cast<unsigned>(i + 2);
    }
    return Append(std::make_shared<FontTracker>(library_, base->GetName(), base->GetFaceName(), base->GetExtra(),
                                                base->GetSize(), base->GetColor(), base->IsBold(), base->IsItalic(),
                                                strikeOut, underline, cache_));
}

unsigned FontTrackers::GetStrikeOutFontID(unsigned id) { return GetVariantFontID(id, true, false); }

unsigned FontTrackers::GetUnderlineFontID(unsigned id) { return GetVariantFontID(id, false, true); }

unsigned FontTrackers::GetWordTableFontID(int color)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (std::size_t i = 0; i < trackers_.size(); ++i) {
        if (trackers_[i]->GetColor() == color && trackers_[i]->GetName() == kWordTableFont)
            return static_cast<unsigned>(i + 2);
    }
    // The fixed 8.0 does not touch currentSize_, so a later request below 1.0 is unaffected.
    return Append(std::make_shared<FontTracker>(library_, kWordTableFont, kWordTableFont, Quelm::WString(), 8.0, color,
                                                false, false, false, false, cache_));
}

std::size_t FontTrackers::GetFontCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return trackers_.size();
}

double FontTrackers::GetCurrentSize() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The lock waits out a full look-up in progress; a remembered one can still store a new size
    // at this moment, hence the atomic.
    return currentSize_.load(std::memory_order_relaxed);
}

} // namespace Zorvane::Vexel
