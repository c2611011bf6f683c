/*
 * Translates between glyph names and codes in two ways. The lookups by GlyphTable pick a static
 * table and pass the search on to the DAL functions of the same name. The Unicode functions use no
 * table and compute the values from the spelling of the name, accepting it as a whole or not at
 * all.
 */
#include "folian/dal/fonts/objects/GlyphLookup.h"

#include "folian/dal/fonts/tables/GlyphNameTable.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

// The last case leaves the switch for the return below it, so a value outside the enum gets
// ExtraGlyphNamesTable too and there is always a table to refer to.
const GlyphNameTable& TableOf(GlyphTable table)
{
    switch (table) {
    case GlyphTable::StandardEncoding:
        return StandardEncodingTable;
    case GlyphTable::MacRomanEncoding:
        return MacRomanEncodingTable;
    case GlyphTable::WinAnsiEncoding:
        return WinAnsiEncodingTable;
    case GlyphTable::MacExpertEncoding:
        return MacExpertEncodingTable;
    case GlyphTable::PDFDocEncoding:
        return PDFDocEncodingTable;
    case GlyphTable::SymbolEncoding:
        return SymbolEncodingTable;
    case GlyphTable::ZapfDingbatsEncoding:
        return ZapfDingbatsEncodingTable;
    case GlyphTable::MacOSRoman:
        return MacOSRomanTable;
    case GlyphTable::SymbolPrivateUse:
        return SymbolPrivateUseTable;
    case GlyphTable::ZapfDingbatsSubstitute:
        return ZapfDingbatsSubstituteTable;
    case GlyphTable::GlyphList:
        return GlyphListTable;
    case GlyphTable::ZapfDingbatsUnicode:
        return ZapfDingbatsUnicodeTable;
    case GlyphTable::MathAlternates:
        return MathAlternatesTable;
    case GlyphTable::ExtraGlyphNames:
        break;
    }
    return ExtraGlyphNamesTable;
}

// The value of upper-case hex digits; false for any other character.
bool HexValue(std::string_view digits, std::uint32_t& value)
{
    // After a failure value holds the digits read so far, so it counts only when the result is
    // true. Overflow is not checked: callers pass at most six digits, which fit in 24 bits.
    value = 0;
    for (const char c : digits) {
        if (c >= '0' && c <= '9')
            value = value * 16 + std::uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            value = value * 16 + std::uint32_t(c - 'A' + 10);
        else
            return false;
    }
    return true;
}

bool IsScalar(std::uint32_t value)
{
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

} // namespace

const char* FindGlyphName(GlyphTable table, std::uint16_t code)
{
    // The qualifier reaches the function of the enclosing namespace, which takes the table and not
    // the enum.
    return DAL::FindGlyphName(TableOf(table), code);
}

bool FindGlyphCode(GlyphTable table, std::string_view name, std::uint16_t& code)
{
    return DAL::FindGlyphCode(TableOf(table), name, code);
}

std::u32string UnicodeOfName(std::string_view name)
{
    std::u32string values;
    std::uint32_t value = 0;
    // Three letters and whole groups of four make lengths of 7, 11, 15 and so on: uni0032 gives
    // 0x32, uni00410042 gives 0x41 and 0x42.
    if (name.size() >= 7 && (name.size() - 3) % 4 == 0 && name.substr(0, 3) == "uni") {
        for (std::size_t at = 3; at < name.size(); at += 4) {
            // One bad group drops the values already collected, so a name never yields part of its
            // text.
            if (!HexValue(name.substr(at, 4), value) || !IsScalar(value))
                return {};
            values.push_back(value);
        }
    } else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u' && HexValue(name.substr(1), value) &&
               IsScalar(value)) {
        // The short form holds one value of four to six digits: u1F600 gives 0x1F600.
        values.push_back(value);
    }
    return values;
}

bool SingleUnicodeOfName(std::string_view name, std::uint32_t& value)
{
    const std::u32string values = UnicodeOfName(name);
    if (values.size() != 1)
        return false;
    // Reached only for exactly one value; otherwise the caller's value stays as it was.
    value = values[0];
    return true;
}

} // namespace Zorvane::Folian::DAL::Helpers
