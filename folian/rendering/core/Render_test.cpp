/*
 * Draws tiny pages and checks the resulting bytes: how the target is set up, how the page maps
 * onto it, which operators take effect and how extreme numbers end. Some tests build a Renderer
 * over their own buffer; the others give a content string to the fixture and read the PageRender
 * it returns, whose document and renderer can be used again. The fixture's usual page comes out at
 * 20 x 20 pixels, one per unit, so expected counts are plain areas: 400 is the full page, 25 a 5 x
 * 5 square. Refusals are compared by error code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/adp/content/ContentStream.h"
#include "folian/dal/document/Document.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/RenderFixture.h"
#include "quelm/Limits.h"
#include "quelm/ProgressReporter.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Testing::PageRender;
using Testing::RenderContent;
using Testing::RenderRequest;

// The constructor clears every pixel to the paper colour, alpha 0.
TEST(RenderCoreTest, ClearsToThePaper)
{
    // The format is not a byte count: 6 takes four bytes a pixel, or five with alpha. Paper
    // components scale from 0..1 to bytes, so 0.2 gives 51 and 0.5 (127.5) rounds up to 128. An
    // empty paper means white, which is 255 in gray and RGB but 0 in CMYK.
    struct Case {
        const char* name;
        std::int32_t format;
        bool alpha;
        std::vector<double> paper;
        std::vector<std::uint8_t> pixel;
    } cases[] = {
        {"gray white", 1, false, {}, {255}},
        {"gray half alpha", 2, true, {0.5}, {128, 0}},
        {"rgb", 3, false, {1, 0, 0.2}, {255, 0, 51}},
        {"rgb alpha", 4, true, {}, {255, 255, 255, 0}},
        {"cmyk", 6, false, {}, {0, 0, 0, 0}},
        {"cmyk alpha", 6, true, {}, {0, 0, 0, 0, 0}},
    };
    const double box[4] = {0, 0, 10, 10};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sized for the widest case, five bytes a pixel. The filler 0x77 equals none of the
        // expected bytes, so a byte the constructor skips fails the comparison.
        std::vector<std::uint8_t> pixels(3 * 2 * 5, 0x77);
        Renderer r(pixels.data(), 3, 2, c.format, c.paper, c.alpha, 0, box);
        for (std::size_t i = 0; i < 6 * c.pixel.size(); ++i)
            ASSERT_EQ(pixels[i], c.pixel[i % c.pixel.size()]) << i;
        // A stride of 0 is replaced by a tightly packed negative one: three RGB pixels give -9.
        EXPECT_EQ(r.target.stride, -3 * int(c.pixel.size()));
    }
}

TEST(RenderCoreTest, RefusesBadArguments)
{
    // 400 bytes are plenty for the 2 x 2 cases, but the "pixels" case claims 65536 x 8192 = 2^29
    // pixels, so its refusal has to come before anything is cleared.
    std::vector<std::uint8_t> pixels(100 * 4, 0);
    const double box[4] = {0, 0, 10, 10}, flat[4] = {0, 0, 10, 0};
    struct Case {
        const char* name;
        // Held as a callable so that the constructor runs, and raises, inside RaisedCode and not
        // while the table is built.
        std::function<void()> make;
        // An unknown format and an oversized target have codes of their own; the other cases share
        // one. The short stride is 5 where two RGB pixels need 6.
        const char* code;
    } cases[] = {
        {"null target", [&] { Renderer(nullptr, 2, 2, 3, {}, false, 0, box); }, "Folian::ERR_WRONG_PARAM"},
        {"paper above 1", [&] { Renderer(pixels.data(), 2, 2, 3, {1, 1.5, 0}, false, 0, box); }, "Folian::ERR_WRONG_PARAM"},
        {"paper length", [&] { Renderer(pixels.data(), 2, 2, 3, {1, 1}, false, 0, box); }, "Folian::ERR_WRONG_PARAM"},
        {"short stride", [&] { Renderer(pixels.data(), 2, 2, 3, {}, false, 5, box); }, "Folian::ERR_WRONG_PARAM"},
        {"flat box", [&] { Renderer(pixels.data(), 2, 2, 3, {}, false, 0, flat); }, "Folian::ERR_WRONG_PARAM"},
        {"format", [&] { Renderer(pixels.data(), 2, 2, 7, {}, false, 0, box); }, "Folian::ERR_INCONSISTENCY"},
        {"pixels", [&] { Renderer(pixels.data(), 1u << 16, 1u << 13, 1, {}, false, 0, box); },
         "Folian::ERR_NOT_ENOUGH_RESOURCES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Testing::RaisedCode(c.make), c.code);
    }
}

// Stride 0 puts the top of the page first in memory; a positive stride
// the bottom.
TEST(RenderCoreTest, StrideOrdersTheRows)
{
    const PageRender top = RenderContent("0 0 1 rg 0 15 20 5 re f");
    EXPECT_EQ(top.At(3, 0)[2], 255);
    // Blue is 255 on white paper too, so it is the red channel that tells paint from paper.
    EXPECT_EQ(top.At(3, 0)[0], 0);
    EXPECT_EQ(top.At(3, 19)[0], 255);

    const std::string pdf = Testing::OnePagePdf("0 0 1 rg 0 15 20 5 re f");
    PageRender page;
    // Rendered here for the loaded document; the pixels under test come from the second renderer
    // below, with a stride of 60 = 20 x 3.
    Testing::RenderFirstPage(page, pdf);
    std::vector<std::uint8_t> pixels(20 * 20 * 3);
    const double box[4] = {0, 0, 20, 20};
    Renderer r(pixels.data(), 20, 20, 3, {}, false, 60, box);
    const auto& core = page.document->GetCore();
    const auto& leaf = core->GetPageLeaves()[0];
    double area[4] = {0, 0, 20, 20};
    const std::int16_t rotation = 0;
    r.Render(core, area, &rotation, 2, core->GetContent(leaf.page)->operators, leaf.Resources, nullptr, nullptr,
             nullptr);
    // At three bytes a pixel, byte 9 of a row is the red of x = 3 and byte 11 its blue.
    EXPECT_EQ(pixels[19 * 60 + 9], 0);   // last row in memory: the top of the page, blue
    EXPECT_EQ(pixels[19 * 60 + 11], 255);
    EXPECT_EQ(pixels[9], 255); // first row: the bottom, white
}

TEST(RenderCoreTest, RotationMapsTheLowerLeftCorner)
{
    // A 40 x 30 page on a 30 x 40 target at 90 degrees: page (0, 0) is
    // device (0, H), the top left of the buffer.
    RenderRequest request;
    request.rotation = 90;
    PageRender page;
    Testing::RenderFirstPage(page, Testing::OnePagePdf("0 g 0 0 5 5 re f", {}, {}, 40, 30), request);
    ASSERT_EQ(page.width, 30u);
    ASSERT_EQ(page.height, 40u);
    // One pixel inside the 5 x 5 square, then one just past it in each direction; with the count
    // of 25 this fixes both place and size.
    EXPECT_EQ(page.At(2, 2)[0], 0);
    EXPECT_EQ(page.At(6, 2)[0], 255);
    EXPECT_EQ(page.At(2, 6)[0], 255);
    EXPECT_EQ(page.Painted(255), 25u);

    // For these two turns only the painted area is checked, not the corner it lands in.
    for (const std::int16_t r : {180, 270}) {
        SCOPED_TRACE(r);
        request.rotation = r;
        Testing::RenderFirstPage(page, Testing::OnePagePdf("0 g 0 0 5 5 re f", {}, {}, 40, 30), request);
        EXPECT_EQ(page.Painted(255), 25u);
    }
    // Not a multiple of 90. The page has no content, so the refusal can't come from an operator.
    request.rotation = 45;
    EXPECT_EQ(Testing::RaisedCode([&] { Testing::RenderFirstPage(page, Testing::OnePagePdf("", {}, {}, 40, 30), request); }),
              "Folian::ERR_WRONG_PARAM");
}

TEST(RenderCoreTest, AreaAndThinTargets)
{
    PageRender page;
    Testing::RenderFirstPage(page, Testing::OnePagePdf("0 g 0 0 20 20 re f"));
    const auto& core = page.document->GetCore();
    const auto& leaf = core->GetPageLeaves()[0];
    const auto& ops = core->GetContent(leaf.page)->operators;
    const std::int16_t rotation = 0;
    // Starts at x = 20, exactly where the page ends: the two share an edge but no area, which is
    // refused.
    double edge[4] = {20, 0, 30, 20};
    EXPECT_EQ(Testing::RaisedCode([&] { page.renderer->Render(core, edge, &rotation, 2, ops, leaf.Resources, nullptr, nullptr, nullptr); }),
              "Folian::ERR_WRONG_PARAM");
    EXPECT_EQ(Testing::RaisedCode([&] {
                  double area[4] = {0, 0, 20, 20};
                  page.renderer->Render({}, area, &rotation, 2, ops, leaf.Resources, nullptr, nullptr, nullptr);
              }),
              "Folian::ERR_WRONG_PARAM");

    // A 1 x N target keeps its paper.
    std::vector<std::uint8_t> pixels(7 * 3, 9);
    const double box[4] = {0, 0, 20, 20};
    Renderer thin(pixels.data(), 1, 7, 3, {}, false, 0, box);
    double area[4] = {0, 0, 20, 20};
    thin.Render(core, area, &rotation, 2, ops, leaf.Resources, nullptr, nullptr, nullptr);
    // The filler 9 became 255 in all 7 x 3 = 21 bytes when the target was cleared, and the black
    // page fill left them so.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 255), 21);
    // So do targets 0 wide or high.
    for (const auto& [w, h] : {std::pair{0u, 5u}, std::pair{5u, 0u}}) {
        // Uses the same buffer again: neither call may raise, and no black may reach the 21 white
        // bytes.
        Renderer empty(pixels.data(), w, h, 3, {}, false, 0, box);
        double whole[4] = {0, 0, 20, 20};
        empty.Render(core, whole, &rotation, 2, ops, leaf.Resources, nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 255), 21);

    // A part of the page: only its device rectangle is painted.
    double part[4] = {0, 0, 10, 20};
    page.renderer->Render(core, part, &rotation, 2, ops, leaf.Resources, nullptr, nullptr, nullptr);
    EXPECT_EQ(page.At(5, 5)[0], 0);
}

// Records the reported values in order and answers the cancel question from a flag the test sets.
class Sink : public Quelm::ProgressSink {
public:
    bool BeginRange(std::int64_t*, std::int64_t*) override { return true; }
    void Report(std::int64_t value) override { values.push_back(value); }
    void EndRange() override {}
    bool IsCancelled() override { return cancel; }
    void SetStage(unsigned) override {}
    std::vector<std::int64_t> values;
    bool cancel = false;
};

TEST(RenderCoreTest, ReportsProgressEveryHundredOperators)
{
    std::string content;
    for (int i = 0; i < 125; ++i)
        content += "q Q\n";
    Sink sink;
    RenderRequest request;
    request.progress = &sink;
    RenderContent(content, {}, {}, request);
    // 125 pairs of q and Q are 250 operators: a report after each full hundred, then one with the
    // final total.
    EXPECT_EQ(sink.values, (std::vector<std::int64_t>{100, 200, 250}));

    sink.values.clear();
    // The request still points at this sink, so setting the flag is enough for the next render to
    // stop with the abort code.
    sink.cancel = true;
    EXPECT_EQ(Testing::RaisedCode([&] { RenderContent(content, {}, {}, request); }), "Quelm::aborted");
}

// Lets through a single operator type and refuses the others. With accept left at -1, nothing in
// the test's content paints.
class Refuser : public Renderer::Monitor {
public:
    bool OnOperator(const ADP::Content::Operator& op) override
    {
        // Counted before the decision, so refused operators are included.
        ++seen;
        return op.type == accept;
    }
    void EnteringXObjectForm(const std::string& name) override { events += "+" + name; }
    void ExitingXObjectForm(const std::string& name) override { events += "-" + name; }
    std::int32_t accept = -1;
    int seen = 0;
    std::string events;
};

TEST(RenderCoreTest, MonitorSuppressesPaintingNotState)
{
    Refuser monitor;
    RenderRequest request;
    request.monitor = &monitor;
    const std::string content = "2 0 0 2 0 0 cm 0 0 1 rg 0 0 4 4 re W n 0 0 5 5 re f 0 0 1 1 re f";
    PageRender page = RenderContent(content, {}, {}, request);
    EXPECT_EQ(page.Painted(255), 0u);
    // cm, rg, re, W, n, re, f, re, f: operators that set state or build the path are offered to
    // the monitor as well as those that paint.
    EXPECT_EQ(monitor.seen, 9);

    // Only f paints: the cm and the colour apply, the refused n applied no
    // clip, so the 10 x 10 square is blue.
    monitor.accept = ADP::Content::kf;
    page = RenderContent(content, {}, {}, request);
    // 5 x 5 units under the scale of 2. With the clip in force it would be 8 x 8 = 64; the last 1
    // x 1 square lies inside the first.
    EXPECT_EQ(page.Painted(255), 100u);
    EXPECT_EQ(page.At(1, 19)[2], 255);
    EXPECT_EQ(page.At(1, 19)[1], 0);
}

TEST(RenderCoreTest, OptionsDropOperatorFamilies)
{
    RenderRequest request;
    request.options.renderPaths = 0;
    EXPECT_EQ(RenderContent("0 0 10 10 re f", {}, {}, request).Painted(255), 0u);
    EXPECT_EQ(RenderContent("0 0 10 10 re f").Painted(255), 100u);
    // The request is used again, so paths are switched back on before clipping is switched off;
    // otherwise nothing would paint.
    request.options.renderPaths = 1;
    request.options.applyClipping = 0;
    EXPECT_EQ(RenderContent("0 0 5 5 re W n 0 0 10 10 re f", {}, {}, request).Painted(255), 100u);
    EXPECT_EQ(RenderContent("0 0 5 5 re W n 0 0 10 10 re f").Painted(255), 25u);
}

// The gates of the path and state operators.
TEST(RenderCoreTest, GatesFollowThePathState)
{
    // Path cases: after W, further m and l are dropped, so the clip stays 5 x 5. A q inside a path
    // is ignored, so the later Q has no partner and the scale of 2 survives: 15 x 15 becomes 30 x
    // 30 and covers all 400 pixels, where an undone scale would give 225. A w inside a path is
    // ignored too, so the line keeps width 1 and paints one row of 20.
    struct Case {
        const char* name;
        const char* content;
        // Clip and fill cases: W before f clips only what follows, so the first square paints its
        // 100 pixels and the second adds none. Even-odd leaves the inner 6 x 6 open, 100 - 36 =
        // 64. In the last case Q brings back the 5 x 5 clip, giving 25 and not 4 or 400.
        std::size_t painted;
    } cases[] = {
        {"l before m", "5 5 l 0 0 m 10 0 l 10 10 l 0 10 l h f", 100},
        {"m after W", "0 0 5 5 re W 0 0 m 20 0 l 20 20 l h n 0 0 20 20 re f", 25},
        {"q inside a path", "0 0 m q 10 0 l 10 10 l 0 10 l h f 2 0 0 2 0 0 cm Q 0 0 15 15 re f", 400},
        {"Q without q", "Q Q 0 0 5 5 re f", 25},
        {"clip after painting", "0 0 10 10 re W f 0 0 20 20 re f", 100},
        {"painting without a path", "f S n B 0 0 3 3 re f", 9},
        {"w inside a path", "0 0 m 10 w 20 0 l S", 20},
        {"even odd", "0 0 10 10 re 2 2 6 6 re f*", 64},
        {"nonzero", "0 0 10 10 re 2 2 6 6 re f", 100},
        {"suppressed clip stays", "0 0 5 5 re W n q 0 0 2 2 re W n Q 0 0 20 20 re f", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RenderContent(c.content).Painted(255), c.painted);
    }
}

TEST(RenderCoreTest, CurvesAndStrokes)
{
    // A circle of radius 8 through four curves fills about pi r^2.
    const char* circle = "0 g 18 10 m 18 14.42 14.42 18 10 18 c 5.58 18 2 14.42 2 10 c 2 5.58 5.58 2 10 2 c "
                         "14.42 2 18 5.58 18 10 c f";
    const PageRender disc = RenderContent(circle);
    // Pi x 64 is 201.06; the tolerance leaves room for the curve approximation and partly covered
    // edge pixels.
    EXPECT_NEAR(disc.Ink(), 201, 2);
    // v and y take their missing control point from the ends.
    EXPECT_NEAR(double(RenderContent("0 0 m 0 20 20 20 v 20 0 l f").Painted(255)),
                double(RenderContent("0 0 m 0 0 0 20 20 20 c 20 0 l f").Painted(255)), 0);
    // With y the second control point is the end point, with v the first is the current point. The
    // tolerance of 0 asks for the same count as the c written out in full.
    EXPECT_NEAR(double(RenderContent("0 0 m 0 20 20 20 y 20 0 l f").Painted(255)),
                double(RenderContent("0 0 m 0 20 20 20 20 20 c 20 0 l f").Painted(255)), 0);
    // A 0-width line is one pixel wide at any scale; a 2-unit line two.
    EXPECT_EQ(RenderContent("0 w 0 10.5 m 20 10.5 l S").Painted(255), 20u);
    // Scaled by 4, y = 2.625 lands on 10.5, the centre of a pixel row, and the 5 units span 20
    // pixels.
    EXPECT_EQ(RenderContent("4 0 0 4 0 0 cm 0 w 0 2.625 m 5 2.625 l S").Painted(255), 20u);
    EXPECT_EQ(RenderContent("2 w 0 10 m 20 10 l S").Painted(255), 40u);
    // Dashes [3] draw 3 on, 3 off; [0 0] nothing.
    EXPECT_EQ(RenderContent("2 w [3] 0 d 0 10 m 18 10 l S").Painted(255), 18u);
    // The [3] line above paints 0-3, 6-9 and 12-15, nine columns by two rows. A pattern of total
    // length 0 has no dash to paint.
    EXPECT_EQ(RenderContent("2 w [0 0] 0 d 0 10 m 18 10 l S").Painted(255), 0u);
}

// A huge width with round caps once made the arc step 0.
// PDF numbers have no exponents: 10^n written out.
std::string Power(int n)
{
    // Power(2) is "100"; Power(-3) puts two zeros after the point, "0.001". Zero gives "1".
    return n >= 0 ? "1" + std::string(std::size_t(n), '0') : "0." + std::string(std::size_t(-n - 1), '0') + "1";
}

TEST(RenderCoreTest, HugeRoundStrokeEnds)
{
    // The scale brings the width of 10^16 down to 100 pixels. Centred at (10, 10), the round cap
    // reaches 50 pixels out, well past the page corners about 14 away.
    const std::string tiny = Power(-14);
    EXPECT_EQ(RenderContent(Power(16) + " w 1 J 1 j " + tiny + " 0 0 " + tiny + " 10 10 cm 0 0 m 1 0 l S").Painted(255),
              400u);
    // No scale tames this width, and squaring it would overflow a double; the page must still come
    // out fully covered.
    EXPECT_EQ(RenderContent(Power(300) + " w 1 J 0 0 m 1 0 l S").Painted(255), 400u);
}

TEST(RenderCoreTest, FillAndStrokeAlphaOnAlphaTargets)
{
    // CA weighs strokes and ca fills. The 4-unit stroke on the edge at x = 5 covers 3 to 7, so x =
    // 4 sees the stroke alone, x = 6 the stroke over the fill and x = 10 the fill alone.
    const std::string resources = "/ExtGState << /G << /CA 0.5 /ca 1 >> >>";
    const std::string content = "/G gs 1 0 0 rg 0 0 1 RG 4 w 5 5 10 10 re B";
    for (const std::int32_t format : {1, 3}) {
        SCOPED_TRACE(format);
        RenderRequest request;
        request.colorFormat = format;
        request.alpha = true;
        const PageRender page = RenderContent(content, resources, {}, request);
        // Alpha is the last byte of a pixel, for gray as for RGB.
        const int a = page.bytesPerPixel - 1;
        EXPECT_EQ(page.At(10, 10)[a], 255);   // the fill's middle
        EXPECT_EQ(page.At(4, 10)[a], 128);    // the stroke outside the fill
        EXPECT_EQ(page.At(10, 1)[a], 0);      // nothing painted
        if (format == 3) {
            EXPECT_EQ(page.At(10, 10)[0], 255);
            // Full blue although alpha is 128: the colour is stored without being multiplied by
            // alpha.
            EXPECT_EQ(page.At(4, 10)[2], 255);
            EXPECT_EQ(page.At(6, 10)[2], 127); // half blue over red
        }
    }
    // Without alpha CA weighs the stroke over the paper as well.
    const PageRender page = RenderContent(content, resources);
    EXPECT_EQ(page.At(4, 10)[2], 255);
    // Half of the white paper's red shows through the blue stroke; over the red fill it is the
    // blue that drops to 127.
    EXPECT_EQ(page.At(4, 10)[0], 127);
    EXPECT_EQ(page.At(6, 10)[2], 127);
}

TEST(RenderCoreTest, SavedStatesPastTheLimitAreIgnoredWithTheirQ)
{
    // The page's three q and the form's save reach the limit: the form's
    // two q are ignored, so its Q leaves the clip in force.
    Quelm::Limits limits = Quelm::GetLimits();
    limits.graphicsStateNesting = 4;
    // A named object, so that it lives through both renders below.
    const Quelm::ScopedLimits scoped(limits);
    const std::string form = "stream:/Type /XObject /Subtype /Form /BBox [0 0 20 20]|q q 0 0 5 5 re W n Q 0 0 20 20 re f";
    EXPECT_EQ(RenderContent("q q q /Fm Do", "/XObject << /Fm 5 0 R >>", {form}).Painted(255), 25u);
    // Without the page's q the form's save and its two q make only three levels, under the limit
    // of 4. Both q count, so Q lifts the clip and the whole page fills.
    EXPECT_EQ(RenderContent("/Fm Do", "/XObject << /Fm 5 0 R >>", {form}).Painted(255), 400u);
}

TEST(RenderCoreTest, HugeMatricesPaintNothingUntilRestored)
{
    // Applied twice this asks for a scale of 10^600, beyond the range of a double (about 1.8 x
    // 10^308).
    const std::string huge = Power(300) + " 0 0 " + Power(300) + " 0 0 cm ";
    EXPECT_EQ(RenderContent(huge + huge + "0 0 5 5 re f 0 0 5 5 re S").Painted(255), 0u);
    // The q saved the matrix before it overflowed, so after Q the second square paints normally;
    // the 25 pixels are all its own.
    EXPECT_EQ(RenderContent("q " + huge + huge + "0 0 5 5 re f Q 0 0 5 5 re f").Painted(255), 25u);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
