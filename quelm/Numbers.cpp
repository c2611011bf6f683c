#include "quelm/Numbers.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "quelm/Errors.h"
#include "quelm/Format.h"
#include "quelm/Module.h"

namespace Zorvane::Quelm {

namespace {

// The text with "@" appended and every NUL replaced by "@", so the C
// conversion always stops inside the copy and never at an embedded NUL.
// Wide units outside ASCII can never be part of a number in the classic
// locale and stop the conversion the same way.
std::string GuardedCopy(const std::string& text)
{
    std::string copy = text;
    for (char& c : copy) {
        if (c == '\0')
            c = '@';
    }
    copy += '@';
    return copy;
}

std::string GuardedCopy(const WString& text)
{
    std::string copy(text.size() + 1, '@');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const WChar unit = text[i];
        copy[i] = (unit != 0 && unit < 0x80) ? static_cast<char>(unit) : '@';
    }
    return copy;
}

bool ParseInt(const std::string& copy, std::size_t length, int base, std::int32_t& result)
{
    char* end = nullptr;
    const long value = strtol_l(copy.c_str(), &end, base, GetStdLocale());
    // long is 64-bit here: the 32-bit result is held at the nearest limit.
    if (value > INT32_MAX)
        result = INT32_MAX;
    else if (value < INT32_MIN)
        result = INT32_MIN;
    else
        result = static_cast<std::int32_t>(value);
    return static_cast<std::size_t>(end - copy.c_str()) == length;
}

bool ParseDouble(const std::string& copy, std::size_t length, double& result)
{
    char* end = nullptr;
    result = strtod_l(copy.c_str(), &end, GetStdLocale());
    return static_cast<std::size_t>(end - copy.c_str()) == length;
}

} // namespace

bool Str2Int(const std::string& text, std::size_t* /*index*/, int base, std::int32_t& result)
{
    if (text.empty())
        Raise(wrongParam, "Zorvane::Quelm::Str2Int", 46);
    result = 0;
    return ParseInt(GuardedCopy(text), text.size(), base, result);
}

bool Str2Int(const WString& text, std::size_t* /*index*/, int /*base*/, std::int32_t& result)
{
    if (text.empty())
        Raise(wrongParam, "Zorvane::Quelm::Str2Int", 84);
    result = 0;
    return ParseInt(GuardedCopy(text), text.size(), 10, result);
}

std::int32_t Str2Int(const std::string& text, std::size_t* index, int base)
{
    std::int32_t result = 0;
    if (!Str2Int(text, index, base, result))
        Raise(wrongFormat, "Zorvane::Quelm::Str2Int", 22);
    return result;
}

std::int32_t Str2Int(const WString& text)
{
    std::int32_t result = 0;
    if (!Str2Int(text, nullptr, 10, result))
        Raise(wrongFormat, "Zorvane::Quelm::Str2Int", 35);
    return result;
}

bool Str2Double(const std::string& text, std::size_t* /*index*/, double& result)
{
    if (text.empty())
        Raise(wrongParam, "Zorvane::Quelm::Str2Double", 148);
    result = 0;
    return ParseDouble(GuardedCopy(text), text.size(), result);
}

bool Str2Double(const WString& text, std::size_t* /*index*/, double& result)
{
    if (text.empty())
        Raise(wrongParam, "Zorvane::Quelm::Str2Double", 186);
    result = 0;
    return ParseDouble(GuardedCopy(text), text.size(), result);
}

double Str2Double(const std::string& text)
{
    double result = 0;
    if (!Str2Double(text, nullptr, result))
        Raise(wrongFormat, "Zorvane::Quelm::Str2Double", 137);
    return result;
}

double Str2Double(const WString& text)
{
    double result = 0;
    if (!Str2Double(text, nullptr, result))
        Raise(wrongFormat, "Zorvane::Quelm::Str2Double", 137);
    return result;
}

SPI::SPI(std::uint32_t value) : value_(value)
{
    if (value == 0)
        Raise(wrongParam, "Zorvane::Quelm::SPI::SPI", 17, ToWString(value));
}

SPP::SPP(double value) : value_(value)
{
    if (value <= 0)
        Raise(wrongParam, "Zorvane::Quelm::SPP::SPP", 69, ToWString(value));
}

SPP SPP::FromSPI(SPI spi)
{
    // The decimal constant, slightly above 1/72; stored resolutions and page
    // sizes in samples were computed with it.
    return SPP(spi.Value() * 0.0138888888888889, Unchecked{});
}

std::int64_t SPP::ToSamples(double points) const
{
    const double samples = std::round(points * value_);
    // Out-of-range values are held at the limits instead of being undefined.
    if (std::isnan(samples))
        return 0;
    if (samples >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (samples <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(samples);
}

} // namespace Zorvane::Quelm
