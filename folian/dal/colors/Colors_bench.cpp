// bench_colors, run by hand, never by CTest:
//   build/bin/bench_colors [--benchmark_filter=...]
// Whole-image conversion of 4000 x 4000 8-bit images at one and at all
// threads, beside tificc doing the same; function tuples per second per
// type; the sample routines beside memcpy.
//
// One run on 8 cores at load 23-26 (other builds), MP/s of wall time:
//                        1 thread  all threads  tificc  all / tificc
//   RGB to gray, noise      2.4        4.0        19.0      0.21
//   RGB to gray, runs of 8  8.6       17.9        19.8      0.90
//   CMYK to sRGB, noise     0.85       2.3         2.8      0.82
//   CMYK to sRGB, runs of 8 3.5       11.1        11.8      0.94
//   Lab to sRGB, noise      1.4        5.3          -
// Per pixel of noise one thread spends 160 ns of CPU (RGB to gray) and
// 410 ns (CMYK to sRGB): lcms2 evaluates a double-format transform stage by
// stage for every pixel (half of it in pow for the tone curves), where
// tificc runs an 8-bit precalculated device link (about 24 and 110 ns).
// The packing around the transform is 4 % of the time. Runs of equal pixels
// go through the transform once, and rows go to threads as they come free.
//
// Sampled functions of 16 inputs into 4 outputs (SampledManyInputs), CPU
// time per tuple, one run at load 29 (other builds; figures of a quiet
// machine still to be taken): Size 1 for every input 135 ns (7.4 M tuples
// a second; the evaluation that visited all 2^16 corners for each output
// took about 10 ms a tuple), Size 2 with no input between samples 136 ns,
// with 4 of them between samples 400 ns, with 8 of them 3.3 us: a tuple
// costs its 2^k corners, not 2^16.

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "folian/adp/core/Module.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/colors/Samples.h"
#include "quelm/Text.h"

namespace {

using namespace Zorvane::Folian;
using ADP::ColorSpace;

constexpr std::uint32_t kSide = 4000;

// Random pixels of n bytes, each repeated `run` times (1: noise, the worst
// case; 8: flat stretches as in scans and screenshots).
std::vector<std::uint8_t> Noise(std::size_t size, std::size_t n = 1, std::size_t run = 1)
{
    std::mt19937 rng(7);
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t p = 0; p < size; p += n * run)
        for (std::size_t c = 0; c < n; ++c) {
            const auto b = static_cast<std::uint8_t>(rng());
            for (std::size_t r = 0; r < run && p + r * n + c < size; ++r)
                bytes[p + r * n + c] = b;
        }
    return bytes;
}

DAL::Colors& Converter()
{
    static DAL::Functions functions;
    static DAL::Colors colors(nullptr, &functions);
    return colors;
}

