// The overlap scan: a glyph drawn over glyphs already placed re-fonts,
// replaces or accents them, sets earlier text aside, or lets the decision
// go on. And the script runs of a joining glyph.
#include <algorithm>
#include <cmath>

#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/unicode/Unicode.h"
#include "vexel/tokens/tokenizer/TokenizerGlyph.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"

namespace Zorvane::Vexel {

namespace {

// Decides what happens to a glyph that lands on text already placed. ScanOverlaps walks the
// current token and its anchors, filters them by box, grades them with OverlapKind, and hands a
// hit to ScanCurrent or ScanOther; rotated glyphs go to ScanRotated. An outcome of kNext continues
// the walk, and another outcome ends it: kDrop when the glyph is used up, kNewToken when it must
// start a token, kGoOn when the caller decides. Larger y lies lower on the page, so a top is a
// bottom minus a height. ScriptRunStep works apart from the scan, on the current token's index
// ranges.
constexpr float kCleared = -100000.0f;

bool Contains(const TextToken& t, Quelm::WChar c)
{
    return t.GetText().find(c) != Quelm::WString::npos;
}

// Hides a token without deleting it. The setAside mark is raised here but not cleared, so passing
// false leaves an earlier mark in place. ScanRotated still matches against marked tokens, and
// LinkPlain can bring one back.
void SetAside(Token& t, bool aside)
{
    t.isEmpty = true;
    if (aside)
        t.setAside = true;
    t.selected = false;
}

// The accented form of a vowel for a grave, acute or circumflex glyph; 0
// when the pair does not make one.
Quelm::WChar AccentedVowel(Quelm::WChar vowel, Quelm::WChar accent)
{
    // The four tables run in parallel, so an index found here picks the accented form there; the
    // loop bound of 10 must match their length. For E with 0xB4, index 1 gives U+00C9.
    static constexpr char16_t kVowels[] = u"AEIOUaeiou";
    static constexpr char16_t kGrave[] = u"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9";
    static constexpr char16_t kAcute[] = u"\u00C1\u00C9\u00CD\u00D3\u00DA\u00E1\u00E9\u00ED\u00F3\u00FA";
    static constexpr char16_t kCircumflex[] = u"\u00C2\u00CA\u00CE\u00D4\u00DB\u00E2\u00EA\u00EE\u00F4\u00FB";
    for (int i = 0; i < 10; ++i) {
        if (kVowels[i] != vowel)
            continue;
        if (accent == 0x60)
            return kGrave[i];
        if (accent == 0xB4)
            return kAcute[i];
        // The ASCII circumflex and the modifier letter U+02C6 are both accepted. Another accent
        // falls through to the 0 at the end, since no vowel occurs twice in the table.
        if (accent == 0x5E || accent == 0x2C6)
            return kCircumflex[i];
    }
    return 0;
}

} // namespace

// False only when the overlap kind is 0 for every text: both forms of its
// middle test and the asterisk's band fail (the same sums as there).
bool Tokenizer::MayOverlap(const Token* t, const Glyph& g)
{
    const float b = t->bottom, top = t->top, H = b - top;
    // With g.y = 100 and g.h = 10 the lines are 95, 94.9 and 91.5. A token 10 high with its bottom
    // at 92 fails the first two but passes the third; with its bottom at 91 it fails them all.
    return b - 0.15f * H > g.y - 0.5f * g.h || b > g.y - 0.51f * g.h || g.y - 0.85f * g.h < b;
}

// Grades the vertical overlap of a token with the glyph: 1 when they share a line, 2 when the
// glyph's upper part falls in the lower half of a lone asterisk, 0 otherwise. Null, empty and
// non-text tokens give 0. Horizontal position is not looked at here; ScanOverlaps has tested it
// before.
int Tokenizer::OverlapKind(const Token* t, const Glyph& g) const
{
    if (!t || t->isEmpty || t->type != Token::kText || KnownText(t).GetText().empty())
        return 0;
    const TextToken& tt = KnownText(t);
    const float b = t->bottom, top = t->top, H = b - top;
    const bool midPlain = b - 0.15f * H > g.y - 0.5f * g.h, midLow = b > g.y - 0.51f * g.h;
    // A token that fails both forms of the middle test (a line above) needs
    // no look at its text for the first kind.
    const bool hasUnderscore = (midPlain || midLow) && Contains(tt, u'_');
    bool mid = midPlain;
    // Hyphens and underscores use the form that compares the token's bottom itself, not a point
    // 15% above it. For g.y = 100, g.h = 10 and a token 10 high with its bottom at 95.5, the plain
    // form compares 94 with 95 and fails, while this one compares 95.5 with 94.9 and holds.
    if (g.code == u'-' || hasUnderscore)
        mid = midLow;
    // Asks whether the glyph reaches below the token's top. The cap of 7 stops a tall glyph from
    // measuring too far up: at a height of 40 the line sits 7 above its baseline, not 20.
    bool low = g.code == u'_' ? g.y - std::min(0.4f * g.h, 7.0f) > top + 0.1f * H
                              : g.y - std::min(0.5f * g.h, 7.0f) > top + 0.15f * H;
    // This overwrites the earlier answer rather than adding to it. Its fractions are the more
    // lenient ones, so a token that passed above still passes.
    if (mid && !Contains(tt, u'-'))
        low = g.y - std::min(0.3f * g.h, 7.0f) > top + 0.1f * H;
    if (!low)
        low = mid && !hasUnderscore && g.y - 0.15f * g.h > b - 0.6f * H;
    if (mid && low)
        return 1;
    // For an asterisk from 85 to 95 the middle is 90. A glyph at 100 with height 10 has its line
    // at 91.5, between the middle and the bottom, so the kind is 2.
    if (tt.GetText().size() == 1 && tt.GetText()[0] == u'*') {
        const float yp = g.y - 0.85f * g.h;
        if ((b + top) / 2 < yp && yp < b)
            return 2;
    }
    return 0;
}

// Follows the anchors leftwards through tokens that begin with c and end within 1 unit of x on the
// same baseline. Those made up of c alone are emptied; a mixed one is left as it is but still
// passes the walk on. The first token that does not fit ends it.
void Tokenizer::UnderscoreOverlay(Token* p, Quelm::WChar c, float x, float y)
{
    for (Token* q = p; q && q->type == Token::kText; q = q->anchor) {
        TextToken& t = q->AsText();
        if (t.GetText().empty() || std::fabs(t.textRight - x) > 1 || std::fabs(t.bottom - y) > 1 ||
            t.GetText()[0] != c)
            break;
        // Saved before the box is cleared, because the next anchor is matched against this token's
        // old left edge.
        const float left = t.left;
        if (t.AllCharsEqual(c)) {
            t.isEmpty = true;
            t.selected = false;
            // A box far outside the page with no width or height keeps later position tests from
            // meeting this token.
            t.left = t.right = t.textRight = t.bottom = t.top = kCleared;
            // The index holds bounds built from token boxes, so it must be told about the moved
            // one.
            anchorIndex_.Touch(q);
        }
        x = left;
    }
}

// Returns kGoOn when the option is off, when the current token is not text, or when no visited
// token claims the glyph. kNext stays inside the walk and is not handed to the caller. The glyph
// itself may be changed on the way: LaterOverlap notes its target in it.
Tokenizer::Outcome Tokenizer::ScanOverlaps(Glyph& g)
{
    if (!options_.GetEliminateOverlapped() || !current_ || current_->type != Token::kText)
        return Outcome::kGoOn;
    if (g.r != 0)
        return ScanRotated(g);
    Token* c = current_;
    Outcome outcome = Outcome::kGoOn;
    // The visitor returns true to go on to the next anchor and false to stop, with the result left
    // in outcome.
    const auto visit = [&](Token* t) {
        // 1. The cheap tests first: most tokens of the walk stand on other
        // lines, and none of these tests changes anything.
        if (t->isEmpty || InvertAngle(t->rotation) != 0 || t->left > g.x + 0.5f * g.w || !MayOverlap(t, g))
            return true;
        const bool text = t->type == Token::kText;
        const std::size_t tn = text ? KnownText(t).GetText().size() : 0;
        if (tn > 999)
            return true;
        // 2.
        const float meanAdvance = text ? KnownText(t).meanAdvance : 0.0f;
        const float a = std::min(g.w, meanAdvance);
        // The token's closed end must pass the glyph's left edge by 80% of the smaller advance.
        // With a glyph 6 wide at 100 and a mean advance of 5, the end must lie beyond 104, so text
        // that merely touches the glyph is no candidate.
        bool candidate = t->closedTextRight > g.x + 0.8f * a;
        // The current token gets a second chance when its last character starts almost where the
        // glyph does, which catches a reprint whose end falls short of the limit. The test on tn
        // also keeps back() away from an empty vector.
        if (!candidate && t == c && tn) {
            const float lastX = KnownText(c).GetXPoses().back();
            const float tol = c->closedTextRight > g.x + 0.6f * a ? 0.2f : 0.1f;
            candidate = std::fabs(lastX - g.x) < tol * g.w;
        }
        if (!candidate)
            return true;
        // 3.
        const int k = OverlapKind(t, g);
        // A lone asterisk that is itself the current token does not count as overlapped; the glyph
        // beside it takes the ordinary decision.
        if (!(k == 1 || (k == 2 && t != c)))
            return true;
        // 4.
        if (t != c) {
            // The overlap kind is 0 for every token but text.
            const double size = KnownText(t).meanFontSize;
            // Written as a negated range so that a size that is not a number is skipped too.
            if (!(size > 2 && size < 1000))
                return true;
        }
        if (tn >= 1000)
            return true;
        // 5.
        if (g.code == u' ') {
            // A space inside drawn text adds nothing and is dropped, but one that reaches the end
            // may still separate words. With the closed end at 100 and a mean advance of 5, a
            // space ending at 99 or later goes on.
            const bool atEnd = t == c && c->closedTextRight - 0.2f * KnownText(c).meanAdvance <= g.x + g.w;
            if (!atEnd && !(options_.GetEliminateOverlappedLater() && c->overlapped == t)) {
                outcome = Outcome::kDrop;
                return false;
            }
        }
        // 6.
        if (g.w > 100) {
            // A glyph wider than 100 units is thrown away once it overlaps, so it cannot replace
            // or hide the text beneath it.
            outcome = Outcome::kDrop;
            return false;
        }
        const Outcome o = t != c ? ScanOther(g, t, k) : ScanCurrent(g, t);
        if (o == Outcome::kNext)
            return true;
        // The other token may have taken the glyph or lost characters.
        anchorIndex_.Touch(t);
        outcome = o;
        return false;
    };
    // The index leaves out the runs that fail step 1's box tests: all left
    // ends past the glyph, or all bottoms above its reach. It also leaves
    // out the runs that lie too low for any overlap kind but 0 (step 3):
    // every form of its low test fails, and no middle is above the
    // asterisk's band. A little slack keeps the skip on the safe side of
    // the tests' rounding.
    const float right = g.x + 0.5f * g.w;
    // With g.y = 100 and g.h = 10 this is 91.5. The minimum is taken over the three lines because
    // their order turns round if the height is negative.
    const float reach = std::min({g.y - 0.5f * g.h, g.y - 0.51f * g.h, g.y - 0.85f * g.h});
    // One line for each form of the low test in OverlapKind. With g.y = 100 and g.h = 10 they are
    // 96, 95, 97 and 98.5, so lowest is 98.5. A change to a fraction there must be repeated here,
    // or the index may skip a real overlap.
    const float lowest = std::max({g.y - std::min(0.4f * g.h, 7.0f), g.y - std::min(0.5f * g.h, 7.0f),
                                   g.y - std::min(0.3f * g.h, 7.0f), g.y - 0.15f * g.h});
    const float band = g.y - 0.85f * g.h;
    // Grows with the coordinates, as float rounding does.
    const float slack = 1e-3f * (1.0f + std::max(std::fabs(lowest), std::fabs(band)));
    // A token the skip lets through reaches below the glyph's reach and
    // rises above the larger of the two tests' lines.
    WalkAnchors(
        c, reach, std::max(lowest + slack, band + slack),
        [&](const AnchorBounds& b) {
            // The last alternative needs both parts: a run can be left out as too low only if
            // neither the line test nor the asterisk test could hold for it.
            return b.minLeft > right || b.maxReach <= reach ||
                   (b.minRise >= lowest + slack && b.minMid >= band + slack);
        },
        visit);
    return outcome;
}

// Recognises a reprint of rotated text and nothing else. It looks at the current token and at
// emptied tokens that were set aside, and passes over the other anchors. A match takes over the
// new font and drops the glyph; without one the ordinary decision goes on.
Tokenizer::Outcome Tokenizer::ScanRotated(Glyph& g)
{
    Token* c = current_;
    const double a = g.r * 3.14159265358979323846 / 180.0;
    // Once a glyph, not once a matching character: a page of rotated labels
    // meets thousands of them.
    const double cosA = std::cos(a), sinA = std::sin(a);
    for (Token* t = c; t; t = t->anchor) {
        if (!(t == c || (t->isEmpty && t->setAside)) || t->type != Token::kText)
            continue;
        TextToken& tt = t->AsText();
        const float height = t->bottom - t->top;
        const std::size_t n = tt.GetText().size();
        // The height first: a compare, where the angle is a call.
        if (!(std::fabs(height - g.h) < 1) || n < 1 || n > 999 || AngleDifference(t->rotation, g.rotation) > 1)
            continue;
        for (std::size_t i = 0; i < n; ++i) {
            if (tt.GetText()[i] != g.code)
                continue;
            // Positions are stored as if the text ran level from the left edge, so they must be
            // turned before they are compared with the glyph. At 90 degrees a character 30 along
            // lands at x = left and y = bottom - 30, which is higher on the page.
            const double along = tt.GetXPoses()[i] - t->left;
            const double px = along * cosA + t->left;
            const double py = t->bottom - along * sinA;
            if (std::fabs(px - g.x) < 0.1 * height && std::fabs(py - g.y) < 0.1 * height) {
                tt.SetFontID(i, g.fontId);
                return Outcome::kDrop;
            }
        }
    }
    return Outcome::kGoOn;
}

// Handles a glyph over a token other than the current one. Much larger text and lone asterisks are
// set aside first; with the later option, a deep enough overlap goes to LaterOverlap before a
// character is touched. Otherwise the character nearest the glyph is sought, and their sizes and
// distance decide whether the glyph re-fonts it, replaces it, is inserted before it, or sets the
// whole token aside.
Tokenizer::Outcome Tokenizer::ScanOther(Glyph& g, Token* t, int k)
{
    TextToken& tt = t->AsText();
    const std::int32_t sT = std::clamp(TruncateToInt(tt.meanFontSize), 0, 1000);
    // 8.1
    if ((sT >= 71 && sT <= 999 && g.S < sT - 2) || k == 2) {
        // Large text under a clearly smaller glyph gives way: size 80 under size 12 is set aside,
        // since 12 is below 78. The walk continues because the glyph may lie over further tokens
        // as well.
        SetAside(*t, true);
        return Outcome::kNext;
    }
    // 8.2
    if (options_.GetEliminateOverlappedLater() &&
        (t->right - g.x > 1.2f * tt.meanAdvance ||
         (current_->overlapped == t && t->right - g.x > 0.1f * tt.meanAdvance)))
        return LaterOverlap(g, t);
    // 8.3
    if (g.code == u'.')
        return Outcome::kNext;
    const std::size_t n = tt.GetText().size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<float>& xs = tt.GetXPoses();
        const float xi = xs[i];
        const float d = g.x - xi;
        const bool between = i > 0 && xs[i - 1] < g.x && g.x < xi;
        // The next character must not be nearer. With characters at 100 and 105 and a glyph 6 wide
        // at 103, the first is in range but 3 away, the second 2 away, so the second is chosen.
        const bool considered =
            (std::fabs(d) <= 0.5f * g.w || between) && (i + 1 == n || std::fabs(g.x - xs[i + 1]) >= std::fabs(d));
        if (!considered)
            continue;
        const FontTracker* tracker = FontEntry(tt.GetFontIDs()[i]);
        if (!tracker)
            continue;
        const std::int32_t Si = TruncateToInt(tracker->GetSize());
        const Quelm::WChar ci = tt.GetText()[i];
        // At least 1 unit, so that a very narrow glyph still recognises its own reprint.
        const float near = std::max(0.2f * g.w, 1.0f);
        if (ci == g.code && std::fabs(d) < near) {
            // Over size 10, a same-character glyph up to size 12 counts as a reprint and is
            // absorbed. At 13, or when same-size overlaps are to be shown, the old token is hidden
            // and the glyph starts its own.
            if (Si + 2 >= g.S && !options_.GetShowOverlappedSameSize()) {
                tt.SetFontID(i, g.fontId);
                return Outcome::kDrop;
            }
            SetAside(*t, options_.GetShowOverlappedSameSize());
            return Outcome::kNewToken;
        }
        const float b5 = g.x;
        bool underscoreStep = g.S >= Si + 2;
        // A glyph well off the character start is not taken as its replacement, unless it covers a
        // space or underscore or falls between two characters.
        if (std::fabs(d) >= near && ci != u' ' && ci != u'_' && !between)
            underscoreStep = true;
        if (!underscoreStep) {
            if (std::fabs(d) <= 0.5f * g.w) {
                // An underscore at or below the baseline is an underline, so the letter above it
                // keeps its place and the stroke is dropped.
                if (g.code == u'_' && g.y > t->bottom - 1) {
                    UnderscoreOverlay(current_, u'_', g.x, g.y);
                    repeatedUnderscore_ = true;
                    return Outcome::kDrop;
                }
                tt.SetCharCode(i, g.code);
                tt.SetFontID(i, g.fontId);
                // A space that replaced the last character leaves a blank end. Trailing spaces are
                // trimmed, and a token left without text is marked empty.
                if (g.code == u' ' && i + 1 == n) {
                    while (!tt.GetText().empty() && tt.GetText().back() == u' ')
                        tt.RemoveCharBack();
                    if (tt.GetText().empty())
                        t->isEmpty = true;
                }
                return Outcome::kDrop;
            }
            // Beyond half a width the glyph can have been considered only by lying between
            // characters i - 1 and i, so it is inserted in front of i.
            tt.AddChar(i, g.code, g.fontId, g.x, *g.geometry);
            return Outcome::kDrop;
        }
        if (g.code == u'_') {
            UnderscoreOverlay(current_, u'_', b5, g.y);
            repeatedUnderscore_ = true;
            return Outcome::kDrop;
        }
        SetAside(*t, true);
        return Outcome::kNewToken;
    }
    return Outcome::kNext;
}

