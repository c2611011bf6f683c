// bench_adp: opening a document through the typed document and resolving
// every object through a handle (each built as a stub, the typed form of an
// object nobody models), beside the low-level layer's own open-and-read of
// the same file in the same run; and loading every stream of images.pdf
// with the cache of 500. Inputs: the target bench_open_inputs
// (make_bench_pdfs.py into <build>/bench), or $PLOTMERE_BENCH_DIR.
//
// Figures on the 8-core build machine (shared with other builds),
// RelWithDebInfo, fastest of five runs, both columns in the same run:
//
//   open + resolve every object   low-level   typed    ratio   records
//   objects_100k.pdf                 152 ms   251 ms   1.65    120 B each
//   objects_500k.pdf                 802 ms  1751 ms   2.18    120 B each
//   objects_100k_objstm.pdf          247 ms   293 ms   1.19    120 B each
//   objects_500k_objstm.pdf         1135 ms  2042 ms   1.80    120 B each
//   images.pdf, every stream through its handle: 296 ms, 231 MB/s
//
// The record itself costs 120 bytes beyond the file document, the same at
// every size, and opening plus lookup are linear. What grows faster than
// the object count is memory: every resolved object stays built (only
// bulky objects are swapped, and only after a stream load), and a stub
// keeps the low-level form, about 2 KB per object of these files (1.1 GB
// peak at 500k against 45 MB for read-and-drop), so 500k costs 7 times 100k
// where the low-level read costs 5.3 times. For reference: `mutool show
// FILE grep` takes 4.8 s on objects_500k.pdf, pikepdf's object walk 59 s.

#include <malloc.h>

#include <algorithm>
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ADP::UnInitialize();
    return 0;
}
