/*
 * Replays recorded glyph streams through the tokenizer and compares the resulting token texts in
 * both drawing modes. EdgeStreamsReplay reads a stream, walks its first page with a ReplayDraw,
 * has ChainIsSound check the token links and returns the texts. Every replay therefore checks the
 * chain as well, even where a test asks little of the text. The last test feeds the stream parser
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vexel/core/document/testing/StubPage.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/drawing/base/testing/ReplayDraw.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel {
namespace {

// Every next link answered by its prev link, every anchor and overlapped
// token in the chain, and the tokenizer's pointers in it too.
bool ChainIsSound(const Tokenizer& tokenizer)
{
    // The whole chain is collected first, so that anchors and the tokenizer's own pointers are
    // only compared by address. One left pointing at a deleted token is reported without being
    // dereferenced.
    std::vector<const Token*> chain;
    for (const Token* t = tokenizer.GetChainHead(); t; t = t->next) {
        if (t->next && t->next->prev != t)
            return false;
        chain.push_back(t);
    }
    // Null counts as being in the chain: a token need not have an anchor, nor the tokenizer a
    // pending token.
    auto in = [&](const Token* t) { return !t || std::find(chain.begin(), chain.end(), t) != chain.end(); };
    for (const Token* t : chain)
        if (!in(t->anchor) || !in(t->overlapped))
            return false;
    return in(tokenizer.GetCurrentToken()) && in(tokenizer.GetAnchorToken()) && in(tokenizer.GetPendingToken());
}

// The texts of the tokens of a committed stream's first page, "|" after
// each, in chain order.
std::string EdgeStreamsReplay(const std::string& name, int mode)
{
    const std::vector<Testing::ReplayPage> pages = Testing::ReadReplayStream(std::string(EDGE_STREAM_DIR) + "/" + name);
    EXPECT_FALSE(pages.empty());
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value,
    // so the empty case returns by hand before pages[0] is read.
    if (pages.empty())
        return {};
    Testing::FontEnumScope fontEnum;
    const Options options;
    Testing::StubDocument document(options);
    document.Add(pages[0].width, pages[0].height);
    Testing::ReplayFonts fonts;
    // The drawer gets addresses of document, pages[0] and fonts, so they are declared before it
    // and outlive it.
    Testing::ReplayDraw draw(&document, document.GetPage(1), &pages[0], &fonts);
    ConversionSwitches switches = ConversionSwitches::FromOptions(options);
    // The switches follow the options except for this one, which selects the mode: on for 0, off
    // for 1.
    switches.Set(ConversionSwitches::kDrawingOutput, mode == 0);
    const auto tokenizer = draw.TokenizePage(options, std::make_shared<FontTrackers>(), &switches, nullptr);
    EXPECT_TRUE(ChainIsSound(*tokenizer));
    std::string out;
    for (Token* t = tokenizer->GetChainHead(); t; t = t->next)
        if (t->type == Token::kText && !t->isEmpty) {
            // Characters beyond ASCII show as "?", one for each UTF-16 unit.
            for (char16_t c : t->AsText().GetText())
                out += c < 0x80 ? static_cast<char>(c) : '?';
            out += '|';
        }
    return out;
}

TEST(EdgeStreams, ReplayedInBothModes)
{
    // The expected text is the same in both modes, so a stream has one entry for the two runs.
    struct Case {
        const char* stream;
        std::string text;
    } cases[] = {
        {"right_to_left.jsonl", "abc|"},
        {"lines_out_of_order.jsonl", "on|tw|ee|"},
        {"ligature.jsonl", "file|"},
        {"overprint_last.jsonl", "abc|xy|"},
    };
    for (const Case& c : cases)
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(c.stream) + " mode " + std::to_string(mode));
            EXPECT_EQ(EdgeStreamsReplay(c.stream, mode), c.text);
        }
}

TEST(EdgeStreams, HostileSizesEndThePageCleanly)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const std::string text = EdgeStreamsReplay("not_finite.jsonl", mode);
        // The exact text is left open; the check is that no "c" got through. The replay itself
        // must return with a sound chain.
        EXPECT_EQ(text.find('c'), std::string::npos) << text;
    }
}

TEST(EdgeStreams, ABrokenLineIsAFormatError)
{
    // The second line lacks a value after "x". The error's Data1 is the number of that line,
    // counted from 1.
    const Quelm::Errors e = Testing::Raised([] { Testing::ParseReplayStream("{\"page\": 1}\n{\"u\": [97], \"x\": }\n"); });
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Code, "Vexel::wrongFormat");
    EXPECT_EQ(e[0].Data1, u"2");
}

} // namespace
} // namespace Zorvane::Vexel
