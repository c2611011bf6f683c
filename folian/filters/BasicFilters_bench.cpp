// Decoding speed of the DCT, LZW and ASCII85 cores on the images of
// images.pdf (../shared/bench/make_bench_pdfs.py, generated into
// <build>/bench when missing, or taken from $PLOTMERE_BENCH_DIR), beside
// the reference tools on the same data in the same run:
//   DCT      megapixels/s  the 4000 x 3000 RGB and 3000 x 3000 gray JPEGs, and djpeg on them
//   LZW      MB/s decoded  the 3000 x 2250 RGB samples coded by libtiff's LZW, and libtiff decoding them
//   ASCII85  MB/s decoded  the same samples in base 85, and qpdf --filtered-stream-data on them
// The reference runs that start a process (djpeg, qpdf) include its start
// and its output to /dev/null (a few ms).
//
// Figures of two runs on the build machine (8 cores, Xeon 2.6 GHz, load
// about 10 from other builds, RelWithDebInfo):
//   DCT RGB 4000 x 3000:   ours 291-328 MP/s,  djpeg 218-229 MP/s
//   DCT gray 3000 x 3000:  ours 442-474 MP/s,  djpeg 338-387 MP/s
//   LZW, 20.25 MB:         ours 349-424 MB/s,  libtiff 316-356 MB/s
//   ASCII85, 20.25 MB:     ours 413-500 MB/s,  qpdf 83-91 MB/s
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include "folian/filters/ASCIICodec.h"
#include "folian/filters/DCTCodec.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/LZWCodec.h"
#include "folian/filters/testing/BenchInputs.h"
#include "folian/filters/testing/LibtiffLzw.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

namespace fs = std::filesystem;
using Testing::ReadFile;
using Testing::WriteFile;

struct Jpeg {
    std::string path;
    std::string bytes;
    int width = 0;
    int height = 0;
};

struct BenchData {
    std::vector<Jpeg> jpegs;
    std::string samples;
    std::string lzw;
    std::string lzwTiff;
    std::string a85;
    std::string a85Pdf;
    std::string error;
};

// The frame size from the first SOF marker.
bool FrameSize(const std::string& jpeg, int& width, int& height)
{
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        const auto m = static_cast<unsigned char>(jpeg[i + 1]);
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2)) {
            const auto b = [&](std::size_t k) { return static_cast<unsigned char>(jpeg[k]); };
            height = b(i + 5) * 256 + b(i + 6);
            width = b(i + 7) * 256 + b(i + 8);
            return true;
        }
    }
    return false;
}

// The samples of a binary PPM (P6, maxval 255).
bool PpmSamples(const std::string& ppm, std::string& samples)
{
    std::size_t pos = 0;
    int fields = 0;
    while (fields < 4 && pos < ppm.size()) {
        while (pos < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[pos])))
            ++pos;
        while (pos < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[pos])))
            ++pos;
        ++fields;
    }
    if (fields < 4 || pos >= ppm.size())
        return false;
    samples = ppm.substr(pos + 1);
    return true;
}

// A one-object PDF holding the data as an ASCII85 stream, for qpdf.
std::string A85Pdf(const std::string& a85)
{
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    offsets.push_back(pdf.size());
    pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    offsets.push_back(pdf.size());
    pdf += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    offsets.push_back(pdf.size());
    pdf += "3 0 obj\n<< /Length " + std::to_string(a85.size()) + " /Filter /ASCII85Decode >>\nstream\n" + a85 +
           "\nendstream\nendobj\n";
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char row[32];
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
        pdf += row;
    }
    pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

