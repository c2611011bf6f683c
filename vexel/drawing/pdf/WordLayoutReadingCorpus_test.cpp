// The final token list's reading order on corpus pages against independent
// tools: the two-column pages of multicolumn.pdf against plain pdftotext
// and pdfminer.six's layout (pdf2txt), the single-column pages of
// GeoTopo-komprimiert.pdf against pdftotext -layout, both as the longest
// common subsequence of the words; and GeoTopo's running headers against
// the top-band words of pdftotext -bbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "quelm/Text.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/drawing/DrawerFactories.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/drawing/pdf/testing/RunTool.h"
#include "vexel/drawing/pdf/testing/WordOrder.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/layout/BuildLayout.h"
#include "vexel/tokens/layout/WordLayout.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {
namespace {

namespace fs = std::filesystem;

// The goals: 95 % of either tool's words in order on two-column pages, 98 %
// of the shared words in pdftotext -layout's order on pages set in one
// column, headers alike on 95 % of the pages. Floors below a goal hold
// what is reached today:
// - multicolumn.pdf, 90.0 % against plain pdftotext and 97.4 % against
//   pdfminer; the two tools keep only 91.2 % of each other's words in
//   order. Page 1: plain pdftotext reads the top of the second column
//   before the abstract; the centred date line, parted by a space just at
//   the gutter, starts the two-column block, and the page number in the
//   gutter joins the first column. Page 3: both tools read the table
//   column by column; here it stays row by row: all its columns but one
//   are narrower than ColParMinWidth, so the rules across it drop the
//   block instead of ending it.
// - on GeoTopo's pages set in one column, 97.4 % (99.0 % with NoColPars).
//   Where our list leaves -layout's line order, page by page (42 pages
//   below 98 %, 649 words): 373 words are formula blocks that the column
//   paragraphs read column by column (a fraction's numerator before its
//   denominator, a matrix column by column, a line of text whose end falls
//   into the formula's first column joining it; pages 84, 92, 85, 86, 31,
//   101, 96, 56, 23, 98 first), where -layout reads row by row; 187 are
//   sub- and superscripts, limits and symbols of formulas that the rows,
//   clustered by their bottoms within 3, put on a row of their own or on
//   the next line's, where -layout draws them into its text lines (31, 36,
//   66, 51, 99); without the column paragraphs every row reads from left
//   to right. Poppler's own reading order (plain pdftotext) keeps 97.7 %
//   of -layout's there.
//   Two spellings were measurement faults, now read alike on both sides:
//   the minus sign (U+2212 against "-") and an accent drawn over a letter,
//   which poppler joins into the letter and a combining mark (97.3 % became
//   97.4 %).
constexpr double kMultiColumnGoal = 95.0;
constexpr double kPdftotextMultiColumnFloor = 89.0;
constexpr double kSingleColumnGoal = 98.0;
constexpr double kSingleColumnFloor = 97.2;
constexpr double kLeastHeaderPages = 95.0;
// GeoTopo's pages set in two columns: the first page of the symbol list and
// the three pages of the index. -layout writes them row by row across both
// columns, so they are no measure of a single column's order.
constexpr std::uint32_t kGeoTopoTwoColumnPages[] = {112, 115, 116, 117};

// The words are compared as a reader sees them: one spelling of the same
// characters on both sides, accents that one tool joins into a letter left
// out, letters that only look alike kept apart.
TEST(WordOrderTest, WordsAreComparedAsAReaderSeesThem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"X\xCC\x83", "x"},                   // X and a combining tilde
        {"(\xCE\xB3\xCC\x82,", "\xCE\xB3"},     // gamma and a circumflex, in brackets
        {"\xCD\xAF", ""},                      // a mark alone, the last of the block
        {"\xCD\xB0", "\xCD\xB0"},              // the first letter after the block
        {"\xC3\xA4rger", "\xC3\xA4rger"},        // a precomposed letter stays
        {"\xE2\x88\x92" "1", "-1"},            // the minus sign
        {"\xEF\xAC\x81nden", "finden"},         // the fi ligature
        {"Ende.", "ende"},
        {"...", ""},
    };
    for (const auto& [word, normal] : cases)
        EXPECT_EQ(Testing::NormalWord(word), normal) << word;
}

class WordLayoutReadingCorpusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        engine_ = new Testing::EngineScope;
        InstallDrawerFactories();
    }
    static void TearDownTestSuite() { delete engine_; }

    struct Laid {
        std::shared_ptr<Tokenizer> tokenizer;
        Token* head = nullptr;
    };

    // The page drawn and laid out as the writer does it; the tokenizer is
    // empty when the page does not draw.
    static Laid Lay(Document& document, std::uint32_t p, const Options& options, bool headers = false,
                    const std::vector<Quelm::WString>& headerTexts = {})
    {
        Laid d;
        ConversionSwitches switches = ConversionSwitches::FromOptions(options);
        d.tokenizer = document.GetPDFPage(p)->CreateDraw()->TokenizePage(options, fonts_, &switches, nullptr);
        Tokenizer& t = *d.tokenizer;
        const auto size = document.GetPDFPage(p)->GetSize(false);
        t.MarkTokensInRegions({Quelm::Box<UnrotatedSpace>{0, 0, size.width, size.height}});
        BuildTablesFromLines(t, true);
        BuildLayout(t, 0, 0, 1);
        d.head = GetFinalTokens(t, 1, headers, headerTexts, {});
        return d;
    }

    static std::string File(const char* name) { return (fs::path(Testing::CorpusFolder()) / name).string(); }

    static std::vector<std::string> ToolWords(const std::vector<std::string>& argv)
    {
        std::string out;
        EXPECT_TRUE(Testing::RunTool(argv, out)) << argv[0] << " failed";
        std::vector<std::string> words;
        Testing::AddWords(out, words);
        Testing::JoinHyphenated(words);
        return words;
    }

    static Testing::EngineScope* engine_;
    static std::shared_ptr<FontTrackers> fonts_;
};

Testing::EngineScope* WordLayoutReadingCorpusTest::engine_ = nullptr;
std::shared_ptr<FontTrackers> WordLayoutReadingCorpusTest::fonts_ = std::make_shared<FontTrackers>();

