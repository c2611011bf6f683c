/*
 * Tests the fax filter against outside tools and against its own encoder. Corpus streams are
 * extracted with qpdf and compared with the images pdfimages writes, and strips coded by the TIFF
 * fixtures are decoded both directly and through the filter chain. Other tests damage one image
 * entry or parameter at a time and check the error, its frame and that the data survives. Pixel
 * comparisons mask the padding bits on both sides, and expected rows are inverted wherever
 * BlackIs1 is not set.
 */
#include "folian/filters/CCITTFaxFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/FilterChain.h"
#include "folian/filters/testing/CcittFixtures.h"
#include "folian/filters/testing/FakeSource.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Folian::Testing::RaisesFrame;
using namespace Testing;

// Has to match the name CCITTFaxDecode raises with, since RaisesFrame looks for it.
constexpr const char* kFaxDecode = "Zorvane::Folian::COS::Filter::CCITTFaxDecode";

ObjectPtr FaxNumber(std::int64_t value) { return std::make_shared<Object>(static_cast<long long>(value)); }

// The smallest set of entries the decoder accepts. Tests start from it and change one entry, so
// that an error can be traced to that change.
Object Image(int width, int height)
{
    Object image(ObjectKind::Stream);
    image.Entries.Set("Width", FaxNumber(width));
    image.Entries.Set("Height", FaxNumber(height));
    image.Entries.Set("BitsPerComponent", FaxNumber(1));
    return image;
}

// Stores the values as given. A reference stays unresolved until the filter looks it up.
ObjectPtr FaxParams(std::initializer_list<std::pair<const char*, ObjectPtr>> entries)
{
    auto params = std::make_shared<Object>(ObjectKind::Dictionary);
    for (const auto& [key, value] : entries)
        params->Entries.Set(key, value);
    return params;
}

