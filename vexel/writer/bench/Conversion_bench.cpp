// bench_conversion: whole conversions of scripted pages (the page script of
// a CAD plot, tools/page_script.py, repeated over 20 pages) with the pages
// drawn ahead on the worker or not, beside mutool drawing the same PDF's
// pages at 150 dpi (its child CPU time). Run by hand: bench_conversion
// [--benchmark_filter=...]; PLOTMERE_BENCH_PDF names another PDF.
//
// Figures: see the end of this file.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"
#include "vexel/writer/drawer/AsyncPageDrawer.h"
#include "vexel/writer/driver/OutputFiles.h"
#include "vexel/writer/driver/PageSteps.h"
#include "vexel/writer/driver/QuirelDocument.h"
#include "vexel/writer/dxf/EntityWriter.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/testing/MutoolPeer.h"
#include "vexel/writer/testing/ScriptedPage.h"

namespace {

using namespace Zorvane::Vexel;
namespace fs = std::filesystem;

constexpr int kPages = 20;

std::string Pdf()
{
    const char* pdf = std::getenv("PLOTMERE_BENCH_PDF");
    return pdf && *pdf ? pdf : std::string(PLOTMERE_SOURCE_DIR) + "/../shared/corpus/cad/usa.pdf";
}

// The script of the PDF's first page (PLOTMERE_BENCH_SCRIPT names one
// made beforehand, for a PDF whose script takes long to make).
const std::string& OnePage()
{
    static const std::string script = [] {
        const char* made = std::getenv("PLOTMERE_BENCH_SCRIPT");
        std::string out = made && *made ? made : "";
        if (out.empty()) {
            out = std::string(PLOTMERE_BINARY_DIR) + "/bench/conversion-" + std::to_string(::getpid());
            fs::create_directories(std::string(PLOTMERE_BINARY_DIR) + "/bench");
            const std::string command = std::string("/usr/bin/python3 ") + PLOTMERE_SOURCE_DIR +
                                        "/tools/page_script.py '" + Pdf() + "' '" + out + "' --pages 1";
            if (std::system(command.c_str()) != 0)
                return std::string();
        }
        std::ifstream in(out);
        std::stringstream page;
        page << in.rdbuf();
        if (!(made && *made))
            fs::remove(out);
        return page.str();
    }();
    return script;
}

// The first page kPages times over.
const std::string& Script()
{
    static const std::string script = [] {
        std::string all;
        for (int i = 0; i < kPages && !OnePage().empty(); ++i)
            all += OnePage();
        return all;
    }();
    return script;
}

// The whole conversion of `script`'s pages into a fresh folder (the
// folder and the script's reading not timed).
void Convert(benchmark::State& state, const std::string& script, const Options& options, const std::string& folder)
{
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto document = std::make_shared<Testing::ScriptedDocument>(options, Testing::ReadPageScripts(script));
    const std::string path = folder + "/page.dxf";
    std::vector<Zorvane::Quelm::WString> results;
    state.ResumeTiming();
    QuirelDocument(document->GetDocInfo(), document->GetPagesToConvert(document->GetSelection()), options, 6,
                   Zorvane::Quelm::WString(path.begin(), path.end()), results);
    benchmark::DoNotOptimize(results.data());
}

void BM_Conversion(benchmark::State& state)
{
    if (Script().empty()) {
        state.SkipWithError("page_script.py did not run");
        return;
    }
    Options options;
    options.SetMultithreadedConversion(state.range(0) != 0);
    const std::string folder = std::string(PLOTMERE_BINARY_DIR) + "/bench/conversion-out-" + std::to_string(::getpid());
    for (auto _ : state)
        Convert(state, Script(), options, folder);
    fs::remove_all(folder);
    state.counters["pages"] = kPages;
}
BENCHMARK(BM_Conversion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The first page once, drawn on the caller's thread: the writer's share of
// one scripted page (a cad_big script is to be written within 0.5 s).
void BM_OnePage(benchmark::State& state)
{
    if (OnePage().empty()) {
        state.SkipWithError("page_script.py did not run");
        return;
    }
    Options options;
    options.SetMultithreadedConversion(false);
    const std::string folder = std::string(PLOTMERE_BINARY_DIR) + "/bench/one-page-" + std::to_string(::getpid());
    for (auto _ : state)
        Convert(state, OnePage(), options, folder);
    state.counters["dxfMB"] = static_cast<double>(fs::file_size(folder + "/page.dxf")) / 1e6;
    fs::remove_all(folder);
}
BENCHMARK(BM_OnePage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

// The first page's writing alone: the page is drawn from its script, laid
// out and given its second pass untimed, as the conversion does it; then
// its tokens are ordered and written with its shapes into the body, and the
// file is written (the writer's part of the conversion, BM_OnePage's rest).
[[gnu::noinline]] void WriteOnePage(Tokenizer& tokenizer, const PageToConvert& entry, bool vector,
                                    const PageWriting& writing, EntityWriter& writer, PageBody& body,
                                    OutputFiles& files, std::int64_t& handle)
{
    WritePage(tokenizer, entry, vector, writing, writer, body, files, 1, handle);
}

// Everything the page is drawn and written with, made and dropped untimed.
struct PreparedPage {
    explicit PreparedPage(const Options& options, const std::string& path)
        : document(std::make_shared<Testing::ScriptedDocument>(options, Testing::ReadPageScripts(OnePage()))),
          pages(document->GetPagesToConvert(document->GetSelection())), writing(PageWritingOf(options)),
          drawing(DrawingOptionsOf(options)), fonts(std::make_shared<FontTrackers>()),
          writer(EntityOptions::FromOptions(options), fonts),
          files(Zorvane::Quelm::WString(path.begin(), path.end()), options.GetMultOutputFileNameDelim(), 1, false,
                writing.colored, results),
          drawer(drawing, DrawingSwitchesOf(drawing), fonts, pages)
    {
        drawer.Draw(pages[0].page, tokenizer, drawn);
        vector = LayOutPage(*tokenizer, *drawn, pages[0], drawing, writing);
    }

    std::shared_ptr<Testing::ScriptedDocument> document;
    std::vector<PageToConvert> pages;
    PageWriting writing;
    Options drawing;
    std::shared_ptr<FontTrackers> fonts;
    EntityWriter writer;
    std::vector<Zorvane::Quelm::WString> results;
    OutputFiles files;
    AsyncPageDrawer drawer;
    std::shared_ptr<Tokenizer> tokenizer;
    std::shared_ptr<Draw> drawn;
    bool vector = false;
    PageBody body;
    std::int64_t handle = 201;
};

void BM_OnePageWriting(benchmark::State& state)
{
    if (OnePage().empty()) {
        state.SkipWithError("page_script.py did not run");
        return;
    }
    Options options;
    options.SetMultithreadedConversion(false);
    const std::string folder = std::string(PLOTMERE_BINARY_DIR) + "/bench/one-page-writing-" + std::to_string(::getpid());
    const std::string path = folder + "/page.dxf";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        auto page = std::make_unique<PreparedPage>(options, path);
        state.ResumeTiming();
        WriteOnePage(*page->tokenizer, page->pages[0], page->vector, page->writing, page->writer, page->body,
                     page->files, page->handle);
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.counters["dxfMB"] = static_cast<double>(fs::file_size(path)) / 1e6;
    fs::remove_all(folder);
}
BENCHMARK(BM_OnePageWriting)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

// mutool drawing the first page kPages times, its CPU time.
void BM_MutoolDrawPeer(benchmark::State& state)
{
    std::string pages;
    for (int i = 0; i < kPages; ++i)
        pages += i ? ",1" : "1";
    for (auto _ : state) {
        const double cpu = Testing::MutoolDrawCpuSeconds(Pdf(), pages);
        if (cpu < 0) {
            state.SkipWithError("mutool draw did not run");
            return;
        }
        state.SetIterationTime(cpu);
    }
}
BENCHMARK(BM_MutoolDrawPeer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();

// Figures (written after each run by hand, with `uptime` beside them):
//
// 2026-12-17 15:11 UTC, main 47a683e, on a quiet machine (the 8-core
// machine freshly booted with nothing else running; uptime load 1.1),
// RelWithDebInfo, the default script (20 pages): BM_Conversion/0 (drawn on
// the caller's thread) 19.7 ms and /1 (drawn ahead on the worker) 25.7 ms
// of process CPU for the 20 pages (19.8 and 25.2 ms of wall time: the
// worker adds CPU and saves no time on pages this small), BM_OnePage 1.02
// ms, BM_OnePageWriting 0.66 ms (a 0.14 MB DXF), mutool draw -F pnm -r 150
// of the same PDF's pages 255 ms of the child's CPU.
//
// 2026-12-17 06:27-06:28 UTC, load average 64-65 (uptime: the machine
// shared by eight builds and a sanitizer run, so CPU times are inflated
// several times over), RelWithDebInfo, the script of cad_big.pdf
// (tools/page_script.py, 73 MB; PLOTMERE_BENCH_SCRIPT), three iterations
// each, in one run:
//   BM_OnePage         the whole conversion of the script   2486 ms CPU
//   BM_OnePageWriting  its writing alone (ordering, entities, the file)
//                                                            333 ms CPU
// The goal "a cad_big script writes in 0.5 s" is one of the writer's
// goals (beside its throughput and memory); the script stands in for the
// page drawer, and what the scripted page feeds, the tokenizer and the
// layout, is another component's work. BM_OnePageWriting times exactly
// the writer's part: met (333 ms at this load; about 0.39 s estimated at
// load 18 before). The whole conversion of the script is not within it.
// Instructions (callgrind, 06:28-07:25, the same two benchmarks,
// --toggle-collect on QuirelDocument and on WriteOnePage): a whole
// conversion of the script 4,962 M (the drawing of the scripted page into
// the tokenizer about 1,586 M, the layout and the second pass 1,168 M,
// the writing 2,208 M); the writing alone 2,208 M (InsertShape 1,870 M of
// it, the rest the ordering, the MTEXTs, the file and the page's
// clean-up). The writing is 44 % of the instructions but 13 % of the CPU
// time: the tokenizer's and the layout's walks miss the caches far more.
// 2026-12-17 03:26 UTC, load average 18 (uptime), RelWithDebInfo:
// BM_OnePage with the script of cad_big.pdf (made here by
// tools/page_script.py into the build folder), three conversions of its
// one page on the caller's thread: 1412 ms CPU each, after the font
// tracker stopped raising for a font that is not installed (the script's
// fonts are not: each measured character raised and caught twice, through
// GetTokenTextWidth). Instructions (callgrind, QuirelDocument alone, three
// conversions): 24,619 M before, 20,558 M after (8,206 M against 6,853 M a
// conversion, 0.84x). Of a conversion's 6,853 M: the scripted page's
// tokenizer and layout about 4,950 M (the page's tokenization 3,471 M, of
// it Tokenizer::EarlySteps 2,425 M with ScanOverlaps 1,580 M; BuildLayout
// 848 M; the second pass and the clean-up the rest), the
// writer's own 1,902 M (InsertShape 1,870 M, of which number formatting
// about 1,100 M; InsertDXFMText 32 M; it was 3,256 M with the raises),
// about 390 ms of the 1412 ms by that share. Goal: a cad_big script
// written within 0.5 s: met for the writer's share (about 0.39 s), NOT for
// the whole conversion of the script (1.41 s), which is mostly the
// tokenizer and layout the scripted page feeds.
//
// 2026-12-16, RelWithDebInfo: BM_OnePage with PLOTMERE_BENCH_SCRIPT the
// script of cad_big.pdf (tools/page_script.py, 73 MB, 45 s to make), three
// conversions of its one page on the caller's thread (93.2 MB of DXF):
// 3164 ms CPU each at 22:10 UTC, load average 30-32 (uptime), with the
// nearest colour index kept for runs of one colour; 3539 ms at 21:53,
// load 25-28, before; 4102 ms in a run under perf at load 33. perf puts the
// writer's own functions (FormatFixed, GetNearestACI, PageBody::Tag,
// InsertShape, ...) at about 0.55 s a page and the rest in the tokenizer
// and the layout (EarlySteps, ScanOverlaps, DecideJoin, GetLookAhead)
// that the scripted page feeds. Goal: a cad_big script written within
// 0.5 s: NOT met, neither for the whole conversion of the script (3.2 s)
// nor quite for the writer's share of it (about 0.55 s before the colour
// index was kept, GetNearestACI then a fifth of it).
//
// 2026-12-16 15:50-15:51, RelWithDebInfo, g++ 12, on the shared 8-core
// machine at a load average of 35 (other helpers' builds beside it), so the
// figures are rough. usa.pdf's page script (4,631 segments, no text) over
// 20 pages, CPU time of the process (the worker's included), three runs:
//   pages drawn on the caller's thread   99, 94, 113 ms   (168-178 ms wall)
//   pages drawn ahead on the worker     119, 111,  86 ms   (171-242 ms wall)
//   mutool draw -r 150, the same 20 pages   493 ms (its child CPU)
// Threading on against off: within the spread of these loaded runs (the
// goal of CPU within 5% is not shown either way here). A scripted page
// skips the PDF page drawer, so this is the tokenizer, the layout and the
// writer alone: about 5 ms a page against mutool's 25 ms. The goals on
// pages_1000 and cad_big need the PDF drawer and are not measured yet.
//
// 2026-12-18 09:58 UTC, the quiet machine (uptime load 0.55), the script of
// cad_big.pdf (tools/page_script.py, 73 MB; PLOTMERE_BENCH_SCRIPT), three
// iterations each: BM_OnePage (the whole conversion of the script) 604 ms
// CPU, BM_OnePageWriting (its writing alone) 298 ms, a 93.2 MB DXF. Goal
// "a cad_big script writes in 0.5 s": met (and the whole conversion of the
// script is now within 0.61 s).