// Handles a glyph that falls back onto the text of the current token. The loop settles on one
// character and then tries in turn a French accent, a reprint, a composed or replaced character,
// and last a cut of the token at the glyph. kNext means that no character claimed it and the
// anchors are still to be looked at.
Tokenizer::Outcome Tokenizer::ScanCurrent(Glyph& g, Token* t)
{
    TextToken& c = t->AsText();
    const bool narrow = g.code == u'I' || g.code == u'i' || g.code == u'l';
    // For a glyph 6 wide and 10 high this is max(2.1, min(2, 2.7)) = 2.1. A narrow letter 3 wide
    // gets min(2, 1.47) = 1.47 where a third of its width would be about 1.
    const float tol = std::max(0.35f * g.w, std::min(0.2f * g.h, (narrow ? 0.49f : 0.45f) * g.w));
    const std::size_t n = c.GetText().size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<float>& xs = c.GetXPoses();
        const Quelm::WString& text = c.GetText();
        const float xi = xs[i];
        const float d = g.x - xi;
        // The token's own edges stand in for the missing neighbour at either end.
        const float prev = i > 0 ? xs[i - 1] : c.left;
        const float next = i + 1 < n ? xs[i + 1] : c.textRight;
        const Quelm::WChar ci = text[i];
        const bool last = i + 1 == n;
        const bool dotAgainstLetter = g.code == u'.' && last && ci != u'.' && ci != u' ';
        const bool considered = (std::fabs(d) <= 0.5f * g.w && !dotAgainstLetter) ||
                                (Within(g.x, prev, next) && std::fabs(g.x - next) > std::fabs(d));
        if (!considered)
            continue;
        // When one of the next two characters starts almost at the glyph, the choice is left to
        // that one.
        if ((i + 1 < n && std::fabs(g.x - xs[i + 1]) < tol) || (i + 2 < n && std::fabs(g.x - xs[i + 2]) < tol))
            continue;
        // 3.
        if (options_.GetShowInvalidUnicodeChars() && g.code == 0xA4 && ci == 0xA4)
            return Outcome::kDrop;
        // 4.
        const std::int32_t fi = c.GetFontIDs()[i];
        const FontTracker* tracker = FontEntry(fi);
        if (!tracker)
            continue;
        const std::int32_t Si = TruncateToInt(tracker->GetSize());
        // A small glyph raised above a final period is not a replacement for it. For a period of
        // size 10, a glyph of size 6 more than 2 units above the baseline leaves the loop.
        if (last && ci == u'.' && 0.7 * Si > g.S && c.bottom - 0.2f * Si > g.y)
            break;
        // 5.
        if (options_.GetUseFrenchAccent() && last && g.x >= xi && c.textRight >= g.x + g.w) {
            // Changes the code but keeps the letter's font: e under 0x60 becomes U+00E8.
            const Quelm::WChar accented = AccentedVowel(ci, g.code);
            if (accented) {
                c.SetCharCode(i, accented);
                return Outcome::kDrop;
            }
        }
        // 6.
        if (ci == g.code && std::fabs(d) < tol) {
            if (g.S <= Si + 2 && !options_.GetShowOverlappedSameSize()) {
                c.SetFontID(i, g.fontId);
                return Outcome::kDrop;
            }
            SetAside(c, options_.GetShowOverlappedSameSize());
            return Outcome::kNewToken;
        }
        // 7.
        const bool compose = std::fabs(d) < 0.2f * g.w || ci == u' ' || (d < 0 && last && g.x + g.w > c.textRight);
        if (compose) {
            // A trailing space under a glyph of clearly different size is removed instead of
            // replaced, so the glyph does not take over its slot. The test on n keeps a token from
            // losing its last character.
            if (ci == u' ' && last && std::abs(g.S - Si) > 2 && d > -0.1f * g.w && n > 1) {
                c.RemoveCharBack();
                return Outcome::kNext;
            }
            // 9.
            auto rightEnd = [&] {
                if (last && g.x + g.w > c.textRight)
                    c.textRight = c.closedTextRight = g.x + g.w;
            };
            // A trailing blank moves closedTextRight but not textRight. Once a visible character
            // takes its place, the visible end must catch up. This runs before rightEnd, which
            // then compares with the corrected end.
            auto spaceAdjust = [&](Quelm::WChar result) {
                if (ci == u' ' && c.closedTextRight > c.textRight + 0.2f * g.w && result != u' ')
                    c.textRight = c.closedTextRight;
            };
            Quelm::WChar composed = 0;
            std::int32_t tag = 0;
            if (ComposeAccentedChar(ci, fi, g.code, g.fontId, composed, tag)) {
                spaceAdjust(composed);
                c.SetCharCode(i, composed);
                c.SetFontID(i, tag);
                rightEnd();
                return Outcome::kDrop;
            }
            if (g.S < Si + 2 && g.S < 50) {
                spaceAdjust(g.code);
                // An underscore drawn over a letter leaves the letter's code alone and switches it
                // to the underlined form of its own font.
                if (ci == u'_' || g.code == u'_') {
                    c.SetFontID(i, static_cast<std::int32_t>(fonts_->GetUnderlineFontID(static_cast<unsigned>(fi))));
                } else {
                    c.SetCharCode(i, g.code);
                    c.SetFontID(i, g.fontId);
                }
                rightEnd();
                return Outcome::kDrop;
            }
            if (g.code == u'_') {
                UnderscoreOverlay(current_, u'_', g.x, g.y);
                repeatedUnderscore_ = true;
                return Outcome::kDrop;
            }
            SetAside(c, true);
            return Outcome::kNewToken;
        }
        // 8.
        if (g.code == u'_') {
            UnderscoreOverlay(current_, u'_', g.x, g.y);
            repeatedUnderscore_ = true;
            return Outcome::kDrop;
        }
        if (g.code == 0xA8 || (g.code == u' ' && last))
            return Outcome::kDrop;
        c.Finalize(nullptr, options_, fonts_, switches_.IsSet(ConversionSwitches::kSpreadsheetOutput),
                   g.setAsideRotated, textDocument_);
        ResetGaps();
        bool split = false;
        // With similar sizes, just the part from the glyph onward needs to be hidden, so the token
        // is cut. Positions are read afresh after Finalize. With characters at 100 and 105 and a
        // glyph at 103, the cut is at 100, the start of the character it falls into.
        if (i > 0 && std::abs(g.S - Si) < 2) {
            const std::vector<float>& xs2 = c.GetXPoses();
            const float at = xs2[i] > g.x ? xs2[i - 1] : xs2[i];
            split = Split(&c, at, false);
        }
        if (split) {
            // The second half becomes the current token although it is hidden, so that the new
            // token is linked behind it and the first half stays visible.
            Token* second = c.next;
            SetAside(*second, true);
            current_ = second;
        } else {
            SetAside(c, true);
        }
        return Outcome::kNewToken;
    }
    return Outcome::kNext;
}

