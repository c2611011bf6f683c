// Mutated inputs through every codec core of the ASCII, run-length, LZW,
// DCT and CCITT fallback decoders: each must end, with a result or with its
// own error, within the output limit; a crash, a hang or a foreign
// exception fails (run it under the sanitizer build as well).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "folian/filters/ASCIICodec.h"
#include "folian/filters/CcittRowDecoder.h"
#include "folian/filters/DCTCodec.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/LZWCodec.h"
#include "folian/filters/testing/InputMutator.h"
#include "folian/filters/testing/ProcessFixtureDir.h"
#include "quelm/Errors.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

// 8 MiB, used both as the decoded-size limit during a run and as the bound the capacity checks
// compare with.
constexpr std::size_t kLimit = 8 << 20;

// Runs `decode` on `rounds` mutations of each seed (given beside the
// mutation). Only the library's own errors may leave it; `decode` returns
// false for an input that its decoder refused without raising.
using Decode = std::function<bool(const std::string& input, const std::string& seed)>;

// One mutator serves all seeds in order, so a mutation depends on the seeds and rounds before it.
// Every round lands in one of two counters, which go to ExpectDecodedAndRefused at the end, so a
// decoder lambda must report refusals honestly, by false or by raising.
void Hammer(const char* name, const std::vector<std::string>& seeds, int rounds, const Decode& decode)
{
    SCOPED_TRACE(name);
    // An empty seed list would run no decoder at all. ASSERT leaves only this function, not the
    // calling test.
    ASSERT_FALSE(seeds.empty());
    Quelm::Limits limits = Quelm::GetLimits();
    limits.streamDecodedSize = kLimit;
    Quelm::ScopedLimits scoped(limits);
    Testing::InputMutator mutator(20240611);
    Testing::MutationOutcomes outcomes;
    for (const std::string& seed : seeds)
        for (int round = 0; round < rounds; ++round) {
            const std::string input = mutator.Mutate(seed);
            // Caught inside the loop so that one refused input does not end the remaining rounds.
            try {
                if (decode(input, seed))
                    ++outcomes.Decoded;
                else
                    ++outcomes.Refused;
            } catch (const Quelm::Errors&) {
                ++outcomes.Refused;
            } catch (...) {
                // Recorded as a failure and counted as neither decoded nor refused; the loop goes
                // on.
                ADD_FAILURE() << "a foreign exception, round " << round;
            }
        }
    Testing::ExpectDecodedAndRefused(name, outcomes);
}

using Core = std::size_t (*)(const unsigned char*, std::size_t, FilterOutput&);

// The core pointer is captured by value because the returned function outlives this call. It
// always returns true: these cores refuse only by raising, which Hammer counts.
Decode CoreRunner(Core core)
{
    return [core](const std::string& input, const std::string&) {
        HeapOutput out(64);
        const std::size_t n = core(reinterpret_cast<const unsigned char*>(input.data()), input.size(), out);
        // The small start of 64 bytes forces growth on larger results; afterwards neither the
        // reported count may exceed the buffer nor the buffer the limit.
        EXPECT_LE(n, out.Capacity());
        EXPECT_LE(out.Capacity(), kLimit);
        return true;
    };
}

std::string Encoded(Core encode, const std::string& plain)
{
    HeapOutput out(64);
    const std::size_t n = encode(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), out);
    return std::string(reinterpret_cast<const char*>(out.Data()), n);
}

// Blocks of 40 bytes alternate between one repeated value and random bytes: 0-39 are zero, 40-79
// random, 80-119 all 2. Coders thus meet runs and incompressible stretches in one input. The
// repeated value wraps to eight bits in long inputs.
std::string Plain(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = (i / 40) % 2 ? static_cast<char>(random()) : static_cast<char>(i / 40);
    return s;
}

