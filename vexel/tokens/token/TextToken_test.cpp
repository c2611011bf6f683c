/*
 * Tests how a text token keeps its parallel lists of characters, fonts, x positions and glyph
 * geometries in step through edits, and what follows from them: the ends, the script runs and the
 * cached bounding box. Most tests build a token with TextTokenMake, edit it through its methods
 * and compare the lists afterwards. Refused calls go through Raised, and TextTokenExpectFrame
 * compares the one error frame they leave. The last test repeats hundreds of random edits on plain
 * vectors and compares after each step. Two angle functions are checked on the side.
 */
#include "vexel/tokens/token/TextToken.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Raised;

// ASSERT_EQ leaves only this helper, not the calling test, so the table goes on with its next
// case; it also keeps e[0] from being read when there is no frame. Function is compared as a C
// string, by content and not by pointer. Data4 has no parameter and must be empty in each case.
void TextTokenExpectFrame(const Quelm::Errors& e, const char* code, const char* function, int line,
                          const Quelm::WString& d1 = {}, const Quelm::WString& d2 = {}, const Quelm::WString& d3 = {})
{
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Code, code);
    EXPECT_STREQ(e[0].Function, function);
    EXPECT_EQ(e[0].Line, line);
    EXPECT_EQ(e[0].Data1, d1);
    EXPECT_EQ(e[0].Data2, d2);
    EXPECT_EQ(e[0].Data3, d3);
    EXPECT_TRUE(e[0].Data4.empty());
}

// Three corners of the glyph: the start and end of its lower edge at y = 20 and the start of its
// upper edge at y = 12. The fourth corner follows from them.
GlyphGeometry Glyph(double x, double width = 4)
{
    return GlyphGeometry{x, 20, x + width, 20, x, 12};
}

// Characters stand step apart from x0, all in font 7, and the right end is x0 + step * length:
// "ab" by default has x positions 10 and 14 and ends at 18.
std::unique_ptr<TextToken> TextTokenMake(const std::u16string& text, bool geometries = true, float x0 = 10,
                                         float step = 4)
{
    auto owned = std::make_unique<TextToken>(x0, 20, x0 + step * static_cast<float>(text.size()), 12, geometries);
    TextToken& t = *owned;
    float x = x0;
    for (char16_t c : text) {
        t.AddCharBack(c, 7, x, Glyph(x, step), false);
        x += step;
    }
    return owned;
}

TEST(TextToken, ChecksTable)
{
    auto tOwned = TextTokenMake(u"ab");
    TextToken& t = *tOwned;
    auto bareOwned = TextTokenMake(u"ab", false);
    TextToken& bare = *bareOwned;
    TextToken empty(0, 0, 0, 0, true);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* code;
        const char* function;
        int line;
        Quelm::WString d1 = {}, d2 = {}, d3 = {};
    };
    // The refused indexes sit where the ranges end. AddChar accepts the length itself, which
    // appends, so on "ab" 3 is the first index it refuses; the setters need an existing character,
    // so 2 is already too far. The line numbers are compared exactly, so they must change along
    // with the line a check reports.
    const Case cases[] = {
        {"insert past the end", [&] { t.AddChar(3, u'x', 1, 0, {}); }, "Vexel::operationNotAvailable",
         "Vexel::TextToken::AddChar", 350, u"3"},
        {"front of nothing", [&] { empty.RemoveCharFront(); }, "Vexel::operationNotAvailable",
         "Vexel::TextToken::RemoveCharFront", 457},
        {"back of nothing", [&] { empty.RemoveCharBack(); }, "Vexel::operationNotAvailable",
         "Vexel::TextToken::RemoveCharBack", 488},
        {"code past the end", [&] { t.SetCharCode(2, u'x'); }, "Vexel::wrongParam", "Vexel::TextToken::SetCharCode",
         626, u"ab", u"2", u"2"},
        {"font past the end", [&] { t.SetFontID(5, 1); }, "Vexel::wrongParam", "Vexel::TextToken::SetFontID", 666,
         u"2", u"5"},
        {"x past the end", [&] { t.SetXPos(2, 1); }, "Vexel::wrongParam", "Vexel::TextToken::SetXPos", 706, u"2",
         u"2"},
        {"front font of nothing", [&] { empty.SetFontIDFront(1); }, "Vexel::wrongParam",
         "Vexel::TextToken::SetFontIDFront", 678},
        {"no geometries kept", [&] { bare.GetGlyphGeometries(); }, "Vexel::operationNotAvailable",
         "Vexel::TextToken::GetGlyphGeometries", 334},
    };
    // The cases share one token, so a refused call that changed it would also upset later ones:
    // SetCharCode's frame carries the text "ab".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextTokenExpectFrame(Raised(c.call), c.code, c.function, c.line, c.d1, c.d2, c.d3);
    }
    // A failed check leaves the token as it was.
    EXPECT_EQ(t.GetText(), u"ab");
    EXPECT_EQ(t.GetFontIDs(), (std::vector<std::int32_t>{7, 7}));
    EXPECT_EQ(t.GetXPoses(), (std::vector<float>{10, 14}));
    EXPECT_TRUE(empty.GetText().empty());
}

