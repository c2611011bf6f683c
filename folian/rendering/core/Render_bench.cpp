// bench_render: whole pages through the renderer core at 150 dpi, gray and
// RGB, beside mutool in the same run; run by hand and never registered with
// CTest.
//
//   python3 ../shared/bench/make_bench_pdfs.py build/bench --only cad,pages,images
//   build/bin/bench_render build/bench ../shared/corpus --benchmark_repetitions=1
//
// Sets: pages 1-50 of pages_1000.pdf, cad_big.pdf (and the first quarter of
// its operators, for linearity), images.pdf, and the text pages of the
// corpus listed below. Ours: CPU time of Render (the page's content parsed
// before, the document kept open from page to page, the colour conversions
// on one thread: idle OpenMP workers spin between a page's small
// conversions and would be counted). Peer: mutool draw -q -F pnm -o
// /dev/null -r 150 -c gray|rgb FILE PAGE, CPU time of the child (its
// start-up included; -F bbox of the same page taken off as its start and
// parse, which loads the page's fonts and lays out its glyphs). Counters:
// the median page of each, and their ratio. Every set is drawn in rounds
// (five, BENCH_RENDER_ROUNDS), each round over the set with the two sides
// of a page in turn (ours, mutool, ours, mutool... on the same pages, each
// side by its own measure), each page's figure the median of its rounds on
// each side and the set's figure the median of those: a burst of load on
// the shared machine then moves one round of one page, not the set. The
// corpus text pages take a few ms, less than a child run's CPU moves, so
// within a round each is drawn 20 times on both sides (ours in the open
// document; mutool with the page listed 20 times, pnm and bbox alike) and
// the means taken. From the second round on a page finds the fonts and
// colour transforms of its first draw kept (mutool's -F bbox run, taken
// off its side, pays its own loading).
// Goal: at most 1.0x mutool on each set (median page), cad_big linear in
// its operators.
//
// Figures: see the end of this file.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "folian/adp/content/ContentStream.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/document/Document.h"
#include "folian/dal/module/Module.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/PageResources.h"
#include "folian/rendering/testing/Tools.h"
#include "quelm/Errors.h"
#include "quelm/Text.h"

using namespace Zorvane;
using namespace Zorvane::Folian;

