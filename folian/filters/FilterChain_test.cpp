/*
 * Exercises DecodeIndirectObject, the entry that undoes a stream's filters one after another, on
 * streams built from dictionary text and raw bytes. Expected results come from literals, from
 * calling single decoders directly, or from qpdf's output for corpus files. Refusals are checked
 * by the code, function and line of the raised error, and by the object being unchanged
 * afterwards. The limit test swaps the global limits for a scope, and the registration test moves
 * a shared counter that it must put back, since other tests rely on the registered decoder.
 */
#include "folian/filters/FilterChain.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"
#include "folian/cos/ScratchBuffer.h"
#include "folian/cos/StreamDecoder.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/DCTFilter.h"
#include "folian/filters/FlateFilter.h"
#include "folian/filters/testing/FakeSource.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using COS::Testing::Dump;
using Folian::Testing::RaisesFrame;
using Testing::FakeSource;

// The function name carried by errors that the chain itself raises; errors from a single filter
// carry that filter's own name instead.
constexpr const char* kChainDecode = "Zorvane::Folian::COS::Document::DecodeIndirectObject";

ObjectPtr ChainParse(const std::string& text)
{
    // The reader works on the text in memory and the tests hand it no document, so references such
    // as "3 0 R" stay references in the parsed object until a decode resolves them.
    Reader reader(std::make_shared<IO::ConstStringBuffer>(text), nullptr, 7, false);
    return reader.Read(false, true);
}

// A stream with the dictionary written in PDF syntax and the given data.
Object ChainStreamOf(const std::string& dictionary, std::string data)
{
    Object stream(ObjectKind::Stream);
    // Only the entries are taken over from the parsed object. No "Length" is added or adjusted to
    // the data, so a case that wants one has to write it.
    stream.Entries = ChainParse(dictionary)->Entries;
    stream.Text = std::move(data);
    return stream;
}

std::string Flate(std::string data)
{
    // FlateEncode compresses in place, which is why the parameter is taken by value: the caller's
    // plain data stays usable for comparison.
    FlateEncode(data);
    return data;
}

// Rows of Columns 3 under PNG Up: "abc" then "abd" is coded "\2abc\2\0\0\1".
const std::string kUpCoded{2, 'a', 'b', 'c', 2, 0, 0, 1};
// In the second row the tag 2 adds the byte above to each byte: 'a'+0, 'b'+0, 'c'+1 gives "abd".
const std::string kUpPlain = "abcabd";

