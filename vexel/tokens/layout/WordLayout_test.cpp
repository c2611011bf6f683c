/*
 * Runs the layout passes singly or together and compares tokens, tables and font ids with numbers
 * worked out by hand. Sheet puts finished words straight into a tokenizer's chain or final list,
 * while Feed and Underlined send glyphs through a GlyphFeeder and then run BuildLayout.
 * BuildLayout must come before GetFinalTokens, also for a second run, and ruled lines must be set
 * before BuildTablesFromLines. The passes change state that the tokenizer holds, so tests
 * comparing two ways reset that state or use a second tokenizer. The y axis grows downward.
 */
#include "vexel/tokens/layout/WordLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vexel/core/document/testing/StubPage.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/layout/BuildLayout.h"
#include "vexel/tokens/layout/LineSorter.h"
#include "vexel/tokens/testing/GlyphFeeder.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Raised;

// A page's tokenizer with tokens placed by hand, in its chain or straight
// in its final list. Words are `size` high, each character half as wide.
class Sheet {
public:
    // The setup runs before the document and the tokenizer are made, because both are given the
    // options. Without a setup the default options apply.
    explicit Sheet(const std::function<void(Options&)>& setup = {}, double width = 612, double height = 792)
        : fonts_(std::make_shared<FontTrackers>())
    {
        if (setup)
            setup(options_);
        document_ = std::make_unique<Testing::StubDocument>(options_);
        document_->Add(width, height);
        tokenizer_ = std::make_unique<Tokenizer>(0, document_->GetPage(1), options_, fonts_, ConversionSwitches{});
    }

    Tokenizer& tokenizer() { return *tokenizer_; }
    const std::shared_ptr<FontTrackers>& fonts() const { return fonts_; }

    // Builds a text token that belongs to no list yet. "word" at left 100 and size 10 gets
    // characters at 100, 105, 110 and 115 and ends at 120.
    static std::unique_ptr<Token> Word(const std::u16string& text, float left, float bottom, float size = 10,
                                       std::int32_t font = 2)
    {
        const float advance = size * 0.5f;
        const float right = left + advance * static_cast<float>(text.size());
        auto t = std::make_unique<TextToken>(left, bottom, right, bottom - size, false);
        for (std::size_t i = 0; i < text.size(); ++i)
            t->AsText().AddCharBack(text[i], font, left + advance * static_cast<float>(i), GlyphGeometry{}, false);
        // The box is set after the characters went in, so the numbers the caller asked for are the
        // ones that stand.
        Settle(*t, left, bottom, right, size);
        return t;
    }

    // A word at the end of the final list.
    Token* Final(const std::u16string& text, float left, float bottom, float size = 10, std::int32_t row = 1)
    {
        // Ownership leaves the smart pointer here: the token now belongs to the list, which the
        // tokenizer owns.
        Token* t = Word(text, left, bottom, size).release();
        t->rowNumber = row;
        t->prev = tail_;
        if (tail_)
            tail_->next = t;
        else
            tokenizer_->SetFinalHead(t);
        tail_ = t;
        return t;
    }

    // A word at the end of the chain.
    Token* Chain(const std::u16string& text, float left, float bottom, float size = 10)
    {
        std::unique_ptr<Token> t = Word(text, left, bottom, size);
        // Read before the token is handed over, since the pointer may be empty after the call.
        const float right = t->right;
        tokenizer_->AddControlToken(t);
        // The new token is found again by walking to the chain's end, and its box is then written
        // once more, so the test's numbers hold whatever the adding did to them.
        Token* last = tokenizer_->GetChainHead();
        while (last->next)
            last = last->next;
        Settle(*last, left, bottom, right, size);
        return last;
    }

    std::vector<Token*> FinalTokens() const
    {
        std::vector<Token*> out;
        for (Token* t = tokenizer_->GetFinalHead(); t; t = t->next)
            out.push_back(t);
        return out;
    }
    // The texts in list order, with "#" for a token that is not text, so an unexpected control
    // token shows up in a comparison instead of vanishing.
    std::vector<std::u16string> FinalTexts() const
    {
        std::vector<std::u16string> out;
        for (Token* t : FinalTokens())
            out.push_back(t->type == Token::kText ? t->AsText().GetText() : u"#");
        return out;
    }

private:
    // Sets the fields the passes read: the box, the selection and the font size. The top is the
    // bottom less the size, and the token must be a text token.
    static void Settle(Token& t, float left, float bottom, float right, float size)
    {
        t.left = left;
        t.right = t.textRight = right;
        t.bottom = bottom;
        t.top = bottom - size;
        t.selected = true;
        t.isEmpty = false;
        t.AsText().meanFontSize = size;
    }

    Options options_;
    std::shared_ptr<FontTrackers> fonts_;
    // Declared before the tokenizer, so it is destroyed after it; the tokenizer was made from one
    // of this document's pages.
    std::unique_ptr<Testing::StubDocument> document_;
    std::unique_ptr<Tokenizer> tokenizer_;
    // The last word added by Final, null while the list is empty; the first word then becomes the
    // list's head.
    Token* tail_ = nullptr;
};

// The position is the y of a horizontal line, and start and end are its x values. The ends are
// stored as given, without sorting them.
VGLine Horizontal(double x0, double x1, double y, std::int32_t id = 1, std::int32_t color = 0)
{
    VGLine l;
    l.start = x0;
    l.end = x1;
    l.position = y;
    l.drawOrder = id;
    l.color = color;
    return l;
}
// Uses the same record with the axes exchanged: start and end are y values and the position is x.
VGLine Vertical(double y0, double y1, double x, std::int32_t id = 1) { return Horizontal(y0, y1, x, id); }

// What a final list says, for comparing two runs.
std::string Describe(const Tokenizer& t)
{
    // One line of text per token, with its type, row, position, table, column, region and band, so
    // that two runs can be compared as strings and a difference can be read. Characters beyond
    // ASCII become "?", and the kind code is written for text tokens only.
    std::string out;
    for (const Token* k = t.GetFinalHead(); k; k = k->next) {
        out += std::to_string(k->type) + ":";
        if (k->type == Token::kText)
            for (char16_t c : k->AsText().GetText())
                out += static_cast<char>(c < 128 ? c : '?');
        out += " r" + std::to_string(k->rowNumber) + " p" + std::to_string(k->position) + " t" +
               std::to_string(k->colParIndex) + " c" + std::to_string(k->columnNumber) + " g" +
               std::to_string(k->regionIndex) + "/" + std::to_string(k->regionOrder) + " h" +
               std::to_string(k->headerFooter) + (k->type == Token::kText ? " k" + std::to_string(k->AsText().kindCode) : "") +
               "\n";
    }
    return out;
}

