// AddChar's walks back along the anchor links through the index against the
// plain walks, on streams made to reach far back: lines drawn again over
// themselves after many tokens, overprints a size larger, underscores laid
// over earlier words, accents and dots dropped on old lines, and seeded
// scatter over a few baselines. The chains must be the same to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vexel/tokens/testing/ChainCheck.h"
#include "vexel/tokens/testing/GlyphFeeder.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/AnchorIndex.h"

namespace Zorvane::Vexel {
namespace {

struct Placed {
    char16_t code;
    double x, y, w, h;
};

using Stream = std::vector<Placed>;

void AnchorIndexLine(Stream& s, const std::u16string& text, double x, double y, double advance, double h)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        s.push_back({text[i], x + advance * double(i), y, advance, h});
}

// Twelve lines of words, then what the case draws over them.
Stream AnchorPage()
{
    Stream s;
    for (int line = 0; line < 12; ++line)
        AnchorIndexLine(s, u"alpha beta gamma delta 12 345,67 x_y", 36, 60 + 14.0 * line, 5, 10);
    return s;
}

std::string Replay(const Stream& s, ChainWalk walk, bool drawingOutput, bool finish)
{
    ConversionSwitches switches;
    switches.Set(ConversionSwitches::kDrawingOutput, drawingOutput);
    Testing::GlyphFeeder feeder(switches);
    feeder.tokenizer().SetChainWalk(walk);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t next = i + 1 < s.size() ? s[i + 1].code : 0;
        const char16_t after = i + 2 < s.size() ? s[i + 2].code : 0;
        feeder.Glyph(s[i].code, s[i].x, s[i].y, s[i].w, s[i].h, 0, nullptr, 1 + int(i / 50), false, next, after);
    }
    if (finish)
        feeder.Finish();
    const std::string check = Testing::CheckChain(feeder.tokenizer());
    return check.empty() ? Testing::DescribeChain(feeder.tokenizer()) : check;
}

void ExpectAlike(const Stream& s, const std::string& what)
{
    for (bool drawingOutput : {true, false})
        for (bool finish : {false, true}) {
            SCOPED_TRACE(what + (drawingOutput ? " mode 0" : " mode 1") + (finish ? " finished" : ""));
            const std::string indexed = Replay(s, ChainWalk::kIndexed, drawingOutput, finish);
            EXPECT_EQ(indexed, Replay(s, ChainWalk::kWholeChain, drawingOutput, finish));
        }
}

TEST(AnchorIndex, IndexedWalksLeaveThePlainWalksChains)
{
    struct Case {
        const char* name;
        void (*over)(Stream&);
    };
    const Case cases[] = {
        {"line 3 drawn again", [](Stream& s) { AnchorIndexLine(s, u"alpha beta gamma", 36, 60 + 14.0 * 3, 5, 10); }},
        {"line 2 drawn again 0.3 pt right",
         [](Stream& s) { AnchorIndexLine(s, u"alpha beta gamma delta", 36.3, 60 + 14.0 * 2, 5, 10); }},
        {"a line overprinted 3 pt larger", [](Stream& s) { AnchorIndexLine(s, u"beta gamma", 66, 60 + 14.0 * 4, 6.5, 13); }},
        {"a heading drawn over old lines", [](Stream& s) { AnchorIndexLine(s, u"TITLE", 50, 60 + 14.0 * 5 + 4, 14, 28); }},
        {"underscores over old words", [](Stream& s) { AnchorIndexLine(s, u"__________", 36, 60 + 14.0 * 1 + 1, 5, 10); }},
        {"accents and dots on old lines",
         [](Stream& s) {
             for (int line = 0; line < 10; ++line) {
                 s.push_back({u'\u00B4', 36.5 + 5 * line, 60 + 14.0 * line - 2, 3, 10});
                 s.push_back({u'.', 36 + 5 * 9, 60 + 14.0 * line, 2, 10});
             }
         }},
        {"a column of digits over the numbers",
         [](Stream& s) {
             for (int line = 0; line < 12; ++line)
                 AnchorIndexLine(s, u"12", 36 + 5 * 23, 60 + 14.0 * line, 5, 10);
         }},
        {"spaces over old words", [](Stream& s) { AnchorIndexLine(s, u"    ", 61, 60 + 14.0 * 6, 5, 10); }},
    };
    for (const Case& c : cases) {
        Stream s = AnchorPage();
        c.over(s);
        ExpectAlike(s, c.name);
    }
}

TEST(AnchorIndex, SeededScatterOverFewBaselines)
{
    static constexpr char16_t kCodes[] = u"aeiou xyz_-.*0123456789$\u00B4`^Il";
    for (unsigned seed = 1; seed <= 24; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pick(0, 1000000);
        Stream s = AnchorPage();
        const int glyphs = 300 + pick(random) % 300;
        double x = 36;
        int line = pick(random) % 12;
        for (int i = 0; i < glyphs; ++i) {
            if (pick(random) % 9 == 0) {
                line = pick(random) % 12;
                x = 36 + pick(random) % 150;
            }
            const double h = (pick(random) % 4 == 0) ? 10.0 + pick(random) % 15 : 10.0;
            const double w = 0.5 * h * (0.6 + (pick(random) % 8) / 10.0);
            const double dy = (pick(random) % 5 == 0) ? (pick(random) % 9) - 4.0 : 0.0;
            s.push_back({kCodes[pick(random) % (sizeof kCodes / 2 - 1)], x, 60 + 14.0 * line + dy, w, h});
            x += (pick(random) % 6 == 0) ? -w * (pick(random) % 3) : w * (1 + (pick(random) % 3 == 0));
        }
        ExpectAlike(s, "seed " + std::to_string(seed));
        if (HasFailure())
            return;
    }
}

