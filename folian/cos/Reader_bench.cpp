// The object reader over a file of 100,000 small indirect objects
// (objects_100k.pdf of make_bench_pdfs.py), read front to back: the
// objects, the cross-reference table and the trailer, as the repair scan
// meets them. See ContentReader_bench.cpp for the inputs.

#include "folian/cos/Reader.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "folian/cos/File.h"
#include "folian/cos/Module.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::COS {
namespace {

void BM_Reader_Objects100k(benchmark::State& state)
{
    const char* folder = std::getenv("COS_BENCH_DIR");
    const std::string path = std::string(folder && *folder ? folder : COS_BENCH_DIR) + "/objects_100k.pdf";
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("no " + path + ": build the target bench_cos_inputs").c_str());
        return;
    }
    Quelm::WString folderW;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, folderW);
    (void)Initialize({folderW}, u"");
    Quelm::WString wide;
    Quelm::U8ToU16(path, wide);
    auto file = std::make_shared<IO::File>(wide);
    std::size_t objects = 0;
    for (auto _ : state) {
        Reader reader(file, nullptr, 4, false);
        reader.SetStreamPos(0);
        std::size_t found = 0;
        while (ObjectPtr o = reader.TryRead())
            if (o->IsKeyword() && o->Text == "obj")
                ++found;
        objects += found;
        state.counters["objects"] = static_cast<double>(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file->GetSize());
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Reader_Objects100k)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Zorvane::Folian::COS
