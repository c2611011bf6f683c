/*
 * Crosses a table of image rows with a table of target formats and, for each pair, builds a PDF,
 * draws its image with the renderer and lets the external tools rasterise the same bytes from
 * disk. The drawing step hands back the matrix it used, from which the edge mask and the sample
 * positions are computed. Sample values are regenerated from the row wherever they are needed, so
 * the PDF writer and the sample-centre check depend on one deterministic generator. Rasters are
 * compared top row first, while the renderer's buffer starts with the bottom row. Depending on the
 * row and the target, a low figure fails the test or is just printed.
 */
#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/dal/colors/testing/ColorFixtures.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/ContentDriver.h"
#include "folian/rendering/testing/Netpbm.h"
#include "folian/rendering/testing/PictureDriver.h"
#include "folian/rendering/testing/Tools.h"

// Pictures against mutool (-A 8) and pdftoppm: each row is written as a
// one-page PDF with one image XObject, read back through the typed layer
// (colour space, samples, Decode, SMask), drawn here through the entry
// points with the image matrix, and rendered by the peers from the same
// file. After 4 x 4 averaging nearest drawing must agree to 35 dB and
// minified drawing to 30 dB; at the centres of magnified samples our
// colour equals DAL::Colors' conversion of the decoded sample and, in the
// image's own family, mutool's within 1 level. Rows whose colour goes
// through our profiles (Lab, ICC) are listed with their figures.

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One render target and the names the peers use for it. The channel count leaves alpha out, so a
// raster's depth is channels plus one when alpha is set: 4 + 1 = 5 for cmykalpha. An empty
// pdftoppm string still runs that comparison; the code tests for nullptr, not for emptiness.
struct PicturesFormat {
    TargetFormat format;
    const char* mutool;
    const char* pdftoppm; // nullptr: not compared
    int channels;
    bool alpha;
};

const PicturesFormat kPicturesFormats[] = {
    {TargetFormat::Gray, "gray", "-gray", 1, false},        {TargetFormat::Rgb, "rgb", "", 3, false},
    {TargetFormat::Cmyk, "cmyk", nullptr, 4, false},        {TargetFormat::GrayAlpha, "grayalpha", nullptr, 1, true},
    {TargetFormat::RgbAlpha, "rgba", nullptr, 3, true},     {TargetFormat::CmykAlpha, "cmykalpha", nullptr, 4, true},
};

// The table below fills this struct by position, so a new field belongs at the end with a default;
// one inserted earlier would shift the values of the existing rows.
struct PicturesRow {
    std::string name;
    std::uint32_t width, height;
    int bits;
    std::string space; // the /ColorSpace value; empty for a stencil
    int components;    // 0 for a stencil
    // An Indexed row takes the family of its base space, not of its single component. CheckCentres
    // relies on the pair of one component and family 3 to recognise a palette index.
    int family;        // 1, 3 or 4: the target family that takes it unconverted; 0 none
    // A whole dictionary entry, key included, pasted as it stands into the image dictionary; empty
    // leaves the entry out.
    std::string decode;
    // Six matrix numbers followed by the operator. The same text goes into the page content and is
    // parsed again by PicturesOurs, so both sides draw with one matrix.
    std::string cm;
    std::string clip; // content before the image
    bool smooth = false; // gradients (minified rows) rather than random samples
    // The soft mask: none (0), its size otherwise; `maskValues` fills it
    // in turn when set, else a gradient.
    std::uint32_t maskWidth = 0, maskHeight = 0;
    Bytes maskValues;
    std::string listed; // why the row's colour differs from mutool's
    // Set this only for rows whose Decode is empty or [1 0] and whose samples cover several
    // pixels, since CheckCentres decodes no other array and reads one pixel a sample.
    bool centres = false; // the sample-centre check (magnified, upright or turned)
    std::string missMutool; // why the row may miss the figure against mutool
};

// The 15 is the highest index, so the hex string that follows must hold 16 entries of three bytes,
// 96 digits, which is what Lookup returns.
const char* kIndexed = "[/Indexed /DeviceRGB 15 <";

