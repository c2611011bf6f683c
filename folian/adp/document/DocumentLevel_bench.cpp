// bench_document: the document-level walk (corpus/DocumentWalk.cpp, through
// the typed handles: titles, destinations, "S", "K") over generated files of
// 10,000 and 100,000 outline items and of 10,000 and 101,000 structure
// elements, each opened in a document of its own, the listing not kept.
// Inputs: make_document_bench.py (target bench_document_inputs). After the
// benchmarks the peers run on the same files in the same run, their CPU time
// (user + system of the child) printed: pikepdf's walks, mutool show FILE
// outline, pdfinfo -struct.
//
// Then, each in a child of its own before the benchmarks, the peak memory
// of the walk against the low-level read of every object of the file; and
// the walk over the corpus against document_oracle.py's CPU.
//
// Figures, 2026-12-17 03:30, RelWithDebInfo, 8 cores shared with other
// builds (uptime load average 15.6 to 16.8), CPU time:
//
//   file               this walk   pikepdf   mutool outline / pdfinfo -struct
//   outlines_10k.pdf     39.1 ms    1.31 s    0.10 s
//   outlines_100k.pdf     413 ms    9.73 s    1.13 s
//   struct_10k.pdf       44.0 ms    0.85 s    0.07 s
//   struct_100k.pdf       460 ms    7.25 s    0.63 s
//
// Ratios at 100,000: outlines 0.042x pikepdf and 0.37x mutool; structure
// 0.063x pikepdf and 0.73x pdfinfo. 100,000 against 10,000: outlines
// 10.6x, structure 10.5x. Peak memory at 100,000: outlines 28.1 MB against
// 22.3 MB for the low-level read (1.26x), structure 28.3 against 22.9 MB
// (1.24x). Corpus, 323 files: the walk 0.06 s, the oracle 12.26 s
// (0.005x). Two runs before (load 15 to 17): structure 454 and 738 ms
// against pdfinfo's 0.58 and 0.93 s, 0.78x and 0.79x.
//
// Callgrind instructions of whole processes (the probe's --document
// listing, which starts the typed object model and prints every line):
// struct_10k 402 M against pdfinfo -struct's 374 M, struct_100k 3,869 M
// against 3,663 M (1.06x; 9.6x from 10k), outlines_10k 350 M against
// mutool's 500 M; a file with no document-level entries costs 15.8 M
// against 13.9 M. The structure walk was 905 M at 10k when a reference kid
// was read once per class its factories tried (element, MCID, MCR, OBJR)
// and again by the walk for its "Type": the kid's target is now read once
// for the four tests, and the walk reads it only for a kid that is no
// element. What was left above pdfinfo was the second read of each element
// by its load (the checking factories read, never build).
//
// 2026-12-17 04:25, after the kid's tested read is kept for its load
// (Document::PeekForLoad), load 3.2 to 6.7, whole processes as above:
// struct_10k 309 M against pdfinfo -struct's 374 M (0.83x), struct_100k
// 2,956 M against 3,663 M (0.81x; 9.6x from 10k). CPU time of the same
// processes at 100k, three rounds in turn with pdfinfo: 0.58 / 0.57 / 0.45 s
// against 1.05 / 0.92 / 0.59 s (0.55x to 0.76x).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/core/Module.h"
#include "folian/adp/corpus/DocumentWalk.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Errors.h"
#include "quelm/Text.h"
#include "quelm/testing/ChildCost.h"

using namespace Zorvane;
using namespace Zorvane::Folian;

