// bench_tokenizer: recorded glyph streams from the mode-0 character list to
// the completed page, beside `mutool draw -F stext -o /dev/null` on the same
// files in the same run. Run by hand:
//
//     cmake --build build --target bench_tokenizer_inputs bench_tokenizer && build/bin/bench_tokenizer
//
// Inputs: <build>/bench (or $PLOTMERE_BENCH_DIR) from make_bench_streams.py:
// text_1000.pdf and its stream, the stream of GeoTopo-komprimiert.pdf; the
// upright corpus pages the agreement test's fixture records (run
// `ctest -R vexel_drawing_glyph_streams` once).
//
//   Tokenize/F        every page of F replayed in mode 0 (TokenizePage to
//                     completion); the time is this thread's CPU time
//   MutoolStext/F     mutool on the same pages in a child: its CPU time
//   Growth/N          one page of N glyphs (lines of 10-pt words), the
//                     per-glyph time as ns_per_glyph
//   PeakPerGlyph/N    the growth page in a child: the growth of the peak
//                     resident memory per glyph (grid included, its
//                     (W + 5) x (H + 5) bytes shown apart as grid_MB)
//
// Figures and goals: see the end of this file.

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "quelm/testing/ChildCost.h"
#include "vexel/core/document/testing/StubPage.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/drawing/base/testing/ReplayDraw.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel {
namespace {

using Quelm::Testing::ChildrenCpuSeconds;
using Quelm::Testing::Run;
using Quelm::Testing::ThreadCpuSeconds;

namespace fs = std::filesystem;

fs::path BenchDir()
{
    const char* dir = std::getenv("PLOTMERE_BENCH_DIR");
    return fs::path(dir && *dir ? dir : TOKENIZER_BENCH_DIR);
}

// One input: the pages to replay and the mutool runs over the same pages.
struct Input {
    std::vector<Testing::ReplayPage> pages;
    std::vector<std::vector<std::string>> peer;
    std::size_t glyphs = 0;
    std::string missing;
};

std::string PageList(const std::vector<std::int32_t>& numbers)
{
    std::string list;
    for (std::int32_t n : numbers)
        list += (list.empty() ? "" : ",") + std::to_string(n);
    return list;
}

// The upright pages of a stream and mutool's run over them. A file on
// which mutool fails (damage it reports with its exit code) is left out of
// both sides, so both measure the same pages.
void AddStream(Input& in, const fs::path& stream, const fs::path& pdf)
{
    std::vector<Testing::ReplayPage> pages;
    std::vector<std::int32_t> numbers;
    for (Testing::ReplayPage& page : Testing::ReadReplayStream(stream.string())) {
        if (!page.upright)
            continue;
        numbers.push_back(page.number);
        pages.push_back(std::move(page));
    }
    if (numbers.empty())
        return;
    std::vector<std::string> peer{"mutool", "draw", "-F", "stext", "-o", "/dev/null", pdf.string(), PageList(numbers)};
    if (!Run(peer))
        return;
    in.peer.push_back(std::move(peer));
    for (Testing::ReplayPage& page : pages) {
        in.glyphs += page.glyphs.size();
        in.pages.push_back(std::move(page));
    }
}

Input Load(const std::string& name)
{
    Input in;
    if (name == "corpus") {
        const fs::path streams = GLYPH_STREAM_DIR;
        std::ifstream index(streams / "index.tsv");
        if (!index) {
            in.missing = "no " + (streams / "index.tsv").string() + ": run ctest -R vexel_drawing_glyph_streams";
            return in;
        }
        const char* corpus = std::getenv("PLOTMERE_CORPUS_DIR");
        const fs::path root = corpus && *corpus ? fs::path(corpus) : fs::path(PLOTMERE_SOURCE_DIR) / ".." / "shared" / "corpus";
        std::string line;
        while (std::getline(index, line)) {
            const auto tab = line.find('\t');
            AddStream(in, streams / (line.substr(tab + 1) + ".jsonl"), root / line.substr(0, tab));
        }
        return in;
    }
    const fs::path stream = BenchDir() / (name + ".jsonl");
    if (!fs::exists(stream)) {
        in.missing = "no " + stream.string() + ": build the target bench_tokenizer_inputs";
        return in;
    }
    const char* corpus = std::getenv("PLOTMERE_CORPUS_DIR");
    const fs::path root = corpus && *corpus ? fs::path(corpus) : fs::path(PLOTMERE_SOURCE_DIR) / ".." / "shared" / "corpus";
    AddStream(in, stream,
              name == "geotopo" ? root / "pypdf-samples" / "GeoTopo-komprimiert.pdf" : BenchDir() / (name + ".pdf"));
    return in;
}

const Input& Cached(const std::string& name)
{
    static std::map<std::string, Input> inputs;
    auto it = inputs.find(name);
    if (it == inputs.end()) {
        Input in = Load(name);
        if (in.missing.empty() && in.pages.empty())
            in.missing = "no upright page of " + name + " that mutool draws";
        it = inputs.emplace(name, std::move(in)).first;
    }
    return it->second;
}

// The shared state of every replay: options, the page font table, the
// stream's fonts and the installed-font registry.
struct Replayer {
    Options options;
    std::shared_ptr<FontTrackers> fonts = std::make_shared<FontTrackers>();
    Testing::ReplayFonts replayFonts;