// Builds the palette by formula, so that neighbouring entries and the channels of an entry differ
// clearly. Entry 0 is 13, 104, 195, written 0d68c3; entry 1 is 50, 141, 232.
std::string Lookup()
{
    std::string hex;
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) {
            const int v = (i * 37 + c * 91 + 13) % 256;
            hex += digits[v >> 4];
            hex += digits[v & 15];
        }
    return hex;
}

std::vector<PicturesRow> PicturesRows()
{
    // Maps the unit square to x 2..98 and y 10..90. With 12 x 10 samples each one covers exactly 8
    // x 8 pixels, and a margin of bare page stays around the picture.
    const std::string up = "96 0 0 80 2 10 cm";
    std::vector<PicturesRow> rows = {
        {"gray 8 upright", 12, 10, 8, "/DeviceGray", 1, 1, "", up, "", false, 0, 0, {}, "", true},
        {"gray 1", 12, 10, 1, "/DeviceGray", 1, 1, "", up, "", false, 0, 0, {}, "", true},
        {"gray 2", 12, 10, 2, "/DeviceGray", 1, 1, "", up, "", false, 0, 0, {}, "", true},
        {"gray 4", 12, 10, 4, "/DeviceGray", 1, 1, "", up, "", false, 0, 0, {}, "", true},
        {"gray 16", 12, 10, 16, "/DeviceGray", 1, 1, "", up, "", false, 0, 0, {}, "", true},
        {"gray Decode [1 0]", 12, 10, 8, "/DeviceGray", 1, 1, "/Decode [1 0]", up, "", false, 0, 0, {}, "", true},
        {"rgb upright", 12, 10, 8, "/DeviceRGB", 3, 3, "", up, "", false, 0, 0, {}, "", true},
        {"rgb 90", 12, 10, 8, "/DeviceRGB", 3, 3, "", "0 96 -80 0 90 2 cm", "", false, 0, 0, {}, "", true},
        {"rgb 180", 12, 10, 8, "/DeviceRGB", 3, 3, "", "-96 0 0 -80 98 90 cm", "", false, 0, 0, {}, "", true},
        {"rgb 270", 12, 10, 8, "/DeviceRGB", 3, 3, "", "0 -96 80 0 10 98 cm", "", false, 0, 0, {}, "", true},
        {"rgb 45", 12, 10, 8, "/DeviceRGB", 3, 3, "", "48 48 -40 40 50 4 cm", "", false, 0, 0, {}, "", true},
        {"rgb mirrored", 12, 10, 8, "/DeviceRGB", 3, 3, "", "-96 0 0 80 98 10 cm", "", false, 0, 0, {}, "", true},
        {"cmyk upright", 12, 10, 8, "/DeviceCMYK", 4, 4, "", up, "", false, 0, 0, {}, "", true},
        {"indexed 4", 12, 10, 4, std::string(kIndexed) + Lookup() + ">]", 1, 3, "", up, "", false, 0, 0, {}, "",
         true},
        {"lab", 12, 10, 8, "[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>]", 3, 0, "", up, "",
         false, 0, 0, {}, "Lab goes through our profiles", false},
        {"icc", 12, 10, 8, "[/ICCBased 7 0 R]", 3, 0, "", up, "", false, 0, 0, {},
         "ICC goes through our profiles", false},
        {"magnified 8x", 6, 5, 8, "/DeviceRGB", 3, 3, "", "48 0 0 40 20 30 cm", "", false, 0, 0, {}, "", true},
        {"minified 4x", 400, 360, 8, "/DeviceRGB", 3, 3, "", "100 0 0 90 0 5 cm", "", true, 0, 0, {}, "", false},
        {"stencil", 24, 20, 1, "", 0, 0, "", up, "", false, 0, 0, {}, "", false},
        {"stencil Decode [1 0]", 24, 20, 1, "", 0, 0, "/Decode [1 0]", up, "", false, 0, 0, {}, "", false},
        {"stencil filtered", 400, 360, 1, "", 0, 0, "", "100 0 0 90 0 5 cm", "", true, 0, 0, {}, "", false},
        {"smask 0 128 255", 3, 1, 8, "/DeviceRGB", 3, 3, "", "90 0 0 60 5 20 cm", "", false, 3, 1, {0, 128, 255}, "",
         false},
        {"smask quarter resolution", 32, 32, 8, "/DeviceGray", 1, 1, "", "64 0 0 64 18 18 cm", "", true, 8, 8, {}, "",
         false},
        {"clip edge across half a pixel", 12, 10, 8, "/DeviceGray", 1, 1, "", up, "20.5 0 50 100 re W n", false, 0, 0,
         {}, "", false, "mutool clips images to whole pixels: the half-covered column is full there"},
    };
    return rows;
}

