/*
 * Turns the texts of drawn glyphs into plain characters, and letters back into single signs, by
 * static tables. Both clean-up directions start in Clean, which folds, replaces and cuts; then
 * UnicodeSingleToMultiple expands ligatures, while UnicodeReduceToSingle contracts letter groups
 * through MatchLetterGroup, which UnicodeMultipleToSingle shares. Accent pairs are looked up in
 * one joined list of canonical and other compositions. Record order carries meaning: the fold
 * search is binary and needs rising code points, while the accent and letter group lookups take
 * the first match.
 */
#include "vexel/core/unicode/Unicode.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "vexel/core/ErrorCodes.h"
#include "vexel/core/unicode/UnicodeTables.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel {
namespace UnicodeTables {
namespace {

// Compositions that Unicode does not make, or makes from another mark than
// the one a font draws: dotless letters, a comma drawn as cedilla, strokes
// drawn as hyphens or slashes, and signs drawn as a letter in a circle.
constexpr AccentRecord kOtherAccents[] = {
    {0x0131, 0x00B4, 0x00ED}, {0x0131, 0x02C6, 0x00EE}, {0x0131, 0x00A8, 0x00EF}, {0x0131, 0x0060, 0x00EC},
    {0x0131, 0x02DC, 0x0129}, {0x0131, 0x02C9, 0x012B}, {0x0131, 0x02D8, 0x012D}, {0x0131, 0x02DB, 0x012F},
    {0x0131, 0x02C7, 0x01D0}, {0x0131, 0x030F, 0x0209}, {0x0131, 0x0311, 0x020B},
    // The private-use dotless j of symbol fonts.
    {0xF6BE, 0x02C6, 0x0135}, {0xF6BE, 0x02C7, 0x01F0},
    {u'G', u',', 0x0122}, {u'K', u',', 0x0136}, {u'L', u',', 0x013B}, {u'N', u',', 0x0145},
    {u'R', u',', 0x0156}, {u'S', u',', 0x015E}, {u'T', u',', 0x0162}, {u'k', u',', 0x0137},
    {u'l', u',', 0x013C}, {u'n', u',', 0x0146}, {u'r', u',', 0x0157}, {u's', u',', 0x015F},
    {u't', u',', 0x0163},
    {u'D', u'-', 0x00D0}, {u'D', 0x00AD, 0x00D0}, {u'T', u'-', 0x0166}, {u'T', 0x00AD, 0x0166},
    {u't', u'-', 0x0167}, {u't', 0x00AD, 0x0167}, {u'Z', u'-', 0x01B5}, {u'Z', 0x00AD, 0x01B5},
    {u'z', u'-', 0x01B6}, {u'z', 0x00AD, 0x01B6}, {u'L', u'/', 0x0141}, {u'l', u'/', 0x0142},
    {u'O', u'/', 0x00D8}, {u'o', u'/', 0x00F8}, {u'H', 0x02C9, 0x0126}, {u'h', 0x02C9, 0x0127},
    {u'd', 0x02C9, 0x0111},
    {u'd', 0x02BC, 0x010F}, {u'g', 0x02BB, 0x0123},
    {u'C', 0x25CB, 0x00A9}, {u'C', 0x25E6, 0x00A9}, {u'C', 0x25EF, 0x00A9}, {u'C', 0x20DD, 0x00A9},
    {u'c', 0x25CB, 0x00A9}, {u'c', 0x25E6, 0x00A9}, {u'c', 0x25EF, 0x00A9}, {u'c', 0x20DD, 0x00A9},
    {u'R', 0x25CB, 0x00AE}, {u'R', 0x25E6, 0x00AE}, {u'R', 0x25EF, 0x00AE}, {u'R', 0x20DD, 0x00AE},
    {u'Y', u'=', 0x00A5}, {u'c', u'/', 0x00A2}, {u'=', u'/', 0x2260}, {u'+', u'-', 0x00B1},
    {u'+', u'_', 0x00B1},
};
// AccentTable adds this count to kCanonicalAccentCount, so 178 and 62 give the 240 records the
// header states. A row added or lost stops the build here.
static_assert(std::size(kOtherAccents) == 62);

// Order decides: "ff" stands before "ffi" and "ffl", so MatchLetterGroup stops at the shorter
// group. A code may have more than one row, as 0x0239 has for "qp" and "cp".
constexpr LetterGroupRecord kLetterGroups[] = {
    {0x0026, u"Et"}, {0x00C6, u"AE"}, {0x00E6, u"ae"}, {0x0152, u"OE"}, {0x0153, u"oe"},
    {0x0132, u"IJ"}, {0x0133, u"ij"}, {0x0238, u"db"}, {0x0239, u"qp"}, {0x0239, u"cp"},
    {0x02A3, u"dz"}, {0x02A6, u"ts"}, {0x02AA, u"ls"}, {0x02AB, u"lz"}, {0x1D6B, u"ue"},
    {0xFB00, u"ff"}, {0xFB01, u"fi"}, {0xFB02, u"fl"}, {0xFB03, u"ffi"}, {0xFB04, u"ffl"},
    {0xFB06, u"st"},
};

// Joins both accent lists on the first call, so that a lookup needs a single scan. The array is
// static, so the span that GetAccentTable makes from it stays valid after the call.
const std::array<AccentRecord, kCanonicalAccentCount + std::size(kOtherAccents)>& AccentTable()
{
    static const auto table = [] {
        std::array<AccentRecord, kCanonicalAccentCount + std::size(kOtherAccents)> all{};
        std::copy(std::begin(kCanonicalAccents), std::end(kCanonicalAccents), all.begin());
        // Starts right behind the canonical records, at index 178, so a pair present in both lists
        // would take the canonical composition.
        std::copy(std::begin(kOtherAccents), std::end(kOtherAccents), all.begin() + kCanonicalAccentCount);
        return all;
    }();
    return table;
}

} // namespace

std::vector<SupplementaryRecord> InitUnicodeSupplementaryTable(std::span<const SupplementaryRecord> records)
{
    return std::vector<SupplementaryRecord>(records.begin(), records.end());
}

const std::vector<SupplementaryRecord>& GetSupplementaryTable()
{
    // The binary search in Clean relies on the order of kFoldRecords, which the copy keeps but
    // does not check.
    static const std::vector<SupplementaryRecord> table = InitUnicodeSupplementaryTable(kFoldRecords);
    return table;
}

std::span<const AccentRecord> GetAccentTable() { return AccentTable(); }

std::span<const LetterGroupRecord> GetLetterGroups() { return kLetterGroups; }

} // namespace UnicodeTables

