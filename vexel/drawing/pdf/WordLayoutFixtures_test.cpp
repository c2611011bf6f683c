// The word-processing layout on PDFs that pycairo writes at test time with
// their truth beside them (testing/make_layout_fixtures.py): ruled grids
// with and without merged cells, boxes that are no table, underlines and
// strike-outs, two and three newspaper columns under a heading (with and
// without rules across), and the four paragraph alignments. Each page goes
// through the PDF drawer, the table pass, the layout and the final list as
// the writer runs them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/core/testing/Scratch.h"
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

// Each UTF-16 code unit gives exactly one char, and a unit of 128 or above becomes '?', so a
// surrogate pair gives two. Different non-ASCII texts can therefore come out equal; the result is
// for comparing with ASCII truth and for messages.
std::string Narrow(const Quelm::WString& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// key -> values, in file order.
using Truth = std::map<std::string, std::vector<std::string>>;

// Splits each line at its first space, and lines that repeat a key add to its list: "cells a b"
// puts "a b" under "cells". A line without a space is a key with one empty value. A file that
// cannot be opened gives an empty map, which Lay reports.
Truth ReadTruth(const std::string& path)
{
    Truth truth;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        truth[line.substr(0, space)].push_back(space == std::string::npos ? "" : line.substr(space + 1));
    }
    return truth;
}

class WordLayoutFixtures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        engine_ = new Testing::EngineScope;
        InstallDrawerFactories();
        folder_ = Testing::ScratchFolder() + "/layout_fixtures";
        const std::string command = std::string(PLOTMERE_PYTHON) + " " + PLOTMERE_SOURCE_DIR +
                                    "/vexel/drawing/pdf/testing/make_layout_fixtures.py " + folder_;
        // The script's output is read to its end before pclose, so the script never writes into a
        // closed pipe. The output is kept in cases_, where Lay looks for the fixture names.
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe))
            cases_ += buffer;
        // True only when the pipe opened and the script exited with 0; a null pipe never reaches
        // pclose.
        written_ = pipe && pclose(pipe) == 0;
    }
    static void TearDownTestSuite()
    {
        delete engine_;
        Testing::RemoveScratchFolderIfPassed();
    }

    // Keeps the page's objects alive while a test walks the tokens: head is a plain pointer that
    // this struct does not free. Members go in reverse order, so the references to the tokenizer
    // and the draw are dropped before the document is destroyed.
    struct Laid {
        std::unique_ptr<Document> document;
        std::shared_ptr<Vexel::Draw> draw;
        std::shared_ptr<Tokenizer> tokenizer;
        Token* head = nullptr;
        Truth truth;
    };

    // The page through the drawer and the layout, with the truth beside it.
    static Laid Lay(const std::string& name, bool extended = true)
    {
        Laid d;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and Lay must
        // return a Laid. After a failure here the function runs on.
        EXPECT_TRUE(written_) << "make_layout_fixtures.py failed";
        EXPECT_NE(cases_.find(name), std::string::npos) << name << " not written";
        Options options;
        options.SetMSWordTablesExtended(extended);
        const std::string path = folder_ + "/" + name + ".pdf";
        d.document = std::make_unique<Document>(options, Testing::WidePath(path), "");
        d.draw = d.document->GetPDFPage(1)->CreateDraw();
        ConversionSwitches switches = ConversionSwitches::FromOptions(options);
        d.tokenizer = d.draw->TokenizePage(options, std::make_shared<FontTrackers>(), &switches, nullptr);
        Tokenizer& t = *d.tokenizer;
        // The region is a fixed 612 by 792 points, US Letter, not the size the page reports. The
        // steps from here on all work on the same tokenizer, so their order counts: regions,
        // tables, layout, then the list.
        t.MarkTokensInRegions({Quelm::Box<UnrotatedSpace>{0, 0, 612, 792}});
        BuildTablesFromLines(t, extended);
        BuildLayout(t, 0, 0, 1);
        d.head = GetFinalTokens(t, 1, false, {}, {});
        d.truth = ReadTruth(folder_ + "/" + name + ".truth");
        EXPECT_FALSE(d.truth.empty()) << name;
        return d;
    }
    // Reads the first value of the key. A missing key throws from at() and so fails the test
    // instead of counting as 0.
    static int Number(const Truth& truth, const std::string& key) { return std::stoi(truth.at(key).at(0)); }

    // Static, so that one engine and one run of the script serve all tests of the suite.
    static Testing::EngineScope* engine_;
    static std::string folder_;
    static std::string cases_;
    static bool written_;
};