TEST(TextToken, EditingTheSequences)
{
    auto tOwned = TextTokenMake(u"ac");
    TextToken& t = *tOwned;
    // Goes between a at x 10 and c at 14. AddChar takes the index first, then code, font and x;
    // AddCharBack takes no index but a closing flag for shifting the script runs.
    t.AddChar(1, u'b', 3, 12, Glyph(12));
    t.AddChar(3, u'd', 4, 18, Glyph(18)); // at the length: appends
    EXPECT_EQ(t.GetText(), u"abcd");
    EXPECT_EQ(t.GetFontIDs(), (std::vector<std::int32_t>{7, 3, 7, 4}));
    EXPECT_EQ(t.GetXPoses(), (std::vector<float>{10, 12, 14, 18}));
    EXPECT_EQ(t.GetGlyphGeometries()[3], Glyph(18));
    t.SetFontIDFront(9);
    t.SetCharCode(0, u'A');
    t.SetXPos(0, 9);
    EXPECT_EQ(t.GetText(), u"Abcd");
    EXPECT_EQ(t.GetFontIDs()[0], 9);

    t.RemoveCharFront();
    EXPECT_EQ(t.GetText(), u"bcd");
    EXPECT_EQ(t.left, 12); // the new first character's x

    // Set off from the true end, so that the removal has to move it: d stood at x 18, and that
    // becomes all three right ends.
    t.right = 30;
    t.RemoveCharBack();
    EXPECT_EQ(t.GetText(), u"bc");
    EXPECT_EQ(t.right, 18);
    EXPECT_EQ(t.textRight, 18);
    EXPECT_EQ(t.closedTextRight, 18);

    // The last character: an empty token whose right ends are its x.
    auto oneOwned = TextTokenMake(u"x", true, 40);
    TextToken& one = *oneOwned;
    // The token was built from 40 to 44, so a right end of 40 can only come from the removal.
    one.RemoveCharBack();
    EXPECT_TRUE(one.GetText().empty());
    EXPECT_EQ(one.right, 40);
    EXPECT_EQ(one.textRight, 40);
    EXPECT_TRUE(one.GetFontIDs().empty() && one.GetXPoses().empty() && one.GetGlyphGeometries().empty());

    EXPECT_TRUE(TextTokenMake(u"===")->AllCharsEqual(u'='));
    EXPECT_FALSE(TextTokenMake(u"==-")->AllCharsEqual(u'='));
    // An empty token answers false, though no character in it differs.
    EXPECT_FALSE(TextToken(0, 0, 0, 0, false).AllCharsEqual(u'='));
}

