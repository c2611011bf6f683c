// The engine's fonts beside fontconfig and bare FreeType, run by hand:
//
//     cmake --build build --target bench_engine_fonts && build/bin/bench_engine_fonts
//
//   FcLoadAndList          FcInitLoadConfigAndFonts + FcFontList with the
//                          registry's object set (what FontEnum_Init holds)
//   FontEnumInit           FontEnum_Init + FontEnum_UnInit, the registry
//                          built from nothing each time
//   FcMatchNames           FcFontMatch of the names below (pattern with the
//                          family, FcConfigSubstitute, FcDefaultSubstitute),
//                          on a configuration loaded once
//   FontEnumGetMatch       FontEnum_GetMatch of the same names
//   GetFontID              an existing entry's id in a table of 50
//   CharAdvanceCached      codes 32-126, already measured
//   FtCharIndexLoadGlyph   FT_Get_Char_Index + FT_Load_Glyph (unscaled) of
//                          the codes 0x100-0x24F, Unicode charmap selected
//   CharAdvanceUncached    GetCharAdvance of the same codes (above 0xFF,
//                          never cached)
//   FiftyTrackersOneFont   50 entries of one font, each measured once:
//                          files read, distinct byte copies, heap growth
//                          (mallinfo2) against a table whose trackers read
//                          their own (Unshared)
//
// All in process CPU time, font Liberation Sans. Instructions per
// iteration, which load does not move: collect inside one benchmark and
// divide by the iterations it ran (printed when PLOTMERE_BENCH_ITERATIONS
// is set), e.g.
//
//     PLOTMERE_BENCH_ITERATIONS=1 valgrind --tool=callgrind --collect-atstart=no
//       --toggle-collect='*::FontEnumInit(*' build/bin/bench_engine_fonts --benchmark_filter='^FontEnumInit/'
//
// Figures and goals: see the end of this file.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontMatching.h"
#include "vexel/core/fonts/FontRegistry.h"
#include "vexel/core/fonts/FontTracker.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/fonts/FreeType.h"

namespace Zorvane::Vexel {
namespace {

using Quelm::WString;

// Names as documents give them: standard, PostScript-style, symbol and
// commercial families, and ones nothing installed answers.
const char* const kNames[] = {"Arial",        "ArialMT",         "Arial-BoldMT",  "TimesNewRomanPSMT",
                              "Times-Roman",  "Times-Bold",      "Helvetica",     "Helvetica-Oblique",
                              "CourierNewPSMT", "Courier",       "Symbol",        "Calibri",
                              "Cambria",      "Verdana",         "Georgia",       "Garamond",
                              "Liberation Sans", "DejaVu Sans",  "MinionPro-Regular", "Frutiger-Light"};

// Iterations run per benchmark, the calibration runs included.
std::map<std::string, long>& Totals()
{
    static std::map<std::string, long> totals;
    return totals;
}
void Tally(const benchmark::State& state, const char* name) { Totals()[name] += long(state.iterations()); }

WString Wide(const char* text) { return WString(text, text + std::strlen(text)); }

// The registry for the benchmarks that need one.
struct Registry {
    Registry() { FontEnum_Init(); }
    ~Registry() { FontEnum_UnInit(); }
};

std::string FontFile()
{
    const auto files = FindSystemFontFiles();
    const auto it = files->byName.find(u"Liberation Sans");
    return it == files->byName.end() ? std::string() : it->second.file;
}

std::shared_ptr<Font> LiberationSans()
{
    auto font = std::make_shared<Font>();
    font->name = u"Liberation Sans";
    font->primary = {u"Liberation Sans", u"Liberation Sans", u""};
    font->alternative = {u"Arial Unicode MS", u"Arial Unicode MS", u""};
    return font;
}

void FcLoadAndList(benchmark::State& state)
{
    for (auto _ : state) {
        FcConfig* config = FcInitLoadConfigAndFonts();
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_FULLNAME,
                                                FC_FULLNAMELANG, FC_FILE, FC_FONTFORMAT, FC_INDEX, FC_WEIGHT,
                                                FC_SLANT, static_cast<char*>(nullptr));
        FcFontSet* set = FcFontList(config, pattern, objects);
        benchmark::DoNotOptimize(set->nfont);
        FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        FcConfigDestroy(config);
    }
    Tally(state, "FcLoadAndList");
}

void FontEnumInit(benchmark::State& state)
{
    for (auto _ : state) {
        FontEnum_Init();
        benchmark::DoNotOptimize(GetRegisteredFonts().size());
        FontEnum_UnInit();
    }
    Tally(state, "FontEnumInit");
}

void FcMatchNames(benchmark::State& state)
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    for (auto _ : state) {
        for (const char* name : kNames) {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(config, pattern, &result);
            benchmark::DoNotOptimize(match);
            if (match)
                FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kNames));
    FcConfigDestroy(config);
    Tally(state, "FcMatchNames");
}