    // Mode 0 from the character list to the completed page; the tokens it
    // left, to keep the work from being dropped.
    std::size_t Tokenize(const Testing::ReplayPage& page)
    {
        Testing::StubDocument document(options);
        document.Add(page.width, page.height);
        Testing::ReplayDraw draw(&document, document.GetPage(document.GetPageCount()), &page, &replayFonts);
        ConversionSwitches switches = ConversionSwitches::FromOptions(options);
        switches.Set(ConversionSwitches::kDrawingOutput, true);
        const auto tokenizer = draw.TokenizePage(options, fonts, &switches, nullptr);
        std::size_t tokens = 0;
        for (Token* t = tokenizer ? tokenizer->GetChainHead() : nullptr; t; t = t->next)
            ++tokens;
        return tokens;
    }
};

Replayer& Shared()
{
    static Testing::FontEnumScope fontEnum;
    static Replayer replayer;
    return replayer;
}

void Tokenize(benchmark::State& state, const char* name)
{
    const Input& in = Cached(name);
    if (!in.missing.empty()) {
        state.SkipWithError(in.missing.c_str());
        return;
    }
    Replayer& replayer = Shared();
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        std::size_t tokens = 0;
        for (const Testing::ReplayPage& page : in.pages)
            tokens += replayer.Tokenize(page);
        benchmark::DoNotOptimize(tokens);
        state.SetIterationTime(ThreadCpuSeconds() - start);
    }
    state.counters["pages"] = double(in.pages.size());
    state.counters["glyphs"] = double(in.glyphs);
}

void MutoolStext(benchmark::State& state, const char* name)
{
    const Input& in = Cached(name);
    if (!in.missing.empty()) {
        state.SkipWithError(in.missing.c_str());
        return;
    }
    for (auto _ : state) {
        const double start = ChildrenCpuSeconds();
        for (const std::vector<std::string>& run : in.peer)
            if (!Run(run)) {
                state.SkipWithError(("mutool failed on " + run[6]).c_str());
                return;
            }
        state.SetIterationTime(ChildrenCpuSeconds() - start);
    }
    state.counters["pages"] = double(in.pages.size());
}

