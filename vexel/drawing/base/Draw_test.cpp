/*
 * Tests how a page walk turns replayed glyphs into a chain of tokens, and how the second pass
 * paints and crops the page's raster. A typical test fills Fixture's glyph list, passes it to a
 * ReplayDraw and calls TokenizePage; Fixture::Text then flattens the returned tokenizer's chain to
 * a string to compare. Draw2ndPass needs such a walk before it and raises otherwise. OpenDraw lets
 * a test run the completion step a second time, or on a chain built by hand without a walk. The
 * closing test is separate: it checks through the recording Sink when a ProgressReporter announces
 * its stage.
 */
#include "vexel/drawing/base/Draw.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/core/document/testing/StubPage.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/drawing/base/PageCharList.h"
#include "vexel/drawing/base/ProgressReporter.h"
#include "vexel/drawing/base/testing/ReplayDraw.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel {
namespace {

using Testing::HasFrames;
using Testing::Raised;
using Testing::ReplayDraw;
using Testing::ReplayPage;

// A replay drawer whose completion step the test can call.
class OpenDraw : public ReplayDraw {
public:
    using ReplayDraw::ReplayDraw;
    using Draw::CompletePageTokenizationProcess;
    using Draw::NewCharList;
    using Draw::SetTokenizer;
};

// One page with the objects a drawer needs. Members are initialised in declaration order, so
// options must stay above document, which is constructed from it. Drawers are given the addresses
// of document and glyphs, so the fixture has to outlive them.
struct Fixture {
    Options options;
    std::shared_ptr<FontTrackers> fonts = std::make_shared<FontTrackers>();
    Testing::StubDocument document{options};
    ReplayPage glyphs;