// Lays samples out as PDF image data: the highest bit comes first, 16-bit values have the high
// byte first, and every row starts on a new byte. Values must be below 2^bits, because narrow ones
// are ORed in and a larger one would spill into its neighbours.
Bytes Pack(const std::vector<unsigned>& values, std::uint32_t w, std::uint32_t h, int n, int bits)
{
    // Rounds each row up to whole bytes: 12 one-bit samples take (12 + 7) / 8 = 2 bytes, the last
    // four bits staying zero.
    const std::size_t stride = (std::size_t(w) * n * bits + 7) / 8;
    Bytes out(stride * h, 0);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::size_t i = 0; i < std::size_t(w) * n; ++i) {
            const unsigned v = values[y * std::size_t(w) * n + i];
            if (bits == 16) {
                out[y * stride + 2 * i] = std::uint8_t(v >> 8);
                out[y * stride + 2 * i + 1] = std::uint8_t(v);
                continue;
            }
            const std::size_t bit = i * bits;
            // Shifts the sample to its place counted from the top of the byte. For 4-bit samples,
            // i = 0 gives a shift of 4, the high half, and i = 1 gives 8 - 4 - 4 = 0, the low
            // half. At 8 bits the shift is 0.
            out[y * stride + bit / 8] |= std::uint8_t(v << (8 - bits - bit % 8));
        }
    return out;
}

// The sample values (0 .. 2^bits - 1) of a row.
std::vector<unsigned> Samples(const PicturesRow& row)
{
    const int n = row.components ? row.components : 1;
    const unsigned top = (1u << row.bits) - 1;
    // Seeded from the row's shape alone, so every call for a row yields the same values.
    // CheckCentres needs this: it calls Samples again rather than reading the values back from the
    // PDF.
    std::mt19937 rng(std::uint32_t(row.width * 131 + row.height * 7 + row.bits + n));
    std::vector<unsigned> values(std::size_t(row.width) * row.height * n);
    for (std::uint32_t y = 0; y < row.height; ++y)
        for (std::uint32_t x = 0; x < row.width; ++x)
            for (int c = 0; c < n; ++c) {
                unsigned& v = values[(std::size_t(y) * row.width + x) * n + c];
                // Smooth rows get a checkerboard of 40-sample squares at one bit, and otherwise a
                // sine that stays within 0 .. top, with a different frequency along x for each
                // component. In the stencil drawn 400 samples to 100 pixels a square is 10 pixels
                // wide.
                if (row.smooth)
                    v = row.bits == 1 ? (((x / 40) + (y / 40)) % 2)
                                      : unsigned(top * (0.5 + 0.5 * std::sin(x * 0.02 * (c + 1) + y * 0.015)));
                else
                    v = rng() % (top + 1);
                if (row.components == 1 && row.space != "/DeviceGray" && v > 15)
                    v %= 16; // indexed
            }
    return values;
}

// Fills the mask with one byte a sample. Without listed values it runs 0, 37, 74 and so on,
// wrapping at 256, so the eighth byte is 259 - 256 = 3; steep steps remain between neighbours.
Bytes MaskBytes(const PicturesRow& row)
{
    Bytes mask(std::size_t(row.maskWidth) * row.maskHeight);
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = row.maskValues.empty() ? std::uint8_t((i * 37) % 256) : row.maskValues[i % row.maskValues.size()];
    return mask;
}