// Notes in the glyph which token it overlaps and decides whether it joins the current token or
// starts another. PlaceGlyph and StartNewToken copy the target to the token, and LinkNewToken acts
// on it when that token closes.
Tokenizer::Outcome Tokenizer::LaterOverlap(Glyph& g, Token* t)
{
    Token* c = current_;
    // In spreadsheet output a row of underscores gives way to the text drawn over it, and no
    // target is recorded.
    if (switches_.IsSet(ConversionSwitches::kSpreadsheetOutput) && t->AsText().AllCharsEqual(u'_')) {
        t->isEmpty = true;
        t->selected = false;
        return Outcome::kGoOn;
    }
    g.overlapTarget = t;
    g.overlapFound = true;
    const TextToken& ct = c->AsText();
    if (c->overlapped) {
        const float e = g.x - c->closedTextRight;
        // A token already tied to an overlap takes more glyphs only for the same target and close
        // to its end; otherwise one token would cover two separate overlaps.
        const bool nearEnd = c->overlapped == t && std::fabs(e) <= 0.5f * g.G;
        if (!nearEnd) {
            // Hyphens that overlap slightly form one dash line, so they keep joining.
            if (c->overlapped == t && -g.G < e && e < 0 && !ct.GetText().empty() && ct.GetText().back() == u'-' &&
                g.code == u'-') {
                g.forcedJoin = true;
                return Outcome::kGoOn;
            }
            return Outcome::kNewToken;
        }
    }
    const bool eliminate = options_.GetEliminateRepeatedChars() ||
                           (switches_.IsSet(ConversionSwitches::kSpreadsheetOutput) &&
                            options_.GetEliminateRepeatedForExcelOnly());
    const Quelm::WString& text = ct.GetText();
    // Six or more equal characters stay a token of their own. The size is tested before text[0] is
    // read.
    if (eliminate && text.size() > 5 && ct.AllCharsEqual(text[0]))
        return Outcome::kNewToken;
    g.forcedJoin = true;
    return Outcome::kGoOn;
}