namespace {

using Quelm::WChar;
using Quelm::WString;

constexpr WChar kCurrencySign = 0x00A4;

// U+0000 is not counted here, because Clean deals with it at its end, where it empties the text in
// both modes.
bool IsInvalid(WChar c)
{
    return (c >= 0x0001 && c <= 0x001F) || c == 0x007F || c == 0x0081 || c == 0x008D || c == 0x008F || c == 0x0090 ||
           c == 0x009D || c == 0xFFFD;
}

WChar Substitute(WChar c)
{
    // The range takes in the zero-width characters U+200B to U+200D, which become real spaces.
    // U+2000, U+2001 and the line separator U+2028 stay as they are.
    if (c == 0x00A0 || (c >= 0x2002 && c <= 0x200D) || c == 0x2029)
        return u' ';
    if (c == 0x2010 || c == 0x2011)
        return u'-';
    if (c == 0xF8E8 || c == 0xF6DA)
        return 0x00AE;
    return c;
}

bool IsSurrogate(WChar c) { return c >= 0xD800 && c <= 0xDFFF; }

// Steps shared by both directions: the fold of a lone supplementary
// character, the invalid units, the substitutions and the NUL cut.
void Clean(WString& text, bool dropOnInvalid)
{
    // The fold applies only when the pair is the whole text; the same pair within a longer text
    // passes through unchanged.
    if (text.size() == 2 && IsSurrogate(text[0]) && IsSurrogate(text[1])) {
        // The constant is 0xD800 * 1024 + 0xDC00 - 0x10000, which joins both halves in one step.
        // U+1D400 comes as 0xD835 and 0xDC00: 55349 * 1024 + 56320 - 56613888 = 119808, which is
        // 0x1D400.
        const std::int32_t codePoint = std::int32_t(text[0]) * 1024 + std::int32_t(text[1]) - 56613888;
        const auto& table = UnicodeTables::GetSupplementaryTable();
        const auto found = std::lower_bound(table.begin(), table.end(), codePoint,
                                            [](const auto& record, std::int32_t cp) { return record.codePoint < cp; });
        // lower_bound gives the first record not below the code point, so an unlisted one lands on
        // a later record or on the end. Both tests are needed to leave such a pair alone.
        if (found != table.end() && found->codePoint == codePoint)
            text.assign(1, found->replacement);
    }
    for (WChar& unit : text) {
        if (IsInvalid(unit)) {
            if (dropOnInvalid) {
                text.clear();
                return;
            }
            unit = kCurrencySign;
        }
        unit = Substitute(unit);
    }
    // Tested after the loop, which lets U+0000 through, so a NUL empties the text even when
    // invalid units are shown.
    if (text.find(u'\0') != WString::npos)
        text.clear();
}

// Null tells the caller to keep the character, as for U+FB05. Signs such as U+00C6 are made by the
// letter groups but are not expanded here.
const char16_t* LigatureLetters(WChar c)
{
    switch (c) {
    case 0xFB00: return u"ff";
    case 0xFB01: return u"fi";
    case 0xFB02: return u"fl";
    case 0xFB03: return u"ffi";
    case 0xFB04: return u"ffl";
    case 0xFB06: return u"st";
    default: return nullptr;
    }
}

LetterGroup MatchLetterGroup(std::u16string_view text)
{
    // The groups by their first letter, in table order: only those can
    // match, and most texts start with no group's first letter.
    static const std::vector<std::vector<const UnicodeTables::LetterGroupRecord*>> byFirst = [] {
        // One slot for each 16-bit unit, so text[0] can index without a range check. The pointers
        // stay good because the records are in static storage.
        std::vector<std::vector<const UnicodeTables::LetterGroupRecord*>> groups(0x10000);
        for (const auto& record : UnicodeTables::GetLetterGroups())
            if (!std::u16string_view(record.letters).empty())
                groups[std::u16string_view(record.letters)[0]].push_back(&record);
        return groups;
    }();
    if (text.empty())
        return {0, 0};
    for (const UnicodeTables::LetterGroupRecord* record : byFirst[text[0]]) {
        const std::u16string_view letters(record->letters);
        // substr clips at the end of the text, so a lone "f" compares unequal to "ff" instead of
        // reading past the end.
        if (text.substr(0, letters.size()) == letters)
            return {std::int32_t(letters.size()), record->code};
    }
    return {0, 0};
}

const UnicodeTables::AccentRecord* FindAccent(WChar base, WChar accent)
{
    for (const auto& record : UnicodeTables::GetAccentTable()) {
        if (record.base == base && record.accent == accent)
            return &record;
    }
    return nullptr;
}

} // namespace

