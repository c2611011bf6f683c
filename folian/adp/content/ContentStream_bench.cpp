// Typed parse and write of content streams, run by hand:
//   cmake --build <build> --target bench_cos_inputs && <build>/bin/bench_content
// Inputs: <build>/bench/cad_big.content (cad_big.pdf's decoded content),
// <build>/bench/pages_1000.content with pages_1000.index (the decoded
// content of each of pages_1000.pdf's pages) and the corpus pages
// (<build>/folian/cos/content_corpus/*.bin).
//
// Figures on the development machine (RelWithDebInfo, one thread on an
// 8-core VM shared with other builds, best of three rounds), MB = 10^6
// bytes, each beside its peer measured in the same session:
//   BM_ParseContentStream_CadBig   222 ms CPU, 117 MB/s, 9.2 million
//     operators/s, 80 bytes of heap per parsed operator (cad_big.pdf:
//     27,255,283 content bytes, 2,048,378 operators)
//     peers: mutool draw -F bbox on cad_big.pdf 0.57 s (0.56 s CPU), so the
//     typed parse takes 0.39 of it; the content tokenizer alone (bench_cos)
//     137 ms, 190 MB/s, so the typed layer costs 1.6 times the tokenizer;
//     pikepdf.parse_content_stream 6.95 s, 3.9 MB/s
//   BM_ParseContentStream_Pages1000  143 ms CPU for the 1,000 pages, 110
//     MB/s, 8.2 million operators/s, 105 bytes of heap per operator with
//     every page's list kept (16,474,086 content bytes, 1,168,424 operators)
//     peer: mutool draw -F bbox on pages_1000.pdf 0.61 s (0.59 s CPU)
//   BM_ParseContentStream_CorpusPages  76 ms, 74 MB/s, 4.5 million
//     operators/s (970 corpus pages)
//   BM_WriteContentStream_CadBig   405 ms, 64 MB/s written
//   BM_WriteContentStream_Pages1000  233 ms, 68 MB/s written
// Where the typed parse of cad_big.pdf goes (perf): the tokenizer 47%, the
// typed operators 29% (reading their numbers 12%), handing the operands
// back to the tokenizer 7%, first touches of the lists' fresh storage 6%.

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "folian/adp/content/ContentStream.h"
#include "folian/adp/core/Module.h"
#include "folian/cos/StringBuffer.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

std::string Folder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    return value && *value ? value : fallback;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Initialise()
{
    static const bool done = [] {
        Quelm::WString folder;
        Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
        return !ADP::Initialize({folder}, u"").HasErrors();
    }();
    (void)done;
}

// Mapped blocks count too: large allocations bypass the heap arenas.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

const std::string& CadBig()
{
    static const std::string content = ReadFile(Folder("COS_BENCH_DIR", ADP_BENCH_DIR) + "/cad_big.content");
    return content;
}

void BM_ParseContentStream_CadBig(benchmark::State& state)
{
    Initialise();
    const std::string& content = CadBig();
    if (content.empty()) {
        state.SkipWithError("no cad_big.content: build the target bench_cos_inputs");
        return;
    }
    std::size_t operators = 0;
    double bytesPerOperator = 0;
    for (auto _ : state) {
        // mallinfo2 walks the heap: kept out of the timing.
        state.PauseTiming();
        const std::size_t before = HeapInUse();
        auto list = std::make_unique<Operators>();
        state.ResumeTiming();
        ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&content), 4, *list);
        state.PauseTiming();
        bytesPerOperator = static_cast<double>(HeapInUse() - before) / static_cast<double>(list->size());
        operators += list->size();
        list.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
    state.counters["operators/s"] = benchmark::Counter(static_cast<double>(operators), benchmark::Counter::kIsRate);
    state.counters["bytes/operator"] = bytesPerOperator;
}
BENCHMARK(BM_ParseContentStream_CadBig)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// pages_1000.pdf's pages: the decoded contents one after the other, and an
// index of one "offset length" line per page.
const std::vector<std::string>& Pages1000()
{
    static const std::vector<std::string> pages = [] {
        std::vector<std::string> result;
        const std::string dir = Folder("COS_BENCH_DIR", ADP_BENCH_DIR);
        const std::string all = ReadFile(dir + "/pages_1000.content");
        std::ifstream index(dir + "/pages_1000.index");
        std::size_t offset = 0, length = 0;
        while (index >> offset >> length && offset + length <= all.size())
            result.push_back(all.substr(offset, length));
        return result;
    }();
    return pages;
}