Testing::EngineScope* WordLayoutFixtures::engine_ = nullptr;
std::string WordLayoutFixtures::folder_;
std::string WordLayoutFixtures::cases_;
bool WordLayoutFixtures::written_ = false;

TEST_F(WordLayoutFixtures, RuledTables)
{
    // Both table modes are held to the same truth file.
    for (const char* name : {"grid_2x2", "grid_5x4", "merged", "no_text", "one_cell"})
        for (bool extended : {true, false}) {
            SCOPED_TRACE(std::string(name) + (extended ? " extended" : ""));
            const Laid d = Lay(name, extended);
            const Tokenizer& t = *d.tokenizer;
            // Only entries marked valid are counted, as colPars can also hold grids that were not
            // accepted.
            std::size_t valid = 0;
            for (const ColPar& table : t.colPars)
                valid += table.valid ? 1 : 0;
            ASSERT_EQ(static_cast<int>(valid), Number(d.truth, "tables"));
            // Without a valid table there is no grid to compare, and at(0) below would throw on an
            // empty list.
            if (valid == 0)
                continue;
            const ColPar& table = t.colPars.at(0);
            EXPECT_EQ(table.rowGroupCount, Number(d.truth, "rows"));
            EXPECT_EQ(table.columnGroupCount, Number(d.truth, "columns"));
            // Every word of the grid in its cell, the cells in row and left
            // order.
            std::vector<std::string> cells;
            // Each text token makes one entry, so a cell's text split over two tokens, or two
            // cells joined in one, fails the comparison just as a wrong order does.
            for (const Token* k = d.head; k; k = k->next)
                if (k->type == Token::kText && k->colParIndex == 0)
                    cells.push_back(Narrow(k->AsText().GetText()));
            EXPECT_EQ(cells, d.truth.at("cells"));
        }
}

TEST_F(WordLayoutFixtures, UnderlineAndStrikeOut)
{
    const Laid d = Lay("underline");
    Tokenizer& t = *d.tokenizer;
    // The font ids are copied before the conversion, which replaces ids in the tokens themselves.
    // The text is the key, so the fixture's words must differ from each other.
    std::map<std::string, std::vector<std::int32_t>> before;
    for (const Token* k = d.head; k; k = k->next)
        if (k->type == Token::kText)
            before[Narrow(k->AsText().GetText())] = k->AsText().GetFontIDs();
    ConvertLinesToUnderlineAndStrikeOut(t, d.head, 0);
    std::size_t checked = 0;
    for (const std::string& line : d.truth.at("marks")) {
        // A value is the word, a space and one mark per font id, as in "word ..uu".
        const std::string word = line.substr(0, line.find(' ')), marks = line.substr(line.find(' ') + 1);
        SCOPED_TRACE(word);
        for (const Token* k = d.head; k; k = k->next) {
            if (k->type != Token::kText || Narrow(k->AsText().GetText()) != word)
                continue;
            const auto& now = k->AsText().GetFontIDs();
            const auto& was = before[word];
            std::string got;
            for (std::size_t i = 0; i < now.size(); ++i) {
                const auto id = static_cast<unsigned>(was[i]);
                // The new id is compared with what the font trackers give for the old one: '.' is
                // unchanged, 'u' its underlined font, 's' its struck-out font and '?' any other
                // change. Four ids of which the last two became underlined read "..uu".
                got += now[i] == was[i] ? '.'
                       : static_cast<unsigned>(now[i]) == t.GetFontTrackers()->GetUnderlineFontID(id) ? 'u'
                       : static_cast<unsigned>(now[i]) == t.GetFontTrackers()->GetStrikeOutFontID(id) ? 's'
                                                                                                      : '?';
            }
            EXPECT_EQ(got, marks);
            ++checked;
        }
    }
    // A marked word that is not in the list would pass the loop without a check; the count catches
    // it.
    EXPECT_EQ(checked, d.truth.at("marks").size());
    // The underline and the strike-out are recorded as used.
    EXPECT_EQ(t.usedLines.size(), 2u);
}