// A page fed glyph by glyph: each line a run of words (text, x), one
// baseline per line, 10-point glyphs 5 apart.
struct WordLayoutLine {
    // The baseline shared by the words of the line, which becomes the bottom of their tokens.
    double y;
    std::vector<std::pair<std::u16string, double>> words;
};

// Feeds the words in the order given, not in reading order, and numbers them in that order. It
// stops after BuildLayout, so the caller still has to ask for the final tokens.
std::unique_ptr<Testing::GlyphFeeder> Feed(const std::vector<WordLayoutLine>& lines, const Options& options = {})
{
    auto feeder = std::make_unique<Testing::GlyphFeeder>(ConversionSwitches{}, options);
    int order = 1;
    for (const WordLayoutLine& line : lines)
        for (const auto& [text, x] : line.words)
            feeder->Text(text, x, line.y, 5, 10, order++);
    feeder->Finish();
    // The writer's selection: the whole page.
    feeder->tokenizer().MarkTokensInRegions({Quelm::Box<UnrotatedSpace>{0, 0, 612, 792}});
    BuildLayout(feeder->tokenizer(), 0, 0, 1);
    return feeder;
}

// Unlike Sheet's FinalTexts this starts at any given token and leaves out the ones that are not
// text.
std::vector<std::u16string> TextsOf(const Token* head)
{
    std::vector<std::u16string> out;
    for (const Token* t = head; t; t = t->next)
        if (t->type == Token::kText)
            out.push_back(t->AsText().GetText());
    return out;
}

// ---- The final token list ----

TEST(LayoutFinalTokens, RowsAndCellsInReadingOrder)
{
    // Drawn bottom row first and right to left; read top to bottom, left
    // to right.
    auto feeder = Feed({{300, {{u"delta", 300}, {u"gamma", 100}}}, {200, {{u"beta", 300}, {u"alpha", 100}}}});
    Token* head = nullptr;
    // The errors are caught to print the code, function and line they carry, which an uncaught
    // exception would not show.
    try {
        head = GetFinalTokens(feeder->tokenizer(), 1, false, {}, {});
    } catch (const Quelm::Errors& e) {
        FAIL() << e[0].Code << " " << e[0].Function << " " << e[0].Line;
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    ASSERT_EQ(TextsOf(head), (std::vector<std::u16string>{u"alpha", u"beta", u"gamma", u"delta"}));
    EXPECT_EQ(head->rowNumber, 1);
    EXPECT_EQ(head->next->rowNumber, 1);
    // Only the order of the positions is checked, not their values: cells of a row must increase
    // but need not be numbered 1 and 2.
    EXPECT_LT(head->position, head->next->position);
    EXPECT_EQ(head->next->next->rowNumber, 2);
    // The chain keeps its tokens; the list holds copies.
    for (const Token* t = head; t; t = t->next)
        for (const Token* c = feeder->tokenizer().GetChainHead(); c; c = c->next)
            EXPECT_NE(t, c);
    // A second run (after the layout again: the table sections were let
    // go) replaces the list.
    BuildLayout(feeder->tokenizer(), 0, 0, 1);
    Token* again = GetFinalTokens(feeder->tokenizer(), 1, false, {}, {});
    EXPECT_EQ(TextsOf(again), TextsOf(feeder->tokenizer().GetFinalHead()));
}

// The indexed passes give the list the whole-chain walks give.
TEST(LayoutFinalTokens, IndexedPassesAgreeWithTheWholeChainWalks)
{
    // Twelve rows 14 apart: rows 3, 7 and 11 are running text, and the other nine carry four words
    // at the same four places, two of them close enough for one cell.
    std::vector<WordLayoutLine> page;
    for (int r = 0; r < 12; ++r) {
        WordLayoutLine line{100.0 + 14 * r, {}};
        // A table of three columns, one cell of two words, and some rows of
        // running text.
        if (r % 4 == 3)
            line.words = {{u"running text across the whole row of the page", 72}};
        else
            line.words = {{u"a" + std::u16string(1, char16_t(u'a' + r)), 72}, {u"12.50", 200}, {u"x", 300}, {u"y", 330}};
        page.push_back(line);
    }
    // Both settings are run because the tables option can send the tokens through different steps.
    for (bool tables : {false, true}) {
        Options options;
        options.SetMSWordTables(tables);
        // Two equal pages are built, because a run changes its tokenizer and a second walk on the
        // same one would not start from the same state.
        auto one = Feed(page, options);
        auto two = Feed(page, options);
        for (auto* f : {one.get(), two.get()}) {
            // Both pages get the same three horizontal and three vertical rules, which cross at
            // the same corners, so the comparison also covers tokens inside a grid.
            f->tokenizer().horLines = {Horizontal(60, 400, 90, 1), Horizontal(60, 400, 150, 2), Horizontal(60, 400, 260, 3)};
            f->tokenizer().vertLines = {Vertical(90, 260, 60, 4), Vertical(90, 260, 250, 5), Vertical(90, 260, 400, 6)};
            BuildTablesFromLines(f->tokenizer(), true);
        }
        GetFinalTokens(one->tokenizer(), 1, false, {}, {}, ChainWalk::kIndexed);
        GetFinalTokens(two->tokenizer(), 1, false, {}, {}, ChainWalk::kWholeChain);
        EXPECT_EQ(Describe(one->tokenizer()), Describe(two->tokenizer()));
        // Two empty lists would agree as well; this makes sure that there was something to
        // compare.
        EXPECT_FALSE(Describe(one->tokenizer()).empty());
    }
}

TEST(LayoutFinalTokens, APositionOfOneThousandIsRefused)
{
    Sheet sheet;
    Tokenizer& t = sheet.tokenizer();
    t.pageLineSorter = std::make_shared<LineSorter>();
    // One text row at 100 is enough: the words all have their bottom there, so they land in row 1
    // and compete for positions in it.
    t.pageLineSorter->Add(100, 1, 0, 0, 0, false, 10, 2);
    // One thousand words on one row, each 1 further right than the last, reach the limit exactly.
    for (int i = 0; i < 1000; ++i)
        sheet.Chain(u"w", static_cast<float>(i), 100)->paragraph = true;
    AssignTokenRows(t);
    EXPECT_EQ(t.maxRowNumber, 1);
    // Raised runs the call and hands back the errors it raised. The checks after it pin the code,
    // the function, the line number and the refused position, 1000, so they are part of the
    // expected answer.
    const Quelm::Errors e = Raised([&] { CalculateTokenPositions(t); });
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e[0].Code, "Vexel::notEnoughResources");
    EXPECT_STREQ(e[0].Function, "Vexel::Tokenizer::CalculateTokenPositions_Columns");
    EXPECT_EQ(e[0].Line, 4780);
    EXPECT_EQ(e[0].Data1, u"1000");
}

