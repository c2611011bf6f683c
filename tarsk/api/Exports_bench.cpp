// The exports beside the engine itself, run by hand:
//
//     cmake --build build --target bench_exports && build/lib/bench_exports
//
// (inputs: the front end's test fixtures in <build>/tarsk/fixtures, written
// by ctest -R tarsk_fixtures or testing/make_fixtures.py; cad_big.pdf and
// pages_1000.pdf in <build>/bench, written by
// ../shared/bench/make_bench_pdfs.py <build>/bench --only cad,pages).
//
//   ExportGetPagesNum      PlotmereGetPagesNum of an open document
//   EngineGetPageCount     the same count from the engine document, held
//   ExportOpenClose        PlotmereOpen + PlotmereClose of one.pdf
//   EngineOpen             Vexel::PDF::Document of one.pdf built directly
//   EngineOptionsOpen      LoadOptions + Vexel::PDF::Document, what the
//                          export does besides its table
//   ExportConvert/0 / EngineConvert/0   50 pages of pages_1000.pdf through
//                          PlotmereOpen + PlotmereSelectPageRange +
//                          PlotmereConvert, and through LoadOptions +
//                          PDF::Document + ConvertToDXF
//   ExportConvert/1 / EngineConvert/1   cad_big.pdf's one page, the same
//   MutoolDrawCadBig       mutool draw -F pnm -r 150 of cad_big.pdf, its
//                          child's CPU time: the peer of EngineConvert/1
//   EngineConvertThreads/0 / /1   100 pages of pages_1000.pdf with the
//                          pages drawn on the caller's thread or ahead
//   Java's convert: java/bench ConvertBench (target bench_java_convert),
//                          50 pages of pages_1000.pdf through
//                          Plotmere.Document, beside ExportConvert/0
//
// Figures (RelWithDebInfo, 2026-12-16 10:44 UTC, process CPU time, one run
// of --benchmark_min_time=0.5; the shared 8-core machine under a load
// average of 33 to 35, so every figure is rough):
//   ExportGetPagesNum 26.7 ns, EngineGetPageCount 5.1 ns (goal: the export
//   at most 100 ns): the export's use guard and table lookup take two
//   short lock holds.
//   ExportOpenClose 6221 us, EngineOpen 6389 us, EngineOptionsOpen 7092 us
//   (goal: at most 1.02 x EngineOpen): 0.97 x, within the noise of this
//   load; the default options file costs about 0.7 ms of it.
// Whole conversions (RelWithDebInfo, 2026-12-16 19:13 UTC, load average
// 21 to 24 on the shared 8-core machine; process CPU time, which counts
// the page drawer's worker thread; --benchmark_min_time=3, 3 repetitions,
// the export's and the engine's runs one after the other):
//   ExportConvert/0 1131 ms, EngineConvert/0 1234 ms (medians; the means
//   1189 and 1261 ms): 0.92 x the engine (goal: at most 1.05 x): met, the
//   difference is within the noise (cv 4 to 9 %).
//   EngineConvert/1 (cad_big.pdf) beside MutoolDrawCadBig in the same
//   run, CPU time, one conversion each:
//     22:09-22:10 UTC, load average 30 to 33: 15217 ms against mutool's
//       4950 ms (3.1 x), after the clip test's fast path and the pieces'
//       search below;
//     21:57-21:58 UTC, load average 30 to 32 (two callgrind runs beside
//       it), the line index alone: 24313 ms against 4280 ms (5.7 x).
//   Goal: at most 1.0 x mutool: NOT met. Through plotmere-convert
//   (/usr/bin/time, load 28 to 33): 379 s of CPU and 462 MB peak before
//   the line index was kept across the page's paths, 19.2 to 19.5 s and
//   399 MB with it, the 89.7 MB DXF byte for byte the same (and the DXF of
//   the corpus CAD plots and of pages 1-100 of pages_1000.pdf, plain and
//   coloured). perf with the index: MergeSegment 12 % (the lines within 3
//   units of each segment: many share a position on this plot), atan2 5 %
//   (the winding tests of the shape code), the tokenizer's
//   VerticalLineGapTest, ScanOverlaps and EarlySteps 11 %,
//   LineIndex::Keep 4 % (renumbering after lines are dropped), malloc and
//   free 8 %.
//   EngineConvertThreads (100 pages of pages_1000.pdf, 21:54-21:55 UTC,
//   load average 28, 3 repetitions): drawn ahead on the worker 2233 ms
//   (median; 2095, 2233, 2647), on the caller's thread 2038 ms (2024, 2038,
//   2041): 1.10 x, the threaded runs spreading by 12 %. Instructions
//   (callgrind, one conversion each, all threads, 22:01-22:08 UTC):
//   8256.7 M threaded against 8228.1 M (1.003 x). Goal: CPU within 5 %:
//   met by the instruction count; the CPU time at this load is too
//   spread to show it.
//   Java's convert (19:23 UTC, load average 17 to 20; two rounds, each
//   ConvertBench with 3 conversions after one unmeasured, then
//   ExportConvert/0): Java 1510, 1410, 1500, 1370, 1290, 1150 ms, median
//   1390 ms; the C export 1226 and 1211 ms: 1.14 x (goal: at most 1.05 x):
//   not met as measured. The Java figure is the whole JVM's CPU time
//   (its compiler and collector threads too), and the rounds drift down
//   by 25 %; a per-thread measure was not taken.
// Not measured: the Java bridge's getPagesNum, peak memory.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "tarsk/convert/LoadOptions.h"
#include "tarsk/include/plotmere/Plotmere.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/options/Options.h"
#include "vexel/writer/testing/MutoolPeer.h"

