#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/drawing/DrawerFactories.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/drawing/pdf/testing/DrawerTest.h"
#include "vexel/core/testing/PageFixture.h"
#include "vexel/drawing/pdf/testing/RunTool.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/token/BitmapToken.h"
#include "vexel/tokens/token/ControlToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {
namespace {

// An RGB image whose sample (x, y) is (8x, 8y, 100), rows top first.
std::string RgbSamples(int width, int height)
{
    std::string data;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            data += static_cast<char>(8 * x % 256);
            data += static_cast<char>(8 * y % 256);
            data += static_cast<char>(100);
        }
    return data;
}

std::string ImageEntries(int width, int height)
{
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
           " /ColorSpace /DeviceRGB /BitsPerComponent 8";
}

// A circle of four Bezier arcs, as a path.
std::string Circle(double cx, double cy, double r)
{
    const double k = 0.5523 * r;
    auto n = [](double v) { return std::to_string(v) + " "; };
    return n(cx + r) + n(cy) + "m " + n(cx + r) + n(cy + k) + n(cx + k) + n(cy + r) + n(cx) + n(cy + r) + "c " +
           n(cx - k) + n(cy + r) + n(cx - r) + n(cy + k) + n(cx - r) + n(cy) + "c " + n(cx - r) + n(cy - k) +
           n(cx - k) + n(cy - r) + n(cx) + n(cy - r) + "c " + n(cx + k) + n(cy - r) + n(cx + r) + n(cy - k) +
           n(cx + r) + n(cy) + "c h ";
}

class PdfPageObjects : public Vexel::Testing::DrawerTest {
protected:
    struct Drawn {
        std::unique_ptr<Document> document;
        std::shared_ptr<Vexel::Draw> draw;
        std::shared_ptr<Tokenizer> tokenizer;
        std::vector<const BitmapToken*> bitmaps;
    };

    // The page with image /Im1 (width x height samples) and the content.
    static Drawn DrawImage(const std::string& content, const std::string& name, int width = 20, int height = 20,
                           Options options = Default())
    {
        Vexel::Testing::PageFixture f;
        f.resources = "/Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >>";
        f.content = content;
        f.streams = {{ImageEntries(width, height), RgbSamples(width, height)}};
        return DrawFixture(f, name, options);
    }

    static Drawn DrawFixture(const Vexel::Testing::PageFixture& f, const std::string& name, const Options& options,
                             bool drawingOutput = false, std::int32_t formMethod = 0)
    {
        Drawn d;
        d.document = std::make_unique<Document>(options, Vexel::Testing::WidePath(Vexel::Testing::WritePagePdf(f, name)),
                                                "");
        d.draw = d.document->GetPDFPage(1)->CreateDraw();
        ConversionSwitches switches = ConversionSwitches::FromOptions(options);
        switches.Set(ConversionSwitches::kDrawingOutput, drawingOutput);
        switches.SetFormConversionMethod(formMethod);
        try {
            d.tokenizer = d.draw->TokenizePage(options, std::make_shared<FontTrackers>(), &switches, nullptr);
        } catch (const Quelm::Errors& e) {
            for (const Quelm::Error& frame : e)
                std::cerr << "  frame " << frame.Code << " " << frame.Function << " " << frame.Line << "\n";
            throw;
        }
        for (Token* t = d.tokenizer->GetChainHead(); t; t = t->next)
            if (t->type == Token::kBitmap)
                d.bitmaps.push_back(&t->AsBitmap());
        return d;
    }

    // Native resolution, so that a sample is a pixel.
    static Options Default()
    {
        Options options;
        options.SetDownsampleImages(false);
        return options;
    }

    static std::vector<ClipPoint> ClipPoints(const Tokenizer& t)
    {
        if (!t.clipPoints)
            return {};
        return {t.clipPoints->begin(), t.clipPoints->end()};
    }

