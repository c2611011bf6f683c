#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "vexel/core/document/testing/StubPage.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/drawing/base/testing/ReplayDraw.h"
#include "vexel/drawing/base/testing/TokenRows.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/testing/ChainCheck.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel {
namespace {

namespace fs = std::filesystem;

// Oracle agreement, in per cent, that the replay of the recorded corpus
// streams must reach in mode 0; mode 1 within a point of it. The goal for
// words is 97 and 97.59 is reached (most misses are the tight spacing and
// the scripts of math in GeoTopo-komprimiert.pdf), so the floor holds what
// is reached.
constexpr double kLeastWords = 97.5;
constexpr double kLeastLines = 98.0;
constexpr double kModeReach = 1.0;
constexpr double kMostUnclassified = 0.5;
// The recorded corpus holds thousands of oracle words; far fewer means the
// recording failed.
constexpr long kLeastOracleWords = 2000;

// The page replayed in a mode (0 the DXF road, 1 with the grid and the
// token order) through walks of one kind. The font table is shared by all
// replays, as it was when one replay loop held it.
const std::shared_ptr<FontTrackers>& PageFonts()
{
    static const auto fonts = std::make_shared<FontTrackers>();
    return fonts;
}

std::shared_ptr<Tokenizer> Replay(const Testing::ReplayPage& page, int mode, ChainWalk walk,
                                  Testing::ReplayFonts& replayFonts, int* lastMode = nullptr)
{
    const Options options;
    const std::shared_ptr<FontTrackers>& fonts = PageFonts();
    Testing::StubDocument document(options);
    document.Add(page.width, page.height);
    Testing::ReplayDraw draw(&document, document.GetPage(document.GetPageCount()), &page, &replayFonts);
    draw.walk = walk;
    ConversionSwitches switches = ConversionSwitches::FromOptions(options);
    switches.Set(ConversionSwitches::kDrawingOutput, mode == 0);
    auto tokenizer = draw.TokenizePage(options, fonts, &switches, nullptr);
    if (lastMode)
        *lastMode = draw.lastMode;
    return tokenizer;
}

// Replays every recorded page that is upright (or, with upright false, every
// page that is not) in mode 0 and mode 1, and hands each page's tokens on.
using PageTokens = std::function<void(const std::string& name, const Testing::ReplayPage& page, int mode,
                                      const Tokenizer& tokenizer, int lastMode)>;
void ReplayPages(const fs::path& streams, bool upright, const PageTokens& each, long& pages)
{
    std::ifstream index(streams / "index.tsv");
    ASSERT_TRUE(index) << "no recorded streams in " << streams;
    Testing::ReplayFonts replayFonts;
    std::string line;
    while (std::getline(index, line)) {
        const auto tab = line.find('\t');
        const std::string name = line.substr(0, tab), number = line.substr(tab + 1);
        const std::vector<Testing::ReplayPage> stream = Testing::ReadReplayStream((streams / (number + ".jsonl")).string());
        for (const Testing::ReplayPage& page : stream) {
            if (page.upright != upright)
                continue;
            ++pages;
            for (int mode : {0, 1}) {
                SCOPED_TRACE(name + " page " + std::to_string(page.number) + " mode " + std::to_string(mode));
                int lastMode = -1;
                const auto tokenizer = Replay(page, mode, ChainWalk::kIndexed, replayFonts, &lastMode);
                ASSERT_TRUE(tokenizer);
                each(name, page, mode, *tokenizer, lastMode);
            }
        }
    }
}

// AddChar's walks back along the anchor links, the feed's look-ahead and
// the duplicate marking read indexes: the page replayed again through the
// plain walks must leave the same chain, to the bit. Counts the tokens
// compared.
void ExpectThePlainWalksChain(const Testing::ReplayPage& page, int mode, const Tokenizer& indexed,
                              Testing::ReplayFonts& replayFonts, long& tokens)
{
    const auto plain = Replay(page, mode, ChainWalk::kWholeChain, replayFonts);
    ASSERT_TRUE(plain);
    EXPECT_EQ(Testing::DescribeChain(indexed), Testing::DescribeChain(*plain));
    for (const Token* t = indexed.GetChainHead(); t; t = t->next)
        ++tokens;
}

// The text tokens of every upright page in both modes, one a line, for
// compare_tokens.py; each chain also against the plain walks'.
void ReplayAll(const fs::path& streams, std::ofstream& out, long& pages, long& tokens)
{
    Testing::ReplayFonts replayFonts;
    ReplayPages(
        streams, true,
        [&](const std::string& name, const Testing::ReplayPage& page, int mode, const Tokenizer& tokenizer,
            int lastMode) {
            ASSERT_EQ(lastMode, mode);
            Testing::WriteTextTokens(out, mode, name, page.number, tokenizer);
            ExpectThePlainWalksChain(page, mode, tokenizer, replayFonts, tokens);
        },
        pages);
}

TEST(TokenAgreementCorpusTest, TokensAgreeWithPdftotextAndMutool)
{
    const fs::path streams = GLYPH_STREAM_DIR;
    const fs::path work = fs::path(PLOTMERE_BINARY_DIR) / "vexel" / "drawing";
    fs::create_directories(work);
    const fs::path tokens = work / "replayed_tokens.tsv";
    const fs::path misses = work / "tokens-vs-pdftotext.tsv";
    long pages = 0, compared = 0;
    {
        Testing::FontEnumScope fontEnum;
        std::ofstream out(tokens);
        ASSERT_TRUE(out);
        ReplayAll(streams, out, pages, compared);
        if (HasFatalFailure())
            return;
    }
    ASSERT_GT(pages, 50) << "too few upright pages recorded";
    // Tens of chain tokens a page in each mode; far fewer means the replay
    // lost them.
    EXPECT_GT(compared, 20 * pages);
    std::string json;
    ASSERT_TRUE(Testing::CompareTokens(streams.string(), tokens.string(), misses.string(), json))
        << "compare_tokens.py failed";
    std::printf("%s", json.c_str());
    const long oracle = Testing::TokenField(json, "mode0", "oracle_words");
    ASSERT_GE(oracle, kLeastOracleWords);
    const auto percent = [&](const char* mode, const char* part, const char* whole) {
        return 100.0 * double(Testing::TokenField(json, mode, part)) / double(std::max(Testing::TokenField(json, mode, whole), 1L));
    };
    const double words0 = percent("mode0", "matched_words", "oracle_words");
    const double lines0 = percent("mode0", "tokens_in_line", "tokens");
    const double words1 = percent("mode1", "matched_words", "oracle_words");
    const double lines1 = percent("mode1", "tokens_in_line", "tokens");
    std::printf("%ld upright pages; mode 0: words %.2f %%, lines %.2f %%; mode 1: words %.2f %%, lines %.2f %%; "
                "misses in %s\n",
                pages, words0, lines0, words1, lines1, misses.string().c_str());
    EXPECT_GE(words0, kLeastWords);
    EXPECT_GE(lines0, kLeastLines);
    EXPECT_LE(std::abs(words1 - words0), kModeReach);
    EXPECT_LE(std::abs(lines1 - lines0), kModeReach);
    const std::regex unclassified("\"unclassified\": ([0-9]+)");
    std::smatch m;
    const std::string mode0 = json.substr(0, json.find("\"mode1\""));
    const long open = std::regex_search(mode0, m, unclassified) ? std::stol(m[1]) : 0;
    EXPECT_LT(100.0 * double(open) / double(oracle), kMostUnclassified) << "unclassified misses are listed in "
                                                                           << misses;
}

// The recorded pages the agreement leaves out (turned text) still replay in
// both modes to a whole chain, the one the plain walks leave; with the
// sanitizers on, this and the agreement replay every recorded page.
TEST(TokenAgreementCorpusTest, PagesWithTurnedTextReplayInBothModes)
{
    Testing::FontEnumScope fontEnum;
    Testing::ReplayFonts replayFonts;
    long pages = 0, compared = 0;
    ReplayPages(
        GLYPH_STREAM_DIR, false,
        [&](const std::string&, const Testing::ReplayPage& page, int mode, const Tokenizer& tokenizer, int) {
            EXPECT_EQ(Testing::CheckChain(tokenizer), "");
            ExpectThePlainWalksChain(page, mode, tokenizer, replayFonts, compared);
        },
        pages);
    EXPECT_GT(compared, 10 * pages);
    // The corpus holds about a hundred such pages; none means the recording
    // lost them.
    EXPECT_GT(pages, 50);
}

} // namespace
} // namespace Zorvane::Vexel
