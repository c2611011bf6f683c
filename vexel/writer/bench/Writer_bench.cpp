// bench_writer: N two-vertex LWPOLYLINEs and N/10 MTEXTs written through the
// entity writers into a page body and out to a file with the built-in
// frame, beside ezdxf saving the same entities
// (/usr/bin/python3 vexel/writer/bench/ezdxf_write.py N, run as a child
// per iteration; its own CPU time is the iteration's time). Run by hand:
// bench_writer [--benchmark_filter=...].
//
// Figures: see the end of this file.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/testing/BenchPage.h"

namespace {

using namespace Zorvane::Vexel;

std::string OutputPath()
{
    return std::string(PLOTMERE_BINARY_DIR) + "/bench/writer-" + std::to_string(::getpid()) + ".dxf";
}

void WriteDrawing(std::int64_t n, std::size_t& bytes)
{
    PageBody body;
    std::int64_t handle = 201;
    Testing::WriteBenchPage(body, n, handle, {});
    const std::string path = OutputPath();
    bytes = Testing::WriteBenchDrawing(path, body, handle);
    std::remove(path.c_str());
}

void BM_Writer(benchmark::State& state)
{
    std::system(("mkdir -p '" + std::string(PLOTMERE_BINARY_DIR) + "/bench'").c_str());
    std::size_t bytes = 0;
    for (auto _ : state)
        WriteDrawing(state.range(0), bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peakMB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_Writer)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One drawing written in a forked child: its peak resident size less an
// idle child's, against the body's size.
void BM_WriterPeak(benchmark::State& state)
{
    std::system(("mkdir -p '" + std::string(PLOTMERE_BINARY_DIR) + "/bench'").c_str());
    long peakKb = 0, baseKb = 0;
    std::size_t bytes = 0;
    WriteDrawing(1000, bytes);
    for (auto _ : state) {
        for (const bool run : {false, true}) {
            const pid_t child = ::fork();
            if (child == 0) {
                if (run)
                    WriteDrawing(state.range(0), bytes);
                ::_exit(0);
            }
            int status = 0;
            rusage usage{};
            ::wait4(child, &status, 0, &usage);
            (run ? peakKb : baseKb) = usage.ru_maxrss;
        }
    }
    PageBody body;
    std::int64_t handle = 201;
    Testing::WriteBenchPage(body, state.range(0), handle, {});
    state.counters["bodyMB"] = static_cast<double>(body.Size()) / 1e6;
    state.counters["peakMB"] = static_cast<double>(peakKb - baseKb) / 1e3;
    state.counters["peakPerBody"] = static_cast<double>(peakKb - baseKb) * 1e3 / static_cast<double>(body.Size());
}
BENCHMARK(BM_WriterPeak)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EzdxfPeer(benchmark::State& state)
{
    const std::string command = std::string("/usr/bin/python3 ") + PLOTMERE_SOURCE_DIR +
                                "/vexel/writer/bench/ezdxf_write.py " + std::to_string(state.range(0));
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        double cpu = 0, entities = 0, bytes = 0;
        if (!pipe || std::fscanf(pipe, "entities %lf bytes %lf cpu %lf", &entities, &bytes, &cpu) != 3) {
            state.SkipWithError("ezdxf_write.py did not run");
            if (pipe)
                ::pclose(pipe);
            return;
        }
        ::pclose(pipe);
        state.SetIterationTime(cpu);
        state.counters["MB"] = bytes / 1e6;
    }
}
BENCHMARK(BM_EzdxfPeer)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();

// Figures (written after each run by hand, with `uptime` beside them):
//
// 2026-12-17 15:04-15:14 UTC, main 47a683e, on a quiet machine (the
// 8-core machine freshly booted with nothing else running; uptime load
// 0.9-1.6, this benchmark and its ezdxf child included), RelWithDebInfo,
// g++ 12, ezdxf 0.18.1; three repetitions interleaved, CPU time, then
// BM_Writer/1000000 again alone (15:14):
//   N (entities)        ours CPU                  MB/s (median)   ezdxf CPU
//   10^4 (11,000)       1.74 / 1.81 / 2.68 ms     789             537 ms  (297x)
//   10^5 (110,000)      77.4 / 89.7 / 80.4 ms     176             5,586 ms (69x)
//   10^6 (1,100,000)    1,288 / 1,306 / 1,118 ms  113
//          alone        1,008 / 1,027 / 1,050 ms  142
// Peak (BM_WriterPeak): 13.5 MB for a 14.8 MB body at 10^5 (0.91x), 148.0
// MB for 152.6 MB at 10^6 (0.97x). Goals: 30x ezdxf: met (69x at 10^5);
// 150 MB/s: met at 10^5, NOT met at 10^6 (113-142); peak at most 1.2x the
// body: met. Linear from 10^4 to 10^6: NOT met by CPU (0.16, 0.73 and
// 0.92-1.17 us an entity), since the larger bodies are memory the process
// touches afresh: the run alone at 10^6 took 1.47 s user and 1.64 s system
// for 112,553 minor faults (a fresh 4 KiB page costs about 13 us of system
// time on this machine), where the 1.5 MB body at 10^4 is reused from
// iteration to iteration.
//
// 2026-12-17 17:30 UTC, main 3013861 (the body's 2 MiB blocks in), the
// same quiet machine (uptime load 0.97-1.0, nothing else running), three
// repetitions interleaved, CPU time:
//   N (entities)        ours CPU                  MB/s (median)   us an entity
//   10^4 (11,000)       3.21 / 2.85 / 3.06 ms     490             0.28
//   10^5 (110,000)      28.0 / 31.8 / 31.2 ms     474             0.28
//   10^6 (1,100,000)    525 / 546 / 328 ms        291 (465 best)  0.48 (0.30 best)
// Peak (BM_WriterPeak): 1.127x the body at 10^5, 0.985x at 10^6. Goals:
// 150 MB/s: met at every size; linear from 10^4 to 10^6: within 1.7x by
// the medians and 1.07x by the best runs (the 10^6 body's file pages in
// the page cache are what spreads); peak at most 1.2x: met; 30x ezdxf:
// met (ezdxf's 5,586 ms at 10^5 above against 31 ms).
//
// 2026-12-17 16:12-16:19 UTC, load average 43-46 (uptime; helpers'
// builds), RelWithDebInfo, one benchmark a process (--benchmark_filter),
// the build before this change and after it in turn, /usr/bin/time beside
// each. The body's blocks now 2 MiB on a 2 MiB boundary with
// MADV_HUGEPAGE (THP "madvise" here), before 1 MiB from malloc. Why the
// large body was slow: every drawing freed its blocks and faulted them in
// again, and a first touch of a 4 KiB page costs about 35 us on this
// virtual machine (152 MB touched in 1 MiB blocks: 1.1-1.7 s of CPU, 39 k
// faults; in 2 MiB large pages 27-220 ms, 76 faults; load 27), more than
// the writing itself. Minor faults of the process and its user / system
// time (the faults and the split read without the load):
//   N (entities)   before                               after
//   10^4           13,194 faults (26 drawings), 0.62/0.51 s   1,711 (194 drawings), 0.81/0.52 s
//   10^5           11,350 (2 drawings), 0.65/0.52 s           1,588 (16 drawings), 0.95/0.90 s
//   10^6           37,743 (1 drawing), 1.64/1.78 s            555 (1 drawing), 0.37/1.40 s
// about 500 faults a drawing at 10^4 and 37 k at 10^6 before, 8 and
// under 400 after (the process's own start is some 165). CPU a drawing at
// this load: 26.1 / 3.86 ms at 10^4, 365 / 43.1 ms at 10^5, 3374 / 1693 ms
// at 10^6 (MB/s by CPU 55 / 370, 39 / 329, 43 / 86). What is left at 10^6
// is system time: the 152 MB file's pages in the page cache and their
// release when the bench deletes it, not the writer's. Peak
// (BM_WriterPeak, the same run): 16.7 MB for a 14.8 MB body (1.13x; was
// 0.99x: the last block's large page is resident whole), 150.2 MB for
// 152.6 MB (0.98x). Goals: 150 MB/s: met at 10^4 and 10^5 even at this
// load, not shown at 10^6 (86 MB/s, the file's system time); linear:
// faults now a constant few a drawing, the rest to be read on a quiet
// machine; peak at most 1.2x: met. The DXFs of 100 pages of pages_1000
// (both modes) and of cad_big (both modes) byte for byte those of the
// build before.
//
// 2026-12-17 06:29-06:30 UTC, load average 65 (uptime; eight builds and
// callgrind runs beside it), RelWithDebInfo, two rounds: 32.5 / 35.4 ms
// at 10^4, 278 / 357 ms at 10^5, 3960 / 3364 ms at 10^6 of CPU (37-51
// MB/s by CPU time). The writer's code is as at 01:06; by instructions it
// is the same, 26,345,227 for one drawing at 10^4 (callgrind, 07:12), so
// the CPU times are this load's (each process's CPU time grew several
// times over, as every other benchmark's did in these minutes). 150 MB/s:
// met as measured at 01:06 (200-460 MB/s); not measurable at this load.
//
// 2026-12-17 01:06-01:09 UTC, load average 25.4-27.9 (uptime), RelWithDebInfo,
// g++ 12, ezdxf 0.18.1: numbers formatted straight into the body's block
// (the exact binary value times 10^decimals in integers, rounded half to
// even, digits two at a time) and code lines copied as one word; every
// DXF of the corpus plots, 200 pages of pages_1000 and cad_big, both modes,
// and the bench pages byte for byte the same as before (cmp), ezdxf audit
// clean. The writer before this change (a build of the last commit) and
// after it, alternately in one run, three rounds; CPU time of the process,
// MB/s by CPU time:
//   N (entities)        before                         after
//   10^4 (11,000)       5.92 / 6.29 / 5.97 / 9.09 ms   4.38 / 4.83 / 5.69 / 5.18 ms
//   10^5 (110,000)      46.3 / 51.1 / 49.9 / 82.0 ms   32.3 / 39.1 / 41.6 / 48.6 ms
//   10^6 (1,100,000)    621 / 654 / 704 / 683 ms       536 / 519 / 540 / 765 ms
//   MB/s                165-321                        200-460
// Instructions (callgrind, one drawing): 36.8 M before, 26.3 M after at
// 10^4 (1.40x fewer); after: 265.2 M at 10^5, 2695 M at 10^6 (2.39, 2.41
// and 2.45 k an entity: linear within 3 %). ezdxf in the same run: 846 ms
// at 10^4 (157x ours), 8923 ms at 10^5 (198x). Peak (BM_WriterPeak): 14.74
// MB for a 14.84 MB body (0.99x), 149.1 MB for 152.6 MB (0.98x).
// Goals: 150 MB/s: met in every round after (200-460 MB/s by CPU time);
// the writer before reached 165-321 MB/s at this moment, so the 108-127 of
// the last figures were the machine's state as much as the code: the gain
// in one run is 1.2-1.7x by CPU time, 1.40x by instructions. 30x ezdxf:
// met (157-198x). Linear: met. Peak at most 1.2x the body: met.
//
// 2026-12-16 21:50-21:55 UTC, load average 25-31 (uptime), RelWithDebInfo,
// g++ 12, ezdxf 0.18.1, one run; the body now kept in fixed 1 MiB blocks
// (before: one string, doubled as it grew). CPU time of the process (ours)
// or of the child (ezdxf); MB/s by CPU time and by wall time:
//   N (entities)        ours CPU    MB/s CPU / wall    ezdxf CPU
//   10^4 (11,000)       11.8 ms     127 / 54            2378 ms  (201x)
//   10^5 (110,000)      125 ms      119 / 49           19597 ms  (157x)
//   10^6 (1,100,000)    1408 ms     108 / 55           -
// Instructions (callgrind, one drawing at 10^4): 36.8 M (42.5 M before),
// 24.5 a byte. Peak (BM_WriterPeak, run alone: a forked child's maxrss less
// an idle child's): 14.8 MB for a 14.8 MB body at 10^5 (1.00x), 149.1 MB
// for 152.6 MB at 10^6 (0.98x; the file's header and footer and the last
// block's unused tail are within the rounding of maxrss).
// Goals: 30x ezdxf: met here (157-201x); ezdxf's CPU time at this load is
// five times the 3.65 s the issue gives for 10^5 on a quieter machine, and
// against that figure the ratio would be 29x. 150 MB/s: not met (108-127
// by CPU time, about 50 by wall time at this load). Linear from 10^4 to
// 10^6: 1.07, 1.14 and 1.28 us an entity (within 20 %). Peak at most 1.2x
// the body: met (0.98-1.00x). What is left is instructions: FormatFixed
// 34 %, PageBody::Tag 24 %, memcpy 6 % of the 36.8 M.
//
// 2026-12-16 19:35-19:37 UTC, load average 19.0-19.9, two rounds in turn
// with ezdxf at 10^5 (the writer unchanged since 11:32):
//   N (entities)        ours CPU          MB/s (wall)     ezdxf CPU
//   10^4 (11,000)       51.7 / 44.5 ms    27.7 / 32.2
//   10^5 (110,000)      625 / 578 ms      22.7 / 24.5     9668 / 8749 ms (15.5x / 15.1x)
// Peak resident 7.3 MB at 10^4 (body 1.5 MB), 19.2 MB at 10^5 (body 14.9 MB).
// Instructions (callgrind, one drawing at 10^4): 42.5 M, 28 a byte:
// FormatFixed 29 %, PageBody::Tag 25 %, memcpy 10 %. At about 3 G a second
// that is some 15 ms of the 45-52 ms: the rest is the system's, mostly the
// first touches of the body's memory as it doubles (each 4 KiB page costs
// 35-50 us on this machine; the body's buffers touch about twice its size)
// and the file's write. Goals: 30x ezdxf, 150 MB/s, peak at most 1.2x the
// body: NOT met (15x, 23-32 MB/s, 1.29x at 10^5 with the process's own
// 4-5 MB in it). The next step is the body's memory: grown in fixed blocks
// (or reserved from an estimate) it would neither copy nor fault twice.
//
// 2026-12-16 11:28-11:32, RelWithDebInfo, g++ 12, ezdxf 0.18.1, on the
// shared 8-core machine at a load average of 33 to 35 (other helpers'
// builds and the whole test suite running beside it), so every figure is
// slowed and the ratios are rough. CPU time of the process (ours) or of
// the child (ezdxf):
//   N (entities)        ours CPU     ours MB/s (wall)   ezdxf CPU
//   10^4 (11,000)       77 ms        18.6               1188 ms  (15x)
//   10^5 (110,000)      685 ms       20.7               9610 ms  (14x)
//   10^6 (1,100,000)    10431 ms     14.0               -
// Peak resident 19 MB at 10^5 (body 14.9 MB), 244 MB at 10^6 (body 152.7 MB).
// An earlier run at load 36, before the number formatting was done without
// the general formatter: 519 ms at 10^5 against ezdxf's 11009 ms (21x).
// Goals: 30x ezdxf, 150 MB/s, linear from 10^4 to 10^6, peak at most 1.2x
// the body: none is shown met here. The peak is the body held whole plus
// its growth by doubling (up to 1.6x at 10^6); a reserve from an estimate
// would bring it down. Quiet-machine figures and instruction counts are
// still to be taken.
//
// 2026-12-18 09:57 UTC, the quiet machine (uptime load 0.31, nothing else
// running), merged tree of that morning, one run:
//   N (entities)        ours CPU     MB/s CPU      ezdxf CPU
//   10^4 (11,000)       3.02 ms      474           640 ms   (212x)
//   10^5 (110,000)      30.6 ms      464           6356 ms  (208x)
//   10^6 (1,100,000)    508 ms       287           -
// Peak (BM_WriterPeak): 16.6 MB for a 14.8 MB body (1.12x), 150.2 MB for
// 152.6 MB (0.98x). Per entity 0.27, 0.28 and 0.46 us (the 10^6 body's
// 150 MB touched afresh; by instructions linear within 3 %, above).
// Goals: 30x ezdxf, 150 MB/s, linear, peak at most 1.2x the body: met.
