/*
 * Runs the drawer on small PDF pages written for each case and compares what reaches a recording
 * sink with coordinates worked out by hand. DrawPage writes the page, opens it, draws page 1 and
 * returns the records, letting errors through to the tests that expect them. Unless a page is
 * rotated, expected values are in points on a page 792 high with y turned down, so a user y
 * becomes 792 - y. The tables pair a content stream with its expected result, and the case name or
 * content is printed on failure.
 */
#include "vexel/drawing/trivial/TrivialDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "vexel/core/geometry/PathClipper.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/drawing/pdf/testing/DrawerTest.h"
#include "vexel/core/testing/PageFixture.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel::PDF {
namespace {

using Fixture = Testing::PageFixture;

struct Outline {
    std::vector<TrivialSegment> segments;
    std::uint32_t color = 0;
    double lineWidth = 0;
};

struct TextRun {
    TrivialSegment space;
    std::vector<TrivialGlyph> glyphs;
};

// Keeps its own copy of everything it is handed. The drawer clears and refills one glyph buffer
// for each run, so a stored reference would show later glyphs.
class RecordingSink : public Vexel::TrivialDrawer::Sink {
public:
    void AddText(const TrivialSegment& space, const std::vector<TrivialGlyph>& glyphs) override
    {
        runs.push_back({space, glyphs});
    }
    void AddTrivialVG(const std::vector<TrivialSegment>& outline, std::uint32_t color, double lineWidth) override
    {
        outlines.push_back({outline, color, lineWidth});
    }
    std::vector<TextRun> runs;
    std::vector<Outline> outlines;
};

struct Box {
    double x0, y0, x1, y1;
};

// Starts from an inverted box that the first segment replaces. An empty list returns it still
// inverted, so callers skip outlines without segments.
Box Bounds(const std::vector<TrivialSegment>& segments)
{
    Box b{1e300, 1e300, -1e300, -1e300};
    for (const TrivialSegment& s : segments) {
        b.x0 = std::min({b.x0, s.x0, s.x1});
        b.y0 = std::min({b.y0, s.y0, s.y1});
        b.x1 = std::max({b.x1, s.x0, s.x1});
        b.y1 = std::max({b.y1, s.y0, s.y1});
    }
    return b;
}

// Each segment starts where the one before ended, and every polygon
// closes on its first point.
bool ClosedChains(const std::vector<TrivialSegment>& segments)
{
    std::size_t first = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // A chain ends at the last segment or where the next one does not start exactly at this
        // end. Exact comparison works because the drawer copies the same vertex into both
        // segments. The size test comes first so that i + 1 is never read past the end.
        const bool last = i + 1 == segments.size() || segments[i + 1].x0 != segments[i].x1 ||
                          segments[i + 1].y0 != segments[i].y1;
        if (last) {
            if (segments[i].x1 != segments[first].x0 || segments[i].y1 != segments[first].y0)
                return false;
            // The next polygon starts after this one, and its closing point is checked against its
            // own first point.
            first = i + 1;
        }
    }
    return true;
}

// Compares exactly, with no tolerance. The four-iterator form of std::equal also finds lists of
// different length unequal, for the outlines and for the segments inside them.
bool SameOutlines(const std::vector<Outline>& a, const std::vector<Outline>& b)
{
    const auto same = [](const TrivialSegment& s, const TrivialSegment& t) {
        return s.x0 == t.x0 && s.y0 == t.y0 && s.x1 == t.x1 && s.y1 == t.y1;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](const Outline& o, const Outline& p) {
        return o.color == p.color && o.lineWidth == p.lineWidth &&
               std::equal(o.segments.begin(), o.segments.end(), p.segments.begin(), p.segments.end(), same);
    });
}

class TrivialDraw : public Testing::DrawerTest {
protected:
    // Keeps the document alive beside the records. It sits on the heap, so the sink's address
    // given to the drawer does not change when the result is returned.
    struct Drawn {
        std::unique_ptr<Document> document;
        RecordingSink sink;
    };

    static std::unique_ptr<Drawn> DrawPage(const Fixture& f, const std::string& name, bool text = true,
                                           bool vg = true)
    {
        auto d = std::make_unique<Drawn>();
        d->document = std::make_unique<Document>(Options(), Testing::WidePath(Testing::WritePagePdf(f, name)), "");
        const auto drawer = d->document->GetPDFPage(1)->CreateTrivialDrawer(text, vg, &d->sink);
        // Draws without a progress sink. An exception leaves DrawPage from here and no records are
        // returned.
        drawer->Draw(nullptr);
        return d;
    }
};

TEST_F(TrivialDraw, TheConstructorChecksDocumentSinkAndFlagsInThatOrder)
{
    Fixture f;
    f.content = "0 0 10 10 re S";
    const auto document = std::make_unique<Document>(Options(), Testing::WidePath(Testing::WritePagePdf(f, "ctor")), "");
    RecordingSink sink;
    const auto page = document->GetPDFPage(1);
    struct Case {
        Document* document;
        RecordingSink* sink;
        bool text, vg;
        int line;
    };
    // Each row breaks the check it names and all the later ones, so the reported line shows which
    // check ran first: with nothing valid it must be the document's, with a document the sink's,
    // and with both the flags'.
    const Case cases[] = {
        {nullptr, nullptr, false, false, 21},
        {document.get(), nullptr, false, false, 25},
        {document.get(), &sink, false, false, 29},
    };
    for (const Case& c : cases) {
        try {
            TrivialDrawer drawer(c.document, page, c.text, c.vg, c.sink);
            ADD_FAILURE() << "line " << c.line << " not raised";
        } catch (const Quelm::Errors& e) {
            EXPECT_EQ(e.back().Code, "Vexel::wrongParam");
            EXPECT_EQ(std::string(e.back().Function), "Vexel::TrivialDrawer::TrivialDrawer");
            // The line belongs to the error the caller sees, so it is compared like the code and
            // the function name.
            EXPECT_EQ(e.back().Line, c.line);
        }
    }
    // Either flag alone is enough; only both being false is refused.
    for (const auto& [text, vg] : {std::pair{true, false}, std::pair{false, true}})
        EXPECT_NO_THROW(TrivialDrawer(document.get(), page, text, vg, &sink));
}