// Black in the target's own family, because a stencil is painted with the current fill colour.
// Staying in the family keeps the peers' colour conversions out of the stencil rows, and
// PicturesOurs must use the same ink.
std::string PicturesInk(const PicturesFormat& f)
{
    return f.channels == 1 ? "0 g " : f.channels == 3 ? "0 0 0 rg " : "0 0 0 1 k ";
}

// Writes the whole file for one row and target. The object numbers are fixed: the image is 5,
// which PicturesOurs and CheckCentres open by number, its soft mask is 6, and the profile is 7,
// which the ICC row's colour space names.
std::string PicturesMakePdf(const PicturesRow& row, const PicturesFormat& f)
{
    COS::Testing::PdfText pdf("%PDF-1.4\n");
    pdf.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
               "/Resources << /XObject << /Im0 5 0 R >> >> >>");
    // The clip comes before the matrix, so its rectangle is in page units rather than in the
    // image's unit square. PicturesOurs applies the two in the same order.
    pdf.Stream(4, "", PicturesInk(f) + "q " + row.clip + " " + row.cm + " /Im0 Do Q");
    std::ostringstream entries;
    entries << "/Type /XObject /Subtype /Image /Width " << row.width << " /Height " << row.height;
    if (row.components == 0)
        entries << " /ImageMask true";
    else
        entries << " /ColorSpace " << row.space << " /BitsPerComponent " << row.bits;
    entries << " " << row.decode;
    if (row.maskWidth)
        entries << " /SMask 6 0 R";
    const Bytes samples = Pack(Samples(row), row.width, row.height, row.components ? row.components : 1, row.bits);
    pdf.Stream(5, entries.str(), std::string(samples.begin(), samples.end()));
    if (row.maskWidth) {
        const Bytes mask = MaskBytes(row);
        std::ostringstream m;
        m << "/Type /XObject /Subtype /Image /Width " << row.maskWidth << " /Height " << row.maskHeight
          << " /ColorSpace /DeviceGray /BitsPerComponent 8";
        pdf.Stream(6, m.str(), std::string(mask.begin(), mask.end()));
    } else {
        // Keeps object 6 present in rows without a mask, so that the numbers 1 to 7 run on without
        // a gap up to the Size of 8.
        pdf.Obj(6, "null");
    }
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // The profile's bytes are taken while its handle is still open. The stream is written for
    // every row, though just the ICC row refers to it; N is 3 because an sRGB profile has three
    // components.
    pdf.Stream(7, "/N 3", DAL::Testing::ProfileBytes(srgb));
    cmsCloseProfile(srgb);
    pdf.XRef();
    pdf.Trailer("/Size 8 /Root 1 0 R");
    pdf.StartXRef();
    return pdf.Text();
}

using Testing::Raster;
using Testing::ReadNetpbm;

// Device pixels (top row first) within 1.5 pixels of the picture's edge:
// mutool does not anti-alias the edges of images.
std::vector<bool> EdgePixels(const agg::trans_affine& ctm)
{
    // The matrix takes the image's unit square to the page, so its inverse turns a pixel position
    // into image coordinates, where being inside is a test against 0 and 1.
    agg::trans_affine inverse = ctm;
    inverse.invert();
    std::vector<bool> edge(100 * 100, false);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            int inside = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Probes the pixel's centre and eight points 1.5 pixels away. Rows count from
                    // the top but page y grows upwards, so row 0 has its centre at y = 99.5.
                    double u = x + 0.5 + 1.5 * dx, v = 99 - y + 0.5 + 1.5 * dy;
                    inverse.transform(&u, &v);
                    inside += u >= 0 && u <= 1 && v >= 0 && v <= 1;
                }
            // No hits means clearly outside and nine clearly inside; a mixed count means the
            // picture's border passes nearby.
            edge[y * 100 + x] = inside != 0 && inside != 9;
        }
    return edge;
}

