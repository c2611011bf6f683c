/*
 * Keeps a page's tokens in one doubly linked chain and looks after it from building to deletion.
 * The three Add...Token methods pass a non-text token to AppendToken, which makes it current,
 * finalizes the text token it replaces and then links the two. AddHyperLink works on the current
 * token, so that must be a text token at the time of the call. DeleteToken takes one token out and
 * repairs the pointers that name it, while the destructor frees whole lists through their next
 * links. A change that could leave the anchor index holding a deleted token has to invalidate it.
 */
#include "vexel/tokens/tokenizer/Tokenizer.h"

#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/document/Page.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/tokens/token/BitmapToken.h"

namespace Zorvane::Vexel {

namespace {

// Bitmaps get a branch of their own in AppendToken; the other two kinds share one path there.
enum AppendKind { kAppendBitmap = 0, kAppendControl = 1, kAppendVGPicture = 2 };

} // namespace

Tokenizer::Tokenizer(int textDocument, std::shared_ptr<Page> page, const Options& options,
                     std::shared_ptr<FontTrackers> fonts, const ConversionSwitches& switches)
    : page_(std::move(page)), textDocument_(textDocument != 0), options_(options), fonts_(std::move(fonts)),
      receivedSwitches_(switches), switches_(switches)
{
    shapes = std::make_shared<ShapeList>();
    shapeIterator = Iterator<ShapeList>(shapes, shapes->end());
    clipPoints = std::make_shared<std::list<ClipPoint>>();
    clipPointIterator = Iterator<std::list<ClipPoint>>(clipPoints, clipPoints->end());
    // The parameter was moved from in the initializer list, so the member is what has to be
    // tested.
    if (!page_)
        Raise(wrongParam, "Vexel::Tokenizer::Tokenizer", 176);
    drawnX_.assign(kCapacity, 0.0f);
    drawnAdvance_.assign(kCapacity, 0.0f);
    // With spreadsheet output the three vectors stay empty, so code that indexes them by column
    // has to know the switch first.
    if (!switches_.IsSet(ConversionSwitches::kSpreadsheetOutput)) {
        columnBounds.lefts.assign(kCapacity, 0.0f);
        columnBounds.rights.assign(kCapacity, 0.0f);
        columnBounds.tops.assign(kCapacity, 0.0f);
    }
}

Tokenizer::~Tokenizer()
{
    ClearTableSorters();
    // Both heads may name the same list, which is then freed once, through keptHead_.
    if (chainHead_ != keptHead_)
        DeleteTokenList(chainHead_);
    DeleteTokenList(finalHead_);
    DeleteTokenList(keptHead_);
}

void DeleteTokenList(Token* first)
{
    while (first) {
        // Read before the delete, since the link goes with the token; a null first makes the call
        // do nothing.
        Token* next = first->next;
        delete first;
        first = next;
    }
}

bool Tokenizer::SetAsideRotated() const
{
    return !options_.GetRotTokensToExcel() || !switches_.IsSet(ConversionSwitches::kPageRotation);
}

void Tokenizer::SetPageSize(const Quelm::Size<Space>& size)
{
    pageSize_ = size;
}

void Tokenizer::ClearLastCode()
{
    lastCode_ = 0;
    repeatedUnderscore_ = false;
    // The next walk then has to sync the index again, even one marked as a repeat.
    anchorIndex_.Invalidate();
}

std::size_t Tokenizer::CurrentTextLength() const
{
    if (!current_ || current_->type != Token::kText)
        return 0;
    return current_->AsText().GetText().size();
}

void Tokenizer::ResetGaps()
{
    smallestGap_ = -1.0f;
    largestGap_ = -1.0f;
}

void Tokenizer::Finalize(Token* token, bool setAsideRotated)
{
    // The token must be a text token. The dot tracker is passed by address, so its state must be
    // settled before this call.
    token->AsText().Finalize(&dotTracker_, options_, fonts_, switches_.IsSet(ConversionSwitches::kSpreadsheetOutput),
                             setAsideRotated, textDocument_);
}

void Tokenizer::AddBitmapToken(std::unique_ptr<Token>& token)
{
    if (!token)
        Raise(wrongParam, "Vexel::Tokenizer::AddBitmapToken", 3566);
    AppendToken(token, kAppendBitmap);
}

void Tokenizer::AddControlToken(std::unique_ptr<Token>& token)
{
    if (!token)
        Raise(wrongParam, "Vexel::Tokenizer::AddControlToken", 3642);
    AppendToken(token, kAppendControl);
}

void Tokenizer::AddVGPictureToken(std::unique_ptr<Token>& token)
{
    if (!token)
        Raise(wrongParam, "Vexel::Tokenizer::AddVGPictureToken", 3706);
    AppendToken(token, kAppendVGPicture);
}

// Gap values of a replaced text token with characters outlast a bitmap's arrival until
// RestoreDroppedSpaces has run, and ResetGaps clears them after it; a control or picture token
// clears them at once.
void Tokenizer::AppendToken(std::unique_ptr<Token>& token, int kind)
{
    Token* old = current_;
    const bool oldIsText = old && old->type == Token::kText;
    const std::size_t oldLength = oldIsText ? old->AsText().GetText().size() : 0;
    if (kind == kAppendBitmap) {
        if (old && (!oldIsText || oldLength == 0))
            ResetGaps();
        if (old && (!oldIsText || oldLength <= 1)) {
            firstGapReference_ = -1.0;
            firstGapArmed_ = false;
        }
        repeatedUnderscore_ = false;
    } else {
        if (old) {
            ResetGaps();
            if (oldLength < 2) {
                firstGapReference_ = -1.0;
                firstGapArmed_ = false;
            }
        }
        token->textRight = token->right;
    }
    if (anchorToken_)
        token->anchor = anchorToken_;
    // Ownership passes from the caller's pointer to the chain here.
    Token* fresh = token.release();
    current_ = fresh;
    if (old) {
        if (oldIsText) {
            // Must come before Finalize, which gets the tracker: a run of five dots is forgotten
            // here, one of six is kept and flagged.
            if (dotTracker_.count < 6)
                dotTracker_ = DotRunTracker{};
            else
                dotTracker_.runFound = true;
            Finalize(old, kind == kAppendBitmap ? SetAsideRotated() : false);
        }
        old->next = fresh;
        fresh->prev = old;
        RestoreDroppedSpaces(old);
        ResetGaps();
    } else {
        chainHead_ = fresh;
    }
}

void Tokenizer::AddHyperLink(double x, double y)
{
    if (!current_)
        Raise(wrongParam, "Vexel::Tokenizer::AddHyperLink", 325);
    if (current_->type != Token::kText)
        Raise(operationNotAvailable, "Vexel::Tokenizer::AddHyperLink", 329, ToWString(static_cast<int>(current_->type)));
    TextToken& t = current_->AsText();
    const LinkArea* found = nullptr;
    for (const LinkArea& a : linkAreas) {
        const double xl = std::min(a.x0, a.x1), xr = std::max(a.x0, a.x1);
        const double yt = std::min(a.y0, a.y1), yb = std::max(a.y0, a.y1);
        // The sides count as inside but the top and bottom edges do not, so a point on the edge
        // shared by two stacked areas hits neither; of overlapping areas the first in the list
        // wins.
        if (x >= xl && x <= xr && y > yt && y < yb) {
            found = &a;
            break;
        }
    }
    const auto count = static_cast<std::int32_t>(t.GetText().size());
    if (!found) {
        t.linkOpen = false;
    } else if (t.linkOpen) {
        if (!t.linkRuns.empty())
            t.linkRuns.back().last = count;
    } else if (t.linkRuns.size() < 2) {
        // A token takes two runs at most. With four characters in the token the new run is {4, 4},
        // and later calls that hit an area move its end to the count of that time.
        t.linkOpen = true;
        t.linkRuns.push_back(LinkRun{count, count, found->target});
    }
}

std::size_t Tokenizer::GetColParColNum(std::size_t table) const
{
    if (table >= colParColumns.size())
        Raise(wrongParam, "Vexel::Tokenizer::GetColParColNum", 3995, ToWString(static_cast<std::uint64_t>(table)));
    return colParColumns[table].size();
}

std::int32_t Tokenizer::GetColParColPos(std::size_t table, std::size_t column) const
{
    if (table >= colParColumns.size())
        Raise(wrongParam, "Vexel::Tokenizer::GetColParColPos", 4007, ToWString(static_cast<std::uint64_t>(table)));
    // Needs the table check first, because it indexes with table.
    if (column >= colParColumns[table].size())
        Raise(wrongParam, "Vexel::Tokenizer::GetColParColPos", 4011, ToWString(static_cast<std::uint64_t>(column)));
    return colParColumns[table][column].position;
}

std::int32_t Tokenizer::GetColParColWidth(std::size_t table, std::size_t column) const
{
    if (table >= colParColumns.size())
        Raise(wrongParam, "Vexel::Tokenizer::GetColParColWidth", 4023, ToWString(static_cast<std::uint64_t>(table)));
    if (column >= colParColumns[table].size())
        Raise(wrongParam, "Vexel::Tokenizer::GetColParColWidth", 4027, ToWString(static_cast<std::uint64_t>(column)));
    return colParColumns[table][column].width;
}

void Tokenizer::ClearTableSorters()
{
    for (TableSorters& s : tableSorters) {
        // A sorter still shared elsewhere lives on; this gives up the tokenizer's own hold.
        s.third.reset();
        s.second.reset();
        s.first.reset();
    }
    tableSorters.clear();
}

void Tokenizer::DeleteToken(Token* token)
{
    if (!token)
        return;
    // The index may hold the token's address, so it is dropped before anything is unlinked.
    anchorIndex_.Invalidate();
    Token* prev = token->prev;
    Token* next = token->next;
    // A neighbour is relinked just when it really points at the token, so a token linked to
    // nothing disturbs no one.
    if (prev && prev->next == token)
        prev->next = next;
    if (next && next->prev == token)
        next->prev = prev;
    if (next && next->anchor == token)
        next->anchor = token->anchor;
    // Anchors and overlap targets may name the token from anywhere in the
    // chain; the chain is walked once.
    for (Token* t = chainHead_; t; t = t->next) {
        // A token that is its own anchor would hand on an address about to be deleted, so null is
        // used instead.
        if (t->anchor == token)
            t->anchor = token->anchor != token ? token->anchor : nullptr;
        if (t->overlapped == token)
            t->overlapped = nullptr;
    }
    if (chainHead_ == token)
        chainHead_ = next;
    // Going back first keeps the end of the chain current: with a, b and a current c, deleting c
    // makes b current.
    if (current_ == token)
        current_ = prev ? prev : next;
    if (anchorToken_ == token)
        anchorToken_ = token->anchor != token ? token->anchor : nullptr;
    if (pending_ == token)
        pending_ = nullptr;
    if (finalHead_ == token)
        finalHead_ = nullptr;
    if (keptHead_ == token)
        keptHead_ = nullptr;
    // Comes last, because the repairs above still read the token's anchor.
    delete token;
}

} // namespace Zorvane::Vexel
