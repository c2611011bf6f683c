/*
 * Holds the JPEG codec to independent tools: samples made by Picture go through cjpeg or the
 * codec's own encoder, and what DecodeDCT returns is compared byte for byte with what djpeg writes
 * for the same data. The tools run as child processes and exchange files in a fixture directory,
 * so Cjpeg or WriteFixture has to write a JPEG before Djpeg can read it. Failure tests damage a
 * good JPEG or its parameters in one place and expect a raised error with a given code, function
 * name and line number. The last test repeats the comparison over images taken from a corpus of
 * PDF files.
 */
#include "folian/filters/DCTCodec.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/testing/ProcessFixtureDir.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::FixtureDir;
using Testing::Pnm;
using Testing::Quote;

// These strings are handed to RaisesFrame as the expected code and function, so renaming a
// function in the codec's errors means changing them here too.
constexpr const char* kDctCorrupted = "Folian::ERR_PDF_STREAM_CORRUPTED";
constexpr const char* kDCTCodecDCTDecode = "Zorvane::Folian::COS::Filter::DCTDecode";
constexpr const char* kDCTEncode = "Zorvane::Folian::COS::Filter::DCTEncode";
constexpr const char* kDCTErrorExit = "Zorvane::Folian::COS::Filter::DCT_error_exit";

// Decodes into a new HeapOutput for each call, so no test sees bytes of an earlier one. An error
// raised by the codec passes straight through to the caller, which is what the RaisesFrame checks
// rely on.
std::string DctDecode(const std::string& jpeg, DCTDecodeParams params, int* components = nullptr,
                   std::size_t initial = 1)
{
    HeapOutput out(initial);
    const std::size_t n =
        DecodeDCT(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), params, out, components);
    // The length is the count the codec returned; samples may be zero bytes, so the end cannot be
    // found from the data.
    return std::string(reinterpret_cast<const char*>(out.Data()), n);
}

std::string Encode(const std::string& samples, DCTEncodeParams params)
{
    HeapOutput out(64);
    // The colour space in the parameters is only a view, so the caller's text must live until this
    // call returns.
    const std::size_t n = EncodeDCT(reinterpret_cast<const unsigned char*>(samples.data()), samples.size(), params, out);
    return std::string(reinterpret_cast<const char*>(out.Data()), n);
}

// Samples with edges and gradients, so the JPEG is not trivial.
std::string Picture(int width, int height, int channels)
{
    std::string samples;
    // Each channel rises at its own rate, and the x / 4 * 40 term jumps every four columns to make
    // the edges. For x = 5, y = 1, c = 2 the sum is 5 * 5 + 7 = 32, the step is 40, and 32 ^ 40
    // gives 8.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                samples.push_back(static_cast<char>(((x * (c + 3) + y * 7) ^ (x / 4 * 40)) & 0xFF));
    return samples;
}

// The independent decoder: djpeg writes PNM; its exit status 2 means
// warnings only (a stream cut short), which still give an image.
bool Djpeg(const std::string& jpegPath, Pnm& image)
{
    const std::string out = jpegPath + ".pnm";
    const int status = std::system(("djpeg -pnm -outfile " + Quote(out) + " " + Quote(jpegPath) + " 2>/dev/null").c_str());
    // std::system returns a wait status, not the exit code: -1 means no child could be started,
    // and WIFEXITED is false when a signal ended it. A shell that cannot find djpeg exits with
    // 127, which also counts as failure.
    if (status == -1 || !WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2))
        return false;
    return Testing::ReadPnm(out, image);
}

// A JPEG made by cjpeg from the samples, with its options.
std::string Cjpeg(const std::string& name, int width, int height, int channels, const std::string& options)
{
    const std::string dir = Testing::ProcessFixtureDir();
    const std::string pnm = dir + "/" + name + (channels == 1 ? ".pgm" : ".ppm");
    Testing::WriteFileBytes(pnm, Testing::PnmText(width, height, channels, 255, Picture(width, height, channels)));
    // The JPEG stays on disk under this name after the function returns; DecodesAsDjpegDoes builds
    // the same path again for djpeg.
    const std::string jpeg = dir + "/" + name + ".jpg";
    // A failed tool gives an empty string, which callers can assert on before they decode.
    if (!Testing::RunTool("cjpeg " + options + " -outfile " + Quote(jpeg) + " " + Quote(pnm)))
        return {};
    std::string bytes;
    Testing::ReadFileBytes(jpeg, bytes);
    return bytes;
}

