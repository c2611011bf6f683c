/*
 * Turns a text-showing operator into positioned characters on the page's character list.
 * DrawOperator_TJ derives the text's angle once from the combined matrix, then walks the strings
 * and numbers. For each character code it finds the text and width, records the visible characters
 * with their box and corners, counts them in the page statistics and moves textMatrix_ on. The
 * matrix moves even when nothing is recorded, because later text starts where this text ends. The
 * helpers work out the angle and test each character against the clip, with a quick route for
 * rectangular clips.
 */
#include <algorithm>
#include <cmath>
#include <string_view>

#include "folian/adp/content/TextOperators.h"
#include "quelm/Errors.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/geometry/PathClipper.h"
#include "vexel/core/unicode/Unicode.h"
#include "vexel/drawing/base/PageCharList.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/drawing/pdf/Font.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;

namespace {

constexpr double kPi = 3.14159265358979;

PlanePoint Apply(const PathMatrix& m, double x, double y)
{
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// The remainder keeps the sign of its operand in C++, so -90 needs the added turn to become 270.
// 360 becomes 0.
int Normalise(long long angle)
{
    long long a = angle % 360;
    if (a < 0)
        a += 360;
    return static_cast<int>(a);
}

// Measures around the circle, so 359 is one degree from 0. Both angles must lie in 0 to 359.
bool Within3(int angle, int x)
{
    const int d = std::abs(angle - x);
    return std::min(d, 360 - d) < 3;
}

// A value that is not finite gives 0, and the clamp keeps the result inside the range of long
// long.
long long Round(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<long long>(std::llround(std::clamp(v, -1e15, 1e15)));
}

// The orientation of the text rendering's axes: the baseline's direction
// clockwise in device space, and whether the axes are skewed.
void Orientation(const PathMatrix& m, double fontSize, bool toBackground, int& angle, bool& skew)
{
    // A negative font size flips the glyphs, which is undone here before the axes are compared. a1
    // is the direction of the baseline and a2 that of the glyphs' upright axis, and they agree for
    // unskewed text.
    const double d = fontSize < 0 ? -m.d : m.d;
    const double a1 = std::atan2(-m.b, m.a) * 180 / kPi;
    const double a2 = std::atan2(-m.c, -d) * 180 / kPi;
    const double diff = std::fabs(a1 - a2);
    // Pulls an angle within 3 degrees of a right angle onto it. 358 becomes 0 when zero is set,
    // but 88 becomes 90 only when rotated text goes to the background.
    const auto snap = [&](bool zero) {
        if (zero && Within3(angle, 0)) {
            angle = 0;
            return;
        }
        if (!toBackground)
            return;
        for (const int x : {90, 270, 180})
            if (Within3(angle, x)) {
                angle = x;
                return;
            }
    };
    if (diff < 3) {
        // The axes agree. A baseline running down the page has a1 = a2 = -90, which gives 450 and
        // then 90. skew is set here for any turn other than 0.
        angle = Normalise(360 - Round((a1 + a2) / 2));
        snap(true);
        skew = angle != 0;
    } else if (std::fabs(a1) < 1 && std::fabs(a2) < 30) {
        // A level baseline with glyphs leaning less than 30 degrees, as in a slant made by
        // shearing, still counts as upright text.
        angle = 0;
        skew = false;
    } else if (diff > 90) {
        // Averaging fails across the half turn: 179 and -179 would give 0. The baseline alone
        // decides, here giving 181.
        angle = Normalise(360 - Round(a1));
        snap(false);
        skew = false;
    } else {
        angle = Normalise(360 - Round((a1 + a2) / 2));
        skew = true;
    }
}

struct TestRect {
    double left, top, right, bottom;
};

// What Clipper keeps of the rectangle at 1/100, when the clip is an
// axis-parallel rectangle: the same as the intersection of the two rounded
// rectangles, so the visibility test needs no polygon clipping.
bool RectClipBox(const Path& clip, TestRect& box)
{
    // Accepts exactly four vertices whose neighbours share an x or a y. A fifth vertex, even a
    // repeated start point, gives false and leads to the general intersection.
    const auto& v = clip.GetVertices();
    std::size_t n = 0;
    double xs[4], ys[4];
    for (const Path::Vertex& p : v) {
        if (!Path::IsVertex(p.command))
            continue;
        if (n == 4)
            return false;
        xs[n] = p.x;
        ys[n] = p.y;
        ++n;
    }
    if (n != 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t j = (i + 1) % 4;
        if (xs[i] != xs[j] && ys[i] != ys[j])
            return false;
    }
    box = {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
           *std::max_element(ys, ys + 4)};
    return true;
}

// Rounds halves away from zero on both sides. 12.346 gives 1235 and -12.346 gives -1235, where
// adding 0.5 to both would cut the negative one to -1234.
long long Scaled(double v)
{
    const double s = v * 100;
    return static_cast<long long>(s < 0 ? s - 0.5 : s + 0.5);
}

// The rectangular clip's box at 1/100, found once for a whole string.
struct ScaledBox {
    // While this is false the four sides mean nothing, and Visible intersects the paths instead.
    bool rectangular = false;
    long long left = 0, top = 0, right = 0, bottom = 0;
};

ScaledBox ScaledClipBox(const Path& clip, bool simple)
{
    ScaledBox scaled;
    TestRect box;
    if (simple && RectClipBox(clip, box))
        scaled = {true, Scaled(box.left), Scaled(box.top), Scaled(box.right), Scaled(box.bottom)};
    return scaled;
}

// A character counts as visible when at least 30 percent of both its width and its height remain
// inside the clip. Of a box 10 wide, 4 left over is enough and 2 is not.
bool Visible(const TestRect& r, const Path& clip, int clipRule, const ScaledBox& box)
{
    const double width = r.right - r.left, height = r.bottom - r.top;
    if (box.rectangular) {
        const long long w = std::min(Scaled(r.right), box.right) - std::max(Scaled(r.left), box.left);
        const long long h = std::min(Scaled(r.bottom), box.bottom) - std::max(Scaled(r.top), box.top);
        // Needed apart from the 30 percent test, which a box of zero width would pass with 0 >= 0.
        if (w <= 0 || h <= 0)
            return false;
        return w / 100.0 >= 0.3 * std::fabs(width) && h / 100.0 >= 0.3 * std::fabs(height);
    }
    Path rect;
    rect.MoveTo(r.left, r.top);
    rect.LineTo(r.right, r.top);
    rect.LineTo(r.right, r.bottom);
    rect.LineTo(r.left, r.bottom);
    rect.ClosePolygon();
    const Path cut = IntersectPaths(rect, FillRule::nonZero, clip, clipRule ? FillRule::nonZero : FillRule::evenOdd, 2);
    PlanePoint first[3];
    std::size_t n = 0;
    // The first three vertices span two neighbouring sides, which is enough to read width and
    // height when the cut is a rectangle. For other outlines the larger step in each direction
    // serves as the measure.
    for (const Path::Vertex& v : cut.GetVertices()) {
        if (!Path::IsVertex(v.command))
            continue;
        first[n++] = {v.x, v.y};
        if (n == 3)
            break;
    }
    if (n < 3)
        return false;
    const double dx = std::max(std::fabs(first[1].x - first[0].x), std::fabs(first[2].x - first[1].x));
    const double dy = std::max(std::fabs(first[1].y - first[0].y), std::fabs(first[2].y - first[1].y));
    return dx >= 0.3 * std::fabs(width) && dy >= 0.3 * std::fabs(height);
}

} // namespace

bool Draw::DrawOperator_TJ(const Content::Operator_TJ& op)
{
    GraphicsState& gs = *state_;
    Tokenizer& t = Tok();
    const Options& options = t.GetOptions();
    // In PDF, mode 7 adds the text to the clip without painting it. The glyph shapes do not enter
    // clipPath here, so the clip is flagged complex and ScaledClipBox no longer takes the quick
    // route.
    if (!gs.complexClip && gs.renderMode == 7 &&
        std::any_of(op.items.begin(), op.items.end(), [](const auto& item) { return !item.isNumber && !item.bytes.empty(); }))
        gs.complexClip = true;
    if (!gs.font)
        return true;
    Font& font = *gs.font;
    const double tfs = gs.fontSize, th = gs.horizontalScaling, tc = gs.charSpacing;
    // Taken once for the operator. Orientation reads only a to d, which the moves along the line
    // do not change.
    const PathMatrix m = Multiply(textMatrix_, gs.ctm);
    int angle = 0;
    bool skew = false;
    const bool toBackground = options.GetRotatedCharsToBkgrnd();
    Orientation(m, tfs, toBackground, angle, skew);
    const double dPrime = tfs < 0 ? -m.d : m.d;
    const double s = std::sqrt(std::fabs(m.a * dPrime - m.c * m.b));
    const bool divert = toBackground && skew;
    bool result = true;
    if (!t.GetSwitches().IsSet(ConversionSwitches::kTextDrawn)) {
        // Leaves before textMatrix_ is touched. Only text diverted to the background goes on from
        // here, to set the statistics and advance the matrix.
        if (!divert)
            return false;
        t.statistics.backgroundContent = true;
        t.statistics.rotatedText = true;
    }
    FontBox any = font.GetBoundingBoxAny();
    // A font without a usable box is given one from the baseline to one unit of font size above
    // it.
    const double top = any.IsEmpty() ? 1.0 : any.y1;
    const double bottom = any.IsEmpty() ? 0.0 : any.y0;
    const PathMatrix ms{tfs * th, 0, 0, tfs, 0, gs.rise};
    // Mode 3 is PDF's invisible text.
    const bool invisible = gs.renderMode == 3 && !options.GetConvertInvisibleText() &&
                           !markedContent_.convertInvisibleText;
    // Nothing is recorded in these cases, but the loop still runs in full to advance textMatrix_
    // and use up actualText.
    const bool silent = invisible || markedContent_.doNotConvert || divert || t.IsTokenizationComplete();
    // The same direction counted counterclockwise: an angle of 90 becomes 270. The page's y runs
    // downwards, which is why the sines below are subtracted.
    const int rho = Normalise(360 - angle);
    const double theta = rho * kPi / 180;
    const bool useClip = options.GetUseClippingPath();
    const ScaledBox clipBox = useClip ? ScaledClipBox(gs.clipPath, !gs.complexClip) : ScaledBox{};

    // The shift is multiplied in front, so tx is in text space and follows the text's own
    // direction and scale.
    const auto move = [&](double tx) { textMatrix_ = Multiply(PathMatrix{1, 0, 0, 1, tx, 0}, textMatrix_); };
    std::size_t i = 0;
    const std::size_t n = op.items.size();
    // A run of numbers before the first string: Tc once for the run.
    if (i < n && op.items[i].isNumber) {
        double sum = 0;
        while (i < n && op.items[i].isNumber)
            sum += op.items[i++].adjustment;
        // Adjustments are in units of the font size and positive ones move forward. A sum of -0.15
        // at size 10 with character spacing 0.5 and scaling 1 moves by -1.
        move((sum * tfs + tc) * th);
    }
    while (i < n) {
        const auto& item = op.items[i++];
        if (item.isNumber) {
            move((item.adjustment * tfs + tc) * th);
            continue;
        }
        const std::string_view bytes = item.bytes;
        // Becomes true once the string's last code has taken the numbers that follow into its
        // advance. It stays false for an empty string, and those numbers then move the matrix by
        // themselves.
        bool usedFollowing = false;
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            const std::string_view rest = bytes.substr(pos);
            const std::size_t size = font.GetCharCodeSize(rest);
            if (size == 0) {
                // A size of 0 would stall the loop, so one byte is skipped without moving the
                // text.
                ++pos;
                continue;
            }
            const std::string_view code = rest.substr(0, std::min(size, rest.size()));
            // Computed for each code because move changes textMatrix_ after every glyph.
            const PathMatrix trm = Multiply(Multiply(ms, textMatrix_), gs.ctm);
            const double w = font.GetCharWidth_(code);
            Quelm::WString text;
            // Replacement text is used up one character per glyph. Once it is empty, the font's
            // own mapping takes over again.
            if (!markedContent_.actualText.empty()) {
                // One character, a surrogate pair whole: a lone half
                // would reach the drawing as a broken character. A flag
                // (two regional indicators) is one glyph and keeps both.
                const Quelm::WString& actual = markedContent_.actualText;
                const auto pairAt = [&](std::size_t i) {
                    return actual.size() > i + 1 && actual[i] >= 0xD800 && actual[i] < 0xDC00 &&
                           actual[i + 1] >= 0xDC00 && actual[i + 1] < 0xE000;
                };
                const auto indicatorAt = [&](std::size_t i) {
                    return pairAt(i) && actual[i] == 0xD83C && actual[i + 1] >= 0xDDE6 && actual[i + 1] <= 0xDDFF;
                };
                const std::size_t units = indicatorAt(0) && indicatorAt(2) ? 4 : pairAt(0) ? 2 : 1;
                text = actual.substr(0, units);
                markedContent_.actualText.erase(0, units);
            } else {
                text = font.GetUnicodeValue(code);
            }
            UnicodeSingleToMultiple(text, options);
            // PDF applies word spacing only to the single-byte code 32, not to a longer code that
            // contains that byte.
            const double tw = size == 1 && static_cast<unsigned char>(code[0]) == 0x20 ? gs.wordSpacing : 0.0;
            double adjust = 0;
            // The last code also takes the following numbers, so character spacing is added once
            // for all of them. A width of 0.5 with -0.1 after it, at size 10 without spacing,
            // advances by 4.
            if (size >= rest.size()) {
                for (std::size_t j = i; j < n && op.items[j].isNumber; ++j)
                    adjust += op.items[j].adjustment;
                usedFollowing = true;
            }
            const double advance = ((w + adjust) * tfs + tc + tw) * th;
            if (!silent && !text.empty()) {
                PageCharList* list = FindCharList();
                // The smaller of width and 0 goes left, which keeps the corners in order for a
                // negative width. Three corners suffice, as the box is a parallelogram.
                const PlanePoint tl = Apply(trm, std::min(w, 0.0), top);
                const PlanePoint tr = Apply(trm, std::max(w, 0.0), top);
                const PlanePoint bl = Apply(trm, std::min(w, 0.0), bottom);
                double g = 0, metricsHeight = 0;
                bool metrics = false;
                if (GetDrawMode() == kDrawModeDrawingOutput && static_cast<int>(options.GetGlyphMetricsSource4TokenInfo()) != 0) {
                    FontBox box = font.GetBoundingBox(options);
                    if (box.IsEmpty())
                        box = {0, 0, 0, 1};
                    g = box.y0;
                    metricsHeight = (box.y1 - box.y0) * tfs * s;
                    metrics = true;
                }
                const PlanePoint origin = Apply(trm, 0, g);
                // Uses the glyph's width without the adjustments, which belong to the gap and not
                // to the character.
                const double length = w * tfs * th * s;
                const double h = metrics ? metricsHeight : font.IsType3() ? length * th : tfs * th * s;
                const std::size_t k = text.size();
                const bool horizontal = font.IsHorizontal();
                // One code may stand for several text units, which share the glyph's width
                // equally. Three units on a glyph 9 wide, at scaling 1, get 3 each and start at 0,
                // 3 and 6.
                for (std::size_t j = 0; j < k; ++j) {
                    const double r = std::fabs(th) * length / static_cast<double>(k);
                    const double u = r * static_cast<double>(j);
                    double x = 0, y = 0;
                    TestRect test{};
                    if (rho == 0) {
                        x = static_cast<float>(origin.x + u);
                        y = static_cast<float>(origin.y);
                        // Built from the centre with absolute sizes, so the sides stay in order
                        // when r or h is negative.
                        const double cx = x + r / 2, cy = y - h / 2;
                        test = {cx - std::fabs(r) / 2, cy - std::fabs(h) / 2, cx + std::fabs(r) / 2,
                                cy + std::fabs(h) / 2};
                    } else {
                        x = static_cast<float>(origin.x + u * std::cos(theta));
                        y = static_cast<float>(origin.y - u * std::sin(theta));
                        // The corner diagonally opposite the origin. With rho = 90, r = 6 and h =
                        // 10 it lies 10 to the left and 6 up, giving a box 10 wide and 6 high.
                        const double fx = x + r * std::cos(theta) - h * std::sin(theta);
                        const double fy = y - r * std::sin(theta) - h * std::cos(theta);
                        test = {std::min(x, fx), std::min(y, fy), std::max(x, fx), std::max(y, fy)};
                    }
                    test = {static_cast<float>(test.left), static_cast<float>(test.top),
                            static_cast<float>(test.right), static_cast<float>(test.bottom)};
                    GlyphGeometry quad{tl.x, tl.y, tr.x, tr.y, bl.x, bl.y};
                    // Cuts the quad into k equal parts along the writing direction: across for
                    // horizontal fonts, downwards for vertical ones. Part 1 of 4 runs from 0.25 to
                    // 0.5.
                    if (k > 1) {
                        const double f0 = static_cast<double>(j) / static_cast<double>(k);
                        const double f1 = static_cast<double>(j + 1) / static_cast<double>(k);
                        if (horizontal) {
                            const double ex = tr.x - tl.x, ey = tr.y - tl.y;
                            quad = {tl.x + ex * f0, tl.y + ey * f0, tl.x + ex * f1, tl.y + ey * f1, bl.x + ex * f0,
                                    bl.y + ey * f0};
                        } else {
                            const double ex = bl.x - tl.x, ey = bl.y - tl.y;
                            quad = {tl.x + ex * f0, tl.y + ey * f0, tr.x + ex * f0, tr.y + ey * f0, tl.x + ex * f1,
                                    tl.y + ey * f1};
                        }
                    }
                    // A hidden character is neither listed nor counted, but the advance after the
                    // loop still applies.
                    if (useClip && !Visible(test, gs.clipPath, gs.clipFillRule, clipBox))
                        continue;
                    // The list is demanded only once a character is to be stored, so text that is
                    // fully clipped passes without one.
                    if (!list)
                        Raise(notInitialized, "Vexel::PDF::Draw::DrawOperator_TJ", 3358);
                    const std::int32_t rotation = angle;
                    list->AddChar(text[j], CharRect{x, y, r, h}, &rotation, quad, drawingOrder_, gs.fillColor,
                                  gs.font);
                    // Spaces are listed but kept out of the orientation counts.
                    if (text[j] == u' ')
                        continue;
                    PageStatistics& stats = t.statistics;
                    if (rho == 0) {
                        ++stats.upright;
                    } else {
                        if (rho == 90)
                            ++stats.rotated90;
                        else if (rho == 180)
                            ++stats.rotated180;
                        else if (rho == 270)
                            ++stats.rotated270;
                        // Counts all turned characters, including those at 90, 180 and 270. Text
                        // at 45 appears only here.
                        ++stats.nonUpright;
                    }
                }
            }
            move(advance);
            // A code cut short at the end of the string may report more bytes than are left, and
            // the minimum then ends the loop exactly at the end.
            pos += std::min(size, rest.size());
        }
        // The numbers after the string, unless its last glyph took them.
        while (i < n && op.items[i].isNumber) {
            if (!usedFollowing)
                move((op.items[i].adjustment * tfs + tc) * th);
            ++i;
        }
    }
    return result;
}

} // namespace Zorvane::Vexel::PDF