// The outline cases on a page of 612 x 792 points: y turns downwards.
TEST_F(TrivialDraw, StrokedPathsGiveTheirOutlineCutToTheClip)
{
    struct Case {
        const char* name;
        const char* content;
        // Calls of AddTrivialVG; the first one's segment count and bounds.
        std::size_t calls;
        // Zero segments with one call means an empty outline was still passed on, unlike zero
        // calls, where the sink heard nothing.
        std::size_t segments;
        // The corners are x0, y0, x1, y1 with y0 the upper edge, so y0 is the smaller value.
        Box bounds;
    };
    // The rectangle spans x 10 to 110 and y 10 to 60, which turns into 792 - 60 = 732 and 792 - 10
    // = 782. The page edge cuts -50 to 50 down to 0 to 50. The two squares span 10 to 60 and 30 to
    // 80 and merge into one outline of 8 edges. The curve peaks at (10 + 300 + 300 + 10) / 8 =
    // 77.5. In the hatched box the inner lines have no area and add no edges.
    const Case cases[] = {
        {"rectangle", "10 10 100 50 re S", 1, 4, {10, 732, 110, 782}},
        {"half off the page", "-50 10 100 50 re S", 1, 4, {0, 732, 50, 782}},
        {"single segment", "10 10 m 100 100 l S", 1, 0, {}},
        {"no height", "10 10 100 0 re S", 1, 0, {}},
        {"fill", "10 10 100 50 re f", 0, 0, {}},
        {"fill then a segment", "10 10 100 50 re f 10 10 m 100 100 l S", 1, 0, {}},
        {"clip then stroke", "0 0 50 50 re W n 10 10 100 50 re S", 1, 4, {10, 742, 50, 782}},
        {"stroke completing a clip", "0 0 50 50 re W S", 0, 0, {}},
        {"clip restored by Q", "q 0 0 50 50 re W n Q 10 10 100 50 re S", 1, 4, {10, 732, 110, 782}},
        {"two overlapping squares", "10 10 50 50 re 30 30 50 50 re S", 1, 8, {10, 712, 80, 782}},
        {"curve", "10 10 m 10 100 100 100 100 10 c h S", 1, 0, {10, 792 - 77.5, 100, 782}},
        {"cm scales", "2 0 0 2 0 0 cm 10 10 100 50 re S", 1, 4, {20, 672, 220, 772}},
        {"closed by s", "10 10 m 110 10 l 110 60 l s", 1, 3, {10, 732, 110, 782}},
        {"n clears", "10 10 100 50 re n 10 10 m 20 20 l S", 1, 0, {}},
        {"clip of no area", "0 0 m 50 50 l W n 10 10 100 50 re S", 1, 0, {}},
        {"hatched box", "10 10 100 50 re 20 10 m 20 60 l 30 10 m 30 60 l S", 1, 4, {10, 732, 110, 782}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.content = c.content;
        const auto d = DrawPage(f, "outline");
        // The same records with every intersection left to Clipper.
        SetIntersectShortcut(false);
        const auto slow = DrawPage(f, "outline");
        // Switched back before the first check, because ASSERT_EQ returns from the test and later
        // draws would otherwise run without the shortcut.
        SetIntersectShortcut(true);
        EXPECT_TRUE(SameOutlines(d->sink.outlines, slow->sink.outlines)) << c.name;
        // Must be an ASSERT: front() below needs at least one outline when a call is expected.
        ASSERT_EQ(d->sink.outlines.size(), c.calls) << c.name;
        EXPECT_TRUE(d->sink.runs.empty()) << c.name;
        if (c.calls == 0)
            continue;
        const Outline& o = d->sink.outlines.front();
        EXPECT_TRUE(ClosedChains(o.segments)) << c.name;
        // The number of edges depends on how finely the curve is flattened, so the row's segment
        // count is not used here.
        if (std::string(c.name) == "curve") {
            // Flattened into many edges, bounded by the curve's extremes.
            EXPECT_GT(o.segments.size(), 8u) << c.name;
            const Box b = Bounds(o.segments);
            EXPECT_NEAR(b.x0, 10, 0.01);
            EXPECT_NEAR(b.x1, 100, 0.01);
            // Wider tolerance than the other sides: chords lie inside the curve, so the flattened
            // top may fall short of the true peak, while the other three sides pass through end
            // points of the path.
            EXPECT_NEAR(b.y0, c.bounds.y0, 0.3);
            EXPECT_NEAR(b.y1, 782, 0.01);
            continue;
        }
        ASSERT_EQ(o.segments.size(), c.segments) << c.name;
        // Bounds of an empty outline would be the inverted starting box.
        if (c.segments == 0)
            continue;
        const Box b = Bounds(o.segments);
        EXPECT_NEAR(b.x0, c.bounds.x0, 0.01) << c.name;
        EXPECT_NEAR(b.y0, c.bounds.y0, 0.01) << c.name;
        EXPECT_NEAR(b.x1, c.bounds.x1, 0.01) << c.name;
        EXPECT_NEAR(b.y1, c.bounds.y1, 0.01) << c.name;
    }
}

TEST_F(TrivialDraw, ColoursAndWidthsOfTheState)
{
    struct Case {
        const char* content;
        // Packed as 0xAARRGGBB, so red is 0xFFFF0000 and the alpha byte is FF in every row.
        std::uint32_t color;
        double width;
    };
    const Case cases[] = {
        {"10 10 100 50 re S", 0xFF000000u, 1.0},
        {"1 0 0 RG 3 w 10 10 100 50 re S", 0xFFFF0000u, 3.0},
        {"1 G 10 10 100 50 re S", 0xFFFFFFFFu, 1.0},
        {"/DeviceRGB CS 0 0 1 SC 10 10 100 50 re S", 0xFF0000FFu, 1.0},
        // A Pattern space: mid-gray, and a pattern name keeps it.
        {"/Pattern CS /P0 SCN 10 10 100 50 re S", 0xFF808080u, 1.0},
        // Too few components leave the colour.
        {"/DeviceRGB CS 1 SC 10 10 100 50 re S", 0xFF000000u, 1.0},
        // The form's q restores what the form set; its Q at the entry depth
        // and an unbalanced q inside stay inside.
        {"1 0 0 RG /Fm0 Do 10 10 100 50 re S", 0xFFFF0000u, 1.0},
        // A width in user space, not transformed.
        {"4 0 0 4 0 0 cm 2 w 1 1 10 10 re S", 0xFF000000u, 2.0},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.content = c.content;
        f.resources += " /XObject << /Fm0 6 0 R >>";
        // Only the row with /Fm0 Do enters this form. Green, blue and width 7 are set only here,
        // so a leak into the page would replace the expected red and width 1.
        f.streams = {{"/Type /XObject /Subtype /Form /BBox [0 0 612 792]", "Q 0 1 0 RG q 0 0 1 RG 7 w"}};
        const auto d = DrawPage(f, "colours");
        // One outline per row also shows that the form itself reports nothing.
        ASSERT_EQ(d->sink.outlines.size(), 1u) << c.content;
        EXPECT_EQ(d->sink.outlines[0].color, c.color) << c.content;
        EXPECT_EQ(d->sink.outlines[0].lineWidth, c.width) << c.content;
    }
}

TEST_F(TrivialDraw, FormsWalkedWithinTheDrawersLimits)
{
    struct Case {
        const char* name;
        const char* entries;
        const char* content;
        std::size_t outlines;
    };
    const std::string proxy = "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Ref << /F (other.pdf) /Page 0 >> ";
    // The form is passed over only when Ref, Metadata and PieceInfo are all present; with either
    // of the last two missing it is drawn. The self-drawing form strokes once, because the inner
    // Do names a form already being walked and is skipped.
    const Case cases[] = {
        {"plain", "", "10 10 100 50 re S", 1},
        {"Ref, Metadata and PieceInfo", "/Metadata 6 0 R /PieceInfo << >>", "10 10 100 50 re S", 0},
        {"Ref and Metadata", "/Metadata 6 0 R", "10 10 100 50 re S", 1},
        {"Ref and PieceInfo", "/PieceInfo << >>", "10 10 100 50 re S", 1},
        {"drawing itself", "/Resources << /XObject << /Fm0 7 0 R >> >>", "10 10 100 50 re S /Fm0 Do", 1},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.content = "/Fm0 Do";
        f.resources += " /XObject << /Fm0 7 0 R >>";
        // The added objects are numbered from 6 and the streams follow them, so this dictionary is
        // object 6 and the form is object 7.
        f.objects = {"<< /Type /Metadata >>"};
        f.streams = {{proxy + c.entries, c.content}};
        const auto d = DrawPage(f, "forms");
        EXPECT_EQ(d->sink.outlines.size(), c.outlines) << c.name;
    }

    // 30 levels of doubling forms end before they are walked.
    Fixture f;
    f.content = "/X1 Do";
    std::string xobjects;
    // Each level draws the next one twice, so level 30 would be entered 2^29 = 536870912 times.
    // Without a limit on the work the test would not finish in reasonable time, though the file
    // holds only 30 small forms.
    for (int level = 1; level <= 30; ++level) {
        const std::string next = level < 30 ? "/X" + std::to_string(level + 1) : "";
        // With no other added objects the first form is object 6, so level 1 gives 5 + 1 and level
        // 30 gives 35.
        xobjects += " /X" + std::to_string(level) + " " + std::to_string(5 + level) + " 0 R";
        f.streams.push_back({"/Type /XObject /Subtype /Form /BBox [0 0 10 10]",
                             level < 30 ? next + " Do " + next + " Do" : "0 0 1 1 re S"});
    }
    // Streams start at object 6; the page resources name them all.
    f.resources += " /XObject <<" + xobjects + " >>";
    // Done after the loop, because the list of names is complete only then. Each form carries the
    // full list, so it can find the next level in its own resources.
    for (auto& [entries, data] : f.streams)
        entries += " /Resources << /XObject <<" + xobjects + " >> >>";
    try {
        DrawPage(f, "doubling");
        // Reached only if the whole walk ended without an error.
        ADD_FAILURE() << "the doubling forms were walked";
    } catch (const Quelm::Errors& e) {
        EXPECT_EQ(e.back().Code, "Vexel::notEnoughResources");
    }
}

TEST_F(TrivialDraw, TextRunsInTheOriginalSpace)
{
    // A baseline at 700 lands at 792 - 700 = 92. Raising it by 3 gives 89, and moving down a line
    // by 12 gives 104.
    struct Case {
        const char* name;
        const char* content;
        // Runs, the first run's glyph count, and its first glyph's origin,
        // its advance, and the x of its second glyph.
        std::size_t runs, glyphs;
        // In the Tc row the second glyph stands at 100 + 6.67 + 2 + 10 = 118.67, and in the Tw row
        // at 100 + 2.78 + 2 = 104.78. At size 0 or Th 0 the first text neither reports nor
        // advances, so B still starts at 100. A second of 0 marks a single glyph and is not
        // checked.
        double x, y, advance, second;
    };
    // Helvetica: A 667, B 667, space 278 thousandths (the substituted face's
    // widths, within a thousandth of a point at size 10).
    const Case cases[] = {
        {"plain", "BT /F1 10 Tf 100 700 Td (AB) Tj ET", 1, 2, 100, 92, 6.67, 106.67},
        {"before any Tf", "BT 100 700 Td (AB) Tj ET", 0, 0, 0, 0, 0, 0},
        {"numbers only, then text", "BT /F1 10 Tf 100 700 Td [-1000] TJ (A) Tj ET", 1, 1, 110, 92, 6.67, 0},
        // Numbers add no Tc, glyphs do.
        {"Tc and a number", "BT /F1 10 Tf 2 Tc 100 700 Td [(A) -1000 (B)] TJ ET", 1, 2, 100, 92, 6.67, 118.67},
        // Tw on the one-byte space only.
        {"Tw", "BT /F1 10 Tf 2 Tw 100 700 Td ( B) Tj ET", 1, 2, 100, 92, 2.78, 104.78},
        // Th once in the advance.
        {"Tz", "BT /F1 10 Tf 50 Tz 100 700 Td (AB) Tj ET", 1, 2, 100, 92, 3.335, 103.335},
        {"rise", "BT /F1 10 Tf 3 Ts 100 700 Td (A) Tj ET", 1, 1, 100, 89, 6.67, 0},
        {"T*", "BT /F1 10 Tf 12 TL 100 700 Td T* (A) Tj ET", 1, 1, 100, 104, 6.67, 0},
        // No length to the space vector: no run, and the walk goes on.
        {"size 0", "BT /F1 0 Tf 100 700 Td (A) Tj /F1 10 Tf (B) Tj ET", 1, 1, 100, 92, 6.67, 0},
        {"Th 0", "BT /F1 10 Tf 0 Tz 100 700 Td (A) Tj 100 Tz (B) Tj ET", 1, 1, 100, 92, 6.67, 0},
        {"gs Font", "BT /GS0 gs 100 700 Td (A) Tj ET", 1, 1, 100, 92, 13.34, 0},
        {"gs missing", "BT /F1 10 Tf /GS9 gs 100 700 Td (A) Tj ET", 1, 1, 100, 92, 6.67, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.content = c.content;
        // GS0 sets the font at size 20, so its A is 0.667 * 20 = 13.34 wide. GS9 is not defined,
        // and the row naming it must keep the font and size set by Tf.
        f.resources += " /ExtGState << /GS0 << /Font [5 0 R 20] >> >>";
        const auto d = DrawPage(f, "text");
        ASSERT_EQ(d->sink.runs.size(), c.runs) << c.name;
        EXPECT_TRUE(d->sink.outlines.empty()) << c.name;
        if (c.runs == 0)
            continue;
        const TextRun& r = d->sink.runs.front();
        ASSERT_EQ(r.glyphs.size(), c.glyphs) << c.name;
        const TrivialGlyph& g = r.glyphs.front();
        EXPECT_NEAR(g.Origin.x, c.x, 2e-3) << c.name;
        EXPECT_NEAR(g.Origin.y, c.y, 2e-3) << c.name;
        EXPECT_NEAR(g.TopRight.x - g.TopLeft.x, c.advance, 2e-3) << c.name;
        EXPECT_NEAR(g.TopRight.y, g.TopLeft.y, 2e-3) << c.name;
        // With y turned down, the top of the cell has the smaller y.
        EXPECT_LT(g.TopLeft.y, g.Origin.y) << c.name;
        // Exact, since on upright text the box bottom and the baseline share the same x.
        EXPECT_EQ(g.BottomLeft.x, g.Origin.x) << c.name;
        if (c.glyphs > 1) {
            EXPECT_NEAR(r.glyphs[1].Origin.x, c.second, 2e-3) << c.name;
        }
        // The space vector starts at the run's origin along the baseline.
        EXPECT_NEAR(r.space.x0, c.x, 2e-3) << c.name;
        EXPECT_NEAR(r.space.y1, r.space.y0, 2e-3) << c.name;
        EXPECT_GT(r.space.x1, r.space.x0) << c.name;
    }
}

TEST_F(TrivialDraw, TurnedPagesAndTheGates)
{
    // Rotate 90: x' = y - y0, y' = x - x0.
    Fixture f;
    f.content = "BT /F1 10 Tf 100 700 Td (A) Tj ET 10 10 100 50 re S";
    f.pageEntries = "/Rotate 90";
    const auto turned = DrawPage(f, "turned");
    // The text origin (100, 700) becomes (700, 100). The tolerance is tight because no font width
    // enters the origin. The rectangle, x 10 to 110 and y 10 to 60, becomes x 10 to 60 and y 10 to
    // 110.
    ASSERT_EQ(turned->sink.runs.size(), 1u);
    EXPECT_NEAR(turned->sink.runs[0].glyphs[0].Origin.x, 700, 1e-9);
    EXPECT_NEAR(turned->sink.runs[0].glyphs[0].Origin.y, 100, 1e-9);
    ASSERT_EQ(turned->sink.outlines.size(), 1u);
    const Box b = Bounds(turned->sink.outlines[0].segments);
    EXPECT_NEAR(b.x0, 10, 0.01);
    EXPECT_NEAR(b.y0, 10, 0.01);
    EXPECT_NEAR(b.x1, 60, 0.01);
    EXPECT_NEAR(b.y1, 110, 0.01);

    // Text alone never reports outlines; vector graphics alone no text, and
    // then the text state does not change.
    f.pageEntries.clear();
    // The same content holds both a text and a stroke, so each flag must silence one of them and
    // leave the other.
    const auto text = DrawPage(f, "gates", true, false);
    EXPECT_EQ(text->sink.runs.size(), 1u);
    EXPECT_TRUE(text->sink.outlines.empty());
    const auto vg = DrawPage(f, "gates", false, true);
    EXPECT_TRUE(vg->sink.runs.empty());
    EXPECT_EQ(vg->sink.outlines.size(), 1u);

    // A text of two units that no single character stands for shares the
    // glyph's cell.
    Fixture two;
    // F6 maps the one-byte code of A to the two units x and y, while its width stays that of A.
    two.content = "BT /F6 10 Tf 100 700 Td (A) Tj ET";
    two.resources = "/Font << /F1 5 0 R /F6 6 0 R >>";
    two.objects = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 7 0 R >>"};
    // This stream follows the font at object 6, so it is object 7, the one the font's ToUnicode
    // names.
    two.streams = {{"", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
                        "endcodespacerange 1 beginbfchar <41> <00780079> endbfchar endcmap CMapName currentdict "
                        "/CMap defineresource pop end end"}};
    const auto split = DrawPage(two, "two-units");
    ASSERT_EQ(split->sink.runs.size(), 1u);
    const auto& g = split->sink.runs[0].glyphs;
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].Code, u'x');
    EXPECT_EQ(g[1].Code, u'y');
    // Half of the 6.67 advance for each unit; the second cell starts at 103.335 and ends at the
    // glyph's full advance, 106.67.
    EXPECT_NEAR(g[0].TopRight.x - g[0].TopLeft.x, 3.335, 1e-3);
    EXPECT_NEAR(g[1].Origin.x, 103.335, 1e-3);
    EXPECT_EQ(g[1].Origin.x, g[0].TopRight.x);
    EXPECT_NEAR(g[1].TopRight.x, 106.67, 2e-3);

    // Drawn again, the same reports.
    RecordingSink again;
    const auto document =
        std::make_unique<Document>(Options(), Testing::WidePath(Testing::WritePagePdf(f, "again")), "");
    const auto drawer = document->GetPDFPage(1)->CreateTrivialDrawer(true, true, &again);
    // The same drawer draws twice into one sink, so the records add up to two. A matrix, clip or
    // path left over from the first walk would make the second differ.
    drawer->Draw(nullptr);
    drawer->Draw(nullptr);
    ASSERT_EQ(again.runs.size(), 2u);
    ASSERT_EQ(again.outlines.size(), 2u);
    EXPECT_EQ(again.runs[0].glyphs[0].Origin, again.runs[1].glyphs[0].Origin);
    EXPECT_EQ(again.outlines[0].segments, again.outlines[1].segments);
}

