// Horizontal vector lines drawn under or through text become the underlined
// or struck-out variant of the covered characters' fonts; the lines used so
// are recorded so that the writer does not draw them again.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/layout/WordLayout.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel {

namespace {

// The outcome of holding one line against one token. A line gets at most one mark, and kNone sends
// the search on to the next token.
enum class Mark { kNone, kUnderline, kStrikeOut };

struct Covered {
    Mark mark = Mark::kNone;
    std::size_t first = 0;
    std::size_t last = 0;
};

// The characters whose middles lie within the line's x range.
bool CoveredCharacters(const TextToken& t, double x0, double x1, Covered& out)
{
    const std::vector<float>& x = t.GetXPoses();
    const std::size_t n = x.size();
    // A character's middle lies halfway to the next character's start, or to the token's right
    // edge for the last one: starts 100 and 105 give 102.5.
    auto middle = [&](std::size_t j) { return (x[j] + (j + 1 < n ? x[j + 1] : t.right)) * 0.5; };
    std::size_t j = 0;
    // Written as a negated comparison so that a middle that is not a number is passed over as
    // well.
    while (j < n && !(middle(j) > x0))
        ++j;
    if (j == n)
        return false;
    std::size_t last = n;
    // The last middle left of x1 wins and n stands for none found. With middles 102.5, 107.5, ...
    // 127.5 and a line from 104 to 122, characters 1 to 3 are covered.
    for (std::size_t k = j; k < n; ++k)
        if (middle(k) < x1)
            last = k;
    if (last == n)
        return false;
    out.first = j;
    out.last = last;
    return true;
}

// Sorts a line by its height against the token's bottom, in parts of the font size; y grows
// downward. At size 10 and bottom 200 a strike-out lies from 192 to 199 and an underline from 199
// to 203.5.
Mark Test(const VGLine& l, const Token& t, bool strikeOn)
{
    const double size = t.AsText().meanFontSize;
    // Sizes of 2 or less, of 100 or more, or not a number are measured as 10, which keeps the
    // bands usable.
    const double w = size > 2 && size < 100 ? size : 10.0;
    const double y = l.position, x0 = std::min(l.start, l.end), x1 = std::max(l.start, l.end);
    // Tested before the underline, so with strike-out on the edge shared by both bands counts as a
    // strike-out.
    if (strikeOn && y >= t.bottom - 0.8 * w && y <= t.bottom - 0.1 * w && x0 > t.left - w && x1 < t.right + w)
        return Mark::kStrikeOut;
    if (y >= t.bottom - 0.1 * w && y <= t.bottom + 0.35 * w && x0 > t.left - 10 && x1 < t.right + 6)
        return Mark::kUnderline;
    return Mark::kNone;
}

// A line at the bottom of a box whose walls and top border frame the text.
bool FramedBox(const Tokenizer& tz, const VGLine& l, const Token& t)
{
    const double size = t.AsText().meanFontSize;
    const double x0 = std::min(l.start, l.end), x1 = std::max(l.start, l.end);
    const VGLine* left = nullptr;
    const VGLine* right = nullptr;
    for (const VGLine& v : tz.vertLines) {
        const double lo = std::min(v.start, v.end), hi = std::max(v.start, v.end);
        // A wall must cross the line's height and be longer than half the font size; short ticks
        // do not count.
        if (!(lo <= l.position && l.position <= hi && hi - lo > 0.5 * size))
            continue;
        // Of several candidates the wall nearest the text is kept on each side.
        if (v.position < t.left + 1 && v.position > x0 - 1.5) {
            if (!left || v.position > left->position)
                left = &v;
        } else if (v.position > t.right - 1 && v.position < x1 + 1.5) {
            if (!right || v.position < right->position)
                right = &v;
        }
    }
    if (!left || !right)
        return false;
    auto within = [](const VGLine& v, double y) { return std::min(v.start, v.end) <= y && y <= std::max(v.start, v.end); };
    // The top border must be another line, more than half a font size above this one and within
    // the height of both walls.
    for (const VGLine& h : tz.horLines)
        if (&h != &l && within(*left, h.position) && within(*right, h.position) && l.position - h.position > 0.5 * size)
            return true;
    return false;
}

} // namespace

