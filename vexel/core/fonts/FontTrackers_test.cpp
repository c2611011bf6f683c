/*
 * Checks the ids, stored sizes and strings of the font table from a single thread. Fonts are built
 * by hand in MakeFont, so no registry has to be set up. Expected ids are mostly literal and depend
 * on request order: a fresh table gives 2 to its first entry and one more to each later one, so
 * adding or moving a request shifts the numbers after it. The table-driven test runs each sequence
 * through both forms of GetFontID and compares the results.
 */
#include "vexel/core/fonts/FontTrackers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexel/core/fonts/Font.h"

namespace Zorvane::Vexel {
namespace {

using Quelm::WString;

// The face name differs from the name on purpose, so a test can tell which of the two an entry
// holds. All fonts made here share one alternative name, which lets different fonts meet in one
// entry.
std::shared_ptr<Font> MakeFont(const WString& name, bool bold = false, bool italic = false, bool sized = true)
{
    auto font = std::make_shared<Font>();
    font->name = name;
    font->bold = bold;
    font->italic = italic;
    font->sized = sized;
    font->primary = {name, name + u" Face", u""};
    font->alternative = {u"Arial Unicode MS", u"Arial Unicode MS", u""};
    return font;
}

TEST(FontTrackers, IdsSizesAndMatching)
{
    struct Request {
        int font; // index into the fonts below
        double size;
        int color;
        bool alternative;
        unsigned id;       // expected
        double storedSize; // expected size of the entry
    };
    struct Case {
        const char* name;
        std::vector<Request> requests;
    };
    // Request::font indexes this list, so its order matters: 3 is the unsized font, and 1 and 2
    // differ from 0 only in style.
    const std::vector<std::shared_ptr<Font>> fonts = {
        MakeFont(u"Arial"), MakeFont(u"Arial", true), MakeFont(u"Arial", false, true),
        MakeFont(u"Type3 Font", false, false, false), MakeFont(u"Times New Roman"),
    };
    // In "repeats", 0.5 after 14 resolves to 14 and finds id 3 again. The unsized font asked at 20
    // and then 30 gives id 6 both times, and the size 0 after it is stored at 8.
    const Case cases[] = {
        {"first ids", {{0, 10, 0, false, 2, 10}, {4, 10, 0, false, 3, 10}, {0, 10, 0, false, 2, 10}}},
        {"small size takes the current one", {{0, 10, 0, false, 2, 10}, {0, 0.5, 0, false, 2, 10}}},
        {"fresh table starts at 12", {{0, 0, 0, false, 2, 12}, {0, 12, 0, false, 2, 12}}},
        {"type 3 at 8, and so the current size",
         {{0, 10, 0, false, 2, 10}, {3, 20, 0, false, 3, 8}, {4, 0, 0, false, 4, 8}}},
        {"sixth decimal counts", {{0, 10.000001, 0, false, 2, 10.000001}, {0, 10.000002, 0, false, 3, 10.000002}}},
        {"colour and style count",
         {{0, 10, 0, false, 2, 10},
          {0, 10, 0xFF0000, false, 3, 10},
          {1, 10, 0, false, 4, 10},
          {2, 10, 0, false, 5, 10},
          {0, 10, 0, false, 2, 10}}},
        {"alternative name", {{0, 10, 0, true, 2, 10}, {4, 10, 0, true, 2, 10}, {0, 10, 0, false, 3, 10}}},
        {"repeats",
         {{0, 10, 0, false, 2, 10},
          {0, 10, 0, false, 2, 10},
          {0, 0.5, 0, false, 2, 10},
          {0, 14, 0, false, 3, 14},
          {0, 0.5, 0, false, 3, 14},
          {0, 10, 0, true, 4, 10},
          {0, 10, 0xFF, true, 5, 10},
          {3, 20, 0, false, 6, 8},
          {3, 30, 0, false, 6, 8},
          {4, 0, 0, false, 7, 8}}},
    };
    // Each sequence both ways: plainly, and through one remembered look-up,
    // which must answer the same ids and move the current size the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontTrackers table;
        FontTrackers remembered;
        // A Lookup does not record which table filled it, so it starts empty with each new table;
        // a leftover one could answer with an id from the previous case.
        FontTrackers::Lookup last;
        for (const Request& r : c.requests) {
            EXPECT_EQ(table.GetFontID(fonts[r.font], r.size, r.color, r.alternative), r.id);
            EXPECT_EQ(remembered.GetFontID(fonts[r.font], r.size, r.color, r.alternative, last), r.id);
            // A remembered answer that forgot to store the size would return the right id here but
            // leave the two tables apart.
            EXPECT_EQ(remembered.GetCurrentSize(), table.GetCurrentSize());
            const FontTrackerPtr entry = table.GetFontTracker(r.id);
            // An assertion that ends the test, since the next line dereferences the entry.
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->GetSize(), r.storedSize);
            ASSERT_TRUE(last.tracker);
            // Compared with the entry of the table that filled the Lookup; the other table holds
            // separate objects for the same ids.
            EXPECT_EQ(last.tracker, remembered.GetFontTracker(r.id));
        }
    }
}