// Runs a shell command and returns its standard output, with error output dropped. A command that
// cannot be started or prints nothing gives an empty string, which CorpusStream treats as failure.
std::string Capture(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        // Appends by count and not as a C string, because raw stream data may contain zero bytes.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// The raw data and the dictionary of a corpus stream, as qpdf shows them.
bool CorpusStream(const ListedImage& listed, Object& stream)
{
    const std::string file = Quote(CorpusDir() + "/" + listed.File);
    const std::string object = std::to_string(listed.Object);
    const std::string shown = Capture("qpdf --show-object=" + object + " " + file);
    // Skips whatever qpdf prints ahead of the dictionary; output without one means the object
    // could not be shown.
    const std::size_t start = shown.find("<<");
    if (start == std::string::npos)
        return false;
    const std::string text = shown.substr(start);
    Reader reader(std::make_shared<IO::ConstStringBuffer>(&text), nullptr, 7, false);
    const ObjectPtr dictionary = reader.Read();
    if (!dictionary || !dictionary->IsDictionary())
        return false;
    stream = Object(ObjectKind::Stream);
    stream.Entries = dictionary->Entries;
    // A second run fetches the stream's bytes still coded, since decoding them is the filter's
    // job.
    stream.Text = Capture("qpdf --show-object=" + object + " --raw-stream-data " + file);
    return !stream.Text.empty();
}

TEST(CCITTFaxFilterCorpusTest, ImagesEqualPdfimages)
{
    int compared = 0;
    for (const ListedImage& listed : CorpusImages("ccitt")) {
        if (listed.Object == 0)
            continue; // inline images belong to the content decoder's tests
        SCOPED_TRACE(listed.File + " #" + std::to_string(listed.Number));
        Object stream;
        ASSERT_TRUE(CorpusStream(listed, stream));
        ObjectPtr params = stream.Entries.Get("DecodeParms");
        // An array holds one entry for each filter of the stream; the first is taken, which fits
        // streams whose first filter is the fax one.
        if (params && params->IsArray())
            params = params->Elements[0];
        std::string data = stream.Text;
        CCITTFaxDecode(data, stream, params, nullptr);

        std::string stem = listed.File;
        // Makes one flat file name of a path such as a/b.pdf, so that no subdirectory is needed
        // for the output.
        std::replace(stem.begin(), stem.end(), '/', '_');
        const std::string prefix = LocalDir("ccitt-corpus") + "/" + stem;
        char suffix[16];
        // pdfimages appends the image number in at least three digits, so number 7 is read back
        // from a file ending in -007.png.
        std::snprintf(suffix, sizeof suffix, "-%03d.png", listed.Number);
        Pnm oracle;
        ASSERT_TRUE(RunTool("pdfimages -png " + Quote(CorpusDir() + "/" + listed.File) + " " + Quote(prefix)));
        ASSERT_TRUE(ReadPng(prefix + suffix, oracle));
        ASSERT_TRUE(oracle.Bitmap);
        // The bits after Width in the last byte of a row are not part of the image and may differ
        // between the two decoders.
        EXPECT_TRUE(MaskPadding(data, listed.Width, 0) == MaskPadding(oracle.Samples, listed.Width, 0));
        ++compared;
    }
    // Without a minimum, a corpus list that came back empty would pass with nothing compared.
    EXPECT_GE(compared, 3);
}

TEST(CCITTFaxFilterTest, ImageEntriesAreChecked)
{
    struct Case {
        const char* name;
        const char* key;
        ObjectPtr value; // empty: removed
        const char* code;
        int line;
        // The detail the error carries: the kind as a number when the kind is wrong, the value
        // itself when it is out of range, and nothing when the entry is absent. A name reports 5
        // and Width 0 reports 0.
        const char16_t* data1;
    };
    const Case cases[] = {
        {"no Width", "Width", nullptr, "Folian::ERR_PDF_OBJECT_DAMAGED", 1308, u""},
        {"Width a name", "Width", MakeNameObject("W"), "Folian::ERR_PDF_SYNTAX", 1316, u"5"},
        {"Width 0", "Width", FaxNumber(0), "Folian::ERR_PDF_OBJECT_DAMAGED", 1324, u"0"},
        {"no Height", "Height", nullptr, "Folian::ERR_PDF_OBJECT_DAMAGED", 1335, u""},
        {"Height a string", "Height", MakeStringObject("8"), "Folian::ERR_PDF_SYNTAX", 1343, u"4"},
        {"Height -1", "Height", FaxNumber(-1), "Folian::ERR_PDF_OBJECT_DAMAGED", 1351, u"-1"},
        {"BitsPerComponent a name", "BitsPerComponent", MakeNameObject("One"), "Folian::ERR_PDF_SYNTAX", 1369, u"5"},
        {"BitsPerComponent 8", "BitsPerComponent", FaxNumber(8), "Folian::ERR_IMG_UNRECOGNIZED_FORMAT", 1376, u"8"},
        {"ImageMask a number", "ImageMask", FaxNumber(1), "Folian::ERR_PDF_SYNTAX", 1395, u"3"},
        {"neither", "BitsPerComponent", nullptr, "Folian::ERR_PDF_STREAM_CORRUPTED", 1410, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object image = Image(8, 8);
        image.Entries.Set(c.key, c.value);
        std::string data = "fax";
        Quelm::Errors raised;
        EXPECT_TRUE(
            RaisesFrame([&] { CCITTFaxDecode(data, image, nullptr, nullptr); }, c.code, kFaxDecode, c.line, &raised));
        // If nothing was raised, the check above has already failed, and back() must not be called
        // on an empty list.
        EXPECT_TRUE(raised.empty() || raised.back().Data1 == c.data1);
        EXPECT_EQ(data, "fax");
    }
    // A mask needs no depth; abbreviated keys serve as well.
    Object mask(ObjectKind::Stream);
    mask.Entries.Set("W", FaxNumber(8));
    mask.Entries.Set("H", FaxNumber(2));
    mask.Entries.Set("IM", std::make_shared<Object>(true));
    std::string data;
    CCITTFaxDecode(data, mask, FaxParams({{"Columns", FaxNumber(8)}}), nullptr);
    // Empty fax data still gives the full image: (8 + 7) / 8 = 1 byte for each of 2 rows.
    EXPECT_EQ(data.size(), 2u);
    // Columns no line buffer can hold.
    for (const std::int64_t columns : {std::int64_t(0), std::int64_t(1) << 40}) {
        Object image = Image(8, 8);
        data = "fax";
        Quelm::Errors raised;
        EXPECT_TRUE(RaisesFrame(
            [&] {
                CCITTFaxDecode(data, image, FaxParams({{"Columns", FaxNumber(columns)}}), nullptr);
            },
            "Folian::ERR_PDF_OBJECT_DAMAGED", kFaxDecode, 1414, &raised));
    }
}

TEST(CCITTFaxFilterTest, ParametersAreResolvedThroughTheDocument)
{
    const int width = 30, height = 6;
    const std::string rows = BilevelPattern(width, height, 1);
    const std::string strip = CodeWithTiffcp("indirect", width, height, rows, "g4");
    ASSERT_FALSE(strip.empty());
    FakeSource source;
    source.Put({7, 0}, FaxNumber(-1));
    source.Put({8, 0}, FaxNumber(width));
    // The decoder has to follow 7 to -1, which is Group 4 and matches the strip, and 8 to the
    // width of 30.
    const ObjectPtr params = FaxParams({{"K", MakeReference({7, 0})}, {"Columns", MakeReference({8, 0})}});
    Object image = Image(width, height);
    image.Entries.Set("Height", MakeReference({9, 0}));
    source.Put({9, 0}, FaxNumber(height));
    std::string data = strip;
    CCITTFaxDecode(data, image, params, &source);
    // BlackIs1 is not given, so black comes out as 0 and the source pattern has to be inverted for
    // the comparison.
    EXPECT_TRUE(MaskPadding(data, width, 0) == MaskPadding(Inverted(rows), width, 0));
    data = strip;
    // The same parameters without a document: K is the first one read and already needs the
    // reference resolved, so the call fails before any decoding.
    EXPECT_TRUE(RaisesFrame([&] { CCITTFaxDecode(data, image, params, nullptr); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Filter::DocPtr::operator ->", 36));
    EXPECT_EQ(data, strip);
}

TEST(CCITTFaxFilterTest, EncodedImagesDecodeLosslessly)
{
    struct Case {
        std::uint32_t width, height;
        bool columns;
    };
    // 1728 is the default for Columns, so that entry must be absent; the other widths need it.
    // Width 9 also leaves 7 padding bits in each row, while 640 fills its bytes exactly.
    for (const Case c : {Case{1728, 10, false}, Case{9, 2, true}, Case{640, 33, true}}) {
        SCOPED_TRACE(c.width);
        // PDF's sense: 0 for black.
        const std::string rows = MaskPadding(Inverted(BilevelPattern(c.width, c.height, 4)), c.width, 1);
        // The size check asks for enough data, not for an exact amount, so a longer string must
        // give the same image.
        std::string data = rows + "spare bytes are ignored";
        ObjectPtr params;
        CCITTFaxEncode(data, params, c.width, c.height, 1);
        ASSERT_TRUE(params && params->IsDictionary());
        EXPECT_EQ(params->Entries.Get("K")->ToInt(), -1);
        EXPECT_EQ(params->Entries.Get("Columns") != nullptr, c.columns);
        EXPECT_EQ(params->Entries.Get("Rows")->ToInt(), c.height);
        EXPECT_FALSE(params->Entries.Get("EndOfLine")) << "Group 4 rows carry no end-of-line codes";
        EXPECT_FALSE(params->Entries.Get("BlackIs1"));
        // With EndOfBlock false the decoder is not to expect an end marker, so the Rows entry
        // checked above tells it where the image stops.
        EXPECT_FALSE(params->Entries.Get("EndOfBlock")->ToBoolean());
        Object image = Image(c.width, c.height);
        CCITTFaxDecode(data, image, params, nullptr);
        EXPECT_TRUE(MaskPadding(data, c.width, 1) == rows);
    }
}

TEST(CCITTFaxFilterTest, EncoderChecksTheDataSize)
{
    // 16 bits against the 9 * 2 = 18 needed, so the filter's own check refuses them.
    std::string data("\x01\x02", 2);
    ObjectPtr params;
    EXPECT_TRUE(RaisesFrame([&] { CCITTFaxEncode(data, params, 9, 2, 1); }, "Folian::ERR_PDF_OBJECT_DAMAGED",
                            "Zorvane::Folian::COS::Filter::CCITTFaxEncode", 1146));
    EXPECT_EQ(data, std::string("\x01\x02", 2));
    // Enough bits, but rows are padded to whole bytes.
    data = std::string("\x01\x02\x03", 3);
    Quelm::Errors raised;
    // 24 bits pass that check, but two rows of 2 bytes make 4, so the codec refuses and reports 3
    // bytes given and 4 needed.
    EXPECT_TRUE(RaisesFrame([&] { CCITTFaxEncode(data, params, 9, 2, 1); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Filter::TiffStreamEnc::Encode", 163, &raised));
    EXPECT_TRUE(raised.back().Data1 == u"3");
    EXPECT_TRUE(raised.back().Data2 == u"4");
    EXPECT_EQ(data, std::string("\x01\x02\x03", 3)) << "the caller's bytes stay as they were";
    // The dictionary is assigned after the codec succeeds, so the failed calls leave the pointer
    // empty.
    EXPECT_FALSE(params);
}

TEST(CCITTFaxFilterTest, DecodesThroughTheChain)
{
    const int width = 50, height = 8;
    const std::string rows = BilevelPattern(width, height, 6);
    const std::string strip = CodeWithTiffcp("chain", width, height, rows, "g3:2d");
    ASSERT_FALSE(strip.empty());
    Object image(ObjectKind::Stream);
    image.Entries.Set("W", FaxNumber(width));
    image.Entries.Set("H", FaxNumber(height));
    image.Entries.Set("BPC", FaxNumber(1));
    image.Entries.Set("Filter", MakeNameObject("CCF"));
    // K 1 selects mixed Group 3 coding, to match the two-dimensional strip made above.
    image.Entries.Set("DecodeParms", FaxParams({{"K", FaxNumber(1)},
                                                {"Columns", FaxNumber(width)},
                                                {"EndOfLine", std::make_shared<Object>(true)},
                                                {"BlackIs1", std::make_shared<Object>(true)}}));
    image.Text = strip;
    // The chain finds the filter by its short name CCF, takes the coded bytes from Text and puts
    // the rows back there. No document is needed, as no entry is a reference.
    EXPECT_TRUE(DecodeIndirectObject(image, nullptr));
    // BlackIs1 is true, so the rows equal the source pattern without inversion.
    EXPECT_TRUE(MaskPadding(image.Text, width, 0) == MaskPadding(rows, width, 0));
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
