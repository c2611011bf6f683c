// The final token list: rows, positions, cells, header and footer bands
// and paragraph alignment, in the reading order a word-processing writer
// walks.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "quelm/Errors.h"
#include "quelm/Format.h"
#include "vexel/core/document/Page.h"
#include "vexel/options/Options.h"
#include "vexel/templates/pages/PageGroup.h"
#include "vexel/templates/pages/Section.h"
#include "vexel/tokens/layout/LineSorter.h"
#include "vexel/tokens/layout/WordLayout.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"
#include "vexel/util/text/PageTexts.h"

namespace Zorvane::Vexel {

namespace {

// Turns the tokenizer's chain of page tokens into the final list, a separate list of clones in
// reading order. GetFinalTokens drives it: tokens get a row and then a position within it, those
// sharing a cell are joined into one, and the result is linked up. The passes after that work on
// the clones, setting header and footer text aside, gathering tokens into table cells and choosing
// paragraph alignment. They depend on this order, since each reads numbers or flags that an
// earlier one has set. Where a ChainWalk is passed, it chooses between plain rescans and an
// indexed search.
bool IsLayoutToken(const Token* t) { return t->type == Token::kText && t->selected; }

// The centre is cut to a whole number, and the cell tests below compare this value, not the exact
// centre, with the rules.
std::int32_t CentreY(const Token* t) { return TruncateToInt((t->top + t->bottom) * 0.5); }
std::int32_t CentreX(const Token* t) { return TruncateToInt((t->left + t->right) * 0.5); }

// The bubble sort of a cell's tokens: by left, equal ones keep their order.
void SortByLeft(std::vector<Token*>& cell)
{
    // Only a strictly greater left edge causes a swap, which is what keeps equal tokens in order.
    for (std::size_t end = cell.size(); end > 1; --end)
        for (std::size_t i = 0; i + 1 < end; ++i)
            if (cell[i]->left > cell[i + 1]->left)
                std::swap(cell[i], cell[i + 1]);
}

// The clone must not keep pointers into the chain it came from, so its links are cleared whatever
// Clone() left in them. Release() sets the new ones.
std::unique_ptr<Token> Unlinked(const Token& source)
{
    std::unique_ptr<Token> copy = source.Clone();
    copy->next = copy->prev = copy->anchor = copy->overlapped = nullptr;
    copy->overlapPending = false;
    return copy;
}

// The list under construction; linked only at the end, so an error on the
// way frees it.
class ListBuilder {
public:
    ListBuilder(Tokenizer& tokenizer) : t_(tokenizer) {}

    void BuildCells(const std::vector<std::vector<Token*>>& cells);
    Token* Release();

    // Owns the clones until Release(). It is open to BuildFinalTokenList, which puts the pictures
    // and controls in before any cell.
    std::vector<std::unique_ptr<Token>> list;

private:
    void AddCell(std::vector<Token*> cell);
    bool JoinsPrevious(const Token& o) const;

