/*
 * Builds small PDF pages from content-stream strings, walks them with the PDF drawer and checks
 * what comes out: tokens, rule lines, filled rectangles, graphics state, fonts or the error
 * raised. A test fills a Fixture with resources, extra objects and content, and DrawPage writes it
 * as a file, opens that as a Document, makes a Draw for page 1 and has it tokenize the page. The
 * document, draw and tokenizer come back together, so a test can look at each of them after the
 * walk. Failures travel as Quelm::Errors, which DrawPage prints and passes on and Raised turns
 * into a value. One engine object, made before the first test and deleted after the last, is
 * shared by the whole suite.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "quelm/Limits.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/core/testing/Scratch.h"
#include "vexel/drawing/DrawerFactories.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/drawing/pdf/Font.h"
#include "vexel/core/testing/PageFixture.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {
namespace {

using Fixture = Testing::PageFixture;
inline std::string WritePdf(const Fixture& f, const std::string& name) { return Testing::WritePagePdf(f, name); }

class PdfDraw : public ::testing::Test {
protected:
    // The engine and the drawer factories are set up once for the suite, before DrawPage opens any
    // document. Tests therefore share whatever state these two hold and cannot count on a fresh
    // engine.
    static void SetUpTestSuite()
    {
        engine_ = new Testing::EngineScope;
        InstallDrawerFactories();
    }
    static void TearDownTestSuite()
    {
        delete engine_;
        Testing::RemoveScratchFolderIfPassed();
    }

    // Members are destroyed in reverse order, so the tokenizer goes first, then the draw, and the
    // document last. Keep the document at the top: the draw was made from one of its pages. The
    // unique_ptr also makes the struct move-only.
    struct Drawn {
        std::unique_ptr<Document> document;
        std::shared_ptr<Vexel::Draw> draw;
        std::shared_ptr<Tokenizer> tokenizer;
    };

    // The result is declared outside the try block, so whatever Open had built is still alive
    // while the handler prints the frames. The bare throw passes on the same exception object, and
    // other exception types go through without being printed.
    static Drawn DrawPage(const Fixture& f, const std::string& name, Options options = Options())
    {
        Drawn d;
        try {
            Open(d, f, name, options);
        } catch (const Quelm::Errors& e) {
            // The frames say where a walk ended; callers that expect an
            // error see it unchanged.
            for (const Quelm::Error& frame : e)
                std::cerr << "  frame " << frame.Code << " " << frame.Function << " " << frame.Line << "\n";
            throw;
        }
        return d;
    }

    // Fills the result step by step, since each object is made from the one before. The options
    // are used three times: by the document, by the switches and by the walk itself.
    // HeldFontsAreTakenByTheNextPage repeats the last two steps by hand to give one document a
    // second walk with different options.
    static void Open(Drawn& d, const Fixture& f, const std::string& name, const Options& options)
    {
        d.document = std::make_unique<Document>(options, Testing::WidePath(WritePdf(f, name)), "");
        d.draw = d.document->GetPDFPage(1)->CreateDraw();
        ConversionSwitches switches = ConversionSwitches::FromOptions(options);
        d.tokenizer = d.draw->TokenizePage(options, std::make_shared<FontTrackers>(), &switches, nullptr);
    }

    // Joins the text tokens in chain order with one space between them and skips other kinds of
    // token. A space in the result can therefore mean a token boundary: two separate Tj strings
    // read as "Held fonts" further down. A page without text gives an empty string.
    static Quelm::WString Text(const Tokenizer& tokenizer)
    {
        Quelm::WString all;
        for (Token* t = tokenizer.GetChainHead(); t; t = t->next) {
            if (const auto* text = dynamic_cast<const TextToken*>(t)) {
                if (!all.empty())
                    all += u' ';
                all += text->GetText();
            }
        }
        return all;
    }

    // Turns a thrown error list into a returned copy. An empty list means that the call finished,
    // so callers ask HasErrors before they use back(). Any other exception type is not caught here
    // and fails the test.
    static Quelm::Errors Raised(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Quelm::Errors& e) {
            return e;
        }
        return {};
    }

    static Testing::EngineScope* engine_;
};

Testing::EngineScope* PdfDraw::engine_ = nullptr;

TEST_F(PdfDraw, TextReachesTheTokens)
{
    Fixture f;
    f.content = "BT /F1 12 Tf 100 700 Td (Hello) Tj ET";
    const Drawn d = DrawPage(f, "hello");
    EXPECT_EQ(Text(*d.tokenizer), u"Hello");
    // One count for each of the five glyphs of "Hello".
    EXPECT_EQ(d.tokenizer->statistics.upright, 5u);
    EXPECT_TRUE(d.tokenizer->IsTokenizationComplete());
}

// An operator whose operands fail costs that operator only: the text after
// it is drawn as before.
TEST_F(PdfDraw, DamagedOperatorsDoNotCostThePage)
{
    struct Case {
        const char* name;
        const char* content;
        const char16_t* text;
    };
    // In the first case a lone dot stands where rg needs a number; in the second a bare word
    // stands where Tf needs a font name. The earlier /F1 12 Tf stays in force, so "After" still
    // has a font to be drawn with.
    const Case cases[] = {
        {"colour", "BT /F1 12 Tf 100 700 Td . .59 .84 rg (After) Tj ET", u"After"},
        {"font", "BT /F1 12 Tf 100 700 Td undefined 10 Tf (After) Tj ET", u"After"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.content = c.content;
        const Drawn d = DrawPage(f, std::string("damaged_") + c.name);
        EXPECT_EQ(Text(*d.tokenizer), c.text);
        // Inside this namespace plain Draw is the PDF drawer, while the fixture holds it as the
        // general Vexel::Draw. The cast reaches members that only the PDF class has. A count of
        // exactly 1 shows that the damage did not spread to the next operators.
        EXPECT_EQ(static_cast<Draw&>(*d.draw).GetDroppedOperators(), 1u);
    }
}

// A stroked rectangle of 200 x 100 gives two lines of each direction.
TEST_F(PdfDraw, StrokedRectangleGivesLines)
{
    Fixture f;
    f.content = "100 100 200 100 re S";
    const Drawn d = DrawPage(f, "rectangle");
    ASSERT_EQ(d.tokenizer->horLines.size(), 2u);
    ASSERT_EQ(d.tokenizer->vertLines.size(), 2u);
    for (const VGLine& line : d.tokenizer->horLines)
        EXPECT_NEAR(line.end - line.start, 200, 1e-9);
    for (const VGLine& line : d.tokenizer->vertLines)
        EXPECT_NEAR(line.end - line.start, 100, 1e-9);
    // Page space: y down from the top of the page.
    EXPECT_NEAR(d.tokenizer->horLines[0].position, 692, 1e-9);
}

// Each line pass runs when its option asks, alone or with the other, over
// strokes and fills (a filled bar cuts a rule): either list is the one the
// two passes together make, or empty.
TEST_F(PdfDraw, LinePassesFollowTheirOptions)
{
    Fixture f;
    // The bar at x 150 to 170 and y 80 to 280 crosses both horizontal edges of the first
    // rectangle, at y 100 and 200. The open path adds one rule of each direction, the curve adds a
    // stroke that is neither, and the last fill is a bar only 2 high.
    f.content = "100 100 200 100 re S 50 300 m 400 300 l 400 500 l S 300 600 m 350 650 400 600 450 620 c S "
                "150 80 20 200 re f 0.5 w 60 120 m 60 400 l S 20 700 300 2 re f";
    struct Case {
        bool horizontal, vertical;
    };
    // The case with both passes on must stay first: its lists are what the later cases are
    // compared with.
    const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    std::vector<VGLine> horizontal, vertical;
    std::vector<FilledRect> rects;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.horizontal) + std::to_string(c.vertical));
        Options options;
        options.SetUseHorGraphicLines(c.horizontal);
        options.SetUseVertGraphicLines(c.vertical);
        const Drawn d = DrawPage(f, "passes", options);
        if (c.horizontal && c.vertical) {
            horizontal = d.tokenizer->horLines;
            vertical = d.tokenizer->vertLines;
            rects = d.tokenizer->filledRects;
            // Without these minimums, empty lists would make the comparisons of the later cases
            // pass without showing anything.
            ASSERT_GE(horizontal.size(), 3u);
            ASSERT_FALSE(rects.empty());
            ASSERT_GE(vertical.size(), 3u);
            continue;
        }
        EXPECT_EQ(d.tokenizer->horLines, c.horizontal ? horizontal : std::vector<VGLine>{});
        EXPECT_EQ(d.tokenizer->vertLines, c.vertical ? vertical : std::vector<VGLine>{});
        // Filled rectangles follow the horizontal option alone; with only the vertical pass on,
        // the list is empty.
        EXPECT_EQ(d.tokenizer->filledRects, c.horizontal ? rects : std::vector<FilledRect>{});
    }
}

TEST_F(PdfDraw, StateOperatorsAndColours)
{
    Fixture f;
    f.resources = "/Font << /F1 5 0 R >> /ExtGState << /A << /ca 5 >> /H << /ca 0.5 /SMask /None >> >>";
    // What is set between q and Q, the doubled matrix, the dark red and the half alpha of /H, must
    // be gone after Q. Red is then set before /A gs, so the alpha has to reach a fill colour that
    // is already there. The last SC gives one number while RG has left the stroke in a
    // three-component space.
    f.content = "q 2 0 0 2 0 0 cm 0.5 0 0 rg /H gs Q 1 0 0 rg /A gs 0 0 1 RG 0.2 SC";
    const Drawn d = DrawPage(f, "state");
    const GraphicsState& gs = *static_cast<Draw&>(*d.draw).GetState();
    // Q restored the matrix; ca 5 clamps to 1.
    EXPECT_DOUBLE_EQ(gs.ctm.a, 1);
    // The matrix maps to page space with y down, so even an untouched one has -1 here.
    EXPECT_DOUBLE_EQ(gs.ctm.d, -1);
    EXPECT_EQ(gs.fillColor, 0xFFFF0000u);
    EXPECT_FALSE(gs.complexClip);
    // A short SC leaves the colour.
    EXPECT_EQ(gs.strokeColor, 0xFF0000FFu);
}

TEST_F(PdfDraw, AlphaAndSoftMask)
{
    Fixture f;
    f.resources = "/Font << /F1 5 0 R >> /ExtGState << /H << /ca 0.5 /SMask /None >> >>";
    f.content = "1 0 0 rg /H gs";
    const Drawn d = DrawPage(f, "alpha");
    const GraphicsState& gs = *static_cast<Draw&>(*d.draw).GetState();
    // Colours are packed as alpha, red, green, blue. Half alpha is 0.5 * 255 = 127.5, which is cut
    // to 127, or 0x7F, and not rounded up to 0x80.
    EXPECT_EQ(gs.fillColor, 0x7FFF0000u);
    // The same /H inside q and Q leaves complexClip false in StateOperatorsAndColours, so the flag
    // belongs to the state that Q restores.
    EXPECT_TRUE(gs.complexClip);
}

// A fill and a stroke in a Pattern space count among the paints, each with
// its path's page-space box; while shadings and tilings go to the renderer
// the fill adds no points to the shapes, without that it does as any fill.
TEST_F(PdfDraw, PatternPaintsAreCountedWithTheirBoxes)
{
    Fixture f;
    // In these fixtures object 4 is the page's content and object 5 the font F1, so the first
    // entry of streams or objects becomes object 6. Resource strings must use these numbers.
    f.resources = "/Pattern << /P 6 0 R >>";
    f.streams = {{"/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                  "/Resources << >>",
                  "0 0 1 rg 0 0 5 5 re f"}};
    // The triangle covers y 50 to 70, which is 722 to 742 from the top of a page 792 high. The
    // stroke is drawn under a doubled matrix: (10, 10) and (20, 30) become (20, 20) and (40, 60),
    // so its box runs from x 20 to 40 and from y 732 to 772.
    f.content = "/Pattern cs /P scn 50 50 m 150 50 l 100 70 l f /Pattern CS /P SCN 2 0 0 2 0 0 cm 10 10 m 20 30 l S";
    // Indexed by the renderer flag: points[1] is the run where patterns go to the renderer,
    // points[0] the run where the fill is added to the shapes.
    std::uint64_t points[2] = {};
    for (const bool renderer : {true, false}) {
        SCOPED_TRACE(renderer);
        Options options;
        options.SetShadingTilingOn(renderer);
        const Drawn d = DrawPage(f, renderer ? "pattern_paints" : "pattern_shapes", options);
        const Draw& draw = static_cast<Draw&>(*d.draw);
        EXPECT_EQ(draw.GetFillsPainted(), 1u);
        EXPECT_EQ(draw.GetStrokesPainted(), 1u);
        const auto& paints = draw.GetPatternPaints();
        ASSERT_EQ(paints.size(), 2u);
        EXPECT_FALSE(paints[0].stroke);
        EXPECT_DOUBLE_EQ(paints[0].x0, 50);
        EXPECT_DOUBLE_EQ(paints[0].y0, 722);
        EXPECT_DOUBLE_EQ(paints[0].x1, 150);
        EXPECT_DOUBLE_EQ(paints[0].y1, 742);
        EXPECT_TRUE(paints[1].stroke);
        EXPECT_DOUBLE_EQ(paints[1].x0, 20);
        EXPECT_DOUBLE_EQ(paints[1].y0, 732);
        EXPECT_DOUBLE_EQ(paints[1].x1, 40);
        EXPECT_DOUBLE_EQ(paints[1].y1, 772);
        points[renderer] = d.tokenizer->statistics.pathPoints;
    }
    EXPECT_GT(points[false], points[true]);
}

// Pages without resources: gs, cs and Tf change nothing and end nothing.
TEST_F(PdfDraw, PageWithoutResources)
{
    Fixture f;
    f.noResources = true;
    // DeviceRGB works without a resource entry, so sc takes three numbers and gives red. CalRGB
    // would need an entry, and F1 has none either, so the string drawn with it gives no text.
    f.content = "/G0 gs /DeviceRGB cs 1 0 0 sc /CalRGB CS 0.5 SC BT /F1 12 Tf (x) Tj ET";
    const Drawn d = DrawPage(f, "bare");
    const GraphicsState& gs = *static_cast<Draw&>(*d.draw).GetState();
    EXPECT_EQ(gs.fillColor, 0xFFFF0000u);
    // A name that is no resource is DeviceGray: one gray in all three.
    EXPECT_NE(gs.strokeColor, 0xFF000000u);
    EXPECT_EQ(gs.strokeColor & 0xFF, (gs.strokeColor >> 8) & 0xFF);
    EXPECT_EQ(gs.strokeColor & 0xFF, (gs.strokeColor >> 16) & 0xFF);
    EXPECT_TRUE(Text(*d.tokenizer).empty());
}

TEST_F(PdfDraw, FormsAreWalkedOnceEachAndBounded)
{
    {
        // A form drawing itself ends.
        Fixture f;
        f.resources = "/Font << /F1 5 0 R >> /XObject << /X 6 0 R >>";
        f.content = "/X Do";
        // The form lists itself as /X in its own resources and draws itself after its text. The
        // word must come out exactly once.
        f.streams = {{"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
                      "/XObject << /X 6 0 R >> >>",
                      "BT /F1 12 Tf 100 700 Td (Form) Tj ET /X Do"}};
        const Drawn d = DrawPage(f, "self");
        EXPECT_EQ(Text(*d.tokenizer), u"Form");
    }
    {
        // 30 levels, each drawing the next twice.
        Fixture f;
        f.resources = "/XObject << /X 6 0 R >>";
        f.content = "/X Do";
        // Level 0 is object 6 and draws object 7, and so on up to level 29, object 35, which draws
        // object 36, the plain form added after the loop. Walked in full, that last form would be
        // drawn 2^30 times, over a billion, so only a limit in the drawer can end this in time.
        for (int level = 0; level < 30; ++level) {
            const std::string next = std::to_string(7 + level);
            f.streams.push_back({"/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /X " + next +
                                     " 0 R >> >>",
                                 "/X Do /X Do"});
        }
        f.streams.push_back({"/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 0 1 1 re f"});
        // std::clock counts processor time and not elapsed time, so a busy machine disturbs the
        // limit of 5 seconds less.
        const auto start = std::clock();
        const Quelm::Errors e = Raised([&] { DrawPage(f, "doubling"); });
        const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        ASSERT_TRUE(e.HasErrors());
        EXPECT_EQ(e.back().Code, "Vexel::notEnoughResources");
        EXPECT_LT(seconds, 5.0);
    }
}

// Mostly turned text turns the page once and draws it again; threshold 0
// never turns it; a page of mixed directions ends after one turn.
TEST_F(PdfDraw, AutoRotation)
{
    // This matrix turns the text a quarter turn one way, and the one with 0 -1 1 0 turns it the
    // other way. The string lengths are the glyph counts that the cases weigh against each other.
    const std::string turned = "BT /F1 12 Tf 0 1 -1 0 300 100 Tm (" + std::string(100, 'x') + ") Tj ET";
    const std::string upright = "BT /F1 12 Tf 100 700 Td (ABCDEFGHI) Tj ET";
    struct Case {
        const char* name;
        std::string content;
        double threshold;
        bool turns;
    };
    const std::string down = "BT /F1 12 Tf 0 -1 1 0 300 700 Tm (" + std::string(60, 'y') + ") Tj ET";
    const std::string many = "BT /F1 12 Tf 50 750 Td (" + std::string(50, 'z') + ") Tj ET";
    // With 100 glyphs each way neither direction outweighs the other, so the page stays as it is.
    // In the mixed case 100 glyphs run one way, 60 the other and 59 are upright or fewer than
    // that, so after the turn many still do not read upright, and the walk must end all the same.
    const Case cases[] = {
        {"9 upright against 100 turned", turned + upright, 10, true},
        {"threshold 0", turned + upright, 0, false},
        {"equal turns both ways", turned + "BT /F1 12 Tf 0 -1 1 0 300 700 Tm (" + std::string(100, 'y') + ") Tj ET" + upright,
         10, false},
        {"mixed directions", turned + down + many, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.SetPageAutoRotationThreshold(c.threshold);
        Fixture f;
        f.content = c.content;
        const Drawn d = DrawPage(f, "turn", options);
        // The page is fetched from the document again after the walk, so a turn has to be recorded
        // where a later fetch sees it.
        const auto page = d.document->GetPDFPage(1);
        EXPECT_EQ(page->GetRotation(false) != 0, c.turns);
        EXPECT_TRUE(d.tokenizer->IsTokenizationComplete());
    }
}

// Hostile content converts or ends with a clear error.
TEST_F(PdfDraw, HostileContent)
{
    // A staircase of 10^5 points down the page.
    std::string longPath = "0 0 m";
    // The integer division comes first, so x and y grow in turn: i = 1 gives (0, 0.0079), i = 2
    // gives (0.006, 0.0079) and i = 3 gives (0.006, 0.0158). The last point is near (300, 395), so
    // the whole path stays on the page.
    for (int i = 1; i < 100000; ++i)
        longPath += " " + std::to_string(i / 2 * 0.006) + " " + std::to_string((i + 1) / 2 * 0.0079) + " l";
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "q ";
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"a long path", longPath + " S " + longPath + " f"},
        {"nested q", nested + "1 0 0 1 5 5 cm 0 0 10 10 re f"},
        {"NaN and huge coordinates", "0 0 m 1e308 1e308 l 1e308 -1e308 l f 0 0 m 100000000000000000000 5 l S"},
        {"a clip of nothing", "0 0 0 0 re W n BT /F1 12 Tf (x) Tj ET 0 0 10 10 re f"},
        {"curves", "0 0 m 100 100 200 0 300 100 c 400 0 v 500 100 y h B*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.content = c.content;
        const Quelm::Errors e = Raised([&] { DrawPage(f, "hostile"); });
        // An empty list is the pass here, so each of these cases has to convert. back() is asked
        // only when there is an entry, because the message is built from the same list.
        EXPECT_FALSE(e.HasErrors()) << (e.HasErrors() ? e.back().Code : "");
    }
}

// The page's own content stream drawn as a form: it converts, or ends with
// the drawer's frame for a standard exception; nothing else escapes.
TEST_F(PdfDraw, ContentStreamAlsoDrawnAsForm)
{
    Fixture f;
    f.resources = "/Font << /F1 5 0 R >> /XObject << /X 4 0 R >>";
    f.content = "BT /F1 12 Tf 100 700 Td (Page) Tj ET /X Do";
    try {
        const Drawn d = DrawPage(f, "both");
        EXPECT_FALSE(Text(*d.tokenizer).empty());
    } catch (const Quelm::Errors& e) {
        ASSERT_TRUE(e.HasErrors());
        // The function name and the number are both compared exactly, so a change to what the
        // drawer reports in this frame fails here.
        EXPECT_STREQ(e.back().Function, "Vexel::PDF::Draw::DrawThePage");
        EXPECT_EQ(e.back().Line, 680);
    }
}

// A seeded mutation of the fixtures' content: every walk converts or ends
// with an error list, never with anything else.
TEST_F(PdfDraw, MutatedContentEndsCleanly)
{
    const std::string seed = "q 1 0 0 1 10 10 cm BT /F1 12 Tf 100 700 Td [(A) -250 (B)] TJ ET 0 0 1 rg "
                             "10 10 100 50 re f 0 0 m 50 50 l S Q /X Do";
    // The standard fixes the output of mt19937 for a given seed, and plain remainders are used in
    // place of a library distribution, whose results may differ between implementations. The same
    // 40 contents are therefore tried on every platform.
    std::mt19937 random(1234);
    const std::string alphabet = "0123456789 .-[]()<>/qQcmreSfBTETjJ";
    for (int round = 0; round < 40; ++round) {
        std::string content = seed;
        for (int k = 0; k < 6; ++k) {
            // The position is drawn in a statement of its own, before the character, which keeps
            // the order of the two random calls fixed. Replacing characters keeps the length, and
            // a position may be hit twice.
            const std::size_t at = random() % content.size();
            content[at] = alphabet[random() % alphabet.size()];
        }
        Fixture f;
        f.content = content;
        try {
            // The result is dropped, since only the way the walk ends matters. An exception of
            // another type passes the handler below and fails the test.
            DrawPage(f, "mutated");
        } catch (const Quelm::Errors&) {
        }
    }
}

// The two glyphs whose simple fonts map them to the wrong character, and
// the same glyph names elsewhere, which keep their own text.
TEST_F(PdfDraw, FontGlyphFixes)
{
    struct Case {
        const char* name;
        const char* font;
        const char16_t* text;
    };
    // The page shows the string (A), which is code 65, and each Differences array gives that code
    // a new glyph name. The last font has no Differences, so its A stays an A although it bears
    // the same name as the first.
    const Case cases[] = {
        {"Calibri g882", "/Type /Font /Subtype /Type1 /BaseFont /DENBOP+Calibri "
                         "/Encoding << /Differences [65 /g882] >>", u"-"},
        {"MathematicalPi H11004", "/Type /Font /Subtype /Type1 /BaseFont /ABCDEF+MathematicalPi-One "
                                  "/Encoding << /Differences [65 /H11004] >>", u"\u00F7"},
        {"another Calibri", "/Type /Font /Subtype /Type1 /BaseFont /XYZABC+Calibri "
                            "/Encoding << /Differences [65 /hyphen] >>", u"-"},
        {"Calibri's A", "/Type /Font /Subtype /Type1 /BaseFont /DENBOP+Calibri", u"A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.resources = "/Font << /F2 6 0 R >>";
        f.objects = {std::string("<< ") + c.font + " >>"};
        f.content = "BT /F2 12 Tf 100 700 Td (A) Tj ET";
        const Drawn d = DrawPage(f, "glyph_fix");
        EXPECT_EQ(Text(*d.tokenizer), c.text);
    }
}

// Bold comes from the font's name unless the installed match already
// names the weight.
TEST_F(PdfDraw, FontBoldFromTheName)
{
    for (const char* base : {"Helvetica-Bold", "Arial,Bold", "MyriadPro-Semibold", "Helvetica-Black", "Helvetica"}) {
        SCOPED_TRACE(base);
        Fixture f;
        f.resources = "/Font << /F2 6 0 R >>";
        f.objects = {std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + base + " >>"};
        f.content = "BT /F2 12 Tf 100 700 Td (A) Tj ET";
        const Drawn d = DrawPage(f, "bold");
        const auto& fonts = static_cast<Draw&>(*d.draw).GetFonts();
        ASSERT_EQ(fonts.size(), 1u);
        const Font& font = *fonts.front();
        const auto has = [](const Quelm::WString& s, const char16_t* part) { return s.find(part) != s.npos; };
        // The search is case-sensitive, so "Bold" does not find "Semibold", and that name needs
        // its own test.
        const bool named = has(font.name, u"Bold") || has(font.name, u"Semibold");
        const bool black = has(font.name, u"Black");
        // The installed match depends on the machine, so the expected value is worked out from its
        // name. For Helvetica-Bold, a match whose name lacks "Bold" must set the flag, and a match
        // that has it must not.
        const bool expected = (named && !has(font.primary.name, u"Bold")) || (black && !has(font.primary.name, u"Black"));
        EXPECT_EQ(font.bold, expected) << "primary " << std::string(font.primary.name.begin(), font.primary.name.end());
        if (std::string(base) == "Helvetica") {
            EXPECT_FALSE(font.bold);
        }
    }
}

// A page drawn again on the same document takes the fonts of the draw
// before (held by the document), and draws as a fresh document does; other
// options for the installed matches make the font again.
TEST_F(PdfDraw, HeldFontsAreTakenByTheNextPage)
{
    Fixture f;
    f.resources = "/Font << /F1 5 0 R /F2 6 0 R >>";
    f.objects = {"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+MyriadPro-Semibold >>"};
    f.content = "BT /F1 12 Tf 100 700 Td (Held) Tj /F2 9 Tf 0 -20 Td (fonts) Tj ET";
    // Writes each text token as one string with its text, x positions, font ids, top and bottom,
    // so that two walks can be compared in full and a difference is readable. Numbers are printed
    // with six decimals, and smaller differences do not count.
    const auto tokens = [](const Tokenizer& tokenizer) {
        std::vector<std::string> out;
        for (Token* t = tokenizer.GetChainHead(); t; t = t->next)
            if (const auto* text = dynamic_cast<const TextToken*>(t)) {
                std::string line(text->GetText().begin(), text->GetText().end());
                for (const float x : text->GetXPoses())
                    line += " " + std::to_string(x);
                for (const std::int32_t id : text->GetFontIDs())
                    line += " f" + std::to_string(id);
                out.push_back(line + " " + std::to_string(t->top) + " " + std::to_string(t->bottom));
            }
        return out;
    };
    // Returns a copy of the list, but its entries are pointers. Comparing two lists therefore asks
    // whether they hold the very same font objects, not merely equal ones.
    const auto fontsOf = [](const Vexel::Draw& draw) { return static_cast<const Draw&>(draw).GetFonts(); };
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "original names kept" : "installed names");
        Options options;
        options.SetKeepOrigFontNames(keep);
        const Drawn first = DrawPage(f, "held_fonts", options);
        ASSERT_EQ(fontsOf(*first.draw).size(), 2u);

        const auto again = first.document->GetPDFPage(1)->CreateDraw();
        ConversionSwitches switches = ConversionSwitches::FromOptions(options);
        // This walk gets new FontTrackers, so the shared fonts can only have come by way of the
        // document. The font ids in the tokens must match too.
        const auto tokenizer = again->TokenizePage(options, std::make_shared<FontTrackers>(), &switches, nullptr);
        EXPECT_EQ(fontsOf(*again), fontsOf(*first.draw));
        EXPECT_EQ(tokens(*tokenizer), tokens(*first.tokenizer));
        EXPECT_EQ(Text(*tokenizer), u"Held fonts");

        Options other = options;
        other.SetKeepOrigFontNames(!keep);
        // The same document is walked with the opposite setting, and a fresh document with that
        // setting shows what is expected. The fonts must be other objects than those of the first
        // draw, yet agree with the fresh ones in names and weight.
        const auto otherDraw = first.document->GetPDFPage(1)->CreateDraw();
        ConversionSwitches otherSwitches = ConversionSwitches::FromOptions(other);
        const auto otherTokens = otherDraw->TokenizePage(other, std::make_shared<FontTrackers>(), &otherSwitches, nullptr);
        const Drawn fresh = DrawPage(f, "held_fonts_other", other);
        const auto made = fontsOf(*otherDraw), expected = fontsOf(*fresh.draw);
        ASSERT_EQ(made.size(), 2u);
        ASSERT_EQ(expected.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NE(made[i], fontsOf(*first.draw)[i]);
            EXPECT_EQ(made[i]->primary.name, expected[i]->primary.name);
            EXPECT_EQ(made[i]->alternative.name, expected[i]->alternative.name);
            EXPECT_EQ(made[i]->bold, expected[i]->bold);
        }
        EXPECT_EQ(tokens(*otherTokens), tokens(*fresh.tokenizer));
    }
}

// Marked content that a form leaves open or closes too often stays inside
// the form: the page's own sequence is as it was before the Do.
TEST_F(PdfDraw, MarkedContentInsideForms)
{
    struct Case {
        const char* name;
        const char* page;
        const char* form;
        const char16_t* text;
    };
    // The first and last forms open a sequence and never close it, which must not touch the page's
    // AB. The second closes two that it never opened, yet the page's span must still replace AB
    // with QR. The third shows that the boundary works one way only: a span open on the page
    // covers what the form draws.
    const Case cases[] = {
        {"a form's open ActualText", "/X Do BT /F1 12 Tf 100 700 Td (AB) Tj ET",
         "/Span << /ActualText (ZZ) >> BDC", u"AB"},
        {"a form's extra EMC", "/Span << /ActualText (QR) >> BDC /X Do BT /F1 12 Tf 100 700 Td (AB) Tj ET EMC",
         "EMC EMC", u"QR"},
        {"the page's ActualText reaches into the form", "/Span << /ActualText (QR) >> BDC /X Do EMC",
         "BT /F1 12 Tf 100 700 Td (AB) Tj ET", u"QR"},
        {"DoNotConvert stays in its form", "/X Do BT /F1 12 Tf 100 700 Td (AB) Tj ET",
         "/Vexel::DoNotConvert BMC", u"AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.resources = "/Font << /F1 5 0 R >> /XObject << /X 6 0 R >>";
        f.content = c.page;
        f.streams = {{"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>",
                      c.form}};
        const Drawn d = DrawPage(f, "marked_form");
        EXPECT_EQ(Text(*d.tokenizer), c.text);
    }
}

// ActualText goes out one character a glyph, a surrogate pair whole, and a
// flag (two regional indicators) whole: its glyph is one picture.
TEST_F(PdfDraw, ActualTextCharactersByGlyph)
{
    struct Case {
        const char* name;
        const char* content;
        const char16_t* text;
    };
    // FEFF marks the text as UTF-16, and D83C DDEE and D83C DDE9 are the two indicators of one
    // flag. With the letter added, the flag goes to the first glyph and A to the second. An
    // indicator without a partner counts as one character, as do the two other pairs. Text puts a
    // space between tokens, so each result must also come from a single token.
    const Case cases[] = {
        {"a flag on one glyph", "/Span << /ActualText <FEFFD83CDDEED83CDDE9> >> BDC BT /F1 12 Tf 100 700 Td (A) Tj ET EMC",
         u"\U0001F1EE\U0001F1E9"},
        {"a flag and a letter on two glyphs",
         "/Span << /ActualText <FEFFD83CDDEED83CDDE90041> >> BDC BT /F1 12 Tf 100 700 Td (AB) Tj ET EMC",
         u"\U0001F1EE\U0001F1E9A"},
        {"an indicator and a letter on two glyphs",
         "/Span << /ActualText <FEFFD83CDDEE0041> >> BDC BT /F1 12 Tf 100 700 Td (AB) Tj ET EMC", u"\U0001F1EEA"},
        {"other pairs one a glyph",
         "/Span << /ActualText <FEFFD83DDE00D83DDE01> >> BDC BT /F1 12 Tf 100 700 Td (AB) Tj ET EMC",
         u"\U0001F600\U0001F601"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.content = c.content;
        const Drawn d = DrawPage(f, "actual_text");
        EXPECT_EQ(Text(*d.tokenizer), c.text);
    }
}

} // namespace
} // namespace Zorvane::Vexel::PDF