TEST(LayoutFinalTokens, RowsAreTheNearestOnesEarlierOnATie)
{
    Sheet sheet;
    Tokenizer& t = sheet.tokenizer();
    t.pageLineSorter = std::make_shared<LineSorter>();
    for (int key : {100, 120, 140})
        t.pageLineSorter->Add(key, 1, 0, 0, 0, false, 10, 2);
    // Rows lie at 100, 120 and 140. A bottom of 110 is 10 from two rows and takes the earlier, 111
    // is nearer to 120, and 50 and 900, beyond the ends, take the first and last row. Row numbers
    // count from 1.
    struct Case {
        float bottom;
        std::int32_t row, key;
    } cases[] = {{50, 1, 100}, {110, 1, 100}, {111, 2, 120}, {130, 2, 120}, {140, 3, 140}, {900, 3, 140}};
    std::vector<Token*> tokens;
    for (const Case& c : cases)
        tokens.push_back(sheet.Chain(u"w", 10, c.bottom));
    AssignTokenRows(t);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i]->rowNumber, cases[i].row) << i;
        EXPECT_EQ(tokens[i]->rowKey, cases[i].key) << i;
    }
    EXPECT_EQ(t.maxRowNumber, 3);
}

TEST(LayoutFinalTokens, PositionsIncreaseFromLeftToRight)
{
    Sheet sheet;
    Tokenizer& t = sheet.tokenizer();
    Token* a = sheet.Chain(u"a", 300, 100);
    Token* b = sheet.Chain(u"b", 100, 100);
    Token* c = sheet.Chain(u"c", 200, 100);
    Token* other = sheet.Chain(u"d", 50, 100);
    for (Token* k : {a, b, c, other}) {
        k->rowNumber = 1;
        k->sectionIndex = 0;
    }
    // The fourth word shares the row and lies furthest left, but in another section, so it must
    // neither take part in the ordering nor lose its position 9.
    other->sectionIndex = 1;
    a->position = 1;
    b->position = 2;
    c->position = 3;
    other->position = 9;
    for (ChainWalk walk : {ChainWalk::kIndexed, ChainWalk::kWholeChain}) {
        // The positions are put back before each walk; otherwise the second walk would start from
        // an order that is already right and prove nothing.
        a->position = 1;
        b->position = 2;
        c->position = 3;
        FixTokenPositions(t, walk);
        // The lefts are 100, 200 and 300 for b, c and a, so the positions 2, 3 and 1 they began
        // with become 1, 2 and 3.
        EXPECT_EQ(b->position, 1);
        EXPECT_EQ(c->position, 2);
        EXPECT_EQ(a->position, 3);
        EXPECT_EQ(other->position, 9);
    }
}

TEST(LayoutFinalTokens, CalculateColumnBoundsOfOneToken)
{
    Sheet sheet;
    Token* t = sheet.Final(u"word", 100, 200);
    // A position of 3 with no token at 1 or 2 shows that the bounds are stored by position, while
    // the count holds only the columns in use.
    t->position = 3;
    CalculateColumnBounds(sheet.tokenizer(), t, 0);
    // A reference, not a copy: the last check reads the same bounds after the second call has
    // reset them.
    const ColumnBounds& b = sheet.tokenizer().columnBounds;
    EXPECT_EQ(b.columnCount, 1);
    EXPECT_EQ(b.maxColumn, 3);
    EXPECT_FLOAT_EQ(b.minLeft, 100);
    EXPECT_FLOAT_EQ(b.maxRight, 120);
    EXPECT_FLOAT_EQ(b.minTop, 190);
    EXPECT_FLOAT_EQ(b.maxBottom, 200);
    EXPECT_FLOAT_EQ(b.lefts.at(3), 100);
    EXPECT_FLOAT_EQ(b.rights.at(3), 120);
    EXPECT_FLOAT_EQ(b.tops.at(3), 190);
    // Position 2 has no token and keeps its starting values, a left beyond any real left and a
    // right below any real right, so that the first token met would replace both.
    EXPECT_FLOAT_EQ(b.lefts.at(2), 100000);
    EXPECT_FLOAT_EQ(b.rights.at(2), -100000);
    // Nothing: the block is reset and stays so.
    CalculateColumnBounds(sheet.tokenizer(), nullptr, 0);
    EXPECT_EQ(b.columnCount, 0);
}

