// bench_adp: opening a document through the typed document and resolving
// every object through a handle (each built as a stub, the typed form of an
// object nobody models), beside the low-level layer's own open-and-read of
// the same file in the same run; and loading every stream of images.pdf
// with the cache of 500. Inputs: the target bench_open_inputs
// (make_bench_pdfs.py into <build>/bench), or $PLOTMERE_BENCH_DIR.
//
// `bench_adp --peaks` runs each way once per child instead (best of three
// children), and prints the children's peak memory and CPU time side by
// side: the figures below, all from one run each.
//
// Before (every resolved object stayed built, stubs of 2 KB, handles of 16
// bytes; 8-core machine shared with other builds, CPU time of the fastest
// of five, peak of the process):
//
//   open + resolve every object   low-level   typed     ratio   peak low / typed
//   objects_100k.pdf                 156 ms    274 ms   1.76     15.7 /  221 MB  14x
//   objects_500k.pdf                1092 ms   6954 ms   6.37     53.1 / 1086 MB  20x
//   objects_100k_objstm.pdf          226 ms    516 ms   2.28     17.1 /  226 MB  13x
//   objects_500k_objstm.pdf         1106 ms  10634 ms   9.61     59.5 / 1097 MB  18x
//   typed 500k / 100k: 25x (plain), 21x (object streams)
//
// Now (every built object counts its estimated size against
// Limits::loadedObjectBytes and any load evicts the least recently used
// past it; handles of 8 bytes, records of 112; an evicted stub's tree read
// before it is freed; `--peaks`, CPU time and peak of the children, median
// of three runs, 8-core machine at a load of about 16, 2026-12-16):
//
//   open + resolve every object   low-level   typed     ratio   peak low / typed
//   objects_100k.pdf                 295 ms    537 ms   1.82     10.5 / 25.2 MB  2.40x
//   objects_500k.pdf                1226 ms   2679 ms   2.07     41.0 / 95.4 MB  2.33x
//   objects_100k_objstm.pdf          457 ms    916 ms   1.87     13.4 / 27.4 MB  2.03x
//   objects_500k_objstm.pdf         1598 ms   3308 ms   1.81     53.3 /106.0 MB  1.99x
//   typed 500k / 100k, per run: 4.4x (plain), 3.5x (object streams)
//
// Peak memory is within 3x of the read-and-drop at every size, and the
// typed time grows with the file (500k within 5.5x of 100k). The time is
// not within 1.5x; each run's ratio varies by a quarter on the loaded
// machine.
//
// Where the typed time goes (perf, objects_500k.pdf, samples as a share of
// the low-level open-and-read): the same parse (about 1.1x the low-level
// one, whose caches the retained objects share), the eviction of stubs
// built some two thousand loads earlier (0.65-0.7x before the read-ahead,
// 0.55-0.6x with it, against 0.1x for read-and-drop, which frees each tree
// while it is still in the cache: the frees' atomic reference counts each
// wait for a cold line), the records (0.1x: 500k allocations of 112 bytes,
// mostly the allocator's slow path), and the bookkeeping of each load
// (0.1x: the record's accounting, the size estimate, the stub). For
// reference: `mutool show FILE grep` takes 4.8 s on objects_500k.pdf,
// pikepdf's object walk 59 s.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "folian/adp/core/Base.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/core/Module.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Text.h"

