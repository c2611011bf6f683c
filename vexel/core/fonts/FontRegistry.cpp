/*
 * Keeps one process-wide list of installed font styles, sorts them into 21 standard slots and
 * publishes where their files are. FontEnum_Init has the lister supply the styles, walks them
 * family by family into records, fills the slots, publishes the file table and then takes the
 * symbol fonts off the list. The steps share State(), which belongs to the holder of the
 * font-enumeration lock; the published table is an atomic pointer that readers load without it.
 * Starts and stops are counted, so the build happens at the first start and the release at the
 * last stop.
 */
#include "vexel/core/fonts/FontRegistry.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "quelm/FontFaces.h"
#include "quelm/FontsKey.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {
namespace {

using Quelm::WString;

// The position in this table is the slot number that kTestOrder, kFallbacks and callers use, so a
// row cannot be moved alone. Slots 0-3, 4-7, 8-11 and 13-16 each run regular, bold, italic, bold
// italic. The fallback rows lean on that: slot 5, Arial Bold, turns first to 9 and 1, the bold
// slots of Arial Narrow and Times New Roman.
constexpr StandardFontSlot kSlots[kStandardSlotCount] = {
    {u"Times New Roman", u"MS", u"Regular"},
    {u"Times New Roman Bold", u"MS", nullptr},
    {u"Times New Roman Italic", u"MS", nullptr},
    {u"Times New Roman Bold Italic", u"MS", nullptr},
    {u"Arial", u"MS", u"Regular"},
    {u"Arial Bold", u"MS", nullptr},
    {u"Arial Italic", u"MS", nullptr},
    {u"Arial Bold Italic", u"MS", nullptr},
    {u"Arial Narrow", u"MS", nullptr},
    {u"Arial Narrow Bold", u"MS", u"Regular"},
    {u"Arial Narrow Italic", u"MS", nullptr},
    {u"Arial Narrow Bold Italic", u"MS", nullptr},
    {u"Arial Unicode MS", u"Regular", nullptr},
    {u"Courier New", u"MS", nullptr},
    {u"Courier New Bold", u"MS", u"Regular"},
    {u"Courier New Italic", u"MS", nullptr},
    {u"Courier New Bold Italic", u"MS", nullptr},
    {u"Symbol", u"MS", nullptr},
    {u"Wingdings", u"Regular", nullptr},
    {u"Wingdings 2", u"Regular", nullptr},
    {u"Wingdings 3", u"Regular", nullptr},
};

// The order in which an installed font is tried against the slots.
constexpr int kTestOrder[] = {0, 1, 2, 3, 12, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20, 18};

// Where slots 0-16 look when they are empty.
constexpr int kFallbacks[17][16] = {
    {4, 12, 8, 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 16},
    {5, 9, 0, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16},
    {6, 10, 0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16},
    {7, 11, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 16},
    {12, 8, 0, 5, 6, 7, 9, 10, 11, 1, 2, 3, 13, 14, 15, 16},
    {9, 1, 4, 6, 7, 8, 10, 11, 12, 0, 2, 3, 13, 14, 15, 16},
    {10, 2, 4, 5, 7, 8, 9, 11, 12, 0, 1, 3, 13, 14, 15, 16},
    {11, 3, 4, 5, 6, 8, 9, 10, 12, 0, 1, 2, 13, 14, 15, 16},
    {4, 12, 9, 10, 11, 5, 6, 7, 0, 1, 2, 3, 13, 14, 15, 16},
    {5, 1, 8, 10, 11, 4, 6, 7, 12, 0, 2, 3, 13, 14, 15, 16},
    {6, 2, 8, 9, 11, 4, 5, 7, 12, 0, 1, 3, 13, 14, 15, 16},
    {7, 3, 8, 9, 10, 4, 5, 6, 12, 0, 1, 2, 13, 14, 15, 16},
    {4, 8, 0, 5, 6, 7, 9, 10, 11, 1, 2, 3, 13, 14, 15, 16},
    {14, 15, 16, 0, 4, 8, 12, 1, 2, 3, 5, 6, 7, 9, 10, 11},
    {13, 15, 16, 1, 5, 9, 0, 2, 3, 4, 6, 7, 8, 10, 11, 12},
    {13, 14, 16, 2, 6, 10, 0, 1, 3, 4, 5, 7, 8, 9, 11, 12},
    {13, 14, 15, 3, 7, 11, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12},
};

// GDI's font type of TrueType outlines; CFF outlines count as such here.
constexpr int kTrueTypeFontType = 4;
// GDI's LOGFONT holds a face name in 32 characters with the terminator, which leaves 31.
constexpr std::size_t kFaceNameLength = 31;

// A plain function, so that its address fits InstalledStylesLister.
std::vector<Quelm::InstalledStyle> ListInstalledStyles()
{
    return Quelm::MakeInstalledStyles(Quelm::ListFontFaces());
}

// A count above zero means that the registry is built. styles points to a vector local to
// FontEnum_Init and has to be null again before that call returns.
struct RegistryState {
    std::mutex lock;
    std::uint64_t count = 0;
    WString lastFamily;
    std::vector<FontRecordPtr> records;
    std::map<int, FontRecordPtr> slots;
    InstalledStylesLister lister = &ListInstalledStyles;
    // The listing of the build in progress, and the files of its records.
    const std::vector<Quelm::InstalledStyle>* styles = nullptr;
    std::shared_ptr<SystemFontFiles> building;
    std::atomic<std::shared_ptr<const SystemFontFiles>> files;
};

RegistryState& State()
{
    // Allocated once and never deleted, so the state stays usable for code that runs while static
    // objects are destroyed at exit.
    static RegistryState* state = new RegistryState;
    return *state;
}

bool EndsWith(const WString& text, const WString& tail)
{
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<WString> SplitAtSpaces(const WString& text)
{
    std::vector<WString> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == u' ')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != u' ')
            ++i;
        // Trailing spaces would leave an empty piece here, which is dropped: "  Arial   Narrow "
        // gives just "Arial" and "Narrow".
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Adds one style to the records and the file table, or passes over it; true means go on in either
// case. Styles that are not outlines are passed over, except that Symbol is let in whatever its
// format, and so is a full name that a record already carries.
bool EnumStyleProc(const Quelm::InstalledStyle& style, int fontType)
{
    RegistryState& state = State();
    if (fontType != kTrueTypeFontType && style.fullName != u"Symbol")
        return true;
    for (const FontRecordPtr& record : state.records) {
        if (record->name == style.fullName)
            return true;
    }
    auto record = std::make_shared<FontRecord>();
    record->name = style.fullName;
    // A name with characters beyond ASCII is cut at the first of them and gets its style back from
    // weight and slant, with no space between: "Café Sans Bold" of weight 700 becomes "CafBold". A
    // weight of 500 does not count as bold.
    const auto wide = std::find_if(record->name.begin(), record->name.end(), [](char16_t c) { return c > 0x7F; });
    if (wide != record->name.end()) {
        record->name.erase(wide, record->name.end());
        const bool bold = style.weight > 500;
        if (style.italic)
            record->name += bold ? u"Bold Italic" : u"Italic";
        else if (bold)
            record->name += u"Bold";
    }
    record->faceName = style.faceName;
    // The words have to come from the final name, after the cut above, because Matches compares
    // them.
    record->SplitWords();
    // emplace keeps the file of the first style under a name. The entry stays even if
    // RemoveRegisteredName later takes the record off the list.
    if (state.building)
        state.building->byName.emplace(record->name, SystemFontFile{style.file, style.index});
    state.records.push_back(std::move(record));
    return true;
}

// The styles of one family, as the display device lists them for a face
// name.
void EnumerateStyles(const WString& faceName)
{
    // State().styles is set only while FontEnum_Init enumerates, so this must not run at another
    // time.
    for (const Quelm::InstalledStyle& style : *State().styles) {
        if (style.faceName != faceName)
            continue;
        // The value 1 marks a format other than TrueType and CFF, which EnumStyleProc then admits
        // for Symbol alone.
        const bool outlines = style.format == "TrueType" || style.format == "CFF";
        EnumStyleProc(style, outlines ? kTrueTypeFontType : 1);
    }
}

bool EnumFamilyProc(const WString& fullName)
{
    RegistryState& state = State();
    WString name = fullName;
    if (name.size() > kFaceNameLength) {
        // A long name is cut at its last space at or before index 31, so that whole words remain;
        // without such a space the cut falls after 31 characters. Index 31 exists because the name
        // has at least 32.
        for (std::size_t i = kFaceNameLength; i >= 1; --i) {
            if (name[i] == u' ') {
                name.erase(i);
                break;
            }
        }
        if (name.size() > kFaceNameLength)
            name.erase(kFaceNameLength);
    }
    // " Italic" has to go first, as it stands last: "Arial Bold Italic" shrinks to "Arial Bold"
    // and then to "Arial". In the other order " Bold" would stay.
    if (EndsWith(name, u" Italic"))
        name.erase(name.size() - 7);
    if (EndsWith(name, u" Bold"))
        name.erase(name.size() - 5);
    // Only the latest family is remembered, so this catches neighbours in the listing that shrink
    // to the same name.
    if (name == state.lastFamily)
        return true;
    EnumerateStyles(name);
    state.lastFamily = name;
    return true;
}

// Every family once, in the order of the listing, named by its face name.
void EnumerateFamilies()
{
    // A vector keeps the order of the listing, which sets the order of the records and with it
    // which font ends up in a slot.
    std::vector<WString> seen;
    for (const Quelm::InstalledStyle& style : *State().styles) {
        if (std::find(seen.begin(), seen.end(), style.faceName) != seen.end())
            continue;
        seen.push_back(style.faceName);
        EnumFamilyProc(style.faceName);
    }
}

void BuildStandardSlots()
{
    RegistryState& state = State();
    state.slots.clear();
    // All keys are made, even for slots that stay empty, because PublishSystemFontFiles reads them
    // with at, which throws on a missing key.
    for (int slot = 0; slot < kStandardSlotCount; ++slot)
        state.slots[slot] = nullptr;
    for (const FontRecordPtr& record : state.records) {
        for (const int slot : kTestOrder) {
            const StandardFontSlot& row = kSlots[slot];
            const WString canonical = row.canonical;
            const WString ignorable1 = row.ignorable1 ? row.ignorable1 : u"";
            const WString ignorable2 = row.ignorable2 ? row.ignorable2 : u"";
            if (!record->Matches(canonical, row.ignorable1 ? &ignorable1 : nullptr,
                                 row.ignorable2 ? &ignorable2 : nullptr))
                continue;
            // A holder with exactly the canonical name stays; another gives way to the next record
            // that fits. "Arial MT", "Arial", "Arial PS" in that order leave "Arial" in slot 4,
            // while "Arial Bold MT", "Arial Bold PS" leave the latter in slot 5. The break then
            // keeps a record to one slot.
            FontRecordPtr& held = state.slots[slot];
            if (!held || held->name != canonical)
                held = record;
            break;
        }
    }
}

// The file table of the registry just built, with slot 4's font (after its
// fallbacks) as the answer for other names.
void PublishSystemFontFiles()
{
    RegistryState& state = State();
    // The move leaves building null until the next build makes a new table.
    std::shared_ptr<SystemFontFiles> files = std::move(state.building);
    const auto& slots = state.slots;
    FontRecordPtr fallback = slots.at(4);
    // Row 4 starts with 12, 8, 0, so without Arial the answer is Arial Unicode MS, then Arial
    // Narrow, then Times New Roman.
    for (int i = 0; !fallback && i < 16; ++i)
        fallback = slots.at(kFallbacks[4][i]);
    if (fallback) {
        const auto it = files->byName.find(fallback->name);
        if (it != files->byName.end())
            files->fallback = it->second;
    }
    // Readers can load the table from here on without the lock, so it has to be complete.
    state.files.store(std::move(files));
}

void RemoveRegisteredName(const WString& name)
{
    // This drops the list's share of the record; a slot that holds the same record keeps it alive.
    auto& records = State().records;
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const FontRecordPtr& record) { return record->name == name; }),
                  records.end());
}

} // namespace

