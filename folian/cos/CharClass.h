#pragma once

#include <cstdint>

namespace Zorvane::Folian::COS {

// The byte classes of PDF syntax, the same throughout the library: whitespace
// NUL, TAB, LF, FF, CR and SPACE; the ten delimiters % ( ) / < > [ ] { };
// every other byte is regular. A token ends before a terminator (whitespace
// or delimiter).
enum CharClassBits : std::uint8_t {
    kCharWhitespace = 1,
    kCharDelimiter = 2,
};

namespace Detail {
struct CharClassTable {
    std::uint8_t bits[256];
};
constexpr CharClassTable MakeCharClassTable()
{
    CharClassTable t{};
    for (unsigned c : {0x00u, 0x09u, 0x0Au, 0x0Cu, 0x0Du, 0x20u})
        t.bits[c] = kCharWhitespace;
    for (unsigned char c : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'})
        t.bits[c] = kCharDelimiter;
    return t;
}
inline constexpr CharClassTable kCharClassTable = MakeCharClassTable();
} // namespace Detail

// The class bits of a byte; a plain char is taken as its unsigned value.
constexpr std::uint8_t CharClassOf(unsigned char c) { return Detail::kCharClassTable.bits[c]; }

constexpr bool IsWhitespace(unsigned char c) { return CharClassOf(c) == kCharWhitespace; }
constexpr bool IsDelimiter(unsigned char c) { return CharClassOf(c) == kCharDelimiter; }
constexpr bool IsTerminator(unsigned char c) { return CharClassOf(c) != 0; }
constexpr bool IsRegular(unsigned char c) { return CharClassOf(c) == 0; }

// The int forms take what GetChar and Peek return; a value outside 0..255
// is neither whitespace nor delimiter.
constexpr bool IsWhitespace(int c) { return c >= 0 && c <= 255 && IsWhitespace(static_cast<unsigned char>(c)); }
constexpr bool IsDelimiter(int c) { return c >= 0 && c <= 255 && IsDelimiter(static_cast<unsigned char>(c)); }
constexpr bool IsTerminator(int c) { return c >= 0 && c <= 255 && IsTerminator(static_cast<unsigned char>(c)); }
constexpr bool IsRegular(int c) { return !(c >= 0 && c <= 255) || IsRegular(static_cast<unsigned char>(c)); }
constexpr bool IsWhitespace(char c) { return IsWhitespace(static_cast<unsigned char>(c)); }
constexpr bool IsDelimiter(char c) { return IsDelimiter(static_cast<unsigned char>(c)); }
constexpr bool IsTerminator(char c) { return IsTerminator(static_cast<unsigned char>(c)); }
constexpr bool IsRegular(char c) { return IsRegular(static_cast<unsigned char>(c)); }

} // namespace Zorvane::Folian::COS
