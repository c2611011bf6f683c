// The engine's PDF document beside the access layer's and qpdf, run by hand:
//
//     cmake --build build --target bench_dal_inputs bench_engine && build/bin/bench_engine
//
// (input pages_1000.pdf from make_bench_pdfs.py, in <build>/bench or
// $PLOTMERE_BENCH_DIR).
//
//   OpenDalDocument        DAL::Document::OpenFile (the page walk with the
//                          inherited attributes)
//   OpenEngineDocument     PDF::Document: the same and one engine page each
//   QpdfShowNpages         qpdf --show-npages in a child (children's CPU time)
//   GetContentEveryPage    GetContent of every page, trimmed after each
//   ContentInfoEveryPage   GetContentInfo of every page of a fresh document
//                          (the raw walk, no parsed content)
//
// Figures (RelWithDebInfo, 2026-12-16 07:55-07:57 UTC, process CPU time,
// medians; the shared 8-core machine under a load average of 33 to 40, so
// wall times are three to four times the CPU times and every figure is
// rough; the peers ran interleaved in the same run):
//   OpenDalDocument 27.9 ms, OpenEngineDocument 26.7 ms: 0.96x (goal 1.1x).
//   The access layer's open now loads each page for its own attributes,
//   which the engine's pages need anyway.
//   QpdfShowNpages 120 ms of the child's CPU time.
//   GetContentEveryPage 1005 ms, ContentInfoEveryPage 451 ms: 0.45x (goal
//   0.5x).
// Not measured yet: peak memory, the 10,000- and 100,000-page files and the
// per-page growth.

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "folian/dal/document/Core.h"
#include "folian/dal/document/Document.h"
#include "quelm/Text.h"
#include "vexel/core/module/Module.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel::PDF {
namespace {

std::filesystem::path Input()
{
    const char* dir = std::getenv("PLOTMERE_BENCH_DIR");
    return std::filesystem::path(dir && *dir ? dir : ENGINE_BENCH_DIR) / "pages_1000.pdf";
}

Quelm::WString WideInput()
{
    Quelm::WString path;
    Quelm::U8ToU16(Input().string(), path);
    return path;
}

bool Present(benchmark::State& state)
{
    if (std::filesystem::exists(Input()))
        return true;
    state.SkipWithError("no pages_1000.pdf: build the target bench_dal_inputs");
    return false;
}

void OpenDalDocument(benchmark::State& state)
{
    if (!Present(state))
        return;
    const Quelm::WString path = WideInput();
    for (auto _ : state) {
        const auto document = Folian::DAL::Document::OpenFile(path, "", Folian::DAL::DocumentSettings{});
        benchmark::DoNotOptimize(document->GetCore()->GetPages().size());
    }
}

void OpenEngineDocument(benchmark::State& state)
{
    if (!Present(state))
        return;
    const Quelm::WString path = WideInput();
    for (auto _ : state) {
        const Document document(Options(), path, "");
        benchmark::DoNotOptimize(document.GetPageCount());
    }
}

double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void QpdfShowNpages(benchmark::State& state)
{
    if (!Present(state))
        return;
    const std::string command = "qpdf --show-npages '" + Input().string() + "' > /dev/null";
    for (auto _ : state) {
        const double before = ChildrenCpuSeconds();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("qpdf failed");
        state.SetIterationTime(ChildrenCpuSeconds() - before);
    }
}

void GetContentEveryPage(benchmark::State& state)
{
    if (!Present(state))
        return;
    const Document document(Options(), WideInput(), "");
    const auto& core = document.GetCore();
    for (auto _ : state) {
        const SharedRecursiveLock lock(core);
        for (std::uint32_t n = 1; n <= document.GetPageCount(); ++n) {
            const Folian::DAL::Core::AutoContentRelease release(core);
            benchmark::DoNotOptimize(core->GetContent(document.GetPDFPage(n)->GetPageADP()));
        }
    }
}

void ContentInfoEveryPage(benchmark::State& state)
{
    if (!Present(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        const Document document(Options(), WideInput(), "");
        state.ResumeTiming();
        for (std::uint32_t n = 1; n <= document.GetPageCount(); ++n)
            benchmark::DoNotOptimize(document.GetPage(n)->GetContentInfo());
    }
}

// Interleaved: each peer right beside ours.
BENCHMARK(OpenDalDocument)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(OpenEngineDocument)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(QpdfShowNpages)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(GetContentEveryPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(ContentInfoEveryPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly();

} // namespace
} // namespace Zorvane::Vexel::PDF

int main(int argc, char** argv)
{
    Zorvane::Quelm::WString folder;
    Zorvane::Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    if (Zorvane::Vexel::Initialize({folder}, u"").HasErrors())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return Zorvane::Vexel::UnInitialize().HasErrors() ? 1 : 0;
}
