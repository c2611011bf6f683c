/*
 * Feeds Spreadsheet::Load with XML built from string helpers and parsed through the fixture's
 * trees_, then checks the loaded contents or the frames of the error raised. The success test
 * reuses one Spreadsheet for three loads, so it also shows that a load replaces what the previous
 * one left. The failure test pairs documents with expected frames, and the last test calls
 * CheckArrays directly on a hand-built list.
 */
#include "vexel/templates/Spreadsheet.h"

#include <gtest/gtest.h>

#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/props/Property.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Trees.h"
#include "vexel/ml/Matchers.h"
#include "vexel/ml/testing/Sections.h"
#include "vexel/templates/columns/TableStructure.h"
#include "vexel/templates/pages/PageGroup.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

class SpreadsheetTest : public Quelm::Testing::QuelmInit {
protected:
    Testing::Trees trees_;
};

std::string Sheet(const std::string& body) { return "<Spreadsheet>" + body + "</Spreadsheet>"; }
std::string SheetGroup(const std::string& range, const std::string& more = "")
{
    return "<PageGroup><PageRange>" + range + "</PageRange>" + more + "</PageGroup>";
}
// The empty Col keeps its default position 0, the least that TableStructure::Load accepts: one
// line, the first of them at 0.
std::string SheetTS(const std::string& name) { return "<TS><Name>" + name + "</Name><Col/></TS>"; }
// A finalized table matcher, which loads without training; none named
// when the name is empty.
std::string Matcher(const std::string& name)
{
    std::string section = ML::Testing::FinalizedTableSection(name);
    // 13 is the length of the empty Name element, 6 characters to open it and 7 to close it. Were
    // it absent, find would give npos and replace would throw std::out_of_range.
    if (name.empty())
        section.replace(section.find("<Name></Name>"), 13, "");
    return section;
}
std::string Untrained(const std::string& name)
{
    return ML::Testing::TableSection(name, ML::Testing::BandSample(100) + ML::Testing::BandSample(300));
}

const char* const kLoad = "Zorvane::Vexel::Spreadsheet::Load";

TEST_F(SpreadsheetTest, LoadsAndTrainsOnce)
{
    Spreadsheet s;
    // U has no table structure, yet loads beside the matched T; the failure table below refuses
    // structure T with matcher U alone.
    s.Load(trees_.Tree(Sheet(SheetTS("T") + Untrained("T") + Untrained("U"))));
    ASSERT_EQ(s.GetMatchers().size(), 2u);
    for (const auto& m : s.GetMatchers()) {
        EXPECT_EQ(m->GetState(), ML::Matcher::trained);
        EXPECT_FALSE(m->GetBand(ML::TableMatcher::sectionTop).GetSensors().empty());
    }
    // Finalized matchers are not trained again: their sensors stay as stored.
    s.Load(trees_.Tree(Sheet(SheetTS("T") + Matcher("T") + Matcher("U"))));
    ASSERT_EQ(s.GetMatchers().size(), 2u);
    EXPECT_EQ(s.GetMatchers()[1]->GetState(), ML::Matcher::finalized);
    EXPECT_EQ(s.GetMatchers()[1]->GetBand(ML::TableMatcher::pageHeader).GetSensors().size(), 1u);

    // The groups are given as 5-9, then 1-3, and come back ordered by page, so index 0 starts at
    // page 1. One elastic group and an empty name are accepted.
    s.Load(trees_.Tree(Sheet("<Name></Name>" + SheetGroup("5-9") + SheetGroup("1-3", "<IsElastic>1</IsElastic>"))));
    ASSERT_EQ(s.GetPageGroups().size(), 2u);
    EXPECT_EQ(s.GetPageGroups()[0]->GetFirstPage(), 1u);
    EXPECT_EQ(s.GetName(), u"");
}

