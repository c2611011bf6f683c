// The PDF drawer over the corpus against independent tools: its collected
// glyphs against those of `mutool trace` (the recorded glyph streams), its
// fills and strokes against the trace's fill_path and stroke_path, its
// tokens against those the trace-fed replay makes, and its words against
// pdftotext's (compare_tokens.py); and the simplified drawer's glyph records
// against the same trace glyphs. A file that does not open, a page that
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
#include <sstream>
#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "quelm/Text.h"
#include "vexel/core/document/testing/StubPage.h"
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
// it reached 92.03 % (goal 99.5; 50.52 % strict, 99.58 % against the 379
// misses no listed reason explains). Path counts reached 96.73 % of pages
// (goal 99; 7 pages unexplained), tokens 78.00 % (goal 98), words 97.14 %
// against the replay's 97.58 % (goal: within 0.5 point, met).
constexpr double kGlyphFloor = 92.0;
constexpr double kWordFloor = 97.0;
constexpr double kPathFloor = 96.7;
constexpr double kTokenFloor = 77.9;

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
            glyphs.push_back({c.code, c.rect.x, c.rect.y, c.rect.width, c.quad});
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

// Matches the trace glyphs of one page with the drawn ones: the same code
// units (a ligature's units as consecutive drawn glyphs), the origin within
// 0.01 pt, the width (summed over the units) within 0.02 pt and the top
// edge within 0.5 degrees. Each drawn glyph matches once. A miss is listed
// with its reason and the nearest drawn glyph of the same units.
void MatchGlyphs(const Testing::ReplayPage& page, const std::vector<DrawnGlyph>& drawn, GlyphTally& tally,
                 std::ostream& misses, const std::string& label, bool sameBox, bool thOnce = false)
{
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
    bool drifting = false;
    Step drift;
    const auto within = [](double dx, double dy) { return std::fabs(dx) <= kOriginReach && std::fabs(dy) <= kOriginReach; };
    for (const Testing::ReplayGlyph& g : page.glyphs) {
        if (g.units.empty())
            continue;
        ++tally.traced;
        if (g.annotation) {
            ++tally.misses[kAnnotation];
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
            reason = "off the page";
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
                reason = stepsAsDrawn(nearest) ? kProgramAdvance : "width";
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
};

// The numbers of an attribute (name="a b c"); empty when it is missing.
std::vector<double> Attribute(const char* s, const char* name)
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

// The fill_path and stroke_path elements of each page of `mutool trace`
// (clips are clip_path and clip_stroke_path); false when the tool failed.
// Past the page's second top-level set_default_colorspaces the elements are
// those of annotations. A fill_shade right after a clip_path may be a
// shading pattern's fill (or an sh under a clip: the counts must agree). mutool runs a Type 3 glyph's
// procedure to the device and then hands its text on as ignore_text: the
// paths just before one, whose transform puts the glyph space's origin at
// that text's glyph origin, are the glyph's. A tile right after a clip_path
// is a tiling pattern's fill; the paths of its cell are not the page's.
bool TracePaths(const std::string& file, std::map<int, PathCounts>& pages)
{
    const std::string command = "mutool trace '" + file + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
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
    // element).
    int tileDepth = 0;
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const char* s = buffer;
        while (*s == ' ')
            ++s;
        const bool annotation = defaults > 1;
        const bool path = std::strncmp(s, "<fill_path ", 11) == 0 || std::strncmp(s, "<stroke_path ", 13) == 0;
        if (std::strncmp(s, "<page number=\"", 14) == 0) {
            page = std::atoi(s + 14);
            defaults = 0;
        } else if (std::strncmp(s, "<set_default_colorspaces", 24) == 0 && s == buffer) {
            ++defaults;
        } else if (std::strncmp(s, "<tile ", 6) == 0) {
            if (tileDepth++ == 0 && !annotation && last == "clip_path")
                ++pages[page].patternTiles;
        } else if (std::strncmp(s, "</tile", 6) == 0) {
            tileDepth = std::max(tileDepth - 1, 0);
        } else if (tileDepth > 0) {
        } else if (std::strncmp(s, "<fill_path ", 11) == 0) {
            ++(annotation ? pages[page].annotationFills : pages[page].fills);
        } else if (std::strncmp(s, "<stroke_path ", 13) == 0) {
            ++(annotation ? pages[page].annotationStrokes : pages[page].strokes);
        } else if (std::strncmp(s, "<fill_shade ", 12) == 0 && !annotation && last == "clip_path") {
            ++pages[page].patternShades;
        }
        if (path && !annotation && tileDepth == 0) {
            const std::vector<double> m = Attribute(s, "transform");
            if (m.size() == 6)
                pending.push_back({m[4], m[5], s[1] == 's'});
        } else if (std::strncmp(s, "<ignore_text", 12) == 0) {
            inIgnore = true;
            ignoreTransform = Attribute(s, "transform");
        } else if (inIgnore && std::strncmp(s, "<g ", 3) == 0 && ignoreTransform.size() == 6) {
            const std::vector<double> x = Attribute(s, "x"), y = Attribute(s, "y");
            const std::vector<double>& t = ignoreTransform;
            if (x.size() == 1 && y.size() == 1) {
                const double dx = t[0] * x[0] + t[2] * y[0] + t[4], dy = t[1] * x[0] + t[3] * y[0] + t[5];
                for (auto it = pending.begin(); it != pending.end();) {
                    if (std::fabs(it->x - dx) <= kOriginReach && std::fabs(it->y - dy) <= kOriginReach) {
                        ++(it->stroke ? pages[page].glyphStrokes : pages[page].glyphFills);
                        it = pending.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        } else if (std::strncmp(s, "</ignore_text", 13) == 0) {
            inIgnore = false;
            pending.clear();
        } else if (s[0] == '<' && s[1] != '/' && !inIgnore && std::strncmp(s, "<moveto", 7) != 0 &&
                   std::strncmp(s, "<lineto", 7) != 0 && std::strncmp(s, "<curveto", 8) != 0 &&
                   std::strncmp(s, "<closepath", 10) != 0) {
            pending.clear();
        }
        if (s[0] == '<' && s[1] != '/' && std::strncmp(s, "<moveto", 7) != 0 && std::strncmp(s, "<lineto", 7) != 0 &&
            std::strncmp(s, "<curveto", 8) != 0 && std::strncmp(s, "<closepath", 10) != 0) {
            last.assign(s + 1, std::strcspn(s + 1, " />\n"));
        }
    }
    return pclose(pipe) == 0;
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
    std::ofstream drawnTokens(work / "drawn_tokens.tsv");
    std::ofstream replayTokens(work / "drawn_replay_tokens.tsv");
    ASSERT_TRUE(glyphMisses && trivialMisses && textBitMisses && pathMisses && tokenMisses && drawnTokens && replayTokens);

    std::vector<std::string> failures;
    GlyphTally glyphs, trivial;
    long trivialRuns = 0, textBitPages = 0, textBitEqual = 0;
    long outlinePages = 0, outlineStrokes = 0, outlineSegments = 0;
    std::map<std::string, long> pathReasons;
    long files = 0, refused = 0, pageErrors = 0, pages = 0, pathPages = 0, pathEqual = 0, tokenPages = 0, tokenEqual = 0;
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
        if (!TracePaths(path, traced)) {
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
        for (Testing::ReplayPage& page : stream) {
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
            MatchGlyphs(page, draw.glyphs, glyphs, glyphMisses, label, sameBox);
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
                    dump << label << '\t' << g.code << '\t' << g.x << '\t' << g.y << '\t' << g.width << '\n';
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
            if (fills == want.fills && strokes == want.strokes) {
                ++pathEqual;
            } else {
                // mutool runs a Type 3 glyph's procedure as paths, traces
                // a tiling pattern's fill as a clip and its cell, and a
                // shading pattern's fill as a clip and a shade.
                const long glyphPaths = want.glyphFills + want.glyphStrokes;
                const long wantFills = want.fills - want.glyphFills + want.patternTiles;
                const long wantStrokes = want.strokes - want.glyphStrokes;
                const bool shades = fills == wantFills + want.patternShades && want.patternShades > 0;
                std::string reason;
                if (!sameBox) {
                    reason = kPageBox;
                } else if (strokes == wantStrokes && (fills == wantFills || shades)) {
                    for (const auto& [count, part] :
                         {std::pair{glyphPaths, "Type 3 glyph procedures"}, {want.patternTiles, "tiling pattern fills"},
                          {shades ? want.patternShades : 0L, "shading pattern fills"}})
                        if (count > 0)
                            reason += (reason.empty() ? "" : ", ") + std::string(part);
                }
                if (reason.empty())
                    reason = "unexplained";
                ++pathReasons[reason];
                pathMisses << label << '\t' << fills << '\t' << want.fills << '\t' << strokes << '\t' << want.strokes
                           << '\t' << want.patternShades << '\t' << want.patternTiles << '\t' << glyphPaths << '\t'
                           << reason << '\n';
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
            if (SameTokens(ours, theirs)) {
                ++tokenEqual;
            } else {
                std::size_t k = 0;
                while (k < ours.size() && k < theirs.size() && ours[k].text == theirs[k].text)
                    ++k;
                tokenMisses << label << '\t' << ours.size() << '\t' << theirs.size() << '\t'
                            << (k < ours.size() ? ours[k].text : "-") << '\t'
                            << (k < theirs.size() ? theirs[k].text : "-") << '\n';
            }
        }
    }
    for (std::ofstream* f : {&glyphMisses, &trivialMisses, &textBitMisses, &pathMisses, &tokenMisses, &drawnTokens, &replayTokens})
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
    std::printf("\nglyphs against the unexplained misses alone: %.2f %% (%ld unexplained)",
                Percent(glyphs.matched, glyphs.matched + unexplained), unexplained);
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
    std::printf("\npath pages by reason:");
    for (const auto& [reason, count] : pathReasons)
        std::printf(" %s=%ld", reason.c_str(), count);
    std::printf("\nannotation words left out: %ld\nmisses in %s\n",
                Testing::TokenField(drawnJson, "mode0", "annotation_words"), work.string().c_str());

    EXPECT_GT(glyphs.traced, 10000);
    EXPECT_GE(glyphShareExact, kGlyphFloor);
    EXPECT_GE(trivialShare, kTrivialFloor);
    EXPECT_GE(textBitShare, kTextBitGoal);
    EXPECT_GT(trivial.traced, 10000);
    EXPECT_GT(outlineSegments, 10000);
    EXPECT_GE(pathShare, kPathFloor);
    EXPECT_GE(tokenShare, kTokenFloor);
    EXPECT_GE(words, kWordFloor);
    EXPECT_GE(words, replayWords - kWordReach) << "words below the replay's by more than the reach";
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

} // namespace
} // namespace Zorvane::Vexel::PDF