TEST(LayoutFinalTokens, ParagraphAlignment)
{
    // Each case: the lines of one paragraph (left, right), the kind it gets.
    struct Case {
        // The numbers are the left and right ends of the lines. In the centred case the middles
        // are all 250, as in (100 + 400) / 2, and in the right case the lines all end at 500.
        const char* name;
        std::vector<std::pair<float, float>> lines;
        std::int32_t kind;
    } cases[] = {
        {"justified, a short last line", {{72, 500}, {72, 500}, {72, 500}, {72, 300}}, 1},
        {"justified through", {{72, 500}, {72, 500}, {72, 500}, {72, 500}}, 4},
        {"ragged right", {{72, 500}, {72, 450}, {72, 480}, {72, 300}}, 1},
        {"centred", {{100, 400}, {150, 350}, {120, 380}, {200, 300}}, 2},
        {"right", {{100, 500}, {300, 500}, {200, 500}, {400, 500}}, 3},
        // The first line indented: L2 is lost, L1 holds (the second line
        // is not compared with the first for it), and so does R1 (the last
        // line is not compared for it): justified.
        {"indented first line, short last line", {{90, 500}, {72, 500}, {72, 500}, {72, 300}}, 4},
        {"two lines are left", {{100, 500}, {300, 500}}, 1},
        {"one line is left", {{300, 500}}, 1},
        {"no rule holds", {{100, 200}, {150, 400}, {90, 180}, {300, 320}}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet;
        float y = 100;
        for (auto [l, r] : c.lines) {
            Token* t = sheet.Final(u"text", l, y);
            // The right edge is set by hand because the text's own width, 20 for "text", is not
            // the line width the case asks for.
            t->right = t->textRight = r;
            t->paragraph = true;
            t->sectionIndex = 0;
            // 7 is not one of the codes the rules give in these cases, so the last case can show
            // that a paragraph fitting no rule keeps its code.
            t->AsText().kindCode = 7;
            y += 14;
        }
        // All lines of a case form one paragraph, so afterwards each token must carry the same
        // kind.
        AssignParagraphAlignment(sheet.tokenizer());
        for (Token* t : sheet.FinalTokens())
            EXPECT_EQ(t->AsText().kindCode, c.kind);
    }
}

TEST(LayoutFinalTokens, HeaderAndFooterBands)
{
    auto setup = [](Options& o) {
        o.SetAddHeader(true);
        o.SetAddFooter(true);
        o.SetAutoHeader(true);
        // Bands of 36 on a page 792 high: the header word ends at 30, inside the top band, and the
        // footer word at 780, below 756. The body word at 300 lies in neither.
        o.SetHeaderSize(36);
        o.SetFooterSize(36);
    };
    for (bool matching : {true, false}) {
        SCOPED_TRACE(matching);
        Sheet sheet(setup);
        Token* header = sheet.Final(u"Chapter 4", 72, 30, 10, 1);
        Token* body = sheet.Final(u"body", 72, 300, 10, 2);
        Token* footer = sheet.Final(u"Page 4", 72, 780, 10, 3);
        // "Chapter 4" matches "Chapter 17" though the numbers differ. With "Preface" the header
        // stays selected, and the footer word is not marked either, even though no footer text is
        // given in either run.
        MarkHeaderFooterTokens(sheet.tokenizer(), {matching ? u"Chapter 17" : u"Preface"}, {});
        EXPECT_EQ(header->headerFooter, matching ? 1 : 0);
        EXPECT_EQ(header->selected, !matching);
        EXPECT_EQ(body->headerFooter, 0);
        EXPECT_EQ(footer->headerFooter, matching ? 2 : 0);
        EXPECT_EQ(sheet.tokenizer().statistics.headerFound, matching);
    }
}

// ---- Ruled tables ----

// A grid of the given row ys and column xs, one word in every cell.
struct Grid {
    // The rules' places in ascending order; n values make n - 1 rows or columns.
    std::vector<double> ys, xs;
};

// Adds full-length rules, the horizontal ones first, with ids running on from 0, so horLines[r] is
// the rule at ys[r]. The words go into the sheet's chain, so t should be that sheet's own
// tokenizer.
void WordLayoutRule(Tokenizer& t, const Grid& g, bool words = true, Sheet* sheet = nullptr)
{
    std::int32_t id = 0;
    for (double y : g.ys)
        t.horLines.push_back(Horizontal(g.xs.front(), g.xs.back(), y, id++));
    for (double x : g.xs)
        t.vertLines.push_back(Vertical(g.ys.front(), g.ys.back(), x, id++));
    // Each word starts 4 right of its left wall and ends 4 below the row's middle: rows at 100 and
    // 130 give a bottom of 119, well inside the cell. The name holds the row as a letter and the
    // column as a digit.
    if (words && sheet)
        for (std::size_t r = 0; r + 1 < g.ys.size(); ++r)
            for (std::size_t c = 0; c + 1 < g.xs.size(); ++c)
                sheet->Chain(u"w" + std::u16string(1, char16_t(u'a' + r)) + std::u16string(1, char16_t(u'0' + c)),
                             static_cast<float>(g.xs[c] + 4), static_cast<float>((g.ys[r] + g.ys[r + 1]) / 2 + 4));
}

TEST(LayoutTables, GridsAndWhatIsNoTable)
{
    // The last three cases must give no table: a single cell, a grid without words in the chain,
    // and rules only 8 long.
    struct Case {
        const char* name;
        Grid grid;
        bool words;
        std::size_t tables;
        std::int32_t rows, columns;
    } cases[] = {
        {"2 x 2", {{100, 130, 160}, {50, 150, 250}}, true, 1, 2, 2},
        {"5 x 4", {{100, 120, 140, 160, 180, 200}, {50, 100, 150, 200, 250}}, true, 1, 5, 4},
        {"one cell", {{100, 130}, {50, 150}}, true, 0, 0, 0},
        {"no text", {{100, 130, 160}, {50, 150, 250}}, false, 0, 0, 0},
        {"a top line shorter than 10", {{100, 130, 160}, {50, 58}}, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet;
        WordLayoutRule(sheet.tokenizer(), c.grid, c.words, &sheet);
        BuildTablesFromLines(sheet.tokenizer(), true);
        ASSERT_EQ(sheet.tokenizer().colPars.size(), c.tables);
        // Without a table there is no entry to look at, and the checks below would read past the
        // end.
        if (c.tables == 0)
            continue;
        const ColPar& t = sheet.tokenizer().colPars[0];
        EXPECT_TRUE(t.valid);
        EXPECT_EQ(t.rowCount, c.rows);
        EXPECT_EQ(t.columnCount, c.columns);
        EXPECT_EQ(t.rowGroupCount, c.rows);
        EXPECT_EQ(t.columnGroupCount, c.columns);
        // A table stores whole numbers, so the grid's places are turned into integers before they
        // are compared.
        std::vector<std::int32_t> ys(c.grid.ys.begin(), c.grid.ys.end()), xs(c.grid.xs.begin(), c.grid.xs.end());
        EXPECT_EQ(t.rowPositions, ys);
        EXPECT_EQ(t.columnPositions, xs);
    }
}

TEST(LayoutTables, LineTolerances)
{
    // The tolerance grows with the length between a lower and an upper limit; 15 gives 0.75, half
    // of the way up to the value at 30.
    EXPECT_EQ(LineTolerance(30), 1.0);
    EXPECT_EQ(LineTolerance(15), 0.75);
    EXPECT_EQ(LineTolerance(6), 0.5);
    // A wall 30 long found within 3, one 15 long within 2.25.
    Sheet sheet;
    sheet.tokenizer().vertLines = {Vertical(100, 130, 52.9), Vertical(200, 215, 52.2)};
    // The answer is an index into vertLines. Only a line reaching both ys counts, so the second
    // search passes over the first line although it is near enough in x.
    EXPECT_EQ(FindVerticalLineAt(sheet.tokenizer(), 50, 100, 130), 0);
    EXPECT_EQ(FindVerticalLineAt(sheet.tokenizer(), 50, 200, 215), 1);
    sheet.tokenizer().vertLines = {Vertical(100, 130, 53.1), Vertical(200, 215, 52.3)};
    EXPECT_EQ(FindVerticalLineAt(sheet.tokenizer(), 50, 100, 130), -1);
    EXPECT_EQ(FindVerticalLineAt(sheet.tokenizer(), 50, 200, 215), -1);
}

TEST(LayoutTables, SortByPositionThenFirstEnd)
{
    // The line at 10 comes first. Of the three at 20, the two starting at 10 precede the one
    // starting at 50, and ids 2 and 4, equal in both keys, keep the order they came in.
    std::vector<VGLine> lines = {Horizontal(50, 60, 20, 1), Horizontal(10, 20, 20, 2), Horizontal(0, 5, 10, 3),
                                 Horizontal(10, 30, 20, 4)};
    SortLinesByPosition(lines);
    std::vector<std::int32_t> ids;
    for (const VGLine& l : lines)
        ids.push_back(l.drawOrder);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 2, 4, 1}));
}

