// bench_document: the document-level walk (corpus/DocumentWalk.cpp, through
// the typed handles: titles, destinations, "S", "K") over generated files of
// 10,000 and 100,000 outline items and of 10,000 and 101,000 structure
// elements, each opened in a document of its own, the listing not kept.
// Inputs: make_document_bench.py (target bench_document_inputs). After the
// benchmarks the peers run on the same files in the same run, their CPU time
// (user + system of the child) printed: pikepdf's walks, mutool show FILE
// outline, pdfinfo -struct.
//
// Figures, 2026-12-17, RelWithDebInfo, 8 cores shared with other builds
// (uptime load average 32.67, 29.27, 24.71), CPU time of one run each:
//
//   file               this walk   pikepdf   mutool outline / pdfinfo -struct
//   outlines_10k.pdf     40.8 ms    1.00 s    0.09 s
//   outlines_100k.pdf     415 ms    8.88 s    0.88 s
//   struct_10k.pdf       85.2 ms    0.81 s    0.07 s
//   struct_100k.pdf       888 ms    7.36 s    0.61 s
//
// Ratios at 100,000: outlines 0.047x pikepdf and 0.47x mutool; structure
// 0.12x pikepdf and 1.46x pdfinfo (both goals missed there). 100,000
// against 10,000: outlines 10.2x, structure 10.4x. The machine gives no
// instruction counter to perf; callgrind instruction counts of whole
// processes on the 10,000 files (the probe's --document listing, which
// starts the typed object model and prints every line): struct_10k 905 M
// against pdfinfo -struct's 374 M, outlines_10k 372 M against mutool's
// 500 M. Peak memory was not measured.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/core/Module.h"
#include "folian/adp/corpus/DocumentWalk.h"
#include "folian/cos/File.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Text.h"

using namespace Zorvane;
using namespace Zorvane::Folian;

namespace {

std::string Input(const char* name)
{
    return std::string(DOCUMENT_BENCH_DIR) + "/" + name;
}

void WalkFile(benchmark::State& state, const char* name)
{
    Quelm::WString path;
    Quelm::U8ToU16(Input(name), path);
    long items = 0;
    for (auto _ : state) {
        ADP::Document document(std::make_shared<IO::File>(path), std::make_shared<COS::StandardSecurityHandler>(""),
                               nullptr);
        ADP::Testing::DocumentWalk walk;
        walk.KeepLines = false;
        ADP::Testing::WalkDocumentLevel(document, walk);
        items = walk.OutlineItems + walk.StructElements;
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = static_cast<double>(items);
}

void Outlines10k(benchmark::State& state) { WalkFile(state, "outlines_10k.pdf"); }
void Outlines100k(benchmark::State& state) { WalkFile(state, "outlines_100k.pdf"); }
void Struct10k(benchmark::State& state) { WalkFile(state, "struct_10k.pdf"); }
void Struct100k(benchmark::State& state) { WalkFile(state, "struct_100k.pdf"); }

BENCHMARK(Outlines10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Outlines100k)->Unit(benchmark::kMillisecond);
BENCHMARK(Struct10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Struct100k)->Unit(benchmark::kMillisecond);

// The CPU seconds of a command's children.
double ChildCpu(const std::string& command)
{
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    if (std::system((command + " > /dev/null 2>&1").c_str()) != 0)
        std::fprintf(stderr, "peer failed: %s\n", command.c_str());
    getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
}

const char* const kPikepdfOutline =
    "import pikepdf,sys\n"
    "p=pikepdf.open(sys.argv[1]); seen=set(); n=0\n"
    "st=[(p.Root.Outlines.First,1)]\n"
    "while st:\n"
    "  it,d=st.pop()\n"
    "  if it.objgen in seen: continue\n"
    "  seen.add(it.objgen); n+=1; t=str(it.Title); x=it.get('/Dest')\n"
    "  if '/Next' in it: st.append((it.Next,d))\n"
    "  if '/First' in it: st.append((it.First,d+1))\n"
    "print(n)\n";

const char* const kPikepdfStruct =
    "import pikepdf,sys\n"
    "p=pikepdf.open(sys.argv[1]); seen=set(); n=0\n"
    "st=[p.Root.StructTreeRoot.K]\n"
    "while st:\n"
    "  e=st.pop()\n"
    "  if e.objgen in seen: continue\n"
    "  seen.add(e.objgen); n+=1; s=e.get('/S'); k=e.get('/K')\n"
    "  for x in (k if isinstance(k, pikepdf.Array) else [k]):\n"
    "    if isinstance(x, pikepdf.Dictionary): st.append(x)\n"
    "print(n)\n";

void Peers()
{
    const std::string script = std::string(DOCUMENT_BENCH_DIR) + "/peer.py";
    for (const char* name : {"outlines_10k.pdf", "outlines_100k.pdf"}) {
        if (FILE* f = std::fopen(script.c_str(), "w")) {
            std::fputs(kPikepdfOutline, f);
            std::fclose(f);
        }
        std::printf("%-18s pikepdf %.2f s, mutool show outline %.2f s\n", name,
                    ChildCpu("/usr/bin/python3 " + script + " " + Input(name)),
                    ChildCpu("mutool show " + Input(name) + " outline"));
    }
    for (const char* name : {"struct_10k.pdf", "struct_100k.pdf"}) {
        if (FILE* f = std::fopen(script.c_str(), "w")) {
            std::fputs(kPikepdfStruct, f);
            std::fclose(f);
        }
        std::printf("%-18s pikepdf %.2f s, pdfinfo -struct %.2f s\n", name,
                    ChildCpu("/usr/bin/python3 " + script + " " + Input(name)),
                    ChildCpu("pdfinfo -struct " + Input(name)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    Quelm::WString libDir;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    if (ADP::Initialize({libDir}, u"").HasErrors())
        return 3;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Peers();
    ADP::UnInitialize();
    return 0;
}
