#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/adp/testing/PaintFixtures.h"
#include "folian/cos/testing/CpuTime.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/dal/paint/MaskBitmap.h"
#include "folian/dal/paint/testing/MaskRuns.h"

// Masks against poppler's: the stencil masks and soft masks that pdfimages
// extracts, and the colour-key masks as the alpha of pdftocairo's
// transparent rendering (pdfimages does not extract those). Every file is
// made here and read by both sides.

namespace Zorvane::Folian::DAL {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A run judged by its CPU time; false when it fails.
bool Run(const std::vector<std::string>& argv)
{
    Folian::Testing::ChildGroup group(Folian::Testing::CpuLimit(30));
    if (!group.Spawn(0, argv, ""))
        return false;
    std::size_t tag = 0;
    Folian::Testing::ChildEnd end;
    if (!group.Wait(tag, end))
        return false;
    EXPECT_FALSE(end.OverTime()) << argv[0] << ": " << end.Describe();
    return end.Exited && end.Code == 0;
}

// A PNG as 8-bit samples of one channel: gray, or the alpha of RGBA.
bool ReadPng(const std::string& path, bool alpha, std::uint32_t& width, std::uint32_t& height, Bytes& samples)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_GRAY;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = image.width;
    height = image.height;
    if (!alpha) {
        samples = std::move(pixels);
        return true;
    }
    samples.clear();
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        samples.push_back(pixels[i]);
    return true;
}

enum class MaskSource { Stencil, SoftMask, ColorKey };

struct MaskBitmapPopplerCase {
    const char* name;
    MaskSource source;
    std::uint32_t width, height; // of the mask's source
    std::string space;           // the PDF text of the colour space (soft masks and colour keys)
    int components, bits;
    std::string extra;        // entries of the mask source: Decode, or the image's Mask array
    std::size_t keep = 0;     // bytes of the source data kept; 0 all of them
    bool swapped = false;     // a stencil mask with Decode [1 0]
    std::uint8_t zero = 0;    // our value for a missing sample
};

std::size_t RowBytes(const MaskBitmapPopplerCase& k) { return (std::size_t(k.width) * k.components * k.bits + 7) / 8; }

// The file: object 5 the image, drawn 8 x 8 points a pixel, object 6 its
// mask source when that is a stream of its own.
std::string MakeFile(const MaskBitmapPopplerCase& k, const std::string& data)
{
    const int scale = 8;
    std::string image, mask;
    const std::string size = "/Width " + std::to_string(k.width) + " /Height " + std::to_string(k.height);
    const std::string samples(std::size_t(k.width) * k.height, '\x7f');
    if (k.source == MaskSource::ColorKey) {
        image = "/Type /XObject /Subtype /Image " + size + " /ColorSpace " + k.space + " /BitsPerComponent " +
                std::to_string(k.bits) + " " + k.extra;
    } else {
        // The painted image has a size of its own: the mask is not resampled.
        image = "/Type /XObject /Subtype /Image /Width 6 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 8 " +
                std::string(k.source == MaskSource::Stencil ? "/Mask" : "/SMask") + " 6 0 R";
        mask = k.source == MaskSource::Stencil ? "/Type /XObject /Subtype /Image " + size + " /ImageMask true " + k.extra
                                           : "/Type /XObject /Subtype /Image " + size + " /ColorSpace " + k.space +
                                                 " /BitsPerComponent " + std::to_string(k.bits) + " " + k.extra;
    }
    const std::string w = std::to_string(k.width * scale), h = std::to_string(k.height * scale);
    const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
    COS::Testing::PdfText pdf("%PDF-1.7\n");
    pdf.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
                   "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>");
    pdf.Stream(4, "", content);
    if (k.source == MaskSource::ColorKey) {
        pdf.Stream(5, image, data);
    } else {
        pdf.Stream(5, image, std::string(18, '\x40'));
        pdf.Stream(6, mask, data);
    }
    pdf.XRef().Trailer("/Size 7 /Root 1 0 R").StartXRef();
    return pdf.Text();
}

// Poppler's mask, one byte a pixel of the mask's source; false when the
// tool cannot run.
bool PopplerMask(const MaskBitmapPopplerCase& k, const std::string& file, std::uint32_t& width, std::uint32_t& height, Bytes& mask)
{
    const std::string tool = Folian::Testing::FindTool(k.source == MaskSource::ColorKey ? "pdftocairo" : "pdfimages");
    if (tool.empty())
        return false;
    char folder[] = "/tmp/plotmere-masks-XXXXXX";
    if (!::mkdtemp(folder))
        return false;
    const std::string input = std::string(folder) + "/file.pdf", prefix = std::string(folder) + "/out";
    std::ofstream(input, std::ios::binary) << file;
    bool read = false;
    if (k.source == MaskSource::ColorKey) {
        Bytes alpha;
        std::uint32_t w = 0, h = 0;
        read = Run({tool, "-png", "-transp", "-r", "72", "-singlefile", input, prefix}) &&
               ReadPng(prefix + ".png", true, w, h, alpha);
        // The centre of each image pixel's 8 x 8 block.
        if (read && w == k.width * 8 && h == k.height * 8) {
            width = k.width;
            height = k.height;
            mask.clear();
            for (std::uint32_t y = 0; y < height; ++y)
                for (std::uint32_t x = 0; x < width; ++x)
                    mask.push_back(alpha[std::size_t(y * 8 + 4) * w + x * 8 + 4]);
        }
        ::unlink((prefix + ".png").c_str());
    } else {
        // The image is -000, its mask -001.
        read = Run({tool, "-png", input, prefix}) && ReadPng(prefix + "-001.png", false, width, height, mask);
        ::unlink((prefix + "-000.png").c_str());
        ::unlink((prefix + "-001.png").c_str());
    }
    ::unlink(input.c_str());
    ::rmdir(folder);
    return read;
}

