// Newspaper columns: the final list is walked row by row; blocks of rows
// whose text falls into one set of columns are stored as column-table
// entries and regrouped to read column by column.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "vexel/core/document/Page.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/layout/WordLayout.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"

namespace Zorvane::Vexel {

namespace {

// Accepts null, so the walk can test neighbours at the ends of the list without a check of its
// own.
bool IsCandidate(const Token* t) { return t && t->selected && t->type == Token::kText && t->regionIndex == 0; }

// Null and non-text tokens count as size 0, which keeps the size ratios in Step free of null
// checks.
double SizeOf(const Token* t) { return t && t->type == Token::kText ? t->AsText().meanFontSize : 0.0; }

// Compares each selected text token with the one before it and, above size 20, with the one before
// that. The successor is saved before the calls. After a result of 2 the walk goes on from the
// current successor of q instead, with q and q2 unchanged.
void MoneyAmounts(Tokenizer& tz)
{
    Token* q = nullptr;
    Token* q2 = nullptr;
    Token* a = tz.GetFinalHead();
    while (a) {
        Token* next = a->next;
        if (a->selected && a->type == Token::kText) {
            if (q && SeparateOverlappingAmounts(tz, a, q, false) == 2) {
                a = q->next;
                continue;
            }
            if (q2 && a->AsText().meanFontSize > 20)
                SeparateOverlappingAmounts(tz, a, q2, true);
            q2 = q;
            q = a;
        }
        a = next;
    }
}

// Walks the list and gathers rows into a block with one set of columns. Step prepares a token,
// Placement finds its column, and then the token is taken in (Continue), widens or merges columns,
// or ends the block. Ending a block often means jumping back to an earlier token, so tokens can be
// met more than once. Column edges are in twentieths of a token's units. A token's columnNumber
// counts from 1, the indexes into set_ and links_ from 0.
class ColumnWalk {
public:
    explicit ColumnWalk(Tokenizer& t) : t_(t), m_(Twentieths(t.GetOptions().GetColParMinWidth())) {}
    void Run();

private:
    // What a step leaves the walk to do.
    enum class Go { kNext, kAt, kEnd };

    // With S_ at -1 the next accepted token opens a new block. P_, F_, E_ and splitRow_ survive on
    // purpose: a walk sent back to F_ must still know the row at which to split.
    void Reset()
    {
        set_.n = 0;
        S_ = -1;
        links_.count = 0;
        skipRow_ = -1;
    }
    // Moves the walk to t, which may lie before the current token. Null ends the walk, so callers
    // can pass a successor unchecked.
    Go At(Token* t)
    {
        T_ = t;
        return t ? Go::kAt : Go::kEnd;
    }
    Go Step(Token* T);
    Go Placement(Token* T);
    Go SingleColumn(Token* T, int e);
    Go Span(Token* T, int a, int b, int e, int X);
    Go Merge(Token* T, int a, int b, int e);
    Go BlockEnd(Token* T, int a, int b, int e);
    Go OrdinaryClose(Token* T);
    Go NewColumn(Token* T, int Y);
    Go Continue(Token* T);
    void AddLink(std::int32_t x, std::int32_t y);
    void Close(Token* F, Token* E, const ColumnSet& bounds);
    int Relation(const Token* a, const Token* b) const { return a && b ? ColumnRelation(*a, *b) : 0; }

