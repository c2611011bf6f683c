// bench_interactive, links: every link annotation of a generated file with
// its "A", "PA" and "Dest" (make_links_bench.py links_100k.pdf 1000 and
// links_10k.pdf 100: 100 links a page, URI and go-to actions, "QuadPoints").
//
// 2026-12-17 04:15-04:19, after the page's "Annots" is tested on first use
// rather than when the page is built (PageAnnotations), load average 7 to
// 11 (`uptime`), the peers in the same session:
//
//                                   CPU                 peak RSS    instructions
//   ours, links_10k.pdf               68-75 ms (medians, 2 rounds of 3)  0.63 G (whole process)
//   ours, links_100k.pdf              0.71 s (median of 3)  29.1 MB   6.34 G
//   low-level open, every object read, 100k  0.39 s       25.8 MB
//   pdfinfo -url, 10k                 0.09-0.11 s user + 0.02-0.03 sys  32.8 MB  0.73 G
//   pdfinfo -url, 100k                0.92-0.96 s user + 0.24-0.28 sys  247 MB
//   pikepdf (walk_links.py), 10k      2.58 s user + 0.30 sys          116 MB
//
// Against the goals: 0.5x-0.65x pdfinfo -url's CPU at 10k and 0.87x by
// instructions (goal 1x, met; 1.45x before); 0.03x pikepdf's CPU (goal
// 0.1x, met); 100k against 10k 10.4x CPU (same round) and 10.1x by
// instructions (goal at most 11x, met); peak memory 1.13x the low-level
// open (goal 1.5x, met); a loaded link holds 670 bytes of heap against a
// low-level estimate of 4,465 (goal at most 400 beyond it, met). Each
// annotation is now read once: CollectPages builds the pages without
// touching their annotations, and the walk's test of each element keeps
// what it read for the load that follows at once. Instructions:
// valgrind --tool=callgrind on
//   bench_interactive --benchmark_filter=Links/links_10k --benchmark_min_time=1x
//   pdfinfo -url links_10k.pdf
//
// Before that, 2026-12-17 03:23-03:45, after the factory's test of a
// reference keeps what it read for the load that follows
// (Document::PeekForLoad), load
// average 14 to 18 (`uptime`; a second round at 43):
//
//                                   CPU            peak RSS    instructions
//   ours, links_10k.pdf               130 ms (140)                1.05 G (whole process)
//   ours, links_100k.pdf              1.40 s (1.48)  29.1 MB     10.33 G
//   low-level open, every object read, 100k  0.41 s  25.9 MB
//   pdfinfo -url, 10k                 0.09-0.11 s user + 0.03-0.04 sys  32.8 MB  0.73 G
//   pdfinfo -url, 100k                0.99-1.07 s user + 0.27 sys      247 MB
//   at 03:44, load 42 to 45, one after the other:
//   ours, links_10k.pdf               124 ms
//   pdfinfo -url, 10k                 0.10-0.11 s user + 0.01-0.03 sys
//   pikepdf (walk_links.py), 10k      1.86 s user + 0.27 sys  116 MB
//
// Against the goals: pdfinfo -url's CPU about 1.0x-1.2x at 10k (goal 1x:
// at the bound by CPU, not met by instructions, 1.45x, from 2.9x);
// 0.06x pikepdf's CPU (goal 0.1x, met); 100k against 10k 10.8x CPU and
// 9.8x by instructions (goal at most 11x, met; 12.2x before); peak
// memory 1.12x the low-level open (goal 1.5x, met; the kept looks are
// bounded at 4 MiB of estimate); a loaded link holds 670 bytes of heap
// against a low-level estimate of 4,465 (goal at most 400 beyond it, met).
// Each annotation is now read twice, not four times: once when CollectPages
// builds its page (the page's "Annots" tests every element as a field and
// as an annotation), once when the walk builds the page again (evicted
// meanwhile) and loads it from that look. One read needs the page's
// "Annots" tested only when read, which the page class decides.
//
// Before, the same shared machine, load average 25 to 29 (`uptime`):
//
//                                   CPU (user)   peak RSS    instructions
//   ours, links_10k.pdf               0.21 s                  2.14 G (whole process)
//   ours, links_100k.pdf              2.58 s      25.9 MB
//   low-level open, every object read, 100k  0.39 s  26.1 MB
//   pikepdf (walk_links.py), 10k      2.03 s     116 MB
//   pikepdf (walk_links.py), 100k    20.1 s      818 MB
//   pdfinfo -url, 10k                 0.11 s      32.8 MB     0.73 G
//   pdfinfo -url, 100k                0.95 s     247 MB
//
// Then: 0.10x pikepdf's CPU at 10k (goal 0.1x, at the bound), 1.9x
// pdfinfo -url's (2.9x by instructions), 100k against 10k 12.2x; peak
// memory 0.99x the low-level open; 1,124 bytes a loaded link. The time
// went to the file layer reading each annotation's object four times
// (perf: the reader and malloc/free about 60 %).
//
// bench_interactive: every rendition of a generated file built through the
// typed classes (the rendition, its clip, file specification, play and
// screen parameters, criteria and players: 17 direct dictionaries each).
// Inputs: make_media_bench.py media_20k.pdf 20000 and media_2k.pdf 2000
// into <build>/bench, or $PLOTMERE_BENCH_DIR.
//
// 2026-12-16, 8-core machine shared with other builds, load average 27 to
// 32 (`uptime`) throughout, so CPU seconds are inflated and the ratios come
// from instruction counts (valgrind --tool=callgrind) as well:
//
//                               CPU (one run)   peak RSS    instructions
//   ours, media_20k.pdf             1.28 s       12.4 MB     5.38 G
//   ours, media_2k.pdf              0.13 s                   0.55 G
//   pikepdf, every key, 20k     35.0 / 49.5 s     643 MB
//   qpdf --json=2 >/dev/null, 20k 6.3 / 6.9 s     614 MB
//   qpdf --json=2, 2k                                         2.35 G
//   pikepdf, every key, 2k                                    10.82 G
//
// Against the goals: 0.03x pikepdf's CPU (goal 0.1x; 0.05x by
// instructions at 2k), 0.2x qpdf's (goal 1x; 0.23x by instructions at 2k), peak memory 0.02x qpdf's (goal 0.5x:
// the typed document evicts built renditions as the walk goes on); 20k
// against 2k: 9.9x CPU, 9.8x instructions (goal at most 11x). The
// benchmark's own repetitions (3): 132 ms and 1306 ms CPU, cv under 0.5 %.
// pikepdf and qpdf ran in the same session, by hand:
//   /usr/bin/time /usr/bin/python3 read_every_key.py media_20k.pdf
//   /usr/bin/time qpdf --json=2 media_20k.pdf >/dev/null

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/core/Module.h"
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/media/Dictionary_Rendition.h"
#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Text.h"