// Rule of the comparison. pdfimages writes a stencil mask's raw samples,
// Decode ignored, white (255) where a sample is 0: our 255 marks where the
// image is painted, so ours equal its bytes under the default Decode and
// their complement under [1 0]. Soft masks it writes through their Decode,
// as we do. Where the data ends early poppler reads samples of all ones
// and we read zeros, so pixels past the data are checked against our zero
// value only.
TEST(MaskBitmapPoppler, StencilSoftAndColorKeyMasksAsPopplerMakesThem)
{
    const std::string rgb = "/DeviceRGB", gray = "/DeviceGray";
    const MaskBitmapPopplerCase cases[] = {
        {"stencil", MaskSource::Stencil, 19, 5, "", 1, 1, "", 0, false, 255},
        {"stencil decode [0 1]", MaskSource::Stencil, 19, 5, "", 1, 1, "/Decode [0 1]", 0, false, 255},
        {"stencil decode [1 0]", MaskSource::Stencil, 19, 5, "", 1, 1, "/Decode [1 0]", 0, true, 0},
        {"stencil truncated", MaskSource::Stencil, 19, 5, "", 1, 1, "", 7, false, 255},
        {"stencil truncated decode [1 0]", MaskSource::Stencil, 16, 6, "", 1, 1, "/Decode [1 0]", 5, true, 0},
        {"soft mask 8 bits", MaskSource::SoftMask, 19, 5, gray, 1, 8, "", 0, false, 0},
        {"soft mask 8 bits decode [1 0]", MaskSource::SoftMask, 19, 5, gray, 1, 8, "/Decode [1 0]", 0, false, 255},
        {"soft mask 4 bits", MaskSource::SoftMask, 19, 5, gray, 1, 4, "", 0, false, 0},
        {"soft mask 2 bits decode [1 0]", MaskSource::SoftMask, 19, 5, gray, 1, 2, "/Decode [1 0]", 0, false, 255},
        {"soft mask 1 bit", MaskSource::SoftMask, 19, 5, gray, 1, 1, "", 0, false, 0},
        {"soft mask 8 bits truncated", MaskSource::SoftMask, 19, 5, gray, 1, 8, "", 40, false, 0},
        {"soft mask 4 bits truncated", MaskSource::SoftMask, 19, 5, gray, 1, 4, "", 23, false, 0},
        {"colour key rgb", MaskSource::ColorKey, 19, 5, rgb, 3, 8, "/Mask [0 120 40 200 0 255]", 0, false, 255},
        {"colour key gray 4 bits", MaskSource::ColorKey, 19, 5, gray, 1, 4, "/Mask [3 9]", 0, false, 255},
        {"colour key indexed 2 bits", MaskSource::ColorKey, 19, 5, "[/Indexed /DeviceRGB 3 <FF000000FF000000FF808080>]",
         1, 2, "/Mask [1 2]", 0, false, 255},
        {"colour key rgb truncated", MaskSource::ColorKey, 19, 5, rgb, 3, 8, "/Mask [0 120 40 200 0 255]", 100, false,
         255},
    };
    std::mt19937 rng(24);
    for (const MaskBitmapPopplerCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::string data(RowBytes(k) * k.height, '\0');
        for (char& b : data)
            b = static_cast<char>(rng());
        if (k.keep)
            data.resize(k.keep);
        const std::string file = MakeFile(k, data);

        std::uint32_t theirWidth = 0, theirHeight = 0;
        Bytes theirs;
        if (!PopplerMask(k, file, theirWidth, theirHeight, theirs))
            GTEST_SKIP() << "pdfimages or pdftocairo (poppler-utils) cannot run (scripts/install-deps)";
        ASSERT_EQ(theirWidth, k.width);
        ASSERT_EQ(theirHeight, k.height);

        auto document = ADP::Testing::OpenTyped(file);
        const auto image = ADP::Testing::Indirect<ADP::Stream_XObject_Image>(*document, 5);
        const Testing::Mask m = Testing::Generate(image);
        const Bytes& ours = m.bytes;
        const std::uint32_t width = m.width, height = m.height;
        ASSERT_EQ(width, k.width);
        ASSERT_EQ(height, k.height);

        const std::size_t row = RowBytes(k);
        const std::size_t pixelBits = std::size_t(k.components) * k.bits;
        std::size_t compared = 0;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::size_t i = std::size_t(y) * width + x;
                const std::size_t lastByte = y * row + ((x + 1) * pixelBits - 1) / 8;
                if (lastByte >= data.size()) {
                    ASSERT_EQ(int(ours[i]), int(k.zero)) << "pixel " << x << ", " << y << " past the data";
                    continue;
                }
                const int expected = k.swapped ? 255 - theirs[i] : theirs[i];
                ASSERT_EQ(int(ours[i]), expected) << "pixel " << x << ", " << y;
                ++compared;
            }
        EXPECT_GT(compared, std::size_t(width) * height / 4);
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL
