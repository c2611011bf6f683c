// The PDF drawer over the corpus against independent tools: its collected
// glyphs against those of `mutool trace` (the recorded glyph streams), its
// fills and strokes against the trace's fill_path and stroke_path, its
// tokens against those the trace-fed replay makes, and its words against
// pdftotext's (compare_tokens.py); and the simplified drawer's glyph records
// against the same trace glyphs. Path counts are also compared like with
// like, and tokens also against a replay aligned where both tools place a
// glyph alike (each step named and counted), and against that replay like
// with like (the font layer's texts where mutool has none, the drawer's
// line records). A file that does not open, a page that
// does not draw and a tool that fails are failures, not skips.
// PLOTMERE_DRAWN_FILE (part of a corpus path) looks at the files that match
// only, and writes their drawn glyphs to drawn-glyphs-debug.tsv.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "quelm/Text.h"
#include "vexel/core/document/testing/StubPage.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/core/unicode/Unicode.h"
#include "vexel/drawing/DrawerFactories.h"
#include "vexel/drawing/base/PageCharList.h"
#include "vexel/drawing/base/testing/ReplayDraw.h"
#include "vexel/drawing/base/testing/TokenRows.h"
#include "vexel/drawing/pdf/testing/CorpusDrawing.h"
#include "vexel/core/drawing/TrivialDrawer.h"
#include "vexel/core/geometry/PathClipper.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {
namespace {

namespace fs = std::filesystem;

// The goals: 99.5 % of trace glyphs matched, path counts equal
// on 99 % of pages, tokens equal to the replay's on 98 % of pages, and word
// agreement within half a point of the replay's.
constexpr double kGlyphGoal = 99.5;
constexpr double kPathGoal = 99.0;
constexpr double kTokenGoal = 98.0;
constexpr double kWordReach = 0.5;
// What the drawer reaches today, as floors below the goals: a fall below
// one is a fault (the misses by reason go into the build folder,
// vexel/drawing/drawn-*-misses.tsv). The glyph floor counts without the
// glyphs that mutool itself misplaces (kWholeWidths), those of the
// Th-twice and determinant-root widths (kTwiceTh) and those of annotations;
// it reached 92.03 % (goal 99.5; 50.52 % strict, 99.93 % against the 59
// misses no listed reason explains: 44 codes that mutool gives a width
// where the drawer gives none, issue18059 and bug920426, as in the
// simplified drawer's comparison below; 12 of issue7454's narrow font,
// 2 of issue20232's slanted one, issue17929's font without a descriptor).
// Path counts reached 96.73 % of pages
// strictly (goal 99; every other page by a named reason, kPathAlikeFloor),
// tokens 78.00 % against the plain replay (goal 98; 87.17 % against the
// aligned one, kTokenAlignedFloor, 97.00 % like with like,
// kTokenAlikeFloor), words 97.14 % against the plain replay's 97.58 %
// (goal: within 0.5 point, met).
constexpr double kGlyphFloor = 92.0;
constexpr double kGlyphUnexplainedFloor = 99.9;
constexpr double kWordFloor = 97.0;
constexpr double kPathFloor = 96.7;
// Like with like (JudgePaths: mutool's pattern paints, Type 3 procedures,
// soft masks and hidden optional content as the drawer paints them):
// 704 of 704 pages.
constexpr double kPathAlikeFloor = 100.0;
constexpr double kTokenFloor = 77.9;
// Against the aligned replay (AlignedReplay): 523 of 600 pages, 87.17 %.
// Naming the TeX extension font's size variants by their base glyph costs
// four pages, which the glyphs named below win back: the font layer gives
// a name no table holds the font's own code (poppler as well), so
// parenleftbig's code 0, a control character, drew nothing where the
// trace now has "(". Of the 77 pages that differ, 60 hold names no glyph
// list holds (38 of them size variants, where the drawer gives the font's
// code).
constexpr double kTokenAlignedFloor = 87.1;
// Like with like (the font layer's text for names no list holds, the
// drawer's line and hiding records): 582 of 600 pages, 97.00 %. GeoTopo's
// pages 13 and 35 are equal once the replay has the drawer's lines (an axis
// of a figure crosses a label, and the gap test splits the label there),
// bug1868759 once it has the drawer's hiding areas (two list lines lie
// under a later fill). The 18 left by reason: the two tools' Unicode 6
// (ZapfDingbats 2, Type 3, emoji, Arabic, issue13916's names), names only
// the font layer's tables hold 3 (GeoTopo's arrowhookleft), ligatures
// mutool gives their first letter 2, .notdef 1, fonts without Unicode or
// .notdef widths 2 (bug920426, issue18059), hidden optional content 1,
// another page box 1, widths 2 (issue7454, issue17929).
constexpr double kTokenAlikeFloor = 97.0;

// The simplified drawer's glyph records against the trace: it takes Th
// once and shows every glyph with a text, so mutool's rounded widths, the
// trace's advances of embedded fonts (its adv is the font program's, its
// steps the Widths'), the two tools' Unicode, annotations and the page box
// stand between them. It draws glyphs off the page too, so those are
// judged as any other. Without the rounded widths, the program advances,
// annotations and other page boxes it reaches 99.62 % (goal 99.5); of the
// 378 other misses 258 are the two tools' Unicode and 44 codes that mutool
// gives the .notdef width where poppler and the drawer give none
// (issue18059) or a font without Unicode (bug920426), in both drawers alike.
constexpr double kTrivialGoal = 99.5;
constexpr double kTrivialFloor = 99.5;

// The content information's text bit equal to the trace's (page content,
// visible text) on 99 % of pages.
constexpr double kTextBitGoal = 99.0;

constexpr double kOriginReach = 0.01;
constexpr double kWidthReach = 0.02;
constexpr double kAngleReach = 0.5;

struct DrawnGlyph {
    std::uint16_t code = 0;
    double x = 0, y = 0, width = 0;
    GlyphGeometry quad;
    double height = 0;
    std::int32_t drawOrder = 0;
    std::uint32_t color = 0;
    std::shared_ptr<const Vexel::Font> font = nullptr;
};

// The PDF drawer that keeps each walk's glyphs as they were collected.
class CapturingDraw : public Draw {
public:
    using Draw::Draw;
    std::vector<DrawnGlyph> glyphs;

protected:
    void OnGlyphsCollected(const PageCharList& list) override
    {
        glyphs.clear();
        for (const PageChar& c : list.GetChars())
            glyphs.push_back({c.code, c.rect.x, c.rect.y, c.rect.width, c.quad, c.rect.height, c.drawOrder, c.color,
                              c.font});
    }
};

// The simplified drawer's glyph records as drawn glyphs, each code
// cleaned as the trace's are (a ligature's units share its cell).
class TrivialGlyphs : public TrivialDrawer::Sink {
public:
    explicit TrivialGlyphs(const Options& options) : options_(options) {}
    std::vector<DrawnGlyph> glyphs;
    long runs = 0;

