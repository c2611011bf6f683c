// Decoding speed of the JPEG 2000, JBIG2 and CCITT fax cores in megapixels
// per second, beside the libraries they wrap (called directly, in process)
// and the reference tools on the same data in the same run:
//   JPX    the 4000 x 3000 RGB and 3000 x 3000 gray photos of images.pdf
//          (../shared/bench/make_bench_pdfs.py, made into <build>/bench when
//          missing, or taken from $PLOTMERE_BENCH_DIR) coded by opj_compress
//          at 20:1; openjpeg, and opj_decompress writing PNM
//   JBIG2  the 32 bare JBIG2 page streams of the corpus (399 x 400 and smaller, every
//          region kind), one pass over all of them; jbig2dec's library, and
//          the jbig2dec tool once per page
//   CCITT  the 9933 x 7016 Group 4 scan of images.pdf; libtiff reading the
//          strip of a TIFF around it, and tiffcp -c none
// The tools' figures include a process start and their output files, which
// weighs most for the small JBIG2 pages.
//
// Figures on the build machine (8 cores, Xeon, load 8 to 11 from
// other builds, RelWithDebInfo), megapixels per second, the range over
// three runs of three repetitions (medians):
//   JPX RGB 4000 x 3000:   ours 13.4-13.7,   openjpeg 14.7-15.3,   opj_decompress 12.5-13.8
//   JPX gray 3000 x 3000:  ours 40.7-55.1,   openjpeg 45.1-59.1,   opj_decompress 37.1-45.0
//   JBIG2, 32 pages:       ours 128-184,     jbig2dec library 132-189, jbig2dec tool 28-37
//   CCITT G4 9933 x 7016:  ours 1117-1384,   libtiff 1028-1442,    tiffcp 838-894
// Every core stays within 1.3 of its reference; the JPX overhead beyond
// openjpeg (about 10 %) is the 8-bit interleaving of the samples.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <jbig2.h>
#include <openjpeg-2.5/openjpeg.h>
#include <tiffio.h>

#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"
#include "folian/cos/StringBuffer.h"
#include "folian/filters/CcittFaxCodec.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/Jbig2Codec.h"
#include "folian/filters/Jbig2Stream.h"
#include "folian/filters/JpxCodec.h"
#include "folian/filters/TiffStreamDec.h"
#include "folian/filters/testing/BenchInputs.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

namespace fs = std::filesystem;
using Testing::Quote;
using Testing::ReadFile;
using Testing::WriteFile;

// One coded photo in the two forms the benchmarks need: the path for the command line tool and the
// bytes for the decoders called in process. The size comes from the codestream, the channel count
// from the table in LoadJpx.
struct JpxImage {
    std::string path;
    std::string bytes;
    int width = 0, height = 0, channels = 0;
};

// One page stream, likewise held as a file for the tool and as bytes for the libraries. The size
// is what Jbig2Stream reports for the page, not what the PDF's image dictionary says.
struct Jbig2Page {
    std::string path;
    std::string bytes;
    int width = 0, height = 0;
};

// Everything the benchmarks read, filled by Load and constant afterwards. A non-empty error means
// that some of the other members may be unfilled, so each benchmark goes through Ready before it
// touches them.
struct BenchData {
    std::vector<JpxImage> jpx;
    std::vector<Jbig2Page> jbig2;
    // The sum over all pages, because one iteration of a JBIG2 benchmark decodes the whole set.
    double jbig2Pixels = 0;
    std::string fax;
    CcittFaxParams faxParams;
    int faxWidth = 0, faxHeight = 0;
    std::string faxTiff;
    std::string work;
    std::string error;
};

