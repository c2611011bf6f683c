/*
 * Checks the generated glyph-name tables in two ways: their structure, by walking the rows and
 * rebuilding the index, and their content, by looking up chosen names and codes. The structural
 * test comes first because the lookups depend on what it proves: one closed group per first byte
 * and an index that points at the group's first row. Later tests compare related tables with each
 * other and pin the order of names that occur twice. The walks over whole tables end at the row
 * with neither name nor code.
 */
#include "GlyphNameTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace Zorvane::Folian::DAL {
namespace {

// A table with its label for failure messages and the number of named rows it should have.
struct TableCase {
    const char* label;
    const GlyphNameTable& table;
    // Compared both with a count made by walking the rows and with the table's own rows field, so
    // neither can drift alone.
    std::uint32_t rows;
};

// Rows without ".notdef". GlyphList is the AGL 2.0 list with the twelve
// double mappings of AGL 1.2; the three open lists (substitute codes, math
// alternates, extra names) hold what their sources give.
const TableCase kTables[] = {
    {"StandardEncoding", StandardEncodingTable, 149},
    {"MacRomanEncoding", MacRomanEncodingTable, 208},
    {"WinAnsiEncoding", WinAnsiEncodingTable, 218},
    {"MacExpertEncoding", MacExpertEncodingTable, 165},
    {"PDFDocEncoding", PDFDocEncodingTable, 229},
    {"SymbolEncoding", SymbolEncodingTable, 189},
    {"ZapfDingbatsEncoding", ZapfDingbatsEncodingTable, 202},
    {"MacOSRoman", MacOSRomanTable, 222},
    {"SymbolPrivateUse", SymbolPrivateUseTable, 189},
    {"ZapfDingbatsSubstitute", ZapfDingbatsSubstituteTable, 202},
    {"GlyphList", GlyphListTable, 4293},
    {"ZapfDingbatsUnicode", ZapfDingbatsUnicodeTable, 202},
    {"MathAlternates", MathAlternatesTable, 129},
    {"ExtraGlyphNames", ExtraGlyphNamesTable, 1678},
};

// The index as a scan from the start builds it.
void ExpectIndexOfScan(const GlyphNameTable& table, const char* label)
{
    // Covers the 256 possible first bytes, so an index entry set for a byte that begins no name
    // fails too.
    for (int c = 0; c < 256; ++c) {
        std::int32_t expected = -1;
        // Only bytes 32 to 127 may have a group. For the rest the expected entry stays -1,
        // whatever the rows hold.
        if (c >= 32 && c <= 127) {
            for (std::int32_t i = 0; table.entries[i].name || table.entries[i].code; ++i) {
                const char* name = table.entries[i].name;
                if (name && static_cast<unsigned char>(name[0]) == c) {
                    // The index counts separator rows as well. Row 0 is .notdef and row 1 its
                    // separator, so the dot's entry is 0 and the next group starts at 2.
                    expected = i;
                    break;
                }
            }
        }
        EXPECT_EQ(table.first[c], expected) << label << " byte " << c;
    }
}

// Walks the rows with a small state machine: group holds the first byte of the open group, or -1
// between groups. A separator closes the group, and a closed byte may not open another, since a
// lookup by name would stop at the first separator and miss the later rows.
TEST(GlyphNameTable, ShapeCountsAndIndexOfEveryTable)
{
    for (const TableCase& t : kTables) {
        const GlyphNameEntry* e = t.table.entries;
        // The .notdef row forms a group of its own, closed by row 1. Any later name beginning with
        // a dot would therefore reopen a closed group and fail below.
        ASSERT_STREQ(e[0].name, ".notdef") << t.label;
        EXPECT_EQ(e[0].code, 0) << t.label;
        EXPECT_EQ(e[1].name, nullptr) << t.label;
        EXPECT_EQ(e[1].code, 1) << t.label;

        std::uint32_t rows = 0;
        std::map<std::string, int> seen;
        std::set<unsigned char> closedGroups;
        // A value outside 0 to 255, so it cannot be mistaken for a first byte.
        int group = -1;
        std::size_t i = 0;
        for (; e[i].name || e[i].code; ++i) {
            if (!e[i].name) {
                ASSERT_EQ(e[i].code, 1) << t.label << " row " << i;
                // Two separators in a row, or one before any name, arrive here with group still
                // -1.
                ASSERT_NE(group, -1) << t.label << ": empty group at " << i;
                closedGroups.insert(static_cast<unsigned char>(group));
                group = -1;
                continue;
            }
            const auto b = static_cast<unsigned char>(e[i].name[0]);
            // A group holds one first byte, and a byte has one group.
            if (group == -1)
                EXPECT_EQ(closedGroups.count(b), 0u) << t.label << ": " << e[i].name;
            else
                EXPECT_EQ(b, group) << t.label << ": " << e[i].name;
            group = b;
            // Row 0 is .notdef, which the expected counts leave out.
            if (i > 0)
                ++rows;
            ++seen[e[i].name];
        }
        // The last group needs its own code 1 row before the code 0 row, so a table ends with two
        // nameless rows.
        EXPECT_EQ(group, -1) << t.label << ": last group not closed";
        EXPECT_EQ(rows, t.rows) << t.label;
        EXPECT_EQ(t.table.rows, t.rows) << t.label;
        for (const auto& [name, count] : seen) {
            // The table is recognised by its address. Only GlyphListTable may hold a name twice,
            // and three times fails there as well; which names are doubled is checked in a
            // separate test.
            const bool doubled = &t.table == &GlyphListTable && count == 2;
            EXPECT_TRUE(count == 1 || doubled) << t.label << ": " << name << " x" << count;
        }
        ExpectIndexOfScan(t.table, t.label);
    }
}

struct ValueCase {
    // A reference, so the lookup runs on the real table and not on a copy.
    const GlyphNameTable& table;
    const char* name;
    int code; // -1: not in the table
};

// Looks up sample names by table. The -1 cases matter as much as the others: they keep similar
// tables apart, as with "currency", which MacRomanEncodingTable has at 0xDB while MacOSRomanTable
// has "Euro" there.
TEST(GlyphNameTable, KnownRows)
{
    const ValueCase cases[] = {
        {StandardEncodingTable, "quoteright", 0x27},
        {StandardEncodingTable, "AE", 0xE1},
        {StandardEncodingTable, "fi", 0xAE},
        {StandardEncodingTable, "Euro", -1},
        {MacRomanEncodingTable, "Adieresis", 0x80},
        {MacRomanEncodingTable, "nbspace", 202},
        {MacRomanEncodingTable, "space", 0x20},
        {MacRomanEncodingTable, "currency", 0xDB},
        {MacRomanEncodingTable, "apple", -1},
        {WinAnsiEncodingTable, "Euro", 0x80},
        {WinAnsiEncodingTable, "bullet", 0x95},
        {WinAnsiEncodingTable, "AE", 0xC6},
        {WinAnsiEncodingTable, "nbspace", 160},
        {WinAnsiEncodingTable, "softhyphen", 173},
        {WinAnsiEncodingTable, "hyphen", 0x2D},
        {SymbolEncodingTable, "Alpha", 0x41},
        {SymbolEncodingTable, "universal", 0x22},
        {ZapfDingbatsEncodingTable, "a1", 0x21},
        {ZapfDingbatsEncodingTable, "a191", 0xFE},
        {ZapfDingbatsEncodingTable, "a89", 0x80},
        {MacOSRomanTable, "apple", 0xF0},
        {MacOSRomanTable, "notequal", 0xAD},
        {MacOSRomanTable, "Euro", 0xDB},
        {MacOSRomanTable, "lozenge", 215},
        {MacOSRomanTable, "currency", -1},
        {MacOSRomanTable, "nbspace", -1},
        {PDFDocEncodingTable, "bullet", 0x80},
        {PDFDocEncodingTable, "Euro", 0xA0},
        {PDFDocEncodingTable, "breve", 0x18},
        {SymbolPrivateUseTable, "Alpha", 0xF041},
        {GlyphListTable, "Euro", 0x20AC},
        {GlyphListTable, "afii10017", 0x0410},
        {GlyphListTable, "Delta", 0x0394},
        {GlyphListTable, "Omega", 0x03A9},
        {GlyphListTable, "space", 0x0020},
        {GlyphListTable, "Tcedilla", 0x0162},
        {GlyphListTable, "dalethatafpatah", 0x05D3},
        {GlyphListTable, "uni0041", -1},
        {ZapfDingbatsUnicodeTable, "a1", 0x2701},
        {ZapfDingbatsUnicodeTable, "a191", 0x27BE},
        {MathAlternatesTable, "arrowvertexdbl", 0xE000},
        {MathAlternatesTable, "uni0028", 0x0028},
        {MathAlternatesTable, "uni0028.alt1", 0xE004},
        {MathAlternatesTable, "bullet", 0x2022},
        {MathAlternatesTable, "uni27E9.alt3", 0xE046},
        {MathAlternatesTable, "vextendsingle", 0xE048},
        {ExtraGlyphNamesTable, "Bscript", 0x212C},
        {ExtraGlyphNamesTable, "Cfraktur", 0x212D},
        {ExtraGlyphNamesTable, "Cdblstruck", 0x2102},
        {ExtraGlyphNamesTable, "Hfraktur", 0x210C},
        {ExtraGlyphNamesTable, "Mscript", 0x2133},
        {ExtraGlyphNamesTable, "Ng", 0x014A},
        {ExtraGlyphNamesTable, "yehisolated", 0xFEF1},
        {ExtraGlyphNamesTable, "zainisolated", 0xFEAF},
        {ExtraGlyphNamesTable, "surfintegral", 0x222F},
        {ExtraGlyphNamesTable, "compwordmark", 0x200C},
        {ExtraGlyphNamesTable, "Gmir", 0xF04F},
        {ExtraGlyphNamesTable, "zerojoin", 0x200D},
        // TeX symbol fonts' names: rho1 is the Greek rho symbol, not the
        // combining mark another list gives it.
        {ExtraGlyphNamesTable, "rho1", 0x03F1},
        {ExtraGlyphNamesTable, "bardbl", 0x2225},
        {ExtraGlyphNamesTable, "negationslash", 0x0338},
        {ExtraGlyphNamesTable, "angbracketleft", 0x27E8},
        {ExtraGlyphNamesTable, "angbracketright", 0x27E9},
        {ExtraGlyphNamesTable, "squaresolid", 0x25A0},
        {ExtraGlyphNamesTable, "subsetnoteql", 0x228A},
        {ExtraGlyphNamesTable, "mapsto", 0x21A6},
        // Names of the blocks where Ghostscript's last column is out of
        // step with its rows (there arrowhookleft was a Hebrew accent,
        // arrowbarright the Armenian dram sign, null the accent pashta and
        // Yat the Greek Xi), and the Hebrew points that are in step.
        {ExtraGlyphNamesTable, "arrowhookleft", 0x21A9},
        {ExtraGlyphNamesTable, "arrowbarright", 0x21A6},
        {ExtraGlyphNamesTable, "arrowlongboth", 0x2194},
        {ExtraGlyphNamesTable, "arrowzigzag", 0x21AF},
        {ExtraGlyphNamesTable, "null", 0x2400},
        {ExtraGlyphNamesTable, "newline", 0x2424},
        {ExtraGlyphNamesTable, "Yat", 0x0462},
        {ExtraGlyphNamesTable, "kahook", 0x04C4},
        {ExtraGlyphNamesTable, "qibuts", 0x05BB},
        {ExtraGlyphNamesTable, "meteg", 0x05BD},
        {ExtraGlyphNamesTable, "Euro", -1},
    };
    for (const ValueCase& c : cases) {
        // No case expects 0xBEEF, so a lookup that returned true without writing the code would
        // fail the comparison below.
        std::uint16_t code = 0xBEEF;
        const bool found = FindGlyphCode(c.table, c.name, code);
        EXPECT_EQ(found, c.code >= 0) << c.name;
        // For an expected absence the code is left unwritten, so there is nothing to compare.
        if (found) {
            EXPECT_EQ(code, c.code) << c.name;
        }
    }
}

// Every arrow or harpoon name of the extra names gives a character of the
// Arrows block: a source column out of step with its rows once put a dozen
// of them on Armenian and Hebrew letters.
TEST(GlyphNameTable, ArrowNamesOfTheExtraNamesAreArrows)
{
    // Counted so that the test cannot pass merely because no name matched the prefixes.
    int arrows = 0;
    for (const GlyphNameEntry* e = ExtraGlyphNamesTable.entries; e->name || e->code; ++e) {
        if (!e->name)
            continue;
        const std::string_view name = e->name;
        // Only the beginning of the name is tested; a name with "arrow" further in is not held to
        // the block.
        if (name.starts_with("arrow") || name.starts_with("dblarrow") || name.starts_with("harpoon")) {
            ++arrows;
            EXPECT_TRUE(e->code >= 0x2190 && e->code <= 0x21FF) << name << " U+" << std::hex << e->code;
        }
    }
    EXPECT_GT(arrows, 50);
}

// In code page 1252 the positions 129, 141, 143, 144 and 157 are undefined, and 127 is the delete
// control. The search by code runs through the entire table before it gives null.
TEST(GlyphNameTable, WinAnsiHasNoRowsForTheUnassignedCodes)
{
    for (std::uint16_t code : {127, 129, 141, 143, 144, 157})
        EXPECT_EQ(FindGlyphName(WinAnsiEncodingTable, code), nullptr) << code;
}

// Checks one direction only, from SymbolEncodingTable to the shifted table. Both are required
// elsewhere to have 189 rows without repeated names, so together the tests leave no room for an
// extra shifted name.
TEST(GlyphNameTable, EveryPrivateUseRowIsASymbolRowShifted)
{
    for (const GlyphNameEntry* e = SymbolEncodingTable.entries; e->name || e->code; ++e) {
        if (!e->name)
            continue;
        std::uint16_t shifted = 0;
        ASSERT_TRUE(FindGlyphCode(SymbolPrivateUseTable, e->name, shifted)) << e->name;
        // Alpha moves from 0x41 to 0xF041, while .notdef keeps code 0 in both tables.
        EXPECT_EQ(shifted, e->code == 0 ? 0 : 0xF000 + e->code) << e->name;
    }
}

// A lookup by name returns the first row that matches, so row order decides which value a doubled
// name gets: "space" must give 0x0020, not 0x00A0.
TEST(GlyphNameTable, TheTwelveDoubleNamesKeepTheirLowerValueFirst)
{
    const std::map<std::string, std::pair<int, int>> doubles = {
        {"Delta", {0x0394, 0x2206}}, {"fraction", {0x2044, 0x2215}},
        {"hyphen", {0x002D, 0x00AD}}, {"macron", {0x00AF, 0x02C9}},
        {"mu", {0x00B5, 0x03BC}}, {"Omega", {0x03A9, 0x2126}},
        {"periodcentered", {0x00B7, 0x2219}}, {"Scedilla", {0x015E, 0xF6C1}},
        {"scedilla", {0x015F, 0xF6C2}}, {"space", {0x0020, 0x00A0}},
        {"Tcedilla", {0x0162, 0x021A}}, {"tcedilla", {0x0163, 0x021B}},
    };
    // Codes are appended in row order, which is what the comparison with each pair checks.
    std::map<std::string, std::vector<int>> found;
    for (const GlyphNameEntry* e = GlyphListTable.entries; e->name || e->code; ++e) {
        if (e->name && doubles.count(e->name))
            found[e->name].push_back(e->code);
    }
    // Checked before the loop because found[name] would insert an empty list for a name that is
    // missing.
    ASSERT_EQ(found.size(), doubles.size());
    for (const auto& [name, values] : doubles)
        EXPECT_EQ(found[name], (std::vector<int>{values.first, values.second})) << name;
    // Code to name meets the first row in table order.
    EXPECT_STREQ(FindGlyphName(GlyphListTable, 0x2206), "Delta");
    // An ordinary name with one row, beside the second value of a doubled name above.
    EXPECT_STREQ(FindGlyphName(GlyphListTable, 0x0041), "A");
}

// The variable code starts at 7 and must still be 7 after the failed lookups, because the function
// writes it only on a match.
TEST(GlyphNameTable, LookupsThatFindNothing)
{
    std::uint16_t code = 7;
    // The z group of WinAnsi ends at its separator.
    EXPECT_FALSE(FindGlyphCode(WinAnsiEncodingTable, "zzz", code));
    // A name beginning above 127 has no group.
    EXPECT_FALSE(FindGlyphCode(GlyphListTable, "\xC3\xA9", code));
    // 0xC3 is the first byte of the UTF-8 name above. Read as unsigned it is index 195; as a
    // signed char it would be negative.
    EXPECT_EQ(WinAnsiEncodingTable.first[0xC3], -1);
    // An empty name is turned away before its first byte is read.
    EXPECT_FALSE(FindGlyphCode(GlyphListTable, "", code));
    // Same length and bytes, not a prefix.
    EXPECT_FALSE(FindGlyphCode(WinAnsiEncodingTable, "Aacut", code));
    // The explicit length keeps the zero byte in the view, so its size is 2 while strlen of the
    // row "A" is 1.
    EXPECT_FALSE(FindGlyphCode(WinAnsiEncodingTable, std::string_view("A\0", 2), code));
    EXPECT_EQ(code, 7);
    // Aacute is found from the A group's start.
    ASSERT_TRUE(FindGlyphCode(WinAnsiEncodingTable, "Aacute", code));
    EXPECT_EQ(code, 0xC1);
    // The index leads to "A" itself, so the search for Aacute has to pass at least this row.
    EXPECT_STREQ(WinAnsiEncodingTable.entries[WinAnsiEncodingTable.first['A']].name, "A");
    // Code 0 is a valid question here: the first row answers it before the end row is reached.
    EXPECT_STREQ(FindGlyphName(WinAnsiEncodingTable, 0), ".notdef");
    EXPECT_EQ(FindGlyphName(WinAnsiEncodingTable, 0x1234), nullptr);
}

} // namespace
} // namespace Zorvane::Folian::DAL