// The peer's pixels moved by at most one pixel towards ours: Splash lays
// the sample boundaries of turned and flipped images (and the window of
// its minifying filter) up to a pixel off, and paints one pixel past an
// image's right and bottom edges.
Raster Aligned(const Raster& ours, const Raster& peer)
{
    // Candidates are read from the untouched peer and written to a copy, so a pixel already
    // replaced cannot influence the next one. Both rasters must have the same size and depth,
    // since positions are clamped to ours.
    Raster out = peer;
    for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x) {
            // A negative value marks that no candidate has been taken yet. On equal distances the
            // first one stays, and at the page border clamping repeats the outermost pixels.
            long best = -1;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int px = std::clamp(x + dx, 0, ours.width - 1), py = std::clamp(y + dy, 0, ours.height - 1);
                    long d = 0;
                    for (int c = 0; c < ours.depth; ++c)
                        d += std::labs(long(ours.samples[(std::size_t(y) * ours.width + x) * ours.depth + c]) -
                                       long(peer.samples[(std::size_t(py) * peer.width + px) * peer.depth + c]));
                    if (best < 0 || d < best) {
                        best = d;
                        std::copy_n(&peer.samples[(std::size_t(py) * peer.width + px) * peer.depth], peer.depth,
                                    &out.samples[(std::size_t(y) * out.width + x) * out.depth]);
                    }
                }
        }
    return out;
}

