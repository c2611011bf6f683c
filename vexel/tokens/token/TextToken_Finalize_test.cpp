/*
 * Checks what TextToken::Finalize does to a token whose text is complete: when it empties, trims,
 * marks or sets the token aside, and which numbers, dates and font sizes it finds. The first test
 * runs a table in which each row adjusts a standard token or the call's conditions, calls Finalize
 * and checks the outcome. The later tests link tokens through anchor or pass one DotRunTracker to
 * several calls, because Finalize can also change earlier tokens and carry state to later ones.
 * Characters start at x 10 and are 4 units apart, so expected edges follow by arithmetic: four
 * letters end at 10 + 4 * 4 = 26.
 */
#include "vexel/tokens/token/TextToken.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel {
namespace {

// The coordinate found in the edges of a token that was cleared in full. Comparing with it tells
// such a token from one that is only flagged empty and still has its left edge at 10.
constexpr float kCleared = -100000.0f;

// A font table with a 10-point and a 3-point entry.
struct Fonts {
    // Finalize is handed this same table, so the ids stored with the characters have to come from
    // it. An id it does not know, such as 77 in one row, adds a size of 0 but still counts as a
    // character: (10 + 0) / 2 = 5.
    std::shared_ptr<FontTrackers> table = std::make_shared<FontTrackers>();
    unsigned ten = 0, three = 0;

