#include "folian/rendering/testing/Netpbm.h"

#include <fstream>
#include <iterator>

#include "folian/rendering/testing/Tools.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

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
        out.depth = magic == "P5" ? 1 : 3;
    } else {
        return false;
    }
    if (maxval != 255)
        return false;
    in.get();
    out.samples.assign(std::istreambuf_iterator<char>(in), {});
    return out.width > 0 && out.samples.size() == std::size_t(out.width) * out.height * out.depth;
}

std::string RenderWithPdftoppm(const std::string& stem, const std::string& dpi, const char* option, int channels,
                               Raster& out)
{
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