// Records which characters form raised or lowered runs, before the glyph is appended. False comes
// back in one case: a glyph of nearly full size that stands clear to the right, is raised, and is
// not marked lowered. A run's first and last are inclusive indexes into the text. The current
// token must be a text token.
bool Tokenizer::ScriptRunStep(Glyph& g)
{
    if (g.r != 0)
        return true;
    TextToken& c = current_->AsText();
    const std::size_t n = c.GetText().size();
    if (!(n > 1 ||
          (n == 1 && (IsDigitCode(g.code) || g.lowered ||
                      (g.x > c.textRight - 0.05f &&
                       g.x < c.textRight + std::max(0.5f * g.w, 0.3f * (c.textRight - c.left)))))))
        return true;
    if (c.isEmpty || g.S <= 0)
        return true;
    const float S = static_cast<float>(g.S);
    // A lone asterisk before much smaller text takes the glyph's box, so that the text is not read
    // as a script beside it. The flag makes PlaceGlyph give the asterisk the glyph's font too.
    if (n == 1 && c.GetText()[0] == u'*' && g.Hc > 1.3f * S) {
        c.bottom = g.y;
        c.top = g.y - g.h;
        g.Hc = g.H = g.h;
        g.singleAsterisk = true;
    }
    // Read after the asterisk step, which may have moved the bottom.
    const float b = c.bottom;
    const float gapRight = std::fabs(g.x - c.closedTextRight);
    if (0.93f * g.Hc <= S && S <= 1.01f * g.Hc) {
        if (gapRight >= 0.5f * g.w && b - g.y > 0.2f * g.H && !g.lowered)
            return false;
    }
    auto sizeOf = [&](std::size_t i) {
        const FontTracker* tr = FontEntry(c.GetFontIDs()[i]);
        return tr ? TruncateToInt(tr->GetSize()) : 0;
    };
    const std::int32_t S2 = sizeOf(n - 1);
    if (S >= 1.01f * g.H || (0.93f * g.H <= S && S < 1.01f * g.H && gapRight >= 0.5f * g.w)) {
        // A glyph marked lowered after the first characters shows that those were raised, so the
        // run is recorded backwards. With sizes 12, 7, 7 it starts at index 2 and grows back to
        // index 1.
        if (c.scriptRuns.empty() && g.lowered) {
            c.scriptRuns.push_back(ScriptRun{n - 1, n - 1, true});
            ScriptRun& run = c.scriptRuns.back();
            for (std::size_t i = n - 1; i > 0 && sizeOf(i - 1) == S2; --i)
                run.first = i - 1;
        }
        return true;
    }
    if ((g.y - b > 1 || b - g.y > 0.2f * g.H) && !g.lowered) {
        if (c.scriptRuns.empty() || c.scriptRuns.back().last < n - 1) {
            // The glyph is not in the text yet; n is the index it will take. The third value is
            // true for a raised run.
            c.scriptRuns.push_back(ScriptRun{n, n, !(g.y - b > 1)});
            g.scriptRun = true;
        } else if (c.scriptRuns.back().last == n - 1 && std::abs(S2 - g.S) <= 2) {
            c.scriptRuns.back().last = n;
            g.scriptRun = true;
        }
    }
    return true;
}

} // namespace Zorvane::Vexel
