/*
 * Checks reading, comparing and saving of column lines, row-finding parameters and whole table
 * structures. Each reading test first loads good XML through trees_, then runs a table of bad
 * documents and compares the raised frames, innermost first. Since each Load resets its object,
 * one object serves a whole table of cases. The later tests build on the nesting: a table's error
 * list ends with the frames of the classes inside it, wrapped by its own.
 */
#include "vexel/templates/columns/TableStructure.h"

#include <gtest/gtest.h>

#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/props/Property.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Trees.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

class Columns : public Quelm::Testing::QuelmInit {
protected:
    Testing::Trees trees_;
};

struct ColumnFailCase {
    std::string xml;
    std::vector<Frame> frames;
};

// The frames that the three Load methods add around a child's error. A line at -1 inside a table
// gives SetX1, then kVLLoad, then kTSLoad.
const Frame kVLLoad{"Vexel::wrongFormat", "Zorvane::Vexel::VertLine::Load"};
const Frame kHLLoad{"Vexel::wrongFormat", "Zorvane::Vexel::HLsCalcParams::Load"};
const Frame kTSLoad{"Vexel::wrongFormat", "Zorvane::Vexel::TableStructure::Load"};

TEST_F(Columns, VertLineReading)
{
    VertLine line;
    // X1 appears twice and the later value, 7.5, wins. An empty DefVal is accepted; only one with
    // text is refused.
    line.Load(trees_.Tree("<Col><X1>5</X1><X1>7.5</X1><Type>skipped</Type><Name>a b</Name><DefVal/></Col>"));
    EXPECT_EQ(line.GetX1(), 7.5);
    EXPECT_EQ(line.GetType(), ColumnType::Skipped);
    EXPECT_EQ(line.GetName(), u"a b");
    // The same object is loaded again, so equality with a new VertLine shows that no value of the
    // first load survives.
    line.Load(trees_.Tree("<Col/>"));
    EXPECT_EQ(line, VertLine());
    // Keywords must match exactly: Auto with a capital and text with a leading space are both
    // refused. The texts nan and inf pass conversion and are stopped by SetX1. An unknown child
    // gives two frames from VertLine::Load, the one raised and the one added around it, whereas
    // DefVal is tested after the children are read and gives one.
    const ColumnFailCase cases[] = {
        {"<Col><X1>-1</X1></Col>", {{"Vexel::outOfRange", "Zorvane::Vexel::VertLine::SetX1"}, kVLLoad}},
        {"<Col><X1>nan</X1></Col>", {{"Vexel::outOfRange", "Zorvane::Vexel::VertLine::SetX1"}, kVLLoad}},
        {"<Col><X1>inf</X1></Col>", {{"Vexel::outOfRange", "Zorvane::Vexel::VertLine::SetX1"}, kVLLoad}},
        {"<Col><Type>Auto</Type></Col>", {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"Auto"}, kVLLoad}},
        {"<Col><Type> text</Type></Col>", {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u" text"}, kVLLoad}},
        {"<Col><Width>1</Width></Col>", {{"Vexel::wrongFormat", "Zorvane::Vexel::VertLine::Load", u"Width"}, kVLLoad}},
        {"<Col><Name><b/></Name></Col>", {{"Vexel::wrongFormat", "Zorvane::Vexel::VertLine::Load", u"Name"}, kVLLoad}},
        {"<Col><DefVal>x</DefVal><X1>3</X1></Col>", {{"Vexel::notImplemented", "Zorvane::Vexel::VertLine::Load"}}},
    };
    for (const ColumnFailCase& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(Raised([&] { line.Load(trees_.Tree(c.xml)); }), c.frames));
    }
    // 3 is one past Skipped, the last column type.
    EXPECT_TRUE(HasFrames(Raised([&] { line.SetType(3); }), {{"Vexel::outOfRange", "Zorvane::Vexel::VertLine::SetType"}}));
}

