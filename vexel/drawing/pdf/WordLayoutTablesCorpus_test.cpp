// Ruled tables on the corpus, checked in two parts for want of an
// independent table finder: every rule of an accepted grid must lie, within
// 1 point, on axis-parallel segments that `mutool trace` draws on that page,
// and on at least 98 % of the cells the words of `pdftotext -bbox` whose
// centres fall in the cell must be the words of the cell's tokens (as
// multisets). Only the pages on which the table pass accepts a grid are
// traced. The grids found are listed in vexel/drawing/layout-tables.tsv of
// the build folder for review, the cells that differ in
// layout-table-misses.tsv. The count per file becomes the column
// colpar_tables of corpus-report.tsv when the corpus walk has written it.
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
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
#include "vexel/drawing/pdf/testing/CorpusDrawing.h"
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

// The goals: every rule on the trace, 98 % of the cells alike. What is
// reached today, as floors below them (a fall below one is a fault; the
// cells that differ are in layout-table-misses.tsv):
// - rules, 48 of 48 as drawn. A rule is the drawer's line it was copied
//   from; in the extended mode a row line whose ends meet only the short
//   legs of a mark is carried on to the walls, so its stored ends may lie
//   on column lines of the grid beyond what was drawn. The legend box of
//   GeoTopo-komprimiert.pdf page 23 is such a grid: the tops of its two
//   bracket marks become rows that reach the box's sides. As stored, 46 of
//   48 rules lie on the trace;
// - cells, 29 of 29 (the cell goal is met). A cell reaches as far as no
//   rule parts it: the ticks of a comb field in 160F-2019.pdf stop above
//   the row of "année : 2019", which is one cell there. A raised run (a
//   footnote mark after a number in google-doc-document.pdf) counts as a
//   word of its own, as pdftotext writes it.
constexpr double kRuleGoal = 100.0;
constexpr double kCellGoal = 98.0;
constexpr double kRuleFloor = 95.0;
constexpr double kDrawnRuleFloor = 100.0;
constexpr double kCellFloor = 98.0;

double Attribute(const std::string& element, const char* name, double fallback = 0)
{
    const std::string key = std::string(" ") + name + "=\"";
    const auto at = element.find(key);
    return at == std::string::npos ? fallback : std::strtod(element.c_str() + at + key.size(), nullptr);
}

// An axis-parallel segment of the trace in page space: along from lo to hi
// at position across.
struct Segment {
    bool horizontal;
    double position, lo, hi;
};

// The segments of the stroked and filled paths of one page of the trace.
std::vector<Segment> TraceSegments(const std::string& trace)
{
    std::vector<Segment> out;
    std::istringstream in(trace);
    std::string line;
    double m[6] = {1, 0, 0, 1, 0, 0};
    bool inPath = false;
    double px = 0, py = 0, sx = 0, sy = 0;
    auto add = [&](double x0, double y0, double x1, double y1) {
        if (std::fabs(y1 - y0) < 0.5 && std::fabs(x1 - x0) >= 0.5)
            out.push_back({true, (y0 + y1) / 2, std::min(x0, x1), std::max(x0, x1)});
        else if (std::fabs(x1 - x0) < 0.5 && std::fabs(y1 - y0) >= 0.5)
            out.push_back({false, (x0 + x1) / 2, std::min(y0, y1), std::max(y0, y1)});
    };
    while (std::getline(in, line)) {
        const auto s = line.find_first_not_of(' ');
        if (s == std::string::npos)
            continue;
        const std::string e = line.substr(s);
        if (e.rfind("<stroke_path ", 0) == 0 || e.rfind("<fill_path ", 0) == 0) {
            inPath = true;
            const auto at = e.find(" transform=\"");
            std::istringstream t(at == std::string::npos ? "1 0 0 1 0 0" : e.substr(at + 12));
            for (double& v : m)
                t >> v;
        } else if (e.rfind("</stroke_path", 0) == 0 || e.rfind("</fill_path", 0) == 0) {
            inPath = false;
        } else if (inPath && (e.rfind("<moveto ", 0) == 0 || e.rfind("<lineto ", 0) == 0)) {
            const double x = Attribute(e, "x"), y = Attribute(e, "y");
            const double dx = m[0] * x + m[2] * y + m[4], dy = m[1] * x + m[3] * y + m[5];
            if (e[1] == 'l')
                add(px, py, dx, dy);
            else
                sx = dx, sy = dy;
            px = dx;
            py = dy;
        } else if (inPath && e.rfind("<closepath", 0) == 0) {
            add(px, py, sx, sy);
            px = sx;
            py = sy;
        }
    }
    return out;
}

