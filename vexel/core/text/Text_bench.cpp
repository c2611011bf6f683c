// Plain-text input against its peers, run by hand:
//   cmake --build build --target bench_text && build/bin/bench_text
// Each peer runs as a child process; its CPU time (user + system, from
// getrusage of the children) is the "child_cpu_s" counter, and ours is the
// benchmark's CPU time.
//
// Figures (Debian 12, 8 cores shared with other builds: load average 30-43
// during the run, so CPU times, not wall times, are compared, with
// callgrind instruction ratios beside): see the end of this file.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "quelm/Text.h"
#include "vexel/core/text/parser/Document.h"
#include "vexel/core/text/parser/Font.h"
#include "vexel/core/text/parser/FontCollector.h"
#include "vexel/core/text/render/Renderer.h"

namespace {

using namespace Zorvane::Vexel::Text::Parser;
namespace Quelm = Zorvane::Quelm;

const std::string kFolder = std::string(PLOTMERE_BINARY_DIR) + "/bench-text";
const Box kLetter{0, 0, 612, 792};
const Margins kMargins{36, 36, -36, -36};

double ChildrenCpu()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// A UTF-8 text of about `bytes` bytes: CR LF lines with tabs and accents.
const std::string& MakeText(std::size_t megabytes)
{
    static std::string paths[1024];
    std::string& path = paths[megabytes];
    if (!path.empty())
        return path;
    std::filesystem::create_directories(kFolder);
    path = kFolder + "/text-" + std::to_string(megabytes) + "mb.txt";
    if (!std::filesystem::exists(path)) {
        std::mt19937 random(megabytes);
        const char* words[] = {"caf\xC3\xA9", "na\xC3\xAFve", "r\xC3\xA9sum\xC3\xA9", "plain", "text", "page",
                               "line", "\xC3\xBC" "ber", "stra\xC3\x9F" "e", "drawing"};
        // With a mark, so that it reads as UTF-8.
        std::string text = "\xEF\xBB\xBF";
        text.reserve(megabytes << 20);
        // At least one line, so that the 0 MB file is the smallest page.
        do {
            const int count = 4 + random() % 10;
            for (int i = 0; i < count; ++i) {
                text += words[random() % 10];
                text += (random() % 5 == 0) ? '\t' : ' ';
            }
            text += "\r\n";
        } while (text.size() < (megabytes << 20));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

// The same text with a mark in UTF-16LE, and in Windows-1252.
std::string Converted(std::size_t megabytes, const char* kind)
{
    const std::string source = MakeText(megabytes);
    const std::string path = kFolder + "/text-" + std::to_string(megabytes) + "mb-" + kind + ".txt";
    if (!std::filesystem::exists(path)) {
        const std::string command =
            std::string(kind) == "utf16"
                ? "{ printf '\\377\\376'; tail -c +4 '" + source + "' | iconv -f UTF-8 -t UTF-16LE; } > '" + path + "'"
                : "tail -c +4 '" + source + "' | iconv -f UTF-8 -t CP1252 > '" + path + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    return path;
}

void Paginate(benchmark::State& state, const std::string& path)
{
    const Quelm::WString wide(path.begin(), path.end());
    // The process builds its installed-font list once; BM_FontCollector
    // times that.
    Font::FontCollector::GetInstance();
    std::size_t pages = 0;
    for (auto _ : state) {
        Document document(wide, "Courier New", kLetter, kMargins, 0, 10);
        pages = document.GetPageCount();
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

void BM_PaginateUtf8(benchmark::State& state) { Paginate(state, MakeText(state.range(0))); }
void BM_PaginateUtf16(benchmark::State& state) { Paginate(state, Converted(state.range(0), "utf16")); }
void BM_PaginateCp1252(benchmark::State& state) { Paginate(state, Converted(state.range(0), "cp1252")); }

void Child(benchmark::State& state, const std::string& command)
{
    const double before = ChildrenCpu();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the peer failed");
    }
    state.counters["child_cpu_s"] = (ChildrenCpu() - before) / static_cast<double>(state.iterations());
}

void BM_Iconv(benchmark::State& state)
{
    Child(state, "iconv -f UTF-8 -t UTF-16LE '" + MakeText(state.range(0)) + "' > /dev/null");
}
void BM_WcL(benchmark::State& state) { Child(state, "wc -l '" + MakeText(state.range(0)) + "' > /dev/null"); }

// One read in a fresh child process per iteration, as each peer run is:
// its CPU time (user + system) and peak resident memory, from wait4. On
// this virtual machine every first touch of a 4 KiB page costs about 35 us,
// so a fresh process pays for its 200 MB of page texts, while repeated
// reads in one process mostly reuse freed memory.
struct ChildRead {
    double cpu = 0;
    double peakMb = 0;
    bool ok = false;
};

ChildRead ReadInChild(const std::string& path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const Quelm::WString wide(path.begin(), path.end());
        Document document(wide, "Courier New", kLetter, kMargins, 0, 10);
        _exit(document.GetPageCount() > 0 ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    ChildRead read;
    read.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    read.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec / 1e6;
    read.peakMb = usage.ru_maxrss / 1024.0;
    return read;
}

// Each iteration also reads a one-line file in a child of its own, right
// before the large one: a child's fixed cost (the chosen font file read
// whole, the process itself) is "fixed_cpu_s", and "ms_per_mb_above_fixed"
// is the per-byte cost that compares across file sizes.
void PaginateInChild(benchmark::State& state, const std::string& path)
{
    // The installed-font list is built before the fork, as in Paginate:
    // BM_FontCollector times it (70-270 ms of a child's CPU at load 22).
    Font::FontCollector::GetInstance();
    const std::string& tiny = MakeText(0);
    double cpu = 0, fixed = 0, peak = 0;
    for (auto _ : state) {
        const ChildRead small = ReadInChild(tiny);
        const ChildRead read = ReadInChild(path);
        if (!small.ok || !read.ok)
            state.SkipWithError("the read failed");
        fixed += small.cpu;
        cpu += read.cpu;
        peak = std::max(peak, read.peakMb);
    }
    const double n = static_cast<double>(state.iterations());
    const double megabytes = std::filesystem::file_size(path) / 1048576.0;
    state.counters["child_cpu_s"] = cpu / n;
    state.counters["fixed_cpu_s"] = fixed / n;
    state.counters["child_ms_per_mb"] = 1000 * cpu / n / megabytes;
    state.counters["ms_per_mb_above_fixed"] = 1000 * (cpu - fixed) / n / megabytes;
    state.counters["peak_mb"] = peak;
    state.counters["file_mb"] = megabytes;
}

void BM_ChildUtf8(benchmark::State& state) { PaginateInChild(state, MakeText(state.range(0))); }
void BM_ChildUtf16(benchmark::State& state) { PaginateInChild(state, Converted(state.range(0), "utf16")); }
void BM_ChildCp1252(benchmark::State& state) { PaginateInChild(state, Converted(state.range(0), "cp1252")); }

// A full page: 72 lines of 90 characters at 144 dpi in gray.
std::string FullPageText()
{
    std::string line;
    for (int i = 0; i < 90; ++i)
        line += static_cast<char>('!' + (i * 7) % 94);
    std::string text;
    for (int n = 0; n < 72; ++n)
        text += line.substr(n % 5) + line.substr(0, n % 5) + "\n";
    return text;
}

void BM_RenderFullPage(benchmark::State& state)
{
    std::filesystem::create_directories(kFolder);
    const std::string path = kFolder + "/fullpage.txt";
    std::string text;
    for (int page = 0; page < 50; ++page)
        text += FullPageText();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    const Document document(Quelm::WString(path.begin(), path.end()), "Courier New", kLetter, kMargins, 0, 10);
    const auto page = document.GetPage(1);
    const Box box = page->GetBox();
    const int width = static_cast<int>(box.Width() * 2), height = static_cast<int>(box.Height() * 2);
    std::vector<unsigned char> pixels(std::size_t(width) * height);
    unsigned n = 0;
    for (auto _ : state) {
        document.GetPage(1 + n++ % 50)->Render(pixels.data(), pixels.size(), width, height, false, {}, -width, box,
                                               box, 0, 2.0, nullptr);
    }
    state.counters["pages"] = static_cast<double>(document.GetPageCount());
}

// pdftoppm on a 50-page pycairo twin of the same pages; per page.
void BM_PdftoppmPage(benchmark::State& state)
{
    const std::string pdf = kFolder + "/fullpage.pdf";
    if (!std::filesystem::exists(pdf)) {
        const std::string script = kFolder + "/twin.py";
        std::FILE* f = std::fopen(script.c_str(), "w");
        std::fprintf(f,
                     "import cairo\n"
                     "lines = open('%s/fullpage.txt').read().split('\\n')[:-1]\n"
                     "s = cairo.PDFSurface('%s', 612, 792)\n"
                     "c = cairo.Context(s)\n"
                     "c.select_font_face('Liberation Mono'); c.set_font_size(10)\n"
                     "for p in range(50):\n"
                     "    for n, line in enumerate(lines[p*72:(p+1)*72], 1):\n"
                     "        c.move_to(36, 36 + 10*n); c.show_text(line)\n"
                     "    c.show_page()\n"
                     "s.finish()\n",
                     kFolder.c_str(), pdf.c_str());
        std::fclose(f);
        if (std::system((std::string(PLOTMERE_PYTHON) + " " + script).c_str()) != 0)
            std::abort();
    }
    const double before = ChildrenCpu();
    for (auto _ : state) {
        if (std::system(("pdftoppm -r 144 -gray '" + pdf + "' " + kFolder + "/ppm").c_str()) != 0)
            state.SkipWithError("pdftoppm failed");
    }
    state.counters["child_cpu_s_per_page"] = (ChildrenCpu() - before) / static_cast<double>(state.iterations()) / 50;
}

void BM_FontCollector(benchmark::State& state)
{
    for (auto _ : state) {
        const Font::FontCollector collector;
        benchmark::DoNotOptimize(collector.GetFaces().size());
    }
}

void BM_FcScan(benchmark::State& state)
{
    Child(state, "fc-scan --format '%{file}\\n' /usr/share/fonts /usr/local/share/fonts > /dev/null 2>&1");
}

BENCHMARK(BM_PaginateUtf8)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginateUtf16)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginateCp1252)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iconv)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WcL)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChildUtf8)->Arg(1)->Arg(10)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChildUtf16)->Arg(10)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChildCp1252)->Arg(10)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFullPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdftoppmPage)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontCollector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FcScan)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Figures of 2026-12-17, 03:14-03:16 UTC, load average 11.9-15.1 on 8
// cores, three rounds in turn with fc-scan, after plain Type 1 fonts are
// read by the collector's own reader (PlainType1.cpp: the clear header,
// then the eexec part decrypted only where its tokens are, the glyph
// programs stepped over; FreeType only for the 4 of 70 installed Type 1
// files it does not take, the two symbol fonts with their own encodings):
//   Installed-font collector: 26.3 / 24.4 / 23.5 ms CPU against fc-scan's
//   167 / 161 / 161 ms of child CPU: 0.16x / 0.15x / 0.15x. Goal at most
//   0.25x: met (0.28-0.29x in a first, slower version of the reader).
//   Instructions (callgrind, FontCollector::FontCollector once): 168.9 M
//   against fc-scan's 972.0 M: 0.17x (0.50x before). Of ours: the Type 1
//   reader 72.6 M (the glyph programs' cipher steps eight bytes a lane),
//   the registry stand-in's listing 36.4 M, fontconfig's face list 31.9 M
//   and folders 27.7 M, FT_Open_Face 18.8 M (74 faces).
//
// Figures of 2026-12-17, 02:03-02:05 UTC, load average 0.89-0.97 (quiet),
// three rounds in turn with iconv and fc-scan:
//   100 MB UTF-8, fresh child: 0.801 / 0.775 / 0.614 s CPU against iconv's
//   0.645 / 0.738 / 0.738 s: 1.24x / 1.05x / 0.83x (goal at most 2x: met).
//   Per byte, 10 MB against 100 MB: 7.12 / 9.28 / 8.04 against 8.01 / 7.75
//   / 6.14 ms/MB: 0.89x / 1.20x / 1.31x; above the one-line read's fixed
//   cost (2.6-3.2 ms) 0.85x / 1.16x / 1.26x. Goal within 1.2x: met in two
//   rounds of three; the rounds' own spread (6.1 to 8.0 ms/MB at 100 MB)
//   is as large as the gap. By instructions 1.00x (below).
//   Installed-font collector: 94.3 / 67.6 / 67.9 ms against fc-scan's
//   215 / 193 / 166 ms of child CPU: 0.44x / 0.35x / 0.41x. Goal at most
//   0.25x: NOT met (by instructions 490 M against 972 M, 0.50x; 86 % of
//   ours is FT_Open_Face, most of it on the Type 1 faces).
//
// Figures of 2026-12-17, 00:25-00:27 UTC, load average 15-20 on 8 cores
// (other builds starting), two or three rounds in turn with iconv; each
// large read follows a one-line read in a child of its own:
//   100 MB UTF-8, fresh child: 0.475 / 0.509 / 0.510 s CPU against iconv's
//   0.392 / 0.404 / 0.390 s: 1.21x / 1.26x / 1.31x (goal at most 2x: met).
//   Per byte, 10 MB against 100 MB: 5.06 / 5.88 / 5.10 against 4.75 / 5.09
//   / 5.10 ms/MB: 1.07x / 1.15x / 1.00x (goal within 1.2x: met); above the
//   one-line read's fixed cost (1.6-2.6 ms here, where the 1 MB child of
//   the last figures paid 60-130 ms) 4.80 / 5.68 / 4.88 against 4.74 /
//   5.07 / 5.08 ms/MB.
//   UTF-16LE (18 and 182 MB): 2.51 / 2.32 against 2.15 / 2.31 ms/MB, 0.39-
//   0.42 s for 182 MB, peak 207.7 MB; Windows-1252 (9 and 91 MB): 3.85 /
//   4.02 against 4.04 / 3.87 ms/MB, peak 109.7 MB; UTF-8 peak 117.7 MB
//   (limit 252).
//   Instructions (callgrind, Document::Document only, one read in
//   process): 10 MB 366.59 M, 100 MB 3,659.59 M: 36.66 against 36.60 M a
//   MB, 1.00x.
//
// Figures of 2026-12-16, 19:22-19:26 UTC, load average 19-23 on 8 cores,
// three rounds in turn with the peers, after the page units moved into
// huge-page blocks and each page text is decoded on first use (the
// installed-font list built before each fork, as in BM_Paginate*):
//   100 MB UTF-8, fresh child: 0.739 / 0.730 / 0.950 s CPU;
//   iconv -f UTF-8 -t UTF-16LE: 0.412 / 0.633 / 0.486 s:
//   1.79x / 1.15x / 1.96x. Goal at most 2x iconv: met in every round, by
//   a narrow margin in two (the lead's quiet run before the change: 1.17-1.38
//   s against 0.30-0.35 s, about 4x).
//   With the font list built in each child, as before 19:20 (19:17 UTC,
//   load 21-23): 0.968 / 0.854 / 0.910 s against iconv's 0.429 / 0.468 /
//   0.523 s: 2.26x / 1.82x / 1.74x, the list itself 0.07-0.27 s of it.
//   Peak memory 117.7 MB (limit 2.2 x 100 + 32 = 252): met; it was 205 MB.
//   UTF-16LE (182 MB): 0.80 / 0.65 / 0.93 s, peak 207.7 MB (limit 433).
//   Windows-1252 (91 MB): 1.01 / 0.65 / 0.67 s, peak 109.6 MB.
//   Per byte, 10 MB against 100 MB: 12.9-13.6 against 7.3-9.5 ms/MB, so
//   the raw per-byte goal (within 1.2x) is NOT met: a child's fixed cost
//   (the chosen font file read whole, the process) of 0.06-0.13 s (BM_ChildUtf8/1,
//   1 MB) now shows beside a cheaper read. Above that fixed cost the
//   per-byte cost agrees within 1.1x in the two rounds where the 1 MB child
//   was not disturbed (6.1 against 6.7 and 8.2 against 9.0 ms/MB).
//   Instructions (callgrind, 10 MB UTF-8, Document::Document): 366.6 M
//   (375.4 M before): DecodeUtf8 40 %, the width loop 33 %. An eight-byte
//   ASCII path in DecodeUtf8 was tried and dropped: on this accented text
//   it cost 30 M more. Where the time went: the 4 KiB first touches
//   (about 25,000 faults a 100 MB read, 0.7-0.8 s of user and 0.25-0.36 s
//   of system time for a fresh 100 MB on this machine); the document now
//   maps its blocks with MADV_HUGEPAGE (granted here on madvise) and holds
//   the file's own units, half the bytes of UTF-16 for this text.
//
// Earlier figures of 2026-12-16, 15:30-15:52 UTC, load average 31-43 on 8 cores
// (seven other builds and test runs): CPU times, ours in-process or from
// wait4 of a child, the peers' from getrusage of the children, three rounds
// in turn with the peers. Wall times are not comparable under that load.
//
// Reading and paginating. The goal (at most 2 x iconv) is NOT met by CPU
// time, and is met by instructions:
//   fresh child per read (BM_Child*, mean of 3):
//     UTF-8 with a mark   10 MB  344 ms (34.4 ms/MB)   100 MB 3494 ms (34.9 ms/MB)
//     UTF-16LE            18 MB  333 ms               182 MB 2857 ms
//     Windows-1252         9 MB  299 ms                91 MB 2731 ms
//     iconv -f UTF-8 -t UTF-16LE  10 MB 89 ms   100 MB 563 ms   (6.2x at 100 MB)
//     wc -l                                     100 MB  67 ms
//   in-process repeats (BM_Paginate*) vary with what the allocator keeps:
//     UTF-8 10 MB 77-302 ms, 100 MB 3237-4186 ms.
//   Instructions (valgrind --tool=callgrind, 10 MB UTF-8, load-independent):
//     Document::Document 375.4 M, iconv 444.9 M: 0.84x (1.02x before the
//     page texts were cut with memchr and the extent loop read the advance
//     table; DecodeUtf8 is now 40 % of ours).
//   What holds the CPU time back: this virtual machine (PVM) charges about
//   35-50 us for each first touch of a 4 KiB page: a fresh 200 MB memset
//   takes 1.8 s with 4 KiB pages, round after round, and with transparent
//   huge pages (granted here only on madvise) 0.7 s once, then 0.03 s. A 100 MB read keeps 200 MB of
//   page texts, about 55,000 faults, where iconv streams through one buffer.
//   The page texts are std::u16string, so their memory comes from malloc,
//   which cannot be asked for huge pages without a process-wide setting.
//   Per-byte cost at 10 and 100 MB (fresh children): 1.02x, within 1.2x: met.
//   Peak memory, 100 MB UTF-8: 205.4 MB (limit 2.2 x 100 + 32 = 252): met.
//   Every page text is now allocated at its size (223 MB before).
//
// A full page (72 x 90 characters) at 144 dpi gray, goal at most 1.0x: met.
//   ours 2.83 / 3.28 / 2.99 ms CPU a page; pdftoppm -r 144 -gray (50-page
//   pycairo twin) 24.4 / 24.5 / 26.4 ms a page: 0.12x (167 ms, 5.7x, before).
//   Instructions: 32.4 M a render against pdftoppm's 201 M a page (10.05 G
//   for 50 pages): 0.16x. A glyph is rasterized once per sixteenth-pixel
//   step it meets in a render and blended from its mask.
//
// Installed-font collector, goal at most 0.25x fc-scan: met by CPU time.
//   ours 69.9 / 73.3 / 76.8 ms CPU; fc-scan of /usr/share/fonts 843 / 817 /
//   890 ms child CPU: 0.09x (0.35x before). Instructions: 488.2 M against
//   fc-scan's 972.0 M: 0.50x, as before. The faces are now read through
//   pread as FreeType asks; FreeType's own stream maps each file, and on
//   this machine the mapping's page faults, not the parse, made the cost.
//   86 % of our instructions are still FT_Open_Face; in a FreeType-only
//   scan of the same files the 70 Type 1 faces (.t1 and .pfb) take 88 % of
//   the CPU. The collector must open them to learn their PostScript names
//   and Unicode maps.
