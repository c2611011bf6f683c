// Run by hand: cmake --build build --target bench_tokens && build/bin/bench_tokens
// IsURL beside std::regex running the same expression (ECMAScript, classic
// locale, on the text narrowed to bytes), on URL texts of growing length;
// TextToken::Finalize on words and on dot runs of growing length. Figures
// are at the end of this file.
#include <benchmark/benchmark.h>

#include <locale>
#include <regex>
#include <string>

#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/options/Options.h"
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

// A token of n characters (a word of letters, or dots and blanks), closed
// with a table of one font. The token is rebuilt outside the timing.
void Finalize(benchmark::State& state, char16_t first, char16_t second)
{
    using namespace Zorvane::Vexel;
    auto fonts = std::make_shared<FontTrackers>();
    auto font = std::make_shared<Font>();
    font->name = u"Arial";
    font->primary = {u"Arial", u"Arial", u""};
    const auto id = static_cast<std::int32_t>(fonts->GetFontID(font, 10.0, 0, false));
    const Options options;
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TextToken token(0, 20, 0, 10, false);
        for (std::size_t i = 0; i < n; ++i)
            token.AddCharBack(i % 2 ? second : first, id, static_cast<float>(4 * i), {}, false);
        token.isEmpty = false;
        token.textRight = static_cast<float>(4 * n);
        state.ResumeTiming();
        token.Finalize(nullptr, options, fonts, false, false, false);
        benchmark::DoNotOptimize(token.meanFontSize);
    }
    state.SetComplexityN(state.range(0));
}

void BM_FinalizeWord(benchmark::State& state)
{
    Finalize(state, u'a', u'b');
}
BENCHMARK(BM_FinalizeWord)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

void BM_FinalizeDots(benchmark::State& state)
{
    Finalize(state, u'.', u' ');
}
BENCHMARK(BM_FinalizeDots)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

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
//
// Finalize, same day, load average 39.5 (wall time swamped by the load; the
// CPU time holds about 2 us of the timer's pause and resume):
//
//   length   word CPU    dots CPU
//       16    2332 ns     3250 ns
//       64    2814 ns     3030 ns
//      256    6568 ns     8177 ns
//     1024   19542 ns    15719 ns
//     4096   65488 ns    56153 ns
//
// Linear: 16.2 N for a word, 13.9 N for a dot run (11 % and 16 % RMS).
