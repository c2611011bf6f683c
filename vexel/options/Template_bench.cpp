// bench_template: reading options files of 1, 10 and 100 MB into a property
// tree (FileToPropSAX) and loading them as templates, beside xmllint reading
// the same files as a tree (--noout) and as a stream (--stream --noout).
// Each measurement runs in a child process, so that its peak memory is its
// own (wait4). Run by hand: bench_template [--benchmark_filter=...].
//
// Figures, taken again on the shared 8-core machine at a load average of 24
// to 35 (other builds and tests; RelWithDebInfo, g++ 12, POCO 1.11 over
// expat 2.5, libxml2 2.9.14). Quiet-machine figures are still to be taken:
// the load stayed far above 1 throughout. CPU time of the child (user +
// system) in ms / peak MB, medians of three rounds, each round running
// FileToPropSAX, Template::Load and xmllint --noout one after the other:
//   size    FileToPropSAX   Template::Load   xmllint --noout
//   1 MB    116 / 9.6       159 / 12         182 / 15
//   10 MB   1335 / 64       1680 / 87        1765 / 104
//   100 MB  13307 / 606     19145 / 836      17422 / 996
// Under such load xmllint's run slows far more than ours (0.64 to 0.95
// of it here, against 1.7 to 2.2 times on a quiet machine), so these
// ratios say little. The figure that load does not move is the count of
// instructions (valgrind --tool=callgrind, the whole child against the
// whole xmllint run):
//                   1 MB     10 MB
//   FileToPropSAX   1.93     1.90      (1896 against 997 million at 10 MB)
//   Template::Load  2.32     2.31
// Counted again on a later tree (2026-12-16, load average 20 to 25, which
// does not move the counts), millions of instructions of the child against
// xmllint's 102.6 at 1 MB and 996.7 at 10 MB:
//   FileToPropSAX   200.5 (1.95)    1920.6 (1.93)
//   Template::Load  237.9 (2.32)    2302.8 (2.31)
// On the same machine once quiet (2026-12-16, load average 0.24 to 0.58,
// three rounds run in turn right after the loaded ones, CPU ms, medians):
//   size    FileToPropSAX   Template::Load   xmllint --noout
//   1 MB    54.4 (0.79)     66.3 (0.96)      69.0
//   10 MB   463 (0.97)      640 (1.34)       478
//   100 MB  4030 (0.85)     6319 (1.34)      4717
// This virtual machine makes first touches of memory dear (xmllint's tree
// peaks at 996 MB against our 606 at 100 MB, and its 10 MB run takes 478 ms
// here against 143 ms where the 1.7 to 2.2 times were measured), so these
// ratios flatter us; the instruction counts above are the fair comparison.
// Goals: FileToPropSAX at most 1.0 times xmllint --noout, Template::Load at
// most 1.5 times; neither is met, and the parser holds them back, not the
// tree. Of FileToPropSAX's instructions at 10 MB, expat's own parsing is
// 978 million (0.98 of xmllint's whole run) and POCO's SAX layer above it
// 421 million more (288 of them splitting every element name into
// strings for the namespace strategy); the handler that builds the tree
// takes 365 million and its teardown 121, malloc and free 136 of those.
// With the tree built for nothing the reader would still take 1.4 times
// xmllint's instructions, so one arena for the tree (which also needs an
// allocator-aware Property, whose members every reader names) would bring
// the ratio from 1.9 to about 1.77 at best; the goals need a parser other
// than POCO's SAX parser over expat.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "quelm/Module.h"
#include "vexel/core/props/FileToPropSAX.h"
#include "vexel/core/props/Property.h"
#include "vexel/options/Template.h"