// Averages both rasters over 4 x 4 blocks and turns the mean squared difference of the averages
// into decibels, so that one-pixel differences in sample boundaries weigh little. A figure of 35
// dB is a root mean square difference of about 4.5 levels, 30 dB about 8. The index is computed
// from a and used for both, so b must match it in size and depth.
double PicturesPsnr(const Raster& a, const Raster& b, const PicturesFormat& f, const std::vector<bool>* skip = nullptr)
{
    // Colour planes, or the alpha alone on targets with alpha.
    const int first = f.alpha ? f.channels : 0, count = f.alpha ? 1 : f.channels;
    const int w = a.width / 4, h = a.height / 4;
    double sum = 0;
    long blocks = 0;
    for (int by = 0; by < h; ++by)
        for (int bx = 0; bx < w; ++bx) {
            bool skipped = false;
            // One flagged pixel drops its whole block, since the average would otherwise mix edge
            // pixels in.
            for (int y = by * 4; skip && y < by * 4 + 4; ++y)
                for (int x = bx * 4; x < bx * 4 + 4; ++x)
                    skipped = skipped || (*skip)[std::size_t(y) * a.width + x];
            if (skipped)
                continue;
            ++blocks;
            for (int c = 0; c < count; ++c) {
                double ma = 0, mb = 0;
                for (int y = by * 4; y < by * 4 + 4; ++y)
                    for (int x = bx * 4; x < bx * 4 + 4; ++x) {
                        const std::size_t i = (std::size_t(y) * a.width + x) * a.depth + first + c;
                        ma += a.samples[i] / 16.0;
                        mb += b.samples[i] / 16.0;
                    }
                sum += (ma - mb) * (ma - mb);
            }
        }
    const double mse = blocks ? sum / (double(blocks) * count) : 0;
    // Equal averages would divide by zero, so they are reported as 99 dB; the same figure results
    // when every block was skipped.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Ours, through the typed layer's view of the image, flipped top-down.
Raster PicturesOurs(const std::string& pdf, const PicturesRow& row, const PicturesFormat& f,
                    Testing::TestPicture& picture, agg::trans_affine& ctm)
{
    auto document = ADP::Testing::OpenTyped(pdf);
    ADP::SwapablePtr<ADP::Stream_XObject_Image> image(document.get(), ADP::Testing::Ref(5), false);
    Functions functions;
    Colors colors(document.get(), &functions);
    const double s = 1; // 72 dpi
    const int w = 100, h = 100;
    const int depth = f.channels + (f.alpha ? 1 : 0);
    // The page before drawing: zero is transparent on alpha targets and no ink on CMYK, while gray
    // and RGB need 255 for white paper.
    Bytes pixels(std::size_t(w) * h * depth, (f.alpha || f.channels == 4) ? 0 : 255);
    // The renderer draws straight into pixels, so the vector must keep its size and outlive the
    // drawing.
    Renderer renderer(Renderer::Target{pixels.data(), std::uint32_t(w), std::uint32_t(h), w * depth, f.format, s, s});
    const double page[6] = {s, 0, 0, s, 0, 0};
    std::copy(page, page + 6, renderer.state.ctm);
    std::copy(page, page + 6, renderer.baseMatrix);
    // The clip is driven while the matrix is still the page's own; after the image matrix is set,
    // the same numbers would mean units of the image.
    if (!row.clip.empty()) {
        const double ink[4] = {0, 0, 0, 1};
        EXPECT_TRUE(Testing::DriveContent(renderer, row.clip, ink)) << row.name;
    }
    std::istringstream cm(row.cm);
    double m[6];
    for (double& v : m)
        cm >> v;
    // The image matrix acts first and the page matrix after it. The product is also the caller's
    // result, used to find the picture's edges and sample centres in device space.
    ctm = agg::trans_affine(m[0], m[1], m[2], m[3], m[4], m[5]);
    ctm.multiply(agg::trans_affine(page[0], page[1], page[2], page[3], page[4], page[5]));
    ctm.store_to(renderer.state.ctm);

    // Held while its data is read: each -> may load it again.
    const ADP::Memory::AutoLockPtr lock(image);
    // The picture must arrive freshly constructed: a stencil sets no bits or colour space here,
    // and an image without a soft mask leaves the mask fields untouched.
    picture.width = image->Width;
    picture.height = image->Height;
    picture.samples.assign(image->data.begin(), image->data.end());
    picture.decode = image->Decode;
    if (image->ImageMask) {
        picture.kind = Testing::TestPicture::Stencil;
        // The stencil's ink, one value a channel and matching PicturesInk: zeros for gray and RGB,
        // black alone for CMYK.
        picture.fill = {0, 0, 0, f.channels == 4 ? 1.0 : 0.0};
        picture.fill.resize(f.channels);
        if (f.channels == 4)
            picture.fill = {0, 0, 0, 1};
    } else {
        picture.bits = image->BitsPerComponent;
        picture.space = image->ColorSpace;
        if (image->SMask.IsSet()) {
            auto mask = image->SMask;
            const ADP::Memory::AutoLockPtr maskLock(mask);
            picture.mask.assign(mask->data.begin(), mask->data.end());
            picture.maskWidth = mask->Width;
            picture.maskHeight = mask->Height;
        }
    }
    Testing::DrawPicture(renderer, colors, picture);
    Raster out{w, h, depth, Bytes(pixels.size())};
    const std::size_t stride = std::size_t(w) * depth;
    // Reverses the row order, since the buffer's first row is the bottom of the page and the
    // peers' rasters start at the top.
    for (int y = 0; y < h; ++y)
        std::copy(pixels.begin() + std::ptrdiff_t(y * stride), pixels.begin() + std::ptrdiff_t((y + 1) * stride),
                  out.samples.begin() + std::ptrdiff_t((h - 1 - y) * stride));
    return out;
}

// At each magnified sample's centre: DAL::Colors' colour of the decoded
// sample, and in the image's family mutool's within 1 level.
void CheckCentres(const PicturesRow& row, const PicturesFormat& f, const Raster& ours, const Raster& mutool,
                  const agg::trans_affine& ctm, const std::string& what)
{
    // Alpha targets are left out, as the expected values here are plain converted colours.
    if (!row.centres || f.alpha)
        return;
    Functions functions;
    auto document = ADP::Testing::OpenTyped(PicturesMakePdf(row, f));
    ADP::SwapablePtr<ADP::Stream_XObject_Image> image(document.get(), ADP::Testing::Ref(5), false);
    Colors colors(document.get(), &functions);
    const std::vector<unsigned> values = Samples(row);
    const int n = row.components;
    const double top = double((1u << row.bits) - 1);
    // The destination is chosen by channel count, so our colours are checked exactly even on
    // targets outside the image's family, where the comparison with the peers is not enforced.
    const std::int32_t kind = f.channels == 1 ? colors.bestGray : f.channels == 3 ? colors.bestRGB : colors.bestCMYK;
    int misses = 0, peerMisses = 0;
    for (std::uint32_t sy = 0; sy < row.height; ++sy)
        for (std::uint32_t sx = 0; sx < row.width; ++sx) {
            // Image row 0 lies at the top of the unit square, hence 1 minus. In an upright 12 x 10
            // row, sample 0,0 comes to page point 6, 86, which is column 6 of row 99 - 86 = 13.
            // Rounding to a neighbouring pixel would still stay inside the 8-pixel sample.
            double x = (sx + 0.5) / row.width, y = 1 - (sy + 0.5) / row.height;
            ctm.transform(&x, &y);
            const int px = int(std::floor(x)), py = 99 - int(std::floor(y));
            if (px < 0 || px >= 100 || py < 0 || py >= 100)
                continue;
            // Decodes by hand what the image dictionary describes. A palette index stays unscaled,
            // and otherwise any Decode text is taken as [1 0]: at 8 bits a value of 51 becomes
            // 0.2, or 0.8 when inverted.
            std::vector<double> components;
            for (int c = 0; c < n; ++c) {
                const double v = values[(std::size_t(sy) * row.width + sx) * n + c];
                if (n == 1 && row.family == 3)
                    components.push_back(v); // a palette index
                else if (row.decode.empty())
                    components.push_back(v / top);
                else
                    components.push_back(1 - v / top);
            }
            std::vector<double> out;
            colors.ConvertColor(image->ColorSpace, components, kind, out);
            const std::size_t at = (std::size_t(py) * 100 + px) * ours.depth;
            for (int c = 0; c < f.channels; ++c) {
                // Clamps and rounds half up to a byte, so 0.5 gives 128. Our pixel must match this
                // exactly, with no tolerance.
                const int want = int(std::floor(std::clamp(out[c], 0.0, 1.0) * 255 + 0.5));
                // The counter advances just on a mismatch, and the first three in a call are
                // reported, which keeps one wrong conversion from flooding the log.
                if (ours.samples[at + c] != want && ++misses <= 3)
                    ADD_FAILURE() << what << ": sample " << sx << "," << sy << " channel " << c << " is "
                                  << int(ours.samples[at + c]) << ", DAL::Colors gives " << want;
                if (row.family == f.channels &&
                    std::abs(int(ours.samples[at + c]) - int(mutool.samples[at + c])) > 1 && ++peerMisses <= 3)
                    ADD_FAILURE() << what << ": sample " << sx << "," << sy << " channel " << c << " is "
                                  << int(ours.samples[at + c]) << ", mutool's " << int(mutool.samples[at + c]);
            }
        }
}

// Turns a row's name into a file name: "gray Decode [1 0]" becomes gray_Decode__1_0_.
std::string Name(std::string s)
{
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return s;
}

TEST(PicturesPeerTest, RowsAgreeWithMutoolAndPdftoppm)
{
    ASSERT_FALSE(Testing::FindTool("mutool").empty()) << "mutool is missing";
    ASSERT_FALSE(Testing::FindTool("pdftoppm").empty()) << "pdftoppm is missing";
    // The process number keeps test runs going on at the same time from overwriting each other's
    // files.
    const std::string dir = ::testing::TempDir() + "pictures_peer_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(dir);
    for (const PicturesRow& row : PicturesRows()) {
        // A smooth row with a soft mask is not minified: the 32 x 32 one is drawn at 64 x 64
        // pixels, so it keeps the stricter floor.
        const bool minified = row.smooth && row.maskWidth == 0;
        const double floor = minified ? 30 : 35;
        for (const PicturesFormat& f : kPicturesFormats) {
            const std::string base = dir + Name(row.name) + "_" + f.mutool;
            const std::string pdf = PicturesMakePdf(row, f);
            std::ofstream(base + ".pdf", std::ios::binary) << pdf;
            const std::string what = row.name + " in " + f.mutool;
            Testing::TestPicture picture;
            agg::trans_affine ctm;
            const Raster ours = PicturesOurs(pdf, row, f, picture, ctm);
            // With this variable set our raster is written beside the peers' as a PAM file, and
            // the directory survives the end of the test.
            if (std::getenv("PLOTMERE_RENDER_KEEP")) {
                std::ofstream keep(base + "_ours.pam", std::ios::binary);
                keep << "P7\nWIDTH " << ours.width << "\nHEIGHT " << ours.height << "\nDEPTH " << ours.depth
                     << "\nMAXVAL 255\nENDHDR\n";
                keep.write(reinterpret_cast<const char*>(ours.samples.data()), std::streamsize(ours.samples.size()));
            }
            // At 72 dpi the 100-unit page gives 100 x 100 pixels, the size of our buffer. PAM can
            // carry four channels and alpha, which the older Netpbm formats cannot.
            const auto end = Testing::RunTool(
                {"mutool", "draw", "-q", "-A", "8", "-r", "72", "-c", f.mutool, "-F", "pam", "-o", base + ".pam",
                 base + ".pdf"},
                30);
            ASSERT_TRUE(end.Exited && end.Code == 0) << what << ": mutool " << end.Describe();
            Raster mutool;
            ASSERT_TRUE(ReadNetpbm(base + ".pam", mutool)) << what << ": mutool's output unreadable";
            // Must hold before the comparison, which applies our depth to index both rasters.
            ASSERT_EQ(mutool.depth, ours.depth) << what;
            // On the alpha plane only the edges differ: compared away from them.
            const std::vector<bool> edge = EdgePixels(ctm);
            const double m = PicturesPsnr(ours, mutool, f, f.alpha ? &edge : nullptr);
            std::ostringstream figure;
            figure << what << ": mutool " << m << " dB";
            // A listed reason excuses a low figure against mutool alone; the pdftoppm figure below
            // still has to reach the floor.
            bool ok = m >= floor || !row.missMutool.empty();
            if (m < floor && !row.missMutool.empty())
                std::cout << "[ listed   ] " << figure.str() << " (" << row.missMutool << ")\n";
            if (f.pdftoppm) {
                Raster poppler;
                const std::string failed = Testing::RenderWithPdftoppm(base, "72", f.pdftoppm, f.channels, poppler);
                ASSERT_TRUE(failed.empty()) << what << ": " << failed;
                const double p = PicturesPsnr(ours, Aligned(ours, poppler), f);
                figure << "; pdftoppm " << p << " dB";
                ok = ok && p >= floor;
            }
            // Across families the colour goes through our profiles (the
            // peers' own conversions are simpler); alpha planes and
            // stencils in the target's ink compare on every target.
            const bool comparable = row.listed.empty() && (f.alpha || row.components == 0 || row.family == f.channels);
            // For example, the upright RGB row is enforced on rgb and on the three alpha targets,
            // while on gray and cmyk a low figure is just printed. Lab and ICC rows are printed on
            // every target.
            if (comparable)
                EXPECT_TRUE(ok) << figure.str();
            else if (!ok)
                std::cout << "[ listed   ] " << figure.str() << " ("
                          << (row.listed.empty() ? "converted through our profiles" : row.listed) << ")\n";
            if (row.listed.empty())
                CheckCentres(row, f, ours, mutool, ctm, what);
            if (std::getenv("PLOTMERE_RENDER_VERBOSE"))
                std::cout << figure.str() << "\n";
        }
    }
    if (!std::getenv("PLOTMERE_RENDER_KEEP"))
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
