/*
 * Checks text documents from file to pixels: pagination and page geometry, the font and its box
 * cache, progress and cancelling, and rendering with its refusals. Each test writes a small text
 * file, builds a Document on it and compares exact sizes or error frames. The expected numbers
 * follow from the fixed layout of 10-point lines on a 612 by 792 page with 36-point margins, so a
 * change to that layout breaks them. RecordingSink stands in for a caller's progress sink and
 * counts what it is told.
 */
#include "vexel/core/text/Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "quelm/ProgressReporter.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/text/Font.h"
#include "vexel/core/text/parser/Font.h"
#include "vexel/core/text/render/Renderer.h"
#include "vexel/core/text/testing/TextFiles.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel::Text {
namespace {

using Vexel::Testing::Frame;
using Vexel::Testing::HasFrames;
using Vexel::Testing::Raised;

// Numbered lines, each ended by a line feed; 72 of them fill one page, since (792 - 72) / 10 = 72.
std::string Lines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

class TextDocumentTest : public ::testing::Test {
protected:
    // Building a document matches its font against the engine's installed-font registry, so the
    // engine has to be up for the whole test.
    Vexel::Testing::EngineScope engine_;
};

TEST_F(TextDocumentTest, PagesSizesAndContent)
{
    const Text::Testing::TextFile file(Lines(150));
    Options options;
    options.SetScale(2.5);
    const Document document(options, file.Path());
    // 150 lines split as 72 + 72 + 6.
    ASSERT_EQ(document.GetPageCount(), 3u);
    for (std::uint32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const auto page = document.GetTextPage(n);
        EXPECT_EQ(page->GetNumber(), n);
        // Nothing is rotated, so all three sizes agree and only the scale shows.
        EXPECT_EQ(page->GetSize(true), (Quelm::Size<Space>{612 * 2.5, 792 * 2.5}));
        EXPECT_EQ(page->GetUnrotatedSize(), (Quelm::Size<UnrotatedSpace>{612 * 2.5, 792 * 2.5}));
        EXPECT_EQ(page->GetOriginalSize(), (Quelm::Size<OriginalSpace>{612 * 2.5, 792 * 2.5}));
        // 3 is kValid and kText together, stored by the page's constructor before any drawing.
        EXPECT_EQ(page->GetContentInfo().GetValue(), 3);
        EXPECT_TRUE(page->IsDrawn());
        // The page counts as drawn from birth, so the base refuses the turn and the rotation must
        // still be 0 afterwards.
        const Quelm::Errors rotate = Raised([&] { page->Rotate(90); });
        ASSERT_FALSE(rotate.empty());
        EXPECT_EQ(rotate.back().Code, "Vexel::inconsistency");
        EXPECT_EQ(page->GetRotation(false), 0);
        // No text drawers are installed in this test, so the factory is null.
        EXPECT_TRUE(HasFrames(Raised([&] { page->CreateDraw(); }),
                              {Frame{"Vexel::notImplemented", "Zorvane::Vexel::Text::Page::CreateDraw"}}));
    }
    // The parser's page space, y up, to the engine's, y down.
    const auto matrix = document.GetTextPage(1)->GetParserMatrix(false);
    // 36 * 2.5 = 90 across; down from the top edge, (792 - 746) * 2.5 = 115.
    EXPECT_EQ(matrix.Transform(Quelm::Point<Parser::Space>{36, 746}), (Quelm::Point<Space>{90, 115}));

    // The base refuses the number before GetTextPage gets to its cast, hence the base's code and
    // not inconsistency.
    EXPECT_EQ(Raised([&] { document.GetTextPage(4); }).back().Code, "Vexel::outOfRange");
    EXPECT_TRUE(HasFrames(Raised([&] { Document(options, u""); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Text::Document::Document"}}));
    // A file of nothing but a UTF-8 byte order mark has no text: it builds a valid document with
    // no pages.
    const Text::Testing::TextFile empty("\xEF\xBB\xBF");
    EXPECT_EQ(Document(options, empty.Path()).GetPageCount(), 0u);
    // The null parser page turns into page number 0, which the base rejects.
    EXPECT_EQ(Raised([&] { Page(nullptr, nullptr); }).back().Code, "Vexel::wrongParam");
}

TEST_F(TextDocumentTest, TheFont)
{
    const Text::Testing::TextFile file(std::string(100, 'x') + "\n");
    const Document document(Options(), file.Path());
    // 100 characters of 1229/2048 em at 10 points take about 600.1 points; with two margins of 36
    // that is about 672.1, wider than 612, so the page grows.
    EXPECT_EQ(document.GetTextPage(1)->GetSize(false).width, 100 * 10 * 1229.0 / 2048 + 72);
    Font& font = *document.GetFont();
    EXPECT_EQ(font.name, u"Courier New");
    EXPECT_TRUE(font.fixedPitch);
    EXPECT_FALSE(font.bold || font.italic || font.serif || font.script || font.symbolic || font.underline);
    EXPECT_EQ(font.primary.name, u"Courier New");
    EXPECT_FALSE(font.alternative.name.empty());
    EXPECT_EQ(font.GetCharWidth_(u'a'), 1229.0 / 2048);
    EXPECT_EQ(font.GetUnicodeValue(u'\u00E9'), u"\u00E9");
    EXPECT_TRUE(HasFrames(Raised([&] { font.GetCharWidth_(0); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Text::Font::GetCharWidth_", u"0"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { font.GetUnicodeValue(0); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Text::Font::GetUnicodeValue"}}));
    Options options;
    // TextMatrix has the value 0, which GetBoundingBox refuses before it looks at the cache.
    options.SetGlyphMetricsSource4TokenInfo(GlyphMetricsSource::TextMatrix);
    EXPECT_TRUE(HasFrames(Raised([&] { font.GetBoundingBox(options); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Text::Font::GetBoundingBox"}}));
    options.SetGlyphMetricsSource4TokenInfo(GlyphMetricsSource::FontAccurateOnly);
    const Parser::Box accurate = font.GetBoundingBox(options);
    options.SetGlyphMetricsSource4TokenInfo(GlyphMetricsSource::FontAny);
    // The changed option misses the one-entry cache and the box is read again; the option picks
    // the cache entry, not the box, so both are equal.
    EXPECT_EQ(font.GetBoundingBox(options), accurate);
    EXPECT_EQ(font.GetBoundingBox(), document.GetParser()->GetFont()->GetBoundingBox());
    EXPECT_TRUE(HasFrames(Raised([] { Font(nullptr); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Text::Font::Font"}}));
}

// Records what a sink is told; cancels once asked `cancelAfter` times.
class RecordingSink : public Quelm::ProgressSink {
public:
    // Accepts each range and offers 0 to 1000, the bounds the reports are checked against below.
    bool BeginRange(std::int64_t* low, std::int64_t* high) override
    {
        ++ranges;
        *low = 0;
        *high = 1000;
        return true;
    }
    void Report(std::int64_t value) override { reports.push_back(value); }
    void EndRange() override { ++ended; }
    // Counts first, then compares: with cancelAfter 1 the first question is answered no and the
    // second yes.
    bool IsCancelled() override { return ++asked > cancelAfter; }
    void SetStage(unsigned) override {}

    // The default of cancelAfter is far above the number of questions a test asks, so such a sink
    // does not cancel.
    int ranges = 0, ended = 0, asked = 0, cancelAfter = 1 << 30;
    std::vector<std::int64_t> reports;
};

// The page's render reports through the caller's reporter's sink, under a
// range of the glyph renderer's own (every 1000 characters, then the end),
// and a cancelled sink stops it; without an active reporter nothing is told.
TEST_F(TextDocumentTest, RenderReportsToTheCallersSink)
{
    const Text::Testing::TextFile file(Lines(72));
    const Document document(Options(), file.Path());
    const auto page = document.GetTextPage(1);
    const Quelm::Box<Space> whole{0, 0, 612, 792};
    double scale = 0.5;
    Bitmap bitmap;
    {
        RecordingSink sink;
        {
            // The inner scope destroys the reporter before the sink's last check, since the
            // reporter's own range ends only with it.
            Quelm::ProgressReporter reporter(&sink, 0, 1);
            page->Render(bitmap, whole, scale, 1, false, &reporter);
            // One range is the reporter's, the other the glyph renderer's.
            EXPECT_EQ(sink.ranges, 2);
            EXPECT_EQ(sink.ended, 1) << "the renderer's range ends with the render";
        }
        EXPECT_EQ(sink.ended, 2);
        // The page holds 9 * 6 + 63 * 7 = 495 visible characters, fewer than 1000, so only a
        // report at the start and one at the end can be counted on.
        ASSERT_GE(sink.reports.size(), 2u);
        EXPECT_EQ(sink.reports.front(), 0);
        EXPECT_EQ(sink.reports.back(), 1000);
        EXPECT_TRUE(std::is_sorted(sink.reports.begin(), sink.reports.end()));
    }
    {
        RecordingSink sink;
        sink.cancelAfter = 1;
        // Built outside the checked call, so the abort has to come from Render itself.
        Quelm::ProgressReporter reporter(&sink, 0, 1);
        EXPECT_EQ(Vexel::Testing::Raised([&] { page->Render(bitmap, whole, scale, 1, false, &reporter); })
                      .back()
                      .Code,
                  "Quelm::aborted");
    }
    {
        // A reporter the sink declined is inactive: the render tells nobody.
        struct Declining : RecordingSink {
            bool BeginRange(std::int64_t*, std::int64_t*) override
            {
                ++ranges;
                return false;
            }
        } sink;
        Quelm::ProgressReporter reporter(&sink, 0, 1);
        page->Render(bitmap, whole, scale, 1, false, &reporter);
        // The one range counted is the reporter's declined attempt; the renderer opens none.
        EXPECT_EQ(sink.ranges, 1);
        EXPECT_TRUE(sink.reports.empty());
    }
}

TEST_F(TextDocumentTest, Render)
{
    const Text::Testing::TextFile file("Hello\n");
    const Document document(Options(), file.Path());
    const auto page = document.GetTextPage(1);
    Bitmap bitmap;
    double scale = 2.0;
    const Quelm::Box<Space> whole{0, 0, 612, 792};
    page->Render(bitmap, whole, scale, 1, false, nullptr);
    EXPECT_EQ(bitmap.GetWidth(), 1224u);
    EXPECT_EQ(bitmap.GetHeight(), 1584u);
    // Gray takes one byte a pixel and rows are not padded, so the stride equals the width.
    EXPECT_EQ(bitmap.GetStride(), 1224u);
    // The first line's ink sits near the top, below the margin.
    long topInk = 0, restInk = 0;
    // Row 200 is 100 units down at scale 2, while the only line lies around 36 to 46 units, rows
    // 72 to 92.
    for (std::uint32_t y = 0; y < 1584; ++y)
        for (std::uint32_t x = 0; x < 1224; ++x)
            (y < 200 ? topInk : restInk) += 255 - bitmap.GetPixels()[y * 1224 + x];
    EXPECT_GT(topInk, 10000);
    EXPECT_EQ(restInk, 0);
    EXPECT_EQ(bitmap.GetPixels()[0], 255);

    // Model 4 has three components: 200 pixels take 600 bytes a row.
    page->Render(bitmap, Quelm::Box<Space>{0, 0, 100, 50}, scale, 4, false, nullptr);
    EXPECT_EQ(bitmap.GetWidth(), 200u);
    EXPECT_EQ(bitmap.GetStride(), 600u);
    EXPECT_EQ(bitmap.GetColorModel(), 4);

    // 0.1 * 2 rounds to 0 pixels. The result is a default Bitmap, so its colour model is 2 and not
    // the 1 asked for.
    page->Render(bitmap, Quelm::Box<Space>{0, 0, 0.1, 10}, scale, 1, false, nullptr);
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.GetColorModel(), 2);

    constexpr const char* kRender = "Zorvane::Vexel::Text::Page::Render";
    // A region of no width is an error, unlike the one above, which has a width but rounds to no
    // pixels.
    EXPECT_TRUE(HasFrames(Raised([&] { page->Render(bitmap, Quelm::Box<Space>{5, 0, 5, 10}, scale, 1, false, nullptr); }),
                          {Frame{"Vexel::wrongParam", kRender}}));
    const Quelm::Box<Space> nan{0, 0, std::nan(""), 10};
    EXPECT_TRUE(HasFrames(Raised([&] { page->Render(bitmap, nan, scale, 1, false, nullptr); }),
                          {Frame{"Vexel::wrongParam", kRender}}));
    // The component count is looked up before the renderer's pixel kind, so its frame is the one
    // raised.
    EXPECT_TRUE(HasFrames(Raised([&] { page->Render(bitmap, whole, scale, 7, false, nullptr); }),
                          {Frame{"Vexel::inconsistency", "Zorvane::Vexel::GetNumOfColorComponents", u"7"}}));
    // 612e6 by 792e6 pixels is about 4.8e17, refused before anything is allocated. It is a
    // variable because Render takes the scale by reference.
    double huge = 1e6;
    EXPECT_EQ(Raised([&] { page->Render(bitmap, whole, huge, 2, false, nullptr); }).back().Code,
              "Vexel::notEnoughResources");

    EXPECT_EQ(Document::GetParserColorModel(0), Parser::kGrayPixels);
    EXPECT_EQ(Document::GetParserColorModel(1), Parser::kGrayPixels);
    for (int model : {2, 3, 4})
        EXPECT_EQ(Document::GetParserColorModel(model), Parser::kRgbPixels);
    EXPECT_TRUE(HasFrames(
        Raised([] { Document::GetParserColorModel(5); }),
        {Frame{"Vexel::inconsistency", "Zorvane::Vexel::Text::Document::GetParserColorModel", u"5"}}));
}

} // namespace
} // namespace Zorvane::Vexel::Text
