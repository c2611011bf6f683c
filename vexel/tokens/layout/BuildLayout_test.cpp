/*
 * Runs BuildLayout over pages made from plain token boxes and checks what it leaves on the tokens
 * and in the tokenizer's sorters. A page helper appends one text token per box to a stub page's
 * tokenizer, then writes the layout inputs straight onto the chain. Each test runs the layout and
 * reads back paragraph flags, section numbers, alignment, row counts or the raised error. Boxes
 * are listed from the top down, and those sharing a bottom edge form one row.
 */
#include "vexel/tokens/layout/BuildLayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "vexel/core/document/testing/StubPage.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/layout/LineSorter.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Raised;

// One text token of the chain: its box, whether it is a number, and its
// font size.
struct BuildLayoutPlaced {
    float left, top, right, bottom;
    bool number = false;
    double size = 10;
};

// Member order matters: options exists before the document that takes it, and on destruction this
// helper's tokenizer reference goes before both.
struct Page {
    Options options;
    Testing::StubDocument document{options};
    std::shared_ptr<Tokenizer> tokenizer;

    explicit Page(const std::vector<BuildLayoutPlaced>& placed, bool noTables = false)
    {
        // Set before the tokenizer is built, so the value is in place whether it is read at
        // construction or later.
        options.SetNoTables(noTables);
        document.Add(612, 792);
        tokenizer = std::make_shared<Tokenizer>(0, document.GetPage(1), options, std::make_shared<FontTrackers>(),
                                                ConversionSwitches{});
        for (const BuildLayoutPlaced& s : placed) {
            std::unique_ptr<Token> token = std::make_unique<TextToken>(s.left, s.bottom, s.right, s.top, false);
            tokenizer->AddControlToken(token);
        }
        // The appends finalised the tokens; the layout reads what is set here.
        auto at = placed.begin();
        // The iterator moves in step with the chain, so this relies on one chain token per box, in
        // the same order; an extra token would read past the end of the boxes.
        for (Token* t = tokenizer->GetChainHead(); t; t = t->next, ++at) {
            t->left = at->left;
            t->top = at->top;
            t->right = t->textRight = at->right;
            t->bottom = at->bottom;
            t->selected = true;
            t->isEmpty = false;
            TextToken& text = t->AsText();
            text.isNumber = at->number;
            text.meanFontSize = at->size;
            text.singleFontId = 2;
            // A start value the tests can recognise: tokens still at -1 afterwards took no part in
            // the column alignment.
            text.alignment = -1;
        }
    }
    std::vector<Token*> Tokens() const
    {
        std::vector<Token*> out;
        for (Token* t = tokenizer->GetChainHead(); t; t = t->next)
            out.push_back(t);
        return out;
    }
};

// Five table rows 20 points apart, each a number in a column of `lefts` to
// `rights` and a label far to the right.
std::vector<BuildLayoutPlaced> Column(const std::vector<float>& lefts, const std::vector<float>& rights)
{
    std::vector<BuildLayoutPlaced> placed;
    // Row i has its bottom at 100 + 20 * i, so five rows end at 100, 120, 140, 160 and 180.
    // Numbers land at even chain positions, labels at odd ones.
    for (std::size_t i = 0; i < lefts.size(); ++i) {
        const float bottom = 100 + 20.0f * float(i);
        placed.push_back({lefts[i], bottom - 10, rights[i], bottom, true});
        placed.push_back({400, bottom - 10, 420, bottom});
    }
    return placed;
}