// Two inner row lines 3 apart: the shorter goes; 1 apart side by side,
// both stay (as two segments of one row).
TEST(LayoutTables, DuplicateRowLines)
{
    for (bool sideBySide : {false, true}) {
        SCOPED_TRACE(sideBySide);
        Sheet sheet;
        Grid g{{100, 130, 160}, {50, 150, 250}};
        WordLayoutRule(sheet.tokenizer(), g, true, &sheet);
        auto& h = sheet.tokenizer().horLines;
        if (sideBySide) {
            // Index 1 is the middle rule, because WordLayoutRule adds the horizontal rules in
            // order and before anything else. It is cut to the left half, and the line added next
            // covers the right half 1 lower.
            h[1] = Horizontal(50, 149, 130, 1);
            h.push_back(Horizontal(151, 250, 131, 9));
        } else {
            // 150 long against the full rule's 200, and 3 below it, so this is the one that goes.
            h.push_back(Horizontal(50, 200, 133, 9));
        }
        BuildTablesFromLines(sheet.tokenizer(), false);
        ASSERT_EQ(sheet.tokenizer().colPars.size(), 1u);
        const ColPar& t = sheet.tokenizer().colPars[0];
        // rowCount counts the two half lines separately and gives 3, while rowGroupCount takes
        // them as one row and stays at 2.
        EXPECT_EQ(t.rowCount, sideBySide ? 3 : 2);
        EXPECT_EQ(t.rowGroupCount, 2);
    }
}

// An inner row line that reaches no wall is taken away; in extended mode
// the merged cell's lines go with it.
TEST(LayoutTables, LooseInnerLinesAndMergedCells)
{
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        Sheet sheet;
        Grid g{{100, 130, 160, 190}, {50, 150, 250}};
        WordLayoutRule(sheet.tokenizer(), g, true, &sheet);
        // A loose line inside the second row.
        sheet.tokenizer().horLines.push_back(Horizontal(80, 120, 145, 20));
        BuildTablesFromLines(sheet.tokenizer(), extended);
        ASSERT_EQ(sheet.tokenizer().colPars.size(), 1u);
        // The loose line from 80 to 120 touches neither 50 nor 150, the walls of its cell, so the
        // grid keeps three rows in both modes.
        EXPECT_EQ(sheet.tokenizer().colPars[0].rowCount, 3);
        EXPECT_EQ(sheet.tokenizer().colPars[0].columnCount, 2);
    }
}

TEST(LayoutTables, CellsGetTheirWordsInRowAndLeftOrder)
{
    for (ChainWalk walk : {ChainWalk::kIndexed, ChainWalk::kWholeChain}) {
        Sheet sheet;
        Tokenizer& t = sheet.tokenizer();
        Grid g{{100, 140, 180}, {50, 150, 250}};
        WordLayoutRule(t, g, false);
        // The final list in row order; the first cell holds two lines.
        sheet.Final(u"a1", 60, 115, 10, 1);
        sheet.Final(u"b1", 160, 115, 10, 1);
        sheet.Final(u"a2", 60, 130, 10, 2);
        sheet.Final(u"c1", 60, 165, 10, 3);
        sheet.Final(u"d1", 160, 165, 10, 3);
        sheet.Final(u"after", 60, 300, 10, 4);
        // BuildTablesFromLines makes no table without words in the chain, so one word is put there
        // too. The cells are then filled from the final list above.
        sheet.Chain(u"a1", 60, 115);
        BuildTablesFromLines(t, true);
        ASSERT_EQ(t.colPars.size(), 1u);
        AssignTokensToColPars(t, walk);
        EXPECT_TRUE(t.colPars[0].valid);
        // The list is regrouped cell by cell: "a2" from row 2 moves ahead of "b1" from row 1,
        // because both "a" words lie in the first cell, between 100 and 140. "after" lies below
        // the grid and stays last, outside the table.
        EXPECT_EQ(sheet.FinalTexts(), (std::vector<std::u16string>{u"a1", u"a2", u"b1", u"c1", u"d1", u"after"}));
        for (Token* k : sheet.FinalTokens())
            EXPECT_EQ(k->colParIndex, k->AsText().GetText() == u"after" ? -1 : 0);
    }
}

TEST(LayoutTables, ATableWithoutFittingTextIsInvalid)
{
    Sheet sheet;
    Tokenizer& t = sheet.tokenizer();
    WordLayoutRule(t, {{100, 140, 180}, {50, 150, 250}}, false);
    sheet.Chain(u"a1", 60, 115);
    BuildTablesFromLines(t, true);
    // The table does exist at this point; it is the filling of its cells that turns it invalid.
    ASSERT_EQ(t.colPars.size(), 1u);
    // A word of the list that sticks out of the grid's left wall.
    sheet.Final(u"wide", 40, 115);
    AssignTokensToColPars(t, ChainWalk::kIndexed);
    EXPECT_FALSE(t.colPars[0].valid);
}

// ---- Underline and strike-out ----

struct Underlined {
    Testing::GlyphFeeder feeder;
    Token* token = nullptr;
    std::vector<std::int32_t> fonts;

    // Lays out one six-letter word with its baseline at 200, starting at 100 with characters 5
    // apart, and keeps its final token. The whole page must be marked and laid out before the
    // final list is asked for.
    explicit Underlined(bool strike, double size = 10)
        : feeder(ConversionSwitches{}, [&] {
              Options o;
              o.SetStrikeInRTF(strike);
              return o;
          }())
    {
        feeder.Text(u"abcdef", 100, 200, 5, size);
        feeder.Finish();
        feeder.tokenizer().MarkTokensInRegions({Quelm::Box<UnrotatedSpace>{0, 0, 612, 792}});
        BuildLayout(feeder.tokenizer(), 0, 0, 1);
        token = GetFinalTokens(feeder.tokenizer(), 1, false, {}, {});
        // A copy of the font ids before any line is applied; the pass rewrites the token's own
        // ids, and Marks needs the old ones to tell what changed.
        fonts = token->AsText().GetFontIDs();
        // The size is set by hand because the pass scales its height bands by it.
        token->AsText().meanFontSize = size;
    }
    // 'u' underlined, 's' struck out, '.' unchanged, per character.
    std::string Marks()
    {
        std::string out;
        auto& f = *feeder.fonts();
        const auto& now = token->AsText().GetFontIDs();
        // An unchanged id is tested first; a new id must be exactly the underlined or struck-out
        // variant of the old one, and anything else shows as "?".
        for (std::size_t i = 0; i < now.size(); ++i) {
            const auto id = static_cast<unsigned>(fonts[i]);
            out += now[i] == fonts[i] ? '.'
                   : static_cast<unsigned>(now[i]) == f.GetUnderlineFontID(id) ? 'u'
                   : static_cast<unsigned>(now[i]) == f.GetStrikeOutFontID(id) ? 's'
                                                                               : '?';
        }
        return out;
    }
};