TEST(BasicCodecsMutationTest, TextAndRunLengthDecoders)
{
    // 33 bytes lie within the first block of Plain, so they are all zero: eight "z" groups and a
    // one-byte tail in base 85.
    const std::vector<std::string> plains = {Plain(700, 1), std::string(300, '\0'), Plain(33, 2)};
    std::vector<std::string> hex, base85, runLength;
    for (const std::string& p : plains) {
        // The encoder writes no end marker, so it is added here to have the seeds include one.
        hex.push_back(Encoded(EncodeASCIIHex, p) + ">");
        base85.push_back(Encoded(EncodeASCII85, p));
        runLength.push_back(Encoded(EncodeRunLength, p));
    }
    Hammer("ASCIIHex", hex, 300, CoreRunner(DecodeASCIIHex));
    Hammer("ASCII85", base85, 300, CoreRunner(DecodeASCII85));
    Hammer("RunLength", runLength, 300, CoreRunner(DecodeRunLength));
}

// Lets libtiff do the coding: the data is written as an LZW image and the raw strip read back,
// which gives the code stream without the TIFF structure around it. Each call overwrites the same
// file.
std::string TiffLZW(const std::string& plain)
{
    const std::string path = Testing::ProcessFixtureDir() + "/mutation-lzw.tif";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(plain.size()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    // The data is one row of 8-bit pixels in one strip, so strip 0 holds all of it as a single
    // code stream.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFWriteEncodedStrip(tiff, 0, const_cast<char*>(plain.data()), static_cast<tmsize_t>(plain.size()));
    // Closing writes out the directory; the file cannot be read back before that.
    TIFFClose(tiff);
    tiff = TIFFOpen(path.c_str(), "r");
    std::string raw(static_cast<std::size_t>(TIFFRawStripSize(tiff, 0)), '\0');
    // Cuts the buffer to the number of bytes the read reports.
    raw.resize(static_cast<std::size_t>(TIFFReadRawStrip(tiff, 0, raw.data(), static_cast<tmsize_t>(raw.size()))));
    TIFFClose(tiff);
    return raw;
}

TEST(BasicCodecsMutationTest, LZWDecoder)
{
    // Long repeats reach 12-bit codes and clears.
    const std::vector<std::string> seeds = {TiffLZW(Plain(20000, 3)), TiffLZW(std::string(60000, 'a')),
                                            TiffLZW(Plain(300, 4))};
    std::mt19937 random(77);
    // LZW has no way to refuse: damage ends the data. An input counts as
    // refused when its data ends before the seed's.
    const auto length = [](const std::string& input, std::int64_t earlyChange) {
        HeapOutput out(64);
        const std::size_t n =
            DecodeLZW(reinterpret_cast<const unsigned char*>(input.data()), input.size(), {earlyChange}, out);
        EXPECT_LE(out.Capacity(), kLimit);
        return n;
    };
    Hammer("LZW", seeds, 400, [&](const std::string& input, const std::string& seed) {
        // 1 and 0 are the values PDF defines; the others probe how the decoder copes with an
        // arbitrary integer, down to the smallest.
        const std::int64_t earlyChanges[] = {1, 0, -3, 700, INT64_MIN};
        const std::int64_t earlyChange = earlyChanges[random() % 5];
        // The seed is decoded with the same early change as its mutation. That setting moves the
        // point where codes get wider, so a wrong one can shorten even the undamaged data, and a
        // fixed expected length would count it as damage.
        return length(input, earlyChange) >= length(seed, earlyChange);
    });
}

// The frame size of a JPEG, so that mutated data gets past the dimension
// check into the entropy-coded data; 0 x 0 when there is no frame.
DCTDecodeParams FrameOf(const std::string& jpeg)
{
    // Looks for the marker bytes without following segment lengths, so the first match wins
    // wherever it lies. The bound keeps the reads up to i + 8 inside the data.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        const auto m = static_cast<unsigned char>(jpeg[i + 1]);
        // 0xC4, 0xC8 and 0xCC lie in the range of the frame markers but do not start a frame: they
        // are Huffman tables, a reserved code and arithmetic conditioning.
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 &&
            m != 0xCC) {
            const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(jpeg[k]); };
            // After the marker come two length bytes and the precision, then height before width,
            // while the parameters take width first. 00 28 00 30 at i + 5 means height 40 and
            // width 48.
            return {byte(i + 7) * 256 + byte(i + 8), byte(i + 5) * 256 + byte(i + 6), 8, true};
        }
    }
    return {};
}

