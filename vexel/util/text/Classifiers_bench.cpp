// bench_classifiers: the per-token text classifiers against the standard
// library doing a comparable job on the same mix of 20 token texts
// (numbers, amounts, dates, words), one text per iteration:
//   ClassifyNumber       vs std::regex_match of a grouped-number pattern,
//   ParseNumericDate     vs strptime(s, "%m/%d/%Y", &tm),
//   IsDateWithMonthName  vs std::regex_search of the twelve month names.
// Goals: at most 0.15, 1.0 and 0.25 times the peer, with no allocation per
// call (counted through the replaced operator new below; a benchmark that
// allocates fails). Run by hand:
//   bench_classifiers --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//
// Figures: CPU time per call, medians of 5 interleaved repetitions, one run
// (RelWithDebInfo -O2, g++ 12) on the shared 8-core machine at a load
// average of 30 (others' builds and tests), so wall times run 5 to 15 %
// above CPU:
//   ClassifyNumber        16.7 ns   regex_match     174 ns   0.096 (goal 0.15)
//   ParseNumericDate      3.96 ns   strptime        9.67 ns  0.41  (goal 1.0)
//   IsDateWithMonthName   3.11 ns   regex_search    543 ns   0.006 (goal 0.25)
// No allocation in our three (allocs/call 0). strptime is quick here
// because most of the mix fails at its first field.
// Load-independent: instructions per call under valgrind --tool=callgrind
// (--benchmark_min_time=0.01, inclusive Ir of the called function over its
// call count):
//   ClassifyNumber        250 Ir    regex_match    1,912 Ir   0.13
//   ParseNumericDate      48 Ir     strptime       159 Ir     0.30
//   IsDateWithMonthName   40 Ir     regex_search   6,817 Ir   0.006
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "vexel/util/text/Classifiers.h"

namespace {

std::atomic<long> allocations{0};

} // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Zorvane;
using namespace Zorvane::Vexel;

const std::vector<std::string>& Narrow()
{
    static const std::vector<std::string> texts = {
        "1,234.56", "12/31/2024", "March",   "3,",       "$1,250",  "(125)",    "50%",
        "Total",    "2024",       "1/2/05",  "0.5",      "hello",   "12,50",    "-42",
        "1 234 567", "Due",       "31,",     "4/15/1999", "abc123", "September",
    };
    return texts;
}

const std::vector<Quelm::WString>& Wide()
{
    static const std::vector<Quelm::WString> texts = [] {
        std::vector<Quelm::WString> out;
        for (const std::string& t : Narrow())
            out.emplace_back(t.begin(), t.end());
        return out;
    }();
    return texts;
}

// Counts what the timed loop allocated and fails the run when it did.
class AllocationCheck {
public:
    explicit AllocationCheck(benchmark::State& state) : state_(state), before_(allocations.load()) {}
    ~AllocationCheck()
    {
        const long made = allocations.load() - before_;
        state_.counters["allocs/call"] =
            benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
        if (made > 0)
            state_.SkipWithError("allocates");
    }

private:
    benchmark::State& state_;
    long before_;
};

void BM_ClassifyNumber(benchmark::State& state)
{
    const auto& texts = Wide();
    std::size_t i = 0;
    AllocationCheck check(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ClassifyNumber(texts[i], false, 0, false));
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_ClassifyNumber);

void BM_RegexMatchNumber(benchmark::State& state)
{
    const std::regex number(R"(^[-+(]?\$?\d{1,3}(,\d{3})*(\.\d+)?\)?%?$)");
    const auto& texts = Narrow();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::regex_match(texts[i], number));
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_RegexMatchNumber);

void BM_ParseNumericDate(benchmark::State& state)
{
    const auto& texts = Wide();
    std::size_t i = 0;
    AllocationCheck check(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseNumericDate(static_cast<int>(texts[i].size()), texts[i].data(), 1));
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_ParseNumericDate);

void BM_Strptime(benchmark::State& state)
{
    const auto& texts = Narrow();
    std::size_t i = 0;
    for (auto _ : state) {
        struct tm tm = {};
        benchmark::DoNotOptimize(strptime(texts[i].c_str(), "%m/%d/%Y", &tm));
        benchmark::DoNotOptimize(tm);
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_Strptime);

void BM_IsDateWithMonthName(benchmark::State& state)
{
    const auto& texts = Wide();
    std::size_t i = 0;
    AllocationCheck check(state);
    for (auto _ : state) {
        const std::size_t next = i + 1 == texts.size() ? 0 : i + 1;
        benchmark::DoNotOptimize(IsDateWithMonthName(texts[i], texts[next]));
        i = next;
    }
}
BENCHMARK(BM_IsDateWithMonthName);

void BM_RegexSearchMonths(benchmark::State& state)
{
    const std::regex months("January|February|March|April|May|June|July|August|September|October|November|December");
    const auto& texts = Narrow();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::regex_search(texts[i], months));
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_RegexSearchMonths);

} // namespace

BENCHMARK_MAIN();