    Tokenizer& t_;
    const std::int32_t m_;
    Token* T_ = nullptr;
    // The first candidate of the list without a column entry. Merges of columns renumber from here
    // on, not just from the start of the block.
    Token* W_ = nullptr;
    Token* P_ = nullptr;
    Token* F_ = nullptr;
    // The last token before the current row, thus the end of the block if this row turns out not
    // to belong to it.
    Token* E_ = nullptr;
    std::int32_t S_ = -1;
    ColumnSet set_;
    ColumnLinks links_;
    // The number of links at the start of the step; links added during the step count from the
    // next one on.
    int k_ = 0;
    Token* rowFirst_ = nullptr;
    std::int32_t snapRow_ = -1;
    Token* snapEnd_ = nullptr;
    Token* snapRestart_ = nullptr;
    ColumnSet snap_;
    int snapLinks_ = 0;
    // Usually the last token of the previous row. Large text in a block's first row is compared
    // with it instead of P_.
    Token* ref_ = nullptr;
    int c_ = 0, d_ = 0;
    bool alone_ = false, ruleAbove_ = false, renumbered_ = false, confirmed_ = false;
    // The row at which a second pass over the block must close it; -1 when no split is pending,
    // which is also the condition for searching for one.
    std::int32_t splitRow_ = -1;
    std::int32_t skipRow_ = -1;
    Token* storedFirst_ = nullptr;
    Token* storedLast_ = nullptr;
    std::int32_t TL_ = 0, TR_ = 0;
};

// Takes column numbers from 1 and stores them as ordered indexes from 0, so 3 and 1 become lo 0
// and hi 2. Links beyond the capacity are dropped. Equal numbers are stored too, but Span ignores
// them.
void ColumnWalk::AddLink(std::int32_t x, std::int32_t y)
{
    if (links_.count >= ColumnLinks::kLinks)
        return;
    links_.lo[links_.count] = std::min(x, y) - 1;
    links_.hi[links_.count] = std::max(x, y) - 1;
    ++links_.count;
}

void ColumnWalk::Close(Token* F, Token* E, const ColumnSet& bounds)
{
    if (!F || !E)
        return;
    // A block that directly follows the last stored one is offered as its continuation. If
    // StoreColumnSet returns true, both are regrouped as one from storedFirst_; otherwise the new
    // block stands alone and becomes the start for later continuations.
    if (storedLast_ && storedLast_->next == F) {
        const bool widened = StoreColumnSet(t_, bounds, true);
        if (widened && storedFirst_) {
            RegroupBlock(t_, storedFirst_, E);
        } else {
            RegroupBlock(t_, F, E);
            storedFirst_ = F;
        }
    } else {
        StoreColumnSet(t_, bounds, false);
        RegroupBlock(t_, F, E);
        storedFirst_ = F;
    }
    storedLast_ = E;
}

void ColumnWalk::Run()
{
    // The entries describe the regions of this run's final list; a second
    // run on the page would otherwise number its regions after the first's.
    t_.colParColumns.clear();
    MoneyAmounts(t_);
    for (Token* t = t_.GetFinalHead(); t; t = t->next)
        if (IsCandidate(t) && t->colParIndex < 0) {
            W_ = t;
            break;
        }
    if (!W_)
        return;
    std::unordered_map<const Token*, int> visits;
    T_ = W_;
    while (T_) {
        // Every jump back counts; a token met too often ends the walk with
        // the list whole.
        if (++visits[T_] > kColumnWalkVisits)
            return;
        // Only At moves T_, so after kNext it is still the token just looked at and its successor
        // is next.
        const Go go = Step(T_);
        if (go == Go::kEnd)
            return;
        if (go == Go::kNext)
            T_ = T_->next;
    }
}

ColumnWalk::Go ColumnWalk::Step(Token* T)
{
    // NewColumn writes at index set_.n, so a full set has to end the walk before another token is
    // placed.
    if (t_.colParColumns.size() >= 100 || set_.n >= ColumnSet::kColumns)
        return Go::kEnd;
    if (!IsCandidate(T) || T->colParIndex >= 0 || T->rowNumber <= skipRow_)
        return Go::kNext;
    c_ = d_ = 0;
    ruleAbove_ = false;
    k_ = S_ == -1 ? 0 : links_.count;
    TL_ = Twentieths(T->left);
    TR_ = Twentieths(std::max(T->right, T->leaderRight));
    if (P_ && S_ != -1) {
        c_ = Relation(T, P_);
        // Text clearly larger than its neighbour, such as 16 beside 10, may belong to a token
        // further left, so up to four tokens before P_ are tried as well.
        if (c_ == 0 && P_->rowNumber == T->rowNumber && SizeOf(T) > 1.5 * SizeOf(P_)) {
            int looked = 0;
            for (Token* q = P_->prev; q && IsCandidate(q) && looked < 4; q = q->prev, ++looked)
                if ((d_ = Relation(T, q)) != 0)
                    break;
        }
    }
    const TextToken& text = T->AsText();
    if (S_ != -1 && T->rowNumber > S_) {
        alone_ = false;
        // As long as the block has fewer than two columns, an unrelated token on a later row may
        // start a fresh block. It does not if one of the next four tokens still relates to P_.
        if (set_.n < 2 && c_ == 0 && (!P_ || P_->rowNumber < T->rowNumber)) {
            alone_ = true;
            int looked = 0;
            for (Token* q = T->next; P_ && q && IsCandidate(q) && looked < 4; q = q->next, ++looked)
                if (Relation(q, P_) != 0) {
                    alone_ = false;
                    break;
                }
        }
        if (P_ && P_->prev && P_->prev->rowNumber == P_->rowNumber && !alone_ && Relation(T, P_->prev) != 0)
            d_ = 1;
        // Links exist and this token begins elsewhere, left of P_ or below it. That counts as
        // proof of columns and spares the block the check by ValidateColumnSet.
        if (P_ && c_ == 0 && d_ == 0 && k_ > 0 && (T->right < P_->left || T->top > P_->bottom))
            confirmed_ = true;
    } else {
        alone_ = S_ == -1;
        const Quelm::WString& s = text.GetText();
        if (S_ != -1 && rowFirst_ && rowFirst_->rowNumber == T->rowNumber && SizeOf(rowFirst_) < 0.8 * SizeOf(T) &&
            s.size() != 1 && !(s.size() > 0 && s[0] == u'-')) {
            c_ = ref_ ? Relation(T, ref_) : 1;
            if (c_ != 0 && k_ > 0 && ref_ && (T->right < ref_->left || T->top > ref_->bottom))
                confirmed_ = true;
        }
    }
    // A large initial letter standing just left of a column.
    if (c_ != 0 && text.GetText().size() == 1 && SizeOf(T) > 15 && set_.n > 0)
        for (int i = 0; i < set_.n; ++i)
            if (set_.L[i] - 10 < TR_ && TR_ < set_.L[i] + 2) {
                // The letter's right edge lies within 10 twentieths before the column or less than
                // 2 past its start. Moving it by 1.1, which is 22 twentieths, takes it clear of
                // the slack: with the column at 200, an edge at 201 goes to 179, below 190. The
                // token itself is changed, so TL_ and TR_ must be computed again.
                T->left -= 1.1f;
                T->right -= 1.1f;
                T->textRight -= 1.1f;
                TL_ = Twentieths(T->left);
                TR_ = Twentieths(T->right);
            }
    // Opens a block at T. Clearing P_ cuts the relation to earlier tokens, and snapRow_ at -1
    // makes the code below treat T as the start of a row.
    if (alone_ && k_ == 0 && c_ == 0 && d_ == 0) {
        F_ = T;
        S_ = T->rowNumber;
        set_.n = 0;
        ref_ = E_;
        E_ = nullptr;
        P_ = nullptr;
        snapRow_ = -1;
    }
    if (T->rowNumber <= snapRow_)
        return Placement(T);
    // A new row starts.
    snapEnd_ = E_;
    // Together with snapEnd_ this allows a close one row earlier: when row r begins, snapEnd_ is
    // the last token before row r - 1 and snapRestart_ the first token of row r - 1. Both must be
    // taken before E_ and rowFirst_ move on.
    snapRestart_ = rowFirst_;
    snap_ = set_;
    snapLinks_ = k_;
    E_ = P_;
    if (P_)
        ref_ = P_;
    renumbered_ = false;
    const std::int32_t oldSnapRow = snapRow_;
    if (splitRow_ > 0 && T->rowNumber >= splitRow_) {
        // Cleared before anything else, so that the block starting at T can search for a split of
        // its own.
        splitRow_ = -1;
        if (!confirmed_ && k_ == 0 && c_ == 0 && (T->rowNumber - S_ <= 4 || !ValidateColumnSet(t_, F_, P_, set_))) {
            Reset();
            return At(T);
        }
        confirmed_ = false;
        const int earlier = set_.n;
        if (c_ != 0 || d_ != 0 || k_ > 0)
            MergeNarrowColumns(t_, W_, F_, P_, set_, k_, links_);
        if (set_.n > 1) {
            if (set_.n < earlier)
                RenumberColumns(F_, P_, set_, 0, links_);
            if (set_.n > 1)
                Close(F_, E_, set_);
        }
        Reset();
        return At(T);
    }
    bool crosses = false;
    const Options& o = t_.GetOptions();
    // A rule matters only between two rows of an open block. After a restart at T, P_ is null and
    // the same rule is not judged again, which would otherwise restart the walk at T repeatedly.
    if (o.GetUseHorGraphicLines() && !t_.horLines.empty() && P_ && oldSnapRow >= 1) {
        for (const VGLine& h : t_.horLines) {
            if (!(h.position > P_->bottom && h.position < T->top + 1 &&
                  std::llabs(std::int64_t{TruncateToInt(h.end - h.start)}) > TruncateToInt(o.GetHorGraphicLineMinLen())))
                continue;
            ruleAbove_ = true;
            crosses = true;
            // The rule does not cross if it stays between the neighbours of a single column. With
            // columns 0 to 2000 and 2200 to 4200, a rule from 10 to 105 ends before 2200 / 20 =
            // 110 and belongs to the first; one from 10 to 150 crosses both.
            for (int j = 0; j < set_.n; ++j)
                if ((j == 0 || h.start > set_.R[j - 1] / 20.0) && (j == set_.n - 1 || h.end < set_.L[j + 1] / 20.0))
                    crosses = false;
            break;
        }
    }
    rowFirst_ = T;
    snapRow_ = T->rowNumber;
    if (crosses) {
        if (set_.n > 1)
            return Span(T, 0, set_.n - 1, set_.n - 1, 0);
        Reset();
        return At(T);
    }
    return Placement(T);
}

// Finds the column e that the token touches, left edge first and then right edge, with 10
// twentieths of slack, and X, a second column it reaches. With columns 0 to 2000 and 2200 to 4200,
// a token from 100 to 2300 gives e 0 and X 1 and goes to Span, while one from 4300 to 5000 touches
// neither and becomes column 2.
ColumnWalk::Go ColumnWalk::Placement(Token* T)
{
    const int n = set_.n;
    const std::int32_t* L = set_.L;
    const std::int32_t* R = set_.R;
    int e = -1, X = -1;
    for (int i = 0; i < n && e < 0; ++i)
        if (L[i] - 10 < TL_ && TL_ < R[i] + 10) {
            e = i;
            X = i >= 1 && TL_ < R[i - 1] + 10 ? i - 1 : -1;
            for (int j = n - 1; j > i; --j)
                if (L[j] - 10 < TR_) {
                    X = j;
                    break;
                }
        }
    if (e < 0)
        for (int i = 0; i < n && e < 0; ++i)
            if (L[i] - 10 < TR_ && TR_ < R[i] + 10) {
                e = i;
                X = i + 1 < n && L[i + 1] - 10 < TR_ ? i + 1 : -1;
            }
    if (e >= 0) {
        for (int j = 0; j < e; ++j)
            if (TL_ < R[j] + 10) {
                X = j;
                break;
            }
        if (X >= 0)
            return Span(T, std::min(e, X), std::max(e, X), e, X);
        return SingleColumn(T, e);
    }
    // The token touches no column with either edge. Y is the place of a new column before, after
    // or between the existing ones, provided the token keeps clear of its neighbours by the slack.
    int Y = -1;
    if (n == 0) {
        Y = 0;
    } else {
        if (TR_ <= L[0] - 10)
            Y = 0;
        if (TL_ >= R[n - 1] + 10)
            Y = n;
        for (int j = 0; j + 1 < n; ++j)
            if (R[j] + 10 < TL_ && TR_ < L[j + 1] - 10)
                Y = j + 1;
    }
    if (Y >= 0)
        return NewColumn(T, Y);
    // The token starts before a column and ends after it, so neither edge fell inside. Over a
    // column from 400 to 800, a token from 100 to 1000 widens that column; if it covers a second
    // one too, it spans both.
    e = n - 1;
    for (int j = 0; j < n; ++j)
        if (L[j] > TL_) {
            e = j;
            break;
        }
    X = -1;
    for (int j = n - 1; j > e; --j)
        if (L[j] < TR_) {
            X = j;
            break;
        }
    if (X >= 0)
        return Span(T, e, X, e, X);
    return SingleColumn(T, e);
}

ColumnWalk::Go ColumnWalk::SingleColumn(Token* T, int e)
{
    int rel = 0;
    bool seen = false;
    // Back over the run of this column's tokens nearest before P. The run
    // may reach past the block's first token into rows that an earlier,
    // dropped block numbered.
    for (Token* q = P_ ? P_->prev : nullptr; q; q = q->prev) {
        const bool ofColumn = IsCandidate(q) && q->columnNumber == e + 1;
        if (!ofColumn && seen)
            break;
        rel = Relation(T, q);
        if (ofColumn) {
            seen = true;
            if (rel == 1)
                break;
        }
    }
    const bool conflict = (c_ == 1 && P_ && e + 1 == P_->columnNumber) ||
                          (d_ == 1 && P_ && P_->prev && e + 1 == P_->prev->columnNumber) || rel == 1;
    if (!conflict) {
        set_.L[e] = std::min(set_.L[e], TL_);
        set_.R[e] = std::max(set_.R[e], TR_);
        T->columnNumber = e + 1;
        return Continue(T);
    }
    // The clash lies in the block's first row, so there is no finished row to close. The whole row
    // is skipped; skipRow_ is set after Reset because Reset clears it.
    if (!E_) {
        Reset();
        rowFirst_ = nullptr;
        skipRow_ = T->rowNumber;
        return At(T);
    }
    if (splitRow_ == -1 && T->rowNumber - S_ > 5) {
        splitRow_ = FindColumnSplitRow(t_, F_, T, set_, S_, e);
        if (splitRow_ > 0) {
            Reset();
            return At(F_);
        }
    }
    // Closes the block one row earlier than usual and walks the previous row again, so that this
    // row can open the next block together with the current one. It applies only if no columns
    // were added or renumbered in the current row.
    if (c_ != 0 && d_ == 0 && k_ == 0 && snapEnd_ && !renumbered_ && set_.n == snap_.n && T->rowNumber - S_ > 4) {
        ColumnLinks none;
        MergeNarrowColumns(t_, W_, F_, snapEnd_, snap_, 0, none);
        if (snap_.n < 2) {
            Reset();
            return At(T);
        }
        Close(F_, snapEnd_, snap_);
        Reset();
        return At(snapRestart_);
    }
    return OrdinaryClose(T);
}

// Ends the block at E_ and walks the current row again from its first token as the start of the
// next block. With fewer than two columns left nothing is stored, and the walk starts afresh at T.
ColumnWalk::Go ColumnWalk::OrdinaryClose(Token* T)
{
    const int earlier = set_.n;
    if (c_ != 0 || d_ != 0 || k_ > 0) {
        if (renumbered_ || set_.n != snap_.n)
            RenumberColumns(F_, E_, set_, k_, links_);
        MergeNarrowColumns(t_, W_, F_, E_, set_, snapLinks_, links_);
    }
    if (set_.n > 1 && E_) {
        if (set_.n < earlier || snap_.n < set_.n)
            RenumberColumns(F_, E_, set_, 0, links_);
        if (set_.n > 1) {
            Close(F_, E_, set_);
            Reset();
            return At(rowFirst_);
        }
    }
    Reset();
    return At(T);
}

// The token reaches from column a to column b. If two of these columns have the minimum width, or
// a link joins columns within the range, they are real columns and the block ends; otherwise they
// are taken for pieces of one column and merge.
ColumnWalk::Go ColumnWalk::Span(Token* T, int a, int b, int e, int X)
{
    bool linked = false;
    if (c_ != 0 && P_ && (P_->columnNumber - 1 == e || P_->columnNumber - 1 == X))
        linked = true;
    else if (c_ != 0 && d_ != 0 && P_ && P_->prev && P_->prev->rowNumber == P_->rowNumber &&
             (P_->prev->columnNumber - 1 == e || P_->prev->columnNumber - 1 == X))
        linked = true;
    else
        for (int i = 0; i < std::min(k_, links_.count) && !linked; ++i)
            linked = links_.lo[i] < links_.hi[i] && a <= links_.lo[i] && links_.hi[i] <= b;
    int wide = 0;
    for (int j = a; j <= b; ++j)
        if (set_.R[j] - set_.L[j] >= m_)
            ++wide;
    if (wide >= 2 || linked)
        return BlockEnd(T, a, b, e);
    return Merge(T, a, b, e);
}

ColumnWalk::Go ColumnWalk::Merge(Token* T, int a, int b, int e)
{
    // Merging two columns would leave none to tell apart, so the block is dropped. In its first
    // row the walk must go on after T, since restarting at the row's first token would build the
    // same block again.
    if (ruleAbove_ || set_.n <= 2) {
        const bool firstRow = S_ == T->rowNumber;
        Reset();
        P_ = nullptr;
        return firstRow ? At(T->next) : At(rowFirst_);
    }
    T->columnNumber = e + 1;
    // Columns a .. b become a, renumbered from W to the end of the list.
    if (a < b)
        MergeColumnRange(a, b, W_, W_, nullptr, set_, links_.count, links_);
    set_.L[a] = std::min(set_.L[a], TL_);
    set_.R[a] = std::max(set_.R[a], TR_);
    return Continue(T);
}

ColumnWalk::Go ColumnWalk::BlockEnd(Token* T, int a, int b, int e)
{
    // Without links or a relation the block still has to prove itself: under five rows it merges,
    // from there on ValidateColumnSet decides, and a failed block is dropped.
    if (!confirmed_ && k_ == 0 && c_ == 0) {
        if (T->rowNumber - S_ < 5) {
            // Too short to judge: the columns merge instead, when they may.
            return Merge(T, a, b, e);
        }
        confirmed_ = ValidateColumnSet(t_, F_, E_, set_);
        if (!confirmed_) {
            Reset();
            return At(rowFirst_);
        }
    }
    confirmed_ = false;
    if (splitRow_ == -1 && T->rowNumber - S_ >= 6) {
        splitRow_ = FindColumnSplitRow(t_, F_, T, set_, S_, -1);
        if (splitRow_ > 0) {
            Reset();
            return At(F_);
        }
    }
    return OrdinaryClose(T);
}

ColumnWalk::Go ColumnWalk::NewColumn(Token* T, int Y)
{
    if (Y < set_.n) {
        // Runs from the last column down so that no edge is overwritten and no token is moved
        // twice. With three columns and Y = 1, tokens of column 3 become 4 before those of column
        // 2 become 3, which leaves 2 free for T. The links shift in step.
        for (int j = set_.n - 1; j >= Y; --j) {
            set_.L[j + 1] = set_.L[j];
            set_.R[j + 1] = set_.R[j];
            for (Token* t = F_; t && t != T; t = t->next)
                if (IsCandidate(t) && t->columnNumber == j + 1) {
                    t->columnNumber = j + 2;
                    renumbered_ = true;
                }
            for (int i = 0; i < links_.count; ++i) {
                if (links_.lo[i] == j)
                    links_.lo[i] = j + 1;
                if (links_.hi[i] == j)
                    links_.hi[i] = j + 1;
            }
        }
    }
    set_.L[Y] = TL_;
    set_.R[Y] = TR_;
    T->columnNumber = Y + 1;
    ++set_.n;
    return Continue(T);
}

ColumnWalk::Go ColumnWalk::Continue(Token* T)
{
    // Links are recorded for related tokens, and also looked for when the walk skips a column, for
    // instance from column 1 to column 3. The loop below then tries the tokens on the row of P_
    // and on the row above T.
    if (P_ && (c_ != 0 || d_ != 0 || T->columnNumber - P_->columnNumber > 1) && k_ < ColumnLinks::kLinks) {
        if (c_ != 0)
            AddLink(T->columnNumber, P_->columnNumber);
        for (Token* q = P_->prev; q && (q->rowNumber == P_->rowNumber || q->rowNumber == T->rowNumber - 1); q = q->prev)
            if (IsCandidate(q) && Relation(T, q) != 0)
                AddLink(T->columnNumber, q->columnNumber);
    }
    Token* N = T->next;
    while (N && !IsCandidate(N))
        N = N->next;
    // The direct predecessor of N becomes P_, even if it is not T but a token that was skipped on
    // the way.
    Token* B = N ? N->prev : nullptr;
    bool fails = false;
    if (N) {
        const Options& o = t_.GetOptions();
        double height = 0;
        if (const std::shared_ptr<Page>& page = t_.GetPage())
            height = page->GetSize(t_.GetSwitches().IsSet(ConversionSwitches::kPageRotation)).height;
        if (N->bottom > height - o.GetFooterDistance()) {
            if (set_.n == 0)
                fails = true;
            // In the footer area each remaining candidate of the row must fit inside one existing
            // column, slack included. One that does not, such as a centred line across the gap,
            // ends the block before this row.
            for (Token* q = N; q && q->rowNumber == N->rowNumber && !fails; q = q->next) {
                if (!IsCandidate(q))
                    continue;
                bool fits = false;
                for (int j = 0; j < set_.n && !fits; ++j)
                    fits = q->left * 20 > set_.L[j] - 10 && set_.R[j] + 10 > q->right * 20;
                fails = !fits;
            }
        }
        if (!fails && N->colParIndex < 0) {
            P_ = B;
            return At(N);
        }
    }
    // Reached when the list ends, the footer row does not fit, or N already has a column entry. T
    // is then the last token of the block, not the end of the previous row.
    E_ = T;
    bool validated = true;
    if (!confirmed_ && links_.count == 0) {
        // With fewer than four rows below the first one, an unproven block is not stored, but the
        // walk may still go on from N.
        if (T->rowNumber - S_ < 4)
            validated = false;
        else
            validated = ValidateColumnSet(t_, F_, T, set_);
    }
    if (validated) {
        confirmed_ = false;
        if (splitRow_ == -1 && T->rowNumber - S_ >= 6) {
            splitRow_ = FindColumnSplitRow(t_, F_, T, set_, S_, -1);
            if (splitRow_ > 0) {
                Reset();
                ref_ = T;
                return At(F_);
            }
        }
        const int earlier = set_.n;
        MergeNarrowColumns(t_, W_, F_, T, set_, links_.count, links_);
        if (set_.n < 2)
            return Go::kEnd;
        if (set_.n < earlier) {
            RenumberColumns(F_, T, set_, 0, links_);
            if (set_.n < 2)
                return Go::kEnd;
        }
        Close(F_, E_, set_);
    }
    if (!N || fails)
        return Go::kEnd;
    Reset();
    ref_ = T;
    return At(N);
}

} // namespace

// Each call uses a fresh walk, so no block state carries over; the results stay in the tokenizer's
// colParColumns and in its tokens.
void BuildColumnParagraphs(Tokenizer& tokenizer)
{
    ColumnWalk(tokenizer).Run();
}

} // namespace Zorvane::Vexel
