/*
 * Checks JPEG 2000 decoding mainly by compressing generated patterns, running them through
 * DecodeJpx by way of the JpxDecode helper, and comparing the bytes with those of a second
 * decoder, the oracle. Where a palette, a colour profile or an opacity channel is needed, the JP2
 * boxes are built here around a bare codestream. Refusals are matched by error code, function name
 * and the line number in the raised frame, so those numbers must change here and in the decoder
 * together. The corpus tests repeat the comparison on listed images, then drive JpxStream step by
 * step with mutated input under lowered limits.
 */
#include "folian/filters/JpxCodec.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "folian/cos/testing/CpuTime.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/cos/MemBuffer.h"
#include "folian/cos/StringBuffer.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/JpxStream.h"
#include "folian/filters/testing/InputMutator.h"
#include "folian/filters/testing/JpxFixtures.h"
#include "folian/filters/testing/ToolFixtures.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Folian::Testing::RaisesFrame;
using namespace Testing;

struct Decoded {
    std::string Samples;
    JpxImageInfo Info;
};

// The width and height play the part of the image dictionary's entries. A size other than the
// coded one raises, so a test passes the true size unless the mismatch is its subject. Errors are
// left to the caller, which RaisesFrame and the try blocks below rely on.
Decoded JpxDecode(const std::string& coded, std::int64_t width, std::int64_t height, bool keepAlpha = false)
{
    HeapOutput out;
    Decoded result;
    JpxDecodeParams params;
    params.Width = width;
    params.Height = height;
    params.KeepAlpha = keepAlpha;
    // The count returned here decides how many bytes Copy takes into the result, which has to
    // outlive the local buffer.
    const std::size_t n =
        DecodeJpx(reinterpret_cast<const unsigned char*>(coded.data()), coded.size(), params, out, result.Info);
    result.Samples = out.Copy(n);
    return result;
}

// Oracle samples of more than 8 bits, brought to 8 the way the kit scales.
std::string To8Bits(const Pnm& image)
{
    if (image.MaxValue == 255)
        return image.Samples;
    std::string out;
    // Samples above 255 take two bytes, high byte first, so i steps by two and reads i + 1 without
    // a check: a wide image must hold an even number of bytes.
    const bool wide = image.MaxValue > 255;
    for (std::size_t i = 0; i < image.Samples.size(); i += wide ? 2 : 1) {
        std::uint32_t v = static_cast<unsigned char>(image.Samples[i]);
        if (wide)
            v = (v << 8) | static_cast<unsigned char>(image.Samples[i + 1]);
        // Adding half the maximum before dividing rounds to nearest. For 12 bits, 2048 gives
        // (522240 + 2047) / 4095 = 128; for 4 bits, 7 gives (1785 + 7) / 15 = 119. The maximum
        // always maps to 255.
        out += static_cast<char>((std::uint64_t(v) * 255 + image.MaxValue / 2) / image.MaxValue);
    }
    return out;
}

