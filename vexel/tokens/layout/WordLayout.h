#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "quelm/Types.h"
#include "vexel/tokens/records/PageRecords.h"
#include "vexel/tokens/tokenizer/ChainWalk.h"

// The layout passes of the word-processing output: the final token list in
// reading order, ruled tables from the vector lines, underlines and
// strike-outs from horizontal lines, and newspaper columns read column by
// column. The DXF road reads none of it. All run on the writer's thread.
namespace Zorvane::Vexel {

class PageGroupData;
class Token;
class Tokenizer;

// The final token list (Tokenizer_FinalTokens.cpp).

// ChainWalk::kIndexed walks indexes by row and by (row, position);
// kWholeChain walks the whole chain for every pair or cell.

// Rows, positions, cells, header and footer bands, tables, column
// paragraphs and paragraph alignment of the chain that BuildLayout ordered;
// answers the final list's head (null when empty), which the tokenizer
// owns. A position of 1000 or more raises "Vexel::notEnoughResources".
Token* GetFinalTokens(Tokenizer& tokenizer, int ignored, bool headerFooterPass,
                      const std::vector<Quelm::WString>& headerTexts, const std::vector<Quelm::WString>& footerTexts,
                      ChainWalk walk = ChainWalk::kIndexed);
// The steps of GetFinalTokens, for the tests of each.
void AssignTokenRows(Tokenizer& tokenizer);
void CalculateTokenPositions(Tokenizer& tokenizer);
void FixTokenPositions(Tokenizer& tokenizer, ChainWalk walk);
void BuildFinalTokenList(Tokenizer& tokenizer, ChainWalk walk);
void MarkHeaderFooterTokens(Tokenizer& tokenizer, const std::vector<Quelm::WString>& headerTexts,
                            const std::vector<Quelm::WString>& footerTexts);
void AssignTokensToColPars(Tokenizer& tokenizer, ChainWalk walk);
void AssignParagraphAlignment(Tokenizer& tokenizer);

// Fills the tokenizer's column bounds from the block of the final list that
// starts at first (one paragraph kind and one section).
void CalculateColumnBounds(Tokenizer& tokenizer, Token* first, int ignored);
// False when a selected text token of the list, centred within the column
// rule's height, starts more than 3 left of it or ends more than 3 right of
// the row rule's end.
bool ColParFitsTokens(const Token* list, const VGLine& firstColumn, const VGLine& firstRow);
// The index of the group's section holding the token's y, -1 when none
// applies.
int FindGroupSection(const std::shared_ptr<PageGroupData>& group, const Token* token, bool byRowKey);

// Ruled tables (Tokenizer_Tables.cpp). Replaces the tokenizer's ColPar
// tables with the grids its horizontal and vertical lines form.
void BuildTablesFromLines(Tokenizer& tokenizer, bool extended);
// By position (y of a horizontal line, x of a vertical one), ties by the
// first end; stable.
void SortLinesByPosition(std::vector<VGLine>& lines);
// A vertical line at x (within 3 tolerances) reaching both ys, or -1.
int FindVerticalLineAt(const Tokenizer& tokenizer, double x, double ya, double yb);
// The tolerance of a line of that length.
double LineTolerance(double length);

// Underlines and strike-outs (Tokenizer_Underline.cpp).
void ConvertLinesToUnderlineAndStrikeOut(Tokenizer& tokenizer, Token* first, int ignored);

// The column sets of the column-paragraph pass (Tokenizer_ColumnSets.cpp).
// Bounds in twentieths of a point; columns in ascending order.
struct ColumnSet {
    static constexpr int kColumns = 100;
    std::int32_t n = 0;
    std::int32_t L[kColumns] = {};
    std::int32_t R[kColumns] = {};
};
// Pairs of zero-based columns whose text runs side by side.
struct ColumnLinks {
    static constexpr int kLinks = 199;
    std::int32_t count = 0;
    std::int32_t lo[kLinks] = {};
    std::int32_t hi[kLinks] = {};
};

// Points in twentieths, rounded half away from zero and held within
// +-10^9, so that the bounds' sums and differences stay in int32.
std::int32_t Twentieths(double points);

// 0: lower (a later row) is not beside upper; 1 beside and apart; 2 beside
// and overlapping horizontally.
int ColumnRelation(const Token& lower, const Token& upper);
// Pieces of one money amount: 0 nothing done, 1 later moved, 2 later joined
// into earlier and deleted from the final list.
int SeparateOverlappingAmounts(Tokenizer& tokenizer, Token* later, Token* earlier, bool noJoin);
bool ValidateColumnSet(Tokenizer& tokenizer, Token* F, Token* E, ColumnSet& set);
// linkCount of links are read (and rewritten by the merges).
bool MergeNarrowColumns(Tokenizer& tokenizer, Token* W, Token* F, Token* E, ColumnSet& set, int linkCount,
                        ColumnLinks& links);
void MergeColumns(Tokenizer& tokenizer, int keep, int drop, ColumnSet& set);
bool MergeColumnRange(int a, int b, Token* W, Token* F, Token* E, ColumnSet& set, int linkCount, ColumnLinks& links);
int FindColumnSplitRow(Tokenizer& tokenizer, Token* F, const Token* T, const ColumnSet& set, int startRow, int column);
void RenumberColumns(Token* F, Token* E, ColumnSet& set, int linkCount, ColumnLinks& links);
bool StoreColumnSet(Tokenizer& tokenizer, const ColumnSet& set, bool mayMerge);
void RegroupBlock(Tokenizer& tokenizer, Token*& first, Token*& last);

// Column paragraphs (Tokenizer_ColumnParagraphs.cpp). visitBound limits
// the walk's visits per candidate token.
void BuildColumnParagraphs(Tokenizer& tokenizer);
constexpr int kColumnWalkVisits = 64;

} // namespace Zorvane::Vexel