void Image(benchmark::State& state, std::int32_t family, std::int32_t kind)
{
    DAL::Colors& colors = Converter();
    colors.SetThreadCount(static_cast<int>(state.range(0)));
    DAL::ColorSpacePtr space(new ColorSpace(family));
    if (family == ColorSpace::Lab) {
        space->WhitePoint[0] = 0.9505;
        space->WhitePoint[2] = 1.089;
    }
    const std::uint8_t n = colors.GetCompNum(space), m = DAL::Colors::GetCompNum(kind);
    const std::vector<std::uint8_t> source = Noise(std::size_t(kSide) * kSide * n, n, state.range(1));
    std::vector<std::uint8_t> target(std::size_t(kSide) * kSide * m);
    DAL::LookupTable table;
    for (auto _ : state)
        colors.ConvertWholeImage(kSide, kSide, space, 0, {}, 8, kSide * n, source.data(), source.size(), kind, false,
                                 8, kSide * m, target.data(), target.size(), {}, {}, table);
    state.counters["MP/s"] = benchmark::Counter(double(kSide) * kSide * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}

void RgbToGray(benchmark::State& state) { Image(state, ColorSpace::DeviceRGB, DAL::Gray18); }
void CmykToSrgb(benchmark::State& state) { Image(state, ColorSpace::DeviceCMYK, DAL::SRGB); }
void LabToSrgb(benchmark::State& state) { Image(state, ColorSpace::Lab, DAL::SRGB); }
// Arguments: threads (0: all), run length of equal pixels.
BENCHMARK(RgbToGray)->ArgsProduct({{1, 0}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CmykToSrgb)->ArgsProduct({{1, 0}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LabToSrgb)->ArgsProduct({{1, 0}, {1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// tificc on the same pixels: RGB through sRGB into the gamma 1.8 gray and
// CMYK through the coated profile into sRGB.
void Tificc(benchmark::State& state, bool cmyk)
{
    const std::string folder = "/tmp/plotmere-bench-" + std::to_string(::getpid());
    const std::string input = folder + "-in.tif", output = folder + "-out.tif";
    const std::string in = folder + "-in.icc", out = folder + "-out.icc";
    const int n = cmyk ? 4 : 3;
    {
        const DAL::ProfileHandle from = cmyk ? DAL::CreateProfile_CMYKISOcoated_v2_bas() : DAL::CreateProfile_SRGB();
        const DAL::ProfileHandle to = cmyk ? DAL::CreateProfile_SRGB() : DAL::CreateProfile_Gray18();
        cmsSaveProfileToFile(from.Get(), in.c_str());
        cmsSaveProfileToFile(to.Get(), out.c_str());
        TIFF* tiff = TIFFOpen(input.c_str(), "w");
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kSide);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, n);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, cmyk ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
        const std::vector<std::uint8_t> row = Noise(std::size_t(kSide) * n, n, state.range(0));
        for (std::uint32_t y = 0; y < kSide; ++y)
            TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(row.data()), y, 0);
        TIFFClose(tiff);
    }
    const std::string command = "tificc -t1 -i" + in + " -o" + out + " " + input + " " + output + " 2>/dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("tificc failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["MP/s"] = benchmark::Counter(double(kSide) * kSide * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
    for (const std::string& f : {input, output, in, out})
        ::unlink(f.c_str());
}
void TificcRgbToGray(benchmark::State& state) { Tificc(state, false); }
void TificcCmykToSrgb(benchmark::State& state) { Tificc(state, true); }
// Argument: run length of equal pixels.
BENCHMARK(TificcRgbToGray)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(TificcCmykToSrgb)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

DAL::FunctionPtr MakeFunction(int type)
{
    auto* f = new ADP::Function();
    f->FunctionType = type;
    f->Domain = {0, 1};
    f->Range = {0, 1, 0, 1, 0, 1};
    if (type == 0) {
        f->Size = {256};
        f->BitsPerSample = 8;
        f->Encode = {0, 255};
        f->Decode = f->Range;
        f->data = std::string(768, '\x40');
    } else if (type == 2) {
        f->C0 = {0, 0, 0};
        f->C1 = {1, 0.5, 0.25};
        f->N = 2.2;
    } else if (type == 3) {
        auto* e = new ADP::Function();
        e->FunctionType = 2;
        e->Domain = {0, 1};
        e->C0 = {0, 0, 0};
        e->C1 = {1, 1, 1};
        e->N = 1;
        f->Functions.items = {DAL::FunctionPtr(e), DAL::FunctionPtr(e)};
        f->Bounds = {0.5};
        f->StitchingEncode = {0, 1, 1, 0};
    } else {
        f->data = "{ dup 0.5 mul exch dup mul dup 0.5 gt { 1 exch sub } if }";
    }
    return DAL::FunctionPtr(f);
}

void FunctionTuples(benchmark::State& state)
{
    DAL::Functions functions;
    const DAL::FunctionPtr f = MakeFunction(static_cast<int>(state.range(0)));
    std::vector<double> in(1024), out(3 * 1024);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = i / 1023.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(functions.Execute(f, in.data(), in.size(), out.data(), out.size()));
    state.counters["tuples/s"] = benchmark::Counter(1024.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(FunctionTuples)->Arg(0)->Arg(2)->Arg(3)->Arg(4);

// A sampled function of 16 inputs into 4 outputs, as a DeviceN tint
// transform: Size 1 for every input (4 bytes of samples; no input between
// samples) or Size 2 with k of the inputs between samples.
void SampledManyInputs(benchmark::State& state)
{
    const auto k = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t size = state.range(1) ? 2 : 1;
    auto* f = new ADP::Function();
    f->FunctionType = 0;
    f->BitsPerSample = 8;
    std::size_t points = 1;
    for (int i = 0; i < 16; ++i) {
        f->Domain.insert(f->Domain.end(), {0, 1});
        f->Size.push_back(size);
        points *= size;
    }
    f->Range = {0, 1, 0, 1, 0, 1, 0, 1};
    f->data = std::string(points * 4, '\x40');
    const DAL::FunctionPtr function(f);
    std::vector<double> in(16 * 256), out(4 * 256);
    for (std::size_t t = 0; t < 256; ++t)
        for (std::uint32_t i = 0; i < 16; ++i)
            in[t * 16 + i] = i < k ? 0.25 + t / 1024.0 : 1.0;
    DAL::Functions functions;
    for (auto _ : state)
        benchmark::DoNotOptimize(functions.Execute(function, in.data(), in.size(), out.data(), out.size()));
    state.counters["tuples/s"] = benchmark::Counter(256.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(SampledManyInputs)->Args({0, 0})->Args({0, 1})->Args({4, 1})->Args({8, 1});

// One 4000-pixel RGB row per call, as the image loops use them.
const std::vector<std::uint8_t>& Row()
{
    static const std::vector<std::uint8_t> row = Noise(3 * kSide);
    return row;
}

void Memcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> out(Row().size());
    for (auto _ : state) {
        std::memcpy(out.data(), Row().data(), out.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * Row().size());
}
void IntToInt(benchmark::State& state)
{
    std::vector<std::uint8_t> out(Row().size());
    const auto bits = static_cast<std::uint8_t>(state.range(0));
    std::vector<std::uint8_t> wide(Row().size() * bits / 8);
    for (auto _ : state)
        DAL::Helpers::SamplesIntToInt(kSide, 1, 0, kSide, 0, 1, 3, {}, 8, 3 * kSide, Row().data(), Row().size(), bits,
                                      static_cast<std::int32_t>(wide.size()), wide.data(), wide.size());
    state.SetBytesProcessed(state.iterations() * Row().size());
}
void IntToDouble(benchmark::State& state)
{
    std::vector<double> out(Row().size());
    for (auto _ : state)
        DAL::Helpers::SamplesIntToDouble(kSide, 1, 0, kSide, 0, 1, 3, {}, {}, 8, 3 * kSide, Row().data(),
                                         Row().size(), out.data(), out.size());
    state.SetBytesProcessed(state.iterations() * Row().size());
}
void DoubleToInt(benchmark::State& state)
{
    std::vector<double> in(Row().size(), 0.5);
    std::vector<std::uint8_t> out(Row().size());
    for (auto _ : state)
        DAL::Helpers::SamplesDoubleToInt(kSide, 1, 3, {}, in.data(), in.size(), 8, 3 * kSide, out.data(), out.size());
    state.SetBytesProcessed(state.iterations() * Row().size());
}
BENCHMARK(Memcpy);
BENCHMARK(IntToInt)->Arg(8)->Arg(16);
BENCHMARK(IntToDouble);
BENCHMARK(DoubleToInt);

} // namespace

int main(int argc, char** argv)
{
    Zorvane::Quelm::WString folder;
    Zorvane::Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    if (ADP::Initialize({folder}, u"").HasErrors())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ADP::UnInitialize();
    return 0;
}
