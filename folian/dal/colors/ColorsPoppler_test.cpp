#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "folian/dal/colors/Colors.h"
#include "folian/dal/colors/testing/ColorFixtures.h"
#include "folian/dal/colors/testing/ToolRun.h"

// Images and tint-transform fills against poppler's renderer at 72 dpi. Only spaces that end in
// DeviceRGB are compared: poppler converts gray and CMYK without profiles.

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
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string StreamObject(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The page rendered as RGB rows; empty when pdftoppm cannot run.
Bytes Render(const std::string& pdf, int& width, int& height)
{
    char folder[] = "/tmp/plotmere-poppler-XXXXXX";
    if (!::mkdtemp(folder))
        return {};
    const std::string input = std::string(folder) + "/page.pdf", prefix = std::string(folder) + "/page";
    std::ofstream(input, std::ios::binary) << pdf;
    std::string output;
    double cpu = 0;
    const bool ran = RunTool({"pdftoppm", "-r", "72", "-singlefile", input, prefix}, "", output, cpu);
    EXPECT_LT(cpu, 30.0);
    Bytes pixels;
    std::ifstream ppm(prefix + ".ppm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (ran && ppm >> magic >> width >> height >> maxValue && magic == "P6") {
        ppm.get();
        pixels.resize(std::size_t(width) * height * 3);
        ppm.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    }
    ::unlink(input.c_str());
    ::unlink((prefix + ".ppm").c_str());
    ::rmdir(folder);
    return pixels;
}

struct ImageCase {
    const char* name;
    std::string colorSpace; // the PDF text
    ColorSpacePtr space;
    std::uint8_t bits;
    std::string decode; // the PDF text, may be empty
    std::vector<double> decodeValues;
    std::vector<std::string> objects;
};

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::floor(std::clamp(v, 0.0, 1.0) * 255 + 0.5)); }

TEST(ColorsPoppler, Images)
{
    Converter c;
    const int width = 16, height = 4;
    const std::string lookup("\x10\x20\x30\xf0\x80\x00\x00\x40\xff\x99\x99\x99", 12);
    const std::string hexLookup = "<102030F0800000" "40FF999999>";
    std::vector<ImageCase> cases;
    cases.push_back({"indexed", "[/Indexed /DeviceRGB 3 " + hexLookup + "]",
                     IndexedSpace(Space(ColorSpace::DeviceRGB), 3, lookup), 2, "", {}, {}});
    cases.push_back({"indexed decode", "[/Indexed /DeviceRGB 3 " + hexLookup + "]",
                     IndexedSpace(Space(ColorSpace::DeviceRGB), 3, lookup), 2, "/Decode [3 0]", {3, 0}, {}});
    cases.push_back({"rgb decode", "/DeviceRGB", Space(ColorSpace::DeviceRGB), 8, "/Decode [1 0 0 1 1 0]",
                     {1, 0, 0, 1, 1, 0}, {}});
    cases.push_back({"separation", "[/Separation /Spot /DeviceRGB 5 0 R]",
                     SeparationSpace("Spot", Space(ColorSpace::DeviceRGB), Calculator(1, 3, "{ dup 0.5 mul 1 }")),
                     8, "", {}, {StreamObject("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]", "{ dup 0.5 mul 1 }")}});
    cases.push_back({"separation 1 bit", "[/Separation /Spot /DeviceRGB 5 0 R]",
                     SeparationSpace("Spot", Space(ColorSpace::DeviceRGB), Exponential({1, 1, 1}, {0.5, 0.25, 0})),
                     1, "", {}, {"<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.5 0.25 0] /N 1 >>"}});
    cases.push_back({"devicen", "[/DeviceN [/A /B] /DeviceRGB 5 0 R]",
                     DeviceNSpace({"A", "B"}, Space(ColorSpace::DeviceRGB), Calculator(2, 3, "{ 2 copy add 2 div }")),
                     4, "/Decode [1 0 0 1]", {1, 0, 0, 1},
                     {StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy add 2 div }")}});
    for (const ImageCase& k : cases) {
        const std::uint8_t n = c.colors.GetCompNum(k.space);
        const std::size_t rowBytes = (width * n * k.bits + 7) / 8;
        std::string samples(rowBytes * height, '\0');
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<char>((i * 97 + 13) & 0xFF);
        std::vector<std::string> objects = k.objects;
        objects.push_back(StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                                           " /Height " + std::to_string(height) + " /ColorSpace " + k.colorSpace +
                                           " /BitsPerComponent " + std::to_string(k.bits) + " " + k.decode,
                                       samples));
        const std::string image = std::to_string(4 + objects.size()) + " 0 R";
        // Each image pixel covers 8 x 8 device pixels, drawn without
        // interpolation; its centre is compared.
        const int page = 8;
        const std::string pdf = MakePdf(width * page, height * page, "<< /XObject << /Im0 " + image + " >> >>",
                                        "q " + std::to_string(width * page) + " 0 0 " + std::to_string(height * page) +
                                            " 0 0 cm /Im0 Do Q",
                                        objects);
        int w = 0, h = 0;
        const Bytes page8 = Render(pdf, w, h);
        if (page8.empty())
            GTEST_SKIP() << "pdftoppm is not installed (scripts/install-deps)";
        ASSERT_EQ(w, width * page);
        ASSERT_EQ(h, height * page);
        Bytes rendered;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int i = 0; i < 3; ++i)
                    rendered.push_back(page8[(std::size_t(y * page + page / 2) * w + x * page + page / 2) * 3 + i]);
        Bytes ours(std::size_t(width) * height * 3);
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
    auto* sampled = new ADP::Function();
    sampled->FunctionType = 0;
    sampled->Domain = {0, 1};
    sampled->Range = {0, 1, 0, 1, 0, 1};
    sampled->Size = {3};
    sampled->BitsPerSample = 8;
    sampled->Encode = {0, 2};
    sampled->Decode = sampled->Range;
    sampled->data = std::string("\xff\xff\xff\x80\x40\x20\x00\x10\xff", 9);
    auto* stitching = new ADP::Function();
    stitching->FunctionType = 3;
    stitching->Domain = {0, 1};
    stitching->Functions.items = {Exponential({1, 0, 0}, {0, 1, 0}), Exponential({0, 1, 0}, {0, 0, 1})};
    stitching->Bounds = {0.4};
    stitching->StitchingEncode = {0, 1, 0, 1};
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
        for (double tint : {0.0, 0.3, 0.45, 0.8, 1.0}) {
            std::ostringstream content;
            content << "/CS0 cs " << tint << " scn 0 0 20 20 re f";
            const std::string pdf = MakePdf(20, 20, "<< /ColorSpace << /CS0 [/Separation /Spot /DeviceRGB 5 0 R] >> >>",
                                            content.str(), k.objects);
            int w = 0, h = 0;
            const Bytes rendered = Render(pdf, w, h);
            if (rendered.empty())
                GTEST_SKIP() << "pdftoppm is not installed (scripts/install-deps)";
            std::vector<double> ours;
            c.colors.ConvertColor(space, {tint}, SRGB, ours);
            const std::size_t centre = (std::size_t(h / 2) * w + w / 2) * 3;
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(int(Byte(ours[i])) - int(rendered[centre + i])), 1)
                    << k.name << " tint " << tint << " component " << i;
        }
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL
