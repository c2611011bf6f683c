// The COS glue of the ASCII, run-length, LZW and DCT filters: parameters
// and image entries, the scratch buffer, and data left alone on failure.
#include <string>

#include <gtest/gtest.h>

#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"
#include "folian/cos/ScratchBuffer.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/ASCIIFilters.h"
#include "folian/filters/DCTFilter.h"
#include "folian/filters/LZWFilter.h"
#include "folian/filters/testing/FakeSource.h"
#include "folian/filters/testing/ToolFixtures.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::FakeSource;

// Has to match the function name in the frames DCTDecode raises; the table of refused image
// entries is compared against it.
constexpr const char* kDCTDecode = "Zorvane::Folian::COS::Filter::DCTDecode";

// Reads one object from PDF syntax. A reference such as 7 0 R stays a reference in the result, so
// the filter under test has to resolve it through the document it is given.
ObjectPtr Parse(const std::string& text)
{
    Reader reader(std::make_shared<IO::ConstStringBuffer>(text), nullptr, 7, false);
    return reader.Read(false, true);
}

// Copies the entries of a parsed dictionary into a stream object. The result of Parse is
// dereferenced unchecked, so the text must hold a readable dictionary. The coded bytes are not put
// into the stream, because the filters take them as a separate string.
Object StreamOf(const std::string& dictionary)
{
    Object stream(ObjectKind::Stream);
    stream.Entries = Parse(dictionary)->Entries;
    return stream;
}

TEST(BasicFiltersTest, TextFiltersRoundTripThroughTheScratchBuffer)
{
    // One run-length code stands for at most 128 copies, so the 300 equal bytes at the end need at
    // least three runs.
    const std::string plain = "Plotmere \x00\xFF\x80 drawing, drawing, drawing, drawing" + std::string(300, 'x');
    struct Case {
        const char* name;
        void (*encode)(std::string&);
        void (*decode)(std::string&);
    };
    for (const Case& c : {Case{"ASCIIHex", ASCIIHexEncode, ASCIIHexDecode}, Case{"ASCII85", ASCII85Encode, ASCII85Decode},
                          Case{"RunLength", RunLengthEncode, RunLengthDecode}}) {
        SCOPED_TRACE(c.name);
        std::string data = plain;
        c.encode(data);
        // Without this check a pair of functions that did nothing at all would pass the round
        // trip.
        EXPECT_NE(data, plain);
        c.decode(data);
        EXPECT_EQ(data, plain);
    }
}

TEST(BasicFiltersTest, EmptyTextDataNeedsNoBuffer)
{
    // With the buffer held on this thread, taking it again would raise: the
    // text filters return on empty data before they take it.
    ScratchBuffer held;
    // The run-length pair is left out because its encoder writes a byte even for empty data, as
    // the next test shows.
    for (void (*filter)(std::string&) : {ASCIIHexDecode, ASCIIHexEncode, ASCII85Decode, ASCII85Encode}) {
        std::string data;
        EXPECT_NO_THROW(filter(data));
        EXPECT_TRUE(data.empty());
    }
}

TEST(BasicFiltersTest, RunLengthAlwaysRuns)
{
    std::string data;
    RunLengthEncode(data);
    // 0x80 is 128, the run-length end-of-data marker, so the code of empty data is one byte long.
    EXPECT_EQ(data, "\x80");
    data.clear();
    // The decoder must also accept input that ends without the marker, down to no bytes at all.
    RunLengthDecode(data);
    EXPECT_EQ(data, "");
}

TEST(BasicFiltersTest, FailingFiltersKeepTheData)
{
    // 41 is a complete pair and decodes to A before the G fails, so this catches a decoder that
    // writes its partial result into the caller's string.
    std::string hex = "41G2";
    EXPECT_TRUE(RaisesFrame([&] { ASCIIHexDecode(hex); }, "Folian::ERR_PDF_STREAM_CORRUPTED",
                            "Zorvane::Folian::COS::Filter::ASCIIHexDecode", 109));
    EXPECT_EQ(hex, "41G2");
    // In ASCII85 a z stands for a whole group of four zero bytes and is valid only between groups;
    // after two digits of an open group it is an error.
    std::string a85 = "!!z~>";
    EXPECT_THROW(ASCII85Decode(a85), Quelm::Errors);
    EXPECT_EQ(a85, "!!z~>");
    // Length byte 5 announces 5 + 1 = 6 literal bytes, but two follow. The literal is split
    // because A and B are hex digits and would otherwise be read as part of the \x05 escape.
    std::string rl = "\x05" "AB";
    EXPECT_THROW(RunLengthDecode(rl), Quelm::Errors);
    EXPECT_EQ(rl, "\x05" "AB");
}