// A remembered answer still sets the current size when another caller moved
// it in between.
TEST(FontTrackers, RememberedLookupAfterAnotherCaller)
{
    const auto arial = MakeFont(u"Arial");
    const auto type3 = MakeFont(u"Type3 Font", false, false, false);
    FontTrackers table;
    FontTrackers::Lookup last;
    EXPECT_EQ(table.GetFontID(arial, 10, 0, false, last), 2u);
    // The unsized font moves the current size from 10 to 8.0 without touching the remembered
    // look-up, so the next ask is still a hit.
    EXPECT_EQ(table.GetFontID(type3, 20, 0, false), 3u);
    EXPECT_EQ(table.GetCurrentSize(), 8.0);
    EXPECT_EQ(table.GetFontID(arial, 10, 0, false, last), 2u);
    EXPECT_EQ(table.GetCurrentSize(), 10.0);
    // Size 0 makes the restored current size visible in a stored entry: 10.0, where a skipped
    // store would give 8.0.
    EXPECT_EQ(table.GetFontID(MakeFont(u"Times New Roman"), 0, 0, false), 4u);
    EXPECT_EQ(table.GetFontTracker(4)->GetSize(), 10.0);
}

TEST(FontTrackers, EntryStrings)
{
    FontTrackers table;
    const auto font = MakeFont(u"Arial", true, true);
    font->underline = true;
    const unsigned alternative = table.GetFontID(font, 9, 0x11223344, true);
    const FontTrackerPtr entry = table.GetFontTracker(alternative);
    ASSERT_TRUE(entry);
    // Face name and extra come from the primary match.
    EXPECT_EQ(entry->GetName(), u"Arial Unicode MS");
    EXPECT_EQ(entry->GetFaceName(), u"Arial Face");
    // Red, green and blue are the three low bytes of 0x11223344, from high to low; the top byte
    // 0x11 shows up in none of them.
    EXPECT_EQ(entry->GetRed(), 0x22);
    EXPECT_EQ(entry->GetGreen(), 0x33);
    EXPECT_EQ(entry->GetBlue(), 0x44);
    EXPECT_EQ(entry->GetStyleFlags(), FontTracker::kBold | FontTracker::kItalic | FontTracker::kUnderline);
    // An empty face name becomes the name.
    FontTracker bare(nullptr, u"Name", u"", u"", 1, 0, false, false, false, false);
    EXPECT_EQ(bare.GetFaceName(), u"Name");

    // The table holds one entry, id 2, so 3 is the first id past its end.
    for (const unsigned id : {0u, 1u, 3u})
        EXPECT_FALSE(table.GetFontTracker(id)) << id;
    EXPECT_EQ(table.FindFontByName(u"Arial Unicode MS"), entry);
    // The entry was stored under the alternative name, so the font's primary name does not find
    // it.
    EXPECT_FALSE(table.FindFontByName(u"Arial"));
}

TEST(FontTrackers, Variants)
{
    FontTrackers table;
    // With no entries yet, 7 names nothing and is handed back.
    EXPECT_EQ(table.GetStrikeOutFontID(7), 7u);
    EXPECT_EQ(table.GetUnderlineFontID(7), 7u);

    const auto font = MakeFont(u"Arial");
    font->underline = true;
    const unsigned underlined = table.GetFontID(font, 10, 0, false);
    // The underlined entry has id 2; its struck variant has no underline, so it matches nothing
    // and is appended as 3.
    const unsigned struck = table.GetStrikeOutFontID(underlined);
    EXPECT_NE(struck, underlined);
    EXPECT_TRUE(table.GetFontTracker(struck)->IsStrikeOut());
    EXPECT_FALSE(table.GetFontTracker(struck)->IsUnderline());
    EXPECT_EQ(table.GetStrikeOutFontID(underlined), struck);
    EXPECT_EQ(table.GetStrikeOutFontID(struck), struck);
    // The underline variant of the struck entry is the plain underlined one.
    EXPECT_EQ(table.GetUnderlineFontID(struck), underlined);
    // A font request never answers a struck entry.
    const auto plain = MakeFont(u"Arial");
    // Neither the underlined nor the struck entry fits a plain request, so this appends id 4.
    const unsigned plainId = table.GetFontID(plain, 10, 0, false);
    EXPECT_NE(plainId, struck);
    EXPECT_FALSE(table.GetFontTracker(plainId)->IsStrikeOut());
    EXPECT_EQ(table.GetUnderlineFontID(plainId), underlined);

    const unsigned words = table.GetWordTableFontID(0x00FF00);
    EXPECT_EQ(table.GetFontTracker(words)->GetName(), u"MSWordTableFont");
    EXPECT_EQ(table.GetFontTracker(words)->GetSize(), 8.0);
    // Moves the current size to 30 and appends an entry; the word-table entry must still be found
    // by colour and name alone.
    table.GetFontID(plain, 30, 0, false);
    EXPECT_EQ(table.GetWordTableFontID(0x00FF00), words);
    EXPECT_NE(table.GetWordTableFontID(0x0000FF), words);
    // Ids 2 to 7: underlined, struck, plain at 10, the first word-table colour, plain at 30 and
    // the second word-table colour.
    EXPECT_EQ(table.GetFontCount(), 6u);
}

} // namespace
} // namespace Zorvane::Vexel