// Parameters are matched to filters by position, and the first filter named is undone first. With
// two Flates and [null <<Predictor>>], the outer layer is inflated plainly and the predictor runs
// only on the result of the second.
TEST(FilterChainTest, DecodesTheChainAndDropsItsEntries)
{
    const std::string hello = Flate("hello");
    const struct {
        const char* name;
        std::string dictionary;
        std::string data;
        std::string expected;
        std::string dictionaryAfter; // as Dump writes it
    } cases[] = {
        {"a single name", "<< /Length 9 /Filter /FlateDecode >>", hello, "hello", "<</Length 9>>"},
        {"the abbreviation", "<< /Filter /Fl >>", hello, "hello", "<<>>"},
        {"a one-element array", "<< /Filter [/FlateDecode] /DecodeParms [null] >>", hello, "hello", "<<>>"},
        {"a name with a parameter dictionary", "<< /Filter /Fl /DecodeParms << /Predictor 12 /Columns 3 >> >>",
         Flate(kUpCoded), kUpPlain, "<<>>"},
        {"arrays of one", "<< /Filter [/Fl] /DecodeParms [<< /Predictor 12 /Columns 3 >>] >>", Flate(kUpCoded),
         kUpPlain, "<<>>"},
        {"two Flates, the outer one predicted",
         "<< /Filter [/Fl /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 3 >>] >>",
         Flate(Flate(kUpCoded)), kUpPlain, "<<>>"},
        {"DecodeParams when DecodeParms is absent", "<< /Filter /Fl /DecodeParams << /Predictor 12 /Columns 3 >> >>",
         Flate(kUpCoded), kUpPlain, "<<>>"},
        {"DecodeParms wins over DecodeParams, both removed",
         "<< /Filter /Fl /DecodeParms << /Predictor 12 /Columns 3 >> /DecodeParams << /Predictor 99 >> /Type /X >>",
         Flate(kUpCoded), kUpPlain, "<</Type /X>>"},
        {"a null DecodeParms counts as absent", "<< /Filter /Fl /DecodeParms null >>", hello, "hello", "<<>>"},
        {"an empty Filter array", "<< /Filter [] /Length 5 >>", "plain", "plain", "<</Length 5>>"},
        {"a Filter that is a number", "<< /Filter 7 >>", "plain", "plain", "<<>>"},
        {"ASCII filters by abbreviation", "<< /Filter [/AHx /A85 /RL] >>", "21433926267E3E>", "AB", "<<>>"},
        // The sample of the PDF reference, without parameters after LZW.
        {"LZW by abbreviation", "<< /Filter /LZW >>", std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01"),
         "-----A---B", "<<>>"},
    };
    // The ASCII case shows the order with numbers: the hex digits give "!C9&&~>", ASCII85 turns
    // that into the bytes 01 41 42 80, and run length reads 01 as "copy two bytes", giving "AB",
    // and 80 as the end. Reversing the order would fail at the first step.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object stream = ChainStreamOf(c.dictionary, c.data);
        // True also for the empty array and for the number, where the data stays "plain": the
        // result tells that a "Filter" entry was handled, not that bytes changed.
        EXPECT_TRUE(DecodeIndirectObject(stream, nullptr));
        EXPECT_EQ(stream.Text, c.expected);
        // The entries are put into a plain dictionary object so that the dump shows them without
        // the stream's data.
        Object dictionary(ObjectKind::Dictionary);
        dictionary.Entries = stream.Entries;
        EXPECT_EQ(Dump(dictionary), c.dictionaryAfter);
        // The data is still there, so this false comes from "Filter" having been removed. Without
        // the removal a second call would try to inflate plain text.
        EXPECT_FALSE(DecodeIndirectObject(stream, nullptr)) << "decoded once, nothing left to do";
    }
}

// The DCT filter needs the image's size and depth, which stand in the stream's dictionary and not
// in "DecodeParms". The chain must therefore pass the stream itself along, with the long keys as
// well as with W, H and BPC.
TEST(FilterChainTest, ImageFiltersReadTheStreamsOwnDictionary)
{
    // An 8 by 8 gray ramp, 0 to 252 in steps of 4, so each value fits in a byte.
    std::string jpeg(8 * 8, '\0');
    for (std::size_t i = 0; i < jpeg.size(); ++i)
        jpeg[i] = static_cast<char>(i * 4);
    DCTEncode(jpeg, 8, 8, 8, "DeviceGray", 90);
    // JPEG loses detail, so the ramp itself is no usable expectation. The same encoded bytes are
    // decoded once directly, and the chain has to give exactly those samples.
    std::string samples = jpeg;
    Object image = ChainStreamOf("<< /Width 8 /Height 8 /BitsPerComponent 8 >>", "");
    DCTDecode(samples, image, nullptr, nullptr);
    ASSERT_EQ(samples.size(), 64u);

    for (const char* dictionary :
         {"<< /Filter [/FlateDecode /DCTDecode] /DecodeParms [null null] /Width 8 /Height 8 /BitsPerComponent 8 >>",
          "<< /Filter [/Fl /DCT] /W 8 /H 8 /BPC 8 >>"}) {
        SCOPED_TRACE(dictionary);
        Object stream = ChainStreamOf(dictionary, Flate(jpeg));
        EXPECT_TRUE(DecodeIndirectObject(stream, nullptr));
        EXPECT_EQ(stream.Text, samples);
        EXPECT_FALSE(stream.Entries.Get("Filter"));
    }
}

