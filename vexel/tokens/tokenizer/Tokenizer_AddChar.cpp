// AddChar: the resets, the font, the early drops and the decision whether a
// glyph joins the current text token or starts a new one.
#include <algorithm>
#include <cmath>

#include "vexel/core/document/Page.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/unicode/Unicode.h"
#include "vexel/tokens/records/LineIndex.h"
#include "vexel/tokens/token/BitmapToken.h"
#include "vexel/tokens/tokenizer/TokenizerGlyph.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"
#include "vexel/util/geometry/PlaneGeometry.h"
#include "vexel/util/text/Classifiers.h"

namespace Zorvane::Vexel {

namespace {

// Null stands for both no token and a token of another type, so callers need one test.
TextToken* TextOf(Token* t)
{
    return t && t->type == Token::kText ? &t->AsText() : nullptr;
}

bool ContainsAscii(const Quelm::WString& s, const char* what)
{
    Quelm::WString w;
    // Widens byte by byte, which holds for ASCII text alone.
    for (const char* p = what; *p; ++p)
        w.push_back(static_cast<Quelm::WChar>(*p));
    return s.find(w) != Quelm::WString::npos;
}

// Every character is c, or (beyond four characters) the text ends in at
// least two c.
bool SingleCharRun(Quelm::WChar c, const TextToken& t)
{
    const Quelm::WString& s = t.GetText();
    if (t.AllCharsEqual(c))
        return true;
    if (s.size() <= 4)
        return false;
    std::size_t k = 0;
    // Counts back from the end: "abc==" gives 2 and passes, while "ab==" was turned away above for
    // its length.
    for (std::size_t i = s.size(); i > 0 && s[i - 1] == c; --i)
        ++k;
    return k >= 2;
}

} // namespace

// EarlySteps examines the glyph and may already alter the current token; its answer picks the
// path. A drop ends the call, a join still has to pass InsertSpaces, and whatever is left,
// including a join that InsertSpaces turned down, goes to StartNewToken.
void Tokenizer::AddChar(Quelm::WChar code, const GlyphBox& box, const std::int32_t& rotation,
                        const GlyphGeometry& geometry, std::int32_t drawOrder, std::int32_t color,
                        std::shared_ptr<const Font> font, bool covered, Quelm::WChar nextCode, Quelm::WChar afterNextCode)
{
    Glyph g;
    g.code = code;
    g.x = static_cast<float>(box.x);
    g.y = static_cast<float>(box.y);
    g.w = static_cast<float>(box.width);
    g.h = static_cast<float>(box.height);
    g.xp = g.x;
    g.rotation = rotation;
    // Brought into 0 to 359 whatever the input: 90 gives 270, 0 gives 0, and 450 gives -90 and
    // then 270. The 64-bit difference cannot overflow.
    g.r = static_cast<std::int32_t>(((360 - static_cast<std::int64_t>(rotation)) % 360 + 360) % 360);
    g.geometry = &geometry;
    g.drawOrder = drawOrder;
    g.color = color;
    g.font = std::move(font);
    // Keeping all spaces switches the column-gap flag off for the steps that follow.
    g.covered = covered && !options_.GetKeepAllSpaces();
    g.nextCode = nextCode;
    g.afterNextCode = afterNextCode;
    g.setAsideRotated = SetAsideRotated();
    // y is the glyph's bottom and grows downwards, so the middle lies at a smaller y.
    g.m = g.y - g.h / 2;
    // Links may have changed since the last glyph, so its walk must not be reused; the first
    // indexed walk of this one syncs again.
    syncedFrom_ = nullptr;

    Outcome outcome = EarlySteps(g);
    if (outcome == Outcome::kDrop)
        return;
    if (outcome == Outcome::kJoin) {
        outcome = InsertSpaces(g);
        if (outcome == Outcome::kJoin) {
            PlaceGlyph(g);
            return;
        }
    }
    StartNewToken(g);
}

// Runs the steps in a fixed order: state resets, font, corrected code and width, then the tests
// that drop the glyph or end the token, with DecideJoin last. A dropped glyph can still have reset
// the gaps or moved the dot tracker, since those steps come before some of the drops.
Tokenizer::Outcome Tokenizer::EarlySteps(Glyph& g)
{
    const bool drawingOutput = switches_.IsSet(ConversionSwitches::kDrawingOutput);
    // Step 1.
    {
        TextToken* c = TextOf(current_);
        // The watch lapses when there is no text, and also once a glyph starts at the watched x.
        if (!c || c->GetText().empty() || TruncateToInt(g.x) == baselineWatch_[0])
            baselineWatch_[0] = baselineWatch_[1] = -1;
        if (current_ && (!c || c->GetText().empty()))
            ResetGaps();
        // A height that is NaN fails this comparison and gets past it; the finiteness test below
        // catches it.
        if (g.h < 1 && !drawingOutput)
            return Outcome::kDrop;
        if (options_.GetRemoveAllUnderscores() && g.code == u'_')
            return Outcome::kDrop;
        if (current_ && (!c || c->GetText().size() <= 1)) {
            firstGapReference_ = -1.0;
            firstGapArmed_ = false;
        }
        // A coordinate that is not finite goes the way of a zero width.
        if (!(g.w > 0) || !std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.w) || !std::isfinite(g.h))
            return Outcome::kDrop;
    }