TEST(LayoutUnderline, LinesUnderAndThroughWords)
{
    // With the baseline at 200 and size 10, a line at 201 underlines, one at 204 is past the lower
    // edge at 203.5, and one at 195 lies in the strike-out band from 192 to 199. The colour
    // 0x141414 is 20 + 20 + 20 = 60 away from black, and 0x131414 is 59.
    struct Case {
        const char* name;
        bool strike;
        VGLine line;
        std::string marks;
        std::size_t used;
    } cases[] = {
        // Characters at 100, 105, ... 125; middles 102.5 ... 127.5.
        {"1 under, the middle three", false, Horizontal(104, 122, 201, 7), ".uuu..", 1},
        {"1 under, all", false, Horizontal(100, 130, 201, 7), "uuuuuu", 1},
        {"colour 60 apart", false, Horizontal(100, 130, 201, 7, 0x141414), "......", 0},
        {"colour 59 apart", false, Horizontal(100, 130, 201, 7, 0x131414), "uuuuuu", 1},
        {"5 above, strike-out on", true, Horizontal(100, 130, 195, 7), "ssssss", 1},
        {"5 above, strike-out off", false, Horizontal(100, 130, 195, 7), "......", 0},
        {"negative id", false, Horizontal(100, 130, 201, -3), "......", 0},
        {"too far below", false, Horizontal(100, 130, 204, 7), "......", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh word for each case, since the pass changes its fonts for good.
        Underlined u(c.strike);
        u.feeder.tokenizer().horLines = {c.line};
        ConvertLinesToUnderlineAndStrikeOut(u.feeder.tokenizer(), u.token, 0);
        EXPECT_EQ(u.Marks(), c.marks);
        ASSERT_EQ(u.feeder.tokenizer().usedLines.size(), c.used);
        if (c.used) {
            // The line is recorded under its own id, and the token no longer claims one font for
            // its characters.
            EXPECT_EQ(u.feeder.tokenizer().usedLines[0], (UsedLine{7, -1, -1}));
            EXPECT_EQ(u.token->AsText().singleFontId, 0);
        }
    }
}

// A 150-point token is tested as a 10-point one: a line 3 below its
// baseline underlines it (0.35 x 10 = 3.5).
TEST(LayoutUnderline, HugeTokensTakeTenPoints)
{
    Underlined u(false, 150);
    u.feeder.tokenizer().horLines = {Horizontal(100, 130, 203, 7)};
    ConvertLinesToUnderlineAndStrikeOut(u.feeder.tokenizer(), u.token, 0);
    EXPECT_EQ(u.Marks(), "uuuuuu");
}

TEST(LayoutUnderline, CompanionsAreRecordedInFrontAndAFramedBoxEndsThePass)
{
    {
        Underlined u(false);
        Tokenizer& t = u.feeder.tokenizer();
        t.horLines = {Horizontal(100, 130, 201, 7)};
        // Only id 8 is taken as a companion: the second line has the underline's own id, and the
        // third starts at 90, more than 1 left of the underline's start at 100. Id 8 is recorded
        // later, so it stands in front of 7.
        t.horLinesCompanion = {Horizontal(101, 129, 201.5, 8), Horizontal(101, 129, 201.5, 7), Horizontal(90, 129, 201, 9)};
        ConvertLinesToUnderlineAndStrikeOut(t, u.token, 0);
        ASSERT_EQ(t.usedLines.size(), 2u);
        EXPECT_EQ(t.usedLines[0].id, 8);
        EXPECT_EQ(t.usedLines[1].id, 7);
    }
    {
        // The bottom of a box around the word: its walls and its top
        // border make it a frame, and the line after it is not examined.
        Underlined u(false);
        Tokenizer& t = u.feeder.tokenizer();
        // The first line would underline the whole word, and the third would underline its middle
        // three characters. The walls run from 185 to 201 and the line at 185 closes the top, so
        // the first line is taken as the bottom of a box and neither is applied.
        t.horLines = {Horizontal(99, 131, 201, 7), Horizontal(99, 131, 185, 8), Horizontal(104, 122, 201, 9)};
        t.vertLines = {Vertical(185, 201, 99.5, 10), Vertical(185, 201, 130.5, 11)};
        ConvertLinesToUnderlineAndStrikeOut(t, u.token, 0);
        EXPECT_EQ(u.Marks(), "......");
        EXPECT_TRUE(t.usedLines.empty());
    }
}

// ---- Column sets ----

TEST(LayoutColumnSets, ColumnRelationAllowances)
{
    // The boxes follow from bottom and size: a lower word with its bottom at 108.1 and size 10 has
    // its top at 98.1, which overlaps an upper bottom of 100 by 1.9. Widths follow from the text,
    // so "word" at 100 ends at 120 and overlaps a word at 110 but not one at 300.
    struct Case {
        const char* name;
        float upperBottom, upperSize, lowerBottom, lowerSize;
        float upperLeft, lowerLeft;
        std::u16string upperText;
        int answer;
    } cases[] = {
        // Lower's top is lowerBottom - lowerSize; overlaps of 1.9 and 2.1
        // against the allowance 2 of two 10-point words.
        {"overlap below the allowance", 100, 10, 108.1, 10, 100, 300, u"word", 0},
        {"overlap above the allowance, apart", 100, 10, 107.9, 10, 100, 300, u"word", 1},
        {"overlap above the allowance, overlapping", 100, 10, 107.9, 10, 100, 110, u"word", 2},
        // 14-point words allow 5.
        {"large words allow 5", 100, 14.5, 109.6, 14.5, 100, 300, u"word", 0},
        {"a tall word holding the other's top", 120, 30, 126, 10, 100, 300, u"TALL", 1},
        // A superscript-like mark of two characters at 0.75 of the size,
        // just before the word.
        {"a raised mark before the word", 106, 7.5, 110, 10, 100, 108.5, u"12", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto upper = Sheet::Word(c.upperText, c.upperLeft, c.upperBottom, c.upperSize);
        auto lower = Sheet::Word(u"word", c.lowerLeft, c.lowerBottom, c.lowerSize);
        // The relation expects its first token in a later row than its second, so the rows are set
        // to match.
        upper->rowNumber = 1;
        lower->rowNumber = 2;
        EXPECT_EQ(ColumnRelation(*lower, *upper), c.answer);
    }
}

// Bounds in twentieths stay where their sums and differences fit an int32.
TEST(LayoutColumnSets, TwentiethsAreRoundedAndHeld)
{
    // 0.125 is 2.5 twentieths, which rounds away from zero to 3, and -0.125 goes to -3. Values too
    // large are held at 10^9, since twice that still fits an int32, and a value that is not a
    // number becomes 0.
    EXPECT_EQ(Twentieths(0.125), 3);
    EXPECT_EQ(Twentieths(-0.125), -3);
    EXPECT_EQ(Twentieths(72), 1440);
    EXPECT_EQ(Twentieths(1e30), 1000000000);
    EXPECT_EQ(Twentieths(-std::numeric_limits<double>::infinity()), -1000000000);
    EXPECT_EQ(Twentieths(std::numeric_limits<double>::quiet_NaN()), 0);
}

// Builds a set from pairs of left and right bounds in twentieths. The pairs must be in ascending
// order and no more than the 100 columns a set can hold.
ColumnSet Set(const std::vector<std::pair<int, int>>& columns)
{
    ColumnSet s;
    for (auto [l, r] : columns) {
        s.L[s.n] = l;
        s.R[s.n] = r;
        ++s.n;
    }
    return s;
}

TEST(LayoutColumnSets, MergeNarrowColumns)
{
    Sheet sheet([](Options& o) { o.SetUseVertGraphicLines(false); });
    // 2000, 1500 and 1800 wide; m = 1944: the middle joins the last.
    ColumnSet s = Set({{1000, 3000}, {3400, 4900}, {5300, 7100}});
    ColumnLinks links;
    Token* a = sheet.Final(u"a", 50, 100);
    Token* b = sheet.Final(u"b", 170, 100);
    Token* c = sheet.Final(u"c", 265, 100);
    a->columnNumber = 1;
    b->columnNumber = 2;
    c->columnNumber = 3;
    EXPECT_TRUE(MergeNarrowColumns(sheet.tokenizer(), a, a, c, s, 0, links));
    ASSERT_EQ(s.n, 2);
    EXPECT_EQ(s.L[1], 3400);
    EXPECT_EQ(s.R[1], 7100);
    EXPECT_EQ(b->columnNumber, 2);
    EXPECT_EQ(c->columnNumber, 2);
    // Another call changes nothing, because no column narrow enough to merge is left.
    EXPECT_FALSE(MergeNarrowColumns(sheet.tokenizer(), a, a, c, s, 0, links));

    // A link between columns 1 and 2 keeps column 2 (wider than 3 points)
    // from column 1 when column 3 is not there to take it.
    ColumnSet two = Set({{1000, 3000}, {3400, 4900}});
    links.count = 1;
    // Links count columns from zero, so 0 and 1 name the columns that the tokens number 1 and 2.
    links.lo[0] = 0;
    links.hi[0] = 1;
    EXPECT_FALSE(MergeNarrowColumns(sheet.tokenizer(), a, a, c, two, 1, links));
    EXPECT_EQ(two.n, 2);
    // Given a link count of 0 the same link is not read, and the two columns merge.
    EXPECT_TRUE(MergeNarrowColumns(sheet.tokenizer(), a, a, c, two, 0, links));
    EXPECT_EQ(two.n, 1);
}

TEST(LayoutColumnSets, RenumberColumns)
{
    Sheet sheet;
    std::vector<Token*> tokens;
    // No token has number 2, so that column is dropped and numbers 3 and 4 close up to 2 and 3.
    // The bounds move with them, and the link between indexes 2 and 3 becomes 1 and 2.
    for (int column : {1, 3, 4, 3}) {
        tokens.push_back(sheet.Final(u"w", 10.0f * column, 100));
        tokens.back()->columnNumber = column;
    }
    ColumnSet s = Set({{0, 100}, {200, 300}, {400, 500}, {600, 700}});
    ColumnLinks links;
    links.count = 1;
    links.lo[0] = 2;
    links.hi[0] = 3;
    RenumberColumns(tokens.front(), tokens.back(), s, 1, links);
    EXPECT_EQ(s.n, 3);
    std::vector<std::int32_t> numbers;
    for (Token* t : tokens)
        numbers.push_back(t->columnNumber);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 3, 2}));
    EXPECT_EQ(s.L[1], 400);
    EXPECT_EQ(s.R[2], 700);
    EXPECT_EQ(links.lo[0], 1);
    EXPECT_EQ(links.hi[0], 2);
    // More distinct numbers than columns: nothing changes.
    ColumnSet one = Set({{0, 100}});
    RenumberColumns(tokens.front(), tokens.back(), one, 0, links);
    EXPECT_EQ(tokens[1]->columnNumber, 2);
}

