// The engine's PDF document beside the access layer's and qpdf, run by hand:
//
//     cmake --build build --target bench_dal_inputs bench_engine && build/bin/bench_engine
//     build/bin/bench_engine --peaks
//
// Inputs in <build>/bench or $PLOTMERE_BENCH_DIR: pages_1000.pdf from
// make_bench_pdfs.py; the others are written at start-up by
// testing/make_large_pdfs.py when missing (qpdf --empty --pages once, ten
// and a hundred times, and a three-level pikepdf tree). pages_1000_concat
// is pages_1000 in qpdf's layout, the like-for-like 1,000-page point of the
// qpdf files.
//
//   OpenDalDocument/F      DAL::Document::OpenFile (the page walk with the
//                          inherited attributes)
//   OpenEngineDocument/F   PDF::Document: the same; engine pages are made
//                          when first asked for
//   QpdfShowNpages/F       qpdf --show-npages in a child (children's CPU time)
//   GetContentEveryPage    GetContent of every page, trimmed after each
//   ContentInfoEveryPage   GetContentInfo of every page of a fresh document
//                          (the raw walk, no parsed content)
//   --peaks                each open in children of its own: peak resident
//                          memory and CPU time, best of nine, in turn
//
// Figures and goals: see the end of this file.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "folian/dal/document/Core.h"
#include "folian/dal/document/Document.h"
#include "quelm/Text.h"
#include "quelm/testing/ChildCost.h"
#include "vexel/core/module/Module.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel::PDF {
namespace {

using Quelm::Testing::ChildrenCpuSeconds;
using Quelm::Testing::Dropped;
using Quelm::Testing::Run;

// The inputs, smallest first; all but the first are written at set-up by
// testing/make_large_pdfs.py.
const char* const kInputs[] = {"pages_1000.pdf", "pages_1000_concat.pdf", "pages_10000_concat.pdf",
                               "pages_10000_tree.pdf", "pages_100000.pdf"};

std::filesystem::path BenchDir()
{
    const char* dir = std::getenv("PLOTMERE_BENCH_DIR");
    return std::filesystem::path(dir && *dir ? dir : ENGINE_BENCH_DIR);
}

std::filesystem::path Input(const char* name = kInputs[0]) { return BenchDir() / name; }

Quelm::WString WideInput(const char* name = kInputs[0])
{
    Quelm::WString path;
    Quelm::U8ToU16(Input(name).string(), path);
    return path;
}

bool Present(benchmark::State& state, const char* name = kInputs[0])
{
    if (std::filesystem::exists(Input(name)))
        return true;
    state.SkipWithError((std::string("no ") + name + ": build the target bench_dal_inputs").c_str());
    return false;
}

// The large inputs, written once beside pages_1000.pdf.
bool MakeLargeInputs()
{
    if (!std::filesystem::exists(Input()))
        return true; // every benchmark says what is missing
    for (const char* name : kInputs)
        if (!std::filesystem::exists(Input(name)))
            return Run({PLOTMERE_PIKEPDF_PYTHON, ENGINE_SOURCE_DIR "/pdf/testing/make_large_pdfs.py", BenchDir().string()},
                       Dropped::Nothing);
    return true;
}

void OpenDalDocument(benchmark::State& state, const char* name)
{
    if (!Present(state, name))
        return;
    const Quelm::WString path = WideInput(name);
    std::size_t pages = 0;
    for (auto _ : state) {
        const auto document = Folian::DAL::Document::OpenFile(path, "", Folian::DAL::DocumentSettings{});
        pages = document->GetCore()->GetPages().size();
    }
    state.counters["pages"] = double(pages);
}

void OpenEngineDocument(benchmark::State& state, const char* name)
{
    if (!Present(state, name))
        return;
    const Quelm::WString path = WideInput(name);
    std::size_t pages = 0;
    for (auto _ : state) {
        const Document document(Options(), path, "");
        pages = document.GetPageCount();
    }
    state.counters["pages"] = double(pages);
}

void QpdfShowNpages(benchmark::State& state, const char* name)
{
    if (!Present(state, name))
        return;
    const std::vector<std::string> command = {"qpdf", "--show-npages", Input(name).string()};
    for (auto _ : state) {
        const double before = ChildrenCpuSeconds();
        if (!Run(command, Dropped::Output))
            state.SkipWithError("qpdf failed");
        state.SetIterationTime(ChildrenCpuSeconds() - before);
    }
}

using Quelm::Testing::Best;
using Quelm::Testing::ChildCost;
using Quelm::Testing::InChild;

// Peak memory and CPU time of the two opens in children, in turn, the best
// of nine each (noise only ever adds): `bench_engine --peaks`. The base is
// a child that does nothing; "growth" is the peak above it.
int PrintPeaks()
{
    std::printf("%-24s %8s %8s %8s %6s %6s %8s %8s %6s\n", "input", "base MB", "DAL MB", "engine", "ratio",
                "growth", "DAL ms", "engine", "ratio");
    int failures = 0;
    for (const char* name : kInputs) {
        if (!std::filesystem::exists(Input(name))) {
            std::printf("%s: missing, build the target bench_dal_inputs\n", name);
            ++failures;
            continue;
        }
        const Quelm::WString path = WideInput(name);
        ChildCost base{1e12, 1e12}, dal{1e12, 1e12}, engine{1e12, 1e12};
        for (int run = 0; run < 9; ++run) {
            base = Best(base, InChild([] {}));
            dal = Best(dal, InChild([&] {
                             const auto document =
                                 Folian::DAL::Document::OpenFile(path, "", Folian::DAL::DocumentSettings{});
                             benchmark::DoNotOptimize(document->GetCore()->GetPages().size());
                         }));
            engine = Best(engine, InChild([&] {
                              const Document document(Options(), path, "");
                              benchmark::DoNotOptimize(document.GetPageCount());
                          }));
        }
        if (dal.PeakMB < 0 || engine.PeakMB < 0 || base.PeakMB < 0) {
            std::printf("%s: a child failed\n", name);
            ++failures;
            continue;
        }
        std::printf("%-24s %8.1f %8.1f %8.1f %6.3f %6.3f %8.1f %8.1f %6.3f\n", name, base.PeakMB, dal.PeakMB,
                    engine.PeakMB, engine.PeakMB / dal.PeakMB,
                    (engine.PeakMB - base.PeakMB) / (dal.PeakMB - base.PeakMB), dal.CpuMs, engine.CpuMs,
                    engine.CpuMs / dal.CpuMs);
    }
    return failures == 0 ? 0 : 1;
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

// Interleaved: each peer right beside ours, file by file.
void RegisterOpens()
{
    for (const char* name : kInputs) {
        const std::string file = std::filesystem::path(name).stem().string();
        benchmark::RegisterBenchmark(("OpenDalDocument/" + file).c_str(), OpenDalDocument, name)
            ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
        benchmark::RegisterBenchmark(("OpenEngineDocument/" + file).c_str(), OpenEngineDocument, name)
            ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
        benchmark::RegisterBenchmark(("QpdfShowNpages/" + file).c_str(), QpdfShowNpages, name)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly();
    }
}
BENCHMARK(GetContentEveryPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(ContentInfoEveryPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly();

} // namespace
} // namespace Zorvane::Vexel::PDF

int main(int argc, char** argv)
{
    Zorvane::Quelm::WString folder;
    Zorvane::Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    if (!Zorvane::Vexel::PDF::MakeLargeInputs()) {
        std::fprintf(stderr, "make_large_pdfs.py failed\n");
        return 1;
    }
    if (Zorvane::Vexel::Initialize({folder}, u"").HasErrors())
        return 1;
    int status = 0;
    if (argc > 1 && std::strcmp(argv[1], "--peaks") == 0) {
        status = Zorvane::Vexel::PDF::PrintPeaks();
    } else {
        Zorvane::Vexel::PDF::RegisterOpens();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return Zorvane::Vexel::UnInitialize().HasErrors() || status != 0 ? 1 : 0;
}

// Figures of 2026-12-17 after the engine pages are made on first use and
// the read-only file keeps four read windows (the least recently used
// refilled). Load average 29-36 on 8 cores (other helpers' builds and this
// branch's test suite), the peers interleaved in the same run:
//   03:36-03:38 UTC, process CPU, medians of five, per page in brackets:
//   file                 DAL                engine             ratio
//   pages_1000           13.9 ms (13.9 us)  13.3 ms (13.3 us)  0.96
//   pages_1000_concat    32.9 ms (32.9 us)  29.9 ms (29.9 us)  0.91
//   pages_10000_concat   277 ms  (27.7 us)  280 ms  (28.0 us)  1.01
//   pages_10000_tree     79.3 ms (7.9 us)   73.8 ms (7.4 us)   0.93
//   pages_100000         3040 ms (30.4 us)  2750 ms (27.5 us)  0.90
//   (qpdf --show-npages, child CPU: 16.8, 20.6, 106, 134, 915 ms.)
//   `--peaks`, 03:39-03:46 UTC, best of nine children:
//   file                 base MB  DAL MB  engine  ratio  growth  DAL ms  engine  ratio
//   pages_1000           2.7      9.6     9.6     1.000  0.999   29.6    30.5    1.030
//   pages_1000_concat    2.7      11.1    11.2    1.006  1.007   46.7    47.0    1.007
//   pages_10000_concat   2.7      15.7    15.9    1.007  1.009   305.8   304.7   0.997
//   pages_10000_tree     2.7      13.8    13.9    1.011  1.014   96.1    97.1    1.011
//   pages_100000         2.7      62.2    62.2    1.000  1.000   2983.8  2957.8  0.991
//   Instructions of the open (callgrind, five opens each, per open):
//   pages_1000 102.9 M against 103.1 M (1.002x); pages_1000_concat 218.3 M
//   against 218.2 M (1.000x); pages_10000_concat 1951.0 M against 1949.8 M
//   (0.999x). A page in qpdf's layout: 218 k at 1,000 pages, 195 k at
//   10,000 (0.89x): linear by instructions too. The read windows save
//   system time, not instructions (the window refills were the kernel's
//   256 KiB copies).
// Goals:
// - Open peak within 1.1x of DAL::Document: met on every file (1.000-1.011;
//   it was 1.19x, 1.24x and 1.44x on the large files). The open keeps one
//   empty place (16 bytes) a page; a page is made, and kept, when asked for.
// - Open CPU within 1.1x: met (0.90-1.01x in process, 0.99-1.03x in
//   children, 1.000-1.002x by instructions).
// - Linear, per page at 100,000 within 1.2x of 1,000: met against the same
//   layout: 27.5 us against 29.9 us (0.92x) in process, and in children
//   29.6 us against 30.5 us (0.97x, pages_1000 itself). Against the
//   pikepdf-written pages_1000 in process, 2.07x (27.5 against 13.3 us):
//   that file names its fonts and ExtGState directly in each page, where
//   qpdf's layout makes them shared objects that every page's load looks
//   at (the Logo form three times, once per XObject kind, and the page
//   dictionary twice, in the Kids' check and in its load): 218 k
//   instructions a page in qpdf's layout at 1,000 pages against 103 k.
//   What made the large files non-linear was the file's single 256 KiB read
//   window: each page went to its dictionary, its content stream and the
//   shared objects, three distant places, and every step reread a window
//   (strace: 5.9 preads of up to 256 KiB a page on pages_10000_concat,
//   3.0 after, most of them the 124-byte form data and the content data
//   read straight from the file). Before: 15.1 us a page at 1,000 and 70.0
//   us at 100,000 (4.6x).
//
// Figures (RelWithDebInfo, process CPU time, medians of five; the shared
// 8-core machine loaded by other builds, the load average beside each set;
// the peers ran interleaved in the same run; callgrind instructions of the
// benchmark function, which load does not move, beside them):
//
// 2026-12-16 07:55-07:57 UTC, load 33 to 40 (before the large files):
//   OpenDalDocument 27.9 ms, OpenEngineDocument 26.7 ms: 0.96x.
//   QpdfShowNpages 120 ms of the child's CPU time.
//   GetContentEveryPage 1005 ms, ContentInfoEveryPage 451 ms: 0.45x.
//
// 15:35-15:38 UTC, load 21 to 24, before the engine page read its UserUnit
// on first use (it loaded every page again at the open, and the walk's
// loads of a large file are evicted by then: 6 reads of the file's
// 256 KiB window a page instead of 3, strace):
//   file                 DAL        engine     ratio   qpdf (child)
//   pages_1000           16.1 ms    14.2 ms    0.88    65 ms
//   pages_10000_concat   679 ms     1089 ms    1.60    355 ms
//   pages_10000_tree     262 ms     658 ms     2.51    327 ms
//   pages_100000         6371 ms    11631 ms   1.83    2416 ms
//
// 16:07-16:09 UTC, load 27 to 33, after:
//   file                 DAL        engine     ratio   qpdf (child)
//   pages_1000           24.3 ms    15.1 ms    0.62    90 ms
//   pages_10000_concat   722 ms     657 ms     0.91    363 ms
//   pages_10000_tree     383 ms     399 ms     1.04    335 ms
//   pages_100000         8530 ms    6999 ms    0.82    2790 ms
//   GetContentEveryPage 447 ms, ContentInfoEveryPage 281 ms: 0.63x.
// Instructions of one open, after (five opens each):
//   pages_1000           103.0 M against 104.8 M: 1.018x
//   pages_10000_concat   1952 M against 1971 M:   1.010x
//   pages_10000_tree     534 M against 553 M:     1.036x
//
// `--peaks`, 15:53-15:59 UTC, load 37 to 44, best of nine children each
// (base: a child that does nothing; growth: the peak above it):
//   file                 base MB  DAL MB  engine  ratio  growth  DAL ms  engine  ratio
//   pages_1000           2.7      8.5     9.0     1.061  1.091   91.9    94.6    1.029
//   pages_10000_concat   2.7      14.7    17.5    1.187  1.230   818.3   886.3   1.083
//   pages_10000_tree     2.7      12.7    15.7    1.237  1.303   412.2   429.0   1.041
//   pages_100000         2.7      61.6    88.9    1.443  1.464   8399.3  8964.8  1.067
//
// Goals:
// - Open CPU within 1.1x of DAL::Document: met on every file (timings
//   0.62-1.04x, instructions 1.010-1.036x, children 1.03-1.08x).
// - Open peak within 1.1x: met on pages_1000 (1.06x), missed on the large
//   files (1.19x, 1.24x, 1.44x). The engine's page objects cost about 270
//   bytes a page (vtable, numbers, regions, page group, the core and page
//   handles, the box, the shared pointer in the list) beside the access
//   layer's 590; 1.1x would leave 59. Meeting it needs pages made on
//   demand, which the engine's page list does not do.
// - Linear (per page at 100,000 within 1.2x of 1,000): missed. Engine
//   15.1 us a page at 1,000, 70.0 us at 100,000 (4.6x); the access layer
//   alone 24.3 and 85.3 us, by instructions 103 k and 195 k a page at
//   1,000 and 10,000 (concat). The cause is below the engine: every page of
//   the qpdf files names the same shared resources (ExtGState, fonts,
//   XObject); past the typed document's 4 MiB object budget they are
//   evicted and each page's load reads them again, and the single 256 KiB
//   read window of the file is refilled for it (strace: 1.1 window reads a
//   page at 1,000 pages, 6 at 10,000 and 100,000; 10,002 refills per open of
//   the window that holds those objects, one a page).
// - GetContentInfo of every page within 0.5x of GetContent: met since the
//   raw walk became a quick pass (COS::Content::Reader::Skim) that steps
//   over the operands of every operator the analyser does not look into,
//   where the object reader built an object for each operand of each
//   operator (80 % of the walk) and the analyser compared every keyword
//   with twenty strings (22 %):
//   19:17-19:19 UTC, load 21.6-22.0, three rounds:
//     GetContentEveryPage 619 / 644 / 627 ms, ContentInfoEveryPage 187 /
//     171 / 182 ms: 0.30x / 0.27x / 0.29x (0.65-0.77x before, quiet).
//   Instructions (callgrind, three opens' worth, 3000 pages each): GetContent
//   8360 M, ContentInfo 3591 M: 0.43x (7689 M, 0.92x, before). What is left
//   of ContentInfo is mostly the stream's load and inflate (1391 M, the same
//   in GetContent) and the pass itself (2066 M).
//   Earlier: 0.45x and 0.63x in two loaded runs.
