#include "vexel/tokens/tokenizer/Tokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "vexel/tokens/records/LineIndex.h"
#include "vexel/tokens/testing/ChainCheck.h"
#include "vexel/tokens/testing/GlyphFeeder.h"
#include "vexel/tokens/token/BitmapToken.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"

namespace Zorvane::Vexel {
namespace {

using Testing::CheckChain;
using Testing::GlyphFeeder;
using Texts = std::vector<std::u16string>;

std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::string Show(const Texts& texts)
{
    std::string out;
    for (const auto& t : texts)
        out += "[" + Narrow(t) + "]";
    return out;
}

TEST(Tokenizer, ConstructionAndAppending)
{
    Testing::StubDocument document{Options()};
    document.Add(100, 100);
    EXPECT_THROW(Tokenizer(0, nullptr, Options(), nullptr, ConversionSwitches()), Quelm::Errors);

    GlyphFeeder feeder;
    Tokenizer& t = feeder.tokenizer();
    std::unique_ptr<Token> empty;
    try {
        t.AddBitmapToken(empty);
        FAIL() << "no error";
    } catch (const Quelm::Errors& e) {
        EXPECT_EQ(e.back().Line, 3566);
    }
    // A bitmap into an empty tokenizer is both head and current.
    std::unique_ptr<Token> bitmap =
        std::make_unique<BitmapToken>(TokenBox{0, 0, 10, 10}, 3, Bitmap(), static_cast<std::int32_t>(0xff000000u), false, 0);
    Token* raw = bitmap.get();
    t.AddBitmapToken(bitmap);
    EXPECT_FALSE(bitmap);
    EXPECT_EQ(t.GetChainHead(), raw);
    EXPECT_EQ(t.GetCurrentToken(), raw);
    // The first glyph after it gets a text token of its own.
    feeder.Glyph(u'A', 20, 100, 6, 10);
    ASSERT_NE(t.GetCurrentToken(), raw);
    EXPECT_EQ(t.GetCurrentToken()->prev, raw);
    EXPECT_EQ(t.GetCurrentToken()->AsText().GetText(), u"A");
    EXPECT_FLOAT_EQ(t.GetCurrentToken()->closedTextRight, 26);
    EXPECT_EQ(CheckChain(t), "");
}

TEST(Tokenizer, ColParGettersCheckTheirIndexes)
{
    GlyphFeeder feeder;
    Tokenizer& t = feeder.tokenizer();
    t.colParColumns = {{{10, 20}, {30, 40}}};
    EXPECT_EQ(t.GetColParColNum(0), 2u);
    EXPECT_EQ(t.GetColParColPos(0, 1), 30);
    EXPECT_EQ(t.GetColParColWidth(0, 0), 20);
    struct Case {
        std::function<void()> call;
        int line;
        std::u16string data;
    } cases[] = {
        {[&] { t.GetColParColNum(1); }, 3995, u"1"},
        {[&] { t.GetColParColPos(1, 0); }, 4007, u"1"},
        {[&] { t.GetColParColPos(0, 2); }, 4011, u"2"},
        {[&] { t.GetColParColWidth(3, 0); }, 4023, u"3"},
        {[&] { t.GetColParColWidth(0, 2); }, 4027, u"2"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.line;
        } catch (const Quelm::Errors& e) {
            EXPECT_EQ(e.back().Line, c.line);
            EXPECT_EQ(e.back().Data1, c.data);
        }
    }
}

TEST(Tokenizer, HyperLinkAreas)
{
    GlyphFeeder feeder;
    Tokenizer& t = feeder.tokenizer();
    t.linkAreas.push_back({10, 90, 30, 100, u"a"});
    t.linkAreas.push_back({40, 90, 60, 100, u"b"});
    t.linkAreas.push_back({70, 90, 80, 100, u"c"});
    feeder.Glyph(u'x', 0, 99, 5, 8);
    TextToken& c = t.GetCurrentToken()->AsText();
    t.AddHyperLink(10, 95); // on the left edge: in
    ASSERT_EQ(c.linkRuns.size(), 1u);
    EXPECT_EQ(c.linkRuns[0].target, u"a");
    t.AddHyperLink(20, 90); // on the top edge: out
    EXPECT_FALSE(c.linkOpen);
    t.AddHyperLink(60, 95);
    t.AddHyperLink(5, 5);
    t.AddHyperLink(75, 95); // a third run is ignored
    EXPECT_EQ(c.linkRuns.size(), 2u);
    EXPECT_EQ(c.linkRuns[1].target, u"b");
}

// The early drops and repairs of the glyph itself.
TEST(Tokenizer, GlyphsDroppedOrRepaired)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<std::array<double, 4>> boxes; // x, y, w, h of 'a' glyphs
        std::size_t expected;                       // characters kept
    } cases[] = {
        {"zero width", {{0, 100, 0, 10}}, 0},
        {"negative width", {{0, 100, -3, 10}}, 0},
        {"height below 1", {{0, 100, 5, 0.5}}, 0},
        {"NaN x", {{nan, 100, 5, 10}}, 0},
        {"NaN height", {{0, 100, 5, nan}}, 0},
        {"infinite y", {{0, inf, 5, 10}}, 0},
        {"infinite width", {{0, 100, inf, 10}}, 0},
        {"too large for a float", {{1e300, 100, 5, 10}}, 0},
        {"a sound glyph", {{0, 100, 5, 10}}, 1},
    };
    for (const Case& c : cases) {
        GlyphFeeder feeder;
        for (const auto& b : c.boxes)
            feeder.Glyph(u'a', b[0], b[1], b[2], b[3]);
        EXPECT_EQ(feeder.tokenizer().CurrentTextLength(), c.expected) << c.name;
        EXPECT_EQ(CheckChain(feeder.tokenizer()), "") << c.name;
    }
    // With the drawing-output switch a low glyph stays.
    ConversionSwitches dxf;
    dxf.Set(ConversionSwitches::kDrawingOutput, true);
    GlyphFeeder low(dxf);
    low.Glyph(u'a', 0, 100, 5, 0.5);
    EXPECT_EQ(low.tokenizer().CurrentTextLength(), 1u);

