/*
 * Checks the inline image encoder from three sides: which filter Consume chooses, how Encode
 * records it, and whether the samples survive writing and parsing. Small helpers build an image
 * operator from PDF text and bytes, and a recording consumer stands in for the content writer.
 * Tables of cases drive most tests, comparing dumps of the operands, so the order of dictionary
 * entries counts too. The refusal tests compare the error code, frame and number and check that
 * the operator is unchanged. The round trips run encoder, writer, tokenizer and decoder in a
 * chain, exactly for the lossless filters and within a tolerance for DCT.
 */
#include "folian/filters/ContentEncoder.h"

#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "folian/cos/ContentReader.h"
#include "folian/cos/ContentWriter.h"
#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/ASCIIFilters.h"
#include "folian/filters/ContentDecoder.h"
#include "folian/filters/testing/RecordingTypedReader.h"

namespace Zorvane::Folian::COS::Content {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::RecordingTypedReader;

// Must be spelled like the frame names in ContentEncoder.cpp, whose own constants are local to
// that source and cannot be shared.
constexpr const char* kConsume = "Zorvane::Folian::COS::Content::Encoder::Consume";
constexpr const char* kEncode = "Zorvane::Folian::COS::Content::Encoder::Encode";

// The options of the content write-back.
constexpr InlineImageEncodeOptions kWriteBack{1, 100, 0, false};

// Lets the tests state operands as PDF syntax: the text is read from memory as a single object.
ObjectPtr Parse(const std::string& text)
{
    auto stream = std::make_shared<IO::ConstStringBuffer>(text);
    COS::Reader reader(stream, nullptr, 7, false);
    return reader.Read();
}

// Gives the (dictionary, string) pair that Consume expects. The data is not compared with the
// entries, so a test can pass a wrong size on purpose.
Operator Image(const std::string& dictionary, std::string data)
{
    return Operator(Operator::kInlineImage, {Parse(dictionary), MakeStringObject(std::move(data))});
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// run and platform. The cast keeps the low 8 bits of each number.
std::string Bytes(std::size_t count, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Looks under the short key alone, because that is where the encoder records filters. An image
// with just the long key would therefore show as "-", the same as no filter.
std::string Filters(const Operator& image)
{
    const ObjectPtr filter = image.Operands[0]->Entries.Get("F");
    return filter ? COS::Testing::Dump(filter) : "-";
}

// What the encoder hands on for one image.
Operator Encoded(const Operator& image, int minor = 7, InlineImageEncodeOptions options = kWriteBack)
{
    RecordingTypedReader next;
    Encoder encoder(minor, options, next);
    EXPECT_TRUE(encoder.Consume(image));
    EXPECT_EQ(next.Operators().size(), 1u);
    // EXPECT does not stop the function, and ASSERT is not available where a value is returned, so
    // the empty case needs an answer of its own to avoid indexing an empty list.
    return next.Operators().empty() ? Operator() : next.Operators()[0];
}

TEST(ContentEncoderTest, ChoosesTheFilterByImageAndMode)
{
    // The modes 2 and 7 used below both stand for "any other value", which means no compression;
    // ASCII85 is still applied when its flag is set.
    constexpr InlineImageEncodeOptions kLossless{0, 100, 0, false};
    constexpr InlineImageEncodeOptions kNone{2, 100, 0, false};
    constexpr InlineImageEncodeOptions kKeepBilevel{1, 100, 1, false};
    constexpr InlineImageEncodeOptions kAscii{1, 100, 0, true};
    constexpr InlineImageEncodeOptions kNoneAscii{7, 100, 0, true};
    // A row gives the image and options and then the expected dumps of F and DP, where "-" means
    // that the entry is absent and "null" that it is present with a null value.
    const struct {
        const char* name;
        std::string dictionary;
        // Bytes of sample data. A full image has its row bits rounded up to bytes, times the
        // height: 4 pixels of 4-bit RGB are 48 bits or 6 bytes, so 2 rows take 12. Rows about a
        // wrong size depart from this deliberately.
        std::size_t size;
        int minor;
        InlineImageEncodeOptions options;
        std::string filters;
        std::string params;
    } cases[] = {
        {"8-bit RGB: DCT", "<</W 4 /H 2 /BPC 8 /CS /RGB>>", 24, 7, kWriteBack, "/DCT", "null"},
        {"8-bit gray, long keys", "<</Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray>>", 8, 7,
         kWriteBack, "/DCT", "null"},
        {"8-bit CalRGB array", "<</W 2 /H 2 /BPC 8 /CS [/CalRGB <</WhitePoint [1 1 1]>>]>>", 12, 7, kWriteBack,
         "/DCT", "null"},
        {"8-bit CMYK", "<</W 2 /H 2 /BPC 8 /CS /CMYK>>", 16, 7, kWriteBack, "/DCT", "null"},
        {"8-bit CMYK in PDF 1.0 is still DCT", "<</W 2 /H 2 /BPC 8 /CS /DeviceCMYK>>", 16, 0, kWriteBack, "/DCT",
         "null"},
        {"8-bit indexed: lossless", "<</W 4 /H 2 /BPC 8 /CS [/I /RGB 1 <000000FFFFFF>]>>", 8, 7, kWriteBack, "/Fl",
         "null"},
        {"8-bit Lab: lossless", "<</W 4 /H 2 /BPC 8 /CS [/Lab <<>>]>>", 24, 7, kWriteBack, "/Fl", "null"},
        {"8-bit ICCBased: lossless", "<</W 4 /H 2 /BPC 8 /CS [/ICCBased 5]>>", 24, 7, kWriteBack, "/Fl", "null"},
        {"4-bit RGB: Flate", "<</W 4 /H 2 /BPC 4 /CS /RGB>>", 12, 7, kWriteBack, "/Fl", "null"},
        {"16-bit RGB in PDF 1.5: Flate", "<</W 1 /H 1 /BPC 16 /CS /RGB>>", 6, 5, kWriteBack, "/Fl", "null"},
        {"RGB of the wrong size: lossless", "<</W 4 /H 2 /BPC 8 /CS /RGB>>", 23, 7, kWriteBack, "/Fl", "null"},
        {"RGB of zero width: lossless", "<</W 0 /H 2 /BPC 8 /CS /RGB>>", 5, 7, kWriteBack, "/Fl", "null"},
        {"an image mask: Flate and no colour space", "<</W 8 /H 2 /IM true>>", 2, 7, kWriteBack, "/Fl", "null"},
        {"a mask giving 1 bit", "<</ImageMask true /BPC 1 /W 8 /H 2>>", 2, 7, kWriteBack, "/Fl", "null"},
        {"a mask is no bilevel gray image", "<</IM true /W 8 /H 2>>", 2, 7, kNone, "-", "-"},
        {"1-bit indexed: lossless", "<</W 8 /H 2 /BPC 1 /CS [/Indexed /DeviceGray 1 <00FF>]>>", 2, 7, kWriteBack,
         "/Fl", "null"},
        {"1-bit gray kept bilevel", "<</W 8 /H 2 /BPC 1 /CS /G>>", 2, 7, kKeepBilevel, "-", "-"},
        {"1-bit gray of the wrong size: lossless", "<</W 9 /H 2 /BPC 1 /CS /G>>", 3, 7, kWriteBack, "/Fl", "null"},
        {"mode 0: Flate for 8-bit RGB", "<</W 4 /H 2 /BPC 8 /CS /RGB>>", 24, 7, kLossless, "/Fl", "null"},
        {"mode 2: nothing", "<</W 4 /H 2 /BPC 8 /CS /RGB>>", 24, 7, kNone, "-", "-"},
        {"ASCII85 outside DCT", "<</W 4 /H 2 /BPC 8 /CS /RGB>>", 24, 7, kAscii, "[/A85 /DCT]", "[null null]"},
        {"ASCII85 alone", "<</W 4 /H 2 /BPC 8 /CS /RGB>>", 24, 7, kNoneAscii, "/A85", "null"},
        {"ASCII85 on a mask of the wrong size", "<</W 8 /H 2 /IM true>>", 3, 7, kAscii, "[/A85 /Fl]", "[null null]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Operator image = Image(c.dictionary, Bytes(c.size));
        // A separate copy taken beforehand, compared at the end of the loop body. It would reveal
        // an encoder that wrote into the caller's operands through shared pointers.
        const Operator before(image);
        const Operator out = Encoded(image, c.minor, c.options);
        ASSERT_EQ(out.Operands.size(), 2u);
        EXPECT_EQ(Filters(out), c.filters);
        // The encoder writes DP along with F even if the filter has no parameters, so an encoded
        // image shows "null" here and an unencoded one "-".
        const ObjectPtr params = out.Operands[0]->Entries.Get("DP");
        EXPECT_EQ(params ? COS::Testing::Dump(params) : "-", c.params);
        if (c.filters == "-") {
            EXPECT_EQ(out.Operands[1]->Text, image.Operands[1]->Text);
        } else {
            // Shows merely that some encoding took place; that the bytes are right is left to the
            // round trips further down.
            EXPECT_NE(out.Operands[1]->Text, image.Operands[1]->Text);
        }
        // ASCII85 data ends with the marker "~>". It is visible at the end of the data only if
        // ASCII85 was applied last, as the outermost filter.
        if (c.filters.find("A85") != std::string::npos) {
            EXPECT_EQ(out.Operands[1]->Text.substr(out.Operands[1]->Text.size() - 2), "~>");
        }
        // Every entry of the image stays, in its place, before the new ones.
        std::size_t i = 0;
        // Walks the old entries in step with the new ones by index. The ASSERT stops before an
        // index past the end if the encoder dropped an entry.
        for (const auto& entry : image.Operands[0]->Entries) {
            ASSERT_LT(i, out.Operands[0]->Entries.Count());
            EXPECT_EQ(out.Operands[0]->Entries[i].Key, entry.Key);
            EXPECT_EQ(COS::Testing::Dump(out.Operands[0]->Entries[i].Value), COS::Testing::Dump(entry.Value));
            ++i;
        }
        EXPECT_EQ(COS::Testing::Dump(image.Operands), COS::Testing::Dump(before.Operands)) << "input kept";
    }
}

TEST(ContentEncoderTest, BilevelGrayIsCCITTEncodedInEveryMode)
{
    // Mode 2 is the telling case, since it compresses nothing else. The data fits the entries
    // exactly, 16 / 8 = 2 bytes times 3 rows = 6; any other size would leave CCITT out.
    for (const std::int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        const Operator out = Encoded(Image("<</W 16 /H 3 /BPC 1 /CS /G>>", std::string(6, '\xF0')), 7,
                                     InlineImageEncodeOptions{mode, 100, 0, false});
        EXPECT_EQ(Filters(out), "/CCF");
        const ObjectPtr params = out.Operands[0]->Entries.Get("DP");
        // An ASSERT because the next statement dereferences the pointer.
        ASSERT_TRUE(params);
        EXPECT_TRUE(params->IsDictionary()) << "the CCITT encoder's parameters";
    }
}

TEST(ContentEncoderTest, LZWBeforePdf12)
{
    // Neither image can become DCT, which is chosen in old versions as well: one has 4 bits per
    // component and the other is a mask. The 12 bytes fit the first image but not the mask, and
    // the lossless choice does not depend on that.
    for (const char* dictionary : {"<</W 4 /H 2 /BPC 4 /CS /RGB>>", "<</W 8 /H 1 /IM true>>"}) {
        SCOPED_TRACE(dictionary);
        const Operator out = Encoded(Image(dictionary, Bytes(12)), 1);
        EXPECT_EQ(Filters(out), "/LZW");
    }
}

TEST(ContentEncoderTest, OtherOperatorsFilteredAndEmptyImagesPassUntouched)
{
    // Covers the ways past the encoder: operators that are not inline images, empty data, and a
    // filter under either spelling. The ID case has the operands of an image, which shows that the
    // operator's kind decides and not the shape of its operands.
    const Operator cases[] = {
        Operator("Do", {Parse("/Im1")}),
        Operator("ID", {Parse("<</W 1 /H 1 /BPC 8 /CS /G>>"), MakeStringObject("a")}),
        Image("<</W 4 /H 2 /BPC 8 /CS /RGB>>", ""),
        Image("<</W 4 /H 2 /BPC 8 /CS /RGB /F /AHx>>", "00>"),
        Image("<</W 4 /H 2 /BPC 8 /CS /RGB /Filter /Fl /DecodeParms <<>>>>", "xx"),
        // Not even looked at: the entries would be refused otherwise.
        Image("<</CS /CS0 /F /Fl>>", "xx"),
    };
    for (const Operator& op : cases) {
        SCOPED_TRACE(COS::Testing::Dump(op.Operands));
        const Operator out = Encoded(op);
        EXPECT_EQ(out.Keyword, op.Keyword);
        EXPECT_EQ(COS::Testing::Dump(out.Operands), COS::Testing::Dump(op.Operands));
    }
    // This consumer answers false, and both routes through Consume must return that: the image
    // goes by way of the encoded copy, while Q is handed on directly.
    RecordingTypedReader stop(1);
    Encoder encoder(7, kWriteBack, stop);
    EXPECT_FALSE(encoder.Consume(Image("<</W 4 /H 2 /BPC 4 /CS /RGB>>", Bytes(12))));
    EXPECT_FALSE(encoder.Consume(Operator("Q", {}))) << "the next consumer's answer";
}

TEST(ContentEncoderTest, RefusedImageEntries)
{
    // Each row breaks one rule and leaves the entries that Consume checks earlier valid, so the
    // number identifies the check that fired. Rows that share a number, such as the negative and
    // the oversized width, meet in the same check.
    const struct {
        const char* name;
        Operator image;
        const char* code;
        int line;
        // Empty by default, so the rows that leave it out also assert that their error carries no
        // name.
        Quelm::WString data1 = {};
    } cases[] = {
        {"one operand", Operator(Operator::kInlineImage, {Parse("<<>>")}), "Folian::ERR_WRONG_PARAM", 44},
        {"no dictionary", Operator(Operator::kInlineImage, {Parse("1"), MakeStringObject("a")}),
         "Folian::ERR_WRONG_PARAM", 48},
        {"no string", Operator(Operator::kInlineImage, {Parse("<<>>"), Parse("[]")}), "Folian::ERR_WRONG_PARAM", 52},
        {"no width", Image("<</H 1 /BPC 8 /CS /G>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED", 79},
        {"width not a number", Image("<</W /A /H 1 /BPC 8 /CS /G>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED", 83},
        {"negative width", Image("<</W -1 /H 1 /BPC 8 /CS /G>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED", 88},
        {"width beyond 32 bits", Image("<</W 4294967297 /H 1 /BPC 8 /CS /G>>", "a"),
         "Folian::ERR_PDF_OBJECT_DAMAGED", 88},
        {"no height", Image("<</Width 1 /BPC 8 /CS /G>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED", 98},
        {"height not a number", Image("<</W 1 /Height (1) /BPC 8 /CS /G>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED",
         102},
        {"negative height", Image("<</W 1 /H -3 /BPC 8 /CS /G>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED", 107},
        {"image mask not a boolean", Image("<</W 1 /H 1 /IM 1>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED", 119},
        {"no bits per component", Image("<</W 1 /H 1 /CS /G>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED", 137},
        {"no bits per component, mask false", Image("<</W 1 /H 1 /IM false /CS /G>>", "a"),
         "Folian::ERR_PDF_OBJECT_DAMAGED", 137},
        {"bits per component not a number", Image("<</W 1 /H 1 /BPC /Eight /CS /G>>", "a"),
         "Folian::ERR_PDF_OBJECT_DAMAGED", 144},
        {"3 bits per component", Image("<</W 1 /H 1 /BPC 3 /CS /G>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED", 149},
        {"16 bits before PDF 1.5", Image("<</W 1 /H 1 /BPC 16 /CS /G>>", "ab"), "Folian::ERR_PDF_UNSUPPORTED_FEATURE",
         153},
        {"no colour space", Image("<</W 1 /H 1 /BPC 8>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED", 166},
        {"a colour space in a mask", Image("<</W 1 /H 1 /IM true /CS /G>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED",
         173},
        {"an empty colour-space array", Image("<</W 1 /H 1 /BPC 8 /CS []>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED",
         184},
        {"an array without a name first", Image("<</W 1 /H 1 /BPC 8 /CS [1 /G]>>", "a"),
         "Folian::ERR_PDF_OBJECT_DAMAGED", 191},
        {"a colour space of another kind", Image("<</W 1 /H 1 /BPC 8 /CS (G)>>", "a"),
         "Folian::ERR_PDF_OBJECT_DAMAGED", 198},
        {"a named resource", Image("<</W 1 /H 1 /BPC 8 /CS /CS0>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED", 205, u"CS0"},
        {"Pattern", Image("<</W 1 /H 1 /BPC 8 /CS /Pattern>>", "a"), "Folian::ERR_PDF_OBJECT_DAMAGED", 205, u"Pattern"},
        {"the array's family name", Image("<</W 1 /H 1 /BPC 8 /CS [/DeviceRGBX 1]>>", "a"),
         "Folian::ERR_PDF_OBJECT_DAMAGED", 205, u"DeviceRGBX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Operator before(c.image);
        RecordingTypedReader next;
        // Version 4 is the last that refuses 16 bits per component. The other rows do not depend
        // on the version.
        Encoder encoder(4, kWriteBack, next);
        Quelm::Errors raised;
        EXPECT_TRUE(RaisesFrame([&] { encoder.Consume(c.image); }, c.code, kConsume, c.line, &raised));
        // Validation finishes before anything is handed on, so the next consumer must not have
        // seen the image.
        EXPECT_TRUE(next.Operators().empty());
        EXPECT_EQ(COS::Testing::Dump(c.image.Operands), COS::Testing::Dump(before.Operands));
        // If nothing was raised, the list may be empty and back() would be undefined; the failure
        // has already been reported above.
        if (!raised.empty()) {
            EXPECT_EQ(raised.back().Data1, c.data1) << "only the colour-space refusal names something";
        }
    }
}

TEST(ContentEncoderTest, EncodeRecordsTheNewFilterFirst)
{
    // The expected text pins positions as well as values. An F or DP that already exists is
    // replaced where it stands, while one that replaces a long key is appended: /Filter before /W
    // ends up as /F after it.
    const struct {
        const char* name;
        std::string dictionary;
        std::int32_t code;
        std::string entriesAfter;
    } cases[] = {
        {"no filter", "<</W 1>>", Encoder::kASCIIHex, "<</W 1 /F /AHx /DP null>>"},
        {"a filter array without parameters", "<</F [/AHx]>>", Encoder::kFlate, "<</F [/Fl /AHx] /DP [null null]>>"},
        {"a filter name with a parameter dictionary", "<</F /Fl /DP <</Predictor 2>>>>", Encoder::kRunLength,
         "<</F [/RL /Fl] /DP [null <</Predictor 2>>]>>"},
        {"a filter name without parameters", "<</F /AHx>>", Encoder::kASCII85, "<</F [/A85 /AHx] /DP [null null]>>"},
        {"long keys move to the end under the short ones",
         "<</Filter /LZWDecode /DecodeParms <</EarlyChange 0>> /W 1>>", Encoder::kASCII85,
         "<</W 1 /F [/A85 /LZWDecode] /DP [null <</EarlyChange 0>>]>>"},
        {"DecodeParams too", "<</F [/Fl] /DecodeParams [<</Predictor 2>>] /W 1>>", Encoder::kASCIIHex,
         "<</F [/AHx /Fl] /W 1 /DP [null <</Predictor 2>>]>>"},
        {"of two spellings the first is kept", "<</Filter /AHx /F /A85 /DP <<>> /DecodeParms [1]>>",
         Encoder::kFlate, "<</F [/Fl /AHx] /DP [null <<>>]>>"},
        {"a null parameter entry", "<</F /AHx>>", Encoder::kASCII85, "<</F [/A85 /AHx] /DP [null null]>>"},
        {"a null parameter entry without a filter", "<</W 1>>", Encoder::kASCII85, "<</W 1 /DP null /F /A85>>"},
        {"an empty filter array", "<</F [] /DP []>>", Encoder::kRunLength, "<</F [/RL] /DP [null]>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The data need not be valid for the filters that the dictionary names, because Encode
        // wraps existing data without decoding it.
        Operator image = Image(c.dictionary, "Hello");
        // The row's name switches this on, so renaming a row can change what it tests. Where DP is
        // set before the image has a filter, it stands ahead of the F that Encode adds later.
        if (std::string(c.name).find("null") != std::string::npos)
            image.Operands[0]->Entries.Set("DP", MakeNull()); // the syntax reader drops null values
        RecordingTypedReader next;
        // Calls Encode directly to reach codes that Consume does not pick, such as RunLength. The
        // zero sizes are fine because no row uses CCITT or DCT, and next is needed just for the
        // constructor.
        Encoder(7, kWriteBack, next).Encode(image, c.code, false, 0, 0, 0, "");
        EXPECT_EQ(COS::Testing::Dump(image.Operands[0]), c.entriesAfter);
        EXPECT_NE(image.Operands[1]->Text, "Hello");
    }
}

// A reader takes the first of several spellings; what the encoder records
// must still be what that reader undoes.
TEST(ContentEncoderTest, DuplicateSpellingsStillDecode)
{
    // The data really is hexadecimal, so /Filter /AHx, the first spelling, is the true one and /F
    // /A85 is a decoy. Had the encoder kept the decoy, the decoder would undo the wrong filter and
    // "Hello" would not come back.
    std::string hex = "Hello";
    Filter::ASCIIHexEncode(hex);
    Operator image = Image("<</Filter /AHx /W 5 /F /A85 /DecodeParms <<>> /DP [1]>>", hex);
    RecordingTypedReader next;
    Encoder(7, kWriteBack, next).Encode(image, Encoder::kFlate, false, 0, 0, 0, "");
    EXPECT_EQ(COS::Testing::Dump(image.Operands[0]), "<</W 5 /F [/Fl /AHx] /DP [null <<>>]>>");
    RecordingTypedReader decoded;
    // Has to undo Flate first and then the original hexadecimal encoding, following the order of
    // the recorded array.
    Decoder(false, 7, decoded).Consume(image);
    ASSERT_EQ(decoded.Operators().size(), 1u);
    EXPECT_EQ(decoded.Operators()[0].Operands[1]->Text, "Hello");
}

TEST(ContentEncoderTest, EncodeIsAllOrNothing)
{
    // The rows with entries that cannot take a filter use ASCIIHex, which succeeds on the data, so
    // they fail after the encoding step. They prove that encoded data is not stored when the
    // dictionary is refused.
    const struct {
        const char* name;
        std::string dictionary;
        std::int32_t code;
        bool isImage;
        std::int32_t width;
        int minor;
        // The expected error code; the member without the underscore is the filter code.
        const char* code_;
        int line;
    } cases[] = {
        {"parameters without a filter", "<</DP <<>>>>", Encoder::kASCIIHex, false, 0, 7,
         "Folian::ERR_PDF_OBJECT_DAMAGED", 392},
        {"DecodeParms without a filter", "<</DecodeParms [null]>>", Encoder::kASCIIHex, false, 0, 7,
         "Folian::ERR_PDF_OBJECT_DAMAGED", 392},
        {"an array of parameters for one filter", "<</F /AHx /DP [null]>>", Encoder::kASCIIHex, false, 0, 7,
         "Folian::ERR_PDF_OBJECT_DAMAGED", 406},
        {"a dictionary of parameters for a filter array", "<</F [/AHx] /DP <<>>>>", Encoder::kASCIIHex, false, 0, 7,
         "Folian::ERR_PDF_OBJECT_DAMAGED", 437},
        {"parameter array too short", "<</F [/AHx /Fl] /DP [null]>>", Encoder::kASCIIHex, false, 0, 7,
         "Folian::ERR_PDF_OBJECT_DAMAGED", 441},
        {"a filter of another kind", "<</F 1>>", Encoder::kASCIIHex, false, 0, 7, "Folian::ERR_PDF_OBJECT_DAMAGED",
         450},
        {"Flate in PDF 1.1", "<<>>", Encoder::kFlate, false, 0, 1, "Folian::ERR_PDF_UNSUPPORTED_FEATURE", 310},
        {"CCITT without the image flag", "<<>>", Encoder::kCCITTFax, false, 8, 7, "Folian::ERR_INCONSISTENCY", 326},
        {"DCT without the image flag", "<<>>", Encoder::kDCT, false, 1, 7, "Folian::ERR_INCONSISTENCY", 334},
        {"CCITT of negative width", "<<>>", Encoder::kCCITTFax, true, -8, 7, "Folian::ERR_WRONG_PARAM", 338},
        {"DCT of negative width", "<<>>", Encoder::kDCT, true, -1, 7, "Folian::ERR_WRONG_PARAM", 338},
        {"an unknown code", "<<>>", 7, false, 0, 7, "Folian::ERR_WRONG_PARAM", 342},
        {"a negative code", "<<>>", -1, false, 0, 7, "Folian::ERR_WRONG_PARAM", 342},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Operator image = Image(c.dictionary, "\xFF\x00\xFF");
        const Operator before(image);
        RecordingTypedReader next;
        const Encoder encoder(c.minor, kWriteBack, next);
        // Height, bits per component and colour space are valid and the same for all rows, which
        // leaves the width as the one value that can cause the size error.
        EXPECT_TRUE(RaisesFrame([&] { encoder.Encode(image, c.code, c.isImage, c.width, 1, 1, "G"); }, c.code_,
                                kEncode, c.line));
        EXPECT_EQ(COS::Testing::Dump(image.Operands), COS::Testing::Dump(before.Operands));
    }

    RecordingTypedReader next;
    const Encoder encoder(7, kWriteBack, next);
    // One operand too few, a first operand that is no dictionary and a second that is no string,
    // paired with the numbers of the three operand checks in their order.
    for (const auto& [operands, line] :
         {std::pair{std::vector<ObjectPtr>{Parse("<<>>")}, 270},
          std::pair{std::vector<ObjectPtr>{MakeStringObject("a"), MakeStringObject("a")}, 274},
          std::pair{std::vector<ObjectPtr>{Parse("<<>>"), Parse("1")}, 278}}) {
        Operator op(Operator::kInlineImage, operands);
        EXPECT_TRUE(RaisesFrame([&] { encoder.Encode(op, Encoder::kASCIIHex, false, 0, 0, 0, ""); },
                                "Folian::ERR_WRONG_PARAM", kEncode, line));
    }
    // With data present, a DP of 5 next to a single filter name would be refused. Empty data
    // returns before the entries are examined, so there is no error either.
    Operator empty = Image("<</F /AHx /DP 5>>", "");
    encoder.Encode(empty, Encoder::kFlate, false, 0, 0, 0, "");
    EXPECT_EQ(COS::Testing::Dump(empty.Operands), "<</F /AHx /DP 5>> \"\"") << "empty data: nothing happens";
}

// Content written back (encoder, then writer) and parsed again (tokenizer,
// then decoder) gives the samples back.
std::string RoundTrip(const Operator& image, int minor, InlineImageEncodeOptions options, std::string* filters = nullptr)
{
    std::string content;
    {
        // The inner scope destroys the writer and the stream, which points at content, before
        // content is read below.
        auto out = std::make_shared<IO::StringBuffer>(&content);
        Writer writer(out, minor);
        Encoder encoder(minor, options, writer);
        // The plain operators around the image show whether the tokenizer finds its end: a Q
        // swallowed by the image or read too early would change the keyword list checked below.
        encoder.Consume(Operator("q", {}));
        encoder.Consume(image);
        encoder.Consume(Operator("Q", {}));
    }
    auto in = std::make_shared<IO::ConstStringBuffer>(content);
    Reader tokenizer(in, minor, false);
    // The first pass has no decoder, so it shows the filters as they were written. The second pass
    // below reads the same content through the decoder, which removes them.
    RecordingTypedReader raw;
    tokenizer.Enumerate(raw);
    if (filters && raw.InlineImages().size() == 1)
        *filters = Filters(*raw.InlineImages()[0]);
    RecordingTypedReader typed;
    Decoder decoder(false, minor, typed);
    tokenizer.Enumerate(decoder);
    // The exact list also catches image data mistaken for operators, for instance when the samples
    // themselves contain the letters EI.
    EXPECT_EQ(typed.Keywords(), "q BI ID EI Q");
    EXPECT_EQ(typed.FilteredImages(), 0u);
    const auto images = typed.InlineImages();
    // The expectations above do not stop the function. A text that no case uses as its samples
    // makes the caller's comparison fail without reading a missing element.
    if (images.size() != 1)
        return "<lost>";
    // Holds because the test images start without a filter: F and DP are the only entries the
    // encoder adds, and the decoder must take both away again.
    EXPECT_EQ(COS::Testing::Dump(images[0]->Operands[0]), COS::Testing::Dump(image.Operands[0]))
        << "the entries come back without the filter";
    return images[0]->Operands[1]->Text;
}

TEST(ContentEncoderTest, LosslessRoundTripsThroughWriterAndTokenizer)
{
    // Mode 0 keeps 8-bit RGB and gray away from DCT, which would not return the exact samples. The
    // mask can use the write-back options, as masks do not reach DCT.
    constexpr InlineImageEncodeOptions kLossless{0, 100, 0, false};
    constexpr InlineImageEncodeOptions kLosslessAscii{0, 100, 0, true};
    // The data fills the image exactly in each row: 5 pixels of 4-bit CMYK are 80 bits or 10
    // bytes, times 5 rows gives the 50 bytes used with Flate and ASCII85.
    const struct {
        const char* name;
        std::string dictionary;
        std::string data;
        int minor;
        InlineImageEncodeOptions options;
        const char* filters;
    } cases[] = {
        {"Flate", "<</W 40 /H 30 /BPC 8 /CS /RGB>>", Bytes(3600), 7, kLossless, "/Fl"},
        {"Flate, a mask", "<</W 13 /H 7 /IM true>>", Bytes(14, 2), 7, kWriteBack, "/Fl"},
        {"Flate then ASCII85", "<</W 5 /H 5 /BPC 4 /CS /CMYK>>", Bytes(50, 3), 4, kLosslessAscii, "[/A85 /Fl]"},
        {"LZW", "<</W 40 /H 30 /BPC 8 /CS /RGB>>", Bytes(3600), 1, kLossless, "/LZW"},
        {"LZW of repeated bytes", "<</W 100 /H 100 /BPC 8 /CS /G>>", std::string(10000, 'x'), 1, kLossless, "/LZW"},
        {"LZW then ASCII85", "<</W 7 /H 3 /BPC 2 /CS /RGB>>", Bytes(18, 4), 0, kLosslessAscii, "[/A85 /LZW]"},
        {"ASCII85 of data that ends in EI", "<</W 2 /H 1 /BPC 8 /CS /G>>", "EI", 7,
         InlineImageEncodeOptions{2, 100, 0, true}, "/A85"},
        {"unencoded data that holds EI", "<</W 5 /H 1 /BPC 8 /CS /G>>", "a EI ", 7,
         InlineImageEncodeOptions{2, 100, 0, false}, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string filters;
        EXPECT_EQ(RoundTrip(Image(c.dictionary, c.data), c.minor, c.options, &filters), c.data);
        // Without this a case could pass by leaving its data unencoded, since unencoded data
        // survives the trip as well.
        EXPECT_EQ(filters, c.filters);
    }
}

// Bilevel rows of the given width, padded to whole bytes with zero bits.
std::string Rows(int width, int height, unsigned seed)
{
    const int rowBytes = (width + 7) / 8;
    std::string rows = Bytes(static_cast<std::size_t>(rowBytes) * height, seed);
    for (int y = 0; y < height; ++y) {
        // For width 13 the last byte holds 13 % 8 = 5 pixels, so 0xFF shifted left by 3 and cut to
        // a byte gives 0xF8, which clears the 3 padding bits. A width divisible by 8 has to skip
        // this: a shift by 8 would clear the whole byte.
        if (width % 8 != 0)
            rows[static_cast<std::size_t>(y) * rowBytes + rowBytes - 1] &= static_cast<char>(0xFF << (8 - width % 8));
        // Overwrites the first half of every third row, with ones where y is even (0, 6) and zeros
        // where it is odd (3, 9). The half leaves out the last byte, so the cleared padding stays
        // clear; a row of one byte has a half of 0 bytes and is not changed.
        if (y % 3 == 0) // long white and black runs too
            rows.replace(static_cast<std::size_t>(y) * rowBytes, rowBytes / 2, rowBytes / 2, y % 2 ? '\0' : '\xFF');
    }
    return rows;
}

// Only the image's own bits: the padding at the end of each row means
// nothing and a fax decoder fills it in its own way.
std::string WithoutPadding(std::string rows, int width)
{
    const int rowBytes = (width + 7) / 8;
    // Visits the last byte of each row by stepping from row end to row end, with the same mask as
    // in Rows.
    if (width % 8 != 0)
        for (std::size_t end = rowBytes; end <= rows.size(); end += rowBytes)
            rows[end - 1] &= static_cast<char>(0xFF << (8 - width % 8));
    return rows;
}

TEST(ContentEncoderTest, CCITTRoundTripsAreLossless)
{
    constexpr InlineImageEncodeOptions kAscii{1, 100, 0, true};
    // The widths cover whole bytes (8, 1728) and partial ones (13, 77, 2500). No data size is
    // listed because Rows computes it from width and height, so it always fits and CCITT is
    // chosen.
    const struct {
        const char* name;
        int width;
        int height;
        InlineImageEncodeOptions options;
        const char* filters;
    } cases[] = {
        {"one byte wide", 8, 1, kWriteBack, "/CCF"},
        {"odd width", 13, 11, kWriteBack, "/CCF"},
        {"wide", 1728, 20, kWriteBack, "/CCF"},
        {"wider than a fax line", 2500, 9, kWriteBack, "/CCF"},
        {"then ASCII85", 77, 31, kAscii, "[/A85 /CCF]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dictionary =
            "<</W " + std::to_string(c.width) + " /H " + std::to_string(c.height) + " /BPC 1 /CS /G>>";
        // Seeding with the width gives each case its own pattern and still repeats it on the next
        // run.
        const std::string rows = Rows(c.width, c.height, static_cast<unsigned>(c.width));
        std::string filters;
        const std::string back = RoundTrip(Image(dictionary, rows), 7, c.options, &filters);
        EXPECT_EQ(filters, c.filters);
        ASSERT_EQ(back.size(), rows.size());
        // Rows has already cleared its padding, so only the decoded side needs masking. The ASSERT
        // on the sizes keeps the comparison row by row meaningful.
        EXPECT_EQ(WithoutPadding(back, c.width), rows);
    }
}

TEST(ContentEncoderTest, DCTKeepsTheSamplesCloseAndTheirOrder)
{
    // One colour space for each component count that the encoder accepts for DCT: 1, 3 and 4.
    for (const auto& [space, components] : {std::pair{"G", 1}, std::pair{"RGB", 3}, std::pair{"CMYK", 4}}) {
        SCOPED_TRACE(space);
        const int width = 24, height = 16;
        std::string samples;
        // Smooth ramps keep the loss of DCT small. Even components fall from 255 to 30 down the
        // rows and odd ones rise from 0 to 230 along them, so swapping neighbouring components or
        // inverting the samples would give errors far above the tolerance.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < components; ++k)
                    samples.push_back(static_cast<char>(k % 2 ? x * 10 : 255 - y * 15));
        const std::string dictionary = "<</W " + std::to_string(width) + " /H " + std::to_string(height) +
                                       " /BPC 8 /CS /" + space + ">>";
        std::string filters;
        const std::string back = RoundTrip(Image(dictionary, samples), 7, kWriteBack, &filters);
        EXPECT_EQ(filters, "/DCT");
        ASSERT_EQ(back.size(), samples.size());
        int worst = 0;
        // Finds the largest difference of any sample. The casts to unsigned char matter where char
        // is signed: 127 and 128 differ by 1 but would otherwise count as 127 and -128, 255 apart.
        for (std::size_t i = 0; i < back.size(); ++i)
            worst = std::max(worst, std::abs(static_cast<unsigned char>(back[i]) - static_cast<unsigned char>(samples[i])));
        // DCT is lossy even at quality 100, so the samples are compared within 12 of 255 steps and
        // not for equality.
        EXPECT_LE(worst, 12) << "quality 100, not inverted, not reordered";
    }
}

} // namespace
} // namespace Zorvane::Folian::COS::Content
