/*
 * Checks colour conversion by doing the same job twice: a small PDF is written in memory and
 * handed to a poppler tool, while the same samples or tint go straight to Colors, and the two
 * results may differ by at most 1 in 255. MakePdf assembles the file, then Render reads back a
 * whole page from pdftoppm, or Extract reads back the stored image from pdfimages. The cases
 * describe a colour space both as PDF text and as an object built by the fixtures, so an edit to
 * one form needs the same edit to the other. When a tool gives no result, the test is skipped, not
 * failed.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "folian/dal/colors/Colors.h"
#include "folian/dal/colors/testing/ColorFixtures.h"
#include "folian/dal/colors/testing/ToolRun.h"

// Images and tint-transform fills against poppler's renderer at 72 dpi, and images against
// what pdfimages extracts. Only spaces that end in DeviceRGB (or, for pdfimages, DeviceGray) are
// compared: poppler converts gray and CMYK without profiles.

namespace Zorvane::Folian::DAL {
namespace {

using ADP::ColorSpace;
using namespace Testing;
using Bytes = std::vector<std::uint8_t>;

// A one-page PDF of the given size; `resources` and `content` go on the
// page, `objects` are numbered from 5.
std::string MakePdf(int width, int height, const std::string& resources, const std::string& content,
                    const std::vector<std::string>& objects)
{
    // An object's number is its index here plus one, so these four are 1 to 4 and refer to each
    // other by those numbers. Adding or reordering a body would break the "2 0 R" style references
    // here, as well as the "5 0 R" that the cases use for their tint function.
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
            "] /Resources " + resources + " /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    bodies.insert(bodies.end(), objects.begin(), objects.end());
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // Taken before the object's text is appended, so it is the byte position of "N 0 obj",
        // which is what the cross-reference table has to hold.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The count includes entry 0, the head of the free list, which has no body: six bodies give "0
    // 7".
    pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        // An entry is exactly 20 bytes, made of ten digits, a space, five digits, a space, "n", a
        // space and a newline. Readers find entries by multiplying, so the space before the
        // newline has to stay.
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    // /Size is the highest object number plus one, and startxref gives the position of the word
    // "xref" saved above.
    pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Takes the dictionary entries without their angle brackets and adds /Length itself. The length
// counts the data alone, not the line break before "endstream", and comes from size(), so data
// with zero bytes in it is written whole.
std::string StreamObject(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The page rendered as RGB rows; empty when pdftoppm cannot run.
Bytes Render(const std::string& pdf, int& width, int& height)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal. The folder can only be removed once it is empty, which is why both the
    // PDF and the tool's output are unlinked before rmdir.
    char folder[] = "/tmp/plotmere-poppler-XXXXXX";
    if (!::mkdtemp(folder))
        return {};
    const std::string input = std::string(folder) + "/page.pdf", prefix = std::string(folder) + "/page";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(input, std::ios::binary) << pdf;
    std::string output;
    double cpu = 0;
    // At 72 dpi one PDF unit is one pixel, so the page size in MakePdf is also the size of the
    // picture. With -singlefile the output is named prefix.ppm, without a page number.
    const bool ran = RunTool({"pdftoppm", "-r", "72", "-singlefile", input, prefix}, "", output, cpu);
    // An EXPECT, so that a slow run is reported but the temporary files are still removed below.
    EXPECT_LT(cpu, 30.0);
    Bytes pixels;
    std::ifstream ppm(prefix + ".ppm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (ran && ppm >> magic >> width >> height >> maxValue && magic == "P6") {
        // One whitespace byte separates the header from the samples. The >> operator leaves it
        // unread, and without this call every sample would be shifted by one byte.
        ppm.get();
        pixels.resize(std::size_t(width) * height * 3);
        ppm.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    }
    ::unlink(input.c_str());
    ::unlink((prefix + ".ppm").c_str());
    ::rmdir(folder);
    return pixels;
}

// One image case in two forms: colorSpace, decode and objects go into the PDF, while space and
// decodeValues go to the converter. Both sides use bits. The first entry of objects becomes object
// 5, the number that the colour space text refers to.
struct ColorsPopplerImageCase {
    const char* name;
    std::string colorSpace; // the PDF text
    ColorSpacePtr space;
    std::uint8_t bits;
    std::string decode; // the PDF text, may be empty
    std::vector<double> decodeValues;
    std::vector<std::string> objects;
};

// Clamps to 0..1 and rounds to the nearest byte, halves upwards: 0.5 gives 127.5 and so 128.
std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::floor(std::clamp(v, 0.0, 1.0) * 255 + 0.5)); }

TEST(ColorsPoppler, Images)
{
    Converter c;
    const int width = 16, height = 4;
    // The length is given because the table contains zero bytes, at which a plain C string would
    // end. Four entries of three bytes make 12: entry 1 is F0 80 00 and entry 2 is 00 40 FF.
    // Samples of 2 bits reach only 0 to 3, so no index goes past the table.
    const std::string lookup("\x10\x20\x30\xf0\x80\x00\x00\x40\xff\x99\x99\x99", 12);
    const std::string hexLookup = "<102030F0800000" "40FF999999>";
    std::vector<ColorsPopplerImageCase> cases;
    cases.push_back({"indexed", "[/Indexed /DeviceRGB 3 " + hexLookup + "]",
                     IndexedSpace(Space(ColorSpace::DeviceRGB), 3, lookup), 2, "", {}, {}});
    // Decode [3 0] turns the index round: sample 0 picks entry 3 (99 99 99) and sample 3 picks
    // entry 0.
    cases.push_back({"indexed decode", "[/Indexed /DeviceRGB 3 " + hexLookup + "]",
                     IndexedSpace(Space(ColorSpace::DeviceRGB), 3, lookup), 2, "/Decode [3 0]", {3, 0}, {}});
    // Red and blue are inverted and green is kept, so a mix-up of the components would show. The
    // first pixel's bytes 13, 110, 207 become 242, 110, 48.
    cases.push_back({"rgb decode", "/DeviceRGB", Space(ColorSpace::DeviceRGB), 8, "/Decode [1 0 0 1 1 0]",
                     {1, 0, 0, 1, 1, 0}, {}});
    // The program leaves the tint, half the tint and 1 on the stack: tint 0.5 gives 0.5, 0.25, 1.
    cases.push_back({"separation", "[/Separation /Spot /DeviceRGB 5 0 R]",
                     SeparationSpace("Spot", Space(ColorSpace::DeviceRGB), Calculator(1, 3, "{ dup 0.5 mul 1 }")),
                     8, "", {}, {StreamObject("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]", "{ dup 0.5 mul 1 }")}});
    // With one bit just the ends of the function are used: sample 0 gives C0, which is white, and
    // sample 1 gives C1.
    cases.push_back({"separation 1 bit", "[/Separation /Spot /DeviceRGB 5 0 R]",
                     SeparationSpace("Spot", Space(ColorSpace::DeviceRGB), Exponential({1, 1, 1}, {0.5, 0.25, 0})),
                     1, "", {}, {"<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.5 0.25 0] /N 1 >>"}});
    // The program keeps both inputs and adds their average as the third output. Decode inverts the
    // first component only: the first byte, 13, holds the samples 0 and 13, which become 1 and
    // 13/15.
    cases.push_back({"devicen", "[/DeviceN [/A /B] /DeviceRGB 5 0 R]",
                     DeviceNSpace({"A", "B"}, Space(ColorSpace::DeviceRGB), Calculator(2, 3, "{ 2 copy add 2 div }")),
                     4, "/Decode [1 0 0 1]", {1, 0, 0, 1},
                     {StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy add 2 div }")}});
    for (const ColorsPopplerImageCase& k : cases) {
        const std::uint8_t n = c.colors.GetCompNum(k.space);
        // Rows are padded to whole bytes. For 16 columns that is 4 bytes for one component of 2
        // bits, and 16 bytes for two components of 4 bits.
        const std::size_t rowBytes = (width * n * k.bits + 7) / 8;
        std::string samples(rowBytes * height, '\0');
        // A fixed pattern, the same on each run. As 97 is odd, the values repeat only after 256
        // bytes, and the largest case here has 192.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<char>((i * 97 + 13) & 0xFF);
        // The image is appended after the case's own objects, so that a tint function stays object
        // 5.
        std::vector<std::string> objects = k.objects;
        objects.push_back(StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                                           " /Height " + std::to_string(height) + " /ColorSpace " + k.colorSpace +
                                           " /BitsPerComponent " + std::to_string(k.bits) + " " + k.decode,
                                       samples));
        // Four fixed objects come first, so the image is object 5 without a function and object 6
        // with one.
        const std::string image = std::to_string(4 + objects.size()) + " 0 R";
        // Each image pixel covers 8 x 8 device pixels, drawn without
        // interpolation; its centre is compared.
        const int page = 8;
        // An image is drawn into the unit square, and the cm matrix stretches that square over the
        // whole page, here 128 by 32 units.
        const std::string pdf = MakePdf(width * page, height * page, "<< /XObject << /Im0 " + image + " >> >>",
                                        "q " + std::to_string(width * page) + " 0 0 " + std::to_string(height * page) +
                                            " 0 0 cm /Im0 Do Q",
                                        objects);
        int w = 0, h = 0;
        const Bytes page8 = Render(pdf, w, h);
        if (page8.empty())
            GTEST_SKIP() << "pdftoppm is not installed (scripts/install-deps)";
        // The sampling below computes its positions from these sizes, so a page of another size
        // has to stop the test here.
        ASSERT_EQ(w, width * page);
        ASSERT_EQ(h, height * page);
        Bytes rendered;
        // Picks one device pixel per image pixel and packs the result like the converter's output.
        // Image pixel x = 1, y = 0 is read at column 12, row 4, away from the edges of its square.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int i = 0; i < 3; ++i)
                    rendered.push_back(page8[(std::size_t(y * page + page / 2) * w + x * page + page / 2) * 3 + i]);
        Bytes ours(std::size_t(width) * height * 3);
        // A new table for each case, so that nothing kept for one colour space can be used for the
        // next.
        LookupTable table;
        c.colors.ConvertWholeImage(width, height, k.space, 0, k.decodeValues, k.bits,
                                   static_cast<std::int32_t>(rowBytes),
                                   reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size(), SRGB, false,
                                   8, width * 3, ours.data(), ours.size(), {}, {}, table);
        for (std::size_t i = 0; i < ours.size(); ++i)
            ASSERT_LE(std::abs(int(ours[i]) - int(rendered[i])), 1) << k.name << " byte " << i << ": " << int(ours[i]) << " " << int(rendered[i]) << " " << int(ours[i + 1]) << " " << int(rendered[i + 1]) << " " << int(ours[i + 2]) << " " << int(rendered[i + 2]);
    }
}

// Rectangles filled in a Separation space whose tint transform is each
// function type; the centre pixel against the single-colour conversion.
TEST(ColorsPoppler, TintTransformFills)
{
    Converter c;
    // Three samples of three 8-bit outputs, 9 bytes, stand at the tints 0, 0.5 and 1. Encode and
    // Decode are set here to the defaults that the PDF text leaves out: 0 to Size - 1, and the
    // Range. Tint 0.3 lands at position 0.6, so the first output lies between FF and 80, at about
    // 179.
    auto* sampled = new ADP::Function();
    sampled->FunctionType = 0;
    sampled->Domain = {0, 1};
    sampled->Range = {0, 1, 0, 1, 0, 1};
    sampled->Size = {3};
    sampled->BitsPerSample = 8;
    sampled->Encode = {0, 2};
    sampled->Decode = sampled->Range;
    sampled->data = std::string("\xff\xff\xff\x80\x40\x20\x00\x10\xff", 9);
    // Tints below the bound 0.4 use the first function and the others use the second, each
    // stretched to 0..1. Tint 0.3 becomes 0.75 in the first and gives 0.25, 0.75, 0; tint 0.45
    // becomes about 0.083 in the second.
    auto* stitching = new ADP::Function();
    stitching->FunctionType = 3;
    stitching->Domain = {0, 1};
    stitching->Functions.items = {Exponential({1, 0, 0}, {0, 1, 0}), Exponential({0, 1, 0}, {0, 0, 1})};
    stitching->Bounds = {0.4};
    stitching->StitchingEncode = {0, 1, 0, 1};
    // Each function is given as an object and as PDF text, and the two must agree. The stitching
    // case needs its parts as objects 6 and 7, directly after itself. The calculator program turns
    // t into t squared, 1 - t and 0.5, so 0.3 gives 0.09, 0.7, 0.5.
    const struct {
        const char* name;
        FunctionPtr function;
        std::vector<std::string> objects; // object 5 is the function
    } cases[] = {
        {"sampled", FunctionPtr(sampled),
         {StreamObject("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [3] /BitsPerSample 8",
                       std::string("\xff\xff\xff\x80\x40\x20\x00\x10\xff", 9))}},
        {"exponential", Exponential({1, 0.5, 0}, {0, 0.5, 1}),
         {"<< /FunctionType 2 /Domain [0 1] /C0 [1 0.5 0] /C1 [0 0.5 1] /N 1 >>"}},
        {"stitching", FunctionPtr(stitching),
         {"<< /FunctionType 3 /Domain [0 1] /Functions [6 0 R 7 0 R] /Bounds [0.4] /Encode [0 1 0 1] >>",
          "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >>",
          "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 1] /N 1 >>"}},
        {"calculator", Calculator(1, 3, "{ dup dup mul exch 1 exch sub 0.5 }"),
         {StreamObject("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]", "{ dup dup mul exch 1 exch sub 0.5 }")}},
    };
    for (const auto& k : cases) {
        const ColorSpacePtr space = SeparationSpace("Spot", Space(ColorSpace::DeviceRGB), k.function);
        // Both ends of the domain, and values inside it that fall on either side of the stitching
        // bound 0.4 and of the middle sample at 0.5.
        for (double tint : {0.0, 0.3, 0.45, 0.8, 1.0}) {
            std::ostringstream content;
            // Selects the Separation space for filling, sets the tint and fills the whole page, so
            // the centre pixel is far from any edge.
            content << "/CS0 cs " << tint << " scn 0 0 20 20 re f";
            const std::string pdf = MakePdf(20, 20, "<< /ColorSpace << /CS0 [/Separation /Spot /DeviceRGB 5 0 R] >> >>",
                                            content.str(), k.objects);
            int w = 0, h = 0;
            const Bytes rendered = Render(pdf, w, h);
            if (rendered.empty())
                GTEST_SKIP() << "pdftoppm is not installed (scripts/install-deps)";
            std::vector<double> ours;
            c.colors.ConvertColor(space, {tint}, SRGB, ours);
            // Byte offset of the middle pixel in packed RGB rows: on a 20 by 20 page, (10 * 20 +
            // 10) * 3 = 630.
            const std::size_t centre = (std::size_t(h / 2) * w + w / 2) * 3;
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(int(Byte(ours[i])) - int(rendered[centre + i])), 1)
                    << k.name << " tint " << tint << " component " << i;
        }
    }
}

// An 8-bit gray or RGB image as libpng reads a PNG of any depth or palette.
struct Png {
    // Rows are packed without padding, and channels is 1 or 3 after a successful read.
    int width = 0, height = 0, channels = 0;
    Bytes samples;
};

bool ColorsPopplerReadPng(const std::string& path, Png& png)
{
    // libpng's simplified interface needs the structure zeroed and its version set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // After the header is read, format describes the file, so gray or colour has to be taken from
    // it before it is overwritten. The new value then tells libpng which layout to deliver, with
    // palettes expanded and samples reduced to 8 bits.
    png.channels = (image.format & PNG_FORMAT_FLAG_COLOR) ? 3 : 1;
    image.format = png.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    // PNG_IMAGE_SIZE depends on the format, so it must come after the assignment above. The stride
    // of 0 in the next call means tightly packed rows.
    png.samples.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.samples.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// The first image of the page as `pdfimages -png` writes it; false when
// pdfimages cannot run or writes no PNG.
bool Extract(const std::string& pdf, Png& png)
{
    char folder[] = "/tmp/plotmere-pdfimages-XXXXXX";
    if (!::mkdtemp(folder))
        return false;
    const std::string input = std::string(folder) + "/page.pdf", prefix = std::string(folder) + "/image";
    std::ofstream(input, std::ios::binary) << pdf;
    std::string output;
    double cpu = 0;
    // pdfimages numbers its output from 000 after the prefix, hence the "-000.png" read below.
    const bool ran = RunTool({"pdfimages", "-png", input, prefix}, "", output, cpu);
    EXPECT_LT(cpu, 30.0);
    const bool read = ran && ColorsPopplerReadPng(prefix + "-000.png", png);
    ::unlink(input.c_str());
    ::unlink((prefix + "-000.png").c_str());
    ::rmdir(folder);
    return read;
}

// Writes bytes as a PDF hex string: F0 80 becomes "<F080>". The loop variable is unsigned because
// a negative char would give a negative index into the digits.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "<";
    for (unsigned char b : bytes)
        text += {digits[b >> 4], digits[b & 15]};
    return text + ">";
}

// Indexed images (with and without Decode), inverted Decode arrays, and
// Separation and DeviceN images, every byte within 1 of pdfimages' PNG.
// Left out, as the two differ by design: indexes above hival (clamped here,
// black in poppler) and 1-bit Separation images (which pdfimages writes as
// their raw bits).
TEST(ColorsPoppler, ImagesAgainstPdfimages)
{
    Converter c;
    const int width = 32, height = 8;
    // A fixed seed gives the same bytes on each run. The palette and then the samples of each case
    // are drawn from this one generator, so adding, resizing or moving a case changes the samples
    // of those after it.
    std::mt19937 rng(5);
    // 256 entries of three bytes. The 4-bit gray case uses the first 16 bytes as its own palette.
    std::string palette(768, '\0');
    for (char& b : palette)
        b = static_cast<char>(rng());
    const std::string small("\x10\x20\x30\xf0\x80\x00\x00\x40\xff\x99\x99\x99", 12);
    const std::string average = "{ 2 copy add 2 div }", product = "{ mul }";
    const ColorSpacePtr gray = Space(ColorSpace::DeviceGray), rgb = Space(ColorSpace::DeviceRGB);
    // Here decode is given only as numbers, and the loop below derives the PDF text from it. The
    // partial case squeezes blue into 0.25..0.75, so byte 0 becomes 64 and byte 255 becomes 191.
    // The index cases have a full palette for their depth (3 for 2 bits, 15 for 4, 255 for 8), so
    // no index is clamped.
    const struct {
        const char* name;
        std::string colorSpace; // the PDF text, with object 5 as its function
        ColorSpacePtr space;
        std::uint8_t bits;
        std::vector<double> decode;
        std::int32_t kind; // the kind whose profile poppler's output means
        std::string function;
    } cases[] = {
        {"indexed", "[/Indexed /DeviceRGB 3 " + Hex(small) + "]", IndexedSpace(rgb, 3, small), 2, {}, SRGB, ""},
        {"indexed decode", "[/Indexed /DeviceRGB 3 " + Hex(small) + "]", IndexedSpace(rgb, 3, small), 2, {3, 0}, SRGB,
         ""},
        {"indexed 8 bits decode", "[/Indexed /DeviceRGB 255 " + Hex(palette) + "]", IndexedSpace(rgb, 255, palette),
         8, {255, 0}, SRGB, ""},
        {"indexed gray 4 bits", "[/Indexed /DeviceGray 15 " + Hex(palette.substr(0, 16)) + "]",
         IndexedSpace(gray, 15, palette.substr(0, 16)), 4, {}, Gray18, ""},
        {"gray decode", "/DeviceGray", gray, 8, {1, 0}, Gray18, ""},
        {"gray 4 bits decode", "/DeviceGray", gray, 4, {1, 0}, Gray18, ""},
        {"gray 1 bit decode", "/DeviceGray", gray, 1, {1, 0}, Gray18, ""},
        {"rgb decode", "/DeviceRGB", rgb, 8, {1, 0, 1, 0, 1, 0}, SRGB, ""},
        {"rgb partial decode", "/DeviceRGB", rgb, 8, {0, 1, 1, 0, 0.25, 0.75}, SRGB, ""},
        {"separation", "[/Separation /Spot /DeviceRGB 5 0 R]",
         SeparationSpace("Spot", rgb, Exponential({1, 1, 1}, {0.5, 0.25, 0})), 8, {}, SRGB,
         "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.5 0.25 0] /N 1 >>"},
        {"separation gray decode", "[/Separation /Spot /DeviceGray 5 0 R]",
         SeparationSpace("Spot", gray, Exponential({1}, {0.2})), 8, {1, 0}, Gray18,
         "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0.2] /N 1 >>"},
        {"devicen decode", "[/DeviceN [/A /B] /DeviceRGB 5 0 R]",
         DeviceNSpace({"A", "B"}, rgb, Calculator(2, 3, average)), 8, {1, 0, 0, 1}, SRGB,
         StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", average)},
        {"devicen 4 bits", "[/DeviceN [/A /B] /DeviceRGB 5 0 R]",
         DeviceNSpace({"A", "B"}, rgb, Calculator(2, 3, average)), 4, {}, SRGB,
         StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", average)},
        {"devicen gray", "[/DeviceN [/A /B] /DeviceGray 5 0 R]", DeviceNSpace({"A", "B"}, gray, Calculator(2, 1, product)),
         8, {}, Gray18, StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", product)},
    };
    int worst = 0;
    for (const auto& k : cases) {
        const std::uint8_t n = c.colors.GetCompNum(k.space);
        const std::size_t rowBytes = (width * n * k.bits + 7) / 8;
        std::string samples(rowBytes * height, '\0');
        for (char& b : samples)
            b = static_cast<char>(rng());
        // The function, if there is one, must go in first to be object 5; the image follows as
        // object 6, or takes number 5 itself.
        std::vector<std::string> objects;
        if (!k.function.empty())
            objects.push_back(k.function);
        std::string decode;
        // A stream writes the shortest form, so {1, 0} becomes "/Decode [1 0]". With no values the
        // text stays empty and the key is left out, which means the default decoding.
        for (double d : k.decode) {
            std::ostringstream v;
            v << d;
            decode += (decode.empty() ? "/Decode [" : " ") + v.str();
        }
        if (!decode.empty())
            decode += "]";
        objects.push_back(StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                                           " /Height " + std::to_string(height) + " /ColorSpace " + k.colorSpace +
                                           " /BitsPerComponent " + std::to_string(k.bits) + " " + decode,
                                       samples));
        const std::string image = std::to_string(4 + objects.size()) + " 0 R";
        // The page has one unit per image pixel, but pdfimages takes the stored image, so the
        // drawing matrix does not resample what is compared.
        const std::string pdf = MakePdf(width, height, "<< /XObject << /Im0 " + image + " >> >>",
                                        "q " + std::to_string(width) + " 0 0 " + std::to_string(height) +
                                            " 0 0 cm /Im0 Do Q",
                                        objects);
        Png png;
        if (!Extract(pdf, png))
            GTEST_SKIP() << "pdfimages is not installed (scripts/install-deps)";
        ASSERT_EQ(png.width, width) << k.name;
        ASSERT_EQ(png.height, height) << k.name;
        // 1 for the gray kind and 3 for the RGB kind; it sets the size and stride of the
        // converter's output.
        const std::uint8_t m = Colors::GetCompNum(k.kind);
        // A gray result may come as RGB with three equal components.
        ASSERT_TRUE(png.channels == m || m == 1) << k.name << ": " << png.channels << " channels";
        Bytes ours(std::size_t(width) * height * m);
        LookupTable table;
        c.colors.ConvertWholeImage(width, height, k.space, 0, k.decode, k.bits, static_cast<std::int32_t>(rowBytes),
                                   reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size(), k.kind,
                                   false, 8, width * m, ours.data(), ours.size(), {}, {}, table);
        for (std::size_t p = 0; p < std::size_t(width) * height; ++p)
            for (int i = 0; i < png.channels; ++i) {
                // With a gray target, the single converted byte is compared with each channel of
                // the PNG: for pixel 5 and three channels, ours[5] against samples 15 to 17.
                const int mine = ours[p * m + (m == 1 ? 0 : i)], theirs = png.samples[p * png.channels + i];
                // Updated before the assertion, which leaves the test on a larger difference, so
                // the value printed at the end is 0 or 1.
                worst = std::max(worst, std::abs(mine - theirs));
                ASSERT_LE(std::abs(mine - theirs), 1)
                    << k.name << " pixel " << p << " component " << i << ": ours " << mine << " theirs " << theirs;
            }
    }
    std::printf("largest difference from pdfimages: %d\n", worst);
}

} // namespace
} // namespace Zorvane::Folian::DAL