TEST_F(Columns, HLsCalcParamsReading)
{
    HLsCalcParams p;
    // Key column 7 is accepted because there are no columns to test it against at this level.
    p.Load(trees_.Tree("<HLsCalcParams><Mode>keyCol</Mode><KeyColNo>7</KeyColNo><Shift>0</Shift></HLsCalcParams>"));
    EXPECT_EQ(p.GetMode(), HLsCalcMode::KeyCol);
    EXPECT_EQ(p.GetKeyColNo(), 7u);
    p.Load(trees_.Tree("<HLsCalcParams/>"));
    EXPECT_EQ(p, HLsCalcParams());
    // A KeyColNo of -1 fails in the conversion to an unsigned number, before it is stored. A Shift
    // of -0.5 converts well and is refused by the setter, so the two innermost frames differ.
    const ColumnFailCase cases[] = {
        {"<H><Mode>keycol</Mode></H>", {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"keycol"}, kHLLoad}},
        {"<H><KeyColNo>-1</KeyColNo></H>", {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"-1"}, kHLLoad}},
        {"<H><Shift>-0.5</Shift></H>", {{"Vexel::outOfRange", "Zorvane::Vexel::HLsCalcParams::SetShift"}, kHLLoad}},
        {"<H><Shift>nan</Shift></H>", {{"Vexel::outOfRange", "Zorvane::Vexel::HLsCalcParams::SetShift"}, kHLLoad}},
        {"<H><Other/></H>", {{"Vexel::wrongFormat", "Zorvane::Vexel::HLsCalcParams::Load", u"Other"}, kHLLoad}},
    };
    for (const ColumnFailCase& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(Raised([&] { p.Load(trees_.Tree(c.xml)); }), c.frames));
    }
    // With all set, the three defaults are written in the order Mode, KeyColNo, Shift and marked
    // as defaults; without it, the same object writes nothing.
    ExProperty all(u"HLsCalcParams", 1, 0);
    PropToStr(HLsCalcParams(), all, true);
    ASSERT_EQ(all.Subs.size(), 3u);
    EXPECT_EQ(all.Subs[0].Value, u"std");
    EXPECT_EQ(all.Subs[1].Value, u"0");
    EXPECT_EQ(all.Subs[2].Value, u"0");
    EXPECT_EQ(all.Subs[2].IsDefault, 1);
    ExProperty none(u"HLsCalcParams", 1, 0);
    PropToStr(HLsCalcParams(), none, false);
    EXPECT_TRUE(none.Subs.empty());
}

std::string TS(const std::string& body) { return "<TS>" + body + "</TS>"; }
std::string Col(const std::string& x) { return "<Col><X1>" + x + "</X1></Col>"; }