    void AddText(const TrivialSegment& space, const std::vector<TrivialGlyph>& records) override
    {
        ++runs;
        EXPECT_FALSE(space.x0 == space.x1 && space.y0 == space.y1) << "a space vector of no length";
        for (const TrivialGlyph& r : records) {
            Quelm::WString text(1, r.Code);
            UnicodeSingleToMultiple(text, options_);
            const double width = std::hypot(r.TopRight.x - r.TopLeft.x, r.TopRight.y - r.TopLeft.y);
            const double n = static_cast<double>(std::max<std::size_t>(text.size(), 1));
            for (std::size_t k = 0; k < text.size(); ++k) {
                const double f = static_cast<double>(k) / n;
                const double dx = (r.TopRight.x - r.TopLeft.x) * f, dy = (r.TopRight.y - r.TopLeft.y) * f;
                GlyphGeometry quad{r.TopLeft.x + dx, r.TopLeft.y + dy, r.TopRight.x, r.TopRight.y,
                                   r.BottomLeft.x + dx, r.BottomLeft.y + dy};
                glyphs.push_back({static_cast<std::uint16_t>(text[k]), r.Origin.x + dx, r.Origin.y + dy, width / n,
                                  quad});
            }
        }
    }
    void AddTrivialVG(const std::vector<TrivialSegment>&, std::uint32_t, double) override {}

private:
    const Options& options_;
};

std::string FontName(const Vexel::Font& font)
{
    std::string name;
    Quelm::WStrToStr(font.name, name, '?');
    return name;
}

std::string Describe(const Quelm::Errors& e)
{
    if (!e.HasErrors())
        return "(no frame)";
    return e.back().Code + " " + e.back().Function + ":" + std::to_string(e.back().Line);
}

double Degrees(double x0, double y0, double x1, double y1)
{
    return std::atan2(y1 - y0, x1 - x0) * 180 / 3.14159265358979323846;
}

double AngleApart(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

// mupdf reads a simple font's Widths as integers, (int)(w + 0.5), so each
// glyph advances by its width rounded to whole thousandths of the size.
// A glyph counts as moved by that rounding only when the glyphs before it
// on its baseline, each advanced by its rounded width instead of ours,
// bring it to where the trace has it.
const std::string kWholeWidths = "mutool whole-unit Widths";
// Th enters the drawn width twice, and the width takes the root of the
// text matrix's determinant (both kept by design): the misses whose
// width, taken as the glyph's advance along the text matrix's first row
// (Th once), is the trace's, up to mutool's rounding.
const std::string kTwiceTh = "Th != 1";
// A drawn glyph of other code units where the trace's is: the two tools'
// Unicode differ (mutool's from glyph names, the drawer's from the font's
// encoding, or the reverse).
const std::string kOtherUnits = "Unicode: other code units";
// A glyph off the page with no drawn glyph near.
const std::string kOffPage = "off the page";
// A glyph wholly outside its clip's box, with no drawn glyph near: the
// drawer's clip test leaves it out, mutool traces it.
const std::string kClippedOut = "clipped out";
// A glyph of no width that the drawer's clip test leaves out.
const std::string kNoWidth = "clipped out: no width";
// The drawer draws the page's content alone: annotation appearances come
// with the annotation support.
const std::string kAnnotation = "annotation";
// The drawer's page box is the CropBox; mutool's is its intersection with
// the MediaBox.
const std::string kPageBox = "page box";
// The trace's adv of an embedded font is the font program's own advance,
// while mutool steps to the next glyph by the font's Widths: the origin is
// the drawn one and the step to the next glyph equals the drawer's, but the
// width is not.
const std::string kProgramAdvance = "mutool adv: the font program's, not Widths";

// mutool gives a ligature named by its parts (f_f_i, T_h) the first part's
// letter alone, where the drawer gives every part its letter: the drawn
// glyphs from that origin, one a part, hold the trace's width together.
const std::string kLigatureFirst = "Unicode: mutool's ligature text is its first letter";
// A glyph named .notdef: the font layer gives it no text, so the drawer
// shows none where mutool shows its code.
const std::string kNotdef = ".notdef: no text by the font layer";
// A glyph mostly off the page or outside its clip's box: less than 30 % of
// its width or height inside, which the drawer's visibility test does not
// keep.
const std::string kMostlyOutside = "clipped out: mostly outside";

bool LigatureFirst(const Testing::ReplayGlyph& g, const std::vector<DrawnGlyph>& drawn, std::size_t at)
{
    const std::size_t parts = static_cast<std::size_t>(std::count(g.glyphName.begin(), g.glyphName.end(), '_')) + 1;
    if (parts < 2 || g.units.size() != 1 || at + parts > drawn.size() || drawn[at].code != g.units[0])
        return false;
    double width = 0;
    for (std::size_t k = 0; k < parts; ++k)
        width += drawn[at + k].width;
    return std::fabs(width - g.w) <= kWidthReach;
}

struct GlyphTally {
    long traced = 0, matched = 0;
    std::map<std::string, long> misses;
};

struct Step {
    double x = 0, y = 0;
};

// A drawn glyph's advance by its width alone: its quad's top edge from the
// first unit's corner to the last unit's (Th once, the text matrix's first
// row), without the kept width rule.
Step DrawnAdvance(const std::vector<DrawnGlyph>& drawn, std::size_t i, std::size_t n)
{
    return {drawn[i + n - 1].quad.x1 - drawn[i].quad.x0, drawn[i + n - 1].quad.y1 - drawn[i].quad.y0};
}

Step TracedAdvance(const Testing::ReplayGlyph& g) { return {g.quad.x1 - g.quad.x0, g.quad.y1 - g.quad.y0}; }

// The advance mutool gives a glyph of ours: mupdf keeps a font's widths as
// whole thousandths of the size, (int)(w + 0.5), and steps by them. Our
// width in thousandths comes through the trace's scale (its advance
// vector over its adv), which holds six digits: the width is taken to
// hundredths before the rounding, so that 305.5 stays 305.5. False
// without a scale.
bool MutoolAdvance(const Testing::ReplayGlyph& g, const Step& ours, Step& rounded)
{
    const Step traced = TracedAdvance(g);
    const double tracedLength = std::hypot(traced.x, traced.y), ourLength = std::hypot(ours.x, ours.y);
    if (g.advance <= 0 || tracedLength <= 0 || ourLength <= 0)
        return false;
    const double thousandths = 1000 * ourLength * g.advance / tracedLength;
    const double whole = std::trunc(std::round(thousandths * 100) / 100 + 0.5);
    rounded = {ours.x * whole / thousandths, ours.y * whole / thousandths};
    return true;
}

// What the matching made of one trace glyph: the drawn glyph it matched,
// or the nearest of the same units, and whether the two stand at one place
// (matched, or apart only by mutool's rounded widths, its program advances
// or the Th-twice width: the drawn origin and advance as mutool's would be
// without them); else the reason of the miss.
struct GlyphVerdict {
    std::size_t drawn = static_cast<std::size_t>(-1);
    bool atOnePlace = false;
    std::string reason;
};

// Matches the trace glyphs of one page with the drawn ones: the same code
// units (a ligature's units as consecutive drawn glyphs), the origin within
// 0.01 pt, the width (summed over the units) within 0.02 pt and the top
// edge within 0.5 degrees. Each drawn glyph matches once. A miss is listed
// with its reason and the nearest drawn glyph of the same units.
void MatchGlyphs(const Testing::ReplayPage& page, const std::vector<DrawnGlyph>& drawn, GlyphTally& tally,
                 std::ostream& misses, const std::string& label, bool sameBox, bool thOnce = false,
                 std::vector<GlyphVerdict>* verdicts = nullptr,
                 const std::vector<std::pair<double, double>>* clipped = nullptr,
                 const std::vector<std::pair<double, double>>* mostlyClipped = nullptr)
{
    if (verdicts)
        verdicts->assign(page.glyphs.size(), GlyphVerdict{});
    std::multimap<std::uint16_t, std::size_t> byCode;
    for (std::size_t i = 0; i < drawn.size(); ++i)
        byCode.emplace(drawn[i].code, i);
    std::vector<bool> used(drawn.size(), false);
    // The text element of the glyph before, and the drift along the
    // baseline: where the drawer puts the current glyph less where mutool
    // does, as the rounded widths since the last glyph both put at one
    // place predict it (valid while every step was such a rounding).
    std::int32_t element = -1;
    const Testing::ReplayGlyph* before = nullptr;
    // The element and font of the last glyph whose trace advance was the
    // font program's.
    std::int32_t programElement = -1;
    std::string programFont;
    bool drifting = false;
    Step drift;
    const auto within = [](double dx, double dy) { return std::fabs(dx) <= kOriginReach && std::fabs(dy) <= kOriginReach; };
    for (const Testing::ReplayGlyph& g : page.glyphs) {
        if (g.units.empty())
            continue;
        ++tally.traced;
        GlyphVerdict* verdict = verdicts ? &(*verdicts)[static_cast<std::size_t>(&g - page.glyphs.data())] : nullptr;
        if (g.annotation) {
            ++tally.misses[kAnnotation];
            if (verdict)
                verdict->reason = kAnnotation;
            continue;
        }
        // A new element that goes on along the baseline (a colour or font
        // change within a line) keeps the drift; so does a glyph of the
        // same element on the same baseline. A new line needs a glyph
        // that both tools put at one place.
        const bool sameLine = before && (g.rotation != 0 || std::fabs(g.y - before->y) < kOriginReach);
        const bool goesOn = before && g.rotation == 0 && std::fabs(g.y - before->y) < kOriginReach && g.x > before->x;
        if ((g.drawOrder != element && !goesOn) || !sameLine)
            drifting = false;
        element = g.drawOrder;
        // Where the drawer should have put the glyph if only the widths
        // before it differ by mutool's rounding.
        const double aimX = g.x + (drifting ? drift.x : 0), aimY = g.y + (drifting ? drift.y : 0);
        const std::size_t n = g.units.size();
        const auto widthOf = [&](std::size_t i) {
            double width = 0;
            for (std::size_t k = 0; k < n; ++k)
                width += drawn[i + k].width;
            return width;
        };
        const auto angleAgrees = [&](std::size_t i) {
            const GlyphGeometry& q = drawn[i].quad;
            const GlyphGeometry& last = drawn[i + n - 1].quad;
            const bool edge = std::hypot(g.quad.x1 - g.quad.x0, g.quad.y1 - g.quad.y0) > 1e-3 &&
                              std::hypot(last.x1 - q.x0, last.y1 - q.y0) > 1e-3;
            return !edge || AngleApart(Degrees(q.x0, q.y0, last.x1, last.y1),
                                       Degrees(g.quad.x0, g.quad.y0, g.quad.x1, g.quad.y1)) <= kAngleReach;
        };
        // The drawn glyphs of the same units within 2 pt, nearest first to
        // where stepping as mutool puts it.
        std::size_t nearest = drawn.size(), found = drawn.size();
        double nearestDistance = 1e300;
        const auto [from, to] = byCode.equal_range(g.units[0]);
        for (auto it = from; it != to; ++it) {
            const std::size_t i = it->second;
            const double dx = drawn[i].x - g.x, dy = drawn[i].y - g.y;
            if (std::fabs(dx) > 2 || std::fabs(dy) > 2)
                continue;
            bool units = i + n <= drawn.size();
            for (std::size_t k = 1; units && k < n; ++k)
                units = drawn[i + k].code == g.units[k];
            if (!units)
                continue;
            const double distance = std::hypot(drawn[i].x - aimX, drawn[i].y - aimY) + (used[i] ? 1e6 : 0);
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = i;
            }
            if (within(dx, dy) && angleAgrees(i) && std::fabs(widthOf(i) - g.w) <= kWidthReach && !used[i] &&
                (found == drawn.size() || std::fabs(dx) + std::fabs(dy) <
                                              std::fabs(drawn[found].x - g.x) + std::fabs(drawn[found].y - g.y)))
                found = i;
        }
        // mutool's step from this glyph to the next of its element equals
        // the drawer's between the same glyphs, up to its rounding of the
        // width to whole thousandths.
        const auto stepsAsDrawn = [&](std::size_t i) {
            const std::size_t at = static_cast<std::size_t>(&g - page.glyphs.data());
            if (at + 1 >= page.glyphs.size() || i + n >= drawn.size())
                return false;
            const Testing::ReplayGlyph& after = page.glyphs[at + 1];
            const double slack = 0.0006 * g.h * double(n) + 1e-3;
            return after.drawOrder == g.drawOrder &&
                   std::hypot(after.x - g.x - (drawn[i + n].x - drawn[i].x),
                              after.y - g.y - (drawn[i + n].y - drawn[i].y)) <= slack;
        };
        // The last glyph of its element has no step to judge by: it goes as
        // a glyph before it of the same element and font went.
        const auto lastAsBefore = [&] {
            const std::size_t at = static_cast<std::size_t>(&g - page.glyphs.data());
            const bool last = at + 1 >= page.glyphs.size() || page.glyphs[at + 1].drawOrder != g.drawOrder;
            return last && programElement == g.drawOrder && programFont == g.font;
        };
        std::string reason;
        if (found < drawn.size()) {
            used[found] = true;
            ++tally.matched;
        } else if (!sameBox) {
            reason = kPageBox;
        } else if ((!thOnce || nearest == drawn.size()) &&
                   (g.x < -1 || g.y < -1 || g.x > page.width + 1 || g.y > page.height + 1)) {
            // The simplified drawer draws every glyph wherever it lies: one
            // off the page with a drawn partner is judged as any other.
            reason = kOffPage;
        } else if (nearest == drawn.size() && clipped &&
                   std::any_of(clipped->begin(), clipped->end(), [&](const std::pair<double, double>& o) {
                       return within(o.first - g.x, o.second - g.y);
                   })) {
            reason = kClippedOut;
        } else if (nearest == drawn.size() && g.w == 0) {
            // The clip test drops a glyph of no width: its test rectangle
            // has no area (kept by design).
            reason = kNoWidth;
        } else if (nearest == drawn.size()) {
            // Other units where the trace's glyph is, or where the
            // rounding puts it.
            reason = "no drawn glyph near";
            for (const DrawnGlyph& d : drawn)
                if (within(d.x - g.x, d.y - g.y) || (drifting && within(d.x - aimX, d.y - aimY))) {
                    reason = kOtherUnits;
                    break;
                }
            // The font layer gives .notdef no text, so the drawer shows
            // nothing where mutool shows its code's character.
            if (reason != kOtherUnits && g.glyphName == ".notdef")
                reason = kNotdef;
            // The drawer's visibility test keeps a glyph with at least 30 %
            // of its width and of its height inside the clip, the page box
            // at least.
            const double inX = std::min(g.x + g.w, page.width) - std::max(g.x, 0.0);
            const double inY = std::min(g.y, page.height) - std::max(g.y - g.h, 0.0);
            const bool mostlyInClip = mostlyClipped && std::any_of(mostlyClipped->begin(), mostlyClipped->end(),
                                                                   [&](const std::pair<double, double>& o) {
                                                                       return within(o.first - g.x, o.second - g.y);
                                                                   });
            if (reason != kOtherUnits && g.w > 0 && g.h > 0 && (inX < 0.3 * g.w || inY < 0.3 * g.h || mostlyInClip))
                reason = kMostlyOutside;
        } else if (used[nearest]) {
            reason = "drawn glyph taken";
        } else {
            const double dx = drawn[nearest].x - g.x, dy = drawn[nearest].y - g.y;
            const bool origin = within(dx, dy);
            const bool moved = !origin && drifting && within(drawn[nearest].x - aimX, drawn[nearest].y - aimY);
            const Step advance = DrawnAdvance(drawn, nearest, n);
            const double length = std::hypot(advance.x, advance.y);
            Step step;
            const bool rounded = MutoolAdvance(g, advance, step) && std::fabs(std::hypot(step.x, step.y) - g.w) <= kWidthReach;
            // The drawn width as the glyph's advance, or that rounded as
            // mutool rounds it, and whether the kept width rule (Th
            // twice, the determinant's root) is what stands between.
            const bool plainWidth = std::fabs(widthOf(nearest) - length) <= kWidthReach;
            const bool widthAsTraced = std::fabs(length - g.w) <= kWidthReach || rounded;
            if ((origin || moved) && angleAgrees(nearest) && widthAsTraced && !plainWidth)
                reason = kTwiceTh;
            else if ((origin || moved) && angleAgrees(nearest) && widthAsTraced)
                reason = kWholeWidths;
            else if ((origin || moved) && stepsAsDrawn(nearest))
                reason = kProgramAdvance;
            else if (!origin)
                reason = "origin";
            else if (std::fabs(widthOf(nearest) - g.w) > kWidthReach)
                reason = stepsAsDrawn(nearest) || lastAsBefore() ? kProgramAdvance
                         : LigatureFirst(g, drawn, nearest)      ? kLigatureFirst
                                                                 : "width";
            else
                reason = "angle";
        }
        // The drift after this glyph: it starts afresh at a glyph both put
        // at one place, goes on through one where the rounding put it, and
        // adds this glyph's advance less its rounding.
        const std::size_t next = found < drawn.size() ? found : reason == "drawn glyph taken" ? drawn.size() : nearest;
        if (next < drawn.size() && within(drawn[next].x - g.x, drawn[next].y - g.y)) {
            drifting = true;
            drift = {drawn[next].x - g.x, drawn[next].y - g.y};
        } else if (!(next < drawn.size() && drifting && within(drawn[next].x - aimX, drawn[next].y - aimY))) {
            drifting = false;
        }
        if (drifting) {
            const Step ours = DrawnAdvance(drawn, next, n);
            Step step;
            if (MutoolAdvance(g, ours, step)) {
                drift.x += ours.x - step.x;
                drift.y += ours.y - step.y;
            } else {
                drifting = false;
            }
        }
        before = &g;
        if (reason == kProgramAdvance) {
            programElement = g.drawOrder;
            programFont = g.font;
        }
        if (verdict) {
            verdict->reason = reason;
            verdict->drawn = found < drawn.size() ? found : nearest;
            verdict->atOnePlace = found < drawn.size() || reason == kWholeWidths || reason == kTwiceTh ||
                                  reason == kProgramAdvance;
        }
        if (reason.empty())
            continue;
        ++tally.misses[reason];
        misses << label << '\t' << reason << '\t' << g.units[0] << '\t' << g.x << '\t' << g.y << '\t' << g.w << '\t'
               << g.font << '\t' << g.glyphName;
        if (nearest < drawn.size())
            misses << '\t' << drawn[nearest].x - g.x << '\t' << drawn[nearest].y - g.y << '\t' << widthOf(nearest);
        misses << '\n';
    }
}

// The drawer passes each glyph's text through the cleaning that expands
// ligatures (by the options); the trace's glyphs get the same, so that
// both sides hold the same code units. A text it empties (characters the
// options call invalid) draws nothing: counted under the tools' Unicode.
const std::string kInvalidUnicode = "Unicode: mutool's U+FFFD";

void CleanTexts(Testing::ReplayPage& page, const Options& options, GlyphTally& tally)
{
    for (Testing::ReplayGlyph& g : page.glyphs) {
        if (g.units.empty())
            continue;
        Quelm::WString text(g.units.begin(), g.units.end());
        UnicodeSingleToMultiple(text, options);
        g.units.assign(text.begin(), text.end());
        if (text.empty()) {
            ++tally.traced;
            ++tally.misses[kInvalidUnicode];
        }
    }
}

// A clip of the trace by a path (clip_path, or clip_stroke_path): its
// box through its transform, by the path's end points and by all its
// points (curve controls too), the clip it lies in, and the fills and
// strokes painted while it is the innermost path clip.
struct TraceClip {
    double inner[4] = {1e300, 1e300, -1e300, -1e300};
    double outer[4] = {1e300, 1e300, -1e300, -1e300};
    bool stroke = false;
    // Its first element a tile or a fill_shade: a pattern's paint.
    bool tile = false, shade = false;
    bool childSeen = false;
    long fills = 0, strokes = 0;
    // The index past the last clip opened within it.
    std::size_t end = 0;
};

struct PathCounts {
    long fills = 0, strokes = 0;
    // Those of annotation appearances, apart.
    long annotationFills = 0, annotationStrokes = 0;
    // Fills with a shading pattern, which mutool traces as a clip and a
    // fill_shade.
    long patternShades = 0;
    // Fills and strokes of Type 3 glyph procedures, which mutool runs
    // as paths where the drawer draws the glyph as text.
    long glyphFills = 0, glyphStrokes = 0;
    // Fills with a tiling pattern, which mutool traces as a clip and a
    // tile holding the cell's content (its paths are left out above).
    long patternTiles = 0;
    // Fills and strokes that make a soft mask (within clip_mask): mutool
    // paints the mask's group; the drawer reads a soft mask only as a
    // clip it cannot follow. Not in fills and strokes.
    long maskFills = 0, maskStrokes = 0;
    std::vector<TraceClip> clips;
    // The origins of drawn glyphs whose box lies wholly outside the box of
    // the path clips in force (their every point), which the drawer's clip
    // test leaves out.
    std::vector<std::pair<double, double>> clippedGlyphs;
    // Those with less than 30 % of their width or height inside that box,
    // which its visibility test does not keep either.
    std::vector<std::pair<double, double>> mostlyClippedGlyphs;
};

// The numbers of an attribute (name="a b c"); empty when it is missing.
std::vector<double> DrawCorpusAttribute(const char* s, const char* name)
{
    std::vector<double> values;
    const std::string key = std::string(" ") + name + "=\"";
    const char* at = std::strstr(s, key.c_str());
    if (!at)
        return values;
    const char* p = at + key.size();
    while (*p && *p != '"') {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p)
            break;
        values.push_back(v);
        p = end;
        while (*p == ' ')
            ++p;
    }
    return values;
}

bool Starts(const char* s, const char* tag) { return std::strncmp(s, tag, std::strlen(tag)) == 0; }

// The fill_path and stroke_path elements of each page of a trace (clips
// are clip_path and clip_stroke_path); false when the tool failed. Past the
// page's second top-level set_default_colorspaces the elements are those of
// annotations. A fill_shade right after a clip_path may be a shading
// pattern's fill (or an sh under a clip). mutool runs a Type 3 glyph's
// procedure to the device and then hands its text on as ignore_text: the
// paths just before one, whose transform puts the glyph space's origin at
// that text's glyph origin, are the glyph's. A tile right after a clip_path
// is a tiling pattern's fill; the paths of its cell are not the page's. The
// path clips are kept with the paths painted within each, so that a
// pattern whose cell mutool draws in place under the fill's clip can be
// told by the drawer's box of that fill.
bool TracePaths(const std::string& command, std::map<int, PathCounts>& pages)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return false;
    char buffer[8192];
    int page = 0, defaults = 0;
    // The last opening tag other than path points, for the pattern shades
    // and tiles.
    std::string last;
    // The origins of the paths since the last other element (true for a
    // stroke), and the transform of the ignore_text being read.
    struct Pending {
        double x, y;
        bool stroke;
    };
    std::vector<Pending> pending;
    std::vector<double> ignoreTransform;
    bool inIgnore = false;
    // Inside a tiling pattern's cell (mutool runs it once per tile
    // element), and inside a soft mask's making.
    int tileDepth = 0, maskDepth = 0;
    // The clips in force, innermost last: an index of clips, or -1 for
    // one not by a path (text, image mask, soft mask). The clip whose
    // path is being read, and its transform.
    std::vector<long> clipStack;
    long reading = -1;
    std::vector<double> readTransform;
    const auto innermost = [&](PathCounts& counts) -> TraceClip* {
        for (auto it = clipStack.rbegin(); it != clipStack.rend(); ++it)
            if (*it >= 0)
                return &counts.clips[static_cast<std::size_t>(*it)];
        return nullptr;
    };
    // The text element being read (fill_text or stroke_text) and its span.
    bool inText = false;
    std::vector<double> textTransform, trm;
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const char* s = buffer;
        while (*s == ' ')
            ++s;
        PathCounts& counts = pages[page];
        if (Starts(s, "<fill_text") || Starts(s, "<stroke_text")) {
            inText = true;
            textTransform = DrawCorpusAttribute(s, "transform");
        } else if (Starts(s, "</fill_text") || Starts(s, "</stroke_text")) {
            inText = false;
        } else if (inText && Starts(s, "<span ")) {
            trm = DrawCorpusAttribute(s, "trm");
        } else if (inText && maskDepth == 0 && tileDepth == 0 && Starts(s, "<g ") && textTransform.size() == 6 &&
                   trm.size() == 4) {
            const std::vector<double> x = DrawCorpusAttribute(s, "x"), y = DrawCorpusAttribute(s, "y"),
                                      adv = DrawCorpusAttribute(s, "adv");
            double clip[4] = {-1e300, -1e300, 1e300, 1e300};
            bool bounded = false;
            for (long k : clipStack)
                if (k >= 0 && !counts.clips[static_cast<std::size_t>(k)].stroke) {
                    const double* b = counts.clips[static_cast<std::size_t>(k)].outer;
                    clip[0] = std::max(clip[0], b[0]);
                    clip[1] = std::max(clip[1], b[1]);
                    clip[2] = std::min(clip[2], b[2]);
                    clip[3] = std::min(clip[3], b[3]);
                    bounded = true;
                }
            if (bounded && x.size() == 1 && y.size() == 1 && adv.size() == 1) {
                const std::vector<double>& t = textTransform;
                const auto at = [&](double u, double v) {
                    return std::pair{t[0] * u + t[2] * v + t[4], t[1] * u + t[3] * v + t[5]};
                };
                const double a = adv[0];
                double box[4] = {1e300, 1e300, -1e300, -1e300};
                for (const auto& [u, v] : {std::pair{x[0], y[0]}, {x[0] + a * trm[0], y[0] + a * trm[1]},
                                           {x[0] + trm[2], y[0] + trm[3]},
                                           {x[0] + a * trm[0] + trm[2], y[0] + a * trm[1] + trm[3]}}) {
                    const auto [px, py] = at(u, v);
                    box[0] = std::min(box[0], px);
                    box[1] = std::min(box[1], py);
                    box[2] = std::max(box[2], px);
                    box[3] = std::max(box[3], py);
                }
                const double inX = std::min(box[2], clip[2]) - std::max(box[0], clip[0]);
                const double inY = std::min(box[3], clip[3]) - std::max(box[1], clip[1]);
                if (box[2] < clip[0] || box[0] > clip[2] || box[3] < clip[1] || box[1] > clip[3])
                    counts.clippedGlyphs.push_back(at(x[0], y[0]));
                else if (inX < 0.3 * (box[2] - box[0]) || inY < 0.3 * (box[3] - box[1]))
                    counts.mostlyClippedGlyphs.push_back(at(x[0], y[0]));
            }
        }
        const bool annotation = defaults > 1;
        const bool point = Starts(s, "<moveto") || Starts(s, "<lineto") || Starts(s, "<curveto") || Starts(s, "<closepath");
        const bool opening = s[0] == '<' && s[1] != '/' && !point;
        const bool path = Starts(s, "<fill_path ") || Starts(s, "<stroke_path ");
        if (reading >= 0 && point && readTransform.size() == 6) {
            TraceClip& clip = counts.clips[static_cast<std::size_t>(reading)];
            const std::vector<double>& t = readTransform;
            for (const char* keys : {"1", "2", ""}) {
                const std::vector<double> x = DrawCorpusAttribute(s, (std::string("x") + keys).c_str());
                const std::vector<double> y = DrawCorpusAttribute(s, (std::string("y") + keys).c_str());
                if (x.size() != 1 || y.size() != 1)
                    continue;
                const double px = t[0] * x[0] + t[2] * y[0] + t[4], py = t[1] * x[0] + t[3] * y[0] + t[5];
                for (double* box : {clip.outer, *keys ? nullptr : clip.inner}) {
                    if (!box)
                        continue;
                    box[0] = std::min(box[0], px);
                    box[1] = std::min(box[1], py);
                    box[2] = std::max(box[2], px);
                    box[3] = std::max(box[3], py);
                }
            }
        }
        if (Starts(s, "</clip_path") || Starts(s, "</clip_stroke_path"))
            reading = -1;
        if (opening && !Starts(s, "<clip_path") && !Starts(s, "<clip_stroke_path") && maskDepth == 0)
            if (TraceClip* clip = innermost(counts); clip && !clip->childSeen && !clipStack.empty() && clipStack.back() >= 0) {
                clip->childSeen = true;
                clip->tile = Starts(s, "<tile ");
                clip->shade = Starts(s, "<fill_shade ");
            }
        if (Starts(s, "<page ")) {
            // mutool draw's trace numbers no page: it holds the pages asked for.
            page = Starts(s, "<page number=\"") ? std::atoi(s + 14) : page + 1;
            defaults = 0;
            clipStack.clear();
        } else if (Starts(s, "<set_default_colorspaces") && s == buffer) {
            ++defaults;
        } else if (Starts(s, "<clip_mask")) {
            ++maskDepth;
        } else if (Starts(s, "</clip_mask")) {
            maskDepth = std::max(maskDepth - 1, 0);
            if (maskDepth == 0)
                clipStack.push_back(-1);
        } else if (maskDepth > 0) {
            if (path)
                ++(s[1] == 's' ? counts.maskStrokes : counts.maskFills);
            continue;
        } else if (Starts(s, "<clip_path") || Starts(s, "<clip_stroke_path")) {
            TraceClip clip;
            clip.stroke = Starts(s, "<clip_stroke_path");
            readTransform = DrawCorpusAttribute(s, "transform");
            counts.clips.push_back(clip);
            clipStack.push_back(static_cast<long>(counts.clips.size() - 1));
            reading = std::strstr(s, "/>") ? -1 : clipStack.back();
        } else if (Starts(s, "<clip_text") || Starts(s, "<clip_stroke_text") || Starts(s, "<clip_image_mask")) {
            clipStack.push_back(-1);
        } else if (Starts(s, "<pop_clip")) {
            if (!clipStack.empty()) {
                if (clipStack.back() >= 0)
                    counts.clips[static_cast<std::size_t>(clipStack.back())].end = counts.clips.size();
                clipStack.pop_back();
            }
        } else if (Starts(s, "<tile ")) {
            if (tileDepth++ == 0 && !annotation && last == "clip_path")
                ++counts.patternTiles;
        } else if (Starts(s, "</tile")) {
            tileDepth = std::max(tileDepth - 1, 0);
        } else if (tileDepth > 0) {
        } else if (path) {
            const bool stroke = s[1] == 's';
            ++(annotation ? (stroke ? counts.annotationStrokes : counts.annotationFills)
                          : (stroke ? counts.strokes : counts.fills));
            if (TraceClip* clip = innermost(counts); clip && !annotation)
                ++(stroke ? clip->strokes : clip->fills);
        } else if (Starts(s, "<fill_shade ") && !annotation && last == "clip_path") {
            ++counts.patternShades;
        }
        if (path && !annotation && tileDepth == 0) {
            const std::vector<double> m = DrawCorpusAttribute(s, "transform");
            if (m.size() == 6)
                pending.push_back({m[4], m[5], s[1] == 's'});
        } else if (Starts(s, "<ignore_text")) {
            inIgnore = true;
            ignoreTransform = DrawCorpusAttribute(s, "transform");
        } else if (inIgnore && Starts(s, "<g ") && ignoreTransform.size() == 6) {
            const std::vector<double> x = DrawCorpusAttribute(s, "x"), y = DrawCorpusAttribute(s, "y");
            const std::vector<double>& t = ignoreTransform;
            if (x.size() == 1 && y.size() == 1) {
                const double dx = t[0] * x[0] + t[2] * y[0] + t[4], dy = t[1] * x[0] + t[3] * y[0] + t[5];
                for (auto it = pending.begin(); it != pending.end();) {
                    if (std::fabs(it->x - dx) <= kOriginReach && std::fabs(it->y - dy) <= kOriginReach) {
                        ++(it->stroke ? counts.glyphStrokes : counts.glyphFills);
                        it = pending.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        } else if (Starts(s, "</ignore_text")) {
            inIgnore = false;
            pending.clear();
        } else if (opening && !inIgnore) {
            pending.clear();
        }
        if (opening)
            last.assign(s + 1, std::strcspn(s + 1, " />\n"));
    }
    return pclose(pipe) == 0;
}

// The trace's paths against the drawer's counts, like with like: the
// drawer paints a fill or stroke in a Pattern colour space as one (its
// shapes leave it to the renderer), where mutool clips to the path and
// paints the pattern: a tile (its cell's paths left out), a fill_shade, or
// a tiling cell needed once, drawn in place under the clip. Each of the
// drawer's pattern paints is found as a clip of the same box (0.02 pt;
// the clip's end points within the drawn box, the drawn box within all of
// its points), in painting order; the paths drawn in place within it are
// the cell's. Type 3 procedures and the making of soft masks are left out
// as above. Empty when the counts do not agree so; else the named reasons
// that stood between, "" when none did.
struct PathJudgement {
    bool agrees = false;
    std::vector<std::string> reasons;
};

constexpr double kClipBoxReach = 0.02;

PathJudgement JudgePaths(long fills, long strokes, const std::vector<Draw::PatternPaint>& patterns, const PathCounts& want)
{
    PathJudgement j;
    long patternFills = 0, patternStrokes = 0, cellFills = 0, cellStrokes = 0, tiles = 0, shades = 0, inPlace = 0;
    std::vector<bool> used(want.clips.size(), false);
    std::size_t from = 0;
    bool allFound = true;
    for (const Draw::PatternPaint& p : patterns) {
        ++(p.stroke ? patternStrokes : patternFills);
        const auto fits = [&](const TraceClip& c) {
            const double r = kClipBoxReach;
            return c.stroke == p.stroke && c.inner[0] >= p.x0 - r && c.inner[1] >= p.y0 - r && c.inner[2] <= p.x1 + r &&
                   c.inner[3] <= p.y1 + r && p.x0 >= c.outer[0] - r && p.y0 >= c.outer[1] - r &&
                   p.x1 <= c.outer[2] + r && p.y1 <= c.outer[3] + r;
        };
        std::size_t found = want.clips.size();
        for (std::size_t i = from; i < want.clips.size() && found == want.clips.size(); ++i)
            if (!used[i] && fits(want.clips[i]))
                found = i;
        if (found == want.clips.size()) {
            allFound = false;
            continue;
        }
        // A clip of the same box around the one that holds the pattern's
        // tile or shade (a soft mask's clip to the same path, say).
        if (!want.clips[found].tile && !want.clips[found].shade) {
            const std::size_t end = want.clips[found].end == 0 ? want.clips.size() : want.clips[found].end;
            for (std::size_t k = found + 1; k < end; ++k)
                if (!used[k] && (want.clips[k].tile || want.clips[k].shade) && fits(want.clips[k])) {
                    found = k;
                    break;
                }
        }
        used[found] = true;
        from = found + 1;
        const TraceClip& c = want.clips[found];
        if (c.tile) {
            ++tiles;
        } else if (c.shade) {
            ++shades;
        } else {
            ++inPlace;
            // A clip the page ends without popping holds every clip after it.
            const std::size_t end = c.end == 0 ? want.clips.size() : c.end;
            for (std::size_t k = found; k < end; ++k) {
                cellFills += want.clips[k].fills;
                cellStrokes += want.clips[k].strokes;
            }
        }
    }
    const long glyphs = want.glyphFills + want.glyphStrokes;
    j.agrees = allFound && fills - patternFills == want.fills - want.glyphFills - cellFills &&
               strokes - patternStrokes == want.strokes - want.glyphStrokes - cellStrokes;
    for (const auto& [count, part] :
         {std::pair{glyphs, "Type 3 glyph procedures"}, {tiles + inPlace, "tiling pattern fills"},
          {shades, "shading pattern fills and strokes"}, {want.maskFills + want.maskStrokes, "soft-mask paths"}})
        if (count > 0 && j.agrees)
            j.reasons.push_back(part);
    return j;
}

// mutool leaves out optional content that is off; the drawer draws it all.
// The page traced again with every layer shown (`mutool draw -Y` lists
// them, -Z shows one); false when there is no hidden layer or a tool fails.
bool TraceWithLayersShown(const std::string& file, int page, std::map<int, PathCounts>& pages)
{
    const std::string quoted = "'" + file + "'";
    FILE* list = popen(("mutool draw -Y -F trace -o /dev/null " + quoted + " " + std::to_string(page) +
                        " 2>&1 >/dev/null").c_str(),
                       "r");
    if (!list)
        return false;
    std::string show;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, list)) {
        int layer = 0;
        if (std::sscanf(buffer, "layer %d (off)", &layer) == 1)
            show += " -Z " + std::to_string(layer);
    }
    std::map<int, PathCounts> one;
    if (pclose(list) != 0 || show.empty() ||
        !TracePaths("mutool draw -F trace" + show + " -o - " + quoted + " " + std::to_string(page), one) ||
        !one.count(1))
        return false;
    pages[page] = std::move(one[1]);
    return true;
}