    explicit Fixture(double w = 200, double h = 100) { document.Add(w, h); }
    std::shared_ptr<Page> GetPage() { return document.GetPage(1); }
    // Follows the next links from the chain head and writes a "|" after each non-empty text token,
    // so token borders show: "aaa|" is one token, "a|aa|" would be two. Empty tokens are skipped,
    // which lets a test hide one by setting isEmpty. The cast to char keeps only ASCII text
    // intact.
    std::string Text(Tokenizer& tokenizer)
    {
        std::string out;
        for (Token* t = tokenizer.GetChainHead(); t; t = t->next)
            if (t->type == Token::kText && !t->isEmpty) {
                for (char16_t c : t->AsText().GetText())
                    out += static_cast<char>(c);
                out += '|';
            }
        return out;
    }
    // Adds one glyph whose box runs from x to x + w and from y - h to y. The quad holds three
    // corners of it: for x 10, y 50 and the default 6 x 10 size they are (10, 40), (16, 40) and
    // (10, 50).
    void Glyph(char16_t code, double x, double y, double w = 6, double h = 10)
    {
        Testing::ReplayGlyph g;
        g.units = {code};
        g.x = x;
        g.y = y;
        g.w = w;
        g.h = h;
        g.quad = {x, y - h, x + w, y - h, x, y};
        glyphs.glyphs.push_back(g);
    }
};

TEST(Draw, ANullDocumentIsRefused)
{
    Fixture f;
    const std::shared_ptr<Page> page = f.GetPage();
    // Counted before the refused construction and compared after it: a constructor that throws
    // must not leave a reference to the page behind.
    const long uses = page.use_count();
    EXPECT_TRUE(HasFrames(Raised([&] { ReplayDraw(nullptr, page, nullptr, nullptr); }),
                          {{"Vexel::wrongParam", "Vexel::Draw::Draw"}}));
    EXPECT_EQ(page.use_count(), uses);
    ReplayDraw draw(&f.document, f.GetPage(), nullptr, nullptr);
    EXPECT_EQ(draw.GetDocument(), &f.document);
    EXPECT_FALSE(draw.FindTokenizer());
    EXPECT_EQ(draw.FindCharList(), nullptr);
    EXPECT_EQ(draw.GetFlags().raster, 1);
    EXPECT_EQ(draw.GetDrawMode(), 0);
}

TEST(Draw, SecondPassAndCompletionNeedAWalkFirst)
{
    Fixture f;
    // No TokenizePage call precedes the two calls below, so there is no walk to repeat and no
    // tokenizer to complete. The errors differ: inconsistency from the second pass, notInitialized
    // from the completion.
    OpenDraw draw(&f.document, f.GetPage(), nullptr, nullptr);
    Bitmap out;
    const DrawPageFlags flags;
    EXPECT_TRUE(HasFrames(Raised([&] { draw.Draw2ndPass(out, 1, &flags, 0, 0, 0, 0); }),
                          {{"Vexel::inconsistency", "Vexel::Draw::Draw2ndPass"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { draw.CompletePageTokenizationProcess(1); }),
                          {{"Vexel::notInitialized", "Vexel::Draw::CompletePageTokenizationProcess"}}));
}

TEST(Draw, TokenizePageChoosesTheModeByTheDrawingOutputSwitch)
{
    for (const bool drawingOutput : {true, false}) {
        Fixture f;
        f.options.SetSplitBkgrImage(false);
        // Glyphs 6 wide at 10, 16 and 22 touch exactly, so they are expected as the single token
        // "aaa|".
        for (double x : {10.0, 16.0, 22.0})
            f.Glyph(u'a', x, 50);
        ReplayDraw draw(&f.document, f.GetPage(), &f.glyphs, nullptr);
        ConversionSwitches switches;
        switches.Set(ConversionSwitches::kDrawingOutput, drawingOutput);
        const auto tokenizer = draw.TokenizePage(f.options, f.fonts, &switches, nullptr);
        ASSERT_TRUE(tokenizer);
        EXPECT_EQ(tokenizer, draw.FindTokenizer());
        // With the drawing output switch on the walk runs in mode 0, with it off in mode 1.
        EXPECT_EQ(draw.lastMode, drawingOutput ? 0 : 1);
        EXPECT_EQ(draw.GetFlags().splitBackground, 0);
        EXPECT_TRUE(tokenizer->IsTokenizationComplete());
        // The char list lasts only until the page is completed; the tokenizer stays with the
        // drawer.
        EXPECT_EQ(draw.FindCharList(), nullptr);
        EXPECT_EQ(f.Text(*tokenizer), "aaa|");
        // A second walk of a complete page collects nothing more.
        draw.TokenizePage(f.options, f.fonts, &switches, nullptr);
        EXPECT_EQ(f.Text(*tokenizer), "aaa|");
        EXPECT_EQ(draw.walks, 2);
    }
}

TEST(Draw, CompletingAgainOnlyDropsTheSelectionOfEmptyTokens)
{
    Fixture f;
    f.Glyph(u'a', 10, 50);
    f.Glyph(u'b', 100, 80);
    OpenDraw draw(&f.document, f.GetPage(), &f.glyphs, nullptr);
    ConversionSwitches switches;
    const auto tokenizer = draw.TokenizePage(f.options, f.fonts, &switches, nullptr);
    // Taken before the flags are changed below, as Text leaves out tokens marked empty.
    const std::string text = f.Text(*tokenizer);
    Token* first = tokenizer->GetChainHead();
    ASSERT_NE(first, nullptr);
    first->selected = true;
    first->isEmpty = true;
    Token* second = first->next;
    // The test does not insist on a second token. If there is one, it is the control: selected but
    // not empty, it must keep its selection.
    if (second)
        second->selected = true;
    draw.CompletePageTokenizationProcess(1);
    EXPECT_FALSE(first->selected);
    if (second) {
        EXPECT_EQ(second->selected, !second->isEmpty);
    }
    // Undoes the test's own mark so that Text sees the token again; equal text then shows that the
    // repeated completion changed no characters.
    first->isEmpty = false;
    EXPECT_EQ(f.Text(*tokenizer), text);
}

// The page's last token drawn over the right part of an earlier one: the
// completion resolves it (its anchor read before the resolution deletes
// it), and the chain keeps no reference to it.
TEST(Draw, CompletionResolvesTheLastTokensOverlap)
{
    Fixture f;
    OpenDraw draw(&f.document, f.GetPage(), nullptr, nullptr);
    ConversionSwitches switches;
    switches.Set(ConversionSwitches::kDrawingOutput, true);
    // The tokenizer is built by hand and installed with SetTokenizer. No walk runs, so the chain
    // holds just the two tokens added below.
    auto tokenizer = std::make_shared<Tokenizer>(0, f.GetPage(), f.options, f.fonts, switches);
    draw.SetTokenizer(tokenizer);
    auto font = std::make_shared<Font>();
    font->name = u"Times New Roman";
    font->primary.name = font->primary.face = u"Times New Roman";
    const auto id = static_cast<std::int32_t>(f.fonts->GetFontID(font, 10, 0, false));
    // Builds a text token with 5 units to a character. "abcdef" at 10 spans 10 to 40 and "XYZ" at
    // 25 spans 25 to 40, so XYZ lies exactly over d, e and f, which start at 25, 30 and 35.
    auto word = [&](const std::u16string& text, float x) {
        auto t = std::make_unique<TextToken>(x, 100, x + 5.0f * float(text.size()), 90, false);
        for (std::size_t i = 0; i < text.size(); ++i)
            t->AddCharBack(text[i], id, x + 5.0f * float(i), {}, false);
        t->meanAdvance = 5;
        t->fontSize = 10;
        t->textRight = t->closedTextRight = t->right;
        return t;
    };
    std::unique_ptr<Token> e = word(u"abcdef", 10);
    std::unique_ptr<Token> p = word(u"XYZ", 25);
    // Plain pointers are taken before the unique_ptrs go to AddVGPictureToken, because the test
    // still has to reach both tokens in the chain afterwards.
    Token* earlier = e.get();
    Token* later = p.get();
    tokenizer->AddVGPictureToken(e);
    tokenizer->AddVGPictureToken(p);
    earlier->isEmpty = later->isEmpty = false;
    earlier->AsText().meanFontSize = later->AsText().meanFontSize = 10;
    // The state of an overlap not yet resolved, set directly: the last token names the earlier one
    // both as its anchor and as the token it covers, and is flagged as pending.
    later->anchor = earlier;
    later->overlapped = earlier;
    later->overlapPending = true;
    draw.NewCharList();
    draw.CompletePageTokenizationProcess(0);
    EXPECT_TRUE(tokenizer->IsTokenizationComplete());
    // From here on `later` must not be dereferenced, as the completion has deleted that token. The
    // earlier one is left alone in the chain with the joined text, and the current token must have
    // moved back to it.
    ASSERT_EQ(tokenizer->GetChainHead(), earlier);
    EXPECT_EQ(earlier->next, nullptr);
    EXPECT_EQ(tokenizer->GetCurrentToken(), earlier);
    EXPECT_EQ(f.Text(*tokenizer), "abcXYZ|");
}

// The raster the second pass paints, cropped by the margins: each term
// rounded (half away from zero) on its own before the subtraction.
TEST(Draw, SecondPassCropsTheRaster)
{
    // Margins are in page units, x to height in pixels. In the "margins" row the left 10 gives
    // 20.83, so 21, and the right edge at 180 gives 375, leaving 354. The top 5 gives 10.42, so
    // 10, and the bottom edge at 93 gives 193.75, so 194, leaving 184. A margin of 0.24 is exactly
    // half a pixel and becomes 1.
    struct Case {
        const char* name;
        double left, right, top, bottom;
        std::uint8_t raster;
        std::uint32_t x, y, width, height;
    } cases[] = {
        // 150 samples an inch on a 200 x 100 page: 417 x 208 pixels.
        {"no margins", 0, 0, 0, 0, 1, 0, 0, 417, 208},
        {"margins", 10, 20, 5, 7, 1, 21, 10, 354, 184},
        {"half a pixel rounds away from zero", 0.24, 0, 0.24, 0, 1, 1, 1, 416, 207},
        {"only the bottom", 0, 0, 0, 50, 1, 0, 0, 417, 104},
        {"collect walk: nothing to crop", 10, 20, 5, 7, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ReplayDraw draw(&f.document, f.GetPage(), &f.glyphs, nullptr);
        ConversionSwitches switches;
        // Bytes 3 and 13 are set before the first walk and must still be 1 in the switches the
        // second pass walks with, compared at the end of the loop.
        switches.bytes[3] = 1;
        switches.bytes[13] = 1;
        draw.TokenizePage(f.options, f.fonts, &switches, nullptr);
        Bitmap out;
        DrawPageFlags flags{0, 0, c.raster};
        draw.Draw2ndPass(out, 1, &flags, c.left, c.right, c.top, c.bottom);
        // With raster set the second pass walks in mode 2; without it, in mode 1, and the bitmap
        // stays 0 x 0.
        EXPECT_EQ(draw.lastMode, c.raster ? 2 : 1);
        EXPECT_EQ(out.GetWidth(), c.width);
        EXPECT_EQ(out.GetHeight(), c.height);
        // An empty bitmap has no first or last pixel to read.
        if (c.width != 0) {
            // The first and last pixels pin both the origin and the extent of the crop. For the
            // "margins" row they must be the raster's pixels (21, 10) and (374, 193).
            EXPECT_EQ(out.GetPixels()[0], ReplayDraw::Pixel(c.x, c.y));
            EXPECT_EQ(out.GetPixels().back(), ReplayDraw::Pixel(c.x + c.width - 1, c.y + c.height - 1));
        }
        // Text and images off, vector graphics on, forms ignored; the rest kept.
        const std::uint8_t expected[16] = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(draw.lastSwitches[i], expected[i]) << "byte " << i;
    }
}

TEST(Draw, SecondPassRefusesMarginsBeyondThePage)
{
    Fixture f;
    ReplayDraw draw(&f.document, f.GetPage(), &f.glyphs, nullptr);
    ConversionSwitches switches;
    // The walk has to come first, or the second pass would raise inconsistency before it looked at
    // the margins.
    draw.TokenizePage(f.options, f.fonts, &switches, nullptr);
    Bitmap out;
    const DrawPageFlags flags;
    // Left 150 and right 100 add up to 250 on a page 200 wide, so nothing would be left to paint.
    const Quelm::Errors e = Raised([&] { draw.Draw2ndPass(out, 1, &flags, 150, 100, 0, 0); });
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.back().Code, "Vexel::wrongParam");
}

// Seven spaces after a word: collapsed before the tokenizer sees them, so
// no token holds more than the one space left.
TEST(Draw, CompletionCollapsesSpaceRuns)
{
    Fixture f;
    f.Glyph(u'a', 10, 50);
    double x = 16;
    // The spaces are 3 wide and start at 16, 19 and so on up to 34, which puts b at 37 with no gap
    // after the last one.
    for (int i = 0; i < 7; ++i, x += 3)
        f.Glyph(u' ', x, 50, 3);
    f.Glyph(u'b', x, 50);
    ReplayDraw draw(&f.document, f.GetPage(), &f.glyphs, nullptr);
    ConversionSwitches switches;
    const auto tokenizer = draw.TokenizePage(f.options, f.fonts, &switches, nullptr);
    const std::string text = f.Text(*tokenizer);
    // At most one, not exactly one: the word break may also fall between tokens, leaving no space
    // in the text.
    EXPECT_LE(std::count(text.begin(), text.end(), ' '), 1) << text;
    EXPECT_NE(text.find('a'), std::string::npos);
    EXPECT_NE(text.find('b'), std::string::npos);
}

// The column-gap flag only comes in mode 1: there the tokenizer ends the
// left column's tokens at the gap.
TEST(Draw, ModeZeroSkipsTheGlyphGapMarking)
{
    std::size_t ended[2] = {};
    for (int mode : {0, 1}) {
        // A Letter-sized page with 40 rows in two columns: x from 20 to 116 and y from 140 to 236,
        // leaving a gap of 24 units that runs down all the rows. A fresh fixture for each mode
        // keeps the two walks apart.
        Fixture f(612, 792);
        for (int row = 0; row < 40; ++row) {
            const double y = 40 + 14.0 * row;
            for (int i = 0; i < 12; ++i)
                f.Glyph(u'x', 20 + 8.0 * i, y, 8);
            for (int i = 0; i < 12; ++i)
                f.Glyph(u'y', 140 + 8.0 * i, y, 8);
            if (row == 0)
                f.Glyph(u'z', 400, y, 8);
        }
        ReplayDraw draw(&f.document, f.GetPage(), &f.glyphs, nullptr);
        ConversionSwitches switches;
        // Mode 0 is chosen by switching drawing output on, mode 1 by switching it off, so `mode`
        // also indexes the counts in `ended`.
        switches.Set(ConversionSwitches::kDrawingOutput, mode == 0);
        ended[mode] = draw.TokenizePage(f.options, f.fonts, &switches, nullptr)->endedTokens.size();
    }
    EXPECT_EQ(ended[0], 0u);
    EXPECT_GT(ended[1], 0u);
}

// Records the stages set and counts the ranges ended. `accept` is the answer BeginRange gives, so
// a test can play a sink that declines the range.
class Sink : public Quelm::ProgressSink {
public:
    bool BeginRange(std::int64_t*, std::int64_t*) override { return accept; }
    void Report(std::int64_t) override {}
    void EndRange() override { ++ends; }
    bool IsCancelled() override { return false; }
    void SetStage(unsigned s) override { stages.push_back(s); }

    bool accept = true;
    int ends = 0;
    std::vector<unsigned> stages;
};

TEST(ProgressReporter, AnnouncesItsStageOnceWhenActive)
{
    Sink sink;
    {
        // The inner scope destroys the reporter before the checks below, since the range is ended
        // when the reporter goes.
        ProgressReporter reporter(&sink, 10, 4);
        EXPECT_EQ(reporter.GetStageSink(), &sink);
    }
    EXPECT_EQ(sink.stages, std::vector<unsigned>{4});
    EXPECT_EQ(sink.ends, 1);
    Sink declining;
    declining.accept = false;
    {
        ProgressReporter reporter(&declining, 10, 3);
        // A sink that declines the range is treated as absent: no stage sink is offered and no
        // stage is set.
        EXPECT_EQ(reporter.GetStageSink(), nullptr);
    }
    EXPECT_TRUE(declining.stages.empty());
    ProgressReporter none(nullptr, 10, 3);
    EXPECT_EQ(none.GetStageSink(), nullptr);
    // A total of zero announces nothing, so the list still holds only the 4 from above.
    ProgressReporter empty(&sink, 0, 5);
    EXPECT_EQ(sink.stages.size(), 1u);
    // The largest 64-bit total does not fit the signed counts of the sink's interface, yet the
    // stage must still be announced. Both reporters are declared after `sink` and so are destroyed
    // before it.
    ProgressReporter huge(&sink, ~std::uint64_t(0), 6);
    EXPECT_EQ(sink.stages.back(), 6u);
}

} // namespace
} // namespace Zorvane::Vexel
