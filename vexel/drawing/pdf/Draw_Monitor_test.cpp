/*
 * Draws small generated PDF pages into a Bitmap and compares the picture with one from pdftoppm or
 * Ghostscript, or with a second drawing of its own. A page fixture goes through Open, which writes
 * it to disk and makes a drawer for it; DrawThePage or Draw2ndPass then fills the Bitmap.
 * FromBitmap and ReadPpm bring both sides to the same packed RGB form, so that Psnr can score them
 * in decibels. Further tests hold hostile pages to the bitmap limit and expect an error for a form
 * exit without an entry. The peer comparisons fail, rather than skip, when the tool gives no
 * picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "quelm/Limits.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/drawing/DrawerFactories.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/drawing/pdf/testing/DrawerTest.h"
#include "vexel/core/testing/PageFixture.h"
#include "vexel/drawing/pdf/testing/RunTool.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/token/BitmapToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {
namespace {

// Rows are packed without padding, so row y starts at y * width * 3. An empty rgb stands for "no
// picture", and Psnr answers it with -1.
struct Raster {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// A binary PPM (P6, 8 bits) as the peers write it.
Raster ReadPpm(const std::string& data)
{
    Raster r;
    std::istringstream in(data);
    std::string magic;
    int max = 0;
    in >> magic;
    // Ghostscript puts a comment after the magic number.
    while (in >> std::ws && in.peek() == '#')
        in.ignore(1 << 20, '\n');
    in >> r.width >> r.height >> max;
    // One whitespace byte ends the header. Skipping with std::ws here would also swallow leading
    // samples whose value happens to equal a space or a newline.
    in.get();
    // Output that is no PPM leaves magic different or max at 0 and ends here, before width and
    // height decide how much memory to take.
    if (magic != "P6" || max != 255)
        return {};
    r.rgb.resize(std::size_t(r.width) * r.height * 3);
    // The resize has zeroed the samples, so data that ends early leaves the rest of the picture
    // black and lowers the score.
    in.read(reinterpret_cast<char*>(r.rgb.data()), std::streamsize(r.rgb.size()));
    return r;
}

// Copies row by row because the stride may be longer than width * 3. The bitmap must have three
// bytes per pixel; one with an alpha channel would come out shifted.
Raster FromBitmap(const Bitmap& b)
{
    Raster r{b.GetWidth(), b.GetHeight(), {}};
    for (std::uint32_t y = 0; y < b.GetHeight(); ++y) {
        const std::uint8_t* row = b.GetPixels().data() + std::size_t(y) * b.GetStride();
        r.rgb.insert(r.rgb.end(), row, row + std::size_t(b.GetWidth()) * 3);
    }
    return r;
}

// Over the common area; -1 when the sizes differ by more than a pixel.
double Psnr(const Raster& a, const Raster& b)
{
    // The casts come before the subtraction because the widths are unsigned: 1274 - 1275 would
    // wrap to 4294967295 instead of giving -1.
    if (a.rgb.empty() || b.rgb.empty() || std::abs(int(a.width) - int(b.width)) > 1 ||
        std::abs(int(a.height) - int(b.height)) > 1)
        return -1;
    const std::uint32_t w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    double sum = 0;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w * 3; ++x) {
            // Each raster is indexed by its own width. With widths of 1275 and 1274, a shared row
            // length would slide one picture sideways by a pixel more on every row.
            const double d = double(a.rgb[std::size_t(y) * a.width * 3 + x]) - b.rgb[std::size_t(y) * b.width * 3 + x];
            sum += d * d;
        }
    const double mse = sum / (double(w) * h * 3);
    // Equal pictures would divide by zero, so they get the fixed value 99. It is no ceiling: one
    // sample off by 1 on a 1275 x 1650 page scores about 116, so a test that expects exactly 99
    // asks for identical pictures. The 30 dB asked of the peers allows a mean squared error of
    // about 65, or 8 levels of 255.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Red grows with x and green with y, so a flipped or transposed image shows up in the score. For n
// = 32 the last step is 31 * 255 / 32 = 247.
std::string Samples(int n)
{
    std::string data;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            data += static_cast<char>(x * 255 / n);
            data += static_cast<char>(y * 255 / n);
            data += static_cast<char>(128);
        }
    return data;
}

// Text, fills, a stroke, an image and a form; the misbehaving form pops
// more than it pushed and leaves a DoNotConvert section open, which must
// not reach what follows it (the peers differ on such a form).
Vexel::Testing::PageFixture MixedPage(bool misbehaving = false)
{
    Vexel::Testing::PageFixture f;
    // The streams are referred to by object number, 6 for the image and 7 for the form, in the
    // order in which f.streams lists them. Reordering that list means changing these numbers.
    f.resources = "/Font << /F1 5 0 R >> /XObject << /Im1 6 0 R /Fm 7 0 R >>";
    // The last square is painted after the form but inside the same q, so the 10 pt shift puts it
    // at x = 410. If the form's surplus Q operators reached the page, the square would land at
    // 400.
    f.content = "0 0 1 rg 50 50 200 100 re f 4 w 1 0 0 RG 50 300 m 500 320 l S "
                "BT /F1 36 Tf 100 680 Td (Hello raster) Tj ET q 200 0 0 200 300 400 cm /Im1 Do Q "
                "q 1 0 0 1 10 0 cm /Fm Do 0 1 0 rg 400 50 100 100 re f Q";
    f.streams = {{"/Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                  Samples(32)},
                 {"/Type /XObject /Subtype /Form /BBox [0 0 612 792]",
                  misbehaving ? "Q Q .5 g 300 200 80 80 re f /Vexel::DoNotConvert BMC" : "q .5 g 300 200 80 80 re f Q"}};
    return f;
}

class PdfRaster : public Vexel::Testing::DrawerTest {
protected:
    // draw is declared after document and is therefore destroyed before it. path stays here so
    // that a peer can be run on the very file that was drawn.
    struct Drawn {
        std::string path;
        std::unique_ptr<Document> document;
        std::shared_ptr<Vexel::Draw> draw;
    };

    static Drawn Open(const Vexel::Testing::PageFixture& f, const std::string& name, const Options& options)
    {
        Drawn d;
        d.path = Vexel::Testing::WritePagePdf(f, name);
        d.document = std::make_unique<Document>(options, Vexel::Testing::WidePath(d.path), "");
        d.draw = d.document->GetPDFPage(1)->CreateDraw();
        return d;
    }

    static Raster Peer(const std::vector<std::string>& argv)
    {
        std::string out;
        if (!Vexel::Testing::RunTool(argv, out))
            return {};
        return ReadPpm(out);
    }
};

// Mode 2 paints the page as pdftoppm does; the walk's stacks come back
// even-handed from a form that misbehaves.
TEST_F(PdfRaster, ModeTwoPaintsThePage)
{
    const Options options;
    Drawn d = Open(MixedPage(), "raster_mixed", options);
    ConversionSwitches switches = ConversionSwitches::FromOptions(options);
    Bitmap out;
    DrawPageFlags flags;
    // The frames are printed and the exception is thrown on, so the test still fails but its log
    // shows the error's path.
    try {
        d.draw->DrawThePage(out, kDrawModeRaster, &options, std::make_shared<FontTrackers>(), &switches, &flags,
                            nullptr);
    } catch (const Quelm::Errors& e) {
        for (const Quelm::Error& frame : e)
            std::cerr << "  frame " << frame.Code << " " << frame.Function << " " << frame.Line << "\n";
        throw;
    }
    // The page is 612 x 792 pt: 612 * 150 / 72 = 1275 and 792 * 150 / 72 = 1650. The peer gets -r
    // 150 to match.
    ASSERT_EQ(out.GetWidth(), 1275u);
    ASSERT_EQ(out.GetHeight(), 1650u);
    const Raster peer = Peer({"pdftoppm", "-r", "150", "-singlefile", d.path});
    ASSERT_FALSE(peer.rgb.empty()) << "pdftoppm gave no picture";
    const double psnr = Psnr(FromBitmap(out), peer);
    // Written before the score is checked, so a failing run leaves both pictures behind for
    // viewing. The variable names a folder that must exist already, as ofstream creates none.
    if (const char* dump = std::getenv("PLOTMERE_RASTER_DUMP")) {
        const Raster ours = FromBitmap(out);
        std::ofstream o(std::string(dump) + "/ours.ppm", std::ios::binary);
        o << "P6\n" << ours.width << " " << ours.height << "\n255\n";
        o.write(reinterpret_cast<const char*>(ours.rgb.data()), std::streamsize(ours.rgb.size()));
        std::ofstream p(std::string(dump) + "/peer.ppm", std::ios::binary);
        p << "P6\n" << peer.width << " " << peer.height << "\n255\n";
        p.write(reinterpret_cast<const char*>(peer.rgb.data()), std::streamsize(peer.rgb.size()));
    }
    std::cout << "mode 2 against pdftoppm -r 150: " << psnr << " dB\n";
    EXPECT_GE(psnr, 30.0);
    // The text is in the tokens as well.
    const auto& tokenizer = d.draw->FindTokenizer();
    ASSERT_TRUE(tokenizer);
    EXPECT_GT(tokenizer->statistics.upright, 0u);
}

// The second pass paints what is neither text nor image, as Ghostscript
// does with both filtered; the margins crop as a table says.
TEST_F(PdfRaster, SecondPassPaintsTheBackground)
{
    const Options options;
    Drawn d = Open(MixedPage(), "raster_second", options);
    ConversionSwitches switches = ConversionSwitches::FromOptions(options);
    d.draw->TokenizePage(options, std::make_shared<FontTrackers>(), &switches, nullptr);
    DrawPageFlags flags;
    flags.raster = 1;
    Bitmap out;
    d.draw->Draw2ndPass(out, 0, &flags, 0, 0, 0, 0);
    // The picture arrives on standard output, so -q is needed: a banner ahead of the P6 would make
    // ReadPpm return nothing.
    const Raster peer = Peer({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r150",
                              "-dFILTERTEXT", "-dFILTERIMAGE", "-sOutputFile=-", d.path});
    ASSERT_FALSE(peer.rgb.empty()) << "gs gave no picture";
    const double psnr = Psnr(FromBitmap(out), peer);
    std::cout << "second pass against gs -dFILTERTEXT -dFILTERIMAGE -r150: " << psnr << " dB\n";
    EXPECT_GE(psnr, 30.0);

    struct Margins {
        double left, right, top, bottom;
        std::uint32_t width, height;
    };
    // Margins are in points, the sizes in pixels at 150 dpi. 72 pt off the left leaves (612 - 72)
    // * 150 / 72 = 1125 columns; 36 pt off the top leaves 1575 rows, and off both top and bottom
    // 1500.
    const Margins table[] = {
        {0, 0, 0, 0, 1275, 1650},
        {72, 0, 0, 0, 1125, 1650},
        {0, 72, 36, 0, 1125, 1575},
        {36, 36, 36, 36, 1125, 1500},
    };
    for (const Margins& m : table) {
        SCOPED_TRACE(std::to_string(m.left) + " " + std::to_string(m.right) + " " + std::to_string(m.top) + " " +
                     std::to_string(m.bottom));
        Bitmap cropped;
        // The same drawer serves every row of the table, so this also shows that one pass's
        // margins do not carry over into the next.
        d.draw->Draw2ndPass(cropped, 0, &flags, m.left, m.right, m.top, m.bottom);
        EXPECT_EQ(cropped.GetWidth(), m.width);
        EXPECT_EQ(cropped.GetHeight(), m.height);
    }
}

// A form that pops more than it pushed and leaves DoNotConvert open
// changes nothing after it: the page comes out as with a sound form.
TEST_F(PdfRaster, FormsCannotLeak)
{
    const Options options;
    Raster pictures[2];
    // Both forms paint the same grey square, and each round opens its own document, so a
    // difference can come only from what the form leaves behind.
    for (int bad = 0; bad < 2; ++bad) {
        Drawn d = Open(MixedPage(bad == 1), "raster_leak_" + std::to_string(bad), options);
        ConversionSwitches switches = ConversionSwitches::FromOptions(options);
        Bitmap out;
        DrawPageFlags flags;
        d.draw->DrawThePage(out, kDrawModeRaster, &options, std::make_shared<FontTrackers>(), &switches, &flags,
                            nullptr);
        pictures[bad] = FromBitmap(out);
    }
    EXPECT_EQ(Psnr(pictures[0], pictures[1]), 99);
}

// In raster mode the renderer passes a reference proxy (Ref, Metadata and
// PieceInfo) over, as the collecting walk does: the page comes out as the
// same page without the form.
TEST_F(PdfRaster, ReferenceProxiesAreNotPainted)
{
    const Options options;
    Raster pictures[2];
    for (int proxy = 0; proxy < 2; ++proxy) {
        Vexel::Testing::PageFixture f;
        f.resources = "/XObject << /Fm 6 0 R >>";
        // The form would cover the whole page in green, so painting it could not go unnoticed.
        // Both files contain it; just one invokes it.
        f.content = proxy ? "0 0 1 rg 10 10 50 50 re f /Fm Do" : "0 0 1 rg 10 10 50 50 re f";
        f.streams = {{"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Ref << /F (other.pdf) /Page 0 >> "
                      "/Metadata 7 0 R /PieceInfo << >>",
                      "0 1 0 rg 0 0 612 792 re f"},
                     {"/Type /Metadata /Subtype /XML", "<x/>"}};
        Drawn d = Open(f, "raster_proxy_" + std::to_string(proxy), options);
        ConversionSwitches switches = ConversionSwitches::FromOptions(options);
        Bitmap out;
        DrawPageFlags flags;
        d.draw->DrawThePage(out, kDrawModeRaster, &options, std::make_shared<FontTrackers>(), &switches, &flags,
                            nullptr);
        pictures[proxy] = FromBitmap(out);
    }
    EXPECT_EQ(Psnr(pictures[0], pictures[1]), 99);
}

// Hostile pages end cleanly in both walks, within the bitmap limits: a
// UserUnit of 75000 with an image, a form that draws itself, a widget
// 10^5 pt wide drawn as a bitmap.
TEST_F(PdfRaster, HostilePages)
{
    struct Case {
        const char* name;
        Vexel::Testing::PageFixture page;
    };
    Vexel::Testing::PageFixture huge = MixedPage();
    // At 150 dpi this page would be 1275 * 75000 = 95,625,000 pixels wide, far beyond what the
    // limit set below can hold.
    huge.pageEntries = "/UserUnit 75000";
    Vexel::Testing::PageFixture self;
    // Object 6 is the form itself, named X both here and in its own resources, so following each
    // Do without a stop would recurse without end.
    self.resources = "/XObject << /X 6 0 R >>";
    self.content = "/X Do 0 0 1 rg 10 10 100 100 re f";
    self.streams = {{"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /X 6 0 R >> >>",
                     "0 1 0 rg 50 50 50 50 re f /X Do"}};
    Vexel::Testing::PageFixture wide;
    wide.pageEntries = "/Annots [6 0 R]";
    wide.objects = {"<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /Rect [0 0 100000 20] /AP << /N 7 0 R >> >>"};
    wide.streams = {{"/Type /XObject /Subtype /Form /BBox [0 0 100000 20]", "1 0 0 rg 0 0 100000 20 re f"}};
    const Case cases[] = {{"UserUnit 75000", huge}, {"self-drawing form", self}, {"widget 10^5 pt wide", wide}};
    // A small bitmap limit: the huge page is drawn at the resolution that
    // fits it, as it would be under the real one.
    Quelm::Limits limits = Quelm::GetLimits();
    // 16 MiB still holds an ordinary page, which takes 1275 * 1650 * 3, about 6.3 million bytes,
    // so the other cases are not scaled down for their page size.
    limits.bitmapBytes = std::uint64_t(16) << 20;
    const Quelm::ScopedLimits scoped(limits);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Options options;
        for (int mode : {kDrawModeCollect, kDrawModeRaster}) {
            Drawn d = Open(c.page, "hostile", options);
            ConversionSwitches switches = ConversionSwitches::FromOptions(options);
            // Method 2 turns a widget's appearance into a bitmap token; without it the wide widget
            // would give the token loop below nothing to measure.
            switches.SetFormConversionMethod(2);
            Bitmap out;
            DrawPageFlags flags;
            std::string outcome = "ok";
            try {
                d.draw->DrawThePage(out, mode, &options, std::make_shared<FontTrackers>(), &switches, &flags,
                                    nullptr);
            } catch (const Quelm::Errors& e) {
                // An error of this type is an accepted outcome and its last frame's code is just
                // reported. Any other exception escapes and fails the test.
                outcome = e.back().Code;
            }
            std::cout << c.name << ", mode " << mode << ": " << outcome << ", " << out.GetWidth() << " x "
                      << out.GetHeight() << "\n";
            // Checked after an error as well; an untouched, empty bitmap passes. The product is
            // taken in 64 bits so that a huge size cannot wrap round to a small one.
            EXPECT_LE(std::uint64_t(out.GetStride()) * out.GetHeight(), Quelm::GetLimits().bitmapBytes);
            if (mode == kDrawModeRaster && outcome == "ok") {
                EXPECT_GT(out.GetWidth(), 0u);
            }
            // Drawing may have stopped before there was a tokenizer, hence the test on the
            // pointer.
            if (const auto& tokenizer = d.draw->FindTokenizer())
                for (Token* t = tokenizer->GetChainHead(); t; t = t->next)
                    if (t->type == Token::kBitmap) {
                        const Bitmap& b = t->AsBitmap().bitmap;
                        EXPECT_LE(std::uint64_t(b.GetStride()) * b.GetHeight(), Quelm::GetLimits().bitmapBytes);
                        // The lower bound keeps a drawer from meeting the limit by shrinking the
                        // picture to almost nothing.
                        EXPECT_GT(b.GetWidth(), 1000u);
                    }
        }
    }
}

// An exit the renderer never entered is the drawer's inconsistency.
TEST_F(PdfRaster, UnbalancedFormExitIsRefused)
{
    const Options options;
    Drawn d = Open(MixedPage(), "raster_exit", options);
    try {
        // The method is called through the PDF Draw type, and static_cast checks nothing at run
        // time. Nothing has been drawn yet, so no form is open.
        static_cast<Draw&>(*d.draw).ExitingXObjectForm("Fm");
        FAIL() << "no error";
    } catch (const Quelm::Errors& e) {
        EXPECT_EQ(e.back().Code, "Vexel::inconsistency");
        // The test pins the Line value as well as the code, so a change to either in the drawer
        // has to be made here too.
        EXPECT_EQ(e.back().Line, 4945);
    }
}

} // namespace
} // namespace Zorvane::Vexel::PDF