TEST(BuildLayout, AlignmentVotesOfANumberColumn)
{
    struct Case {
        const char* name;
        std::vector<float> lefts, rights;
        std::int32_t alignment;
    } cases[] = {
        // One line of each kind holds all five: L = C = R = 5, no strict
        // winner, so centre.
        {"ties go to the centre", {50, 50, 50, 50, 50}, {100, 100, 100, 100, 100}, 2},
        {"left edges agree", {50, 50, 50, 50, 50}, {100, 115, 130, 145, 160}, 1},
        {"right edges agree", {10, 25, 40, 55, 70}, {100, 100, 100, 100, 100}, 3},
        {"three are too few", {50, 50, 50, 90, 130}, {100, 115, 130, 160, 190}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(Column(c.lefts, c.rights));
        BuildLayout(*page.tokenizer, 0, 0, 1);
        const std::vector<Token*> tokens = page.Tokens();
        for (std::size_t i = 0; i < tokens.size(); i += 2) {
            EXPECT_FALSE(tokens[i]->paragraph);
            EXPECT_EQ(tokens[i]->sectionIndex, 0);
            EXPECT_EQ(tokens[i]->AsText().alignment, c.alignment);
            EXPECT_EQ(tokens[i + 1]->AsText().alignment, 0);
        }
        ASSERT_TRUE(page.tokenizer->tableSorters.at(0).first);
        // All five rows fall into section 0, so entry 1 stays unfilled although the table has its
        // full 10,000 entries.
        EXPECT_FALSE(page.tokenizer->tableSorters.at(1).first);
        EXPECT_EQ(page.tokenizer->tableSorters.size(), 10000u);
    }
}

// The section 0 checked here is a paragraph section, which is why entry 0 of the table sorters
// stays empty.
TEST(BuildLayout, SingleTokenRowsAreParagraphs)
{
    Page page({{10, 90, 200, 100}, {10, 110, 220, 120}});
    BuildLayout(*page.tokenizer, 0, 0, 1);
    for (Token* t : page.Tokens()) {
        EXPECT_TRUE(t->paragraph);
        EXPECT_EQ(t->sectionIndex, 0);
        EXPECT_EQ(t->AsText().alignment, -1);
    }
    EXPECT_EQ(page.tokenizer->pageLineSorter->GetLineCount(), 2);
    EXPECT_FALSE(page.tokenizer->tableSorters.at(0).first);
}

// The boxes are those of the tie case above, which come out as table rows when the option is off.
TEST(BuildLayout, NoTablesMakesEveryRowText)
{
    Page page(Column({50, 50, 50, 50, 50}, {100, 100, 100, 100, 100}), true);
    BuildLayout(*page.tokenizer, 0, 0, 1);
    for (Token* t : page.Tokens()) {
        EXPECT_TRUE(t->paragraph);
        EXPECT_EQ(t->AsText().alignment, -1);
    }
    EXPECT_FALSE(page.tokenizer->tableSorters.at(0).first);
}

// Layout mode 2 keeps the tokens' own paragraph flags.
TEST(BuildLayout, LayoutModeTwoKeepsTheTokensParagraphFlags)
{
    Page page({{10, 90, 200, 100}});
    BuildLayout(*page.tokenizer, 0, 0, 2);
    EXPECT_FALSE(page.Tokens()[0]->paragraph);
    // The row itself is classed as a paragraph while its token keeps the false set by the helper,
    // so the mode affects the tokens and not the row.
    EXPECT_TRUE(page.tokenizer->pageLineSorter->GetLines().front().paragraph);
}

TEST(BuildLayout, APageWithoutLayoutTokens)
{
    Page page({{10, 90, 200, 100}});
    page.Tokens()[0]->selected = false;
    BuildLayout(*page.tokenizer, 0, 0, 1);
    EXPECT_EQ(page.tokenizer->pageLineSorter->GetLineCount(), 0);
    EXPECT_FALSE(page.Tokens()[0]->paragraph);
    // A second run starts afresh.
    page.Tokens()[0]->selected = true;
    BuildLayout(*page.tokenizer, 0, 0, 1);
    EXPECT_EQ(page.tokenizer->pageLineSorter->GetLineCount(), 1);
}

// Table rows alternating with text rows make one table section each; the
// section numbered 10,000 has no entry.
TEST(BuildLayout, TenThousandSectionsAreRefused)
{
    std::vector<BuildLayoutPlaced> placed;
    float bottom = 100;
    // The bound is inclusive: 10,001 table rows, parted by text rows, take sections 0 to 10,000,
    // one more than the entries 0 to 9,999 can hold.
    for (int i = 0; i <= 10000; ++i) {
        placed.push_back({50, bottom - 10, 60, bottom, true});
        placed.push_back({400, bottom - 10, 420, bottom});
        bottom += 20;
        placed.push_back({50, bottom - 10, 300, bottom});
        bottom += 20;
    }
    Page page(placed);
    const Quelm::Errors e = Raised([&] { BuildLayout(*page.tokenizer, 0, 0, 1); });
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Code, "Vexel::outOfRange");
    EXPECT_EQ(e[0].Data1, u"10000");
    EXPECT_EQ(page.Tokens()[0]->sectionIndex, 0);
}

} // namespace
} // namespace Zorvane::Vexel