TEST(BasicCodecsMutationCorpusTest, DCTDecoder)
{
    std::vector<std::string> seeds;
    const std::string dir = Testing::ProcessFixtureDir() + "/mutation";
    std::filesystem::create_directories(dir);
    std::string samples;
    for (int i = 0; i < 48 * 40 * 3; ++i)
        samples.push_back(static_cast<char>((i * 7) ^ (i / 97)));
    Testing::WriteFileBytes(dir + "/seed.ppm", Testing::PnmText(48, 40, 3, 255, samples));
    // Covers sequential, progressive, grayscale with restart markers and arithmetic coding. A
    // variant the installed cjpeg cannot make is left out without failing here.
    for (const char* options : {"-quality 80", "-progressive", "-grayscale -restart 1", "-arithmetic"}) {
        const std::string path = dir + "/seed.jpg";
        std::string jpeg;
        // All variants share one output path, so the file is read only after a successful run;
        // otherwise the previous variant could be taken again.
        if (Testing::RunTool(std::string("cjpeg ") + options + " -outfile " + Testing::Quote(path) + " " +
                             Testing::Quote(dir + "/seed.ppm")) &&
            Testing::ReadFileBytes(path, jpeg))
            seeds.push_back(jpeg);
    }
    // And real ones: small DCT images of the corpus.
    for (const char* file : {"pdfjs/xobject-image.pdf", "pypdf-samples/imagemagick-images.pdf", "pdfjs/issue6621.pdf"}) {
        // Emptied for each PDF, because pdfimages numbers its files from the same prefix and
        // leftovers would be added as seeds again.
        std::filesystem::remove_all(dir + "/corpus-jpegs");
        std::filesystem::create_directories(dir + "/corpus-jpegs");
        Testing::RunTool("pdfimages -j " + Testing::Quote(Testing::CorpusDir() + "/" + file) + " " +
                         Testing::Quote(dir + "/corpus-jpegs/x"));
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/corpus-jpegs")) {
            std::string jpeg;
            // Images not stored as JPEG are written in other formats, which this filter skips.
            if (entry.path().extension() == ".jpg" && Testing::ReadFileBytes(entry.path().string(), jpeg))
                seeds.push_back(jpeg);
        }
    }
    // cjpeg gives at most four seeds, so at least three must come from the corpus; failed tool
    // runs above show up here.
    ASSERT_GE(seeds.size(), 7u);
    Hammer("DCT", seeds, 250, [](const std::string& input, const std::string&) {
        HeapOutput out(64);
        // The frame size is taken from the mutated input, not the seed, as the mutation may have
        // changed the size bytes themselves.
        DecodeDCT(reinterpret_cast<const unsigned char*>(input.data()), input.size(), FrameOf(input), out);
        EXPECT_LE(out.Capacity(), kLimit);
        return true;
    });
}

// Makes raw fax data the way TiffLZW makes LZW data. The random generator is seeded with the
// width, so calls with equal width and height code the same picture in different schemes.
std::string TiffFax(int compression, std::uint32_t options, int width, int height)
{
    std::mt19937 random(static_cast<unsigned>(width));
    // Rows are padded to whole bytes: 200 pixels take 25.
    const std::size_t stride = static_cast<std::size_t>(width + 7) / 8;
    std::string rows(stride * static_cast<std::size_t>(height), '\0');
    // Every third row is new and the two after it copy the row above, which gives two-dimensional
    // coding matching rows to refer to. Combining two random values with "and" leaves about a
    // quarter of the bits set, so white runs tend to be longer than black ones.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = (i / stride) % 3 == 0 ? static_cast<char>(random() & random()) : rows[i >= stride ? i - stride : i];
    const std::string path = Testing::ProcessFixtureDir() + "/mutation-fax.tif";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    // This tag belongs to the Group 3 codec and is known to libtiff only once that compression has
    // been set.
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, options);
    TIFFWriteEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size()));
    TIFFClose(tiff);
    tiff = TIFFOpen(path.c_str(), "r");
    std::string raw(static_cast<std::size_t>(TIFFRawStripSize(tiff, 0)), '\0');
    raw.resize(static_cast<std::size_t>(TIFFReadRawStrip(tiff, 0, raw.data(), static_cast<tmsize_t>(raw.size()))));
    TIFFClose(tiff);
    return raw;
}