// An image's dictionary tells the size its Flate samples should inflate
// to, and the decode writes them straight into a string of that size; the
// bytes must be those of the plain decode whether the dictionary is right,
// short, long, predicted or not read at all (seeded cases, each above the
// size that takes that way). Where the size told holds the data, the
// scratch buffer is held meanwhile: the sized way must not need it.
TEST(FilterChainTest, ImageSamplesSizedByTheirDictionaryDecodeAsThePlainWay)
{
    // The fixed seed repeats the same 32 cases on each run, so a failure can be reproduced.
    // Adding, removing or reordering a random() call changes the cases that follow it.
    std::mt19937 random(4401);
    const struct {
        const char* space;
        int components;
        bool told; // the dictionary tells the size
    } spaces[] = {{"/DeviceGray", 1, true},
                  {"/DeviceRGB", 3, true},
                  {"/DeviceCMYK", 4, true},
                  {"[/Indexed /DeviceRGB 1 <000000FFFFFF>]", 1, true},
                  {"[/DeviceN [/A /B] /DeviceRGB 0 0 R]", 2, true},
                  {"[/ICCBased 7 0 R]", 3, false},
                  {nullptr, 1, true}};
    const int depths[] = {1, 2, 4, 8, 16};
    // Counts the cases decoded while the scratch buffer is held.
    int sized = 0;
    for (int i = 0; i < 32; ++i) {
        const auto& space = spaces[random() % std::size(spaces)];
        const int bits = space.space ? depths[random() % std::size(depths)] : 1;
        const std::uint32_t width = 64 + random() % 3000;
        // Rows are padded to whole bytes: width 65 with 3 components of 1 bit is 195 bits, (195 +
        // 7) / 8 = 25 bytes.
        const std::uint64_t rowBytes = (std::uint64_t(width) * space.components * bits + 7) / 8;
        // Rounding down and adding 1 puts the image just over 1 MiB whatever the row size:
        // 1000-byte rows give at least 1048 + 1 = 1049 rows, 1049000 bytes against 1048576.
        const std::uint32_t height = std::uint32_t((std::uint64_t(1) << 20) / rowBytes + 1 + random() % 400);
        const int predictor = int(random() % 3); // none, PNG, TIFF
        // PNG rows carry one tag byte ahead of their samples, so the inflated data is longer than
        // the image by one byte per row. TIFF rows have no tag.
        const std::uint64_t coded = rowBytes + (predictor == 1 ? 1 : 0);
        // The data's rows against the dictionary's: as many, fewer, more, one
        // byte more.
        const int fit = int(random() % 4);
        // Fewer rows still leave at least half of the image: with height 1049 the count lies
        // between 525 and 1048.
        std::uint64_t rows = height;
        if (fit == 1)
            rows = height - 1 - random() % (height / 2);
        else if (fit == 2)
            rows = height + 1 + random() % 50;
        std::string plain(rows * coded + (fit == 3 ? 1 : 0), '\0');
        std::uint32_t noise = random();
        for (std::size_t k = 0; k < plain.size(); ++k) {
            // The unsigned product wraps modulo 2^32 by definition, so the sequence is the same on
            // every platform.
            noise = noise * 1664525u + 1013904223u;
            // One run of seven bytes in three is noise and the rest changes slowly, so the
            // compressed data mixes literals with repeats.
            plain[k] = char(k / 7 % 3 == 0 ? noise >> 24 : (k * 31 / 1000) & 0xFF);
        }
        // Noise at a row's start would be an invalid PNG tag, so it is replaced by one of 0 to 4.
        // The bound is on bytes and not on rows, so the single extra byte of fit 3, which starts a
        // new row, gets a valid tag as well.
        if (predictor == 1)
            for (std::uint64_t r = 0; r * coded < plain.size(); ++r)
                plain[r * coded] = char(random() % 5);
        std::ostringstream dictionary;
        dictionary << "<< /Type /XObject /Subtype /Image /Width " << width << " /Height " << height;
        if (space.space)
            dictionary << " /BitsPerComponent " << bits << " /ColorSpace " << space.space;
        else
            dictionary << " /ImageMask true";
        dictionary << " /Filter /FlateDecode";
        if (predictor)
            dictionary << " /DecodeParms << /Predictor " << (predictor == 1 ? 15 : 2) << " /Colors "
                       << space.components << " /BitsPerComponent " << bits << " /Columns " << width << " >>";
        dictionary << " >>";
        SCOPED_TRACE(dictionary.str() + " rows " + std::to_string(rows) + " fit " + std::to_string(fit));
        Object stream = ChainStreamOf(dictionary.str(), Flate(plain));
        // The reference way: the two decoders are called directly on a string and never see the
        // image entries, so no size told by the dictionary can influence it.
        std::string expected = stream.Text;
        FlateDecode(expected);
        PredictorDecode(expected, stream.Entries.Get("DecodeParms"), nullptr);
        // Fits 2 and 3 hold more data than the dictionary tells, so they are decoded without the
        // buffer being held, as are the cases with an untold size. The lock ends with this block.
        if (space.told && fit <= 1) {
            ScratchBuffer held;
            ASSERT_TRUE(DecodeIndirectObject(stream, nullptr));
            ++sized;
        } else {
            ASSERT_TRUE(DecodeIndirectObject(stream, nullptr));
        }
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of samples.
        EXPECT_TRUE(stream.Text == expected) << "differs from the plain decode";
    }
    // Guards against a test that passes without trying the sized way. Six of seven spaces and two
    // of four fits qualify, so about 14 of the 32 cases are to be expected.
    EXPECT_GE(sized, 8);
}

