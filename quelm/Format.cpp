/*
 * Turns numbers, booleans and byte strings into text that does not depend on the process locale.
 * The integer overloads go through IntegerText and the double one through ToNarrowString, both
 * built on std::to_chars, and Widen then makes the ASCII result wide. Streams, which do follow a
 * locale, are handled apart by imbuing the classic one.
 */
#include "quelm/Format.h"

#include <charconv>
#include <ios>
#include <locale>
#include <system_error>

namespace Zorvane::Quelm {

// basic_ios::imbue also imbues the stream buffer.
void ImbueClassicLocale(std::ios& stream) { stream.imbue(std::locale("C")); }
void ImbueClassicLocale(std::wios& stream) { stream.imbue(std::locale("C")); }

} // namespace Zorvane::Quelm

namespace Zorvane {

using Quelm::WChar;
using Quelm::WString;

namespace {

// std::to_chars never consults a locale, which is what the classic-locale
// rule asks for, and it is the fastest way to get there.
template <typename T>
std::string IntegerText(T value)
{
    // The longest 64-bit results, such as -9223372036854775808, take 20 characters, so the
    // conversion always fits. std::to_chars writes no terminating NUL, hence the string is built
    // from the end pointer.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Only for ASCII: where char is signed, a byte from 0x80 up would be sign-extended.
WString Widen(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }

} // namespace

std::string ToNarrowString(long long value) { return IntegerText(value); }
std::string ToNarrowString(unsigned long long value) { return IntegerText(value); }

std::string ToNarrowString(double value)
{
    // The same text as printf's %.15g in the "C" locale.
    char buffer[40];
    // With 15 digits, 1e15 turns into "1e+15" while 123456789012345 stays in fixed notation. Not
    // every double survives a round trip: 1.0 / 3.0 gives 0.333333333333333.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

WString ToWString(bool value) { return value ? u"1" : u"0"; }
WString ToWString(unsigned char value) { return Widen(IntegerText(static_cast<unsigned>(value))); }
WString ToWString(signed char value) { return Widen(IntegerText(static_cast<int>(value))); }
WString ToWString(unsigned short value) { return Widen(IntegerText(static_cast<unsigned>(value))); }
WString ToWString(short value) { return Widen(IntegerText(static_cast<int>(value))); }
WString ToWString(int value) { return Widen(IntegerText(value)); }
WString ToWString(unsigned int value) { return Widen(IntegerText(value)); }
WString ToWString(long value) { return Widen(IntegerText(value)); }
WString ToWString(unsigned long value) { return Widen(IntegerText(value)); }
WString ToWString(long long value) { return Widen(IntegerText(value)); }
WString ToWString(unsigned long long value) { return Widen(IntegerText(value)); }
WString ToWString(double value) { return Widen(ToNarrowString(value)); }

WString ToWString(const WChar* value) { return value ? WString(value) : WString(); }
WString ToWString(const WString& value) { return value; }

WString ToWString(const std::string& value)
{
    static const char kHex[] = "0123456789abcdef";
    if (value.empty())
        return {};
    try {
        // ISO 8859-1: each byte is the unit of the same value.
        WString out(value.size(), u'\0');
        // The cast makes 0xE9 become U+00E9 and not 0xFFE9 where char is signed.
        for (std::size_t i = 0; i < value.size(); ++i)
            out[i] = static_cast<unsigned char>(value[i]);
        return out;
    } catch (...) {
        WString out = u"S8(";
        for (unsigned char c : value) {
            out += static_cast<WChar>(kHex[c >> 4]);
            out += static_cast<WChar>(kHex[c & 0xF]);
        }
        out += u')';
        return out;
    }
}

// Without this overload a string literal would convert to bool and come out as "1".
WString ToWString(const char* value) { return value ? ToWString(std::string(value)) : WString(); }

} // namespace Zorvane