TEST_F(SpreadsheetTest, FrameLists)
{
    struct Case {
        std::string xml;
        std::vector<Frame> frames;
    };
    // Errors of children are expected with the child's own frames, such as SetName's or the two of
    // PageGroup::Load. Some rows differ little from documents that load above: finalized T and U
    // pass, untrained T with finalized U fails; one elastic group passes, two fail. Ranges 1-3 and
    // 3-9 share page 3, the frame's argument. Two matchers M give 2, 1, 0, M: list size, index of
    // the repeat, index of the first, name.
    const Case cases[] = {
        {Sheet("<Name>S</Name>"), {{"Vexel::wrongFormat", kLoad}}},
        {Sheet(SheetTS("T") + Matcher("U")), {{"Vexel::wrongFormat", kLoad}}},
        {Sheet("<Matcher><Type>Doc</Type></Matcher>"), {{"Vexel::wrongFormat", kLoad, u"Doc"}}},
        {Sheet("<Matcher><Type>table</Type></Matcher>"), {{"Vexel::wrongFormat", kLoad, u"table"}}},
        {Sheet("<Matcher><Name>x</Name></Matcher>"), {{"Vexel::wrongFormat", kLoad}}},
        {Sheet("<Matcher><Type>Table</Type><Type>Table</Type></Matcher>"),
         {{"Vexel::operationNotAvailable", "Zorvane::Vexel::Property::GetSub", u"Type"}}},
        // Duplicate structure names fail before any training.
        {Sheet(SheetGroup("1") + SheetTS("T") + SheetTS("T") + Matcher("M")), {{"Vexel::wrongFormat", kLoad, u"T"}}},
        {Sheet(SheetGroup("1") + "<TS><Col/></TS>"), {{"Vexel::wrongFormat", kLoad}}},
        {Sheet(SheetTS("T") + Untrained("T") + Matcher("U")), {{"Vexel::wrongFormat", kLoad}}},
        {Sheet(SheetTS("T") + ML::Testing::TableSection("T", "", 0)),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::YMatcher::Load", u"PH"}}},
        {Sheet(SheetTS("T") + "<Matcher><Type>Table</Type><Name>T</Name>" + ML::Testing::Band("PHMatcher", "") +
               ML::Testing::Band("Y1Matcher", "") + ML::Testing::Band("Y2Matcher", "") +
               "<PFMatcher><Type>Y</Type><IsFinalized>true</IsFinalized><Sensors/></PFMatcher></Matcher>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::TableMatcher::Load", u"T", u"0", u"2"}}},
        {Sheet(SheetGroup("1-3") + SheetGroup("3-9")), {{"Vexel::wrongFormat", kLoad, u"3"}}},
        {Sheet(SheetGroup("1", "<IsElastic>1</IsElastic>") + SheetGroup("2", "<IsElastic>true</IsElastic>")),
         {{"Vexel::wrongFormat", kLoad}}},
        {Sheet(SheetGroup("1") + Matcher("M") + Matcher("M")),
         {{"Vexel::wrongParam", "Zorvane::Vexel::CheckArrays", u"2", u"1", u"0", u"M"}}},
        {Sheet(SheetGroup("1") + Matcher("")), {{"Vexel::wrongParam", "Zorvane::Vexel::CheckArrays", u"1", u"0"}}},
        {Sheet(SheetGroup("1", "<Table><TSName>M</TSName><Rect><Y1>0</Y1></Rect></Table>") + Matcher("M")),
         {{"Vexel::wrongFormat", kLoad, u"M"}}},
        {Sheet(SheetGroup("1") + "<XTData/>"), {{"Vexel::notImplemented", kLoad}}},
        {Sheet("<Foo/>"), {{"Vexel::wrongFormat", kLoad, u"Foo"}}},
        {Sheet("<Name><x/></Name>"), {{"Vexel::wrongFormat", kLoad, u"Name"}}},
        {Sheet("<Name>S </Name>"), {{"Vexel::wrongParam", "Zorvane::Vexel::Spreadsheet::SetName", u"S "}}},
        {Sheet(SheetGroup("x")),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load"},
          {"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Spreadsheet s;
        EXPECT_TRUE(HasFrames(Raised([&] { s.Load(trees_.Tree(c.xml)); }), c.frames));
    }
}

// Comparing 200,000 names pairwise would take about 20 billion steps, so a quadratic check would
// show as a very long run.
TEST_F(SpreadsheetTest, ManyNamesCheckedInLinearTime)
{
    std::vector<std::shared_ptr<TableStructure>> list;
    for (int i = 0; i < 200000; ++i) {
        list.push_back(std::make_shared<TableStructure>());
        const std::string digits = std::to_string(i);
        // The digits are ASCII, so widening them one char at a time gives the right text: 7
        // becomes n7.
        list.back()->SetName(u"n" + Quelm::WString(digits.begin(), digits.end()));
    }
    EXPECT_NO_THROW(CheckArrays(list));
    list.push_back(std::make_shared<TableStructure>());
    list.back()->SetName(u"n7");
    list.push_back(nullptr);
    // The repeated n7 is at index 200000 of 200002 entries, its first use at index 7. The null
    // behind it is not reported, as the earlier bad entry wins.
    EXPECT_TRUE(HasFrames(Raised([&] { CheckArrays(list); }),
                          {{"Vexel::wrongParam", "Zorvane::Vexel::CheckArrays", u"200002", u"200000", u"7", u"n7"}}));
    list.pop_back();
    list.pop_back();
    // With both extras removed, the null lands at index 200000, the frame's argument.
    list.push_back(nullptr);
    EXPECT_TRUE(HasFrames(Raised([&] { CheckArrays(list); }),
                          {{"Vexel::wrongParam", "Zorvane::Vexel::CheckArrays", u"200000"}}));
}

} // namespace
} // namespace Zorvane::Vexel