void UnicodeSingleToMultiple(WString& text, const Options& options)
{
    Clean(text, !options.GetShowInvalidUnicodeChars());
    if (!options.GetUnicodeExpandLigatures())
        return;
    for (std::size_t i = 0; i < text.size();) {
        if (const char16_t* letters = LigatureLetters(text[i])) {
            const std::u16string_view view(letters);
            text.replace(i, 1, view.data(), view.size());
            // Steps past the letters just put in. For "a", U+FB06, U+FB00 the index goes 0, 1, 3,
            // 5 and the text ends as "astff".
            i += view.size();
        } else {
            ++i;
        }
    }
}

void UnicodeReduceToSingle(WString& text)
{
    Clean(text, false);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Matches against the text as shortened so far and does not look at a new sign again:
        // "ffi" becomes U+FB00 at index 0, then the "i" at index 1 starts no group.
        const LetterGroup group = MatchLetterGroup(std::u16string_view(text).substr(i));
        if (group.count != 0)
            text.replace(i, std::size_t(group.count), 1, group.code);
    }
}

LetterGroup UnicodeMultipleToSingle(const WString& text)
{
    if (text.empty())
        Raise(wrongParam, "Vexel::UnicodeMultipleToSingle", 1494);
    return MatchLetterGroup(text);
}

bool ComposeAccentedChar(WChar c1, std::int32_t tag1, WChar c2, std::int32_t tag2, WChar& code, std::int32_t& tag)
{
    // Spaces are settled before the table is searched. With two spaces this first test wins, so
    // the result is a space with tag2.
    if (c1 == u' ') {
        code = c2;
        tag = tag2;
        return true;
    }
    if (c2 == u' ') {
        code = c1;
        tag = tag1;
        return true;
    }
    if (const auto* record = FindAccent(c1, c2)) {
        code = record->composed;
        tag = tag1;
        return true;
    }
    // The accent may have been drawn first; with the roles swapped the base letter is c2, so tag2
    // goes with the result. If this fails too, code and tag keep the caller's values.
    if (const auto* record = FindAccent(c2, c1)) {
        code = record->composed;
        tag = tag2;
        return true;
    }
    return false;
}

WChar UnicodeTextToCode(WChar code, const WString& fontName)
{
    if ((code == 0x201C || code == 0x201D) && fontName == u"Arial Unicode MS")
        return u'"';
    return code;
}

bool ClassifyChar(WChar code)
{
    // Both ends of each range count as common, so U+076D and U+FB01 give false while their
    // neighbours U+076E and U+FB00 give true.
    const bool common = code <= 0x076D || (code >= 0x1D00 && code <= 0x2321) || (code >= 0x2500 && code <= 0x266F) ||
                        (code >= 0xF71E && code <= 0xF8FF) || code >= 0xFB01;
    return !common;
}

} // namespace Zorvane::Vexel