// True only when the shell reports exit status 0. The command goes through a shell with its output
// discarded, so paths in it have to pass through Quote first.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Returns the command's standard output as raw bytes. The exit status is dropped and a pipe that
// cannot be opened gives an empty string, so callers judge success by the content.
std::string Capture(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[1 << 16];
        // Appending by count keeps zero bytes, which matters for the binary fax data read through
        // here.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// The dictionary qpdf shows for an object, parsed.
ObjectPtr ShownDictionary(const std::string& pdf, int object)
{
    const std::string shown = Capture("qpdf --show-object=" + std::to_string(object) + " " + Quote(pdf));
    const std::size_t start = shown.find("<<");
    if (start == std::string::npos)
        return {};
    // The buffer is given the address of this string, so it has to be a named local that outlives
    // the read.
    const std::string text = shown.substr(start);
    Reader reader(std::make_shared<IO::ConstStringBuffer>(&text), nullptr, 7, false);
    return reader.Read();
}

// The fallback covers a null dictionary, an object of another kind, a missing key and a value that
// is not a number, so callers can pass the result of a failed lookup straight in.
std::int64_t Entry(const ObjectPtr& dictionary, const char* key, std::int64_t fallback)
{
    const ObjectPtr value = dictionary && dictionary->IsDictionary() ? dictionary->Entries.Get(key) : nullptr;
    return value && value->IsNumber() ? value->ToInt() : fallback;
}

// Extracts the photos, recodes each as JPEG 2000 and records its size. The first failure returns
// false, possibly with one image already stored.
bool LoadJpx(BenchData& data, const fs::path& pdf, const fs::path& work)
{
    if (!Run("pdfimages -j " + Quote(pdf.string()) + " " + Quote((work / "img").string())))
        return false;
    struct Source {
        const char* jpeg;
        const char* pnm;
        int channels;
    };
    // The file numbers follow the order in which pdfimages meets the images in the PDF, so they
    // have to change with the layout of images.pdf.
    for (const Source source : {Source{"img-000.jpg", "rgb.ppm", 3}, Source{"img-003.jpg", "gray.pgm", 1}}) {
        const fs::path pnm = work / source.pnm;
        const fs::path coded = work / (std::string(source.pnm) + ".jp2");
        // Only the coded file is tested, so a later run reuses it and skips both tools. On a first
        // run djpeg has to come before opj_compress, which reads the PNM file that djpeg writes.
        if (!fs::exists(coded) &&
            (!Run("djpeg -pnm -outfile " + Quote(pnm.string()) + " " + Quote((work / source.jpeg).string())) ||
             !Run("opj_compress -r 20 -i " + Quote(pnm.string()) + " -o " + Quote(coded.string()))))
            return false;
        JpxImage image;
        image.path = coded.string();
        image.channels = source.channels;
        if (!ReadFile(image.path, image.bytes) || image.bytes.empty())
            return false;
        // The size from the codestream's SIZ marker behind the JP2 boxes.
        const std::size_t siz = image.bytes.find("\xFF\x4F\xFF\x51");
        // The last byte read below is at siz + 15, so 16 bytes from the marker on must exist.
        if (siz == std::string::npos || siz + 16 > image.bytes.size())
            return false;
        const auto big32 = [&](std::size_t at) {
            // Each byte passes through uint8_t so that a char of 0x80 or more is not sign-extended
            // over the higher bytes. For a width of 4000 the bytes 00 00 0F A0 give 15 * 256 + 160
            // = 4000.
            return int((std::uint32_t(std::uint8_t(image.bytes[at])) << 24) |
                       (std::uint32_t(std::uint8_t(image.bytes[at + 1])) << 16) |
                       (std::uint32_t(std::uint8_t(image.bytes[at + 2])) << 8) | std::uint8_t(image.bytes[at + 3]));
        };
        // Behind the two 2-byte markers come a 2-byte length and a 2-byte capability field, which
        // puts the grid width at offset 8 and the height at 12. They equal the image size as long
        // as the image starts at the grid's origin.
        image.width = big32(siz + 8);
        image.height = big32(siz + 12);
        // The order of insertion is the benchmark argument: index 0 is the RGB photo and index 1
        // the gray one.
        data.jpx.push_back(image);
    }
    return true;
}

// Collects the usable pages of the corpus. A file that cannot be extracted or parsed is passed
// over instead of failing the load, so false means that not one page was found.
bool LoadJbig2(BenchData& data, const fs::path& work)
{
    const fs::path corpus = (fs::path(PLOTMERE_SOURCE_DIR) / ".." / "shared" / "corpus" / "pdfjs").lexically_normal();
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (entry.path().extension() != ".pdf" || (name.rfind("bitmap", 0) != 0 && name.rfind("jbig2", 0) != 0))
            continue;
        // The PDF's own stem is the prefix, so files extracted from different PDFs do not collide
        // in the work directory. Only the first image of each, number 000, is used.
        const fs::path prefix = work / entry.path().stem();
        const std::string page = prefix.string() + "-000.jb2e";
        if (!fs::exists(page) &&
            !Run("pdfimages -jbig2 " + Quote(entry.path().string()) + " " + Quote(prefix.string())))
            continue;
        Jbig2Page jbig2;
        jbig2.path = page;
        // A .jb2g file beside the page holds global segments, without which the page could not be
        // decoded alone. A first byte of 0x97 begins the header of a standalone JBIG2 file, which
        // an embedded stream does not have.
        if (!fs::exists(page) || fs::exists(prefix.string() + "-000.jb2g") || !ReadFile(page, jbig2.bytes) ||
            jbig2.bytes.empty() || jbig2.bytes.compare(0, 1, "\x97") == 0)
            continue; // the benchmark keeps to bare page streams
        try {
            // Only the properties are read here, to learn the page size; DocumentStart has to
            // precede GetProperties, and the size is valid after both. A stream that raises on the
            // way is left out.
            Jbig2Stream stream(std::make_shared<IO::ConstStringBuffer>(&jbig2.bytes), nullptr);
            stream.DocumentStart();
            stream.GetProperties();
            jbig2.width = stream.PageWidth();
            jbig2.height = stream.PageHeight();
        } catch (const Quelm::Errors&) {
            continue;
        }
        if (jbig2.width == 0)
            continue;
        // The conversion to double comes before the multiplication, so the product cannot overflow
        // an int.
        data.jbig2Pixels += double(jbig2.width) * jbig2.height;
        data.jbig2.push_back(jbig2);
    }
    return !data.jbig2.empty();
}