    // Step 2.
    g.alternative = ClassifyChar(g.code);
    // Has to outlive the use of g.N, which points at it when no font entry is found.
    static const Quelm::WString kDefaultName = u"Times New Roman";
    g.N = &kDefaultName;
    if (g.font && fonts_) {
        g.fontId = static_cast<std::int32_t>(fonts_->GetFontID(g.font, g.h, g.color, g.alternative, glyphFont_));
        if (const FontTracker* tracker = glyphFont_.tracker.get()) {
            // The small addition lifts a size just under a whole number: 11.95 becomes 12, while
            // 11.9 still gives 11.
            g.S = TruncateToInt(tracker->GetSize() + 0.07);
            g.N = &tracker->GetName();
        }
        // The classification and the font look-up above used the raw code; from here on g.code is
        // the mapped one.
        g.code = UnicodeTextToCode(g.code, *g.N);
    }

    // Step 3.
    if (g.code == lastCode_ && g.code == u'_' && repeatedUnderscore_)
        return Outcome::kDrop;
    // Holds the mapped code, so the repeat test compares mapped codes; glyphs dropped in step 1
    // leave it alone.
    lastCode_ = g.code;
    repeatedUnderscore_ = false;
    if (g.code == 0x00B7) {
        // With h 10, a middle dot 10 wide is cut to 4.
        if (g.w > 0.9f * g.h)
            g.w = 0.4f * g.h;
    } else if (g.code == u'%' || g.code == u')') {
        // With h 10, a width of 0.5 becomes 3, and the later gap and reach sums work with that.
        if (0.1f * g.h > g.w)
            g.w = 0.3f * g.h;
    }

    // Step 4.
    if (g.r == 0) {
        // The run length worth keeping: shorter runs are forgotten when another glyph breaks them.
        const std::int32_t limit = switches_.IsSet(ConversionSwitches::kSpreadsheetOutput) ? 2 : 6;
        bool continues = false;
        if (g.code == u'.') {
            const double dx = g.x - dotTracker_.x;
            // With dots 3 wide and the last one at x 100, a dot at 105 continues the run and one
            // at 107 does not; the first dot always continues an empty run.
            continues = dotTracker_.count == 0 || (dx > 0 && dx < 2 * g.w && std::fabs(g.y - dotTracker_.y) < 2);
            if (continues) {
                dotTracker_.x = g.x;
                dotTracker_.y = g.y;
                ++dotTracker_.count;
            }
        }
        // A space neither extends nor ends the run, so dots set apart by spaces can still count as
        // one run.
        if ((g.code != u'.' && g.code != u' ') || (g.code == u'.' && !continues)) {
            if (dotTracker_.count < limit)
                dotTracker_ = DotRunTracker{};
            else
                dotTracker_.runFound = true;
        }
    }

    // Step 5.
    if (options_.GetUseZOrder() && g.drawOrder > 0) {
        // The glyph's centre alone decides whether it is hidden, so a glyph covered just at its
        // edge passes these tests.
        const double cx = g.x + g.w / 2.0, cy = g.y - g.h / 2.0;
        if (g.drawOrder < hidingAreaBound) {
            for (const FilledBox& area : hidingAreas) {
                // The list falls in drawing order, so the first area not drawn after the glyph
                // ends the search.
                if (!(area.drawOrder > g.drawOrder))
                    break;
                if (!(area.left <= cx && cx <= area.right && area.top <= cy && cy <= area.bottom))
                    continue;
                for (const FilledBoxPolygon& polygon : hidingPolygons) {
                    // The area's box was the rough test; the polygons that share its drawing order
                    // give the outline that decides.
                    if (polygon.drawOrder != area.drawOrder || polygon.points.empty())
                        continue;
                    std::vector<PlanePoint> points;
                    points.reserve(polygon.points.size());
                    for (const auto& p : polygon.points)
                        points.push_back(PlanePoint{p.first, p.second});
                    if (LocatePointInPolygon(PlanePoint{cx, cy}, points.data(), static_cast<int>(points.size()), 2.0,
                                             true) != 0)
                        return Outcome::kDrop;
                }
            }
        }
        if (g.drawOrder < hidingImageBound) {
            // Stops before the current token, which is therefore not tested.
            for (Token* t = chainHead_; t && t != current_; t = t->next) {
                if (t->type == Token::kText || !(t->drawOrder > g.drawOrder))
                    continue;
                const TokenBox b = t->GetBoundingBox();
                if (!(b.x1 <= cx && cx <= b.x2 && b.y1 <= cy && cy <= b.y2))
                    continue;
                if (t->type == Token::kControl)
                    return Outcome::kDrop;
                if (t->type == Token::kBitmap) {
                    const BitmapToken& bt = t->AsBitmap();
                    // A bitmap hides the glyph when the top byte of its fill colour is not zero,
                    // as in 0xFF000000, and it is unclipped; token types not named here hide
                    // nothing.
                    if ((static_cast<std::uint32_t>(bt.fillColor) >> 24) != 0 && !bt.clipped)
                        return Outcome::kDrop;
                }
            }
        }
    }

