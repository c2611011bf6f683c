// The operations on a candidate set of text columns that the column-
// paragraph pass uses: the side-by-side test, money amounts, validation,
// merging, the split row, renumbering, storing and regrouping.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "vexel/core/document/Page.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/layout/WordLayout.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"

namespace Zorvane::Vexel {

namespace {

// Works out which text tokens stand side by side as newspaper-like columns and keeps two views of
// that in step: the ColumnSet, whose left and right bounds are twentieths of a point indexed from
// 0, and each token's columnNumber, which counts from 1. Merging changes both together, validation
// merges narrow or non-text columns before it accepts or rejects a set, and renumbering closes
// gaps. An accepted set goes through StoreColumnSet first and RegroupBlock after it, because the
// regrouping reads its column count and region number from the table the store has just changed.
double SizeOf(const Token& t) { return t.type == Token::kText ? t.AsText().meanFontSize : 0.0; }

// RegroupBlock gives its tokens a region number, and from then on this test leaves them out, so a
// block already placed is not numbered or merged again.
bool IsCandidate(const Token* t) { return t->selected && t->type == Token::kText && t->regionIndex == 0; }

std::int32_t MinWidth(const Tokenizer& t) { return Twentieths(t.GetOptions().GetColParMinWidth()); }

// Both ends count as inside, and a and b may come in either order.
bool Between(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// Removes a token from the final list and deletes it.
void DeleteFromFinal(Tokenizer& tokenizer, Token* t)
{
    // The head moves only when t really is the head; a token without a prev that is not the head
    // leaves it alone.
    if (t->prev)
        t->prev->next = t->next;
    else if (tokenizer.GetFinalHead() == t)
        tokenizer.SetFinalHead(t->next);
    if (t->next)
        t->next->prev = t->prev;
    // Other tokens may still name t as their anchor. Clearing those pointers before the delete
    // keeps them from pointing at freed memory.
    for (Token* k = tokenizer.GetFinalHead(); k; k = k->next)
        if (k->anchor == t)
            k->anchor = nullptr;
    t->next = t->prev = nullptr;
    delete t;
}

// Moves columns from `from` on down by `by` (their bounds).
void ShiftBoundsDown(ColumnSet& set, int from, int by)
{
    // Going upwards is safe for the overlap, since each target index lies below its source. The
    // caller lowers set.n afterwards, as this loop still needs the old count.
    for (int j = from; j < set.n; ++j) {
        set.L[j - by] = set.L[j];
        set.R[j - by] = set.R[j];
    }
}

} // namespace

// Rounds to the nearest twentieth, so 72.03 points give 1440.6 and then 1441. NaN gives 0.
std::int32_t Twentieths(double points)
{
    // With both values held within 1e9, the difference of two bounds is at most 2e9, which still
    // fits a 32-bit integer.
    constexpr double kHeld = 1e9;
    const double v = std::round(points * 20);
    if (!(v == v))
        return 0;
    return TruncateToInt(std::clamp(v, -kHeld, kHeld));
}

// Returns 0 when the tokens are not side by side, 1 when they are and leave each other clear
// horizontally, and 2 when they are but overlap. The order of the arguments matters, as the row
// tests expect T to be on the later row.
int ColumnRelation(const Token& T, const Token& U)
{
    const double sT = SizeOf(T), sU = SizeOf(U);
    // The vertical overlap that is put down to tight line spacing. Both sizes must be under a
    // limit and the last limit met wins: 9 and 10 points give 2, while 12 and 16 points keep 5.
    double a = 5;
    if (sT < 14.3 && sU < 14.3)
        a = 2.5;
    if (sT < 10.3 && sU < 10.3)
        a = 2;
    if (sT < 8.3 && sU < 8.3)
        a = 1.5;
    if (sT < 5 && sU < 5)
        a = 1;
    if (sT < 2 && sU < 2)
        a = 0.5;
    // A small mark (a footnote sign, say) raised before the token.
    if (T.rowNumber == U.rowNumber + 1 && sT > T.left - U.right && sU > 0.6 * sT && sU < 0.8 * sT &&
        U.bottom - T.top > 0.3 * sU && T.bottom - U.bottom > 0.3 * sT && GetTokenTextSize(&U) <= 3)
        return 0;
    // Three ways to count as beside: T is on a later row but U reaches down past its top by more
    // than the tolerance, or one token is over twice the other's size and the small one's top or
    // bottom falls within the tall one's height.
    bool beside = false;
    if (T.rowNumber > U.rowNumber && U.bottom - T.top > a)
        beside = true;
    else if (sU > 2 * sT && (Between(T.bottom, U.top, U.bottom) || Between(T.top, U.top, U.bottom)))
        beside = true;
    else if (sT > 2 * sU &&
             (Between(U.bottom, T.bottom, T.top + 0.1 * sT) || Between(U.top, T.top, T.bottom - 0.1 * sT)))
        beside = true;
    if (!beside)
        return 0;
    // U may end up to half a point past T's left edge and still be clear of it, but on T's right
    // it must start more than half a point away.
    return U.right - T.left < 0.5 || U.left - T.right > 0.5 ? 1 : 2;
}

// Returns 0 when nothing changed, 1 when `later` was moved sideways, and 2 when it was joined into
// `earlier`. After a 2 the caller must drop its pointer to `later`, because the token has been
// deleted.
int SeparateOverlappingAmounts(Tokenizer& tokenizer, Token* later, Token* earlier, bool noJoin)
{
    if (!later || !earlier || later == earlier || later->type != Token::kText || earlier->type != Token::kText)
        return 0;
    const Quelm::WString& a = later->AsText().GetText();
    const Quelm::WString& b = earlier->AsText().GetText();
    // Both a point and a dollar sign are required, so "$12.50" passes while "12.50" and "$12" do
    // not.
    auto amount = [](const Quelm::WString& s) {
        return !s.empty() && s.find(u'.') != Quelm::WString::npos && s.find(u'$') != Quelm::WString::npos;
    };
    if (!amount(a) || !amount(b))
        return 0;
    const double allowance = std::max(SizeOf(*later), SizeOf(*earlier));
    // The tokens share a line when the vertical centre of either one lies within the height of the
    // other.
    auto oneLine = [&]() {
        const double cl = (later->top + later->bottom) * 0.5, ce = (earlier->top + earlier->bottom) * 0.5;
        return Between(cl, earlier->top, earlier->bottom) || Between(ce, later->top, later->bottom);
    };
    const double height = std::max(later->bottom - later->top, earlier->bottom - earlier->top);
    double shift = 0;
    if (later->left > earlier->left && later->left < earlier->right + 0.5 &&
        std::fabs(earlier->right - later->left) < allowance && oneLine()) {
        // The edges meet within a tenth of the height and so do tops and bottoms, so the two read
        // as one run of text and are joined rather than pushed apart.
        if (std::fabs(later->left - earlier->right) <= 0.1 * height && std::fabs(later->top - earlier->top) <= 0.1 * height &&
            std::fabs(later->bottom - earlier->bottom) <= 0.1 * height) {
            if (noJoin)
                return 0;
            // The join reads `later`, so it has to come before the delete. The text references
            // taken above refer to the deleted token from here on, hence the immediate return.
            JoinTextTokens(tokenizer, earlier, later, -1.0f);
            DeleteFromFinal(tokenizer, later);
            return 2;
        }
        // Puts the left edge 5 points after the earlier amount. With earlier ending at 200 and
        // later starting at 196, the shift is 200 + 5 - 196 = 9, and later starts at 205.
        shift = earlier->right + 5 - later->left;
    } else if (later->right > earlier->left - 0.5 && later->right < earlier->right &&
               std::fabs(later->right - earlier->left) < std::min(allowance, 20.0) && oneLine()) {
        // The mirrored case: `later` moves left until it ends 5 points before `earlier` begins.
        shift = earlier->left - 5 - later->right;
    } else {
        return 0;
    }
    // The new place is tested before anything is written, so a collision with another selected
    // text token returns 0 with `later` untouched.
    const double x0 = later->left + shift, x1 = later->right + shift;
    for (const Token* k = tokenizer.GetFinalHead(); k; k = k->next)
        if (k != later && k->selected && k->type == Token::kText && k->left < x1 && k->right > x0 &&
            k->top < later->bottom && k->bottom > later->top)
            return 0;
    TextToken& text = later->AsText();
    const auto s = static_cast<float>(shift);
    // The character positions move by the same amount as the edges; otherwise the text would no
    // longer lie within its own bounds.
    for (std::size_t i = 0; i < text.GetXPoses().size(); ++i)
        text.SetXPos(i, text.GetXPoses()[i] + s);
    later->left += s;
    later->right += s;
    later->textRight += s;
    later->closedTextRight += s;
    return 1;
}

// Folds columns keep to drop into one, for the tokens of the whole final list. With keep 1 and
// drop 3, token numbers 3 and 4 become 2, and number 5 becomes 3. Indexes out of range or out of
// order change nothing.
void MergeColumns(Tokenizer& tokenizer, int keep, int drop, ColumnSet& set)
{
    if (keep >= drop || keep < 0 || drop >= set.n)
        return;
    const int by = drop - keep;
    // Only the right edge is taken over, which relies on the columns running from left to right.
    set.R[keep] = set.R[drop];
    for (Token* t = tokenizer.GetFinalHead(); t; t = t->next) {
        if (!IsCandidate(t))
            continue;
        if (t->columnNumber >= keep + 2 && t->columnNumber <= drop + 1)
            t->columnNumber = keep + 1;
        else if (t->columnNumber > drop + 1)
            t->columnNumber -= by;
    }
    // Must run before the count drops, since the shift covers the columns up to the old set.n.
    ShiftBoundsDown(set, drop + 1, by);
    set.n = std::max(0, set.n - by);
}

// Like MergeColumns, but takes its two columns in either order, renumbers only the tokens from F
// to E, and also adjusts the links. Returns false, with nothing changed, when the columns are
// equal or out of range.
bool MergeColumnRange(int a, int b, Token* W, Token* F, Token* E, ColumnSet& set, int linkCount, ColumnLinks& links)
{
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (lo == hi || lo < 0 || hi >= set.n)
        return false;
    const int by = hi - lo;
    set.R[lo] = set.R[hi];
    bool inBlock = false;
    // The walk starts at W but renumbers nothing until it meets F, so W must be F or a token
    // before it.
    for (Token* t = W; t; t = t->next) {
        if (t == F)
            inBlock = true;
        if (inBlock && IsCandidate(t)) {
            if (t->columnNumber >= lo + 2 && t->columnNumber <= hi + 1)
                t->columnNumber = lo + 1;
            else if (t->columnNumber > hi + 1)
                t->columnNumber -= by;
        }
        if (t == E)
            break;
    }
    // Link ends are column indexes from 0, unlike token numbers. When columns 1 and 2 merge, a
    // link from 2 to 3 becomes one from 1 to 2.
    for (int k = 0; k < std::min(linkCount, links.count); ++k)
        for (std::int32_t* end : {&links.lo[k], &links.hi[k]}) {
            if (*end >= lo + 1 && *end <= hi)
                *end = lo;
            else if (*end > hi)
                *end -= by;
        }
    ShiftBoundsDown(set, hi + 1, by);
    set.n -= by;
    return true;
}

// Merges one narrow column at a time and then looks again from the left, because each merge
// changes widths and indexes. Returns whether anything was merged. A narrow column barred on both
// sides stays as it is.
bool MergeNarrowColumns(Tokenizer& tokenizer, Token* W, Token* F, Token* E, ColumnSet& set, int linkCount,
                        ColumnLinks& links)
{
    const Options& o = tokenizer.GetOptions();
    const std::int32_t m = MinWidth(tokenizer);
    const std::int32_t shifted = Twentieths(o.GetColParMinWidthShifted());
    const double minPoints = o.GetColParMinWidth();
    // The separating vertical rules beside the block's first and last rows.
    std::vector<double> separators;
    if (o.GetUseVertGraphicLines()) {
        const auto& V = tokenizer.vertLines;
        // A rule matters only when its vertical span takes in the bottom of the block's first or
        // last token.
        auto holds = [&](const VGLine& v) {
            const double lo = std::min(v.start, v.end), hi = std::max(v.start, v.end);
            return (F && F->bottom >= lo && F->bottom <= hi) || (E && E->bottom >= lo && E->bottom <= hi);
        };
        for (std::size_t i = 0; i < V.size(); ++i) {
            if (!(std::llabs(std::int64_t{TruncateToInt(V[i].end - V[i].start)}) > TruncateToInt(o.GetVertGraphicLineMinLen())) ||
                !holds(V[i]))
                continue;
            // A rule with another such rule closer than the minimum column width is no separator.
            // The signed differences expect the rules in rising position: one listed later but
            // lying further left also counts as crowding.
            bool crowded = false;
            for (std::size_t j = 0; j < V.size() && !crowded; ++j) {
                if (j == i || !holds(V[j]))
                    continue;
                crowded = j > i ? V[j].position - V[i].position < minPoints : V[i].position - V[j].position < minPoints;
            }
            if (!crowded)
                separators.push_back(V[i].position);
        }
    }
    bool merged = false;
    for (;;) {
        int a = -1, b = -1;
        for (int i = 0; i < set.n && a < 0; ++i) {
            const std::int32_t width = set.R[i] - set.L[i];
            if (width >= m)
                continue;
            bool prev = i > 0, next = i < set.n - 1;
            // A link between two neighbouring columns keeps them apart, but only while the narrow
            // column is wider than the shifted minimum. Below that width the link is ignored.
            if (width > shifted)
                for (int k = 0; k < std::min(linkCount, links.count); ++k) {
                    if (links.lo[k] == i - 1 && links.hi[k] == i)
                        prev = false;
                    if (links.lo[k] == i && links.hi[k] == i + 1)
                        next = false;
                }
            // Rule positions are in points, so the bounds are divided by 20. A separator anywhere
            // from the left edge of one column to the right edge of the other bars their merge.
            for (double p : separators) {
                if (i > 0 && set.L[i - 1] / 20.0 <= p && p <= set.R[i] / 20.0)
                    prev = false;
                if (i < set.n - 1 && set.L[i] / 20.0 <= p && p <= set.R[i + 1] / 20.0)
                    next = false;
            }
            if (prev && next) {
                a = i;
                b = i + 1;
                // With both neighbours open, the narrower one takes the column, and on equal
                // widths the next one does.
                if (set.R[i - 1] - set.L[i - 1] < set.R[i + 1] - set.L[i + 1]) {
                    a = i - 1;
                    b = i;
                }
                // Below 100 twentieths, which is 5 points, the nearer neighbour counts instead of
                // the narrower one. Gaps of 40 before and 60 after choose the previous column, as
                // does a tie.
                if (width < 100) {
                    const bool toNext = set.L[i + 1] - set.R[i] < set.L[i] - set.R[i - 1];
                    a = toNext ? i : i - 1;
                    b = toNext ? i + 1 : i;
                }
            } else if (prev) {
                a = i - 1;
                b = i;
            } else if (next) {
                a = i;
                b = i + 1;
            }
        }
        if (a < 0)
            return merged;
        // The pair is adjacent and in range here, so each round removes a column and the loop must
        // end.
        MergeColumnRange(a, b, W, F, E, set, linkCount, links);
        merged = true;
        if (set.n <= 1)
            return true;
    }
}

// Says whether the set holds up as text columns for the tokens from F to E. It merges as it goes,
// so the set and the token numbers may have changed even when the answer is false.
bool ValidateColumnSet(Tokenizer& tokenizer, Token* F, Token* E, ColumnSet& set)
{
    const std::int32_t m = MinWidth(tokenizer);
    if (set.n < 1)
        return false;
    // Very wide gaps on a portrait page that do not hold its middle.
    if (const std::shared_ptr<Page>& page = tokenizer.GetPage()) {
        const auto size = page->GetSize(tokenizer.GetSwitches().IsSet(ConversionSwitches::kPageRotation));
        // A gap is very wide above 1440 twentieths, which is 72 points. The last such gap is the
        // one compared with the page middle.
        int lastWide = -1;
        std::int64_t gaps = 0, widths = 0;
        for (int i = 0; i + 1 < set.n; ++i) {
            gaps += set.L[i + 1] - set.R[i];
            if (set.L[i + 1] - set.R[i] > 1440)
                lastWide = i;
        }
        for (int i = 0; i < set.n; ++i)
            widths += set.R[i] - set.L[i];
        // Brought to twentieths like the bounds: a page 612 points wide has its middle at 6120.
        const double middle = size.width * 0.5 * 20;
        if (lastWide >= 0 && size.height > size.width &&
            !(middle >= set.R[lastWide] && middle <= set.L[lastWide + 1])) {
            // A wide gap was found, so there are at least two columns and the divisor is not zero.
            const std::int64_t meanGap = gaps / (set.n - 1);
            if (meanGap > 1440 || widths / set.n < meanGap)
                return false;
        }
    }
    // Merges each column below the minimum into its narrower neighbour; the first and last have
    // just one to choose. A set that falls to a single column this way is rejected.
    for (;;) {
        int i = 0;
        while (i < set.n && set.R[i] - set.L[i] >= m)
            ++i;
        if (i == set.n)
            break;
        if (set.n == 1)
            return false;
        // Tested before the widths are compared, so that the bounds of a column after the last are
        // not read.
        const bool last = i == set.n - 1;
        if (i > 0 && (last || set.R[i - 1] - set.L[i - 1] < set.R[i + 1] - set.L[i + 1]))
            MergeColumns(tokenizer, i - 1, i, set);
        else
            MergeColumns(tokenizer, i, i + 1, set);
        if (set.n <= 1)
            return false;
    }
    ColumnLinks none;
    MergeNarrowColumns(tokenizer, tokenizer.GetFinalHead(), F, E, set, 0, none);
    if (set.n < 2)
        return false;
    // Measures how far each column is filled with text. The test starts afresh after a merge,
    // because the merged column has other bounds and tokens.
    for (;;) {
        std::vector<bool> text(static_cast<std::size_t>(set.n), false);
        for (int c = 0; c < set.n; ++c) {
            const double width = (set.R[c] - set.L[c]) / 20.0;
            double sum = 0;
            int count = 0, rows = 0, numbers = 0, wide = 0;
            std::int32_t lastRow = 0;
            for (Token* t = F; t; t = t->next) {
                if (IsCandidate(t) && t->columnNumber == c + 1) {
                    sum += t->right - t->left;
                    ++count;
                    // Rows are counted by changes of row number along the list, which relies on a
                    // row's tokens following one another within the column.
                    if (rows == 0 || t->rowNumber != lastRow)
                        ++rows;
                    lastRow = t->rowNumber;
                    if (t->AsText().isNumber)
                        ++numbers;
                    if (t->right - t->left >= 0.9 * width)
                        ++wide;
                }
                if (t == E)
                    break;
            }
            // The tokens must fill 60 percent of the column width per row on average, or 55
            // percent from 21 rows on. A column 200 points wide with 10 rows needs 1200 points of
            // text.
            const bool covered = sum >= 0.6 * rows * width || (sum >= 0.55 * rows * width && rows >= 21);
            // Numbers may make up at most 70 percent of a filled column, but more than five nearly
            // full-width tokens pass it regardless.
            text[static_cast<std::size_t>(c)] = (covered && numbers <= 0.7 * count) || wide > 5;
        }
        int failing = -1, fails = 0;
        for (int c = 0; c < set.n; ++c)
            if (!text[static_cast<std::size_t>(c)]) {
                ++fails;
                if (failing < 0)
                    failing = c;
            }
        // A single failing column before the last is merged with everything to its right. With
        // four columns and index 1 failing, 1 to 3 become one and two columns are tested again.
        if (set.n >= 3 && fails == 1 && failing != set.n - 1) {
            MergeColumns(tokenizer, failing, set.n - 1, set);
            continue;
        }
        return fails == 0 || (set.n == 2 && fails == 1) || (fails == 1 && failing == set.n - 1);
    }
}

// Looks for the row from which a column falls into narrower columns of its own, and returns the
// earliest over the tested columns or -1. A negative `column` tests them all; only rows after
// startRow, up to the row of T, count.
int FindColumnSplitRow(Tokenizer& tokenizer, Token* F, const Token* T, const ColumnSet& set, int startRow, int column)
{
    const std::int32_t m = MinWidth(tokenizer);
    int best = -1;
    const int first = column < 0 ? 0 : column, last = column < 0 ? set.n - 1 : column;
    for (int i = first; i <= last && i < set.n; ++i) {
        // The column must have room for two of minimum width. All but the last are measured to the
        // start of the next column, with 20 twentieths (1 point) to spare.
        const bool wide = i < set.n - 1 ? set.L[i + 1] - set.L[i] > 2 * m + 20 : set.R[i] - set.L[i] > 2 * m;
        if (!wide || !T)
            continue;
        struct Sub {
            std::int32_t l, r;
        };
        std::vector<Sub> subs;
        int matched = 0, splitStart = -1, answer = -1;
        bool done = false;
        std::vector<const Token*> row;
        // Takes one complete row of the column. Without sub-columns it tries to open some from
        // this row, and otherwise it checks that the row fits those already open.
        auto handle = [&](int rowNumber) {
            if (subs.empty()) {
                if (row.size() > 1 && m < set.R[i] - Twentieths(row.front()->right)) {
                    subs.push_back({set.L[i], Twentieths(row.front()->right)});
                    // A token opens another sub-column only if it starts more than the minimum
                    // width after the start of the one before.
                    for (std::size_t k = 1; k < row.size(); ++k)
                        if (Twentieths(row[k]->left) > subs.back().l + m)
                            subs.push_back({Twentieths(row[k]->left), Twentieths(row[k]->right)});
                    if (subs.size() >= 2) {
                        splitStart = rowNumber;
                        matched = static_cast<int>(subs.size());
                    } else {
                        subs.clear();
                    }
                }
                return;
            }
            for (const Token* k : row) {
                const std::int32_t l = Twentieths(k->left), r = Twentieths(k->right);
                int fit = -1;
                for (std::size_t s = 0; s < subs.size() && fit < 0; ++s) {
                    // A token must stay more than 1 point clear of the neighbouring sub-columns
                    // and within the column's outer bounds.
                    const bool leftOk = s == 0 ? l >= set.L[i] : l > subs[s - 1].r + 20;
                    const bool rightOk = s + 1 == subs.size() ? r <= set.R[i] : r < subs[s + 1].l - 20;
                    if (leftOk && rightOk)
                        fit = static_cast<int>(s);
                }
                // A misfit more than four rows after the start ends the search in this column. An
                // earlier one just drops the sub-columns, so a later row can open new ones.
                if (fit < 0) {
                    if (rowNumber - splitStart > 4)
                        done = true;
                    else {
                        subs.clear();
                        splitStart = -1;
                    }
                    return;
                }
                Sub& s = subs[static_cast<std::size_t>(fit)];
                s.l = std::min(s.l, l);
                s.r = std::max(s.r, r);
                ++matched;
                bool allWide = true;
                for (const Sub& q : subs)
                    allWide = allWide && q.r - q.l >= m;
                // Integer division: with two sub-columns 9 tokens give 4 and fail, while 10 give 5
                // and pass. Each sub-column must also have grown to the minimum width.
                if (subs.size() >= 2 && matched / static_cast<int>(subs.size()) > 4 && allWide) {
                    answer = splitStart;
                    done = true;
                    return;
                }
            }
        };
        int currentRow = 0;
        for (const Token* k = F; k && !done && k->rowNumber <= T->rowNumber; k = k->next) {
            if (!IsCandidate(k) || k->columnNumber != i + 1 || k->rowNumber <= startRow)
                continue;
            if (!row.empty() && k->rowNumber != currentRow) {
                handle(currentRow);
                row.clear();
            }
            currentRow = k->rowNumber;
            row.push_back(k);
        }
        if (answer >= 0 && (best < 0 || answer < best))
            best = answer;
    }
    return best;
}

// Closes gaps in the column numbers used from F to E. Numbers 1, 3 and 4 become 1, 2 and 3, and
// the bounds of old columns 3 and 4 move to indexes 1 and 2. Numbers without a gap are left alone.
void RenumberColumns(Token* F, Token* E, ColumnSet& set, int linkCount, ColumnLinks& links)
{
    std::vector<std::int32_t> s;
    for (Token* t = F; t; t = t->next) {
        if (IsCandidate(t))
            s.push_back(t->columnNumber);
        if (t == E)
            break;
    }
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
    const auto count = static_cast<std::int32_t>(s.size());
    if (count > set.n || s.empty() || s.back() <= count)
        return;
    std::map<std::int32_t, std::int32_t> to;
    for (std::int32_t k = 0; k < count; ++k)
        to[s[static_cast<std::size_t>(k)]] = k + 1;
    for (Token* t = F; t; t = t->next) {
        if (IsCandidate(t))
            t->columnNumber = to[t->columnNumber];
        if (t == E)
            break;
    }
    for (int k = 0; k < std::min(linkCount, links.count); ++k)
        for (std::int32_t* end : {&links.lo[k], &links.hi[k]}) {
            // Links count from 0 and the map from 1, hence the steps up and down. An end whose
            // column has no token here keeps its value.
            auto at = to.find(*end + 1);
            if (at != to.end())
                *end = at->second - 1;
        }
    // The bounds are read from a copy, so a slot already overwritten is never used as a source.
    ColumnSet old = set;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t from = s[static_cast<std::size_t>(k)] - 1;
        if (from >= 0 && from < ColumnSet::kColumns) {
            set.L[k] = old.L[from];
            set.R[k] = old.R[from];
        }
    }
    set.n = count;
}

// Adds the set to the table, or widens the last entry when it has as many columns and they line
// up. Returns true for the second case, so the caller can tell that no new region was begun.
bool StoreColumnSet(Tokenizer& tokenizer, const ColumnSet& set, bool mayMerge)
{
    auto& table = tokenizer.colParColumns;
    if (mayMerge && !table.empty() && table.back().size() == static_cast<std::size_t>(set.n)) {
        std::vector<ColParColumn>& last = table.back();
        bool fits = true;
        for (int i = 1; i < set.n && fits; ++i) {
            const ColParColumn& before = last[static_cast<std::size_t>(i - 1)];
            // Checked crosswise: each new column must start at least 20 twentieths after the
            // stored one before it ends, and each stored one likewise after the new one before it.
            fits = set.L[i] >= before.position + before.width + 20 && last[static_cast<std::size_t>(i)].position >= set.R[i - 1] + 20;
        }
        if (fits) {
            for (int i = 0; i < set.n; ++i) {
                ColParColumn& c = last[static_cast<std::size_t>(i)];
                const std::int32_t position = std::min(c.position, set.L[i] - 10);
                // The width needs the old position, so it is set first. Stored 990 with width 2000
                // and new bounds 900 to 3100 give position 890 and width 3100 - 890 = 2210.
                c.width = std::max(c.position + c.width, set.R[i]) - position;
                c.position = position;
            }
            return true;
        }
    }
    std::vector<ColParColumn> entry;
    for (int i = 0; i < set.n; ++i)
        entry.push_back({set.L[i] - 10, set.R[i] - set.L[i]});
    table.push_back(std::move(entry));
    return false;
}

// Reorders a block from row order to column order. On return `first` is the first token of column
// 1, or null if that column is empty, and `last` is the last token placed.
void RegroupBlock(Tokenizer& tokenizer, Token*& first, Token*& last)
{
    if (!first || !last)
        return;
    const std::int32_t c =
        tokenizer.colParColumns.empty() ? 0 : static_cast<std::int32_t>(tokenizer.colParColumns.back().size());
    const auto region = static_cast<std::int32_t>(tokenizer.colParColumns.size());
    std::vector<Token*> block;
    for (Token* t = first; t; t = t->next) {
        // The anchors record the old row order before the links are rewritten below.
        t->anchor = t->next;
        block.push_back(t);
        if (t == last)
            break;
    }
    // The neighbours outside the block are kept now, because the tokens' own links are about to
    // change.
    Token* const before = first->prev;
    Token* const after = block.back()->next;
    const bool wasHead = tokenizer.GetFinalHead() == first;
    std::vector<Token*> placed;
    placed.reserve(block.size());
    Token* firstOfColumn1 = nullptr;
    Token* lastOfColumns = nullptr;
    for (std::int32_t i = 1; i <= c; ++i) {
        bool firstOfColumn = true;
        for (Token* t : block) {
            if (t->columnNumber != i)
                continue;
            t->regionIndex = region;
            // The mark is 1 for the token opening column 1, 2 for one opening a later column and 0
            // for the rest.
            t->regionOrder = firstOfColumn ? (i == 1 ? 1 : 2) : 0;
            if (firstOfColumn && i == 1)
                firstOfColumn1 = t;
            firstOfColumn = false;
            placed.push_back(t);
            lastOfColumns = t;
        }
    }
    // Tokens numbered outside the columns stay in the list, after them.
    for (Token* t : block)
        if (t->columnNumber < 1 || t->columnNumber > c) {
            t->regionIndex = region;
            t->regionOrder = 0;
            placed.push_back(t);
        }
    // The closing token gets 3, or 6 when it also opens a later column, so neither fact is lost
    // there.
    if (lastOfColumns)
        lastOfColumns->regionOrder = lastOfColumns->regionOrder == 2 ? 6 : 3;
    Token* link = before;
    for (Token* t : placed) {
        t->prev = link;
        if (link)
            link->next = t;
        link = t;
    }
    // The block holds at least `first`, and each of its tokens is placed exactly once, so `link`
    // is not null here.
    link->next = after;
    if (after)
        after->prev = link;
    if (wasHead)
        tokenizer.SetFinalHead(placed.front());
    first = firstOfColumn1;
    last = placed.back();
}

} // namespace Zorvane::Vexel