// The pages of the trace, each as its text.
std::map<int, std::string> TracePages(const std::string& trace)
{
    std::map<int, std::string> pages;
    std::size_t at = 0;
    while ((at = trace.find("<page number=\"", at)) != std::string::npos) {
        const int number = std::atoi(trace.c_str() + at + 14);
        const auto end = trace.find("</page>", at);
        pages[number] = trace.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at += 14;
    }
    return pages;
}

// The rule lies on the trace: segments of its orientation within 1 point
// of it cover it to within 1 point at both ends.
bool OnTrace(const std::vector<Segment>& segments, const VGLine& rule, bool horizontal)
{
    std::vector<std::pair<double, double>> spans;
    for (const Segment& s : segments)
        if (s.horizontal == horizontal && std::fabs(s.position - rule.position) <= 1)
            spans.emplace_back(s.lo, s.hi);
    std::sort(spans.begin(), spans.end());
    double reach = std::min(rule.start, rule.end) + 1;
    const double end = std::max(rule.start, rule.end) - 1;
    for (const auto& [lo, hi] : spans)
        if (lo <= reach + 1)
            reach = std::max(reach, hi);
    return reach >= end;
}

// The rule as drawn: the drawer's line whose index the rule carries, when
// each of the rule's ends is that line's end or lies on a column line of
// the grid (where the row-end repair moved it); null otherwise.
const VGLine* DrawnRule(const std::vector<VGLine>& drawn, const VGLine& rule, const std::vector<VGLine>& walls)
{
    if (rule.drawOrder < 0 || static_cast<std::size_t>(rule.drawOrder) >= drawn.size())
        return nullptr;
    const VGLine& line = drawn[static_cast<std::size_t>(rule.drawOrder)];
    if (std::fabs(line.position - rule.position) > 1)
        return nullptr;
    auto onWall = [&](double x) {
        return std::any_of(walls.begin(), walls.end(), [&](const VGLine& w) { return std::fabs(w.position - x) <= 1; });
    };
    const double lo = std::min(rule.start, rule.end), hi = std::max(rule.start, rule.end);
    const double drawnLo = std::min(line.start, line.end), drawnHi = std::max(line.start, line.end);
    if ((std::fabs(lo - drawnLo) > 1 && !(lo < drawnLo && onWall(lo))) ||
        (std::fabs(hi - drawnHi) > 1 && !(hi > drawnHi && onWall(hi))))
        return nullptr;
    return &line;
}

struct Word {
    double x0, y0, x1, y1;
    std::string text;
};

std::vector<Word> BboxWords(const std::string& html)
{
    std::vector<Word> out;
    std::size_t at = 0;
    while ((at = html.find("<word ", at)) != std::string::npos) {
        const auto close = html.find('>', at);
        const auto end = html.find("</word>", close);
        if (close == std::string::npos || end == std::string::npos)
            break;
        const std::string element = html.substr(at, close - at);
        std::string text = html.substr(close + 1, end - close - 1);
        for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
                 {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}})
            for (std::size_t p; (p = text.find(entity)) != std::string::npos;)
                text.replace(p, entity.size(), c);
        out.push_back({Attribute(element, "xMin"), Attribute(element, "yMin"), Attribute(element, "xMax"),
                       Attribute(element, "yMax"), text});
        at = end;
    }
    return out;
}

