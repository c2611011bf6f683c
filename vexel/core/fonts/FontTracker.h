#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

namespace FreeType {
class Library;
class Face;
} // namespace FreeType

// An installed font's file bytes, shared by the trackers that measure it.
using FontBytes = std::vector<std::uint8_t>;
using FontBytesPtr = std::shared_ptr<const FontBytes>;

// The installed fonts' bytes of one font table, read once per name.
class FontDataCache {
public:
    // The bytes and face index of the installed font of the name (see
    // FontTracker::GetSystemFontData); raises as it does. Takes only the
    // cache's own lock, and no other while holding it.
    FontBytesPtr GetFontData(const Quelm::WString& name, bool wholeCollection, int& faceIndex);
    // Forgets the name's bytes when they are these (bytes that do not open
    // are read again on the next request).
    void Drop(const Quelm::WString& name, const FontBytesPtr& bytes);
    // Files read so far.
    std::size_t GetReadCount() const;

private:
    struct Entry {
        FontBytesPtr bytes;
        int faceIndex = 0;
    };
    mutable std::mutex lock_;
    std::vector<std::pair<Quelm::WString, Entry>> entries_;
    std::size_t reads_ = 0;
};

// One font of a conversion's font table: installed font, size, colour and
// style, and the measure of its glyphs. Name, size, colour and style never
// change, so reading them takes no lock.
class FontTracker {
public:
    // The face name is the name when `faceName` is empty. The font's bytes
    // are read on the first advance query (through `cache` when given).
    FontTracker(std::shared_ptr<FreeType::Library> library, const Quelm::WString& name, const Quelm::WString& faceName,
                const Quelm::WString& extra, double size, int color, bool bold, bool italic, bool strikeOut,
                bool underline, std::shared_ptr<FontDataCache> cache = {});
    ~FontTracker();
    FontTracker(const FontTracker&) = delete;
    FontTracker& operator=(const FontTracker&) = delete;

    const Quelm::WString& GetName() const { return name_; }
    const Quelm::WString& GetFaceName() const { return faceName_; }
    const Quelm::WString& GetExtra() const { return extra_; }
    double GetSize() const { return size_; }
    // ARGB as the drawers pass it.
    int GetColor() const { return color_; }
    std::uint8_t GetRed() const { return static_cast<std::uint8_t>((static_cast<std::uint32_t>(color_) >> 16) & 0xFF); }
    std::uint8_t GetGreen() const { return static_cast<std::uint8_t>((static_cast<std::uint32_t>(color_) >> 8) & 0xFF); }
    std::uint8_t GetBlue() const { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(color_) & 0xFF); }
    // Bit 0 bold, bit 1 italic, bit 2 strike-out, bit 3 underline.
    std::uint8_t GetStyleFlags() const { return style_; }
    bool IsBold() const { return (style_ & kBold) != 0; }
    bool IsItalic() const { return (style_ & kItalic) != 0; }
    bool IsStrikeOut() const { return (style_ & kStrikeOut) != 0; }
    bool IsUnderline() const { return (style_ & kUnderline) != 0; }

    // The horizontal advance of the code's glyph in ems, or `fallback` when
    // the font cannot be read or opened (tried again on the next call), the
    // code has no glyph, the glyph does not load, or the advance is below
    // 0.01 em. Takes the tracker's own lock only; raises
    // "Vexel::operationNotAvailable" when a loaded face has no glyph slot.
    double GetCharAdvance(std::uint16_t code, double fallback);

    // The bytes of the opened face; empty until an advance query opened it.
    FontBytesPtr FindFontBytes() const;

    // The whole file of the installed font of the name, with the face index
    // of the name's style in it (when asked), within the decoded-size limit.
    // The name is looked up exactly in the table the installed-font
    // registry publishes; it is never a pattern or a path, and an unknown
    // name reads the font of standard slot 4. Raises "Vexel::wrongParam"
    // for an empty name, "Vexel::externalResourceNotFound" when no font is
    // installed or the registry is not built, "Vexel::unknown" when the
    // file cannot be read or exceeds the limit. True otherwise.
    static bool GetSystemFontData(const Quelm::WString& name, bool wholeCollection, FontBytes& out,
                                  std::uint64_t& outSize, int* faceIndex = nullptr);

    static constexpr std::uint8_t kBold = 1, kItalic = 2, kStrikeOut = 4, kUnderline = 8;

private:
    // Bytes and face, or empty ones when the font cannot be read or opened.
    bool LoadFace(FontBytesPtr& bytes, std::shared_ptr<FreeType::Face>& face) const;
    bool TryLoadFace(bool wholeCollection, FontBytesPtr& bytes, std::shared_ptr<FreeType::Face>& face) const;
    // Selects the face's charmap of the kind unless it is selected already;
    // a kind the face refused is not asked for again. Under the lock.
    bool SelectCharmap(int kind);

    mutable std::mutex mutex_;
    std::shared_ptr<FreeType::Library> library_;
    std::shared_ptr<FontDataCache> cache_;
    FontBytesPtr bytes_;
    std::shared_ptr<FreeType::Face> face_;
    const Quelm::WString name_;
    const Quelm::WString faceName_;
    const Quelm::WString extra_;
    const double size_;
    const int color_;
    const std::uint8_t style_;
    // The charmap kind selected on face_ (0 none yet) and the kinds it
    // refused, a bit each.
    int charmap_ = 0;
    unsigned refusedCharmaps_ = 0;
    double advances_[256] = {};
};
using FontTrackerPtr = std::shared_ptr<FontTracker>;

} // namespace Zorvane::Vexel