TEST(TextToken, ScriptRunsFollowTheCharacters)
{
    struct Case {
        const char* name;
        std::vector<ScriptRun> before;
        std::function<void(TextToken&)> edit;
        std::vector<ScriptRun> after;
    };
    // Script runs count from 0 with both ends included, unlike link runs, which count from 1. An
    // insertion at or before a run's first character moves the whole run: 2 to 3 becomes 3 to 4,
    // and the new character stays outside. Inside the run only the last index grows, 1 to 3
    // becoming 1 to 4; behind it nothing changes. Removing the front lowers the indexes but not
    // below 0, and a run that held just that character is dropped. The flag stays as it was.
    const Case cases[] = {
        {"insert before a run", {{2, 3, true}}, [](TextToken& t) { t.AddChar(1, u'x', 0, 0, {}); }, {{3, 4, true}}},
        {"insert at a run's start", {{2, 3, true}}, [](TextToken& t) { t.AddChar(2, u'x', 0, 0, {}); },
         {{3, 4, true}}},
        {"insert inside a run", {{1, 3, false}}, [](TextToken& t) { t.AddChar(2, u'x', 0, 0, {}); },
         {{1, 4, false}}},
        {"insert after a run", {{0, 1, true}}, [](TextToken& t) { t.AddChar(3, u'x', 0, 0, {}); }, {{0, 1, true}}},
        {"append without shifting", {{4, 4, true}},
         [](TextToken& t) { t.AddCharBack(u'x', 0, 0, {}, false); }, {{4, 4, true}}},
        {"append shifting", {{1, 2, true}}, [](TextToken& t) { t.AddCharBack(u'x', 0, 0, {}, true); },
         {{1, 2, true}}},
        {"remove the front", {{0, 1, true}, {3, 4, false}}, [](TextToken& t) { t.RemoveCharFront(); },
         {{0, 0, true}, {2, 3, false}}},
        {"remove a one-character run", {{0, 0, true}, {2, 4, true}}, [](TextToken& t) { t.RemoveCharFront(); },
         {{1, 3, true}}},
        {"remove the back", {{3, 4, true}}, [](TextToken& t) { t.RemoveCharBack(); }, {{3, 3, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tOwned = TextTokenMake(u"abcde");
        TextToken& t = *tOwned;
        // Set after the characters are in, so that building the token can't shift them.
        t.scriptRuns = c.before;
        c.edit(t);
        EXPECT_EQ(t.scriptRuns, c.after);
    }
}

TEST(TextToken, BoundingBox)
{
    // With geometries: the union of the glyph boxes, an empty one skipped.
    TextToken t(0, 0, 0, 0, true);
    t.AddCharBack(u'a', 1, 10, GlyphGeometry{10, 20, 14, 20, 10, 12}, false);
    t.AddCharBack(u' ', 1, 14, GlyphGeometry{14, 20, 14, 20, 14, 20}, false); // no area
    // The fourth corner is (19 + 16 - 15, 21 + 11 - 21) = (20, 11), which is where the 20 in the
    // expected box comes from; the three stored corners reach only 19.
    t.AddCharBack(u'b', 1, 15, GlyphGeometry{15, 21, 19, 21, 16, 11}, false); // slanted
    EXPECT_EQ(t.GetBoundingBox(), (TokenBox{10, 11, 20, 21}));
    // Cached until the glyphs change.
    t.box = TokenBox{0, 0, 100, 100};
    EXPECT_EQ(t.GetBoundingBox(), (TokenBox{0, 0, 100, 100}));
    t.RemoveCharBack();
    EXPECT_EQ(t.GetBoundingBox(), (TokenBox{10, 12, 14, 20}));
    TextToken blank(0, 0, 0, 0, true);
    blank.AddCharBack(u' ', 1, 14, GlyphGeometry{}, false);
    EXPECT_EQ(blank.GetBoundingBox(), TokenBox{});

    // Without: the coordinates, in either order.
    TextToken bare(30, 20, 10, 12, false);
    EXPECT_EQ(bare.GetBoundingBox(), (TokenBox{10, 12, 30, 20}));

    // Corners (0, 0), (4, 1) and (-1, 3) give (3, 4) as the fourth, so x spans -1 to 4 and y 0 to
    // 4.
    EXPECT_EQ((GlyphGeometry{0, 0, 4, 1, -1, 3}).GetBoundingBox(), (TokenBox{-1, 0, 4, 4}));
}

TEST(TextToken, ResetKeepsWhatTheTokenizerKeeps)
{
    auto tOwned = TextTokenMake(u"abc");
    TextToken& t = *tOwned;
    TextToken other(0, 0, 0, 0, false);
    t.next = t.prev = t.anchor = t.overlapped = &other;
    // The fields get values other than those Reset gives, or the checks below would pass even if
    // it did nothing.
    t.isEmpty = false;
    t.setAside = t.overlapPending = t.atVerticalLine = true;
    t.selected = t.paragraph = t.cellSpan = t.written = t.afterLeader = t.isNumber = t.linkOpen = true;
    t.textRight = 33;
    t.closedTextRight = 34;
    t.runKind = 2;
    t.rowNumber = t.rowKey = t.position = t.sectionIndex = t.colParIndex = 5;
    t.columnNumber = 3;
    t.leaderRight = 9;
    t.dateValue = 4;
    t.singleFontId = 7;
    t.meanFontSize = 10;
    t.meanAdvance = 2;
    t.fontSize = 11;
    t.alignment = 3;
    t.kindCode = 4;
    t.linkRuns.push_back({1, 2, u"x"});
    t.scriptRuns.push_back({0, 1, true});

    const float rightBefore = t.right;
    // The last argument is the rotation. At 0 the given right, 3, is ignored and the token keeps
    // 22, its 10 + 3 * 4 from construction.
    t.Reset(1, 2, 3, 4, 8, 0);
    EXPECT_EQ(t.left, 1);
    EXPECT_EQ(t.bottom, 2);
    EXPECT_EQ(t.top, 4);
    EXPECT_EQ(t.right, rightBefore); // unrotated: right kept
    EXPECT_EQ(t.drawOrder, 8);
    EXPECT_EQ(t.next, nullptr);
    EXPECT_EQ(t.anchor, nullptr);
    EXPECT_EQ(t.overlapped, nullptr);
    EXPECT_TRUE(t.isEmpty);
    EXPECT_FALSE(t.setAside || t.overlapPending || t.atVerticalLine);
    EXPECT_EQ(t.runKind, 0);
    EXPECT_EQ(t.rowNumber, -1);
    EXPECT_EQ(t.colParIndex, -1);
    EXPECT_EQ(t.columnNumber, 1);
    EXPECT_EQ(t.leaderRight, -1);
    EXPECT_EQ(t.dateValue, -1);
    EXPECT_EQ(t.singleFontId, 0);
    EXPECT_EQ(t.meanFontSize, 0);
    EXPECT_EQ(t.fontSize, 0);
    EXPECT_EQ(t.kindCode, 0);
    EXPECT_TRUE(t.GetText().empty() && t.GetGlyphGeometries().empty());
    EXPECT_GE(t.GetText().capacity(), 16u);
    // Kept.
    EXPECT_TRUE(t.selected && t.paragraph && t.cellSpan && t.written && t.afterLeader && t.isNumber && t.linkOpen);
    // Whoever reuses a token has to set these anew: the text is emptied, but the old text ends,
    // link runs and script runs are still there.
    EXPECT_EQ(t.textRight, 33);
    EXPECT_EQ(t.closedTextRight, 34);
    EXPECT_EQ(t.linkRuns.size(), 1u);
    EXPECT_EQ(t.scriptRuns.size(), 1u);
    EXPECT_TRUE(t.HasGeometries());

    t.Reset(1, 2, 3, 4, 8, 90); // rotated: right set
    EXPECT_EQ(t.right, 3);
    EXPECT_EQ(t.rotation, 90);
}

TEST(TextToken, AngleFunctions)
{
    const struct {
        // The shorter way round, so never above 180: 10 and 350 are 340 apart one way and 20 the
        // other. The order of the two angles makes no difference.
        std::int32_t a, b, difference;
    } differences[] = {{0, 0, 0}, {10, 350, 20}, {350, 10, 20}, {0, 180, 180}, {0, 181, 179}, {90, 270, 180},
                       {45, 46, 1}};
    for (const auto& c : differences) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        EXPECT_EQ(AngleDifference(c.a, c.b), c.difference);
    }
    const struct {
        // 360 minus the angle, brought back below 360: 0 and 360 both give 0, and -10 gives 370,
        // so 10.
        std::int32_t a, inverted;
    } inverses[] = {{0, 0}, {360, 0}, {90, 270}, {270, 90}, {1, 359}, {359, 1}, {-10, 10}};
    for (const auto& c : inverses) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(InvertAngle(c.a), c.inverted);
    }
}

} // namespace
} // namespace Zorvane::Vexel