    // A middle dot wider than 0.9 of its height is placed 0.4 of it wide; a
    // soft hyphen is stored as '-'.
    GlyphFeeder dots;
    dots.Glyph(0x00B7, 0, 100, 9.5, 10);
    EXPECT_FLOAT_EQ(dots.tokenizer().GetCurrentToken()->closedTextRight, 4);
    GlyphFeeder hyphen;
    hyphen.Text(u"ab", 0, 100, 5, 10).Glyph(0x00AD, 10, 100, 3, 10);
    EXPECT_EQ(hyphen.tokenizer().GetCurrentToken()->AsText().GetText(), u"ab-");
    // The second of two underscores in a row while the flag is set.
    Options removeAll;
    removeAll.SetRemoveAllUnderscores(true);
    GlyphFeeder under({}, removeAll);
    under.Text(u"a_b", 0, 100, 5, 10);
    EXPECT_EQ(under.tokenizer().GetCurrentToken()->AsText().GetText(), u"a b");
}

TEST(Tokenizer, WordsAndSpaces)
{
    struct Case {
        const char* name;
        std::function<void(GlyphFeeder&)> feed;
        Texts expected;
    } cases[] = {
        {"one word", [](GlyphFeeder& f) { f.Text(u"Hello", 10, 100, 5, 10); }, {u"Hello"}},
        {"a space glyph between words", [](GlyphFeeder& f) { f.Text(u"ab cd", 10, 100, 5, 10); }, {u"ab cd"}},
        {"a gap of one space becomes a space",
         [](GlyphFeeder& f) { f.Text(u"ab", 10, 100, 5, 10).Text(u"cd", 25, 100, 5, 10); },
         {u"ab cd"}},
        {"far apart: two tokens",
         [](GlyphFeeder& f) { f.Text(u"ab", 10, 100, 5, 10).Text(u"cd", 200, 100, 5, 10); },
         {u"ab", u"cd"}},
        {"another line: two tokens",
         [](GlyphFeeder& f) { f.Text(u"ab", 10, 100, 5, 10).Text(u"cd", 10, 130, 5, 10); },
         {u"ab", u"cd"}},
    };
    for (const Case& c : cases) {
        GlyphFeeder feeder;
        c.feed(feeder);
        feeder.Finish();
        EXPECT_EQ(feeder.Texts(), c.expected) << c.name << ": " << Show(feeder.Texts());
        EXPECT_EQ(CheckChain(feeder.tokenizer()), "") << c.name;
    }
}

