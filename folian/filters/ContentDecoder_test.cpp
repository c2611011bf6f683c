/*
 * Sends inline images through Decoder and checks the operators that a recording reader behind it
 * receives. The helpers build an image operator from a dictionary in PDF syntax and encoded data,
 * and most tests hand it straight to Consume. Later tests put the tokenizer in front, so that the
 * bytes after "ID" are cut out of content text as they would be on a page. The last test replaces
 * the recorder with the encoder and the writer and feeds the chain mutated content. Refusals are
 * checked by error code, function and the number given to Raise, so those three must change
 * together with the decoder.
 */
#include "folian/filters/ContentDecoder.h"

#include <iterator>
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
#include "folian/filters/CCITTFaxFilter.h"
#include "folian/filters/ContentEncoder.h"
#include "folian/filters/DCTFilter.h"
#include "folian/filters/FlateFilter.h"
#include "folian/filters/LZWFilter.h"
#include "folian/filters/testing/InputMutator.h"
#include "folian/filters/testing/RecordingTypedReader.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Content {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::RecordingTypedReader;

// Must equal the decoder's own kConsume. The numbers expected beside it are the ones written in
// its Raise calls, which stay as they are when code there moves.
constexpr const char* kDecoderConsume = "Zorvane::Folian::COS::Content::Decoder::Consume";

// An object written in PDF syntax (references allowed).
ObjectPtr DecoderParse(const std::string& text)
{
    // The COS:: below is needed: inside this namespace plain Reader is the content tokenizer,
    // which the later tests use.
    auto stream = std::make_shared<IO::ConstStringBuffer>(text);
    COS::Reader reader(stream, nullptr, 7, false);
    return reader.Read(false, true);
}

// Gives the operand pair that Consume insists on, dictionary first and string second. The data is
// stored as given, so the caller encodes it to match the filters the dictionary names.
Operator DecoderImage(const std::string& dictionary, std::string data)
{
    return Operator(Operator::kInlineImage, {DecoderParse(dictionary), MakeStringObject(std::move(data))});
}

// The encoder rewrites its argument in place; taking the string by value lets constants such as
// kUpRows be passed and reused.
std::string Flated(std::string data)
{
    Filter::FlateEncode(data);
    return data;
}

// In A85(Flated(x)) ASCII85 is applied last, so a dictionary for that data has to list /A85 before
// /Fl.
std::string A85(std::string data)
{
    Filter::ASCII85Encode(data);
    return data;
}

// Rows of three bytes under the PNG Up predictor: "abc", then "abd".
const std::string kUpRows("\x02" "abc" "\x02\x00\x00\x01", 8);

