/*
 * Checks LineSorter from the outside: each test adds lines by key, runs one operation and compares
 * the list, the counters or the raised error. The first half covers adding, looking up,
 * clustering, merging and deleting. The second half covers the row passes, where Fill builds rows
 * with their paragraph flags and Sections and Breaks read the outcome back in key order. Tests of
 * MergeWideRows and SpacingPass call RenumberSections first, so those passes start from numbered
 * sections.
 */
#include "vexel/tokens/layout/LineSorter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel {
namespace {

using Testing::HasFrames;
using Testing::Raised;

std::vector<std::int32_t> Keys(const LineSorter& s)
{
    std::vector<std::int32_t> keys;
    for (const Line& l : s.GetLines())
        keys.push_back(l.key);
    return keys;
}

// Each added line has width 10 over the extent 0 to 20, a coverage of 0.5, so tests that care only
// about keys need not spell these out.
void AddKey(LineSorter& s, std::int32_t key, std::int32_t count = 1, double size = 10, std::int32_t font = 2)
{
    s.Add(key, count, 10, 0, 20, false, size, font);
}

TEST(LineSorter, EqualKeysMergeAsTheyAreAdded)
{
    LineSorter s;
    for (std::int32_t key : {5, 3, 5, 9})
        AddKey(s, key);
    EXPECT_EQ(Keys(s), (std::vector<std::int32_t>{3, 5, 9}));
    EXPECT_EQ(s.GetLineCount(), 3);
    EXPECT_EQ(s.GetMaxAddedKey(), 9);
    EXPECT_EQ(s.GetMinAddedKey(), 3);
    auto five = std::next(s.GetLines().begin());
    EXPECT_EQ(five->count, 2);
    EXPECT_EQ(five->width, 20);
    // Two merged tokens add up to width 20 over the unchanged extent 0 to 20, hence 20 / 20.
    EXPECT_DOUBLE_EQ(five->coverage, 1.0);
}

TEST(LineSorter, MergeKeepsTheRunningMeanAndTheCommonFont)
{
    LineSorter s;
    s.Add(7, 1, 4, 10, 14, false, 8.0, 3);
    s.Add(7, 2, 6, 2, 12, true, 12.0, 4);
    const Line& l = s.GetLines().front();
    EXPECT_EQ(l.count, 3);
    EXPECT_EQ(l.width, 10);
    EXPECT_EQ(l.start, 2);
    EXPECT_EQ(l.end, 14);
    EXPECT_TRUE(l.marked);
    // The expected mean is the plain midpoint of 8 and 12. Weighting by the counts 1 and 2 would
    // give 32 / 3, so a change to a weighted mean fails here.
    EXPECT_DOUBLE_EQ(l.meanSize, 10.0);
    EXPECT_EQ(l.fontId, 0);
    // The widths add up to 4 + 6 = 10, while the extent is the union 2 to 14, which is 12 long.
    EXPECT_DOUBLE_EQ(l.coverage, 10.0 / 12.0);
    EXPECT_FALSE(l.paragraph);
    EXPECT_EQ(l.section, -1);
}

TEST(LineSorter, EmptyExtentsGiveInfiniteOrNaNCoverage)
{
    LineSorter s;
    // Start equals end, so the coverage divides by zero: 5 / 0 is infinite and 0 / 0 in the next
    // line is NaN. Both must come through as floating-point values, not as an error.
    s.Add(1, 1, 5, 3, 3, false, 1, 0);
    s.Add(2, 1, 0, 3, 3, false, 1, 0);
    EXPECT_TRUE(std::isinf(s.GetLines().front().coverage));
    EXPECT_TRUE(std::isnan(s.GetLines().back().coverage));
}

TEST(LineSorter, SumsSaturate)
{
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    LineSorter s;
    // The second add reaches the limit and the third adds to an already saturated sum, which must
    // stay there instead of wrapping to a negative number.
    for (int i = 0; i < 3; ++i)
        s.Add(1, most, most, 0, 1, false, 1, 0);
    EXPECT_EQ(s.GetLines().front().count, most);
    EXPECT_EQ(s.GetLines().front().width, most);
}

TEST(LineSorter, GetLineWithValueFindsTheNearest)
{
    LineSorter s;
    for (std::int32_t key : {3, 5, 9})
        AddKey(s, key);
    // The values 7 and 4 are ties, 7 lying two from both 5 and 9, and the smaller key must win. 1
    // and 12 lie outside the keys and get the end lines.
    struct Case {
        std::int32_t value, key;
    } cases[] = {{6, 5}, {7, 5}, {12, 9}, {1, 3}, {5, 5}, {8, 9}, {3, 3}, {9, 9}, {4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(s.GetLineWithValue(c.value).GetItem().key, c.key);
    }
}

TEST(LineSorter, GetClosestLineIndexTakesTheFirstOfEquallyNear)
{
    LineSorter s;
    for (std::int32_t key : {3, 5, 9})
        AddKey(s, key);
    // 7 is equally far from 5 and 9, so the result is the position of 5, which is 1. Positions
    // count from 0 in key order.
    EXPECT_EQ(s.GetClosestLineIndex(7, false), 1);
    EXPECT_EQ(s.GetClosestLineIndex(100, false), 2);
    EXPECT_EQ(s.GetClosestLineIndex(-100, false), 0);
    EXPECT_TRUE(HasFrames(Raised([&] { s.GetClosestLineIndex(7, true); }),
                          {{"Vexel::unknown", "Vexel::LineSorter::GetClosestLineIndex"}}));
    LineSorter empty;
    // An empty sorter answers -1 here, whereas GetLineWithValue raises an error when it has no
    // line.
    EXPECT_EQ(empty.GetClosestLineIndex(7, false), -1);
}

TEST(LineSorter, GetClosestLineIndexOnlyMarked)
{
    LineSorter s;
    s.Add(3, 1, 0, 0, 1, false, 0, 0);
    s.Add(5, 1, 0, 0, 1, true, 0, 0);
    s.Add(9, 1, 0, 0, 1, false, 0, 0);
    s.Add(20, 1, 0, 0, 1, true, 0, 0);
    // Key 9 is nearest to 8 but is not marked. Of the marked keys, 5 is 3 away and 20 is 12 away,
    // so the answer is position 1, counted over all lines and not just the marked ones.
    EXPECT_EQ(s.GetClosestLineIndex(8, true), 1);
    EXPECT_EQ(s.GetClosestLineIndex(18, true), 3);
    // Lines added after the first look-up are seen too.
    s.Add(17, 1, 0, 0, 1, true, 0, 0);
    EXPECT_EQ(s.GetClosestLineIndex(17, true), 3);
    EXPECT_EQ(s.GetKeyAt(3), 17);
    // Five lines have positions 0 to 4, so 5 is the first position past the end.
    EXPECT_EQ(s.GetKeyAt(5), -1);
    EXPECT_EQ(s.GetKeyAt(-1), -1);
}

TEST(LineSorter, ClusterMergesIntoTheWeightedKey)
{
    LineSorter s;
    AddKey(s, 10, 1);
    AddKey(s, 12, 3);
    AddKey(s, 20, 1);
    s.Cluster(3);
    // The new key is weighted by count: (10 * 1 + 12 * 3) / 4 = 11.5, cut to 11. Key 20 is too far
    // away for the tolerance of 3 and stays.
    EXPECT_EQ(Keys(s), (std::vector<std::int32_t>{11, 20}));
    EXPECT_EQ(s.GetLines().front().count, 4);
    EXPECT_EQ(s.GetLineCount(), 2);
    // Looking up the new key must reach the merged line, which proves that the lookup by key was
    // updated along with the list.
    EXPECT_EQ(s.GetLineWithValue(11).GetItem().count, 4);
}

TEST(LineSorter, ClusterKeepsTheKeyOfAnEmptyNeighbour)
{
    LineSorter s;
    AddKey(s, 10, 2);
    // A count of 0 gives this line no weight, so the key stays (10 * 2 + 11 * 0) / 2 = 10.
    AddKey(s, 11, 0);
    s.Cluster(3);
    EXPECT_EQ(Keys(s), (std::vector<std::int32_t>{10}));
    EXPECT_EQ(s.GetLines().front().count, 2);
}

TEST(LineSorter, WordProcessingTolerancesFollowTheFontSize)
{
    // At size 6 a gap of 2 merges despite a tolerance of 1, and a gap of 3 does not despite a
    // tolerance of 100, so the font size decides there. At sizes 12 and 0.4 a gap of 50 merges
    // under a tolerance of 100.
    struct Case {
        double size;
        std::int32_t tolerance, gap;
        bool merged;
    } cases[] = {
        {6.0, 100, 3, false}, {6.0, 1, 2, true},  {1.5, 100, 1, false}, {4.0, 100, 1, true},
        {8.0, 100, 4, false}, {8.0, 1, 3, true},  {12.0, 100, 50, true}, {0.4, 100, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        LineSorter s;
        s.SetWordProcessing(true);
        AddKey(s, 100, 1, c.size);
        AddKey(s, 100 + c.gap, 1, c.size);
        s.Cluster(c.tolerance);
        EXPECT_EQ(s.GetLineCount(), c.merged ? 1 : 2);
    }
}

TEST(LineSorter, MergeAddsTheOtherLines)
{
    LineSorter a, b;
    AddKey(a, 4);
    AddKey(b, 4);
    AddKey(b, 1);
    // The section is set on the source line to show that merging does not carry it over: the line
    // arrives in the target with the default -1.
    b.GetLines().front().section = 7;
    a.Merge(&b);
    EXPECT_EQ(Keys(a), (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(a.GetLines().front().section, -1);
    EXPECT_EQ(a.GetMinAddedKey(), 1);
    EXPECT_TRUE(HasFrames(Raised([&] { a.Merge(nullptr); }), {{"Vexel::wrongParam", "Vexel::LineSorter::Merge"}}));
}

TEST(LineSorter, DeleteAndItsErrors)
{
    LineSorter s;
    for (std::int32_t key : {3, 5, 9})
        AddKey(s, key);
    auto it = s.GetLineWithValue(5);
    s.Delete(it);
    EXPECT_EQ(Keys(s), (std::vector<std::int32_t>{3, 9}));
    EXPECT_EQ(s.GetLineCount(), 2);
    // Delete clears the iterator it was given, so using the same one a second time is an error and
    // not a second removal.
    EXPECT_TRUE(it.IsEnd());
    EXPECT_TRUE(HasFrames(Raised([&] { s.Delete(it); }), {{"Vexel::wrongParam", "Vexel::LineSorter::Delete"}}));
    LineSorter empty;
    EXPECT_TRUE(HasFrames(Raised([&] { empty.GetLineWithValue(1); }),
                          {{"Vexel::inconsistency", "Vexel::LineSorter::GetLineWithValue"}}));
    // Maximum and minimum stay what was added.
    EXPECT_EQ(s.GetMaxAddedKey(), 9);
}

TEST(LineSorter, MaxCountInSection)
{
    LineSorter s;
    AddKey(s, 1, 2);
    AddKey(s, 2, 5);
    AddKey(s, 3, 4);
    // Added lines start with section -1, so the sections are set by hand. Section 0 then holds the
    // counts 2 and 4, and section 1 holds 5.
    auto it = s.GetLines().begin();
    it->section = 0;
    (++it)->section = 1;
    (++it)->section = 0;
    EXPECT_EQ(s.MaxCountInSection(0), 4);
    EXPECT_EQ(s.MaxCountInSection(1), 5);
    EXPECT_EQ(s.MaxCountInSection(2), 0);
}

// Rows: key, paragraph, mean size, width, font.
struct Row {
    std::int32_t key;
    bool paragraph;
    double size = 10;
    std::int32_t width = 100;
    std::int32_t font = 2;
    std::int32_t count = 1;
};

// The rows must come in ascending order with distinct keys: the second loop pairs list positions
// with rows, and a merged or reordered line would get the wrong flag. The flag is set on the line
// because Add takes no such argument.
void Fill(LineSorter& s, const std::vector<Row>& rows)
{
    for (const Row& r : rows)
        s.Add(r.key, r.count, r.width, 0, r.width, false, r.size, r.font);
    auto it = s.GetLines().begin();
    for (const Row& r : rows)
        (it++)->paragraph = r.paragraph;
}

std::vector<std::int32_t> Sections(const LineSorter& s)
{
    std::vector<std::int32_t> out;
    for (const Line& l : s.GetLines())
        out.push_back(l.section);
    return out;
}

std::vector<bool> Breaks(const LineSorter& s)
{
    std::vector<bool> out;
    for (const Line& l : s.GetLines())
        out.push_back(l.sectionBreak);
    return out;
}

TEST(LineSorter, RenumberSectionsCountsParagraphsAndTablesApart)
{
    // The last row breaks in each case. Text and table sections count separately from 0, so text,
    // table, text gives 0, 0, 1. A change of kind starts a section without a break on the row
    // before it, while a gap of 58 after one of 12 does set the break.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<bool> breaks;
        std::vector<std::int32_t> sections;
    } cases[] = {
        {"one row", {{10, true}}, {true}, {0}},
        {"even text", {{10, true}, {22, true}, {34, true}}, {false, false, true}, {0, 0, 0}},
        {"text, table, text", {{10, true}, {22, false}, {34, true}}, {false, false, true}, {0, 0, 1}},
        {"smaller font breaks", {{10, true, 14}, {22, true, 10}, {34, true, 10}}, {true, false, true}, {0, 1, 1}},
        {"other font breaks", {{10, true, 10, 100, 2}, {22, true, 10, 100, 3}}, {true, true}, {0, 1}},
        {"short row breaks after", {{10, true, 10, 100}, {22, true, 10, 50}}, {false, true}, {0, 0}},
        {"wide gap breaks", {{10, true}, {22, true}, {80, true}}, {false, true, true}, {0, 0, 1}},
        {"tables", {{10, false}, {22, false}, {80, false}}, {false, true, true}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineSorter s;
        Fill(s, c.rows);
        s.RenumberSections();
        EXPECT_EQ(Breaks(s), c.breaks);
        EXPECT_EQ(Sections(s), c.sections);
    }
}

TEST(LineSorter, RenumberSectionsSkipsEmptyRows)
{
    LineSorter s;
    Fill(s, {{10, true}, {20, true, 10, 100, 2, 0}});
    s.RenumberSections();
    // The row with count 0 gets neither a break nor a section, and the closing break falls on the
    // last row that has tokens.
    EXPECT_EQ(Breaks(s), (std::vector<bool>{true, false}));
    EXPECT_EQ(Sections(s), (std::vector<std::int32_t>{0, -1}));
}

TEST(LineSorter, GroupRowsTurnsShortWideRunsBetweenTablesIntoTableRows)
{
    // Runs of one and three text rows between table rows turn into table rows, while a run of four
    // stays text. A run also stays when no table row follows, or when the table row after it is
    // itself followed by text.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<bool> paragraphs;
    } cases[] = {
        {"one wide row", {{10, false}, {20, true}, {30, false}}, {false, false, false}},
        {"three wide rows", {{10, false}, {20, true}, {30, true}, {40, true}, {50, false}},
         {false, false, false, false, false}},
        {"four wide rows", {{10, false}, {20, true}, {30, true}, {40, true}, {50, true}, {60, false}},
         {false, true, true, true, true, false}},
        {"no table after", {{10, false}, {20, true}}, {false, true}},
        {"paragraph after the table row", {{10, false}, {20, true}, {30, false}, {40, true}},
         {false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineSorter s;
        Fill(s, c.rows);
        s.GroupRows(false, nullptr);
        std::vector<bool> paragraphs;
        for (const Line& l : s.GetLines())
            paragraphs.push_back(l.paragraph);
        EXPECT_EQ(paragraphs, c.paragraphs);
    }
}

TEST(LineSorter, MergeWideRowsMakesAWideTableRowText)
{
    LineSorter s;
    Fill(s, {{10, true}, {20, false}, {30, true}});
    s.RenumberSections();
    s.MergeWideRows();
    EXPECT_TRUE(std::next(s.GetLines().begin())->paragraph);

    // With another table row below instead of text, the middle row is not enclosed by text and
    // must stay a table row.
    LineSorter kept;
    Fill(kept, {{10, true}, {20, false}, {30, false}});
    kept.RenumberSections();
    kept.MergeWideRows();
    EXPECT_FALSE(std::next(kept.GetLines().begin())->paragraph);
}

TEST(LineSorter, SpacingPassJoinsATableRowToTheTextBelow)
{
    LineSorter s;
    Fill(s, {{10, false}, {22, true}});
    s.RenumberSections();
    s.SpacingPass(nullptr);
    EXPECT_TRUE(s.GetLines().front().paragraph);
    // The text row's section follows the converted row's.
    EXPECT_EQ(Sections(s), (std::vector<std::int32_t>{0, 0}));

    // The rows are 30 apart here instead of 12, too far for the table row to be joined to the
    // text.
    LineSorter far;
    Fill(far, {{10, false}, {40, true}});
    far.RenumberSections();
    far.SpacingPass(nullptr);
    EXPECT_FALSE(far.GetLines().front().paragraph);
}

} // namespace
} // namespace Zorvane::Vexel