namespace {

using namespace Zorvane;
using Vexel::Testing::MutoolDrawCpuSeconds;

std::string Fixture(const std::string& name) { return std::string(TARSK_FIXTURES_DIR) + "/" + name; }
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

struct Started {
    Started() { PlotmereInitialize(nullptr); }
};

void Start()
{
    static Started started;
}

void ExportGetPagesNum(benchmark::State& state)
{
    Start();
    std::uint32_t id = 0, count = 0;
    const std::u16string path = Wide(Fixture("fifty.pdf"));
    PlotmereOpen(path.c_str(), &id, nullptr, nullptr);
    for (auto _ : state) {
        PlotmereGetPagesNum(id, &count);
        benchmark::DoNotOptimize(count);
    }
    PlotmereClose(id);
}

void EngineGetPageCount(benchmark::State& state)
{
    Start();
    auto document = std::make_shared<Vexel::PDF::Document>(Vexel::Options(), Wide(Fixture("fifty.pdf")), "");
    for (auto _ : state) {
        std::shared_ptr<Vexel::Document> held = document;
        benchmark::DoNotOptimize(held->GetPageCount());
    }
}

void ExportOpenClose(benchmark::State& state)
{
    Start();
    const std::u16string path = Wide(Fixture("one.pdf"));
    for (auto _ : state) {
        std::uint32_t id = 0;
        if (PlotmereOpen(path.c_str(), &id, nullptr, nullptr) != 0)
            state.SkipWithError("open failed");
        PlotmereClose(id);
    }
}

void EngineOpen(benchmark::State& state)
{
    Start();
    const Vexel::Options options;
    for (auto _ : state) {
        auto document = std::make_shared<Vexel::PDF::Document>(options, Wide(Fixture("one.pdf")), "");
        benchmark::DoNotOptimize(document->GetPageCount());
    }
}

void EngineOptionsOpen(benchmark::State& state)
{
    Start();
    for (auto _ : state) {
        const auto options = Tarsk::LoadOptions(u"");
        auto document = std::make_shared<Vexel::PDF::Document>(*options, Wide(Fixture("one.pdf")), "");
        benchmark::DoNotOptimize(document->GetPageCount());
    }
}

std::string BenchInput(const char* name)
{
    const char* dir = std::getenv("PLOTMERE_BENCH_DIR");
    return (std::filesystem::path(dir && *dir ? dir : TARSK_BENCH_DIR) / name).string();
}

// The whole-conversion inputs: 50 pages of pages_1000.pdf, cad_big.pdf's
// one page.
struct ConvertInput {
    const char* file;
    std::uint32_t pages;
};
constexpr ConvertInput kConvertInputs[] = {{"pages_1000.pdf", 50}, {"cad_big.pdf", 1}};

void ExportConvert(benchmark::State& state)
{
    Start();
    const ConvertInput& input = kConvertInputs[state.range(0)];
    state.SetLabel(input.file);
    const std::u16string path = Wide(BenchInput(input.file));
    const std::string out = std::string(TARSK_BENCH_DIR) + "/exports-out";
    int n = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        std::uint32_t id = 0;
        if (PlotmereOpen(path.c_str(), &id, nullptr, nullptr) != 0) {
            state.SkipWithError("cannot open the input");
            return;
        }
        PlotmereSelectPageRange(id, 1, input.pages);
        const std::u16string name = Wide("p" + std::to_string(++n) + ".dxf");
        if (PlotmereConvert(id, Wide(out).c_str(), name.c_str(), 1) != 0)
            state.SkipWithError("conversion failed");
        PlotmereClose(id);
    }
}