TEST(BasicCodecsMutationCorpusTest, CcittRowDecoder)
{
    const std::vector<std::string> seeds = {TiffFax(COMPRESSION_CCITTFAX4, 0, 200, 60),
                                            TiffFax(COMPRESSION_CCITTFAX3, 0, 200, 60),
                                            TiffFax(COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, 200, 60)};
    // And the fax images of the corpus, raw.
    std::vector<std::string> all = seeds;
    for (const Testing::ListedImage& image : Testing::CorpusImages("ccitt")) {
        // 0 is never the number of a usable object, so there is nothing to ask qpdf for.
        if (image.Object == 0)
            continue;
        const std::string path = Testing::ProcessFixtureDir() + "/mutation-corpus.ccitt";
        std::string raw;
        // The raw stream data is still fax coded. A failed qpdf run skips the image, so output
        // left by an earlier one is not read.
        if (std::system(("qpdf --show-object=" + std::to_string(image.Object) + " --raw-stream-data " +
                         Testing::Quote(Testing::CorpusDir() + "/" + image.File) + " > " + Testing::Quote(path))
                            .c_str()) == 0 &&
            Testing::ReadFileBytes(path, raw))
            all.push_back(raw);
    }
    // Three seeds come from libtiff, so the corpus must supply two or more.
    ASSERT_GE(all.size(), 5u);
    std::mt19937 random(5);
    Hammer("CCITT", all, 300, [&](const std::string& input, const std::string&) {
        CcittFaxParams params;
        // In PDF a negative K means Group 4, 0 one-dimensional and a positive K mixed Group 3
        // coding. The choice ignores how the seed was coded, so valid data is also read under the
        // wrong scheme.
        const std::int32_t ks[] = {-1, 0, 1, 4};
        params.K = ks[random() % 4];
        // One round in eight takes a width from -10 to 2989, including zero and negative ones; the
        // others keep the 200 of the generated seeds.
        params.Columns = random() % 8 == 0 ? static_cast<std::int32_t>(random() % 3000) - 10 : 200;
        params.Rows = static_cast<std::int32_t>(random() % 80);
        params.EndOfBlock = random() % 2;
        params.EncodedByteAlign = random() % 5 == 0;
        params.BlackIs1 = random() % 2;
        CcittRowDecoder decoder(params, reinterpret_cast<const unsigned char*>(input.data()), input.size());
        // Every row but the last costs input bits, which bounds the image.
        const std::size_t stride = params.Columns > 0 ? (static_cast<std::size_t>(params.Columns) + 7) / 8 : 0;
        // For 100 input bytes and 200 columns this is (800 + 2) x 25 = 20050 bytes. Without a
        // positive width the stride is 0, so the decoder may not return a single byte.
        const std::size_t bound = (8 * input.size() + 2) * stride;
        unsigned char chunk[1 << 16];
        std::size_t total = 0;
        // Stops as soon as the bound is passed, so a decoder that never ends fails the check below
        // instead of hanging the test.
        for (std::size_t n; total <= bound && (n = decoder.Read(chunk, sizeof chunk)) > 0;)
            total += n;
        EXPECT_LE(total, bound) << "more image than the input can hold";
        // Once the image has ended, reading by single bytes must report the end as well.
        EXPECT_EQ(decoder.ReadByte(), -1);
        // The decoder never raises: a row it cannot decode ends the image,
        // so an input counts as refused when it stopped well before its end.
        return decoder.InputPosition() + 16 >= input.size();
    });
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
