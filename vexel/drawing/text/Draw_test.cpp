/*
 * Checks the plain-text drawers end to end: a small text file is written to the scratch folder,
 * opened as a Document and drawn, and the result is compared with the expected lines. The first
 * test reads the tokenizer's chain after one and after two drawings. The second runs the
 * simplified drawer on the same kind of page and holds its glyph positions against the tokens of
 * the page drawer, so a change to the layout of one drawer alone shows up here. Both need the
 * engine that the fixture starts once for the suite.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "quelm/Errors.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/core/testing/Scratch.h"
#include "vexel/core/text/Document.h"
#include "vexel/drawing/DrawerFactories.h"
#include "vexel/core/drawing/TrivialDrawer.h"
#include "vexel/drawing/text/Draw.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::Text {
namespace {

// The engine scope is created once and shared by the tests of the suite, so a test must not leave
// changes in it that another would notice.
class TextDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        engine_ = new Vexel::Testing::EngineScope;
        InstallDrawerFactories();
    }
    static void TearDownTestSuite() { delete engine_; }
    static Vexel::Testing::EngineScope* engine_;
};

Vexel::Testing::EngineScope* TextDraw::engine_ = nullptr;

// A plain-text page reaches the tokenizer as a PDF page's glyphs do: one
// token per word, lines down the page; a NUL code makes no glyph but keeps
// its advance; a second drawing adds nothing.
void LinesBecomeTokens();

TEST_F(TextDraw, LinesBecomeTokens)
{
    // An escaping error is reported with one failure per frame, giving code, function and line,
    // where gtest alone would only say that an exception was thrown.
    try {
        LinesBecomeTokens();
    } catch (const Quelm::Errors& e) {
        for (const Quelm::Error& frame : e)
            ADD_FAILURE() << frame.Code << " " << frame.Function << " " << frame.Line;
    }
}

void LinesBecomeTokens()
{
    const std::string path = Vexel::Testing::ScratchFolder() + "/page.txt";
    // The NUL is appended as a char, since inside the string literal it would end the text when
    // converted to std::string.
    std::ofstream(path, std::ios::binary) << std::string("Hello world\nSecond") + '\0' + "line\n";
    Options options;
    const Document document(options, Vexel::Testing::WidePath(path));
    const auto draw = document.GetTextPage(1)->CreateDraw();
    ConversionSwitches switches = ConversionSwitches::FromOptions(options);
    std::shared_ptr<Tokenizer> tokenizer;
    try {
        tokenizer = draw->TokenizePage(options, std::make_shared<FontTrackers>(), &switches, nullptr);
    } catch (const Quelm::Errors& e) {
        for (const Quelm::Error& frame : e)
            ADD_FAILURE() << frame.Code << " " << frame.Function << " " << frame.Line;
        return;
    }
    std::vector<Quelm::WString> words;
    std::vector<double> tops;
    for (Token* t = tokenizer->GetChainHead(); t; t = t->next) {
        if (const auto* text = dynamic_cast<const TextToken*>(t)) {
            words.push_back(text->GetText());
            tops.push_back(t->top);
        }
    }
    // One token per line here: the tokenizer keeps a line's words together.
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], u"Hello world");
    // Only the two ends of the second line are compared, which leaves open how the tokenizer
    // renders the gap that the NUL's advance makes between them.
    EXPECT_EQ(words[1].substr(0, 6), u"Second");
    EXPECT_EQ(words[1].substr(words[1].size() - 4), u"line");
    // Page space has y down, so the later line has the larger top.
    EXPECT_GT(tops[1], tops[0]);
    EXPECT_TRUE(tokenizer->IsTokenizationComplete());
    // The same draw object is used again: its tokenizer already has a chain, so the head must
    // still be the very same token.
    const Token* head = tokenizer->GetChainHead();
    draw->TokenizePage(options, std::make_shared<FontTrackers>(), &switches, nullptr);
    EXPECT_EQ(tokenizer->GetChainHead(), head);
}

} // namespace
} // namespace Zorvane::Vexel::Text

namespace Zorvane::Vexel::Text {
namespace {

// Records what the drawer reports. Each AddText call appends to both vectors, so spaces[i] belongs
// to runs[i].
struct Lines : Vexel::TrivialDrawer::Sink {
    std::vector<std::vector<TrivialGlyph>> runs;
    std::vector<TrivialSegment> spaces;
    void AddText(const TrivialSegment& space, const std::vector<TrivialGlyph>& glyphs) override
    {
        spaces.push_back(space);
        runs.push_back(glyphs);
    }
    void AddTrivialVG(const std::vector<TrivialSegment>&, std::uint32_t, double) override { ++outlines; }
    int outlines = 0;
};

// The simplified drawer lays the text out as the page drawer does: one run
// a line, its glyphs where that line's token lies, nothing without the
// text flag.
TEST_F(TextDraw, TheSimplifiedDrawerGivesEachLineWhereItsTokenLies)
{
    const std::string path = Vexel::Testing::ScratchFolder() + "/trivial.txt";
    // The empty middle line must give neither a run nor a token, yet it still pushes the third
    // line down in both drawers; hence two of each below.
    std::ofstream(path, std::ios::binary) << "Hello world\n\nSecond line\n";
    Options options;
    const Document document(options, Vexel::Testing::WidePath(path));
    ConversionSwitches switches = ConversionSwitches::FromOptions(options);
    const auto tokenizer = document.GetTextPage(1)->CreateDraw()->TokenizePage(
        options, std::make_shared<FontTrackers>(), &switches, nullptr);
    std::vector<const Token*> tokens;
    for (const Token* t = tokenizer->GetChainHead(); t; t = t->next)
        if (dynamic_cast<const TextToken*>(t))
            tokens.push_back(t);
    Lines lines;
    // Vector graphics are asked for as well, so the zero count of outlines below shows that a text
    // page reports none.
    document.GetTextPage(1)->CreateTrivialDrawer(true, true, &lines)->Draw(nullptr);
    ASSERT_EQ(lines.runs.size(), 2u);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(lines.outlines, 0);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& run = lines.runs[i];
        Quelm::WString text;
        for (const TrivialGlyph& g : run)
            text += g.Code;
        EXPECT_EQ(text, dynamic_cast<const TextToken*>(tokens[i])->GetText());
        EXPECT_NEAR(run.front().Origin.x, tokens[i]->left, 0.01);
        EXPECT_NEAR(run.back().TopRight.x, tokens[i]->right, 0.01);
        // Origin lies on the baseline. It meets the token's bottom because the page drawer's cell
        // starts at the baseline unless the font's metrics are chosen for it.
        EXPECT_NEAR(run.front().Origin.y, tokens[i]->bottom, 0.01);
        EXPECT_LT(run.front().TopLeft.y, run.front().Origin.y);
        EXPECT_GT(lines.spaces[i].x1, lines.spaces[i].x0);
    }
    Lines none;
    // Without the text flag Draw returns before it touches the sink, even with vector graphics on.
    document.GetTextPage(1)->CreateTrivialDrawer(false, true, &none)->Draw(nullptr);
    EXPECT_TRUE(none.runs.empty());
}

} // namespace
} // namespace Zorvane::Vexel::Text
