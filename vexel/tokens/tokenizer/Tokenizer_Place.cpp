// AddChar's second half: the spaces before a joining glyph, its placement,
// and the start of a new token with the linking of the one it closes.
#include <algorithm>
#include <cmath>

#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/tokens/tokenizer/TokenizerGlyph.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"
#include "vexel/util/text/Classifiers.h"

namespace Zorvane::Vexel {

namespace {

// Carries out the decision made for a glyph. To join, InsertSpaces measures the gap and adds
// blanks, then PlaceGlyph appends the glyph and updates the ends and mean advance; InsertSpaces
// comes first because it sets the along-baseline position of rotated glyphs and may still ask for
// a new token. Otherwise StartNewToken refills an empty token or closes the current one and links
// a fresh one. Tokens sit in two chains: prev and next hold their order, while anchor names the
// token continued from. The links, current_, chainHead_ and anchorToken_ must agree before a token
// is deleted.
const GlyphGeometry kNoGeometry{};

bool ContainsAscii(const Quelm::WString& s, const char* what)
{
    Quelm::WString w;
    for (const char* p = what; *p; ++p)
        w.push_back(static_cast<Quelm::WChar>(*p));
    return s.find(w) != Quelm::WString::npos;
}

bool NumberOrCurrency(const Quelm::WString& text, bool europ)
{
    return ClassifyNumber(text, false, 0, europ) == 1 || IsCurrencyAmount(text);
}

// Reset empties the token and forgets its links; a token in the chain keeps
// its place.
void ResetInChain(TextToken& t, float left, float bottom, float right, float top, std::int32_t drawOrder,
                  std::int32_t rotation)
{
    Token* prev = t.prev;
    Token* next = t.next;
    t.Reset(left, bottom, right, top, drawOrder, rotation);
    t.prev = prev;
    t.next = next;
}

// Looks at the first five characters, so "09:45 am" passes, while "9:45" fails for want of a
// second hour digit.
bool StartsAsTime(const Quelm::WString& s)
{
    return s.size() >= 5 && (s[0] == u'0' || s[0] == u'1' || s[0] == u'2') && IsDigitCode(s[1]) && s[2] == u':' &&
           s[3] >= u'0' && s[3] <= u'5' && IsDigitCode(s[4]);
}

} // namespace

// Estimates how wide a space would be at the end of the current token. It starts from g.A, prefers
// the size of the last character when that is plausible, and narrows the result to a space already
// standing at the end.
float Tokenizer::SpaceWidthEstimate(const Glyph& g) const
{
    const TextToken& c = current_->AsText();
    std::int32_t S2 = g.S2;
    if (!g.S2Read && !c.GetFontIDs().empty() && fonts_) {
        const FontTracker* tracker = FontEntry(c.GetFontIDs().back());
        S2 = tracker ? TruncateToInt(tracker->GetSize()) : 0;
    }
    float K = g.A;
    // With g.A = 5 a size of 12 lies between 4 and 25 and gives 7.2. A size of 30 is out of range,
    // so 5 is kept.
    if (0.8f * g.A < S2 && S2 < 5 * g.A)
        K = 0.6f * static_cast<float>(S2);
    const Quelm::WString& text = c.GetText();
    if (text.size() > 1 && text.back() == u' ') {
        const float lx = c.GetXPoses().back();
        // A real trailing space is better evidence than the estimate: if K is 7.2 and the space is
        // 4 wide, K becomes 4. The test before it ignores slivers of up to a fifth of K.
        if (lx > c.left && c.textRight - 0.2f * K > lx && K > c.textRight - lx)
            K = c.textRight - lx;
    }
    return K;
}

// The glyph must pass both the limit far and the closed end plus f * K. An empty token needs no
// spaces.
bool Tokenizer::SpacesNeeded(const Glyph& g, float far, float f) const
{
    const TextToken& c = current_->AsText();
    if (c.GetText().empty())
        return false;
    const float K = SpaceWidthEstimate(g);
    if (!(g.xp > std::max(far, c.closedTextRight + f * K)))
        return false;
    const bool europ = options_.GetEuropNumbers();
    // Digits set a little apart stay one number. With K = 5 and the closed end at 100, a digit up
    // to 104 joins without a space, unless spaces are forced for numbers or the text is rotated.
    if (NumberOrCurrency(c.GetText(), europ) && NumberOrCurrency(Quelm::WString(1, g.code), europ) &&
        g.xp <= c.closedTextRight + 0.8f * K && !options_.GetForceSpacesForNumbers() && g.r == 0)
        return false;
    return true;
}

// Adds the blanks that the gap before a joining glyph calls for, and answers kNewToken when the
// gap is too wide to be word spacing. On the way it keeps the first-gap reference and the smallest
// and largest gaps of the token.
Tokenizer::Outcome Tokenizer::InsertSpaces(Glyph& g)
{
    TextToken& c = current_->AsText();
    if (g.r != 0) {
        const double dx = g.x - c.left, dy = g.y - c.bottom;
        // Positions in rotated text are distances along the baseline added to left. From (100,
        // 200) a glyph at (103, 196) is 5 away, so xp is 105. This precedes the early returns
        // because PlaceGlyph needs xp in those cases too.
        g.xp = c.left + static_cast<float>(std::hypot(dx, dy));
    }
    if (options_.GetKeepAllSpaces() || !options_.GetForceSpaces())
        return Outcome::kJoin;
    // ScriptRunStep has already recorded the index this glyph will take; a blank added now would
    // shift it out of its run.
    if (!c.scriptRuns.empty() && c.scriptRuns.back().last >= c.GetText().size())
        return Outcome::kJoin;
    // 1.
    const float gap = std::max(0.0f, g.x - c.textRight);
    const float K = SpaceWidthEstimate(g);
    // 2.
    float scale;
    if (g.r != 0) {
        scale = g.Bp;
    } else {
        const std::size_t n = c.GetText().size();
        // Where the first characters touch, even a small gap stands out, so half the scale is
        // used.
        scale = (n <= 2 && gap < 0.01f) || (firstGapReference_ > -0.01 && firstGapReference_ < 0.01) ? g.Bp / 2 : g.Bp;
        // The reference holds the gap between the first two characters. If the next gap is
        // smaller, that first one may have been a word space not seen as such at the time.
        if (firstGapArmed_ && gap < firstGapReference_) {
            if (firstGapReference_ > (0.33 * gap + 1) * K * scale / 12.5 && gap < 0.1f * K && n == 2) {
                const float x1 = c.GetXPoses()[1];
                c.AddChar(1, u' ', c.GetFontIDs()[1], x1, kNoGeometry);
                // The late space starts before the second character by the first gap, but by no
                // more than 80% of the distance between the two starts. With starts at 100 and 110
                // a gap of 4 puts it at 106; a gap of 9 is cut to 8 and puts it at 102.
                const float back = std::min(static_cast<float>(firstGapReference_), 0.8f * (x1 - c.GetXPoses()[0]));
                c.SetXPos(1, x1 - back);
                c.closedTextRight = c.textRight = std::max(c.textRight, g.x + g.w);
            }
            firstGapReference_ = gap;
            firstGapArmed_ = false;
        }
        // With one character in the token, the present gap is the first one and can be judged when
        // the next glyph arrives.
        if (c.GetText().size() == 1) {
            firstGapArmed_ = true;
            firstGapReference_ = gap;
        } else {
            firstGapArmed_ = false;
        }
    }
    // 3.
    float far = scale * K / 12.5f + c.closedTextRight;
    // Letters set apart from the start need a wider gap before it counts as a space. With K = 5,
    // scale = 12.5 and a reference of 2, the limit rises from 5 to 0.33 * 15 + 5 = 9.95 past the
    // closed end.
    if (g.r == 0 && !options_.GetSmallerSpaceGap() && !c.GetText().empty() && firstGapReference_ > 0.1 * K)
        far = static_cast<float>((0.33 * std::max(firstGapReference_, 3.0 * K) + K) * scale / 12.5) + c.closedTextRight;
    // 4.
    const bool needed = SpacesNeeded(g, far, 0.2f);
    // In spreadsheet output, text after a row of underscores becomes its own token instead of
    // being joined by spaces.
    if (needed && switches_.IsSet(ConversionSwitches::kSpreadsheetOutput) && g.r == 0 && c.AllCharsEqual(u'_') &&
        c.GetText().size() > 1 && SpacesNeeded(g, far, 0.25f))
        return Outcome::kNewToken;
    bool inserted = false;
    if (needed) {
        // 5.
        const float ctr = c.closedTextRight;
        std::int32_t aS = 1;
        // A space already at the end serves as the first one, unless the glyph lies beyond both
        // limits.
        if (!c.GetText().empty() && c.GetText().back() == u' ')
            aS = std::max(far, ctr + 0.6f * K) > g.xp ? 0 : 1;
        std::int64_t nS = aS;
        // With a K of 1 or less the divisions below would yield absurd counts, so the single space
        // stands.
        if (K > 1) {
            // In fixed-pitch fonts one further space fits per K: a distance of 12 with K = 6 adds
            // 2 to aS.
            if (ContainsAscii(*g.N, "Console") || ContainsAscii(*g.N, "Courier")) {
                nS = aS + static_cast<std::int64_t>(TruncateToInt((g.xp - far) / K));
            } else {
                std::int32_t S2 = g.S2;
                if (!g.S2Read && !c.GetFontIDs().empty() && fonts_) {
                    const FontTracker* tr = FontEntry(c.GetFontIDs().back());
                    S2 = tr ? TruncateToInt(tr->GetSize()) : 0;
                }
                // The asterisk is about to take the glyph's font, so its old size must not set the
                // width.
                if (g.singleAsterisk)
                    S2 = g.S;
                // Without a usable size the count rests on K. Otherwise a space takes 0.3 of the
                // size: at size 10 and a distance of 8, 8 / 3 + 0.5 truncates to 3, less 1 is 2,
                // which with aS = 1 gives 3 spaces.
                if (S2 < 2)
                    nS = aS + static_cast<std::int64_t>(TruncateToInt((g.xp - far) * 1.25 / K));
                else
                    nS = aS + std::max<std::int64_t>(0, TruncateToInt((g.xp - far) / (0.3 * S2) + 0.5) - 1);
            }
        }
        // 6.
        if (nS > 4)
            return Outcome::kNewToken;
        const std::int32_t spaceFont =
            g.font && fonts_ ? static_cast<std::int32_t>(fonts_->GetFontID(g.font, g.h, g.color, false)) : 0;
        // No more than four are added, since a larger count has already returned. They are spread
        // evenly over the gap: from 100 to 112 three spaces start at 100, 104 and 108.
        for (std::int64_t i = 1; i <= nS; ++i) {
            c.AddCharBack(u' ', spaceFont, ctr + static_cast<float>(i - 1) * (g.x - ctr) / static_cast<float>(nS),
                          kNoGeometry, true);
            inserted = true;
        }
    }
    // 7.
    const Quelm::WString& text = c.GetText();
    // Gaps next to a space, drawn or inserted, are left out so that these figures describe letter
    // spacing alone. A negative smallest gap means none has been measured, and overlapping glyphs
    // are stored as 0.
    if (!inserted && !text.empty() && text.back() != u' ' && g.code != u' ') {
        const float gg = g.x - c.closedTextRight;
        if (smallestGap_ < 0 || gg < smallestGap_)
            smallestGap_ = std::max(gg, 0.0f);
        if (gg > largestGap_)
            largestGap_ = std::max(gg, 0.0f);
    }
    return Outcome::kJoin;
}

// Appends a glyph at the given x and revives the token first if it was empty. Unlike PlaceGlyph it
// leaves textRight and closedTextRight to its callers.
void Tokenizer::AppendGlyph(Glyph& g, TextToken& c, float x)
{
    if (c.isEmpty) {
        ResetInChain(c, x, g.y, x + g.w, g.y - g.h, g.drawOrder, g.rotation);
        // The reset has dropped the anchor along with the other links, so it is set again.
        if (anchorToken_)
            c.anchor = anchorToken_;
        c.isEmpty = false;
    }
    const std::size_t n = c.GetText().size();
    // The record of drawn positions covers the first 999 characters; later ones are still added to
    // the text.
    if (n < 999) {
        drawnX_[n] = x;
        drawnAdvance_[n] = g.w;
    }
    c.fontSize = g.h;
    const float A = c.meanAdvance;
    c.AddCharBack(g.code, g.fontId, x, *g.geometry, false);
    const auto n1 = static_cast<float>(n + 1);
    // Running mean over the characters: two with a mean of 5 and a new one 8 wide give (2 * 5 + 8)
    // / 3 = 6. The width counts without its sign.
    c.meanAdvance = ((n1 - 1) * A + std::fabs(g.w)) / n1;
}

// Joins the glyph to the current token, which must be a text token. A blank that would be the
// first character is not stored, but it still moves the closed end. InsertSpaces has to run before
// this, as the glyph is stored at g.xp.
void Tokenizer::PlaceGlyph(Glyph& g)
{
    TextToken& c = current_->AsText();
    const bool blank = IsBlankCode(g.code);
    const bool keepAll = options_.GetKeepAllSpaces();
    if (!(c.GetText().empty() && blank)) {
        // 0.
        if (c.isEmpty) {
            if (PendingShapeTest(g, g.h) && pending_ && PendingDistanceTest(pending_, static_cast<float>(g.S))) {
                Glyph space = g;
                space.code = u' ';
                // Measured before AppendGlyph, whose reset of the empty token overwrites both
                // edges.
                space.w = c.closedTextRight - c.left;
                space.geometry = &kNoGeometry;
                AppendGlyph(space, c, c.left);
            } else {
                ResetInChain(c, g.x, g.y, g.x + g.w, g.y - g.h, g.drawOrder, 0);
            }
            if (anchorToken_)
                c.anchor = anchorToken_;
            c.isEmpty = false;
        }
        // 1, 2.
        const std::size_t n = c.GetText().size();
        if (n < 999) {
            drawnX_[n] = g.xp;
            drawnAdvance_[n] = g.w;
        }
        c.AddCharBack(g.code, g.fontId, g.xp, *g.geometry, false);
        // Completes what ScriptRunStep began when it gave the lone asterisk this glyph's box.
        if (g.singleAsterisk)
            c.SetFontIDFront(c.GetFontIDs().back());
        c.fontSize = g.h;
    }
    // 3, 4.
    const float A = c.meanAdvance;
    // The closed end includes blanks and textRight does not. After text ending at 100, a blank 4
    // wide moves the closed end to 104 and leaves textRight at 100, which is how a trailing blank
    // is recognised later. The maximum keeps a glyph drawn further back from shortening the token.
    c.closedTextRight = std::max(c.textRight, (g.r != 0 ? g.xp : g.x) + g.w);
    if (!(blank && !keepAll))
        c.textRight = c.closedTextRight;
    // 5.
    if ((!c.GetText().empty() || !blank) && (!blank || keepAll)) {
        // The glyph is already in the text here, so the size itself is the count; AppendGlyph
        // works from the size before adding.
        const auto n1 = static_cast<float>(std::max<std::size_t>(c.GetText().size(), 1));
        c.meanAdvance = ((n1 - 1) * A + std::fabs(g.w)) / n1;
        if (options_.GetProcessAnnots())
            AddHyperLink(g.x + g.w / 2, g.y - g.h / 2);
    }
    // 6.
    if (g.overlapTarget) {
        // The token carries the overlap from here on; LinkNewToken settles it when the token is
        // closed.
        c.overlapPending = true;
        c.overlapped = g.overlapTarget;
    }
}

// Three cases: with no current token the new one heads the chain; an empty text token that was not
// set aside is refilled; otherwise the current token is finalized, its trailing underscores are
// cut off, and a fresh token is linked behind it.
void Tokenizer::StartNewToken(Glyph& g)
{
    const bool blank = IsBlankCode(g.code);
    const bool keepAll = options_.GetKeepAllSpaces();
    const bool keepGeometry = switches_.IsSet(ConversionSwitches::kKeepGlyphGeometry);
    // Puts the glyph into a token that starts with it. A leading blank is not stored, yet the
    // closed end covers its width while textRight stays at its left edge.
    auto place = [&](TextToken& t) {
        pending_ = nullptr;
        if (!t.GetText().empty() || !blank || keepAll) {
            AppendGlyph(g, t, g.x);
            if (options_.GetProcessAnnots() && g.r == 0)
                AddHyperLink(g.x + g.w / 2, g.y - g.h / 2);
        }
        t.closedTextRight = g.x + g.w;
        t.textRight = blank ? g.x : t.closedTextRight;
        if (g.overlapTarget) {
            t.overlapPending = true;
            t.overlapped = g.overlapTarget;
        }
    };

    if (!current_) {
        auto fresh = new TextToken(g.x, g.y, 0, g.y - g.h, keepGeometry);
        fresh->drawOrder = g.drawOrder;
        fresh->rotation = g.rotation;
        if (anchorToken_)
            fresh->anchor = anchorToken_;
        chainHead_ = current_ = fresh;
        if (!blank)
            AppendGlyph(g, *fresh, g.x);
        fresh->closedTextRight = g.x + g.w;
        fresh->textRight = blank ? g.x : fresh->closedTextRight;
        return;
    }
    // A token set aside is not refilled, because its text is still wanted for matching and for the
    // neighbour merge in LinkPlain.
    if (current_->isEmpty && !current_->setAside && current_->type == Token::kText) {
        Token& t = *current_;
        t.left = g.x;
        // Keeps left, right, textRight and closedTextRight in rising order after left has moved.
        if (InvertAngle(t.rotation) == 0) {
            t.right = std::max(t.right, t.left);
            t.textRight = std::max(t.textRight, t.right);
            t.closedTextRight = std::max(t.closedTextRight, t.textRight);
        }
        place(t.AsText());
        return;
    }

    // 1.
    Token* c = current_;
    // Saved before it is overwritten, because TryRejoin compares the old value with the closed
    // token's left edge.
    const std::int32_t oldCovered = coveredX_;
    coveredX_ = g.covered ? TruncateToInt(g.x) : -100;
    if (c->type == Token::kText)
        Finalize(c, g.setAsideRotated);
    RestoreDroppedSpaces(c);
    ResetGaps();

    // 2.
    Token* p = c;
    // While an overlap between the two tokens is open, the closed one must stay whole, so the
    // underscore cut is skipped.
    const bool targetTouches = g.overlapTarget && (c->overlapped || c == g.overlapTarget);
    if (!targetTouches && c->type == Token::kText) {
        TextToken& ct = c->AsText();
        const Quelm::WString& text = ct.GetText();
        const std::size_t n = text.size();
        std::size_t k = 0;
        for (std::size_t i = n; i > 0 && text[i - 1] == u'_'; --i)
            ++k;
        // Three or more underscores after other text count as a fill-in line. For "Name____" k is
        // 4 and the cut falls at index 4; a token of underscores alone is left whole.
        if (k > 2 && k < n) {
            const float at = ct.GetXPoses()[n - k];
            const bool excelOnly = options_.GetEliminateRepeatedForExcelOnly();
            if ((options_.GetEliminateRepeatedChars() && !excelOnly) ||
                (switches_.IsSet(ConversionSwitches::kSpreadsheetOutput) && excelOnly)) {
                TrimTextTokenAt(*this, c, at);
            } else if (Split(c, at, false)) {
                // The underscores are now a token of their own, anchored to the text before them,
                // and the new token follows that half.
                p = c->next;
                anchorToken_ = c;
                pending_ = nullptr;
            }
        }
    }
    // 3.
    const float pSize = p->type == Token::kText ? static_cast<float>(p->AsText().meanFontSize) : 0.0f;
    // Worked out before linking, since place clears pending_ afterwards.
    const bool pendingMerge = pending_ && PendingDistanceTest(pending_, pSize);

    // 4, 5.
    auto fresh = new TextToken(g.x, g.y, 0, g.y - g.h, keepGeometry);
    fresh->drawOrder = g.drawOrder;
    fresh->rotation = g.rotation;
    // Must come before current_ moves on: LinkAfterAnchor searches for the end of the chain from
    // the old current token.
    LinkNewToken(g, p, fresh, oldCovered, pendingMerge);
    current_ = fresh;

    // 6, 7.
    place(*fresh);
}

void Tokenizer::LinkAfterAnchor(Token* fresh)
{
    // The closed token has left the chain: the new token continues the
    // anchor token and follows whatever now ends the chain, so that no
    // token between the two is lost.
    Token* last = current_;
    // Stopping short of fresh keeps the new token from being linked to itself.
    while (last && last->next && last->next != fresh)
        last = last->next;
    if (!last)
        last = anchorToken_;
    fresh->anchor = anchorToken_;
    fresh->prev = last;
    if (last)
        last->next = fresh;
    else
        chainHead_ = fresh;
}

// Tries four ways in order: settle an overlap of the closed token p, merge p into the pending
// token, rejoin p to its anchor, or link plainly. In the first three p may disappear; then
// LinkAfterAnchor attaches the new token and the function returns at once, because p must not be
// used again.
void Tokenizer::LinkNewToken(Glyph& g, Token* p, Token* fresh, std::int32_t oldCovered, bool pendingMerge)
{
    // a.
    if (Token* e = p->overlapped) {
        bool gone = false;
        if (p->type == Token::kText && p->AsText().meanFontSize > 4 && e->type == Token::kText &&
            e->AsText().meanFontSize > 2 * p->AsText().meanFontSize) {
            // Text more than twice as large as the text drawn over it is hidden, for example 24
            // beneath 10. The closed token survives and goes on to the next steps.
            e->setAside = true;
            e->isEmpty = true;
        } else if (switches_.IsSet(ConversionSwitches::kSpreadsheetOutput) && p->type == Token::kText &&
                   p->AsText().AllCharsEqual(u'_')) {
            DeleteToken(p);
            gone = true;
        } else if (!switches_.IsSet(ConversionSwitches::kDrawingOutput) && ResolveIfFlagged(p)) {
            gone = true;
        }
        if (gone) {
            LinkAfterAnchor(fresh);
            return;
        }
    }
    // b.
    if (pendingMerge && pending_ != p) {
        // The test above keeps a token from being joined to itself. The text moves into pending_
        // before p is deleted.
        JoinTextTokens(*this, pending_, p, -1.0f);
        DeleteToken(p);
        LinkAfterAnchor(fresh);
        return;
    }
    // c.
    if (TryRejoin(g, p, oldCovered)) {
        LinkAfterAnchor(fresh);
        return;
    }
    LinkPlain(g, p, fresh);
}

// Merges the closed token into its anchor when the two are pieces of one line. It must start at
// the watched position, share baseline and size with the anchor, and be no date, number or time,
// since those are kept as separate values. True means that p has been deleted and the caller must
// not touch it.
bool Tokenizer::TryRejoin(Glyph& g, Token* p, std::int32_t oldCovered)
{
    const bool europ = options_.GetEuropNumbers();
    const std::int32_t watch = rememberedWatch_ < 1 ? baselineWatch_[0] : rememberedWatch_;
    const std::int32_t pLeft = TruncateToInt(p->left);
    if (pLeft == oldCovered || pLeft != watch)
        return false;
    if (g.overlapTarget && (p->overlapped || p == g.overlapTarget))
        return false;
    if (p->type != Token::kText)
        return false;
    TextToken& pt = p->AsText();
    Token* qa = p->anchor;
    if (!qa || qa->type != Token::kText || qa->isEmpty || qa->AsText().GetText().empty())
        return false;
    TextToken& q = qa->AsText();
    const float qs = static_cast<float>(q.meanFontSize);
    const float ph = p->bottom - p->top;
    // For an anchor of size 10, the baselines, the two sizes and the new glyph's height may differ
    // by less than 2. A vertical line at the anchor forbids the join.
    if (!(std::fabs(q.bottom - p->bottom) < 0.2f * qs && std::fabs(qs - ph) < 0.2f * qs &&
          std::fabs(ph - g.h) < 0.2f * qs && p->left > q.right && !q.atVerticalLine))
        return false;
    const Quelm::WString& ptext = pt.GetText();
    if (ParseNumericDate(static_cast<int>(ptext.size()), ptext.data(), static_cast<int>(options_.GetDateFormat())) >= 1)
        return false;
    if (IsNumberOrAmount(ptext, false, 0, europ) || StartsAsTime(ptext))
        return false;
    if (rememberedWatch_ < 0)
        baselineWatch_[0] = baselineWatch_[1] = -1;
    if (qa != anchorToken_)
        return false;
    const Quelm::WString& qtext = q.GetText();
    const bool monthDate = IsDateWithMonthName(qtext, ptext);
    // Both number notations are tried whatever the option says. A date with a month name is the
    // exception that may join although a part of it is a number.
    const bool numbers = IsNumberOrAmount(qtext, false, 0, false) || IsNumberOrAmount(qtext, false, 0, true) ||
                         IsNumberOrAmount(ptext, false, 0, false) || IsNumberOrAmount(ptext, false, 0, true);
    if (!monthDate && numbers)
        return false;
    const float a = q.meanAdvance;
    const float d = p->left - q.textRight;
    // Whole mean advances that fit in the gap; a mean near zero gives 1, hence no spaces and no
    // division by it. With a gap of 20 and a mean of 5 this is 4, so the loop adds 3 spaces of 5
    // units each.
    const std::int32_t qn = a > 0.1f ? TruncateToInt(d / a) : 1;
    for (std::int32_t i = 1; i < qn && q.GetText().size() < 999; ++i) {
        q.AddCharBack(u' ', g.fontId, q.textRight, kNoGeometry, false);
        // The gap d was measured before the loop and stays fixed while textRight advances; the
        // limit keeps the spaces from running into p.
        q.right = q.textRight = q.closedTextRight = std::min(q.textRight + d / static_cast<float>(qn), p->left);
    }
    if (!JoinTextTokens(*this, &q, p, -1.0f))
        return false;
    // Reads the position of p and so has to stand before the deletion.
    if (switches_.IsSet(ConversionSwitches::kWideReach) && baselineWatch_[0] == baselineWatch_[1] && !monthDate)
        rejoinedPositions.emplace_back(p->left, p->bottom);
    DeleteToken(p);
    return true;
}

// The ordinary case: the new token goes to the end of the chain with p as its anchor. Then p gets
// a last look: two numbers held in one token are split, and a neighbour set aside for a slight
// overlap is brought back and merged.
void Tokenizer::LinkPlain(Glyph& g, Token* p, Token* fresh)
{
    const bool keepAll = options_.GetKeepAllSpaces();
    const bool europ = options_.GetEuropNumbers();
    // d.
    Token* after = p;
    // p need not be the last in the chain, so the end is sought while the anchor still names p.
    while (after->next)
        after = after->next;
    after->next = fresh;
    fresh->prev = after;
    anchorToken_ = p;
    fresh->anchor = p;
    // Number split.
    if (!keepAll && g.r == 0 && p->type == Token::kText) {
        TextToken& pt = p->AsText();
        const Quelm::WString& text = pt.GetText();
        const std::size_t n = text.size();
        std::size_t i1 = 0;
        // Finds the first space with at least two characters on either side, such as index 2 in
        // "12 345".
        for (std::size_t i = 2; i + 3 <= n; ++i)
            if (text[i] == u' ') {
                i1 = i;
                break;
            }
        if (i1) {
            std::size_t i2 = i1;
            while (i2 + 1 < n && text[i2 + 1] == u' ')
                ++i2;
            // The tail keeps the last space of the run: "12  34" gives "12" and " 34". The token
            // is split only if both parts pass as numbers, punctuation included.
            const Quelm::WString head = text.substr(0, i1), tail = text.substr(i2);
            const bool tm = options_.GetTrailMinusesExcel();
            if (IsNumberOrAmount(head, tm, 0, europ) && CheckNumberPunctuation(head, tm, 0, europ) &&
                IsNumberOrAmount(tail, tm, 0, europ) && CheckNumberPunctuation(tail, tm, 0, europ) &&
                Split(p, pt.GetXPoses()[i1], false) && p->next != fresh)
                anchorToken_ = p->next;
        }
    }
    // Neighbour merge.
    if (keepAll)
        return;
    Token* y = anchorToken_;
    Token* z = y ? y->anchor : nullptr;
    if (!z || !z->setAside || !z->isEmpty || y->type != Token::kText || z->type != Token::kText)
        return;
    TextToken& yt = y->AsText();
    TextToken& zt = z->AsText();
    const float ys = static_cast<float>(yt.meanFontSize);
    // How far the hidden neighbour runs past the start of y. With its end at 103 and y starting at
    // 100 this is 3, which at size 10 is under the limit of 5.
    const float e = z->textRight - y->left;
    if (!(ys > 2 && ys < 30 && yt.meanAdvance < 15 && (yt.GetText().size() > 5 || zt.GetText().size() > 5) &&
          InvertAngle(y->rotation) == 0 && InvertAngle(z->rotation) == 0 && std::fabs(ys - zt.meanFontSize) < 2 &&
          std::fabs((y->top + y->bottom) / 2 - (z->top + z->bottom) / 2) < 0.2f * ys && e > 0 && e < 0.5f * ys))
        return;
    // The boxes change below without a separate notice for each token, so the index is invalidated
    // as a whole.
    anchorIndex_.Invalidate();
    z->isEmpty = false;
    // Moves y right by the overlap so that it starts where z ends. The character positions must
    // shift by the same e as the edges, or the join would see them out of step.
    y->left = z->textRight;
    y->right += e;
    y->textRight += e;
    y->closedTextRight += e;
    for (std::size_t i = 0; i < yt.GetText().size(); ++i)
        yt.SetXPos(i, yt.GetXPoses()[i] + e);
    if (JoinTextTokens(*this, y, z, -1.0f)) {
        // The anchor is taken over before z is deleted, so that y does not point to a token that
        // is gone.
        y->anchor = z->anchor;
        DeleteToken(z);
    }
}

} // namespace Zorvane::Vexel
