/*
 * Builds the layout of a page from its selected text tokens. Tokens are clustered by bottom edge
 * into rows; the rows are marked as paragraph or table and grouped into sections, and for table
 * sections the left, centre and right edges are clustered into column lines. Layout holds just a
 * reference to the tokenizer: its passes hand results on through pageLineSorter, tableSorters and
 * fields of the tokens, so the order in Run has to be kept.
 */
#include "vexel/tokens/layout/BuildLayout.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "quelm/Errors.h"
#include "quelm/Format.h"
#include "vexel/core/document/ContentInfo.h"
#include "vexel/core/document/Page.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/layout/LineSorter.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"

namespace Zorvane::Vexel {

namespace {

// Section entries the layout keeps; a section number must stay below.
constexpr std::size_t kSectionEntries = 10000;
// Row clustering in points: 5 for scanned or recognised pages and the
// header-and-footer pass, else 3.
constexpr std::int32_t kCoarseRowTolerance = 5;
constexpr std::int32_t kRowTolerance = 3;
// Compared strictly: a coverage of exactly 0.97 does not make a row a paragraph.
constexpr double kParagraphCoverage = 0.97;
// Column-line clustering of the alignment vote, and the least vote.
constexpr std::int32_t kEdgeTolerance = 10;
constexpr std::int32_t kCentreTolerance = 3;
// Also compared strictly, so a vote needs a count of at least 4.
constexpr std::int32_t kLeastVote = 3;
// The divisor of the column clustering: from 1.0 in accumulated steps of
// 0.2; the clustering at 20.0 is taken whatever it holds.
constexpr double kFirstDivisor = 1.0;
constexpr double kDivisorStep = 0.2;
// Adding 0.2 again and again is inexact, so the last step is recognised with margins: 19.8 lies
// below 19.99, and the step near 20.0 falls between 19.99 and 20.05. That allows at most 96 tries.
constexpr double kLastDivisor = 19.99;
constexpr double kDivisorEnd = 20.05;

// After AssignTableColumnAlignment, numbers in tables have one of the last three values and other
// table text has kNotAligned.
enum Alignment : std::int32_t { kNotAligned = 0, kLeft = 1, kCentre = 2, kRight = 3 };

bool IsLayoutToken(const Token* t) { return t->type == Token::kText && t->selected; }

class Layout {
public:
    Layout(Tokenizer& tokenizer) : t_(tokenizer) {}

    void Run(int ocrMode, int layoutMode);

private:
    template <class Visit>
    void ForEachLayoutToken(Visit&& visit)
    {
        // A return in a visitor ends the visit of that token, not the walk. The next pointer is
        // read after the visit, so a visitor must not take its token out of the chain.
        for (Token* t = t_.GetChainHead(); t; t = t->next)
            if (IsLayoutToken(t))
                visit(*t);
    }
    Line& RowOf(const Token& token, const char* function, int line);
    TableSorters& Section(std::int32_t section, const char* function, int line);
    void PopulateAndClusterHorizontalLines(int ocrMode);
    void InitialParagraphAndTokenLineAssignment();
    void RunRowPasses(int layoutMode);
    void AssignParagraphTableAndSection(int layoutMode);
    void AssignTableColumnAlignment();
    void PopulateVerticalLines();
    void ClusterTablesToMaximumWithoutConflicts();
    bool HasCellConflict(LineSorter& columns, std::int32_t section);
    void FreeSections();