struct TokenRow {
    std::string text;
    float left, top, right, bottom;
};

std::vector<TokenRow> Tokens(const Tokenizer& tokenizer)
{
    std::vector<TokenRow> rows;
    for (Token* t = tokenizer.GetChainHead(); t; t = t->next) {
        if (t->type != Token::kText || t->isEmpty)
            continue;
        std::string s;
        Quelm::U16ToU8(t->AsText().GetText(), s);
        rows.push_back({s, t->left, t->top, t->right, t->bottom});
    }
    return rows;
}

bool SameTokens(const std::vector<TokenRow>& a, const std::vector<TokenRow>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].text != b[i].text || std::fabs(a[i].left - b[i].left) > 0.1 || std::fabs(a[i].top - b[i].top) > 0.1 ||
            std::fabs(a[i].right - b[i].right) > 0.1 || std::fabs(a[i].bottom - b[i].bottom) > 0.1)
            return false;
    }
    return true;
}

// qpdf's verdict of each corpus file (manifest.tsv): files it checks as ok
// must open and draw; damaged ones may end with a clear error.
std::map<std::string, std::string> QpdfVerdicts(const fs::path& corpus)
{
    std::map<std::string, std::string> verdicts;
    std::ifstream in(corpus / "manifest.tsv");
    std::string row;
    while (std::getline(in, row)) {
        std::vector<std::string> cells;
        std::stringstream cut(row);
        for (std::string cell; std::getline(cut, cell, '\t');)
            cells.push_back(cell);
        if (cells.size() > 4)
            verdicts[cells[0]] = cells[4];
    }
    return verdicts;
}