// A page of n glyphs: 10-pt Times words of 3 to 9 letters, lines of 90
// characters 12 points apart, the page as tall as its lines need.
Testing::ReplayPage GrowthPage(std::size_t n)
{
    Testing::ReplayPage page;
    page.number = 1;
    page.upright = true;
    page.width = 612;
    const double advance = 5.0, left = 36, lineLength = 90;
    double x = left, y = 40;
    std::size_t inWord = 0, word = 3;
    for (std::size_t i = 0; i < n; ++i) {
        Testing::ReplayGlyph g;
        const bool space = inWord == word;
        g.units = {static_cast<std::uint16_t>(space ? ' ' : 'a' + (i * 7) % 26)};
        g.x = x;
        g.y = y;
        g.w = advance;
        g.h = 10;
        g.quad = {x, y - 10, x + advance, y - 10, x, y};
        g.drawOrder = static_cast<std::int32_t>(i / 200);
        g.font = "Times-Roman";
        page.glyphs.push_back(g);
        x += advance;
        inWord = space ? 0 : inWord + 1;
        if (space)
            word = 3 + (i % 7);
        if (x >= left + lineLength * advance) {
            x = left;
            y += 12;
            inWord = 0;
        }
    }
    page.height = y + 40;
    return page;
}

void Growth(benchmark::State& state)
{
    const Testing::ReplayPage page = GrowthPage(static_cast<std::size_t>(state.range(0)));
    Replayer& replayer = Shared();
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        benchmark::DoNotOptimize(replayer.Tokenize(page));
        state.SetIterationTime(ThreadCpuSeconds() - start);
    }
    state.counters["ns_per_glyph"] = benchmark::Counter(double(page.glyphs.size()) * 1e-9,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// A line of /proc/self/status, in kB (-1 when missing).
long StatusKB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// The growth of the peak resident memory over one run of work, in bytes, in a
// child: the freed heap the parent left is handed back first, and the peak
// is reset there, so earlier benchmarks leave nothing to reuse. -1 when the
// child failed.
template <class F>
double PeakGrowth(F&& work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long base = StatusKB("VmRSS");
        work();
        const long peak = StatusKB("VmHWM");
        const double grown = base < 0 || peak < 0 ? -1 : double(peak - base) * 1024;
        const bool written = write(pipeEnds[1], &grown, sizeof grown) == sizeof grown;
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    double grown = -1;
    if (pid < 0 || read(pipeEnds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1;
    close(pipeEnds[0]);
    int status = 0;
    if (pid > 0 && (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0))
        grown = -1;
    return grown;
}

void PeakPerGlyph(benchmark::State& state)
{
    const Testing::ReplayPage page = GrowthPage(static_cast<std::size_t>(state.range(0)));
    Replayer& replayer = Shared();
    replayer.Tokenize(GrowthPage(100)); // fonts and tables up before the fork
    for (auto _ : state) {
        double best = -1;
        for (int run = 0; run < 3; ++run) {
            const double grown = PeakGrowth([&] { replayer.Tokenize(page); });
            if (grown < 0) {
                state.SkipWithError("a child failed");
                return;
            }
            best = best < 0 ? grown : std::min(best, grown);
        }
        const double grid = (page.width + 5) * (page.height + 5);
        state.counters["B_per_glyph"] = best / double(page.glyphs.size());
        state.counters["grid_MB"] = grid / (1024 * 1024);
    }
}

BENCHMARK_CAPTURE(Tokenize, text_1000, "text_1000")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(MutoolStext, text_1000, "text_1000")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Tokenize, geotopo, "geotopo")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(MutoolStext, geotopo, "geotopo")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Tokenize, corpus, "corpus")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(MutoolStext, corpus, "corpus")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Growth)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PeakPerGlyph)->Arg(50000)->Iterations(1);

} // namespace
} // namespace Zorvane::Vexel

BENCHMARK_MAIN();