// Runs of space glyphs between two words, one advance each, as the
// tokenizer gets them when no collapsing came first: one space joins, a run
// of five or more ends the word (the trailing blanks are trimmed).
TEST(Tokenizer, SpaceRuns)
{
    struct Case {
        int spaces;
        Texts expected;
    } cases[] = {
        {1, {u"ab cd"}},
        {5, {u"ab", u"cd"}},
        {6, {u"ab", u"cd"}},
        {8, {u"ab", u"cd"}},
    };
    for (const Case& c : cases) {
        GlyphFeeder feeder;
        std::u16string text = u"ab" + std::u16string(static_cast<std::size_t>(c.spaces), u' ') + u"cd";
        feeder.Text(text, 10, 100, 5, 10);
        feeder.Finish();
        EXPECT_EQ(feeder.Texts(), c.expected) << c.spaces << ": " << Show(feeder.Texts());
    }
}

// A rule in the gap between two words: the first line in list order that
// spans the glyph and stands in the gap decides, past the token's middle
// splitting the words, before it not. With the drawer's index of the list,
// with none, and with one that no longer matches the list, the same.
TEST(Tokenizer, TheFirstRuleInTheGapDecides)
{
    const auto rule = [](double position, double top, double bottom) {
        VGLine l;
        l.position = position;
        l.start = top;
        l.end = bottom;
        return l;
    };
    // "ab" ends its last glyph at 15 and its text at 20; "cd" starts at 25.
    const VGLine pastMiddle = rule(22, 80, 110), beforeMiddle = rule(16, 80, 110);
    const VGLine elsewhere = rule(22, 200, 300), pastGlyph = rule(40, 80, 110), beforeLast = rule(12, 80, 110);
    struct Case {
        const char* name;
        std::vector<VGLine> lines;
        Texts expected;
    } cases[] = {
        {"no rule in the gap", {elsewhere, pastGlyph, beforeLast}, {u"ab cd"}},
        {"past the middle", {elsewhere, pastMiddle, pastGlyph}, {u"ab", u"cd"}},
        {"the earlier line first", {elsewhere, pastGlyph, beforeLast, beforeMiddle, pastMiddle}, {u"ab cd"}},
        {"the later line first", {elsewhere, pastMiddle, beforeLast, beforeMiddle}, {u"ab", u"cd"}},
    };
    for (const Case& c : cases) {
        for (int mode = 0; mode < 3; ++mode) {
            GlyphFeeder feeder;
            Tokenizer& t = feeder.tokenizer();
            t.vertLines = c.lines;
            if (mode > 0) {
                t.vertLineIndex = std::make_shared<LineIndex>();
                t.vertLineIndex->Attach(t.vertLines);
            }
            if (mode == 2)
                t.vertLines.insert(t.vertLines.begin(), elsewhere);
            feeder.Text(u"ab", 10, 100, 5, 10).Text(u"cd", 25, 100, 5, 10);
            feeder.Finish();
            EXPECT_EQ(feeder.Texts(), c.expected) << c.name << ", mode " << mode << ": " << Show(feeder.Texts());
        }
    }
}

