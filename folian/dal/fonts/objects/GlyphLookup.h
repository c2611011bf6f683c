#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Zorvane::Folian::DAL::Helpers {

// The static glyph tables that the simple fonts consult, by name.
enum class GlyphTable {
    StandardEncoding,
    MacRomanEncoding,
    WinAnsiEncoding,
    MacExpertEncoding,
    PDFDocEncoding,
    SymbolEncoding,
    ZapfDingbatsEncoding,
    MacOSRoman,
    SymbolPrivateUse,
    ZapfDingbatsSubstitute,
    GlyphList,
    ZapfDingbatsUnicode,
    MathAlternates,
    ExtraGlyphNames,
};

// The first name the table gives the code (".notdef" for 0); null when none.
const char* FindGlyphName(GlyphTable table, std::uint16_t code);
// The code of the first row with the name; false when none.
bool FindGlyphCode(GlyphTable table, std::string_view name, std::uint16_t& code);
// The values a name spells in the glyph list's own forms: "uni" and groups
// of four upper-case hex digits, or "u" and four to six; empty for any
// other name and for surrogates or values past U+10FFFF.
std::u32string UnicodeOfName(std::string_view name);
// The one value of such a name; false for none or several.
bool SingleUnicodeOfName(std::string_view name, std::uint32_t& value);

} // namespace Zorvane::Folian::DAL::Helpers
