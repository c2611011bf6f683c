/*
 * Gives tests two independent renderings of a PDF's first page to compare with. RenderWithPeers
 * runs mutool and then pdftoppm through RunTool, stops at the first that fails, and reads the
 * files they wrote once both have ended well.
 */
#include "folian/rendering/testing/Tools.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

Folian::Testing::ChildEnd RunTool(std::vector<std::string> argv, double cpuSeconds, const std::string& output)
{
    const std::string path = FindTool(argv.at(0));
    if (path.empty())
        return {};
    argv[0] = path;
    return Folian::Testing::RunProgram(argv, Folian::Testing::CpuLimit(cpuSeconds), output);
}

std::string RenderWithPeers(const std::string& pdf, const std::string& base, bool gray, int dpi, Raster& mutool,
                            Raster& poppler)
{
    const std::string resolution = std::to_string(dpi);
    const std::string mu = base + (gray ? "_mu.pgm" : "_mu.ppm");
    const auto mend = RunTool(
        {"mutool", "draw", "-q", "-r", resolution, "-c", gray ? "gray" : "rgb", "-F", "pnm", "-o", mu, pdf, "1"}, 30);
    if (!mend.Exited || mend.Code != 0)
        return "mutool " + mend.Describe();
    // With -singlefile pdftoppm writes only the first page and adds no page number to the name, so
    // the path read below is known in advance.
    std::vector<std::string> argv = {"pdftoppm", "-r", resolution, "-singlefile"};
    if (gray)
        argv.push_back("-gray");
    argv.push_back(pdf);
    argv.push_back(base + "_p");
    const auto pend = RunTool(argv, 30);
    if (!pend.Exited || pend.Code != 0)
        return "pdftoppm " + pend.Describe();
    if (!ReadNetpbm(mu, mutool))
        return "mutool wrote no raster";
    if (!ReadNetpbm(base + (gray ? "_p.pgm" : "_p.ppm"), poppler))
        return "pdftoppm wrote no raster";
    return {};
}

} // namespace Zorvane::Folian::DAL::Rendering::Testing