// 9-bit codes: clear, then byte codes of which the code after the 254th is
// 10 bits wide for EarlyChange 1 and still 9 bits wide for EarlyChange 0.
std::string EarlyChangeProbe(int nineBitCodes)
{
    std::string out;
    unsigned current = 0;
    int bits = 0;
    // Appends a code with its highest bit first, as LZW in PDF packs them, and carries unfinished
    // bytes over to the next call. The clear code 256 in 9 bits is 1 0000 0000: it emits 0x80 and
    // leaves one zero bit waiting.
    const auto put = [&](int code, int width) {
        for (int b = width - 1; b >= 0; --b) {
            current = (current << 1) | ((code >> b) & 1);
            if (++bits == 8) {
                out.push_back(static_cast<char>(current));
                bits = 0;
                current = 0;
            }
        }
    };
    put(256, 9);
    // Each byte is sent as its own code, never as a table string, yet the decoder still adds an
    // entry for every code after the first. After code k its newest entry is 256 + k: 510 after
    // the 254th and 511 after the 255th. The count of 9-bit codes is therefore 255 less
    // EarlyChange.
    for (int k = 1; k <= 260; ++k)
        put('a' + k % 26, k <= nineBitCodes ? 9 : 10);
    put(257, 260 <= nineBitCodes ? 9 : 10);
    // Moves the leftover bits to the top of the last byte and fills up with zeros. With 254
    // nine-bit codes the stream has 255 * 9 + 7 * 10 = 2365 bits, so 5 are left and are shifted by
    // 3.
    if (bits)
        out.push_back(static_cast<char>(current << (8 - bits)));
    return out;
}

// The text EarlyChangeProbe codes, whatever its argument. Both loops must keep the same bounds and
// the same formula, or each LZW case fails.
std::string ProbePlain()
{
    std::string plain;
    for (int k = 1; k <= 260; ++k)
        plain.push_back(static_cast<char>('a' + k % 26));
    return plain;
}

TEST(BasicFiltersTest, LZWReadsEarlyChange)
{
    // Object 7 gives a usable number and object 8 a name, so that a reference can be followed to a
    // good and to an ignored value.
    FakeSource source;
    source.Put({7, 0}, std::make_shared<Object>(0));
    source.Put({8, 0}, MakeNameObject("Zero"));
    struct Case {
        const char* name;
        ObjectPtr params;
        int nineBitCodes;
    };
    // The last column is 255 less the EarlyChange the decoder should end up with: 0.9 is cut to 0
    // and gives 255, while ignored values fall back to 1 and give 254. A decoder that settles on
    // another value changes width at the wrong code and misreads the rest.
    const Case cases[] = {
        {"no parameters: 1", nullptr, 254},
        {"EarlyChange 0", Parse("<< /EarlyChange 0 >>"), 255},
        {"EarlyChange 1", Parse("<< /EarlyChange 1 >>"), 254},
        {"EarlyChange 3", Parse("<< /EarlyChange 3 >>"), 252},
        {"an indirect 0", Parse("<< /EarlyChange 7 0 R >>"), 255},
        {"a name is ignored", Parse("<< /EarlyChange /Zero >>"), 254},
        {"an indirect name is ignored", Parse("<< /EarlyChange 8 0 R >>"), 254},
        {"a real is truncated", Parse("<< /EarlyChange 0.9 >>"), 255},
        {"parameters that are no dictionary", Parse("[0]"), 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = EarlyChangeProbe(c.nineBitCodes);
        LZWDecode(data, c.params, &source);
        EXPECT_EQ(data, ProbePlain());
    }
    // An inline image has no document to resolve a reference with.
    std::string data = EarlyChangeProbe(254);
    EXPECT_TRUE(RaisesFrame([&] { LZWDecode(data, Parse("<< /EarlyChange 7 0 R >>"), nullptr); },
                            "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::COS::Filter::DocPtr::operator ->", 36));
    EXPECT_EQ(data, EarlyChangeProbe(254));
}

TEST(BasicFiltersTest, LZWEncodeRoundTrips)
{
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(300), std::size_t(70000)}) {
        SCOPED_TRACE(n);
        std::string plain(n, '\0');
        // Every seventh byte is i * 31 cut to a char, the others keep one value for 100 positions,
        // so repeats are broken up at intervals: byte 7 is 217 among zeros.
        for (std::size_t i = 0; i < n; ++i)
            plain[i] = static_cast<char>((i % 7 == 0) ? i * 31 : i / 100);
        std::string data = plain;
        LZWEncode(data);
        // Guards the access to data[0] below, and holds for n = 0 too, as even empty input gets
        // its clear and end codes. The clear code 256 in 9 bits makes the first byte 0x80.
        ASSERT_FALSE(data.empty());
        // libtiff's code starts with a clear code and ends with the end code.
        EXPECT_EQ(static_cast<unsigned char>(data[0]), 0x80);
        LZWDecode(data, nullptr, nullptr);
        EXPECT_EQ(data, plain);
    }
}

