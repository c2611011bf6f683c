/*
 * Turns font names into words and measures how well a face fits a requested name. ParseName fills
 * a face's name and words, and ScoreFace needs those words, since a face without them is no
 * candidate. On the request side NormalizeRequest rewrites well-known PostScript names into the
 * spaced names of installed faces, and AppendFlagStyles adds styles given just by flags. Matching
 * is a case-sensitive substring search, so a request needs no spaces to match. Apart from constant
 * tables the functions share no state.
 */
#include "folian/dal/fonts/collector/FontNames.h"

#include <cstring>

#include "folian/dal/fonts/collector/FontCollector.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Vendor abbreviations that weigh little at the start (prefix) or the end
// (suffix) of a face name.
constexpr const char* kVendorPrefixes[] = {
    "AE", "AF", "AG", "AT", "AZ", "CC", "CG", "EF", "F2F", "FF", "FG", "FP", "FS", "FTN", "HS", "HVD", "ITC",
    "LP", "LT", "LTC", "MFC", "MS", "MVB", "OL", "P22", "PF", "PTL", "RTF", "SF", "TC", "TS", "URW", "WTC",
};
constexpr const char* kVendorSuffixes[] = {
    "4F", "AE", "AEF", "AF", "AOE", "AR", "AS", "AT", "BB", "BE", "BQ", "BP", "BT", "BTN", "BV", "CC", "CG",
    "EF", "F2F", "FB", "FF", "FP", "FS", "FTN", "GD", "ITC", "JNL", "LP", "LT", "LTC", "MD", "MS", "MT", "MVB",
    "ND", "NF", "OC", "P22", "PTL", "RTF", "SB", "SH", "SF", "TB", "TH", "TD", "TC", "UPC", "URW", "WTC",
};

template <std::size_t N>
bool InColumn(const char* const (&column)[N], const std::string& word)
{
    for (const char* entry : column) {
        if (word == entry)
            return true;
    }
    return false;
}

// text must be given in capitals, since only the letters of word are raised. The length check
// first keeps the index inside text.
bool EqualNoCase(const std::string& word, const char* text)
{
    if (word.size() != std::strlen(text))
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if (c != text[i])
            return false;
    }
    return true;
}

// PostScript names of CJK fonts whose words say nothing.
struct Rename {
    const char* postScriptName;
    const char* name;
};
constexpr Rename kRenames[] = {
    {"JCsmPC", "PCMyungjo"}, {"SIL-Hei-Med-Jian", "Hei"}, {"SIL-Kai-Reg-Jian", "Kai"},
    {"JCfg", "PilGi"}, {"JCHEadA", "HeadLineA"},
};

// Two capitals that end a word at once.
constexpr const char* kPairWords[] = {"MT", "MS", "PS", "MV", "UI", "GK", "CY"};
// Words after which a digit starts a word of its own.
constexpr const char* kNumberedWords[] = {"Wingdings", "Pinpoint", "Outline"};

void ReplaceFirst(std::string& text, const char* part, const char* with)
{
    const std::size_t at = text.find(part);
    if (at != std::string::npos)
        text.replace(at, std::strlen(part), with);
}

} // namespace