// The document layer refuses PDF 2.0 and 1.8 files on purpose.
bool IsKnownRefusal(const Quelm::Errors& e)
{
    return e.HasErrors() && std::string(e.back().Function) == "Zorvane::Folian::COS::Document::Document" &&
           (e.back().Line == 347 || e.back().Line == 473);
}

double Percent(long part, long whole) { return 100.0 * double(part) / double(std::max(whole, 1L)); }

// The simplified drawer's stroke outlines, flat: colour, width, segment
// count and the segments' ends, one stroke after another.
class TrivialOutlines : public TrivialDrawer::Sink {
public:
    std::vector<double> values;
    long strokes = 0, segments = 0;

    void AddText(const TrivialSegment&, const std::vector<TrivialGlyph>&) override {}
    void AddTrivialVG(const std::vector<TrivialSegment>& outline, std::uint32_t color, double width) override
    {
        ++strokes;
        segments += static_cast<long>(outline.size());
        values.insert(values.end(), {static_cast<double>(color), width, static_cast<double>(outline.size())});
        for (const TrivialSegment& s : outline)
            values.insert(values.end(), {s.x0, s.y0, s.x1, s.y1});
    }
};

// The Unicode of glyph names by the Adobe Glyph List (fontTools' agl, its
// uniXXXX and uXXXX forms and ligatures of names joined by "_" included),
// as UTF-16; empty for a name the list does not know. A name that begins
// with kDingbatsKey is one of a ZapfDingbats font, looked up in the ITC
// Zapf Dingbats list first. Looked up in one python run per call; false
// when that fails.
const std::string kDingbatsKey = "zapf:";

bool GlyphListUnicode(const std::set<std::string>& names, const fs::path& work,
                      std::map<std::string, std::vector<std::uint16_t>>& out)
{
    const fs::path list = work / "drawn-glyph-names.txt";
    {
        std::ofstream f(list);
        for (const std::string& n : names)
            f << n << '\n';
    }
    const std::string command =
        std::string(PLOTMERE_PYTHON) +
        " -c \"import sys, fontTools.agl as a\nfor n in open(sys.argv[1]).read().split():\n"
        "    z = n.startswith('" + kDingbatsKey + "')\n"
        "    d = a.toUnicode(n[len('" + kDingbatsKey + "'):] if z else n, isZapfDingbats=z).encode('utf-16-le')\n"
        "    print(n, *[d[i] | d[i + 1] << 8 for i in range(0, len(d), 2)])\" '" + list.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::istringstream row(buffer);
        std::string n;
        row >> n;
        std::vector<std::uint16_t>& units = out[n];
        for (unsigned u = 0; row >> u;)
            units.push_back(static_cast<std::uint16_t>(u));
    }
    return pclose(pipe) == 0;
}

// The TeX extension font's size variants are named by their base glyph and
// a size: parenleftbig to parenleftBigg, summationtext and
// summationdisplay, tildewide to tildewidest. The base name of one, empty
// for any other name.
std::string TexSizeBase(const std::string& name)
{
    for (const char* size : {"display", "widest", "wider", "wide", "Bigg", "bigg", "text", "Big", "big"}) {
        const std::size_t n = std::strlen(size);
        if (name.size() > n && name.compare(name.size() - n, n, size) == 0)
            return name.substr(0, name.size() - n);
    }
    return {};
}

// The key a glyph's name is looked up under (ZapfDingbats names by their
// own list).
std::string NameKey(const Testing::ReplayGlyph& g)
{
    return (g.font.find("ZapfDingbats") != std::string::npos ? kDingbatsKey : std::string()) + g.glyphName;
}

