// The renderer core beside mutool on a DeviceCMYK page, the alpha targets
// beside the opaque ones, pages of fractional size beside both peers, and
// hostile pages under a CPU bound.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "folian/cos/testing/CpuTime.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/dal/document/Document.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/PageResources.h"
#include "folian/rendering/testing/RenderFixture.h"
#include "folian/rendering/testing/Tools.h"
#include "quelm/Errors.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Testing::PageRender;
using Testing::RenderRequest;

// The stroke crosses the first rectangle and is later partly covered by the cyan one, so the
// painting order shows in the result as well as the colours.
const std::string kCmykContent = "0.1 0.5 0.9 0 k 10 10 100 50 re f 0 0 0 0.5 K 4 w 20 20 m 180 150 l S "
                                 "1 0 0 0 k 120 80 60 60 re f 0.2 0.3 0.4 0.1 k 30 120 50 50 re f";

TEST(RenderPeerTest, DeviceCmykMatchesMutool)
{
    const std::filesystem::path dir = std::filesystem::path(PLOTMERE_BINARY_DIR) / "render_peer";
    std::filesystem::create_directories(dir);
    const std::string pdf = Testing::OnePagePdf(kCmykContent, {}, {}, 200, 200);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before mutool opens it.
    std::ofstream((dir / "cmyk.pdf").string(), std::ios::binary) << pdf;
    const std::string pam = (dir / "cmyk.pam").string();
    // At 72 dpi one point is one pixel, so the 200 x 200 page yields 200 * 200 * 4 = 160000 CMYK
    // samples.
    const Folian::Testing::ChildEnd end = Testing::RunTool(
        {"mutool", "draw", "-q", "-r", "72", "-c", "cmyk", "-F", "pam", "-o", pam, (dir / "cmyk.pdf").string(), "1"}, 30);
    // A missing tool fails the test instead of skipping it.
    ASSERT_TRUE(end.Started) << "mutool is missing";
    ASSERT_TRUE(end.Exited && end.Code == 0) << end.Describe();
    std::ifstream in(pam, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The samples begin right after this marker, which is 7 bytes long with its newline; that is
    // the 7 in the size check and in the loop.
    const std::size_t start = bytes.find("ENDHDR\n");
    ASSERT_NE(start, std::string::npos);

    RenderRequest request;
    request.colorFormat = 6;
    PageRender page;
    Testing::RenderFirstPage(page, pdf, request);
    // Equal sizes are asserted first because the loop indexes both buffers with one counter.
    ASSERT_EQ(bytes.size() - start - 7, page.pixels.size());
    std::size_t close = 0;
    // Each comparison adds 0 or 1. Of the 160000 samples at least 158400 must be within 16 levels;
    // the remaining 1600 may differ by any amount.
    for (std::size_t i = 0; i < page.pixels.size(); ++i)
        close += std::abs(int(page.pixels[i]) - int(std::uint8_t(bytes[start + 7 + i]))) <= 16;
    EXPECT_GE(double(close), 0.99 * double(page.pixels.size()));
}

// Without transparency an alpha target holds the opaque render's colours
// where the page is painted over, and alpha 0 where nothing is.
TEST(RenderPeerTest, AlphaTargetsKeepTheOpaqueColours)
{
    // The content mixes CMYK and RGB colours, so whichever format is rendered, some of them have
    // to be converted on the way.
    for (const std::int32_t format : {1, 3, 6}) {
        SCOPED_TRACE(format);
        RenderRequest opaque, withAlpha;
        opaque.colorFormat = withAlpha.colorFormat = format;
        withAlpha.alpha = true;
        PageRender a, b;
        const std::string pdf = Testing::OnePagePdf(kCmykContent + " 0 0 1 rg 150 10 30 30 re f", {}, {}, 200, 200);
        Testing::RenderFirstPage(a, pdf, opaque);
        Testing::RenderFirstPage(b, pdf, withAlpha);
        const int n = a.bytesPerPixel;
        std::size_t painted = 0, empty = 0;
        for (std::size_t p = 0; p < std::size_t(a.width) * a.height; ++p) {
            const std::uint8_t* x = a.pixels.data() + p * n;
            // An alpha pixel is one byte longer than an opaque one, with the alpha last, so the
            // two buffers advance by different steps and y[n] is the alpha.
            const std::uint8_t* y = b.pixels.data() + p * (n + 1);
            // Pixels with an alpha between 0 and 255 are left out: at the edge of a shape the
            // opaque target has paper mixed into the colour and the alpha target need not.
            if (y[n] == 255) {
                ++painted;
                for (int c = 0; c < n; ++c)
                    ASSERT_EQ(x[c], y[c]) << p;
            } else if (y[n] == 0) {
                ++empty;
            }
        }
        // Keeps the comparison from passing on a blank page. The four rectangles do not overlap
        // and cover 5000 + 3600 + 2500 + 900 = 12000 of the 40000 pixels, so both counts have
        // room.
        EXPECT_GT(painted, 10000u);
        EXPECT_GT(empty, 10000u);
    }
}

// A page of fractional size is grown to whole pixels at its shown top left
// corner and keeps the scale of its resolution, as mutool draws it: squares
// on whole points near the far corners land on the same pixels, at each
// rotation (within 32 levels: mutool's coverage comes in fifteenths; a page
// stretched to the whole pixels is 90 levels off there). pdftoppm keeps the
// scale too but leaves the part pixel at the top of an upright page.
TEST(RenderPeerTest, PagesOfFractionalSizeKeepTheirScale)
{
    const std::filesystem::path dir = std::filesystem::path(PLOTMERE_BINARY_DIR) / "render_peer";
    std::filesystem::create_directories(dir);
    for (const int rotate : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotate);
        COS::Testing::PdfText pdf;
        pdf.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100.6 60.7] /Rotate " + std::to_string(rotate) +
                       " /Contents 4 0 R >>");
        // The black squares sit near opposite corners, where an error in scale or origin adds up
        // to the most; the second ends at (98, 57) on a 100.6 x 60.7 page.
        pdf.Stream(4, "", "0 g 2 2 10 10 re f 88 47 10 10 re f 0.5 g 40 20 9 30 re f");
        pdf.XRef().Trailer("/Size 5 /Root 1 0 R").StartXRef();
        // The angle is part of the name, so the four rounds do not overwrite each other's files.
        const std::string base = (dir / ("fraction" + std::to_string(rotate))).string();
        std::ofstream(base + ".pdf", std::ios::binary) << pdf.Text();
        Testing::Raster mutool, poppler;
        const std::string failed = Testing::RenderWithPeers(base + ".pdf", base, true, 72, mutool, poppler);
        ASSERT_TRUE(failed.empty()) << failed;

        const auto document =
            std::make_shared<DAL::Document>(COS::Testing::MakeStream(pdf.Text()), nullptr, DAL::DocumentSettings{});
        const auto& core = document->GetCore();
        Testing::PageRaster ours;
        Testing::RenderLeaf(core, core->GetPageLeaves().at(0), 72, 1, ours);
        const bool turned = rotate == 90 || rotate == 270;
        // Both sides round up, 100.6 to 101 and 60.7 to 61, and a quarter turn swaps them.
        ASSERT_EQ(ours.width, turned ? 61u : 101u);
        ASSERT_EQ(ours.height, turned ? 101u : 61u);
        ASSERT_EQ(mutool.width, int(ours.width));
        ASSERT_EQ(mutool.height, int(ours.height));
        // Only the size is compared with poppler; its samples are not, given the part pixel
        // described above.
        ASSERT_EQ(poppler.width, int(ours.width));
        ASSERT_EQ(poppler.height, int(ours.height));
        ASSERT_EQ(mutool.samples.size(), ours.pixels.size());
        std::size_t far = 0, painted = 0;
        for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
            far += std::abs(int(ours.pixels[i]) - int(mutool.samples[i])) > 32;
            painted += ours.pixels[i] != 255;
        }
        EXPECT_EQ(far, 0u);
        // The shapes cover 100 + 100 + 270 = 470 pixels, so a page left white by both renderers
        // cannot pass.
        EXPECT_GT(painted, 400u);
    }
}

