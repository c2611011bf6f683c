/*
 * Gives the options record its checked setters and its reader, both generated from the key lists.
 * Load puts a record at its defaults, then ReadKeys looks up each child element by name in a
 * static table and calls the entry found, which converts the text and passes it to the setter.
 * Bounds therefore hold alike for values read from storage and values set by code. A sub-record's
 * entry calls that record's own Load, which goes through ReadKeys again with its own table.
 */
#include "vexel/options/Options.h"

#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/Property.h"

namespace Zorvane::Vexel {

namespace {

// The rows write a bare kMax, so this name has to be visible before the first list is expanded.
constexpr double kMax = OptionsDetail::kMax;

// Bounds arrive as literals of any width; comparing through 64-bit values
// keeps every row exact and quiet about always-true tests.
template <class T>
bool InRange(T v, unsigned long long low, unsigned long long high)
{
    // The UINT rows have unsigned types, so widening keeps the value: ImageWidth, with bounds 1
    // and 4294967295, refuses only 0.
    const unsigned long long u = v;
    return u >= low && u <= high;
}

// NaN fails both comparisons and is refused, and even a row bounded by -kMax and kMax refuses the
// infinities.
bool InRange(double v, double low, double high) { return v >= low && v <= high; }

bool HasPathCharacter(const Quelm::WString& text)
{
    return text.find_first_of(u"\\/:") != Quelm::WString::npos;
}

// How a key is read: `leaf` keys must hold no elements of their own.
template <class Record>
struct KeyReader {
    bool leaf;
    void (*read)(Record& record, const Property& element);
};

// The keys are views and own no text; the tables below build them from string literals, which
// outlive the map.
template <class Record>
using ReaderMap = std::unordered_map<std::u16string_view, KeyReader<Record>>;

// Walks the children once; the frame of `function` goes on every error.
template <class Record>
void ReadKeys(Record& record, const Property& element, const ReaderMap<Record>& readers, const char* function,
              int elementLine, int frameLine, bool skipDefPageRanges)
{
    try {
        for (const Property& child : element.Subs) {
            // These two names have no reader, so they must be passed over before the lookup, which
            // would reject them as unknown.
            if (skipDefPageRanges &&
                (child.Name == u"DefPageRangePropForRange" || child.Name == u"DefPageRangePropForPage"))
                continue;
            const auto found = readers.find(std::u16string_view(child.Name));
            // An unknown name and a value key with nested elements fail alike. The read below
            // relies on Raise not returning, since found may be the end iterator.
            if (found == readers.end() || (found->second.leaf && !child.Subs.empty()))
                Raise(wrongFormat, function, elementLine, child.Name);
            // Children apply in document order, so the last of several equal number keys wins. An
            // error leaves the keys read before it in the record.
            found->second.read(record, child);
        }
    } catch (Quelm::Errors& e) {
        // Frames pile up outwards: an error inside the OCR element gets the frame of _OCR::Load
        // first, then that of Options::Load.
        e.Add(MakeErrorData(wrongFormat), function, frameLine);
        Quelm::Raise(e);
    }
}

template <class T>
T Converted(const Property& element)
{
    T value{};
    StrToProp(element.Value, value);
    return value;
}

#define VEXEL_U2(s) u##s
// The extra step expands an argument before u is pasted on; "Scale" becomes u"Scale", the
// character type of the element names.
#define VEXEL_U(s) VEXEL_U2(s)

// The value type comes from the getter, so a row whose type changes needs no edit here. The lambda
// captures nothing and so converts to the plain function pointer in KeyReader.
#define VEXEL_READ_VALUE(R, K) \
    {VEXEL_U(#K), {true, [](R& r, const Property& p) { r.Set##K(Converted<std::remove_cvref_t<decltype(r.Get##K())>>(p)); }}},

} // namespace

// The check named in a STRING row is pasted onto Check_, so a new check word needs a function of
// that name.
bool OptionsDetail::Check_NamePart(const Quelm::WString& v) { return !v.empty() && !HasPathCharacter(v); }
bool OptionsDetail::Check_NamePartOrEmpty(const Quelm::WString& v) { return !HasPathCharacter(v); }
bool OptionsDetail::Check_Delimiter(const Quelm::WString& v)
{
    // A delimiter may be longer than one character, but not empty and without a double quote.
    return !v.empty() && v.find(u'"') == Quelm::WString::npos;
}

// Setters of the rows with bounds, each raising under its own name.
#define VEXEL_SET_NONE(...)
#define VEXEL_SET_DOUBLE(CLASS, QUALIFIED, K, d, lo, hi) \
    void CLASS::Set##K(double v) \
    { \
        if (!InRange(v, lo, hi)) \
            Raise(outOfRange, QUALIFIED "::Set" #K, 410); \
        K##_ = v; \
    }
#define VEXEL_SET_UINT(CLASS, QUALIFIED, T, K, d, lo, hi) \
    void CLASS::Set##K(T v) \
    { \
        if (!InRange(v, lo, hi)) \
            Raise(outOfRange, QUALIFIED "::Set" #K, 425); \
        K##_ = v; \
    }
// The cast to unsigned makes one comparison enough: a negative value would wrap to a large one and
// fail too.
#define VEXEL_SET_KEYWORD(CLASS, QUALIFIED, E, K, d, n) \
    void CLASS::Set##K(E v) \
    { \
        if (static_cast<std::uint32_t>(v) >= static_cast<std::uint32_t>(n)) \
            Raise(outOfRange, QUALIFIED "::Set" #K, 440); \
        K##_ = v; \
    }
#define VEXEL_SET_STRING(CLASS, QUALIFIED, K, d, check) \
    void CLASS::Set##K(const Quelm::WString& v) \
    { \
        if (!OptionsDetail::Check_##check(v)) \
            Raise(wrongParam, QUALIFIED "::Set" #K, 455, v); \
        K##_ = v; \
    }

#define VEXEL_OPT_DOUBLE(K, d, lo, hi) VEXEL_SET_DOUBLE(Options, "Zorvane::Vexel::Options", K, d, lo, hi)
#define VEXEL_OPT_UINT(T, K, d, lo, hi) VEXEL_SET_UINT(Options, "Zorvane::Vexel::Options", T, K, d, lo, hi)
#define VEXEL_OPT_KEYWORD(E, K, d, n) VEXEL_SET_KEYWORD(Options, "Zorvane::Vexel::Options", E, K, d, n)
#define VEXEL_OPT_STRING(K, d, check) VEXEL_SET_STRING(Options, "Zorvane::Vexel::Options", K, d, check)
// BOOL, UINT_ANY and SUB rows expand to nothing here, as they have no bounds to check.
VEXEL_OPTIONS_KEYS(VEXEL_SET_NONE, VEXEL_OPT_DOUBLE, VEXEL_OPT_UINT, VEXEL_SET_NONE, VEXEL_OPT_KEYWORD,
                   VEXEL_OPT_STRING, VEXEL_SET_NONE)

#define VEXEL_OCR_DOUBLE(K, d, lo, hi) VEXEL_SET_DOUBLE(Options::_OCR, "Zorvane::Vexel::Options::_OCR", K, d, lo, hi)
#define VEXEL_OCR_UINT(T, K, d, lo, hi) VEXEL_SET_UINT(Options::_OCR, "Zorvane::Vexel::Options::_OCR", T, K, d, lo, hi)
#define VEXEL_OCR_KEYWORD(E, K, d, n) VEXEL_SET_KEYWORD(Options::_OCR, "Zorvane::Vexel::Options::_OCR", E, K, d, n)
VEXEL_OCR_KEYS(VEXEL_SET_NONE, VEXEL_OCR_DOUBLE, VEXEL_OCR_UINT, VEXEL_SET_NONE, VEXEL_OCR_KEYWORD, VEXEL_SET_NONE)

#define VEXEL_R2V_UINT(T, K, d, lo, hi) VEXEL_SET_UINT(Options::_R2V, "Zorvane::Vexel::Options::_R2V", T, K, d, lo, hi)
#define VEXEL_R2V_KEYWORD(E, K, d, n) VEXEL_SET_KEYWORD(Options::_R2V, "Zorvane::Vexel::Options::_R2V", E, K, d, n)
VEXEL_R2V_KEYS(VEXEL_SET_NONE, VEXEL_SET_NONE, VEXEL_R2V_UINT, VEXEL_SET_NONE, VEXEL_R2V_KEYWORD)

#define VEXEL_SHEET_KEYWORD(E, K, d, n) \
    VEXEL_SET_KEYWORD(Options::_Spreadsheet, "Zorvane::Vexel::Options::_Spreadsheet", E, K, d, n)
VEXEL_SPREADSHEET_KEYS(VEXEL_SET_NONE, VEXEL_SET_NONE, VEXEL_SET_NONE, VEXEL_SET_NONE, VEXEL_SHEET_KEYWORD)

void Options::SetName(const Quelm::WString& name)
{
    // An empty name is accepted without asking IsValidName.
    if (!name.empty() && !IsValidName(name))
        Raise(wrongParam, "Zorvane::Vexel::Options::SetName", 380, name);
    Name_ = name;
}

void Options::SetDefaults_7_0()
{
    // Must come first, or it would overwrite the two values set below; ImageSPI would return to
    // 150.
    SetDefaults();
    PageMargins_ = PageMarginsMode::UseDefault;
    ImageSPI_ = 92;
}

namespace {

#define VEXEL_R_BOOL(K, ...) VEXEL_READ_VALUE(Options, K)
#define VEXEL_R_TYPED(T, K, ...) VEXEL_READ_VALUE(Options, K)
#define VEXEL_R_STRING(K, ...) {VEXEL_U(#K), {true, [](Options& r, const Property& p) { r.Set##K(p.Value); }}},
// The getter has to return a reference to the member itself, or Load would fill a temporary.
#define VEXEL_R_SUB(T, K) {VEXEL_U(#K), {false, [](Options& r, const Property& p) { r.Get##K().Load(p); }}},

const ReaderMap<Options>& OptionReaders()
{
    // Built once, on the first call. Name is not a row of the list, so its entry is written by
    // hand.
    static const ReaderMap<Options> readers = {
        {u"Name", {true, [](Options& r, const Property& p) { r.SetName(p.Value); }}},
        VEXEL_OPTIONS_KEYS(VEXEL_R_BOOL, VEXEL_R_BOOL, VEXEL_R_TYPED, VEXEL_R_TYPED, VEXEL_R_TYPED, VEXEL_R_STRING,
                           VEXEL_R_SUB)};
    return readers;
}

#define VEXEL_R_SUB_BOOL(K, ...) VEXEL_READ_VALUE(Record, K)
#define VEXEL_R_SUB_TYPED(T, K, ...) VEXEL_READ_VALUE(Record, K)
#define VEXEL_R_SUB_LANGUAGES(K) VEXEL_READ_VALUE(Record, K)

// Has no general body, so a sub-record needs its own specialization before its Load can use
// ReadKeys.
template <class Record>
const ReaderMap<Record>& SubReaders();

template <>
const ReaderMap<Options::_OCR>& SubReaders<Options::_OCR>()
{
    using Record = Options::_OCR;
    static const ReaderMap<Record> readers = {VEXEL_OCR_KEYS(VEXEL_R_SUB_BOOL, VEXEL_R_SUB_BOOL, VEXEL_R_SUB_TYPED,
                                                             VEXEL_R_SUB_TYPED, VEXEL_R_SUB_TYPED,
                                                             VEXEL_R_SUB_LANGUAGES)};
    return readers;
}

template <>
const ReaderMap<Options::_R2V>& SubReaders<Options::_R2V>()
{
    using Record = Options::_R2V;
    static const ReaderMap<Record> readers = {
        VEXEL_R2V_KEYS(VEXEL_R_SUB_BOOL, VEXEL_R_SUB_BOOL, VEXEL_R_SUB_TYPED, VEXEL_R_SUB_TYPED, VEXEL_R_SUB_TYPED)};
    return readers;
}

template <>
const ReaderMap<Options::_Spreadsheet>& SubReaders<Options::_Spreadsheet>()
{
    using Record = Options::_Spreadsheet;
    static const ReaderMap<Record> readers = {VEXEL_SPREADSHEET_KEYS(VEXEL_R_SUB_BOOL, VEXEL_R_SUB_BOOL,
                                                                     VEXEL_R_SUB_TYPED, VEXEL_R_SUB_TYPED,
                                                                     VEXEL_R_SUB_TYPED)};
    return readers;
}

template <>
const ReaderMap<Options::_XML>& SubReaders<Options::_XML>()
{
    using Record = Options::_XML;
    static const ReaderMap<Record> readers = {
        VEXEL_XML_KEYS(VEXEL_R_SUB_BOOL, VEXEL_R_SUB_BOOL, VEXEL_R_SUB_TYPED, VEXEL_R_SUB_TYPED, VEXEL_R_SUB_TYPED)};
    return readers;
}

} // namespace

void Options::Load(const Property& element)
{
    // Keys missing from the element thus end at their defaults, not at values from an earlier
    // load.
    SetDefaults();
    ReadKeys(*this, element, OptionReaders(), "Zorvane::Vexel::Options::Load", 132, 140, true);
}

void Options::_OCR::Load(const Property& element)
{
    // An empty OCR element resets this record, and a second one discards what the first had set.
    SetDefaults();
    ReadKeys(*this, element, SubReaders<_OCR>(), "Zorvane::Vexel::Options::_OCR::Load", 520, 531, false);
}

void Options::_R2V::Load(const Property& element)
{
    SetDefaults();
    ReadKeys(*this, element, SubReaders<_R2V>(), "Zorvane::Vexel::Options::_R2V::Load", 560, 571, false);
}

void Options::_Spreadsheet::Load(const Property& element)
{
    SetDefaults();
    ReadKeys(*this, element, SubReaders<_Spreadsheet>(), "Zorvane::Vexel::Options::_Spreadsheet::Load", 590, 601,
             false);
}

void Options::_XML::Load(const Property& element)
{
    SetDefaults();
    ReadKeys(*this, element, SubReaders<_XML>(), "Zorvane::Vexel::Options::_XML::Load", 620, 631, false);
}

} // namespace Zorvane::Vexel