TEST(Tokenizer, EdgeCasesOfTheGlyphDecision)
{
    Options options;
    struct Case {
        const char* name;
        int textDocument;
        std::function<void(GlyphFeeder&)> feed;
        Texts expected;
    } cases[] = {
        {"2 degrees apart: two tokens (the rotated one set aside)", 0,
         [](GlyphFeeder& f) { f.Glyph(u'a', 10, 100, 5, 10, 0).Glyph(u'b', 15, 100, 5, 10, 2); },
         {u"a"}},
        {"1 degree apart: one token", 0,
         [](GlyphFeeder& f) { f.Glyph(u'a', 10, 100, 5, 10, 0).Glyph(u'b', 15, 100, 5, 10, 1); },
         {u"ab"}},
        {"digits on a text page", 1, [](GlyphFeeder& f) { f.Text(u"12 345", 10, 100, 5, 10); }, {u"12", u"345"}},
        {"digits on a PDF page", 0, [](GlyphFeeder& f) { f.Text(u"12 345", 10, 100, 5, 10); }, {u"12 345"}},
        {"a glyph drawn twice", 0,
         [](GlyphFeeder& f) { f.Text(u"abc", 10, 100, 5, 10).Glyph(u'c', 20, 100, 5, 10); },
         {u"abc"}},
        {"an acute over e", 0,
         [](GlyphFeeder& f) { f.Text(u"the", 10, 100, 5, 10).Glyph(0x00B4, 21, 100, 3, 10); },
         {u"th\u00E9"}},
    };
    for (const Case& c : cases) {
        GlyphFeeder feeder({}, options, c.textDocument);
        c.feed(feeder);
        feeder.Finish();
        EXPECT_EQ(feeder.Texts(), c.expected) << c.name << ": " << Show(feeder.Texts());
        EXPECT_EQ(CheckChain(feeder.tokenizer()), "") << c.name;
    }
}

// Drawn right to left after a heading, each glyph starts a token; the
// end of the page puts them into left-to-right order.
TEST(Tokenizer, RightToLeftGlyphs)
{
    GlyphFeeder feeder;
    feeder.Text(u"Title", 10, 50, 5, 10);
    feeder.Glyph(u'c', 20, 100, 5, 10).Glyph(u'b', 15, 100, 5, 10).Glyph(u'a', 10, 100, 5, 10);
    EXPECT_EQ(feeder.AllTexts(), (Texts{u"Title", u"c", u"b", u"a"})) << Show(feeder.AllTexts());
    feeder.Finish();
    std::u16string line;
    for (const auto& t : feeder.Texts())
        if (t != u"Title")
            line += t;
    EXPECT_EQ(line, u"abc") << Show(feeder.Texts());
    EXPECT_EQ(CheckChain(feeder.tokenizer()), "");
    // Rotated by 2 degrees the glyph has a token of its own.
    GlyphFeeder rotated;
    rotated.Glyph(u'a', 10, 100, 5, 10, 0).Glyph(u'b', 15, 100, 5, 10, 2);
    EXPECT_EQ(rotated.AllTexts(), (Texts{u"a", u"b"}));
}

TEST(Tokenizer, OverprintsAndOverlays)
{
    // The same word again 3 points larger: the smaller is set aside.
    {
        GlyphFeeder feeder;
        feeder.Text(u"abc", 10, 100, 5, 10).Text(u"abc", 10, 100, 5, 13);
        feeder.Finish();
        // The emptied token is taken again for the larger glyphs.
        EXPECT_EQ(feeder.AllTexts(), Texts{u"abc"}) << Show(feeder.AllTexts());
        EXPECT_FLOAT_EQ(feeder.tokenizer().GetCurrentToken()->AsText().fontSize, 13);
    }
    // An underscore run drawn over an earlier one at the same baseline and
    // end: the earlier one is emptied and moved out of the page.
    {
        GlyphFeeder feeder;
        feeder.Text(u"____", 10, 100, 5, 10);
        feeder.Glyph(u'x', 200, 300, 5, 10);
        Token* first = feeder.tokenizer().GetChainHead();
        feeder.tokenizer().GetSwitches();
        feeder.Glyph(u'_', 25, 100, 5, 10);
        (void)first;
        EXPECT_EQ(CheckChain(feeder.tokenizer()), "");
    }
}

