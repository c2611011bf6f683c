#pragma once

#include <cstdint>
#include <string_view>

namespace Zorvane::Folian::DAL {

// One row of a glyph-name table. Rows are grouped by the first byte of the
// name; a row without a name ends a group (code 1) or the table (code 0).
struct GlyphNameEntry {
    const char* name;
    std::uint16_t code;
};

// A static table with the position of each first byte's group, so that a
// lookup scans one group only. The indexes are written by the generator
// (make_glyph_tables.py) together with the rows.
struct GlyphNameTable {
    const GlyphNameEntry* entries;
    std::int32_t first[256];
    // Named rows without ".notdef".
    std::uint32_t rows;
};

// Name to code: false when the table has no such name.
bool FindGlyphCode(const GlyphNameTable& table, std::string_view name, std::uint16_t& code);
// Code to name: the first row in table order with that code, or null.
const char* FindGlyphName(const GlyphNameTable& table, std::uint16_t code);

// Encodings (code = character code).
extern const GlyphNameTable StandardEncodingTable;
extern const GlyphNameTable MacRomanEncodingTable;
extern const GlyphNameTable WinAnsiEncodingTable;
extern const GlyphNameTable MacExpertEncodingTable;
extern const GlyphNameTable PDFDocEncodingTable;
extern const GlyphNameTable SymbolEncodingTable;
extern const GlyphNameTable ZapfDingbatsEncodingTable;
extern const GlyphNameTable MacOSRomanTable;
// The Symbol names at 0xF000 plus their code (Type 1 fonts only).
extern const GlyphNameTable SymbolPrivateUseTable;
// The ZapfDingbats names at the codes of the substitute font's Unicode charmap.
extern const GlyphNameTable ZapfDingbatsSubstituteTable;

// Glyph name to Unicode value.
extern const GlyphNameTable GlyphListTable;
extern const GlyphNameTable ZapfDingbatsUnicodeTable;
extern const GlyphNameTable MathAlternatesTable;
extern const GlyphNameTable ExtraGlyphNamesTable;

} // namespace Zorvane::Folian::DAL
