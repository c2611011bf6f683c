#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Quelm {
struct InstalledStyle;
}

namespace Zorvane::Vexel {

// One installed font style of the registry.
struct FontRecord {
    Quelm::WString name;     // the full name ("Arial Bold")
    Quelm::WString faceName; // the family ("Arial")
    Quelm::WString third;    // always empty
    std::vector<Quelm::WString> words;
    // Scratch of the latest scoring, valid during one match under the lock.
    int score = 0;
    int misses = 0;
    bool eligible = false;

    // The maximal runs of non-space characters of the name.
    void SplitWords();
    // The name equals the canonical name, or its words are the canonical
    // name's words in order with "PS", "MT" and the ignorable words (either
    // may be null) skipped anywhere.
    bool Matches(const Quelm::WString& canonical, const Quelm::WString* ignorable1,
                 const Quelm::WString* ignorable2) const;
};
using FontRecordPtr = std::shared_ptr<FontRecord>;

// Counted build and release of the process-wide registry of installed
// styles with its 21 standard slots. The first build lists the installed
// styles; a listing failure raises "Vexel::unknown" and leaves the count as
// it was. Each takes the font-enumeration lock; the engine's start and
// stop call them inside the module lock, never the other way round.
void FontEnum_Init();
void FontEnum_UnInit();

// The font-enumeration lock (not recursive). Everything below expects the
// caller to hold it.
std::mutex& GetFontEnumLock();
std::uint64_t GetFontEnumCount();
// The registered styles in enumeration order (the symbol fonts and
// "Arial Unicode MS" removed after the slots were filled).
const std::vector<FontRecordPtr>& GetRegisteredFonts();
// Slots 0 to 20, each holding a record or empty.
const std::map<int, FontRecordPtr>& GetStandardSlots();
// The three strings of a slot's font, else of the first slot of its
// fallback order that holds one. A slot outside 0-20 raises
// "Vexel::inconsistency", no font in any slot "Vexel::notInitialized"
// (Data1 the slot).
void GetCommonFontData(int slot, Quelm::WString& name, Quelm::WString& face, Quelm::WString& third);

// A standard slot: its canonical name and the words its fonts may carry
// besides "PS" and "MT" (empty: none).
struct StandardFontSlot {
    const char16_t* canonical;
    const char16_t* ignorable1;
    const char16_t* ignorable2;
};
const StandardFontSlot& GetStandardFontSlot(int slot);
constexpr int kStandardSlotCount = 21;

// Where an installed style's bytes are: its file (the system's bytes) and
// the face index of the style in it.
struct SystemFontFile {
    std::string file;
    int faceIndex = 0;
};
// The table FontEnum_Init publishes: every registered style's full name (the
// ones the slots keep included), and the font of slot 4, which answers
// every other name; no fallback when no slot holds a font.
struct SystemFontFiles {
    std::unordered_map<Quelm::WString, SystemFontFile> byName;
    std::optional<SystemFontFile> fallback;
};
// The published table, empty while the registry is not built. Takes no
// lock: the table never changes once published, and a reader's share keeps
// it alive past the last FontEnum_UnInit.
std::shared_ptr<const SystemFontFiles> FindSystemFontFiles();

// Where the installed styles come from (Quelm::MakeInstalledStyles of the
// installed faces by default); returns the lister in use before. For
// tests, while the registry is not built.
using InstalledStylesLister = std::vector<Quelm::InstalledStyle> (*)();
InstalledStylesLister SetInstalledStylesLister(InstalledStylesLister lister);

} // namespace Zorvane::Vexel