BenchData Load()
{
    BenchData data;
    const fs::path dir = Testing::BenchDir();
    const fs::path pdf = dir / "images.pdf";
    const auto run = [](const std::string& command) { return std::system((command + " >/dev/null").c_str()) == 0; };
    if (!Testing::EnsureImagesPdf(dir, run)) {
        data.error = "cannot make " + pdf.string();
        return data;
    }
    const fs::path work = dir / "basic-filters";
    fs::create_directories(work);
    if (std::system(("pdfimages -j '" + pdf.string() + "' '" + (work / "img").string() + "'").c_str()) != 0) {
        data.error = "pdfimages failed";
        return data;
    }
    for (const char* name : {"img-000.jpg", "img-003.jpg"}) {
        Jpeg jpeg;
        jpeg.path = (work / name).string();
        if (!ReadFile(jpeg.path, jpeg.bytes) || !FrameSize(jpeg.bytes, jpeg.width, jpeg.height)) {
            data.error = std::string("no JPEG ") + name;
            return data;
        }
        data.jpegs.push_back(jpeg);
    }
    std::string ppm;
    if (!ReadFile((work / "img-001.ppm").string(), ppm) || !PpmSamples(ppm, data.samples)) {
        data.error = "no RGB samples";
        return data;
    }
    data.lzwTiff = (work / "samples-lzw.tif").string();
    data.lzw = Testing::LibtiffLzw(data.samples, data.lzwTiff);
    HeapOutput out(data.samples.size() * 5 / 4 + 16);
    const std::size_t n = EncodeASCII85(reinterpret_cast<const unsigned char*>(data.samples.data()),
                                        data.samples.size(), out);
    data.a85.assign(reinterpret_cast<const char*>(out.Data()), n);
    data.a85Pdf = (work / "samples-a85.pdf").string();
    WriteFile(data.a85Pdf, A85Pdf(data.a85));
    return data;
}

const BenchData& Data()
{
    static const BenchData data = Load();
    return data;
}

bool Ready(benchmark::State& state)
{
    if (!Data().error.empty()) {
        state.SkipWithError(Data().error.c_str());
        return false;
    }
    return true;
}

void SetMegapixels(benchmark::State& state, const Jpeg& jpeg)
{
    state.counters["MP/s"] = benchmark::Counter(double(jpeg.width) * jpeg.height * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

// A process run as one iteration, timed by hand.
void TimeCommand(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_DCTDecode(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const Jpeg& jpeg = Data().jpegs[static_cast<std::size_t>(state.range(0))];
    HeapOutput out(std::size_t(jpeg.width) * std::size_t(jpeg.height) * 3);
    const DCTDecodeParams params{jpeg.width, jpeg.height, 8, true};
    for (auto _ : state) {
        const std::size_t n =
            DecodeDCT(reinterpret_cast<const unsigned char*>(jpeg.bytes.data()), jpeg.bytes.size(), params, out);
        benchmark::DoNotOptimize(n);
    }
    SetMegapixels(state, jpeg);
}
BENCHMARK(BM_DCTDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DCTDecode_Djpeg(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const Jpeg& jpeg = Data().jpegs[static_cast<std::size_t>(state.range(0))];
    TimeCommand(state, "djpeg -pnm -outfile /dev/null '" + jpeg.path + "'");
    SetMegapixels(state, jpeg);
}
BENCHMARK(BM_DCTDecode_Djpeg)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LZWDecode(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const BenchData& data = Data();
    HeapOutput out(data.samples.size());
    for (auto _ : state) {
        const std::size_t n =
            DecodeLZW(reinterpret_cast<const unsigned char*>(data.lzw.data()), data.lzw.size(), {1}, out);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.samples.size()));
}
BENCHMARK(BM_LZWDecode)->Unit(benchmark::kMillisecond);

void BM_LZWDecode_Libtiff(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const BenchData& data = Data();
    std::string decoded(data.samples.size(), '\0');
    for (auto _ : state) {
        TIFF* tiff = TIFFOpen(data.lzwTiff.c_str(), "r");
        const tmsize_t n = TIFFReadEncodedStrip(tiff, 0, decoded.data(), static_cast<tmsize_t>(decoded.size()));
        TIFFClose(tiff);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.samples.size()));
}
BENCHMARK(BM_LZWDecode_Libtiff)->Unit(benchmark::kMillisecond);

void BM_ASCII85Decode(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const BenchData& data = Data();
    HeapOutput out(data.samples.size() + 16);
    for (auto _ : state) {
        const std::size_t n =
            DecodeASCII85(reinterpret_cast<const unsigned char*>(data.a85.data()), data.a85.size(), out);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.samples.size()));
}
BENCHMARK(BM_ASCII85Decode)->Unit(benchmark::kMillisecond);

void BM_ASCII85Decode_Qpdf(benchmark::State& state)
{
    if (!Ready(state))
        return;
    TimeCommand(state, "qpdf --show-object=3 --filtered-stream-data '" + Data().a85Pdf + "' > /dev/null");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Data().samples.size()));
}
BENCHMARK(BM_ASCII85Decode_Qpdf)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Zorvane::Folian::COS::Filter
