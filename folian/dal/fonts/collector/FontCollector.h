#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "folian/adp/core/Memory.h"
#include "quelm/Types.h"

namespace Zorvane::Folian::ADP {
class Dictionary_Font;
}

namespace Zorvane::Folian::DAL::Helpers {

// One installed face: its name, the name's words and its font file.
struct InstalledFace {
    std::string name;
    std::vector<std::string> words;
    Quelm::WString path;

    // Fills the words from the name when there is one (split at spaces),
    // else name and words from the PostScript name. Whether there is a word.
    bool ParseName(const std::string& postScriptName);
};

// The working values of one mapping for one face; kept by the mapping, never
// in the shared face list.
struct FaceScore {
    std::uint64_t score = 0;     // weight of the face's words found in the request
    std::uint64_t unmatched = 0; // weight of those not found
    bool candidate = false;      // the face's main word is in the request
};

void ScoreFace(const std::string& request, const InstalledFace& face, FaceScore& result);
// Whole words, case-sensitive.
bool IsVendorPrefix(const std::string& word);
bool IsVendorSuffix(const std::string& word);

// Font descriptor flag bits that the mapping reads.
inline constexpr std::uint32_t kFontFlagFixedPitch = 0x1;
inline constexpr std::uint32_t kFontFlagSerif = 0x2;
inline constexpr std::uint32_t kFontFlagItalic = 0x40;
inline constexpr std::uint32_t kFontFlagForceBold = 0x40000;

// The process-wide list of installed faces that stand in for fonts a
// document does not embed, with fifteen standard slots (Arial, Arial Narrow,
// Gill Sans Condensed, Times New Roman and Courier New faces). Read-only
// after construction; mappings on several threads at once are fine.
class FontCollector {
public:
    enum Slot : int {
        kArial = 0, kArialBold, kArialItalic, kArialBoldItalic,
        kArialNarrow, kArialNarrowBold, kGillSansCondensed,
        kTimesNewRoman, kTimesNewRomanBold, kTimesNewRomanItalic, kTimesNewRomanBoldItalic,
        kCourierNew, kCourierNewBold, kCourierNewItalic, kCourierNewBoldItalic,
    };
    static constexpr int kSlotCount = 15;

    // Where the faces come from besides the installed-fonts key of the
    // registry (always read through Quelm::RegKey).
    struct Sources {
        // The fonts folders (each ending in a separator): bare file names of
        // the key are looked up there, and they are walked when the key
        // gives no face. Empty: there is no fonts folder.
        std::vector<Quelm::WString> fontsFolders;
        // The library's data folders (each ending in a separator), whose
        // "Fonts" subfolders are walked.
        std::vector<Quelm::WString> resourceFolders;

        // fontconfig's font folders and the low-level layer's data folders.
        static Sources OfThisMachine();
    };

    // The shared collector, built on the first call under the font-collector
    // lock; a failed build is not kept, so the next call tries again.
    static std::shared_ptr<const FontCollector> GetInstance();

    // The machine's sources; only GetInstance builds that one.
    FontCollector();
    explicit FontCollector(const Sources& sources);
    // Over a given face list (as found, in order): drops the "Gothic" faces
    // and fills the standard slots. No face: "Folian::ERR_NOT_INITIALIZED".
    explicit FontCollector(std::vector<InstalledFace> faces);
    ~FontCollector();
    FontCollector(const FontCollector&) = delete;
    FontCollector& operator=(const FontCollector&) = delete;

    // The substitute of a font dictionary: its base name (BaseFontName) and
    // its descriptor's Flags. Both outputs are cleared first, then always
    // filled, or it raises. An empty handle: "Folian::ERR_WRONG_PARAM".
    void GetFontMapping(const ADP::SwapablePtr<ADP::Dictionary_Font>& font, std::string& name,
                        Quelm::WString& path) const;
    // The same from a base name as the font stores it (a subset prefix
    // stays) and descriptor flags (0 without a descriptor).
    void GetFontMapping(const std::string& baseFontName, std::uint32_t flags, std::string& name,
                        Quelm::WString& path) const;

    // Whether the face's words are the family's, in order, passing over
    // "PS", "MT", "MS" and the style word. An empty family raises
    // "Folian::ERR_WRONG_PARAM"; a null style means none.
    static bool IsExactMatch(const InstalledFace& face, const std::string& family, const char* style);
    // Fills the face from a font file's PostScript name; false on any
    // failure.
    static bool ReadFaceFile(const Quelm::WString& path, InstalledFace& face);

    const std::vector<InstalledFace>& GetFaces() const { return faces_; }
    // Null when the slot is empty.
    const InstalledFace* FindSlot(int slot) const;

private:
    void FinishFaces();

    std::vector<InstalledFace> faces_;
    std::map<int, InstalledFace> slots_;
};

// A font dictionary's base name as stored: for Type 0 the first descendant's
// BaseFont, else its descriptor's FontName, else the Type 0 font's own
// BaseFont; for the other kinds BaseFont, else the descriptor's FontName.
// An empty handle raises "Folian::ERR_WRONG_PARAM", a Type 0 font without a
// descendant "Folian::ERR_PDF_RESOURCE_DAMAGED".
std::string BaseFontName(const ADP::SwapablePtr<ADP::Dictionary_Font>& font);

} // namespace Zorvane::Folian::DAL::Helpers
