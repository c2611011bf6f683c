// The access-layer document on pages_1000.pdf, each figure beside the lower
// layer's in the same run, run by hand:
//
//     cmake --build build --target bench_dal_inputs bench_dal && build/bin/bench_dal
//     build/bin/bench_dal --peaks
//
// (the input is make_bench_pdfs.py's, in <build>/bench or $PLOTMERE_BENCH_DIR).
//
//   OpenTypedPageWalk      the typed document opened and its page tree walked
//   OpenDalDocument        DAL::Document: the same, with the core's services
//   ParseDecodedBytes      ParseContentStream of every page's decoded bytes
//                          (read beforehand)
//   LoadAndParse           every page's streams loaded through their handles
//                          and parsed, without a cache
//   GetContentEveryPage    GetContent of every page, trimmed after each
//   --peaks                peak memory of a child walking all 1,000 pages
//                          through GetContent with AutoContentRelease,
//                          against a child that takes only the largest page
//                          (best of three children each)
//
// Figures (RelWithDebInfo, the shared 8-core machine under a load of about
// 15, CPU time, medians of five repetitions; each block from one run;
// 2026-12-16, with a page's content streams dropped once parsed):
//   OpenTypedPageWalk 12.6 ms, OpenDalDocument 12.5 ms: 0.99x (goal 1.2x)
//   ParseDecodedBytes 245 ms, GetContentEveryPage 291 ms: 1.19x (goal
//     1.1x); LoadAndParse 312 ms, so GetContent is 0.93x the uncached load
//     and parse. The difference to the decoded bytes is the streams' load
//     and inflate (16.5 MB of Flate content), which the parse of bytes
//     read beforehand does not pay.
//   --peaks: open only 7.9 MB; the largest page (743, 9,362 operators)
//     8.9 MB; every page trimmed 11.2 MB: 1.26x (goal 1.5x). Before the
//     streams were dropped after parsing, the typed document's budget of
//     500 built streams kept the last 500 pages' decoded bytes: 2.24x.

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

#include "folian/adp/content/ContentStream.h"
#include "folian/adp/core/Module.h"
#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/cos/File.h"
#include "folian/cos/StringBuffer.h"
#include "folian/dal/document/Document.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Limits.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL {
namespace {

std::filesystem::path BenchDir()
{
    const char* dir = std::getenv("PLOTMERE_BENCH_DIR");
    return dir && *dir ? dir : DAL_BENCH_DIR;
}

const std::filesystem::path& Input()
{
    static const std::filesystem::path path = BenchDir() / "pages_1000.pdf";
    return path;
}

IO::StreamPtr Stream()
{
    Quelm::WString path;
    Quelm::U8ToU16(Input().string(), path);
    return std::make_shared<IO::File>(path);
}

std::shared_ptr<COS::SecurityHandler> Handler()
{
    return std::make_shared<COS::StandardSecurityHandler>("");
}

std::unique_ptr<Document> Open()
{
    return std::make_unique<Document>(Stream(), Handler(), DocumentSettings{});
}

bool Present(benchmark::State& state)
{
    if (std::filesystem::exists(Input()))
        return true;
    state.SkipWithError("no pages_1000.pdf: build the target bench_dal_inputs");
    return false;
}

// The decoded bytes of a page's streams, joined as the content does.
std::string PageBytes(ADP::SwapablePtr<ADP::Dictionary_Page> page)
{
    if (ADP::SwapablePtr<ADP::Stream> single = page->Contents) {
        const ADP::Memory::AutoLockPtr lock(single);
        return single->data;
    }
    std::string joined;
    if (ADP::SwapablePtr<ADP::Array<ADP::SwapablePtr<ADP::Stream>>> array = page->ContentsArray) {
        const auto streams = array->items;
        for (const auto& element : streams) {
            if (!element)
                continue;
            const ADP::Memory::AutoLockPtr lock(element);
            joined += ' ';
            joined += element->data;
        }
    }
    return joined;
}

void OpenTypedPageWalk(benchmark::State& state)
{
    if (!Present(state))
        return;
    std::size_t pages = 0;
    for (auto _ : state) {
        ADP::Document document(Stream(), Handler(), nullptr);
        ADP::SwapablePtr<ADP::Dictionary_Catalog> catalog = document.GetCatalog();
        pages = ADP::CollectPages(catalog->Pages).size();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = static_cast<double>(pages);
}

void OpenDalDocument(benchmark::State& state)
{
    if (!Present(state))
        return;
    std::size_t pages = 0;
    for (auto _ : state) {
        const auto document = Open();
        pages = document->GetCore()->GetPages().size();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = static_cast<double>(pages);
}

void ParseDecodedBytes(benchmark::State& state)
{
    if (!Present(state))
        return;
    std::vector<std::string> bytes;
    {
        const auto document = Open();
        for (const auto& page : document->GetCore()->GetPages())
            bytes.push_back(PageBytes(page));
    }
    std::size_t operators = 0;
    for (auto _ : state) {
        operators = 0;
        for (const std::string& data : bytes) {
            ADP::Content::Operators list;
            ADP::Content::ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&data), 7, list);
            operators += list.size();
        }
    }
    state.counters["operators"] = static_cast<double>(operators);
}

void LoadAndParse(benchmark::State& state)
{
    if (!Present(state))
        return;
    std::size_t operators = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = Open();
        state.ResumeTiming();
        operators = 0;
        for (const auto& page : document->GetCore()->GetPages()) {
            const std::string data = PageBytes(page);
            ADP::Content::Operators list;
            ADP::Content::ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&data), 7, list);
            operators += list.size();
        }
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["operators"] = static_cast<double>(operators);
}