    // Step 6.
    if (current_ && current_->type != Token::kText) {
        // After a non-text token an empty text token is chained and made current first, so
        // StartNewToken runs with a text token in place. The chain owns the raw pointer once next
        // is set.
        auto fresh = new TextToken(g.x, g.y, 0, g.y - g.h, switches_.IsSet(ConversionSwitches::kKeepGlyphGeometry));
        fresh->isEmpty = true;
        fresh->drawOrder = g.drawOrder;
        if (anchorToken_)
            fresh->anchor = anchorToken_;
        current_->next = fresh;
        fresh->prev = current_;
        current_ = fresh;
        return Outcome::kNewToken;
    }

    // Step 7.
    TextToken* c = TextOf(current_);
    if (c) {
        g.A = c->meanAdvance;
        g.H = c->bottom - c->top;
        // With H 10 and a mean advance of 9, G is 7; the cap keeps wide glyphs from stretching the
        // reach that is built on it.
        g.G = std::min(g.A, 0.7f * g.H);
        const Quelm::WString& text = c->GetText();
        if (!text.empty()) {
            const float lastX = c->GetXPoses().back();
            const std::int32_t mi = TruncateToInt(g.m);
            if (Within(mi, TruncateToInt(c->bottom), TruncateToInt(c->top)) && std::fabs(g.x - lastX) < 0.15f * g.A &&
                text.back() == u' ' && g.code != u' ') {
                // The glyph starts almost on top of the trailing space, within 1.5 for a mean
                // advance of 10, so the space stands for no gap and goes.
                c->RemoveCharBack();
                // Removing the space may empty the token, and back() needs an entry.
                if (!c->GetText().empty()) {
                    const float lx = c->GetXPoses().back();
                    // With the last character at 100 and the end at 108, a glyph at 107 pulls the
                    // end back to 107, while one at 105 leaves it.
                    if (c->textRight > lx && c->textRight > g.x && g.x > lx + 0.75f * (c->textRight - lx))
                        c->closedTextRight = c->textRight = c->right = g.x;
                }
            }
        }
    }

    // Step 8.
    const Outcome scan = ScanOverlaps(g);
    if (scan != Outcome::kGoOn)
        return scan;

    // Step 9.
    c = TextOf(current_);
    if (g.r == 0 && c) {
        const bool underscoresOnly = switches_.IsSet(ConversionSwitches::kSpreadsheetOutput) && c->AllCharsEqual(u'_');
        // The band leaves out the top tenth: for top 100 and bottom 110 it runs from 101 to 110.
        const float lo = c->bottom, hi = 0.9f * c->top + 0.1f * c->bottom;
        bool interleaved = false;
        // A forced join or a run of underscores finds nothing, whatever the
        // walk would visit.
        if (!g.forcedJoin && !underscoresOnly) {
            const float leftLo = std::min(c->left, g.x), leftHi = std::max(c->left, g.x);
            const float midLo = std::min(lo, hi), midHi = std::max(lo, hi);
            // Looks for another token whose left edge lies between this token's start and the
            // glyph and whose middle is in the band; a join would write across it. The bounds test
            // may reject just those runs in which the visit could find nothing, since skipped
            // tokens are not visited. The walk is marked as a repeat because the overlap scan may
            // have synced the index for this glyph.
            WalkAnchors(
                c, midLo, midHi,
                [&](const AnchorBounds& b) {
                    return b.maxLeft < leftLo || b.minLeft > leftHi || b.maxMid < midLo || b.minMid > midHi;
                },
                [&](Token* t) {
                    if (t->isEmpty || t == c || t == c->overlapped)
                        return true;
                    if (!Within(t->left, c->left, g.x))
                        return true;
                    if (!Within((t->top + t->bottom) / 2, lo, hi))
                        return true;
                    interleaved = true;
                    return false;
                },
                true);
        }
        if (interleaved)
            return Outcome::kNewToken;
    }

    // Step 10.
    if (g.code == 0)
        g.code = u' ';
    // Soft hyphen, hyphen, figure dash, en dash and minus sign become the ASCII hyphen, so later
    // tests need one code; the em dash stays as it is.
    if (g.code == 0x00AD || g.code == 0x2010 || g.code == 0x2012 || g.code == 0x2013 || g.code == 0x2212)
        g.code = u'-';
    return DecideJoin(g);
}