// A plot's labels come in no order over the whole page, some drawn again
// over themselves (exactly, or a little off): the overlap scan's walk meets
// old tokens above, below and beside each glyph, of many heights.
TEST(AnchorIndex, SeededLabelsInRandomOrderOverThePage)
{
    static constexpr char16_t kCodes[] = u"AB12-_*. x0";
    for (unsigned seed = 1; seed <= 16; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pick(0, 1000000);
        Stream s;
        std::vector<std::pair<std::size_t, std::size_t>> labels;
        for (int label = 0; label < 160; ++label) {
            if (!labels.empty() && pick(random) % 4 == 0) {
                // An earlier label again.
                const auto [from, count] = labels[pick(random) % labels.size()];
                const double dx = (pick(random) % 3 == 0) ? 0.2 * (pick(random) % 5) : 0.0;
                const double dy = (pick(random) % 3 == 0) ? 0.5 * (pick(random) % 7) - 1.5 : 0.0;
                for (std::size_t i = from; i < from + count; ++i) {
                    const Placed p = s[i];
                    s.push_back({p.code, p.x + dx, p.y + dy, p.w, p.h});
                }
                continue;
            }
            static constexpr double kHeights[] = {6, 8, 10, 14, 25};
            const double h = kHeights[pick(random) % 5];
            const double x = 20 + pick(random) % 540, y = 40 + pick(random) % 760;
            const int n = 1 + pick(random) % 8;
            labels.emplace_back(s.size(), n);
            for (int i = 0; i < n; ++i)
                s.push_back({kCodes[pick(random) % (sizeof kCodes / 2 - 1)], x + 0.55 * h * i, y, 0.55 * h, h});
        }
        ExpectAlike(s, "seed " + std::to_string(seed));
        if (HasFailure())
            return;
    }
}

// The band's walk against the tree's on the same index: seeded chains of
// boxes (scattered, stacked in a few rows, some tall, some not numbers),
// bands of every width, and visits that move tokens still to be reached.
// The two must visit the same tokens in the same order.
struct BandChain {
    std::vector<std::unique_ptr<TextToken>> tokens;
    AnchorIndex index;
    std::vector<Token*> hot;
};

void MakeBandChain(BandChain& chain, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int n = 20 + static_cast<int>(random() % 900);
    const bool rows = seed % 3 == 0;
    for (int i = 0; i < n; ++i) {
        const float h = unit(random) < 0.05f ? 200 + 400 * unit(random) : 4 + 20 * unit(random);
        const float y = rows ? 100.0f + 14.0f * static_cast<float>(random() % 6) : 1000 * unit(random) - 100;
        const float x = 600 * unit(random);
        auto t = std::make_unique<TextToken>(x, y, x + 30, y - h, false);
        if (unit(random) < 0.01f)
            t->bottom = std::numeric_limits<float>::quiet_NaN();
        t->drawOrder = i;
        if (!chain.tokens.empty())
            t->anchor = chain.tokens.back().get();
        chain.tokens.push_back(std::move(t));
    }
    chain.index.Invalidate();
    chain.index.Sync(chain.tokens.back().get(), chain.hot);
}

std::vector<int> BandVisits(unsigned seed, int query, bool band, int* readsBand = nullptr)
{
    BandChain chain;
    MakeBandChain(chain, seed);
    std::mt19937 random(seed * 7919u + static_cast<unsigned>(query));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float lo = 1100 * unit(random) - 150;
    const float hi = lo + (query % 4 == 0 ? 300 : 30) * unit(random);
    const float left = 600 * unit(random);
    const bool moves = query % 2 == 1;
    const auto skip = [&](const AnchorBounds& b) {
        return std::max(b.maxReach, b.maxMid) < lo || std::min(b.minRise, b.minMid) > hi || b.minLeft > left;
    };
    if (readsBand)
        *readsBand += chain.index.ReadsBand(lo, hi);
    std::vector<int> seen;
    int visits = 0;
    const auto visit = [&](Token* t) {
        seen.push_back(t->drawOrder);
        if (moves && ++visits % 3 == 0) {
            // A token older than this one comes into the band, or leaves it.
            Token* older = chain.tokens[random() % chain.tokens.size()].get();
            older->bottom = unit(random) < 0.5f ? lo + 1 : hi + 500;
            older->top = older->bottom - 5;
            older->left = 0;
            chain.index.Touch(older);
        }
        return visits < 200;
    };
    if (band)
        chain.index.WalkBand(lo, hi, skip, visit);
    else
        chain.index.Walk(skip, visit);
    return seen;
}

TEST(AnchorIndex, BandWalkVisitsAsTheTree)
{
    std::size_t visited = 0;
    int readsBand = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        for (int query = 0; query < 12; ++query) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " query " + std::to_string(query));
            const std::vector<int> tree = BandVisits(seed, query, false);
            // The chains are made alike: the tokens compare by their place.
            ASSERT_EQ(tree, BandVisits(seed, query, true, &readsBand));
            visited += tree.size();
        }
    }
    // The walks met tokens, and most read the band's rows, not the tree.
    EXPECT_GT(visited, 2000u);
    EXPECT_GT(readsBand, 240);
}

} // namespace
} // namespace Zorvane::Vexel
