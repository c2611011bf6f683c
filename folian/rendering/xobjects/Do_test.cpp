/*
 * Renders short content streams and checks the pixels, the monitor's events or the error raised,
 * to pin down how Do treats forms and images. The objects handed to a render are numbered from 5
 * in the order given, which is how the resource strings and the objects refer to each other. The
 * page measures 20 by 20, so a full one counts 400 painted pixels. The last test repeats its
 * renders with the load limits at zero and expects identical pages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/RenderFixture.h"
#include "quelm/Errors.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Testing::PageRender;
using Testing::RenderContent;
using Testing::RenderRequest;

// The fill is larger than the box on purpose: the number of painted pixels then tells whether the
// box clipped it.
const std::string kForm = "stream:/Type /XObject /Subtype /Form /BBox [0 0 5 5] /Matrix [1 0 0 1 5 5]|0 0 20 20 re f";

// The count of 29 is the form's 25 pixels plus a 2 by 2 square at the page origin. Had the form's
// matrix or clip stayed in force, the square would fall on pixels already painted or be cut away,
// and the count would stay at 25.
TEST(DoTest, FormsDrawWithTheirMatrixAndBox)
{
    // The 5 by 5 box, moved by the matrix to 5..10, leaves 25 pixels. The blue is set before Do
    // and not inside the form, so the form must inherit the fill colour.
    const PageRender page = RenderContent("0 0 1 rg /Fm Do", "/XObject << /Fm 5 0 R >>", {kForm});
    EXPECT_EQ(page.Painted(255), 25u);
    // Rows count from the top: row 12 of 20 is 7 up from the bottom edge, inside the form.
    EXPECT_EQ(page.At(7, 12)[2], 255); // device (7, 7)
    EXPECT_EQ(page.At(7, 12)[0], 0);
    // Unclipped, the fill starts at (5, 5) and runs off the page, so 15 by 15 pixels remain, which
    // makes 225.
    RenderRequest noClip;
    noClip.options.applyClipping = 0;
    EXPECT_EQ(RenderContent("/Fm Do", "/XObject << /Fm 5 0 R >>", {kForm}, noClip).Painted(255), 225u);
    RenderRequest noForms;
    noForms.options.renderForms = 0;
    EXPECT_EQ(RenderContent("/Fm Do", "/XObject << /Fm 5 0 R >>", {kForm}, noForms).Painted(255), 0u);
    // The form's state goes with it.
    EXPECT_EQ(RenderContent("/Fm Do 0 0 2 2 re f", "/XObject << /Fm 5 0 R >>", {kForm}).Painted(255), 29u);
    // Nothing inside a path, a pending clip or a text object.
    for (const char* content : {"0 0 m /Fm Do 1 1 l f", "0 0 1 1 re W /Fm Do n", "BT /Fm Do ET"}) {
        SCOPED_TRACE(content);
        EXPECT_EQ(RenderContent(content, "/XObject << /Fm 5 0 R >>", {kForm}).Painted(255), 0u);
    }
}

TEST(DoTest, NestedFormsAndTheMonitor)
{
    // The inner form has no resources: it uses those of the content that
    // drew it.
    const std::string outer = "stream:/Type /XObject /Subtype /Form /BBox [0 0 20 20]|/In Do";
    // Neither form has resources, so /G is looked up in those of the page, two levels up.
    const std::string inner = "stream:/Type /XObject /Subtype /Form /BBox [0 0 20 20]|/G gs 0 0 10 10 re f";
    class Events : public Renderer::Monitor {
    public:
        bool OnOperator(const ADP::Content::Operator&) override { return true; }
        void EnteringXObjectForm(const std::string& name) override { text += "+" + name; }
        void ExitingXObjectForm(const std::string& name) override { text += "-" + name; }
        std::string text;
    } events;
    RenderRequest request;
    request.monitor = &events;
    request.alpha = true;
    const PageRender page = RenderContent("/Out Do", "/XObject << /Out 5 0 R /In 6 0 R >> /ExtGState << /G << /ca 0.5 >> >>",
                                          {outer, inner}, request);
    // The exits come in reverse order of the entries, since the inner form runs to its end within
    // the outer one.
    EXPECT_EQ(events.text, "+Out+In-In-Out");
    // Half of 255, rounded up. The point lies in the inner square, so this value also shows that
    // /G was found.
    EXPECT_EQ(page.At(2, 18)[3], 128);
}

TEST(DoTest, RefusesLoopsAndUnknownNames)
{
    // Without resources of its own the form finds /Fm in those of the page, and that is the form
    // itself.
    const std::string self = "stream:/Type /XObject /Subtype /Form /BBox [0 0 20 20]|/Fm Do";
    EXPECT_EQ(Testing::Raised([&] { RenderContent("/Fm Do", "/XObject << /Fm 5 0 R >>", {self}); }),
              (std::pair<std::string, std::string>{"Folian::ERR_PDF_STRUCTURE", "formNesting"}));
    // Two forms drawing each other.
    const std::string a = "stream:/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /XObject << /B 6 0 R >> >>|/B Do";
    // Each of the two carries resources naming the other, so the loop closes only after passing
    // through both.
    const std::string b = "stream:/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /XObject << /A 5 0 R >> >>|/A Do";
    EXPECT_EQ(Testing::Raised([&] { RenderContent("/A Do", "/XObject << /A 5 0 R >>", {a, b}); }).first,
              "Folian::ERR_PDF_STRUCTURE");
    // The second part of the pair is the name that was not found, without its slash.
    EXPECT_EQ(Testing::Raised([&] { RenderContent("/Nope Do", "/XObject << /Fm 5 0 R >>", {kForm}); }),
              (std::pair<std::string, std::string>{"Folian::ERR_PDF_SYNTAX", "Nope"}));
    // No resources are passed here, yet the error is that of an unknown name and not the one for
    // resources that are not set.
    EXPECT_EQ(Testing::Raised([&] { RenderContent("/Fm Do"); }).first, "Folian::ERR_PDF_SYNTAX");
    // A chain deeper than the form limit ends in the same error: each form
    // draws the next twice.
    std::vector<std::string> chain;
    // The form at index i is object i + 5 and draws object i + 6, so these are objects 5 to 44.
    // With two draws in each, running the whole chain would reach the last form 2^40 times; the
    // limit has to end it on the first way down.
    for (int i = 0; i < 40; ++i)
        chain.push_back("stream:/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /XObject << /N " +
                        std::to_string(i + 6) + " 0 R >> >>|/N Do /N Do");
    // Object 45 draws nothing further, so the chain has an end and only its depth can raise the
    // error.
    chain.push_back("stream:/Type /XObject /Subtype /Form /BBox [0 0 20 20]|0 0 1 1 re f");
    EXPECT_EQ(Testing::Raised([&] { RenderContent("/N Do", "/XObject << /N 5 0 R >>", chain); }),
              (std::pair<std::string, std::string>{"Folian::ERR_PDF_STRUCTURE", "formNesting"}));
}

// Images paint now; the gates, the zero sizes and the bad operands keep
// them out as before.
TEST(DoTest, ImagesPaintBehindTheirGates)
{
    const std::string image = "stream:/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                              "/BitsPerComponent 8|";
    const std::string images = "/XObject << /Im 5 0 R >>";
    // An image fills the unit square, which this matrix stretches over the whole page.
    PageRender page = RenderContent("20 0 0 20 0 0 cm /Im Do", images, {image});
    EXPECT_EQ(page.Painted(255), 400u);
    EXPECT_TRUE(page.renderer->warnings.empty());
    const std::string inlineImage = "BI /W 1 /H 1 /CS /G /BPC 8 /F /AHx ID 00> EI";
    EXPECT_EQ(RenderContent("20 0 0 20 0 0 cm " + inlineImage).Painted(255), 400u);
    // The object becomes number 5, the /Im of the resources; rows with an inline image do not draw
    // it.
    struct Gate {
        std::string content, object;
    };
    const std::string stencil = "stream:/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true|";
    // The rows cover a text object and an open path for the named image, a text object for the
    // inline one, and then a zero width for both kinds.
    for (const Gate& gate : {
             Gate{"20 0 0 20 0 0 cm BT /Im Do ET", image},
             Gate{"20 0 0 20 0 0 cm 0 0 m /Im Do n", image},
             Gate{"20 0 0 20 0 0 cm BT " + std::string(inlineImage) + " ET", image},
             Gate{"20 0 0 20 0 0 cm /Im Do",
                  "stream:/Type /XObject /Subtype /Image /Width 0 /Height 1 /ColorSpace /DeviceGray "
                  "/BitsPerComponent 8|"},
             Gate{"20 0 0 20 0 0 cm BI /W 0 /H 1 /CS /G /BPC 8 ID \n EI", image},
         }) {
        SCOPED_TRACE(gate.content);
        EXPECT_EQ(RenderContent(gate.content, images, {gate.object}).Painted(255), 0u);
    }
    // A stencil paints its 0 bits in the fill colour, its 1 bits with
    // Decode [1 0]; any other Decode is refused.
    page = RenderContent("0.5 g 20 0 0 20 0 0 cm /Im Do", images, {stencil});
    EXPECT_EQ(page.Painted(255), 400u);
    // Compared with a plain fill in the same gray, so the test does not depend on how 0.5 is
    // turned into a pixel value.
    EXPECT_EQ(page.At(10, 10)[0], RenderContent("0.5 g 0 0 20 20 re f").At(10, 10)[0]);
    page = RenderContent("20 0 0 20 0 0 cm /Im Do", images,
                         {"stream:/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true /Decode [1 0]|"});
    EXPECT_EQ(page.Painted(255), 0u);
    EXPECT_EQ(Testing::RaisedCode([&] {
                  RenderContent("20 0 0 20 0 0 cm /Im Do", images,
                                {"stream:/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true "
                                 "/Decode [0.5 1]|"});
              }),
              "Folian::ERR_PDF_SYNTAX");
    // An unknown colour space name is a structure error, unlike an unknown XObject name, which is
    // a syntax error.
    EXPECT_EQ(Testing::RaisedCode([&] { RenderContent("BI /W 1 /H 1 /CS /Nope /BPC 8 /F /AHx ID 00> EI"); }),
              "Folian::ERR_PDF_STRUCTURE");
}

// Nested content whose resources lie in a form, a pattern or a Type 3 font
// that a load drops: with nothing kept loaded, every later name of the
// walk must still resolve to what it did (the sanitizers see a stale
// reference at once), and the page must look the same.
TEST(DoTest, NestedResourcesOutliveEvictions)
{
    // Sized in glyph units: with the font matrix of 0.001 and a size of 10 it comes to 7.5 units
    // on the page.
    const std::string square = "stream:/Type /XObject /Subtype /Form /BBox [0 0 750 750]|0 0 750 750 re f";
    const std::string half = "<< /Type /ExtGState /ca 0.5 >>";
    const std::string gray = "stream:/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                             "/BitsPerComponent 8 /Filter /ASCIIHexDecode|80>";
    // In the rows a nested form is drawn and a further name is then looked up in the same
    // resources, as with the second /Sq, /In or /Fm. That later lookup is the one at risk once the
    // first draw has caused a load.
    const struct {
        const char* name;
        std::string content, resources;
        std::vector<std::string> objects;
    } rows[] = {
        {"Type 3 glyphs drawing forms",
         "BT /T3 10 Tf 2 2 Td (aa) Tj ET", "/Font << /T3 5 0 R >>",
         {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
          "/LastChar 97 /Widths [1000] /Resources << /XObject << /Sq 7 0 R >> /ExtGState << /G 8 0 R >> >> >>",
          "stream:|1000 0 d0 /G gs /Sq Do 0.5 0 0 0.5 0 0 cm /Sq Do", square, half}},
        {"forms inside forms with images and fonts",
         "/Out Do", "/XObject << /Out 5 0 R >>",
         {"stream:/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /XObject << /In 6 0 R /Im 7 0 R >> "
          "/Font << /F 9 0 R >> >>|/In Do q 10 0 0 10 10 10 cm /Im Do Q BT /F 5 Tf ET /In Do q 5 0 0 5 0 10 cm /Im Do Q",
          "stream:/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /ExtGState << /G 8 0 R >> >>|"
          "/G gs 0 0 5 5 re f",
          gray, half, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}},
        {"pattern cells drawing forms",
         "/Pattern cs /P scn 0 0 20 20 re f", "/Pattern << /P 5 0 R >>",
         {"stream:/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
          "/Resources << /XObject << /Fm 6 0 R /Im 7 0 R >> >>|/Fm Do q 4 0 0 4 5 5 cm /Im Do Q /Fm Do",
          "stream:/Type /XObject /Subtype /Form /BBox [0 0 4 4]|0 0 4 4 re f", gray}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The reference page, rendered before the limits are lowered.
        const PageRender kept = RenderContent(row.content, row.resources, row.objects);
        // Guards the comparison below, which two blank pages would pass as well.
        ASSERT_GT(kept.Painted(255), 20u);
        Quelm::Limits limits = Quelm::GetLimits();
        limits.loadedStreams = 0;
        limits.loadedStreamBytes = 0;
        limits.loadedObjectBytes = 0;
        // Lives until the end of the loop body, so the next row renders its reference page under
        // the usual limits again.
        const Quelm::ScopedLimits scoped(limits);
        const PageRender dropped = RenderContent(row.content, row.resources, row.objects);
        EXPECT_EQ(dropped.pixels, kept.pixels);
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