void FontRecord::SplitWords() { words = SplitAtSpaces(name); }

// Walks the record's words with p counting the canonical words found so far. "Times New Roman MS
// Bold" against "Times New Roman Bold" with "MS" ignorable brings p to 3, skips "MS", reaches 4
// and matches. "Bold Arial" against "Arial Bold" fails at its first word, since order counts.
// Apart from the exact name, the answer depends on SplitWords having run.
bool FontRecord::Matches(const WString& canonical, const WString* ignorable1, const WString* ignorable2) const
{
    if (name == canonical)
        return true;
    const std::vector<WString> wanted = SplitAtSpaces(canonical);
    std::size_t p = 0;
    for (const WString& word : words) {
        if (p < wanted.size() && word == wanted[p]) {
            ++p;
        } else if (word == u"PS" || word == u"MT" || (ignorable1 && word == *ignorable1) ||
                   (ignorable2 && word == *ignorable2)) {
            continue;
        } else {
            return false;
        }
    }
    // Canonical words left over are a mismatch: "Arial" against "Arial Bold" ends with p at 1 of
    // 2.
    return p == wanted.size();
}

void FontEnum_Init()
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.count != 0) {
        ++state.count;
        return;
    }
    // Clearing the records in FontEnum_UnInit leaves their capacity, so a later build need not
    // reserve again.
    if (state.records.capacity() < 200)
        state.records.reserve(200);
    // The listing stands where the display device's context was made: its
    // failure is that of a missing display.
    std::vector<Quelm::InstalledStyle> styles;
    // The lister runs under the lock, which is not recursive, so it must not call anything that
    // takes it.
    try {
        styles = state.lister();
    } catch (const Quelm::Errors&) {
        Raise(unknown, "Zorvane::Vexel::FontEnum_Init", 2005);
    }
    state.styles = &styles;
    state.building = std::make_shared<SystemFontFiles>();
    state.lastFamily.clear();
    EnumerateFamilies();
    state.styles = nullptr;
    BuildStandardSlots();
    PublishSystemFontFiles();
    // The removals come last because the slots and the file table are filled from the full list;
    // through those the removed fonts can still be found.
    for (const char16_t* name : {u"Symbol", u"Wingdings", u"Wingdings 2", u"Wingdings 3", u"ZapfDingbats", u"Webdings",
                                 u"Arial Unicode MS"})
        RemoveRegisteredName(name);
    // Counted at the end, so a build that raises leaves the count at zero and owes no
    // FontEnum_UnInit.
    ++state.count;
}

void FontEnum_UnInit()
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // A stop without a start does nothing, which also keeps the unsigned count from wrapping.
    if (state.count == 0)
        return;
    if (--state.count == 0) {
        state.records.clear();
        state.lastFamily.clear();
        state.slots.clear();
        state.files.store(nullptr);
    }
}

std::shared_ptr<const SystemFontFiles> FindSystemFontFiles() { return State().files.load(); }

std::mutex& GetFontEnumLock() { return State().lock; }

std::uint64_t GetFontEnumCount() { return State().count; }

const std::vector<FontRecordPtr>& GetRegisteredFonts() { return State().records; }

const std::map<int, FontRecordPtr>& GetStandardSlots() { return State().slots; }

const StandardFontSlot& GetStandardFontSlot(int slot)
{
    if (slot < 0 || slot >= kStandardSlotCount) {
        const std::string number = std::to_string(slot);
        Raise(inconsistency, "Zorvane::Vexel::GetStandardFontSlot", 1961, WString(number.begin(), number.end()));
    }
    return kSlots[slot];
}

void GetCommonFontData(int slot, WString& name, WString& face, WString& third)
{
    auto& slots = State().slots;
    FontRecordPtr record = slots[slot];
    if (!record) {
        const std::string number = std::to_string(slot);
        const WString data(number.begin(), number.end());
        // An unknown slot never holds a record, so the range needs checking only here, and the
        // error differs from that of a valid slot without fonts.
        if (slot < 0 || slot >= kStandardSlotCount)
            Raise(inconsistency, "Zorvane::Vexel::GetCommonFontData", 1961, data);
        // Slots up to 16 have their own order: an empty slot 12 asks slot 4 first. The symbol
        // slots 17 to 20 have no row and take the lowest slot that holds a font.
        if (slot <= 16) {
            for (const int other : kFallbacks[slot]) {
                if ((record = slots[other]))
                    break;
            }
        } else {
            for (int other = 0; other < kStandardSlotCount && !record; ++other)
                record = slots[other];
        }
        if (!record)
            Raise(notInitialized, "Zorvane::Vexel::GetCommonFontData", 1966, data);
    }
    name = record->name;
    face = record->faceName;
    third = record->third;
}

InstalledStylesLister SetInstalledStylesLister(InstalledStylesLister lister)
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    const InstalledStylesLister previous = state.lister;
    // Null brings back the default, so the lister that FontEnum_Init calls is never null.
    state.lister = lister ? lister : &ListInstalledStyles;
    return previous;
}

} // namespace Zorvane::Vexel