TEST_F(Columns, TableStructureReading)
{
    TableStructure ts;
    // The lines are given as 100, 0, 50 to show that Load sorts them.
    ts.Load(trees_.Tree(TS(Col("100") + Col("0") + Col("50") + "<Name>T</Name><FooterOffset>-5</FooterOffset>")));
    ASSERT_EQ(ts.GetVertLines().size(), 3u);
    EXPECT_EQ(ts.GetVertLines()[0].GetX1(), 0.0);
    EXPECT_EQ(ts.GetVertLines()[1].GetX1(), 50.0);
    EXPECT_EQ(ts.GetVertLines()[2].GetX1(), 100.0);
    EXPECT_EQ(ts.GetName(), u"T");
    EXPECT_EQ(ts.GetFooterOffset(), -5.0);

    // A key column beyond the lines is reset outside keyCol, refused in it.
    ts.Load(trees_.Tree(TS(Col("0") + Col("1") + Col("2") + "<HLsCalcParams><KeyColNo>3</KeyColNo></HLsCalcParams>")));
    EXPECT_EQ(ts.GetHLsCalcParams().GetKeyColNo(), 0u);
    ts.Load(trees_.Tree(
        TS(Col("0") + Col("1") + Col("2") + "<HLsCalcParams><Mode>keyCol</Mode><KeyColNo>2</KeyColNo></HLsCalcParams>")));
    EXPECT_EQ(ts.GetHLsCalcParams().GetKeyColNo(), 2u);

    // The first four cases break rules for the whole table and expect one frame, because those
    // checks run after the children are read. The others fail inside a child and get kTSLoad on
    // top. They need no Col, since the child's error comes before the test for missing lines. In
    // the keyCol case the arguments 3 and 3 are the key column and the number of lines.
    const ColumnFailCase cases[] = {
        {"<TS><Name>T</Name></TS>", {{"Vexel::wrongFormat", "Zorvane::Vexel::TableStructure::Load"}}},
        {"<TS>" + Col("0") + Col("50") + Col("50") + "</TS>",
         {{"Vexel::wrongFormat", "Zorvane::Vexel::TableStructure::Load", u"50"}}},
        {"<TS>" + Col("10") + Col("20") + "</TS>", {{"Vexel::wrongFormat", "Zorvane::Vexel::TableStructure::Load"}}},
        {"<TS>" + Col("0") + Col("1") + Col("2") +
             "<HLsCalcParams><Mode>keyCol</Mode><KeyColNo>3</KeyColNo></HLsCalcParams></TS>",
         {{"Vexel::wrongFormat", "Zorvane::Vexel::TableStructure::Load", u"3", u"3"}}},
        {"<TS><HeaderOffset>-1</HeaderOffset></TS>",
         {{"Vexel::outOfRange", "Zorvane::Vexel::TableStructure::SetHeaderOffset"}, kTSLoad}},
        {"<TS><FooterOffset>5</FooterOffset></TS>",
         {{"Vexel::outOfRange", "Zorvane::Vexel::TableStructure::SetFooterOffset"}, kTSLoad}},
        {"<TS><SplitMode>IfMoreThan1Space</SplitMode></TS>",
         {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"IfMoreThan1Space"}, kTSLoad}},
        {"<TS><Name> T</Name></TS>",
         {{"Vexel::wrongParam", "Zorvane::Vexel::TableStructure::SetName", u" T"}, kTSLoad}},
        {"<TS><IsLocked><x/></IsLocked></TS>",
         {{"Vexel::wrongFormat", "Zorvane::Vexel::TableStructure::Load", u"IsLocked"}, kTSLoad}},
        {"<TS><Cols/></TS>", {{"Vexel::wrongFormat", "Zorvane::Vexel::TableStructure::Load", u"Cols"}, kTSLoad}},
        {"<TS><Col><X1>-1</X1></Col></TS>",
         {{"Vexel::outOfRange", "Zorvane::Vexel::VertLine::SetX1"}, kVLLoad, kTSLoad}},
        {"<TS><HLsCalcParams><Mode>x</Mode></HLsCalcParams></TS>",
         {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"x"}, kHLLoad, kTSLoad}},
    };
    for (const ColumnFailCase& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(Raised([&] { ts.Load(trees_.Tree(c.xml)); }), c.frames));
    }
}

TEST_F(Columns, TableStructureEqualityAndSaving)
{
    // Neither table has lines, which equality does not mind. The modes differ at first, 1 against
    // 0, but both offsets are 0, so they do not count.
    TableStructure a, b;
    a.SetHeaderMode(1);
    EXPECT_TRUE(a == b);
    // With offset 3 on both sides the modes count, and the tables differ until b gets mode 1 as
    // well.
    a.SetHeaderOffset(3);
    b.SetHeaderOffset(3);
    EXPECT_FALSE(a == b);
    b.SetHeaderMode(1);
    EXPECT_TRUE(a == b);

    TableStructure ts;
    ts.Load(trees_.Tree(TS(Col("0") + Col("30"))));
    ExProperty node(u"TS", 1, 0);
    PropToStr(ts, node, false);
    // Only the two Col elements are written, as the empty name, default parameters, offsets and
    // modes are left out. The line at 0 becomes an empty Col, the one at 30 holds just X1.
    ASSERT_EQ(node.Subs.size(), 2u);
    EXPECT_EQ(node.Subs[0].Name, u"Col");
    EXPECT_TRUE(node.Subs[0].Subs.empty());
    ASSERT_EQ(node.Subs[1].Subs.size(), 1u);
    EXPECT_EQ(node.Subs[1].Subs[0].Name, u"X1");
    EXPECT_EQ(node.Subs[1].Subs[0].Value, u"30");
    // One skipped column would not be enough, and here both lines have the default type auto.
    EXPECT_TRUE(ts.IsSkipped() == false);
    // A new structure has no lines, so the question has no answer and raises an error.
    EXPECT_TRUE(HasFrames(Raised([] { TableStructure().IsSkipped(); }),
                          {{"Vexel::inconsistency", "Zorvane::Vexel::TableStructure::IsSkipped"}}));
}

} // namespace
} // namespace Zorvane::Vexel