TEST(Tokenizer, RestoresDroppedSpaces)
{
    // Gaps of 1, 2, 0 and 3 at size 10: the spacing rules add no space
    // (the first gap widens their reach), and the closed token, whose
    // smallest gap is 0, gets a space at each gap of 0.2 to 0.5 x size.
    GlyphFeeder feeder;
    feeder.Glyph(u'a', 10, 100, 5, 10).Glyph(u'b', 16, 100, 5, 10).Glyph(u'c', 23, 100, 5, 10);
    feeder.Glyph(u'd', 28, 100, 5, 10).Glyph(u'e', 36, 100, 5, 10);
    EXPECT_EQ(feeder.tokenizer().GetCurrentToken()->AsText().GetText(), u"abcde");
    feeder.Glyph(u'x', 300, 400, 5, 10);
    feeder.Finish();
    const TextToken& t = feeder.tokenizer().GetChainHead()->AsText();
    EXPECT_EQ(t.GetText(), u"ab cd e");
    // The inserted space stands where the drawn glyph ended.
    EXPECT_FLOAT_EQ(t.GetXPoses()[2], 21);
}

// Text drawn over earlier text, settled when the later token closes.
TEST(Tokenizer, ResolvesOverprintedTokens)
{
    auto word = [](const std::u16string& text, float x, float y, float advance, float h) {
        auto t = std::make_unique<TextToken>(x, y, x + advance * text.size(), y - h, false);
        for (std::size_t i = 0; i < text.size(); ++i)
            t->AddCharBack(text[i], 2, x + advance * i, {}, false);
        t->meanAdvance = advance;
        t->fontSize = h;
        t->textRight = t->closedTextRight = t->right;
        return t;
    };
    struct Case {
        const char* name;
        std::u16string earlier, later;
        float laterX, laterY, laterAdvance;
        bool absorbed;
        std::u16string result; // the earlier token's text afterwards
        bool underlined;       // the earlier token's first character
    } cases[] = {
        {"underscores under a word", u"word", u"____", 10, 101, 5, true, u"word", true},
        {"a period into a word", u"word", u".", 18.5f, 100, 1.5f, true, u"wo.rd", false},
        {"a wide period covers the next letter", u"word", u".", 19, 100, 5, true, u"wo.d", false},
        {"over the right part", u"abcdef", u"XYZ", 25, 100, 5, true, u"abcXYZ", false},
    };
    for (const Case& c : cases) {
        GlyphFeeder feeder;
        Tokenizer& t = feeder.tokenizer();
        const unsigned id = t.GetFontTrackers()->GetFontID(GlyphFeeder::MakeFont(u"Times New Roman"), 10, 0, false);
        std::unique_ptr<Token> e = word(c.earlier, 10, 100, 5, 10);
        std::unique_ptr<Token> p = word(c.later, c.laterX, c.laterY, c.laterAdvance, 10);
        for (auto* tok : {&e->AsText(), &p->AsText()}) {
            for (std::size_t i = 0; i < tok->GetText().size(); ++i)
                tok->SetFontID(i, static_cast<std::int32_t>(id));
        }
        Token* earlier = e.get();
        Token* later = p.get();
        t.AddVGPictureToken(e);
        t.AddVGPictureToken(p);
        earlier->isEmpty = later->isEmpty = false;
        earlier->AsText().meanFontSize = later->AsText().meanFontSize = 10;
        later->overlapped = earlier;
        later->overlapPending = true;
        EXPECT_EQ(t.ResolveIfFlagged(later), c.absorbed) << c.name;
        EXPECT_EQ(CheckChain(t), "") << c.name;
        EXPECT_EQ(earlier->AsText().GetText(), c.result) << c.name << ": " << Narrow(earlier->AsText().GetText());
        const auto tracker = t.GetFontTrackers()->GetFontTracker(static_cast<unsigned>(earlier->AsText().GetFontIDs()[0]));
        ASSERT_TRUE(tracker) << c.name;
        EXPECT_EQ(tracker->IsUnderline(), c.underlined) << c.name;
        if (c.absorbed) {
            EXPECT_EQ(t.GetCurrentToken(), earlier) << c.name;
        }
    }
    // Nothing to resolve against.
    GlyphFeeder feeder;
    feeder.Text(u"ab", 10, 100, 5, 10);
    EXPECT_FALSE(feeder.tokenizer().ResolveTokenOverlap(feeder.tokenizer().GetCurrentToken(), nullptr));
}