TEST(LayoutColumnSets, StoreColumnSetWidensOrAppends)
{
    Sheet sheet;
    Tokenizer& t = sheet.tokenizer();
    // The answer is false when a new entry is made and true when an existing one is widened.
    EXPECT_FALSE(StoreColumnSet(t, Set({{1000, 3000}, {3400, 5400}}), true));
    ASSERT_EQ(t.colParColumns.size(), 1u);
    // A column is stored from 10 twentieths left of its bound: 3400 becomes 3390. A new entry's
    // width is still right less left, 5400 - 3400 = 2000.
    EXPECT_EQ(t.colParColumns[0][1].position, 3390);
    EXPECT_EQ(t.colParColumns[0][1].width, 2000);
    // Within the gaps: the entry widens.
    EXPECT_TRUE(StoreColumnSet(t, Set({{990, 3010}, {3380, 5500}}), true));
    ASSERT_EQ(t.colParColumns.size(), 1u);
    // Widening takes the new left less 10, 990 to 980, and measures the width from there to the
    // new right: 3010 - 980 = 2030.
    EXPECT_EQ(t.colParColumns[0][0].position, 980);
    EXPECT_EQ(t.colParColumns[0][0].width, 3010 - 980);
    EXPECT_EQ(t.colParColumns[0][1].position, 3370);
    EXPECT_EQ(t.colParColumns[0][1].width, 5500 - 3370);
    // Across a gap, or another column count, or not allowed: a new entry.
    EXPECT_FALSE(StoreColumnSet(t, Set({{1000, 3380}, {3400, 5400}}), true));
    EXPECT_FALSE(StoreColumnSet(t, Set({{1000, 2000}, {2400, 3000}, {3400, 4000}}), true));
    EXPECT_FALSE(StoreColumnSet(t, Set({{1000, 3000}, {3400, 5400}}), false));
    EXPECT_EQ(t.colParColumns.size(), 4u);
}