// Takes the scan's raw data and parameters out of the PDF with qpdf, then writes a TIFF around the
// same bytes, so all three fax benchmarks decode identical data.
bool LoadFax(BenchData& data, const fs::path& pdf, const fs::path& work)
{
    const int object = 10; // the Group 4 scan of images.pdf
    const ObjectPtr image = ShownDictionary(pdf.string(), object);
    // DecodeParms is either one dictionary or an array with one entry per filter; the first entry
    // is taken from an array.
    ObjectPtr params = image && image->IsDictionary() ? image->Entries.Get("DecodeParms") : nullptr;
    if (params && params->IsArray() && params->Elements.Size())
        params = params->Elements[0];
    data.faxWidth = int(Entry(image, "Width", 0));
    data.faxHeight = int(Entry(image, "Height", 0));
    // The fallbacks 0, 1728 and 0 are the defaults PDF gives these entries when they are absent.
    data.faxParams.K = int(Entry(params, "K", 0));
    data.faxParams.Columns = int(Entry(params, "Columns", 1728));
    data.faxParams.Rows = int(Entry(params, "Rows", 0));
    // The raw form leaves the stream's filter unapplied, so this is still the coded fax data.
    data.fax = Capture("qpdf --show-object=" + std::to_string(object) + " --raw-stream-data " + Quote(pdf.string()));
    if (data.fax.empty() || data.faxWidth == 0 || data.faxHeight == 0)
        return false;
    // The same strip behind the directory the filter builds, for libtiff and tiffcp.
    HeapOutput out;
    // The decoder is constructed for its Header alone; nothing is decoded through it here. The
    // data follows that header directly in the file.
    const TiffStreamDec decoder(reinterpret_cast<const unsigned char*>(data.fax.data()), data.fax.size(), out, 0,
                                data.faxParams.Columns, data.faxHeight, data.faxHeight, data.faxParams.K, false, false,
                                false, true);
    data.faxTiff = (work / "scan.tif").string();
    return WriteFile(data.faxTiff, std::string(decoder.Header().begin(), decoder.Header().end()) + data.fax);
}

// Prepares all inputs and reports a failure through error instead of raising it. The chain stops
// at the first loader that fails, and the work directory stays in place so that later runs find
// the extracted files.
BenchData Load()
{
    BenchData data;
    const fs::path dir = Testing::BenchDir();
    const fs::path pdf = dir / "images.pdf";
    if (!Testing::EnsureImagesPdf(dir, Run)) {
        data.error = "cannot make " + pdf.string();
        return data;
    }
    const fs::path work = dir / "image-codecs";
    fs::create_directories(work);
    data.work = work.string();
    if (!LoadJpx(data, pdf, work))
        data.error = "no JPEG 2000 images";
    else if (!LoadJbig2(data, work))
        data.error = "no JBIG2 pages";
    else if (!LoadFax(data, pdf, work))
        data.error = "no fax scan";
    return data;
}

const BenchData& Data()
{
    // Initialised on the first call, which comes from Ready ahead of a benchmark's timed loop, so
    // the preparation runs once per process and outside the figures.
    static const BenchData data = Load();
    return data;
}

// A caller has to return on false: after a failed load, jpx may be empty and indexing it would be
// out of range.
bool Ready(benchmark::State& state)
{
    if (!Data().error.empty()) {
        state.SkipWithError(Data().error.c_str());
        return false;
    }
    return true;
}

