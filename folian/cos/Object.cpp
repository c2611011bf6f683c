#include "folian/cos/Object.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string_view>

#include "folian/ErrorCodes.h"
#include "folian/cos/ShortNumber.h"
#include "quelm/Module.h"
#include "quelm/Numbers.h"

namespace Zorvane::Folian::COS {

namespace {

// An optional sign and at least one digit, nothing else.
bool ParseSmallInteger(std::string_view text, std::int64_t& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        const unsigned d = static_cast<unsigned char>(text[i]) - '0';
        if (d > 9)
            return false;
        v = v * 10 + d;
    }
    value = negative ? -v : v;
    return true;
}

// A long integer part: a sign only in first position, then digits. Held at
// the int64 limits instead of overflowing.
bool ParseLongInteger(std::string_view text, std::int64_t& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t limit = negative ? kMaxPositive + 1 : kMaxPositive;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const unsigned d = static_cast<unsigned char>(text[i]) - '0';
        if (d > 9)
            return false;
        if (v > (limit - d) / 10)
            v = limit;
        else
            v = v * 10 + d;
    }
    value = negative ? (v == kMaxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                              : -static_cast<std::int64_t>(v))
                     : static_cast<std::int64_t>(v);
    return true;
}

// The common short forms of content numbers in one pass: an optional '-',
// digits and at most one '.', at least one digit. With the digits as an
// integer m below 2^53 and k digits after the '.', k at most 22, m and 10^k
// are exact doubles and m / 10^k is one correctly rounded division: the
// value from_chars gives. Without a '.', the value of ToInt. Anything else
// is left to the general readers.
bool ParseShortDecimal(std::string_view text, double& value)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = -1;
    for (; p != end; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - '0';
        if (d <= 9) {
            mantissa = mantissa * 10 + d;
            if (mantissa > kExact)
                return false;
            ++digits;
            if (fraction >= 0)
                ++fraction;
        } else if (*p == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || fraction > 22)
        return false;
    if (fraction < 0) {
        // As an integer: "-0" is 0, not -0.
        const auto whole = static_cast<std::int64_t>(mantissa);
        value = static_cast<double>(negative ? -whole : whole);
        return true;
    }
    const double magnitude = static_cast<double>(mantissa) / kPowers[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

std::string_view IntegerPart(const std::string& text)
{
    const std::size_t dot = text.find('.');
    return std::string_view(text).substr(0, dot);
}

// Plain decimal reals: an optional '-', digits and one '.', as the parser
// produces them; anything else goes to the base library's parser.
bool ParseSimpleReal(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-')
            return false;
    }
    for (const char* p = first; p != last; ++p)
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == '-'))
            return false;
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    return ec == std::errc() && end == last;
}

} // namespace

bool ReadShortNumber(std::string_view text, double& value)
{
    // Up to 15 bytes hold at most 15 digits, below 2^53: ParseShortDecimal's
    // value without its check at each digit.
    if (text.size() > 15)
        return ParseShortDecimal(text, value);
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    std::uint64_t mantissa = 0;
    const char* const first = p;
    for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - '0') <= 9; ++p)
        mantissa = mantissa * 10 + d;
    const auto whole = static_cast<std::size_t>(p - first);
    if (p == end) {
        if (whole == 0)
            return false;
        const auto integer = static_cast<std::int64_t>(mantissa);
        value = static_cast<double>(negative ? -integer : integer);
        return true;
    }
    if (*p != '.')
        return false;
    const char* const fraction = ++p;
    for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - '0') <= 9; ++p)
        mantissa = mantissa * 10 + d;
    const auto digits = static_cast<std::size_t>(p - fraction);
    if (p != end || whole + digits == 0)
        return false;
    const double magnitude = static_cast<double>(mantissa) / kPowers[digits];
    value = negative ? -magnitude : magnitude;
    return true;
}

Object::Object(const Object& other)
    : Kind(other.Kind), ID(other.ID), Text(other.Text), Elements(other.Elements), Entries(other.Entries)
{
}

Object::Object(bool value) : Kind(ObjectKind::Boolean), Text(value ? "true" : "false") {}

Object::Object(long long value) : Kind(ObjectKind::Number)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Text.assign(buffer, end);
}

Object::Object(unsigned long long value) : Kind(ObjectKind::Number)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Text.assign(buffer, end);
}

Object::Object(double value) : Kind(ObjectKind::Number)
{
    if (std::isnan(value))
        value = 0.0;
    else if (std::isinf(value))
        value = value > 0 ? DBL_MAX : -DBL_MAX;
    // DBL_MAX has 309 digits before the point.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 10);
    Text.assign(buffer, end);
    if (Text.find('.') != std::string::npos) {
        const std::size_t last = Text.find_last_not_of('0');
        if (Text[last] == '.')
            Text.resize(last);
        else
            Text.resize(last + 1);
    }
}