TEST(LayoutColumnSets, RegroupBlockReadsColumnByColumn)
{
    Sheet sheet;
    Tokenizer& t = sheet.tokenizer();
    Token* before = sheet.Final(u"head", 10, 50);
    std::vector<Token*> block;
    for (int row = 0; row < 3; ++row)
        for (int column = 1; column <= 2; ++column) {
            block.push_back(sheet.Final(u"r" + std::u16string(1, char16_t(u'0' + row)) + u"c" +
                                            std::u16string(1, char16_t(u'0' + column)),
                                        column * 200.0f, 100.0f + row * 14));
            block.back()->columnNumber = column;
        }
    // One token numbered outside the columns stays, after them.
    Token* stray = sheet.Final(u"stray", 400, 150);
    stray->columnNumber = 5;
    Token* after = sheet.Final(u"tail", 10, 300);
    // The regrouping relies on a stored column set, so one is stored first. Its lefts are the
    // words' own in twentieths, 200 x 20 = 4000 and 400 x 20 = 8000.
    StoreColumnSet(t, Set({{4000, 5000}, {8000, 9000}}), false);
    Token* first = block.front();
    Token* last = stray;
    RegroupBlock(t, first, last);
    EXPECT_EQ(sheet.FinalTexts(), (std::vector<std::u16string>{u"head", u"r0c1", u"r1c1", u"r2c1", u"r0c2", u"r1c2",
                                                                u"r2c2", u"stray", u"tail"}));
    // The two pointers are passed by reference and must still name the block's ends after the
    // move.
    EXPECT_EQ(first, block[0]);
    EXPECT_EQ(last, stray);
    // The order value marks places in the region: 1 on its first token, 2 where the second column
    // begins, 3 on the last token of the columns, and 0 on those between. The stray token keeps 0.
    EXPECT_EQ(block[0]->regionOrder, 1);
    EXPECT_EQ(block[1]->regionOrder, 2);
    EXPECT_EQ(block[2]->regionOrder, 0);
    EXPECT_EQ(block[5]->regionOrder, 3);
    EXPECT_EQ(stray->regionOrder, 0);
    for (Token* k : block)
        EXPECT_EQ(k->regionIndex, 1);
    // The words before and after the block must stay outside the region.
    EXPECT_EQ(before->regionIndex, 0);
    EXPECT_EQ(after->regionIndex, 0);
    // The links run both ways.
    for (Token* k = t.GetFinalHead(); k && k->next; k = k->next)
        EXPECT_EQ(k->next->prev, k);
}

// ---- Column paragraphs ----

std::u16string Filler(int row, char16_t column)
{
    std::u16string s = u"line ";
    s += char16_t(u'0' + row);
    s += column;
    s += u" of a column set in text";
    return s;
}

TEST(LayoutColumnParagraphs, TwoColumnsReadColumnByColumn)
{
    std::vector<WordLayoutLine> page;
    for (int r = 0; r < 8; ++r)
        page.push_back({100.0 + 14 * r, {{Filler(r, u'a'), 72}, {Filler(r, u'b'), 330}}});
    auto feeder = Feed(page);
    Token* head = GetFinalTokens(feeder->tokenizer(), 1, false, {}, {});
    std::vector<std::u16string> expected;
    // The expected order is the whole left column first and then the whole right one.
    for (char16_t c : {u'a', u'b'})
        for (int r = 0; r < 8; ++r)
            expected.push_back(Filler(r, c));
    // A second run of the page numbers its regions afresh.
    for (int run = 0; run < 2; ++run) {
        // The layout is built again first, as GetFinalTokens needs after an earlier run. The
        // region index must again be 1, not 2, and there must be a single stored set.
        if (run == 1) {
            BuildLayout(feeder->tokenizer(), 0, 0, 1);
            head = GetFinalTokens(feeder->tokenizer(), 1, false, {}, {});
        }
        EXPECT_EQ(TextsOf(head), expected);
        ASSERT_EQ(feeder->tokenizer().colParColumns.size(), 1u);
        EXPECT_EQ(feeder->tokenizer().colParColumns[0].size(), 2u);
        for (const Token* t = head; t; t = t->next) {
            EXPECT_EQ(t->regionIndex, 1);
            EXPECT_EQ(t->columnNumber, t->AsText().GetText()[6] == u'a' ? 1 : 2);
        }
    }
}

// The look back over a column's tokens for a conflict runs past the block's
// first token: here that token lies beside the new one but in the other
// column, and the last token looked at is a word of the first row, of the
// same column and not beside it, so there is no conflict and the formula's
// two rows stay one block of two columns.
TEST(LayoutColumnParagraphs, TheLookBackForAConflictRunsPastTheBlocksStart)
{
    Sheet sheet;
    Tokenizer& t = sheet.tokenizer();
    // Two words far apart, then a line across both: a block of two narrow
    // columns that the line drops, leaving "header" numbered 2.
    sheet.Final(u"38", 90, 30, 10, 1);
    Token* header = sheet.Final(u"header", 400, 30, 10, 1);
    Token* across = sheet.Final(u"a line that runs across the whole text width", 90, 60, 10, 2);
    // A formula: a sum with its limit just under it and a mark under the
    // left side, both beside the left side's bottom.
    Token* left = sheet.Final(u"=> chi(D) =", 110, 110, 11, 3);
    Token* sum = sheet.Final(u"(-1)^k sum", 196, 110, 11, 3);
    Token* limit = sheet.Final(u"k=0", 180, 113, 8, 4);
    Token* mark = sheet.Final(u"x", 112, 125, 10, 5);
    // The right edges are set by hand, since half-size characters would not give the widths the
    // case needs. By its text the long line would end at 310, short of "header" at 400; set to
    // 500, it runs across both words.
    across->right = across->textRight = 500;
    left->right = left->textRight = 165;
    sum->right = sum->textRight = 244;
    limit->right = limit->textRight = 200;
    BuildColumnParagraphs(t);
    // The dropped block leaves its column number on the token but no region, which is the state
    // the next block starts from.
    EXPECT_EQ(header->columnNumber, 2);
    EXPECT_EQ(header->regionIndex, 0);
    ASSERT_EQ(t.colParColumns.size(), 1u);
    EXPECT_EQ(t.colParColumns[0].size(), 2u);
    // "x" belongs to the formula's left column and is read before the sum, although its row is the
    // last.
    EXPECT_EQ(sheet.FinalTexts(), (std::vector<std::u16string>{u"38", u"header",
                                                                u"a line that runs across the whole text width",
                                                                u"=> chi(D) =", u"x", u"(-1)^k sum", u"k=0"}));
    for (Token* k : {left, sum, limit, mark})
        EXPECT_EQ(k->regionIndex, 1);
    EXPECT_EQ(limit->columnNumber, 2);
    EXPECT_EQ(mark->columnNumber, 1);
}

TEST(LayoutColumnParagraphs, OneColumnMakesNoEntry)
{
    std::vector<WordLayoutLine> page;
    for (int r = 0; r < 8; ++r)
        page.push_back({100.0 + 14 * r, {{Filler(r, u'a'), 72}}});
    auto feeder = Feed(page);
    Token* head = GetFinalTokens(feeder->tokenizer(), 1, false, {}, {});
    std::vector<std::u16string> expected;
    for (int r = 0; r < 8; ++r)
        expected.push_back(Filler(r, u'a'));
    EXPECT_EQ(TextsOf(head), expected);
    // A single column needs no regrouping, so no column set may be stored, and the lines keep
    // their order from top to bottom.
    EXPECT_TRUE(feeder->tokenizer().colParColumns.empty());
}

} // namespace
} // namespace Zorvane::Vexel