void EngineConvert(benchmark::State& state)
{
    Start();
    const ConvertInput& input = kConvertInputs[state.range(0)];
    state.SetLabel(input.file);
    const std::string out = std::string(TARSK_BENCH_DIR) + "/engine-out";
    int n = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        const auto options = Tarsk::LoadOptions(u"");
        auto document = std::make_shared<Vexel::PDF::Document>(*options, Wide(BenchInput(input.file)), "");
        for (std::uint32_t page = 1; page <= input.pages; ++page) {
            const auto size = document->GetPage(page)->GetUnrotatedSize();
            document->SetRegions(page, {Vexel::Region{0, 0, size.width, size.height}});
        }
        document->ConvertToDXF(Wide(out), Wide("p" + std::to_string(++n) + ".dxf"));
    }
}

// 100 pages of pages_1000.pdf through the engine with the pages drawn
// ahead on the worker (1) or on the caller's thread (0).
void EngineConvertThreads(benchmark::State& state)
{
    Start();
    // Per process: the two modes may run at once (under callgrind).
    const std::string out = std::string(TARSK_BENCH_DIR) + "/threads-out-" + std::to_string(::getpid());
    int n = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        Vexel::Options options = *Tarsk::LoadOptions(u"");
        options.SetMultithreadedConversion(state.range(0) != 0);
        auto document = std::make_shared<Vexel::PDF::Document>(options, Wide(BenchInput("pages_1000.pdf")), "");
        for (std::uint32_t page = 1; page <= 100; ++page) {
            const auto size = document->GetPage(page)->GetUnrotatedSize();
            document->SetRegions(page, {Vexel::Region{0, 0, size.width, size.height}});
        }
        document->ConvertToDXF(Wide(out), Wide("t" + std::to_string(++n) + ".dxf"));
    }
    std::filesystem::remove_all(out);
}

// The peer of cad_big's conversion: mutool drawing its page at 150 dpi to
// nowhere, the child's CPU time.
void MutoolDrawCadBig(benchmark::State& state)
{
    const std::string pdf = BenchInput("cad_big.pdf");
    for (auto _ : state) {
        const double cpu = MutoolDrawCpuSeconds(pdf, "");
        if (cpu < 0) {
            state.SkipWithError("mutool draw did not run");
            return;
        }
        state.SetIterationTime(cpu);
    }
}

BENCHMARK(ExportGetPagesNum)->MeasureProcessCPUTime();
BENCHMARK(EngineGetPageCount)->MeasureProcessCPUTime();
BENCHMARK(ExportOpenClose)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineOpen)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineOptionsOpen)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
// Interleaved, each input through the export and then the engine.
BENCHMARK(ExportConvert)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EngineConvert)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ExportConvert)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EngineConvert)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MutoolDrawCadBig)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineConvertThreads)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