// Runs of spaces yield no empty words, and a missing last space is handled by capping npos at the
// text's size.
std::vector<std::string> SplitAtSpaces(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool IsVendorPrefix(const std::string& word) { return InColumn(kVendorPrefixes, word); }

bool IsVendorSuffix(const std::string& word) { return InColumn(kVendorSuffixes, word); }

// A name already set wins and postScriptName is then ignored; otherwise the name is built from it.
// The result is false when no word comes out, as for an empty PostScript name or a name made of
// spaces.
bool InstalledFace::ParseName(const std::string& postScriptName)
{
    if (!name.empty()) {
        words = SplitAtSpaces(name);
        return !words.empty();
    }
    words.clear();
    for (const Rename& rename : kRenames) {
        if (postScriptName == rename.postScriptName) {
            name = rename.name;
            words = {name};
            return true;
        }
    }
    if (postScriptName.empty())
        return false;

    // Digits have no kind of their own and leave previous as it was, so F2F stays one word: its
    // second F still follows a capital.
    enum class Kind { Start, Upper, Lower, Separator };
    Kind previous = Kind::Start;
    std::string word;
    const auto close = [&] {
        words.push_back(word);
        word.clear();
    };
    for (const char c : postScriptName) {
        if (c >= 'A' && c <= 'Z') {
            if (!word.empty() && previous != Kind::Upper)
                close();
            word += c;
            previous = Kind::Upper;
            // Closing the pair at once makes MSPGothic into MS, P, Gothic; otherwise the run of
            // capitals would give MSP, Gothic.
            if (word.size() == 2 && InColumn(kPairWords, word)) {
                close();
                previous = Kind::Separator;
            }
        } else if (c >= 'a' && c <= 'z') {
            // The last capital of a run begins the next word: at the first a of ITCGaramond the
            // word is ITCG, which becomes ITC and a new word starting with G.
            if (previous == Kind::Upper && word.size() > 1) {
                const char last = word.back();
                word.pop_back();
                close();
                word = std::string(1, last);
            }
            word += c;
            previous = Kind::Lower;
        } else if (c >= '0' && c <= '9') {
            if (InColumn(kNumberedWords, word))
                close();
            word += c;
        } else {
            if (!word.empty())
                close();
            previous = Kind::Separator;
        }
    }
    if (!word.empty())
        close();

    // A word Li is joined to the one after it, so Li, Song, Pro becomes LiSong, Pro. The index
    // stays put after an erase because the joined word has moved into its place, and a Li at the
    // very end is kept.
    for (std::size_t i = 0; i + 1 < words.size();) {
        if (words[i] == "Li") {
            words[i + 1] = "Li" + words[i + 1];
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (const std::string& w : words)
        name += (name.empty() ? "" : " ") + w;
    return !words.empty();
}

void ScoreFace(const std::string& request, const InstalledFace& face, FaceScore& result)
{
    // Reset first, so that each early return below reports no candidate instead of the previous
    // face's score.
    result = FaceScore();
    if (request.empty() || face.words.empty() || Contains(request, "NewCenturySchlbk"))
        return;
    std::size_t main = 0;
    // Skips a leading MS, MT or MV, and UI after it: the main word of MS Mincho is at 1, that of
    // MS UI Gothic at 2.
    if (EqualNoCase(face.words[0], "MS") || EqualNoCase(face.words[0], "MT") || EqualNoCase(face.words[0], "MV"))
        main = face.words.size() > 1 && EqualNoCase(face.words[1], "UI") ? 2 : 1;
    // A face made of a skipped prefix alone has no main word.
    if (main >= face.words.size())
        return;
    const std::string& word = face.words[main];
    if (!Contains(request, word.c_str()))
        return;
    // These main words also occur inside unrelated names, such as Berlin in Berling or New in
    // News, where the substring search alone would be misled.
    if ((word == "Italic" && !Contains(request, " Italic")) ||
        (word == "RomanC" && Contains(request, "RomanCondensed")) ||
        (word == "Berlin" && Contains(request, "Berling")) ||
        (word == "New" && Contains(request, "News") && !Contains(face.name, "News")))
        return;
    result.score = (main == 0 && IsVendorPrefix(word)) ? 1 : 3;
    result.candidate = true;
    // For the request Times New Roman Bold, the face Times New Roman Bold MT scores 12 with 1
    // unmatched, because a vendor suffix in last place weighs 1 and not 3.
    for (std::size_t i = main + 1; i < face.words.size(); ++i) {
        const std::uint64_t weight = (i + 1 == face.words.size() && IsVendorSuffix(face.words[i])) ? 1 : 3;
        if (Contains(request, face.words[i].c_str()))
            result.score += weight;
        else
            result.unmatched += weight;
    }
}

RequestSlot NormalizeRequest(const std::string& baseFontName, bool narrowSlots, std::string& request)
{
    request = baseFontName;
    // Five spaces blank the word out, so that it matches no face word while the rest of the name
    // keeps its position.
    if (Contains(request, "Extra") && !Contains(request, "MT"))
        ReplaceFirst(request, "Extra", "     ");

    struct Exact {
        const char* from;
        const char* to;
    };
    static constexpr Exact kTimes[] = {
        {"Times-Roman", "Times New Roman"},
        {"Times-Bold", "Times New Roman Bold"},
        {"Times-Italic", "Times New Roman Italic"},
        {"Times-BoldItalic", "Times New Roman Bold Italic"},
    };
    static constexpr Exact kCourier[] = {
        {"Courier", "Courier New"},
        {"Courier-Bold", "Courier New Bold"},
        {"Courier-Oblique", "Courier New Italic"},
        {"Courier-BoldOblique", "Courier New Bold Italic"},
    };
    // Each rule sees the result of the one before, so a rename can be
    // followed by another.
    for (const Exact& rule : kTimes) {
        if (request == rule.from)
            request = rule.to;
    }
    // Returns with the request still unrenamed. Without narrow slots the next rule takes over, and
    // Compressed leads to Arial Narrow.
    if (Contains(request, "Helvetica") && Contains(request, "UltraCompressed") && narrowSlots)
        return RequestSlot::UltraCompressed;
    // The name is rebuilt in the word order of the faces: Helvetica-Condensed-BoldOblique becomes
    // Arial Narrow Bold Italic, and all other parts are lost.
    if (Contains(request, "Helvetica")) {
        std::string arial = "Arial";
        if (Contains(request, "Cond") || Contains(request, "Narrow") || Contains(request, "Thin") ||
            Contains(request, "Compressed"))
            arial += " Narrow";
        if (Contains(request, "Bold") || Contains(request, "Black"))
            arial += " Bold";
        if (Contains(request, "Oblique"))
            arial += " Italic";
        request = arial;
    }
    for (const Exact& rule : kCourier) {
        if (request == rule.from)
            request = rule.to;
    }
    if (Contains(request, "+Symbol"))
        request = "Symbol";
    if (request.compare(0, 6, "Symbol") == 0)
        request = "Symbol";
    // The numbered names still contain Wingdings, so without this flag the last rule would cut the
    // number off again.
    bool numbered = false;
    if (Contains(request, "Wingdings3") || Contains(request, "Wingdings.3")) {
        request = "Wingdings 3";
        numbered = true;
    }
    if (Contains(request, "Wingdings2") || Contains(request, "Wingdings.2")) {
        request = "Wingdings 2";
        numbered = true;
    }
    if (Contains(request, "Wingdings") && !numbered)
        request = "Wingdings";
    return RequestSlot::None;
}

void AppendFlagStyles(std::uint32_t flags, std::string& request)
{
    if (!Contains(request, "Italic") && (flags & kFontFlagItalic))
        request += " Italic";
    if (!Contains(request, "Bold") && !Contains(request, "bold") && (flags & kFontFlagForceBold))
        request += " Bold";
    // Black outranks Bold: Foo-Black with the force-bold flag first becomes Foo-Black Bold and
    // then loses Bold, leaving a trailing space that the substring search does not mind.
    if (Contains(request, "Bold") && Contains(request, "Black"))
        ReplaceFirst(request, "Bold", "");
}

} // namespace Zorvane::Folian::DAL::Helpers