void FontEnumGetMatch(benchmark::State& state)
{
    const Registry registry;
    std::vector<WString> names;
    for (const char* name : kNames)
        names.push_back(Wide(name));
    WString name, face, third;
    int matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const WString& wanted : names)
            matched += FontEnum_GetMatch(wanted, false, name, face, third);
    }
    state.counters["matched"] = matched;
    state.SetItemsProcessed(state.iterations() * std::size(kNames));
    Tally(state, "FontEnumGetMatch");
}

// Five families, ten sizes each.
struct FiftyEntries {
    FontTrackers table;
    std::vector<std::shared_ptr<Font>> fonts;
    std::vector<double> sizes;
    FiftyEntries()
    {
        for (const char16_t* family : {u"Arial", u"Times New Roman", u"Courier New", u"Liberation Sans", u"Symbol"}) {
            auto font = std::make_shared<Font>();
            font->name = family;
            font->primary = {family, family, u""};
            font->alternative = {u"Arial Unicode MS", u"Arial Unicode MS", u""};
            fonts.push_back(font);
        }
        for (int i = 0; i < 10; ++i)
            sizes.push_back(6.0 + 1.5 * i);
        for (const auto& font : fonts)
            for (double size : sizes)
                table.GetFontID(font, size, 0, false);
    }
};

void GetFontID(benchmark::State& state)
{
    FiftyEntries entries;
    if (entries.table.GetFontCount() != 50)
        state.SkipWithError("the table does not hold 50 entries");
    unsigned sum = 0;
    for (auto _ : state) {
        for (const auto& font : entries.fonts)
            for (double size : entries.sizes)
                sum += entries.table.GetFontID(font, size, 0, false);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 50);
    Tally(state, "GetFontID");
}

void CharAdvanceCached(benchmark::State& state)
{
    const Registry registry;
    FontTrackers table;
    const FontTrackerPtr tracker = table.GetFontTracker(table.GetFontID(LiberationSans(), 10, 0, false));
    for (std::uint16_t code = 32; code < 127; ++code)
        tracker->GetCharAdvance(code, 0.5);
    double sum = 0;
    for (auto _ : state) {
        for (std::uint16_t code = 32; code < 127; ++code)
            sum += tracker->GetCharAdvance(code, 0.5);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 95);
    Tally(state, "CharAdvanceCached");
}

constexpr std::uint32_t kUncachedFirst = 0x100, kUncachedEnd = 0x250;