// The limits are strict: an x equal to lo or hi is out of reach. mark replaces the vertical test
// alone, which lets a script glyph off the token's middle pass. There must be a current token.
bool Tokenizer::Reach(const Glyph& g, float lo, float hi, bool mark) const
{
    const Token* c = current_;
    return hi > g.x && g.x > lo && ((c->bottom > g.m && g.m > c->top) || mark);
}

// Tells whether the glyph stands nearer to the closed end than that end is to the text end. With
// the text end at 100 and the closed end at 106, a glyph at 110 passes (6 > 4) and one at 113 does
// not (7). Numbers and currency amounts are refused, so they do not grow across such a gap.
bool Tokenizer::TrailingSpaceTest(const Glyph& g) const
{
    const TextToken& c = current_->AsText();
    const Quelm::WString& text = c.GetText();
    if (text.empty() || text.back() != u' ')
        return false;
    if (std::fabs(c.GetXPoses().back() - c.textRight) > 0.01f)
        return false;
    if (!(c.closedTextRight - c.textRight > g.x - c.closedTextRight))
        return false;
    const bool europ = options_.GetEuropNumbers();
    return ClassifyNumber(text, false, 0, europ) != 1 && !IsCurrencyAmount(text);
}

// Applies to a current token that has no characters yet. It reads nearX, so step 10.4 must have
// run.
bool Tokenizer::PendingShapeTest(const Glyph& g, float m) const
{
    const TextToken* c = current_ && current_->type == Token::kText ? &current_->AsText() : nullptr;
    if (!c || !c->GetText().empty())
        return false;
    return c->closedTextRight > c->textRight && g.x < c->closedTextRight + 0.1f * m && g.nearX < g.x && c->top < g.m &&
           g.m < c->bottom && c->closedTextRight - c->textRight < 0.3f * m;
}

// True when the current token starts where t ends, on the same baseline: for m 10, both
// differences must stay below 1.
bool Tokenizer::PendingDistanceTest(const Token* t, float m) const
{
    const Token* c = current_;
    return c && t && std::fabs(c->left - t->textRight) < 0.1f * m && std::fabs(c->bottom - t->bottom) < 0.1f * m;
}

// Starts at the anchor, so the search does not begin with the current token itself; the nearest
// match along the links wins.
Token* Tokenizer::FindPending(const Glyph&, float m)
{
    for (Token* t = current_ ? current_->anchor : nullptr; t; t = t->anchor)
        if (t->type == Token::kText && PendingDistanceTest(t, m))
            return t;
    return nullptr;
}

int Tokenizer::SpreadsheetColumnKind(const Token&) const
{
    // The engine's page carries no spreadsheet template record here, so no
    // column is ever found.
    return 0;
}

// Answers 0 for no line in the gap, 1 for a line past the middle of the last glyph, and 2 for one
// between that glyph's start and its middle. Answer 1 also marks the token and may pull its text
// end back. The text must not be empty.
int Tokenizer::VerticalLineGapTest(Glyph& g, bool)
{
    TextToken& c = current_->AsText();
    const float lastX = c.GetXPoses().back();
    const float middle = (lastX + c.textRight) / 2;
    // The first line in list order that spans the glyph's middle and stands
    // between the token's last glyph (or its middle) and the glyph decides.
    const auto decides = [&](const VGLine& line) {
        return Within(g.m, line.start, line.end) && !(line.position > g.x) &&
               (line.position > middle || line.position > lastX);
    };
    const VGLine* found = nullptr;
    const LineIndex* index = vertLineIndex.get();
    // An index whose size differs from the list's is out of step with it, so the plain search is
    // used instead.
    if (index && index->Size() == vertLines.size() && std::isfinite(g.x) && std::isfinite(middle) &&
        std::isfinite(lastX)) {
        // The drawer's index of the list: only lines positioned in the gap.
        std::size_t first = vertLines.size();
        // The lowest slot that decides is kept, whatever order the slots come in; that gives the
        // same line as the plain search.
        index->ForEach(std::min(middle, lastX), g.x, [&](std::size_t slot) {
            if (slot < first && decides(vertLines[slot]))
                first = slot;
        });
        if (first < vertLines.size())
            found = &vertLines[first];
    } else {
        const auto it = std::find_if(vertLines.begin(), vertLines.end(), decides);
        if (it != vertLines.end())
            found = &*it;
    }
    if (!found)
        return 0;
    if (found->position > middle) {
        c.atVerticalLine = true;
        // With the last glyph from 100 to 108 and a line at 107, the text end moves to 106.6; this
        // step does not take it below the middle, 104.
        if (found->position < c.textRight + 0.4)
            c.textRight = std::max(static_cast<float>(found->position - 0.4), middle);
        if (g.x < c.textRight - 0.1f)
            c.textRight = g.x - 0.1f;
        return 1;
    }
    return 2;
}