// Samples large enough for huge pages (their own mapping, advised before
// the inflate writes it): as told, a stream cut short and one damaged in
// its middle decode (or fail) as the plain way does.
TEST(FilterChainTest, ImageSamplesOfHugePagesDecodeAsThePlainWay)
{
    const std::uint32_t width = 4096, height = 8400; // 34.4 MB of 8-bit gray
    std::string plain(std::size_t(width) * height, '\0');
    std::uint32_t noise = 4402;
    for (std::size_t k = 0; k < plain.size(); ++k) {
        noise = noise * 1664525u + 1013904223u;
        // One byte in five is full noise; the others take only the eight values 230 to 237, which
        // keeps the data compressible without making it trivial.
        plain[k] = char(k % 5 == 0 ? noise >> 24 : 230 + (noise >> 29));
    }
    const std::string packed = Flate(plain);
    const std::string dictionary = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                                   " /Height " + std::to_string(height) +
                                   " /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode >>";
    const struct {
        const char* name;
        std::size_t keep; // encoded bytes kept
        std::size_t damaged; // where a byte is flipped (0: none)
    } cases[] = {{"whole", packed.size(), 0},
                 {"cut short", packed.size() * 3 / 5, 0},
                 {"damaged in the middle", packed.size(), packed.size() / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = packed.substr(0, c.keep);
        // XOR with a nonzero value always changes the byte. As 0 means "none", the first byte
        // cannot be chosen for damage.
        if (c.damaged)
            data[c.damaged] = char(data[c.damaged] ^ 0x5A);
        std::string expected = data, expectedError;
        // What a cut or damaged stream yields is not assumed here. The plain decode decides it,
        // leaving either partial data in expected or a code in expectedError, and the chain must
        // come to the same outcome.
        try {
            FlateDecode(expected);
        } catch (const Quelm::Errors& errors) {
            expectedError = errors.back().Code;
        }
        Object stream = ChainStreamOf(dictionary, data);
        try {
            ASSERT_TRUE(DecodeIndirectObject(stream, nullptr));
            // Reached only when the chain succeeded, so the plain way must have succeeded too. The
            // handler below covers the opposite case: an error raised by the chain alone fails
            // against the empty code.
            EXPECT_EQ(expectedError, "");
            EXPECT_TRUE(stream.Text == expected) << stream.Text.size() << " bytes against " << expected.size();
            // With no byte flipped, whatever came out must be a prefix of the original samples, so
            // two ways that are wrong alike would still be noticed.
            if (!c.damaged)
                EXPECT_TRUE(stream.Text == plain.substr(0, stream.Text.size()));
        } catch (const Quelm::Errors& errors) {
            EXPECT_EQ(errors.back().Code, expectedError);
            EXPECT_TRUE(stream.Text == data) << "a failure keeps the object";
        }
    }
}

// The scratch buffer's ceiling and the stream limit hold for images as for
// other streams, whatever size their dictionaries tell: over the buffer's
// present size (it cannot grow under this ceiling) or over the limit.
TEST(FilterChainTest, ImageSamplesStayWithinTheLimits)
{
    std::uint64_t size = 0;
    {
        // Taken only to read the present size. The inner scope gives the buffer back before the
        // decodes below need it.
        ScratchBuffer buffer;
        size = buffer.Size();
    }
    // One byte more than the buffer holds now, so a decode through the buffer has to ask for
    // growth.
    const std::string flate = Flate(std::string(size + 1, 'z'));
    // With height 1 and one 8-bit component, the width is the number of bytes told.
    const auto image = [](std::uint64_t bytes) {
        return "<< /Subtype /Image /Width " + std::to_string(bytes) +
               " /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode >>";
    };
    const struct {
        const char* name;
        // Each case makes one bound tight and leaves the other loose. A ceiling equal to the
        // present size stops the reallocation while the limit is 4 times as large; a limit of half
        // the size stops Grow while the ceiling would allow growth.
        std::uint64_t told, ceiling, decoded;
        const char* function;
    } cases[] = {
        {"the size told, over the ceiling", size + 1, size, 4 * size, "Zorvane::Folian::COS::ReAllocateBuffer"},
        {"a smaller size told, under the ceiling", size / 2, size, 4 * size, "Zorvane::Folian::COS::ReAllocateBuffer"},
        {"the size told, over the limit", size + 1, 4 * size, size / 2,
         "Zorvane::Folian::COS::Filter::FilterOutput::Grow"},
        {"a smaller size told, under the limit", size / 4, 4 * size, size / 2,
         "Zorvane::Folian::COS::Filter::FilterOutput::Grow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the limits in force so that only two of them change, and the scoped object
        // confines the change to this iteration.
        Quelm::Limits limits = Quelm::GetLimits();
        limits.scratchBufferCeiling = c.ceiling;
        limits.streamDecodedSize = c.decoded;
        Quelm::ScopedLimits scoped(limits);
        Object stream = ChainStreamOf(image(c.told), flate);
        EXPECT_TRUE(RaisesFrame([&] { DecodeIndirectObject(stream, nullptr); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                                c.function, 0));
        EXPECT_EQ(stream.Text, flate);
    }
}

// Either condition alone is enough to do nothing: empty data even with a "Filter", or no "Filter"
// even with data. The parameters then stay too, which the comparison of the whole dump checks.
TEST(FilterChainTest, NothingToDoLeavesTheObjectAlone)
{
    const struct {
        const char* name;
        std::string dictionary;
        std::string data;
    } cases[] = {
        {"empty data", "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 >> /Length 0 >>", ""},
        {"no Filter", "<< /Length 4 /DecodeParms << /Predictor 12 >> >>", "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object stream = ChainStreamOf(c.dictionary, c.data);
        const std::string before = Dump(stream);
        EXPECT_FALSE(DecodeIndirectObject(stream, nullptr));
        EXPECT_EQ(Dump(stream), before);
    }
}

TEST(FilterChainTest, RefusedChainsRaiseAndKeepTheObject)
{
    const std::string hello = Flate("hello");
    std::string corrupt = hello;
    // The byte after the two-byte zlib header opens the first deflate block. FF sets both block
    // type bits, a reserved type, so the inflate fails at once.
    corrupt[2] = '\xFF';
    const struct {
        const char* name;
        std::string dictionary;
        std::string data;
        const char* code;
        const char* function;
        // The line number stored in the error, which tells apart refusals that share code and
        // function: 4224 for too many parameters, 4233 for an entry that is not a name, 4307 for
        // an unknown name.
        int line;
    } cases[] = {
        {"more parameters than filters", "<< /Filter /Fl /DecodeParms [null null] >>", hello, "Folian::ERR_PDF_SYNTAX",
         kChainDecode, 4224},
        {"an empty chain with a parameter dictionary", "<< /Filter [] /DecodeParms << /Predictor 2 >> >>", hello,
         "Folian::ERR_PDF_SYNTAX", kChainDecode, 4224},
        {"a filter that is a string", "<< /Filter [(FlateDecode)] >>", hello, "Folian::ERR_PDF_SYNTAX", kChainDecode,
         4233},
        {"a filter given by reference", "<< /Filter [3 0 R] >>", hello, "Folian::ERR_PDF_SYNTAX", kChainDecode, 4233},
        {"letter case counts", "<< /Filter /flatedecode >>", hello, "Folian::ERR_PDF_SYNTAX", kChainDecode, 4307},
        {"an unknown filter after a good one", "<< /Filter [/Fl /Foo] >>", hello, "Folian::ERR_PDF_SYNTAX",
         kChainDecode, 4307},
        {"Crypt after a good filter", "<< /Filter [/Fl /Crypt] >>", hello, "Folian::ERR_INCONSISTENCY", kChainDecode,
         4303},
        {"a corrupt second filter", "<< /Filter [/Fl /Fl] >>", Flate(corrupt), "Folian::ERR_PDF_STREAM_CORRUPTED",
         "Zorvane::Folian::COS::Filter::FlateDecode", 135},
        {"a bad predictor after Flate", "<< /Filter /Fl /DecodeParms << /Predictor 5 >> >>", hello,
         "Folian::ERR_PDF_STREAM_CORRUPTED", "Zorvane::Folian::COS::Filter::PredictorDecode", 188},
        {"a reference without a document", "<< /Filter /Fl /DecodeParms << /Predictor 4 0 R >> >>", hello,
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::COS::Filter::DocPtr::operator ->", 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object stream = ChainStreamOf(c.dictionary, c.data);
        // In several cases the first filter succeeds before a later step raises. The dump taken
        // here shows that no half-decoded data reaches the object.
        const std::string before = Dump(stream);
        EXPECT_TRUE(RaisesFrame([&] { DecodeIndirectObject(stream, nullptr); }, c.code, c.function, c.line));
        EXPECT_EQ(Dump(stream), before) << "a chain that fails part way changes nothing";
    }

    // A dictionary object is refused for its kind, even though it has a valid "Filter".
    Object dictionary = *ChainParse("<< /Filter /Fl >>");
    EXPECT_TRUE(RaisesFrame([&] { DecodeIndirectObject(dictionary, nullptr); },
                            "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION", kChainDecode, 4164));
}

TEST(FilterChainTest, AbbreviationsAreKnownNames)
{
    // Whatever the data does to each filter, the name itself is accepted:
    // only an unknown name gives the frame of line 4307.
    for (const char* name : {"AHx", "A85", "LZW", "Fl", "RL", "CCF", "DCT", "ASCIIHexDecode", "ASCII85Decode",
                             "LZWDecode", "FlateDecode", "RunLengthDecode", "CCITTFaxDecode", "JBIG2Decode",
                             "DCTDecode", "JPXDecode"}) {
        SCOPED_TRACE(name);
        // One byte of data is enough, but it must not be empty: empty data returns before the
        // filter names are looked at, and the test would then prove nothing.
        Object stream = ChainStreamOf(std::string("<< /Filter /") + name + " >>", "\x80");
        try {
            DecodeIndirectObject(stream, nullptr);
        } catch (const Quelm::Errors& errors) {
            const Quelm::Error& last = errors.back();
            // Both line and function are compared, because a filter may raise for the bad byte
            // from a place of its own, and that is allowed here.
            EXPECT_FALSE(last.Line == 4307 && std::string(last.Function) == kChainDecode) << "refused as unknown";
        }
    }
}

TEST(FilterChainTest, ResolvesReferencesThroughTheDocument)
{
    // The objects lead to each other: 13 is an array holding a reference to 11, whose "Columns"
    // refers to 12, the number 3. The second case therefore resolves three levels before the
    // predictor can run.
    FakeSource source;
    source.Put({10, 0}, ChainParse("[/Fl]"));
    source.Put({11, 0}, ChainParse("<< /Predictor 12 /Columns 12 0 R >>"));
    source.Put({12, 0}, ChainParse("3"));
    source.Put({13, 0}, ChainParse("[11 0 R]"));
    const struct {
        const char* name;
        std::string dictionary;
    } cases[] = {
        {"Filter by reference", "<< /Filter 10 0 R /DecodeParms 11 0 R >>"},
        {"DecodeParms by reference to an array", "<< /Filter /Fl /DecodeParms 13 0 R >>"},
        {"a parameter element by reference", "<< /Filter [/Fl] /DecodeParms [11 0 R] >>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object stream = ChainStreamOf(c.dictionary, Flate(kUpCoded));
        EXPECT_TRUE(DecodeIndirectObject(stream, &source));
        EXPECT_EQ(stream.Text, kUpPlain);
        EXPECT_EQ(stream.Entries.Count(), 0u);
    }
    // A Filter that refers to an object the document does not have is an
    // empty chain.
    Object missing = ChainStreamOf("<< /Filter 99 0 R >>", "data");
    EXPECT_TRUE(DecodeIndirectObject(missing, &source));
    EXPECT_EQ(missing.Text, "data");
}

// Expects exactly one Initialize to be outstanding on entry. The count goes 1, 2, 1, 0 and back to
// 1 at the end.
TEST(FilterChainTest, IsTheLowLevelLayersStreamDecoder)
{
    Object stream = ChainStreamOf("<< /Filter /Fl >>", Flate("registered"));
    EXPECT_TRUE(DecodeStream(stream, nullptr));
    EXPECT_EQ(stream.Text, "registered");

    // Counted: a second Initialize keeps the decoder through one UnInitialize.
    ASSERT_FALSE(Initialize().HasErrors());
    ASSERT_FALSE(UnInitialize().HasErrors());
    Object again = ChainStreamOf("<< /Filter /Fl >>", Flate("still"));
    EXPECT_TRUE(DecodeStream(again, nullptr));

    ASSERT_FALSE(UnInitialize().HasErrors());
    // The count is now 0 and the decoder is gone, so the low-level call has nothing to run.
    Object orphan = ChainStreamOf("<< /Filter /Fl >>", Flate("x"));
    EXPECT_TRUE(RaisesFrame([&] { DecodeStream(orphan, nullptr); }, "Folian::ERR_NOT_INITIALIZED",
                            "Zorvane::Folian::COS::DecodeStream", 27));
    // UnInitialize hands its failure back as a value, so the result is inspected directly instead
    // of being caught.
    EXPECT_TRUE(Folian::Testing::HasFrame(UnInitialize(), "Folian::ERR_NOT_INITIALIZED",
                                          "Zorvane::Folian::COS::Filter::UnInitialize", 168));
    // Restores the registration for tests that run afterwards in the same process.
    ASSERT_FALSE(Initialize().HasErrors());
}

// --- Against qpdf on real files --------------------------------------------------

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::filesystem::path FilterChainCorpusDir()
{
    // The environment variable wins; otherwise the corpus is looked for in a directory beside the
    // source tree.
    if (const char* dir = std::getenv("PLOTMERE_CORPUS_DIR"))
        return dir;
    return std::filesystem::path(PLOTMERE_SOURCE_DIR) / ".." / "shared" / "corpus";
}

// Flate streams of corpus files, with and without predictors, decoded by
// the chain and by qpdf (through pikepdf), byte for byte.
TEST(FilterChainCorpusTest, FlateStreamsEqualQpdf)
{
    const std::filesystem::path out = std::filesystem::path(PLOTMERE_BINARY_DIR) / "filters-fixtures" / "flate-oracle";
    // Without a corpus the test is skipped, not failed, so the suite can run on a machine that
    // lacks the files.
    if (!std::filesystem::exists(FilterChainCorpusDir() / "manifest.tsv"))
        GTEST_SKIP() << "no corpus";
    // The paths are in single quotes so that spaces survive the shell; a path containing a single
    // quote would break the command.
    const std::string command = "/usr/bin/python3 '" PLOTMERE_SOURCE_DIR "/folian/filters/testing/flate_oracle.py' '" +
                                FilterChainCorpusDir().string() + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream list(out / "list.tsv");
    std::string line;
    int compared = 0, predicted = 0;
    while (std::getline(list, line)) {
        // Each row gives a number, the corpus file and the object. The number names three files:
        // .dict and .raw are the input, .out is what qpdf made of it.
        std::istringstream fields(line);
        std::string n, file, number;
        std::getline(fields, n, '\t');
        std::getline(fields, file, '\t');
        std::getline(fields, number, '\t');
        SCOPED_TRACE(file + " object " + number);
        const std::string dictionary = ReadFile(out / (n + ".dict"));
        Object stream = ChainStreamOf(dictionary, ReadFile(out / (n + ".raw")));
        try {
            DecodeIndirectObject(stream, nullptr);
        } catch (const Quelm::Errors& errors) {
            // A stream that raises is reported and passed over, so one bad stream does not hide
            // the results of the others. It does not count as compared.
            ADD_FAILURE() << "raised " << errors.back().Code << " from " << errors.back().Function << ":"
                          << errors.back().Line;
            continue;
        }
        EXPECT_TRUE(stream.Text == ReadFile(out / (n + ".out"))) << "differs from qpdf";
        ++compared;
        predicted += dictionary.find("/Predictor") != std::string::npos;
    }
    // Minimum counts keep an empty or shortened list from passing as a success.
    EXPECT_GE(compared, 40);
    EXPECT_GE(predicted, 20);
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
