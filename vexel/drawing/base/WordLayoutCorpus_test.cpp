// The word-processing layout's indexed passes against their whole-chain
// forms on every recorded corpus page: each page is replayed twice, laid
// out, given the tables its recorded lines make, and the two final lists
// must be the same token for token.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "quelm/Errors.h"
#include "vexel/core/document/testing/StubPage.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/drawing/base/testing/ReplayDraw.h"
#include "vexel/drawing/pdf/testing/WordOrder.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/layout/BuildLayout.h"
#include "vexel/tokens/layout/WordLayout.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel {
namespace {

namespace fs = std::filesystem;

// The final list of the page in one walk; "raised ..." when a pass refused.
std::string FinalList(const Testing::ReplayPage& page, Testing::ReplayFonts& replayFonts, ChainWalk walk, long& tokens)
{
    Options options;
    options.SetMSWordTables(true);
    options.SetNoColPars(false);
    const auto fonts = std::make_shared<FontTrackers>();
    Testing::StubDocument document(options);
    document.Add(page.width, page.height);
    Testing::ReplayDraw draw(&document, document.GetPage(document.GetPageCount()), &page, &replayFonts);
    ConversionSwitches switches = ConversionSwitches::FromOptions(options);
    const auto tokenizer = draw.TokenizePage(options, fonts, &switches, nullptr);
    if (!tokenizer)
        return "no tokenizer";
    Tokenizer& t = *tokenizer;
    t.MarkTokensInRegions({Quelm::Box<UnrotatedSpace>{0, 0, page.width, page.height}});
    try {
        BuildTablesFromLines(t, true);
        BuildLayout(t, 0, 0, 1);
        const Token* head = GetFinalTokens(t, 1, false, {}, {}, walk);
        for (const Token* k = head; k; k = k->next)
            ++tokens;
        return Testing::DescribeList(head);
    } catch (const Quelm::Errors& e) {
        return "raised " + e[0].Code + " " + e[0].Function + " " + std::to_string(e[0].Line);
    }
}

TEST(WordLayoutCorpusTest, IndexedPassesAgreeWithTheWholeChainWalks)
{
    const fs::path streams = GLYPH_STREAM_DIR;
    std::ifstream index(streams / "index.tsv");
    ASSERT_TRUE(index) << "no recorded streams in " << streams;
    Testing::FontEnumScope fontEnum;
    Testing::ReplayFonts replayFonts;
    long pages = 0, tokens = 0, ignored = 0;
    std::map<std::string, long> raised;
    std::string line;
    while (std::getline(index, line)) {
        const auto tab = line.find('\t');
        const std::string name = line.substr(0, tab), number = line.substr(tab + 1);
        for (const Testing::ReplayPage& page : Testing::ReadReplayStream((streams / (number + ".jsonl")).string())) {
            SCOPED_TRACE(name + " page " + std::to_string(page.number));
            ++pages;
            const std::string indexed = FinalList(page, replayFonts, ChainWalk::kIndexed, tokens);
            const std::string plain = FinalList(page, replayFonts, ChainWalk::kWholeChain, ignored);
            EXPECT_EQ(indexed, plain);
            if (indexed.rfind("raised", 0) == 0)
                ++raised[indexed];
        }
    }
    EXPECT_GT(pages, 50);
    // The recorded pages hold about twelve text tokens each (8352 final
    // tokens on 716 pages); far fewer means the replay or the selection
    // lost them.
    EXPECT_GT(tokens, 8 * pages);
    for (const auto& [what, count] : raised)
        std::printf("%ld pages %s\n", count, what.c_str());
    std::printf("%ld recorded pages, %ld final tokens, the indexed and the whole-chain lists alike\n", pages, tokens);
}

} // namespace
} // namespace Zorvane::Vexel
