// Seeded mutations of token chains through the whole word-processing
// layout with every option on: random boxes (not finite ones among them),
// 10^4 tokens on one row, more than 100 columns, random ruled lines. Each
// chain runs in a forked child under a CPU bound; the child checks that the
// final list is whole (links both ways, no cycle) and exits 0. Errors the
// passes raise are answers, not findings; a crash or a sanitizer report is.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "vexel/core/document/testing/StubPage.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/layout/BuildLayout.h"
#include "vexel/tokens/layout/WordLayout.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel {
namespace {

// The seed comes from the environment when it is set, which repeats or varies a run; otherwise it
// is fixed, so that two plain runs build the same chains. Text without leading digits reads as 0.
std::uint32_t Seed()
{
    if (const char* s = std::getenv("PLOTMERE_MUTATION_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    return 20261216u;
}

// One word to place: its left edge, its bottom, and a size that serves as its height and, halved,
// as the width of a character.
struct WordLayoutFuzzPlaced {
    float left, bottom, size;
    std::u16string text;
};

Options EveryOption()
{
    Options o;
    o.SetMSWordTables(true);
    o.SetMSWordTablesExtended(true);
    o.SetNoColPars(false);
    o.SetAddHeader(true);
    o.SetAddFooter(true);
    o.SetAutoHeader(true);
    o.SetAutoFooter(true);
    o.SetStrikeInRTF(true);
    o.SetHorLinesToUnderlined(true);
    o.SetUseFilledRects(true);
    o.SetUseHorGraphicLines(true);
    o.SetUseVertGraphicLines(true);
    o.SetHorGraphicLineMinLen(20);
    o.SetVertGraphicLineMinLen(20);
    return o;
}

// The whole road; 0 when the list is whole, 2 when it is broken.
int RunChain(const std::vector<WordLayoutFuzzPlaced>& placed, const std::vector<VGLine>& hor,
             const std::vector<VGLine>& vert)
{
    const Options options = EveryOption();
    Testing::StubDocument document(options);
    document.Add(612, 792);
    auto fonts = std::make_shared<FontTrackers>();
    Tokenizer t(0, document.GetPage(1), options, fonts, ConversionSwitches{});
    for (const WordLayoutFuzzPlaced& p : placed) {
        // The same half-size advance is used for the box and for the glyphs: "12.50" at left 40
        // and size 10 ends at 65.
        const float advance = p.size * 0.5f;
        const float right = p.left + advance * static_cast<float>(p.text.size());
        std::unique_ptr<Token> token = std::make_unique<TextToken>(p.left, p.bottom, right, p.bottom - p.size, false);
        for (std::size_t i = 0; i < p.text.size(); ++i)
            token->AsText().AddCharBack(p.text[i], 2, p.left + advance * static_cast<float>(i), GlyphGeometry{}, false);
        t.AddControlToken(token);
    }
    // Tokens are marked as selected and filled by hand, since no region marking is run here.
    for (Token* k = t.GetChainHead(); k; k = k->next) {
        k->selected = true;
        k->isEmpty = false;
    }
    auto at = placed.begin();
    // The boxes are written again, pairing chain and input by order, so that the odd values reach
    // the layout passes exactly as drawn. The loop stops at the shorter of the two.
    for (Token* k = t.GetChainHead(); k && at != placed.end(); k = k->next, ++at) {
        k->left = at->left;
        k->bottom = at->bottom;
        k->top = at->bottom - at->size;
        k->right = k->textRight = at->left + at->size * 0.5f * static_cast<float>(at->text.size());
        k->AsText().meanFontSize = at->size;
    }
    t.horLines = hor;
    t.vertLines = vert;
    // Giving the companions the same lines makes the underline pass meet companions with its own
    // line's id as well as with others.
    t.horLinesCompanion = hor;
    // The passes run in the order they depend on: tables from the lines, the layout, the final
    // list, then the two passes that read that list's head.
    try {
        BuildTablesFromLines(t, true);
        BuildLayout(t, 0, 0, 1);
        Token* head = GetFinalTokens(t, 1, true, {u"Header 1"}, {u"Page 1"});
        ConvertLinesToUnderlineAndStrikeOut(t, head, 0);
        CalculateColumnBounds(t, head, 0);
    } catch (const Quelm::Errors&) {
        // An answer of the passes.
    }
    // The walk also runs after a raised error, so a pass that gives up must still leave a whole
    // list behind.
    std::size_t count = 0;
    const Token* last = nullptr;
    for (const Token* k = t.GetFinalHead(); k; k = k->next) {
        // A wrong back link, the head's included, or more tokens than were placed plus one answers
        // 2. The count also ends the walk on a list that loops.
        if (k->prev != last || ++count > placed.size() + 1)
            return 2;
        last = k;
    }
    return 0;
}

// Runs body in a forked child, so that a crash or an endless loop costs one case and not the whole
// test program. The child's exit code is body's answer, and only 0 passes.
void ExpectCleanRun(const std::string& name, const std::function<int()>& body, int cpuSeconds)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << name;
    if (child == 0) {
        // CPU time is limited, not waiting time. The soft limit raises a signal that ends the
        // child, and the hard limit one second later kills it. The child leaves through _exit, so
        // it does not run the parent's exit handlers or flush its copied buffers.
        const rlimit limit{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds + 1)};
        ::setrlimit(RLIMIT_CPU, &limit);
        ::_exit(body());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child) << name;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << ": "
        << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "exit " + std::to_string(WEXITSTATUS(status)));
}

// About one draw in fifty becomes a special value: not a number, an infinity, a huge number, zero
// or a negative one. The other draws return the ordinary value.
float Odd(std::mt19937& rng, float ordinary)
{
    static const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 0.0f, -5.0f};
    if (rng() % 50 == 0)
        return specials[rng() % 7];
    return ordinary;
}