    Tokenizer& t_;
};

// Looks up the row with the same conversion of the bottom edge that made its key in
// PopulateAndClusterHorizontalLines; the two must stay alike. The result is a reference, so
// callers can change the row itself.
Line& Layout::RowOf(const Token& token, const char* function, int line)
{
    LineSorter* rows = t_.pageLineSorter.get();
    if (!rows || rows->GetLineCount() == 0)
        Raise(inconsistency, function, line);
    return rows->GetLineWithValue(TruncateToInt(token.bottom)).GetItem();
}

TableSorters& Layout::Section(std::int32_t section, const char* function, int line)
{
    if (section < 0 || static_cast<std::size_t>(section) >= t_.tableSorters.size())
        Raise(outOfRange, function, line, ToWString(section));
    return t_.tableSorters[static_cast<std::size_t>(section)];
}

// The vector keeps its length. An entry whose first is null counts as unused, which later passes
// test.
void Layout::FreeSections()
{
    for (TableSorters& entry : t_.tableSorters)
        entry = TableSorters{};
}

void Layout::PopulateAndClusterHorizontalLines(int ocrMode)
{
    const char* const name = "Vexel::Tokenizer::PopulateAndClusterHorizontalLines";
    const bool headerFooter = t_.GetSwitches().IsSet(ConversionSwitches::kHeaderFooterPass);
    t_.pageLineSorter = std::make_shared<LineSorter>();
    LineSorter& rows = *t_.pageLineSorter;
    rows.SetWordProcessing(headerFooter);
    ForEachLayoutToken([&](Token& token) {
        const TextToken& text = token.AsText();
        const std::int32_t key = TruncateToInt(token.bottom);
        rows.Add(key, 1, TruncateToInt(token.right - token.left), TruncateToInt(token.left),
                 TruncateToInt(token.right), false, text.meanFontSize, text.singleFontId);
        Line& row = rows.GetLineWithValue(key).GetItem();
        // Nothing is clustered yet, so a key just added must be found under exactly that key.
        if (row.key != key)
            Raise(inconsistency, name, 4096);
        if (row.count != 0)
            row.paragraph = false;
    });
    bool imageOnly = false;
    if (const std::shared_ptr<Page>& page = t_.GetPage()) {
        try {
            const ContentInfo info = page->GetContentInfo();
            imageOnly = info.IsValid() && info.HasVGPattern();
        } catch (const Quelm::Errors&) {
            // Not computed: the other tests decide.
            imageOnly = false;
        }
    }
    // The three conditions are joined before the choice is made, so any one of them selects the
    // coarse tolerance.
    rows.Cluster(imageOnly || ocrMode == 1 || headerFooter ? kCoarseRowTolerance : kRowTolerance);
}

void Layout::InitialParagraphAndTokenLineAssignment()
{
    const bool noTables = t_.GetOptions().GetNoTables();
    ForEachLayoutToken([&](Token& token) {
        Line& row = RowOf(token, "Vexel::Tokenizer::InitialParagraphAndTokenLineAssignment", 4052);
        // The flag was cleared while the rows were filled, so a row that meets none of these
        // conditions goes into the row passes as a table row.
        if (row.count == 1 || row.coverage > kParagraphCoverage || noTables)
            row.paragraph = true;
    });
}

void Layout::RunRowPasses(int layoutMode)
{
    LineSorter& rows = *t_.pageLineSorter;
    Token* const head = t_.GetChainHead();
    // GroupRows gets the tokens in mode 1 alone, while SpacingPass below gets them in all modes.
    Token* const chain = layoutMode == 1 ? head : nullptr;
    rows.GroupRows(false, chain);
    rows.RenumberSections();
    rows.MergeWideRows();
    rows.RenumberSections();
    rows.GroupRows(true, chain);
    rows.RenumberSections();
    rows.MergeWideRows();
    rows.SpacingPass(head);
    // The section numbers after this last call are the ones the tokens copy and that index
    // tableSorters.
    rows.RenumberSections();
}

void Layout::AssignParagraphTableAndSection(int layoutMode)
{
    ForEachLayoutToken([&](Token& token) {
        const Line& row = RowOf(token, "Vexel::Tokenizer::AssignParagraphTableAndSection", 4151);
        // In mode 2 the token keeps the paragraph flag it came with, and the later passes go by
        // that flag rather than the row's.
        if (layoutMode != 2)
            token.paragraph = row.paragraph;
        token.sectionIndex = row.section;
        token.cellSpan = false;
    });
}

void Layout::AssignTableColumnAlignment()
{
    const char* const name = "Vexel::Tokenizer::AssignTableColumnAlignment";
    ForEachLayoutToken([&](Token& token) {
        token.sectionIndex = RowOf(token, name, 4335).section;
        if (token.paragraph)
            return;
        TableSorters& entry = Section(token.sectionIndex, name, 4335);
        // Sorters are made when the first table token of a section arrives: first holds left
        // edges, second centres and third right edges.
        if (!entry.first) {
            entry.first = std::make_shared<LineSorter>();
            entry.second = std::make_shared<LineSorter>();
            entry.third = std::make_shared<LineSorter>();
        }
        const bool number = token.AsText().isNumber;
        const std::int32_t top = TruncateToInt(token.top), bottom = TruncateToInt(token.bottom);
        entry.first->Add(TruncateToInt(token.left), 1, 0, top, bottom, number, 0, 0);
        entry.third->Add(TruncateToInt(token.textRight), 1, 0, top, bottom, number, 0, 0);
        entry.second->Add(TruncateToInt((token.left + token.textRight) * 0.5), 1, 0, top, bottom, number, 0, 0);
    });
    for (TableSorters& entry : t_.tableSorters) {
        // The loop ends at the first entry without sorters, so it relies on table sections being
        // numbered from 0 without gaps.
        if (!entry.first)
            break;
        entry.first->Cluster(kEdgeTolerance);
        entry.second->Cluster(kCentreTolerance);
        entry.third->Cluster(kEdgeTolerance);
    }
    ForEachLayoutToken([&](Token& token) {
        if (token.paragraph)
            return;
        token.sectionIndex = RowOf(token, name, 4394).section;
        TextToken& text = token.AsText();
        // Other text was added to the lines and so counts in the vote, but it gets no alignment of
        // its own.
        if (!text.isNumber) {
            text.alignment = kNotAligned;
            return;
        }
        TableSorters& entry = Section(token.sectionIndex, name, 4394);
        auto count = [&](const std::shared_ptr<LineSorter>& lines, std::int32_t key, int line) {
            if (!lines || lines->GetLineCount() == 0)
                Raise(inconsistency, name, line);
            return lines->GetLineWithValue(key).GetItem().count;
        };
        const std::int32_t l = count(entry.first, TruncateToInt(token.left), 4422);
        const std::int32_t r = count(entry.third, TruncateToInt(token.textRight), 4427);
        const std::int32_t c = count(entry.second, TruncateToInt((token.left + token.textRight) * 0.5), 4432);
        // The winner must exceed 3 and both other counts. With l 5, c 2, r 4 the number is
        // left-aligned; l 5, c 2, r 5 is a tie and falls through to centre, as does l 3, c 1, r 1.
        if (l > kLeastVote && l > c && l > r)
            text.alignment = kLeft;
        else if (c > kLeastVote && c > l && c > r)
            text.alignment = kCentre;
        else if (r > kLeastVote && r > l && r > c)
            text.alignment = kRight;
        else
            text.alignment = kCentre;
    });
    // These sorters served the vote alone. Without this call PopulateVerticalLines would add the
    // same edges again to lines already clustered.
    FreeSections();
}

void Layout::PopulateVerticalLines()
{
    const char* const name = "Vexel::Tokenizer::PopulateVerticalLines";
    ForEachLayoutToken([&](Token& token) {
        if (token.paragraph)
            return;
        token.sectionIndex = RowOf(token, name, 4258).section;
        TableSorters& entry = Section(token.sectionIndex, name, 4258);
        if (!entry.first) {
            entry.first = std::make_shared<LineSorter>();
            entry.second = std::make_shared<LineSorter>();
            entry.third = std::make_shared<LineSorter>();
        }
        const TextToken& text = token.AsText();
        const bool number = text.isNumber;
        const std::int32_t a = text.alignment;
        const std::int32_t top = TruncateToInt(token.top), bottom = TruncateToInt(token.bottom);
        // The number flag goes to the line the number is aligned to: a right-aligned number sets
        // it for its right edge and not for its left edge or centre. Other text is added with the
        // flag false.
        entry.first->Add(TruncateToInt(token.left), 1, 0, top, bottom, number && (a == kLeft || a == kNotAligned), 0, 0);
        entry.second->Add(TruncateToInt(token.left + token.textRight) / 2, 1, 0, top, bottom,
                          number && (a == kCentre || a == kNotAligned), 0, 0);
        entry.third->Add(TruncateToInt(token.textRight), 1, 0, top, bottom,
                         number && (a == kRight || a == kNotAligned), 0, 0);
    });
}

// Two table tokens of the section in the same row and column make a conflict. The grid is stored
// row by row: with 3 columns, row 2 and column 1 use cell 2 * 3 + 1 = 7.
bool Layout::HasCellConflict(LineSorter& columns, std::int32_t section)
{
    LineSorter& rows = *t_.pageLineSorter;
    const std::uint64_t rowCount = static_cast<std::uint64_t>(rows.GetLineCount());
    const std::uint64_t columnCount = static_cast<std::uint64_t>(columns.GetLineCount());
    std::vector<bool> cells(rowCount * columnCount, false);
    bool conflict = false;
    ForEachLayoutToken([&](Token& token) {
        // The walk itself cannot be stopped, so once a conflict is found the remaining tokens are
        // skipped here.
        if (conflict || token.paragraph || token.sectionIndex != section)
            return;
        const std::int32_t column =
            columns.GetClosestLineIndex(TruncateToInt((token.left + token.textRight) * 0.5), token.AsText().isNumber);
        const std::int32_t row = rows.GetClosestLineIndex(TruncateToInt(token.bottom), false);
        // A negative index would become a huge cell number in the cast below; such a token takes
        // no cell.
        if (column < 0 || row < 0)
            return;
        const std::uint64_t cell = static_cast<std::uint64_t>(row) * columnCount + static_cast<std::uint64_t>(column);
        if (cells[cell])
            conflict = true;
        else
            cells[cell] = true;
    });
    return conflict;
}

// Starts with a wide tolerance and narrows it as the divisor grows, so the first set of columns
// without a conflict comes from the widest tolerance that works among those tried.
void Layout::ClusterTablesToMaximumWithoutConflicts()
{
    // Keys from 50 to 560 with a widest of 5 give 510 / 5 = 102 at divisor 1.0 and 25 / 5 = 5 near
    // 20.0. The subtraction is done in 64 bits so that keys far apart do not overflow.
    auto tolerance = [](const LineSorter& lines, double divisor, std::int32_t widest) {
        const double range = std::fabs(static_cast<double>(std::int64_t(lines.GetMaxAddedKey()) - lines.GetMinAddedKey()));
        return TruncateToInt(range / divisor) / widest;
    };
    for (std::size_t i = 0; i < t_.tableSorters.size(); ++i) {
        TableSorters& entry = t_.tableSorters[i];
        if (!entry.first)
            break;
        const auto section = static_cast<std::int32_t>(i);
        const std::int32_t widest = t_.pageLineSorter->MaxCountInSection(section);
        for (double divisor = kFirstDivisor; divisor < kDivisorEnd; divisor += kDivisorStep) {
            // Every try merges the section's collected lines into new sorters, so the clustering
            // of one try does not carry over into the next.
            auto left = std::make_shared<LineSorter>();
            left->Merge(entry.first.get());
            // The tolerance divides by widest, so with 0 the left edges are taken without
            // clustering.
            if (widest != 0) {
                LineSorter centre, right;
                centre.Merge(entry.second.get());
                right.Merge(entry.third.get());
                left->Cluster(tolerance(*left, divisor, widest));
                centre.Cluster(tolerance(centre, divisor, widest));
                right.Cluster(tolerance(right, divisor, widest));
                left->Merge(&centre);
                left->Merge(&right);
                // The tolerance is computed again because the merged centres and right edges can
                // widen the range of keys.
                left->Cluster(tolerance(*left, divisor, widest));
            }
            if (!HasCellConflict(*left, section) || divisor > kLastDivisor) {
                // The accepted columns replace the left edges in first; second and third are not
                // replaced.
                entry.first = std::move(left);
                break;
            }
        }
    }
}

void Layout::Run(int ocrMode, int layoutMode)
{
    // The entries are allocated once and reused by later runs; FreeSections then drops what the
    // previous run left in them.
    if (t_.tableSorters.empty())
        t_.tableSorters.resize(kSectionEntries);
    FreeSections();
    t_.pageLineSorter.reset();
    PopulateAndClusterHorizontalLines(ocrMode);
    InitialParagraphAndTokenLineAssignment();
    RunRowPasses(layoutMode);
    AssignParagraphTableAndSection(layoutMode);
    AssignTableColumnAlignment();
    PopulateVerticalLines();
    ClusterTablesToMaximumWithoutConflicts();
}

} // namespace

// The Layout object lives for this call alone; the results stay in the tokenizer and its tokens.
void BuildLayout(Tokenizer& tokenizer, int /*ignored*/, int ocrMode, int layoutMode)
{
    Layout(tokenizer).Run(ocrMode, layoutMode);
}

} // namespace Zorvane::Vexel
