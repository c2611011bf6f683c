/*
 * Checks the steps that put a page's glyphs in reading order and mark its column gaps, each on a
 * small list built by hand. Fill appends the glyphs, the step under test runs, and the outcome is
 * read back as text, as grid cells or as look-ahead codes. Two tests drive OccupancyGrid directly,
 * with no list behind it.
 */
#include "vexel/drawing/base/PageCharList.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "quelm/Limits.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/drawing/base/OccupancyGrid.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel {
namespace {

struct G {
    char16_t code;
    double x, y, w = 8, h = 10;
    std::int32_t rotation = 0;
};

void Fill(PageCharList& list, std::initializer_list<G> glyphs, std::shared_ptr<const Font> font = nullptr)
{
    for (const G& g : glyphs)
        list.AddChar(g.code, {g.x, g.y, g.w, g.h}, &g.rotation, {}, 0, 0xFF000000u, font);
}

std::u16string PageCharListText(const PageCharList& list)
{
    std::u16string s;
    for (const PageChar& g : list.GetChars())
        s += static_cast<char16_t>(g.code);
    return s;
}

TEST(PageCharList, AddCharRaisesTheGreatestCoordinates)
{
    PageCharList list;
    EXPECT_EQ(list.GetMaxX(), -10000);
    // 12.7 and 40.9 are cut to 12 and 40, and b's x of 5 does not lower the 12.
    Fill(list, {{u'a', 12.7, 30.2}, {u'b', 5, 40.9}});
    EXPECT_EQ(list.GetMaxX(), 12);
    EXPECT_EQ(list.GetMaxY(), 40);
    // A y beyond the 32-bit range must saturate at the greatest value.
    const auto it = list.AddChar(u'c', {std::nan(""), 1e300, 1, 1}, nullptr, {}, 3, 7, nullptr);
    EXPECT_EQ(it->rotation, 0);
    EXPECT_EQ(it->drawOrder, 3);
    EXPECT_EQ(list.GetMaxY(), std::numeric_limits<std::int32_t>::max());
}

TEST(PageCharList, BaselineReordering)
{
    // In the overlap case b spans 2 to 12, past a's start at 10, so it stays behind. In the last
    // case a is 0.5 from c's baseline but 1.1 from that of b, which has moved to the front, so a
    // is left where it was.
    struct Case {
        const char* name;
        std::initializer_list<G> glyphs;
        std::u16string expected;
    } cases[] = {
        {"drawn right to left", {{u'c', 20, 50}, {u'b', 10, 50}, {u'a', 0, 50}}, u"abc"},
        {"one glyph drawn late", {{u'a', 0, 50}, {u'c', 20, 50}, {u'b', 10, 50}}, u"abc"},
        {"overlap keeps the order", {{u'a', 10, 50, 10}, {u'b', 2, 50, 10}}, u"ab"},
        {"other baselines stay", {{u'b', 20, 50}, {u'a', 0, 80}}, u"ba"},
        {"upside down is skipped", {{u'c', 20, 50}, {u'x', 50, 50, 8, 10, 180}, {u'a', 0, 50}}, u"acx"},
        {"an upside-down successor still blocks", {{u'c', 20, 50}, {u'x', 5, 50, 8, 10, 180}, {u'a', 0, 50}},
         u"cxa"},
        {"within a point of the line's first glyph", {{u'c', 20, 50}, {u'b', 10, 50.4}, {u'a', 0, 49.7}}, u"abc"},
        {"more than a point starts a line", {{u'c', 20, 50}, {u'b', 10, 50.6}, {u'a', 0, 49.5}}, u"bca"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageCharList list;
        Fill(list, c.glyphs);
        list.ReorderBaselines();
        EXPECT_EQ(PageCharListText(list), c.expected);
    }
}

TEST(PageCharList, LineReordering)
{
    // The line at y 40 moves as a whole between those at 20 and 60; one glyph turned by 90 degrees
    // leaves the entire list as drawn.
    struct Case {
        const char* name;
        std::initializer_list<G> glyphs;
        std::u16string expected;
    } cases[] = {
        {"a line drawn late", {{u'a', 0, 20}, {u'b', 8, 20}, {u'e', 0, 60}, {u'f', 8, 60}, {u'c', 0, 40}, {u'd', 8, 40}},
         u"abcdef"},
        {"in order", {{u'a', 0, 20}, {u'b', 0, 40}, {u'c', 0, 60}}, u"abc"},
        {"a rotated glyph stops it",
         {{u'a', 0, 20}, {u'b', 8, 20}, {u'e', 0, 60}, {u'f', 8, 60, 8, 10, 90}, {u'c', 0, 40}, {u'd', 8, 40}},
         u"abefcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageCharList list;
        Fill(list, c.glyphs);
        list.ReorderLines();
        EXPECT_EQ(PageCharListText(list), c.expected);
    }
    PageCharList empty;
    empty.ReorderLines();
    EXPECT_TRUE(empty.GetChars().empty());
}

// A word, a run of n spaces (each 3 wide, starting where the last ended,
// plus `gap`), and, unless `last`, another word.
void SpaceRun(PageCharList& list, int n, double gap, bool last)
{
    Fill(list, {{u'a', 0, 50, 8}});
    double x = 8;
    for (int i = 0; i < n; ++i) {
        Fill(list, {{u' ', x, 50, 3}});
        // The gap opens once, after the third space: with a gap of 1.0 the fourth space starts at
        // 18 instead of 17.
        x += 3 + (i == 2 ? gap : 0);
    }
    if (!last)
        Fill(list, {{u'b', x, 50, 8}});
}

TEST(PageCharList, SpaceRunsCollapse)
{
    // Only spaces after the first count, so six lose five and five lose none. The tolerance is 0.2
    // of a 3-wide space, 0.6: a gap of 0.5 keeps eight together, while 1.0 splits them into three
    // and five, each too short to collapse.
    struct Case {
        const char* name;
        int spaces;
        double gap;
        bool last;
        std::u16string expected;
    } cases[] = {
        {"eight", 8, 0, false, u"a b"},
        {"six", 6, 0, false, u"a b"},
        {"five stay", 5, 0, false, u"a     b"},
        {"seven ending the list keep the first and the last", 7, 0, true, u"a  "},
        {"a far space ends the run", 8, 1.0, false, u"a        b"},
        {"within 0.2 advances", 8, 0.5, false, u"a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageCharList list;
        SpaceRun(list, c.spaces, c.gap, c.last);
        list.CollapseSpaceRuns();
        EXPECT_EQ(PageCharListText(list), c.expected);
    }
}

TEST(PageCharList, SpacesOnAnotherBaselineEndTheRun)
{
    PageCharList list;
    // The six spaces adjoin in x and would be a long enough run on one baseline; split three and
    // three, none may go.
    Fill(list, {{u' ', 0, 50, 3}, {u' ', 3, 50, 3}, {u' ', 6, 50, 3}, {u' ', 9, 51.5, 3}, {u' ', 12, 51.5, 3},
                {u' ', 15, 51.5, 3}, {u'b', 18, 51.5}});
    list.CollapseSpaceRuns();
    EXPECT_EQ(PageCharListText(list).size(), 7u);
}

std::shared_ptr<const Font> Named(const char16_t* name)
{
    auto font = std::make_shared<Font>();
    font->name = name;
    return font;
}

TEST(PageCharList, SpaceCellsOfProportionalAndFixedFonts)
{
    const Options options;
    for (const auto& [name, cell] : {std::pair{u"Arial", OccupancyGrid::kGlyph},
                                     std::pair{u"Courier New", OccupancyGrid::kSpace},
                                     std::pair{u"DejaVu Sans Monospace", OccupancyGrid::kSpace}}) {
        SCOPED_TRACE(std::string(name, name + 5));
        PageCharList list;
        Fill(list, {{u'a', 10, 50, 6}, {u' ', 16, 50, 3}, {u'b', 19, 50, 6}}, Named(name));
        ASSERT_TRUE(list.MarkGlyphCells(options, 100, 100));
        const OccupancyGrid& grid = *list.FindGrid();
        // Column 17 lies in the space, which spans 16 to 19; between the cases only the font's
        // name differs, so it alone decides the mark.
        EXPECT_EQ(grid.At(17, 51), cell);
        EXPECT_EQ(grid.At(10, 50), OccupancyGrid::kGlyph);
        EXPECT_EQ(grid.At(10, 54), OccupancyGrid::kEmpty);
        EXPECT_EQ(grid.GetMinColumn(), 10);
        EXPECT_EQ(grid.GetMaxRow(), 53);
    }
}

TEST(PageCharList, GlyphsOffThePageAreNotMarked)
{
    const Options options;
    PageCharList list;
    // Here a starts left of the page, b would end at 103, c sits by the bottom edge, and d is
    // above the top and rotated.
    Fill(list, {{u'a', -1, 50}, {u'b', 95, 50}, {u'c', 10, 99}, {u'd', 10, -0.5, 8, 10, 90}});
    ASSERT_TRUE(list.MarkGlyphCells(options, 100, 100));
    // A least column above the greatest is how a grid without marks shows.
    EXPECT_GT(list.FindGrid()->GetMinColumn(), list.FindGrid()->GetMaxColumn());
}

TEST(PageCharList, LargePagesGetNoGrid)
{
    const Options options;
    PageCharList list;
    Fill(list, {{u'a', 10, 50}});
    // With 5 added to each side, 9000 square is 81,090,025 cells and 8000 square is 64,080,025;
    // the limit in force lies between.
    list.MarkGlyphGaps(options, 9000, 9000, false);
    EXPECT_EQ(list.FindGrid(), nullptr);
    EXPECT_FALSE(list.GetLookAhead(list.GetChars().cbegin()).covered);
    list.MarkGlyphGaps(options, 8000, 8000, false);
    EXPECT_NE(list.FindGrid(), nullptr);
    Quelm::Limits limits = Quelm::GetLimits();
    limits.glyphGridCells = 100;
    Quelm::ScopedLimits scoped(limits);
    // 11,025 cells exceed the lowered limit, and the grid from the call before must be dropped,
    // not kept.
    list.MarkGlyphGaps(options, 100, 100, false);
    EXPECT_EQ(list.FindGrid(), nullptr);
}

// Two columns of 40 lines, 14 points apart and 23 points between them (a
// wider gap is no column gap), and a glyph far right on the first line: the
// space between the columns is a column gap, and a glyph that starts the
// right column gets the flag.
void TwoColumns(PageCharList& list)
{
    for (int row = 0; row < 40; ++row) {
        const double y = 40 + 14.0 * row;
        for (int i = 0; i < 12; ++i)
            Fill(list, {{u'x', 20 + 8.0 * i, y, 8}});
        for (int i = 0; i < 12; ++i)
            Fill(list, {{u'y', 140 + 8.0 * i, y, 8}});
        if (row == 0)
            Fill(list, {{u'z', 400, y, 8}});
    }
}

TEST(PageCharList, ColumnGapsBetweenTwoColumns)
{
    const Options options;
    PageCharList list;
    TwoColumns(list);
    list.MarkGlyphGaps(options, 612, 792, false);
    const OccupancyGrid& grid = *list.FindGrid();
    int gaps = 0;
    for (std::int32_t row = grid.GetMinRow(); row <= grid.GetMaxRow(); ++row)
        gaps += grid.At(130, row) == OccupancyGrid::kColumnGap;
    EXPECT_GT(gaps, 100);
    int covered = 0, firstColumn = 0;
    for (auto it = list.GetChars().cbegin(); it != list.GetChars().cend(); ++it) {
        const bool flag = list.GetLookAhead(it).covered;
        // Forty glyphs start the right column and more than half must carry the flag; the left
        // column has no gap to its left, so none there may.
        covered += flag && it->rect.x == 140;
        firstColumn += flag && it->rect.x < 130;
    }
    EXPECT_GT(covered, 20);
    EXPECT_EQ(firstColumn, 0);
}

TEST(OccupancyGrid, CoveredNeedsAGapJustLeftAndXFromFive)
{
    OccupancyGrid grid(50, 50);
    grid.MarkGlyph(0, 20, 10, OccupancyGrid::kGlyph);
    // The only gap cells are columns 1 to 9 of row 11, which queries at y 10 must find: x 10 has
    // column 9 on its left, x 11 only column 10. At x 4 the gap is ignored, and y 60 is off the
    // grid.
    for (std::int32_t c = 1; c <= 9; ++c)
        grid.At(c, 11) = OccupancyGrid::kColumnGap;
    struct Case {
        std::int32_t x, y;
        bool covered;
    } cases[] = {{4, 10, false}, {5, 10, true}, {8, 10, true}, {10, 10, true}, {11, 10, false}, {8, 60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(grid.IsCovered(c.x, c.y), c.covered);
    }
    OccupancyGrid unmarked(50, 50);
    EXPECT_FALSE(unmarked.IsCovered(8, 10));
}

TEST(OccupancyGrid, SizesAreComputedIn64Bits)
{
    // Adding 5 to the greatest 32-bit width would overflow in 32 bits. Negative sides count as 0,
    // which leaves 5 x 5 cells.
    EXPECT_EQ(OccupancyGrid::CellCount(std::numeric_limits<std::int32_t>::max(), 10),
              (std::uint64_t(std::numeric_limits<std::int32_t>::max()) + 5) * 15);
    EXPECT_EQ(OccupancyGrid::CellCount(-7, -7), 25u);
}

TEST(PageCharList, LookAheadCodes)
{
    PageCharList list;
    // The code after skips a space: from a it is c. As c ends at 27 and d starts at 100, d is too
    // far to be its next glyph, and e is on another baseline than d, so both c and d see 0.
    Fill(list, {{u'a', 0, 50}, {u'b', 8, 50}, {u' ', 16, 50, 3}, {u'c', 19, 50}, {u'd', 100, 50}, {u'e', 108, 80}});
    auto it = list.GetChars().cbegin();
    EXPECT_EQ(list.GetLookAhead(it).nextCode, u'b');
    EXPECT_EQ(list.GetLookAhead(it).codeAfter, u'c');
    ++it;
    EXPECT_EQ(list.GetLookAhead(it).nextCode, u' ');
    EXPECT_EQ(list.GetLookAhead(it).codeAfter, u'c');
    std::advance(it, 2);
    EXPECT_EQ(list.GetLookAhead(it).nextCode, 0);
    EXPECT_EQ(list.GetLookAhead(it).codeAfter, 0);
    ++it;
    EXPECT_EQ(list.GetLookAhead(it).nextCode, 0);
}

} // namespace
} // namespace Zorvane::Vexel
