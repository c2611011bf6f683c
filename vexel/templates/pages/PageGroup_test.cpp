/*
 * Tests reading and saving of sections, page-range settings and page groups, using small XML
 * strings that trees_ turns into property trees. Successful loads are checked field by field;
 * failures run through tables of FailCase, with the expected error frames listed from the
 * innermost outwards. A check made while a child is being read brings a second frame from the
 * reader, and a check made after the children does not, so the frame lists also pin down where a
 * test happens.
 */
#include "vexel/templates/pages/PageGroup.h"

#include <gtest/gtest.h>

#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/props/Property.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Trees.h"
#include "vexel/templates/pages/Section.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

class Pages : public Quelm::Testing::QuelmInit {
protected:
    Testing::Trees trees_;
};

// One input that must be refused and the frames its error must carry, starting with the place that
// raised it.
struct FailCase {
    std::string xml;
    std::vector<Frame> frames;
};

// The frames that the readers put around an error from one of their children; they carry no third
// value.
const Frame kSectionLoad{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load"};
const Frame kPRPLoad{"Vexel::wrongFormat", "Zorvane::Vexel::PageRangeProps::Load"};
const Frame kDataLoad{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroupData::Load"};
const Frame kGroupLoad{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load"};

// The default name satisfies the rule that a table has either TSName or TS. Pass other text in
// more to break that rule or to add children.
std::string Table(const std::string& rect, const std::string& more = "<TSName>T</TSName>")
{
    return "<Table>" + more + "<Rect>" + rect + "</Rect></Table>";
}

TEST_F(Pages, SectionReading)
{
    Section s;
    s.Load(trees_.Tree(Table("<Y1>10</Y1>") ));
    EXPECT_EQ(s.GetRect().Y1, 10.0);
    // No Y2 was given, and 0 stands for an open lower edge.
    EXPECT_EQ(s.GetRect().Y2, 0.0);
    EXPECT_EQ(s.GetTSName(), u"T");
    // Writing out the default values of X1 and Y2 is allowed, and an empty TSName counts as given.
    // TRUE is read as a boolean, while "yes" is refused in the table below.
    s.Load(trees_.Tree(Table("<Y1>10</Y1><X1>-1</X1><Y2>0</Y2>", "<TSName/><Y1IsACutOff>TRUE</Y1IsACutOff>")));
    EXPECT_TRUE(s.GetY1IsACutOff());

    // The first two cases have both and neither of TSName and TS, reported as 1 and 0. The edge
    // cases after them have one frame because the band is tested after the children; from the
    // Width case on, the error arises inside a child and has two.
    const FailCase cases[] = {
        {"<Table><TSName>T</TSName><TS/><Rect><Y1>1</Y1></Rect></Table>", {{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load", u"1"}}},
        {"<Table><Rect><Y1>1</Y1></Rect></Table>", {{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load", u"0"}}},
        {Table("<Y1>20</Y1><Y2>20</Y2>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load", u"20"}}},
        {Table("<Y1>20</Y1><Y2>nan</Y2>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load", u"nan"}}},
        {Table("<Y1>nan</Y1>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load", u"nan"}}},
        {Table("<Y1>1</Y1><X1>0</X1>"), {{"Vexel::notImplemented", "Zorvane::Vexel::Section::Load", u"0"}}},
        {Table("<Y1>1</Y1><X2>3</X2>"), {{"Vexel::notImplemented", "Zorvane::Vexel::Section::Load", u"3"}}},
        {Table("<Y2>5</Y2>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load"}}},
        {Table("<Y1>-1</Y1>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load"}}},
        {Table("<Y1>-2</Y1>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load", u"-2"}}},
        {Table("<Width>1</Width>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load", u"Rect"}, kSectionLoad}},
        {Table("<Y1><a/></Y1>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load", u"Y1"}, kSectionLoad}},
        {Table("<Y1>1</Y1>", "<TSName>T</TSName><Y1IsACutOff>yes</Y1IsACutOff>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"yes"}, kSectionLoad}},
        {Table("<Y1>1</Y1>", "<TS><Name>X</Name></TS>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::TableStructure::Load"}, kSectionLoad}},
        {Table("<Y1>1</Y1>", "<TSName>T</TSName><Foo/>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load", u"Foo"}, kSectionLoad}},
    };
    // The cases load into the same object, so none may depend on what an earlier failure left
    // behind.
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(Raised([&] { s.Load(trees_.Tree(c.xml)); }), c.frames));
    }
    // Both pairs fail on the bottom, which must be greater than the top, so the bottom is the
    // value reported.
    EXPECT_TRUE(HasFrames(Raised([] { Section(0, 0); }), {{"Vexel::wrongParam", "Zorvane::Vexel::Section::Section", u"0"}}));
    EXPECT_TRUE(HasFrames(Raised([] { Section(5, 3); }), {{"Vexel::wrongParam", "Zorvane::Vexel::Section::Section", u"3"}}));
}