TEST(WordLayoutMutation, RandomChainsAndLines)
{
    // One generator runs through all 48 rounds, so a round's input depends on the rounds before
    // it; to repeat round 30, start from the seed again. The children draw nothing from it.
    std::mt19937 rng(Seed());
    for (int round = 0; round < 48; ++round) {
        std::vector<WordLayoutFuzzPlaced> placed;
        const int tokens = 20 + static_cast<int>(rng() % 300);
        const std::u16string words[] = {u"word", u"12.50", u"$1.00", u"-", u"A", u"Header 1", u"Page 7", u"columns"};
        for (int i = 0; i < tokens; ++i) {
            // Up to 50 rows 15 apart and six columns 90 apart, with up to 29 of jitter, make many
            // tokens share rows and overlap.
            const float row = static_cast<float>(rng() % 50);
            const float column = static_cast<float>(rng() % 6);
            placed.push_back({Odd(rng, 40 + column * 90 + static_cast<float>(rng() % 30)), Odd(rng, 40 + row * 15),
                              Odd(rng, static_cast<float>(4 + rng() % 30)), words[rng() % 8]});
        }
        std::vector<VGLine> hor, vert;
        const int lines = static_cast<int>(rng() % 40);
        for (int i = 0; i < lines; ++i) {
            VGLine h;
            h.start = Odd(rng, static_cast<float>(rng() % 300));
            // The end is built from the start, so a start that is not a number or infinite spoils
            // both ends.
            h.end = h.start + static_cast<double>(rng() % 400);
            h.position = Odd(rng, static_cast<float>(rng() % 800));
            // Ids run from -5 to 94: the negative ones are passed over by the underline pass, and
            // the grid's ids from 200 on stay clear of them.
            h.drawOrder = static_cast<std::int32_t>(rng() % 100) - 5;
            h.color = static_cast<std::int32_t>(rng());
            hor.push_back(h);
            // The vertical line keeps the horizontal one's id and colour but draws its own place
            // and length.
            VGLine v = h;
            v.start = Odd(rng, static_cast<float>(rng() % 700));
            v.end = v.start + static_cast<double>(rng() % 300);
            v.position = Odd(rng, static_cast<float>(rng() % 600));
            vert.push_back(v);
        }
        // Every other round a ruled grid over part of the words, with some
        // of its rules broken, shifted or missing.
        if (round % 2 == 0) {
            const int rows = 2 + static_cast<int>(rng() % 8), columns = 2 + static_cast<int>(rng() % 6);
            const double x0 = 20, y0 = 20, dx = 680.0 / columns, dy = 770.0 / rows;
            // A grid of n rows has n + 1 rules, hence the inclusive bound. About one rule in eight
            // is left out.
            for (int r = 0; r <= rows; ++r)
                if (rng() % 8 != 0) {
                    VGLine h;
                    // Some rules begin a full cell late or end half a cell early, which leaves
                    // cells open at the grid's edges; others are shifted by 2.5.
                    h.start = x0 + (rng() % 6 == 0 ? dx : 0);
                    h.end = x0 + dx * columns - (rng() % 6 == 0 ? dx / 2 : 0);
                    h.position = y0 + dy * r + (rng() % 5 == 0 ? 2.5 : 0);
                    h.drawOrder = 200 + r;
                    hor.push_back(h);
                }
            for (int c = 0; c <= columns; ++c)
                if (rng() % 8 != 0) {
                    VGLine v;
                    v.start = y0 + (rng() % 6 == 0 ? dy : 0);
                    v.end = y0 + dy * rows;
                    v.position = x0 + dx * c + (rng() % 5 == 0 ? 1.5 : 0);
                    v.drawOrder = 300 + c;
                    vert.push_back(v);
                }
        }
        ExpectCleanRun("round " + std::to_string(round), [&] { return RunChain(placed, hor, vert); }, 20);
    }
}

TEST(WordLayoutMutation, TenThousandTokensOnOneRow)
{
    std::vector<WordLayoutFuzzPlaced> placed;
    // The lefts repeat after 500 words, from 0 to 598.8, so twenty words share each place on the
    // row.
    for (int i = 0; i < 10000; ++i)
        placed.push_back({static_cast<float>(i % 500) * 1.2f, 400, 10, i % 3 ? u"w" : u"$1.00"});
    // Positions past the per-glyph capacity: refused.
    ExpectCleanRun("one row", [&] { return RunChain(placed, {}, {}); }, 60);
    // 900 cells of eleven tokens each, joined into one token a cell.
    placed.clear();
    // 10000 words over 900 cells leave 100 over, so the first 100 cells get a twelfth. Words are
    // 0.25 wide and cells 30 apart, which keeps neighbouring cells well separated.
    for (int i = 0; i < 10000; ++i)
        placed.push_back({static_cast<float>(i % 900) * 30.0f, 400, 0.5f, u"w"});
    ExpectCleanRun("one row, 900 cells", [&] { return RunChain(placed, {}, {}); }, 60);
}

TEST(WordLayoutMutation, MoreThanAHundredColumns)
{
    std::vector<WordLayoutFuzzPlaced> placed;
    // 150 columns exceed the 100 a ColumnSet can hold. Each word is 1.5 wide at steps of 4, which
    // leaves clear gaps of 2.5 between the columns.
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 150; ++column)
            placed.push_back({static_cast<float>(column) * 4.0f, 100.0f + 14 * row, 3, u"x"});
    ExpectCleanRun("150 columns", [&] { return RunChain(placed, {}, {}); }, 60);
}

} // namespace
} // namespace Zorvane::Vexel