namespace {

using namespace Zorvane;

// An option set whose every key given differs from its default.
const char* const kOptionSet =
    "<Options><Name>set %d</Name><NumFormatExcelBrackets>false</NumFormatExcelBrackets><RotTokensToExcel>true</RotTokensToExcel>"
    "<DefaultConversionFactorDX>100</DefaultConversionFactorDX><DX1Basic>2.25</DX1Basic><TokenMinLength>2</TokenMinLength>"
    "<ColParMinWidth>90.5</ColParMinWidth><MinVertShift>2</MinVertShift><FooterDistance>25</FooterDistance>"
    "<VectGrAccuracy>0.5</VectGrAccuracy><PageAutoRotationThreshold>20</PageAutoRotationThreshold>"
    "<ScalingForFontExpandUpLimit>180</ScalingForFontExpandUpLimit><NumOfRowsForGlyphGap>20</NumOfRowsForGlyphGap>"
    "<FormConversionMethod1>asControl</FormConversionMethod1><LeftMargin>10</LeftMargin><PageMargins>useCustom</PageMargins>"
    "<ImageSPI>300</ImageSPI><ImageSizeMainParam>width</ImageSizeMainParam><ImageWidth>2000</ImageWidth>"
    "<ImageJPEGQuality>75</ImageJPEGQuality><KPagesToCalcHeadFoot>4</KPagesToCalcHeadFoot><HeaderSize>40</HeaderSize>"
    "<LineFeeds>weak</LineFeeds><TransitionX>1.5</TransitionX><Conv2TextFileEncoding>utf16LE</Conv2TextFileEncoding>"
    "<DateFormat>iso8601</DateFormat><OutputColorModelSpace>adobeRGB</OutputColorModelSpace><Scale>2</Scale>"
    "<ResDirNamePostfix>_res</ResDirNamePostfix><DSVDelimiter>;</DSVDelimiter>"
    "<OCR><Mode>enabled</Mode><InputSPI>600</InputSPI><SelectedLanguages>eng,ger,fre</SelectedLanguages></OCR>"
    "<R2V><DetectEdges>true</DetectEdges></R2V><Spreadsheet><UseVGTables>disabled</UseVGTables></Spreadsheet>"
    "<XML><ConvertImages>false</ConvertImages></XML></Options>\n";

const char* const kPageGroup =
    "<PageGroup><PageRange>%d</PageRange><PageRangeProps><UseHeader>true</UseHeader></PageRangeProps>"
    "<Table><TS><Col/><Col><X1>100</X1></Col></TS><Rect><Y1>0</Y1></Rect></Table>"
    "<Table><TS><Col/><Col><X1>50</X1><Type>text</Type></Col></TS><Rect><Y1>100</Y1></Rect></Table>"
    "<Table><TSName>T</TSName><Rect><Y1>200</Y1></Rect></Table>"
    "<Table><TSName>T</TSName><Rect><Y1>300</Y1></Rect></Table>"
    "<Table><TSName>T</TSName><Rect><Y1>400</Y1><Y2>500</Y2></Rect></Table></PageGroup>\n";

// 100 MB holds 10^4 option sets and one spreadsheet of 10^4 page groups of
// five sections (filled up with more of both); smaller files in proportion.
std::string Input(int megabytes)
{
    const std::string dir = std::string(PLOTMERE_BINARY_DIR) + "/bench";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/template_" + std::to_string(megabytes) + "mb.vxlt";
    if (std::filesystem::exists(path))
        return path;
    std::ofstream out(path, std::ios::binary);
    out << "<Vexel Version=\"10.0\">\n";
    const std::size_t target = std::size_t(megabytes) << 20;
    char buffer[4096];
    std::size_t written = 0;
    int sets = 0;
    while (written < target / 2) {
        const int n = std::snprintf(buffer, sizeof buffer, kOptionSet, sets++);
        out.write(buffer, n);
        written += n;
    }
    out << "<Spreadsheet><Name>S</Name><TS><Name>T</Name><Col/></TS>\n";
    int page = 1;
    while (written < target) {
        const int n = std::snprintf(buffer, sizeof buffer, kPageGroup, page++);
        out.write(buffer, n);
        written += n;
    }
    out << "</Spreadsheet></Vexel>\n";
    return path;
}

struct ChildRun {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    long peakKb = -1;
};

// Runs `work` in a child. The reported time is the child's CPU time (user
// and system), which other work on a shared machine does not inflate; the
// wall time is kept as a counter.
template <class Work>
ChildRun InChild(Work work)
{
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec * 1e-6;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.peakKb = usage.ru_maxrss;
    return run;
}

void Report(benchmark::State& state, const ChildRun& run)
{
    state.SetIterationTime(run.cpuSeconds);
    state.counters["peak_MB"] = run.peakKb / 1024.0;
    state.counters["wall_s"] = run.wallSeconds;
}

Quelm::WString Wide(const std::string& s) { return Quelm::WString(s.begin(), s.end()); }

void BM_FileToPropSAX(benchmark::State& state)
{
    const std::string path = Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const ChildRun run = InChild(
            [&] {
                Vexel::Property root;
                Vexel::FileToPropSAX(Wide(path), root);
                return !root.Subs.empty();
            });
        Report(state, run);
    }
}

void BM_TemplateLoad(benchmark::State& state)
{
    const std::string path = Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const ChildRun run = InChild(
            [&] {
                Vexel::Template t;
                t.Load(Wide(path));
                return !t.GetOptionSets().empty();
            });
        Report(state, run);
    }
}

void Xmllint(benchmark::State& state, bool stream)
{
    const std::string path = Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const ChildRun run = InChild(
            [&] {
                if (stream)
                    execlp("xmllint", "xmllint", "--stream", "--noout", path.c_str(), nullptr);
                else
                    execlp("xmllint", "xmllint", "--noout", path.c_str(), nullptr);
                return false;
            });
        Report(state, run);
    }
}

void BM_XmllintTree(benchmark::State& state) { Xmllint(state, false); }
void BM_XmllintStream(benchmark::State& state) { Xmllint(state, true); }

BENCHMARK(BM_FileToPropSAX)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TemplateLoad)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XmllintTree)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XmllintStream)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (Quelm::Initialize().HasErrors())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