TEST(JpxCodecTest, GeneratedImagesEqualOpjDecompress)
{
    struct Case {
        const char* name;
        int width, height, channels, maxValue;
        const char* arguments;
        const char* output;
    };
    // The lossy case can be compared byte for byte like the others because the reference is the
    // oracle's decoding of the same coded bytes, not the pattern that was compressed.
    const Case cases[] = {
        {"rgb-2x1", 2, 1, 3, 255, "", ".j2k"},
        {"gray", 37, 23, 1, 255, "", ".j2k"},
        {"rgb-jp2", 40, 30, 3, 255, "", ".jp2"},
        {"rgb-tiles", 64, 48, 3, 255, "-t 16,16", ".j2k"},
        {"rgb-lossy", 61, 47, 3, 255, "-I -r 20", ".jp2"},
        {"gray-12bit", 29, 31, 1, 4095, "", ".j2k"},
        {"gray-16bit", 16, 9, 1, 65535, "", ".jp2"},
        {"gray-4bit", 13, 8, 1, 15, "", ".j2k"},
        {"gray-reduced-levels", 300, 7, 1, 255, "-n 2", ".j2k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image =
            PnmText(c.width, c.height, c.channels, c.maxValue, Pattern(c.width, c.height, c.channels, c.maxValue, 3));
        const std::string coded =
            CompressJpx(c.name, c.width, c.height, image, c.channels == 1 ? ".pgm" : ".ppm", c.arguments, c.output);
        ASSERT_FALSE(coded.empty());
        Pnm oracle;
        ASSERT_TRUE(JpxOracle(c.name, coded, c.output, c.channels, oracle));
        const Decoded decoded = JpxDecode(coded, c.width, c.height);
        EXPECT_EQ(decoded.Info.Width, std::uint32_t(c.width));
        EXPECT_EQ(decoded.Info.Height, std::uint32_t(c.height));
        EXPECT_EQ(decoded.Info.Components, std::uint32_t(c.channels));
        // This is the depth of the delivered bytes, not of the coded samples, so the 4-, 12- and
        // 16-bit cases expect 8 as well.
        EXPECT_EQ(decoded.Info.Bits, 8u);
        EXPECT_EQ(decoded.Info.ColorSpaceCode, c.channels == 1 ? 10u : 20u);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both binary strings, as
        // EXPECT_EQ would.
        EXPECT_TRUE(decoded.Samples == To8Bits(oracle)) << "samples differ";
    }
}

TEST(JpxCodecTest, TwoPixelRgbIsInterleaved)
{
    // Fixed bytes replace the oracle, so the order itself is pinned down. The pixels are 10 20 30
    // and 40 50 60; output left plane by plane would read 10 40 20 50 30 60 instead.
    const std::string samples("\x10\x20\x30\x40\x50\x60", 6);
    const std::string coded = CompressJpx("rgb-pair", 2, 1, PnmText(2, 1, 3, 255, samples), ".ppm", "", ".j2k");
    ASSERT_FALSE(coded.empty());
    EXPECT_EQ(JpxDecode(coded, 2, 1).Samples, samples);
}

TEST(JpxCodecTest, SubsampledChromaIsBroughtToTheGridAndConverted)
{
    // Raw planes: a full luma plane and two half-size chroma planes.
    const int width = 34, height = 18;
    // The file is 612 luma bytes followed by 153 for each chroma plane, 918 in all. Width and
    // height must stay even, or the halves computed here would no longer match the 2x2 subsampling
    // given to the encoder.
    std::string raw = Pattern(width, height, 1, 255, 1);
    raw += Pattern(width / 2, height / 2, 1, 255, 2);
    raw += Pattern(width / 2, height / 2, 1, 255, 5);
    // Raw input has no header, so the -F argument has to carry the size, the component count, the
    // depth, the sign and the subsampling of each component.
    const std::string coded =
        CompressJpx("ycc420", width, height, raw, ".raw",
                    "-F " + std::to_string(width) + "," + std::to_string(height) + ",3,8,u@1x1:2x2:2x2", ".j2k");
    ASSERT_FALSE(coded.empty());
    Pnm oracle;
    ASSERT_TRUE(JpxOracle("ycc420", coded, ".j2k", 3, oracle));
    const Decoded decoded = JpxDecode(coded, width, height);
    EXPECT_EQ(decoded.Info.Components, 3u);
    EXPECT_EQ(decoded.Info.ColorSpaceCode, 20u);
    EXPECT_TRUE(decoded.Samples == oracle.Samples) << "samples differ";
}

// sYCC whose chroma has more bits than its luma: the chroma is brought to
// the luma's range before converting. The codestream is a plain 8-bit one
// with the chroma components' precision raised to 16 bits in SIZ, so that
// neutral chroma decodes at the middle of the 16-bit range; the image must
// come out grey, not saturated.
TEST(JpxCodecTest, SyccChromaOfHigherPrecisionConvertsInRange)
{
    const int width = 16, height = 8;
    std::string raw = Pattern(width, height, 1, 255, 4);
    // Two full-size planes of 0x80, the neutral chroma value: 256 bytes for 16 x 8 pixels. With
    // it, R, G and B all come out equal to the luma.
    raw += std::string(2 * width * height, '\x80');
    std::string codestream = CompressJpx("ycc-precision", width, height, raw, ".raw",
                                         "-F " + std::to_string(width) + "," + std::to_string(height) + ",3,8,u",
                                         ".j2k");
    ASSERT_GT(codestream.size(), 51u);
    // SOC, SIZ, Lsiz, Rsiz, eight grid fields, Csiz: the component table.
    ASSERT_EQ(static_cast<unsigned char>(codestream[3]), 0x51);
    // The fields before the table take 2 + 2 + 2 + 2 + 32 + 2 = 42 bytes, and each component has a
    // 3-byte entry, so the chroma depths sit at 45 and 48 and the table ends at 51, the size
    // asserted above. The byte stores the depth minus one: 7 is 8 bits, 15 is 16 bits.
    for (int c = 1; c < 3; ++c) {
        ASSERT_EQ(codestream[42 + 3 * c], 7);
        codestream[42 + 3 * c] = 15;
    }
    // The codestream has no field for an enumerated colour space; the colr box of the JP2 wrapper
    // is what declares sYCC, value 18.
    const std::string coded = WrapJp2(codestream, width, height, 3, EnumeratedColr(18), "");
    const Decoded decoded = JpxDecode(coded, width, height);
    ASSERT_EQ(decoded.Samples.size(), std::size_t(width) * height * 3);
    EXPECT_EQ(decoded.Info.ColorSpaceCode, 20u);
    int differing = 0;
    for (std::size_t i = 0; i < decoded.Samples.size(); i += 3) {
        // Luma is the first plane of the raw data, so pixel i / 3 finds its expected grey there. A
        // difference of 1 is allowed for rounding in the conversion.
        const int y = static_cast<unsigned char>(raw[i / 3]);
        for (int k = 0; k < 3; ++k)
            differing += std::abs(static_cast<unsigned char>(decoded.Samples[i + k]) - y) > 1;
    }
    EXPECT_EQ(differing, 0);
}

// A tile grid far from its origin with 1-pixel tiles: 2^53 tiles, whose
// table estimate times 10,240 bytes wraps to 0 in 64 bits.
TEST(JpxCodecTest, TileCountBeyondTheLimitsIsRefused)
{
    const std::uint32_t x1 = 1u << 27, y1 = 1u << 26;
    // The image offset lies 8 short of the far corner on both axes, which leaves an 8 x 8 image
    // that agrees with the size passed below; the refusal therefore comes from the tile count.
    // 2^27 times 2^26 tiles of one pixel make 2^53, and 10,240 is 5 times 2^11, so the product is
    // 5 times 2^64.
    std::string codestream = std::string("\xFF\x4F\xFF\x51", 4) + Big16(41) + Big16(0) + Big32(x1) + Big32(y1) +
                             Big32(x1 - 8) + Big32(y1 - 8) + Big32(1) + Big32(1) + Big32(0) + Big32(0) + Big16(1) +
                             std::string("\x07\x01\x01", 3) + std::string("\xFF\xD9", 2);
    EXPECT_TRUE(RaisesFrame([&] { JpxDecode(codestream, 8, 8); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::Filter::JpxStream::GetProperties", 718));
}

TEST(JpxCodecTest, PaletteImagesArriveExpanded)
{
    const int width = 23, height = 11, entries = 7;
    std::string indices;
    // The remainder keeps each index within the 7 palette entries. Neighbours in a row differ, and
    // i / width shifts the pattern from row to row: pixel 1 gets 5, and pixel 23, the first of the
    // second row, gets 116 % 7 = 4.
    for (int i = 0; i < width * height; ++i)
        indices += static_cast<char>((i * 5 + i / width) % entries);
    const std::string codestream =
        CompressJpx("indices", width, height, PnmText(width, height, 1, 255, indices), ".pgm", "", ".j2k");
    ASSERT_FALSE(codestream.empty());
    // The box starts with the entry count, then 3 columns, then each column's depth minus one: 7
    // for 8 bits.
    std::string pclr = Big16(entries) + std::string("\x03\x07\x07\x07", 4);
    // The factors keep every value within a byte; the last entry, 6, is 180, 135, 36.
    for (int e = 0; e < entries; ++e)
        pclr += std::string{static_cast<char>(e * 30), static_cast<char>(255 - e * 20), static_cast<char>(e * e)};
    std::string cmap;
    // Each output channel is mapped from codestream component 0 through the palette (type 1),
    // using its own column. That is how one coded component ends up as three.
    for (int column = 0; column < 3; ++column)
        cmap += Big16(0) + std::string{'\x01', static_cast<char>(column)};
    const std::string jp2 =
        WrapJp2(codestream, width, height, 1, EnumeratedColr(16), MakeBox("pclr", pclr) + MakeBox("cmap", cmap));
    Pnm oracle;
    ASSERT_TRUE(JpxOracle("palette", jp2, ".jp2", 3, oracle));
    const Decoded decoded = JpxDecode(jp2, width, height);
    EXPECT_EQ(decoded.Info.Components, 3u);
    EXPECT_EQ(decoded.Info.ColorSpaceCode, 20u);
    EXPECT_TRUE(decoded.Samples == oracle.Samples) << "samples differ";
}

TEST(JpxCodecTest, EmbeddedProfileIsHandedBack)
{
    std::string profile;
    // The first path that can be read wins; the assertion below fails when neither can.
    for (const char* path :
         {"/usr/share/color/icc/ghostscript/default_rgb.icc", "/usr/share/color/icc/ghostscript/srgb.icc"}) {
        if (ReadFileBytes(path, profile))
            break;
    }
    // libgs-common, from scripts/install-deps, brings the profiles.
    ASSERT_FALSE(profile.empty()) << "no RGB profile: is libgs-common installed (scripts/install-deps)?";
    const int width = 19, height = 6;
    const std::string codestream = CompressJpx(
        "icc", width, height, PnmText(width, height, 3, 255, Pattern(width, height, 3, 255, 9)), ".ppm", "", ".j2k");
    ASSERT_FALSE(codestream.empty());
    // opj_decompress would apply the profile; the samples are compared with
    // the bare codestream instead.
    Pnm oracle;
    ASSERT_TRUE(JpxOracle("icc", codestream, ".j2k", 3, oracle));
    // The leading bytes are method 2, for an embedded ICC profile, then zero precedence and
    // approximation; the profile follows directly.
    const std::string jp2 =
        WrapJp2(codestream, width, height, 3, MakeBox("colr", std::string("\x02\x00\x00", 3) + profile), "");
    const Decoded decoded = JpxDecode(jp2, width, height);
    EXPECT_EQ(decoded.Info.ColorSpaceCode, 40u);
    EXPECT_TRUE(decoded.Info.ICCProfile == profile);
    // The samples must equal those of the bare codestream, so the profile has to be returned
    // beside them and not applied to them.
    EXPECT_TRUE(decoded.Samples == oracle.Samples) << "samples differ";
}

TEST(JpxCodecTest, OpacityChannelIsSplitOff)
{
    const int width = 17, height = 9;
    const std::string codestream = CompressJpx(
        "rgba", width, height, PnmText(width, height, 4, 255, Pattern(width, height, 4, 255, 4)), ".pam", "", ".j2k");
    ASSERT_FALSE(codestream.empty());
    Pnm oracle;
    ASSERT_TRUE(JpxOracle("rgba", codestream, ".j2k", 4, oracle));
    ASSERT_EQ(oracle.Channels, 4);
    std::string colour, opacity;
    // The oracle interleaves all four channels, while the decoder returns opacity separately, so
    // the reference is split the same way: three bytes of colour, one of opacity.
    for (std::size_t i = 0; i < oracle.Samples.size(); i += 4) {
        colour += oracle.Samples.substr(i, 3);
        opacity += oracle.Samples[i + 3];
    }
    struct Case {
        const char* name;
        std::uint16_t type;
        bool keep;
    };
    for (const Case& c :
         {Case{"opacity kept", 1, true}, Case{"premultiplied kept", 2, true}, Case{"opacity dropped", 1, false}}) {
        SCOPED_TRACE(c.name);
        const std::string jp2 = WrapJp2(codestream, width, height, 4, EnumeratedColr(16), OpacityCdef(c.type));
        const Decoded decoded = JpxDecode(jp2, width, height, c.keep);
        EXPECT_EQ(decoded.Info.Components, 3u);
        // HasAlpha describes the image, not what was kept: it stays true in the dropped case,
        // where Alpha itself is empty.
        EXPECT_TRUE(decoded.Info.HasAlpha);
        EXPECT_EQ(decoded.Info.AlphaPremultiplied, c.type == 2);
        EXPECT_TRUE(decoded.Samples == colour) << "colour differs";
        EXPECT_TRUE(decoded.Info.Alpha == (c.keep ? opacity : std::string())) << "opacity differs";
    }
}

TEST(JpxCodecCorpusTest, ImagesEqualOpjDecompress)
{
    const std::vector<ListedImage> images = CorpusImages("jpx");
    ASSERT_FALSE(images.empty());
    // Counted because images of other depths are skipped: without the final check, a corpus
    // holding nothing but those would pass with no samples compared.
    int compared = 0;
    for (const ListedImage& listed : images) {
        SCOPED_TRACE(listed.File + " #" + std::to_string(listed.Number));
        std::string coded;
        ASSERT_TRUE(ExtractCorpusJpx(listed, coded));
        const Decoded decoded = JpxDecode(coded, listed.Width, listed.Height);
        Pnm oracle;
        // The oracle is asked for as many channels as the decoder reported, so the decoding has to
        // come first.
        ASSERT_TRUE(JpxOracle("corpus-" + std::to_string(listed.Number), coded, ".jp2",
                              static_cast<int>(decoded.Info.Components), oracle));
        if (oracle.MaxValue != 255)
            continue; // only 8-bit images are compared sample for sample
        EXPECT_TRUE(decoded.Samples == oracle.Samples) << "samples differ";
        ++compared;
    }
    EXPECT_GE(compared, 1);
    std::printf("compared %d corpus JPEG 2000 images with opj_decompress\n", compared);
}

TEST(JpxCodecTest, SizeMismatchRaisesBeforeDecoding)
{
    const std::string coded =
        CompressJpx("mismatch", 101, 5, PnmText(101, 5, 1, 255, Pattern(101, 5, 1, 255, 0)), ".pgm", "", ".j2k");
    ASSERT_FALSE(coded.empty());
    // Only the width is wrong here, and only the height in the next call, so each reaches its own
    // check: 1030 for the width, 1035 for the height.
    EXPECT_TRUE(RaisesFrame([&] { JpxDecode(coded, 100, 5); }, "Folian::ERR_PDF_OBJECT_DAMAGED",
                            "Zorvane::Folian::COS::Filter::JPXDecode", 1030));
    EXPECT_TRUE(RaisesFrame([&] { JpxDecode(coded, 101, 6); }, "Folian::ERR_PDF_OBJECT_DAMAGED",
                            "Zorvane::Folian::COS::Filter::JPXDecode", 1035));
}

TEST(JpxCodecTest, DamagedInputEndsInAFrame)
{
    const std::string coded =
        CompressJpx("damaged", 64, 64, PnmText(64, 64, 3, 255, Pattern(64, 64, 3, 255, 7)), ".ppm", "", ".jp2");
    ASSERT_FALSE(coded.empty());
    struct Case {
        const char* name;
        std::string input;
        const char* code;
        int line;
    };
    // These inputs get through DecompressStart; the frame comes from the first property query in
    // GetProperties, which is why all three expect the same line.
    const Case cases[] = {
        {"not JPEG 2000", "GIF89a", "Folian::ERR_UNKNOWN", 718},
        {"empty", "", "Folian::ERR_UNKNOWN", 718},
        {"header only", coded.substr(0, 60), "Folian::ERR_UNKNOWN", 718},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(RaisesFrame([&] { JpxDecode(c.input, 64, 64); }, c.code,
                                "Zorvane::Folian::COS::Filter::JpxStream::GetProperties", c.line));
    }
    // A cut codestream shows what arrived, or fails cleanly.
    for (std::size_t cut : {coded.size() / 2, coded.size() - 10}) {
        try {
            const Decoded decoded = JpxDecode(coded.substr(0, cut), 64, 64);
            // A decoding that succeeds on cut data must still deliver the whole image, 12,288
            // bytes, however little of it arrived.
            EXPECT_EQ(decoded.Samples.size(), 64u * 64u * 3u);
        } catch (const Quelm::Errors& errors) {
            EXPECT_FALSE(errors.empty());
        }
    }
}

// A small codestream whose header claims 9000 x 9000 pixels (nearly 1 GB of
// openjpeg's sample planes, within the limits) in an image dictionary of
// 64 x 64: refused by the dictionary's size check before openjpeg is handed
// the header at all, so what openjpeg would allocate for it never matters.
// Decoded in a child process whose peak memory and CPU time are measured.
TEST(JpxCodecTest, HeaderSizeOtherThanTheDictionarysCostsNothing)
{
    std::string coded =
        CompressJpx("claim", 64, 64, PnmText(64, 64, 3, 255, Pattern(64, 64, 3, 255, 5)), ".ppm", "", ".j2k");
    ASSERT_GT(coded.size(), 24u);
    // The tile size is raised with the image size, so the header still describes a single tile.
    // The offsets count from the start of the codestream: SOC, SIZ, Lsiz and Rsiz take the first 8
    // bytes.
    for (const std::size_t at : {8u, 12u, 24u, 28u}) // Xsiz, Ysiz, XTsiz, YTsiz
        coded.replace(at, 4, Big32(9000));
    // The verdict travels as the child's exit code: 0 when the image was decoded, 1 when the width
    // check refused it, 3 for another frame.
    const Folian::Testing::ChildEnd child = Folian::Testing::RunInChild([&] {
        try {
            JpxDecode(coded, 64, 64);
            return 0;
        } catch (const Quelm::Errors& errors) {
            return errors.back().Code == "Folian::ERR_PDF_OBJECT_DAMAGED" && errors.back().Line == 1030 ? 1 : 3;
        }
    });
    EXPECT_TRUE(child.Exited && child.Code == 1) << "refused by the width check";
    // The bound is 64 MiB. Three planes of 9000 x 9000 four-byte samples would take about 949,000
    // KiB, so allocating them could not go unnoticed.
    EXPECT_LT(child.PeakKiBAboveParent(), 64 * 1024)
        << "peak above the parent " << child.PeakKiBAboveParent() << " KiB";
    EXPECT_LT(child.CpuSeconds, 2.0);
}

TEST(JpxCodecTest, ImageBeyondTheLimitsIsRefused)
{
    const std::string coded =
        CompressJpx("limits", 64, 64, PnmText(64, 64, 3, 255, Pattern(64, 64, 3, 255, 2)), ".ppm", "", ".j2k");
    ASSERT_FALSE(coded.empty());
    Quelm::Limits limits = Quelm::GetLimits();
    // The image needs 12,288 bytes and the limit is 12,287, so a check that is off by one would
    // let it pass. The other limits keep their current values.
    limits.streamDecodedSize = 64 * 64 * 3 - 1;
    Quelm::ScopedLimits scoped(limits);
    EXPECT_TRUE(RaisesFrame([&] { JpxDecode(coded, 64, 64); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::Filter::JpxStream::GetProperties", 718));
}

// Hostile variants of real and generated files: every one ends in a result
// or a frame, within the limits.
TEST(JpxCodecCorpusTest, MutatedInputsEndWithinTheLimits)
{
    std::vector<std::string> seeds;
    seeds.push_back(CompressJpx("seed-rgb", 48, 40, PnmText(48, 40, 3, 255, Pattern(48, 40, 3, 255, 1)), ".ppm",
                                "-t 16,16", ".jp2"));
    seeds.push_back(CompressJpx("seed-gray", 40, 33, PnmText(40, 33, 1, 4095, Pattern(40, 33, 1, 4095, 8)), ".pgm",
                                "-I -r 10", ".j2k"));
    for (const ListedImage& listed : CorpusImages("jpx")) {
        std::string coded;
        // Every seed is decoded 500 times below, so the size cap keeps large corpus files from
        // dominating the run.
        if (ExtractCorpusJpx(listed, coded) && coded.size() < 20000)
            seeds.push_back(coded);
    }
    Quelm::Limits limits = Quelm::GetLimits();
    limits.streamDecodedSize = 16 << 20;
    limits.scratchBufferCeiling = 64 << 20;
    Quelm::ScopedLimits scoped(limits);
    InputMutator mutator(20240515);
    MutationOutcomes outcomes;
    for (const std::string& seed : seeds) {
        ASSERT_FALSE(seed.empty());
        for (int round = 0; round < 500; ++round) {
            // Declared outside the try block so that it outlives the stream, which is handed its
            // address.
            std::string input = mutator.Mutate(seed);
            try {
                // The size the mutated header claims, so that the samples
                // are delivered too.
                JpxStream stream(std::make_shared<IO::ConstStringBuffer>(&input), nullptr);
                stream.DecompressStart();
                stream.SetDecompProperties();
                stream.GetProperties();
                HeapOutput out;
                // Widening the first factor makes the whole product 64 bits; the claimed sizes
                // come from mutated headers and could overflow 32.
                const std::uint64_t size = std::uint64_t(stream.Width()) * stream.Height() * stream.PixelStride();
                out.Ensure(static_cast<std::size_t>(size));
                // The buffer can be set only now, after GetProperties has given the size and
                // before DecompressImage delivers samples. With no alpha stream, opacity samples
                // are discarded.
                stream.SetOutput(std::make_shared<IO::MemBuffer>(out.Data(), static_cast<std::int64_t>(size)), nullptr);
                stream.DecompressImage();
                stream.DecompressEnd();
                // Reached only when every step has returned. An exception of a type other than
                // Quelm::Errors is not caught and fails the test.
                ++outcomes.Decoded;
            } catch (const Quelm::Errors&) {
                ++outcomes.Refused;
            }
        }
    }
    ExpectDecodedAndRefused("JPX", outcomes);
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
