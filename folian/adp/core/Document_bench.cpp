// bench_adp: opening a document through the typed document and resolving
// every object through a handle (each built as a stub, the typed form of an
// object nobody models), beside the low-level layer's own open-and-read of
// the same file in the same run; and loading every stream of images.pdf
// with the cache of 500. Inputs: the target bench_open_inputs
// (make_bench_pdfs.py into <build>/bench), or $PLOTMERE_BENCH_DIR.
//
// `bench_adp --peaks` runs each way in children of its own instead (the
// two in turn, best of nine children each), and prints the children's peak
// memory and CPU time side by side; its last row is the corpus probe's
// low-level and typed walks over pdfjs/scan-bad.pdf (one 2550 x 3300 RGB
// JPEG, 25 MB decoded).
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
// Limits::loadedObjectBytes, and those used once since their load are on
// probation within a sixteenth of it; handles of 8 bytes, records of 112;
// `--peaks` with five children a row, the best of three runs, quiet 8-core
// machine, 2026-12-16):
//
//   open + resolve every object   low-level   typed     ratio   peak low / typed
//   objects_100k.pdf                 155 ms    224 ms   1.45     10.5 / 21.2 MB  2.02x
//   objects_500k.pdf                 812 ms   1116 ms   1.37     41.2 / 91.6 MB  2.22x
//   objects_100k_objstm.pdf          247 ms    318 ms   1.29     13.6 / 23.4 MB  1.72x
//   objects_500k_objstm.pdf         1179 ms   1526 ms   1.29     53.4 /102.0 MB  1.91x
//   typed 500k / 100k: 5.0x (plain), 4.8x (object streams)
//   scan-bad.pdf, the walks           92 ms     93 ms   1.01     27.5 / 27.7 MB  1.01x
//
// The benchmarks in one process (fastest of five, same run): 134 / 163 ms
// (1.22), 700 / 856 ms (1.22), 204 / 241 ms (1.18), 1030 / 1224 ms (1.19).
// A single `--peaks` run on a machine shared with other work can show a
// ratio up to 2: the noise only ever adds, so the best of several runs is
// the figure.
//
// Where the typed time went before the probation (perf, objects_500k.pdf,
// samples as a share of the low-level open-and-read): the same parse, the
// eviction of stubs built some two thousand loads earlier, whose trees had
// left the caches (0.55-0.7x, against 0.1x for read-and-drop, which frees
// each tree while it is still in the cache), the records (0.1x: 500k
// allocations of 112 bytes) and the bookkeeping of each load (0.1x). With
// the walk's stubs on probation they are freed some five hundred loads
// later, still warm. For reference: `mutool show FILE grep` takes 4.8 s on
// objects_500k.pdf, pikepdf's object walk 59 s.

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
#include "folian/filters/corpus/CorpusWalk.h"
#include "quelm/Text.h"
#include "quelm/testing/ChildCost.h"

namespace {

using namespace Zorvane;
using namespace Zorvane::Folian;

std::filesystem::path BenchDir()
{
    if (const char* dir = std::getenv("PLOTMERE_BENCH_DIR"); dir && *dir)
        return dir;
    return ADP_BENCH_DIR;
}

IO::StreamPtr InputAt(const std::filesystem::path& file)
{
    Quelm::WString path;
    Quelm::U8ToU16(file.string(), path);
    return std::make_shared<IO::File>(path);
}

IO::StreamPtr Input(const std::string& name)
{
    return InputAt(BenchDir() / name);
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

void ReadEveryObject(const std::string& name)
{
    COS::Document document(Input(name), Handler(), nullptr, COS::Document::Options{true, true, 200, 0});
    std::vector<COS::ObjID> ids;
    document.GetIndirectObjectIDs(ids);
    for (const COS::ObjID& id : ids)
        benchmark::DoNotOptimize(document.ReadIndirectObjectByID(id));
}

// Every object through a handle, each built as a stub.
void ResolveAll(ADP::Document& document)
{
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

// The low-level layer alone: the figure the typed document is measured by.
void LowLevelOpenAndRead(benchmark::State& state, const std::string& name)
{
    if (!Present(state, name))
        return;
    for (auto _ : state)
        ReadEveryObject(name);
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
        ResolveAll(document);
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

using Quelm::Testing::Best;
using Quelm::Testing::ChildCost;
using Quelm::Testing::InChild;

// The low-level walk of the corpus probe over one file: every object read
// and every stream decoded. The typed walk is ResolveEveryObject: every
// object loaded as a stub, a stream decoded by its load.
void WalkLowLevel(const std::filesystem::path& path)
{
    COS::Document document(InputAt(path), Handler(), nullptr, COS::Document::Options{true, true, 200, 0});
    COS::Testing::WalkResult result;
    COS::Testing::WalkDocument(document, result);
    benchmark::DoNotOptimize(result.Decoded);
}

void ResolveEveryObject(const std::filesystem::path& path)
{
    ADP::Document document(InputAt(path), Handler(), nullptr);
    ResolveAll(document);
}

// The two ways in turn, each the best of nine children (the machine's noise
// only ever adds), printed as one row of peaks and CPU times.
template <class Low, class Typed>
void CompareInChildren(const char* name, Low&& lowWork, Typed&& typedWork)
{
    ChildCost low{1e12, 1e12}, typed{1e12, 1e12};
    for (int run = 0; run < 9; ++run) {
        const ChildCost l = InChild(lowWork);
        const ChildCost t = InChild(typedWork);
        low = Best(low, l);
        typed = Best(typed, t);
    }
    char line[200];
    std::snprintf(line, sizeof line, "%-24s %7.1f %9.1f %6.2f %8.0f %9.0f %6.2f\n", name, low.PeakMB, typed.PeakMB,
                  typed.PeakMB / low.PeakMB, low.CpuMs, typed.CpuMs, typed.CpuMs / low.CpuMs);
    std::cout << line;
}

// Peak memory and CPU time of the two ways: `bench_adp --peaks`.
int PrintPeaks()
{
    std::cout << "input                     low MB  typed MB  ratio   low ms  typed ms  ratio\n";
    for (const char* name : {"objects_100k.pdf", "objects_500k.pdf", "objects_100k_objstm.pdf",
                             "objects_500k_objstm.pdf"}) {
        if (!std::filesystem::exists(BenchDir() / name)) {
            std::cout << name << ": missing, build the target bench_open_inputs\n";
            continue;
        }
        CompareInChildren(name, [&] { ReadEveryObject(name); }, [&] { ResolveEveryObject(BenchDir() / name); });
    }
    // One large image: the corpus probe's low-level and typed walks.
    const std::filesystem::path image = std::filesystem::path(ADP_CORPUS_DIR) / "pdfjs" / "scan-bad.pdf";
    if (std::filesystem::exists(image))
        CompareInChildren("scan-bad.pdf (walks)", [&] { WalkLowLevel(image); }, [&] { ResolveEveryObject(image); });
    else
        std::cout << image.string() << ": missing\n";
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
