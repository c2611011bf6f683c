// bench_dwg: the DWG module (DoImpl: read the page's DXF, write its R2000
// DWG) on pages of N entities (two-vertex LWPOLYLINEs, one MTEXT in ten,
// one solid HATCH square in fifty), beside the nearest comparable work in
// the same run: the entity writers writing the same page as DXF
// (BM_DxfPage). No other DWG writer runs here. BM_OracleRead is the
// independent reader (tools/dwg-oracle/read.mjs under node) reading the
// DWG, its child's CPU time per iteration. Peak memory and sizes are the
// counters of BM_DoImplPeak (DoImpl in a forked child, its maxrss). Run by
// hand: bench_dwg [--benchmark_filter=...]. With PLOTMERE_BENCH_KEEP=DIR
// BM_DoImpl leaves each size's DXF and DWG there (page-N.dxf, page-N.dwg),
// so that two builds' files can be compared byte for byte.
//
// Figures: see the end of this file.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "quelm/Types.h"
#include "vexel/writer/dwg/DwgStep.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/testing/BenchPage.h"

namespace {

using namespace Zorvane::Vexel;

std::string Folder() { return std::string(PLOTMERE_BINARY_DIR) + "/bench/dwg-" + std::to_string(::getpid()); }

Zorvane::Quelm::WString Wide(const std::string& s) { return Zorvane::Quelm::WString(s.begin(), s.end()); }

// Writes the page of n entities as DXF at path; returns its size.
std::size_t WriteDxfPage(std::int64_t n, const std::string& path)
{
    PageBody body;
    std::int64_t handle = 201;
    Testing::WriteBenchPage(body, n, handle, {true, 50});
    return Testing::WriteBenchDrawing(path, body, handle);
}

double ChildCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_DxfPage(benchmark::State& state)
{
    std::filesystem::create_directories(Folder());
    const std::string path = Folder() + "/page.dxf";
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::filesystem::remove(path);
        bytes = WriteDxfPage(state.range(0), path);
    }
    state.counters["dxf_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(Folder());
}

void BM_DoImpl(benchmark::State& state)
{
    std::filesystem::create_directories(Folder());
    const std::string dxf = Folder() + "/page.dxf", dwg = Folder() + "/page.dwg";
    const std::size_t dxfBytes = WriteDxfPage(state.range(0), dxf);
    Dwg::DwgStep step;
    for (auto _ : state) {
        std::filesystem::remove(dwg);
        step.DoImpl(Wide(dxf), Wide(dwg), false);
    }
    const auto dwgBytes = static_cast<double>(std::filesystem::file_size(dwg));
    state.counters["dxf_bytes"] = static_cast<double>(dxfBytes);
    state.counters["dwg_bytes"] = dwgBytes;
    state.counters["dwg_per_dxf"] = dwgBytes / static_cast<double>(dxfBytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (const char* keep = std::getenv("PLOTMERE_BENCH_KEEP")) {
        const std::string name = std::string(keep) + "/page-" + std::to_string(state.range(0));
        std::filesystem::copy_file(dxf, name + ".dxf", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(dwg, name + ".dwg", std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(Folder());
}

// DoImpl alone in a child: its peak resident size against the DXF's size.
void BM_DoImplPeak(benchmark::State& state)
{
    std::filesystem::create_directories(Folder());
    const std::string dxf = Folder() + "/page.dxf", dwg = Folder() + "/page.dwg";
    const std::size_t dxfBytes = WriteDxfPage(state.range(0), dxf);
    long peakKb = 0, baseKb = 0;
    for (auto _ : state) {
        std::filesystem::remove(dwg);
        for (const bool run : {false, true}) {
            const pid_t child = ::fork();
            if (child == 0) {
                if (run)
                    Dwg::DwgStep().DoImpl(Wide(dxf), Wide(dwg), false);
                ::_exit(0);
            }
            int status = 0;
            rusage usage{};
            ::wait4(child, &status, 0, &usage);
            (run ? peakKb : baseKb) = usage.ru_maxrss;
        }
    }
    state.counters["dxf_mb"] = static_cast<double>(dxfBytes) / 1e6;
    state.counters["peak_mb"] = static_cast<double>(peakKb - baseKb) / 1e3;
    state.counters["peak_per_dxf"] = static_cast<double>(peakKb - baseKb) * 1e3 / static_cast<double>(dxfBytes);
    std::filesystem::remove_all(Folder());
}

void BM_OracleRead(benchmark::State& state)
{
    std::filesystem::create_directories(Folder());
    const std::string dxf = Folder() + "/page.dxf", dwg = Folder() + "/page.dwg";
    WriteDxfPage(state.range(0), dxf);
    Dwg::DwgStep().DoImpl(Wide(dxf), Wide(dwg), false);
    const std::string command = "DWG_ORACLE_MODULES='" + std::string(PLOTMERE_BINARY_DIR) +
                                "/dwg-oracle' node --liftoff-only '" + std::string(PLOTMERE_SOURCE_DIR) +
                                "/tools/dwg-oracle/read.mjs' '" + dwg + "' '" + Folder() + "/back.dxf' >/dev/null";
    for (auto _ : state) {
        const double before = ChildCpuSeconds();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the reader failed");
        state.SetIterationTime(ChildCpuSeconds() - before);
    }
    std::filesystem::remove_all(Folder());
}

BENCHMARK(BM_DxfPage)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoImpl)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoImplPeak)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OracleRead)->Arg(1000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Figures, 2026-12-17 04:36 UTC, quiet (load average 0.51-0.68, uptime),
// the same build as the 03:36 figures below (with the drawer's later speed
// work, which this benchmark does not run); three rounds of BM_DxfPage then
// BM_DoImpl in one run, ms, CPU time (wall time beside DoImpl: the rest is
// the fsync of its .part file before the rename):
//
//   entities    DXF page             DoImpl CPU          DoImpl wall         DoImpl / DXF (CPU)
//   10^4        3.89 / 3.69 / 4.04   4.71 / 4.07 / 4.34  6.78 / 5.92 / 6.11  1.07-1.21
//   10^5        52.8 / 42.4 / 45.2   34.9 / 41.2 / 28.3  48.6 / 55.8 / 41.7  0.63-0.97
//   10^6        411 / 422 / 447      311 / 337 / 407     413 / 424 / 516     0.74-0.91
//
// Goal (DoImpl at most the DXF writer's time on a page of about 10^6
// entities): met on the quiet machine by CPU time (0.74-0.91x) as by
// instructions (0.99x, below).
//
// Figures, 2026-12-17 03:36-03:40 UTC, load average 27-38 (uptime),
// RelWithDebInfo, after the polylines and texts as the DXF writer lays
// them out were read straight from the buffer (the group-by-group reading
// takes any other form), each entity's object written as it is read (up to
// its link to the next), values that follow each other joined into one
// write, raw doubles inline and the object map's values straight into its
// pieces. The 410 DWGs and DXFs of the corpus plots, a text page, pages
// 1-100 and 901-1000 of pages_1000 and cad_big, both modes, byte for byte
// as before (cmp). Instructions (callgrind, the function alone, one call):
//
//   entities    DXF page     DoImpl       DoImpl / DXF   DoImpl before (01:17)
//   10^4        25.5 M       28.2 M       1.11           50.5 M
//   10^5        256.5 M      249.9 M      0.97           472.8 M
//   10^6        2605 M       2575 M       0.99           4762 M
//
// CPU time, ms, three rounds of BM_DxfPage then BM_DoImpl in one run
// (load 27-30):
//
//   entities    DXF page             DoImpl               DoImpl / DXF (medians)
//   10^3        0.49 / 0.39 / 0.38   1.51 / 1.39 / 1.32   3.6  (the frame's tables)
//   10^4        4.52 / 4.38 / 4.05   3.76 / 3.79 / 4.10   0.87
//   10^5        40.9 / 41.8 / 42.7   30.1 / 29.7 / 30.1   0.72
//   10^6        401 / 439 / 419      507 / 485 / 364      1.16
//
// At 10^6 DoImpl's time spreads by 40 % at this load: it holds the 73 MB
// of objects and their map until the file is written, whose first touch
// and fsync the DXF page (written out block by block) does not pay.
// Goals:
// - DoImpl at most the DXF writer's time on a page of 10^6 entities: met
//   by instructions (0.99x; 1.83x before) and at 10^4-10^5 by CPU time
//   (0.72-0.87x); at 10^6 by CPU time 0.87-1.26x round by round (median
//   1.16x) at load 27-30: not shown at this load.
// - Linear from 10^3 to 10^6: by instructions 2.82, 2.50 and 2.57 k an
//   entity from 10^4 to 10^6 (10^3 carries the frame's tables).
// - Peak (BM_DoImplPeak, load 30): 12.2 MB for the 14.0 MB DXF of 10^5
//   (0.87x), 108.8 MB for 144.2 MB at 10^6 (0.75x): met (at most 2x).
// - The DWG at most 0.6x the DXF's bytes: 0.48-0.50x: met.
// The independent reader (read.mjs, node --liftoff-only, child CPU, load
// 30-38): 0.60 s at 10^3 entities, 8.5 s at 10^5.
//
// Figures, 2026-12-17 01:17 UTC, load average 30.5-31.8 (uptime), after the
// DXF writer's numbers went straight into its body (bench_writer: the peer
// 1.4x faster by instructions) and after the reader's usual group was read
// inline and an entity's constant bits went in as two writes. Three rounds
// of BM_DxfPage and BM_DoImpl in one run, CPU time, ms:
//
//   entities    DXF page             DoImpl              DoImpl / DXF
//   10^5        41.3 / 41.4 / 62.9   46.6 / 50.5 / 58.8  1.13 / 1.22 / 0.93
//   10^6        418 / 417 / 560      584 / 589 / 526     1.40 / 1.41 / 0.94
//
// Instructions (callgrind, the function alone): DoImpl 50.5 M at 10^4,
// 472.8 M at 10^5, 4762 M at 10^6 (4.33 k an entity from 10^5 on); the DXF
// page 256.5 M at 10^5 (354.5 M before), 2605 M at 10^6 (3599 M before):
// DoImpl takes 1.83x the writer's instructions. The goal of DoImpl at most
// the DXF writer's time is met against the writer as it was (below) but
// not against the writer as it is now (1.1-1.4x by CPU time, 1.8x by
// instructions): the reading of 11 groups an entity is half of DoImpl's
// instructions.
//
// Figures, 2026-12-17 00:35-01:03 UTC, load average 12-24 (uptime), RelWithDebInfo,
// after the module's work was cut (the DWG of every size byte for byte the
// same as before, cmp): entities are written into the object stream as they
// are read and never held (an entity waits only for the next one's handle);
// the bit writer stores a value at a time instead of a bit; objects reuse
// one bit buffer; the check value takes eight bytes a step; the reader scans
// lines eight bytes at a time behind a line feed past the text, and reads
// plain decimals with one exact division. CPU time, ms (two rounds, BM_DxfPage
// and BM_DoImpl in one run, load 19.7-17.1):
//
//   entities    DXF page     DoImpl       DoImpl / DXF
//   10^3        0.53/0.54    1.56/1.33    2.9/2.5   (the frame's tables)
//   10^4        5.69/5.59    8.97/7.05    1.58/1.26
//   10^5        61.2/61.0    50.5/52.2    0.83/0.86
//   10^6        592/630      1079/596     1.8/0.95
//
// At 10^6 the load blurs CPU time by up to 2x (a second run of four rounds,
// load 24: DXF page 613-628, median 621; DoImpl 569-1006, median 757), so
// the ratio is given by instructions too (callgrind, the function alone):
//
//   entities    DXF page     DoImpl       DoImpl / DXF
//   10^4        35.4 M       56.3 M       1.59
//   10^5        354.5 M      530.4 M      1.50
//   10^6        3599 M       5337 M       1.48
//
// Before (the same day, load 12): DoImpl 2450-3000 ms at 10^6 beside the
// DXF page's 589 ms (4.2-5.1x), the bit writer 32 % of its samples.
// Goals:
// - DoImpl at most the DXF writer's time at 10^6: about met by CPU time
//   (0.95x at best, 1.2x by the medians at load 24; 0.83-0.86x at 10^5),
//   not by instructions (1.48x): the DXF writer's instructions are dearer
//   (its fixed-point formatting), DoImpl's are the reading of 11 groups an
//   entity (a third) and the packing of some 45 values an entity.
// - Linear from 10^3 to 10^6: by instructions 5.63, 5.30 and 5.34 k an
//   entity from 10^4 to 10^6 (within 6 %); 10^3 carries the frame's tables
//   and the fsync.
// - Peak memory (BM_DoImplPeak, load 19): 107.7 MB for the 144.2 MB DXF
//   of 10^6 (0.75x; 1.47x before): the entities' objects and their map are
//   what is held.
// - The DWG at most 0.6x the DXF's bytes: 0.42-0.50x (unchanged).
// The independent reader (read.mjs, node --liftoff-only, child CPU): 0.60 s
// at 10^3 entities, 10.2-10.8 s at 10^5.
//
// Figures, 2026-12-16 22:11 UTC, load average 27-31 (uptime), one run,
// after the DXF writer's page body went into fixed blocks (the page
// written through the benches' shared helper, the same entities); CPU
// time, ms:
//
//   entities    DXF page   DoImpl    DoImpl / DXF
//   10^3         0.76
//   10^4         7.7
//   10^5       113        539        4.8
//   10^6      1158       3927        3.4
//
// The goal of DoImpl at most the DXF writer's time at 10^6 is no longer
// met: the writer got 5x faster and DoImpl did not change (its reading of
// the DXF and its model are the cost).
//
// Figures, 2026-12-16, 8 shared cores, RelWithDebInfo, two rounds in turn
// of BM_DxfPage and BM_DoImpl, load 28.5 then 28.4 (uptime); CPU time,
// ms:
//
//   entities    DXF page   DoImpl    DoImpl / DXF   DWG / DXF bytes
//   10^3         3.3/4.7   4.0/4.1   1.21/0.87      0.42
//   10^4        44/60     20/17      0.46/0.29      0.48
//   10^5       537/503   197/158     0.37/0.31      0.50
//   10^6      5608/7022 4998/5553    0.89/0.79      0.50
//
// Peak (BM_DoImplPeak, load 28.6, a forked child's maxrss less an idle
// child's): 10^5 entities 22.9 MB for a 14.0 MB DXF (1.63x), 10^6 211.7 MB
// for 144.2 MB (1.47x); an earlier run, load 18, gave 157.6 MB (1.09x).
// The independent reader (read.mjs, node --liftoff-only, load 28.0, child
// CPU): 2.3 s at 10^3 entities, 5.2 s at 10^5, mostly its own start.
//
// Goals:
// - DoImpl on a page of about 10^6 entities at most the DXF writer's time:
//   met (0.79-0.89x).
// - Linear from 10^3 to 10^6: not shown. Per entity 4.0, 1.9, 1.6 and
//   5.0-5.5 us; the DXF writer beside it goes 3.3-4.7, 4.4-6.0, 5.0-5.4 and
//   5.6-7.0 us. At 10^6 both touch some 150-200 MB of fresh pages, which
//   cost 35-50 us each on this machine at this load; the figure is to be
//   taken again on a quiet machine (callgrind not run).
// - Peak memory at most 2x the DXF's size: met (1.09-1.63x). The reader
//   reads the DXF through a 1 MiB buffer; the model (about 80 bytes an
//   entity, points and texts) and the DWG's bytes are what is held.
// - The DWG at most 0.6x the DXF's bytes: met (0.42-0.50x).
