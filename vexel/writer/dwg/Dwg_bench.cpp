// bench_dwg: the DWG module (DoImpl: read the page's DXF, write its R2000
// DWG) on pages of N entities (two-vertex LWPOLYLINEs, one MTEXT in ten,
// one solid HATCH square in fifty), beside the nearest comparable work in
// the same run: the entity writers writing the same page as DXF
// (BM_DxfPage). No other DWG writer runs here. BM_OracleRead is the
// independent reader (tools/dwg-oracle/read.mjs under node) reading the
// DWG, its child's CPU time per iteration. Peak memory and sizes are the
// counters of BM_DoImplPeak (DoImpl in a forked child, its maxrss). Run by
// hand: bench_dwg [--benchmark_filter=...].
//
// Figures: see the end of this file.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "quelm/Types.h"
#include "vexel/writer/dwg/DwgStep.h"
#include "vexel/writer/dxf/DrawingUnits.h"
#include "vexel/writer/dxf/MTextEntity.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/dxf/VectorEntities.h"
#include "vexel/writer/files/File.h"
#include "vexel/writer/frame/HeaderPatches.h"
#include "vexel/writer/frame/Resources.h"

namespace {

using namespace Zorvane::Vexel;

std::string Folder() { return std::string(PLOTMERE_BINARY_DIR) + "/bench/dwg-" + std::to_string(::getpid()); }

Zorvane::Quelm::WString Wide(const std::string& s) { return Zorvane::Quelm::WString(s.begin(), s.end()); }

// Writes the page of n entities as DXF at path; returns its size.
std::size_t WriteDxfPage(std::int64_t n, const std::string& path)
{
    PageBody body;
    std::int64_t handle = 201;
    const Zorvane::Quelm::WString arial = u"Arial";
    for (std::int64_t i = 0; i < n; ++i) {
        const auto x = static_cast<std::int32_t>((i % 500) * 160), y = static_cast<std::int32_t>((i / 500) * 160);
        if (i % 50 == 49) {
            const std::int32_t xs[] = {x, x + 120, x + 120, x}, ys[] = {y, y, y + 120, y + 120};
            WriteHatchHead(body, handle++, "H", "", "", 4);
            for (int k = 0; k < 4; ++k) {
                const DrawingPoint a = TwipsToDrawing(xs[k], ys[k], 792, true, 0, 0);
                const DrawingPoint b = TwipsToDrawing(xs[(k + 1) % 4], ys[(k + 1) % 4], 792, true, 0, 0);
                WriteHatchLineEdge(body, a, b);
            }
            WriteHatchTail(body);
        } else if (i % 10 == 0) {
            MTextBox box;
            box.x = (i % 1000) * 0.5;
            box.yTop = 792 - (i / 1000) * 0.1;
            box.yBottom = box.yTop - 12;
            box.fontSize = 12;
            MTextTags tags;
            tags.handle = handle++;
            PlaceMText(box, tags);
            tags.value = MakeMTextValue(&arial, false, u"Text " + Zorvane::Quelm::WString(1, u'0' + i % 10));
            WriteMText(body, tags);
        } else {
            const DrawingPoint points[] = {TwipsToDrawing(x, y, 792, true, 0, 0),
                                           TwipsToDrawing(x + 120, y, 792, true, 0, 0)};
            WriteLWPolyline(body, handle++, points, 2, kMillimetresPerPoint, nullptr);
        }
    }
    std::string header = GetResourceDataStr("DXF/Header");
    PatchHeader(header, false, {handle, true, 612, 792, 0, 0});
    const std::string footer = GetResourceDataStr("DXF/Footer");
    File file(Wide(path), true);
    file.Write(header.data(), header.size());
    file.Write(body.Text().data(), body.Text().size());
    file.Write(footer.data(), footer.size());
    file.Close();
    return header.size() + body.Text().size() + footer.size();
}

double ChildCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_DxfPage(benchmark::State& state)
{
    std::filesystem::create_directories(Folder());
    const std::string path = Folder() + "/page.dxf";
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::filesystem::remove(path);
        bytes = WriteDxfPage(state.range(0), path);
    }
    state.counters["dxf_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(Folder());
}

void BM_DoImpl(benchmark::State& state)
{
    std::filesystem::create_directories(Folder());
    const std::string dxf = Folder() + "/page.dxf", dwg = Folder() + "/page.dwg";
    const std::size_t dxfBytes = WriteDxfPage(state.range(0), dxf);
    Dwg::DwgStep step;
    for (auto _ : state) {
        std::filesystem::remove(dwg);
        step.DoImpl(Wide(dxf), Wide(dwg), false);
    }
    const auto dwgBytes = static_cast<double>(std::filesystem::file_size(dwg));
    state.counters["dxf_bytes"] = static_cast<double>(dxfBytes);
    state.counters["dwg_bytes"] = dwgBytes;
    state.counters["dwg_per_dxf"] = dwgBytes / static_cast<double>(dxfBytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(Folder());
}

// DoImpl alone in a child: its peak resident size against the DXF's size.
void BM_DoImplPeak(benchmark::State& state)
{
    std::filesystem::create_directories(Folder());
    const std::string dxf = Folder() + "/page.dxf", dwg = Folder() + "/page.dwg";
    const std::size_t dxfBytes = WriteDxfPage(state.range(0), dxf);
    long peakKb = 0, baseKb = 0;
    for (auto _ : state) {
        std::filesystem::remove(dwg);
        for (const bool run : {false, true}) {
            const pid_t child = ::fork();
            if (child == 0) {
                if (run)
                    Dwg::DwgStep().DoImpl(Wide(dxf), Wide(dwg), false);
                ::_exit(0);
            }
            int status = 0;
            rusage usage{};
            ::wait4(child, &status, 0, &usage);
            (run ? peakKb : baseKb) = usage.ru_maxrss;
        }
    }
    state.counters["dxf_mb"] = static_cast<double>(dxfBytes) / 1e6;
    state.counters["peak_mb"] = static_cast<double>(peakKb - baseKb) / 1e3;
    state.counters["peak_per_dxf"] = static_cast<double>(peakKb - baseKb) * 1e3 / static_cast<double>(dxfBytes);
    std::filesystem::remove_all(Folder());
}

void BM_OracleRead(benchmark::State& state)
{
    std::filesystem::create_directories(Folder());
    const std::string dxf = Folder() + "/page.dxf", dwg = Folder() + "/page.dwg";
    WriteDxfPage(state.range(0), dxf);
    Dwg::DwgStep().DoImpl(Wide(dxf), Wide(dwg), false);
    const std::string command = "DWG_ORACLE_MODULES='" + std::string(PLOTMERE_BINARY_DIR) +
                                "/dwg-oracle' node --liftoff-only '" + std::string(PLOTMERE_SOURCE_DIR) +
                                "/tools/dwg-oracle/read.mjs' '" + dwg + "' '" + Folder() + "/back.dxf' >/dev/null";
    for (auto _ : state) {
        const double before = ChildCpuSeconds();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the reader failed");
        state.SetIterationTime(ChildCpuSeconds() - before);
    }
    std::filesystem::remove_all(Folder());
}

BENCHMARK(BM_DxfPage)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoImpl)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoImplPeak)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OracleRead)->Arg(1000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Figures: to be filled in by the run below.