// Call this after the timed loop, when the iteration count is final. The counter is divided by the
// measured time: 10 iterations over 12,000,000 pixels are 120 megapixels, and in 2 s that reports
// 60 MP/s.
void SetMegapixels(benchmark::State& state, double pixels)
{
    state.counters["MP/s"] = benchmark::Counter(pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// A process run as one iteration, timed by hand.
void TimeCommands(benchmark::State& state, const std::vector<std::string>& commands)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // All commands together make one iteration, so a list with one command per page is timed
        // as one pass over the pages.
        for (const std::string& command : commands) {
            if (!Run(command)) {
                state.SkipWithError(("failed: " + command).c_str());
                return;
            }
        }
        // This time is used only by benchmarks registered with UseManualTime.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_JPXDecode(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const JpxImage& image = Data().jpx[std::size_t(state.range(0))];
    // Sized for the interleaved 8-bit samples, 4000 * 3000 * 3 = 36,000,000 bytes for the RGB
    // photo, and made outside the loop so that iterations share one output.
    HeapOutput out(std::size_t(image.width) * image.height * image.channels);
    JpxDecodeParams params;
    params.Width = image.width;
    params.Height = image.height;
    for (auto _ : state) {
        JpxImageInfo info;
        benchmark::DoNotOptimize(DecodeJpx(reinterpret_cast<const unsigned char*>(image.bytes.data()),
                                           image.bytes.size(), params, out, info));
    }
    SetMegapixels(state, double(image.width) * image.height);
}
BENCHMARK(BM_JPXDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A read position over bytes owned elsewhere, in place of a file for the openjpeg callbacks.
struct OpjInput {
    const std::string* bytes;
    std::size_t pos;
};

OPJ_SIZE_T OpjRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* in = static_cast<OpjInput*>(user);
    // openjpeg takes the value -1, not 0, as the end of the stream. The comparison also covers a
    // position that a skip or seek has moved beyond the data.
    if (in->pos >= in->bytes->size())
        return OPJ_SIZE_T(-1);
    // Close to the end fewer bytes than asked for are copied, and the true count is returned.
    const std::size_t n = std::min<std::size_t>(count, in->bytes->size() - in->pos);
    std::memcpy(buffer, in->bytes->data() + in->pos, n);
    in->pos += n;
    return n;
}

OPJ_OFF_T OpjSkip(OPJ_OFF_T count, void* user)
{
    auto* in = static_cast<OpjInput*>(user);
    // The position is not clamped here; OpjRead does the end check. A negative count converted to
    // the unsigned type still moves the position back, since the addition wraps.
    in->pos += std::size_t(count);
    return count;
}

OPJ_BOOL OpjSeek(OPJ_OFF_T offset, void* user)
{
    static_cast<OpjInput*>(user)->pos = std::size_t(offset);
    return OPJ_TRUE;
}

void BM_JPXDecode_Openjpeg(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const JpxImage& image = Data().jpx[std::size_t(state.range(0))];
    for (auto _ : state) {
        // Codec and stream are built anew for each iteration, so their setup is part of the
        // figure.
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        opj_setup_decoder(codec, &parameters);
        opj_stream_t* stream = opj_stream_create(1 << 20, OPJ_TRUE);
        OpjInput input{&image.bytes, 0};
        opj_stream_set_user_data(stream, &input, nullptr);
        // The read callback cannot say how much data there is in total, so openjpeg is told
        // separately.
        opj_stream_set_user_data_length(stream, image.bytes.size());
        opj_stream_set_read_function(stream, OpjRead);
        opj_stream_set_skip_function(stream, OpjSkip);
        opj_stream_set_seek_function(stream, OpjSeek);
        opj_image_t* decoded = nullptr;
        // A failure does not leave the loop body, so the image, stream and codec are still
        // released below.
        if (!opj_read_header(stream, codec, &decoded) || !opj_decode(codec, stream, decoded))
            state.SkipWithError("openjpeg failed");
        opj_image_destroy(decoded);
        opj_stream_destroy(stream);
        opj_destroy_codec(codec);
    }
    SetMegapixels(state, double(image.width) * image.height);
}
BENCHMARK(BM_JPXDecode_Openjpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JPXDecode_OpjDecompress(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const JpxImage& image = Data().jpx[std::size_t(state.range(0))];
    // opj_decompress chooses its output format by the file extension: PGM for one channel, PPM for
    // three.
    const std::string out = Data().work + (image.channels == 1 ? "/out.pgm" : "/out.ppm");
    TimeCommands(state, {"opj_decompress -quiet -i " + Quote(image.path) + " -o " + Quote(out)});
    SetMegapixels(state, double(image.width) * image.height);
}
// The work happens in a child process, whose CPU time does not count towards this one, so the
// hand-measured wall time has to be used.
BENCHMARK(BM_JPXDecode_OpjDecompress)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_JBIG2Decode(benchmark::State& state)
{
    if (!Ready(state))
        return;
    HeapOutput out;
    for (auto _ : state) {
        // One output serves all pages in turn. The 0 is the length of the global segments, which
        // these bare pages do not have.
        for (const Jbig2Page& page : Data().jbig2)
            benchmark::DoNotOptimize(
                DecodeJbig2(reinterpret_cast<const unsigned char*>(page.bytes.data()), page.bytes.size(), 0, out));
    }
    SetMegapixels(state, Data().jbig2Pixels);
    state.SetLabel(std::to_string(Data().jbig2.size()) + " pages");
}
BENCHMARK(BM_JBIG2Decode)->Unit(benchmark::kMillisecond);

// Keeps jbig2dec's messages off the terminal, where printing them would add to the measured time.
void Quiet(void*, const char*, Jbig2Severity, uint32_t) {}

void BM_JBIG2Decode_Jbig2decLibrary(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state) {
        for (const Jbig2Page& page : Data().jbig2) {
            // The embedded option tells the library that no file header precedes the segments.
            Jbig2Ctx* context = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, nullptr, Quiet, nullptr);
            jbig2_data_in(context, reinterpret_cast<const unsigned char*>(page.bytes.data()), page.bytes.size());
            // An embedded stream may lack an end-of-page segment, and without this call its page
            // would not be handed out below.
            jbig2_complete_page(context);
            while (Jbig2Image* image = jbig2_page_out(context))
                jbig2_release_page(context, image);
            jbig2_ctx_free(context);
        }
    }
    SetMegapixels(state, Data().jbig2Pixels);
}
BENCHMARK(BM_JBIG2Decode_Jbig2decLibrary)->Unit(benchmark::kMillisecond);

