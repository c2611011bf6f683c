/*
 * Reads binary Netpbm images, measures how close two of them are, and produces one from a PDF by
 * running pdftoppm.
 */
#include "folian/rendering/testing/Netpbm.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "folian/rendering/testing/Tools.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

// Accepts P5, P6 and P7 with a maximum value of 255, so one byte is one sample. On failure the
// output may already be partly filled.
bool ReadNetpbm(const std::string& path, Raster& out)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    if (!(in >> magic))
        return false;
    int maxval = 0;
    if (magic == "P7") {
        std::string key;
        while (in >> key && key != "ENDHDR") {
            if (key == "WIDTH")
                in >> out.width;
            else if (key == "HEIGHT")
                in >> out.height;
            else if (key == "DEPTH")
                in >> out.depth;
            else if (key == "MAXVAL")
                in >> maxval;
            else
                in >> key;
        }
    } else if (magic == "P5" || magic == "P6") {
        in >> out.width >> out.height >> maxval;
        // The older formats carry no depth, so the magic number decides it.
        out.depth = magic == "P5" ? 1 : 3;
    } else {
        return false;
    }
    if (maxval != 255)
        return false;
    // One whitespace byte separates the header from the samples. Skipping more could swallow
    // samples that happen to equal a space or newline.
    in.get();
    out.samples.assign(std::istreambuf_iterator<char>(in), {});
    return out.width > 0 && out.samples.size() == std::size_t(out.width) * out.height * out.depth;
}

// Compares block means, so differences that cancel out within a 4 by 4 block do not count. A
// uniform difference of 1 gives a mean square of 1, about 48.1 dB. Equal means give 99, unequal
// dimensions -1. Rows and columns past the last full block are left out.
double Psnr4x4(const Raster& a, const Raster& b)
{
    if (a.width != b.width || a.height != b.height || a.depth != b.depth)
        return -1;
    double sum = 0;
    std::size_t count = 0;
    for (int by = 0; by + 4 <= a.height; by += 4)
        for (int bx = 0; bx + 4 <= a.width; bx += 4)
            for (int c = 0; c < a.depth; ++c) {
                double d = 0;
                for (int y = by; y < by + 4; ++y)
                    for (int x = bx; x < bx + 4; ++x) {
                        const std::size_t i = (std::size_t(y) * a.width + x) * a.depth + c;
                        d += double(a.samples[i]) - b.samples[i];
                    }
                d /= 16;
                sum += d * d;
                ++count;
            }
    const double mse = count ? sum / double(count) : 0;
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Returns an empty string on success, otherwise the reason. The channel count only selects the
// file extension to read, so the option must make pdftoppm write that kind.
std::string RenderWithPdftoppm(const std::string& stem, const std::string& dpi, const char* option, int channels,
                               Raster& out)
{
    // With -singlefile no page number is added to the output name, which is why it can be
    // predicted below.
    std::vector<std::string> argv = {"pdftoppm", "-r", dpi, "-singlefile"};
    if (option && *option)
        argv.push_back(option);
    argv.push_back(stem + ".pdf");
    argv.push_back(stem + "_p");
    const auto end = RunTool(argv, 30);
    if (!end.Exited || end.Code != 0)
        return "pdftoppm " + end.Describe();
    if (!ReadNetpbm(stem + "_p" + (channels == 1 ? ".pgm" : ".ppm"), out))
        return "pdftoppm's output unreadable";
    return {};
}

} // namespace Zorvane::Folian::DAL::Rendering::Testing