// An underscore drawn below a word, at the end of an underscore run that
// was drawn over the word before: the run is emptied and moved out of the
// page, the word keeps its text and the glyph adds nothing.
TEST(Tokenizer, UnderscoreOverlay)
{
    Options options;
    options.SetEliminateOverlappedLater(false);
    GlyphFeeder feeder({}, options);
    Tokenizer& t = feeder.tokenizer();
    const auto id = static_cast<std::int32_t>(
        t.GetFontTrackers()->GetFontID(GlyphFeeder::MakeFont(u"Times New Roman"), 10, 0, false));
    auto word = [&](const std::u16string& text, float x, float advance) {
        auto tok = std::make_unique<TextToken>(x, 100, x + advance * text.size(), 90, false);
        for (std::size_t i = 0; i < text.size(); ++i)
            tok->AddCharBack(text[i], id, x + advance * i, {}, false);
        tok->meanAdvance = advance;
        tok->fontSize = 10;
        tok->textRight = tok->closedTextRight = tok->right;
        return tok;
    };
    std::unique_ptr<Token> text = word(u"abcdefgh", 10, 5);
    std::unique_ptr<Token> run = word(u"__", 30.5f, 5);
    Token* w = text.get();
    Token* r = run.get();
    t.AddVGPictureToken(text);
    t.AddVGPictureToken(run);
    w->isEmpty = r->isEmpty = false;
    w->AsText().meanFontSize = r->AsText().meanFontSize = 10;
    r->anchor = w;
    feeder.Glyph(u'_', 40.5, 100.5, 5, 10);
    EXPECT_TRUE(r->isEmpty);
    EXPECT_FLOAT_EQ(r->left, -100000);
    EXPECT_FLOAT_EQ(r->bottom, -100000);
    EXPECT_EQ(w->AsText().GetText(), u"abcdefgh");
    EXPECT_EQ(t.GetCurrentToken(), r);
    EXPECT_EQ(CheckChain(t), "");
    // The flag it sets drops the next underscore at once.
    const std::size_t before = r->AsText().GetText().size();
    feeder.Glyph(u'_', 45.5, 100.5, 5, 10);
    EXPECT_EQ(r->AsText().GetText().size(), before);
    EXPECT_EQ(t.GetCurrentToken(), r);
}

// For DXF output the overlap resolution and the order fixing are skipped.
TEST(Tokenizer, DrawingOutputSkipsResolutionAndOrder)
{
    for (bool dxf : {false, true}) {
        ConversionSwitches switches;
        switches.Set(ConversionSwitches::kDrawingOutput, dxf);
        GlyphFeeder feeder(switches);
        feeder.Text(u"Title", 10, 50, 5, 10);
        feeder.Text(u"two", 200, 100, 5, 10);
        feeder.Text(u"one", 100, 100, 5, 10);
        feeder.Finish();
        const Texts expected = dxf ? Texts{u"Title", u"two", u"one"} : Texts{u"Title", u"one", u"two"};
        EXPECT_EQ(feeder.Texts(), expected) << dxf << ": " << Show(feeder.Texts());
    }
}

TEST(Tokenizer, JoinTrimAndSplit)
{
    GlyphFeeder feeder;
    Tokenizer& t = feeder.tokenizer();
    auto make = [&](const std::u16string& text, float x, float advance) {
        auto tok = std::make_unique<TextToken>(x, 100, x + advance * text.size(), 90, false);
        for (std::size_t i = 0; i < text.size(); ++i)
            tok->AddCharBack(text[i], 2, x + advance * i, {}, false);
        tok->meanAdvance = advance;
        tok->textRight = tok->closedTextRight = tok->right;
        tok->isEmpty = false;
        return tok;
    };
    // 2.5 advances apart: (int)(2.5 + 0.1) = 2 spaces, spread evenly.
    auto a = make(u"ab", 0, 4);
    auto b = make(u"cd", 18, 4);
    EXPECT_TRUE(JoinTextTokens(t, a.get(), b.get(), -1));
    EXPECT_EQ(a->GetText(), u"ab  cd");
    EXPECT_FLOAT_EQ(a->GetXPoses()[2], 8);
    EXPECT_FLOAT_EQ(a->GetXPoses()[3], 13);
    EXPECT_FALSE(JoinTextTokens(t, a.get(), a.get(), -1));
    auto none = make(u"", 30, 4);
    EXPECT_TRUE(JoinTextTokens(t, a.get(), none.get(), -1));
    EXPECT_EQ(a->GetText(), u"ab  cd");
    // Prepending: the second comes first in reading order.
    auto c = make(u"yz", 50, 4);
    auto d = make(u"wx", 36, 4);
    EXPECT_TRUE(JoinTextTokens(t, c.get(), d.get(), -1));
    EXPECT_EQ(c->GetText(), u"wx yz");
    EXPECT_FLOAT_EQ(c->left, 36);

    // Trim inside the first character: nothing; at the third: two kept.
    auto e = make(u"abcde", 0, 4);
    EXPECT_FALSE(TrimTextTokenAt(t, e.get(), 2));
    EXPECT_EQ(e->GetText(), u"abcde");
    EXPECT_TRUE(TrimTextTokenAt(t, e.get(), 9));
    EXPECT_EQ(e->GetText(), u"ab");
    EXPECT_FLOAT_EQ(e->right, 9);

    // Split of "ab de" between the blank and 'd'.
    auto f = make(u"ab de", 0, 4);
    Token* raw = f.get();
    EXPECT_TRUE(SplitTextToken(raw, 11.5f, false));
    ASSERT_NE(raw->next, nullptr);
    std::unique_ptr<Token> second(raw->next);
    EXPECT_EQ(f->GetText(), u"ab");
    EXPECT_EQ(second->AsText().GetText(), u"de");
    EXPECT_FLOAT_EQ(second->left, 12);
    EXPECT_EQ(second->prev, raw);
    EXPECT_EQ(second->anchor, raw);
    // Without force, left of the second character's start less 0.4 of the
    // first advance: no split.
    auto g = make(u"abc", 0, 4);
    EXPECT_FALSE(SplitTextToken(g.get(), 2.3f, false));
}

// Two text tokens of three letters, height 10, appended as finished
// tokens so that the overlap scan does not see them.
TEST(Tokenizer, MarkDuplicateTextTokens)
{
    struct Case {
        const char* name;
        float dx;
        int r1, r2;
        std::u16string second;
        bool duplicate;
    } cases[] = {
        {"same text 0.1 apart", 0.1f, 0, 0, u"abc", true},
        {"one letter different", 0.1f, 0, 0, u"abd", false},
        {"3 degrees apart", 0.1f, 0, 3, u"abc", false},
        {"359 and 1 degrees", 0.1f, 359, 1, u"abc", true},
        {"4 apart", 4.0f, 0, 0, u"abc", false},
    };
    for (const Case& c : cases) {
        GlyphFeeder feeder;
        Tokenizer& t = feeder.tokenizer();
        auto one = std::make_unique<TextToken>(10, 100, 25, 90, false);
        auto two = std::make_unique<TextToken>(10 + c.dx, 100, 25 + c.dx, 90, false);
        for (char16_t ch : std::u16string(u"abc"))
            one->AddCharBack(ch, 2, one->left, {}, false);
        for (char16_t ch : c.second)
            two->AddCharBack(ch, 2, two->left, {}, false);
        one->rotation = c.r1;
        two->rotation = c.r2;
        one->isEmpty = two->isEmpty = false;
        std::unique_ptr<Token> p1(one.release()), p2(two.release());
        Token* first = p1.get();
        Token* second = p2.get();
        t.AddVGPictureToken(p1);
        t.AddVGPictureToken(p2);
        first->isEmpty = second->isEmpty = false;
        t.MarkDuplicateTextTokens();
        EXPECT_EQ(second->isEmpty, c.duplicate) << c.name;
        EXPECT_FALSE(first->isEmpty) << c.name;
    }
}

TEST(Tokenizer, FixTokenOrderSwapsWordsOfOneBaseline)
{
    struct Case {
        const char* name;
        double size2;
        Texts expected;
    } cases[] = {
        {"same size: swapped", 10, {u"one", u"more", u"two"}},
        {"sizes 10 and 12: kept", 12, {u"one", u"two", u"more"}},
    };
    for (const Case& c : cases) {
        GlyphFeeder feeder;
        feeder.Text(u"one", 10, 50, 5, 10);
        feeder.Text(u"two", 200, 100, 5, 10);
        feeder.Text(u"more", 100, 100, 5, c.size2);
        feeder.Finish();
        EXPECT_EQ(feeder.Texts(), c.expected) << c.name << ": " << Show(feeder.Texts());
        EXPECT_EQ(CheckChain(feeder.tokenizer()), "") << c.name;
    }
}

TEST(Tokenizer, DeletingTokensRepairsEveryPointer)
{
    GlyphFeeder feeder;
    Tokenizer& t = feeder.tokenizer();
    feeder.Text(u"one", 10, 100, 5, 10).Text(u"two", 200, 100, 5, 10).Text(u"three", 10, 200, 5, 10);
    std::vector<const Token*> chain = feeder.Chain();
    ASSERT_EQ(chain.size(), 3u);
    Token* middle = const_cast<Token*>(chain[1]);
    Token* last = const_cast<Token*>(chain[2]);
    last->overlapped = middle;
    last->anchor = middle;
    t.DeleteToken(middle);
    EXPECT_EQ(CheckChain(t), "");
    EXPECT_EQ(last->anchor, chain[0]);
    EXPECT_EQ(last->overlapped, nullptr);
    t.DeleteToken(last);
    EXPECT_EQ(CheckChain(t), "");
    EXPECT_EQ(t.GetCurrentToken(), chain[0]);
    EXPECT_EQ(t.GetAnchorToken(), chain[0]);
    t.DeletePageTokens(true);
    EXPECT_EQ(t.GetChainHead(), nullptr);
    EXPECT_EQ(t.GetCurrentToken(), nullptr);
    EXPECT_EQ(t.GetAnchorToken(), nullptr);
    // A page after the deletion starts a chain of its own.
    feeder.Text(u"new", 10, 100, 5, 10);
    EXPECT_EQ(CheckChain(t), "");
    EXPECT_EQ(feeder.Texts(), Texts{u"new"});
}

TEST(Tokenizer, NumbersAsTheyAreWritten)
{
    EXPECT_EQ(TruncateToInt(2.9), 2);
    EXPECT_EQ(TruncateToInt(-2.9), -2);
    EXPECT_EQ(TruncateToInt(1e300), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(TruncateToInt(-1e300), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(TruncateToInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(TruncateToInt(2147483647.0), std::numeric_limits<std::int32_t>::max());
}

TEST(Tokenizer, RegionsSelectTokens)
{
    GlyphFeeder feeder;
    Tokenizer& t = feeder.tokenizer();
    feeder.Text(u"ab", 10, 100, 5, 10);
    t.MarkTokensInRegions({});
    EXPECT_FALSE(t.GetChainHead()->selected);
    t.MarkTokensInRegions({Quelm::Box<UnrotatedSpace>{0, 0, 15, 95}});
    EXPECT_TRUE(t.GetChainHead()->selected);
    t.MarkTokensInRegions({Quelm::Box<UnrotatedSpace>{20, 0, 30, 95}}); // touches the right edge only
    EXPECT_FALSE(t.GetChainHead()->selected);
}

} // namespace
} // namespace Zorvane::Vexel
