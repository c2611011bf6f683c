/*
 * Converts between the bytes of a PDF text string and UTF-16 units. One 256-entry table, built at
 * compile time, serves both directions, with 0 marking a byte that has no character. Decoding
 * picks the form by the leading bytes FE FF; encoding tries one byte per unit and starts over in
 * UTF-16BE at the first unit that has none.
 */
#include "folian/cos/TextString.h"

#include <array>

#include "folian/ErrorCodes.h"

namespace Zorvane::Folian::COS {

namespace {

constexpr std::array<Quelm::WChar, 256> MakePDFDocEncoding()
{
    std::array<Quelm::WChar, 256> t{};
    t[0x09] = 0x09;
    t[0x0A] = 0x0A;
    t[0x0D] = 0x0D;
    constexpr Quelm::WChar accents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    for (int i = 0; i < 8; ++i)
        t[0x18 + i] = accents[i];
    for (int c = 0x20; c <= 0x7E; ++c)
        t[c] = static_cast<Quelm::WChar>(c);
    // Fills 0x80 to 0x9E; 0x9F keeps its 0, as does 0x7F.
    constexpr Quelm::WChar high[31] = {
        0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
        0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
        0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};
    for (int i = 0; i < 31; ++i)
        t[0x80 + i] = high[i];
    // 0xA0 is the euro sign here, not the no-break space of Latin-1. U+00A0 therefore has no byte
    // and makes the encoder use UTF-16BE.
    t[0xA0] = 0x20AC;
    for (int c = 0xA1; c <= 0xFF; ++c)
        t[c] = c == 0xAD ? 0 : static_cast<Quelm::WChar>(c);
    return t;
}

constexpr std::array<Quelm::WChar, 256> kPDFDocEncoding = MakePDFDocEncoding();

// The byte of a unit, or -1 when PDFDocEncoding has none. Every unit that
// the table holds appears once, so the lowest byte is the only one.
int EncodeUnit(Quelm::WChar unit)
{
    // Without this the search below would match an undefined slot, 0x7F first.
    if (unit == 0)
        return -1;
    if ((unit >= 0x20 && unit <= 0x7E) || unit == 0x09 || unit == 0x0A || unit == 0x0D)
        return unit;
    if (unit >= 0xA1 && unit <= 0xFF && unit != 0xAD)
        return unit;
    // Only the codes that differ from their unit are left, and they lie in this range: U+20AC, for
    // example, is found at 0xA0.
    for (int b = 0x18; b <= 0xA0; ++b)
        if (kPDFDocEncoding[b] == unit)
            return b;
    return -1;
}

bool Fail(bool strict, Quelm::WString& text, int line)
{
    if (strict)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::TextStringDecode", line);
    // Drops the units decoded so far, so a caller that gets false never sees half a text.
    text.clear();
    return false;
}

} // namespace

const Quelm::WChar* GetPDFDocEncoding() { return kPDFDocEncoding.data(); }

bool TextStringDecode(const std::string& bytes, Quelm::WString& text, bool strict)
{
    text.clear();
    const std::size_t n = bytes.size();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (n >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        // With an even length, and steps of 2, 6 or 8, byte(i + 1) exists whenever i < n.
        if (n % 2 != 0)
            return Fail(strict, text, 1049);
        text.reserve((n - 2) / 2);
        std::size_t i = 2;
        while (i < n) {
            if (byte(i) == 0x00 && byte(i + 1) == 0x1B) {
                // A language marker: the escape, a two-byte language code,
                // an optional two-byte country code and the closing escape.
                if (n - i >= 6 && byte(i + 4) == 0x00 && byte(i + 5) == 0x1B) {
                    // The six-byte form is 00 1B, two letters such as "en", 00 1B; it adds nothing
                    // to the text.
                    i += 6;
                    continue;
                }
                if (n - i < 8)
                    return Fail(strict, text, 1067);
                i += 8;
                continue;
            }
            text.push_back(static_cast<Quelm::WChar>(byte(i) << 8 | byte(i + 1)));
            i += 2;
        }
        return true;
    }
    text.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Quelm::WChar unit = kPDFDocEncoding[byte(i)];
        // An undefined byte becomes a space, so this form cannot fail and gives one unit per byte.
        text[i] = unit != 0 ? unit : u' ';
    }
    return true;
}

std::string TextStringEncode(const Quelm::WString& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (const Quelm::WChar unit : text) {
        const int b = EncodeUnit(unit);
        if (b < 0) {
            // One string cannot mix the two forms, so the bytes gathered so far are discarded: "A"
            // followed by U+0100 becomes FE FF 00 41 01 00.
            bytes.clear();
            bytes.reserve(2 + 2 * text.size());
            bytes.push_back(static_cast<char>(0xFE));
            bytes.push_back(static_cast<char>(0xFF));
            for (const Quelm::WChar u : text) {
                bytes.push_back(static_cast<char>(u >> 8));
                bytes.push_back(static_cast<char>(u & 0xFF));
            }
            return bytes;
        }
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

} // namespace Zorvane::Folian::COS