namespace {

namespace fs = std::filesystem;

double CpuNow()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Set {
    std::string name;
    std::vector<std::pair<std::string, int>> pages; // file, page (1 on)
    // Only this share of each page's operators (cad_big's first quarter).
    double share = 1;
    // Pages of a few ms are drawn this many times and the mean taken, on
    // both sides: a single child run's CPU moves by more than such a page
    // costs.
    int repeat = 1;
    // Rounds over the whole set, each page's draws on both sides in turn
    // within a round, and each page's figure the median of its rounds: a
    // burst of load then moves one round of one page, not the page's
    // figure.
    int rounds = 5;
};

// Our CPU seconds for one page, or a negative value when it failed. The
// raster is the caller's, kept from page to page as a viewer keeps its
// window, so the clock counts the renderer's clearing, not a fresh
// buffer's; so is the open document, as a viewer keeps it, so a page's
// clock counts the fonts and colour transforms it is the first to need.
double Ours(const std::string& file, int page, bool gray, double share, DAL::Rendering::Testing::PageRaster& raster,
            std::string& openFile, std::shared_ptr<DAL::Document>& document)
{
    if (!document || openFile != file) {
        Quelm::WString path;
        Quelm::U8ToU16(file, path);
        document.reset();
        document = DAL::Document::OpenFile(path, "", DAL::DocumentSettings{});
        document->GetCore()->GetColors().SetThreadCount(1);
        openFile = file;
    }
    const std::shared_ptr<DAL::Core> core = document->GetCore();
    const ADP::PageTreeLeaf leaf = core->GetPageLeaves().at(std::size_t(page - 1));
    // Parsed before the clock starts; the first part of the page is a copy
    // of its first operators.
    const DAL::ContentPtr content = core->GetContent(leaf.page);
    ADP::Content::Operators part;
    const std::size_t keep = std::size_t(double(content->operators.size()) * share);
    if (share < 1)
        for (const auto& op : content->operators) {
            if (part.size() >= keep)
                break;
            part.Consume(*op);
        }
    const double start = CpuNow();
    try {
        DAL::Rendering::Testing::RenderLeaf(core, leaf, 150, gray ? 1 : 3, raster,
                                            share < 1 ? &part : &content->operators);
    } catch (const Quelm::Errors&) {
        return -1;
    }
    return CpuNow() - start;
}

double Mutool(const std::string& file, int page, bool gray, const char* format, int repeat)
{
    // The bbox device refuses -c gray (exit 1); it draws no colour, so it
    // runs without -c.
    std::vector<std::string> command = {"mutool", "draw", "-q", "-F", format, "-o", "/dev/null", "-r", "150"};
    if (std::string(format) != "bbox") {
        command.push_back("-c");
        command.push_back(gray ? "gray" : "rgb");
    }
    command.push_back(file);
    // mutool draws a page listed twice twice, its fonts kept between.
    std::string pages = std::to_string(page);
    for (int i = 1; i < repeat; ++i)
        pages += "," + std::to_string(page);
    command.push_back(pages);
    const auto end = DAL::Rendering::Testing::RunTool(command, 600);
    return end.Exited && end.Code == 0 ? end.CpuSeconds : -1;
}

void RunSet(benchmark::State& state, const Set& set, bool gray)
{
    for (auto _ : state) {
        const std::size_t count = set.pages.size();
        std::vector<std::vector<double>> oursRounds(count), peerRounds(count);
        DAL::Rendering::Testing::PageRaster raster;
        std::string openFile;
        std::shared_ptr<DAL::Document> document;
        for (int round = 0; round < set.rounds; ++round)
            for (std::size_t k = 0; k < count; ++k) {
                const auto& [file, page] = set.pages[k];
                double o = 0;
                for (int i = 0; i < set.repeat && o >= 0; ++i) {
                    const double one = Ours(file, page, gray, set.share, raster, openFile, document);
                    o = one < 0 ? -1 : o + one;
                }
                const double full = Mutool(file, page, gray, "pnm", set.repeat),
                             start = Mutool(file, page, gray, "bbox", set.repeat);
                if (o >= 0)
                    oursRounds[k].push_back(o / set.repeat);
                if (full >= 0 && start >= 0)
                    peerRounds[k].push_back((full - start) / set.repeat);
            }
        std::vector<double> ours, peer;
        for (std::size_t k = 0; k < count; ++k) {
            if (!oursRounds[k].empty())
                ours.push_back(Median(oursRounds[k]));
            if (!peerRounds[k].empty())
                peer.push_back(Median(peerRounds[k]));
            // Page by page for the short sets.
            if (set.rounds > 1 && count <= 8 && !oursRounds[k].empty() && !peerRounds[k].empty())
                std::printf("  %-44s page %d: ours %.3f ms, mutool %.3f ms over %zu rounds\n",
                            fs::path(set.pages[k].first).filename().string().c_str(), set.pages[k].second,
                            ours.back() * 1000, peer.back() * 1000, oursRounds[k].size());
        }
        const double a = Median(ours), b = Median(peer);
        state.counters["ours_ms"] = a * 1000;
        state.counters["mutool_ms"] = b * 1000;
        state.counters["ratio"] = b > 0 ? a / b : 0;
        state.counters["pages"] = double(ours.size());
        state.counters["rounds"] = double(set.rounds);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc < 3) {
        std::cerr << "usage: bench_render BENCH_FOLDER CORPUS_FOLDER [benchmark options]\n";
        return 1;
    }
    const fs::path bench = argv[1], corpus = argv[2];
    Quelm::WString folder;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    if (DAL::Initialize({folder}, u"").HasErrors())
        return 2;
    std::vector<Set> sets;
    Set pages{"pages_1000 1-50", {}};
    for (int p = 1; p <= 50; ++p)
        pages.pages.push_back({(bench / "pages_1000.pdf").string(), p});
    sets.push_back(pages);
    sets.push_back({"cad_big", {{(bench / "cad_big.pdf").string(), 1}}});
    sets.push_back({"cad_big first quarter", {{(bench / "cad_big.pdf").string(), 1}}, 0.25});
    Set images{"images", {}};
    for (int p = 1; p <= 4; ++p)
        images.pages.push_back({(bench / "images.pdf").string(), p});
    sets.push_back(images);
    Set text{"corpus text", {}};
    text.repeat = 20;
    for (const char* f : {"pypdf-samples/GeoTopo-komprimiert.pdf", "pdfjs/160F-2019.pdf",
                          "pypdf-samples/pdflatex-4-pages.pdf", "pypdf-samples/google-doc-document.pdf",
                          "pypdf-samples/crazyones-pdfa.pdf", "pypdf-samples/multicolumn.pdf"})
        if (fs::exists(corpus / f))
            text.pages.push_back({(corpus / f).string(), 1});
    sets.push_back(text);
    // BENCH_RENDER_ROUNDS=1 for a run under callgrind, where the rounds
    // add nothing.
    if (const char* rounds = std::getenv("BENCH_RENDER_ROUNDS"); rounds && std::atoi(rounds) > 0)
        for (Set& set : sets)
            set.rounds = std::atoi(rounds);
    for (const Set& set : sets)
        for (const bool gray : {true, false})
            benchmark::RegisterBenchmark((set.name + (gray ? " gray" : " rgb")).c_str(),
                                         [set, gray](benchmark::State& s) { RunSet(s, set, gray); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DAL::UnInitialize();
    return 0;
}

// Figures, 2026-12-17, RelWithDebInfo, gcc 12, one run each; the machine
// shared with the other engineers' builds and tests (uptime load 17-24), so
// every CPU time is noisy. Median page, CPU ms:
//   set                      model   ours    mutool (pnm - bbox)   ratio
//   pages_1000 1-50          gray    23.3     14.8                 1.58
//   pages_1000 1-50          rgb     27.6     10.1                 2.75
//   cad_big                  gray  1665     2689                   0.62
//   cad_big                  rgb   2026     1717                   1.18
//   cad_big first quarter    gray   530      (whole page)
//   cad_big first quarter    rgb    549      (whole page)
//   images (4 pages)         gray  1887      230                   8.2
//   images (4 pages)         rgb    591      292                   2.0
//   corpus text (6 pages)    gray    36.9     23.5                 1.57
//   corpus text (6 pages)    rgb     51.9     14.8                 3.5
// By instructions (callgrind, page 1 of pages_1000, RGB, plotmere-render at
// 150 dpi less the same at 1 dpi, against mutool pnm less bbox): 439 M -
// 288 M = 152 M against 76 M - 44 M = 32 M, 4.7x.
// Against the goals:
// - 1.0x mutool: met on cad_big in gray only; the other sets take 1.2-8x.
//   Images in gray pay the ICC conversion of RGB samples into gray.
// - Linear in operators: the first quarter of cad_big takes 0.32x (gray)
//   and 0.27x (RGB) of the whole page: met.
// - Peak RSS on images.pdf at 150 dpi RGB (/usr/bin/time on plotmere-render,
//   one page a process): 105, 91, 304 and 72 MB, the decoded samples the
//   typed layer holds included; not yet set against target + mask + bands
//   + 64 MB.
//
// Figures, 2026-12-17 03:33 UTC, after the glyph bitmaps (small upright
// glyphs from FreeType's cached coverage, one pass through the clip) and
// the target cleared by rows; uptime load 17-21 (noisy). Median page, CPU
// ms:
//   set                      model   ours    mutool (pnm - bbox)   ratio
//   pages_1000 1-50          gray     8.6     14.0                 0.62
//   pages_1000 1-50          rgb     10.3      8.8                 1.18
//   cad_big                  gray  1449     2387                   0.61
//   cad_big                  rgb   1627     1792                   0.91
//   cad_big first quarter    gray   374      (whole page)
//   cad_big first quarter    rgb    463      (whole page)
//   images (4 pages)         gray  1591      208                   7.7
//   images (4 pages)         rgb    435      240                   1.8
//   corpus text (6 pages)    gray     8.8     20.0                 0.44
//   corpus text (6 pages)    rgb     12.0     10.5                 1.14
// At 03:56, load 20-27, with the glyph rectangles' covers taken without
// the rasterizer, the text sets twice in a row: pages_1000 gray 0.59 and
// 0.41, RGB 1.18 and 1.11; corpus text gray 0.61 and 0.39, RGB 1.52 and
// 1.74 (pages of 10-18 ms against mutool's 10-12: the RGB figure moves
// with the load from run to run, 0.88 in a quieter one).
// By instructions (callgrind, page 1 of pages_1000 at 150 dpi, Render and
// the renderer's construction inclusive, since the 1 dpi baseline above no
// longer draws the same way): RGB 80.0 M (200.7 M with every glyph an
// outline, the tool's "outlines"), gray 63.2 M; of these 28.5 M load the
// page's five substituted fonts (the access layer's FontType1 constructor,
// 20.6 M of it FT_Get_Name_Index) and 36.0 M (RGB) draw its 3,050 bitmap
// glyphs; the RGB construction's 6.6 M is the clearing memset as callgrind
// counts it. mutool pnm less bbox: RGB 76.4 - 44.2 = 32.2 M, gray 69.6 -
// 44.2 = 25.4 M: 2.5x both (1.6x and 1.4x without our font loading).
// Against the goals: 1.0x mutool met by CPU on the text sets in gray and on
// cad_big in both models; RGB text 0.9-1.7x by CPU and 2.5x by
// instructions, not met; images not met (the filtered image generators).
// Linear in operators: the first quarter of cad_big 0.26x (gray), 0.28x
// (RGB) of the whole page: met.
//
// 2026-12-17 07:30 UTC, uptime load 77-91 (CPU times not retaken: this
// benchmark could not be rebuilt in the time at that load). The mutool
// start-up run (-F bbox) used to be asked for -c gray, which bbox refuses
// (exit 1), so the gray peer figures above kept mutool's start and parse:
// the gray ratios above are too low. It now runs without -c.
// By instructions, page 1 of pages_1000 at 150 dpi (callgrind, Render and
// the renderer's construction inclusive, against mutool pnm less bbox:
// RGB 76.42 - 44.20 = 32.22 M, gray 69.61 - 44.20 = 25.41 M):
//   step                                   RGB              gray
//   before                                 79.9 M  2.48x    63.3 M  2.49x
//   whole glyph rows planned once          54.7 M  1.70x    38.5 M  1.51x
// Font loading (Fonts::CacheFont) went from 28.5 M to 12.6 M: 4.7 M build
// the three faces' name tables (1.5 M of it FreeType naming 7,842 glyphs),
// 2.7 M load 765 glyphs for their advances (no Widths), the rest is the
// encodings and Unicode tables. Glyph drawing went from 36.0 M to 26.8 M
// (RGB) and 29.7 M to 20.8 M (gray); what is left is the blending of
// about 420,000 glyph pixels, most of them partly covered, and the
// partly covered first and last rows. The RGB construction's 6.6 M is the
// clearing memset as callgrind counts it (one instruction a byte).
// Against the goal: 1.0x mutool by instructions not met on page 1 (1.70x
// RGB, 1.51x gray); the CPU figures of the sets are to be taken again.
//
// 2026-12-17 10:15-10:25 UTC, uptime load 45-49. By instructions, page 1
// of pages_1000 at 150 dpi (callgrind, Render and the renderer's
// construction inclusive; mutool pnm less bbox as above, RGB 76.43 -
// 44.20 = 32.22 M, gray 69.61 - 44.20 = 25.41 M, retaken in this run):
//   step                                   RGB              gray
//   before                                 54.8 M  1.70x    38.5 M  1.51x
//   upright glyph boxes in one pass        45.1 M  1.40x    29.1 M  1.15x
//   the blend's colour held, unrolled      42.7 M  1.33x    29.1 M  1.15x
// Glyph drawing went from 26.8 to 14.7 M (RGB) and from 20.8 to 11.4 M
// (gray). Page 2 (RGB): 50.3 -> 40.2 M against 73.91 - 43.05 = 30.86 M,
// 1.63x -> 1.30x; crazyones-pdfa page 1 (RGB): 29.8 -> 27.3 M against
// 42.58 - 22.54 = 20.04 M, 1.49x -> 1.36x. What is left of page 1 (RGB):
// font loading 12.7 M (Fonts::CacheFont: the name tables 4.7 M, 765 glyphs
// of the TrueType substitutes loaded for their advances 2.7 M), the
// clearing 6.6 M (memset's rep stosb, one instruction a byte), the glyph
// pixels 14.7 M, one lcms transform for the form's "1 g" 5.0 M (the access
// layer's colour conversion).
// CPU, the same build and load, median page (the raster now kept from page
// to page, so a fresh buffer's zero fill is no longer counted):
//   set                      model   ours    mutool (pnm - bbox)   ratio
//   pages_1000 1-50          gray     7.2     41.3                 0.17
//   pages_1000 1-50          rgb      9.4    114.5                 0.08
//   cad_big                  gray  1591     2085                   0.76
//   cad_big                  rgb   2882     2679                   1.08
//   cad_big first quarter    gray   569      (whole page)
//   cad_big first quarter    rgb   1087      (whole page)
//   corpus text (6 pages)    gray    14.1     38.3                 0.37
//   corpus text (6 pages)    rgb     10.1    130.6                 0.08
// At this load mutool's two child runs a page each take 100 ms and more of
// CPU, and their difference is mostly noise: these CPU ratios say nothing;
// the instruction counts above are the figures. Images not run (the bench
// file needs numpy, not installed here). Linear in operators: the first
// quarter of cad_big 0.36x (gray) and 0.38x (RGB) of the whole page, noisy.
// Against the goal: 1.0x mutool by instructions not met on page 1 (1.33x
// RGB, 1.15x gray).
//
// 2026-12-17 12:25 UTC, uptime load 33-36. Peak RSS on images.pdf at 150
// dpi (/usr/bin/time on plotmere-render, one page a process) against
// target + mask + the cache's bands + 64 MiB. No image is down-sampled at
// 150 dpi (floor(0.75 x samples a pixel) is 1 on every one), so the bands
// are min(H, 2 x 3000) rows of the whole image at the target's bytes a
// pixel (one band when H <= 3000); page 4 draws its two images one after
// the other, the larger band counted. In MB (10^6 bytes):
//   page  image                 model  target+mask  bands   limit   peak
//   1     4000x3000 DCT RGB     rgb     17.4         36.0   120.5   104.1
//   2     3000x2250 Flate RGB   rgb     17.4         20.3   104.8    89.4
//   3     9933x7016 CCITT 1-bit rgb     69.7        178.8   315.6   294.1
//   4     3000x3000 DCT gray    rgb     12.3         27.0   106.4    73.3
//   1                           gray     8.7         12.0    87.8    71.4
//   2                           gray     8.7          6.8    82.6    67.6
//   3                           gray    34.8         59.6   161.5   112.8
//   4                           gray     6.2          9.0    82.3    52.4
// The peaks hold the process's own 35-54 MB (the same pages at 1 dpi) and
// the decoded samples the typed layer keeps. Goal met on every page.
// mutool on page 3 RGB: 148.7 MB, page 1 RGB: 72.0 MB.
//
// 2026-12-17 12:46-13:16 UTC, uptime load 37-53. The document now stays
// open from page to page, so a page's figure no longer carries the fonts
// and colour transforms an earlier page loaded (mutool's -F bbox, taken off
// its figure, loads its fonts and lays out every glyph). By instructions
// over pages 1-50 of pages_1000 at 150 dpi (callgrind on bench_render,
// RenderLeaf inclusive: construction, clearing, Render; against mutool pnm
// less bbox page by page, pages 1-50):
//   model   ours (mean)   mutool (mean)   (median)   mean / mean
//   rgb     30.82 M        48.80 M         33.20 M    0.63x
//   gray    18.72 M        41.58 M         26.47 M    0.45x
// Our median page is not split out (one callgrind total over the 50
// pages); our mean against mutool's median is 0.93x (RGB) and 0.71x (gray).
// memset is 31% of ours (RGB): the clearing, 6.6-7.5 M a page, which
// callgrind counts a byte an instruction, as it does mutool's. Page 1 in a
// process of its own (the figures above this block) still pays the
// document's font loading (12.7 M) and first transform (5.0 M).
// CPU, median page, same build, load 38-48: pages_1000 gray 3.5 ms, RGB
// 4.2 ms; corpus text gray 13.3, RGB 11.9 ms; mutool's pnm less bbox
// 38.8-86.5 ms at this load, noise (the instruction counts are the figures).
// Against the goal: met on pages_1000 by instructions (the set's mean) in
// both models; cad_big, images and the corpus text set not retaken.
//
// 2026-12-17 15:07-15:16 UTC, main 47a683e, on a quiet machine (the 8-core
// machine freshly booted with nothing else running; uptime load 1.2-1.5
// with this benchmark and its mutool children). Median page, CPU ms, two
// rounds (one repetition, then three):
//   set                      model   ours           mutool (pnm - bbox)   ratio
//   pages_1000 1-50          gray    1.79 / 1.76     8.42 / 8.01          0.21 / 0.22
//   pages_1000 1-50          rgb     2.36 / 2.28    19.90 / 19.94         0.12 / 0.12
//   cad_big                  gray    1,000 / 991    1,161 / 1,544         0.86 / 0.83
//   cad_big                  rgb     1,256 / 1,192  1,200 / 1,355         1.05 / 0.88
//   cad_big first quarter    gray      284 / 291    (whole page)
//   cad_big first quarter    rgb       462 / 446    (whole page)
//   images.pdf               gray      648 / 562      299 / 314           2.17 / 1.81
//   images.pdf               rgb       387 / 416      328 / 300           1.18 / 1.19
//   corpus text (6 pages)    gray     7.96 / 5.66   11.84 / 3.00          0.67 / 2.19
//   corpus text (6 pages)    rgb      9.01 / 6.49   26.86 / 21.99         0.34 / 0.29
// The corpus text set's gray peer is the difference of two child runs of
// a few ms each, so it moves from 3 to 12 ms between rounds; read its
// ratio from the instruction counts above. Against the goal (at most 1.0x
// mutool, median page): met on pages_1000 in both models and on cad_big in
// gray; cad_big in RGB 0.88-1.05x; images NOT met (gray 1.81-2.17x, RGB
// 1.18-1.19x). Linear in operators: the first quarter of cad_big takes
// 0.28-0.29x (gray) and 0.37x (RGB) of the whole page: met.
//
// 2026-12-17 17:34 UTC, main 3013861, the same machine quiet again (uptime
// load 0.8-0.9), one repetition. Median page, CPU ms:
//   set                      model   ours     mutool (pnm - bbox)   ratio
//   pages_1000 1-50          gray    1.99      9.35                 0.21
//   pages_1000 1-50          rgb     2.55     20.87                 0.12
//   cad_big                  gray    1,456   1,997                  0.73
//   cad_big                  rgb     1,250   1,911                  0.65
//   images.pdf               gray      678     261                  2.60
//   images.pdf               rgb       385     282                  1.36
//   corpus text (6 pages)    rgb      8.65    16.10                 0.54
// (corpus text gray: the peer's difference of two few-ms runs, 3.4 ms, is
// noise.) Against the goal: met but images (gray 2.60x, RGB 1.36x); the
// first quarter of cad_big 0.20x (gray) and 0.46x (RGB) of the page.
//
// 2026-12-17 18:20-18:45 UTC, images.pdf in gray, uptime load 25-54 (the
// shared machine busy). The gray target's extra cost was the colour
// conversion of the 8-bit RGB samples (pages 1 and 2) into gray: lcms2's
// float pipeline for every sample, 19.07 G instructions of main's 29.22 G
// on the four pages. Now the gray levels come from tables (the channels'
// luminances against the luminances where a level changes), and only the
// pixels within 1e-5 of such a change (0.13-0.15% of all 2^24 colours) go
// through the transform; checked on every colour of the six device pairs
// (sRGB, Adobe RGB, Apple RGB into gray 1.8 and 2.2): no level differs.
// By instructions (callgrind on this benchmark, --benchmark_filter, the
// colour conversions on one thread, RenderLeaf collected alone, the sum of
// the four pages; mutool 1.21.1 pnm less bbox page by page, summed, in the
// same session):
//   model   main 3013861   now        mutool     ratio now (main)
//   gray    29,217 M       11,549 M   7,430 M    1.55x (3.93x)
//   rgb      7,187 M        7,187 M   8,463 M    0.85x (unchanged)
// mutool page by page, pnm less bbox, M: gray 1,477 / 1,421 / 3,475 /
// 1,058; RGB 1,915 / 1,780 / 3,580 / 1,189. Our conversion into gray went
// from 19.07 G to 1.40 G; what is left in gray is the filtered gray span
// (WindowSums<1>, 6.50 G of the span generator's 8.90 G) and the image
// decoding (1.68 G).
// Minor page faults, one page a process (/usr/bin/time, plotmere-render at
// 150 dpi; mutool pnm; the same before and after, so main's are not
// repeated):
//   page   gray: ours   mutool      RGB: ours   mutool
//   1           16,509  14,712          23,937  15,962
//   2           16,390  10,159          21,379  12,634
//   3           26,218  26,336          34,732  34,844
//   4           13,376   8,738          15,849  11,016
// perf record -e page-faults on page 1 in RGB: 37% of the faults are the
// image cache's band, the identity conversion of DeviceRGB samples into
// the RGB target (SamplesIntToInt's memmove, 36 MB); at 13 us a fresh page
// that is about 0.1 s, the whole RGB gap by CPU.
// CPU, median page, five runs in turn at load 24-37 (mutool's own figure
// moves from 0.26 s quiet to 0.8-1.5 s here, so the ratios say little):
//   main: gray 1,531 / 1,745 ms against 1,518 / 1,047 (1.01x / 1.67x)
//         RGB  1,185 / 1,084 ms against 1,267 / 1,243 (0.94x / 0.87x)
//   now:  gray   931 / 973 / 963 ms against 1,032 / 1,249 / 778
//         (0.90x / 0.78x / 1.24x)
//         RGB  1,040 / 1,072 / 1,076 ms against 982 / 1,225 / 987
//         (1.06x / 0.88x / 1.09x)
// Against the goal (1.0x mutool, median page): gray not met by
// instructions (1.55x on the four pages' sum); RGB met by instructions
// (0.85x), not by CPU on the quiet machine (1.36x), where the band's
// faults count.
//
// 2026-12-17 22:08 UTC, tdec 54868b2, the machine quiet (uptime load 0.85-
// 0.97), one repetition, the corpus text pages drawn 20 times on both sides
// (the method above). Median page, CPU ms:
//   set                      model   ours     mutool (pnm - bbox)   ratio
//   pages_1000 1-50          gray    2.25     11.11                 0.20
//   pages_1000 1-50          rgb     3.52     33.48                 0.11
//   cad_big                  gray    1,578    1,602                 0.98
//   cad_big                  rgb     1,479    1,215                 1.22
//   cad_big first quarter    gray      477    (whole page)          0.30 of it
//   cad_big first quarter    rgb       643    (whole page)          0.43 of it
//   images.pdf               gray      267      322                 0.83
//   images.pdf               rgb       184      369                 0.50
//   corpus text (6 pages)    gray     4.57     3.29                 1.39
//   corpus text (6 pages)    rgb      6.82     5.82                 1.17
// Read over 20 draws, the corpus text pages' peer is no longer noise, and
// it is under ours in both models: NOT met. cad_big in RGB, one run each
// side, moved from 0.88-0.91x to 1.22x with mutool's run 1,215 ms against
// 1,911 at 17:34 UTC; cad_big is unchanged in the renderer since.
//
// 2026-12-17 23:20 - 2026-12-18 00:35 UTC, uptime load 26-47 (the machine
// shared by the other engineers), so by instructions only: callgrind on
// this benchmark (--benchmark_filter, --dump-before on the mutool call, so
// each page's 20 draws are a part of their own), RenderLeaf inclusive
// (construction, clearing, Render) over 20, against mutool 1.21.1 pnm less
// bbox of the page listed 20 times, over 20, in the same session. M
// instructions a draw, page 1 of each file, 150 dpi:
//   page                     gray: main  now    mutool    rgb: main  now    mutool
//   GeoTopo-komprimiert            86.5  83.8   254.1          111.8 108.5  269.7
//   160F-2019                      46.4  23.8    24.4           55.5  31.2   33.1
//   pdflatex-4-pages               18.5  14.8    13.7           28.6  24.9   20.7
//   google-doc-document            64.6  62.7    47.9           63.0  61.0   60.0
//   crazyones-pdfa                  8.5   4.0     4.8           15.9  11.4    9.6
//   multicolumn                    21.4  13.0    12.2           31.1  22.6   18.8
//   median page                    46.4  23.8    24.4           55.5  31.2   33.1
//   ratio of the medians           1.90x 0.97x                  1.68x 0.94x
// Two steps: glyph bitmaps from the rectangle's covers also where the
// glyph's scale is an ulp off 1 (most glyphs at 150 dpi went through the
// rasterizer: 160F 46.4 -> 27.2 M gray, 55.5 -> 34.6 M RGB), then the
// coverage bitmaps kept for the renderers of a thread, so a page drawn
// again renders no glyph through FreeType (crazyones 8.4 -> 4.0 M gray,
// where that was half of it). Against the goal (1.0x mutool, median page):
// met on the corpus text set by instructions, gray 0.97x and RGB 0.94x;
// the CPU figures are to be taken on the quiet machine. Per page, ours is
// still above mutool on pdflatex-4-pages, multicolumn and crazyones in RGB
// (1.18-1.20x), google-doc-document (1.31x gray: its solid fills, 21.6 M
// a draw in render_scanlines_aa_solid) and pdflatex-4-pages in gray. On
// 160F what is left is its image (8.3 M: the filtered resampling 5.7 M,
// a new lcms transform each draw 2.4 M), the glyph pixels (5.8 M) and the
// paths (4.2 M).
// cad_big in RGB, the same session: ours 9,650 M (RenderLeaf; main
// 9,668 M), mutool 17,399 - 5,813 = 11,586 M: 0.83x by instructions (the
// 1.22x by CPU above is not in the instructions).
// Peak RSS and minor faults, 160F-2019 page 1 at 150 dpi, one page a
// process (/usr/bin/time -v on plotmere-render; mutool draw pnm): gray
// main 18.9 MB / 1,849, now 18.8 MB / 1,848, mutool 12.1 MB / 1,462; RGB
// main 23.5 MB / 3,248, now 23.6 MB / 3,239, mutool 16.6 MB / 2,529. The
// kept bitmaps are at most 8,192 glyphs of under 38 pixels an em a thread.
//
// The merged tree on the quiet machine, 2026-12-18 01:16-01:22 UTC
// (nothing else running, uptime load 1.08 falling to 0.75 with the runs'
// own process), median page, ours / mutool ms:
//   pages_1000 1-50   gray 1.69 / 8.68 (0.19)    rgb 2.17 / 20.16 (0.11)
//   cad_big           gray 1,019 / 2,128 (0.48), again 1,088 / 1,170 (0.93)
//                     rgb 1,215 / 1,432 (0.85), again 1,459 / 1,407 (1.04)
//   images            gray 191 / 243 (0.78)      rgb 164 / 333 (0.49)
//   corpus text gray  2.08 / 4.02 (0.52), 2.11 / 1.69 (1.25), 3.34 / 2.08
//                     (1.61), 3.32 / 3.13 (1.06), 4.27 / 1.45 (2.95)
//   corpus text rgb   2.16 / 4.62 (0.47), 2.16 / 4.05 (0.53), 2.19 / 4.20
//                     (0.52), 2.21 / 3.80 (0.58), 2.54 / 4.03 (0.63)
// The RGB text set is met in every run; the gray one moves on both sides
// (ours 2.1-4.3 ms, mutool 1.4-4.0 ms over the same 20 draws a page), so
// it is read by instructions: 0.97x (above). cad_big in RGB 0.85-1.04x.
//
// 2026-12-18 02:50-03:12 UTC, uptime load 25-35 (the machine shared by the
// other engineers and a sanitizer run), so by instructions: callgrind on
// this benchmark with BENCH_RENDER_ROUNDS=1 (--dump-before on the mutool
// call, RenderLeaf inclusive over the page's 20 draws), against mutool
// 1.21.1 pnm less bbox of the page listed 20 times, over 20 (mutool's
// counts taken 2026-12-17 23:30 with the same binary; callgrind repeats
// them). M instructions a draw, page 1 of each file, 150 dpi; "before" is
// 0411d67 as measured above:
//   page                  gray: before  now    mutool    rgb: before  now    mutool
//   GeoTopo-komprimiert          83.8   85.3   254.1           108.5 107.8  269.7
//   160F-2019                    23.8   21.7    24.4            31.2  31.1   33.1
//   pdflatex-4-pages             14.8   14.8    13.7            24.9  24.5   20.7
//   google-doc-document          62.7   39.2    47.9            61.0  40.0   60.0
//   crazyones-pdfa                4.0    4.0     4.8            11.4  11.3    9.6
//   multicolumn                  13.0   13.0    12.2            22.6  22.2   18.8
//   median page (160F)           23.8   21.7    24.4            31.2  31.1   33.1
//   ratio of the medians         0.97x  0.89x                   0.94x 0.94x
// Two steps: the device profiles' whole-image transforms kept by the
// converter (160F's two indexed pictures made a new lcms2 transform for
// their palettes each draw: 2.4 M in gray; in RGB the palette is copied),
// and the runs of full covers of an opaque fill written as whole runs
// (google-doc's fills, 21.6 M a draw of 64.6 in gray). GeoTopo in gray
// takes 1.5 M more: blend_solid_hspan is no longer inlined into the
// scanline loop, and its translucent spans, unchanged, pay the call.
// Still above mutool page by page: pdflatex-4-pages and multicolumn in gray
// (1.08x, 1.06x) and in RGB with crazyones-pdfa (1.18x each); the median
// page is below in both models.
// The set's CPU method: the 20 draws a page on both sides are now taken in
// five rounds over the set, each page's figure the median of its rounds
// (the gray peer's median page moved 1.45-4.02 ms between single runs on
// the quiet machine); the CPU figures are to be taken there.
// cad_big in RGB, the same session: ours 9,510 M (RenderLeaf; 0411d67
// 9,650 M), mutool 17,399 - 5,813 = 11,586 M: 0.82x by instructions. Its
// top costs are AGG's cell rasterizer (line 744 M, render_hline 470 M,
// sorting 440 M), strokes (vcgen_stroke 538 M), the solid blend (565 M),
// Flate (436 M) and the content reading; none is far above the others, and
// the 0.85-1.04x by CPU on the quiet machine is not in the instructions.
//
// The merged tree of 2026-12-18 (kept device transforms, solid runs of
// full covers, five rounds a page) on the quiet machine, three runs,
// 04:10, 04:13 and 04:15 UTC, uptime load 0.9-1.0. Ratios (median page):
//   pages_1000 gray 0.17 0.19, rgb 0.12 0.11
//   cad_big gray 0.72 0.66 0.79, rgb 0.76 0.77 0.52
//   images gray 0.75 0.72, rgb 0.75 0.60
//   corpus text gray 0.75 1.02 1.53 (ours 2.55, 2.36, 2.54 ms; mutool
//   3.38, 2.31, 1.66 ms), rgb 0.83 0.52 0.48
// cad_big in RGB is now met in all three runs. The gray text set is not:
// ours moves by 8 % from run to run, the peer's median page by a factor of
// two, and by instructions it is 0.89x.
//
// 2026-12-18 05:35-06:25 UTC, uptime load 32-45 (the machine shared by the
// other engineers and a sanitizer run), so by instructions only, the same
// method as at 02:50 (callgrind on this benchmark, BENCH_RENDER_ROUNDS=1,
// --dump-before on the mutool call, RenderLeaf inclusive over the page's
// 20 draws; mutool 1.21.1 pnm less bbox of the page listed 20 times, over
// 20, retaken in this session: the same counts to 0.01 %). M instructions
// a draw, page 1 of each file, 150 dpi; "before" is 854dd8e:
//   page                  gray: before  now    mutool    rgb: before  now    mutool
//   GeoTopo-komprimiert          84.9   83.0   254.1           107.5 107.6  269.7
//   160F-2019                    21.7   20.2    24.4            31.1  30.6   33.1
//   pdflatex-4-pages             14.8   12.3    13.7            24.5  24.2   20.7
//   google-doc-document          39.2   38.3    47.9            40.2  40.0   60.0
//   crazyones-pdfa                4.0    3.6     4.8            11.3  11.2    9.6
//   multicolumn                  13.0   11.2    12.2            22.2  21.9   18.8
//   median page (160F)           21.7   20.2    24.4            31.1  30.6   33.1
//   ratio of the medians         0.89x  0.83x                   0.94x 0.93x
// Two steps: short solid spans (under 16 pixels) and translucent ones
// blended inline in AGG's scanline loop again, the runs of full covers out
// of line (GeoTopo in gray, one draw in a process of its own: 224.2 M
// before, 223.0 M with the pixel-by-pixel blend of before the runs, 222.0 M
// now); gray glyph rows of eight pixels and more painted eight at a time
// (pdflatex-4-pages 14.8 -> 12.3 M, multicolumn 13.0 -> 11.2 M, where
// drawing the glyphs was three quarters of the page). Every gray page is
// now below mutool. In RGB, pdflatex-4-pages, multicolumn and crazyones-
// pdfa are still above it (1.17x, 1.17x, 1.18x: the RGB glyph pixels, one
// by one); the median page is below in both models. CPU not taken here.
//
// The merged tree of 2026-12-18 on the quiet machine, 07:20-07:23 UTC,
// uptime load 0.9-1.0, nothing else running: cad_big RGB 0.92 (ours
// 1,292 ms, mutool 1,408 ms); the corpus text set's median page in gray
// 0.76 and 1.40 in two runs (ours 1.74 and 2.20 ms, mutool 2.29 and
// 1.58 ms), in RGB 0.53 and 0.38. cad_big gray, three runs alternating with
// main 854dd8e at load 0.5-0.7: merged 0.57, 0.85, 1.01 (ours 962-1,307 ms,
// mutool 1,082-1,696 ms), main 0.75, 1.12, 0.63: the peer moves as much as
// ours. Goal at most 1.0x on every set: NOT shown in every run.
//
// 2026-12-18 08:10-09:20 UTC, uptime load 23-30 (the machine shared by
// the other engineers and a sanitizer run), so by instructions only, the
// same method as at 02:50 (callgrind on this benchmark,
// BENCH_RENDER_ROUNDS=1, --toggle-collect on RenderLeaf and --dump-before
// on the mutool call, the page's 20 draws over 20; mutool 1.21.1 pnm less
// bbox of the page listed 20 times, over 20, retaken in this session: the
// same counts to 0.1 %). M instructions a draw, page 1 of each file, 150
// dpi; "before" is a39a915:
//   page                  gray: before  now    mutool    rgb: before  now    mutool
//   GeoTopo-komprimiert          83.2   83.3   254.1           106.4 106.3  269.7
//   160F-2019                    20.2   20.2    24.4            30.7  29.4   33.1
//   pdflatex-4-pages             12.3   12.2    13.7            24.2  22.2   20.7
//   google-doc-document          38.3   38.3    47.9            40.0  39.4   60.0
//   crazyones-pdfa                3.6    3.6     4.8            11.2  10.9    9.6
//   multicolumn                  11.2   11.1    12.2            21.9  20.4   18.8
//   median page (160F)           20.2   20.2    24.4            30.7  29.4   33.1
//   ratio of the medians         0.83x  0.83x                   0.93x 0.89x
// Two steps: the upright glyph rows of the RGB, RGB-alpha, gray-alpha and
// CMYK targets painted eight pixels at a time as the gray ones were, a
// last group of three pixels or fewer one by one (pdflatex-4-pages 24.2
// -> 23.1 M), then the colour's lanes made without a division a lane
// (23.1 -> 22.2 M; they were about 300 instructions a glyph). The RGB
// pages above mutool move from 1.17x, 1.17x and 1.18x to 1.07x
// (pdflatex-4-pages), 1.09x (multicolumn) and 1.14x (crazyones-pdfa),
// still NOT met page by page; the median page is below in both models. Eight RGB pixels in SSE2
// (about 70 instructions) cost little less than the plain loop, which
// skips each empty coverage byte at once: glyph bitmaps at 150 dpi are
// narrow (most rows 8-16 pixels, one whole group and a short one) and half
// empty. What is left of pdflatex-4-pages in RGB (before the second
// step): the glyph boxes 13 M a draw (the rows' groups 4.7 M, the rest per
// row and per glyph: the rectangle's overlaps 0.8 M, the rows' factors,
// the first and last rows' covers, the scalar tails), the clearing 6.9 M
// (memset, as callgrind counts rep stosb).
// Peak RSS and minor faults, pdflatex-4-pages page 1 at 150 dpi RGB, one
// page a process (/usr/bin/time -v, plotmere-render; mutool draw pnm):
// before 21.0-21.2 MB / 2,530-2,539, now 21.2-21.4 MB / 2,526-2,530 (the
// same within the runs' spread), mutool 14.9 MB / 2,166.
// google-doc-document's picture (128 x 128 DeviceRGB with a soft mask) is
// averaged down (5.1 M a draw) and, in gray, converted (9.0 M a draw) on
// every draw: no cache misses, the renderer keeps no converted picture
// from one draw to the next (its image holders serve one pattern cell).
// The page is below mutool in both models, so that is left as it is.
// ConvertImageByTable shows only on 160F-2019 in gray, 0.15 M a draw, and
// one lcms2 transform is made in its 20 draws (2.4 M, the first draw's):
// left as it is.
// The method: every set is now drawn in five rounds (above), each page's
// figure the median of its rounds; the single-draw figures of the earlier
// stops stay as they were taken. One run by it at load 27-30 (after the
// first step, so CPU only as a check that it runs: at this load the
// peer's child runs wait): cad_big RGB ours 1,579 ms, mutool 2,299 ms
// (0.69); corpus text RGB, median page 160F-2019, ours 3.31 ms, mutool
// 8.25 ms (0.40). CPU figures by this method are to be taken on the quiet
// machine.
//
// The merged tree of 2026-12-18 (the glyph rows eight pixels at a time on
// every target of up to four bytes, the five-round method) on the quiet
// machine, two whole runs, 09:47 and 09:59 UTC, uptime load 0.6-1.0,
// nothing else running. Median page, ours / mutool ms (ratio), run 1 | run 2:
//   pages_1000 1-50  gray   1.43 / 8.25 (0.17)      | 1.44 / 8.40 (0.17)
//   pages_1000 1-50  rgb    1.87 / 19.11 (0.10)     | 1.85 / 18.90 (0.10)
//   cad_big          gray   874 / 1,156 (0.76)      | 920 / 1,196 (0.77)
//   cad_big          rgb    1,370 / 2,028 (0.68)    | 1,053 / 1,336 (0.79)
//   images           gray   211 / 247 (0.86)        | 185 / 228 (0.81)
//   images           rgb    103 / 293 (0.35)        | 104 / 253 (0.41)
//   corpus text      gray   1.59 / 2.47 (0.64)      | 1.58 / 2.65 (0.59)
//   corpus text      rgb    1.95 / 4.85 (0.40)      | 2.03 / 4.38 (0.46)
// Linear in operators: cad_big's first quarter 296 and 275 ms (0.34x and
// 0.20x of the page) in run 1, 276 and 311 ms (0.30x, 0.30x) in run 2.
// Peak RSS on images.pdf at 150 dpi (/usr/bin/time on plotmere-render, one
// page a process), MiB, gray / RGB: 68.8 / 65.5, 48.9 / 50.7, 100.4 / 82.9,
// 43.3 / 46.8 for pages 1-4, each under its limit in the table of
// 2026-12-17 12:25 above. Goals: every set at most 1.0x, linear, the peak:
// met in both runs.