void FtCharIndexLoadGlyph(benchmark::State& state)
{
    const Registry registry;
    std::ifstream in(FontFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (bytes.empty() || FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0,
                           &face) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        state.SkipWithError("FreeType cannot open Liberation Sans");
        return;
    }
    long sum = 0;
    for (auto _ : state) {
        for (std::uint32_t code = kUncachedFirst; code < kUncachedEnd; ++code) {
            const FT_UInt glyph = FT_Get_Char_Index(face, code);
            if (glyph != 0 && FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0)
                sum += face->glyph->metrics.horiAdvance;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * (kUncachedEnd - kUncachedFirst));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    Tally(state, "FtCharIndexLoadGlyph");
}

void CharAdvanceUncached(benchmark::State& state)
{
    const Registry registry;
    FontTrackers table;
    const FontTrackerPtr tracker = table.GetFontTracker(table.GetFontID(LiberationSans(), 10, 0, false));
    tracker->GetCharAdvance(u'A', 0.5); // the face opened
    double sum = 0;
    for (auto _ : state) {
        for (std::uint32_t code = kUncachedFirst; code < kUncachedEnd; ++code)
            sum += tracker->GetCharAdvance(static_cast<std::uint16_t>(code), 0.5);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * (kUncachedEnd - kUncachedFirst));
    Tally(state, "CharAdvanceUncached");
}

// Heap bytes in use (small blocks and mapped ones).
double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

void FiftyTrackers(benchmark::State& state, bool shared)
{
    const Registry registry;
    const auto font = LiberationSans();
    const double fileBytes = double(std::ifstream(FontFile(), std::ios::binary | std::ios::ate).tellg());
    double growth = 0, copies = 0, reads = 0;
    for (auto _ : state) {
        const double before = HeapInUse();
        FontTrackers table;
        auto library = std::make_shared<FreeType::Library>();
        std::vector<FontTrackerPtr> entries;
        for (int i = 0; i < 50; ++i) {
            // The unshared trackers read the file each (no cache).
            FontTrackerPtr entry =
                shared ? table.GetFontTracker(table.GetFontID(font, 10 + i, 0, false))
                       : std::make_shared<FontTracker>(library, font->primary.name, font->primary.face, u"", 10 + i, 0,
                                                       false, false, false, false);
            entry->GetCharAdvance(u'A', 0.5);
            entries.push_back(std::move(entry));
        }
        growth = HeapInUse() - before;
        std::set<const FontBytes*> distinct;
        for (const auto& entry : entries)
            distinct.insert(entry->FindFontBytes().get());
        copies = double(distinct.size());
        reads = shared ? double(table.GetFontDataCache()->GetReadCount()) : copies;
    }
    state.counters["file_kB"] = fileBytes / 1024;
    state.counters["copies"] = copies;
    state.counters["files_read"] = reads;
    state.counters["heap_growth_kB"] = growth / 1024;
    Tally(state, shared ? "FiftyTrackersOneFont" : "FiftyTrackersUnshared");
}

void FiftyTrackersOneFont(benchmark::State& state) { FiftyTrackers(state, true); }
void FiftyTrackersUnshared(benchmark::State& state) { FiftyTrackers(state, false); }

// Interleaved: each peer right beside ours.
BENCHMARK(FcLoadAndList)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(FontEnumInit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(FcMatchNames)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(FontEnumGetMatch)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(GetFontID)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(CharAdvanceCached)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(FtCharIndexLoadGlyph)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(CharAdvanceUncached)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(FiftyTrackersOneFont)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(FiftyTrackersUnshared)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

} // namespace
} // namespace Zorvane::Vexel

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (std::getenv("PLOTMERE_BENCH_ITERATIONS"))
        for (const auto& [name, count] : Zorvane::Vexel::Totals())
            std::fprintf(stderr, "iterations %s %ld\n", name.c_str(), count);
    return 0;
}

// Figures (RelWithDebInfo, process CPU time, medians of five; the peers ran
// interleaved in the same run; 2026-12-16, the shared 8-core machine under
// a load average of 23 to 40 (other builds), so every timing is rough and
// the callgrind instructions per iteration, which load does not move, are
// given beside them; 140 installed faces, Liberation Sans 401 kB):
//
//   FontEnum_Init against FcInitLoadConfigAndFonts + FcFontList
//     15:27 (load 24-30)  13.1 ms against 12.4 ms: 1.06x
//     15:35 (load 27-33)  16.3 ms against 15.7 ms: 1.04x
//     instructions        38.0 M against 31.8 M: 1.19x
//     Goal 1.2x: met. Of the extra 6.2 M, the installed-style list (sort,
//     aliases) takes 2.8 M and the slot matching, which splits each slot's
//     name again for every record, about 3 M.
//   FontEnum_GetMatch of 20 names against FcFontMatch of the same
//     15:27               22.1 us against 3315 us: 0.007x
//     15:35               47.0 us against 4878 us: 0.010x
//     instructions        1.70 M against 66.0 M (set-up included): 0.03x
//     Goal 1.0x: met.
//   GetFontID, 50 entries, each asked for in turn
//     15:27 1.61 us / 50 = 32 ns; 15:35 1.56 us / 50 = 31 ns. Goal 60 ns:
//     met (the linear search over 50 entries stays; no index is needed).
//   GetCharAdvance cached (codes 32-126)
//     15:27 0.638 us / 95 = 6.7 ns; 15:35 0.643 us / 95 = 6.8 ns. Goal
//     20 ns: met (under the tracker's lock, uncontended).
//   GetCharAdvance uncached (0x100-0x24F) against FT_Get_Char_Index +
//   FT_Load_Glyph
//     before the charmap was kept (15:27)   161 us against 133 us: 1.21x
//     after (15:32, load 40, two runs)      164 against 154 us: 1.06x;
//                                           160 against 158 us: 1.01x
//     after (15:35, a build beside)         210 against 162 us: 1.30x
//     instructions, after                   5.05 M against 5.43 M: 0.93x
//     Goal 1.2x: met by instructions and in the quieter runs. A tracker
//     now selects the Unicode (or symbol) charmap once instead of on every
//     query.
//   50 trackers of one font (FiftyTrackersOneFont)
//     1 file read, 1 copy of the bytes, 877 kB of heap: the 401 kB font
//     once and 50 faces of about 9.5 kB. A table whose trackers each read
//     the font (FiftyTrackersUnshared): 50 reads, 50 copies, 20,532 kB.
//     Goal (one copy): met.