TEST_F(Pages, PageRangePropsReading)
{
    PageRangeProps p;
    // -200 and 0 are the lowest values their setters accept, so this also checks that the limits
    // are inclusive.
    p.Load(trees_.Tree("<P><SplitMode>betweenWords</SplitMode><EvenPagesShift>-200</EvenPagesShift><HeaderPos>0</HeaderPos>"
                       "<UseHeader>1</UseHeader></P>"));
    EXPECT_EQ(p.GetSplitMode(), SplitMode::BetweenWords);
    EXPECT_EQ(p.GetEvenPagesShift(), -200.0);
    EXPECT_TRUE(p.GetUseHeader());
    // An empty element has to bring back the defaults over the settings loaded above, which fails
    // if Load stops resetting.
    p.Load(trees_.Tree("<P/>"));
    EXPECT_EQ(p, PageRangeProps());
    // The split mode is matched with its case: betweenWords was accepted above, BetweenWords is
    // refused. The setters raise inside the child reader, which is why their outOfRange is
    // followed by the frame of Load.
    const FailCase cases[] = {
        {"<P><SplitMode>BetweenWords</SplitMode></P>", {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"BetweenWords"}, kPRPLoad}},
        {"<P><HeaderPos>-1</HeaderPos></P>", {{"Vexel::outOfRange", "Zorvane::Vexel::PageRangeProps::SetHeaderPos"}, kPRPLoad}},
        {"<P><EvenPagesShift>200.5</EvenPagesShift></P>", {{"Vexel::outOfRange", "Zorvane::Vexel::PageRangeProps::SetEvenPagesShift"}, kPRPLoad}},
        {"<P><FooterPos>nan</FooterPos></P>", {{"Vexel::outOfRange", "Zorvane::Vexel::PageRangeProps::SetFooterPos"}, kPRPLoad}},
        {"<P><UseHeaders>1</UseHeaders></P>", {{"Vexel::wrongFormat", "Zorvane::Vexel::PageRangeProps::Load", u"UseHeaders"}, kPRPLoad}},
        {"<P><UseFooter>1<x/></UseFooter></P>", {{"Vexel::wrongFormat", "Zorvane::Vexel::PageRangeProps::Load", u"UseFooter"}, kPRPLoad}},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(Raised([&] { p.Load(trees_.Tree(c.xml)); }), c.frames));
    }
    ExProperty all(u"PageRangeProps", 1, 0);
    PropToStr(PageRangeProps(), all, true);
    // With all set, defaults are written too: four booleans, three numbers and the split mode. The
    // count is asserted first because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(all.Subs.size(), 8u);
    EXPECT_EQ(all.Subs[4].Name, u"HeaderPos");
    EXPECT_EQ(all.Subs[4].Value, u"12");
    EXPECT_EQ(all.Subs[7].Value, u"never");
    PageRangeProps changed;
    // -0.0 lies within the range and equals 0.0 in the member comparison, so the object still
    // equals a default one.
    changed.SetEvenPagesShift(-0.0);
    EXPECT_EQ(changed, PageRangeProps());
}

std::string Group(const std::string& body) { return "<PageGroup>" + body + "</PageGroup>"; }