    // Mean absolute difference of the bitmap's colour channels against the
    // samples of RgbSamples from (x0, y0) on.
    static double MeanDifference(const Bitmap& b, int x0, int y0)
    {
        const int bytes = b.HasAlpha() ? 4 : 3;
        double sum = 0;
        std::size_t n = 0;
        for (std::uint32_t y = 0; y < b.GetHeight(); ++y)
            for (std::uint32_t x = 0; x < b.GetWidth(); ++x) {
                const std::uint8_t* p = b.GetPixels().data() + y * b.GetStride() + x * bytes;
                const int want[3] = {8 * (int(x) + x0) % 256, 8 * (int(y) + y0) % 256, 100};
                for (int c = 0; c < 3; ++c, ++n)
                    sum += std::abs(int(p[c]) - want[c]);
            }
        return n ? sum / double(n) : 1e9;
    }
};

// An upright image becomes one token over its box, its pixels the samples.
TEST_F(PdfPageObjects, UprightImageGivesItsSamples)
{
    const Drawn d = DrawImage("q 200 0 0 200 100 100 cm /Im1 Do Q", "upright");
    ASSERT_EQ(d.bitmaps.size(), 1u);
    const BitmapToken& t = *d.bitmaps[0];
    EXPECT_DOUBLE_EQ(t.box.x1, 100);
    EXPECT_DOUBLE_EQ(t.box.x2, 300);
    EXPECT_DOUBLE_EQ(t.box.y1, 792 - 300);
    EXPECT_DOUBLE_EQ(t.box.y2, 792 - 100);
    ASSERT_EQ(t.bitmap.GetWidth(), 20u);
    ASSERT_EQ(t.bitmap.GetHeight(), 20u);
    EXPECT_LE(MeanDifference(t.bitmap, 0, 0), 2.0);
    EXPECT_FALSE(t.clipped);
    EXPECT_EQ(t.clipGroup, -1);
    EXPECT_EQ(static_cast<std::uint32_t>(t.fillColor) >> 24, 0xFFu);
    EXPECT_EQ(d.tokenizer->statistics.images, 1u);
    EXPECT_EQ(static_cast<const Draw&>(*d.draw).GetFirstBitmapOrder(), t.drawOrder);
}

// Half off the page on the left: the token starts at 0 and keeps the
// visible half of the pixels; one over the bottom keeps its top rows.
TEST_F(PdfPageObjects, OffThePageIsCropped)
{
    {
        const Drawn d = DrawImage("q 200 0 0 200 -100 100 cm /Im1 Do Q", "half_left");
        ASSERT_EQ(d.bitmaps.size(), 1u);
        const BitmapToken& t = *d.bitmaps[0];
        EXPECT_DOUBLE_EQ(t.box.x1, 0);
        EXPECT_DOUBLE_EQ(t.box.x2, 100);
        EXPECT_EQ(t.bitmap.GetWidth(), 10u);
        EXPECT_EQ(t.bitmap.GetHeight(), 20u);
        EXPECT_LE(MeanDifference(t.bitmap, 10, 0), 2.0);
    }
    {
        const Drawn d = DrawImage("q 200 0 0 200 100 -100 cm /Im1 Do Q", "half_bottom");
        ASSERT_EQ(d.bitmaps.size(), 1u);
        const BitmapToken& t = *d.bitmaps[0];
        EXPECT_DOUBLE_EQ(t.box.y2, 792);
        EXPECT_EQ(t.bitmap.GetHeight(), 10u);
        EXPECT_LE(MeanDifference(t.bitmap, 0, 0), 2.0);
    }
    {
        // Wholly off the page, a million points away: nothing, and no
        // picture is drawn for it.
        const Drawn d = DrawImage("q 200 0 0 200 1000000 100 cm /Im1 Do Q", "far_off");
        EXPECT_TRUE(d.bitmaps.empty());
    }
}