Object::Object(std::string bytes, bool isName)
    : Kind(isName ? ObjectKind::Name : ObjectKind::String), Text(std::move(bytes))
{
    if (isName && Text.find('\0') != std::string::npos)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Object::Object", 106);
}

Object::~Object() = default;

Object& Object::operator=(const Object& other)
{
    if (this == &other)
        return *this;
    // Copied aside first: other may be one of our own members.
    Object copy(other);
    Clear();
    *this = std::move(copy);
    return *this;
}

void Object::Clear()
{
    Kind = ObjectKind::Keyword;
    ID = {};
    Text.clear();
    Elements.Free();
    Entries.Free();
}

void Object::MakeName(std::string bytes)
{
    if (bytes.find('\0') != std::string::npos)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Object::MakeName", 331);
    Clear();
    Text = std::move(bytes);
    Kind = ObjectKind::Name;
}

void Object::MakeArray()
{
    Clear();
    Kind = ObjectKind::Array;
}

void Object::MakeDictionary()
{
    Clear();
    Kind = ObjectKind::Dictionary;
}

bool Object::ToBoolean() const
{
    if (Kind != ObjectKind::Boolean)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::COS::Object::ToBoolean", 172);
    return Text == "true";
}

std::int64_t Object::ToInt() const
{
    if (Kind != ObjectKind::Number)
        Raise(ERR_WRONG_FORMAT, "Zorvane::Folian::COS::Object::ToInt", 182);
    const std::string_view part = IntegerPart(Text);
    std::int64_t value = 0;
    if (part.size() <= 9) {
        if (ParseSmallInteger(part, value))
            return value;
        // The base library's parser decides, and raises, for anything else.
        return Quelm::Str2Int(std::string(part), nullptr, 10);
    }
    if (!ParseLongInteger(part, value))
        Raise(ERR_WRONG_FORMAT, "Zorvane::Folian::COS::Object::ToInt", 221);
    return value;
}

bool Object::TryToInt(std::int64_t& value) const
{
    if (Kind != ObjectKind::Number)
        return false;
    const std::string_view part = IntegerPart(Text);
    if (part.size() > 9)
        return ParseLongInteger(part, value);
    if (ParseSmallInteger(part, value))
        return true;
    std::int32_t small = 0;
    if (part.empty() || !Quelm::IsInitialized() || !Quelm::Str2Int(std::string(part), nullptr, 10, small))
        return false;
    value = small;
    return true;
}

double Object::ToDouble() const
{
    if (Kind != ObjectKind::Number)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::COS::Object::ToDouble", 235);
    double value = 0;
    if (ParseShortDecimal(Text, value))
        return value;
    if (Text.find('.') == std::string::npos) {
        // ToInt holds a longer integer at the int64 limits; as a real it is
        // read in full, so that a large real written back reads the same.
        const std::int64_t whole = ToInt();
        if (whole != std::numeric_limits<std::int64_t>::max() && whole != std::numeric_limits<std::int64_t>::min())
            return static_cast<double>(whole);
    } else if (ParseSimpleReal(Text, value)) {
        return value;
    }
    if (!Quelm::Str2Double(Text, nullptr, value) || std::isnan(value))
        Quelm::Raise(Quelm::wrongFormat, "Zorvane::Quelm::Str2Double", 124);
    // Beyond the double range: the nearest finite value, sign kept, so that
    // no infinity reaches the values read from a file.
    if (std::isinf(value))
        value = std::copysign(DBL_MAX, value);
    return value;
}

bool operator==(const Object& a, const Object& b)
{
    if (&a == &b)
        return true;
    if (a.Kind != b.Kind || a.ID != b.ID || a.Text != b.Text || a.Elements.Size() != b.Elements.Size() ||
        a.Entries.Count() != b.Entries.Count())
        return false;
    for (std::size_t i = 0; i < a.Elements.Size(); ++i) {
        const ObjectPtr& x = a.Elements[i];
        const ObjectPtr& y = b.Elements[i];
        if (!x || !y ? x != y : !(*x == *y))
            return false;
    }
    auto ib = b.Entries.begin();
    for (const Dictionary::Entry& ea : a.Entries) {
        const Dictionary::Entry& eb = *ib++;
        if (ea.Key != eb.Key)
            return false;
        if (!ea.Value || !eb.Value ? ea.Value != eb.Value : !(*ea.Value == *eb.Value))
            return false;
    }
    return true;
}

} // namespace Zorvane::Folian::COS
