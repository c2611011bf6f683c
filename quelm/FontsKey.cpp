#include "quelm/FontsKey.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <string>

#include "quelm/Files.h"

namespace Zorvane::Quelm {

namespace {

// Strict UTF-8; false for anything else (fontconfig passes file names on
// as the system's bytes).
bool DecodeUtf8(const std::string& in, WString& out)
{
    // On failure out may hold the part decoded so far, so callers must not use it after false.
    out.clear();
    for (std::size_t i = 0; i < in.size();) {
        const unsigned char lead = static_cast<unsigned char>(in[i]);
        std::uint32_t cp = 0;
        std::size_t extra = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            cp = lead & 0x1F;
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0F;
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails here, before the loop below could read
        // past it.
        if (i + extra >= in.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(in[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The lead byte alone does not rule out overlong forms, surrogates or values past the
        // Unicode range: E0 80 80 passes the loop above as 0, and F4 90 80 80 as 0x110000.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600 after the subtraction,
        // whose top ten bits give 0xD83D and low ten bits 0xDE00.
        if (cp >= 0x10000) {
            out += static_cast<WChar>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<WChar>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<WChar>(cp);
        }
        i += extra + 1;
    }
    return true;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

WString FoldWide(WString text)
{
    for (WChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<WChar>(c + 32);
    }
    return text;
}

// Gives the word shown in parentheses after a name. Other formats pass through, so "Type 1" stays
// as it is, and an empty or undecodable one becomes "Font".
WString Kind(const std::string& format)
{
    if (format == "TrueType")
        return u"TrueType";
    if (format == "CFF")
        return u"OpenType";
    WString kind;
    if (format.empty() || !DecodeUtf8(format, kind))
        return u"Font";
    return kind;
}

// One face's name: family and style, the style left out when regular.
bool FaceName(const FontFace& face, WString& name)
{
    WString family, style;
    if (!DecodeUtf8(face.family, family) || !DecodeUtf8(face.style, style))
        return false;
    if (family.empty()) {
        WString path;
        if (!DecodeUtf8(face.file, path))
            return false;
        family = GetFileDirStemName(path);
    }
    name = family;
    if (!style.empty() && style != u"Regular")
        name += u' ' + style;
    return true;
}

// Registry value names are unique without regard to case.
class NameSet {
public:
    bool Has(const WString& name) const { return taken_.count(FoldWide(name)) != 0; }
    void Take(const WString& name) { taken_.insert(FoldWide(name)); }

    // Returns the first free name and reserves it. With "Nimbus Roman (Type 1)" taken, the same
    // base and kind give "Nimbus Roman #2 (Type 1)". The kind is part of the compared name, so
    // "Nimbus Roman (OpenType)" does not clash with it.
    WString Unique(const WString& base, const WString& kind)
    {
        WString name = base + u" (" + kind + u')';
        for (unsigned n = 2; Has(name); ++n) {
            WString number;
            // Digits come out lowest first and go in front, so 12 adds 2 and then 1. Since n
            // starts at 2, there is at least one digit.
            for (unsigned v = n; v; v /= 10)
                number.insert(number.begin(), static_cast<WChar>(u'0' + v % 10));
            name = base + u" #" + number + u" (" + kind + u')';
        }
        Take(name);
        return name;
    }

private:
    std::set<WString> taken_;
};

struct Alias {
    const char16_t* name;
    const char* family;
    const char* style;
};

// Windows names whose metrics an installed font matches. A name with two
// rows takes the first that is installed.
constexpr Alias kAliases[] = {
    {u"Times New Roman", "Liberation Serif", "Regular"},
    {u"Times New Roman Bold", "Liberation Serif", "Bold"},
    {u"Times New Roman Italic", "Liberation Serif", "Italic"},
    {u"Times New Roman Bold Italic", "Liberation Serif", "Bold Italic"},
    {u"Arial", "Liberation Sans", "Regular"},
    {u"Arial Bold", "Liberation Sans", "Bold"},
    {u"Arial Italic", "Liberation Sans", "Italic"},
    {u"Arial Bold Italic", "Liberation Sans", "Bold Italic"},
    {u"Arial Narrow", "Liberation Sans Narrow", "Regular"},
    {u"Arial Narrow", "Nimbus Sans Narrow", "Regular"},
    {u"Arial Narrow Bold", "Liberation Sans Narrow", "Bold"},
    {u"Arial Narrow Bold", "Nimbus Sans Narrow", "Bold"},
    {u"Arial Narrow Italic", "Liberation Sans Narrow", "Italic"},
    {u"Arial Narrow Italic", "Nimbus Sans Narrow", "Oblique"},
    {u"Arial Narrow Bold Italic", "Liberation Sans Narrow", "Bold Italic"},
    {u"Arial Narrow Bold Italic", "Nimbus Sans Narrow", "Bold Oblique"},
    {u"Courier New", "Liberation Mono", "Regular"},
    {u"Courier New Bold", "Liberation Mono", "Bold"},
    {u"Courier New Italic", "Liberation Mono", "Italic"},
    {u"Courier New Bold Italic", "Liberation Mono", "Bold Italic"},
    // The standard 14 fonts of PDF, by their PostScript names' words.
    {u"Times", "Nimbus Roman", "Regular"},
    {u"Times Bold", "Nimbus Roman", "Bold"},
    {u"Times Italic", "Nimbus Roman", "Italic"},
    {u"Times Bold Italic", "Nimbus Roman", "Bold Italic"},
    {u"Helvetica", "Nimbus Sans", "Regular"},
    {u"Helvetica Bold", "Nimbus Sans", "Bold"},
    {u"Helvetica Oblique", "Nimbus Sans", "Italic"},
    {u"Helvetica Bold Oblique", "Nimbus Sans", "Bold Italic"},
    {u"Courier", "Nimbus Mono PS", "Regular"},
    {u"Courier Bold", "Nimbus Mono PS", "Bold"},
    {u"Courier Oblique", "Nimbus Mono PS", "Italic"},
    {u"Courier Bold Oblique", "Nimbus Mono PS", "Bold Italic"},
    {u"Symbol", "Standard Symbols PS", "Regular"},
    {u"ZapfDingbats", "D050000L", "Regular"},
};

// The installed-font readers of the system take ".ttf" and ".pfb" files, so
// those are preferred where one face comes in several formats.
int FileRank(const FontFace& face);

// The face an alias row names, the best ranked file first (TrueType and
// CFF files before all others when asked: the font enumeration lists only
// those); null when none is installed.
const FontFace* FindAliasFace(const Alias& alias, const std::vector<FontFace>& sorted, bool outlinesFirst)
{
    // Tuples compare left to right and false sorts before true. For Nimbus Roman as .otf (CFF) and
    // .pfb (Type 1), outlinesFirst picks the .otf, while without it the .pfb wins by 1 against 2.
    auto rank = [outlinesFirst](const FontFace& face) {
        const bool outline = face.format == "TrueType" || face.format == "CFF";
        return std::make_tuple(outlinesFirst && !outline, FileRank(face), face.index);
    };
    // The result points into sorted, so that vector must outlive it.
    const FontFace* best = nullptr;
    for (const FontFace& face : sorted) {
        if (!EqualNoCase(face.family, alias.family) || !EqualNoCase(face.style, alias.style))
            continue;
        // Skipping undecodable paths here lets callers decode the path of the result without
        // checking for failure.
        WString candidatePath;
        if (!DecodeUtf8(face.file, candidatePath))
            continue;
        // The strict comparison keeps the earlier face on a tie, which in sorted input is the one
        // with the lower path.
        if (!best || rank(face) < rank(*best))
            best = &face;
    }
    return best;
}

int FileRank(const FontFace& face)
{
    const std::size_t dot = face.file.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : face.file.substr(dot);
    if (EqualNoCase(ext, ".ttf"))
        return 0;
    if (EqualNoCase(ext, ".pfb"))
        return 1;
    if (EqualNoCase(ext, ".otf"))
        return 2;
    return 3;
}

// Ordering by path and then index makes the faces of one file adjacent, which the grouping in
// MakeFontsKeyValues depends on, and puts the faces of a collection in index order.
std::vector<FontFace> SortedFaces(const std::vector<FontFace>& faces)
{
    std::vector<FontFace> sorted = faces;
    std::sort(sorted.begin(), sorted.end(), [](const FontFace& a, const FontFace& b) {
        return a.file != b.file ? a.file < b.file : a.index < b.index;
    });
    return sorted;
}

// The Windows rows of the alias table, with the family each stands for.
struct WindowsFamily {
    const char16_t* prefix;
    const char16_t* face;
};
// The first match wins, so Arial Narrow must stand before Arial: "Arial Narrow Bold" also begins
// with "Arial" and a space.
constexpr WindowsFamily kWindowsFamilies[] = {
    {u"Times New Roman", u"Times New Roman"},
    {u"Arial Narrow", u"Arial Narrow"},
    {u"Arial", u"Arial"},
    {u"Courier New", u"Courier New"},
    {u"Symbol", u"Symbol"},
};

// Null for alias names that belong to no Windows family, such as "Helvetica Bold", which is how
// MakeInstalledStyles passes over them. The prefix must end at a space or at the end of the name.
const char16_t* WindowsFace(const WString& name)
{
    for (const WindowsFamily& family : kWindowsFamilies) {
        const WString prefix = family.prefix;
        if (name.compare(0, prefix.size(), prefix) == 0 &&
            (name.size() == prefix.size() || name[prefix.size()] == u' '))
            return family.face;
    }
    return nullptr;
}

} // namespace

// Adds one entry per nameable face, so a collection gives several entries with the same file and
// different indexes, and equal full names are not merged.
std::vector<InstalledStyle> MakeInstalledStyles(const std::vector<FontFace>& faces)
{
    const std::vector<FontFace> sorted = SortedFaces(faces);
    std::vector<InstalledStyle> styles;
    std::set<WString> names;
    for (const FontFace& face : sorted) {
        InstalledStyle style;
        WString styleName, path, fullName;
        if (!FaceName(face, style.fullName) || !DecodeUtf8(face.style, styleName) || !DecodeUtf8(face.file, path) ||
            !DecodeUtf8(face.fullName, fullName))
            continue;
        if (!fullName.empty())
            style.fullName = fullName;
        WString family;
        DecodeUtf8(face.family, family);
        style.faceName = family.empty() ? GetFileDirStemName(path) : family;
        style.weight = face.weight;
        style.italic = face.italic;
        style.format = face.format;
        style.file = face.file;
        style.index = face.index;
        // Must come before the move below, which may leave style.fullName empty.
        names.insert(style.fullName);
        styles.push_back(std::move(style));
    }
    std::set<WString> aliasesDone;
    for (const Alias& alias : kAliases) {
        const char16_t* face = WindowsFace(alias.name);
        if (!face || aliasesDone.count(alias.name) || names.count(alias.name))
            continue;
        const FontFace* best = FindAliasFace(alias, sorted, true);
        if (!best)
            continue;
        // Marked only once a face is found, so that a second row for the same name, such as Nimbus
        // Sans Narrow for Arial Narrow, still gets its turn.
        aliasesDone.insert(alias.name);
        InstalledStyle style;
        style.fullName = alias.name;
        style.faceName = face;
        style.weight = best->weight;
        style.italic = best->italic;
        style.format = best->format;
        style.file = best->file;
        style.index = best->index;
        styles.push_back(std::move(style));
    }
    return styles;
}

// Emits one value per file in path order, then the aliases in table order. The set of taken names
// spans both passes, so an alias sees each name already given to a file.
std::vector<RegistryValue> MakeFontsKeyValues(const std::vector<FontFace>& faces)
{
    const std::vector<FontFace> sorted = SortedFaces(faces);

    std::vector<RegistryValue> values;
    NameSet names;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t end = i;
        // Advances at least once, since sorted[i] matches itself, so the outer loop cannot stall.
        while (end < sorted.size() && sorted[end].file == sorted[i].file)
            ++end;
        WString path;
        // Stays empty when the path or every face name fails to decode, and then the file gets no
        // value. A name repeated within the file is kept once.
        std::vector<WString> faceNames;
        if (DecodeUtf8(sorted[i].file, path)) {
            for (std::size_t k = i; k < end; ++k) {
                WString name;
                if (FaceName(sorted[k], name) &&
                    std::find(faceNames.begin(), faceNames.end(), name) == faceNames.end())
                    faceNames.push_back(name);
            }
        }
        if (!faceNames.empty()) {
            WString joined;
            for (const WString& name : faceNames)
                joined += (joined.empty() ? u"" : u" & ") + name;
            values.push_back(RegistryValue::Text(names.Unique(joined, Kind(sorted[i].format)), path));
        }
        i = end;
    }

    std::set<WString> aliasesDone;
    for (const Alias& alias : kAliases) {
        if (aliasesDone.count(alias.name))
            continue;
        const FontFace* best = FindAliasFace(alias, sorted, false);
        if (!best)
            continue;
        WString path;
        DecodeUtf8(best->file, path);
        aliasesDone.insert(alias.name);
        const WString name = WString(alias.name) + u" (" + Kind(best->format) + u')';
        // A font installed under the Windows name itself comes first.
        if (names.Has(name))
            continue;
        names.Take(name);
        values.push_back(RegistryValue::Text(name, path));
    }
    return values;
}

} // namespace Zorvane::Quelm