// Whether a rule of the group covers v along its length (within a point).
bool GroupCovers(const std::vector<VGLine>& lines, const std::vector<std::int32_t>& groups, std::size_t group,
                 double v)
{
    for (std::size_t i = 0; i < lines.size() && i < groups.size(); ++i)
        if (groups[i] == static_cast<std::int32_t>(group) && std::min(lines[i].start, lines[i].end) - 1 <= v &&
            v <= std::max(lines[i].start, lines[i].end) + 1)
            return true;
    return false;
}

// The group of the nearest rule before p that covers v, -1 outside the
// table: a cell reaches as far as no rule parts it, so cells the rules
// leave merged count as one.
int BoundingGroup(const std::vector<std::int32_t>& positions, const std::vector<VGLine>& lines,
                  const std::vector<std::int32_t>& groups, double p, double v)
{
    if (positions.size() < 2 || !(p < positions.back()))
        return -1;
    for (std::size_t i = positions.size() - 1; i-- > 0;)
        if (p > positions[i] && GroupCovers(lines, groups, i, v))
            return static_cast<int>(i);
    return -1;
}

// The cell (row group, column group of its top left rules) of a point, -1
// outside.
std::pair<int, int> CellOf(const ColPar& t, double x, double y)
{
    return {BoundingGroup(t.rowPositions, t.rowLines, t.rowGroups, y, x),
            BoundingGroup(t.columnPositions, t.columnLines, t.columnGroups, x, y)};
}

// Adds (or replaces) the column colpar_tables of the corpus walk's report,
// by file; files not walked here get "-". Nothing when the walk has not
// written its report.
void MergeIntoCorpusReport(const fs::path& report, const std::map<std::string, long>& tablesByFile)
{
    std::ifstream in(report);
    if (!in)
        return;
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::stringstream cut(line);
        for (std::string cell; std::getline(cut, cell, '\t');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    in.close();
    if (rows.empty())
        return;
    const auto column = std::find(rows[0].begin(), rows[0].end(), "colpar_tables");
    const std::size_t at = static_cast<std::size_t>(column - rows[0].begin());
    if (column == rows[0].end())
        rows[0].push_back("colpar_tables");
    std::ofstream out(report, std::ios::trunc);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string>& cells = rows[r];
        if (r > 0) {
            const auto found = cells.empty() ? tablesByFile.end() : tablesByFile.find(cells[0]);
            const std::string value = found == tablesByFile.end() ? "-" : std::to_string(found->second);
            if (cells.size() <= at)
                cells.resize(at + 1);
            cells[at] = value;
        }
        for (std::size_t c = 0; c < cells.size(); ++c)
            out << (c ? "\t" : "") << cells[c];
        out << '\n';
    }
}