// Codes the image once, on first use, and hands out a copy each time, so a filter may overwrite
// its data without spoiling the next case.
std::string SmallJpeg()
{
    static const std::string jpeg = [] {
        std::string samples;
        for (int i = 0; i < 10 * 5 * 3; ++i)
            samples.push_back(static_cast<char>(i * 37));
        DCTEncode(samples, 10, 5, 8, "DeviceRGB", 90);
        return samples;
    }();
    return jpeg;
}

TEST(BasicFiltersTest, DCTReadsTheImageEntries)
{
    FakeSource source;
    source.Put({4, 0}, std::make_shared<Object>(10));
    source.Put({5, 0}, std::make_shared<Object>(true));
    struct Case {
        const char* name;
        std::string dictionary;
        const char* params;
    };
    // All rows describe the same 10 by 5 JPEG, so all must decode to the same bytes; neither value
    // of ColorTransform may change the result for this image.
    const Case cases[] = {
        {"long keys", "<< /Width 10 /Height 5 /BitsPerComponent 8 >>", nullptr},
        {"abbreviations", "<< /W 10 /H 5 /BPC 8 >>", nullptr},
        {"references", "<< /Width 4 0 R /Height 5 /BitsPerComponent 8 >>", nullptr},
        {"ColorTransform 0", "<< /Width 10 /Height 5 /BitsPerComponent 8 >>", "<< /ColorTransform 0 >>"},
        {"ColorTransform 1", "<< /Width 10 /Height 5 /BitsPerComponent 8 >>", "<< /ColorTransform 1 >>"},
    };
    // JPEG is lossy, so the output cannot be compared with the samples that went in. The first
    // case sets the expected bytes and the later ones are held against them.
    std::string first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object stream = StreamOf(c.dictionary);
        std::string data = SmallJpeg();
        DCTDecode(data, stream, c.params ? Parse(c.params) : nullptr, &source);
        // 10 * 5 pixels of 3 components, with no padding between rows.
        EXPECT_EQ(data.size(), 150u);
        if (first.empty())
            first = data;
        EXPECT_EQ(data, first);
    }
}

