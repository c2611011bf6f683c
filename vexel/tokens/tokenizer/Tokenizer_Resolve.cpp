// Closing a text token: overprinted text settled against what it covers,
// and spaces put back where the page drew gaps.
#include <algorithm>
#include <cmath>

#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/tokens/tokenizer/TokenizerGlyph.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"

namespace Zorvane::Vexel {

namespace {

// Zero for a null or non-text token, so limits scaled by it shrink to zero.
double MeanSize(const Token* t)
{
    return t && t->type == Token::kText ? t->AsText().meanFontSize : 0.0;
}

// The range includes `to` and is clipped to the text. Callers form n - 1 only when n is not zero,
// since the unsigned value would wrap.
void UnderlineAll(TextToken& t, FontTrackers* fonts, std::size_t from, std::size_t to)
{
    if (!fonts)
        return;
    for (std::size_t i = from; i <= to && i < t.GetText().size(); ++i)
        t.SetFontID(i, static_cast<std::int32_t>(fonts->GetUnderlineFontID(static_cast<unsigned>(t.GetFontIDs()[i]))));
}

} // namespace

bool Tokenizer::ResolveIfFlagged(Token* p)
{
    return p && p->overlapPending && ResolveTokenOverlap(p, p->overlapped);
}

// Returns true exactly when p has been deleted, so the caller must not touch p afterwards. On
// false p is still there, perhaps shortened. e outlives the call either way, though its contents
// may be replaced.
bool Tokenizer::ResolveTokenOverlap(Token* p, Token* e)
{
    if (!e || !p || p == e)
        return false;
    anchorIndex_.Invalidate();
    TextToken* pt = p->type == Token::kText ? &p->AsText() : nullptr;
    TextToken* et = e->type == Token::kText ? &e->AsText() : nullptr;
    const std::size_t n = pt ? pt->GetText().size() : 0;
    const float eSize = static_cast<float>(MeanSize(e));
    // 1.
    std::int64_t index = -1, end = -1;
    if (et) {
        const std::vector<float>& es = et->GetXPoses();
        float a = p->right;
        // A right edge this low counts as not set; the last character's x plus the mean advance
        // stands in for it.
        if (a < -99000)
            a = (pt ? pt->meanAdvance : 0.0f) + (n ? pt->GetXPoses().back() : 0.0f);
        // Both keep the last match, or -1 for none. With e's characters at 10, 20, 30, 40 and p
        // running from 20 to 35, index is 1 and end is 2.
        for (std::size_t i = 0; i < es.size(); ++i) {
            if (n && pt->GetXPoses()[0] >= es[i] - 0.1f)
                index = static_cast<std::int64_t>(i);
            if (a >= es[i])
                end = static_cast<std::int64_t>(i);
        }
    }
    // 2.
    bool u = false;
    if (n && pt->GetText().back() == u'_') {
        u = true;
        for (Quelm::WChar ch : pt->GetText())
            if (ch != u'_' && ch != u' ')
                u = false;
    }
    // 3.
    std::int64_t b = -1;
    if (n && pt->GetText().back() == u'-') {
        if (!(n == 1 && TruncateToInt(p->bottom) >= TruncateToInt(e->bottom))) {
            b = static_cast<std::int64_t>(n) - 1;
            // Walks back over trailing hyphens that start at or right of e's left edge.
            while (b > 0 && pt->GetText()[b] == u'-' && e->left <= pt->GetXPoses()[b])
                --b;
            // The character where the walk stopped lies well inside e, so the hyphens belong to a
            // word and are not a rule.
            if (b > 0 && pt->GetXPoses()[b] >= e->left + 0.1f * eSize)
                b = -1;
        }
    }
    // 4.
    if (u || b >= 0) {
        const float c = b >= 0 ? 0.5f * eSize : 0.0f;
        // With eSize 10, underscores count when the bottoms differ by less than 5; hyphens when
        // p's bottom exceeds e's by more than 0 and less than 10. A p starting left of e has index
        // -1, hence the clamp.
        if (et && end >= 0 && 0.5f * eSize > std::fabs(e->bottom - p->bottom + c))
            UnderlineAll(*et, fonts_.get(), static_cast<std::size_t>(std::max<std::int64_t>(index, 0)),
                         static_cast<std::size_t>(end));
        if (b <= 0) {
            DeleteToken(p);
            return true;
        }
        while (pt->GetText().size() > static_cast<std::size_t>(b))
            pt->RemoveCharBack();
        return false;
    }
    // 5.
    bool step7 = false;
    // Here the roles are reversed: e is the rule and p the text that may take the underline.
    // Setting step7 also skips the isEmpty return below.
    if (!et || et->GetText().empty() || et->AllCharsEqual(u'-')) {
        const float c = et ? et->fontSize : 0.0f;
        if (e->bottom - p->bottom > 0.4f * c) {
            if (pt && n)
                UnderlineAll(*pt, fonts_.get(), 0, n - 1);
            e->isEmpty = true;
            e->setAside = false;
            step7 = true;
        }
    }
    // 6.
    if (!step7) {
        if (n == 1 && pt->GetText()[0] == u'.' && Within((p->left + p->right) / 2, e->left, e->right) &&
            et && 0.5f * et->fontSize > std::fabs(p->bottom - e->bottom)) {
            p->isEmpty = false;
            if (SplitMerge(e, p))
                return true;
            JoinTextTokens(*this, e, p, -1.0f);
            DeleteToken(p);
            return true;
        }
        if (p->isEmpty)
            return false;
    }
    // 7.
    if (et && pt && index >= 0 && end >= index) {
        const Quelm::WString& etext = et->GetText();
        // The character at end is tested only when it is also the one at index.
        bool all = etext[static_cast<std::size_t>(index)] == u'_';
        for (std::int64_t i = index; all && i < end; ++i)
            all = etext[static_cast<std::size_t>(i)] == u'_';
        if (all && n)
            UnderlineAll(*pt, fonts_.get(), 0, n - 1);
    }
    // 8.
    if (SplitMerge(e, p))
        return true;
    // 9.
    if (Split(e, p->right, false)) {
        Token* r = e->next;
        JoinTextTokens(*this, p, r, -1.0f);
        DeleteToken(r);
        e->CopyFrom(*p);
        DeleteToken(p);
        return true;
    }
    // 10.
    const float le = p->left, f = e->right, g = e->left;
    // Compares p's edges with e's middle. For e from 0 to 100, p at 10 to 30 is joined, p at 20 to
    // 90 replaces e, and p at 70 to 120 is joined.
    if (f - le > le - g && f - p->right > p->right - g) {
        JoinTextTokens(*this, e, p, -1.0f);
        DeleteToken(p);
        return true;
    }
    if (f - le > le - g) {
        e->CopyFrom(*p);
        DeleteToken(p);
        return true;
    }
    JoinTextTokens(*this, e, p, -1.0f);
    DeleteToken(p);
    return true;
}

// Cuts e at p's left edge and puts p in place of what it covers. True means p is deleted; false
// leaves p to the caller.
bool Tokenizer::SplitMerge(Token* e, Token* p)
{
    const bool force = p->type == Token::kText && p->AsText().GetText().size() == 1;
    if (!Split(e, p->left, force))
        return false;
    Token* r = e->next;
    JoinTextTokens(*this, e, p, -1.0f);
    // For e from 0 to 100 and p from 40 to 60, r is 40 to 100; the cut at 60 leaves 40 to 60 in r,
    // which is dropped, and q is joined back. If r can't be cut, it is kept whole only when p ends
    // before its middle.
    if (Split(r, p->right, false)) {
        Token* q = r->next;
        JoinTextTokens(*this, e, q, -1.0f);
        DeleteToken(q);
    } else if (r->right - p->right > p->right - r->left) {
        JoinTextTokens(*this, e, r, -1.0f);
    }
    DeleteToken(r);
    DeleteToken(p);
    return true;
}

void Tokenizer::RestoreDroppedSpaces(Token* token)
{
    if (!token || token->type != Token::kText)
        return;
    TextToken& t = token->AsText();
    const double s = t.meanFontSize;
    const std::size_t n0 = t.GetText().size();
    // The negated comparisons also turn away NaN gaps.
    if (n0 < 2 || n0 > 998 || !(largestGap_ > 0.2 * s) || !(smallestGap_ < 0.1))
        return;
    for (std::size_t i = 0; i + 1 < t.GetText().size(); ++i) {
        const std::size_t n = t.GetText().size();
        // The drawn arrays hold 1000 entries: no insertion past 999
        // characters.
        if (n >= 999)
            break;
        const std::vector<float>& xs = t.GetXPoses();
        // The drawn arrays are used only where they agree with the token's own positions.
        if (!(std::fabs(drawnX_[i] - xs[i]) < 0.01f && std::fabs(drawnX_[i + 1] - xs[i + 1]) < 0.01f))
            continue;
        const float e = xs[i + 1] - xs[i] - drawnAdvance_[i];
        if (!(0.2 * s <= e && e <= 0.5 * s))
            continue;
        // Runs from the end down so that no entry is overwritten before it is copied.
        for (std::size_t k = n; k > i; --k) {
            drawnX_[k] = drawnX_[k - 1];
            drawnAdvance_[k] = drawnAdvance_[k - 1];
        }
        t.AddChar(i + 1, u' ', t.GetFontIDs()[i], xs[i], GlyphGeometry{});
        // At size 10, a character at 100 with advance 5 and the next at 108 leave a gap of 3, so
        // the space goes to 105 with advance 3. The gap after it is then 0, and the next pass adds
        // no second space.
        drawnX_[i + 1] = drawnX_[i] + drawnAdvance_[i];
        t.SetXPos(i + 1, drawnX_[i + 1]);
        drawnAdvance_[i + 1] = drawnX_[i + 2] - drawnX_[i + 1];
    }
    anchorIndex_.Touch(token);
}

} // namespace Zorvane::Vexel
