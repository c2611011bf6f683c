/*
 * Checks the glyph text clean-up in two ways. The UnicodeTableFiles tests run Python scripts: one
 * regenerates the table source and compares it with the file in the source tree, the other hands
 * the compiled tables to a script as a text dump. The remaining tests call the public functions
 * directly with rows of input and expected output, and name the row in a trace so that a failure
 * can be found. Texts are compared as lists of hexadecimal units, since many of the characters
 * cannot be seen in a log.
 */
#include "vexel/core/unicode/Unicode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Scratch.h"
#include "vexel/core/unicode/UnicodeTables.h"
#include "vexel/options/Options.h"
#include "vexel/util/testing/Oracle.h"

namespace Zorvane::Vexel {
namespace {

using namespace std::string_view_literals;
using Quelm::WString;
using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

// Writes each UTF-16 unit as four digits, so "fi" gives "[0066 0069]", a surrogate pair shows as
// two units and an empty text as "[]".
std::string Hex(std::u16string_view text)
{
    std::string out;
    // The longest piece is a space, four digits and the closing NUL, six bytes in all.
    char unit[8];
    for (char16_t c : text) {
        std::snprintf(unit, sizeof unit, "%s%04X", out.empty() ? "" : " ", unsigned(c));
        out += unit;
    }
    return "[" + out + "]";
}

// Reads in binary mode, so line ends are compared as stored. A file that cannot be opened gives an
// empty string and no error of its own.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class UnicodeTableFiles : public ::testing::Test {
protected:
    static std::string ScratchFolder() { return Testing::ScratchFolder(); }
    // GoogleTest calls this once after the last test of the suite, so the clean-up waits until
    // both tests have run.
    static void TearDownTestSuite() { Testing::RemoveScratchFolderIfPassed(); }
};

// Guards against a hand edit of the generated source, or a change of the generator without a new
// run: the two texts must match byte for byte.
TEST_F(UnicodeTableFiles, GeneratedSourceIsWhatUnicodeDataGives)
{
    const std::string out = ScratchFolder() + "/UnicodeTables.cpp";
    ASSERT_EQ(Testing::RunOracle("vexel/core/unicode/make_unicode_tables.py", out), 0);
    const std::string regenerated = ReadFile(out);
    // ReadFile gives an empty string for a missing file, so without this check two unreadable
    // files would pass as equal.
    ASSERT_FALSE(regenerated.empty());
    EXPECT_EQ(regenerated, ReadFile(std::string(PLOTMERE_SOURCE_DIR) + "/vexel/core/unicode/UnicodeTables.cpp"));
}

// Tests the tables as the program sees them, through the same accessors the lookups use, and so
// also covers the joining of the two accent lists.
TEST_F(UnicodeTableFiles, CompiledTablesAgreeWithUnicodeData)
{
    const std::string dump = ScratchFolder() + "/tables.txt";
    {
        // The inner block closes the stream before the script starts, so that the whole dump has
        // been written out by then.
        std::ofstream out(dump);
        char line[64];
        for (const auto& r : UnicodeTables::GetSupplementaryTable()) {
            std::snprintf(line, sizeof line, "fold\t%X\t%X\n", unsigned(r.codePoint), unsigned(r.replacement));
            out << line;
        }
        // The accent records go out in search order, the 178 canonical ones first and the other 62
        // behind them.
        for (const auto& r : UnicodeTables::GetAccentTable()) {
            std::snprintf(line, sizeof line, "accent\t%X\t%X\t%X\n", unsigned(r.base), unsigned(r.accent),
                          unsigned(r.composed));
            out << line;
        }
    }
    std::string printed;
    EXPECT_EQ(Testing::RunOracle("vexel/core/unicode/testing/unicode_oracle.py", dump, &printed), 0) << printed;
    // The 996 records and the 28 absent ones add up to 1024, the full size of the block U+1D400 to
    // U+1D7FF. The expected lines pin the counts as well as the exit code.
    EXPECT_NE(printed.find("fold records 996, unassigned absent 28\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("canonical accent records 178 equal to NFC\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("other accent records 62, 24 with an NFC twin\n"), std::string::npos) << printed;
}

// Runs each row under its own two option values, since these decide between emptying and showing,
// and between expanding and keeping.
TEST(Unicode, SingleToMultiple)
{
    struct Case {
        const char* name;
        std::u16string_view text;
        bool showInvalid;
        bool expandLigatures;
        std::u16string_view expected;
    };
    // The sv suffix keeps the full length of a literal with a NUL inside; a plain literal would
    // end at the NUL and the row would test a shorter text. A character written with \U takes two
    // units, which is what the fold asks for.
    const Case cases[] = {
        {"tab disappears", u"\t", false, true, u""},
        {"tab shown", u"\t", true, true, u"\u00A4"},
        {"one invalid unit empties the text", u"a\u0081b", false, true, u""},
        {"U+FFFD shown", u"\uFFFD", true, true, u"\u00A4"},
        {"DEL and C1 shown", u"\u007F\u009D", true, true, u"\u00A4\u00A4"},
        {"U+0080 is no invalid unit", u"\u0080", false, true, u"\u0080"},
        {"NUL anywhere empties", u"ab\0c"sv, false, true, u""},
        {"NUL empties with invalid units shown", u"\0"sv, true, true, u""},
        {"bold A", u"\U0001D400", false, true, u"A"},
        {"digit zero", u"\U0001D7CE", false, true, u"0"},
        {"theta symbol", u"\U0001D6B9", false, true, u"\u03F4"},
        {"epsilon symbol", u"\U0001D6DC", false, true, u"\u03F5"},
        {"unassigned slot stays", u"\U0001D455", false, true, u"\U0001D455"},
        {"pair beyond the block stays", u"\U0001F600", false, true, u"\U0001F600"},
        {"pair inside longer text stays", u"x\U0001D400", false, true, u"x\U0001D400"},
        {"two low surrogates stay", u"\xDC00\xDC00"sv, false, true, u"\xDC00\xDC00"sv},
        {"em space", u"\u2003", false, true, u" "},
        {"no-break space", u"\u00A0", false, true, u" "},
        {"zero width joiner", u"\u200D", false, true, u" "},
        {"paragraph separator", u"\u2029", false, true, u" "},
        {"line separator kept", u"\u2028", false, true, u"\u2028"},
        {"non-breaking hyphen", u"\u2011", false, true, u"-"},
        {"hyphen", u"\u2010", false, true, u"-"},
        {"private registered signs", u"\uF8E8\uF6DA", false, true, u"\u00AE\u00AE"},
        {"ffi expanded", u"\uFB03", false, true, u"ffi"},
        {"ffi kept", u"\uFB03", false, false, u"\uFB03"},
        {"st and ff after a letter", u"a\uFB06\uFB00", false, true, u"astff"},
        {"U+FB05 is no ligature of the table", u"\uFB05", false, true, u"\uFB05"},
        {"empty", u"", false, true, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.SetShowInvalidUnicodeChars(c.showInvalid);
        options.SetUnicodeExpandLigatures(c.expandLigatures);
        WString text(c.text);
        UnicodeSingleToMultiple(text, options);
        EXPECT_EQ(Hex(text), Hex(c.expected));
    }
}

// This direction takes no options: a tab always becomes U+00A4, and the scan goes on behind it, so
// "\tfi" ends as U+00A4 and U+FB01.
TEST(Unicode, ReduceToSingle)
{
    struct Case {
        const char* name;
        std::u16string_view text;
        std::u16string_view expected;
    };
    // The rows for "ffi" and "ffl" fix the table order, in which "ff" wins and leaves the third
    // letter standing. In "qpcp" the groups at index 0 and then index 1 of the shortened text both
    // give U+0239.
    const Case cases[] = {
        {"fi", u"fi", u"\uFB01"},
        {"ffi takes ff first", u"ffi", u"\uFB00i"},
        {"ffl", u"ffl", u"\uFB00l"},
        {"groups one after another", u"AEoe", u"\u00C6\u0153"},
        {"Et becomes the ampersand", u"Et", u"&"},
        {"qp and cp share one character", u"qpcp", u"\u0239\u0239"},
        {"ft has no group", u"ft", u"ft"},
        {"lone f", u"f", u"f"},
        {"invalid unit always shown", u"\tfi", u"\u00A4\uFB01"},
        {"mathematical letters fold first", u"\U0001D41F", u"f"},
        {"NUL empties", u"fi\0"sv, u""},
        {"empty", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WString text(c.text);
        UnicodeReduceToSingle(text);
        EXPECT_EQ(Hex(text), Hex(c.expected));
    }
}

// The count is the number of letters used up at the start, not the length of the text: "fix" gives
// 2, and "xfi" gives 0 because its group does not come first.
TEST(Unicode, MultipleToSingle)
{
    struct Case {
        std::u16string_view text;
        std::int32_t count;
        char16_t code;
    };
    const Case cases[] = {
        {u"ffi", 2, 0xFB00}, {u"ffl", 2, 0xFB00}, {u"fi", 2, 0xFB01}, {u"fix", 2, 0xFB01},
        {u"st", 2, 0xFB06},  {u"Et", 2, 0x0026},  {u"cp", 2, 0x0239}, {u"ue", 2, 0x1D6B},
        {u"f", 0, 0},        {u"ft", 0, 0},       {u"xfi", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.text));
        const LetterGroup group = UnicodeMultipleToSingle(WString(c.text));
        EXPECT_EQ(group.count, c.count);
        EXPECT_EQ(group.code, c.code);
    }
    // An empty text must raise, while a text without a group returns a count of 0. The frame
    // checks both the error's name and the function that raised it.
    EXPECT_TRUE(HasFrames(Raised([] { UnicodeMultipleToSingle(u""); }),
                          {Frame{"Vexel::wrongParam", "Vexel::UnicodeMultipleToSingle"}}));
}

// Passing different tags for the two characters shows which one the result belongs to, so rows
// with the accent first must report 2.
TEST(Unicode, ComposeAccentedChar)
{
    struct Case {
        const char* name;
        char16_t c1;
        char16_t c2;
        bool composes;
        char16_t code;
        std::int32_t tag; // the tags given are 1 for c1 and 2 for c2
    };
    // The failing rows mark the limits of the table: a dotted i is not taken for the dotless one,
    // and the combining acute U+0301 does not stand in for the spacing U+00B4.
    const Case cases[] = {
        {"A then acute", u'A', 0x00B4, true, 0x00C1, 1},
        {"acute then A: the letter's tag", 0x00B4, u'A', true, 0x00C1, 2},
        {"space first", u' ', u'x', true, u'x', 2},
        {"space second", u'x', u' ', true, u'x', 1},
        {"two spaces", u' ', u' ', true, u' ', 2},
        {"caron on S", u'S', 0x02C7, true, 0x0160, 1},
        {"dotless i with ogonek", 0x0131, 0x02DB, true, 0x012F, 1},
        {"comma as cedilla", u'T', u',', true, 0x0162, 1},
        {"slash through O", u'O', u'/', true, 0x00D8, 1},
        {"soft hyphen through D", u'D', 0x00AD, true, 0x00D0, 1},
        {"C in a circle", 0x20DD, u'c', true, 0x00A9, 2},
        {"not equal", u'=', u'/', true, 0x2260, 1},
        {"plus over underscore", u'+', u'_', true, 0x00B1, 1},
        {"private dotless j with caron", 0xF6BE, 0x02C7, true, 0x01F0, 1},
        {"i with acute is not in the table", u'i', 0x00B4, false, 0, 0},
        {"combining mark is no spacing accent", u'A', 0x0301, false, 0, 0},
        {"two letters", u'a', u'b', false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char16_t code = 0;
        std::int32_t tag = 0;
        EXPECT_EQ(ComposeAccentedChar(c.c1, 1, c.c2, 2, code, tag), c.composes);
        // Code and tag are compared only after a success, since a refused pair leaves both
        // untouched.
        if (c.composes) {
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(tag, c.tag);
        }
    }
}

TEST(Unicode, QuotesAndScripts)
{
    EXPECT_EQ(UnicodeTextToCode(0x201C, u"Arial Unicode MS"), u'"');
    EXPECT_EQ(UnicodeTextToCode(0x201D, u"Arial Unicode MS"), u'"');
    // The font name is compared exactly, so lower case leaves the quote alone; the next line shows
    // that single curly quotes are kept even under the right name.
    EXPECT_EQ(UnicodeTextToCode(0x201C, u"arial unicode ms"), 0x201C);
    EXPECT_EQ(UnicodeTextToCode(0x2018, u"Arial Unicode MS"), 0x2018);
    EXPECT_EQ(UnicodeTextToCode(u'a', u""), u'a');

    struct Case {
        char16_t code;
        bool alternative;
    };
    // The rows take the last code inside each range and the first one outside it, such as 0x2321
    // and 0x2322, so an edge moved by one fails.
    const Case cases[] = {
        {0x0000, false}, {0x076D, false}, {0x076E, true},  {0x1CFF, true},  {0x1D00, false},
        {0x2321, false}, {0x2322, true},  {0x24FF, true},  {0x2500, false}, {0x266F, false},
        {0x2670, true},  {0x4E00, true},  {0xF71D, true},  {0xF71E, false}, {0xF8FF, false},
        {0xF900, true},  {0xFB00, true},  {0xFB01, false}, {0xFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(std::u16string(1, c.code)));
        EXPECT_EQ(ClassifyChar(c.code), c.alternative);
    }
}

} // namespace
} // namespace Zorvane::Vexel