TEST(BasicFiltersTest, DCTRefusesBadImageEntries)
{
    FakeSource source;
    source.Put({6, 0}, MakeNameObject("Ten"));
    struct Case {
        const char* name;
        std::string dictionary;
        const char* params;
        const char* code;
        int line;
    };
    // Several rows share an error code, and the number in the last column tells which check raised
    // it. Width as a name and as a reference to a name both give 202, which shows that the
    // reference is resolved before the kind is checked. ImageMask true beside 8 bits fails with
    // 317, just as it does alone, so the mask decides the depth.
    const Case cases[] = {
        {"Width missing", "<< /Height 5 /BitsPerComponent 8 >>", nullptr, "Folian::ERR_PDF_OBJECT_DAMAGED", 194},
        {"Width a name", "<< /Width /Ten /Height 5 /BitsPerComponent 8 >>", nullptr, "Folian::ERR_PDF_SYNTAX", 202},
        {"Width a reference to a name", "<< /Width 6 0 R /Height 5 /BitsPerComponent 8 >>", nullptr,
         "Folian::ERR_PDF_SYNTAX", 202},
        {"Width 0", "<< /Width 0 /Height 5 /BitsPerComponent 8 >>", nullptr, "Folian::ERR_PDF_OBJECT_DAMAGED", 210},
        {"Height missing", "<< /Width 10 /BitsPerComponent 8 >>", nullptr, "Folian::ERR_PDF_OBJECT_DAMAGED", 221},
        {"Height a string", "<< /Width 10 /Height (5) /BitsPerComponent 8 >>", nullptr, "Folian::ERR_PDF_SYNTAX", 229},
        {"Height negative", "<< /Width 10 /Height -5 /BitsPerComponent 8 >>", nullptr, "Folian::ERR_PDF_OBJECT_DAMAGED",
         237},
        {"BitsPerComponent a name", "<< /Width 10 /Height 5 /BitsPerComponent /Eight >>", nullptr,
         "Folian::ERR_PDF_SYNTAX", 255},
        {"BitsPerComponent 4", "<< /Width 10 /Height 5 /BPC 4 >>", nullptr, "Folian::ERR_IMG_UNRECOGNIZED_FORMAT", 261},
        {"ImageMask a number", "<< /Width 10 /Height 5 /ImageMask 1 >>", nullptr, "Folian::ERR_PDF_SYNTAX", 280},
        {"neither entry", "<< /Width 10 /Height 5 >>", nullptr, "Folian::ERR_PDF_STREAM_CORRUPTED", 293},
        {"ImageMask false alone", "<< /Width 10 /Height 5 /IM false >>", nullptr, "Folian::ERR_PDF_STREAM_CORRUPTED",
         293},
        {"ImageMask true: no JPEG has 1 bit", "<< /Width 10 /Height 5 /ImageMask true >>", nullptr,
         "Folian::ERR_PDF_STREAM_CORRUPTED", 317},
        {"ImageMask wins over 8 bits", "<< /Width 10 /Height 5 /BPC 8 /IM true >>", nullptr,
         "Folian::ERR_PDF_STREAM_CORRUPTED", 317},
        {"Width not the frame's", "<< /Width 11 /Height 5 /BitsPerComponent 8 >>", nullptr,
         "Folian::ERR_PDF_STREAM_CORRUPTED", 321},
        {"ColorTransform a name", "<< /Width 10 /Height 5 /BitsPerComponent 8 >>", "<< /ColorTransform /Yes >>",
         "Folian::ERR_PDF_SYNTAX", 345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object stream = StreamOf(c.dictionary);
        std::string data = SmallJpeg();
        EXPECT_TRUE(RaisesFrame([&] { DCTDecode(data, stream, c.params ? Parse(c.params) : nullptr, &source); },
                                c.code, kDCTDecode, c.line));
        // SmallJpeg returns a fresh copy, so this compares with the bytes as they were before the
        // call.
        EXPECT_EQ(data, SmallJpeg());
    }
    // Empty data, as an earlier filter of a chain may leave it.
    Object stream = StreamOf("<< /Width 10 /Height 5 /BitsPerComponent 8 >>");
    std::string empty;
    // The image entries are valid this time, so the failure is expected from DCT_error_exit and
    // not from one of the checks in DCTDecode.
    EXPECT_TRUE(RaisesFrame([&] { DCTDecode(empty, stream, nullptr, &source); }, "Folian::ERR_PDF_STREAM_CORRUPTED",
                            "Zorvane::Folian::COS::Filter::DCT_error_exit", 40));
}

TEST(BasicFiltersTest, DCTEncodeKeepsTheDataOnFailure)
{
    // 9 * 4 * 3 = 108 bytes is exactly the size of the image in RGB, so the first call can be
    // refused for its colour space alone.
    std::string samples(9 * 4 * 3, 'a');
    EXPECT_TRUE(RaisesFrame([&] { DCTEncode(samples, 9, 4, 8, "Indexed", 75); }, "Folian::ERR_INCONSISTENCY",
                            "Zorvane::Folian::COS::Filter::DCTEncode", 116));
    EXPECT_EQ(samples, std::string(9 * 4 * 3, 'a'));
    // Leaves 107 bytes, one short. This relies on the failed call above having kept the full
    // string.
    samples.pop_back();
    EXPECT_TRUE(RaisesFrame([&] { DCTEncode(samples, 9, 4, 8, "DeviceRGB", 75); }, "Folian::ERR_PDF_OBJECT_DAMAGED",
                            "Zorvane::Folian::COS::Filter::DCTEncode", 123));
    EXPECT_EQ(samples.size(), 9u * 4u * 3u - 1u);
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