// Puts bytes that exist only in memory into a file, so that djpeg reads exactly what the codec was
// given.
std::string WriteFixture(const std::string& name, const std::string& bytes)
{
    const std::string path = Testing::ProcessFixtureDir() + "/" + name;
    Testing::WriteFileBytes(path, bytes);
    return path;
}

TEST(DCTCodecTest, DecodesAsDjpegDoes)
{
    struct Case {
        const char* name;
        int width, height, channels;
        const char* options;
    };
    // Sizes that are no multiple of the block size leave partial blocks at the right and bottom
    // edges. With 2x2 sampling a unit covers 16 x 16 pixels, so 37 x 29 takes 3 x 2 units, and the
    // surplus must be cropped. The arithmetic case needs a cjpeg and a libjpeg that both have that
    // coder.
    const Case cases[] = {
        {"rgb-10x5", 10, 5, 3, "-quality 90"},
        {"gray", 33, 17, 1, "-grayscale"},
        {"progressive", 64, 48, 3, "-progressive"},
        {"subsampled-odd-size", 37, 29, 3, "-sample 2x2"},
        {"no-subsampling", 16, 16, 3, "-sample 1x1 -quality 100"},
        {"restart-markers", 80, 40, 3, "-restart 1"},
        {"arithmetic", 24, 24, 3, "-arithmetic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jpeg = Cjpeg(c.name, c.width, c.height, c.channels, c.options);
        ASSERT_FALSE(jpeg.empty());
        Pnm reference;
        ASSERT_TRUE(Djpeg(Testing::ProcessFixtureDir() + "/" + c.name + ".jpg", reference));
        int components = 0;
        // Equality is exact, with no tolerance, so the codec must keep the same inverse DCT and
        // chroma upsampling as djpeg run with its default options.
        EXPECT_EQ(DctDecode(jpeg, {c.width, c.height, 8, true}, &components), reference.Samples);
        EXPECT_EQ(components, c.channels);
    }
    // The 10 x 5 RGB image gives 150 bytes.
    EXPECT_EQ(DctDecode(Cjpeg("rgb-10x5", 10, 5, 3, ""), {10, 5, 8, true}).size(), 150u);
}

// The output that the filter hands over as the stream's data: the same
// pixels as a plain block, taken out whole, and nothing left behind.
TEST(DCTCodecTest, AStringOutputHandsThePixelsOverWhole)
{
    const std::string jpeg = Encode(Picture(20, 10, 3), {20, 10, 8, "DeviceRGB", 90});
    const DCTDecodeParams params{20, 10, 8, true};
    StringOutput out;
    const std::size_t n = DecodeDCT(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), params, out);
    ASSERT_EQ(n, 20u * 10u * 3u);
    // The reference comes from a second decode into a HeapOutput, so this also shows that the kind
    // of output has no effect on the pixels.
    EXPECT_EQ(out.Take(n), DctDecode(jpeg, params));
    EXPECT_EQ(out.Capacity(), 0u);
    // After the hand-over nothing is left to give, so asking for even one byte is an error.
    EXPECT_TRUE(RaisesFrame([&] { out.Take(1); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Filter::StringOutput::Take", 104));
}

TEST(DCTCodecTest, ChecksTheFrameAgainstTheParameters)
{
    const std::string jpeg = Cjpeg("rgb-10x5", 10, 5, 3, "");
    struct Case {
        const char* name;
        DCTDecodeParams params;
        const char* code;
        const char* function;
        int line;
    };
    // Each case departs from the true 10 x 5 frame in one value only, so the line number proves
    // which check fired, whatever order the checks run in.
    const Case cases[] = {
        {"image mask expects 1 bit", {10, 5, 1, true}, kDctCorrupted, kDCTCodecDCTDecode, 317},
        {"width", {11, 5, 8, true}, kDctCorrupted, kDCTCodecDCTDecode, 321},
        {"height", {10, 4, 8, true}, kDctCorrupted, kDCTCodecDCTDecode, 325},
        {"ColorTransform not a number", {10, 5, 8, false}, "Folian::ERR_PDF_SYNTAX", kDCTCodecDCTDecode, 345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(RaisesFrame([&] { DctDecode(jpeg, c.params); }, c.code, c.function, c.line));
    }
}

TEST(DCTCodecTest, LibraryFailuresComeBackAsOneFrame)
{
    const std::string jpeg = Cjpeg("rgb-10x5", 10, 5, 3, "");
    // SOI, the tables, EOI: no frame at all.
    const std::size_t frame = jpeg.find("\xFF\xC0");
    // If the marker were absent, frame + 1 would wrap round to 0 and the edit below would damage
    // the SOI marker instead of the frame.
    ASSERT_NE(frame, std::string::npos);
    const std::string tablesOnly = jpeg.substr(0, frame) + "\xFF\xD9";
    std::string badMarker = jpeg;
    badMarker[frame + 1] = '\xC3'; // lossless, which the library refuses
    std::string badHuffman = jpeg;
    const std::size_t dht = jpeg.find("\xFF\xC4");
    // The offset skips the marker (2 bytes), the segment length (2) and the table's class and
    // number (1), so it lands on the count of 1-bit codes. That becomes 127, where at most two
    // such codes can exist.
    badHuffman[dht + 5] = '\x7F'; // code counts that overflow the table
    struct Case {
        const char* name;
        std::string data;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not a JPEG", "GIF89a and so on"},
        {"tables only", tablesOnly},
        {"unsupported process", badMarker},
        {"corrupt Huffman table", badHuffman},
        {"SOI alone", "\xFF\xD8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parameters fit the undamaged picture, so the error cannot come from the comparison
        // of the frame with them.
        EXPECT_TRUE(RaisesFrame([&] { DctDecode(c.data, {10, 5, 8, true}); }, kDctCorrupted, kDCTErrorExit, 40));
    }
}

TEST(DCTCodecTest, StreamCutShortDecodesToFullSize)
{
    const std::string jpeg = Cjpeg("cut", 64, 64, 3, "-quality 95");
    const std::string cut = jpeg.substr(0, jpeg.size() / 2);
    Pnm reference;
    // djpeg exits with 2 for this file, which Djpeg accepts, so there is a full-size reference to
    // compare with.
    ASSERT_TRUE(Djpeg(WriteFixture("cut-half.jpg", cut), reference));
    const std::string samples = DctDecode(cut, {64, 64, 8, true});
    EXPECT_EQ(samples.size(), 64u * 64u * 3u);
    // The part after the cut is compared as well, so the padding has to be the same as djpeg's and
    // not just of the right length.
    EXPECT_EQ(samples, reference.Samples);
}

TEST(DCTCodecTest, WorkingMemoryStaysWithinTheLimit)
{
    // A progressive image keeps every coefficient (two bytes a sample):
    // with room for the samples but not for those, libjpeg is refused its
    // memory and fails cleanly.
    const std::string jpeg = Cjpeg("progressive-big", 512, 512, 1, "-grayscale -progressive");
    ASSERT_FALSE(jpeg.empty());
    Quelm::Limits limits = Quelm::GetLimits();
    // The samples take 512 * 512 = 262144 bytes and the limit is 263144, but the coefficients need
    // 524288.
    limits.streamDecodedSize = 512 * 512 + 1000;
    // This object lives to the end of the test, so the lowered limit also governs the oversized
    // frame below.
    Quelm::ScopedLimits scoped(limits);
    EXPECT_TRUE(RaisesFrame([&] { DctDecode(jpeg, {512, 512, 8, true}); }, kDctCorrupted, kDCTErrorExit, 40));

    // A frame claiming more samples than the limit allows fails before any
    // output is made.
    std::string huge = Cjpeg("rgb-10x5", 10, 5, 3, "");
    const std::size_t sof = huge.find("\xFF\xC0");
    // Behind the marker come the segment length (2 bytes) and the precision (1), so the height
    // starts at offset 5 and the width at 7. Changing only the high bytes turns 5 into 0x7F05 =
    // 32517 and 10 into 0x7F0A = 32522, about 3.2 billion bytes in RGB.
    huge[sof + 5] = '\x7F'; // height 0x7F05
    huge[sof + 7] = '\x7F'; // width 0x7F0A
    // The parameters repeat the altered sizes; otherwise the width check would raise first and
    // Ensure would not be reached.
    EXPECT_TRUE(RaisesFrame([&] { DctDecode(huge, {0x7F0A, 0x7F05, 8, true}); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::Filter::FilterOutput::Ensure", 0));
}

TEST(DCTCodecTest, EncodesBaselineWithoutJFIF)
{
    struct Case {
        const char* colorSpace;
        int components;
    };
    for (const Case& c : {Case{"DeviceRGB", 3}, Case{"G", 1}, Case{"CalGray", 1}, Case{"CalRGB", 3},
                          Case{"DeviceCMYK", 4}, Case{"CMYK", 4}}) {
        SCOPED_TRACE(c.colorSpace);
        const std::string samples = Picture(40, 24, c.components);
        const std::string jpeg = Encode(samples, {40, 24, 8, c.colorSpace, 90});
        // Stops here on a stream that is too short, because substr(2, 2) throws when fewer than
        // two bytes exist.
        ASSERT_GE(jpeg.size(), 4u);
        EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
        // A JFIF marker is an APP0 segment (FF E0) and has to follow SOI directly, so looking at
        // these two bytes is enough.
        EXPECT_NE(jpeg.substr(2, 2), "\xFF\xE0") << "no JFIF marker";
        EXPECT_NE(jpeg.find("\xFF\xC0"), std::string::npos) << "baseline frame";
        int components = 0;
        const std::string back = DctDecode(jpeg, {40, 24, 8, true}, &components);
        EXPECT_EQ(components, c.components);
        ASSERT_EQ(back.size(), samples.size());
        // Mean absolute difference per sample, on a scale of 0 to 255. The cast to unsigned char
        // matters where char is signed: 200 would otherwise count as -56.
        double error = 0;
        for (std::size_t i = 0; i < samples.size(); ++i)
            error += std::abs(int(static_cast<unsigned char>(back[i])) - int(static_cast<unsigned char>(samples[i])));
        EXPECT_LT(error / double(samples.size()), 24.0) << "lossy, but the same picture";
        // The PNM files used here carry gray or RGB only, so the CMYK cases rest on the comparison
        // with the original samples above.
        if (c.components != 4) {
            Pnm reference;
            ASSERT_TRUE(Djpeg(WriteFixture(std::string("encoded-") + c.colorSpace + ".jpg", jpeg), reference));
            EXPECT_EQ(reference.Width, 40);
            EXPECT_EQ(reference.Height, 24);
            EXPECT_EQ(reference.Samples, back);
        }
    }
}

TEST(DCTCodecTest, QualityIsHeldToItsRange)
{
    const std::string samples = Picture(32, 32, 3);
    EXPECT_EQ(Encode(samples, {32, 32, 8, "RGB", 0}), Encode(samples, {32, 32, 8, "RGB", 1}));
    EXPECT_EQ(Encode(samples, {32, 32, 8, "RGB", 150}), Encode(samples, {32, 32, 8, "RGB", 100}));
    // Shows that quality does change the stream; without this the two equalities above would also
    // hold for an encoder that ignored it.
    EXPECT_NE(Encode(samples, {32, 32, 8, "RGB", 50}), Encode(samples, {32, 32, 8, "RGB", 100}));
}

TEST(DCTCodecTest, EncodingRefusesWhatItCannotRead)
{
    const std::string samples = Picture(9, 4, 3);
    struct Case {
        const char* name;
        std::string data;
        DCTEncodeParams params;
        const char* code;
        int line;
    };
    // A 9 x 4 RGB picture needs 108 bytes, so dropping one leaves 107. At 1 bit per component the
    // same 108 samples make 13.5 bytes, so 14 bytes satisfy the bit count but not the rows. The
    // last sizes multiply to about 2^66, which must be refused rather than wrap round.
    const Case cases[] = {
        {"Indexed", samples, {9, 4, 8, "Indexed", 75}, "Folian::ERR_INCONSISTENCY", 116},
        {"lowercase name", samples, {9, 4, 8, "devicergb", 75}, "Folian::ERR_INCONSISTENCY", 116},
        {"one byte short", samples.substr(1), {9, 4, 8, "DeviceRGB", 75}, "Folian::ERR_PDF_OBJECT_DAMAGED", 123},
        // Rows are read a byte per component whatever the bits say: 1 bit
        // per component must not let the encoder read past the data.
        {"bits say less than the rows read", samples.substr(0, 14), {9, 4, 1, "DeviceRGB", 75},
         "Folian::ERR_PDF_OBJECT_DAMAGED", 123},
        {"sizes past 64 bits", samples, {0xFFFFFFFFu, 0xFFFFFFFFu, 8, "CMYK", 75}, "Folian::ERR_PDF_OBJECT_DAMAGED",
         123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(RaisesFrame([&] { Encode(c.data, c.params); }, c.code, kDCTEncode, c.line));
    }
    // Sizes libjpeg refuses come back through its error exit.
    const std::string one(3, '\0');
    // With a width of 0 the samples needed are 0 bytes, so the length check passes and the refusal
    // is libjpeg's own.
    EXPECT_TRUE(RaisesFrame([&] { Encode(one, {0, 1, 8, "RGB", 75}); }, kDctCorrupted, kDCTErrorExit, 40));
}

TEST(DCTCodecCorpusTest, EqualsDjpeg)
{
    const std::vector<Testing::ListedImage> images = Testing::CorpusImages("jpeg");
    ASSERT_FALSE(images.empty());
    const std::string dir = FixtureDir("dct-corpus");
    // pdfimages writes all images of a PDF in one run, so it is started once per file; operator[]
    // adds a missing file as false.
    std::map<std::string, bool> extracted;
    int compared = 0;
    for (const Testing::ListedImage& image : images) {
        SCOPED_TRACE(image.File + " #" + std::to_string(image.Number));
        // Slashes become underscores so that a PDF in a subdirectory gives a plain file name:
        // "a/b.pdf" becomes "a_b.pdf" and needs no directory of its own.
        std::string stem = image.File;
        for (char& c : stem)
            if (c == '/')
                c = '_';
        const std::string prefix = dir + "/" + stem;
        if (!extracted[image.File]) {
            extracted[image.File] = true;
            Testing::RunTool("pdfimages -j " + Quote(Testing::CorpusDir() + "/" + image.File) + " " + Quote(prefix));
        }
        char number[16];
        // Follows the numbering of pdfimages, padded to three digits: image 7 is "-007.jpg" and
        // image 1000 is "-1000.jpg".
        std::snprintf(number, sizeof number, "-%03d.jpg", image.Number);
        const std::string path = prefix + number;
        std::string jpeg;
        if (!Testing::ReadFileBytes(path, jpeg))
            continue; // pdfimages wrote it in another form (a damaged stream)
        Pnm reference;
        const bool djpegDecodes = Djpeg(path, reference);
        if (djpegDecodes && (reference.Width != image.Width || reference.Height != image.Height)) {
            // The dictionary disagrees with the frame: refused.
            EXPECT_THROW(DctDecode(jpeg, {image.Width, image.Height, 8, true}), Quelm::Errors);
            continue;
        }
        // Both decoders must agree on whether the data can be decoded at all: success here
        // requires success of djpeg, and an error here requires that djpeg failed too.
        try {
            const std::string samples = DctDecode(jpeg, {image.Width, image.Height, 8, true}, nullptr, 1 << 20);
            ASSERT_TRUE(djpegDecodes) << "decoded what djpeg refuses";
            EXPECT_EQ(samples, reference.Samples);
            ++compared;
        } catch (const Quelm::Errors& errors) {
            EXPECT_FALSE(djpegDecodes) << "refused what djpeg decodes: " << errors.back().Code << " line "
                                       << errors.back().Line;
        }
    }
    // Images that are skipped, mismatched or refused by both are not counted, so this floor keeps
    // the test from passing when almost nothing was compared.
    EXPECT_GE(compared, 30);
    std::printf("compared %d corpus images with djpeg\n", compared);
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
