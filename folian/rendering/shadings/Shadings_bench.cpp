// bench_shadings: shading- and pattern-heavy pages through Render onto an
// RGB target beside mutool; run by hand and never registered with CTest.
//
//   build/bin/bench_shadings build/bench --benchmark_repetitions=1
//
// Inputs (written into the folder on first use): 200 axial and radial
// shadings on A4; a type-4 mesh of 10^5 triangles; a type-6 mesh of 1,000
// patches; an A1 page of 5,000 areas hatched with 8-pt cells; a full A4 page
// of 4-pt cells; a full A4 type-1 page with a sampled 2 x 2 function (an
// exponential function takes one input, a type-1 shading two) and with a
// calculator function. Each at 150 and 300 dpi.
// Peer: mutool draw -F pnm -o /dev/null -r R, its CPU time (user + system)
// as a child, reported as the counter mutool_ms beside ours.
//
// Figures: see the end of this file.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/document/Document.h"
#include "folian/dal/module/Module.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/PageResources.h"
#include "quelm/Errors.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

namespace fs = std::filesystem;

std::string gFolder = "build/bench";

std::string Pdf(double w, double h, const std::string& content, const std::string& resources,
                const std::vector<std::pair<std::string, std::string>>& streams = {})
{
    COS::Testing::PdfText pdf("%PDF-1.4\n");
    std::ostringstream box;
    box << "[0 0 " << w << ' ' << h << ']';
    pdf.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox " + box.str() + " /Contents 4 0 R /Resources << " +
                   resources + " >> >>");
    pdf.Stream(4, "", content);
    std::int64_t n = 5;
    for (const auto& [entries, data] : streams)
        pdf.Stream(n++, entries, data);
    pdf.XRef();
    pdf.Trailer("/Size " + std::to_string(n) + " /Root 1 0 R");
    pdf.StartXRef();
    return pdf.Text();
}

const std::string kRamp = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0.2 0] /C1 [0 0.4 1] /N 1 >>";

std::string Smooth200()
{
    std::string content, shadings;
    std::mt19937 random(200);
    std::uniform_real_distribution<double> x(0, 595), y(0, 842), r(5, 60);
    for (int i = 0; i < 200; ++i) {
        std::ostringstream s;
        s << "/S" << i << " << /ShadingType " << (i % 2 ? 3 : 2) << " /ColorSpace /DeviceRGB /Coords [";
        if (i % 2)
            s << x(random) << ' ' << y(random) << ' ' << r(random) / 4 << ' ' << x(random) << ' ' << y(random) << ' '
              << r(random);
        else
            s << x(random) << ' ' << y(random) << ' ' << x(random) << ' ' << y(random);
        s << "] /Extend [true true] /Function " << kRamp << " >> ";
        shadings += s.str();
        std::ostringstream c;
        c << "q " << x(random) << ' ' << y(random) << " 120 90 re W n /S" << i << " sh Q\n";
        content += c.str();
    }
    return Pdf(595, 842, content, "/Shading << " + shadings + ">>");
}

void Put(std::string& bits, std::size_t& used, std::uint32_t v, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        if (used % 8 == 0)
            bits.push_back(0);
        if ((v >> i) & 1)
            bits.back() = char(bits.back() | (0x80 >> (used % 8)));
        ++used;
    }
}

std::string Triangles()
{
    std::string data;
    std::size_t used = 0;
    // A lattice of triangle pairs as free-form triangles: 224 x 224 cells.
    const int n = 224;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const auto v = [&](int a, int b) {
                Put(data, used, 0, 8);
                Put(data, used, std::uint32_t(a * 65535 / n), 16);
                Put(data, used, std::uint32_t(b * 65535 / n), 16);
                Put(data, used, std::uint32_t((a * 7 + b * 3) % 256), 8);
                Put(data, used, std::uint32_t((a * 3) % 256), 8);
                Put(data, used, std::uint32_t((b * 5) % 256), 8);
            };
            v(i, j), v(i + 1, j), v(i, j + 1);
            v(i + 1, j), v(i + 1, j + 1), v(i, j + 1);
        }
    return Pdf(595, 842, "/S sh", "/Shading << /S 5 0 R >>",
               {{"/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 "
                 "/Decode [0 595 0 842 0 1 0 1 0 1]",
                 data}});
}

std::string Patches()
{
    std::string data;
    std::size_t used = 0;
    // 40 x 25 Coons patches with curved edges.
    for (int j = 0; j < 25; ++j)
        for (int i = 0; i < 40; ++i) {
            Put(data, used, 0, 8);
            const double x0 = i * 1600.0, y0 = j * 2600.0, w = 1600, h = 2600;
            const double pts[12][2] = {{x0, y0},         {x0 + w / 3, y0 + 200}, {x0 + 2 * w / 3, y0 - 200},
                                       {x0 + w, y0},     {x0 + w + 200, y0 + h / 3}, {x0 + w - 200, y0 + 2 * h / 3},
                                       {x0 + w, y0 + h}, {x0 + 2 * w / 3, y0 + h + 200}, {x0 + w / 3, y0 + h - 200},
                                       {x0, y0 + h},     {x0 + 200, y0 + 2 * h / 3}, {x0 - 200, y0 + h / 3}};
            for (const auto& p : pts) {
                Put(data, used, std::uint32_t(std::max(0.0, p[0] + 400)), 16);
                Put(data, used, std::uint32_t(std::max(0.0, p[1] + 400)), 16);
            }
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 3; ++k)
                    Put(data, used, std::uint32_t((i * 37 + j * 11 + c * 64 + k * 80) % 256), 8);
        }
    return Pdf(595, 842, "/S sh", "/Shading << /S 5 0 R >>",
               {{"/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 "
                 "/Decode [-3.7 602.5 -5.2 849.9 0 1 0 1 0 1]",
                 data}});
}

std::string Hatched(bool a1)
{
    const double w = a1 ? 1684 : 595, h = a1 ? 2384 : 842;
    const std::string cell = a1 ? "8" : "4";
    std::string content = "/Pattern cs /P scn\n";
    if (a1) {
        std::mt19937 random(5000);
        std::uniform_real_distribution<double> x(0, w - 20), y(0, h - 20);
        for (int i = 0; i < 5000; ++i) {
            std::ostringstream c;
            c << x(random) << ' ' << y(random) << " 18 12 re f\n";
            content += c.str();
        }
    } else {
        content += "0 0 595 842 re f";
    }
    return Pdf(w, h, content, "/Pattern << /P 5 0 R >>",
               {{"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + cell + ' ' + cell + "] /XStep " + cell +
                     " /YStep " + cell + " /Resources << >>",
                 "0 0 0 RG 0.3 w 0 0 m " + cell + ' ' + cell + " l S"}});
}

std::string FunctionBased(bool calculator)
{
    if (calculator)
        return Pdf(595, 842, "/S sh",
                   "/Shading << /S << /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [595 0 0 842 0 0] /Function 5 0 R "
                   ">> >>",
                   {{"/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy add 2 div }"}});
    return Pdf(595, 842, "/S sh",
               "/Shading << /S << /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [595 0 0 842 0 0] /Function 5 0 R "
               ">> >>",
               {{"/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8",
                 std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12)}});
}

struct Input {
    const char* name;
    std::string (*make)();
};

std::string Hatched1() { return Hatched(true); }
std::string Hatched4() { return Hatched(false); }
std::string Exponential() { return FunctionBased(false); }
std::string Calculator() { return FunctionBased(true); }

const Input kInputs[] = {{"smooth200", Smooth200}, {"triangles1e5", Triangles},  {"patches1000", Patches},
                         {"hatchedA1", Hatched1},  {"cells4pt", Hatched4},      {"type1exp", Exponential},
                         {"type1calc", Calculator}};

fs::path Written(const Input& input)
{
    const fs::path path = fs::path(gFolder) / (std::string("shadings_") + input.name + ".pdf");
    if (!fs::exists(path)) {
        fs::create_directories(gFolder);
        std::ofstream(path, std::ios::binary) << input.make();
    }
    return path;
}