// The clip: a rectangle gives the box and no points; a circle one polygon
// with the far corner first; a ring one polygon with its hole spliced in.
TEST_F(PdfPageObjects, ClipPoints)
{
    {
        const Drawn d = DrawImage("q 150 150 100 100 re W n 200 0 0 200 100 100 cm /Im1 Do Q", "clip_rect");
        ASSERT_EQ(d.bitmaps.size(), 1u);
        EXPECT_TRUE(ClipPoints(*d.tokenizer).empty());
        EXPECT_FALSE(d.bitmaps[0]->clipped);
        EXPECT_DOUBLE_EQ(d.bitmaps[0]->box.x1, 150);
        EXPECT_DOUBLE_EQ(d.bitmaps[0]->box.x2, 250);
        EXPECT_EQ(d.bitmaps[0]->bitmap.GetWidth(), 10u);
        EXPECT_LE(MeanDifference(d.bitmaps[0]->bitmap, 5, 5), 2.0);
    }
    {
        const Drawn d = DrawImage("q " + Circle(200, 200, 50) + "W n 200 0 0 200 100 100 cm /Im1 Do Q", "clip_circle");
        ASSERT_EQ(d.bitmaps.size(), 1u);
        const std::vector<ClipPoint> points = ClipPoints(*d.tokenizer);
        ASSERT_GT(points.size(), 8u);
        EXPECT_TRUE(d.bitmaps[0]->clipped);
        EXPECT_EQ(d.bitmaps[0]->clipGroup, 0);
        EXPECT_EQ(points.front().x, 100);
        EXPECT_EQ(points.front().y, 100);
        for (const ClipPoint& p : points) {
            EXPECT_EQ(p.polygon, 0);
            EXPECT_EQ(p.clipId, 0);
            EXPECT_EQ(p.pointCount, static_cast<std::int32_t>(points.size()) - 1);
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x, 100);
        }
        EXPECT_TRUE(d.tokenizer->clipPointIterator.HasItem());
    }
    {
        const Drawn d = DrawImage("q " + Circle(200, 200, 90) + Circle(200, 200, 40) +
                                      "W* n 200 0 0 200 100 100 cm /Im1 Do Q",
                                  "clip_ring");
        ASSERT_EQ(d.bitmaps.size(), 1u);
        const std::vector<ClipPoint> points = ClipPoints(*d.tokenizer);
        ASSERT_FALSE(points.empty());
        for (const ClipPoint& p : points)
            EXPECT_EQ(p.polygon, 0);
    }
}

// Splicing: a hole joins its polygon once; two polygons side by side stay
// apart, and a pair that cannot join is not tried again (the loop ends).
TEST(SpliceHoles, Cases)
{
    std::vector<std::vector<PlanePoint>> ring = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                                 {{4, 4}, {6, 4}, {6, 6}, {4, 6}}};
    SpliceHoles(ring, 0.01);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0].size(), 4u + 4u + 2u);
    std::vector<std::vector<PlanePoint>> apart = {{{0, 0}, {1, 0}, {1, 1}}, {{5, 5}, {6, 5}, {6, 6}}};
    SpliceHoles(apart, 0.01);
    EXPECT_EQ(apart.size(), 2u);
    // The second's first point lies inside, its vertex nearest the first
    // polygon does not.
    std::vector<std::vector<PlanePoint>> stuck = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                                  {{5, 5}, {11, 4}, {11, 6}}};
    SpliceHoles(stuck, 0.01);
    EXPECT_EQ(stuck.size(), 2u);
}

