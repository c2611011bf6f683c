/*
 * Closes a filled token in one pass whose order matters: the repeated-character scan comes first,
 * then trimming, then the treatment of runs, and the date, font and size are taken from the text
 * that remains. Hiding a token means setting isEmpty, and clearing a run mostly also moves its
 * coordinates far off the page, while its text stays. The tracker carries star and dot runs from
 * one token to the next, and anchor leads back to earlier tokens, which may be changed too. With a
 * null tracker the steps that span tokens through it are skipped.
 */
#include "vexel/tokens/token/TextToken.h"

#include <algorithm>
#include <cmath>

#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/options/Options.h"
#include "vexel/util/text/Classifiers.h"

namespace Zorvane::Vexel {

namespace {

using Quelm::WChar;

// Where a token is moved when it is cleared.
constexpr float kClearedCoordinate = -100000.0f;

// The "C" locale's isalnum, whatever locale the caller set.
bool IsAlnumASCII(WChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Characters that never make a run of their own: letters and digits of
// Latin-1, and U+0080.
bool EndsUniformScan(WChar c)
{
    // The Latin-1 letters begin at 0xC0; 0xD7 and 0xF7 among them are the multiplication and
    // division signs and may form a run.
    if (c >= 0x100)
        return false;
    return c == 0x80 || (c >= 0xC0 && c != 0xD7 && c != 0xF7) || IsAlnumASCII(c);
}

bool IsTrailingBlank(WChar c)
{
    return c == 0x00A0 || c == 0x0000 || c == 0x0009 || c == 0x000A || c == 0x000C || c == 0x000D || c == 0x0020;
}

double MeanFontSizeOf(const Token& t)
{
    // The 0 for other kinds means that in the dot-leader test below they qualify only when they
    // start left of the tracker's x.
    return t.type == Token::kText ? t.AsText().meanFontSize : 0.0;
}

} // namespace

void TextToken::Finalize(DotRunTracker* tracker, const Options& options, std::shared_ptr<FontTrackers> fonts,
                         bool dropRepeatedRuns, bool setAsideRotated, bool textDocument)
{
    // True for a rotation of 0 or 360.
    const bool unrotated = InvertAngle(rotation) == 0;

    // 1, 2: the pen's end, and a leading soft hyphen shown as a hyphen.
    right = textRight;
    if (text_.size() > 1 && text_[0] == 0x00AD)
        text_[0] = u'-';

    // 3: is the text one character repeated (blanks aside)?
    WChar c = 0;
    // Needed beside c, because 0 is itself a possible character code.
    bool haveC = false;
    std::size_t n = 0;
    // Counts dots while the text holds nothing but dots and spaces; the first other character
    // turns it to -1 for good.
    int dotCount = 0;
    bool uniform = true;
    for (WChar ch : text_) {
        if (dotCount >= 0) {
            if (ch == u'.')
                ++dotCount;
            else if (ch != u' ')
                dotCount = -1;
        }
        if (!haveC && ch != u' ') {
            c = ch;
            haveC = true;
            // Ordinary words leave the scan here at their first non-blank character, with n still
            // 0.
            if (EndsUniformScan(c)) {
                uniform = false;
                break;
            }
        }
        if (ch == u' ')
            continue;
        if (ch != c) {
            uniform = false;
            break;
        }
        ++n;
    }

    // 4: star runs, which may go on from a "***" token before.
    const bool eliminate = options.GetEliminateRepeatedChars();
    const bool star = haveC && c == u'*';
    // Three stars are a run by themselves; one or two count only right after a "***" token.
    const bool starRun = eliminate && star && (n > 2 || (tracker && tracker->starRun));
    // Here n below the length means there is more than stars. After a "***" token, "**Note"
    // becomes "Note" and left moves to the N, provided no script run starts at the front.
    if (star && tracker && tracker->starRun && n < text_.size()) {
        while (!text_.empty() && text_.front() == u'*' && !isEmpty &&
               std::none_of(scriptRuns.begin(), scriptRuns.end(), [](const ScriptRun& r) { return r.first == 0; })) {
            DropFront();
            // The link runs follow the characters; one that held only the
            // removed character goes.
            for (auto it = linkRuns.begin(); it != linkRuns.end();) {
                // Link positions are 1-based: 3 to 5 becomes 2 to 4, 1 to 3 becomes 1 to 2, and 1
                // to 1 ends before it starts and is erased.
                if (it->first > 1) {
                    --it->first;
                    --it->last;
                } else if (it->last >= 1 && --it->last < it->first) {
                    it = linkRuns.erase(it);
                    continue;
                }
                ++it;
            }
        }
    }
    // A token that does not open with three stars, spaces aside, breaks the run.
    if (tracker && !(n >= 3 && star))
        tracker->starRun = false;

    // 5: trailing blanks of an unrotated token.
    while (unrotated && text_.size() > 1 && IsTrailingBlank(text_.back())) {
        const float x = xPoses_.back();
        if (left < x && x < right)
            right = textRight = x;
        RemoveCharBack();
    }

    // 6: a script run over the whole text is no script run.
    if (scriptRuns.size() == 1 && scriptRuns[0].first == 0 && scriptRuns[0].last + 1 == text_.size())
        scriptRuns.clear();

    // 7: runs of one character.
    if (uniform && haveC && (c == u'.' || starRun || (eliminate && n >= 6 && c != u'*'))) {
        // A single dot is enough to get here, stars need starRun, and other characters need
        // elimination switched on and at least six of them.
        bool leader = true;
        // The length is the trimmed one, so "*** " counts as exactly three stars while "* * *"
        // does not.
        if (star && tracker && n == text_.size() && n == 3)
            tracker->starRun = true;
        if (c != u'.' && options.GetEliminateRepeatedForExcelOnly()) {
            leader = false;
            if (!text_.empty()) {
                // These tests allow no spaces between the characters, so "- - - - - -" goes to one
                // of the branches below.
                if (AllCharsEqual(u'=') || AllCharsEqual(u'-') || AllCharsEqual(u'_')) {
                    runKind = 1;
                } else if (dropRepeatedRuns) {
                    isEmpty = true;
                    selected = false;
                    textRight = right = left = top = bottom = kClearedCoordinate;
                } else {
                    runKind = 2;
                }
            }
        }
        if (leader) {
            if (options.GetDotsAfterToken()) {
                // Hidden tokens are passed over to find the nearest visible one that the dots can
                // belong to.
                Token* s = anchor;
                while (s && s->isEmpty)
                    s = s->anchor;
                if (dotCount > 3 && s) {
                    // A quarter of the height above the bottom edge, as y grows downwards: top 80
                    // and bottom 100 give 95, which must fall inside the earlier token's height.
                    const float y = bottom - 0.25f * (bottom - top);
                    // Measured from the end of a leader already attached, so dots split over
                    // several tokens go on extending it. With e at 200 and a mean advance of 5 the
                    // limit is 215: a run starting at 210 is attached, one at 215 is not.
                    const float e = std::max(s->leaderRight, s->textRight);
                    const double limit = e + 3.0 * (s->type == kText ? s->AsText().meanAdvance : 0.0f);
                    if (e < left && left < limit && s->top < y && y < s->bottom)
                        s->leaderRight = textRight;
                }
            }
            isEmpty = true;
            selected = false;
            // A row of underscores drawn as several tokens goes as a whole.
            const WChar first = text_.empty() ? 0 : text_.front();
            // The left edge of the row found so far; each earlier piece must end within 1 of it
            // and share top and bottom to the same tolerance. This walk has to come before the
            // coordinates are cleared below, since it compares against them.
            float x = left;
            for (Token* s = anchor; unrotated && s && std::fabs(s->top - top) <= 1.0f && first == u'_';
                 s = s->anchor) {
                if (s->type != kText)
                    break;
                TextToken& st = s->AsText();
                const Quelm::WString& sText = st.GetText();
                if (sText.empty() || sText.front() != u'_' || std::fabs(st.right - x) > 1.0f ||
                    std::fabs(st.bottom - bottom) > 1.0f ||
                    std::any_of(sText.begin(), sText.end(), [first](WChar ch) { return ch != first; }))
                    break;
                st.isEmpty = true;
                st.selected = false;
                x = st.left;
            }
            // A token with overlapPending set is hidden like the others but keeps its place.
            if (!overlapPending)
                textRight = right = left = top = bottom = kClearedCoordinate;
        }
    }

    // 8 to 10: date, font, number.
    dateValue = ParseNumericDate(static_cast<int>(text_.size()), text_.data(), static_cast<int>(options.GetDateFormat()));
    // Starts as the first character's font and falls to 0 once a non-blank character has another.
    singleFontId = text_.empty() ? 0 : fontIds_.front();
    meanFontSize = 0;
    // The character at index 0 enters the mean even when a script run covers it, so a text raised
    // throughout its first run still has something to count. Only the first script run is left
    // out.
    double sum = 0;
    std::size_t counted = 0;
    for (std::size_t k = 0; k < text_.size(); ++k) {
        if (text_[k] != u' ' && fontIds_[k] != fontIds_.front())
            singleFontId = 0;
        // A raised or lowered first run does not say the token's size.
        if (k >= 1 && !scriptRuns.empty() && scriptRuns[0].first <= k && k <= scriptRuns[0].last)
            continue;
        if (fonts && fontIds_[k] >= 0)
            if (const auto entry = fonts->GetFontTracker(static_cast<unsigned>(fontIds_[k])))
                sum += entry->GetSize();
        ++counted;
    }
    if (counted > 0)
        meanFontSize = sum / static_cast<double>(counted);
    else if (!text_.empty())
        meanFontSize = sum / static_cast<double>(text_.size());
    if (ClassifyNumber(text_, false, 0, options.GetEuropNumbers()) == 1 || IsCurrencyAmount(text_))
        isNumber = true;

    // 11: a plain-text page's pen stands half a character further.
    if (textDocument && !text_.empty())
        textRight -= meanAdvance / static_cast<float>(text_.size());

    // 12: too narrow to show.
    double minimum = options.GetTokenMinLength();
    // A small font lowers the limit, though never below half the option's value: 5 with a mean
    // size of 10 becomes 2.5, and 3 becomes 2.
    if (minimum > 0.2 * meanFontSize)
        minimum = std::max(0.2 * meanFontSize, 0.5 * minimum);
    if (text_.empty() || minimum > right - left || isEmpty) {
        isEmpty = true;
        selected = false;
    }

    // 13: the token after a dot leader.
    if (unrotated && tracker && tracker->runFound) {
        if (!options.GetDotsAfterToken()) {
            // The bottom must lie within 2 of the dots' y, the token must reach past their x, and
            // the gap must be under six mean font sizes: from x 300 at size 10, left has to be
            // below 360.
            const auto qualifies = [tracker](const Token& t) {
                return std::fabs(tracker->y - t.bottom) < 2.0 && t.right - tracker->x > 0 &&
                       6.0 * MeanFontSizeOf(t) > t.left - tracker->x;
            };
            Token* mark = nullptr;
            if (!isEmpty && qualifies(*this))
                mark = this;
            // If this token does not qualify, the nearest earlier visible one that does gets the
            // mark; at most one token is marked.
            for (Token* s = anchor; !mark && s; s = s->anchor)
                if (!s->isEmpty && qualifies(*s))
                    mark = s;
            if (mark)
                mark->afterLeader = true;
        }
        // The record is used up here even when nothing was marked or dots are attached to the
        // token before, so it cannot affect a later token.
        tracker->runFound = false;
        tracker->x = tracker->y = 0;
        tracker->count = 0;
    }

    // 14, 15: closed; rotated text put aside when asked.
    closedTextRight = textRight;
    if (setAsideRotated) {
        if (!unrotated && !text_.empty()) {
            // Hidden but not cleared: the text and coordinates stay.
            isEmpty = setAside = true;
        } else if (unrotated && text_.size() == 1 && anchor) {
            // A lone unrotated character follows a slightly turned neighbour that was put aside,
            // if both its left and bottom lie within half a mean font size of that token's right
            // and bottom. A neighbour at 355 is 5 from 0 and passes the angle test.
            const Token& p = *anchor;
            if (InvertAngle(p.rotation) != 0 && AngleDifference(rotation, p.rotation) < 10 &&
                std::fabs(left - p.right) < 0.5 * meanFontSize && std::fabs(bottom - p.bottom) < 0.5 * meanFontSize &&
                p.setAside && p.isEmpty)
                isEmpty = setAside = true;
        }
    }
    fonts.reset();
}

} // namespace Zorvane::Vexel