double ChildCpuMs(const std::vector<std::string>& argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void RenderInput(benchmark::State& state, const Input& input, double dpi)
{
    const fs::path path = Written(input);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DAL::Document document(COS::Testing::MakeStream(bytes), nullptr, DocumentSettings{});
    const std::shared_ptr<Core>& core = document.GetCore();
    const auto& leaf = core->GetPageLeaves().at(0);
    const double box[4] = {leaf.MediaBox->llx.AsReal(), leaf.MediaBox->lly.AsReal(), leaf.MediaBox->urx.AsReal(),
                           leaf.MediaBox->ury.AsReal()};
    const std::uint32_t w = std::uint32_t(std::lround((box[2] - box[0]) * dpi / 72));
    const std::uint32_t h = std::uint32_t(std::lround((box[3] - box[1]) * dpi / 72));
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 3);
    const auto content = core->GetContent(leaf.page);
    const auto resources = Testing::PageResources(leaf);
    const Renderer::RenderOptions options;
    for (auto _ : state) {
        Renderer renderer(pixels.data(), w, h, 3, {}, false, 0, box);
        double area[4] = {box[0], box[1], box[2], box[3]};
        const std::int16_t rotation = 0;
        try {
            renderer.Render(core, area, &rotation, 2, content->operators, resources, &options, nullptr, nullptr);
        } catch (const Quelm::Errors& e) {
            state.SkipWithError(e.empty() ? "?" : e.back().Code.c_str());
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["mutool_ms"] = ChildCpuMs({"mutool", "draw", "-q", "-F", "pnm", "-o", "/dev/null", "-r",
                                              std::to_string(int(dpi)), path.string(), "1"});
}

void Register()
{
    for (const Input& input : kInputs)
        for (const double dpi : {150.0, 300.0})
            benchmark::RegisterBenchmark((std::string(input.name) + "/" + std::to_string(int(dpi))).c_str(),
                                         [&input, dpi](benchmark::State& s) { RenderInput(s, input, dpi); })
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->Iterations(1);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering

int main(int argc, char** argv)
{
    if (argc > 1 && argv[1][0] != '-') {
        Zorvane::Folian::DAL::Rendering::gFolder = argv[1];
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    Zorvane::Quelm::WString folder;
    Zorvane::Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    if (Zorvane::Folian::DAL::Initialize({folder}, u"").HasErrors())
        return 1;
    Zorvane::Folian::DAL::Rendering::Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Zorvane::Folian::DAL::UnInitialize();
    return 0;
}

// Figures, 2026-12-17 03:30, one iteration each (the first includes the
// profiles' loading), process CPU ms, uptime load 14.5-17 (other engineers'
// builds), mutool's CPU ms from the same run; "before" is the previous
// stop's run at load 30-36:
//   input          dpi   ours   mutool   ratio   before
//   smooth200      150    132      87     1.5     2.1
//   smooth200      300    476     292     1.6     1.8
//   triangles1e5   150    230     103     2.2     2.8
//   triangles1e5   300    447     126     3.6     4.4
//   patches1000    150   4863      56    87     116
//   patches1000    300   5418      99    55      77
//   hatchedA1      150    542     100     5.4     5.7
//   hatchedA1      300    780     181     4.3     5.3
//   cells4pt       150    233      14    17      18
//   cells4pt       300    306      25    12      13.6
//   type1exp       150    108      19     5.6    14    (50 ns a pixel at 300 dpi)
//   type1exp       300    439      40    11      25
//   type1calc      150    163      19     8.6     9.6
//   type1calc      300    660      42    16      17
// A second run at load 27-28 gave the same picture (patches 5489 and 7807
// ms against 60 and 104; type1exp 122 and 470 against 18 and 44).
// Instructions (callgrind, plotmere-render against mutool draw -F pnm on
// the same file at 150 dpi, an empty A4 page's 158 M and 8.9 M taken off
// both): smooth200 1,419 M against 828 M (1.71x), triangles1e5 2,331 M
// against 603 M (3.87x), type1exp 1,240 M against 87 M (14.3x).
// What changed: shadings paint the target directly outside tiling cells
// (the mask adaptor copied and combined every span's covers); patch pieces
// reuse one scanline and one curve (a malloc and free per piece and per
// cubic before), skip the clipper inside the clip box and flatten the
// common cubic in one inline step; a sampled function's table is decoded
// once per call. Every page's bytes are unchanged.
// Against the goals: 1.0x mutool is met by none. 300 dpi within 4.4x of
// 150 dpi: met by all (1.1-4.1x). Type 1 at most 150 ns a pixel with the
// table function: met (50 ns; an exponential function cannot feed a type-1
// shading, which has two inputs, so the sampled 2 x 2 function stands in).
// Type 1 evaluates every pixel where mutool samples a grid, so 1.0x is out
// of reach by design. The patch mesh is far off: at the threshold 0.01 the
// colour test (2 levels) and the sub-pixel stop leave about 10 million
// pieces at 150 dpi (4.6 a pixel, nearly all smaller than a pixel) and
// 11.5 million at 300 (1-4 pixels), each its own rasterizer pass; mutool
// fills a fixed grid of Gouraud triangles. Merging pieces into one pass
// needs another painting model than binary pieces blended in order (a
// piece over an edge pixel blends over the piece before it), so it is not
// done. The tiling pages are the renderer core's cell loop (a cell's
// content parsed once, run per cell).

//
// Figures, 2026-12-17 07:00-07:40, the machine at load 65-85 (eight other
// builds and profiles), so CPU times are loose; instruction counts
// (callgrind, plotmere-render against mutool draw -F pnm at 150 dpi, an
// empty A4 page's 105.6 M and 8.9 M taken off both) carry the comparison:
//   input        before     now       mutool   ratio now (before)
//   cells4pt     1,291 M    765 M     54.3 M   14.1x (23.8x)
//   hatchedA1    -          1,809 M   296.9 M  6.1x (the before run was cut)
//   type1exp     1,242 M    1,133 M   87.0 M   13.0x (14.3x)
//   patches1000  >36,600 M  -         -        (callgrind did not finish
//                                              under the load; the cut
//                                              run gave the shares below)
// CPU ms, one iteration each, one run at load 84 (wall times up to 40x
// the CPU: the ratios say little), ours against mutool's:
//   smooth200 147/795 and 462/1938; triangles1e5 318/376 and 719/601;
//   patches1000 5826/206 and 7248/348; hatchedA1 776/662 and 3363/1791;
//   cells4pt 192/119 and 384/398; type1exp 115/171 and 566/307;
//   type1calc 167/184 and 650/415 (150 and 300 dpi).
// What changed, every page's bytes unchanged (compared byte for byte
// before and after on the bench pages, gray, RGB and CMYK, 150 and 300
// dpi): a tiling cell's BBox clip, a rectangle inside the rectangular
// cell area, is intersected on Clipper's grid without Clipper (32 % of a
// tiling page before); a patch piece inside one pixel gets the
// rasterizer's single cell from its doubled area instead of a rasterizer
// pass (a third of the pieces at 150 dpi, hardly any at 300, where pieces
// are 0.5 x 1.1 px); the span interpolator rounds inline (lround was 9 %
// of a type-1 page).
// Against the goals: 1.0x mutool is met by none. What is left per row:
// tiling pages run the cell's content once a cell (stroke, BoxClip's
// vectors, the colour operator, a rasterizer pass through the mask, 22,000
// instructions a 4-pt cell) where mutool draws one cell and copies it;
// patches are about 10 million pieces at 150 dpi by the split rules, 37 %
// of their instructions in the rasterizer's line and cell code and 14 % in
// splitting; type 1 evaluates every pixel (520 instructions a pixel with
// the sampled function, 300 of them in its evaluation; about 1,000 with
// the calculator).

//
// Figures, 2026-12-17 09:05-10:15, the machine at load 13-48 (seven other
// helpers' builds and profiles); instructions (callgrind, plotmere-render
// against mutool draw -F pnm, an empty A4 page's 115.6 M and 8.9 M at 150
// dpi, 104.0 M and 7.2 M at 72 dpi taken off both) carry the comparison:
//   input               dpi  before     now        mutool   ratio now (before)
//   patches1000         150  53,258 M   48,652 M   428.5 M  114x (124x)
//   cells4pt (A4)       150  773.4 M    776.6 M    54.3 M   14.3x (14.2x)
//   cells4pt (A4)        72  627.7 M    516.4 M    21.9 M   23.6x (28.6x)
//   cells4pt on Letter  150  737.3 M    548.7 M    48.7 M   11.3x (15.1x)
// (cells4pt on Letter: the same file with a 612 x 792 page and area.)
// CPU ms, one iteration each, at load 16 before and 47 now, ours against
// mutool's: patches1000 6071/148 -> 4158/140 (150 dpi) and 8297/364 ->
// 6660/257 (300 dpi); cells4pt 134/163 -> 153/81 and 301/261 -> 297/209;
// hatchedA1 557/636 -> 666/502 and 1204/1243 -> 1341/859.
// What changed, every bench page's bytes unchanged (gray, RGB and CMYK at
// 150 and 300 dpi, the seven inputs, compared byte for byte before and
// after): a tiling cell's outline that equals an earlier cell's moved by
// whole pixels, as the rasterizer rounds it (points in 1/256 pixel,
// commands, filling rule, colour, nothing cut by the rasterizer's clip
// box), replays the earlier spans through the same renderer and mask
// instead of a rasterizer pass; unclipped flat patch pieces sweep AGG's
// own cells for their nine lines without the rasterizer's scanline pass.
// Which pages qualify: the page box is mapped onto whole pixels, so a
// page whose size at the resolution is not a whole number of pixels (A4
// at 150 and 300 dpi: 1240/595 pixels a point) has cells that never
// repeat; the cell loop gives up after 256 outlines (0.4 % over the old
// path). A4 at 72 dpi and Letter at 150 and 300 dpi repeat every one or
// three cells. In the corpus only tiling_patterns_variations replays
// (86 of 201 outlines at 72 dpi, 28 and 44 of 225 at 150 and 300);
// GeoTopo's 2.98883-pt steps, issue8565 and tiling-pattern-large-steps
// replay none. hatchedA1 (A1 at 150 and 300 dpi) does not qualify.
// Against the goals: 1.0x mutool is met by none. What is left: a
// replayed cell still runs its content: at 72 dpi the stroke and its cut
// to the BBox are 36 % of the cell loop, the BBox clip 12 %, the other
// operators about 20 %, the replay 8 %; patches are 10 million
// pieces at 150 dpi, their cost now in AGG's line and cell code (33 %),
// the outline's flattening (18 %) and the splitting (15 %).

//
// Figures, 2026-12-17 12:29-13:15, the machine at load 23-54 (seven other
// helpers' builds and profiles); instructions (callgrind, plotmere-render
// against mutool draw -F pnm, an empty A4 page's 105.6 M and 8.9 M at 150
// dpi, 144.7 M and 15.5 M at 300 dpi taken off both) carry the comparison:
//   input          dpi  before     now        mutool   ratio now (before)
//   patches1000    150  48,652 M   26,897 M   428.5 M  62.8x (114x)
//   patches1000    300  59,011 M   35,052 M   809.3 M  43.3x (72.9x)
// CPU ms, one iteration each,
// at load 38-43, ours against mutool's: 3957/185 -> 2930/198 (150 dpi),
// 5744/313 -> 3560/255 (300 dpi).
// The pieces are the split rules' own: 11,943,958 at 150 dpi and
// 11,945,053 at 300 (4,374,598 at 72), 5.5 a pixel at 150 dpi, nearly all
// smaller than a pixel. Per piece (a 120-patch cut of the same mesh at 150
// dpi, 1,436,160 pieces): 3,886 instructions before, 2,054 now: the
// outline's flattening 256, its cells and the sweep about 750, blending
// through the area rows 245, the split 340 (1,020 a split of four), the
// tests and extents 170.
// What changed, every bench page's bytes unchanged (the seven inputs in
// gray, RGB and CMYK at 150 and 300 dpi, 42 renders, md5 against main's
// build before the first change and after each step): a flat piece a few
// pixels across sums AGG's cells in a dense grid with AGG's integer line
// steps instead of AGG's cell store and its sort; the split pairs x and y
// in SSE2 lanes and halves the colours four bytes at once; the
// uniformity test compares all corner pairs at once; a piece inside the
// clip box passes that to its quarters, so most pieces never take their
// extent; the outline is read straight from the grid.
// The floor the rules set: mutool's 428.5 M over 11.94 million pieces is
// 36 instructions a piece. Every piece's bytes depend on its own four
// boundary flatness tests (two cross products and a distance test each,
// about 12 operations), 24 new boundary coordinates from the halving
// (at least one operation each) and 18 coordinates rounded to 1/256
// pixel (two each): at least 108 arithmetic operations a piece before any
// coverage, load or store, 1.29 G, 3.0x mutool. With coverage and
// blending (at least 9 line steps and one pixel), about 300 a piece,
// 3.6 G, 8.4x. So 1.0x cannot be met while every piece is drawn; only
// skipping pieces that later pieces wholly paint over (exact only where
// the area's cover is full) would go below that, and every pixel still
// needs its last piece (2.17 million pixels at about 300 instructions,
// 1.5x).
//
// Figures on a quiet machine, 2026-12-17 15:08 UTC, main 47a683e (the
// 8-core machine freshly booted with nothing else running; uptime load
// 1.2 with this benchmark and its mutool children), one iteration each,
// CPU ms, ours against mutool draw -F pnm -o /dev/null -r R:
//   page            150 dpi                    300 dpi                   300/150
//   smooth200        94.9 / 114.7   0.83x       345 / 422.1     0.82x     3.6
//   triangles1e5    196   / 140.8   1.39x       407 / 154.5     2.63x     2.1
//   patches1000   2,341   /  73.0   32.1x     3,135 / 138.3    22.7x      1.3
//   hatchedA1       360   / 202.3   1.78x       603 / 399.0     1.51x     1.7
//   cells4pt        103   /  35.0   2.94x       170 /  54.2     3.14x     1.7
//   type1exp        103   /  50.1   2.06x       406 /  64.9     6.25x     3.9
//   type1calc       157   /  40.8   3.85x       413 /  64.1     6.44x     2.6
// Against the goals: each at most 1.0x mutool: met by the axial and
// radial page only; 300 dpi at most 4.4x 150 dpi: met on every page
// (1.3-3.9x); the type-1 exponential page at most 150 ns a pixel: met
// (406 ms over the 8.7 million pixels of A4 at 300 dpi, 47 ns).
//
// 2026-12-17 17:34 UTC, main 3013861 (the tiling cells' repaint in), the
// same machine quiet again (uptime load 0.8-0.9), one iteration each, CPU
// ms, ours against mutool:
//   page            150 dpi                  300 dpi                   300/150
//   smooth200        79.6 / 129.6   0.61x     248 / 453.1     0.55x     3.1
//   triangles1e5    179   / 165.8   1.08x     415 / 160.7     2.58x     2.3
//   patches1000   1,848   /  77.5   23.8x   2,535 / 128.1    19.8x      1.4
//   hatchedA1       385   / 230.1   1.67x     641 / 436.2     1.47x     1.7
//   cells4pt         88.0 /  31.6   2.78x     177 /  75.8     2.34x     2.0
//   type1exp        105   /  35.1   2.99x     417 /  65.3     6.39x     4.0
//   type1calc       162   /  46.2   3.51x     647 /  67.3     9.61x     4.0
// Against the goals: at most 1.0x: met by the axial and radial page only;
// 300 at most 4.4x 150: met; type 1 exponential at most 150 ns a pixel:
// met (417 ms over 8.7 million pixels, 48 ns).
//
// Figures, 2026-12-17 16:13-16:28, the machine at load 16-40 (other
// helpers' builds); instructions (callgrind, plotmere-render FILE 1 DPI
// rgb against mutool draw -F pnm -r DPI in the same session, each build's
// empty A4 page at the same resolution taken off, 105.6 M and 8.9 M at
// 150 dpi, 94.0 M and 7.2 M at 72 dpi); "repaint" is the first two steps
// below, "now" all three:
//   input               dpi  before     repaint    now        mutool   ratio now (before)
//   cells4pt (A4)       150  769.7 M    648.7 M    589.7 M    54.3 M   10.9x (14.2x)
//   cells4pt (A4)        72  517.7 M    399.9 M    329.6 M    22.0 M   15.0x (23.6x)
//   cells4pt on Letter  150  548.0 M    438.0 M    375.0 M    48.7 M   7.7x (11.3x)
//   hatchedA1           150  2,002.1 M  1,793.9 M  1,666.1 M  296.9 M  5.6x (6.7x)
// What changed, the bytes unchanged (md5 of the renders against main's
// build after each step): a cell whose content holds only q/Q,
// line-style, path, painting and device-colour operators reads it in the
// first cell only; the cells after it hand the recorded paths, states and
// colours to the painting operators under their own matrix and clip; a
// stroke's user-space outline is made once a pattern; the cut of an
// outline to the device box allocates its vectors once instead of in
// growth steps (malloc and free were 17 % of the 72 dpi page).
// What is left in a cell, and why it stays: the outline must still be
// moved, cut to the cell box and rounded in each cell, because the
// translation is added in doubles before the rounding to 1/256 pixel and
// two cells a whole number of pixels apart can round a point differently;
// without that the bytes are not provably those of the content. At 150
// dpi on A4 and on A1 the page box maps to a fractional number of pixels
// a point, and only cells 119 apart in a row share a sub-pixel phase
// (more phases than the stamps keep), so every cell is its own rasterizer
// pass: that pass,
// the cut, the BBox clip (a fresh clip path a cell) and the state copies
// set the floor, about 19,000 instructions a 4-pt cell at 150 dpi against
// mutool's 1,700, which draws one cell and copies it.
//
// Figures, 2026-12-17 17:40-18:45 UTC, the machine at load 29-44 (other
// helpers' builds, profiles and corpus runs); instructions (callgrind,
// plotmere-render FILE 1 DPI rgb against mutool draw -q -F pnm -o
// /dev/null -r DPI, all in this session, each build's empty A4 page at the
// same resolution taken off: 105.6 M and 8.9 M at 150 dpi, 145.0 M and
// 15.5 M at 300 dpi; hatchedA1 as the earlier rows, less the A4 page):
//   input          dpi  before     now        mutool   ratio now (before)
//   triangles1e5   150  2,336.9 M  2,097.0 M  603.4 M  3.48x (3.87x)
//   triangles1e5   300  4,251.2 M  3,634.3 M  833.7 M  4.36x (5.10x)
//   cells4pt (A4)  150    388.0 M    354.8 M   54.3 M  6.53x (7.15x)
//   hatchedA1      150  1,646.0 M  1,583.8 M  296.9 M  5.33x (5.54x)
// ("before" is main 3013861's build, which has the cell repaint.)
// Minor page faults at 300 dpi (/usr/bin/time -v, load 40), triangles1e5:
// 12,719 before, 12,715 now, mutool 5,378; peak RSS 52 MB against 24.6 MB.
// CPU ms, one iteration each, main's bench then this one back to back at
// load 32-36 then 29-32, ours against mutool's (which moved by up to 50 %
// between the runs, so only the instruction counts are to be read):
//   triangles1e5 296/470 -> 300/474 (150 dpi), 825/555 -> 793/646 (300);
//   hatchedA1 783/481 -> 706/527, 1457/1350 -> 1122/1262;
//   cells4pt 212/152 -> 123/150, 322/245 -> 293/366.
// What changed, every render's bytes unchanged (md5 of the seven bench
// pages at 72, 150 and 300 dpi and the corpus's shading and pattern pages
// at 72 and 150 dpi, gray and RGB, against main's build: 142 renders, the
// 137 that write a page all equal, the same 5 failing in both; in CMYK the
// triangle page at 150 and 300 dpi and the patch page at 72, byte for
// byte): the gray, RGB and CMYK Gouraud generators are one, AGG's
// constants and integer steps with the channels of a pixel in the lanes
// of one SSE2 register (five channels in plain integers); a triangle's cover products with the area's rows go to
// the scanline a run at a time instead of a cell at a time, and the
// triangle keeps its scanline (it allocated two arrays a triangle); a
// replayed tiling cell sets only its matrix and clip before the recorded
// paints put their states back, and the content's end state is copied
// after the last cell only (three whole-state copies a cell before, one
// now).
// Against the goals: 1.0x mutool is met by none of these rows.
// Where triangles1e5 stands, at 300 dpi: 100,352 triangles in 1,829,087
// spans of about 16.5 million pixels (1.9 a page pixel: each triangle is
// grown by a pixel for the seams and blended on its own); per pixel, the
// blend 46 instructions, the colour steps 21 plus about 200 a span for
// the edge set-up, the cover products and the scanline 38; per triangle
// about 4,000 in AGG's cells, sort and sweep. The rules do not set a floor
// above 1.0x here: at 20 instructions a pixel (colour step, product, copy)
// and 3,000 a triangle the page is about 630 M, 0.75x mutool; what is left
// is the blend's per-pixel weight and branch, the per-pixel scanline
// product and AGG's per-triangle rasterizer pass.
// Where the cells stand: 354.8 M over the 31,950 cells of A4 at 150 dpi is
// 11,100 instructions a cell against mutool's 1,700; the BBox clip is
// 62.2 M of it (17 %, 27 M of that the clip path's vector growing from one
// vertex to five), the outline's move, cut and rounding and the
// rasterizer pass most of the rest, which the earlier section explains.
//
// Figures, 2026-12-17 20:15-21:10 UTC, the machine at load 26-36 (eight
// engineers' builds, tests and profiles), so instructions and page faults
// are the figures to read. Instructions: callgrind, plotmere-render FILE 1
// DPI rgb against mutool draw -q -F pnm -o /dev/null -r DPI, all in this
// session, each build's empty A4 page at the same resolution taken off
// (105.5 M and 8.9 M at 150 dpi, 144.7 M and 15.5 M at 300; hatchedA1 as
// the earlier rows, less the A4 page); "before" is main b9add76's build,
// "step 1" the first commit of this section, "now" both:
//   input          dpi  before     step 1     now        mutool   ratio now (before)
//   triangles1e5   150  2,097.1 M  1,817.2 M  1,841.5 M  603.5 M  3.05x (3.48x)
//   triangles1e5   300  3,634.5 M  3,157.4 M  3,214.5 M  833.7 M  3.86x (4.36x)
//   cells4pt (A4)  150    355.9 M    348.0 M      -       54.3 M  6.41x (6.55x)
//   hatchedA1      150  1,591.4 M  1,559.5 M      -      296.9 M  5.25x (5.36x)
// (the second step touches only the mesh rows.)
// Minor page faults and peak RSS (/usr/bin/time -v, the whole process):
//   triangles1e5 300 dpi  12,725 -> 8,137 faults, 52.2 -> 43.3 MB (mutool 5,379, 25.0 MB)
//   triangles1e5 150 dpi   4,399 -> 3,320 faults, 25.7 -> 24.0 MB (mutool 3,787, 18.4 MB)
//   patches1000  300 dpi  12,100 -> 7,520 faults, 49.8 -> 40.9 MB (mutool 2,892, 17.4 MB)
//   cells4pt     150 dpi   3,045 -> 3,044 faults
// At about 13 us of system time a fresh page on this machine, the 4,588
// faults fewer are about 60 ms of the triangles' 300 dpi row, against the
// second step's 57 M more instructions (about 20 ms). Under this load a
// fresh page costs far more: CPU ms of both steps, main's bench then this
// one, two pairs at load 42-43, ours (mutool's in the same runs):
//   triangles1e5 150: 391 (503) -> 216 (341), 450 (309) -> 194 (518)
//   triangles1e5 300: 738 (589) -> 310 (709), 847 (411) -> 290 (464)
//   patches1000  150: 3359 (193) -> 2331 (187), 3022 (161) -> 2361 (163)
//   patches1000  300: 4221 (422) -> 3180 (343), 3519 (363) -> 3066 (287)
// CPU ms of the first step, one iteration each, main's bench then this
// one back to back, three pairs at load 28-33 (mutool's own runs of one
// row moved 363-522 ms, so these say little):
//   triangles1e5 150: 252/193, 371/308, 287/272; 300: 615/443, 735/636, 731/625
//   cells4pt     150: 116/82, 178/88, 135/93;    300: 209/159, 201/188, 203/203
//   hatchedA1    150: 544/507, 729/776, 659/424; 300: 1081/820, 1436/1449, 1265/1021
// What changed, every render's bytes unchanged (md5 of the seven bench
// pages at 72, 150 and 300 dpi and the corpus's shading and pattern pages,
// pdfjs issue17065, issue9017_reduced, issue6769_no_matrix, issue8565,
// issue17848, mesh_shading_empty, coons-allflags-withfunction,
// tiling-pattern-large-steps, tiling_patterns_variations and the three
// knockout pages at 72 and 150 dpi, GeoTopo pages 1-3 at 72 and 150 dpi and
// bug1703683_page2_reduced at 72 dpi, each in gray, RGB and CMYK: 156
// renders against main's build after each step, all written, 0 differ):
// - a mesh's fields are read by one big-endian load of eight bytes where
//   they lie inside the data, and the Decode pairs are taken once (the
//   bit-by-byte read and the pair look-up were 10 % of the triangle page);
// - a triangle's runs of cover products are generated and blended as they
//   come, not gathered into a second scanline first (a pixel's colour
//   depends on its x only);
// - the shadings' span blend takes an opaque colour's cover as its weight
//   ((255 (c + 1)) >> 8 is c) and skips the zero-alpha test;
// - the Gouraud edges round their channels two lanes at a time (SSE2, the
//   same double operations as agg::iround);
// - a tiling cell's clip box reserves its five vertices (one allocation, not
//   four), and the box cut skips the sides no point crosses;
// - the area rows keep a run of 32 or more equal covers as that cover: a
//   page-wide area was a byte a pixel, grown by doubling (8.7 MB at 300
//   dpi, touched afresh for every mesh).
// Against the goals: 1.0x mutool is met by none of these rows. 300 dpi at
// most 4.4x 150 dpi: met (triangles 1.7x by instructions).
// Where triangles1e5 stands at 150 dpi (100,352 triangles, 1,043,519 spans,
// about 6.4 million pixels blended): AGG's rasterizer pass about 690 M
// (6,900 a triangle: the dilated outline's cells 310 M, their sort 150 M,
// the sweep 230 M), the cover products and the row look-up about 280 M
// (270 a span), the Gouraud generator 310 M (about 190 a span for the
// edges and steps, 18 a pixel), the blend 255 M (40 a pixel), the decode
// and conversion about 100 M. The rules set no floor above 1.0x here (the
// last section's estimate, about 0.75x, stands): what is left is AGG's
// rasterizer pass per triangle, which only a rasterizer of our own giving
// AGG's cells would cut.
// The cells' floor under the rules they follow (every cell outlined, cut
// to its box, rounded to 1/256 pixel and rasterized on its own, since two
// cells a whole number of pixels apart can round a point differently): a
// 4-pt cell at 150 dpi needs at least its stroke's four points moved and
// rounded (about 40 operations), the cut by the box's four sides, which
// the stroke's butt ends cross at two corners (about 8 points a side at
// 10 operations: 300), AGG's cells for the outline's edges over about 8
// pixels (about 30 cells at 40 instructions: 1,200) and their sort (300),
// and the sweep and blend of about 24 pixels (30 each: 720): about 2,600
// instructions a cell, 83 M for the 31,950 cells, 1.5x mutool's 54.3 M,
// which draws one cell and copies it. So cells4pt cannot reach 1.0x
// while each cell is its own pass; it is at 10,900 a cell now.
// hatchedA1 by the same count sets no floor above 1.0x: an 18 x 12 pt area
// meets about (18/8 + 1)(12/8 + 1) = 8.1 cells of 8 pt, 40,600 cells for
// the 5,000 areas; a cell of 16.7 pixels at 150 dpi needs about 4,800
// instructions (cells of the outline 2,400, sort 600, sweep and blend of
// about 50 pixels 1,500, points and cut 340), and each area's own fill
// about 5,000: about 220 M, 0.74x mutool's 296.9 M. It is at 312,000 an
// area now (1,559.5 M): the cells' strokes 934 M, Clipper under the cells'
// stamps 227 M of it, and malloc and free about 16 % of the page.
// patches1000: only the mesh reads and the area rows changed for it (its
// faults above); its instructions were not taken again (about 30 G under
// callgrind at this load), and its floor stays the one computed earlier.
//
// Quiet run of the merged tree (2026-12-17 22:08-22:09 UTC, tdec 54868b2,
// nothing else running, uptime load 0.9), two rounds of one iteration each,
// ours / mutool CPU ms (ratio):
//   smooth200 150     73 / 149 (0.49)     115 / 176 (0.65)
//   smooth200 300    298 / 604 (0.49)     429 / 710 (0.60)
//   triangles1e5 150 170 / 150 (1.13)     206 / 180 (1.14)
//   triangles1e5 300 253 / 185 (1.36)     341 / 228 (1.49)
//   patches1000 150  2,092 / 94 (22)      2,797 / 82 (34)
//   patches1000 300  2,727 / 138 (20)     3,611 / 166 (22)
//   hatchedA1 150    259 / 250 (1.03)     256 / 192 (1.34)
//   hatchedA1 300    527 / 484 (1.09)     654 / 378 (1.73)
//   cells4pt 150     55 / 50 (1.11)       84 / 37 (2.28)
//   cells4pt 300     115 / 79 (1.45)      164 / 63 (2.60)
//   type1exp 150     83 / 56              121 / 44
//   type1calc 150    115 / 56             178 / 39
// (The second round ran in the machine's slower phase for ours.) Against
// the goal (each at most 1.0x): met by the smooth page only; triangles
// 1.13-1.49x (the last quiet run 1.39x / 2.09x), hatchedA1 1.03-1.73x.
//
// Figures, 2026-12-17 23:40 - 2026-12-18 00:27 UTC, the machine at load
// 25-48 (eight helpers' builds, tests and profiles), so instructions and
// page faults are the figures to read. Instructions: callgrind,
// plotmere-render FILE 1 DPI rgb /dev/null against mutool draw -q -F pnm
// -o /dev/null -r DPI, all in this session, each build's empty A4 page at
// the same resolution taken off (105.6 M ours and 8.9 M mutool at 150 dpi,
// 144.8 M and 15.5 M at 300; hatchedA1 less the A4 page as the earlier
// rows); "before" is main b2b47b4's build, "now" this branch's last step:
//   input          dpi  before     now        mutool   ratio now (before)
//   triangles1e5   150  1,842.0 M  1,289.7 M  603.4 M  2.14x (3.05x)
//   triangles1e5   300  3,214.8 M  2,300.3 M  833.7 M  2.76x (3.86x)
//   cells4pt (A4)  150    340.5 M    323.1 M   54.3 M  5.95x (6.28x)
//   cells4pt (A4)  300    540.0 M    522.5 M  139.0 M  3.76x (3.88x)
//   hatchedA1      150  1,554.8 M  1,529.3 M  296.9 M  5.15x (5.24x)
//   hatchedA1      300  2,442.9 M  2,424.6 M  513.7 M  4.72x (4.76x)
// (The tiling rows are the box cut's step, the later steps touch only
// meshes; the pages go to /dev/null, so the before rows sit a little below
// the last section's, which wrote the file.)
// The triangle rows by step (150 / 300 dpi): the cell grid and the eight
// products at a time 1,513.9 / 2,781.0 M; runs under a full row 1,345.6 /
// 2,455.2 M; the runs found sixteen covers at a time 1,289.7 / 2,300.3 M.
// 300 dpi over 150 dpi by instructions: triangles 1.78x.
// Minor page faults and peak RSS (/usr/bin/time -v, the whole process, at
// load 37), before -> now (mutool):
//   triangles1e5 150  3,417 -> 3,422, 23.6 -> 24.0 MB (3,859, 18.6 MB)
//   triangles1e5 300  8,234 -> 8,244, 43.0 -> 43.3 MB (5,455, 25.0 MB)
//   cells4pt     150  3,124 -> 3,120, 22.5 -> 22.6 MB (1,112, 9.6 MB)
//   cells4pt     300  9,496 -> 9,494, 47.8 -> 47.9 MB (2,707, 16.1 MB)
// CPU ms, one iteration each, main's bench then this one back to back,
// ours (mutool's in the same run); at this load mutool's own row moved by
// up to 50 % between runs, so these say little:
//   load 32-41, two pairs: triangles1e5 150: 162 (223) -> 123 (212),
//     155 (211) -> 108 (309); 300: 270 (310) -> 174 (209), 255 (282) ->
//     220 (317); cells4pt 150: 86 (68) -> 163 (86), 92 (78) -> 70 (86);
//     300: 131 (191) -> 116 (129), 199 (117) -> 148 (154); hatchedA1 150:
//     370 (348) -> 264 (310), 312 (253) -> 364 (320); 300: 700 (591) ->
//     683 (508), 693 (706) -> 955 (910) (the first three steps);
//   load 28, all steps: triangles1e5 240 (300) -> 151 (325), 403 (424)
//     -> 252 (383); cells4pt 92 (101) -> 105 (93), 148 (141) -> 246
//     (139); hatchedA1 467 (421) -> 417 (412), 1175 (911) -> 1052 (693).
// What changed, every render's bytes unchanged (md5 of the seven bench
// pages at 72, 150 and 300 dpi, the twelve pdfjs shading and pattern
// pages and GeoTopo pages 1-3 at 72 and 150 dpi and
// bug1703683_page2_reduced at 72 dpi, each in gray, RGB and CMYK: 156
// renders against main's build after each step, all written, 0 differ):
// - a triangle whose dilated outline lies inside the clip box and whose
//   cells fit 4,096 sums AGG's cells of its six lines in a dense grid with
//   AGG's integer steps (no cell store, no sort) and sweeps it four cells
//   at a time into AGG's covers; the area rows' products go eight at a
//   time; under a row of full cover a run's products are the covers less
//   one (0 and 255 kept) without the row look-up; a row's runs are found
//   sixteen covers at a time;
// - the box cut keeps the small vectors of ended cuts for the next ones
//   on the thread (three allocations and frees a tiling cell before).
// Against the goals: 1.0x mutool is met by none of these rows; 300 dpi at
// most 4.4x 150 dpi: met.
// Where triangles1e5 stands at 150 dpi (1,289.7 M): the Gouraud generator
// 297 M (edges and steps per run, 18 a pixel), the blend 288 M (about 45 a
// pixel), the grid's lines 181 M (about 1,800 a triangle for six lines
// over some ten rows), the sweep and the runs 140 M (about 16 a cell),
// the decode and conversion about 100 M. The earlier estimate of the
// floor (about 0.75x) stands; what is left is per pixel (the blend's
// weight and branch, the generator's clamps) and the per-run edge set-up.
// Where the cells stand: 323.1 M over the 31,950 cells of A4 at 150 dpi is
// 10,100 instructions a cell (the floor written earlier, about 2,600);
// the allocations left are the cell's clip path (a shared vector made and
// freed a cell, in the graphics state's path store) and AGG's rasterizer.
// Figures, 2026-12-18 00:20-00:33 UTC, the machine at load 20-38 (other
// helpers' builds and tests), so instructions and page faults are the
// figures to read. Instructions: callgrind, plotmere-render FILE 1 DPI rgb
// against mutool draw -q -F pnm -o /dev/null -r DPI, all in this session,
// each build's empty A4 page at the same resolution taken off (105.6 M
// and 8.9 M at 150 dpi, 144.8 M and 15.5 M at 300); "before" is main
// b2b47b4's build:
//   input          dpi  before      now         mutool   ratio now (before)
//   patches1000    150  27,339.6 M   8,417.1 M  428.5 M  19.6x (63.8x)
//   patches1000    300  35,503.5 M  20,898.3 M  809.3 M  25.8x (43.9x)
// The mesh's first 80 patches alone at 150 dpi (whole process): 2,111.1 M
// before, 1,081.0 M after the first step, 900.2 M after the second.
// Minor page faults and peak RSS (/usr/bin/time -v, the whole process, at
// load 28): 150 dpi 2,804 -> 3,023 faults, 21.3 -> 22.7 MB (mutool 1,369,
// 10.9 MB); 300 dpi 7,608 -> 8,238, 40.5 -> 43.4 MB (mutool 2,966, 17.3
// MB): the two bit maps below. CPU s in the same runs (user + system, load
// 28, mutool's own runs loose): 3.31 -> 0.88 (mutool 0.13) at 150 dpi,
// 3.42 -> 2.14 (0.21) at 300.
// What changed, every render's bytes unchanged (md5 of the patch page at
// 72, 150 and 300 dpi, pdfjs coons-allflags-withfunction at 72, 150 and 300
// and bug1703683_page2_reduced, a tensor mesh, at 72 and 150, each in
// gray, RGB and CMYK: 24 renders against main's build after each step, all
// written, 0 differ):
// - outside a tiling cell an opaque piece at the area's full cover
//   replaces the pixel (the formats copy at cover 255), so such a pixel's
//   bytes are those of the last piece that reaches it. A mesh's patches
//   are painted backwards, each piece's quarters in reverse order, onto
//   open pixels only (a bit map: full cover, no piece yet); a piece or
//   quarter whose extent, rounded as the rasterizer rounds, meets no open
//   pixel is skipped before its split or rasterizer pass. The pixels under
//   a partial cover get a second pass in the stream's order that paints
//   them alone and skips quarters meeting none (a second map). An area
//   with partial covers on more than a fifth of its pixels, a tiling cell
//   and maps past the mesh memory limit keep the plain order;
// - the maps cover only the pixels the patches can reach, and the area is
//   read into them a word of full covers at a time;
// - the skip test comes before the colour and area tests; the split keeps
//   each row's halves in registers (1,020 instructions a split before,
//   about 580 now).
// At 150 dpi 1.99 million splits and 1.67 million painted pieces remain of
// the 3.98 million and 11.94 million (2.17 million page pixels); at 300
// dpi 3.0 million splits and 4.98 million pieces (8.7 million pixels, the
// pieces being 0.5 x 1.1 pixels, so most pixels still need a piece of
// their own).
// Against the goal (at most 1.0x mutool): not met; by instructions 19.6x
// and 25.8x, from 63.8x and 43.9x. Where patches1000 stands at 150 dpi:
// the splits and the tests of the 8.0 million quarters they make (extent,
// its pixels, the map, colour and area: about 350 a quarter) are 3.9 G;
// the painted pieces about 2,100 each (outline 256, the dense cells and
// their sweep about 1,200, the map and the blend about 350), 3.5 G. The
// floor of the earlier section changes with the skips: a pixel still needs
// its last piece and that piece its ancestors' splits, which this order
// leaves at the counts above (a painted piece is the last for 1.3 pixels
// at 150 dpi, 1.7 at 300). At about 300 operations a painted piece
// (outline, rounding, cells, one blend) and 130 a split (its 64 paired
// halvings and the quarters' extents) that is 0.76 G at 150 dpi (1.8x
// mutool) and 1.88 G at 300 (2.3x). What is left above it: the dense
// cells of a piece that mostly paints one or two pixels (a grid cleared,
// nine lines, a sweep) and the quarters' extent and map tests.
//
// The merged tree on the quiet machine, 2026-12-18 01:17 UTC (nothing else
// running, uptime load 0.96 falling to 0.89), two rounds, CPU ms ours /
// mutool (ratio):
//   page            150 dpi                          300 dpi
//   smooth200       68 / 115 (0.59), 96 / 123 (0.78)   246 / 425 (0.58), 360 / 548 (0.66)
//   triangles1e5    88 / 114 (0.77), 115 / 159 (0.72)  182 / 150 (1.21), 204 / 194 (1.05)
//   patches1000     750 / 63 (12.0), 815 / 78 (10.4)   1,857 / 112 (16.5), 1,903 / 138 (13.7)
//   hatchedA1       303 / 158 (1.92), 317 / 204 (1.56) 512 / 314 (1.63), 553 / 406 (1.36)
//   cells4pt        55 / 33 (1.66), 53 / 38 (1.39)     127 / 53 (2.41), 116 / 70 (1.66)
// (A first full run a minute before: hatchedA1 224 / 195 and 434 / 404,
// cells4pt 49 / 31 and 103 / 72.) Met: smooth, triangles at 150 dpi.
//
// Figures, 2026-12-18 02:48-03:11 UTC, the machine at load 17-38 (other
// helpers' builds, tests and a sanitizer run), so instructions and page
// faults are the figures to read. Instructions: callgrind, plotmere-render
// FILE 1 DPI rgb /dev/null against mutool draw -q -F pnm -o /dev/null -r
// DPI, all in this session, each build's empty A4 page at the same
// resolution taken off (105.7 M and 8.9 M at 150 dpi, 144.8 M and 15.5 M
// at 300); "before" is main 0411d67 built in this session:
//   input          dpi  before      now         mutool   ratio now (before)
//   patches1000    150   8,418.4 M   7,965.5 M  428.5 M  18.6x (19.6x)
//   patches1000    300  20,904.1 M  19,636.1 M  809.3 M  24.3x (25.8x)
// The mesh's first 80 patches alone at 150 dpi (whole process): 896.0 M
// before, 869.2 M after the first step, 849.1 M after the second.
// Minor page faults and peak RSS (/usr/bin/time -v, the whole process, at
// load 23-24), before -> now (mutool): 150 dpi 2,951 -> 2,951, 22.7 ->
// 22.7 MB (1,299, 11.0 MB); 300 dpi 8,155 -> 8,162, 43.0 -> 43.7 MB
// (2,890, 17.2 MB). CPU s in the same runs (user + system, mutool's own
// loose): 0.88 -> 0.82 (0.14) at 150 dpi, 2.01 -> 1.92 (0.16) at 300.
// What changed, every render's bytes unchanged (md5 of the patch page at
// 72, 150 and 300 dpi, pdfjs coons-allflags-withfunction at 72, 150 and 300
// and bug1703683_page2_reduced at 72 and 150, each in gray, RGB and CMYK:
// 24 renders against main's after each step, all written, 0 differ):
// - an open pixel lies under the area's full cover, so a painted piece's
//   spans take the open pixels' runs straight from the bit map (a word at
//   a time, cleared as taken) and blend them with covers of 255, without
//   the area's row look-up and a bit test a pixel (198 instructions a span
//   before, 152 now, most of it the blend);
// - the dense cell grid is left clear by its sweep, so a piece's grid is
//   not cleared before its lines; the points' one-cell test comes from
//   their extent, taken once;
// - the split takes the quarters' extents from its halves while they are
//   in registers (the split and four extents 947 instructions before,
//   808 now).
// Against the goal (at most 1.0x mutool): not met; 18.6x and 24.3x by
// instructions. Where patches1000 stands, on the 80-patch cut at 150 dpi
// (739.6 M in the fill): 170,460 painted pieces at 2,019 each (344.2 M:
// the outline's flattening 257, the dense cells' lines about 700, the
// blend of two spans about 300, the rest the points' rounding, extent and
// sweep), 205,438 splits at 808 (166.0 M) and the tests of all 821,752
// pieces and quarters (extent's place and pixels, the map, colour and
// area) at 279 each (229.4 M). The floor of the earlier section (0.76 G
// at 150 dpi, 1.8x; 1.88 G at 300, 2.3x) stands; what is left above it is
// still the dense cells of a piece that mostly paints one or two pixels
// (nine lines through AGG's integer steps, with their divisions, for
// about 1.3 pixels) and the per-quarter tests.
// Figures, 2026-12-18 02:10-03:31 UTC, the machine at load 22-29 (other
// helpers' builds and a sanitizer run), so instructions and page faults
// are the figures to read. Instructions: callgrind, plotmere-render FILE 1
// DPI rgb /dev/null against mutool draw -q -F pnm -o /dev/null -r DPI, all
// in this session, each build's empty A4 page at the same resolution taken
// off (105.5 M ours and 8.9 M mutool at 150 dpi, 145.0 M and 15.5 M at
// 300; hatchedA1 less the A4 page as the earlier rows); "before" is main
// 0411d67's build, "step 2" the first two steps below, "now" all three:
//   input          dpi  before     step 2     now        mutool   ratio now (before)
//   cells4pt (A4)  150    340.6 M    295.1 M    292.1 M   54.3 M  5.38x (6.28x)
//   cells4pt (A4)  300    539.9 M    494.3 M    491.3 M  139.0 M  3.53x (3.88x)
//   hatchedA1      150  1,555.5 M  1,500.2 M  1,264.1 M  296.9 M  4.26x (5.24x)
//   hatchedA1      300  2,446.7 M  2,377.4 M  2,142.2 M  513.7 M  4.17x (4.76x)
// (triangles1e5 was not touched: mutool 603.4 M and 833.7 M again.)
// cells4pt at 150 dpi by step (whole process): 446.1 M, the clip's room
// and rounding 413.6 M, the box cut's writes 400.6 M, the empty cells
// 397.7 M.
// Minor page faults and peak RSS (/usr/bin/time -v, load 27), cells4pt:
// 150 dpi 3,045 -> 3,050 faults, 22.4 -> 22.3 MB (mutool 1,038, 9.6 MB);
// 300 dpi 9,425 -> 9,425, 47.8 -> 47.9 MB (mutool 2,631, 16.1 MB).
// What changed, every render's bytes unchanged (the 156 renders listed in
// the earlier sections, md5 against main's build after each step, all
// written, 0 differ):
// - a tiling cell's clip box is built in the vertices of the last cell's
//   clip (held by nothing else by then) instead of a shared vector made
//   and freed a cell; malloc and free fell from 32.9 M to 9.0 M of the
//   150 dpi page;
// - the box intersection's eight roundings to Clipper's hundredths are an
//   inline half-away-from-zero rounding (llround was 6.3 M);
// - the box cut is one instance a side and writes the points it keeps
//   and the contour's output in place (the cut of the cells' strokes
//   78.7 M -> 49.0 M);
// - a replayed cell whose clip is empty (its box off the pixels of the
//   area: an 18 x 12 pt area's cell range reaches cells around it) skips
//   its paints, each of which ran Clipper against the empty clip (217 M
//   of hatchedA1 at 150 dpi); the last cell still puts the content's end
//   state back.
// Against the goals: 1.0x mutool is met by none of these rows; 300 dpi at
// most 4.4x 150 dpi: met (cells 1.68x, hatching 1.69x by instructions).
// Where the cells stand at 150 dpi (after the first two steps): the cell loop is 267.8 M, 8,380
// instructions a cell (9,810 before; the floor written earlier is about
// 2,600): the paint through the pattern mask 79 M (the adaptor copies
// and combines every span's covers with a mask that is 255 across the
// page, 19 M, before the blend's 41 M), the stamp match and rounding 31 M,
// the stroke's cut 49 M, the cell's clip box 34 M (the matrix, the two
// box tests and the finite tests of a fixed BBox and area), the state
// copy of the replayed paint 20 M.
//
// The merged tree of 2026-12-18 on the quiet machine, 04:08-04:16 UTC,
// uptime load 0.7-1.7; four rounds of the merged tree, the last two
// interleaved with main 0411d67. Ratios to mutool, merged (rounds 3, 4)
// against main (same minutes):
//   smooth200      150 0.60 0.58 / 0.58 0.57    300 0.58 0.58 / 0.90 0.58
//   triangles1e5   150 0.79 0.78 / 0.63 0.79    300 1.03 1.05 / 1.09 1.03
//   patches1000    150 9.14 8.65 / 13.0 9.55    300 12.6 12.4 / 19.9 13.1
//   hatchedA1      150 1.25 1.22 / 1.36 1.26    300 1.28 1.30 / 1.32 1.35
//   cells4pt       150 1.19 1.61 / 1.56 1.67    300 1.75 1.92 / 1.90 1.91
// Rounds 1 and 2 (load 1.7-1.6) read higher on both sides (triangles 0.83
// and 1.20 at 150 dpi). Met: smooth, triangles at 150 dpi. Not met:
// triangles at 300 dpi, hatching, cells, patches.
//
// Figures, 2026-12-18 05:18-06:13 UTC, the machine at load 28-47 (other
// helpers' builds and tests, the lead's sanitizer run), so instructions
// and page faults are the figures to read. Instructions: callgrind,
// plotmere-render FILE 1 DPI rgb /dev/null against mutool draw -q -F pnm
// -o /dev/null -r DPI, all in this session, the empty A4 page at
// the same resolution taken off (105.7 M and 8.9 M at 150 dpi, 144.8 M and
// 15.5 M at 300; the fill is not on its path); "before" is main
// 854dd8e's build in this session:
//   input          dpi  before      now         mutool   ratio now (before)
//   patches1000    150   8,079.8 M   7,051.6 M  428.5 M  16.5x (18.9x)
//   patches1000    300  20,082.2 M  18,335.1 M  809.3 M  22.7x (24.8x)
// The mesh's first 80 patches alone at 150 dpi (whole process): 858.6 M
// before, 803.3 M after the first step, 750.0 M after the second.
// Minor page faults and peak RSS (/usr/bin/time -v, the whole process, at
// load 31-32), before -> now (mutool): 150 dpi 2,964 -> 2,951, 22.4 ->
// 22.5 MB (1,296, 10.8 MB); 300 dpi 8,177 -> 8,153, 43.0 -> 43.5 MB
// (2,893, 17.5 MB). CPU s in the same runs (user + system, at this load
// loose on both sides): 1.19 -> 1.09 (mutool 0.14) at 150 dpi, 3.13 ->
// 1.90 (0.18) at 300.
// What changed, every render's bytes unchanged (md5 of the patch page at
// 72, 150 and 300 dpi, pdfjs coons-allflags-withfunction at 72, 150 and 300
// and bug1703683_page2_reduced at 72 and 150, each in gray, RGB and CMYK:
// 24 renders against main's after each step, all written, 0 differ):
// - a painted piece whose points lie within 2 x 2 pixels sums its four
//   cells in locals: a line there crosses at most one row edge and one
//   column edge, so AGG's steps run without their loops, and the sweep
//   reads the four cells without a grid to index or clear (the cells of
//   the 80-patch cut 141.8 M -> 86.9 M; a painted piece 2,075
//   instructions -> 1,750);
// - the skip test of a quarter that carries its parent's place (inside
//   the clip box, tame, near) runs in the parent before the call: its own
//   place is the carried one, so the place is not worked out again, and
//   the 444,266 quarters of the cut that are skipped cost no call (the
//   fill's calls 821,752 -> 377,486).
// Against the goal (at most 1.0x mutool): not met; 16.5x and 22.7x by
// instructions. Where patches1000 stands, on the 80-patch cut at 150 dpi
// (640.4 M in the fill, 749.1 M before): 170,460 painted pieces at 1,750
// each (298.3 M: the outline's flattening 257, the cells' nine lines and
// sweep about 510 on average, the blend of the open runs about 360, the
// rest the points' rounding, extent and pixel test), 205,438 splits at
// 808 (166.0 M) and the tests of the 821,752 quarters (extent's pixels, the map,
// colour and area, and the call where one is made) at 214 each (176.1 M,
// 279 before). The floor of the earlier sections (0.76 G at 150 dpi,
// 1.8x; 1.88 G at 300, 2.3x) stands; what is left above it: the nine
// lines' divisions where they cross a pixel edge, the split's stores of x
// and y apart (the record keeps them in two arrays, so each paired value
// is stored in two halves) and the four extents, and the quarter's tests.
// Figures, 2026-12-18 05:19-06:10 UTC, the machine at load 31-45 (other
// helpers' builds, tests and a sanitizer run), so instructions and page
// faults are the figures to read. Instructions: callgrind, plotmere-render
// FILE 1 DPI rgb /dev/null against mutool draw -q -F pnm -o /dev/null -r
// DPI, all in this session, each build's empty A4 page at the same
// resolution taken off (105.6 M ours and 8.9 M mutool at 150 dpi, 144.9 M
// and 15.5 M at 300; hatchedA1, an A1 page, less the same A4 page);
// "before" is 854dd8e (this branch's first build at 150 dpi, main's build
// of the same commit at 300):
//   input          dpi  before      now         mutool   ratio now (before)
//   cells4pt (A4)  150    295.4 M     273.1 M    54.3 M  5.03x (5.44x)
//   cells4pt (A4)  300    500.7 M     406.9 M   139.0 M  2.93x (3.60x)
//   hatchedA1      150  1,278.8 M     972.1 M   296.9 M  3.27x (4.31x)
//   hatchedA1      300  2,168.2 M   1,662.2 M   513.7 M  3.24x (4.22x)
// (Whole processes: cells4pt 401.1 -> 378.7 M and 645.6 -> 551.8 M,
// hatchedA1 1,384.5 -> 1,077.7 M and 2,313.1 -> 1,807.1 M; mutool 63.2,
// 154.5, 305.8 and 529.2 M.) triangles1e5 was not touched.
// Minor page faults and peak RSS (/usr/bin/time -v, load 45), before ->
// now (mutool): cells4pt 150 dpi 3,127 -> 3,121, 22.7 -> 23.0 MB (1,117,
// 9.6 MB); 300 dpi 9,509 -> 9,493, 47.8 -> 48.1 MB (2,708, 16.1 MB);
// hatchedA1 150 dpi 18,153 -> 18,158, 82.4 -> 82.6 MB (5,261, 26.3 MB);
// 300 dpi 69,203 -> 69,202, 286.5 -> 286.7 MB (18,022, 76.9 MB). CPU
// times at this load moved more between runs than between builds and are
// not given.
// What changed, every render's bytes unchanged (the 156 renders of the
// earlier sections, md5 against the baseline after each step, all
// written, 0 differ):
// - the stamps' trial (256 outlines, then on only while an eighth match)
//   runs across a page's draws of one pattern and device lattice: each of
//   hatchedA1's 5,000 areas is its own draw of about eight cells, so it
//   never left the trial, and every cell's spans and covers were recorded
//   for stamps that never match (the covers' copies 62 M, their
//   allocations and the outlines' rounding and hashing about 60 M more);
// - an area's mask is the rasterizer's covers copied into the cleared
//   rows (AGG's opaque gray 255 over 0 writes lerp(0, 255, c) = c): AGG's
//   gray renderer over the area was 24 M of cells4pt at 150 dpi (a
//   page-wide area) and 68 M of hatchedA1;
// - the area's rasterizer is kept: a fresh one allocated and freed its
//   cell blocks an area (24 M, and 12 M of the allocator's consolidation);
// - a solid span inside a cell whose mask bytes are all 255 goes to the
//   format with its own covers, without the adaptor's copy and combine
//   (about 5 M of cells4pt at 150 dpi: the hatch's spans are short).
// Against the goals: 1.0x mutool is met by none of these rows; 300 dpi at
// most 4.4x 150 dpi: met (cells 1.49x, hatching 1.71x by instructions).
// Where hatchedA1 stands at 150 dpi (972 M): each of its ~40,000 cells is
// its own rasterizer pass (the lattice at 2.0831 px a point never brings
// a cell back to whole pixels), AGG's line, cell sort and sweep about
// 260 M, the blend 59 M, the stroke's cut and the cell's clip box about
// 70 M, the target's clearing about 105 M (valgrind counts memset's
// string stores a byte each), the allocator about 55 M. The floor written
// earlier (about 220 M, 0.74x) stands. Peak RSS at 300 dpi is the target
// (209 MB) and the mask at a byte a pixel (70 MB), against mutool's 77 MB.
//
// The merged tree of 2026-12-18 (cells' stamp trial across draws, mask
// covers written directly, four-cell patch pieces) on the quiet machine,
// 07:21 UTC, uptime load 0.9-1.0, nothing else running; two rounds, ratio
// to mutool by process CPU: smooth200 0.84/0.60 at 150 dpi, 0.84/0.60 at
// 300; triangles1e5 0.96/0.82, 1.29/1.07; patches1000 9.7/8.1, 14.6/12.0;
// hatchedA1 1.31/1.02, 1.46/1.12; cells4pt 1.91/1.44, 2.31/1.71. 300 against
// 150 dpi at most 4.4x: met on every page. Goal at most 1.0x: met on
// smooth200 and triangles at 150 dpi only.
//
// Figures, 2026-12-18 08:17-09:21 UTC, the machine at load 5-28 (other
// helpers' builds and tests, the lead's sanitizer runs), so instructions
// and page faults are the figures to read. Instructions: callgrind,
// plotmere-render FILE 1 DPI rgb /dev/null against mutool draw -q -F pnm
// -o /dev/null -r DPI, all in this session, the empty A4 page at the same
// resolution taken off (105.6 M and 8.9 M at 150 dpi, 144.8 M and 15.5 M
// at 300); "before" is a39a915's build in this session:
//   input          dpi  before      now         mutool   ratio now (before)
//   patches1000    150   6,926.4 M   5,998.6 M  428.5 M  14.0x (16.2x)
//   patches1000    300  17,842.3 M  16,051.4 M  809.3 M  19.8x (22.0x)
// (The fill alone: 6,914.0 -> 5,986.0 M at 150 dpi, 17,803.2 -> 16,012.0 M
// at 300; after the first five steps 6,203.3 M and 16,538.1 M, with the
// grid at 16 cells 6,105.3 M and 16,369.9 M; at 64 cells, not taken,
// 15,739.4 M at 300.) The
// mesh's first 80 patches alone at 150 dpi (whole process): 739.4 M
// before, 719.7 M after the first two steps, 696.0 M, 678.6 M and 665.3 M
// after each of the next three.
// Minor page faults and peak RSS (/usr/bin/time -v, the whole process, at
// load 6-27), before -> now (mutool): 150 dpi 2,955 -> 2,963, 22.6 ->
// 22.3 MB (1,298, 10.9 MB); 300 dpi 8,163 -> 8,164, 43.6 -> 43.7 MB
// (2,892, 17.1 MB). CPU s (user + system, loose on both sides), two
// rounds at load 5-6, before / now / mutool: 0.80 0.78 / 0.71 0.66 /
// 0.07 0.06 at 150 dpi; 1.97 1.41 / 1.34 1.85 / 0.11 0.15 at 300.
// What changed, every render's bytes unchanged (md5 of the patch page at
// 72, 150 and 300 dpi, pdfjs coons-allflags-withfunction at 72, 150 and 300
// and bug1703683_page2_reduced at 72 and 150, each in gray, RGB and CMYK:
// 24 renders against the baseline after each step, all written, 0 differ):
// - the record holds a point's x and y side by side, so the split loads
//   and stores each point as one pair (it stored each paired value in two
//   halves into two arrays), and the extents come out as corner pairs;
// - a quarter that carries its parent's place has its pixels rounded as
//   two pairs (multiply, the signed half, truncation), without the scalar
//   clamps and margins of a piece on the clip box's sides;
// - the split's loops are unrolled: the rows' halves stay in registers
//   where they fit (a split with its four extents and colours 808
//   instructions before, 578 now);
// - a painted piece's nine points are rounded two coordinates at a time,
//   their extent taken from the values (the rounding keeps order);
// - the extent's pixel test comes before the colour and area tests where
//   the extent is at hand (any of the three ends the split), so a piece
//   below a pixel both ways skips them;
// - the dense cell grid is 32 cells a side instead of 8 (16 first, then
//   32): the flat pieces between, mostly of one colour at 300 dpi, were
//   summed in AGG's cell store, sorted and swept at about 13,000
//   instructions each with their lines (AGG's store now takes 56,724 pieces at 300 dpi
//   instead of 216,646). The grid's sweep reads every cell of the
//   piece's box, so 64 cells, which reads up to 4,096 for a thin
//   diagonal piece, was not taken.
// Against the goal (at most 1.0x mutool): not met; 14.0x and 19.8x by
// instructions. Where patches1000 stands, on the 80-patch cut at 150 dpi
// (555.8 M in the fill, 629.9 M before): 170,460 painted pieces at 1,567
// each (267.2 M, 1,688 before: the outline's flattening 257, the open
// runs' blend about 385, the rest the rounding, the cells' lines and
// sweep), 205,438 splits at 578 (118.7 M, 808 before) and the tests of
// the 821,432 quarters at about 190 (156.5 M with the calls made, 214
// before), the control polygon's area 13.4 M. On the whole page: 1.99 M
// splits and 1.67 M painted pieces at 150 dpi (1,893 each: larger pieces
// than the cut's), 3.00 M and 4.98 M at 300 (2,303 each; the pieces that
// pass 32 x 32 cells go through AGG's cell store and sort, 0.75 G).
// The floor, recomputed: the one written in the earlier sections (0.76 G
// at 150 dpi, 1.8x; 1.88 G at 300, 2.3x) counted 130 instructions a split
// and left out the quarters' tests; at the least a split is its 16 paired
// loads, 72 paired additions and 72 multiplications by one half, 64
// paired stores of the quarters it hands on, the four extents' 120
// paired minima and maxima and the colours, about 370; each of its four
// quarters' skip tests (two paired roundings, the map's words) about 35;
// a painted piece is its four cubics' first-step flatness test (about
// 120), nine paired roundings with the extent (35), its cells (one cell's
// area about 60, the four cells' nine lines about 180), the sweep, the
// map test and the blend of about 1.3 pixels (about 100), about 400 in
// all. That is 1.99 M x 510 + 1.67 M x 400 = 1.69 G at 150 dpi (3.9x
// mutool) and 3.00 M x 510 + 4.98 M x 400 = 3.52 G at 300 (4.3x), before
// the larger pieces' cells. So 1.0x cannot be reached under these rules:
// mutool's whole page is 197 instructions a page pixel at 150 dpi, and the
// rules ask 0.77 painted pieces and 0.92 splits a page pixel, the pieces
// alone at their least 0.67 G (1.6x). Reaching it needs fewer pieces than
// pixels: stopping the split at pieces of a few pixels and painting each
// with its corners' colours interpolated (two Gouraud triangles a piece)
// would change nearly every pixel inside a patch (smooth values instead
// of the steps of flat pieces, by up to the colour test's 2 levels and
// more where the area threshold ends the split) and the pixels along
// piece edges (straight triangle sides instead of flattened cubics);
// scanning the final pieces' lattice once, each pixel given to one
// piece, would keep the flat colours but change the pixels that two
// pieces' binary outlines both reach (the last one wins now) and those
// that none reaches.
// Figures, 2026-12-18 08:20-08:55 UTC, the machine at load 23-36 (other
// helpers' builds and tests, the lead's sanitizer runs), so instructions
// and page faults are the figures to read. Instructions: callgrind,
// plotmere-render FILE 1 DPI rgb /dev/null against mutool draw -q -F pnm
// -o /dev/null -r DPI, all in this session, each build's empty A4 page at
// the same resolution taken off (105.6 M ours and 8.9 M mutool at 150 dpi,
// 144.8 M and 15.5 M at 300); "before" is this branch's first build
// (a39a915) at 300 dpi and main 854dd8e's build at 150 (the two agree to
// 0.01 % at 300):
//   input          dpi  before     now        mutool   ratio now (before)
//   triangles1e5   150  1,284.8 M  1,133.4 M  603.4 M  1.88x (2.13x)
//   triangles1e5   300  2,292.8 M  1,947.4 M  833.7 M  2.34x (2.75x)
// By step at 300 dpi (whole process): 2,437.6 M; the lanes blended into
// the target 2,249.0 M; the span's set-up in lanes and its parts counted
// 2,213.4 M; the blend's captures by value (the byte stores had made the
// compiler reload the covers and the row through references every pixel)
// 2,092.2 M. 300 dpi over 150 dpi by instructions: 1.72x.
// Minor page faults and peak RSS (/usr/bin/time -v, the whole process, at
// load 36), before -> now (mutool): 150 dpi 3,338 -> 3,341, 23.7 -> 23.9
// MB (3,789, 18.7 MB); 300 dpi 8,163 -> 8,183, 43.1 -> 43.2 MB (5,380,
// 25.1 MB). User + system s in the same runs, loose at this load: 0.32 ->
// 0.29 (mutool 0.21) at 150 dpi, 0.61 -> 0.48 (0.34) at 300.
// This bench, triangles rows only, main 854dd8e's then this branch's, two
// pairs at load 30-31, CPU ms ours (mutool's in the same run; mutool's own
// row moved 231-414 ms, so these say little): 150 dpi 178 (274) -> 114
// (231), 117 (246) -> 125 (244); 300 dpi 193 (365) -> 176 (354), 210
// (368) -> 176 (414).
// What changed, every render's bytes unchanged (the 156 renders of the
// earlier sections, md5 against the baseline, all written, 0 differ; the
// triangle page in gray, RGB and CMYK at 72, 150 and 300 dpi after each
// step):
// - an opaque triangle's spans on a gray or RGB target outside tiling
//   cells go from the generator's lanes straight into the pixels: cover
//   255 copies, others blend as (p (256 - w) + s w) >> 8 with the pairs
//   in one multiply-add (the formats' p + w (s - p) / 256), after the
//   base's own clipping; the span of colours and its second pass are
//   gone. Alpha targets, CMYK and translucent triangles keep the plain
//   path;
// - a span's four increments (v2 - v1) << 14 / nlen divide in two double
//   lanes (exact: truncated below 2^23 over below 2^30) instead of four
//   integer divisions, its rolled-back start multiplies in lanes, and
//   the three parts of AGG's span walk are counted before it (three tests
//   a pixel before). The divisions count one instruction each under
//   callgrind, so the CPU gain there is larger than the count shows.
// Against the goals: 1.0x mutool not met by instructions (1.88x and
// 2.34x); the last quiet CPU run had 150 dpi at 0.82-0.96x and 300 at
// 1.07-1.29x. Where triangles1e5 stands at 300 dpi (1,947 M): the spans
// (edges, set-up, walk and blend) about 900 M over 1.83 million spans and
// 16.5 million pixels (about 200 a span and 30 a pixel), the grid's sweep
// and runs about 440 M, the grid's lines 264 M, the target's clearing 72
// M, the decode and conversion about 100 M. Left alone: the dilation that
// blends each page pixel about twice (AGG's, so the bytes depend on it).
//
// Figures, 2026-12-18 09:02-09:26 UTC, the machine at load 38 falling to
// 4.3 (other helpers' runs), so instructions and page faults are the
// figures to read. Instructions: callgrind, plotmere-render FILE 1 DPI rgb
// /dev/null against mutool draw -q -F pnm -o /dev/null -r DPI, all in this
// session, each build's empty A4 page at the same resolution taken off
// (105.7 M ours and 8.9 M mutool at 150 dpi, 145.0 M and 15.5 M at 300;
// hatchedA1, an A1 page, less the same A4 page); "before" is main
// a39a915's build (this branch's earlier commits touch only the Gouraud
// triangles):
//   input          dpi  before     now        mutool   ratio now (before)
//   cells4pt (A4)  150    257.9 M    244.9 M   54.3 M  4.51x (4.75x)
//   cells4pt (A4)  300    376.3 M    363.4 M  139.0 M  2.61x (2.71x)
//   hatchedA1      150    957.2 M    945.3 M  296.9 M  3.18x (3.22x)
//   hatchedA1      300  1,633.0 M  1,619.5 M  513.7 M  3.15x (3.18x)
// cells4pt at 150 dpi by step (net): 257.9 M; the small contours' cut on
// the stack 250.5 M; the stamps' rounding in locals 247.3 M; the
// rectangle test written out 244.9 M.
// Minor page faults and peak RSS (/usr/bin/time -v, load 6), before ->
// now (mutool): cells4pt 150 dpi 3,043 -> 3,034, 22.5 -> 23.0 MB (1,042,
// 9.7 MB); 300 dpi 9,419 -> 9,420, 48.2 -> 48.3 MB (2,633, 16.1 MB);
// hatchedA1 150 dpi 18,079 -> 18,066, 82.9 -> 83.2 MB (5,186, 26.5 MB);
// 300 dpi 69,130 -> 69,114, 287.1 -> 287.1 MB (17,948, 77.4 MB).
// This bench, cells4pt and hatchedA1 rows, main a39a915's then this
// branch's, two rounds each at load 4.3-4.4 (not quiet), CPU ms ours
// (mutool's in the same run): cells4pt 150 dpi 66.6 (32.8), 67.0 (33.8)
// -> 46.0 (45.7), 45.0 (37.7); 300 dpi 129 (54.5), 119 (53.7) -> 95.0
// (58.1), 90.2 (96.8); hatchedA1 150 dpi 154 (166), 152 (193) -> 147
// (161), 146 (209); 300 dpi 542 (328), 452 (386) -> 330 (406), 436 (435).
// mutool's own rows moved up to 1.8x between runs; the lead's quiet run
// decides.
// What changed, every render's bytes unchanged (the 156 renders of the
// earlier sections, md5 against the baseline after each step, all
// written, 0 differ):
// - a contour of up to eight points (a cell's stroke, cut on all four
//   sides) is cut between two arrays on the stack: the vectors' resize
//   and swap a side were an eighth of the cut (the cut 48.8 M ->
//   42.2 M at 150 dpi);
// - the stamps' rounding of an outline keeps its bounds and points in
//   locals (the stores through the vector's ints reloaded the bounds
//   every point; 12.5 M -> 10.0 M);
// - the rectangle test (twice a cell: the cell's BBox and the clip under
//   it) checks its four sides written out (7.5 M -> 5.1 M).
// Tried and left out: the mask adaptor's short spans (below 16 pixels)
// with the mask's combine and the blend in one pass. Its own cost was
// 47.2 M against 48.0 M (the run test and the format's span), but the
// larger adaptor kept AGG's renderer_base clip from inlining into the
// scanline loop (9.4 M): 7 M worse in all. The spans there are 292,470 of
// about 4.9 pixels (1.42 M pixels), nearly all partly covered, at about
// 20 instructions a pixel for the three channels' blend: the 140 a span
// are the pixels, not the set-up.
// Against the goal (at most 1.0x mutool): not met by instructions (cells
// 4.5x and 2.6x, hatching 3.2x). Where cells4pt stands at 150 dpi (244.9
// M, about 7,750 a cell over 31,600 cells): the blend 48 M, the stroke's
// cut 42 M, the cell's clip (NarrowClip with its finite and rectangle
// tests, 31.6 M), the stamps' take and rounding 17.6 M by themselves, the
// state copy of a replayed paint (the graphics state's vectors and
// handles) about 13 M. hatchedA1 stands as written above (AGG's cell pass
// and the target's clearing).
//
// The merged tree of 2026-12-18 (the triangles' lane blend, the patch
// record's paired points and wider dense grid, the cells' stack cut) on
// the quiet machine, 09:49 UTC, uptime load 1.1, nothing else running, two
// rounds, ours / mutool ms (ratio), round 1 | round 2:
//   smooth200     150   64 / 108 (0.60)      | 85 / 104 (0.82)
//   smooth200     300   234 / 443 (0.53)     | 352 / 388 (0.91)
//   triangles1e5  150   88 / 121 (0.73)      | 111 / 105 (1.05)
//   triangles1e5  300   144 / 151 (0.96)     | 182 / 159 (1.14)
//   patches1000   150   442 / 65 (6.8)       | 582 / 62 (9.3)
//   patches1000   300   1,149 / 115 (10.0)   | 1,489 / 105 (14.2)
//   hatchedA1     150   156 / 165 (0.95)     | 200 / 148 (1.35)
//   hatchedA1     300   327 / 288 (1.13)     | 380 / 282 (1.35)
//   cells4pt      150   45 / 39 (1.15)       | 59 / 28 (2.08)
//   cells4pt      300   90 / 63 (1.44)       | 120 / 50 (2.39)
//   type1exp      150   74 / 33              | 103 / 34
//   type1exp      300   290 / 77             | 401 / 63
//   type1calc     150   106 / 44             | 156 / 31
//   type1calc     300   404 / 73             | 620 / 58
// Our whole second round ran about 30 % slower than the first (the peer
// did not), so round 1 is the fairer of the two. 300 against 150 dpi
// within 4.4x on every goal page. Goal at most 1.0x: met by smooth200;
// triangles1e5 and hatchedA1 at 150 dpi in round 1 only; NOT met by
// patches1000, cells4pt and the rest.
