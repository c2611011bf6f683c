#include "folian/dal/fonts/objects/GlyphLookup.h"

#include "folian/dal/fonts/tables/GlyphNameTable.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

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

} // namespace

const char* FindGlyphName(GlyphTable table, std::uint16_t code)
{
    return DAL::FindGlyphName(TableOf(table), code);
}

bool FindGlyphCode(GlyphTable table, std::string_view name, std::uint16_t& code)
{
    return DAL::FindGlyphCode(TableOf(table), name, code);
}

} // namespace Zorvane::Folian::DAL::Helpers