// Small images, rendering modes, masks and colour alphas.
TEST_F(PdfPageObjects, TokenRules)
{
    struct Case {
        const char* name;
        std::string content;
        int width, height;
        std::size_t tokens;
        bool unplaceable;
    };
    const std::string place = "q 200 0 0 200 100 100 cm /Im1 Do Q";
    const Case cases[] = {
        {"1 x 1", place, 1, 1, 0, true},
        {"10 x 10", place, 10, 10, 0, true},
        {"11 x 10", place, 11, 10, 1, false},
        {"Tr 7", "BT 7 Tr ET " + place, 20, 20, 0, false},
        {"Tr 3", "BT 3 Tr ET " + place, 20, 20, 1, false},
        {"twice at one order", place + " " + place, 20, 20, 2, false},
        {"turned 30 degrees", "q 173.2 100 -100 173.2 200 200 cm /Im1 Do Q", 20, 20, 1, true},
        {"inside DoNotConvert", "/Vexel::DoNotConvert BMC " + place + " EMC", 20, 20, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn d = DrawImage(c.content, std::string("rules_") + std::to_string(&c - cases), c.width, c.height);
        EXPECT_EQ(d.bitmaps.size(), c.tokens);
        EXPECT_EQ(d.tokenizer->statistics.unplaceableImage, c.unplaceable);
    }
}

// An image mask takes the fill colour with alpha 0; a fill alpha below 200
// does too; both mark the page's graphics complex.
TEST_F(PdfPageObjects, MaskAndAlphaColours)
{
    {
        Vexel::Testing::PageFixture f;
        f.resources = "/XObject << /M 6 0 R >>";
        f.content = "1 0 0 rg q 200 0 0 200 100 100 cm /M Do Q";
        f.streams = {{"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true", std::string(32, '\x55')}};
        const Drawn d = DrawFixture(f, "mask", Default());
        ASSERT_EQ(d.bitmaps.size(), 1u);
        EXPECT_EQ(static_cast<std::uint32_t>(d.bitmaps[0]->fillColor), 0x00FF0000u);
        EXPECT_TRUE(d.tokenizer->statistics.complexGraphics);
    }
    {
        Vexel::Testing::PageFixture f;
        f.resources = "/XObject << /Im1 7 0 R >> /ExtGState << /A 6 0 R >>";
        f.content = "/A gs q 200 0 0 200 100 100 cm /Im1 Do Q";
        f.objects = {"<< /Type /ExtGState /ca 0.5 >>"};
        f.streams = {{ImageEntries(20, 20), RgbSamples(20, 20)}};
        const Drawn d = DrawFixture(f, "alpha", Default());
        ASSERT_EQ(d.bitmaps.size(), 1u);
        EXPECT_EQ(static_cast<std::uint32_t>(d.bitmaps[0]->fillColor) >> 24, 0u);
    }
}

// Through the monitor, inside two forms under a clip that is no rectangle,
// the image paints alone: the fills before and after it leave no trace,
// and where the clip lets it through its pixels are the direct path's.
TEST_F(PdfPageObjects, MonitorPathPaintsOnlyItsOperator)
{
    Vexel::Testing::PageFixture f;
    f.resources = "/XObject << /F1 6 0 R >>";
    f.content = "1 0 0 rg 0 0 612 792 re f /F1 Do 0 g 0 0 612 792 re f";
    f.streams = {
        {"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /F2 7 0 R >> >>",
         "0 0 1 rg 0 0 50 50 re f /F2 Do"},
        {"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /Im1 8 0 R >> >>",
         "q " + Circle(200, 200, 120) + "W n 200 0 0 200 100 100 cm /Im1 Do Q 0 1 0 rg 0 0 612 792 re f"},
        {ImageEntries(20, 20), RgbSamples(20, 20)},
    };
    const Drawn d = DrawFixture(f, "monitor", Default());
    ASSERT_EQ(d.bitmaps.size(), 1u);
    const Bitmap& b = d.bitmaps[0]->bitmap;
    ASSERT_TRUE(b.HasAlpha());
    ASSERT_EQ(b.GetWidth(), 20u);
    ASSERT_EQ(b.GetHeight(), 20u);
    // The centre lies inside the circle, the corners outside it.
    const std::uint8_t* corner = b.GetPixels().data();
    EXPECT_EQ(corner[3], 0);
    double sum = 0;
    int n = 0;
    for (std::uint32_t y = 5; y < 15; ++y)
        for (std::uint32_t x = 5; x < 15; ++x) {
            const std::uint8_t* p = b.GetPixels().data() + y * b.GetStride() + x * 4;
            EXPECT_EQ(p[3], 255);
            const int want[3] = {8 * int(x), 8 * int(y), 100};
            for (int c = 0; c < 3; ++c, ++n)
                sum += std::abs(int(p[c]) - want[c]);
        }
    EXPECT_LE(sum / n, 2.0);
    EXPECT_TRUE(d.bitmaps[0]->clipped);
}

// A reference proxy (Ref, Metadata and PieceInfo) is passed over by the
// collecting walk; with two of the three it is walked.
TEST_F(PdfPageObjects, ReferenceProxiesAreNotWalked)
{
    const std::pair<std::string, std::size_t> cases[] = {
        {"/Metadata 9 0 R /PieceInfo << >>", 0},
        {"/Metadata 9 0 R", 1},
        {"/PieceInfo << >>", 1},
    };
    for (const auto& [entries, bitmaps] : cases) {
        Vexel::Testing::PageFixture f;
        f.resources = "/XObject << /F1 6 0 R >>";
        f.content = "/F1 Do";
        f.streams = {
            {"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /F2 7 0 R >> >>",
             "/F2 Do"},
            {"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Ref << /F (other.pdf) /Page 0 >> " + entries +
                 " /Resources << /XObject << /Im1 8 0 R >> >>",
             "q 200 0 0 200 100 100 cm /Im1 Do Q"},
            {ImageEntries(20, 20), RgbSamples(20, 20)},
            {"/Type /Metadata /Subtype /XML", "<x/>"},
        };
        const Drawn d = DrawFixture(f, "proxy", Default());
        EXPECT_EQ(d.bitmaps.size(), bitmaps) << entries;
    }
}

// Downsampled to ImageSPI: a 20-sample image over 200 pt at 150 dpi.
TEST_F(PdfPageObjects, DownsampledToTheImageResolution)
{
    Options options;
    options.SetImageSPI(144);
    const Drawn d = DrawImage("q 200 0 0 200 100 100 cm /Im1 Do Q", "downsampled", 20, 20, options);
    ASSERT_EQ(d.bitmaps.size(), 1u);
    EXPECT_NEAR(d.bitmaps[0]->bitmap.GetWidth(), 400, 1);
}


// Link areas: one rectangle per quadrilateral in page space, the Rect when
// a quadrilateral sticks out of it; none without QuadPoints or a URI, and
// none in mode 0.
TEST_F(PdfPageObjects, LinkAreas)
{
    Vexel::Testing::PageFixture f;
    f.content = "BT /F1 12 Tf 100 700 Td (link) Tj ET";
    f.pageEntries = "/Annots [6 0 R 7 0 R 8 0 R 9 0 R]";
    f.objects = {
        "<< /Type /Annot /Subtype /Link /Rect [100 690 300 720] /QuadPoints [100 700 150 700 150 710 100 710 "
        "160 690 200 690 200 700 160 700] /A << /S /URI /URI (http://a.example/) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /A << /S /URI /URI (http://b.example/) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [10 100 50 120] /QuadPoints [0 100 60 100 60 110 0 110] "
        "/A 10 0 R /PA << /S /URI /URI (http://c.example/) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [10 200 50 220] /QuadPoints [10 200 50 200 50 210 10 210] "
        "/A << /S /GoTo /D [3 0 R /Fit] >> >>",
        "<< /S /URI /URI (http://not-this.example/) >>",
    };
    Options options;
    const Drawn d = DrawFixture(f, "links", options);
    const auto& areas = d.tokenizer->linkAreas;
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].target, u"http://a.example/");
    EXPECT_DOUBLE_EQ(std::min(areas[0].x0, areas[0].x1), 100);
    EXPECT_DOUBLE_EQ(std::max(areas[0].x0, areas[0].x1), 150);
    EXPECT_DOUBLE_EQ(std::min(areas[0].y0, areas[0].y1), 792 - 710);
    EXPECT_DOUBLE_EQ(std::max(areas[0].y0, areas[0].y1), 792 - 700);
    EXPECT_EQ(areas[1].target, u"http://a.example/");
    EXPECT_DOUBLE_EQ(std::min(areas[1].y0, areas[1].y1), 792 - 700);
    // Sticking out: the Rect; the PA action wins over A.
    EXPECT_EQ(areas[2].target, u"http://c.example/");
    EXPECT_DOUBLE_EQ(std::min(areas[2].x0, areas[2].x1), 10);
    EXPECT_DOUBLE_EQ(std::max(areas[2].x0, areas[2].x1), 50);
    EXPECT_DOUBLE_EQ(std::min(areas[2].y0, areas[2].y1), 792 - 120);

    EXPECT_TRUE(DrawFixture(f, "links_mode0", options, true).tokenizer->linkAreas.empty());
}