// The replay fed for the token comparison, made as exact as the two tools
// allow, each step named and counted:
// - a glyph mutool gives U+FFFD takes the Unicode of its glyph name by the
//   glyph list (a ZapfDingbats font's names by the Zapf Dingbats list),
//   and a TeX size variant that of its base name (TexSizeBase), cleaned as
//   the trace's texts are; a name neither knows stays without text;
// - Delta and Omega take U+0394 and U+03A9 where mutool gives U+2206 and
//   U+2126 and the drawer the Greek letter at that origin (the font
//   layer's first-row ruling);
// - a glyph the matching puts at one place with a drawn one (matched, or
//   apart only by mutool's rounded widths, its program advances or the
//   Th-twice width) takes the drawn origin, width and quad: mutool's
//   rounding drift is not replayed. It takes the drawn height too, which
//   the trace cannot confirm (it holds the size alone, where the drawer
//   gives each glyph its own height). Its text stays the trace's;
// - glyphs the drawer leaves out by design (of no width, off the page,
//   outside their clip) are left out.
// Like with like (alike), two more: a glyph mutool gives U+FFFD whose own
// name no list holds takes the text of the drawn glyph at its place when
// that is what the font layer gives such a name, the font's own code (up
// to U+00FF) or a private-use value of its math alternates; with no drawn
// glyph at its origin (a code that is no character) it is left out. And
// the replay's tokenizer gets the drawer's line, filled-box and hiding-area
// records (the paths are compared on their own), which split tokens where
// a line crosses the text and hide text under a later fill; the glyphs
// placed as drawn take the drawer's drawing order for them.
const std::string kByGlyphName = "mutool U+FFFD: text by the glyph list";
const std::string kTexSize = "mutool U+FFFD: a TeX size variant by its base name";
const std::string kNameUnknown = "mutool U+FFFD: a name the glyph list lacks";
const std::string kTexSizeOther = "TeX size variant: the drawer gives the font's code";
const std::string kTablesOnly = "mutool U+FFFD: a name only the font layer's tables hold";
const std::string kDrawnCode = "mutool U+FFFD, a name no list holds: the drawn text, the font's code";
const std::string kNoCharacter = "mutool U+FFFD, a name no list holds: no glyph drawn (a code that is no character)";
const std::string kGreekRuling = "Delta/Omega ruling";
const std::string kDrawnPlace = "placed as drawn";
const std::string kDrawnOnly = "drawn glyphs the trace lacks";
const std::string kAcrossLine = "a line across the text or a fill over it (equal with the drawer's records)";

// What the font layer gives a name no table holds: the code itself, or a
// private-use value of its math alternates.
bool IsFontCode(std::uint16_t code) { return code <= 0xFF || (code >= 0xE000 && code <= 0xF8FF); }

Testing::ReplayPage AlignedReplay(const Testing::ReplayPage& page, const std::vector<bool>& replaced,
                                  const std::vector<GlyphVerdict>& verdicts, const std::vector<DrawnGlyph>& drawn,
                                  const std::map<std::string, std::vector<std::uint16_t>>& names,
                                  const Options& options, bool alike, std::map<std::string, long>& steps,
                                  std::set<std::string>& open)
{
    Testing::ReplayPage content = page;
    content.glyphs.clear();
    std::vector<bool> placed(drawn.size(), false);
    const auto textOf = [&](const std::string& key) {
        const auto it = names.find(key);
        return it == names.end() ? std::vector<std::uint16_t>{} : it->second;
    };
    for (std::size_t i = 0; i < page.glyphs.size(); ++i) {
        Testing::ReplayGlyph g = page.glyphs[i];
        if (g.annotation)
            continue;
        // The name's own text, else a size variant's by its base name.
        bool variant = false, unnamed = false;
        if (replaced[i]) {
            std::vector<std::uint16_t> units = textOf(NameKey(g));
            const std::string base = TexSizeBase(g.glyphName);
            unnamed = units.empty();
            if (units.empty() && !base.empty()) {
                units = textOf(base);
                variant = !units.empty();
            }
            Quelm::WString text(units.begin(), units.end());
            UnicodeSingleToMultiple(text, options);
            g.units.assign(text.begin(), text.end());
            ++steps[g.units.empty() ? kNameUnknown : variant ? kTexSize : kByGlyphName];
        }
        GlyphVerdict v0 = verdicts[i];
        if (alike && unnamed && v0.reason != kOffPage && v0.reason != kClippedOut && v0.reason != kMostlyOutside) {
            // The drawn glyph at its origin, of its width.
            std::size_t at = drawn.size();
            for (std::size_t d = 0; d < drawn.size() && at == drawn.size(); ++d)
                if (std::fabs(drawn[d].x - g.x) <= kOriginReach && std::fabs(drawn[d].y - g.y) <= kOriginReach &&
                    std::fabs(drawn[d].width - g.w) <= kWidthReach)
                    at = d;
            if (at < drawn.size() && IsFontCode(drawn[at].code)) {
                g.units = {drawn[at].code};
                ++steps[kDrawnCode];
            } else if (at == drawn.size()) {
                bool any = false;
                for (const DrawnGlyph& d : drawn)
                    any = any || (std::fabs(d.x - g.x) <= kOriginReach && std::fabs(d.y - g.y) <= kOriginReach);
                if (!any && g.w > 0) {
                    ++steps[kNoCharacter];
                    continue;
                }
            }
        }
        GlyphVerdict v = v0;
        // Where the drawer gives the Greek letter at the glyph's origin
        // (a font that maps the name by its first row; one with its own
        // Unicode keeps mutool's).
        if ((g.glyphName == "Delta" && g.units == std::vector<std::uint16_t>{0x2206}) ||
            (g.glyphName == "Omega" && g.units == std::vector<std::uint16_t>{0x2126})) {
            const std::uint16_t greek = g.glyphName == "Delta" ? 0x0394 : 0x03A9;
            for (std::size_t d = 0; d < drawn.size(); ++d)
                if (drawn[d].code == greek && std::fabs(drawn[d].x - g.x) <= kOriginReach &&
                    std::fabs(drawn[d].y - g.y) <= kOriginReach) {
                    g.units = {greek};
                    v = {d, true, ""};
                    ++steps[kGreekRuling];
                    break;
                }
        }
        // What the drawer leaves out by design: glyphs of no width (its
        // clip test's rectangle has no area) and glyphs off the page.
        if (v.reason == kNoWidth || v.reason == kOffPage || v.reason == kClippedOut || v.reason == kMostlyOutside) {
            ++steps[v.reason + ": left out"];
            continue;
        }
        const std::size_t n = g.units.size();
        if (replaced[i] && n > 0) {
            // Not matched above (it had no text): a drawn glyph of the
            // same units at its origin.
            for (std::size_t d = 0; d + n <= drawn.size() && !v.atOnePlace; ++d) {
                bool same = std::fabs(drawn[d].x - g.x) <= kOriginReach && std::fabs(drawn[d].y - g.y) <= kOriginReach;
                for (std::size_t k = 0; same && k < n; ++k)
                    same = drawn[d + k].code == g.units[k];
                if (same)
                    v = {d, true, ""};
            }
            // A size variant where the drawer gives the font's code for a
            // name no table holds.
            bool fontCode = false;
            for (const DrawnGlyph& d : drawn)
                fontCode = fontCode || (std::fabs(d.x - g.x) <= kOriginReach && std::fabs(d.y - g.y) <= kOriginReach &&
                                        IsFontCode(d.code));
            if (!v.atOnePlace)
                open.insert(variant && fontCode ? kTexSizeOther : kByGlyphName + ", other than the drawn");
        } else if (replaced[i]) {
            // The drawer's text at its place from a table of the font
            // layer that neither glyph list holds, or none.
            bool fromTable = false;
            for (const DrawnGlyph& d : drawn)
                fromTable = fromTable || (std::fabs(d.x - g.x) <= kOriginReach && std::fabs(d.y - g.y) <= kOriginReach &&
                                          !IsFontCode(d.code));
            open.insert(fromTable ? kTablesOnly : kNameUnknown);
        } else if (!v.atOnePlace && n > 0) {
            open.insert(v.reason);
        }
        if (v.atOnePlace && n > 0 && v.drawn + n <= drawn.size()) {
            const DrawnGlyph& first = drawn[v.drawn];
            const DrawnGlyph& last = drawn[v.drawn + n - 1];
            double width = 0;
            for (std::size_t k = 0; k < n; ++k)
                width += drawn[v.drawn + k].width;
            g.x = first.x;
            g.y = first.y;
            g.w = width;
            g.h = first.height;
            g.quad = {first.quad.x0, first.quad.y0, last.quad.x1, last.quad.y1, first.quad.x2, first.quad.y2};
            // Like with like, its drawing order is the drawer's, against
            // which the drawer's hiding areas are ordered.
            if (alike)
                g.drawOrder = first.drawOrder;
            ++steps[kDrawnPlace];
        }
        if (v.atOnePlace)
            for (std::size_t k = 0; k < n && v.drawn + k < drawn.size(); ++k)
                placed[v.drawn + k] = true;
        content.glyphs.push_back(std::move(g));
    }
    // Drawn glyphs no trace glyph stands for (optional content that mutool
    // hides, text it leaves invisible), when nothing above explains more.
    if (open.empty() && std::find(placed.begin(), placed.end(), false) != placed.end())
        open.insert(kDrawnOnly);
    return content;
}