void BM_JBIG2Decode_Jbig2decTool(benchmark::State& state)
{
    if (!Ready(state))
        return;
    std::vector<std::string> commands;
    // Written to standard output, which Run discards, so no image files are left behind.
    for (const Jbig2Page& page : Data().jbig2)
        commands.push_back("jbig2dec -q -e -t pbm -o - " + Quote(page.path));
    TimeCommands(state, commands);
    SetMegapixels(state, Data().jbig2Pixels);
}
BENCHMARK(BM_JBIG2Decode_Jbig2decTool)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CCITTFaxDecode(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const BenchData& data = Data();
    HeapOutput out;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeCcittFax(reinterpret_cast<const unsigned char*>(data.fax.data()),
                                                data.fax.size(), data.faxParams, data.faxWidth, data.faxHeight, out));
    SetMegapixels(state, double(data.faxWidth) * data.faxHeight);
}
BENCHMARK(BM_CCITTFaxDecode)->Unit(benchmark::kMillisecond);

void BM_CCITTFaxDecode_Libtiff(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const BenchData& data = Data();
    // Rows are padded to whole bytes: 9933 pixels need (9933 + 7) / 8 = 1242 bytes, so 7016 rows
    // take 8,713,872.
    std::string rows(std::size_t(data.faxWidth + 7) / 8 * data.faxHeight, '\0');
    for (auto _ : state) {
        // Opening the file and parsing its directory are timed along with the strip.
        TIFF* tiff = TIFFOpen(data.faxTiff.c_str(), "r");
        benchmark::DoNotOptimize(TIFFReadEncodedStrip(tiff, 0, rows.data(), tmsize_t(rows.size())));
        TIFFClose(tiff);
    }
    SetMegapixels(state, double(data.faxWidth) * data.faxHeight);
}
BENCHMARK(BM_CCITTFaxDecode_Libtiff)->Unit(benchmark::kMillisecond);

void BM_CCITTFaxDecode_Tiffcp(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const BenchData& data = Data();
    // Without compression on the output side, the figure is mostly decoding and file handling.
    TimeCommands(state, {"tiffcp -c none " + Quote(data.faxTiff) + " " + Quote(data.work + "/scan-plain.tif")});
    SetMegapixels(state, double(data.faxWidth) * data.faxHeight);
}
BENCHMARK(BM_CCITTFaxDecode_Tiffcp)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Zorvane::Folian::COS::Filter
