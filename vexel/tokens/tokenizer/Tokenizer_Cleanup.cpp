// Editing the chain outside the glyph-by-glyph work: joining, trimming and
// splitting text tokens, the end-of-page passes and the page bookkeeping.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "vexel/core/document/Page.h"
#include "vexel/tokens/tokenizer/TokenizerGlyph.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"
#include "vexel/util/text/Classifiers.h"

namespace Zorvane::Vexel {

namespace {

// geometryOf in JoinTextTokens returns this by reference, so it needs to outlive the call; a
// temporary would leave the caller with a dangling reference.
const GlyphGeometry kNoGeometry{};

// Accepts null, so chain ends can be passed straight in. It does not look at isEmpty; callers that
// care test that flag themselves.
bool HasText(const Token* t)
{
    return t && t->type == Token::kText && !t->AsText().GetText().empty();
}

// Spaces one join may insert: a gap far beyond the token's advance (bad
// input) must not make millions of characters.
constexpr std::int32_t kMaxJoinSpaces = static_cast<std::int32_t>(Tokenizer::kCapacity);

} // namespace

// Puts second's text into first and leaves second itself in the chain for the caller to delete.
// False comes back only when both are the same token; true also covers the cases where there was
// nothing to take over. A newLeft of 0 or more moves the leading token so that it starts there,
// and a negative one means no move.
bool JoinTextTokens(Tokenizer& tokenizer, Token* first, Token* second, float newLeft)
{
    if (first == second)
        return false;
    tokenizer.ForgetAnchorIndex();
    if (!first || !second || second->type != Token::kText || second->AsText().GetText().empty() || second->isEmpty ||
        first->type != Token::kText)
        return true;
    TextToken& A = first->AsText();
    const TextToken& B = second->AsText();
    const float ha = A.bottom - A.top, hb = B.bottom - B.top;
    // Reading order is normally left to right. If the vertical centres lie more than a quarter of
    // the smaller height apart and one token's horizontal centre falls inside the other's span,
    // the two are stacked and the upper one leads. For A at top 0, bottom 10 and B at top 12,
    // bottom 22, the sums 10 and 34 put A first even if B starts further left.
    bool aFirst = B.left > A.left;
    if (std::fabs(A.top + A.bottom - B.bottom - B.top) > std::min(0.5f * ha, 0.5f * hb) &&
        ((2 * B.left < A.left + A.right && A.left + A.right < 2 * B.right) ||
         (2 * A.left < B.left + B.right && B.left + B.right < 2 * A.right)))
        aFirst = B.top + B.bottom > A.top + A.bottom;
    const TextToken& lead = aFirst ? A : B;
    const TextToken& trail = aFirst ? B : A;
    // t is how far the leading token moves left, u its right edge after that move, and gap the
    // room left before the trailing token, negative when they overlap.
    const float t = newLeft < 0 ? 0.0f : lead.left - newLeft;
    const float u = lead.right - t;
    const float e = trail.left;
    const float gap = e - u;
    const float w = std::max(A.meanAdvance, B.meanAdvance);
    // The gap is counted in the larger mean advance: gap 10 and advance 4 give 10.1 / 4, so two
    // spaces with a step of 5. A gap under a quarter of the advance, or an overlap, gives none.
    std::int32_t n = w > 0.1f && gap > 0 ? TruncateToInt((gap + 0.1) / w) : 1;
    float step = n > 0 && gap > 0 ? gap / static_cast<float>(n) : w;
    if (gap < 0.25f * w)
        n = 0;
    const bool keepGeometry = tokenizer.GetSwitches().IsSet(ConversionSwitches::kKeepGlyphGeometry);
    auto geometryOf = [&](const TextToken& tok, std::size_t i) -> const GlyphGeometry& {
        return keepGeometry && tok.HasGeometries() ? tok.GetGlyphGeometries()[i] : kNoGeometry;
    };
    // B's characters are read before A changes (they may not be the same
    // object, but B's values are copied first in any case).
    const Quelm::WString btext = B.GetText();
    const std::vector<std::int32_t> bfonts = B.GetFontIDs();
    const std::vector<float> bx = B.GetXPoses();
    std::vector<GlyphGeometry> bgeom;
    for (std::size_t i = 0; i < btext.size(); ++i)
        bgeom.push_back(geometryOf(B, i));
    const float bFontSize = B.fontSize, bLeft = B.left, bRight = B.right, bTextRight = B.textRight,
                bClosed = B.closedTextRight, bBottom = B.bottom, bTop = B.top;
    const std::int32_t bSingle = B.singleFontId;

    // A leads: its glyphs move by t, then the spaces and B's characters go on the end.
    if (aFirst) {
        const std::vector<float> ax = A.GetXPoses();
        for (std::size_t i = 0; i < ax.size(); ++i) {
            A.SetXPos(i, ax[i] - t);
            if (A.GetText()[i] == u' ' && i + 1 < ax.size())
                step = ax[i + 1] - (ax[i] - t);
        }
        // A space already inside A can replace the step, so the count is taken again. With gap 10
        // and step 3, 10 / 3 + 0.1 gives three spaces, and the step is then stretched to 3.33 so
        // that they fill the gap exactly.
        std::int32_t m = step > 0.1f && gap >= 0.25f * w ? TruncateToInt(gap / step + 0.1) : n;
        m = std::clamp(m, 0, kMaxJoinSpaces);
        if (m > 0 && gap > 0)
            step = gap / static_cast<float>(m);
        const std::int32_t spaceFont = A.GetFontIDs().empty() ? 0 : A.GetFontIDs().back();
        for (std::int32_t k = 0; k < m; ++k)
            A.AddCharBack(u' ', spaceFont, u + static_cast<float>(k) * step, kNoGeometry, true);
        // Characters of B that begin a fifth of an advance or more before A's end are dropped as
        // overlap. With u = 100 and w = 5 the limit is 99: one at 98 goes, one at 99.5 stays.
        for (std::size_t i = 0; i < btext.size(); ++i)
            if (bx[i] > u - 0.2f * w)
                A.AddCharBack(btext[i], bfonts[i], bx[i], bgeom[i], true);
        A.fontSize = bFontSize;
        A.left -= t;
        A.right = bRight;
        A.textRight = bTextRight;
        A.closedTextRight = bClosed;
    } else {
        // B leads: the spaces go in at the front of A first, and B's characters are then inserted
        // before them, which leaves the spaces between the two texts. A keeps its right edges
        // because its own text still ends the token.
        n = std::clamp(n, 0, kMaxJoinSpaces);
        const std::int32_t spaceFont = bfonts.empty() ? 0 : bfonts.back();
        for (std::int32_t k = 0; k < n; ++k)
            A.AddChar(static_cast<std::size_t>(k), u' ', spaceFont, u, kNoGeometry);
        for (std::size_t i = 0; i < btext.size(); ++i)
            A.AddChar(i, btext[i], bfonts[i], bx[i] - t, bgeom[i]);
        A.left = bLeft - t;
    }
    // The bottom stays put and the top moves to give the greater of the two heights: bottom 20
    // with heights 10 and 12 gives top 8.
    A.top = A.bottom - std::max(ha, bBottom - bTop);
    // The text has changed, so results worked out from the old text no longer hold.
    A.dateValue = -1;
    A.isNumber = false;
    // Zero stands for text without one common font.
    if (A.singleFontId != bSingle)
        A.singleFontId = 0;
    return true;
}

// Cuts the text off at x and throws the rest away, unlike SplitTextToken, which keeps it in a new
// token. When it returns false the text and edges are unchanged.
bool TrimTextTokenAt(Tokenizer& tokenizer, Token* token, float x)
{
    if (!HasText(token))
        return false;
    tokenizer.ForgetAnchorIndex();
    TextToken& t = token->AsText();
    if (x <= t.left || x >= t.textRight)
        return false;
    // A glyph outside the token's own edges means the positions can't be compared with x, so the
    // token is left alone.
    const std::vector<float>& xs = t.GetXPoses();
    for (float xi : xs)
        if (xi < t.left || xi > t.textRight)
            return false;
    const std::size_t n = xs.size();
    std::size_t k = 0;
    // The last glyph stays if x reaches its middle. For a glyph from 90 to 100, x = 96 keeps it
    // and x = 94 removes it.
    if (x >= xs.back()) {
        k = x >= 0.5f * (xs.back() + t.right) ? n : n - 1;
    } else {
        bool found = false;
        // The glyph that x falls in is removed whole: with starts 10, 20, 30 and x = 25, k is 1
        // and only the first glyph stays. An x before the second glyph finds no match, so this
        // branch never empties the text.
        for (std::size_t i = n - 1; i >= 2; --i)
            if (xs[i - 1] <= x && x < xs[i]) {
                k = i - 1;
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    while (t.GetText().size() > k)
        t.RemoveCharBack();
    t.right = t.textRight = x;
    t.dateValue = -1;
    return true;
}

// The token keeps the part left of the cut and a clone linked right after it gets the rest. All
// the tests that return false come before the first change, so a refused split leaves the chain
// and token as they were.
bool SplitTextToken(Token* token, float x, bool force)
{
    if (!token || token->type != Token::kText)
        return false;
    TextToken& t = token->AsText();
    const std::size_t n = t.GetText().size();
    if (x <= t.left || x >= t.right || t.isEmpty || n < 2)
        return false;
    const std::vector<float>& xs = t.GetXPoses();
    for (float xi : xs)
        if (xi < t.left || xi > t.right)
            return false;
    // Without force, x may not be past the start of the last glyph, nor more than 0.4 of the first
    // advance before the second glyph. With starts 10 and 20, x must be at least 16.
    if (!force) {
        const float d = 0.4f * std::max(xs[1] - xs[0], 0.0f);
        if (xs[1] - d > x || x > xs.back())
            return false;
    }
    // j is the first glyph of the right part, chosen as the glyph start nearest to x. With starts
    // 10, 20, 30, x = 27 gives 2 and x = 22 gives 1. At x = 12 it stays 0, which would leave
    // nothing on the left, so the split is refused.
    std::size_t j = 0;
    for (std::size_t i = n - 1; i >= 1; --i)
        if (x > xs[i] || (x > xs[i - 1] && x - xs[i - 1] > xs[i] - x)) {
            j = i;
            break;
        }
    if (j == 0)
        return false;
    // A run that contains glyph j can't be given to either side whole, so it is dropped.
    std::vector<ScriptRun> runs;
    for (const ScriptRun& r : t.scriptRuns)
        if (!(r.first <= j && j <= r.last))
            runs.push_back(r);
    t.scriptRuns = runs;

    // The chain links tokens by raw pointer, so the clone's ownership is released into it here.
    Token* s = token->Clone().release();
    TextToken& st = s->AsText();
    // Both directions and the anchors are relinked: the token that followed now hangs on the
    // clone, and the clone on the original.
    Token* oldNext = token->next;
    if (oldNext) {
        oldNext->prev = s;
        oldNext->anchor = s;
    }
    token->next = s;
    s->next = oldNext;
    s->prev = token;
    s->anchor = token;

    for (std::size_t i = 0; i < j; ++i)
        st.RemoveCharFront();
    while (!st.GetText().empty() && st.GetText()[0] == u' ')
        st.RemoveCharFront();
    if (!st.GetText().empty()) {
        st.left = st.GetXPoses()[0];
    } else {
        // Only spaces were cut off. The old right edge is used, so this has to run before t.right
        // changes below.
        st.left = t.right;
        st.isEmpty = true;
    }
    while (t.GetText().size() > j)
        t.RemoveCharBack();
    // The left part ends at x but must stay clear of the right one: if x = 22 and the right part
    // starts at 20, it ends at 19.9.
    t.right = x >= st.left ? st.left - 0.1f : x;
    t.textRight = t.closedTextRight = t.right;
    while (!t.GetText().empty() && t.GetText().back() == u' ')
        t.RemoveCharBack();

    t.dateValue = -1;
    t.scriptRuns.clear();
    st.dateValue = -1;
    st.scriptRuns.clear();
    // Runs behind the cut are renumbered from the clone's first glyph: 7 to 8 with j = 5 becomes 2
    // to 3.
    for (const ScriptRun& r : runs)
        if (r.first >= j && r.last >= j)
            st.scriptRuns.push_back(ScriptRun{r.first - j, r.last - j, r.raised});
    t.isNumber = ClassifyNumber(t.GetText(), false, 0, false) == 1 || IsCurrencyAmount(t.GetText());
    st.isNumber = ClassifyNumber(st.GetText(), false, 0, false) == 1 || IsCurrencyAmount(st.GetText());
    return true;
}

// SplitTextToken has no tokenizer to work with, so the index is invalidated here, before the
// anchors change.
bool Tokenizer::Split(Token* token, float x, bool force)
{
    // The cut-off part takes over the anchor of the token after it.
    anchorIndex_.Invalidate();
    return SplitTextToken(token, x, force);
}

namespace {

// b repeats a: the same text at the same place (within 0.3 of the lower
// height on every side) and the same turn within 3 degrees.
bool Repeats(const Token* a, const Token* b)
{
    if (b->type != Token::kText || b->isEmpty)
        return false;
    const TextToken& at = a->AsText();
    const TextToken& bt = b->AsText();
    if (bt.GetText().size() != at.GetText().size())
        return false;
    const float h = 0.3f * std::min(std::fabs(a->bottom - a->top), std::fabs(b->bottom - b->top));
    // Written as a negated test so that a NaN coordinate counts as no repeat. The strict
    // comparison also means that a token of zero height never matches.
    if (!(std::fabs(b->left - a->left) < h && std::fabs(b->right - a->right) < h &&
          std::fabs(b->bottom - a->bottom) < h && std::fabs(b->top - a->top) < h))
        return false;
    // Turns are compared the short way round: 359 and 1 differ by 358, which becomes 2 and passes.
    std::int64_t d = std::llabs(static_cast<std::int64_t>(b->rotation) - a->rotation);
    if (2 * d > 360)
        d = 360 - d;
    return d < 3 && bt.GetText() == at.GetText();
}

} // namespace

// The first of several equal tokens stays and later ones are only flagged, never unlinked. The
// plain walk compares each pair; the other branch reaches the same marks by testing just the
// tokens with a nearby bottom.
void Tokenizer::MarkDuplicateTextTokens()
{
    anchorIndex_.Invalidate();
    if (walk_ == ChainWalk::kWholeChain) {
        for (Token* a = chainHead_; a; a = a->next) {
            if (a->type != Token::kText || a->isEmpty)
                continue;
            for (Token* b = a->next; b; b = b->next)
                if (Repeats(a, b))
                    b->isEmpty = true;
        }
        return;
    }
    // A repeat's bottom lies within 0.3 of a's height of a's: the later
    // text tokens are looked up by bottom. Only isEmpty changes here, so
    // the chain and the order stay as they are.
    std::vector<Token*> chain;
    std::vector<std::pair<float, std::size_t>> byBottom;
    for (Token* t = chainHead_; t; t = t->next) {
        // A NaN bottom would break the ordering that std::sort relies on. Each entry also holds
        // the token's position in the chain.
        if (t->type == Token::kText && std::isfinite(t->bottom))
            byBottom.emplace_back(t->bottom, chain.size());
        chain.push_back(t);
    }
    std::sort(byBottom.begin(), byBottom.end());
    for (std::size_t i = 0; i < chain.size(); ++i) {
        Token* a = chain[i];
        if (a->type != Token::kText || a->isEmpty)
            continue;
        const float reach = 0.3f * std::fabs(a->bottom - a->top);
        if (!std::isfinite(reach) || !std::isfinite(a->bottom)) {
            for (std::size_t j = i + 1; j < chain.size(); ++j)
                if (Repeats(a, chain[j]))
                    chain[j]->isEmpty = true;
            continue;
        }
        // Wider than the test, so that rounding never leaves one out.
        const float slack = 2 * reach + 1e-5f * (1 + std::fabs(a->bottom));
        auto e = std::lower_bound(byBottom.begin(), byBottom.end(), a->bottom - slack,
                                  [](const auto& entry, float y) { return entry.first < y; });
        for (; e != byBottom.end() && e->first <= a->bottom + slack; ++e)
            if (e->second > i && Repeats(a, chain[e->second]))
                chain[e->second]->isEmpty = true;
    }
}

// Swaps neighbours on one line that stand in the wrong left-to-right order, then merges the chain,
// since merging looks only at direct neighbours. The head never takes part in a swap as the
// left-hand token, so chainHead_ stays valid.
void Tokenizer::FixTokenOrder()
{
    anchorIndex_.Invalidate();
    auto orderable = [](const Token* p, const Token* n) {
        return HasText(p) && HasText(n) && std::fabs(p->bottom - n->bottom) < 1 &&
               std::fabs(p->AsText().meanFontSize - n->AsText().meanFontSize) < 1 && p->left > n->left;
    };
    Token* q = nullptr;
    Token* p = chainHead_;
    while (p) {
        Token* n = p->next;
        if (p != chainHead_ && n && q && orderable(p, n)) {
            // The chain edit uses P's real predecessor, so that no token
            // between Q and P leaves the chain.
            Token* before = p->prev;
            const bool anchorsFollow = p->anchor == q;
            Token* after = n->next;
            if (before)
                before->next = n;
            n->prev = before;
            p->next = after;
            if (after)
                after->prev = p;
            n->next = p;
            p->prev = n;
            if (anchorsFollow) {
                n->anchor = q;
                p->anchor = n;
                if (after)
                    after->anchor = p;
                // After a swap on the same line the walk steps back, because n may also belong
                // before q. Lefts 20, 30, 10 become 20, 10, 30 and, one step back, 10, 20, 30.
                // Each swap removes one inversion, so this ends.
                if (std::fabs(q->bottom - n->bottom) < 1) {
                    p = q;
                    q = q->anchor;
                } else {
                    q = n;
                }
            } else {
                q = p;
                p = p->next;
            }
            continue;
        }
        q = p;
        p = n;
    }
    // The swaps may have moved the last token.
    for (Token* t = current_; t; t = t->next)
        current_ = t;
    MergeAdjacentTextTokens(chainHead_);
}

// Joins a token with its direct successor when both are unrotated, on one line and nearly
// touching. Each p takes in at most one neighbour, and the head is never the one that takes.
void Tokenizer::MergeAdjacentTextTokens(Token* from)
{
    anchorIndex_.Invalidate();
    for (Token* p = from; p; p = p->next) {
        for (;;) {
            Token* n = p->next;
            if (p->atVerticalLine || p == chainHead_ || !HasText(p) || !HasText(n) || p->isEmpty || n->isEmpty ||
                InvertAngle(p->rotation) != 0 || InvertAngle(n->rotation) != 0 || !(std::fabs(p->bottom - n->bottom) < 1))
                break;
            TextToken& pt = p->AsText();
            TextToken& nt = n->AsText();
            // A lone hyphen may differ in font size and still be joined.
            if (!(std::fabs(pt.meanFontSize - nt.meanFontSize) < 1) && nt.GetText() != u"-")
                break;
            // At mean font size 10 the gap has to lie between -1.1 and 0.4.
            const double g = n->left - p->right;
            if (!(g > -0.11 * pt.meanFontSize && g < 0.4))
                break;
            // An overlapping n is moved just past p so that the join doesn't drop its first
            // characters: p ending at 100 and n starting at 99 give d = 1.01 and a new left of
            // 100.01. The move is skipped if n would then touch a following token that shares its
            // height range.
            if (g < 0) {
                const float d = p->right - n->left + 0.01f;
                const Token* f = n->next;
                const bool inTheWay = f && f->top <= n->bottom - 2 && n->top <= f->bottom - 2 && n->left <= f->right &&
                                      f->left <= d + n->right;
                if (!inTheWay) {
                    n->left += d;
                    n->right += d;
                    n->textRight += d;
                    n->closedTextRight += d;
                    for (std::size_t i = 0; i < nt.GetText().size(); ++i)
                        nt.SetXPos(i, nt.GetXPoses()[i] + d);
                }
            }
            if (JoinTextTokens(*this, p, n, -1.0f)) {
                if (n->runKind == 0)
                    p->runKind = 0;
                // Any token may be anchored to n, so the whole chain is searched before n is
                // deleted; a missed one would point to freed memory.
                for (Token* t = chainHead_; t; t = t->next)
                    if (t->anchor == n)
                        t->anchor = p;
                DeleteToken(n);
            }
            break;
        }
    }
}

// Sets selected on non-empty tokens that meet a region and clears it on the others. With no
// regions it just clears the selection, without touching page_.
void Tokenizer::MarkTokensInRegions(const std::vector<Quelm::Box<UnrotatedSpace>>& regions)
{
    std::vector<Quelm::Box<Space>> boxes;
    if (!regions.empty()) {
        // The regions are given in unrotated page coordinates, so they are turned into the tokens'
        // space before the comparison.
        const auto matrix = page_->GetRotationMatrix(switches_.IsSet(ConversionSwitches::kPageRotation));
        for (const auto& r : regions)
            boxes.push_back(matrix.Transform(r));
    }
    for (Token* t = chainHead_; t; t = t->next) {
        t->selected = false;
        if (boxes.empty() || t->isEmpty)
            continue;
        const auto box = Quelm::Box<Space>::FromCoordinates(t->left, t->bottom, t->right, t->top);
        for (const auto& b : boxes)
            if (box.Intersects(b)) {
                t->selected = true;
                break;
            }
    }
}

// Drops the current chain and goes back to the kept one with its page size; if both are the same
// chain, it survives. The argument is ignored.
void Tokenizer::DeletePageTokens(bool)
{
    anchorIndex_.Invalidate();
    if (chainHead_ != keptHead_) {
        DeleteTokenList(chainHead_);
        chainHead_ = keptHead_;
        // The kept chain is now the current one, so another call deletes it too unless keptHead_
        // has been set again.
        keptHead_ = nullptr;
        pageSize_ = savedPageSize_;
    }
    // Nothing may name the deleted tokens afterwards; the final list holds
    // clones of its own.
    DeleteTokenList(finalHead_);
    finalHead_ = nullptr;
    current_ = anchorToken_ = pending_ = nullptr;
    // current_ ends on the last token of the remaining chain, or stays null if there is none.
    for (Token* t = chainHead_; t; t = t->next)
        current_ = t;
}

void Tokenizer::ClearShapes()
{
    if (shapes)
        shapes->clear();
    // The old iterator could still refer to elements of the list just cleared.
    shapeIterator = Iterator<ShapeList>();
}

void Tokenizer::ClearShapeLayers()
{
    shapeLayers.clear();
}

} // namespace Zorvane::Vexel