// The tests run in numbered order and the first that objects starts a new token, so kJoin means
// that none did. Some change the current token on the way, cutting characters or moving its text
// end, which is why lengths and reach are taken again later. On a join of upright text the box is
// widened here, while placing the glyph is left to PlaceGlyph.
Tokenizer::Outcome Tokenizer::DecideJoin(Glyph& g)
{
    TextToken* c = TextOf(current_);
    // 10.1
    if (!c || AngleDifference(c->rotation, g.rotation) > 1)
        return Outcome::kNewToken;
    const bool keepAll = options_.GetKeepAllSpaces();
    const bool europ = options_.GetEuropNumbers();
    const bool spreadsheet = switches_.IsSet(ConversionSwitches::kSpreadsheetOutput);
    const bool wide = switches_.IsSet(ConversionSwitches::kWideReach);
    // A reference, so it follows later cuts; n and last are copies and go stale with them.
    const Quelm::WString& text = c->GetText();
    const std::size_t n = text.size();
    const Quelm::WChar last = n ? text.back() : 0;
    const bool isNumber = n && ClassifyNumber(text, false, 0, europ) == 1;
    const bool sameCourier =
        n && ContainsAscii(*g.N, "Courier") && g.fontId == c->GetFontIDs().back();

    // 10.2
    g.D = static_cast<float>(options_.GetDefaultConversionFactorDX() / 100.0);
    const float B = static_cast<float>(options_.GetDX1Basic());
    // For an option value of 50, D is 0.5 and F 1.4; after a number F drops to 1.12, and within
    // one Courier font to 0.98.
    g.F = 2.8f * g.D;
    if (n) {
        if (isNumber)
            g.F = 0.8f * g.F;
        else if (sameCourier)
            g.F = 0.7f * g.F;
    }
    // 10.3
    g.U = g.G;
    g.Bp = B;
    if (n) {
        bool plain;
        // After a digit the plain gap applies, unless the text has reached nine characters without
        // being a number.
        if (IsDigitCode(last) && (n < 9 || isNumber)) {
            plain = true;
        } else {
            const bool word = IsLetterCode(g.code) || g.code == 0x20 || g.code == 0x22 || g.code == 0x26 ||
                              g.code == 0x27 || IsLetterCode(g.nextCode) ||
                              (g.code == u'(' && IsLetterCode(g.nextCode)) ||
                              (IsCurrencySymbol(g.code) && !IsDigitCode(g.nextCode) && IsLetterCode(g.afterNextCode)) ||
                              (g.code == u'.' && (g.nextCode == u'.' || g.nextCode == u' ' || last == u'.'));
            plain = !word;
        }
        if (plain) {
            g.U = g.A;
            g.plainGap = true;
        } else {
            g.D = g.F;
            g.Bp = isNumber ? 0.8f * B : (sameCourier ? 0.7f * B : B);
        }
    }
    // 10.4
    const float R = g.D * g.U;
    // With D 0.5, H 10 and A 5, a plain gap reaches 2.5 past the text end, and a word gap, where F
    // takes the place of D, reaches 1.4 * 5 = 7. The near limit lies a tenth of that reach in from
    // the left edge.
    g.nearX = c->left + 0.1f * R;
    g.farX = c->textRight + R;
    g.T1 = c->textRight + 0.45f * g.H * 2.8f * g.D * 0.45f;
    g.T2 = wide ? c->textRight + g.F * g.U : g.T1;
    // For a dot the base moves from the text end towards the closed end, but not past the glyph:
    // ends 100 and 104, U 5 and x 103 give 103 + R.
    if (g.code == u'.' && c->textRight < c->closedTextRight)
        g.farX = std::min({c->textRight + g.U, c->closedTextRight, g.x}) + R;

    // 10.5
    if (!keepAll && n) {
        // On a plain-text page "12 " followed by a digit starts a new token; n > 1 guards the look
        // at the last character but one.
        if (textDocument_ && n > 1 && IsDigitCode(text[n - 2]) && last == u' ' && IsDigitCode(g.code))
            return Outcome::kNewToken;
        if (IsCurrencySymbol(g.code)) {
            bool endsInNumber = IsDigitCode(last) || last == u')';
            if (!endsInNumber) {
                std::size_t k = 0;
                // One to four spaces after the number are let through; the count stops at five,
                // which the next test refuses.
                while (k < n && k <= 4 && text[n - 1 - k] == u' ')
                    ++k;
                endsInNumber = k >= 1 && k <= 4 && k < n && (IsDigitCode(text[n - 1 - k]) || text[n - 1 - k] == u')');
            }
            // The symbol is taken to open the next amount unless letters follow it: "12" and then
            // "$5" are split, provided the gap exceeds a tenth of the symbol's width.
            if (endsInNumber && !IsLetterCode(g.nextCode) &&
                (IsDigitCode(g.nextCode) || !IsLetterCode(g.afterNextCode)) && g.x - c->textRight > 0.1f * g.w &&
                ClassifyNumber(text, options_.GetTrailMinusesExcel(), 0, europ) == 1)
                return Outcome::kNewToken;
        }
    }
    // 10.6
    if (g.code == u' ' && n) {
        const Quelm::WChar c1 = text[0];
        bool applies = n > 1;
        // A lone character still counts as a run if the token it is anchored to is a longer run of
        // the same character on the same baseline.
        if (!applies) {
            const TextToken* a = TextOf(c->anchor);
            applies = a && TruncateToInt(a->bottom) == TruncateToInt(c->bottom) && a->GetText().size() > 1 &&
                      a->AllCharsEqual(c1);
        }
        if (applies && ((options_.GetSeparateEqualSigns() && c1 == u'=') || (spreadsheet && (c1 == u'-' || c1 == u'_'))) &&
            SingleCharRun(c1, *c))
            return Outcome::kNewToken;
    }
    // 10.7
    if (g.w > 1.5f * g.h)
        return Outcome::kNewToken;
    if (g.A > 1.5f * g.H && !spreadsheet)
        return Outcome::kNewToken;
    // 10.8
    g.Hc = c->fontSize;
    // When a script run ends on the last character, the box height is the measure in place of the
    // font size.
    if (!c->scriptRuns.empty() && n && c->scriptRuns.back().last == n - 1)
        g.Hc = g.H;
    // The first form catches a larger glyph after short raised text of up to four characters: with
    // Hc 6, h 10 and the token's bottom at 100, a glyph at y 103 qualifies (103 > 101.8, 6 < 8.7,
    // and its top 93 is above 100). The second takes a glyph of nearly equal size set lower by
    // 0.25 to 0.8 of its height.
    g.lowered = (g.y > c->bottom + 0.3f * g.Hc && g.Hc < 0.87f * g.h && c->bottom > g.y - g.h && n <= 4) ||
                (std::fabs(g.Hc - g.h) < 1 && Within(c->bottom, g.y - 0.25f * g.h, g.y - 0.8f * g.h) && n < 3 &&
                 Within(g.x, c->closedTextRight - 1, c->closedTextRight + 0.5f * g.A));
    if (g.code == u'*' && g.h > 1.5f * g.Hc)
        g.lowered = false;
    // 10.9
    auto continuation = [&] {
        if (!options_.GetProcessSubSupers() || !(c->textRight - 0.5f * g.w < g.x && g.x < c->textRight + 1.3f * g.w))
            return false;
        // Accepts a smaller glyph a little below the baseline: with Hc 10 and bottom 100, height 7
        // at y 103 passes, while y 105 is too low.
        if (c->bottom < g.y && g.y < c->bottom + 0.44f * g.Hc && 0.5f * g.Hc < g.h && g.h < 0.93f * g.Hc)
            return true;
        return g.r == 0 && g.lowered;
    };
    g.continuation = continuation();
    // 10.10
    g.firstReach = Reach(g, g.nearX, g.farX, g.continuation);
    if (!g.firstReach && g.plainGap) {
        const bool reachT2 = Reach(g, g.nearX, g.T2, false);
        if (reachT2 && TrailingSpaceTest(g)) {
            g.firstReach = true;
        } else if (reachT2) {
            // Must be read before the next line overwrites the watch; a watch on any other x than
            // this token's start is remembered as -1.
            rememberedWatch_ = baselineWatch_[0] == TruncateToInt(c->left) ? baselineWatch_[0] : -1;
            baselineWatch_[0] = TruncateToInt(g.x);
            if (!Reach(g, g.nearX, g.T1, false))
                baselineWatch_[1] = TruncateToInt(g.x);
        }
    }
    // 10.11
    if (!textDocument_ && g.r == 0 && n && fonts_) {
        if (const FontTracker* tracker = FontEntry(c->GetFontIDs().back())) {
            g.S2 = TruncateToInt(tracker->GetSize());
            g.S2Read = true;
            const std::int64_t S = g.S, S2 = g.S2;
            // Looks in one direction, for a glyph much smaller than the token's last character:
            // size 12 after 30 splits (24 < 30), 12 after 20 does not. For sizes of 9 and below
            // the first ratio does not apply and a larger one is asked.
            if ((2 * S < S2 && S > 9) || (3 * S < S2 && S > 3) || (S2 > 2.5 * static_cast<double>(S) && S > 7)) {
                if (spreadsheet && c->AllCharsEqual(u'_') && (g.firstReach || c->overlapped))
                    c->runKind = 2;
                return Outcome::kNewToken;
            }
        }
    }
    // 10.12
    if (!keepAll && g.code == u'.' && n) {
        // k starts at 1 for the glyph itself, and j counts the dots and spaces at the end.
        // "Total..." plus one dot gives k 4 and j 3, enough outside spreadsheet output if the run
        // is also wider than the token is high.
        std::size_t k = 1, j = 0;
        for (std::size_t i = n; i > 0 && (text[i - 1] == u'.' || text[i - 1] == u' '); --i) {
            if (text[i - 1] == u'.')
                ++k;
            ++j;
        }
        if (k >= (spreadsheet ? 2u : 4u) && j < n && c->closedTextRight + g.w - c->GetXPoses()[n - j] > g.H) {
            if (options_.GetDotsAfterToken() && g.r == 0) {
                if (c->leaderRight < 0) {
                    c->leaderRight = c->textRight;
                    // Read before the cut, since removal takes the position away. The leader's end
                    // was saved in leaderRight, and the text now ends where the first cut
                    // character stood.
                    const float at = c->GetXPoses()[n - j];
                    for (std::size_t i = 0; i < j; ++i)
                        c->RemoveCharBack();
                    c->textRight = c->closedTextRight = at;
                }
            } else {
                return Outcome::kNewToken;
            }
        }
    }
    const Quelm::WString& text2 = c->GetText();
    // Taken again because cutting a leader shortens the text.
    const std::size_t n2 = text2.size();
    // 10.13
    if (c->leaderRight > 0 && g.code != u'.' && g.code != u' ')
        return Outcome::kNewToken;
    // 10.14
    if (g.code == u'*' && n2 && options_.GetEliminateRepeatedChars() && !options_.GetEliminateRepeatedForExcelOnly()) {
        // Counts the glyph too, so after "***" a fourth asterisk starts a new token.
        std::size_t k = 1;
        for (std::size_t i = n2; i > 0 && (text2[i - 1] == u'*' || text2[i - 1] == u' '); --i)
            if (text2[i - 1] == u'*')
                ++k;
        if (k > 3)
            return Outcome::kNewToken;
    }
    // 10.15
    if (options_.GetDotsAfterToken() && (g.code == u'.' || g.code == u' ') && g.r == 0 && c->leaderRight > c->textRight) {
        // With D 0.5 and A 5, a dot may lie up to 5 past the leader's end, a space up to 2.5.
        const float farLeader = c->leaderRight + g.D * (g.code == u'.' ? 2 * g.A : g.A);
        if (!Reach(g, g.nearX, farLeader, g.continuation))
            return Outcome::kNewToken;
        // The dot itself is dropped next, so its extent has to be recorded first.
        if (g.code == u'.')
            c->leaderRight = std::max(c->leaderRight, g.x + g.w);
        return Outcome::kDrop;
    }
    // 10.16
    if (!keepAll && g.r == 0 && !vertLines.empty() && n2) {
        const bool forced = switches_.IsSet(ConversionSwitches::kHeaderFooterPass) || wide ||
                            (switches_.IsSet(ConversionSwitches::kPageRotation) && SpreadsheetColumnKind(*c) == 2) ||
                            g.code == u' ' || c->closedTextRight - c->textRight > 1;
        // -1 means that no test ran, and then neither case below applies.
        int result = -1;
        bool inside = false;
        if (forced && !wide) {
            result = VerticalLineGapTest(g, false);
        } else if (std::fabs(c->bottom - g.y) < 0.3f * std::min(g.H, g.h) && g.x > c->GetXPoses().back()) {
            // Set when the glyph starts well inside the last one: for an end at 108 and A 10, left
            // of 105.
            inside = c->textRight - 0.3f * g.A > g.x;
            result = VerticalLineGapTest(g, inside);
        } else if (forced) {
            result = VerticalLineGapTest(g, false);
        }
        if (result == 1 && !inside)
            return Outcome::kNewToken;
        if (result == 2 && inside) {
            // The line stands in the first half of the last character, which is taken off before
            // the new token starts.
            c->RemoveCharBack();
            return Outcome::kNewToken;
        }
    }
    const Quelm::WString& text3 = c->GetText();
    const std::size_t n3 = text3.size();
    // 10.17
    if (!g.lowered && g.covered) {
        // A column gap normally ends the token. Spared is a glyph on the same baseline less than a
        // mean advance away; a digit on either side takes that away, so neighbouring figures stay
        // apart.
        const bool exempt = g.A > 0 && std::fabs(g.y - c->bottom) < 1 && g.x - c->textRight < 0.99999f * g.A && n3 &&
                            !IsDigitCode(text3.back()) && !IsDigitCode(g.code);
        if (!exempt) {
            c->written = true;
            const std::int32_t pageIndex = page_ ? static_cast<std::int32_t>(page_->GetNumber()) : 0;
            endedTokens.push_back(EndedToken{pageIndex, c->textRight, c->bottom, 0.0, 0});
            return Outcome::kNewToken;
        }
    }
    // 10.18
    g.continuation = continuation();
    // The reach is tested anew because the leader and line steps may have moved the text end since
    // firstReach.
    bool join = Reach(g, g.nearX, g.farX, g.continuation);
    if (!join && g.lowered && g.r == 0 && g.nearX < g.x) {
        const float hc = std::fabs(g.Hc);
        // A lowered glyph between 1.2 and 1.5 times Hc gets a reach of its own, based on 0.35 * Hc
        // when the mean advance is smaller.
        if (1.2f * hc < g.h && g.h < 1.5f * hc)
            join = g.D * std::max(0.35f * g.Hc, g.A) * 1.3f + c->textRight > g.x;
    }
    if (!join && g.plainGap)
        join = Reach(g, g.nearX, g.T2, false) && TrailingSpaceTest(g);
    // 10.19
    {
        const float M = std::min(g.H, g.h);
        // A pending token is kept just as long as the current one still starts at its end.
        if (pending_ && !PendingDistanceTest(pending_, M))
            pending_ = nullptr;
        if (!join && !pending_ && PendingShapeTest(g, M)) {
            if (Token* t = FindPending(g, M)) {
                pending_ = t;
                join = true;
            }
        }
    }
    // 10.20
    if (join && c->overlapPending && !g.overlapFound) {
        // The token's overlap is still to be settled and the scan found none for this glyph, so
        // the token is closed to all but a continuing run of underscores or hyphens.
        if (!((g.code == u'_' && c->AllCharsEqual(u'_')) || (g.code == u'-' && c->AllCharsEqual(u'-'))))
            return Outcome::kNewToken;
    }
    if (join && g.code != u'_' && n3 > 2) {
        // "Name___" followed by a letter gives 3 and splits; two underscores do not.
        std::size_t k = 0;
        for (std::size_t i = n3; i > 0 && text3[i - 1] == u'_'; --i)
            ++k;
        if (k > 2)
            return Outcome::kNewToken;
    }
    // 10.21
    if (g.r != 0) {
        const double a = g.r * 3.14159265358979323846 / 180.0;
        const double ca = std::cos(a), sa = std::sin(a);
        auto farCorner = [&](double px, double py, double ew, double eh) {
            return std::pair<double, double>(px + ew * ca - eh * sa, py - (ew * sa + eh * ca));
        };
        const double p0x = c->left, p0y = c->bottom, p1x = g.x, p1y = g.y;
        const auto f0 = farCorner(p0x, p0y, std::fabs(c->closedTextRight - c->left), g.H);
        const auto f1 = farCorner(p1x, p1y, g.w, g.h);
        const double m0x = (p0x + f0.first) / 2, m0y = (p0y + f0.second) / 2;
        const double m1x = (p1x + f1.first) / 2, m1y = (p1y + f1.second) / 2;
        // The distance between the two box centres across the writing direction; at angle 0 it
        // would be the plain difference in y.
        const double o = (m1y - m0y) * ca + (m1x - m0x) * sa;
        const double dist = std::hypot(p1x - p0x, p1y - p0y);
        // For rotated text this replaces the answer based on x. With left 100, text end 140 and R
        // 7, the two start points must be between 0.7 and 47 apart.
        join = g.nearX - c->left < dist && dist < g.farX - c->left && std::fabs(o) < 0.5 * g.H;
        if (!join)
            return Outcome::kNewToken;
    }
    if (!join)
        return Outcome::kNewToken;
    // 10.22
    // Only a glyph far past the token's end can start a stack; the walk
    // finds nothing for the others.
    if (g.r == 0 && !g.covered && !g.lowered && g.x - c->textRight > 0.9f * std::max(g.h, g.H)) {
        // Keeps two columns apart once a row of them exists. Take tokens at (50, 100) and (200,
        // 100), the current one at (50, 112) and a glyph of height 10 at (200, 112): both columns
        // step down by 12, so the glyph starts its own token. The first token found at the glyph's
        // x ends the search either way.
        for (Token* t = c; t; t = t->anchor) {
            if (std::fabs(t->left - g.x) < 2 && 1.5f * g.h > g.y - t->bottom) {
                for (Token* u = t->anchor; u; u = u->anchor)
                    if (std::fabs(u->left - c->left) < 2 && std::fabs(c->bottom - u->bottom - (g.y - t->bottom)) < 2)
                        return Outcome::kNewToken;
                break;
            }
        }
    }
    // 10.23
    if (n3 > 3 && text3[n3 - 1] == u' ' && text3[n3 - 2] == u' ' && g.code != u' ' && spreadsheet &&
        std::fabs(c->bottom - g.y) > 0.5f * std::max(g.h, g.H))
        return Outcome::kNewToken;
    // 10.24
    if (g.r == 0) {
        // Runs before the box grows, since the bottom set below depends on the script runs it
        // leaves.
        if (!ScriptRunStep(g))
            return Outcome::kNewToken;
        c->left = std::min(c->left, g.x);
        if (g.code != u' ') {
            const std::size_t nn = c->GetText().size();
            // When the last script run ends at the glyph's own index the bottom stays, so a
            // subscript does not lower the baseline; a space changes neither top nor bottom.
            if (c->scriptRuns.empty() || c->scriptRuns.back().last != nn)
                c->bottom = std::max(c->bottom, g.y);
            c->top = std::min(c->top, g.y - g.h);
        }
    }
    return Outcome::kJoin;
}

} // namespace Zorvane::Vexel
