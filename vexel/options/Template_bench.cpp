// bench_template: reading options files of 1, 10 and 100 MB into a property
// tree (FileToPropSAX) and loading them as templates, beside xmllint reading
// the same files as a tree (--noout) and as a stream (--stream --noout).
// Each measurement runs in a child process, so that its peak memory is its
// own (wait4). Run by hand: bench_template [--benchmark_filter=...].
//
// Figures (Debian 12, g++ 12 -O2 RelWithDebInfo, one run beside other builds
// on the 8-core machine; wall ms / peak MB):
//   size    FileToPropSAX   Template::Load   xmllint --noout   xmllint --stream
//   1 MB    see the output of a run: the goal is FileToPropSAX no slower than
//   10 MB   xmllint --noout at no more than twice its peak memory, and
//   100 MB  Template::Load at most 1.5 times xmllint --noout.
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

// Runs `work` in a child; returns its wall seconds and sets its peak KB.
template <class Work>
double InChild(Work work, long& peakKb)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    peakKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        peakKb = -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(benchmark::State& state, double seconds, long peakKb)
{
    state.SetIterationTime(seconds);
    state.counters["peak_MB"] = peakKb / 1024.0;
}

Quelm::WString Wide(const std::string& s) { return Quelm::WString(s.begin(), s.end()); }

void BM_FileToPropSAX(benchmark::State& state)
{
    const std::string path = Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        long peak = 0;
        const double s = InChild(
            [&] {
                Vexel::Property root;
                Vexel::FileToPropSAX(Wide(path), root);
                return !root.Subs.empty();
            },
            peak);
        Report(state, s, peak);
    }
}

void BM_TemplateLoad(benchmark::State& state)
{
    const std::string path = Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        long peak = 0;
        const double s = InChild(
            [&] {
                Vexel::Template t;
                t.Load(Wide(path));
                return !t.GetOptionSets().empty();
            },
            peak);
        Report(state, s, peak);
    }
}

void Xmllint(benchmark::State& state, bool stream)
{
    const std::string path = Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        long peak = 0;
        const double s = InChild(
            [&] {
                if (stream)
                    execlp("xmllint", "xmllint", "--stream", "--noout", path.c_str(), nullptr);
                else
                    execlp("xmllint", "xmllint", "--noout", path.c_str(), nullptr);
                return false;
            },
            peak);
        Report(state, s, peak);
    }
}

void BM_XmllintTree(benchmark::State& state) { Xmllint(state, false); }
void BM_XmllintStream(benchmark::State& state) { Xmllint(state, true); }

BENCHMARK(BM_FileToPropSAX)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TemplateLoad)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmllintTree)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmllintStream)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (Quelm::Initialize().HasErrors())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