// Each page ends, cleanly failed or partly drawn, within 5 s of CPU and
// 300 MB above the test process.
TEST(RenderPeerTest, HostilePagesEndCleanly)
{
    // Two million bytes of saves without a single restore.
    std::string manyQ;
    for (int i = 0; i < 1000000; ++i)
        manyQ += "q ";
    // The number 10^300 is written out in digits because PDF has no exponent notation. Two such
    // matrices multiply to 10^600, beyond the range of a double.
    const std::string huge = std::string("1") + std::string(300, '0');
    // The entries of objects become the PDF objects from number 5 on, which is how the resources
    // refer to them; one starting with "stream:" holds the dictionary entries, a bar and the
    // stream data.
    struct Case {
        const char* name;
        std::string content, resources;
        std::vector<std::string> objects;
        // Cases that name no size get a 20 x 20 point page. The first one asks for 14400 * 150 /
        // 72 = 30000 pixels a side, 900 million in all, which even at one byte each is well over
        // the memory bound.
        double width = 20, height = 20, scale = 1;
    } cases[] = {
        {"14400-point page at 150 dpi", "0 0 14400 14400 re f", "", {}, 14400, 14400, 150.0 / 72},
        {"self-invoking form", "/Fm Do", "/XObject << /Fm 5 0 R >>",
         {"stream:/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /XObject << /Fm 5 0 R >> >>|/Fm Do"}},
        {"Type 3 glyph showing its font", "BT /T3 10 Tf (a) Tj ET",
         "/Font << /T3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
         "/CharProcs << /a 5 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] "
         "/Resources << /Font << /T3 6 0 R >> >> >> >>",
         {"stream:|1000 0 d0 BT /T3 1 Tf (aa) Tj ET", "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] "
          "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 5 0 R >> /Encoding << /Differences [97 /a] >> "
          "/FirstChar 97 /LastChar 97 /Widths [1000] /Resources << /Font << /T3 6 0 R >> >> >>"}},
        {"soft mask setting itself", "/G gs 0 0 5 5 re f", "/ExtGState << /G 5 0 R >>",
         {"<< /SMask << /S /Alpha /G 6 0 R >> >>",
          "stream:/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /ExtGState << /G 5 0 R >> >>|/G gs "
          "0 0 20 20 re f"}},
        {"pattern inside its own cell", "/Pattern cs /P scn 0 0 20 20 re f", "/Pattern << /P 5 0 R >>",
         {"stream:/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
          "/Resources << /Pattern << /P 5 0 R >> >>|/Pattern cs /P scn 0 0 5 5 re f"}},
        {"a million q", manyQ + "0 0 5 5 re f", "", {}},
        {"image of 2^31 x 2^31 on 1 KB", "/Im Do", "/XObject << /Im 5 0 R >>",
         {"stream:/Type /XObject /Subtype /Image /Width 2147483648 /Height 2147483648 /ColorSpace /DeviceGray "
          "/BitsPerComponent 8|" + std::string(1024, 'x')}},
        {"Tf 10^30", "BT /F1 " + std::string("1") + std::string(30, '0') + " Tf (H) Tj ET",
         "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>", {}},
        {"cm 10^300 twice", huge + " 0 0 " + huge + " 0 0 cm " + huge + " 0 0 " + huge + " 0 0 cm 0 0 1 1 re f "
         "BT /F1 12 Tf (H) Tj ET", "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = Testing::OnePagePdf(c.content, c.resources, c.objects, c.width, c.height);
        // Each case has its own process, so a crash or an exhausted CPU limit ends only that
        // child, and the peak memory belongs to that case alone.
        const Folian::Testing::ChildEnd end = Folian::Testing::RunInChild(
            [&] {
                RenderRequest request;
                request.scale = c.scale;
                PageRender page;
                try {
                    Testing::RenderFirstPage(page, pdf, request);
                } catch (const Quelm::Errors& e) {
                    // Raising is an accepted outcome as long as the error list says something; an
                    // empty one makes the child exit with 2 and fails the case.
                    return e.empty() ? 2 : 0;
                }
                return 0;
            },
            Folian::Testing::CpuLimit(5));
        // Rejects a child that was killed as well as one that returned a code other than 0.
        EXPECT_TRUE(end.Exited && end.Code == 0) << end.Describe();
        EXPECT_LE(end.PeakKiBAboveParent(), 300L * 1024);
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