TEST_F(TrivialDraw, HostilePagesEndCleanly)
{
    struct Case {
        const char* name;
        const char* content;
        const char* pageEntries;
    };
    // A row without content gets its content generated below. The rows may either draw to the end
    // or fail with a coded error.
    const Case cases[] = {
        {"10^5 nested q", nullptr, ""},
        {"NaN and huge points", "0 0 m 1e300 1e300 l nan 5 l 1e308 0 l h S", ""},
        {"UserUnit 75000", "BT /F1 10 Tf 100 700 Td (A) Tj ET 10 10 100 50 re S", "/UserUnit 75000"},
        {"cs and gs without resources", "/DeviceRGB cs /GS0 gs BT /F1 10 Tf (A) Tj ET 1 0 0 rg 0 0 5 5 re S", ""},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.pageEntries = c.pageEntries;
        // The row is picked by the word "without" in its name, so renaming that case would change
        // what it tests.
        f.noResources = std::string(c.name).find("without") != std::string::npos;
        if (c.content) {
            f.content = c.content;
        } else {
            // No Q follows, so the state stack grows with each of the 100000 saves and the stroke
            // comes at full depth.
            for (int i = 0; i < 100000; ++i)
                f.content += "q ";
            f.content += "0 0 10 10 re S";
        }
        try {
            DrawPage(f, "hostile");
        } catch (const Quelm::Errors& e) {
            // A clear error is allowed; only a Vexel or Folian code.
            EXPECT_TRUE(e.back().Code.rfind("Vexel::", 0) == 0 || e.back().Code.rfind("Folian::", 0) == 0)
                << c.name << ": " << e.back().Code;
        }
    }
}

} // namespace
} // namespace Zorvane::Vexel::PDF
