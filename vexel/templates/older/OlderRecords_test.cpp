/*
 * Tests the readers of the 7.0, 8.0 and 9.0 layouts and the conversion of their records to the
 * current classes. Small functions build the XML text, trees_ turns it into elements, and 8.0 and
 * 9.0 each have a test of accepted sheets and a table of refused ones. The 8.0 sheets go through
 * Spreadsheet::Load_8_0 in one call, while the 9.0 sheets are loaded into G9 records and then
 * converted. A refused sheet is compared by its error frames, from the place that raised the error
 * out to the sheet's reader. Checks that the readers keep input from reaching are tested on
 * records filled by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/props/Property.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Trees.h"
#include "vexel/templates/Spreadsheet.h"
#include "vexel/templates/columns/TableStructure.h"
#include "vexel/templates/older/G8Records.h"
#include "vexel/templates/older/G9Records.h"
#include "vexel/templates/pages/PageGroup.h"
#include "vexel/templates/pages/Section.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

class OlderRecords : public Quelm::Testing::QuelmInit {
protected:
    Testing::Trees trees_;
};

// A sheet that must be refused, with the frames of its error, the innermost first. The third value
// of a frame, where given, is the text the error carries, for example u"5" for a doubled position
// 5.
struct OldFailCase {
    std::string xml;
    std::vector<Frame> frames;
};

// Without a type no ColumnType element is written, so the reader's 0, "Default", applies.
std::string Line8(int pos, const std::string& type = "")
{
    return "<VertLine><Pos>" + std::to_string(pos) + "</Pos>" +
           (type.empty() ? "" : "<ColumnType>" + type + "</ColumnType>") + "</VertLine>";
}
// One line at 0 is the least that the section reader accepts, so it is the default; passing empty
// lines builds the refused case. The top is a plain number, so -1 can be written too.
std::string Section8(int top, const std::string& lines = Line8(0), const std::string& more = "")
{
    return "<Section><PosTop>" + std::to_string(top) + "</PosTop>" + lines + more + "</Section>";
}
// PageRange is written even when range is empty. The case without this element is spelled out in
// the table of refused sheets.
std::string Group8(const std::string& range, const std::string& body)
{
    return "<PageGroup><PageRange>" + range + "</PageRange>" + body + "</PageGroup>";
}
std::string OldSheet(const std::string& body) { return "<Spreadsheet>" + body + "</Spreadsheet>"; }

// Returns the positions in stored order, so that a comparison with a list checks the sorting as
// well as the values.
std::vector<double> Positions(const TableStructure& ts)
{
    std::vector<double> out;
    for (const VertLine& l : ts.GetVertLines())
        out.push_back(l.GetX1());
    return out;
}

// One sheet covers sorting, the skipped band, the repair of lines and the split code; two smaller
// loads into the same object then cover the forms of the page range and absent settings.
TEST_F(OlderRecords, Spreadsheets80)
{
    Spreadsheet s;
    // The later page range comes first and the tops run 90, 40, 0, so the results below hold only
    // if the reader sorts groups and sections.
    s.Load_8_0(trees_.Tree(OldSheet(
        Group8("5-", Section8(0) + "<PageRangeProps/>") +
        Group8("1-4",
               Section8(90) + Section8(40, Line8(0, "Skip") + Line8(20, "Skip")) +
                   Section8(0, Line8(0, "Skip") + Line8(0, "Text") + Line8(10),
                            "<HorLinesCalcMode>2</HorLinesCalcMode><HorLinesCalcKeyColumn>2</HorLinesCalcKeyColumn>"
                            "<HorLinesShift>4</HorLinesShift>") +
                   "<PageRangeProps><SplitMode>1</SplitMode><NumOfSpacesToCutTokens>1</NumOfSpacesToCutTokens>"
                   "<HeaderPos>15</HeaderPos><ShiftEvenPages>-500</ShiftEvenPages></PageRangeProps>"))));
    ASSERT_EQ(s.GetPageGroups().size(), 2u);
    const PageGroup& first = *s.GetPageGroups()[0];
    EXPECT_EQ(first.GetFirstPage(), 1u);
    EXPECT_EQ(first.GetLastPage(), 4u);
    const PageRangeProps& props = first.GetPageRangeProps();
    // Mode 1 with 1 space gives code 1 + 2 = 3 in the 8.0 GetSplitMode, which must arrive as
    // IfMoreThan1Space.
    EXPECT_EQ(props.GetSplitMode(), SplitMode::IfMoreThan1Space);
    EXPECT_EQ(props.GetHeaderPos(), 15.0);
    // The 8.0 reader bounds this shift only from above, at 200, so -500 is carried over unchanged.
    EXPECT_EQ(props.GetEvenPagesShift(), -500.0);
    EXPECT_TRUE(props.GetUseHeader()); // the reader's defaults for a present element
    // The skipped band at 40 is a gap: 0..39, then 90 open.
    ASSERT_EQ(first.GetSections().size(), 2u);
    EXPECT_EQ(first.GetSections()[0]->GetRect().Y1, 0.0);
    // The top of the skipped band at 40 still ends the band before it: 40 - 1 = 39.
    EXPECT_EQ(first.GetSections()[0]->GetRect().Y2, 39.0);
    EXPECT_EQ(first.GetSections()[1]->GetRect().Y1, 90.0);
    EXPECT_EQ(first.GetSections()[1]->GetRect().Y2, 0.0);
    // The repaired lines: skip at 0, text moved to 2, then 10.
    const TableStructure& ts = *first.GetSections()[0]->GetTableStructure();
    EXPECT_EQ(Positions(ts), (std::vector<double>{0, 2, 10}));
    EXPECT_EQ(ts.GetVertLines()[0].GetType(), ColumnType::Skipped);
    EXPECT_EQ(ts.GetVertLines()[1].GetType(), ColumnType::Text);
    EXPECT_EQ(ts.GetHLsCalcParams().GetMode(), HLsCalcMode::KeyCol);
    EXPECT_EQ(ts.GetHLsCalcParams().GetKeyColNo(), 2u);
    EXPECT_EQ(ts.GetHLsCalcParams().GetShift(), 4.0);
    const PageGroup& second = *s.GetPageGroups()[1];
    EXPECT_EQ(second.GetFirstPage(), 5u);
    // The range "5-" has no end, which becomes the largest 32-bit unsigned number.
    EXPECT_EQ(second.GetLastPage(), 4294967295u);
    EXPECT_TRUE(second.GetPageRangeProps().GetUseHeader());

    // Without "PageRangeProps": flags false, 12 and 12, never.
    s.Load_8_0(trees_.Tree(OldSheet(Group8("-", Section8(0)))));
    EXPECT_EQ(s.GetPageGroups()[0]->GetPageRangeProps(), PageRangeProps());
    EXPECT_EQ(s.GetPageGroups()[0]->GetFirstPage(), 1u);
    s.Load_8_0(trees_.Tree(OldSheet(Group8("-7", Section8(0)) + Group8("8", Section8(0)))));
    EXPECT_EQ(s.GetPageGroups()[0]->GetLastPage(), 7u);
    // A single number in the last group is expected to run to the largest page, unlike 9.0, where
    // it is both first and last page.
    EXPECT_EQ(s.GetPageGroups()[1]->GetLastPage(), 4294967295u);
}

// Each row breaks one rule of an otherwise valid sheet, and its frames show at which stage the
// error arose: while a child was read, after the children, or on conversion to the current
// classes.
TEST_F(OlderRecords, FailingSpreadsheets80)
{
    // Added by the outermost reader to errors of its children, so it closes their lists. A rule of
    // the sheet itself, such as the order of pages, gives a single frame of this function.
    const Frame sheet{"Vexel::wrongFormat", "Zorvane::Vexel::Spreadsheet::Load_8_0"};
    const Frame data{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroupData::Load_8_0"};
    // The range is read while the group's children are walked, so a bad number such as 0 gives the
    // group's name twice. The order check on "5-2" comes after the children and gives it once.
    const Frame group{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load_8_0"};
    // Appears only where a child of the section failed, as with mode 3 or a bad line type; a
    // duplicate position is found after the children and goes without it.
    const Frame section{"Vexel::wrongFormat", "Zorvane::Vexel::G8::Section::Load"};
    const Frame line{"Vexel::wrongFormat", "Zorvane::Vexel::G8::VertLine::Load"};
    const Frame props{"Vexel::wrongFormat", "Zorvane::Vexel::G8::PageRangePropsBase::Load"};
    const char* const kSection = "Zorvane::Vexel::G8::Section::Load";
    // A valid band at top 0, so the page-range rows fail by their range alone.
    const std::string one = Section8(0);
    // Page ranges must start at 1 and join without gaps: 1-4 then 6-9 fails with 6, and 1-4 then
    // 4-9 with 4. The first band must lie at 0, so tops 10 and 40 fail with 10. Lines Skip 0, Text
    // 0 and 2 are not repaired, because the third is not above 2, and fail with the double 0.
    // Shift -1 and the bad split codes pass the reader and fail only on conversion, so only the
    // sheet adds a frame.
    const OldFailCase cases[] = {
        {OldSheet(""), {{"Vexel::wrongFormat", "Zorvane::Vexel::Spreadsheet::Load_8_0"}}},
        {OldSheet(Group8("2-4", one)), {{"Vexel::wrongFormat", "Zorvane::Vexel::Spreadsheet::Load_8_0", u"2"}}},
        {OldSheet(Group8("1-4", one) + Group8("6-9", one)),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::Spreadsheet::Load_8_0", u"6"}}},
        {OldSheet(Group8("1-", one) + Group8("5-9", one)),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::Spreadsheet::Load_8_0", u"5"}}},
        {OldSheet(Group8("1-4", one) + Group8("4-9", one)),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::Spreadsheet::Load_8_0", u"4"}}},
        {OldSheet(Group8("5-2", one)), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load_8_0", u"5"}, sheet}},
        {OldSheet(Group8("0-2", one)),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load_8_0", u"0"}, group, sheet}},
        {OldSheet(Group8("a", one)), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load_8_0"}, group, sheet}},
        {OldSheet(Group8("", one)), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load_8_0"}, group, sheet}},
        {OldSheet("<PageGroup>" + one + "</PageGroup>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load_8_0"}, sheet}},
        {OldSheet(Group8("1", "")), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroupData::Load_8_0"}, sheet}},
        {OldSheet(Group8("1", Section8(10) + Section8(40))),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroupData::Load_8_0", u"10"}, sheet}},
        {OldSheet(Group8("1", one + Section8(0))),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroupData::Load_8_0", u"0"}, sheet}},
        {OldSheet(Group8("1", Section8(-1))), {{"Vexel::wrongFormat", kSection, u"-1"}, data, sheet}},
        {OldSheet(Group8("1", Section8(0, ""))), {{"Vexel::wrongFormat", kSection}, data, sheet}},
        {OldSheet(Group8("1", Section8(0, Line8(0) + Line8(5) + Line8(5)))),
         {{"Vexel::wrongFormat", kSection, u"5"}, data, sheet}},
        {OldSheet(Group8("1", Section8(0, Line8(0, "Skip") + Line8(0, "Text") + Line8(2)))),
         {{"Vexel::wrongFormat", kSection, u"0"}, data, sheet}},
        {OldSheet(Group8("1", Section8(0, Line8(3)))), {{"Vexel::wrongFormat", kSection}, data, sheet}},
        {OldSheet(Group8("1", Section8(0, Line8(0), "<HorLinesCalcKeyColumn>1</HorLinesCalcKeyColumn>"))),
         {{"Vexel::wrongFormat", kSection, u"1"}, data, sheet}},
        {OldSheet(Group8("1", Section8(0, Line8(0), "<HorLinesCalcMode>3</HorLinesCalcMode>"))),
         {{"Vexel::wrongFormat", kSection, u"3"}, section, data, sheet}},
        {OldSheet(Group8("1", Section8(0, Line8(0, "text")))),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G8::VertLine::Load"}, line, section, data, sheet}},
        {OldSheet(Group8("1", Section8(0, Line8(-2)))),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G8::VertLine::Load", u"-2"}, section, data, sheet}},
        {OldSheet(Group8("1", Section8(0, Line8(0), "<HorLinesShift>-1</HorLinesShift>"))),
         {{"Vexel::outOfRange", "Zorvane::Vexel::HLsCalcParams::SetShift"}, sheet}},
        {OldSheet(Group8("1", one + "<PageRangeProps><ShiftEvenPages>201</ShiftEvenPages></PageRangeProps>")),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G8::PageRangePropsBase::Load", u"201"}, sheet}},
        {OldSheet(Group8("1", one + "<PageRangeProps><HeaderPos>x</HeaderPos></PageRangeProps>")),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"x"}, props, sheet}},
        {OldSheet(Group8("1", one + "<PageRangeProps><SplitMode>1</SplitMode><NumOfSpacesToCutTokens>3"
                                    "</NumOfSpacesToCutTokens></PageRangeProps>")),
         {{"Vexel::inconsistency", "Zorvane::Vexel::G8::PageRangePropsBase::GetSplitMode", u"3"}, sheet}},
        {OldSheet(Group8("1", one + "<PageRangeProps><SplitMode>5</SplitMode></PageRangeProps>")),
         {{"Vexel::inconsistency", "Zorvane::Vexel::G8::PageRangePropsBase::GetSplitMode", u"5"}, sheet}},
    };
    // One object takes all the refused sheets in turn, so a failed load must leave it usable for
    // the next.
    Spreadsheet s;
    for (const OldFailCase& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(Raised([&] { s.Load_8_0(trees_.Tree(c.xml)); }), c.frames));
    }
    // The reader refuses a section without lines, so this check is reached only with a record made
    // by hand.
    G8::Section empty;
    EXPECT_TRUE(HasFrames(Raised([&] { empty.IsSkipped(); }),
                          {{"Vexel::inconsistency", "Zorvane::Vexel::G8::Section::IsSkipped"}}));
    G8::VertLine bad;
    // The reader stores only 0, 1 or 2, so 3 has to be set directly to reach the check in the
    // conversion.
    bad.ColumnType = 3;
    VertLine current;
    EXPECT_TRUE(HasFrames(Raised([&] { current = bad; }), {{"Vexel::inconsistency", "Zorvane::Vexel::VertLine::operator =", u"3"}}));
}

// The position is text here, so that a value such as nan can be written.
std::string Line9(const std::string& pos, const std::string& more = "")
{
    return "<VertLine><Pos>" + pos + "</Pos>" + more + "</VertLine>";
}
std::string Group9(const std::string& range, const std::string& body)
{
    return "<PageGroup><PageRange>" + range + "</PageRange>" + body + "</PageGroup>";
}
// Has no default line, unlike Section8: a section that names a table structure needs none, and an
// empty body builds the refused case without lines.
std::string Section9(const std::string& top, const std::string& body)
{
    return "<Section><PosTop>" + top + "</PosTop>" + body + "</Section>";
}

// The record is read first and converted in a second step. Two further loads look at the G9
// records alone.
TEST_F(OlderRecords, Spreadsheets90)
{
    G9::Spreadsheet g9;
    // Lines at 100, 0 and 50 and the range 4-6 before 1-3 are out of order, so the reader must
    // sort both. Key column 5 lies beyond the three lines; in mode 1 it is set to 0 instead of
    // being refused.
    g9.Load(trees_.Tree(OldSheet(
        "<TableStructure><Name>Wide</Name>" + Line9("100", "<ColumnType>3</ColumnType>") + Line9("0") +
        Line9("50", "<ColumnType>2</ColumnType><ColumnName>Amount</ColumnName>") +
        "<HorLinesCalcMode>1</HorLinesCalcMode><HorLinesCalcKeyColumn>5</HorLinesCalcKeyColumn>"
        "<HorLinesShift>2.5</HorLinesShift></TableStructure>" +
        Group9("4-6",
               Section9("10", "<TableStructureName>Wide</TableStructureName>") +
                   Section9("50", Line9("0") + Line9("30")) + "<IsElastic>true</IsElastic>" +
                   "<PageRangeProps><SplitMode>5</SplitMode><EvenPagesShift>-200</EvenPagesShift></PageRangeProps>") +
        Group9("1-3", Section9("0", "<Name>Own</Name>" + Line9("0") + Line9("7"))))));
    const Spreadsheet s(g9);
    EXPECT_TRUE(s.GetMatchers().empty());
    ASSERT_EQ(s.GetTableStructures().size(), 1u);
    const TableStructure& wide = *s.GetTableStructures()[0];
    EXPECT_EQ(wide.GetName(), u"Wide");
    EXPECT_EQ(Positions(wide), (std::vector<double>{0, 50, 100}));
    EXPECT_EQ(wide.GetVertLines()[1].GetType(), ColumnType::Text);
    EXPECT_EQ(wide.GetVertLines()[1].GetName(), u"Amount");
    EXPECT_EQ(wide.GetVertLines()[2].GetType(), ColumnType::Skipped);
    EXPECT_EQ(wide.GetHLsCalcParams().GetMode(), HLsCalcMode::VG);
    EXPECT_EQ(wide.GetHLsCalcParams().GetKeyColNo(), 0u);
    EXPECT_EQ(wide.GetHLsCalcParams().GetShift(), 2.5);
    ASSERT_EQ(s.GetPageGroups().size(), 2u);
    const PageGroup& first = *s.GetPageGroups()[0];
    EXPECT_EQ(first.GetFirstPage(), 1u);
    EXPECT_EQ(first.GetLastPage(), 3u);
    // An inline structure with a name keeps its lines.
    const Section& own = *first.GetSections().at(0);
    EXPECT_EQ(own.GetTSName(), u"");
    EXPECT_EQ(own.GetTableStructure()->GetName(), u"Own");
    EXPECT_EQ(Positions(*own.GetTableStructure()), (std::vector<double>{0, 7}));
    const PageGroup& second = *s.GetPageGroups()[1];
    EXPECT_TRUE(second.GetIsElastic());
    EXPECT_EQ(second.GetPageRangeProps().GetSplitMode(), SplitMode::IfMoreThan2Spaces);
    EXPECT_EQ(second.GetPageRangeProps().GetEvenPagesShift(), -200.0);
    ASSERT_EQ(second.GetSections().size(), 2u);
    const Section& named = *second.GetSections()[0];
    EXPECT_EQ(named.GetTSName(), u"Wide");
    // Only the name is carried over: the section does not take a copy of the lines of "Wide".
    EXPECT_TRUE(named.GetTableStructure()->GetVertLines().empty());
    EXPECT_EQ(named.GetRect().Y1, 10.0);
    EXPECT_EQ(named.GetRect().Y2, 49.0);
    const Section& inline_ = *second.GetSections()[1];
    EXPECT_EQ(Positions(*inline_.GetTableStructure()), (std::vector<double>{0, 30}));
    EXPECT_EQ(inline_.GetRect().Y2, 0.0);

    // Tops 10 and 10.5: the filled-in bottom lies above its top, as 9.0 had it.
    g9.Load(trees_.Tree(OldSheet(Group9("2", Section9("10", Line9("0")) + Section9("10.5", Line9("0"))))));
    EXPECT_EQ(g9.PageGroups[0]->Sections[0]->PosBottom, 9.5);
    g9.Load(trees_.Tree(OldSheet(Group9("3", "<PageRangeProps><UseHeader>1</UseHeader></PageRangeProps>"
                                             "<PageRangeProps><HeaderPos>3</HeaderPos></PageRangeProps>"))));
    // The second PageRangeProps starts again from the defaults, so the flag set by the first is
    // lost. The group has no sections, which 9.0 accepts.
    EXPECT_FALSE(g9.PageGroups[0]->PageRangeProps.UseHeader);
    EXPECT_EQ(g9.PageGroups[0]->FirstPage, 3u);
    EXPECT_EQ(g9.PageGroups[0]->LastPage, 3u);
}

TEST_F(OlderRecords, FailingSpreadsheets90)
{
    const Frame sheet{"Vexel::wrongFormat", "Zorvane::Vexel::G9::Spreadsheet::Load"};
    const Frame data{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageGroupData::Load"};
    // Errors in sections and settings pass through PageGroupData and do not get this frame, since
    // the base reader runs outside the group's own loop.
    const Frame group{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageGroup::Load"};
    // The inline structure is read inside the section's try, so its missing lines also get this
    // frame. A missing PosTop is found later and does not.
    const Frame section{"Vexel::wrongFormat", "Zorvane::Vexel::G9::Section::Load"};
    const Frame ts{"Vexel::wrongFormat", "Zorvane::Vexel::G9::TableStructure::Load"};
    const Frame line{"Vexel::wrongFormat", "Zorvane::Vexel::G9::VertLine::Load"};
    const Frame props{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageRangePropsBase::Load"};
    const char* const kTS = "Zorvane::Vexel::G9::TableStructure::Load";
    // A group without sections is valid in 9.0 and gives the sheet the page group it must have.
    const std::string one = Group9("1", "");
    const auto named = [](const std::string& body) { return "<TableStructure><Name>T</Name>" + body + "</TableStructure>"; };
    // Codes fail in two ways: 7 is a number out of range and gives inconsistency, "text" is no
    // number and gives wrongFormat. In mode 2 key column 5 fails with the mode, 2, as text. A band
    // 10 to 60 rejects a next top of 50, and tops 0.5 and 0.75 fail because the filled-in bottom
    // would be 0.75 - 1 = -0.25. The name "a " fails while it is read, before the missing lines of
    // that structure are noticed.
    const OldFailCase cases[] = {
        {OldSheet(named(Line9("0", "<ColumnType>7</ColumnType>")) + one),
         {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"7"}, line, ts, sheet}},
        {OldSheet(named(Line9("0", "<ColumnType>0</ColumnType>")) + one),
         {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"0"}, line, ts, sheet}},
        {OldSheet(named(Line9("0", "<ColumnType>text</ColumnType>")) + one),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"text"}, line, ts, sheet}},
        {OldSheet(named(Line9("nan")) + one),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G9::VertLine::SetPos"}, line, ts, sheet}},
        {OldSheet(named(Line9("0", "<ColumnName><x/></ColumnName>")) + one),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::VertLine::Load", u"ColumnName"}, line, ts, sheet}},
        {OldSheet(named("") + one), {{"Vexel::wrongFormat", kTS}, sheet}},
        {OldSheet(named(Line9("0") + Line9("100") + Line9("100")) + one), {{"Vexel::wrongFormat", kTS, u"100"}, sheet}},
        {OldSheet(named(Line9("10") + Line9("100")) + one), {{"Vexel::wrongFormat", kTS}, sheet}},
        {OldSheet(named(Line9("0") +
                        "<HorLinesCalcMode>2</HorLinesCalcMode><HorLinesCalcKeyColumn>5</HorLinesCalcKeyColumn>") +
                  one),
         {{"Vexel::wrongFormat", kTS, u"2"}, sheet}},
        {OldSheet(named(Line9("0") + "<HorLinesCalcMode>3</HorLinesCalcMode>") + one),
         {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"3"}, ts, sheet}},
        {OldSheet(named(Line9("0") + "<HorLinesShift>-1</HorLinesShift>") + one),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G9::TableStructure::SetHorLinesShift"}, ts, sheet}},
        {OldSheet("<TableStructure><Name>a </Name></TableStructure>" + one),
         {{"Vexel::wrongParam", "Zorvane::Vexel::G9::TableStructure::SetName", u"a "}, ts, sheet}},
        {OldSheet("<TableStructure>" + Line9("0") + "</TableStructure>" + one),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::Spreadsheet::Load"}}},
        {OldSheet(named(Line9("0")) + named(Line9("0")) + one),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::Spreadsheet::Load", u"T"}}},
        {OldSheet(named(Line9("0"))), {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::Spreadsheet::Load"}}},
        {OldSheet("<Name><x/></Name>" + one),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::Spreadsheet::Load", u"Name"}, sheet}},
        {OldSheet("<Name> N</Name>" + one),
         {{"Vexel::wrongParam", "Zorvane::Vexel::G9::Spreadsheet::SetName", u" N"}, sheet}},
        // Nested sections: an inline structure without lines.
        {OldSheet(Group9("1", Section9("0", ""))), {{"Vexel::wrongFormat", kTS}, section, data, sheet}},
        {OldSheet(Group9("1", "<Section>" + Line9("0") + "</Section>")),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::Section::Load"}, data, sheet}},
        {OldSheet(Group9("1", Section9("5", Line9("0") + "<PosBottom>5</PosBottom>"))),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::Section::Load", u"5"}, data, sheet}},
        {OldSheet(Group9("1", Section9("-1", Line9("0")))),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G9::Section::SetPosTop"}, section, data, sheet}},
        {OldSheet(Group9("1", Section9("nan", Line9("0")))),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G9::Section::SetPosTop"}, section, data, sheet}},
        {OldSheet(Group9("1", Section9("0", "<PosBottom><x/></PosBottom>"))),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::Section::Load", u"PosBottom"}, section, data, sheet}},
        {OldSheet(Group9("1", Section9("10", Line9("0") + "<PosBottom>60</PosBottom>") + Section9("50", Line9("0")))),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageGroupData::Load", u"50"}, sheet}},
        {OldSheet(Group9("1", Section9("10", Line9("0")) + Section9("10", Line9("0")))),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageGroupData::Load", u"10"}, sheet}},
        {OldSheet(Group9("1", Section9("0.5", Line9("0")) + Section9("0.75", Line9("0")))),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G9::Section::SetPosBottom"}, sheet}},
        {OldSheet(Group9("1", "<IsElastic><x/></IsElastic>")),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageGroupData::Load", u"IsElastic"}, data, sheet}},
        {OldSheet(Group9("1", "<PageRangeProps><SplitMode>0</SplitMode></PageRangeProps>")),
         {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"0"}, props, data, sheet}},
        {OldSheet(Group9("1", "<PageRangeProps><EvenPagesShift>200.5</EvenPagesShift></PageRangeProps>")),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G9::PageRangePropsBase::SetEvenPagesShift"}, props, data, sheet}},
        {OldSheet(Group9("1", "<PageRangeProps><HeaderPos>-1</HeaderPos></PageRangeProps>")),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G9::PageRangePropsBase::SetHeaderPos"}, props, data, sheet}},
        {OldSheet(Group9("1", "<PageRangeProps><UseFooter><x/></UseFooter></PageRangeProps>")),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageRangePropsBase::Load", u"UseFooter"}, props, data, sheet}},
        {OldSheet(Group9("5-2", "")), {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageGroup::Load", u"5"}, sheet}},
        {OldSheet(Group9("0", "")),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageGroup::Load", u"0"}, group, sheet}},
        {OldSheet(Group9("-3", "")), {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageGroup::Load"}, group, sheet}},
        {OldSheet(Group9("3-", "")), {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageGroup::Load"}, group, sheet}},
        {OldSheet(Group9("1-2-3", "")), {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageGroup::Load"}, group, sheet}},
        {OldSheet("<PageGroup/>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageGroup::Load"}, sheet}},
        {OldSheet(Group9("1-3", "") + Group9("3-5", "")),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::Spreadsheet::Load", u"3"}}},
        {OldSheet(Group9("1", "<IsElastic>1</IsElastic>") + Group9("2", "<IsElastic>1</IsElastic>")),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::G9::Spreadsheet::Load"}}},
    };
    G9::Spreadsheet s;
    for (const OldFailCase& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(Raised([&] { s.Load(trees_.Tree(c.xml)); }), c.frames));
    }
    // Codes no 9.0 reader lets through are refused on the way over.
    G9::PageRangePropsBase props9;
    props9.SplitMode = 0;
    PageRangeProps current;
    EXPECT_TRUE(HasFrames(Raised([&] { current = props9; }),
                          {{"Vexel::inconsistency", "Zorvane::Vexel::PageRangeProps::operator =", u"0"}}));
    G9::TableStructure ts9;
    // The default line has type 1 and converts, so the assignment gets as far as the mode.
    ts9.VertLines.emplace_back();
    ts9.HorLinesCalcMode = 3;
    TableStructure target;
    EXPECT_TRUE(HasFrames(Raised([&] { target = ts9; }),
                          {{"Vexel::inconsistency", "Zorvane::Vexel::TableStructure::operator =", u"3"}}));
    // The lines are converted before the mode is checked, and a valid mode here leaves the type as
    // the one value to refuse.
    ts9.HorLinesCalcMode = 0;
    ts9.VertLines[0].ColumnType = 0;
    EXPECT_TRUE(HasFrames(Raised([&] { target = ts9; }),
                          {{"Vexel::inconsistency", "Zorvane::Vexel::VertLine::operator =", u"0"}}));
}

TEST_F(OlderRecords, SplitWords70)
{
    std::vector<std::int32_t> n;
    // Runs of spaces, spaces at both ends and a plus sign are accepted.
    StrToArr(u"  10   0 +3 ", n);
    EXPECT_EQ(n, (std::vector<std::int32_t>{10, 0, 3}));
    // The vector still holds three numbers here, so this shows that StrToArr clears it.
    StrToArr(u"", n);
    EXPECT_TRUE(n.empty());
    // Only U+0020 separates words, so the tab stays inside one word that is no number.
    EXPECT_TRUE(HasFrames(Raised([&] { StrToArr(u"1\t2", n); }), {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToArr"}}));
    TableStructure ts;
    // After sorting, the words apply to 0, 10 and 25 in turn: x gives auto, @ text and - skipped,
    // and D is surplus.
    ts.Load_7_0_Server(trees_.Tree("<P><aVLines>10 0 25</aVLines><aVLineTypes>x  @ - D</aVLineTypes></P>"));
    EXPECT_EQ(Positions(ts), (std::vector<double>{0, 10, 25}));
    EXPECT_EQ(ts.GetVertLines()[0].GetType(), ColumnType::Auto);
    EXPECT_EQ(ts.GetVertLines()[1].GetType(), ColumnType::Text);
    EXPECT_EQ(ts.GetVertLines()[2].GetType(), ColumnType::Skipped);
    // Without aVLines the types are not looked at, and the lines of the load before are gone.
    ts.Load_7_0_CL(trees_.Tree("<P><aVLineTypes>-</aVLineTypes></P>"));
    EXPECT_TRUE(ts.GetVertLines().empty());
    EXPECT_TRUE(HasFrames(Raised([&] { ts.IsSkipped(); }),
                          {{"Vexel::inconsistency", "Zorvane::Vexel::TableStructure::IsSkipped"}}));
}

} // namespace
} // namespace Zorvane::Vexel