TEST_F(WordLayoutFixtures, NewspaperColumns)
{
    for (const char* name : {"two_columns", "three_columns", "two_columns_ruled", "three_columns_ruled"}) {
        SCOPED_TRACE(name);
        const Laid d = Lay(name);
        const Tokenizer& t = *d.tokenizer;
        std::vector<std::string> order;
        for (const Token* k = d.head; k; k = k->next)
            if (k->type == Token::kText)
                order.push_back(Narrow(k->AsText().GetText()));
        EXPECT_EQ(order, d.truth.at("order"));
        // And as plain pdftotext and pdfminer's layout read the page.
        const std::vector<std::string> ours = Testing::ListWords(d.head);
        const std::string path = folder_ + "/" + name + ".pdf";
        // The "-" makes pdftotext write to standard output, where RunTool collects the text.
        for (const std::vector<std::string>& tool : {std::vector<std::string>{"pdftotext", path, "-"},
                                                     std::vector<std::string>{"pdf2txt", path}}) {
            std::string out;
            ASSERT_TRUE(Testing::RunTool(tool, out)) << tool[0] << " failed";
            std::vector<std::string> theirs;
            Testing::AddWords(out, theirs);
            Testing::JoinHyphenated(theirs);
            // Keeps a nearly empty tool output from passing as a good share, and the division
            // below from a zero divisor.
            ASSERT_GT(theirs.size(), 100u) << tool[0];
            // The share is of the tool's words: 190 of 200 in order gives 95.0, which just passes.
            // Extra words on our side do not lower it.
            const double inOrder = 100.0 * double(Testing::CommonWords(ours, theirs)) / double(theirs.size());
            std::printf("%s: %.2f %% of %s's %zu words in order\n", name, inOrder, tool[0].c_str(), theirs.size());
            EXPECT_GE(inOrder, 95.0) << tool[0];
        }
        // The rules across reach the walk as horizontal lines.
        if (std::string(name).find("_ruled") != std::string::npos) {
            EXPECT_EQ(t.horLines.size(), 2u);
        }
        // Must hold before element 0 is read below.
        ASSERT_EQ(t.colParColumns.size(), 1u);
        EXPECT_EQ(static_cast<int>(t.colParColumns[0].size()), Number(d.truth, "columns"));
        // The heading and the footer stay outside the region; each column's
        // lines carry its number.
        const int lines = static_cast<int>(order.size()) - 2;
        // The first and the last text are the heading and the footer; the rest is taken to fill
        // the columns evenly. 80 lines in two columns give 40 each.
        const int perColumn = lines / Number(d.truth, "columns");
        int i = 0;
        for (const Token* k = d.head; k; k = k->next) {
            if (k->type != Token::kText)
                continue;
            // i counts text tokens only, so 0 is the heading and lines + 1 the footer.
            if (i == 0 || i == lines + 1) {
                EXPECT_EQ(k->regionIndex, 0) << i;
            } else {
                EXPECT_EQ(k->regionIndex, 1) << i;
                // With 40 lines a column, i = 40 gives 39 / 40 + 1 = 1 and i = 41 gives 40 / 40 +
                // 1 = 2.
                EXPECT_EQ(k->columnNumber, (i - 1) / perColumn + 1) << i;
                // 1 marks the region's first line, 2 the first line of each later column, 3 the
                // last line and 0 the others: with 80 lines in two columns, i = 1, 41 and 80. The
                // test for i == 1 comes first because that line also starts a column and would
                // otherwise expect 2.
                EXPECT_EQ(k->regionOrder, i == 1 ? 1 : (i - 1) % perColumn == 0 ? 2 : i == lines ? 3 : 0) << i;
            }
            ++i;
        }
    }
}

TEST_F(WordLayoutFixtures, ParagraphAlignment)
{
    for (const char* name : {"align_left", "align_centred", "align_right", "align_justified"}) {
        SCOPED_TRACE(name);
        const Laid d = Lay(name);
        std::size_t lines = 0;
        for (const Token* k = d.head; k; k = k->next)
            if (k->type == Token::kText) {
                EXPECT_TRUE(k->paragraph);
                // The truth holds one kind for the whole page, so every line must carry it, the
                // paragraph's last line included.
                EXPECT_EQ(k->AsText().kindCode, Number(d.truth, "kind"))
                    << Narrow(k->AsText().GetText()) << " section " << k->sectionIndex << " left " << k->left << " textRight " << k->textRight << " right " << k->right;
                ++lines;
            }
        // Also fails an empty list, on which the checks in the loop would never run.
        EXPECT_EQ(lines, 6u);
    }
}

} // namespace
} // namespace Zorvane::Vexel::PDF