    Tokenizer& t_;
    // These two point at chain tokens, not at clones: the first token of the cell being added and
    // that of the cell before. JoinsPrevious needs them because the clones have lost their
    // anchors.
    Token* currentSource_ = nullptr;
    Token* previousSource_ = nullptr;
};

void ListBuilder::BuildCells(const std::vector<std::vector<Token*>>& cells)
{
    for (const std::vector<Token*>& cell : cells)
        if (!cell.empty())
            AddCell(cell);
}

// Appends one cell as a single token. Several tokens are joined from left to right into a clone of
// the leftmost; a lone token may instead be absorbed by the entry before it.
void ListBuilder::AddCell(std::vector<Token*> cell)
{
    previousSource_ = currentSource_;
    currentSource_ = cell.front();
    Token* const first = cell.front();
    // Cloned in chain order first, then replaced if sorting brings another token to the front.
    list.push_back(Unlinked(*first));
    if (cell.size() > 1) {
        SortByLeft(cell);
        if (cell.front() != first)
            list.back() = Unlinked(*cell.front());
        // The pointer stays good during the joins, because the list itself does not change until
        // the next cell.
        Token* const target = list.back().get();
        for (std::size_t i = 1; i < cell.size(); ++i)
            JoinTextTokens(t_, target, cell[i], -1.0f);
        return;
    }
    if (list.size() < 2)
        return;
    Token& o = *list.back();
    if (JoinsPrevious(o)) {
        // The join reads `o`, which pop_back() frees, so the order of these two steps matters.
        JoinTextTokens(t_, list[list.size() - 2].get(), &o, -1.0f);
        list.pop_back();
    }
}

// A single-token cell that only continues the word before it on the row.
bool ListBuilder::JoinsPrevious(const Token& o) const
{
    // Needs at least two entries, which AddCell has checked. The entry before may be a picture or
    // a control, and the next test turns that away.
    const Token& t = *list[list.size() - 2];
    if (!IsLayoutToken(&t) || t.rowNumber != o.rowNumber || o.type != Token::kText)
        return false;
    // The sizes must differ by less than a tenth of the smaller one: 10 and 10.9 points can join,
    // 10 and 11.5 cannot.
    const double ts = t.AsText().meanFontSize, os = o.AsText().meanFontSize;
    if (!(std::fabs(ts - os) < 0.1 * std::min(ts, os)))
        return false;
    // The gap, or the overlap, must stay below a fifth of the font size, which is 2 points for 10
    // point text.
    if (!(std::fabs(o.left - t.right) < 0.2 * os))
        return false;
    // An anchor from this cell's token to the one before keeps the two apart, however close they
    // are.
    if (currentSource_ && currentSource_->anchor == previousSource_)
        return false;
    // For spreadsheet output, an ended token recorded just below the previous token and near its
    // right edge also keeps the cells apart.
    if (t_.GetSwitches().IsSet(ConversionSwitches::kSpreadsheetOutput) && t_.GetPage())
        for (const EndedToken& e : t_.endedTokens)
            if (e.y - t.bottom > 0 && e.y - t.bottom < ts && std::fabs(e.x - t.right) < 0.2 * ts)
                return false;
    // Another row showing a column boundary at this place keeps the cells
    // apart.
    for (std::size_t k = 0; k + 2 < list.size(); ++k) {
        const Token& K = *list[k];
        if (!(std::fabs(K.right - t.right) < 0.2 * ts) || k + 1 >= list.size())
            continue;
        const Token& after = *list[k + 1];
        if (&after != &o && after.rowNumber == K.rowNumber && std::fabs(after.left - o.left) < 0.2 * os)
            return false;
    }
    return true;
}

// Gives up ownership: the linked tokens now belong to whoever holds the returned head. An empty
// list gives null.
Token* ListBuilder::Release()
{
    Token* head = nullptr;
    Token* last = nullptr;
    for (std::unique_ptr<Token>& t : list) {
        Token* p = t.release();
        p->prev = last;
        if (last)
            last->next = p;
        else
            head = p;
        last = p;
    }
    list.clear();
    return head;
}

// The cells in row and position order, each in chain order.
std::vector<std::vector<Token*>> CellsIndexed(const Tokenizer& t)
{
    // The map sorts by row and then by position, which gives the same cell order as the nested
    // loops of CellsWholeChain. Tokens outside the counted rows and positions are left out, among
    // them row 0, which tokens get when the page has no rows.
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<Token*>> byCell;
    for (Token* k = t.GetChainHead(); k; k = k->next)
        if (IsLayoutToken(k) && k->rowNumber >= 1 && k->rowNumber <= t.maxRowNumber && k->position >= 1 &&
            k->position <= t.maxPosition)
            byCell[{k->rowNumber, k->position}].push_back(k);
    std::vector<std::vector<Token*>> cells;
    cells.reserve(byCell.size());
    for (auto& [key, cell] : byCell)
        cells.push_back(std::move(cell));
    return cells;
}

// Reads the whole chain once for each row and position, so its cost grows with rows times
// positions times tokens. A change to the token test here must be made in CellsIndexed too, or the
// two walks will give different lists.
std::vector<std::vector<Token*>> CellsWholeChain(const Tokenizer& t)
{
    std::vector<std::vector<Token*>> cells;
    for (std::int32_t i = 1; i <= t.maxRowNumber; ++i)
        for (std::int32_t l = 1; l <= t.maxPosition; ++l) {
            std::vector<Token*> cell;
            for (Token* k = t.GetChainHead(); k; k = k->next)
                if (IsLayoutToken(k) && k->rowNumber == i && k->position == l)
                    cell.push_back(k);
            if (!cell.empty())
                cells.push_back(std::move(cell));
        }
    return cells;
}

} // namespace

// Gives each selected text token the number of its nearest row, counted from 1, and the key of
// that row. Without rows the number is 0 and the key stays as it was.
void AssignTokenRows(Tokenizer& tokenizer)
{
    tokenizer.maxRowNumber = 0;
    tokenizer.maxSectionIndex = 0;
    // The binary search below needs these keys in rising order, so it relies on the sorter to
    // supply its lines that way.
    std::vector<std::int32_t> keys;
    if (tokenizer.pageLineSorter)
        for (const Line& row : tokenizer.pageLineSorter->GetLines())
            keys.push_back(row.key);
    for (Token* t = tokenizer.GetChainHead(); t; t = t->next) {
        if (!IsLayoutToken(t))
            continue;
        // The scan from the first row stops at the first row that is not
        // strictly nearer: the nearest row, the earlier one on a tie.
        const std::int64_t y = TruncateToInt(t->bottom);
        std::int32_t index = -1;
        if (!keys.empty()) {
            // Finds the first key not below y and then compares it with the one before. With keys
            // 100 and 112 and a bottom of 106.4, y is 106, both are 6 away, and the earlier row is
            // taken. Below the last key the last row is used.
            auto at = std::lower_bound(keys.begin(), keys.end(), y);
            std::size_t i = static_cast<std::size_t>(at - keys.begin());
            if (i == keys.size())
                i = keys.size() - 1;
            else if (i > 0 && std::llabs(keys[i - 1] - y) <= std::llabs(keys[i] - y))
                i = i - 1;
            index = static_cast<std::int32_t>(i);
            t->rowKey = keys[i];
        }
        t->rowNumber = index + 1;
        tokenizer.maxRowNumber = std::max(tokenizer.maxRowNumber, t->rowNumber);
        // Only tokens outside paragraphs count here, as these are the ones that look up a table
        // sorter by section.
        if (!t->paragraph)
            tokenizer.maxSectionIndex = std::max(tokenizer.maxSectionIndex, t->sectionIndex);
    }
}

// Paragraph tokens are numbered along their row in chain order, and table tokens take the number
// of the nearest column edge of their section. Needs the row numbers from AssignTokenRows.
void CalculateTokenPositions(Tokenizer& tokenizer)
{
    const char* const name = "Vexel::Tokenizer::CalculateTokenPositions_Columns";
    tokenizer.maxPosition = 0;
    // One counter for each row, row 0 included, each starting at 1.
    std::vector<std::int32_t> counters(static_cast<std::size_t>(std::max(tokenizer.maxRowNumber, 0)) + 1, 1);
    for (Token* t = tokenizer.GetChainHead(); t; t = t->next) {
        if (!IsLayoutToken(t))
            continue;
        if (t->paragraph) {
            // The row number is used as an index right after this check, so the code counts on
            // Raise not returning.
            if (t->rowNumber < 0 || static_cast<std::size_t>(t->rowNumber) >= counters.size())
                Raise(inconsistency, name, 4760);
            t->position = counters[static_cast<std::size_t>(t->rowNumber)]++;
        } else {
            const std::int32_t section = t->sectionIndex;
            // A table token without a sorter for its section has no columns to be placed in, so
            // this is treated as an error instead of giving it a guessed position.
            if (section < 0 || static_cast<std::size_t>(section) >= tokenizer.tableSorters.size() ||
                !tokenizer.tableSorters[static_cast<std::size_t>(section)].first)
                Raise(inconsistency, name, 4770, ToWString(section));
            LineSorter& edges = *tokenizer.tableSorters[static_cast<std::size_t>(section)].first;
            // The middle of the text decides the column. Positions start at 1, so edge index 0
            // gives position 1.
            t->position = 1 + edges.GetClosestLineIndex(TruncateToInt((t->left + t->textRight) * 0.5),
                                                        t->AsText().isNumber);
        }
        // Positions serve as indexes into arrays of kCapacity entries in CalculateColumnBounds, so
        // they must stay below that number.
        if (t->position >= static_cast<std::int32_t>(Tokenizer::kCapacity))
            Raise(notEnoughResources, name, 4780, ToWString(t->position));
        tokenizer.maxPosition = std::max(tokenizer.maxPosition, t->position);
    }
}

// Puts positions in left-to-right order within each row and section by swapping pairs. Tokens at
// left 50 and 120 with positions 3 and 2 end up with 2 and 3.
void FixTokenPositions(Tokenizer& tokenizer, ChainWalk walk)
{
    auto fix = [](Token* a, Token* b) {
        if (b->rowNumber == a->rowNumber && b->sectionIndex == a->sectionIndex && b->left > a->left &&
            a->position > b->position)
            std::swap(a->position, b->position);
    };
    // This walk compares each text token with the whole chain. The grouped one below visits the
    // same useful pairs in the same order, so both end with the same positions.
    if (walk == ChainWalk::kWholeChain) {
        for (Token* a = tokenizer.GetChainHead(); a; a = a->next)
            if (IsLayoutToken(a))
                for (Token* b = tokenizer.GetChainHead(); b; b = b->next)
                    fix(a, b);
        return;
    }
    // Only tokens of A's row and section can pair with it; a swap changes
    // neither, so the groups stay as made.
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<Token*>> groups;
    // Groups are filled in chain order, which matters because the result of a series of swaps
    // depends on the order in which they are made.
    for (Token* b = tokenizer.GetChainHead(); b; b = b->next)
        groups[{b->rowNumber, b->sectionIndex}].push_back(b);
    for (Token* a = tokenizer.GetChainHead(); a; a = a->next)
        if (IsLayoutToken(a))
            for (Token* b : groups[{a->rowNumber, a->sectionIndex}])
                fix(a, b);
}

// Replaces the final list. Selected bitmaps, controls and vector pictures come first in chain
// order, and the text cells follow by row and position.
void BuildFinalTokenList(Tokenizer& tokenizer, ChainWalk walk)
{
    DeleteTokenList(tokenizer.GetFinalHead());
    // The head is cleared before building starts, so an error on the way leaves an empty list and
    // not a pointer to deleted tokens.
    tokenizer.SetFinalHead(nullptr);
    ListBuilder builder(tokenizer);
    for (Token* t = tokenizer.GetChainHead(); t; t = t->next)
        if (t->selected && (t->type == Token::kBitmap || t->type == Token::kControl || t->type == Token::kVGPicture))
            builder.list.push_back(Unlinked(*t));
    builder.BuildCells(walk == ChainWalk::kIndexed ? CellsIndexed(tokenizer) : CellsWholeChain(tokenizer));
    tokenizer.SetFinalHead(builder.Release());
}

// Takes the tokens of the page's top and bottom bands out of the body text. With automatic
// detection on, the bands must first agree with the given texts, and a single token that does not
// leaves the page unmarked.
void MarkHeaderFooterTokens(Tokenizer& tokenizer, const std::vector<Quelm::WString>& headerTexts,
                            const std::vector<Quelm::WString>& footerTexts)
{
    const Options& o = tokenizer.GetOptions();
    if (!((o.GetAddHeader() || o.GetAddFooter()) && (o.GetHeaderSize() > 0 || o.GetFooterSize() > 0)))
        return;
    Token* const head = tokenizer.GetFinalHead();
    // Reset before any early return, so marks from a previous run cannot survive.
    for (Token* t = head; t; t = t->next)
        t->headerFooter = 0;
    std::int32_t H = 0;
    if (const std::shared_ptr<Page>& page = tokenizer.GetPage())
        H = TruncateToInt(page->GetSize(tokenizer.GetSwitches().IsSet(ConversionSwitches::kPageRotation)).height);
    // A token belongs to the header by its place or by its row, but in both cases its font must be
    // below the size limit. The footer test follows the same pattern from the page bottom.
    auto headerTest = [&](const Token* t, bool rowCondition) {
        return o.GetAddHeader() && o.GetHeaderSize() > 0 &&
               (o.GetHeaderSize() + o.GetHeaderLineSpacing() > t->bottom || rowCondition) &&
               o.GetMaxHeadFootFontSize() > t->AsText().meanFontSize;
    };
    auto footerTest = [&](const Token* t, bool rowCondition) {
        return o.GetAddFooter() && o.GetFooterSize() > 0 &&
               (t->top > H - o.GetFooterSize() - o.GetHeaderLineSpacing() || rowCondition) &&
               t->AsText().meanFontSize < o.GetMaxHeadFootFontSize();
    };
    auto matches = [](const Token* t, const std::vector<Quelm::WString>& texts) {
        for (const Quelm::WString& text : texts)
            if (ComparePageNumberTexts(t->AsText().GetText(), text, -1, -1) >= 0)
                return true;
        return false;
    };
    // This pass only checks. It finishes before the marking starts, so the page is never left half
    // marked. The row conditions here use limits of their own, as no header or footer row is known
    // yet.
    if (!o.GetDifferentHeadersFooters() && (o.GetAutoHeader() || o.GetAutoFooter()))
        for (const Token* t = head; t; t = t->next) {
            if (!IsLayoutToken(t))
                continue;
            if (o.GetAutoHeader() && headerTest(t, t->rowNumber < 1)) {
                if (!matches(t, headerTexts))
                    return;
            } else if (o.GetAutoFooter() && footerTest(t, t->rowNumber > 9999)) {
                if (!matches(t, footerTexts))
                    return;
            }
        }
    // d is the lowest header row found so far and c the highest footer row. Once a token marks row
    // 2 as header, the later tokens of that row follow it even if they reach below the band,
    // provided their font is small enough.
    std::int32_t d = 0, c = 10000;
    for (Token* t = head; t; t = t->next) {
        if (!IsLayoutToken(t))
            continue;
        if (headerTest(t, t->rowNumber <= d)) {
            // Clearing `selected` is what hides the token from the table and alignment passes that
            // follow; headerFooter records which band it went to, 1 for the header and 2 for the
            // footer.
            t->headerFooter = 1;
            t->setAside = true;
            t->selected = false;
            tokenizer.statistics.headerFound = true;
            d = std::max(d, t->rowNumber);
        } else if (footerTest(t, t->rowNumber >= c)) {
            t->headerFooter = 2;
            t->setAside = true;
            t->selected = false;
            tokenizer.statistics.footerFound = true;
            c = std::min(c, t->rowNumber);
        }
    }
}

// Treats each unbroken stretch of paragraph tokens of one section as a run and compares the edges
// of its entries, within 4 points. Kind 1 stands for even left edges, 2 for even centres, 3 for
// even right edges and 4 for both sides even.
void AssignParagraphAlignment(Tokenizer& tokenizer)
{
    auto inRun = [](const Token* t, std::int32_t section) {
        return t && IsLayoutToken(t) && t->paragraph && t->sectionIndex == section;
    };
    Token* t = tokenizer.GetFinalHead();
    while (t) {
        if (!IsLayoutToken(t) || !t->paragraph) {
            t = t->next;
            continue;
        }
        std::vector<Token*> run;
        for (Token* k = t; inRun(k, t->sectionIndex); k = k->next)
            run.push_back(k);
        // Moves on before the run is judged, so each token belongs to one run. The run holds at
        // least t itself.
        t = run.back()->next;
        const std::size_t n = run.size();
        // The flags ending in 2 demand agreement from every entry. Those ending in 1 forgive one
        // exception: the first entry for left edge and centre, as with an indent, and the last
        // entry for the right edge, as with a short closing line.
        bool L1 = true, L2 = true, C1 = true, C2 = true, R1 = true, R2 = true;
        auto centre = [](const Token* k) { return (k->textRight + k->left) * 0.5; };
        auto differ = [](double a, double b) { return std::fabs(a - b) > 4; };
        const Token* ref = run[0];
        for (std::size_t i = 1; i < n; ++i) {
            const Token* k = run[i];
            const bool rightDiffers = differ(k->textRight, ref->textRight);
            const bool leftDiffers = differ(k->left, ref->left);
            const bool centreDiffers = differ(centre(k), centre(ref));
            // The last entry clears just the strict flag for the right edge, but both flags for
            // left edge and centre.
            if (i + 1 == n) {
                if (leftDiffers)
                    L1 = L2 = false;
                if (centreDiffers)
                    C1 = C2 = false;
                if (rightDiffers)
                    R2 = false;
            } else if (i == 1) {
                if (rightDiffers)
                    R1 = R2 = false;
                if (leftDiffers)
                    L2 = false;
                if (centreDiffers)
                    C2 = false;
                // From the third entry on, the second is the yardstick, so an indented first line
                // does not count against the rest.
                ref = k;
            } else {
                if (rightDiffers)
                    R1 = R2 = false;
                if (centreDiffers)
                    C1 = C2 = false;
                if (leftDiffers)
                    L1 = L2 = false;
            }
        }
        // Strict agreement is tried before the forgiving kind. Left edges 90, 72, 72, 72 with
        // right edges 540, 540, 540, 300 fail each strict test, but L1 and R1 hold and the kind is
        // 4.
        std::int32_t kind = 0;
        // Two entries or fewer are too little to judge by and count as left aligned.
        if (n <= 2)
            kind = 1;
        else if (L2 && R2)
            kind = 4;
        else if (C2)
            kind = 2;
        else if (R2)
            kind = 3;
        else if (L2)
            kind = 1;
        else if (L1 && R1)
            kind = 4;
        else if (C1)
            kind = 2;
        else if (R1)
            kind = 3;
        else if (L1)
            kind = 1;
        // If no edge agreed, the kind codes keep the value they had.
        if (kind != 0)
            for (Token* k : run)
                k->AsText().kindCode = kind;
    }
}

// Tests that text level with the grid does not stick out of it: each token whose centre lies
// within the height of v must stay between v and the far end of h, with 3 points of slack on both
// sides.
bool ColParFitsTokens(const Token* list, const VGLine& v, const VGLine& h)
{
    const double y0 = std::min(v.start, v.end), y1 = std::max(v.start, v.end);
    const double rightEnd = std::max(h.start, h.end);
    for (const Token* t = list; t; t = t->next) {
        if (!IsLayoutToken(t))
            continue;
        const std::int32_t cy = CentreY(t);
        if (cy >= y0 && cy <= y1 && (t->left < v.position - 3 || t->right > rightEnd + 3))
            return false;
    }
    return true;
}

// Gives each table the tokens whose centres fall in its cells and moves them together in the final
// list, cell by cell. A table without usable rules, with text sticking out, or with no token in
// any cell is marked as not valid.
void AssignTokensToColPars(Tokenizer& tokenizer, ChainWalk walk)
{
    // The layout tokens in their list order, by vertical centre, for the
    // indexed cell scans: cells only ever move assigned tokens, so the
    // unassigned ones keep this order.
    struct Entry {
        std::int32_t cy;
        // The token's place in the list before any move, used to bring the tokens found for a cell
        // back into list order.
        std::size_t rank;
        Token* token;
    };
    std::vector<Entry> byCentre;
    if (walk == ChainWalk::kIndexed) {
        std::size_t rank = 0;
        for (Token* t = tokenizer.GetFinalHead(); t; t = t->next)
            if (IsLayoutToken(t))
                byCentre.push_back({CentreY(t), rank++, t});
        std::stable_sort(byCentre.begin(), byCentre.end(), [](const Entry& a, const Entry& b) { return a.cy < b.cy; });
    }
    // The token must be in the list when this is called: one without a prev is taken to be the
    // head, and the head is then moved on.
    auto unlink = [&](Token* x) {
        if (x->prev)
            x->prev->next = x->next;
        else
            tokenizer.SetFinalHead(x->next);
        if (x->next)
            x->next->prev = x->prev;
        x->prev = x->next = nullptr;
    };
    auto insertAfter = [](Token* x, Token* y) {
        x->prev = y;
        x->next = y->next;
        if (y->next)
            y->next->prev = x;
        y->next = x;
    };
    for (std::size_t ti = 0; ti < tokenizer.colPars.size(); ++ti) {
        ColPar& table = tokenizer.colPars[ti];
        // Tested first, because the code below takes the front rules and counts on at least one of
        // each kind.
        if (table.rowLines.empty() || table.columnLines.empty() || table.rowCount < 1 ||
            !ColParFitsTokens(tokenizer.GetFinalHead(), table.columnLines.front(), table.rowLines.front())) {
            table.valid = false;
            continue;
        }
        const auto& rows = table.rowLines;
        const auto& cols = table.columnLines;
        // The last usable index is bounded by the stated count and by the rules actually present,
        // whichever is smaller.
        const std::int32_t rowLast = std::min<std::int32_t>(table.rowCount, static_cast<std::int32_t>(rows.size()) - 1);
        const std::int32_t colLast =
            std::min<std::int32_t>(table.columnCount, static_cast<std::int32_t>(cols.size()) - 1);
        // The token behind which the next one is placed. It starts empty for each table, so the
        // first token found stays where it is and the others gather after it.
        Token* lastAssigned = nullptr;
        bool any = false;
        auto assign = [&](Token* x, std::vector<Token*>& cell) {
            x->colParIndex = static_cast<std::int32_t>(ti);
            any = true;
            if (lastAssigned && lastAssigned != x) {
                unlink(x);
                insertAfter(x, lastAssigned);
            }
            lastAssigned = x;
            cell.push_back(x);
            // The cell reads in row and left order.
            for (std::size_t i = cell.size() - 1; i > 0; --i) {
                Token* a = cell[i - 1];
                Token* b = cell[i];
                if (!(b->rowNumber < a->rowNumber || (b->rowNumber == a->rowNumber && b->left < a->left)))
                    break;
                // b follows a directly in the list.
                unlink(b);
                if (a->prev)
                    insertAfter(b, a->prev);
                else {
                    // `a` was the head, so there is no token to insert after and `b` becomes the
                    // new head.
                    b->next = a;
                    a->prev = b;
                    tokenizer.SetFinalHead(b);
                }
                std::swap(cell[i - 1], cell[i]);
                // After a swap the cell's last token is no longer x, and the next token has to go
                // after the one that reads last.
                lastAssigned = cell.back();
            }
        };
        // Several rule segments can lie at one position, so this skips those within 2 points of
        // the value. It returns -1 when no further position exists.
        auto nextPosition = [](const std::vector<VGLine>& lines, std::int32_t from, std::int32_t last, double value) {
            for (std::int32_t i = from + 1; i <= last; ++i)
                if (std::fabs(lines[static_cast<std::size_t>(i)].position - value) > 2)
                    return i;
            return -1;
        };
        // From `from`, the first rule (segment by segment, position by
        // position) that covers the value; the last rule when none does.
        auto bounding = [](const ColPar& grid, const std::vector<VGLine>& lines, std::int32_t from, std::int32_t last,
                           double value, bool row) {
            // FindRow and FindColumn take the index by reference and can move it to another
            // segment, so a copy is passed and the group index g stays put.
            std::int32_t g = from;
            while (g >= 0 && g <= last) {
                std::int32_t idx = g;
                if (row ? grid.FindRow(idx, value) : grid.FindColumn(idx, value))
                    return idx;
                std::int32_t nextGroup = -1;
                for (std::int32_t i = idx + 1; i <= last; ++i)
                    if (std::fabs(lines[static_cast<std::size_t>(i)].position - lines[static_cast<std::size_t>(g)].position) > 2) {
                        nextGroup = i;
                        break;
                    }
                g = nextGroup;
            }
            return last;
        };
        for (std::int32_t j = 1; j <= rowLast; ++j) {
            // Row rule j - 1 is the top of the cells looked at in this round. Segments at the same
            // position get a round each, and tokens already assigned are not taken again.
            const VGLine& top = rows[static_cast<std::size_t>(j - 1)];
            const double b = top.position;
            std::int32_t c = nextPosition(rows, j - 1, rowLast, b);
            if (c < 0)
                c = rowLast;
            std::int32_t k = 0;
            while (k <= colLast) {
                const double e = cols[static_cast<std::size_t>(k)].position;
                const std::int32_t f = nextPosition(cols, k, colLast, e);
                if (f < 0)
                    break;
                // The middle of the cell across and down. Rules are tested at these points, since
                // a rule that bounds the cell must pass there.
                const double h = (e + cols[static_cast<std::size_t>(f)].position) * 0.5;
                const double d = (b + rows[static_cast<std::size_t>(c)].position) * 0.5;
                std::int32_t rj = j - 1, ck = k;
                // If the top or left rule is missing at the middle, this spot is the inside of a
                // larger cell that began further up or left, and the scan moves to the next
                // column.
                if (top.start > h || cols[static_cast<std::size_t>(k)].start > d || !table.FindRow(rj, h) ||
                    !table.FindColumn(ck, d)) {
                    k = f;
                    continue;
                }
                // The bottom is the first rule that really crosses the cell's middle, so a cell
                // spanning two rows reaches down past the rule that is interrupted there. The
                // right side is found the same way, at the middle of that full height.
                const std::int32_t m = bounding(table, rows, c, rowLast, h, true);
                const double o = rows[static_cast<std::size_t>(m)].position;
                const std::int32_t rightLine = bounding(table, cols, f, colLast, (o + b) * 0.5, false);
                const double tr = cols[static_cast<std::size_t>(rightLine)].position;
                auto inCell = [&](const Token* x) {
                    // A token keeps the first cell it was given, in this table or an earlier one.
                    if (x->colParIndex >= 0)
                        return false;
                    const std::int32_t cy = CentreY(x), cx = CentreX(x);
                    return cy > b && cy < o && cx > e && cx < tr;
                };
                std::vector<Token*> cell;
                if (walk == ChainWalk::kWholeChain) {
                    Token* next = nullptr;
                    for (Token* x = tokenizer.GetFinalHead(); x; x = next) {
                        // Read before the assignment, because assign() may relink x elsewhere in
                        // the list.
                        next = x->next;
                        if (IsLayoutToken(x) && inCell(x))
                            assign(x, cell);
                    }
                } else {
                    // Starts at the first centre strictly below the top rule and stops at the
                    // bottom rule, the same limits as in inCell.
                    auto from = std::upper_bound(byCentre.begin(), byCentre.end(), b,
                                                 [](double v, const Entry& en) { return v < en.cy; });
                    std::vector<const Entry*> found;
                    for (auto it = from; it != byCentre.end() && it->cy < o; ++it)
                        if (inCell(it->token))
                            found.push_back(&*it);
                    // Back to list order, so the tokens are assigned in the sequence the whole
                    // walk would use and the resulting list is the same.
                    std::sort(found.begin(), found.end(), [](const Entry* x, const Entry* y) { return x->rank < y->rank; });
                    for (const Entry* en : found)
                        assign(en->token, cell);
                }
                k = f;
            }
        }
        if (!any)
            table.valid = false;
    }
}

// Measures the run of tokens that starts at `first` and shares its paragraph flag and section.
// Each position gets its own left, right and top, next to the totals for the run.
void CalculateColumnBounds(Tokenizer& tokenizer, Token* first, int /*ignored*/)
{
    ColumnBounds& cb = tokenizer.columnBounds;
    const std::size_t entries = Tokenizer::kCapacity;
    // The start values lie far outside a page, so the first token replaces them. A position
    // without tokens keeps them, and its left is then greater than its right.
    cb.lefts.assign(entries, 100000.0f);
    cb.tops.assign(entries, 100000.0f);
    cb.rights.assign(entries, -100000.0f);
    cb.minLeft = cb.minTop = 100000.0f;
    cb.maxBottom = cb.maxRight = -100000.0f;
    cb.columnCount = 0;
    cb.maxColumn = 0;
    if (!first)
        return;
    std::int32_t lastRow = 0;
    bool seen = false;
    for (Token* t = first; t; t = t->next) {
        // Empty tokens are passed over before the run test, so one from another section does not
        // end the run.
        if (t->isEmpty)
            continue;
        if (t->paragraph != first->paragraph || t->sectionIndex != first->sectionIndex)
            break;
        // Goes up when the row number changes, so columnCount holds the number of rows met in the
        // run.
        if (!seen || t->rowNumber != lastRow)
            ++cb.columnCount;
        seen = true;
        lastRow = t->rowNumber;
        cb.maxColumn = std::max(cb.maxColumn, t->position);
        cb.minLeft = std::min(cb.minLeft, t->left);
        cb.maxBottom = std::max(cb.maxBottom, t->bottom);
        cb.maxRight = std::max(cb.maxRight, t->right);
        cb.minTop = std::min(cb.minTop, t->top);
        // A position outside the arrays still counts for the totals above but has no entry of its
        // own.
        if (t->position >= 0 && static_cast<std::size_t>(t->position) < entries) {
            const auto i = static_cast<std::size_t>(t->position);
            cb.lefts[i] = std::min(cb.lefts[i], t->left);
            cb.rights[i] = std::max(cb.rights[i], t->right);
            cb.tops[i] = std::min(cb.tops[i], t->top);
        }
    }
}

// Finds the section whose vertical range holds the token, or -1 when there is no group, no section
// or no selected text token.
int FindGroupSection(const std::shared_ptr<PageGroupData>& group, const Token* token, bool byRowKey)
{
    if (!group || !token || !IsLayoutToken(token) || group->GetSections().empty())
        return -1;
    const auto& sections = group->GetSections();
    const std::int32_t y = byRowKey ? token->rowKey : TruncateToInt(token->bottom);
    const std::size_t n = sections.size();
    // A null section counts as starting at 0.
    auto bound = [&](std::size_t i) { return sections[i] ? TruncateToInt(sections[i]->GetRect().Y1) : 0; };
    // A section reaches from just after its own Y1 up to and including the next one's. With starts
    // at 100, 300 and 500, y = 300 gives section 0 and 301 gives 1. Anything above the first start
    // also goes to section 0, and the rest to the last.
    for (std::size_t i = 0; i + 1 < n; ++i)
        if ((i == 0 || y > bound(i)) && y <= bound(i + 1))
            return static_cast<int>(i);
    return static_cast<int>(n - 1);
}

// Runs the passes in their required order and returns the head of the final list, which the
// tokenizer goes on holding. With no tokens to write the result is null.
Token* GetFinalTokens(Tokenizer& tokenizer, int /*ignored*/, bool headerFooterPass,
                      const std::vector<Quelm::WString>& headerTexts, const std::vector<Quelm::WString>& footerTexts,
                      ChainWalk walk)
{
    const Options& o = tokenizer.GetOptions();
    // Rows come first because the positions are counted per row, and the list is built last
    // because it sorts the cells by both numbers.
    AssignTokenRows(tokenizer);
    CalculateTokenPositions(tokenizer);
    FixTokenPositions(tokenizer, walk);
    BuildFinalTokenList(tokenizer, walk);
    if (tokenizer.GetFinalHead()) {
        // Must come before the tables and the alignment, so that header and footer text is no
        // longer selected when they run.
        if (headerFooterPass)
            MarkHeaderFooterTokens(tokenizer, headerTexts, footerTexts);
        if (o.GetMSWordTables())
            AssignTokensToColPars(tokenizer, walk);
        if (!o.GetNoColPars())
            BuildColumnParagraphs(tokenizer);
        // The head is read again here, because the passes above may have moved another token to
        // the front.
        for (Token* t = tokenizer.GetFinalHead(); t; t = t->next)
            if (IsLayoutToken(t)) {
                t->written = false;
                t->cellSpan = false;
            }
        AssignParagraphAlignment(tokenizer);
    }
    tokenizer.ClearCurrentAndAnchor();
    // The table sorters can go only now, as the positions of table tokens were looked up in them.
    if (o.GetDeleteTokSections())
        tokenizer.ClearTableSorters();
    return tokenizer.GetFinalHead();
}

} // namespace Zorvane::Vexel
