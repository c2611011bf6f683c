/*
 * Turns the text of option elements into typed values and numbers back into text. Integers share
 * one parser and are then narrowed with a range check; keywords share one table search whose
 * result, the position in the table, is cast to the enum. Language lists are split at commas and
 * looked up in a table that ends with an empty row. Refusals leave through Raise, which must not
 * return: StrToKeyword, for one, has no value to give after it.
 */
#include "vexel/core/props/PropConversions.h"

#include <iterator>

#include "quelm/Format.h"
#include "quelm/Numbers.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

namespace {

// `word` must be lower case, because only `text` is folded, and only its ASCII letters.
bool EqualsIgnoringCase(const Quelm::WString& text, const char16_t* word)
{
    std::size_t i = 0;
    for (; word[i] != 0; ++i) {
        if (i >= text.size())
            return false;
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != word[i])
            return false;
    }
    // The loop proves that `text` starts with `word`; this rejects a longer one. For "truex" i
    // ends at 4 while the size is 5.
    return i == text.size();
}

// Shared by the integer overloads, so all of them see a signed 32-bit number first. An error names
// StrToProp, the function that callers know.
std::int32_t ReadInt(const Quelm::WString& text)
{
    std::int32_t n = 0;
    if (!Quelm::Str2Int(text, nullptr, 10, n))
        Raise(wrongFormat, "Zorvane::Vexel::StrToProp", 110, text);
    return n;
}

// N comes from the array itself, so the count follows when a word is added. The cast is right only
// while the words stand in the order of the enumerators.
template <class Enum, std::size_t N>
void ReadKeyword(const Quelm::WString& text, const char16_t* const (&words)[N], Enum& value)
{
    value = static_cast<Enum>(StrToKeyword(text, words, N));
}

// The position in each table is the stored value: "iso8601" is entry 3 of kDateWords and
// DateFormat::ISO8601 is 3. Reordering a table or its enum alone changes meanings without a
// compile error. This first table serves three enums, which must keep the same order.
constexpr const char16_t* kAutoWords[] = {u"auto", u"enabled", u"disabled"};
constexpr const char16_t* kDecompositionWords[] = {u"legacy", u"std"};
constexpr const char16_t* kRecognitionWords[] = {u"legacy", u"std", u"accurate"};
constexpr const char16_t* kFormWords[] = {u"ignore", u"asControl", u"asBitmap"};
constexpr const char16_t* kMarginWords[] = {u"calculate", u"useDefault", u"useCustom"};
constexpr const char16_t* kImageSizeWords[] = {u"spi", u"width", u"height"};
constexpr const char16_t* kLineFeedWords[] = {u"default", u"weak", u"min"};
constexpr const char16_t* kEncodingWords[] = {u"ascii", u"asciiExtended", u"utf8", u"utf16LE", u"utf16BE"};
constexpr const char16_t* kNewLineWords[] = {u"platformDefault", u"lf", u"crLF"};
constexpr const char16_t* kDateWords[] = {u"auto", u"american", u"british", u"iso8601"};
constexpr const char16_t* kImageFormatWords[] = {u"jpeg", u"gif", u"png"};
constexpr const char16_t* kGlyphMetricsWords[] = {u"textMatrix", u"fontAccurateOnly", u"fontAny"};
constexpr const char16_t* kColorSpaceWords[] = {u"gsGamma_1_8", u"gsGamma_2_2", u"sRGB", u"adobeRGB", u"appleRGB"};

// `code` is matched exactly, in lower case; `id` is the number kept in a LanguageSet.
struct Language {
    const char16_t* code;
    std::int32_t id;
};

// Identifier 20 has no language; the empty row ends the search.
constexpr Language kLanguages[] = {
    {u"bul", 1},  {u"bel", 2},  {u"cat", 3},  {u"cro", 4},  {u"czh", 5},  {u"dan", 6},  {u"dut", 7},
    {u"eng", 8},  {u"est", 9},  {u"fin", 10}, {u"fre", 11}, {u"gal", 12}, {u"ger", 13}, {u"gre", 14},
    {u"hun", 15}, {u"ice", 16}, {u"ita", 17}, {u"lat", 18}, {u"lit", 19}, {u"mac", 21}, {u"mal", 22},
    {u"mol", 23}, {u"nor", 24}, {u"pol", 25}, {u"por", 26}, {u"bra", 27}, {u"rom", 28}, {u"rus", 29},
    {u"slk", 30}, {u"slo", 31}, {u"srb", 32}, {u"srl", 33}, {u"spa", 34}, {u"swe", 35}, {u"tur", 36},
    {u"ukr", 37}, {nullptr, 0},
};

} // namespace

std::uint32_t StrToKeyword(const Quelm::WString& text, const char16_t* const* words, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        if (text == words[i])
            return i;
    }
    Raise(inconsistency, "Zorvane::Vexel::StrToProp", 160, text);
}

void StrToProp(const Quelm::WString& text, bool& value)
{
    // The words match in any letter case, the digits only as a single character, so "01" is
    // refused.
    if (EqualsIgnoringCase(text, u"true") || text == u"1")
        value = true;
    else if (EqualsIgnoringCase(text, u"false") || text == u"0")
        value = false;
    else
        Raise(wrongFormat, "Zorvane::Vexel::StrToProp", 62, text);
}

void StrToProp(const Quelm::WString& text, std::int32_t& value) { value = ReadInt(text); }

