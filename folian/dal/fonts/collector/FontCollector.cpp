/*
 * Builds a list of installed font faces and picks from it the name and file path that replace a
 * requested font. Construction gathers faces from the registry's fonts key, walks the fonts
 * folders if that gives none, and then adds the faces of the resource folders. FinishFaces filters
 * the list and copies well-known faces into numbered slots. A mapping normalises the requested
 * name, scores the faces against it, and falls back to the slots by family name and descriptor
 * flags, then to the first face. The list and slots are written during construction alone, so
 * mappings keep their working values in locals.
 */
#include "folian/dal/fonts/collector/FontCollector.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "folian/ErrorCodes.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/cos/Module.h"
#include "folian/dal/fonts/collector/FontNames.h"
#include "folian/dal/fonts/tables/ModuleLocks.h"
#include "quelm/Errors.h"
#include "quelm/Files.h"
#include "quelm/FontFaces.h"
#include "quelm/RegKey.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

// FinishFaces also raises under this name, so an empty face list is reported as a constructor
// failure whichever constructor ran.
constexpr const char* kConstructor = "Zorvane::Folian::DAL::Helpers::Fonts::FontCollector::FontCollector";
constexpr const char* kGetFontMapping = "Zorvane::Folian::DAL::Helpers::Fonts::FontCollector::GetFontMapping";

// The process-wide collector; guarded by the font-collector lock.
std::shared_ptr<const FontCollector> gInstance;

// A path check that raises counts as absent, so one odd registry entry or folder is passed over
// instead of ending the whole build.
bool Exists(const Quelm::WString& path)
{
    try {
        return Quelm::FileDirExists(path);
    } catch (const Quelm::Errors&) {
        return false;
    }
}

// Every font file below the folder, sorted by path so that the order (and
// with it which face keeps a standard slot) does not depend on the file
// system. Unreadable folders are passed over; links to folders are not
// followed, so a cycle cannot hold the walk.
std::vector<Quelm::WString> WalkFontFiles(const Quelm::WString& folder)
{
    std::vector<Quelm::WString> files;
    std::string root;
    if (!Quelm::TryToSystemPath(folder, root))
        return files;
    // With the error_code forms a missing or unreadable root throws nothing: the loop does not
    // start and the list stays empty. An error while advancing ends the walk but keeps the files
    // found so far.
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(
        root, std::filesystem::directory_options::skip_permission_denied, error);
    const std::filesystem::recursive_directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        // Separate from the walk's own error, which would stop the loop. An entry whose kind
        // cannot be read is merely skipped.
        std::error_code kindError;
        if (!it->is_regular_file(kindError))
            continue;
        Quelm::WString path;
        try {
            path = Quelm::FromSystemPath(it->path().string());
        } catch (const Quelm::Errors&) {
            continue; // a name no wide path can hold
        }
        if (Quelm::IsFontFile(path))
            files.push_back(std::move(path));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Removes the kind the registry adds to a value name, when it ends the name.
void StripKind(Quelm::WString& name)
{
    // The leading space belongs to the tail, so "Arial Bold (TrueType)" becomes "Arial Bold" with
    // no blank left at its end. At most one kind is removed. A name that is nothing but a kind
    // becomes empty, and the constructor then skips it.
    for (const char16_t* kind : {u" (TrueType)", u" (OpenType)", u" (Type 1)"}) {
        const std::u16string_view tail(kind);
        const std::size_t at = name.find(tail);
        if (at != Quelm::WString::npos && at + tail.size() == name.size()) {
            name.erase(at);
            return;
        }
    }
}

// Owns one FreeType handle for the length of a scope. A failed start leaves the handle null
// instead of throwing, and ReadFace then reports failure. Copying is deleted because two owners
// would release the same handle twice.
class FreeTypeLibrary {
public:
    FreeTypeLibrary()
    {
        if (FT_Init_FreeType(&library_) != 0)
            library_ = nullptr;
    }
    ~FreeTypeLibrary()
    {
        if (library_)
            FT_Done_FreeType(library_);
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    FT_Library Get() const { return library_; }

private:
    FT_Library library_ = nullptr;
};

// Loads the whole file, opens its first face and takes the words from that face's PostScript name.
// The path is set before the steps that can fail, so a false result may leave the face partly
// filled; callers drop it then. Pass a fresh face, since ParseName prefers a name that is already
// there.
bool ReadFace(FT_Library library, const Quelm::WString& path, InstalledFace& face)
{
    if (path.empty())
        return false;
    face.path = path;
    if (!library)
        return false;
    std::string bytes;
    try {
        Quelm::FileReadContent(path, bytes);
    } catch (const Quelm::Errors&) {
        return false;
    }
    FT_Face ftFace = nullptr;
    // FreeType reads from this buffer without copying it, so bytes must stay alive and unchanged
    // until FT_Done_Face.
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &ftFace) != 0)
        return false;
    bool result = false;
    if (ftFace->num_faces >= 1) {
        // The returned string belongs to the face, so it has to be parsed before FT_Done_Face
        // releases it.
        const char* postScriptName = FT_Get_Postscript_Name(ftFace);
        if (postScriptName && *postScriptName)
            result = face.ParseName(postScriptName);
    }
    FT_Done_Face(ftFace);
    return result;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

} // namespace

