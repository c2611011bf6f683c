/*
 * Checks the MTEXT functions from the inside out: first the escaping and the font names on their
 * own, then placement, value and tag order together, and last the exact bytes of one entity. The
 * entity tests fill an MTextTags the way a caller would, with PlaceMText for the geometry and
 * MakeMTextValue for the text, before WriteMText sends it to a collector or a PageBody. HiBox
 * supplies the common token, and the cases change one or two of its fields.
 */
#include "vexel/writer/dxf/MTextEntity.h"

#include <gtest/gtest.h>

#include "vexel/writer/dxf/ColorIndex.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/testing/Drawings.h"

namespace Zorvane::Vexel {
namespace {

using Tags = std::vector<std::pair<int, std::string>>;

TEST(MTextText, EscapesWhatReadsAsMarkup)
{
    // The percent cases show that escaping alternates: in "%%%%" the second and fourth are
    // escaped, and the '|' in between starts the count afresh. In the controls case the literal is
    // split after \x1F, since the 'e' that follows would otherwise be read as another hexadecimal
    // digit.
    const struct {
        const char* name;
        Quelm::WString text;
        std::string expected;
    } cases[] = {
        {"plain", u"Hi there", "Hi there"},
        {"paragraph code stays text", u"a\\Pb", "a\\\\Pb"},
        {"braces", u"{x}", "\\{x\\}"},
        {"caret", u"a^Jb", "a^ Jb"},
        {"two percent signs", u"50%%c", "50%\\U+0025c"},
        {"three and four", u"%%%|%%%%", "%\\U+0025%|%\\U+0025%\\U+0025"},
        {"one percent sign", u"5% off", "5% off"},
        {"controls", u"a\tb\nc\rd\x1F" u"e\x01", "a b c d e "},
        {"C1 controls", u"\x80\x9F", "\\U+0080\\U+009F"},
        {"Latin-1", u"\u00E9\u00A0\u00FE", "\xE9\xA0\xFE"},
        {"from U+00FF on", u"\u00FF\u4E2D\u20AC", "\\U+00FF\\U+4E2D\\U+20AC"},
        {"surrogate pair", u"\U0001F600", "\\U+D83D\\U+DE00"},
        {"delete stays", u"\x7F~", "\x7F~"},
        {"empty", u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a non-empty string shows that the function appends and leaves what is
        // already there.
        std::string out = "<";
        AppendMTextText(out, c.text);
        EXPECT_EQ(out, "<" + c.expected);
    }
}

TEST(MTextText, FontNamesAndGroups)
{
    // The cleaned name still has its style words; they are dropped in the group, where "Italic"
    // turns into i1 and "Bold" leaves b0. The Euro sign survives as byte 0x80 while the control
    // U+0085 is removed, and letters outside Windows-1252 become '?'.
    const struct {
        Quelm::WString name;
        bool italicFlag;
        std::string cleaned, group;
    } cases[] = {
        {u"Arial", false, "Arial", "{\\fArial|b0|i0|c0|p18;"},
        {u"Times New Roman Bold Italic", false, "Times New Roman Bold Italic", "{\\fTimes New Roman|b0|i1|c0|p18;"},
        {u"Arial Bold", true, "Arial Bold", "{\\fArial|b0|i1|c0|p18;"},
        {u"Courier New", false, "Courier New", "{\\fCourier New|b0|i0|c0|p18;"},
        {u"Ar;i|a{l}\\x", false, "Arialx", "{\\fArialx|b0|i0|c0|p18;"},
        {u"Tab\tbed\x7F\x85", false, "Tabbed", "{\\fTabbed|b0|i0|c0|p18;"},
        {u"Sch\u00F6n \u20ACuro", false, "Sch\xF6n \x80uro", "{\\fSch\xF6n \x80uro|b0|i0|c0|p18;"},
        {u"\u03A9 Sans \u4E2D", false, "? Sans ?", "{\\f? Sans ?|b0|i0|c0|p18;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cleaned);
        EXPECT_EQ(CleanFontName(c.name), c.cleaned);
        EXPECT_EQ(MakeMTextFontGroup(c.name, c.italicFlag), c.group);
    }
}

// The token of the examples: left 72, top 100, bottom 112 on a page 792
// high, font size 12, "Hi" in Arial.
MTextBox HiBox()
{
    MTextBox box;
    box.x = 72;
    box.yTop = 792 - 100;
    box.yBottom = 792 - 112;
    box.left = 72;
    box.right = 84;
    box.fontSize = 12;
    // Zero means no measured width, which turns the compression off; the cases that test it set
    // 80.
    box.naturalWidth = 0;
    return box;
}

TEST(MTextEntity, TheExamples)
{
    const Quelm::WString arial = u"Arial";
    const Quelm::WString courier = u"Courier New";
    const Quelm::WString times = u"Times New Roman Bold Italic";
    // At 72 points to the inch, x is 1.000 and y is 680 / 72 = 9.444 inches. Turning moves x by 12
    // * 21 / 23 = 10.96 points: right to 29.3 mm for rotation 90, left to 21.5 mm for 270. The
    // full letter height is 3.13 mm; a font size of 8 brings it to 2.09, half the box width to
    // 1.56 and Courier to 2.50, each then rounded to one decimal.
    const struct {
        const char* name;
        MTextBox box;
        const Quelm::WString* font;
        Quelm::WString text;
        std::uint32_t color; // coloured when not 0
        Tags expected;
    } cases[] = {
        {"millimetres", HiBox(), &arial, u"Hi", 0,
         {{10, "25.4"}, {20, "239.9"}, {30, "0.0"}, {40, "3.1"}, {71, "     7"}, {1, "{\\fArial|b0|i0|c0|p18;Hi}"}}},
        {"inches", [] { auto b = HiBox(); b.millimetres = false; return b; }(), &arial, u"Hi", 0,
         {{10, "1.000"}, {20, "9.444"}, {30, "0.0"}, {40, "0.123"}, {71, "     7"},
          {1, "{\\fArial|b0|i0|c0|p18;Hi}"}}},
        {"rotated 90", [] { auto b = HiBox(); b.rotation = 90; return b; }(), &arial, u"Hi", 0,
         {{10, "29.3"}, {20, "239.9"}, {30, "0.0"}, {40, "3.1"}, {50, "270.0"}, {71, "     1"},
          {1, "{\\fArial|b0|i0|c0|p18;Hi}"}}},
        {"rotated 270", [] { auto b = HiBox(); b.rotation = 270; return b; }(), &arial, u"Hi", 0,
         {{10, "21.5"}, {20, "239.9"}, {30, "0.0"}, {40, "3.1"}, {50, "90.0"}, {71, "     1"},
          {1, "{\\fArial|b0|i0|c0|p18;Hi}"}}},
        {"font size 8 in a box of 12", [] { auto b = HiBox(); b.fontSize = 8; return b; }(), &arial, u"Hi", 0,
         {{10, "25.4"}, {20, "239.9"}, {30, "0.0"}, {40, "2.1"}, {71, "     7"},
          {1, "{\\fArial|b0|i0|c0|p18;Hi}"}}},
        {"font size 2 is ignored", [] { auto b = HiBox(); b.fontSize = 2; return b; }(), &arial, u"Hi", 0,
         {{10, "25.4"}, {20, "239.9"}, {30, "0.0"}, {40, "3.1"}, {71, "     7"},
          {1, "{\\fArial|b0|i0|c0|p18;Hi}"}}},
        {"80 points of text in a box of 40",
         [] { auto b = HiBox(); b.right = 112; b.naturalWidth = 80; return b; }(), &arial, u"Hi", 0,
         {{10, "25.4"}, {20, "239.9"}, {30, "0.0"}, {40, "1.6"}, {71, "     7"},
          {1, "{\\fArial|b0|i0|c0|p18;Hi}"}}},
        {"80 points of text in a box of 100",
         [] { auto b = HiBox(); b.right = 172; b.naturalWidth = 80; return b; }(), &arial, u"Hi", 0,
         {{10, "25.4"}, {20, "239.9"}, {30, "0.0"}, {40, "3.1"}, {71, "     7"},
          {1, "{\\fArial|b0|i0|c0|p18;Hi}"}}},
        {"Courier", [] { auto b = HiBox(); b.courier = true; return b; }(), &courier, u"Hi", 0,
         {{10, "25.4"}, {20, "239.9"}, {30, "0.0"}, {40, "2.5"}, {71, "     7"},
          {1, "{\\fCourier New|b0|i0|c0|p18;Hi}"}}},
        {"Times Bold Italic", HiBox(), &times, u"Hi", 0,
         {{10, "25.4"}, {20, "239.9"}, {30, "0.0"}, {40, "3.1"}, {71, "     7"},
          {1, "{\\fTimes New Roman|b0|i1|c0|p18;Hi}"}}},
        {"e acute, y diaeresis, U+4E2D", HiBox(), &arial, u"\u00E9\u00FF\u4E2D", 0,
         {{10, "25.4"}, {20, "239.9"}, {30, "0.0"}, {40, "3.1"}, {71, "     7"},
          {1, "{\\fArial|b0|i0|c0|p18;\xE9\\U+00FF\\U+4E2D}"}}},
        {"red", HiBox(), &arial, u"Hi", 0xFFFF0000,
         {{10, "25.4"}, {20, "239.9"}, {30, "0.0"}, {40, "3.1"}, {71, "     7"},
          {1, "{\\fArial|b0|i0|c0|p18;Hi}"}}},
        {"no font record", HiBox(), nullptr, u"a}b", 0,
         {{10, "25.4"}, {20, "239.9"}, {30, "0.0"}, {40, "3.1"}, {71, "     7"}, {1, "a\\}b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MTextTags tags;
        tags.handle = 201;
        PlaceMText(c.box, tags);
        tags.value = MakeMTextValue(c.font, false, c.text);
        // Zero stands for an uncoloured case, so the table cannot ask for coloured black.
        if (c.color) {
            tags.colored = true;
            // The top byte is masked off, since group 420 takes 0xRRGGBB: 0xFFFF0000 becomes
            // 16711680.
            tags.trueColor = c.color & 0xFFFFFF;
            tags.colorIndex = GetNearestACI(tags.trueColor);
        }
        Testing::TagCollector out;
        WriteMText(out, tags);
        // These four tags open the entity in all cases. The colour pair has to come between the
        // layer and "AcDbMText", so the list is put together in steps and the table holds only
        // what follows.
        Tags expected = {{0, "MTEXT"}, {5, "201"}, {100, "AcDbEntity"}, {8, "T"}};
        if (c.color)
            expected.insert(expected.end(), {{62, "1"}, {420, "16711680"}});
        expected.push_back({100, "AcDbMText"});
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out.tags, expected);
    }
}

// A collector sees codes and values but not their layout. Writing to a PageBody fixes that as
// well: code and value on lines of their own, with "  0" and " 10" padded to three columns and "
// 100" keeping one leading space. The blanks before the 7 belong to the value that WriteMText
// passes.
TEST(MTextEntity, HiByteForByte)
{
    MTextTags tags;
    tags.handle = 201;
    PlaceMText(HiBox(), tags);
    const Quelm::WString arial = u"Arial";
    tags.value = MakeMTextValue(&arial, false, u"Hi");
    PageBody body;
    WriteMText(body, tags);
    EXPECT_EQ(body.Text(), "  0\nMTEXT\n  5\n201\n 100\nAcDbEntity\n  8\nT\n 100\nAcDbMText\n 10\n25.4\n 20\n239.9\n"
                           " 30\n0.0\n 40\n3.1\n 71\n     7\n  1\n{\\fArial|b0|i0|c0|p18;Hi}\n");
}

} // namespace
} // namespace Zorvane::Vexel