    Fonts()
    {
        auto font = std::make_shared<Font>();
        font->name = u"Arial";
        font->primary = {u"Arial", u"Arial", u""};
        // Both entries share one Font and differ only in size, so mixing them in a token changes
        // its mean size and its set of ids together.
        ten = table->GetFontID(font, 10.0, 0, false);
        three = table->GetFontID(font, 3.0, 0, false);
    }
};

// A token as the tokenizer leaves it before closing: characters 4 units
// apart from x 10, not empty, the pen after the last one.
std::unique_ptr<TextToken> TextTokenFinalizeMake(const std::u16string& text, std::int32_t fontId,
                                                 std::int32_t rotation = 0)
{
    auto t = std::make_unique<TextToken>(10, 20, 10, 10, false);
    float x = 10;
    for (char16_t c : text) {
        // x is where this character starts. Trimming tests depend on these positions: the third
        // character starts at 18, which becomes the right edge once it is cut off.
        t->AddCharBack(c, fontId, x, {}, false);
        x += 4;
    }
    // These start as the opposite of what ExpectCleared looks for; otherwise a Finalize that did
    // nothing could pass those rows.
    t->isEmpty = false;
    t->selected = true;
    t->rotation = rotation;
    t->textRight = x;
    // The unit for distances in the tests: a leader may start up to three advances away, 12 units,
    // and the plain-text pen moves back a quarter of one, 1 unit.
    t->meanAdvance = 4;
    return t;
}

// The arguments of one Finalize call apart from the font table. By default no tracker is passed
// and the three flags are off, so a row states only what it varies.
struct Conditions {
    Options options;
    DotRunTracker tracker;
    bool useTracker = false;
    bool dropRepeatedRuns = false;
    bool setAsideRotated = false;
    bool textDocument = false;
};

// One table row. prepare runs after the token is built and before Finalize, check runs after it,
// and both get the same Conditions and token.
struct TextTokenFinalizeCase {
    const char* name;
    std::u16string text;
    std::function<void(Conditions&, TextToken&)> prepare;
    std::function<void(const Conditions&, const TextToken&)> check;
};

// Expects a token cleared in full, flags and all five edges. Rows whose token is emptied but stays
// where it was cannot use this and test isEmpty and left themselves.
void ExpectCleared(const TextToken& t)
{
    EXPECT_TRUE(t.isEmpty);
    EXPECT_FALSE(t.selected);
    EXPECT_EQ(t.left, kCleared);
    EXPECT_EQ(t.right, kCleared);
    EXPECT_EQ(t.textRight, kCleared);
    EXPECT_EQ(t.top, kCleared);
    EXPECT_EQ(t.bottom, kCleared);
}

// Expects a token that survived with its start unmoved. The right edges are left to the rows,
// since they depend on the length of the text.
void ExpectShown(const TextToken& t)
{
    EXPECT_FALSE(t.isEmpty);
    EXPECT_TRUE(t.selected);
    EXPECT_EQ(t.left, 10);
}

// Rows without a special condition still need something callable, because calling an empty
// std::function throws.
const auto kNothing = [](Conditions&, TextToken&) {};

TEST(TextToken, FinalizeTable)
{
    Fonts fonts;
    // Some rows capture this and fonts by reference, which holds because the table is used only
    // inside this function.
    const unsigned ten = fonts.ten;
    const TextTokenFinalizeCase cases[] = {
        {"ordinary word", u"word", kNothing,
         [&](const Conditions&, const TextToken& t) {
             ExpectShown(t);
             EXPECT_EQ(t.GetText(), u"word");
             EXPECT_EQ(t.right, 26);  // the pen's end
             EXPECT_EQ(t.closedTextRight, 26);
             // 0 means the text is no run. The rows below also expect 1, for equal signs, and 2,
             // for tildes and multiplication signs.
             EXPECT_EQ(t.runKind, 0);
             EXPECT_EQ(t.meanFontSize, 10);
             EXPECT_EQ(t.singleFontId, static_cast<std::int32_t>(ten));
             EXPECT_FALSE(t.isNumber);
             // -1 stands for no date; the row with a real date only asks for a value above 0.
             EXPECT_EQ(t.dateValue, -1);
         }},
        {"dots and blanks are emptied", u". . . . .", kNothing,
         [](const Conditions&, const TextToken& t) { ExpectCleared(t); }},
        {"dots while overlapping stay in place", u".....", [](Conditions&, TextToken& t) { t.overlapPending = true; },
         [](const Conditions&, const TextToken& t) {
             // With overlapPending set the dots are still dropped, but their edges are left alone.
             EXPECT_TRUE(t.isEmpty);
             EXPECT_EQ(t.left, 10);
         }},
        {"six equal signs are a rule", u"======", kNothing,
         [](const Conditions&, const TextToken& t) {
             ExpectShown(t);
             // Six in a row is enough, while the next row's five equal signs stay plain text. The
             // characters are kept, so only runKind shows that this is a rule.
             EXPECT_EQ(t.runKind, 1);
             EXPECT_EQ(t.GetText(), u"======");
         }},
        {"five equal signs are text", u"=====", kNothing,
         [](const Conditions&, const TextToken& t) { EXPECT_EQ(t.runKind, 0); }},
        {"six tildes are a run", u"~~~~~~", kNothing,
         [](const Conditions&, const TextToken& t) {
             ExpectShown(t);
             // The next three rows give the same text other conditions: dropRepeatedRuns clears
             // the token, turning elimination off leaves it as ordinary text, and turning off the
             // spreadsheet-only option clears it as a leader.
             EXPECT_EQ(t.runKind, 2);
         }},
        {"six tildes dropped", u"~~~~~~", [](Conditions& s, TextToken&) { s.dropRepeatedRuns = true; },
         [](const Conditions&, const TextToken& t) { ExpectCleared(t); }},
        {"six tildes kept when not eliminated", u"~~~~~~",
         [](Conditions& s, TextToken&) { s.options.SetEliminateRepeatedChars(false); },
         [](const Conditions&, const TextToken& t) {
             ExpectShown(t);
             EXPECT_EQ(t.runKind, 0);
         }},
        {"six tildes a leader when not only for spreadsheets", u"~~~~~~",
         [](Conditions& s, TextToken&) { s.options.SetEliminateRepeatedForExcelOnly(false); },
         [](const Conditions&, const TextToken& t) { ExpectCleared(t); }},
        {"letters never make a run", u"aaaaaaa", kNothing, [](const Conditions&, const TextToken& t) { ExpectShown(t); }},
        {"Latin-1 letters never make a run", u"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9", kNothing,
         [](const Conditions&, const TextToken& t) { EXPECT_EQ(t.runKind, 0); }},
        {"multiplication signs do", u"\u00D7\u00D7\u00D7\u00D7\u00D7\u00D7", kNothing,
         [](const Conditions&, const TextToken& t) { EXPECT_EQ(t.runKind, 2); }},
        {"trailing blanks go", u"ab \u00A0", kNothing,
         [](const Conditions&, const TextToken& t) {
             EXPECT_EQ(t.GetText(), u"ab");
             // Four characters put the pen at 26. Dropping the space and the no-break space brings
             // it back to 10 + 2 * 4 = 18, and all three right edges have to follow.
             EXPECT_EQ(t.right, 18);
             EXPECT_EQ(t.textRight, 18);
             EXPECT_EQ(t.closedTextRight, 18);
         }},
        {"rotated keeps its blanks", u"ab  ", [](Conditions&, TextToken& t) { t.rotation = 90; },
         [](const Conditions&, const TextToken& t) {
             EXPECT_EQ(t.GetText(), u"ab  ");
             // Nothing was trimmed at rotation 90, so the edge still covers four characters: 10 +
             // 4 * 4.
             EXPECT_EQ(t.right, 26);
         }},
        {"a lone blank stays", u" ", kNothing, [](const Conditions&, const TextToken& t) { EXPECT_EQ(t.GetText(), u" "); }},
        {"leading soft hyphen", u"\u00ADab", kNothing,
         [](const Conditions&, const TextToken& t) { EXPECT_EQ(t.GetText(), u"-ab"); }},
        {"lone soft hyphen", u"\u00AD", kNothing,
         [](const Conditions&, const TextToken& t) { EXPECT_EQ(t.GetText(), u"\u00AD"); }},
        {"too narrow", u"i", [](Conditions&, TextToken& t) { t.textRight = 10.9f; },
         [](const Conditions&, const TextToken& t) {
             // The width is 10.9 - 10 = 0.9, too little at 10 points. The next two rows show that
             // 3-point text has a lower limit.
             EXPECT_TRUE(t.isEmpty);
             EXPECT_FALSE(t.selected);
             EXPECT_EQ(t.left, 10); // emptied, not moved
         }},
        {"small print limit is 0.6", u"i",
         [&](Conditions&, TextToken& t) {
             // The 3-point font is what brings in the lower limit. The width of 0.65 lies just
             // above 0.6, so the token survives, although 0.9 was too narrow at 10 points.
             t.SetFontID(0, static_cast<std::int32_t>(fonts.three));
             t.textRight = 10.65f;
         },
         [](const Conditions&, const TextToken& t) {
             EXPECT_FALSE(t.isEmpty);
             EXPECT_DOUBLE_EQ(t.meanFontSize, 3);
         }},
        {"small print below 0.6", u"i",
         [&](Conditions&, TextToken& t) {
             t.SetFontID(0, static_cast<std::int32_t>(fonts.three));
             t.textRight = 10.55f;
         },
         [](const Conditions&, const TextToken& t) { EXPECT_TRUE(t.isEmpty); }},
        {"two fonts", u"ab", [&](Conditions&, TextToken& t) { t.SetFontID(1, static_cast<std::int32_t>(fonts.three)); },
         [](const Conditions&, const TextToken& t) {
             // 0 says that the characters do not share one font. The mean is taken over
             // characters: (10 + 3) / 2 = 6.5.
             EXPECT_EQ(t.singleFontId, 0);
             EXPECT_DOUBLE_EQ(t.meanFontSize, 6.5);
         }},
        {"a blank in another font", u"a b",
         [&](Conditions&, TextToken& t) { t.SetFontID(1, static_cast<std::int32_t>(fonts.three)); },
         [&](const Conditions&, const TextToken& t) {
             // The blank's id is ignored when looking for a single font, yet its size counts in
             // the mean: (10 + 3 + 10) / 3.
             EXPECT_EQ(t.singleFontId, static_cast<std::int32_t>(ten));
             EXPECT_DOUBLE_EQ(t.meanFontSize, 23.0 / 3);
         }},
        {"a raised run does not count", u"x2",
         [&](Conditions&, TextToken& t) {
             t.SetFontID(1, static_cast<std::int32_t>(fonts.three));
             // Script runs count from 0 and include both ends, so {1, 1} is the 2 alone. Leaving
             // it out gives a mean of 10 instead of 6.5.
             t.scriptRuns.push_back({1, 1, true});
         },
         [](const Conditions&, const TextToken& t) {
             EXPECT_DOUBLE_EQ(t.meanFontSize, 10);
             // The run stays because it covers part of the text. In the next row {0, 1} covers
             // both characters and is removed.
             EXPECT_EQ(t.scriptRuns.size(), 1u);
         }},
        {"a run over the whole text goes", u"x2", [](Conditions&, TextToken& t) { t.scriptRuns.push_back({0, 1, true}); },
         [](const Conditions&, const TextToken& t) { EXPECT_TRUE(t.scriptRuns.empty()); }},
        {"an unknown font id counts nothing", u"ab", [](Conditions&, TextToken& t) { t.SetFontID(1, 77); },
         [](const Conditions&, const TextToken& t) { EXPECT_DOUBLE_EQ(t.meanFontSize, 5); }},
        {"number", u"1,234.50", kNothing, [](const Conditions&, const TextToken& t) { EXPECT_TRUE(t.isNumber); }},
        {"european number", u"1.234,50", [](Conditions& s, TextToken&) { s.options.SetEuropNumbers(true); },
         [](const Conditions&, const TextToken& t) { EXPECT_TRUE(t.isNumber); }},
        {"amount", u"12,50 EUR", kNothing, [](const Conditions&, const TextToken& t) { EXPECT_TRUE(t.isNumber); }},
        {"number flag never cleared", u"abc", [](Conditions&, TextToken& t) { t.isNumber = true; },
         [](const Conditions&, const TextToken& t) { EXPECT_TRUE(t.isNumber); }},
        {"date", u"12/31/2020", kNothing, [](const Conditions&, const TextToken& t) { EXPECT_GT(t.dateValue, 0); }},
        {"plain-text page pen", u"abcd", [](Conditions& s, TextToken&) { s.textDocument = true; },
         [](const Conditions&, const TextToken& t) {
             EXPECT_EQ(t.textRight, 25); // 26 - 4 / 4
             // Only the pen moves back; right keeps the full width, and closedTextRight follows
             // the pen.
             EXPECT_EQ(t.right, 26);
             EXPECT_EQ(t.closedTextRight, 25);
         }},
        {"rotated put aside", u"ab", [](Conditions& s, TextToken& t) {
             // Both settings are needed: the next two rows have one of them each and keep their
             // token.
             s.setAsideRotated = true;
             t.rotation = 90;
         },
         [](const Conditions&, const TextToken& t) { EXPECT_TRUE(t.isEmpty && t.setAside); }},
        {"rotated kept without the flag", u"ab", [](Conditions&, TextToken& t) { t.rotation = 90; },
         [](const Conditions&, const TextToken& t) { EXPECT_FALSE(t.isEmpty || t.setAside); }},
        {"unrotated kept with the flag", u"ab", [](Conditions& s, TextToken&) { s.setAsideRotated = true; },
         [](const Conditions&, const TextToken& t) { EXPECT_FALSE(t.isEmpty || t.setAside); }},
    };
    for (const TextTokenFinalizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New conditions and a new token for each row, so that an option set by one row, or a
        // change made by Finalize, cannot reach the next.
        Conditions s;
        auto t = TextTokenFinalizeMake(c.text, static_cast<std::int32_t>(ten));
        c.prepare(s, *t);
        t->Finalize(s.useTracker ? &s.tracker : nullptr, s.options, fonts.table, s.dropRepeatedRuns,
                    s.setAsideRotated, s.textDocument);
        c.check(s, *t);
    }
}

// A run of dots disappears but can leave its end on the token it leads from. Finalize finds that
// token by going back along anchor, a plain pointer, so the chain has to be linked before the call
// and its tokens kept alive during it.
TEST(TextToken, FinalizeDotLeaders)
{
    Fonts fonts;
    const auto id = static_cast<std::int32_t>(fonts.ten);
    Options options;
    struct TextTokenFinalizeCase {
        const char* name;
        float beforeRight;  // the token before the dots
        bool dotsAfter;     // the option DotsAfterToken
        float expected;     // its leaderRight afterwards
    };
    const TextTokenFinalizeCase cases[] = {
        {"within three advances", 25, true, 42}, // 25 < 30 < 25 + 12
        {"too far", 15, true, -1},               // 30 > 15 + 12
        {"overlapping", 31, true, -1},           // 30 < 31
        {"option off", 25, false, -1},
    };
    for (const TextTokenFinalizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // options outlives the rows, so each one sets this again.
        options.SetDotsAfterToken(c.dotsAfter);
        auto before = TextTokenFinalizeMake(u"Chapter", id);
        before->textRight = c.beforeRight;
        // -1 means that no leader was recorded, so the rows that expect no change can be told from
        // the one that does.
        before->leaderRight = -1;
        auto empty = TextTokenFinalizeMake(u"x", id);
        empty->isEmpty = true; // skipped on the way back
        empty->anchor = before.get();
        auto dots = TextTokenFinalizeMake(u". . . .", id);
        dots->anchor = empty.get();
        dots->left = 30;
        // This edge is what gets recorded, which is why the first row expects 42.
        dots->textRight = 42;
        dots->Finalize(nullptr, options, fonts.table, false, false, false);
        EXPECT_EQ(before->leaderRight, c.expected);
        // The dots go in every row, whether or not a leader was recorded.
        EXPECT_TRUE(dots->isEmpty);
    }
    // Fewer than four dots are no leader.
    options.SetDotsAfterToken(true);
    auto before = TextTokenFinalizeMake(u"Chapter", id);
    // Distance is not what prevents a leader here: the dots start at 10, between 5 and 5 + 12 =
    // 17. Their number is.
    before->textRight = 5;
    auto dots = TextTokenFinalizeMake(u"...", id);
    dots->anchor = before.get();
    dots->Finalize(nullptr, options, fonts.table, false, false, false);
    EXPECT_EQ(before->leaderRight, -1);

    // With the option off, the token after a found run of dots is marked
    // and the tracker starts again.
    options.SetDotsAfterToken(false);
    // The state of a tracker that has found a run of dots, written out by hand so that no token of
    // dots has to be closed first.
    DotRunTracker tracker{8, 20, 9, true, false};
    auto after = TextTokenFinalizeMake(u"12", id);
    // Half a unit from the 20 held by the tracker, near enough to count as the same line.
    after->bottom = 20.5f;
    after->Finalize(&tracker, options, fonts.table, false, false, false);
    EXPECT_TRUE(after->afterLeader);
    EXPECT_FALSE(tracker.runFound);
    EXPECT_EQ(tracker.count, 0);
    EXPECT_EQ(tracker.x, 0);
    // Too far below the dots: not marked; an earlier token may be.
    DotRunTracker again{8, 20, 9, true, false};
    auto earlier = TextTokenFinalizeMake(u"ab", id);
    earlier->meanFontSize = 10; // as its own close left it
    auto low = TextTokenFinalizeMake(u"12", id);
    low->bottom = 25;
    low->anchor = earlier.get();
    low->Finalize(&again, options, fonts.table, false, false, false);
    EXPECT_FALSE(low->afterLeader);
    // The search goes on through anchor, so the mark lands on the earlier token when the closed
    // one does not qualify.
    EXPECT_TRUE(earlier->afterLeader);
}

// The star flag passes from one token to the next through the shared tracker, so the three calls
// using it have to stay in this order.
TEST(TextToken, FinalizeStarRunsAndUnderscores)
{
    Fonts fonts;
    const auto id = static_cast<std::int32_t>(fonts.ten);
    const Options options;
    DotRunTracker tracker;
    auto stars = TextTokenFinalizeMake(u"***", id);
    stars->Finalize(&tracker, options, fonts.table, false, false, false);
    EXPECT_TRUE(tracker.starRun);
    EXPECT_EQ(stars->runKind, 2);
    // The next token loses its leading stars, and the flag goes.
    auto next = TextTokenFinalizeMake(u"**ab", id);
    // Link runs count from 1 and include both ends: {3, 4} is "ab" and {1, 1} the first star. With
    // two characters gone, {3, 4} becomes {1, 2}, and the run that covered only a star is dropped.
    next->linkRuns.push_back({3, 4, u"http://x/"});
    next->linkRuns.push_back({1, 1, u"http://y/"});
    next->Finalize(&tracker, options, fonts.table, false, false, false);
    EXPECT_EQ(next->GetText(), u"ab");
    // Two characters of 4 units were removed: 10 + 8.
    EXPECT_EQ(next->left, 18);
    EXPECT_EQ(next->linkRuns, (std::vector<LinkRun>{{1, 2, u"http://x/"}}));
    EXPECT_FALSE(tracker.starRun);
    // Without the flag the stars stay.
    auto plain = TextTokenFinalizeMake(u"**ab", id);
    plain->Finalize(&tracker, options, fonts.table, false, false, false);
    EXPECT_EQ(plain->GetText(), u"**ab");

    // A row of underscores in pieces, with the option to treat runs as
    // leaders: the pieces before it on the line go too.
    Options leaders;
    leaders.SetEliminateRepeatedForExcelOnly(false);
    auto first = TextTokenFinalizeMake(u"______", id);
    // The pieces have to meet. Here 34 is followed by a start at 34.5, and below 58.5 by a start
    // at 58, so both a gap and an overlap of half a unit are accepted.
    first->right = 34;
    auto second = TextTokenFinalizeMake(u"______", id);
    second->left = 34.5f;
    second->anchor = first.get();
    auto third = TextTokenFinalizeMake(u"______", id);
    third->left = 58;
    third->anchor = second.get();
    second->right = 58.5f;
    // Only the last piece is closed; the other two are emptied through anchor without a call of
    // their own.
    third->Finalize(nullptr, leaders, fonts.table, false, false, false);
    EXPECT_TRUE(third->isEmpty);
    EXPECT_TRUE(second->isEmpty);
    EXPECT_TRUE(first->isEmpty);
    EXPECT_FALSE(first->selected);
}

// An upright glyph right behind a slightly turned token that was set aside has to go with it. Each
// later row changes one value of the first, and the glyph then stays.
TEST(TextToken, FinalizeSetsAsideAGlyphAfterRotatedText)
{
    Fonts fonts;
    const auto id = static_cast<std::int32_t>(fonts.ten);
    const Options options;
    struct TextTokenFinalizeCase {
        const char* name;
        std::int32_t anchorRotation;
        float left;
        bool setAside;
    };
    const TextTokenFinalizeCase cases[] = {
        {"close to a turned token", 5, 21, true},
        {"too far", 5, 26, false},
        {"anchor not rotated", 0, 21, false},
        {"turned too much", 30, 21, false},
    };
    for (const TextTokenFinalizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = TextTokenFinalizeMake(u"abc", id, c.anchorRotation);
        // Distances are taken from this edge: 21 - 20 = 1 is close, 26 - 20 = 6 is not.
        p->right = 20;
        // The state in which Finalize leaves a rotated token it has set aside.
        p->isEmpty = p->setAside = true;
        auto t = TextTokenFinalizeMake(u"d", id);
        t->left = c.left;
        // Keeps the glyph one advance wide wherever it starts, so that it is not emptied for being
        // too narrow.
        t->textRight = c.left + 4;
        t->anchor = p.get();
        t->Finalize(nullptr, options, fonts.table, false, true, false);
        EXPECT_EQ(t->setAside, c.setAside);
        EXPECT_EQ(t->isEmpty, c.setAside);
    }
}

} // namespace
} // namespace Zorvane::Vexel
