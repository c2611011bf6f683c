/*
 * Converts text between byte strings, UTF-16 and UTF-32, with a few small ASCII helpers. UTF-8
 * runs through one decoder and one encoder, which append to the output and report failure by their
 * result. The functions around them clear the output first and turn a failure into a wrongFormat
 * error under their own name, or hand it back in the Try form. Latin-1 and code page 1252 map one
 * byte to one unit, so lengths stay equal. When a conversion raises, the output may already hold
 * part of the text.
 */
#include "quelm/Text.h"

#include <cstdint>

#include "quelm/Errors.h"
#include "quelm/Format.h"

namespace Zorvane::Quelm {

// Takes each byte as the code point of the same number (Latin-1), so no byte needs the
// replacement. The cast to unsigned char prevents sign extension: byte 0xE9 gives 0x00E9, not
// 0xFFE9.
void StrToWStr(const std::string& in, WString& out, WChar /*replacement*/)
{
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = static_cast<unsigned char>(in[i]);
}

WString StrToWStr(const std::string& in, WChar replacement)
{
    WString out;
    StrToWStr(in, out, replacement);
    return out;
}

// Null gives an empty string; std::string must not be built from a null pointer.
WString StrToWStr(const char* in, WChar replacement)
{
    return in ? StrToWStr(std::string(in), replacement) : WString();
}

// Units up to 0xFF become one byte each. A replacement of 0 means none: the first larger unit then
// raises with its number as data, 8364 for 0x20AC.
void WStrToStr(const WString& in, std::string& out, char replacement)
{
    out.clear();
    out.reserve(in.size());
    for (WChar unit : in) {
        if (unit <= 0xFF)
            out += static_cast<char>(unit);
        else if (replacement != 0)
            out += replacement;
        else
            Raise(wrongFormat, "Zorvane::Quelm::WStrToStr", 140, ToWString(static_cast<unsigned>(unit)));
    }
}

namespace {

// Strict UTF-8 after RFC 3629. Returns false on an invalid sequence; an
// incomplete sequence at the very end is dropped.
bool DecodeUtf8(std::string_view in, WString& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    // No sequence gives more units than it has bytes: write in place and
    // cut back to what was written.
    const std::size_t base = out.size();
    out.resize(base + n);
    WChar* w = out.data() + base;
    std::size_t k = 0;
    std::size_t i = 0;
    bool ok = true;
    while (i < n) {
        const unsigned lead = p[i];
        if (lead < 0x80) {
            w[k++] = static_cast<WChar>(lead);
            ++i;
            continue;
        }
        // Number of bytes to follow, read from the lead's high bits. Leads that no valid sequence
        // starts with get a count as well and are sorted out below.
        std::size_t follow;
        if (lead < 0xC0)
            follow = 0;
        else if (lead < 0xE0)
            follow = 1;
        else if (lead < 0xF0)
            follow = 2;
        else if (lead < 0xF8)
            follow = 3;
        else if (lead < 0xFC)
            follow = 4;
        else
            follow = 5;
        // Leaves ok true, so E2 82 at the end of the input yields nothing and raises no error.
        if (i + follow >= n)
            break; // cut off by the end of the input
        // C0 and C1 could only begin overlong forms, leads above F4 only values past 0x10FFFF, and
        // 80 to BF are continuation bytes.
        if (follow > 3 || lead < 0xC2 || lead > 0xF4) {
            ok = false;
            break;
        }
        // Keeps the lead's payload bits, with mask 0x1F, 0x0F or 0x07 for one, two or three bytes
        // to follow. E2 82 AC gives 2, then 0x82, then 0x20AC.
        std::uint32_t cp = lead & (0x3F >> follow);
        for (std::size_t m = 1; ok && m <= follow; ++m) {
            const unsigned b = p[i + m];
            // After E0 and F0 the second byte has a higher lower bound, which shuts out overlong
            // forms; after F4 a lower upper bound keeps the value within 0x10FFFF.
            if (b < 0x80 || b > 0xBF)
                ok = false;
            else if (m == 1 && ((lead == 0xE0 && b < 0xA0) || (lead == 0xF0 && b < 0x90) || (lead == 0xF4 && b > 0x8F)))
                ok = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // ED A0 80 passes the byte checks but gives 0xD800, a surrogate, which UTF-8 may not
        // carry.
        if (!ok || (cp >= 0xD800 && cp <= 0xDFFF)) {
            ok = false;
            break;
        }
        // 0x1F600 less 0x10000 is 0xF600; its upper ten bits give D83D and its lower ten DE00.
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            w[k++] = static_cast<WChar>(0xD800 + (cp >> 10));
            w[k++] = static_cast<WChar>(0xDC00 + (cp & 0x3FF));
        } else {
            w[k++] = static_cast<WChar>(cp);
        }
        i += follow + 1;
    }
    // Runs after a failure too, so the output keeps the text before the bad sequence.
    out.resize(base + k);
    return ok;
}

// Checks nothing: the caller must pass a value up to 0x10FFFF that is no surrogate. 0x20AC becomes
// E2 82 AC.
void AppendUtf8(std::uint32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Returns false at a surrogate without its partner, with the text before it already appended. The
// flag matters only for a high surrogate as the last unit: replaced when true, a failure when
// false.
bool EncodeUtf8(const WString& in, std::string& out, bool replaceTrailingHigh = true)
{
    out.reserve(in.size() + 1);
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t unit = in[i];
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == n) {
                if (!replaceTrailingHigh)
                    return false;
                // A lone high surrogate at the end cannot be written as UTF-8
                // that reads back; the replacement character keeps the text
                // readable instead.
                AppendUtf8(0xFFFD, out);
            } else {
                const std::uint32_t low = in[i + 1];
                if (low < 0xDC00 || low > 0xDFFF)
                    return false;
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of the index
                // passes over the low half.
                AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
                ++i;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        } else {
            AppendUtf8(unit, out);
        }
    }
    return true;
}

} // namespace