// The LZW example of the PDF reference (EarlyChange 1).
const std::string kLZWCode("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9);
const std::string kLZWPlain("\x2D\x2D\x2D\x2D\x2D\x41\x2D\x2D\x2D\x42", 10);

TEST(ContentDecoderTest, DecodesEveryFilterChainAndStripsItsEntries)
{
    // The Columns values are chosen to show which parameters were used. With 3, a row is a
    // predictor byte and three samples, so the eight bytes of kUpRows give two rows and "abcabd";
    // the competing entry with Columns 1 would split them into two-byte rows. "/F 5" and "/F []"
    // both become an empty filter list: the loop does not run, the data stays as it is and the
    // entries are still erased.
    const struct {
        const char* name;
        std::string dictionary;
        std::string data;
        std::string expected;
        std::string entriesAfter;
    } cases[] = {
        {"hex, abbreviated", "<</W 5 /H 1 /BPC 8 /CS /G /F /AHx>>", "48656C6C6F>", "Hello",
         "<</W 5 /H 1 /BPC 8 /CS /G>>"},
        {"hex, long names", "<</Filter /ASCIIHexDecode /Width 5>>", "48 65 6c 6C 6f", "Hello", "<</Width 5>>"},
        {"hex in a one-element array", "<</F [/AHx]>>", "4869>", "Hi", "<<>>"},
        {"ASCII85 undone before Flate, the predictor with its own entry",
         "<</F [/A85 /Fl] /DP [null <</Predictor 12 /Columns 3>>]>>", A85(Flated(kUpRows)), "abcabd", "<<>>"},
        {"Flate with one parameter dictionary", "<</F /Fl /DP <</Predictor 12 /Columns 3>>>>", Flated(kUpRows),
         "abcabd", "<<>>"},
        {"long keys", "<</Filter /FlateDecode /DecodeParms <</Predictor 12 /Columns 3>>>>", Flated(kUpRows),
         "abcabd", "<<>>"},
        {"DecodeParams spelling", "<</Filter /Fl /DecodeParams <</Predictor 12 /Columns 3>>>>", Flated(kUpRows),
         "abcabd", "<<>>"},
        {"the first parameter entry in dictionary order wins",
         "<</DecodeParams <</Predictor 12 /Columns 3>> /F /Fl /DP <</Predictor 12 /Columns 1>>>>", Flated(kUpRows),
         "abcabd", "<<>>"},
        {"the first filter entry in dictionary order wins", "<</Filter /AHx /F /A85>>", "4869>", "Hi", "<<>>"},
        {"LZW, abbreviated", "<</F /LZW>>", kLZWCode, kLZWPlain, "<<>>"},
        {"LZW, long name with EarlyChange 1", "<</Filter /LZWDecode /DecodeParms <</EarlyChange 1>>>>", kLZWCode,
         kLZWPlain, "<<>>"},
        {"run length", "<</F /RL>>", std::string("\x02" "abc" "\xFE" "x" "\x80", 7), "abcxxx", "<<>>"},
        {"run length, long name", "<</F /RunLengthDecode>>", std::string("\x00" "q" "\x80", 3), "q", "<<>>"},
        {"a filter of another kind names no filter", "<</F 5 /W 1>>", "raw", "raw", "<</W 1>>"},
        {"an empty filter array", "<</F [] /DP []>>", "raw", "raw", "<<>>"},
        {"no filter: stray parameters go too", "<</W 3 /DecodeParms <</K -1>>>>", "raw", "raw", "<</W 3>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Operator image = DecoderImage(c.dictionary, c.data);
        // This has to be a deep copy. If it shared objects with image, a change made by the
        // decoder would show in both dumps and the last check of the loop could not fail.
        const Operator before(image);
        RecordingTypedReader reader;
        // Not strict, so the version limit on Flate plays no part in these cases.
        Decoder decoder(false, 7, reader);
        ASSERT_TRUE(decoder.Consume(image));
        ASSERT_EQ(reader.Operators().size(), 1u);
        const Operator& out = reader.Operators()[0];
        EXPECT_EQ(out.Keyword, "BI ID EI");
        ASSERT_EQ(out.Operands.size(), 2u);
        EXPECT_EQ(out.Operands[1]->Text, c.expected);
        EXPECT_EQ(COS::Testing::Dump(out.Operands[0]), c.entriesAfter);
        EXPECT_EQ(reader.FilteredImages(), 0u);
        EXPECT_EQ(COS::Testing::Dump(image.Operands), COS::Testing::Dump(before.Operands)) << "input kept";
    }
}

TEST(ContentDecoderTest, DCTGivesTheSamplesOfTheImageEntries)
{
    std::string samples;
    // Red climbs by 16 per column up to 240, green by 32 per row up to 224, and blue stays at 128.
    // Such smooth ramps lose little in JPEG, which keeps the tolerance below meaningful.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            samples += {static_cast<char>(x * 16), static_cast<char>(y * 32), static_cast<char>(128)};
    // Encoded in place, hence the copy: samples is still needed for the comparison.
    std::string jpeg = samples;
    Filter::DCTEncode(jpeg, 16, 8, 8, "RGB", 90);
    // Both ways of writing the entries: abbreviated keys with a single filter name, then long keys
    // with arrays. The parameter array needs its one element, as its length must equal that of the
    // filter array.
    for (const char* dictionary : {"<</W 16 /H 8 /BPC 8 /CS /RGB /F /DCT>>",
                                   "<</Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                                   "/Filter [/DCTDecode] /DecodeParms [<</ColorTransform 1>>]>>"}) {
        SCOPED_TRACE(dictionary);
        RecordingTypedReader reader;
        Decoder decoder(false, 7, reader);
        decoder.Consume(DecoderImage(dictionary, jpeg));
        ASSERT_EQ(reader.Operators().size(), 1u);
        const std::string& out = reader.Operators()[0].Operands[1]->Text;
        // Stops the test on a wrong size, since the loop below indexes samples by the length of
        // out. The size is 16 * 8 * 3 = 384 bytes.
        ASSERT_EQ(out.size(), samples.size());
        // JPEG is lossy, so the largest difference is bounded instead of asking for equal bytes.
        // The casts matter where char is signed: 127 and 128 differ by 1, but read as 127 and -128
        // they would differ by 255.
        int worst = 0;
        for (std::size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::abs(static_cast<unsigned char>(out[i]) - static_cast<unsigned char>(samples[i])));
        EXPECT_LT(worst, 32) << "the samples, not the JPEG bytes";
    }
    // The image entries are the DCT decoder's: a mismatching width fails there.
    RecordingTypedReader reader;
    Decoder decoder(false, 7, reader);
    // The decoder does not compare sizes itself; it passes the dictionary to the DCT filter, whose
    // error comes through unchanged.
    EXPECT_TRUE(RaisesFrame([&] { decoder.Consume(DecoderImage("<</W 17 /H 8 /BPC 8 /CS /RGB /F /DCT>>", jpeg)); },
                            "Folian::ERR_PDF_STREAM_CORRUPTED", "Zorvane::Folian::COS::Filter::DCTDecode", 321));
}

TEST(ContentDecoderTest, OtherOperatorsAndEmptyImagesPassUntouched)
{
    // Leaves Consume at its first test, before the operand count is looked at; six operands would
    // be refused for an inline image.
    const Operator cm("cm", {DecoderParse("1"), DecoderParse("0"), DecoderParse("0"), DecoderParse("1"),
                             DecoderParse("5"), DecoderParse("5")});
    // Empty data returns before the filter entries are read, so they are neither applied nor
    // erased.
    const Operator emptyImage = DecoderImage("<</W 1 /H 1 /F /Fl /DP <</Predictor 12>>>>", "");
    // Not an inline image, whatever its operands look like.
    const Operator id("ID", {DecoderParse("<</F /AHx>>"), MakeStringObject("zz")});
    // One reader takes all three, so that their order is checked as well.
    RecordingTypedReader reader;
    Decoder decoder(false, 7, reader);
    for (const Operator* op : {&cm, &emptyImage, &id})
        EXPECT_TRUE(decoder.Consume(*op));
    ASSERT_EQ(reader.Operators().size(), 3u);
    // "BI ID EI" is a single keyword, so these five words stand for three operators.
    EXPECT_EQ(reader.Keywords(), "cm BI ID EI ID");
    EXPECT_EQ(COS::Testing::Dump(reader.Operators()[0].Operands), "1 0 0 1 5 5");
    EXPECT_EQ(COS::Testing::Dump(reader.Operators()[1].Operands), COS::Testing::Dump(emptyImage.Operands))
        << "filter entries and all";
    EXPECT_EQ(COS::Testing::Dump(reader.Operators()[2].Operands), "<</F /AHx>> \"zz\"");
}

TEST(ContentDecoderTest, TheNextConsumersAnswerComesBack)
{
    // Built with 2, the reader accepts the first operator and answers false from the second on, as
    // the expectations below show.
    RecordingTypedReader reader(2);
    Decoder decoder(false, 7, reader);
    EXPECT_TRUE(decoder.Consume(Operator("q", {})));
    // The false has to come back from the end of the decoding path, not just from the early return
    // that "q" and "Q" take.
    EXPECT_FALSE(decoder.Consume(DecoderImage("<</F /AHx>>", "41>")));
    EXPECT_FALSE(decoder.Consume(Operator("Q", {}))) << "the decoder does not end anything itself";
    // Operators answered with false are recorded too. The decoder remembers no refusal, so
    // stopping is left to whoever calls it.
    EXPECT_EQ(reader.Operators().size(), 3u);
}

TEST(ContentDecoderTest, RefusedImages)
{
    auto indirect = DecoderParse("<</F /Fl /DP <</Predictor 5 0 R /Columns 3>>>>");
    // Makes sure that parsing has kept the reference. Otherwise the indirect case below would not
    // reach the filters' document handle.
    ASSERT_TRUE(indirect->Entries.Get("DP")->Entries.Get("Predictor")->IsReference());
    // The rows follow the order of the checks in Consume: operand count, dictionary, string, list
    // lengths, then the filters one by one. For the lengths, "/DP 5" gives an empty list against
    // one filter, and "/F 3 /DP <<>>" gives one parameter entry against no filters. A bad second
    // filter is met only after the first has run, so "[/AHx (Fl)]" decodes the hex data before it
    // raises 105.
    const struct {
        const char* name;
        Operator image;
        const char* code;
        const char* function;
        int line;
    } cases[] = {
        {"one operand", Operator(Operator::kInlineImage, {DecoderParse("<<>>")}), "Folian::ERR_WRONG_PARAM",
         kDecoderConsume, 41},
        {"three operands",
         Operator(Operator::kInlineImage, {DecoderParse("<<>>"), MakeStringObject("a"), DecoderParse("1")}),
         "Folian::ERR_WRONG_PARAM", kDecoderConsume, 41},
        {"no dictionary first", Operator(Operator::kInlineImage, {DecoderParse("[/F]"), MakeStringObject("a")}),
         "Folian::ERR_WRONG_PARAM", kDecoderConsume, 45},
        {"an empty first operand", Operator(Operator::kInlineImage, {nullptr, MakeStringObject("a")}),
         "Folian::ERR_WRONG_PARAM", kDecoderConsume, 45},
        {"no string second", Operator(Operator::kInlineImage, {DecoderParse("<<>>"), DecoderParse("/a")}),
         "Folian::ERR_WRONG_PARAM", kDecoderConsume, 49},
        {"two filters, one parameter dictionary", DecoderImage("<</F [/AHx /Fl] /DP <</Predictor 12>>>>", "00>"),
         "Folian::ERR_PDF_SYNTAX", kDecoderConsume, 96},
        {"one filter, two parameter entries", DecoderImage("<</F /AHx /DP [null null]>>", "00>"),
         "Folian::ERR_PDF_SYNTAX", kDecoderConsume, 96},
        {"parameters of another kind", DecoderImage("<</F /AHx /DP 5>>", "00>"), "Folian::ERR_PDF_SYNTAX",
         kDecoderConsume, 96},
        {"parameters for an empty filter list", DecoderImage("<</F 3 /DP <<>>>>", "00>"), "Folian::ERR_PDF_SYNTAX",
         kDecoderConsume, 96},
        {"a filter that is not a name", DecoderImage("<</F [/AHx (Fl)] /DP [null null]>>", "00>"),
         "Folian::ERR_PDF_SYNTAX", kDecoderConsume, 105},
        {"JPXDecode", DecoderImage("<</F /JPXDecode>>", "xx"), "Folian::ERR_PDF_SYNTAX", kDecoderConsume, 152},
        {"JBIG2Decode", DecoderImage("<</F /JBIG2Decode>>", "xx"), "Folian::ERR_PDF_SYNTAX", kDecoderConsume, 152},
        {"Crypt", DecoderImage("<</F /Crypt>>", "xx"), "Folian::ERR_PDF_SYNTAX", kDecoderConsume, 152},
        {"names are case-sensitive", DecoderImage("<</F /ahx>>", "00>"), "Folian::ERR_PDF_SYNTAX", kDecoderConsume,
         152},
        {"an unknown name after a good one", DecoderImage("<</F [/AHx /Zip]>>", "00>"), "Folian::ERR_PDF_SYNTAX",
         kDecoderConsume, 152},
        {"an indirect parameter: no document",
         Operator(Operator::kInlineImage, {indirect, MakeStringObject(Flated("abc"))}), "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::COS::Filter::DocPtr::operator ->", 36},
        {"a filter's own failure", DecoderImage("<</F /Fl>>", "not zlib data"), "Folian::ERR_PDF_STREAM_CORRUPTED",
         "Zorvane::Folian::COS::Filter::FlateDecode", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Operator before(c.image);
        RecordingTypedReader reader;
        Decoder decoder(false, 7, reader);
        EXPECT_TRUE(RaisesFrame([&] { decoder.Consume(c.image); }, c.code, c.function, c.line));
        // The next consumer is called after the last filter, so a failure anywhere in the chain
        // leaves it without a partly decoded image.
        EXPECT_TRUE(reader.Operators().empty());
        // Matters most for "[/AHx /Zip]", where the hex step has already rewritten the data when
        // the unknown name is reached; that data belongs to the decoder's copy.
        EXPECT_EQ(COS::Testing::Dump(c.image.Operands), COS::Testing::Dump(before.Operands));
    }
}

TEST(ContentDecoderTest, StrictRefusesFlateBeforePdf12)
{
    // Names Flate but carries no data, to show that the version check lies behind the early return
    // for empty strings.
    const Operator image = DecoderImage("<</F [/AHx /Fl]>>", "");
    // Flate first, then hex, the reverse of the order in the filter array. The version check sits
    // in the Flate branch, so it is reached here only after the hex step.
    std::string packed = Flated("abc");
    Filter::ASCIIHexEncode(packed);
    const Operator flate = DecoderImage("<</F [/AHx /Fl]>>", packed);
    {
        RecordingTypedReader reader;
        Decoder strict(true, 1, reader);
        EXPECT_TRUE(
            RaisesFrame([&] { strict.Consume(flate); }, "Folian::ERR_PDF_OBJECT_DAMAGED", kDecoderConsume, 133));
        EXPECT_TRUE(strict.Consume(image)) << "empty data is never decoded";
    }
    // Each pair makes one half of the condition false: not strict at versions 1 and 0, and strict
    // at 2, the lowest version that passes.
    for (const auto& [strict, minor] : {std::pair{false, 1}, std::pair{true, 2}, std::pair{false, 0}}) {
        RecordingTypedReader reader;
        Decoder decoder(strict, minor, reader);
        decoder.Consume(flate);
        ASSERT_EQ(reader.Operators().size(), 1u);
        EXPECT_EQ(reader.Operators()[0].Operands[1]->Text, "abc");
    }
}

// The tokenizer feeding the decoder, as page content is parsed.
TEST(ContentDecoderTest, BehindTheTokenizer)
{
    std::string packed = Flated(kUpRows);
    // The hex image yields two bytes although its dictionary describes 3 by 2 samples: for this
    // filter the decoder does not compare the data with the image size.
    const std::string content = "q BI /W 3 /H 2 /BPC 8 /CS /G /F [/AHx] ID 48 69>\nEI "
                                "BI /W 3 /H 2 /BPC 8 /CS /G /F /Fl /DP <</Predictor 12 /Columns 3>> ID " +
                                packed + "\nEI Q";
    auto stream = std::make_shared<IO::ConstStringBuffer>(content);
    // Shared by both blocks below. The second expects "q" first again, so Enumerate must start
    // from the beginning at each call.
    Reader tokenizer(stream, 4, false);
    {
        RecordingTypedReader reader;
        Decoder decoder(false, 4, reader);
        tokenizer.Enumerate(decoder);
        // The closing "Q" shows that the tokenizer found the end of the binary data and went on
        // behind it.
        EXPECT_EQ(reader.Keywords(), "q BI ID EI BI ID EI Q");
        const auto images = reader.InlineImages();
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0]->Operands[1]->Text, "Hi");
        EXPECT_EQ(images[1]->Operands[1]->Text, "abcabd");
        EXPECT_EQ(COS::Testing::Dump(images[1]->Operands[0]), "<</W 3 /H 2 /BPC 8 /CS /G>>");
        EXPECT_EQ(reader.FilteredImages(), 0u);
    }
    {
        // A false answer travels back through the decoder to the tokenizer.
        RecordingTypedReader reader(2);
        Decoder decoder(false, 4, reader);
        tokenizer.Enumerate(decoder);
        // The image is the second operator and gets the false; it is still recorded, but the
        // second image and "Q" are never read.
        EXPECT_EQ(reader.Keywords(), "q BI ID EI");
    }
}

// Producers often end "ID" with CR LF; the tokenizer skips only the CR.
TEST(ContentDecoderTest, TheRestOfACRLFAfterIDIsNotData)
{
    // Starts as 128 gray samples and becomes JPEG data in the next call.
    std::string jpeg(16 * 8, '\x80');
    Filter::DCTEncode(jpeg, 16, 8, 8, "G", 90);
    // The sizes are those of the raw samples, 3 * 2 = 6 and 16 * 8 = 128. Data still starting with
    // a line feed would not be a valid zlib or JPEG stream.
    const struct {
        const char* name;
        std::string entries;
        std::string data;
        std::size_t decodedSize;
    } cases[] = {
        {"Flate", "/W 3 /H 2 /BPC 8 /CS /G /F /Fl /DP <</Predictor 12 /Columns 3>>", Flated(kUpRows), 6},
        {"DCT", "/W 16 /H 8 /BPC 8 /CS /G /F [/DCT]", jpeg, 16 * 8},
        {"DCT, long name", "/W 16 /H 8 /BPC 8 /CS /G /Filter /DCTDecode", jpeg, 16 * 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // After "\r\n" one line feed is left at the start of the data, after "\r\n\n" two. The
        // decoder drops the whole run, but only if a zlib header or the JPEG marker follows. A
        // zlib header of 0x78 0x9C passes, for example: its low four bits are 8 and 0x789C = 30876
        // = 31 * 996.
        for (const char* lineEnd : {" ", "\r", "\n", "\r\n", "\r\n\n"}) {
            // Printed in quoted form, as a bare CR or LF would be invisible in a failure message.
            SCOPED_TRACE(testing::PrintToString(std::string(lineEnd)));
            const std::string content = "BI " + c.entries + " ID" + lineEnd + c.data + "\nEI Q";
            auto stream = std::make_shared<IO::ConstStringBuffer>(content);
            Reader tokenizer(stream, 7, false);
            RecordingTypedReader reader;
            Decoder decoder(false, 7, reader);
            tokenizer.Enumerate(decoder);
            ASSERT_EQ(reader.Keywords(), "BI ID EI Q");
            EXPECT_EQ(reader.Operators()[0].Operands[1]->Text.size(), c.decodedSize);
        }
    }
    // Where the first filter's data may begin with any byte, nothing is
    // dropped.
    RecordingTypedReader reader;
    Decoder decoder(false, 7, reader);
    // A run length byte of 10, the LF, copies the next 11 bytes, and 0x80 ends the data. Were the
    // LF dropped, the first "a" (97) would be taken as a length and ask for 98 bytes.
    decoder.Consume(DecoderImage("<</F /RL>>", "\n" + std::string(11, 'a') + "\x80"));
    ASSERT_EQ(reader.Operators().size(), 1u);
    EXPECT_EQ(reader.Operators()[0].Operands[1]->Text, std::string(11, 'a')) << "the LF is a run length there";
}

// Damaged inline images through the whole round of parsing and writing
// back: every outcome is an operator list or an error list, nothing else.
TEST(ContentDecoderTest, MutatedImagesEndInErrorsNotCrashes)
{
    std::string rows;
    // Makes 16 rows of 64 bytes, 20 of them 0 and 44 of them 0xFF. At one bit per sample that is
    // the 512 by 16 image of the fax seed; the LZW seed describes the same 1024 bytes as 128 by 8
    // gray.
    for (int i = 0; i < 64 * 16; ++i)
        rows.push_back(static_cast<char>(i % 64 < 20 ? 0 : 0xFF));
    std::string fax = rows;
    ObjectPtr faxParams;
    Filter::CCITTFaxEncode(fax, faxParams, 512, 16, 1);
    std::string jpeg(24 * 8 * 3, '\x40');
    Filter::DCTEncode(jpeg, 24, 8, 8, "RGB", 75);
    std::string lzw = rows;
    Filter::LZWEncode(lzw);
    std::string runs = rows;
    Filter::RunLengthEncode(runs);
    // One seed for each kind of filter the decoder knows, plus one with no filter. The
    // dictionaries are part of the text, so mutations can hit sizes, names and parameters as well
    // as data.
    const std::string seeds[] = {
        "BI /W 3 /H 2 /BPC 8 /CS /G /F [/A85 /Fl] /DP [null <</Predictor 12 /Columns 3>>] ID " + A85(Flated(kUpRows)) +
            "\nEI Q",
        "BI /W 512 /H 16 /BPC 1 /CS /G /F /CCF /DP <</K -1 /Columns 512>> ID " + fax + "\nEI Q",
        "BI /W 24 /H 8 /BPC 8 /CS /RGB /F /DCT ID " + jpeg + "\nEI Q",
        "BI /W 128 /H 8 /BPC 8 /CS /G /F /LZW /DP <</EarlyChange 0>> ID " + lzw + "\nEI Q",
        "BI /W 64 /H 16 /IM true /F /RL ID " + runs + "\nEI Q",
        "BI /W 4 /H 1 /BPC 8 /CS /CMYK /F /AHx ID 00ff00ff 00ff00ff 00ff00ff 00ff00ff> EI Q",
        "BI /W 8 /H 8 /BPC 1 /CS /G ID " + std::string(8, '\x55') + "\nEI Q",
    };
    Quelm::Limits limits = Quelm::GetLimits();
    // 1 << 22 is 4194304, far above the 1024 bytes of the largest seed image, yet it bounds what a
    // damaged stream can make a filter produce.
    limits.streamDecodedSize = 1 << 22;
    Quelm::ScopedLimits scoped(limits);
    Filter::Testing::InputMutator mutator(20261215);
    Filter::Testing::MutationOutcomes outcomes;
    // The seeds take turns, which gives each of the seven 428 or 429 of the 3000 rounds.
    for (int round = 0; round < 3000; ++round) {
        const std::string content = mutator.Mutate(seeds[round % std::size(seeds)], 4);
        // The chain is built inside the try, so errors from the constructors count as refusals
        // too. An exception of another type is not caught and fails the test.
        try {
            auto in = std::make_shared<IO::ConstStringBuffer>(content);
            Reader tokenizer(in, 7, false);
            std::string written;
            auto out = std::make_shared<IO::StringBuffer>(&written);
            // Built from the end backwards, because each stage takes a reference to the next:
            // tokenizer, decoder, encoder, writer. Destruction then runs the other way, so no
            // stage outlives the one it refers to.
            Writer writer(out, 7);
            Encoder encoder(7, InlineImageEncodeOptions{}, writer);
            Decoder decoder(false, 7, encoder);
            tokenizer.Enumerate(decoder);
            // Reached only if the whole content went through without an error.
            ++outcomes.Decoded;
        } catch (const Quelm::Errors& errors) {
            ASSERT_FALSE(errors.empty());
            ++outcomes.Refused;
        }
    }
    Filter::Testing::ExpectDecodedAndRefused("inline images", outcomes);
    // Both lower bounds are needed: if nearly all rounds ended the same way, the run would say
    // little about the other outcome.
    EXPECT_GT(outcomes.Decoded, 100) << "the mutations must not all break the syntax";
    EXPECT_GT(outcomes.Refused, 100);
}

} // namespace
} // namespace Zorvane::Folian::COS::Content