// An image that is also the page's thumbnail: the object is typed once as
// either; drawing it and analysing the page end with an error of ours, not
// a stray standard exception.
TEST_F(PdfPageObjects, ThumbnailDrawnAsImage)
{
    Vexel::Testing::PageFixture f;
    f.resources = "/XObject << /Im1 6 0 R >>";
    f.pageEntries = "/Thumb 6 0 R";
    f.content = "q 200 0 0 200 100 100 cm /Im1 Do Q";
    f.streams = {{ImageEntries(20, 20), RgbSamples(20, 20)}};
    const Options options = Default();
    Document document(options, Vexel::Testing::WidePath(Vexel::Testing::WritePagePdf(f, "thumb")), "");
    const auto page = document.GetPDFPage(1);
    // The thumbnail read first and held, so that the drawing meets the
    // object typed as a plain stream (not evicted and read again as an
    // image in between).
    const SharedRecursiveLock lock(document.GetCore());
    PageHandle handle = page->GetPageADP();
    auto thumb = [&] {
        const Folian::ADP::Memory::AutoLockPtr pageLock(handle);
        return handle->Thumb;
    }();
    ASSERT_TRUE(thumb);
    const Folian::ADP::Memory::AutoLockPtr thumbLock(thumb);
    (void)thumb.operator->();
    std::string analysed = "ok";
    try {
        (void)page->GetContentInfo();
    } catch (const Quelm::Errors& e) {
        analysed = e.back().Code;
    }
    std::string drawn = "ok";
    auto draw = page->CreateDraw();
    ConversionSwitches switches = ConversionSwitches::FromOptions(options);
    try {
        draw->TokenizePage(options, std::make_shared<FontTrackers>(), &switches, nullptr);
    } catch (const Quelm::Errors& e) {
        drawn = std::string(e.back().Function) + ":" + std::to_string(e.back().Line);
    }
    std::cout << "analysis: " << analysed << "; drawing: " << drawn << "\n";
    EXPECT_EQ(drawn, "Vexel::PDF::Draw::DrawThePage:680");
    EXPECT_EQ(analysed, "ok");
}