TEST(DrawnPagesCorpusTest, DrawerAgreesWithMutoolAndPdftotext)
{
    Testing::CorpusDrawing walk;
    const fs::path &streams = walk.streams, &corpus = walk.corpus, &work = walk.work;
    std::ifstream& index = walk.index;
    ASSERT_TRUE(index) << "no recorded streams in " << streams;
    const std::map<std::string, std::string> verdicts = QpdfVerdicts(corpus);
    ASSERT_FALSE(verdicts.empty()) << "no manifest in " << corpus;

    const Testing::FontEnumScope fontEnum;
    Testing::ReplayFonts replayFonts;
    Options& options = walk.options;
    const auto& fonts = walk.fonts;

    std::ofstream glyphMisses(work / "drawn-glyph-misses.tsv");
    std::ofstream trivialMisses(work / "trivial-glyph-misses.tsv");
    std::ofstream textBitMisses(work / "content-info-text-misses.tsv");
    std::ofstream pathMisses(work / "drawn-path-misses.tsv");
    std::ofstream tokenMisses(work / "drawn-token-misses.tsv");
    std::ofstream alikeMisses(work / "drawn-token-alike-misses.tsv");
    std::ofstream drawnTokens(work / "drawn_tokens.tsv");
    std::ofstream replayTokens(work / "drawn_replay_tokens.tsv");
    std::ofstream alignedTokensOut(work / "drawn_aligned_tokens.tsv");
    ASSERT_TRUE(glyphMisses && trivialMisses && textBitMisses && pathMisses && tokenMisses && drawnTokens && replayTokens);

    std::vector<std::string> failures;
    GlyphTally glyphs, trivial;
    long trivialRuns = 0, textBitPages = 0, textBitEqual = 0;
    long outlinePages = 0, outlineStrokes = 0, outlineSegments = 0;
    std::map<std::string, long> pathReasons, tokenReasons, tokenSteps, alikeReasons, alikeSteps;
    long tokenAlike = 0;
    long files = 0, refused = 0, pageErrors = 0, pages = 0, pathPages = 0, pathEqual = 0, pathAlike = 0, tokenAligned = 0, tokenPages = 0, tokenEqual = 0;
    std::string line;
    while (std::getline(index, line)) {
        const auto tab = line.find('\t');
        const std::string name = line.substr(0, tab), number = line.substr(tab + 1);
        const std::string path = (corpus / name).string();
        if (const char* only = std::getenv("PLOTMERE_DRAWN_FILE"); only && name.find(only) == std::string::npos)
            continue;
        ++files;
        const auto verdict = verdicts.find(name);
        const bool mustDraw = name.rfind("cad/", 0) == 0 || (verdict != verdicts.end() && verdict->second == "ok");
        std::vector<Testing::ReplayPage> stream;
        try {
            stream = Testing::ReadReplayStream((streams / (number + ".jsonl")).string());
        } catch (const Quelm::Errors& e) {
            failures.push_back(name + ": the recorded stream does not read: " + Describe(e));
            continue;
        }
        std::map<int, PathCounts> traced;
        if (!TracePaths("mutool trace '" + path + "'", traced)) {
            failures.push_back(name + ": mutool trace failed");
            continue;
        }
        std::unique_ptr<Document> document;
        try {
            document = std::make_unique<Document>(options, Testing::WidePath(path), "");
        } catch (const Quelm::Errors& e) {
            if (mustDraw && !IsKnownRefusal(e))
                failures.push_back(name + ": does not open: " + Describe(e));
            ++refused;
            continue;
        }
        // The names of the glyphs mutool gives U+FFFD, for the replay.
        std::map<std::string, std::vector<std::uint16_t>> glyphNames;
        {
            std::set<std::string> wanted;
            for (const Testing::ReplayPage& page : stream)
                for (const Testing::ReplayGlyph& g : page.glyphs)
                    if (g.units == std::vector<std::uint16_t>{0xFFFD} && !g.glyphName.empty()) {
                        wanted.insert(NameKey(g));
                        if (const std::string base = TexSizeBase(g.glyphName); !base.empty())
                            wanted.insert(base);
                    }
            if (!wanted.empty() && !GlyphListUnicode(wanted, work, glyphNames))
                failures.push_back(name + ": the glyph list look-up failed");
        }
        for (Testing::ReplayPage& page : stream) {
            std::vector<bool> replaced(page.glyphs.size());
            for (std::size_t i = 0; i < page.glyphs.size(); ++i)
                replaced[i] = page.glyphs[i].units == std::vector<std::uint16_t>{0xFFFD};
            CleanTexts(page, options, glyphs);
            const std::string label = name + "\t" + std::to_string(page.number);
            ++pages;
            CapturingDraw draw(document.get(), document->GetPDFPage(static_cast<std::uint32_t>(page.number)));
            ConversionSwitches switches = ConversionSwitches::FromOptions(options);
            switches.Set(ConversionSwitches::kDrawingOutput, true);
            std::shared_ptr<Tokenizer> tokenizer;
            try {
                tokenizer = draw.TokenizePage(options, fonts, &switches, nullptr);
            } catch (const Quelm::Errors& e) {
                if (mustDraw)
                    failures.push_back(name + " page " + std::to_string(page.number) + ": does not draw: " +
                                       Describe(e));
                ++pageErrors;
                continue;
            }
            const auto box = document->GetPDFPage(static_cast<std::uint32_t>(page.number))->GetSize(false);
            const auto near = [](double a, double b) { return std::fabs(a - b) <= 1; };
            const bool sameBox = (near(box.width, page.width) && near(box.height, page.height)) ||
                                 (near(box.width, page.height) && near(box.height, page.width));
            std::vector<GlyphVerdict> verdicts;
            MatchGlyphs(page, draw.glyphs, glyphs, glyphMisses, label, sameBox, false, &verdicts,
                        &traced[page.number].clippedGlyphs, &traced[page.number].mostlyClippedGlyphs);
            {
                TrivialGlyphs records(options);
                try {
                    document->GetPDFPage(static_cast<std::uint32_t>(page.number))
                        ->CreateTrivialDrawer(true, false, &records)
                        ->Draw(nullptr);
                } catch (const Quelm::Errors& e) {
                    failures.push_back(name + " page " + std::to_string(page.number) +
                                       ": the simplified drawer fails: " + Describe(e));
                }
                trivialRuns += records.runs;
                MatchGlyphs(page, records.glyphs, trivial, trivialMisses, label, sameBox, true);
            }
            // Its outlines with and without the intersection's shortcut
            // for flat sides: the same records.
            {
                TrivialOutlines fast, slow;
                try {
                    const auto pdfPage = document->GetPDFPage(static_cast<std::uint32_t>(page.number));
                    pdfPage->CreateTrivialDrawer(false, true, &fast)->Draw(nullptr);
                    SetIntersectShortcut(false);
                    pdfPage->CreateTrivialDrawer(false, true, &slow)->Draw(nullptr);
                    SetIntersectShortcut(true);
                } catch (const Quelm::Errors& e) {
                    SetIntersectShortcut(true);
                    failures.push_back(name + " page " + std::to_string(page.number) +
                                       ": the simplified drawer's outlines fail: " + Describe(e));
                }
                if (fast.values != slow.values)
                    failures.push_back(name + " page " + std::to_string(page.number) +
                                       ": the outlines differ without the intersection's shortcut");
                outlinePages += fast.strokes > 0;
                outlineStrokes += fast.strokes;
                outlineSegments += fast.segments;
            }
            if (std::getenv("PLOTMERE_DRAWN_FILE")) {
                std::ofstream dump(work / "drawn-glyphs-debug.tsv", page.number == stream.front().number
                                                                        ? std::ios::trunc : std::ios::app);
                for (const DrawnGlyph& g : draw.glyphs)
                    dump << label << '\t' << g.code << '\t' << g.x << '\t' << g.y << '\t' << g.width << '\t' << g.height
                         << '\t' << g.drawOrder << '\t' << std::hex << g.color << std::dec << '\t'
                         << (g.font ? FontName(*g.font) : std::string("-")) << '\n';
            }

            // The content information's text bit against the trace: a
            // visible glyph of the page's own content (not of an
            // annotation, invisible text left out) with a non-blank text.
            {
                const bool traceText = std::any_of(page.glyphs.begin(), page.glyphs.end(), [](const auto& g) {
                    return !g.annotation && std::any_of(g.units.begin(), g.units.end(), [](std::uint16_t u) {
                               return u != ' ' && u != 0xA0 && u != '\t' && u != '\r' && u != '\n';
                           });
                });
                bool oursText = false;
                try {
                    oursText = document->GetPDFPage(static_cast<std::uint32_t>(page.number))
                                   ->GetContentInfo()
                                   .HasText();
                } catch (const Quelm::Errors& e) {
                    failures.push_back(name + " page " + std::to_string(page.number) +
                                       ": the content information fails: " + Describe(e));
                }
                ++textBitPages;
                if (oursText == traceText)
                    ++textBitEqual;
                else
                    textBitMisses << label << '\t' << (oursText ? "ours" : "-") << '\t'
                                  << (traceText ? "trace" : "-") << '\n';
            }

            const PathCounts& want = traced[page.number];
            ++pathPages;
            const long fills = static_cast<long>(draw.GetFillsPainted());
            const long strokes = static_cast<long>(draw.GetStrokesPainted());
            if (want.annotationFills + want.annotationStrokes > 0)
                ++pathReasons["annotation paths left out"];
            if (fills == want.fills + want.maskFills && strokes == want.strokes + want.maskStrokes) {
                ++pathEqual;
                ++pathAlike;
            } else {
                // Like with like: mutool's pattern paints, Type 3
                // procedures and soft masks as the drawer paints them, and
                // optional content that mutool hides shown.
                PathJudgement judged = JudgePaths(fills, strokes, draw.GetPatternPaints(), want);
                if (!judged.agrees) {
                    std::map<int, PathCounts> shown;
                    if (TraceWithLayersShown(path, page.number, shown)) {
                        judged = JudgePaths(fills, strokes, draw.GetPatternPaints(), shown[page.number]);
                        if (judged.agrees)
                            judged.reasons.insert(judged.reasons.begin(), "optional content mutool hides");
                    }
                }
                std::string reason;
                if (!sameBox)
                    reason = kPageBox;
                else if (judged.agrees)
                    for (const std::string& part : judged.reasons)
                        reason += (reason.empty() ? "" : ", ") + part;
                if (judged.agrees && sameBox)
                    ++pathAlike;
                if (reason.empty())
                    reason = "unexplained";
                ++pathReasons[reason];
                pathMisses << label << '\t' << fills << '\t' << want.fills << '\t' << strokes << '\t' << want.strokes
                           << '\t' << want.patternShades << '\t' << want.patternTiles << '\t'
                           << want.glyphFills + want.glyphStrokes << '\t' << want.maskFills + want.maskStrokes << '\t'
                           << draw.GetPatternPaints().size() << '\t' << reason << '\n';
            }

            if (!page.upright)
                continue;
            Testing::WriteTextTokens(drawnTokens, 0, name, page.number, *tokenizer);
            Testing::StubDocument stub(options);
            stub.Add(page.width, page.height);
            // The replay is fed the page's content as the drawer draws it.
            Testing::ReplayPage content = page;
            content.glyphs.erase(std::remove_if(content.glyphs.begin(), content.glyphs.end(),
                                                [](const Testing::ReplayGlyph& g) { return g.annotation; }),
                                 content.glyphs.end());
            Testing::ReplayDraw replay(&stub, stub.GetPage(stub.GetPageCount()), &content, &replayFonts);
            const auto replayed = replay.TokenizePage(options, fonts, &switches, nullptr);
            Testing::WriteTextTokens(replayTokens, 0, name, page.number, *replayed);
            ++tokenPages;
            const std::vector<TokenRow> ours = Tokens(*tokenizer), theirs = Tokens(*replayed);
            if (SameTokens(ours, theirs))
                ++tokenEqual;
            // Against the aligned replay; a page that differs is listed by
            // the reasons of its glyph misses (unexplained when it has none).
            std::set<std::string> why;
            const Testing::ReplayPage aligned =
                AlignedReplay(page, replaced, verdicts, draw.glyphs, glyphNames, options, false, tokenSteps, why);
            Testing::ReplayDraw alignedReplay(&stub, stub.GetPage(stub.GetPageCount()), &aligned, &replayFonts);
            const auto alignedTokens = alignedReplay.TokenizePage(options, fonts, &switches, nullptr);
            Testing::WriteTextTokens(alignedTokensOut, 0, name, page.number, *alignedTokens);
            const std::vector<TokenRow> exact = Tokens(*alignedTokens);
            // Like with like: the texts of names no list holds as the font
            // layer gives them, and the drawer's line records.
            std::set<std::string> alikeWhy;
            const Testing::ReplayPage same =
                AlignedReplay(page, replaced, verdicts, draw.glyphs, glyphNames, options, true, alikeSteps, alikeWhy);
            Testing::ReplayDraw alikeReplay(&stub, stub.GetPage(stub.GetPageCount()), &same, &replayFonts);
            alikeReplay.vectors = tokenizer.get();
            const std::vector<TokenRow> alike = Tokens(*alikeReplay.TokenizePage(options, fonts, &switches, nullptr));
            const bool alikeEqual = SameTokens(ours, alike);
            tokenAlike += alikeEqual;
            const auto firstApart = [&](const std::vector<TokenRow>& other) {
                std::size_t k = 0;
                while (k < ours.size() && k < other.size() && ours[k].text == other[k].text &&
                       SameTokens({ours[k]}, {other[k]}))
                    ++k;
                return std::string(k < ours.size() ? ours[k].text : "-") + '\t' +
                       (k < other.size() ? other[k].text : "-");
            };
            if (SameTokens(ours, exact)) {
                ++tokenAligned;
            } else {
                std::string reason;
                for (const std::string& r : why)
                    reason += (reason.empty() ? "" : ", ") + r;
                // Nothing on the text side, and equal once the replay has
                // the drawer's lines: a line crossing the text splits it.
                if (reason.empty() && alikeEqual)
                    reason = kAcrossLine;
                if (reason.empty())
                    reason = "unexplained";
                ++tokenReasons[reason];
                tokenMisses << label << '\t' << ours.size() << '\t' << exact.size() << '\t' << firstApart(exact)
                            << '\t' << reason << '\n';
            }
            if (!alikeEqual) {
                std::string reason;
                for (const std::string& r : alikeWhy)
                    reason += (reason.empty() ? "" : ", ") + r;
                if (reason.empty())
                    reason = "unexplained";
                ++alikeReasons[reason];
                alikeMisses << label << '\t' << ours.size() << '\t' << alike.size() << '\t' << firstApart(alike)
                            << '\t' << reason << '\n';
            }
        }
    }
    for (std::ofstream* f : {&glyphMisses, &trivialMisses, &textBitMisses, &pathMisses, &tokenMisses, &alikeMisses,
                             &drawnTokens, &replayTokens})
        f->close();
    if (!std::getenv("PLOTMERE_DRAWN_FILE")) {
        ASSERT_GT(files, 100) << "too few recorded files";
    }

    std::string drawnJson, replayJson;
    ASSERT_TRUE(Testing::CompareTokens(streams.string(), (work / "drawn_tokens.tsv").string(),
                                       (work / "drawn-words-vs-pdftotext.tsv").string(), drawnJson, true))
        << "compare_tokens.py failed";
    ASSERT_TRUE(Testing::CompareTokens(streams.string(), (work / "drawn_replay_tokens.tsv").string(),
                                       (work / "drawn-replay-words-vs-pdftotext.tsv").string(), replayJson, true))
        << "compare_tokens.py failed";
    const double words = Percent(Testing::TokenField(drawnJson, "mode0", "matched_words"),
                                 Testing::TokenField(drawnJson, "mode0", "oracle_words"));
    const double replayWords = Percent(Testing::TokenField(replayJson, "mode0", "matched_words"),
                                       Testing::TokenField(replayJson, "mode0", "oracle_words"));

    const double glyphShare = Percent(glyphs.matched, glyphs.traced);
    // Without the glyphs that mutool places by its rounded widths, those
    // whose width takes Th twice, as the drawer keeps it on purpose, and those of
    // annotations.
    const double glyphShareExact =
        Percent(glyphs.matched, glyphs.traced - glyphs.misses[kWholeWidths] - glyphs.misses[kTwiceTh] -
                                    glyphs.misses[kAnnotation]);
    const double pathShare = Percent(pathEqual, pathPages);
    const double tokenShare = Percent(tokenEqual, tokenPages);
    std::printf("%ld files (%ld refused with a clear error), %ld pages (%ld ended with one): glyphs %ld of %ld (%.2f %%, goal %.1f); path counts equal on %ld of %ld "
                "pages (%.2f %%, goal %.1f); tokens equal to the replay's on %ld of %ld upright pages (%.2f %%, "
                "goal %.1f); words %.2f %% against the replay's %.2f %%\n",
                files, refused, pages, pageErrors, glyphs.matched, glyphs.traced, glyphShare, kGlyphGoal, pathEqual, pathPages, pathShare,
                kPathGoal, tokenEqual, tokenPages, tokenShare, kTokenGoal, words, replayWords);
    std::printf("glyphs without those mutool moves by its rounded widths, those of Th != 1 and of annotations: "
                "%.2f %%\n"
                "glyph misses by reason:",
                glyphShareExact);
    for (const auto& [reason, count] : glyphs.misses)
        std::printf(" %s=%ld", reason.c_str(), count);
    // Against the misses no listed reason explains.
    long unexplained = 0;
    for (const char* reason : {"origin", "width", "angle", "no drawn glyph near", "drawn glyph taken"})
        unexplained += glyphs.misses[reason];
    const double againstUnexplained = Percent(glyphs.matched, glyphs.matched + unexplained);
    std::printf("\nglyphs against the unexplained misses alone: %.2f %% (%ld unexplained)", againstUnexplained,
                unexplained);
    const double trivialShare =
        Percent(trivial.matched, trivial.traced - trivial.misses[kWholeWidths] - trivial.misses[kAnnotation] -
                                     trivial.misses[kPageBox] - trivial.misses[kProgramAdvance]);
    std::printf("\nsimplified drawer: %ld runs, glyphs %ld of %ld (%.2f %%), without those mutool moves by its "
                "rounded widths, whose traced width is the font program's advance, of annotations and of other "
                "page boxes %.2f %% (goal %.1f); misses by reason:",
                trivialRuns, trivial.matched, trivial.traced, Percent(trivial.matched, trivial.traced), trivialShare,
                kTrivialGoal);
    for (const auto& [reason, count] : trivial.misses)
        std::printf(" %s=%ld", reason.c_str(), count);
    std::printf("\nsimplified drawer's outlines the same without the intersection's shortcut: %ld strokes, %ld "
                "segments on %ld pages",
                outlineStrokes, outlineSegments, outlinePages);
    const double textBitShare = Percent(textBitEqual, textBitPages);
    std::printf("\ncontent information's text bit equal to the trace's on %ld of %ld pages (%.2f %%, goal %.1f)",
                textBitEqual, textBitPages, textBitShare, kTextBitGoal);
    const double pathAlikeShare = Percent(pathAlike, pathPages);
    std::printf("\npath counts alike, each side's pattern paints, Type 3 procedures, soft masks and hidden "
                "optional content as the other paints them: %ld of %ld pages (%.2f %%, goal %.1f)",
                pathAlike, pathPages, pathAlikeShare, kPathGoal);
    const double tokenAlignedShare = Percent(tokenAligned, tokenPages);
    std::printf("\ntokens equal to the aligned replay's on %ld of %ld upright pages (%.2f %%, goal %.1f); its steps:",
                tokenAligned, tokenPages, tokenAlignedShare, kTokenGoal);
    for (const auto& [step, count] : tokenSteps)
        std::printf(" %s=%ld", step.c_str(), count);
    std::printf("\ntoken pages that differ, by the reasons of their glyph misses:");
    for (const auto& [reason, count] : tokenReasons)
        std::printf(" [%s]=%ld", reason.c_str(), count);
    const double tokenAlikeShare = Percent(tokenAlike, tokenPages);
    std::printf("\ntokens like with like (the font layer's texts of names no list holds, the drawer's records): %ld "
                "of %ld upright pages (%.2f %%, goal %.1f); its steps:",
                tokenAlike, tokenPages, tokenAlikeShare, kTokenGoal);
    for (const auto& [step, count] : alikeSteps)
        std::printf(" %s=%ld", step.c_str(), count);
    std::printf("\nlike-with-like token pages that differ, by reason:");
    for (const auto& [reason, count] : alikeReasons)
        std::printf(" [%s]=%ld", reason.c_str(), count);
    std::printf("\npath pages by reason:");
    for (const auto& [reason, count] : pathReasons)
        std::printf(" %s=%ld", reason.c_str(), count);
    std::printf("\nannotation words left out: %ld\nmisses in %s\n",
                Testing::TokenField(drawnJson, "mode0", "annotation_words"), work.string().c_str());

    EXPECT_GT(glyphs.traced, 10000);
    EXPECT_GE(glyphShareExact, kGlyphFloor);
    EXPECT_GE(againstUnexplained, kGlyphUnexplainedFloor);
    EXPECT_GE(trivialShare, kTrivialFloor);
    EXPECT_GE(textBitShare, kTextBitGoal);
    EXPECT_GT(trivial.traced, 10000);
    EXPECT_GT(outlineSegments, 10000);
    EXPECT_GT(pathPages, 600);
    EXPECT_GE(pathShare, kPathFloor);
    EXPECT_GE(pathAlikeShare, kPathAlikeFloor);
    EXPECT_GT(tokenPages, 500);
    EXPECT_GE(tokenShare, kTokenFloor);
    EXPECT_GE(tokenAlignedShare, kTokenAlignedFloor);
    EXPECT_GE(tokenAlikeShare, kTokenAlikeFloor);
    EXPECT_GE(words, kWordFloor);
    EXPECT_GE(words, replayWords - kWordReach) << "words below the replay's by more than the reach";
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

} // namespace
} // namespace Zorvane::Vexel::PDF