void U8ToU16(std::string_view in, WString& out)
{
    out.clear();
    if (!DecodeUtf8(in, out))
        Raise(wrongFormat, "Zorvane::Quelm::U8ToU16", 262);
}

void U8SysToU16(const std::string& in, WString& out)
{
    out.clear();
    if (!DecodeUtf8(in, out))
        Raise(wrongFormat, "Zorvane::Quelm::U8SysToU16", 360);
}

void U16ToU8(const WString& in, std::string& out)
{
    out.clear();
    if (!EncodeUtf8(in, out))
        Raise(wrongFormat, "Zorvane::Quelm::U16ToU8", 452);
}

void U16ToU8Sys(const WString& in, std::string& out)
{
    out.clear();
    if (!EncodeUtf8(in, out))
        Raise(wrongFormat, "Zorvane::Quelm::U16ToU8Sys", 485);
}

// Unlike U16ToU8 it does not raise, and it also gives false for a high surrogate at the end, so a
// true result means nothing was replaced.
bool TryU16ToU8(const WString& in, std::string& out)
{
    out.clear();
    return EncodeUtf8(in, out, false);
}

std::string U16ToU8Sys(const WString& in)
{
    std::string out;
    U16ToU8Sys(in, out);
    return out;
}

void U32ToU16(const std::u32string& in, WString& out)
{
    out.clear();
    out.reserve(in.size() + 1);
    // An invalid value is only noted in the loop; the error is raised after it.
    bool valid = true;
    for (char32_t cp : in) {
        if (cp > 0x10FFFF) {
            valid = false;
        } else if (cp >= 0x10000) {
            const std::uint32_t v = cp - 0x10000;
            out += static_cast<WChar>(0xD800 + (v >> 10));
            out += static_cast<WChar>(0xDC00 + (v & 0x3FF));
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            valid = false;
            break;
        } else {
            out += static_cast<WChar>(cp);
        }
    }
    if (!valid)
        Raise(wrongFormat, "Zorvane::Quelm::U32ToU16", 640);
}

namespace {

// 0x80 to 0x9F; the others are Latin-1.
constexpr WChar kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

void Cp1252ToU16(std::string_view in, WString& out)
{
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(in[i]);
        out[i] = (byte >= 0x80 && byte <= 0x9F) ? kCp1252High[byte - 0x80] : static_cast<WChar>(byte);
    }
}

// Units equal to their byte pass straight through; the others are looked up in the table. 0x20AC
// sits at index 0 and gives 0x80, while 0x0080 has no entry and gets the replacement. Nothing
// raises here, and a replacement of 0 is written as a null byte.
void U16ToCp1252(const WString& in, std::string& out, char replacement)
{
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const WChar unit = in[i];
        char byte = replacement;
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            byte = static_cast<char>(unit);
        } else {
            for (int k = 0; k < 32; ++k) {
                if (kCp1252High[k] == unit) {
                    byte = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        out[i] = byte;
    }
}

// Gives the text back unchanged or raises at the first byte from 0x80 up. That byte is reported as
// a signed number whether or not plain char is signed: 0xE9 as -23.
std::string ToASCII(const std::string& in)
{
    for (char c : in) {
        if (static_cast<unsigned char>(c) >= 0x80)
            Raise(wrongParam, "Zorvane::Quelm::ToASCII", 943, ToWString(static_cast<int>(static_cast<signed char>(c))),
                  ToWString(in));
    }
    return in;
}

void CopyWide(const WString& in, WString& out)
{
    if (&in != &out)
        out = in;
}

// Only the text's letters A to Z are folded, so the tail must come in lower case; an upper-case
// letter in it would match nothing. An empty tail matches any text.
bool EndsWithNoCaseAscii(const WString& text, std::u16string_view lowerTail)
{
    if (text.size() < lowerTail.size())
        return false;
    const std::size_t start = text.size() - lowerTail.size();
    for (std::size_t i = 0; i < lowerTail.size(); ++i) {
        WChar c = text[start + i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<WChar>(c + 32);
        if (c != lowerTail[i])
            return false;
    }
    return true;
}

} // namespace Zorvane::Quelm