void GetContentEveryPage(benchmark::State& state)
{
    if (!Present(state))
        return;
    std::size_t operators = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = Open();
        state.ResumeTiming();
        const std::shared_ptr<Core> core = document->GetCore();
        operators = 0;
        for (const auto& page : core->GetPages()) {
            const Core::AutoContentRelease release(core);
            operators += core->GetContent(page)->operators.size();
        }
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["operators"] = static_cast<double>(operators);
}

double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// One run of `work` in a child: its peak resident memory (MB) and CPU time
// (ms); `work` may send one number back.
struct ChildCost {
    double PeakMB = 0;
    double CpuMs = 0;
    long Answer = -1;
};

template <class F>
ChildCost InChild(F&& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        long answer = -1;
        try {
            answer = work();
        } catch (...) {
            _exit(1);
        }
        if (write(fds[1], &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer))
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    ChildCost cost;
    if (read(fds[0], &cost.Answer, sizeof cost.Answer) != static_cast<ssize_t>(sizeof cost.Answer))
        cost.Answer = -1;
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    cost.PeakMB = usage.ru_maxrss / 1024.0;
    cost.CpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return cost;
}

int PrintPeaks()
{
    if (!std::filesystem::exists(Input())) {
        std::cout << "no pages_1000.pdf: build the target bench_dal_inputs\n";
        return 1;
    }
    // The page with the most operators, found in a child so that this
    // process stays small for the children that measure.
    const long largest = InChild([] {
        const auto document = Open();
        const std::shared_ptr<Core> core = document->GetCore();
        std::size_t most = 0;
        long index = 0;
        for (std::size_t i = 0; i < core->GetPages().size(); ++i) {
            const Core::AutoContentRelease release(core);
            const std::size_t count = core->GetContent(core->GetPages()[i])->operators.size();
            if (count > most) {
                most = count;
                index = static_cast<long>(i);
            }
        }
        return index;
    }).Answer;
    if (largest < 0) {
        std::cout << "the largest page could not be found\n";
        return 1;
    }
    ChildCost one{1e12, 1e12}, all{1e12, 1e12}, open{1e12, 1e12}, few{1e12, 1e12};
    for (int run = 0; run < 3; ++run) {
        const ChildCost o = InChild([] {
            const auto document = Open();
            return static_cast<long>(document->GetCore()->GetPages().size());
        });
        const ChildCost l = InChild([largest] {
            const auto document = Open();
            const std::shared_ptr<Core> core = document->GetCore();
            return static_cast<long>(core->GetContent(core->GetPages()[largest])->operators.size());
        });
        const ChildCost a = InChild([] {
            const auto document = Open();
            const std::shared_ptr<Core> core = document->GetCore();
            long operators = 0;
            for (const auto& page : core->GetPages()) {
                const Core::AutoContentRelease release(core);
                operators += static_cast<long>(core->GetContent(page)->operators.size());
            }
            return operators;
        });
        // The same with the typed document keeping 10 streams built instead
        // of 500: what the decoded streams it keeps cost.
        const ChildCost f = InChild([] {
            Quelm::Limits limits = Quelm::GetLimits();
            limits.loadedStreams = 10;
            const Quelm::ScopedLimits scoped(limits);
            const auto document = Open();
            const std::shared_ptr<Core> core = document->GetCore();
            long operators = 0;
            for (const auto& page : core->GetPages()) {
                const Core::AutoContentRelease release(core);
                operators += static_cast<long>(core->GetContent(page)->operators.size());
            }
            return operators;
        });
        few = {std::min(few.PeakMB, f.PeakMB), std::min(few.CpuMs, f.CpuMs), f.Answer};
        open = {std::min(open.PeakMB, o.PeakMB), std::min(open.CpuMs, o.CpuMs), o.Answer};
        one = {std::min(one.PeakMB, l.PeakMB), std::min(one.CpuMs, l.CpuMs), l.Answer};
        all = {std::min(all.PeakMB, a.PeakMB), std::min(all.CpuMs, a.CpuMs), a.Answer};
    }
    std::printf("open only:              %7.1f MB %8.0f ms (%ld pages)\n", open.PeakMB, open.CpuMs, open.Answer);
    std::printf("largest page (%4ld):     %7.1f MB %8.0f ms (%ld operators)\n", largest, one.PeakMB, one.CpuMs,
                one.Answer);
    std::printf("every page, trimmed:    %7.1f MB %8.0f ms (%ld operators)\n", all.PeakMB, all.CpuMs, all.Answer);
    std::printf("the same, 10 streams built: %7.1f MB %8.0f ms (%ld operators)\n", few.PeakMB, few.CpuMs, few.Answer);
    std::printf("peak ratio every / largest: %.2f (10 streams built: %.2f)\n", all.PeakMB / one.PeakMB,
                few.PeakMB / one.PeakMB);
    return 0;
}

#define DAL_BENCH(function)                                                                                  \
    BENCHMARK(function)                                                                                      \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Repetitions(5)                                                                                     \
        ->ComputeStatistics("min", Fastest)                                                                  \
        ->ReportAggregatesOnly(true)
DAL_BENCH(OpenTypedPageWalk);
DAL_BENCH(OpenDalDocument);
DAL_BENCH(ParseDecodedBytes);
DAL_BENCH(LoadAndParse);
DAL_BENCH(GetContentEveryPage);

} // namespace
} // namespace Zorvane::Folian::DAL

int main(int argc, char** argv)
{
    using namespace Zorvane;
    Quelm::WString libDir;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    const Quelm::Errors errors = Folian::ADP::Initialize({libDir}, u"");
    if (errors.HasErrors()) {
        std::cerr << "initialisation failed: " << errors.back().Code << "\n";
        return 1;
    }
    int status = 0;
    if (argc > 1 && std::string(argv[1]) == "--peaks") {
        status = Folian::DAL::PrintPeaks();
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    Folian::ADP::UnInitialize();
    return status;
}
