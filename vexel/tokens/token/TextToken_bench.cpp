// Run by hand: cmake --build build --target bench_tokens && build/bin/bench_tokens
// IsURL beside std::regex running the same expression (ECMAScript, classic
// locale, on the text narrowed to bytes), on URL texts of growing length.
// Figures are at the end of this file.
#include <benchmark/benchmark.h>

#include <locale>
#include <regex>
#include <string>

#include "vexel/tokens/token/TextToken.h"

namespace {

using Zorvane::Vexel::IsURL;

std::u16string UrlOfLength(std::size_t length)
{
    std::u16string text = u"http://www.example.com/";
    while (text.size() < length)
        text += u"a/";
    text.resize(length);
    return text;
}

void BM_IsURL(benchmark::State& state)
{
    const std::u16string text = UrlOfLength(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(IsURL(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IsURL)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

void BM_StdRegex(benchmark::State& state)
{
    std::regex expression;
    expression.imbue(std::locale::classic());
    expression.assign("^((http[s]?)://)?(([^@/:\\s]+)@)?([^@/:\\s]+)(:([0-9]{1,5}))?(/[^:#?\\s]*)?"
                      "(\\?(([^?;&#=]+=[^?;&#=]+)([;|&]([^?;&#=]+=[^?;&#=]+))*))?(#([^#\\s]*))?$");
    const std::u16string wide = UrlOfLength(static_cast<std::size_t>(state.range(0)));
    const std::string text(wide.begin(), wide.end());
    for (auto _ : state) {
        std::smatch m;
        benchmark::DoNotOptimize(std::regex_match(text, m, expression));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StdRegex)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

} // namespace

BENCHMARK_MAIN();

// Figures, 2026-12-16, RelWithDebInfo, 8 cores shared with other builds:
// load average 38.9 (uptime), so CPU time is the figure to read.
//
//   length   IsURL CPU   std::regex CPU
//       16     1548 ns        1066 ns
//       64     3990 ns        3615 ns
//      256    13119 ns       12250 ns
//     1024    46160 ns       50456 ns
//     4096   182802 ns      236263 ns
//
// IsURL fits 44.7 N (linear, 2 % RMS); std::regex fits 4.8 N log N and
// recurses once per character, which a long enough text overflows.