namespace {

using namespace Zorvane;
using namespace Zorvane::Folian;

std::filesystem::path BenchDir()
{
    if (const char* dir = std::getenv("PLOTMERE_BENCH_DIR"); dir && *dir)
        return dir;
    return ADP_BENCH_DIR;
}

IO::StreamPtr Input(const std::string& name)
{
    Quelm::WString path;
    Quelm::U8ToU16((BenchDir() / name).string(), path);
    return std::make_shared<IO::File>(path);
}

std::shared_ptr<COS::SecurityHandler> Handler()
{
    return std::make_shared<COS::StandardSecurityHandler>("");
}

bool Present(benchmark::State& state, const std::string& name)
{
    if (std::filesystem::exists(BenchDir() / name))
        return true;
    state.SkipWithError(("missing " + name + ": build the target bench_open_inputs").c_str());
    return false;
}

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// The low-level layer alone: the figure the typed document is measured by.
void LowLevelOpenAndRead(benchmark::State& state, const std::string& name)
{
    if (!Present(state, name))
        return;
    for (auto _ : state) {
        COS::Document document(Input(name), Handler(), nullptr, COS::Document::Options{true, true, 200, 0});
        std::vector<COS::ObjID> ids;
        document.GetIndirectObjectIDs(ids);
        for (const COS::ObjID& id : ids)
            benchmark::DoNotOptimize(document.ReadIndirectObjectByID(id));
    }
}

void TypedOpenAndResolve(benchmark::State& state, const std::string& name)
{
    if (!Present(state, name))
        return;
    std::size_t records = 0;
    double bytesPerRecord = 0;
    for (auto _ : state) {
        // The records' cost beyond the file document: heap after opening
        // both ways, before anything is resolved.
        state.PauseTiming();
        const std::size_t base = HeapInUse();
        std::size_t lowLevel = 0;
        {
            COS::Document plain(Input(name), Handler(), nullptr, COS::Document::Options{true, true, 200, 0});
            lowLevel = HeapInUse() - base;
        }
        state.ResumeTiming();
        ADP::Document document(Input(name), Handler(), nullptr);
        state.PauseTiming();
        records = document.GetRecordCount();
        bytesPerRecord = (static_cast<double>(HeapInUse() - base) - static_cast<double>(lowLevel)) /
                         static_cast<double>(records);
        state.ResumeTiming();
        std::vector<COS::ObjID> ids;
        document.GetFileDocument().GetIndirectObjectIDs(ids);
        for (const COS::ObjID& id : ids) {
            ADP::SwapablePtr<ADP::Stub> handle(&document, COS::MakeReference(id));
            try {
                benchmark::DoNotOptimize(handle->object);
            } catch (const Quelm::Errors&) {
                // The reserved Info number has nothing to read.
            }
        }
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["bytes/record"] = bytesPerRecord;
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
}

// Every stream loaded through its handle, the cache swapping past 500.
void LoadEveryStream(benchmark::State& state, const std::string& name)
{
    if (!Present(state, name))
        return;
    std::int64_t bytes = 0;
    std::size_t streams = 0;
    for (auto _ : state) {
        ADP::Document document(Input(name), Handler(), nullptr);
        std::vector<COS::ObjID> ids;
        document.GetFileDocument().GetIndirectObjectIDs(ids);
        bytes = 0;
        streams = 0;
        for (const COS::ObjID& id : ids) {
            ADP::SwapablePtr<ADP::Stream> handle(&document, COS::MakeReference(id), false);
            try {
                bytes += static_cast<std::int64_t>(handle->data.size());
                ++streams;
            } catch (const Quelm::Errors&) {
                // Not a stream.
            }
        }
    }
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["streams"] = static_cast<double>(streams);
}

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// One run of `work` in a child of its own: its peak resident memory and CPU
// time, which no other run of this process has touched.
struct ChildCost {
    double PeakMB = 0;
    double CpuMs = 0;
};

template <class F>
ChildCost InChild(F&& work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            work();
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {usage.ru_maxrss / 1024.0, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

void ReadEveryObject(const std::string& name)
{
    COS::Document document(Input(name), Handler(), nullptr, COS::Document::Options{true, true, 200, 0});
    std::vector<COS::ObjID> ids;
    document.GetIndirectObjectIDs(ids);
    for (const COS::ObjID& id : ids)
        benchmark::DoNotOptimize(document.ReadIndirectObjectByID(id));
}

void ResolveEveryObject(const std::string& name)
{
    ADP::Document document(Input(name), Handler(), nullptr);
    std::vector<COS::ObjID> ids;
    document.GetFileDocument().GetIndirectObjectIDs(ids);
    for (const COS::ObjID& id : ids) {
        ADP::SwapablePtr<ADP::Stub> handle(&document, COS::MakeReference(id));
        try {
            benchmark::DoNotOptimize(handle->object);
        } catch (const Quelm::Errors&) {
        }
    }
}

// Peak memory and CPU time of the two ways, each the best of three
// children: `bench_adp --peaks`.
int PrintPeaks()
{
    std::cout << "input                     low MB  typed MB  ratio   low ms  typed ms  ratio\n";
    for (const char* name : {"objects_100k.pdf", "objects_500k.pdf", "objects_100k_objstm.pdf",
                             "objects_500k_objstm.pdf"}) {
        if (!std::filesystem::exists(BenchDir() / name)) {
            std::cout << name << ": missing, build the target bench_open_inputs\n";
            continue;
        }
        ChildCost low{1e12, 1e12}, typed{1e12, 1e12};
        for (int run = 0; run < 3; ++run) {
            const ChildCost l = InChild([&] { ReadEveryObject(name); });
            const ChildCost t = InChild([&] { ResolveEveryObject(name); });
            low = {std::min(low.PeakMB, l.PeakMB), std::min(low.CpuMs, l.CpuMs)};
            typed = {std::min(typed.PeakMB, t.PeakMB), std::min(typed.CpuMs, t.CpuMs)};
        }
        char line[200];
        std::snprintf(line, sizeof line, "%-24s %7.1f %9.1f %6.2f %8.0f %9.0f %6.2f\n", name, low.PeakMB,
                      typed.PeakMB, typed.PeakMB / low.PeakMB, low.CpuMs, typed.CpuMs, typed.CpuMs / low.CpuMs);
        std::cout << line;
    }
    return 0;
}

#define ADP_BENCH(function, name)                                                                         \
    BENCHMARK_CAPTURE(function, name, std::string(#name ".pdf"))                                           \
        ->Unit(benchmark::kMillisecond)                                                                    \
        ->Repetitions(5)                                                                                   \
        ->ComputeStatistics("min", Fastest)                                                                \
        ->ReportAggregatesOnly(true)
ADP_BENCH(LowLevelOpenAndRead, objects_100k);
ADP_BENCH(TypedOpenAndResolve, objects_100k);
ADP_BENCH(LowLevelOpenAndRead, objects_500k);
ADP_BENCH(TypedOpenAndResolve, objects_500k);
ADP_BENCH(LowLevelOpenAndRead, objects_100k_objstm);
ADP_BENCH(TypedOpenAndResolve, objects_100k_objstm);
ADP_BENCH(LowLevelOpenAndRead, objects_500k_objstm);
ADP_BENCH(TypedOpenAndResolve, objects_500k_objstm);
ADP_BENCH(LoadEveryStream, images);

} // namespace

int main(int argc, char** argv)
{
    Quelm::WString libDir;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    const Quelm::Errors errors = ADP::Initialize({libDir}, u"");
    if (errors.HasErrors()) {
        std::cerr << "initialisation failed: " << errors.back().Code << "\n";
        return 1;
    }
    if (argc > 1 && std::string(argv[1]) == "--peaks") {
        const int status = PrintPeaks();
        ADP::UnInitialize();
        return status;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ADP::UnInitialize();
    return 0;
}