std::size_t TotalSize(const std::vector<std::string>& pages)
{
    std::size_t bytes = 0;
    for (const std::string& page : pages)
        bytes += page.size();
    return bytes;
}

// Every page into its own list, all kept until the end as a document's
// contents would be: the heap figure includes each list's own overhead.
void BM_ParseContentStream_Pages1000(benchmark::State& state)
{
    Initialise();
    const std::vector<std::string>& pages = Pages1000();
    if (pages.empty()) {
        state.SkipWithError("no pages_1000.content: build the target bench_cos_inputs");
        return;
    }
    std::size_t operators = 0;
    double bytesPerOperator = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = HeapInUse();
        std::vector<std::unique_ptr<Operators>> lists;
        lists.reserve(pages.size());
        state.ResumeTiming();
        for (const std::string& page : pages) {
            lists.push_back(std::make_unique<Operators>());
            ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&page), 4, *lists.back());
        }
        state.PauseTiming();
        std::size_t count = 0;
        for (const auto& list : lists)
            count += list->size();
        bytesPerOperator = static_cast<double>(HeapInUse() - before) / static_cast<double>(count);
        operators += count;
        lists.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalSize(pages)));
    state.counters["operators/s"] = benchmark::Counter(static_cast<double>(operators), benchmark::Counter::kIsRate);
    state.counters["bytes/operator"] = bytesPerOperator;
    state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_ParseContentStream_Pages1000)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ParseContentStream_CorpusPages(benchmark::State& state)
{
    Initialise();
    const std::string dir = Folder("COS_CORPUS_DIR", ADP_CORPUS_DIR);
    std::vector<std::string> pages;
    std::size_t bytes = 0;
    if (std::filesystem::is_directory(dir))
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".bin") {
                pages.push_back(ReadFile(entry.path().string()));
                bytes += pages.back().size();
            }
    if (pages.empty()) {
        state.SkipWithError("no corpus pages: build the target bench_cos_inputs");
        return;
    }
    std::size_t operators = 0;
    for (auto _ : state) {
        for (const std::string& page : pages) {
            Operators list;
            try {
                ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&page), 4, list);
            } catch (const Quelm::Errors&) {
                // A few corpus pages are damaged; what was read counts.
            }
            operators += list.size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["operators/s"] = benchmark::Counter(static_cast<double>(operators), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_ParseContentStream_CorpusPages)->Unit(benchmark::kMillisecond);

void BM_WriteContentStream_CadBig(benchmark::State& state)
{
    Initialise();
    const std::string& content = CadBig();
    if (content.empty()) {
        state.SkipWithError("no cad_big.content: build the target bench_cos_inputs");
        return;
    }
    Operators list;
    ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&content), 4, list);
    std::size_t written = 0;
    for (auto _ : state) {
        std::string out;
        out.reserve(content.size() + content.size() / 4);
        WriteContentStream(list, 4, {1, 100, 0, false}, std::make_shared<IO::StringBuffer>(&out));
        written += out.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(written));
}
BENCHMARK(BM_WriteContentStream_CadBig)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_WriteContentStream_Pages1000(benchmark::State& state)
{
    Initialise();
    const std::vector<std::string>& pages = Pages1000();
    if (pages.empty()) {
        state.SkipWithError("no pages_1000.content: build the target bench_cos_inputs");
        return;
    }
    std::vector<std::unique_ptr<Operators>> lists;
    for (const std::string& page : pages) {
        lists.push_back(std::make_unique<Operators>());
        ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&page), 4, *lists.back());
    }
    std::size_t written = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < lists.size(); ++i) {
            std::string out;
            out.reserve(pages[i].size() + pages[i].size() / 4);
            WriteContentStream(*lists[i], 4, {1, 100, 0, false}, std::make_shared<IO::StringBuffer>(&out));
            written += out.size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(written));
}
BENCHMARK(BM_WriteContentStream_Pages1000)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
} // namespace Zorvane::Folian::ADP::Content

BENCHMARK_MAIN();
