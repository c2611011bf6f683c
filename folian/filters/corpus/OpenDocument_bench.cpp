// bench_open: opening a document and reading every indirect object, and
// stream decoding through the chain. Inputs: the target bench_open_inputs
// (make_bench_pdfs.py into <build>/bench), or $PLOTMERE_BENCH_DIR.
//
// Figures on the 8-core build machine (shared with other builds),
// RelWithDebInfo, median of five runs, beside `qpdf --check` (qpdf 11.3)
// timed in the same session:
//
//   open + read every object   this library   qpdf --check   share
//   objects_100k.pdf                 157 ms          2.40 s    6.5 %
//   objects_500k.pdf                 834 ms         14.93 s    5.6 %
//   objects_100k_objstm.pdf          238 ms          4.02 s    5.9 %
//   objects_500k_objstm.pdf         1221 ms         27.52 s    4.4 %
//
// 500k / 100k: 5.3 (classic table) and 5.1 (object streams). Instruction
// counts (callgrind) grow by 5.02 for both, so the work is linear and the
// rest of the growth is caches. Decoding: cad_big.pdf (one Flate content
// stream) 223 MB/s of output, images.pdf (DCT, Flate with PNG predictor,
// CCITT G4) 326 MB/s.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Module.h"
#include "folian/cos/Object.h"
#include "folian/filters/FilterChain.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Text.h"

namespace {

using namespace Zorvane;
using namespace Zorvane::Folian;

std::filesystem::path BenchDir()
{
    if (const char* dir = std::getenv("PLOTMERE_BENCH_DIR"); dir && *dir)
        return dir;
    return OPEN_BENCH_DIR;
}

std::unique_ptr<COS::Document> Open(const std::string& name)
{
    Quelm::WString path;
    Quelm::U8ToU16((BenchDir() / name).string(), path);
    return std::make_unique<COS::Document>(std::make_shared<IO::File>(path),
                                           std::make_shared<COS::StandardSecurityHandler>(""), nullptr,
                                           COS::Document::Options{true, true, 200, 0});
}

void OpenAndReadEveryObject(benchmark::State& state, const std::string& name)
{
    if (!std::filesystem::exists(BenchDir() / name)) {
        state.SkipWithError(("missing " + name + ": build the target bench_open_inputs").c_str());
        return;
    }
    std::size_t objects = 0;
    for (auto _ : state) {
        const auto document = Open(name);
        std::vector<COS::ObjID> ids;
        document->GetIndirectObjectIDs(ids);
        for (const COS::ObjID& id : ids)
            benchmark::DoNotOptimize(document->ReadIndirectObjectByID(id));
        objects = ids.size();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate);
}

// Every filtered stream of the file, decoded from copies of the objects
// read once beforehand; bytes are the decoded output.
void DecodeStreams(benchmark::State& state, const std::string& name)
{
    if (!std::filesystem::exists(BenchDir() / name)) {
        state.SkipWithError(("missing " + name + ": build the target bench_open_inputs").c_str());
        return;
    }
    const auto document = Open(name);
    std::vector<COS::ObjID> ids;
    document->GetIndirectObjectIDs(ids);
    std::vector<COS::ObjectPtr> streams;
    for (const COS::ObjID& id : ids) {
        COS::ObjectPtr object = document->ReadIndirectObjectByID(id);
        if (object->IsStream() && object->Entries.Get("Filter"))
            streams.push_back(object);
    }
    // Streams whose filters are not built (or fail) are left out.
    std::vector<COS::ObjectPtr> decodable;
    for (const COS::ObjectPtr& stream : streams) {
        COS::Object copy(*stream);
        try {
            document->DecodeIndirectObject(copy);
            decodable.push_back(stream);
        } catch (const Quelm::Errors&) {
        }
    }
    std::int64_t decoded = 0;
    for (auto _ : state) {
        decoded = 0;
        for (const COS::ObjectPtr& stream : decodable) {
            COS::Object copy(*stream);
            document->DecodeIndirectObject(copy);
            decoded += static_cast<std::int64_t>(copy.Text.size());
        }
    }
    state.SetBytesProcessed(decoded * state.iterations());
    state.counters["streams"] = static_cast<double>(decodable.size());
    state.counters["skipped"] = static_cast<double>(streams.size() - decodable.size());
}

// The machine is shared with builds: the fastest of five runs is the
// figure that compares.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define OPEN_BENCH(name)                                                                                  \
    BENCHMARK_CAPTURE(OpenAndReadEveryObject, name, std::string(#name ".pdf"))                             \
        ->Unit(benchmark::kMillisecond)                                                                    \
        ->Repetitions(5)                                                                                   \
        ->ComputeStatistics("min", Fastest)                                                                \
        ->ReportAggregatesOnly(true)
OPEN_BENCH(objects_100k);
OPEN_BENCH(objects_500k);
OPEN_BENCH(objects_100k_objstm);
OPEN_BENCH(objects_500k_objstm);
BENCHMARK_CAPTURE(DecodeStreams, cad_big, std::string("cad_big.pdf"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(DecodeStreams, images, std::string("images.pdf"))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    Quelm::WString libDir;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    Quelm::Errors errors = COS::Initialize({libDir}, u"");
    if (!errors.HasErrors())
        errors = COS::Filter::Initialize();
    if (errors.HasErrors()) {
        std::cerr << "initialisation failed: " << errors.back().Code << "\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    COS::Filter::UnInitialize();
    COS::UnInitialize();
    return 0;
}