// Figures, 2026-12-17 04:49-04:55, with the remembered font look-up (the
// table's lock and scan only when the glyph's font, size, colour or
// alternative changes; the later steps read the glyph's entry without the
// lock) and the text kind's checked cast inline; the peer in the same run,
// CPU times, the machine quiet:
//
//   load 1.1-1.7 (uptime 1.06, 2.40, 5.24 at 04:49; 0.93, 1.87, 4.21 at
//   04:54):
//     Tokenize/text_1000       1,002 ms   MutoolStext/text_1000   3,158 ms   0.32x
//       (the later steps still through the lock)
//     Tokenize/text_1000         962 ms   MutoolStext/text_1000   3,295 ms   0.29x
//     Tokenize/geotopo            70 ms   MutoolStext/geotopo       379 ms   0.19x
//       (134 ms against 353 ms when run after text_1000, whose fonts
//       the shared table then holds)
//     Tokenize/corpus            124 ms   MutoolStext/corpus      1,701 ms   0.073x
//   load 1.3 (04:48, the font look-up alone): text_1000 1,240 ms against
//     3,501 ms, 0.35x
//
//   callgrind, text_1000 pages 1-100, against mutool's whole run on the
//   same pages (2,761 M, measured again at 04:44):
//     the font look-up remembered             1,019 M a replay   0.37x
//     and the checked cast inline               952 M            0.34x
//     and the later steps' entries unlocked     927 M            0.34x
//
// Figures, 2026-12-17, RelWithDebInfo, with the anchor index (the overlap
// scan and the interleaved-token step), the look-ahead by baseline and the
// duplicate marking by bottom; the peer in the same run, CPU times; the
// machine shared with other builds throughout:
//
//   load 17 (uptime 17.47, 16.85, 17.15 at 03:31):
//     Tokenize/text_1000       1,303 ms   MutoolStext/text_1000   2,939 ms   0.44x
//   load 38 (uptime 38.32, 29.67, 22.88 at 03:40):
//     Tokenize/text_1000       1,894 ms   MutoolStext/text_1000   3,936 ms   0.48x
//   load 38-43 (03:41, the whole suite running beside it):
//     Tokenize/geotopo            91 ms   MutoolStext/geotopo       397 ms   0.23x
//     Tokenize/corpus            176 ms   MutoolStext/corpus      2,368 ms   0.074x
//     Growth/1000 988 ns a glyph, /10000 1,598, /50000 1,592: 1.61x
//     PeakPerGlyph/50000 248 B a glyph with the grid (3.97 MB, 83 B a
//       glyph), 165 B without; the index holds about 23 B a glyph of it
//   load 17-20 (03:23): Growth/1000 579 ns, /10000 644, /50000 707: 1.22x
//   load 30 (03:05):    Growth/1000 637 ns, /10000 703, /50000 758: 1.19x
//
//   callgrind (instructions of TokenizePage, against mutool's whole run on
//   the same pages; no hardware counters on this machine):
//     text_1000 pages 1-100: 1,187 M a replay against 2,761 M: 0.43x
//       (1,236 M, 0.45x, before the known-text reads and the reused walk
//       start)
//     GeoTopo's 111 upright pages: 687 M a replay against 2,341 M: 0.29x
//       (894 M, 0.38x, before the index)
//     Growth: 5,655 instructions a glyph at 1k, 5,906 at 50k: 1.04x
//
//   Before the index (2026-12-16, load 27): Growth 747, 1,562 and 7,749 ns
//   a glyph (10.4x); text_1000 0.38x at load 27, where mutool took 4,198 ms
//   (its CPU time falls with the load: 2,939 ms at load 17).
//
// Goals:
//   per-glyph time at 50k within 1.5x of 1k: met (1.19x and 1.22x by CPU
//     at loads 17-30, 1.04x by instructions; 1.61x at load 40, where the
//     50k page no longer stays in the shared caches).
//   at most 0.35x mutool's CPU time: met on GeoTopo (0.19x; 0.29x by
//     instructions before the font look-up was remembered), on the corpus
//     pages (0.073x) and, since the remembered font look-up, on text_1000
//     (0.29-0.32x by CPU at load 1, 0.34x by instructions; it was
//     0.43-0.48x by CPU and 0.43x by instructions). What is left is spread
//     over AddChar's own steps (DecideJoin and EarlySteps 16 %, the overlap
//     tests 9 %), the tokens' allocations (8 %) and the number
//     classification of the current token on every glyph (2.5 %).
//   at most 200 B a glyph at peak, the grid apart: met (165 B).