TEST_F(WordLayoutReadingCorpusTest, MultiColumnPagesReadAsPdftotextAndPdfminer)
{
    const std::string path = File("pypdf-samples/multicolumn.pdf");
    const Options options;
    Document document(options, Testing::WidePath(path), "");
    std::size_t poppler = 0, popplerWords = 0, miner = 0, minerWords = 0, tools = 0;
    for (std::uint32_t p = 1; p <= document.GetPageCount(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        const Laid d = Lay(document, p, options);
        const std::vector<std::string> ours = Testing::ListWords(d.head);
        const std::string page = std::to_string(p);
        const auto a = ToolWords({"pdftotext", "-f", page, "-l", page, path, "-"});
        const auto b = ToolWords({"pdf2txt", "-p", page, path});
        const std::size_t withA = Testing::CommonWords(ours, a), withB = Testing::CommonWords(ours, b);
        const std::size_t aWithB = Testing::CommonWords(a, b);
        std::printf("page %u: %zu of pdftotext's %zu words, %zu of pdf2txt's %zu; the tools alike on %zu\n", p, withA,
                    a.size(), withB, b.size(), aWithB);
        poppler += withA;
        popplerWords += a.size();
        miner += withB;
        minerWords += b.size();
        tools += aWithB;
    }
    const double withPoppler = 100.0 * double(poppler) / double(std::max<std::size_t>(popplerWords, 1));
    const double withMiner = 100.0 * double(miner) / double(std::max<std::size_t>(minerWords, 1));
    std::printf("multicolumn.pdf: %.2f %% of pdftotext's %zu words, %.2f %% of pdf2txt's %zu in order; the two tools "
                "%.2f %% of each other's\n",
                withPoppler, popplerWords, withMiner, minerWords,
                100.0 * double(tools) / double(std::max<std::size_t>(popplerWords, 1)));
    EXPECT_GT(popplerWords, 1000u);
    EXPECT_GT(minerWords, 1000u);
    std::printf("goal %.0f %%\n", kMultiColumnGoal);
    EXPECT_GE(withPoppler, kPdftotextMultiColumnFloor);
    EXPECT_GE(withMiner, kMultiColumnGoal);
}

TEST_F(WordLayoutReadingCorpusTest, SingleColumnPagesFollowPdftotextLayout)
{
    const std::string path = File("pypdf-samples/GeoTopo-komprimiert.pdf");
    const Options options;
    Document document(options, Testing::WidePath(path), "");
    std::string all;
    ASSERT_TRUE(Testing::RunTool({"pdftotext", "-layout", path, "-"}, all));
    // Form feeds part the pages.
    std::vector<std::string> pages(1);
    for (char c : all) {
        if (c == '\f')
            pages.emplace_back();
        else
            pages.back() += c;
    }
    std::size_t common = 0, shared = 0, words = 0, measured = 0;
    for (std::uint32_t p = 1; p <= document.GetPageCount() && p <= pages.size(); ++p) {
        if (std::find(std::begin(kGeoTopoTwoColumnPages), std::end(kGeoTopoTwoColumnPages), p) !=
            std::end(kGeoTopoTwoColumnPages))
            continue;
        ++measured;
        const Laid d = Lay(document, p, options);
        std::vector<std::string> theirs;
        Testing::AddWords(pages[p - 1], theirs);
        Testing::JoinHyphenated(theirs);
        const std::vector<std::string> ours = Testing::ListWords(d.head);
        const std::size_t inOrder = Testing::CommonWords(ours, theirs), both = Testing::SharedWords(ours, theirs);
        // The pages below the goal, for review.
        if (100.0 * double(inOrder) < kSingleColumnGoal * double(both))
            std::printf("page %u: %zu of %zu shared words in order\n", p, inOrder, both);
        common += inOrder;
        shared += both;
        words += theirs.size();
    }
    // The order is judged on the words both sides have; the words that
    // only one side has (formulas split otherwise) are counted apart.
    const double order = 100.0 * double(common) / double(std::max<std::size_t>(shared, 1));
    const double alike = 100.0 * double(shared) / double(std::max<std::size_t>(words, 1));
    std::printf("GeoTopo-komprimiert.pdf, %zu pages in one column: %.2f %% of the %zu shared words in pdftotext "
                "-layout's order; %.2f %% of its %zu words shared\n",
                measured, order, shared, alike, words);
    EXPECT_EQ(measured, 113u);
    EXPECT_GT(words, 20000u);
    std::printf("goal %.0f %%\n", kSingleColumnGoal);
    EXPECT_GE(order, kSingleColumnFloor);
}

TEST_F(WordLayoutReadingCorpusTest, GeoTopoRunningHeaders)
{
    const std::string path = File("pypdf-samples/GeoTopo-komprimiert.pdf");
    Options options;
    options.SetAddHeader(true);
    options.SetAutoHeader(true);
    Document document(options, Testing::WidePath(path), "");
    const double band = options.GetHeaderSize() + options.GetHeaderLineSpacing();
    const std::uint32_t count = document.GetPageCount();
    // The header search of the writer: each page's texts in the band.
    std::vector<std::vector<Quelm::WString>> texts(count + 1);
    for (std::uint32_t p = 1; p <= count; ++p) {
        const Laid d = Lay(document, p, options);
        for (const Token* k = d.head; k; k = k->next)
            if (k->type == Token::kText && k->bottom < band)
                texts[p].push_back(k->AsText().GetText());
    }
    long agreeing = 0, pages = 0, marked = 0;
    for (std::uint32_t p = 1; p <= count; ++p) {
        std::vector<Quelm::WString> others;
        for (std::uint32_t q = 1; q <= count; ++q)
            if (q != p)
                others.insert(others.end(), texts[q].begin(), texts[q].end());
        const Laid d = Lay(document, p, options, true, others);
        std::vector<std::string> ours, theirs;
        for (const Token* k = d.head; k; k = k->next)
            if (k->type == Token::kText && k->headerFooter == 1) {
                std::string s;
                Quelm::U16ToU8(k->AsText().GetText(), s);
                Testing::AddWords(s, ours);
                ++marked;
            }
        std::string html;
        ASSERT_TRUE(Testing::RunTool({"pdftotext", "-bbox", "-f", std::to_string(p), "-l", std::to_string(p), path, "-"},
                                     html));
        for (std::size_t at = 0; (at = html.find("<word ", at)) != std::string::npos;) {
            const auto close = html.find('>', at), end = html.find("</word>", at);
            const auto y = html.find("yMax=\"", at);
            if (close == std::string::npos || end == std::string::npos || y == std::string::npos)
                break;
            if (std::strtod(html.c_str() + y + 6, nullptr) < band)
                Testing::AddWords(html.substr(close + 1, end - close - 1), theirs);
            at = end;
        }
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        ++pages;
        if (ours == theirs)
            ++agreeing;
        else
            std::printf("page %u: header %zu words, pdftotext's band %zu\n", p, ours.size(), theirs.size());
    }
    const double share = 100.0 * double(agreeing) / double(std::max(pages, 1L));
    std::printf("GeoTopo-komprimiert.pdf: headers alike on %ld of %ld pages (%.2f %%), %ld tokens marked\n", agreeing,
                pages, share, marked);
    EXPECT_EQ(pages, 117);
    EXPECT_GT(marked, 100);
    EXPECT_GE(share, kLeastHeaderPages);
}

} // namespace
} // namespace Zorvane::Vexel::PDF