namespace Zorvane::Vexel {
namespace {

// Characters added at the front, inside and at the back, and taken off
// either end, far past the token's first room: its lists keep the same
// characters, fonts, positions and geometries as plain vectors given the
// same edits, also when a new character's geometry is one of the token's
// own (the list grows under the reference).
TEST(TextToken, ListsGrownPastTheirRoomKeepEveryCharacter)
{
    for (const bool geometries : {true, false}) {
        std::mt19937 random(geometries ? 61 : 67);
        TextToken t(0, 20, 400, 12, geometries);
        std::u16string text;
        std::vector<std::int32_t> fonts;
        std::vector<float> xs;
        std::vector<GlyphGeometry> glyphs;
        for (int step = 0; step < 600; ++step) {
            const auto code = static_cast<char16_t>(u'a' + step % 26);
            const auto x = static_cast<float>(step);
            // Of the eight values 0 to 2 append, 3 to 5 and 7 insert, and only 6 removes, so the
            // lists grow by about six characters in eight steps. An empty token takes an append
            // whatever was drawn, so no removal meets one.
            const int what = static_cast<int>(random() % 8);
            GlyphGeometry g = Glyph(x);
            if (geometries && !glyphs.empty() && what == 7)
                g = glyphs[random() % glyphs.size()];
            if (what <= 2 || text.empty()) {
                // For 2 this refers to an element inside the token's own list, which AddCharBack
                // may have to move while it grows.
                const GlyphGeometry& own = geometries && what == 2 && !glyphs.empty()
                                               ? t.GetGlyphGeometries()[random() % glyphs.size()]
                                               : g;
                // Copied before the call, since the reference may no longer be valid once the list
                // has grown.
                const GlyphGeometry copy = own;
                t.AddCharBack(code, step, x, own, false);
                text.push_back(code);
                fonts.push_back(step);
                xs.push_back(x);
                glyphs.push_back(copy);
            } else if (what <= 5 || what == 7) {
                // The range includes the length, so insertion at the very end comes up as well.
                const std::size_t at = random() % (text.size() + 1);
                t.AddChar(at, code, step, x, g);
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), code);
                fonts.insert(fonts.begin() + static_cast<std::ptrdiff_t>(at), step);
                xs.insert(xs.begin() + static_cast<std::ptrdiff_t>(at), x);
                glyphs.insert(glyphs.begin() + static_cast<std::ptrdiff_t>(at), g);
            } else if (step % 2) {
                t.RemoveCharFront();
                text.erase(text.begin());
                fonts.erase(fonts.begin());
                xs.erase(xs.begin());
                glyphs.erase(glyphs.begin());
            } else {
                t.RemoveCharBack();
                text.pop_back();
                fonts.pop_back();
                xs.pop_back();
                glyphs.pop_back();
            }
            ASSERT_EQ(std::u16string(t.GetText().begin(), t.GetText().end()), text) << "step " << step;
            ASSERT_EQ(t.GetFontIDs(), fonts) << "step " << step;
            ASSERT_EQ(t.GetXPoses(), xs) << "step " << step;
            // Without geometries the getter raises an error, so the plain list is kept up but not
            // compared.
            if (geometries)
                ASSERT_EQ(t.GetGlyphGeometries(), glyphs) << "step " << step;
        }
        // Makes sure that the edits really took the lists well past their first room.
        EXPECT_GT(text.size(), 100u);
    }
}

} // namespace
} // namespace Zorvane::Vexel