TEST_F(Pages, PageGroupReading)
{
    PageGroup g;
    // A single number sets both ends of the range, and a child with an unknown name is passed
    // over.
    g.Load(trees_.Tree(Group("<PageRange>3</PageRange><Unknown/>")));
    EXPECT_EQ(g.GetFirstPage(), 3u);
    EXPECT_EQ(g.GetLastPage(), 3u);
    g.Load(trees_.Tree(Group("<PageRange>3-7</PageRange><IsElastic>TRUE</IsElastic>")));
    EXPECT_EQ(g.GetLastPage(), 7u);
    EXPECT_TRUE(g.GetIsElastic());
    g.Load(trees_.Tree(Group("<PageRange>1-4294967295</PageRange>")));
    EXPECT_EQ(g.GetLastPage(), 2147483647u);

    // Sections are ordered; a missing lower edge comes from the next top.
    g.Load(trees_.Tree(Group("<PageRange>1</PageRange>" + Table("<Y1>50</Y1>") + Table("<Y1>0</Y1>"))));
    // The tables arrive as 50, 0 and are sorted to 0, 50. The first lower edge becomes 50 - 1 =
    // 49, and the last stays 0, which is open.
    ASSERT_EQ(g.GetSections().size(), 2u);
    EXPECT_EQ(g.GetSections()[0]->GetRect().Y2, 49.0);
    EXPECT_EQ(g.GetSections()[1]->GetRect().Y2, 0.0);

    const std::string range = "<PageRange>1</PageRange>";
    // A bad PageRange text fails while its child is read and gives two frames; 7-3 and a missing
    // range are found after the children and give one. The overlap cases report the lower
    // section's top. With tops 10 and 10.5 the first lower edge becomes 9.5, above its own top,
    // and the section's index 0 is reported instead.
    const FailCase cases[] = {
        {Group("<PageRange>3-</PageRange>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load"}, kGroupLoad}},
        {Group("<PageRange>-7</PageRange>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load"}, kGroupLoad}},
        {Group("<PageRange>-</PageRange>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load"}, kGroupLoad}},
        {Group("<PageRange></PageRange>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load"}, kGroupLoad}},
        {Group("<PageRange>0-4</PageRange>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load", u"0"}, kGroupLoad}},
        {Group("<PageRange>1-2-3</PageRange>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load"}, kGroupLoad}},
        {Group("<PageRange>1 - 2</PageRange>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load"}, kGroupLoad}},
        {Group("<PageRange>7-3</PageRange>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load", u"7"}}},
        {Group(Table("<Y1>0</Y1>")), {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroup::Load"}}},
        {Group(range + "<Scripts/>"), {{"Vexel::notImplemented", "Zorvane::Vexel::PageGroup::Load"}, kGroupLoad}},
        {Group(range + "<IsElastic><x/></IsElastic>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroupData::Load", u"IsElastic"}, kDataLoad}},
        {Group(range + Table("<Y1>100</Y1>") + Table("<Y1>100</Y1>")),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroupData::Load", u"100"}}},
        {Group(range + Table("<Y1>0</Y1><Y2>80</Y2>") + Table("<Y1>50</Y1>")),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroupData::Load", u"50"}}},
        {Group(range + Table("<Y1>0</Y1><Y2>60</Y2>") + Table("<Y1>50</Y1><Y2>70</Y2>")),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroupData::Load", u"50"}}},
        // Tops less than one apart: the filled-in band would be inverted.
        {Group(range + Table("<Y1>10</Y1>") + Table("<Y1>10.5</Y1>")),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::PageGroupData::Load", u"0"}}},
        {Group(range + "<PageRangeProps><X/></PageRangeProps>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::PageRangeProps::Load", u"X"}, kPRPLoad, kDataLoad}},
        {Group(range + Table("<Y1>-3</Y1>")), {{"Vexel::wrongFormat", "Zorvane::Vexel::Section::Load", u"-3"}, kDataLoad}},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(Raised([&] { g.Load(trees_.Tree(c.xml)); }), c.frames));
    }
}

TEST_F(Pages, PageGroupSaving)
{
    PageGroup g;
    g.Load(trees_.Tree(Group("<PageRange>2-5</PageRange>")));
    ExProperty none(u"PageGroup", 1, 0);
    g.PropToStr(none, false);
    // With defaults left out, the page range is the one child that remains.
    ASSERT_EQ(none.Subs.size(), 1u);
    EXPECT_EQ(none.Subs[0].Name, u"PageRange");
    EXPECT_EQ(none.Subs[0].Value, u"2-5");
    g.Load(trees_.Tree(Group("<PageRange>2-5</PageRange>" + Table("<Y1>4</Y1>"))));
    ExProperty all(u"PageGroup", 1, 0);
    g.PropToStr(all, true);
    // The single section adds one Table between the settings and the elastic flag; the page range
    // comes last.
    ASSERT_EQ(all.Subs.size(), 4u);
    EXPECT_EQ(all.Subs[0].Name, u"PageRangeProps");
    // The all flag is passed down, so the eight default settings are written inside their own node
    // as well.
    EXPECT_EQ(all.Subs[0].Subs.size(), 8u);
    EXPECT_EQ(all.Subs[1].Name, u"Table");
    EXPECT_EQ(all.Subs[2].Name, u"IsElastic");
    EXPECT_EQ(all.Subs[2].Value, u"false");
    EXPECT_EQ(all.Subs[3].Name, u"PageRange");
    // No Load has run here: these are the values a newly built object starts with.
    const CSData cs;
    EXPECT_TRUE(cs.GetSections().empty());
    EXPECT_EQ(cs.GetRotation(), 0);
}

} // namespace
} // namespace Zorvane::Vexel
