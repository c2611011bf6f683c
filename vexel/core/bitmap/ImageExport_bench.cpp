// The bitmap's PNG encoding beside FreeImage's own, run by hand:
//
//     cmake --build build --target bench_image_export && build/bin/bench_image_export
//
//   EncodePng          Bitmap::Encode(4) of a 1275 x 1650 RGB page (150 dpi
//                      letter): the FreeImage image made from the rows, the
//                      PNG written to memory, the bytes copied out
//   FreeImageSavePng   FreeImage_SaveToMemory of the same page already in a
//                      FreeImage bitmap (FIF_PNG, flags 0)
//
// Figures (RelWithDebInfo, 2026-12-16 10:00 UTC, process CPU time; the
// shared 8-core machine under a load average of 29 to 30, the two run
// interleaved, 5 repetitions each, so the times are rough):
//   EncodePng median 90.8 ms (mean 93.1, cv 6 %), FreeImageSavePng median
//   103 ms (mean 96.7, cv 17 %): about 0.94x to 0.96x (goal 1.1x).
// Load-independent (valgrind --tool=callgrind, one encoding each, counted
// inside Bitmap::Encode(int) and inside FreeImage_SaveToMemory):
//   ours 878.5 M instructions, FreeImage_SaveToMemory 844.3 M: 1.04x. The
//   difference is the row and channel copy into the FreeImage image
//   (27.4 M) and the copy of the bytes out of the memory stream (8.3 M).

#include <FreeImage.h>

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "folian/dal/module/Module.h"
#include "vexel/core/bitmap/Bitmap.h"

namespace Zorvane::Vexel {
namespace {

constexpr std::uint32_t kWidth = 1275, kHeight = 1650;

// White paper with dark text-like runs and a grey gradient box, as a
// rendered page looks to the encoder.
Bitmap MakePage()
{
    Bitmap page(kWidth, kWidth * 3, kHeight, 2, false);
    std::uint32_t seed = 12345;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        std::uint8_t* row = &page.GetPixels()[std::size_t(y) * kWidth * 3];
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            std::uint8_t v = 255;
            if (y % 24 < 12 && x > 100 && x < 1175 && (seed >> 16) % 5 == 0)
                v = std::uint8_t((seed >> 8) & 0x3F);
            if (y > 1200 && y < 1500 && x > 200 && x < 1000)
                v = std::uint8_t(128 + (x - 200) / 8);
            row[x * 3] = row[x * 3 + 1] = v;
            row[x * 3 + 2] = std::uint8_t(v / 2 + 100);
        }
    }
    return page;
}

struct Library {
    Library() { (void)Folian::DAL::Initialize({}, u""); }
    ~Library() { (void)Folian::DAL::UnInitialize(); }
};

void EncodePng(benchmark::State& state)
{
    const Library library;
    const Bitmap page = MakePage();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> png = page.Encode(4);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = double(bytes);
}

void FreeImageSavePng(benchmark::State& state)
{
    const Library library;
    const Bitmap page = MakePage();
    FIBITMAP* dib = FreeImage_Allocate(kWidth, kHeight, 24);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, kHeight - 1 - y);
        const std::uint8_t* source = &page.GetPixels()[std::size_t(y) * kWidth * 3];
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            line[x * 3 + FI_RGBA_RED] = source[x * 3];
            line[x * 3 + FI_RGBA_GREEN] = source[x * 3 + 1];
            line[x * 3 + FI_RGBA_BLUE] = source[x * 3 + 2];
        }
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        FIMEMORY* memory = FreeImage_OpenMemory();
        FreeImage_SaveToMemory(FIF_PNG, dib, memory, 0);
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        bytes = size;
        benchmark::DoNotOptimize(data);
        FreeImage_CloseMemory(memory);
    }
    state.counters["png_bytes"] = double(bytes);
    FreeImage_Unload(dib);
}

BENCHMARK(EncodePng)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(FreeImageSavePng)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
} // namespace Zorvane::Vexel

BENCHMARK_MAIN();