// Widgets: under method 1 control tokens by the widget table, groups per
// parent across the page, FT and Ff inherited; under method 2 the
// appearance as a bitmap.
TEST_F(PdfPageObjects, Widgets)
{
    Vexel::Testing::PageFixture f;
    f.content = "";
    // 6 radio parent, 7 8 its kids, 9 second radio parent, 10 its kid, 11 check box without parent, 12 push
    // button, 13 text field, 14 choice, 15 appearance stream of the push button.
    f.pageEntries = "/Annots [7 0 R 10 0 R 8 0 R 11 0 R 12 0 R 13 0 R 14 0 R]";
    f.objects = {
        "<< /FT /Btn /Ff 49152 /T (r1) /Kids [7 0 R 8 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [10 10 30 30] /AS /On >>",
        "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [40 10 60 30] /AS /Off >>",
        "<< /FT /Btn /Ff 32768 /T (r2) /Kids [10 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 9 0 R /Rect [70 10 90 30] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [100 10 120 30] /AS /Yes >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /Rect [200 100 300 150] "
        "/MK << /CA (Push) /RC <FEFF00520043> >> /AP << /N 15 0 R >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 /Rect [10 200 200 220] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 393216 /Rect [10 300 200 320] "
        "/Opt [(one) [(k2) (two)] [(three)] []] >>",
        "",
    };
    f.objects.pop_back();
    f.streams = {{"/Type /XObject /Subtype /Form /BBox [0 0 100 50]", "1 0 0 rg 0 0 100 50 re f"}};
    for (int method : {1, 2}) {
        SCOPED_TRACE(method);
        const Drawn d = DrawFixture(f, "widgets" + std::to_string(method), Options(), false, method);
        EXPECT_TRUE(d.tokenizer->HasWidgets());
        std::vector<const ControlToken*> controls;
        const std::vector<const BitmapToken*>& bitmaps = d.bitmaps;
        for (Token* t = d.tokenizer->GetChainHead(); t; t = t->next)
            if (t->type == Token::kControl)
                controls.push_back(&t->AsControl());
        if (method == 2) {
            EXPECT_TRUE(controls.empty());
            ASSERT_EQ(bitmaps.size(), 1u);
            const Bitmap& b = bitmaps[0]->bitmap;
            EXPECT_EQ(b.GetWidth(), 208u);
            EXPECT_EQ(b.GetHeight(), 104u);
            const std::uint8_t* p = b.GetPixels().data() + 50 * b.GetStride() + 100 * 3;
            EXPECT_EQ(p[0], 255);
            EXPECT_LT(p[1], 20);
            EXPECT_EQ(static_cast<std::uint32_t>(bitmaps[0]->fillColor), 0xFF000000u);
            // Against the crop of its Rect from pdftoppm at the same resolution.
            std::string ppm;
            ASSERT_TRUE(Vexel::Testing::RunTool(
                {"pdftoppm", "-r", "150", "-singlefile", Vexel::Testing::ScratchFolder() + "/widgets2.pdf"}, ppm));
            std::istringstream in(ppm);
            std::string magic;
            int pw = 0, ph = 0, max = 0;
            in >> magic >> pw >> ph >> max;
            in.get();
            const std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_EQ(pixels.size(), std::size_t(pw) * ph * 3);
            const int x0 = static_cast<int>(std::lround(200 * 150 / 72.0)), y0 = static_cast<int>(std::lround(642 * 150 / 72.0));
            double sum = 0;
            for (std::uint32_t y = 0; y < b.GetHeight(); ++y)
                for (std::uint32_t x = 0; x < b.GetWidth() * 3; ++x) {
                    const double diff = double(b.GetPixels()[y * b.GetStride() + x]) -
                                        static_cast<unsigned char>(pixels[(std::size_t(y0 + y) * pw + x0) * 3 + x]);
                    sum += diff * diff;
                }
            const double mse = sum / (double(b.GetWidth()) * b.GetHeight() * 3);
            const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
            std::cout << "widget bitmap against pdftoppm -r 150: " << psnr << " dB\n";
            EXPECT_GE(psnr, 30.0);
            continue;
        }
        ASSERT_EQ(controls.size(), 7u);
        struct Want {
            std::int32_t kind;
            int flags, group;
            std::vector<Quelm::WString> items;
        };
        const Want want[] = {
            {0, 4, 1, {u"On"}},  {0, 2, 2, {u""}},    {0, 4, 1, {u"Off"}},
            {0, 2, 0, {u"Yes"}}, {0, 1, 0, {u"Push", u"RC"}}, {1, 2, 0, {}},
            {2, 3, 0, {u"one", u"two", u"three", u""}},
        };
        for (std::size_t i = 0; i < controls.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(controls[i]->kind, want[i].kind);
            EXPECT_EQ(controls[i]->flags, want[i].flags);
            EXPECT_EQ(controls[i]->groupIndex, want[i].group);
            EXPECT_EQ(controls[i]->items, want[i].items);
        }
        EXPECT_DOUBLE_EQ(controls[4]->box.x1, 200);
        EXPECT_DOUBLE_EQ(controls[4]->box.y1, 792 - 150);
    }
}