void ConvertLinesToUnderlineAndStrikeOut(Tokenizer& tokenizer, Token* first, int /*ignored*/)
{
    // Returns before the clear below, so without a token list the lines recorded earlier stay
    // recorded.
    if (!first)
        return;
    tokenizer.usedLines.clear();
    const std::shared_ptr<FontTrackers>& fonts = tokenizer.GetFontTrackers();
    if (!fonts)
        return;
    const bool strikeOn = tokenizer.GetOptions().GetStrikeInRTF();
    // Used lines go in at the front: the list ends in reverse order of use.
    auto used = [&](std::int32_t id) { tokenizer.usedLines.insert(tokenizer.usedLines.begin(), UsedLine{id, -1, -1}); };
    for (const VGLine& l : tokenizer.horLines) {
        // Lines with a negative id are neither applied nor recorded; 0 is still accepted.
        if (l.drawOrder < 0)
            continue;
        Token* found = nullptr;
        Covered covered;
        bool leftAlone = false;
        for (Token* t = first; t; t = t->next) {
            if (t->type != Token::kText)
                continue;
            const Mark mark = Test(l, *t, strikeOn);
            if (mark == Mark::kNone)
                continue;
            TextToken& text = t->AsText();
            if (!CoveredCharacters(text, std::min(l.start, l.end), std::max(l.start, l.end), covered))
                continue;
            covered.mark = mark;
            // The colour of the first covered character's font.
            const std::int32_t fontId = text.GetFontIDs()[covered.first];
            // The colours are compared by the sum of their three differences, red in the lowest
            // byte. At 60 or more the line stays a drawn line, and the break below still ends the
            // search, so no later token is tried. Without a tracker the colour is not tested.
            if (const FontTrackerPtr entry = fonts->GetFontTracker(static_cast<unsigned>(fontId))) {
                const auto c = static_cast<std::uint32_t>(l.color);
                const int red = static_cast<int>(c & 0xFF), green = static_cast<int>((c >> 8) & 0xFF),
                          blue = static_cast<int>((c >> 16) & 0xFF);
                if (std::abs(entry->GetRed() - red) + std::abs(entry->GetGreen() - green) +
                        std::abs(entry->GetBlue() - blue) >= 60)
                    leftAlone = true;
            }
            found = t;
            break;
        }
        if (!found || leftAlone)
            continue;
        // A frame ends the whole pass, not just this line: later lines are not looked at, while
        // earlier changes and records stay.
        if (!tokenizer.vertLines.empty() && FramedBox(tokenizer, l, *found))
            return;
        TextToken& text = found->AsText();
        for (std::size_t j = covered.first; j <= covered.last; ++j) {
            const auto id = static_cast<unsigned>(text.GetFontIDs()[j]);
            const unsigned variant =
                covered.mark == Mark::kUnderline ? fonts->GetUnderlineFontID(id) : fonts->GetStrikeOutFontID(id);
            text.SetFontID(j, static_cast<std::int32_t>(variant));
        }
        // The loop may have left the characters with different fonts, so one id can no longer
        // stand for the token.
        text.singleFontId = 0;
        used(l.drawOrder);
        if (covered.mark != Mark::kUnderline)
            continue;
        const double x0 = std::min(l.start, l.end), x1 = std::max(l.start, l.end);
        // Lines within 2 of the underline's height that stick out less than 1 at either end are
        // recorded with it. The id test keeps the underline itself from being recorded twice.
        for (const VGLine& c : tokenizer.horLinesCompanion)
            if (std::fabs(c.position - l.position) < 2 && c.drawOrder > 0 && c.drawOrder != l.drawOrder &&
                std::min(c.start, c.end) > x0 - 1 && std::max(c.start, c.end) < x1 + 1)
                used(c.drawOrder);
    }
}

} // namespace Zorvane::Vexel