namespace {

using namespace Zorvane;
using namespace Zorvane::Folian;

std::string Input(const char* name)
{
    const char* dir = std::getenv("PLOTMERE_BENCH_DIR");
    return (std::filesystem::path(dir ? dir : ADP_BENCH_DIR) / name).string();
}

// Opens the file and builds every rendition (objects 3 on).
long BuildAll(const std::string& path, long count)
{
    Quelm::WString wide;
    Quelm::U8ToU16(path, wide);
    ADP::Document document(std::make_shared<IO::File>(wide), std::make_shared<COS::StandardSecurityHandler>(""),
                           nullptr);
    long built = 0;
    for (long i = 0; i < count; ++i) {
        ADP::SwapablePtr<ADP::Dictionary_Rendition> rendition(&document, COS::MakeReference(COS::ObjID(3 + i, 0)));
        built += rendition->subtype == ADP::Dictionary_Rendition::Media && rendition->C.IsSet();
    }
    return built;
}

void Renditions(benchmark::State& state, const char* name, long count)
{
    const std::string path = Input(name);
    for (auto _ : state) {
        const long built = BuildAll(path, count);
        if (built != count)
            state.SkipWithError("a rendition did not build");
        benchmark::DoNotOptimize(built);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Every link of every page with its "A", "PA" and "Dest", as the page
// drawer reads them: subtype, "Rect", "QuadPoints", the actions' type and
// URI, the destination.
long WalkLinks(const std::string& path)
{
    Quelm::WString wide;
    Quelm::U8ToU16(path, wide);
    ADP::Document document(std::make_shared<IO::File>(wide), std::make_shared<COS::StandardSecurityHandler>(""),
                           nullptr);
    ADP::SwapablePtr<ADP::Dictionary_Catalog> catalog = document.GetCatalog();
    long links = 0;
    double sum = 0;
    for (const ADP::PageTreeLeaf& leaf : ADP::CollectPages(catalog->Pages)) {
        const ADP::Memory::AutoLockPtr lockPage(leaf.page);
        const auto& annots = leaf.page->Annots;
        if (!annots.IsSet())
            continue;
        const ADP::Memory::AutoLockPtr lockAnnots(annots);
        for (const auto& item : annots->items) {
            if (!item.second.IsSet())
                continue;
            const ADP::Dictionary_Annotation& annotation = *item.second.operator->();
            const ADP::Memory::AutoLockPtr lock(item.second);
            const ADP::Dictionary_Annotation::Link* link = annotation.AsLink();
            if (!link)
                continue;
            ++links;
            sum += annotation.rect.x1 + static_cast<double>(link->QuadCount());
            for (const auto* action : {&link->A, &link->PA}) {
                if (action->IsSet()) {
                    sum += static_cast<double>((*action)->Type());
                    if (const std::string* uri = (*action)->Uri())
                        sum += static_cast<double>(uri->size());
                    if (const auto* go = (*action)->As<ADP::Dictionary_Action::GoTo>(); go && go->D.destination.IsSet())
                        sum += go->D.destination->top;
                }
            }
            if (link->Dest.IsSet())
                sum += link->Dest->top;
        }
    }
    benchmark::DoNotOptimize(sum);
    return links;
}

void Links(benchmark::State& state, const char* name, long count)
{
    const std::string path = Input(name);
    for (auto _ : state) {
        const long links = WalkLinks(path);
        if (links != count)
            state.SkipWithError("a link did not build");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The heap a loaded link holds beyond the low-level estimate of its object:
// every link of links_10k.pdf loaded with its actions and destination and
// kept (the document's budget raised so that none is evicted).
void LinkBytes(benchmark::State& state)
{
    const std::string path = Input("links_10k.pdf");
    for (auto _ : state) {
        Quelm::WString wide;
        Quelm::U8ToU16(path, wide);
        ADP::Document document(std::make_shared<IO::File>(wide),
                               std::make_shared<COS::StandardSecurityHandler>(""), nullptr);
        const std::vector<ADP::PageTreeLeaf> pages = ADP::CollectPages(document.GetCatalog()->Pages);
        std::vector<ADP::SwapablePtr<ADP::Dictionary_Annotation>> links;
        for (const ADP::PageTreeLeaf& leaf : pages) {
            for (const auto& item : leaf.page->Annots->items)
                links.push_back(item.second);
        }
        state.PauseTiming();
        double estimate = 0;
        for (const auto& link : links)
            estimate += static_cast<double>(ADP::Memory::EstimatedBytes(
                *document.GetFileDocument().ReadIndirectObjectByID(link.GetObjID())));
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        std::vector<std::unique_ptr<ADP::Memory::AutoLockPtr>> locks;
        for (const auto& link : links) {
            const ADP::Dictionary_Annotation::Link* group = link->AsLink();
            locks.push_back(std::make_unique<ADP::Memory::AutoLockPtr>(link));
            for (const auto* action : {&group->A, &group->PA}) {
                if (action->IsSet())
                    benchmark::DoNotOptimize((*action)->Type());
            }
            if (group->Dest.IsSet())
                benchmark::DoNotOptimize(group->Dest->top);
        }
        state.PauseTiming();
        const double held_bytes = static_cast<double>(mallinfo2().uordblks - before);
        state.counters["bytes_per_link"] = held_bytes / static_cast<double>(links.size());
        state.counters["estimate_per_link"] = estimate / static_cast<double>(links.size());
        locks.clear();
        state.ResumeTiming();
    }
}

// The low-level peer for memory: the file opened and every object read.
void LowLevelOpen(benchmark::State& state, const char* name)
{
    const std::string path = Input(name);
    for (auto _ : state) {
        Quelm::WString wide;
        Quelm::U8ToU16(path, wide);
        ADP::Document document(std::make_shared<IO::File>(wide),
                               std::make_shared<COS::StandardSecurityHandler>(""), nullptr);
        std::vector<COS::ObjID> ids;
        document.GetFileDocument().GetIndirectObjectIDs(ids);
        std::size_t read = 0;
        for (const COS::ObjID& id : ids)
            read += document.GetFileDocument().ReadIndirectObjectByID(id) != nullptr;
        benchmark::DoNotOptimize(read);
    }
}

BENCHMARK_CAPTURE(Links, links_10k, "links_10k.pdf", 10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Links, links_100k, "links_100k.pdf", 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LowLevelOpen, links_100k, "links_100k.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK(LinkBytes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Renditions, media_2k, "media_2k.pdf", 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Renditions, media_20k, "media_20k.pdf", 20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    Quelm::WString libDir;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    if (ADP::Initialize({libDir}, u"").HasErrors())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ADP::UnInitialize();
    return 0;
}