// Malformed raw operators count as absent in the content analysis: the
// page is analysed as if they were not there.
TEST_F(PdfPageObjects, ContentAnalysisPassesOverMalformedOperators)
{
    struct Case {
        const char* name;
        const char* content;
        std::uint8_t info;
    };
    const Case cases[] = {
        {"Tr 8", "8 Tr BT /F1 12 Tf 100 700 Td (Hi) Tj ET", 0x03},
        {"Tr of a name", "/Seven Tr BT /F1 12 Tf 100 700 Td (Hi) Tj ET", 0x03},
        {"Tr 3 then Tr 9", "3 Tr 9 Tr BT /F1 12 Tf 100 700 Td (Hi) Tj ET", 0x01},
        {"Do of a number", "1 Do 0 0 10 10 re f", 0x09},
        {"Do with two names", "/Im1 /Im1 Do", 0x01},
        {"Tj of a number", "BT /F1 12 Tf 100 700 Td 5 Tj ET", 0x01},
        {"quote with two operands", "BT /F1 12 Tf 100 700 Td 1 (Hi) ' ET", 0x01},
        {"double quote with two operands", "BT /F1 12 Tf 100 700 Td 1 (Hi) \" ET", 0x01},
        {"TJ of a string", "BT /F1 12 Tf 100 700 Td (Hi) TJ ET", 0x01},
        {"Do of an image after them", "8 Tr 1 Do /Im1 Do", 0x05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vexel::Testing::PageFixture f;
        f.resources = "/Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >>";
        f.content = c.content;
        f.streams = {{ImageEntries(20, 20), RgbSamples(20, 20)}};
        Document document(Options(), Vexel::Testing::WidePath(Vexel::Testing::WritePagePdf(f, "malformed")), "");
        // Analysed before anything parses the content: the raw walk.
        EXPECT_EQ(document.GetPage(1)->GetContentInfo().GetValue(), c.info);
    }
}

} // namespace
} // namespace Zorvane::Vexel::PDF