void StrToProp(const Quelm::WString& text, std::uint8_t& value)
{
    const std::int32_t n = ReadInt(text);
    // The cast lets one comparison cover both ends: -1 becomes 4294967295 and fails like 256 does.
    if (static_cast<std::uint32_t>(n) > 255)
        Raise(wrongFormat, "Zorvane::Vexel::StrToProp", 124, text);
    value = static_cast<std::uint8_t>(n);
}

void StrToProp(const Quelm::WString& text, std::uint16_t& value)
{
    const std::int32_t n = ReadInt(text);
    if (static_cast<std::uint32_t>(n) > 65535)
        Raise(wrongFormat, "Zorvane::Vexel::StrToProp", 138, text);
    value = static_cast<std::uint16_t>(n);
}

void StrToProp(const Quelm::WString& text, std::uint32_t& value)
{
    const std::int32_t n = ReadInt(text);
    // No upper check is needed, as a signed 32-bit number that is not negative always fits.
    if (n < 0)
        Raise(wrongFormat, "Zorvane::Vexel::StrToProp", 152, text);
    value = static_cast<std::uint32_t>(n);
}

void StrToProp(const Quelm::WString& text, double& value)
{
    // Parsed into a local first, so `value` keeps its old content when the text is refused.
    double d = 0;
    if (!Quelm::Str2Double(text, nullptr, d))
        Raise(wrongFormat, "Zorvane::Vexel::StrToProp", 95, text);
    value = d;
}

// Each overload ties an enum to its table. The cast in ReadKeyword accepts any pairing, so the
// compiler will not notice a wrong table.
void StrToProp(const Quelm::WString& text, OCRMode& value) { ReadKeyword(text, kAutoWords, value); }
void StrToProp(const Quelm::WString& text, R2VMode& value) { ReadKeyword(text, kAutoWords, value); }
void StrToProp(const Quelm::WString& text, VGTablesMode& value) { ReadKeyword(text, kAutoWords, value); }
void StrToProp(const Quelm::WString& text, DecompositionMode& value) { ReadKeyword(text, kDecompositionWords, value); }
void StrToProp(const Quelm::WString& text, RecognitionMode& value) { ReadKeyword(text, kRecognitionWords, value); }
void StrToProp(const Quelm::WString& text, FormConversionMethod& value) { ReadKeyword(text, kFormWords, value); }
void StrToProp(const Quelm::WString& text, PageMarginsMode& value) { ReadKeyword(text, kMarginWords, value); }
void StrToProp(const Quelm::WString& text, ImageSizeMainParam& value) { ReadKeyword(text, kImageSizeWords, value); }
void StrToProp(const Quelm::WString& text, LineFeedsMode& value) { ReadKeyword(text, kLineFeedWords, value); }
void StrToProp(const Quelm::WString& text, TextFileEncoding& value) { ReadKeyword(text, kEncodingWords, value); }
void StrToProp(const Quelm::WString& text, TextNewLineFormat& value) { ReadKeyword(text, kNewLineWords, value); }
void StrToProp(const Quelm::WString& text, DateFormat& value) { ReadKeyword(text, kDateWords, value); }
void StrToProp(const Quelm::WString& text, ResImageFormat& value) { ReadKeyword(text, kImageFormatWords, value); }
void StrToProp(const Quelm::WString& text, GlyphMetricsSource& value) { ReadKeyword(text, kGlyphMetricsWords, value); }
void StrToProp(const Quelm::WString& text, ColorModelSpace& value) { ReadKeyword(text, kColorSpaceWords, value); }

void StrToProp(const Quelm::WString& text, LanguageSet& value)
{
    value.clear();
    // An empty text means no languages. Without this return it would be taken as one empty item
    // and refused.
    if (text.empty())
        return;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(u',', start);
        // For "eng,fre" the first comma is at 3 and gives "eng"; the next start is 4, no comma
        // follows, and the rest is "fre". Nothing is trimmed, so in "eng, fre" the second item is
        // " fre".
        const Quelm::WString item = text.substr(start, comma == Quelm::WString::npos ? Quelm::WString::npos : comma - start);
        const Language* row = kLanguages;
        while (row->code != nullptr && item != row->code)
            ++row;
        // A trailing comma ends up here too, since it leaves an empty last item. Items accepted
        // before the bad one stay in the set.
        if (row->code == nullptr)
            Raise(wrongParam, "Zorvane::Vexel::StrToProp", 205, item);
        value.insert(row->id);
        if (comma == Quelm::WString::npos)
            break;
        start = comma + 1;
    }
}

// The casts pick the int and unsigned overloads of ToWString, whatever types the fixed-width names
// stand for.
Quelm::WString ToPropStr(std::int32_t value) { return ToWString(static_cast<int>(value)); }
Quelm::WString ToPropStr(std::uint32_t value) { return ToWString(static_cast<unsigned>(value)); }
Quelm::WString ToPropStr(double value) { return ToWString(value); }

bool IsValidName(const Quelm::WString& name)
{
    // front() and back() below need at least one character.
    if (name.empty())
        return false;
    for (char16_t c : name) {
        if (c < 0x20)
            return false;
    }
    // These two blanks are refused at the ends only; inside a name they may stand.
    const auto isBlank = [](char16_t c) { return c == 0x20 || c == 0xA0; };
    return !isBlank(name.front()) && !isBlank(name.back());
}

} // namespace Zorvane::Vexel