TEST(WordLayoutTablesCorpusTest, GridsLieOnTheTraceAndCellsHoldPdftotextWords)
{
    Testing::CorpusDrawing walk;
    const fs::path &streams = walk.streams, &corpus = walk.corpus, &work = walk.work;
    std::ifstream& index = walk.index;
    ASSERT_TRUE(index) << "no recorded streams in " << streams;
    std::ofstream listing(work / "layout-tables.tsv");
    std::ofstream misses(work / "layout-table-misses.tsv");
    ASSERT_TRUE(listing && misses);
    misses << "file\tpage\ttable\trow\tcolumn\tours\tpdftotext\n";
    listing << "file\tpage\ttable\trows\tcolumns\ttop\tleft\tbottom\tright\trules_on_trace\trules_drawn_on_trace\tcells_agreeing\tcells\n";

    Options& options = walk.options;
    const auto& fonts = walk.fonts;
    std::map<std::string, long> tablesByFile;
    long compared = 0;
    long files = 0, tables = 0, rules = 0, rulesOnTrace = 0, drawnOnTrace = 0, cells = 0, cellsAgreeing = 0;
    std::string line;
    while (std::getline(index, line)) {
        const std::string name = line.substr(0, line.find('\t'));
        const std::string path = (corpus / name).string();
        std::unique_ptr<Document> document;
        try {
            document = std::make_unique<Document>(options, Testing::WidePath(path), "");
        } catch (const Quelm::Errors&) {
            // Files the document layer refuses are the drawer corpus test's
            // matter; here only the pages that draw are looked at.
            continue;
        }
        ++files;
        long& fileTables = tablesByFile[name];
        std::map<int, std::string> tracePages;
        bool traced = false;
        for (std::uint32_t p = 1; p <= document->GetPageCount(); ++p) {
            std::shared_ptr<Tokenizer> tokenizer;
            try {
                auto draw = document->GetPDFPage(p)->CreateDraw();
                ConversionSwitches switches = ConversionSwitches::FromOptions(options);
                tokenizer = draw->TokenizePage(options, fonts, &switches, nullptr);
            } catch (const Quelm::Errors&) {
                continue;
            }
            if (!tokenizer || tokenizer->horLines.size() < 2 || tokenizer->vertLines.size() < 2)
                continue;
            Tokenizer& t = *tokenizer;
            const auto size = document->GetPDFPage(p)->GetSize(false);
            t.MarkTokensInRegions({Quelm::Box<UnrotatedSpace>{0, 0, size.width, size.height}});
            Token* head = nullptr;
            try {
                BuildTablesFromLines(t, true);
                if (t.colPars.empty())
                    continue;
                BuildLayout(t, 0, 0, 1);
                head = GetFinalTokens(t, 1, false, {}, {});
            } catch (const Quelm::Errors& e) {
                ADD_FAILURE() << name << " page " << p << ": " << e[0].Code;
                continue;
            }
            // The indexed cell scans against the whole-chain ones, on the
            // pages that have tables.
            {
                const std::string indexed = Testing::DescribeList(head);
                try {
                    BuildLayout(t, 0, 0, 1);
                    head = GetFinalTokens(t, 1, false, {}, {}, ChainWalk::kWholeChain);
                } catch (const Quelm::Errors& e) {
                    ADD_FAILURE() << name << " page " << p << ": " << e[0].Code;
                    continue;
                }
                EXPECT_EQ(indexed, Testing::DescribeList(head)) << name << " page " << p;
                ++compared;
            }
            if (!traced) {
                std::string trace;
                ASSERT_TRUE(Testing::RunTool({"mutool", "trace", path}, trace)) << "mutool trace failed on " << name;
                tracePages = TracePages(trace);
                traced = true;
            }
            const std::vector<Segment> segments = TraceSegments(tracePages[static_cast<int>(p)]);
            std::string html;
            ASSERT_TRUE(Testing::RunTool({"pdftotext", "-bbox", "-f", std::to_string(p), "-l", std::to_string(p), path, "-"}, html))
                << "pdftotext failed on " << name;
            const std::vector<Word> words = BboxWords(html);
            for (std::size_t ti = 0; ti < t.colPars.size(); ++ti) {
                const ColPar& table = t.colPars[ti];
                if (!table.valid)
                    continue;
                ++tables;
                ++fileTables;
                long on = 0, all = 0, drawnOn = 0;
                for (const VGLine& r : table.rowLines) {
                    ++all;
                    on += OnTrace(segments, r, true) ? 1 : 0;
                    const VGLine* d = DrawnRule(t.horLines, r, table.columnLines);
                    drawnOn += d && OnTrace(segments, *d, true) ? 1 : 0;
                }
                for (const VGLine& c : table.columnLines) {
                    // Virtual column lines are the pass's own, not drawn.
                    if (c.drawOrder < 0)
                        continue;
                    ++all;
                    on += OnTrace(segments, c, false) ? 1 : 0;
                    const VGLine* d = DrawnRule(t.vertLines, c, table.rowLines);
                    drawnOn += d && OnTrace(segments, *d, false) ? 1 : 0;
                }
                rules += all;
                rulesOnTrace += on;
                drawnOnTrace += drawnOn;
                // Words by cell, both sides.
                std::map<std::pair<int, int>, std::vector<std::string>> ours, theirs;
                for (const Token* k = head; k; k = k->next) {
                    if (k->type != Token::kText || k->colParIndex != static_cast<std::int32_t>(ti))
                        continue;
                    const auto cell = CellOf(table, (k->left + k->right) / 2, (k->top + k->bottom) / 2);
                    // A raised run (a footnote mark) is a word of its own
                    // to pdftotext, which knows no raised text.
                    Quelm::WString text = k->AsText().GetText();
                    const std::vector<ScriptRun>& runs = k->AsText().scriptRuns;
                    for (auto r = runs.rbegin(); r != runs.rend(); ++r)
                        if (r->raised && r->first > 0 && r->first <= r->last && r->last < text.size()) {
                            text.insert(r->last + 1, 1, u' ');
                            text.insert(r->first, 1, u' ');
                        }
                    std::string s;
                    Quelm::U16ToU8(text, s);
                    std::istringstream split(s);
                    for (std::string w; split >> w;)
                        ours[cell].push_back(w);
                }
                for (const Word& w : words) {
                    const auto cell = CellOf(table, (w.x0 + w.x1) / 2, (w.y0 + w.y1) / 2);
                    if (cell.first >= 0 && cell.second >= 0)
                        theirs[cell].push_back(w.text);
                }
                long agreeing = 0, counted = 0;
                std::map<std::pair<int, int>, bool> seen;
                for (auto* side : {&ours, &theirs})
                    for (auto& [cell, list] : *side)
                        seen[cell] = true;
                for (const auto& [cell, unused] : seen) {
                    if (cell.first < 0 || cell.second < 0)
                        continue;
                    std::vector<std::string> a = ours[cell], b = theirs[cell];
                    std::sort(a.begin(), a.end());
                    std::sort(b.begin(), b.end());
                    ++counted;
                    if (a == b) {
                        ++agreeing;
                        continue;
                    }
                    auto joined = [](const std::vector<std::string>& v) {
                        std::string out;
                        for (const std::string& w : v)
                            out += (out.empty() ? "" : " ") + w;
                        return out;
                    };
                    misses << name << '\t' << p << '\t' << ti << '\t' << cell.first << '\t' << cell.second << '\t'
                           << joined(ours[cell]) << '\t' << joined(theirs[cell]) << '\n';
                }
                cells += counted;
                cellsAgreeing += agreeing;
                listing << name << '\t' << p << '\t' << ti << '\t' << table.rowGroupCount << '\t'
                        << table.columnGroupCount << '\t' << table.rowLines.front().position << '\t'
                        << table.columnLines.front().position << '\t' << table.rowLines.back().position << '\t'
                        << table.columnLines.back().position << '\t' << on << '/' << all << '\t' << drawnOn << '/' << all << '\t' << agreeing << '\t'
                        << counted << '\n';
            }
        }
    }
    EXPECT_GT(files, 50);
    EXPECT_GT(compared, 2);
    MergeIntoCorpusReport(fs::path(PLOTMERE_BINARY_DIR) / "corpus-report.tsv", tablesByFile);
    const double agreement = 100.0 * double(cellsAgreeing) / double(std::max(cells, 1L));
    std::printf("%ld files, %ld tables, %ld of %ld rules on the trace as drawn (%ld as stored), %ld of %ld cells "
                "agreeing (%.2f %%); listed in %s\n",
                files, tables, drawnOnTrace, rules, rulesOnTrace, cellsAgreeing, cells, agreement,
                (work / "layout-tables.tsv").string().c_str());
    const double onTrace = 100.0 * double(rulesOnTrace) / double(std::max(rules, 1L));
    const double drawnShare = 100.0 * double(drawnOnTrace) / double(std::max(rules, 1L));
    std::printf("goals: rules %.0f %%, cells %.0f %%; reached: rules %.2f %% as drawn (%.2f %% as stored), cells "
                "%.2f %%\n",
                kRuleGoal, kCellGoal, drawnShare, onTrace, agreement);
    // The corpus holds ruled tables; none found means the pass or the
    // drawer's lines went wrong.
    EXPECT_GE(tables, 3);
    EXPECT_GE(onTrace, kRuleFloor);
    EXPECT_GE(drawnShare, kDrawnRuleFloor);
    EXPECT_GE(agreement, kCellFloor);
}

} // namespace
} // namespace Zorvane::Vexel::PDF
