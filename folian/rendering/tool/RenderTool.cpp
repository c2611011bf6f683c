// plotmere-render FILE PAGE DPI gray|rgb|cmyk OUT [outlines]: renders one
// page (1 on)
// of a PDF into a PGM, PPM or PAM (CMYK) file through the renderer core,
// for comparisons with other renderers. Exit 0: rendered; 1: usage; 2: the
// file or page could not be opened (nothing written); 3: the render
// failed, what was painted is written. Errors and warnings go to standard
// error, one per line. With "outlines" every glyph is drawn as an outline
// (no glyph bitmaps).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/dal/document/Document.h"
#include "folian/dal/module/Module.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/PageResources.h"
#include "quelm/Limits.h"
#include "quelm/Text.h"

using namespace Zorvane;
using namespace Zorvane::Folian;

namespace {

void PrintErrors(const Quelm::Errors& errors)
{
    for (const auto& frame : errors) {
        std::string data;
        Quelm::U16ToU8(frame.Data1, data);
        std::cerr << "error " << frame.Code << " " << frame.Function << " " << frame.Line
                  << (data.empty() ? "" : " " + data) << "\n";
    }
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& pixels, std::uint32_t w, std::uint32_t h,
           int components)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    if (components == 1)
        std::fprintf(f, "P5\n%u %u\n255\n", w, h);
    else if (components == 3)
        std::fprintf(f, "P6\n%u %u\n255\n", w, h);
    else
        std::fprintf(f, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n", w, h);
    const bool ok = std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: plotmere-render FILE PAGE DPI gray|rgb|cmyk OUT [outlines]\n";
    if (argc != 6 && !(argc == 7 && std::string(argv[6]) == "outlines")) {
        std::cerr << kUsage;
        return 1;
    }
    DAL::Rendering::Renderer::RenderOptions options;
    options.textOption = argc == 7 ? 0 : 1;
    const std::string file = argv[1], model = argv[4], out = argv[5];
    const long pageNumber = std::strtol(argv[2], nullptr, 10);
    const double dpi = std::strtod(argv[3], nullptr);
    const int components = model == "gray" ? 1 : model == "rgb" ? 3 : model == "cmyk" ? 4 : 0;
    if (pageNumber < 1 || !(dpi > 0 && dpi <= 2400) || components == 0) {
        std::cerr << kUsage;
        return 1;
    }
    Quelm::WString folder, path;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    Quelm::U8ToU16(file, path);
    const Quelm::Errors init = DAL::Initialize({folder}, u"");
    if (init.HasErrors()) {
        PrintErrors(init);
        return 2;
    }
    std::shared_ptr<DAL::Document> document;
    ADP::PageTreeLeaf leaf;
    try {
        document = DAL::Document::OpenFile(path, "", DAL::DocumentSettings{});
        const auto& leaves = document->GetCore()->GetPageLeaves();
        if (std::size_t(pageNumber) > leaves.size()) {
            std::cerr << "error no page " << pageNumber << " of " << leaves.size() << "\n";
            return 2;
        }
        leaf = leaves[std::size_t(pageNumber - 1)];
    } catch (const Quelm::Errors& errors) {
        PrintErrors(errors);
        return 2;
    }
    DAL::Rendering::Testing::PageRaster page;
    int status = 0;
    try {
        DAL::Rendering::Testing::RenderLeaf(document->GetCore(), leaf, dpi, components, page, nullptr, &options);
    } catch (const Quelm::Errors& errors) {
        PrintErrors(errors);
        // Nothing was drawn when the renderer refused the page.
        if (!page.started)
            return 2;
        status = 3;
    }
    for (const std::string& warning : page.warnings)
        std::cerr << "warning " << warning << "\n";
    if (!Write(out, page.pixels, page.width, page.height, components)) {
        std::cerr << "error cannot write " << out << "\n";
        return 2;
    }
    return status;
}