FontCollector::Sources FontCollector::Sources::OfThisMachine()
{
    Sources sources;
    // The constructor joins folder and file name by plain concatenation, hence the separator added
    // here.
    for (const std::string& folder : Quelm::ListFontFolders())
        sources.fontsFolders.push_back(Quelm::AppendPathSeparator(Quelm::FromSystemPath(folder)));
    sources.resourceFolders = COS::GetResourceFolders();
    return sources;
}

std::shared_ptr<const FontCollector> FontCollector::GetInstance()
{
    // Held through the whole build, so threads that arrive during the first call wait and then
    // share the same collector. Nothing that runs during construction may call GetInstance, as
    // this mutex would be locked a second time by the same thread.
    std::lock_guard<std::mutex> lock(FontCollectorLock());
    if (!gInstance)
        gInstance = std::make_shared<const FontCollector>();
    return gInstance;
}

FontCollector::FontCollector() : FontCollector(Sources::OfThisMachine()) {}

FontCollector::FontCollector(const Sources& sources)
{
    // Needed during construction alone: the stored faces hold strings and no FreeType objects.
    FreeTypeLibrary library;

    // Checked before the registry is read, so having no fonts folder is an error even if the key
    // or the resource folders could supply faces.
    if (sources.fontsFolders.empty())
        Raise(ERR_UNKNOWN, kConstructor, 183);

    Quelm::RegKey machine(Quelm::HKEY_LOCAL_MACHINE);
    std::shared_ptr<Quelm::RegKey> key;
    // The second key is consulted when the first does not exist, not when the first exists but is
    // empty. In that case the folder walk further down takes over.
    if (machine.Has(u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"))
        key = machine.Open(u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
    else if (machine.Has(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts"))
        key = machine.Open(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts");
    else
        Raise(ERR_UNKNOWN, kConstructor, 192);

    std::vector<Quelm::WString> names;
    key->EnumerateValues(names);
    for (const Quelm::WString& valueName : names) {
        Quelm::WString data;
        key->GetValue(valueName, data);
        // Cuts the data at the first null character, so "arial.ttf" followed by a null and
        // leftovers becomes "arial.ttf". Without a null, find gives npos and the text stays whole.
        data = data.substr(0, data.find(u'\0'));
        // Full paths (the stand-in's values all are) or bare file names;
        // a relative path with folders names nothing certain.
        const bool hasFolder = std::any_of(data.begin(), data.end(), Quelm::IsPathSeparator);
        if (hasFolder && data[0] != u'/')
            continue;
        if (!Quelm::IsFontFile(data))
            continue;
        Quelm::WString path;
        if (hasFolder) {
            path = data;
        } else {
            // The first folder that holds the file wins, so the order of the fonts folders
            // matters. If none holds it, the path stays empty and the entry is skipped.
            for (const Quelm::WString& folder : sources.fontsFolders) {
                if (Exists(folder + data)) {
                    path = folder + data;
                    break;
                }
            }
        }
        if (path.empty() || !Exists(path))
            continue;
        Quelm::WString wideName = valueName;
        StripKind(wideName);
        if (wideName.empty())
            continue;
        InstalledFace face;
        Quelm::WStrToStr(wideName, face.name, '?');
        face.path = path;
        // The name comes from the registry and the font file is not opened. As the name is already
        // set, the empty PostScript name plays no part; a name without words drops the entry.
        if (face.ParseName(std::string()))
            faces_.push_back(std::move(face));
    }

    // One usable registry entry is enough to skip this walk. Files that cannot be read are passed
    // over here, while in the resource folders they raise.
    if (faces_.empty()) {
        for (const Quelm::WString& folder : sources.fontsFolders) {
            for (const Quelm::WString& file : WalkFontFiles(folder)) {
                InstalledFace face;
                if (ReadFace(library.Get(), file, face))
                    faces_.push_back(std::move(face));
            }
        }
    }

    for (const Quelm::WString& folder : sources.resourceFolders) {
        const Quelm::WString fonts = folder + u"Fonts";
        if (!Exists(fonts))
            continue;
        for (const Quelm::WString& file : WalkFontFiles(fonts)) {
            // Kept out of the scored list, because GetFontMapping answers requests for
            // ZapfDingbats with this file directly.
            if (file.find(u"ZAPFDING.TTF") != Quelm::WString::npos)
                continue;
            InstalledFace face;
            if (!ReadFace(library.Get(), file, face))
                Raise(ERR_RESOURCE_DAMAGED, kConstructor, 250);
            faces_.push_back(std::move(face));
        }
    }

    FinishFaces();
}

// Takes the faces as given, so their words must already be filled: slot matching and scoring read
// the words as well as the name.
FontCollector::FontCollector(std::vector<InstalledFace> faces) : faces_(std::move(faces))
{
    FinishFaces();
}

FontCollector::~FontCollector() = default;

void FontCollector::FinishFaces()
{
    // Runs before the slots are filled, so no slot can hold a dropped face. The test is a
    // case-sensitive search anywhere in the name; "Century Gothic" goes too.
    faces_.erase(std::remove_if(faces_.begin(), faces_.end(),
                                [](const InstalledFace& face) { return Contains(face.name, "Gothic"); }),
                 faces_.end());
    // Guarantees at least one face after construction, which the last resort of GetFontMapping
    // relies on when it takes the front of the list.
    if (faces_.empty())
        Raise(ERR_NOT_INITIALIZED, kConstructor, 271);

    struct SlotRule {
        int slot;
        const char* family;
        const char* style;
    };
    static constexpr SlotRule kFirst[] = {
        {kArial, "Arial", "Regular"},
        {kArialNarrow, "Arial Narrow", nullptr},
        {kArialNarrowBold, "Arial Narrow Bold", nullptr},
    };
    static constexpr SlotRule kSecond[] = {
        {kGillSansCondensed, "Gill Sans Condensed", "Regular"},
        {kArialBold, "Arial Bold", nullptr},
        {kArialItalic, "Arial Italic", nullptr},
        {kArialBoldItalic, "Arial Bold Italic", nullptr},
        {kTimesNewRoman, "Times New Roman", "Regular"},
        {kTimesNewRomanBold, "Times New Roman Bold", nullptr},
        {kTimesNewRomanItalic, "Times New Roman Italic", nullptr},
        {kTimesNewRomanBoldItalic, "Times New Roman Bold Italic", nullptr},
        {kCourierNew, "Courier New", "Regular"},
        {kCourierNewBold, "Courier New Bold", nullptr},
        {kCourierNewItalic, "Courier New Italic", nullptr},
        {kCourierNewBoldItalic, "Courier New Bold Italic", nullptr},
    };
    // Slots hold copies, and a later face replaces an earlier one in the same slot: with "Arial"
    // followed by "Arial MT", kArial ends up as "Arial MT". Resource folder faces come last in the
    // list and so win over installed ones.
    for (const InstalledFace& face : faces_) {
        for (const SlotRule& rule : kFirst) {
            if (IsExactMatch(face, rule.family, rule.style)) {
                slots_[rule.slot] = face;
                break;
            }
        }
        for (const SlotRule& rule : kSecond) {
            if (IsExactMatch(face, rule.family, rule.style)) {
                slots_[rule.slot] = face;
                break;
            }
        }
    }
}

const InstalledFace* FontCollector::FindSlot(int slot) const
{
    const auto it = slots_.find(slot);
    return it == slots_.end() ? nullptr : &it->second;
}

bool FontCollector::IsExactMatch(const InstalledFace& face, const std::string& family, const char* style)
{
    if (family.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::Fonts::FontCollector::IsExactMatch", 322);
    if (face.name == family)
        return true;
    const std::vector<std::string> familyWords = SplitAtSpaces(family);
    // A family of spaces alone has no words. Without this test a face made up of passed-over words
    // such as "MT" would match it.
    if (familyWords.empty())
        return false;
    // Counts the family words matched so far. For the family "Arial Bold", the face "Arial Bold
    // MT" goes to 1, then 2, passes over "MT" and matches. For the family "Arial" with style
    // "Regular", the same face stops at "Bold" and fails.
    std::size_t position = 0;
    for (const std::string& word : face.words) {
        if (position < familyWords.size() && word == familyWords[position]) {
            ++position;
            continue;
        }
        if (word == "PS" || word == "MT" || word == "MS" || (style && word == style))
            continue;
        return false;
    }
    // Refuses a face that ends too early: "Arial Narrow" reaches 2 of the 3 words of "Arial Narrow
    // Bold".
    return position == familyWords.size();
}

bool FontCollector::ReadFaceFile(const Quelm::WString& path, InstalledFace& face)
{
    if (path.empty())
        return false;
    FreeTypeLibrary library;
    return ReadFace(library.Get(), path, face);
}

void FontCollector::GetFontMapping(const ADP::SwapablePtr<ADP::Dictionary_Font>& font, std::string& name,
                                   Quelm::WString& path) const
{
    name.clear();
    path.clear();
    if (!font.IsSet())
        Raise(ERR_WRONG_PARAM, kGetFontMapping, 355);
    const std::string baseName = BaseFontName(font);
    // Without a descriptor the flags stay 0, which the fallbacks read as upright, not bold,
    // proportional and sans serif.
    std::uint32_t flags = 0;
    const auto& descriptor = font->FontDescriptor;
    if (descriptor.IsSet())
        flags = descriptor->Flags;
    GetFontMapping(baseName, flags, name, path);
}

void FontCollector::GetFontMapping(const std::string& baseFontName, std::uint32_t flags, std::string& name,
                                   Quelm::WString& path) const
{
    name.clear();
    path.clear();
    const auto answer = [&](const InstalledFace& face) {
        name = face.name;
        path = face.path;
    };
    // Reports false and leaves the outputs alone when the slot is empty. The fallback chains below
    // depend on this to move on to their next choice.
    const auto answerSlot = [&](int slot) {
        const InstalledFace* face = FindSlot(slot);
        if (face)
            answer(*face);
        return face != nullptr;
    };

    std::string request;
    // When this is true, at least one of the two slots tried below is filled, so the early return
    // leaves an answer behind. With both slots empty it would leave the outputs cleared.
    const bool narrowSlots = FindSlot(kGillSansCondensed) || FindSlot(kArialNarrow);
    if (NormalizeRequest(baseFontName, narrowSlots, request) == RequestSlot::UltraCompressed) {
        if (!answerSlot(kGillSansCondensed))
            answerSlot(kArialNarrow);
        return;
    }
    // Must come before the scoring and the name tests below, as both work on the request it
    // changes.
    AppendFlagStyles(flags, request);

    if (Contains(request, "ZapfDingbats")) {
        name = "ZapfDingbats";
        path = COS::GetResourceFullPath(u"Fonts\\ZAPFDING.TTF", false);
        return;
    }

    std::vector<FaceScore> scores(faces_.size());
    // An index equal to the list size means that no face has been chosen yet.
    std::size_t best = faces_.size();
    const bool goudyNotStout = Contains(request, "Goudy") && !Contains(request, "Stout");
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        ScoreFace(request, faces_[i], scores[i]);
        if (!scores[i].candidate || scores[i].score == 0)
            continue;
        // The highest score wins, and a tie goes to the smaller unmatched weight. With score and
        // unmatched weight of 5 and 2, then 5 and 1, then 5 and 1 again, the second face is kept.
        // A full tie therefore stays with the earlier face, which makes the list order matter. For
        // a Goudy request without "Stout", a Goudy Stout face cannot win by this tie rule, though
        // it can by a higher score.
        if (best == faces_.size() || scores[i].score > scores[best].score) {
            best = i;
        } else if (scores[i].score == scores[best].score && scores[i].unmatched < scores[best].unmatched &&
                   !(goudyNotStout && Contains(faces_[i].name, "Goudy") && Contains(faces_[i].name, "Stout"))) {
            best = i;
        }
    }

    const bool bold = Contains(request, "Bold") || Contains(request, "Black") || (flags & kFontFlagForceBold);
    const bool italic = Contains(request, "Italic") || (flags & kFontFlagItalic);
    if (best != faces_.size()) {
        const InstalledFace& face = faces_[best];
        const bool old = std::find(face.words.begin(), face.words.end(), "Old") != face.words.end();
        // Turns down a weak match on a face with the word "Old": score 1 with unmatched weight 2
        // is refused, score 2 is accepted. A refused match goes straight to the flag-based choice,
        // because the family rules below apply when no face matched at all.
        if (!(scores[best].score == 1 && scores[best].unmatched > 1 && old)) {
            answer(face);
            return;
        }
    } else {
        const bool boldOrBlack = Contains(request, "Bold") || Contains(request, "Black");
        if (Contains(request, "Futura")) {
            // Bold condensed tries Arial Bold first, other condensed requests try Gill Sans
            // Condensed and then Arial Narrow. If those slots are empty, the request ends at Arial
            // Bold like any other Futura.
            if (Contains(request, "Condensed")) {
                if (Contains(request, "Bold") && answerSlot(kArialBold))
                    return;
                if (answerSlot(kGillSansCondensed) || answerSlot(kArialNarrow))
                    return;
            }
            if (answerSlot(kArialBold))
                return;
        }
        if (Contains(request, "MyriadMM") && answerSlot(kArialNarrowBold))
            return;
        if (Contains(request, "Frutiger")) {
            if (Contains(request, "Light") && answerSlot(kArialNarrow))
                return;
            // An italic request gives up its weight before its slant: bold italic, then italic,
            // and only then the upright bold and regular slots.
            if (Contains(request, "Italic")) {
                if (boldOrBlack && answerSlot(kArialBoldItalic))
                    return;
                if (answerSlot(kArialItalic))
                    return;
            }
            if (boldOrBlack && answerSlot(kArialBold))
                return;
            if (answerSlot(kArial))
                return;
        }
    }

    // Style outranks pitch from here on. With only the fixed-pitch and italic flags, 0x41, and no
    // bold in the request, the order is Courier New Italic, Arial Italic, Courier New, Arial, and
    // finally the first face. Bold italic requests with no such slot fall through to italic and
    // then to bold.
    const bool fixed = flags & kFontFlagFixedPitch;
    const bool serif = flags & kFontFlagSerif;
    if (bold && italic) {
        if (fixed && answerSlot(kCourierNewBoldItalic))
            return;
        if (answerSlot(serif ? kTimesNewRomanBoldItalic : kArialBoldItalic))
            return;
    }
    if (italic) {
        if (fixed && answerSlot(kCourierNewItalic))
            return;
        if (answerSlot(serif ? kTimesNewRomanItalic : kArialItalic))
            return;
    }
    if (bold) {
        if (fixed && answerSlot(kCourierNewBold))
            return;
        if (answerSlot(serif ? kTimesNewRomanBold : kArialBold))
            return;
    }
    if (fixed && answerSlot(kCourierNew))
        return;
    if (answerSlot(serif ? kTimesNewRoman : kArial))
        return;
    answer(faces_.front());
}

std::string BaseFontName(const ADP::SwapablePtr<ADP::Dictionary_Font>& font)
{
    constexpr const char* kFunction = "Zorvane::Folian::DAL::Helpers::BasicFont::GetBaseFontName";
    if (!font.IsSet())
        Raise(ERR_WRONG_PARAM, kFunction, 480);
    // Only the first descendant is consulted. The name is returned as stored, so a FontName of
    // "ABCDEF+Arial" behind an empty BaseFont comes back with its prefix.
    if (font->subtype == ADP::Dictionary_Font::Subtype::Type0) {
        if (font->DescendantFonts.empty() || !font->DescendantFonts.front().IsSet())
            Raise(ERR_PDF_RESOURCE_DAMAGED, kFunction, 483);
        // A copy: loading the descendant may evict the font and its list.
        const ADP::SwapablePtr<ADP::Dictionary_CID_Font> descendant = font->DescendantFonts.front();
        std::string name = descendant->BaseFont;
        if (name.empty() && descendant->FontDescriptor.IsSet())
            name = descendant->FontDescriptor->FontName;
        return name.empty() ? font->BaseFont : name;
    }
    std::string name = font->BaseFont;
    if (name.empty() && font->FontDescriptor.IsSet())
        name = font->FontDescriptor->FontName;
    return name;
}

} // namespace Zorvane::Folian::DAL::Helpers