namespace {

std::string Input(const char* name)
{
    return std::string(DOCUMENT_BENCH_DIR) + "/" + name;
}

std::unique_ptr<ADP::Document> Open(const std::string& file, const std::string& password = {})
{
    Quelm::WString path;
    Quelm::U8ToU16(file, path);
    return std::make_unique<ADP::Document>(std::make_shared<IO::File>(path),
                                           std::make_shared<COS::StandardSecurityHandler>(password), nullptr);
}

long Walk(const std::string& file, const std::string& password = {})
{
    auto document = Open(file, password);
    ADP::Testing::DocumentWalk walk;
    walk.KeepLines = false;
    ADP::Testing::WalkDocumentLevel(*document, walk);
    return walk.OutlineItems + walk.StructElements;
}

// The low-level peer for memory: the file opened and every object read.
void ReadEveryObject(const std::string& file)
{
    auto document = Open(file);
    std::vector<COS::ObjID> ids;
    document->GetFileDocument().GetIndirectObjectIDs(ids);
    std::size_t read = 0;
    for (const COS::ObjID& id : ids)
        read += document->GetFileDocument().ReadIndirectObjectByID(id) != nullptr;
    benchmark::DoNotOptimize(read);
}

void WalkFile(benchmark::State& state, const char* name)
{
    long items = 0;
    for (auto _ : state) {
        items = Walk(Input(name));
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

// The CPU seconds of a peer run without a shell.
double ChildCpu(const std::vector<std::string>& command)
{
    const double before = Quelm::Testing::ChildrenCpuSeconds();
    if (!Quelm::Testing::Run(command))
        std::fprintf(stderr, "peer failed: %s\n", command[0].c_str());
    return Quelm::Testing::ChildrenCpuSeconds() - before;
}

// Peak memory of the walk against the low-level read of every object, each
// in a child of its own (the better of two runs).
void PeakMemory()
{
    for (const char* name : {"outlines_100k.pdf", "struct_100k.pdf"}) {
        const std::string file = Input(name);
        using Quelm::Testing::Best;
        using Quelm::Testing::InChild;
        const auto walk = Best(InChild([&] { Walk(file); }), InChild([&] { Walk(file); }));
        const auto open = Best(InChild([&] { ReadEveryObject(file); }), InChild([&] { ReadEveryObject(file); }));
        std::printf("%-18s peak: walk %.1f MB, low-level read of every object %.1f MB (%.2fx)\n", name, walk.PeakMB,
                    open.PeakMB, walk.PeakMB / open.PeakMB);
    }
}

// Over the corpus (PLOTMERE_CORPUS_DIR, else ../shared/corpus from the
// source folder): the walk of every file the oracle reads (qpdf checks it
// ok or with warnings; the manifest's password), in this process, against document_oracle.py's CPU
// (its pikepdf walks with the qpdf, mutool and pdfinfo children it runs).
void Corpus()
{
    const char* dir = std::getenv("PLOTMERE_CORPUS_DIR");
    const std::filesystem::path corpus = dir ? dir : std::filesystem::path(PLOTMERE_SOURCE_DIR) / "../shared/corpus";
    std::ifstream manifest(corpus / "manifest.tsv");
    std::vector<std::pair<std::string, std::string>> files;
    for (std::string line; std::getline(manifest, line);) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        cells.push_back(line.substr(start));
        if (cells.size() > 4 && (cells[4] == "ok" || cells[4] == "warnings"))
            files.emplace_back((corpus / cells[0]).string(), cells[3] == "(none)" ? "" : cells[3]);
    }
    const double start = Quelm::Testing::ThreadCpuSeconds();
    long items = 0, refused = 0;
    for (const auto& [file, password] : files) {
        try {
            items += Walk(file, password);
        } catch (const Quelm::Errors&) {
            ++refused;
        }
    }
    const double ours = Quelm::Testing::ThreadCpuSeconds() - start;
    const std::string out = std::string(DOCUMENT_BENCH_DIR) + "/oracle";
    const double oracle = ChildCpu({"/usr/bin/python3", std::string(PLOTMERE_SOURCE_DIR) +
                                     "/folian/adp/testing/document_oracle.py", corpus.string(), out});
    std::printf("corpus, %zu files (%ld refused, %ld items): walk %.2f s, document_oracle.py %.2f s "
                "(%.3fx)\n",
                files.size(), refused, items, ours, oracle, ours / oracle);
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
                    ChildCpu({"/usr/bin/python3", script, Input(name)}),
                    ChildCpu({"mutool", "show", Input(name), "outline"}));
    }
    for (const char* name : {"struct_10k.pdf", "struct_100k.pdf"}) {
        if (FILE* f = std::fopen(script.c_str(), "w")) {
            std::fputs(kPikepdfStruct, f);
            std::fclose(f);
        }
        std::printf("%-18s pikepdf %.2f s, pdfinfo -struct %.2f s\n", name,
                    ChildCpu({"/usr/bin/python3", script, Input(name)}),
                    ChildCpu({"pdfinfo", "-struct", Input(name)}));
    }
}

} // namespace

int main(int argc, char** argv)
{
    Quelm::WString libDir;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    if (ADP::Initialize({libDir}, u"").HasErrors())
        return 3;
    // Before the benchmarks, so that the children start from the module's
    // pages alone.
    PeakMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Peers();
    Corpus();
    ADP::UnInitialize();
    return 0;
}
