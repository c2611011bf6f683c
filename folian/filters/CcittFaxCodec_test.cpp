/*
 * Checks the CCITT fax decoder and encoder against strips that tiffcp codes from known bit
 * patterns. One helper runs the whole decode path with its fallback, another stops at libtiff's
 * adapter, so a test can tell which decoder served the data. Expected rows hold 1 for black and
 * are inverted wherever BlackIs1 is false. Bits beyond the width are masked on both sides before
 * comparing, because they carry no pixels. Further tests cover the in-memory TIFF directory, the
 * choice of errors that lead to the fallback, the limits, and mutated input under a fixed seed.
 */
#include "folian/filters/CcittFaxCodec.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <random>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/TiffStreamDec.h"
#include "folian/filters/testing/CcittFixtures.h"
#include "folian/filters/testing/InputMutator.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using namespace Testing;

std::string FaxDecode(const std::string& data, const CcittFaxParams& params, int width, int height)
{
    // A fresh output for each call, so no row can be left over from an earlier decode.
    HeapOutput out;
    const std::size_t n =
        DecodeCcittFax(reinterpret_cast<const unsigned char*>(data.data()), data.size(), params, width, height, out);
    return out.Copy(n);
}

// libtiff's route alone, without the row decoder behind it.
std::string DecodeWithLibtiff(const std::string& data, const CcittFaxParams& params, int height)
{
    HeapOutput out;
    // Whole bytes per coded row times the rows: Columns 24 and height 20 give 3 * 20 = 60 bytes.
    const std::uint64_t expected = std::uint64_t(params.Columns + 7) / 8 * height;
    // Rows 0 falls back to the height, the same choice DecodeCcittFax makes. Unlike there, the
    // result is not inverted afterwards, so black stays 1 whatever BlackIs1 says.
    TiffStreamDec decoder(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, expected,
                          params.Columns, height, params.Rows ? params.Rows : height, params.K, params.BlackIs1,
                          params.EndOfLine, params.EncodedByteAlign, params.EndOfBlock);
    return out.Copy(decoder.Decode());
}

// One tiffcp scheme with the decode parameters that describe its output. The parameters must match
// the scheme, since a strip does not say how it was coded.
struct Coding {
    const char* compression; // tiffcp's name
    // Below 0, 0 or above 0 selects the coding. The row decoder looks only at the sign, so 4 and 2
    // mean the same to it.
    int k;
    bool endOfLine;
    bool byteAlign;
};

// The order matters: DataLibtiffRefusesGoesToTheRowDecoder takes the first four entries by index
// as the Group 3 ones. The number of entries also enters the run count that
// MutatedInputsEndWithTheImageSize expects.
constexpr Coding kCodings[] = {
    {"g3", 0, true, false},        {"g3:2d", 4, true, false}, {"g3:fill", 0, true, true},
    {"g3:2d:fill", 2, true, true}, {"g4", -1, false, false},
};

// Writes the parameters as a PDF dictionary for pdfimages. EndOfBlock is not written, so the text
// describes only parameters that leave it at its default, true.
std::string DecodeParms(const CcittFaxParams& p)
{
    return "<< /K " + std::to_string(p.K) + " /Columns " + std::to_string(p.Columns) + " /Rows " +
           std::to_string(p.Rows) + (p.EndOfLine ? " /EndOfLine true" : "") +
           (p.EncodedByteAlign ? " /EncodedByteAlign true" : "") + (p.BlackIs1 ? " /BlackIs1 true" : "") + " >>";
}

// tiffcp codes the rows, pdfimages decodes what we decode: both must give
// the rows back (0 for black unless BlackIs1), and libtiff alone too.
TEST(CcittFaxCodecTest, CodesOfEveryKindEqualTheirRowsAndPdfimages)
{
    struct Size {
        int width, height;
    };
    // Counts on over all codings and sizes, so each of the 20 strips gets its own pattern argument
    // and its own name.
    int index = 0;
    for (const Coding& coding : kCodings) {
        // Widths with and without padding: 9 pixels take 2 bytes with 7 spare bits, 173 take 22
        // with 3, 1728 take 216 with none, and 2001 take 251 with 7.
        for (const Size size : {Size{9, 7}, Size{173, 41}, Size{1728, 12}, Size{2001, 9}}) {
            const std::string rows = BilevelPattern(size.width, size.height, index);
            const std::string name = "code-" + std::to_string(index++);
            const std::string strip = CodeWithTiffcp(name, size.width, size.height, rows, coding.compression);
            ASSERT_FALSE(strip.empty()) << coding.compression;
            for (const bool blackIs1 : {false, true}) {
                // Rows 0 lets the height decide, and the height itself states the same number, so
                // both must give equal images.
                for (const int rowsParam : {0, size.height}) {
                    SCOPED_TRACE(std::string(coding.compression) + " " + std::to_string(size.width) + "x" +
                                 std::to_string(size.height) + (blackIs1 ? " BlackIs1" : "") + " Rows " +
                                 std::to_string(rowsParam));
                    CcittFaxParams params;
                    params.K = coding.k;
                    params.EndOfLine = coding.endOfLine;
                    params.EncodedByteAlign = coding.byteAlign;
                    params.Columns = size.width;
                    params.Rows = rowsParam;
                    params.BlackIs1 = blackIs1;
                    // Inverting also flips the padding bits, so the mask is applied after it.
                    const std::string expected = MaskPadding(blackIs1 ? rows : Inverted(rows), size.width, 0);
                    EXPECT_TRUE(MaskPadding(FaxDecode(strip, params, size.width, size.height), size.width, 0) ==
                                expected);
                    // Compared with the rows uninverted for both values of BlackIs1, because the
                    // inversion belongs to DecodeCcittFax and not to the adapter.
                    EXPECT_TRUE(MaskPadding(DecodeWithLibtiff(strip, params, size.height), size.width, 0) ==
                                MaskPadding(rows, size.width, 0));
                    // Limits the outside comparison to widths 9 and 173 without Rows, which is
                    // four pdfimages runs per coding: two widths, each in both polarities.
                    if (rowsParam == 0 && size.width < 1000) {
                        Pnm oracle;
                        const std::string entries =
                            "/Width " + std::to_string(size.width) + " /Height " + std::to_string(size.height) +
                            " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms " +
                            DecodeParms(params);
                        // The suffix keeps the names of the two polarities apart, since both use
                        // the same strip name.
                        ASSERT_TRUE(PdfimagesPng(name + (blackIs1 ? "-b" : "-w"), ImagePdf(entries, strip), oracle));
                        EXPECT_TRUE(MaskPadding(oracle.Samples, size.width, 0) == expected);
                    }
                }
            }
        }
    }
}

// Reads back the TIFF header that TiffStreamDec builds in its constructor. Decode is never called,
// so the strip's content does not matter, only its length.
TEST(CcittFaxCodecTest, DirectoryLayout)
{
    struct Case {
        const char* name;
        std::int64_t k;
        bool blackIs1;
        std::int32_t rowsPerStrip;
        std::size_t entries;
        std::uint16_t compression;
        std::uint16_t photometric;
    };
    // Each case differs from the first in one input. K -1 changes the compression from 3 to 4, K 4
    // adds a fifteenth entry, BlackIs1 turns photometric from 1 to 0, and Rows 10 changes only the
    // rows per strip.
    const Case cases[] = {
        {"no parameters", 0, false, 20, 14, 3, 1}, {"K -1", -1, false, 20, 14, 4, 1},   {"K 4", 4, false, 20, 15, 3, 1},
        {"BlackIs1", 0, true, 20, 14, 3, 0},       {"Rows 10", 0, false, 10, 14, 3, 1},
    };
    // The length, 37, must come back as the strip's byte count in tag 279.
    const std::string data(37, '\x55');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeapOutput out;
        TiffStreamDec decoder(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, 60, 1728, 20,
                              c.rowsPerStrip, c.k, c.blackIs1, false, false, true);
        const std::vector<unsigned char>& h = decoder.Header();
        // Little-endian reads, matching the "II" byte order mark checked below.
        const auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(h[at] | (h[at + 1] << 8)); };
        const auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | (std::uint32_t(u16(at + 2)) << 16); };
        // 8 bytes of file header, 2 for the entry count, 12 for each entry and 4 for the next
        // directory's offset: 14 entries make 182 bytes.
        ASSERT_EQ(h.size(), 14 + 12 * c.entries);
        EXPECT_EQ(std::string(h.begin(), h.begin() + 4), std::string("II*\0", 4));
        EXPECT_EQ(u32(4), 8u);
        EXPECT_EQ(u16(8), c.entries);
        EXPECT_EQ(u32(10 + 12 * c.entries), 0u) << "no further directory";
        std::map<std::uint16_t, std::uint32_t> values;
        std::uint16_t previous = 0;
        for (std::size_t i = 0; i < c.entries; ++i) {
            const std::size_t at = 10 + 12 * i;
            const std::uint16_t tag = u16(at), type = u16(at + 2);
            // TIFF requires the entries of a directory in ascending tag order; the strict
            // comparison also rules out duplicates.
            EXPECT_GT(tag, previous) << "ascending tags";
            previous = tag;
            // With a count of one, each value fits into the entry's own four bytes and nothing has
            // to be stored outside the directory.
            EXPECT_EQ(u32(at + 4), 1u) << tag;
            // Type 3 is a 16-bit value in the first half of the field, type 4 fills all of it. The
            // unused half must be zero, as checked next.
            values[tag] = type == 3 ? u16(at + 8) : u32(at + 8);
            if (type == 3) {
                EXPECT_EQ(u16(at + 10), 0) << tag;
            }
            EXPECT_EQ(type,
                      (tag == 254 || tag == 256 || tag == 257 || tag == 273 || tag == 278 || tag == 279 || tag == 292)
                          ? 4
                          : 3)
                << tag;
        }
        EXPECT_EQ(values[256], 1728u);
        EXPECT_EQ(values[257], 20u);
        EXPECT_EQ(values[259], c.compression);
        EXPECT_EQ(values[262], c.photometric);
        // The strip starts right behind the header, so its offset equals the header's size: 14 +
        // 12 * 14 = 182, or 194 with the fifteenth entry.
        EXPECT_EQ(values[273], c.entries == 15 ? 194u : 182u);
        EXPECT_EQ(values[278], std::uint32_t(c.rowsPerStrip));
        EXPECT_EQ(values[279], 37u);
        // Tag 292, the Group 3 options, appears only for mixed coding. It is asked for with count
        // because operator[] would insert it.
        EXPECT_EQ(values.count(292), c.k > 0 ? 1u : 0u);
        // A tag missing from the directory reads as 0 here and fails the comparison.
        for (const std::uint16_t tag : {258, 266, 274, 277, 284, 339})
            EXPECT_EQ(values[tag], 1u) << tag;
    }
}

// The Group 4 code of a pattern, made by tiffcp.
std::string Group4(const std::string& name, int width, int height, std::string& rows)
{
    // The pattern goes back through the reference, so the caller can compare decoded rows with
    // what was coded.
    rows = BilevelPattern(width, height, 3);
    return CodeWithTiffcp(name, width, height, rows, "g4");
}

// The strip codes 20 rows, but Rows says 10. The image must still have 20 rows of 3 bytes, with
// only the first 10 taken from the data.
TEST(CcittFaxCodecTest, RowsVersusHeight)
{
    std::string rows;
    const std::string strip = Group4("rows-height", 24, 20, rows);
    ASSERT_FALSE(strip.empty());
    CcittFaxParams params;
    params.K = -1;
    params.Columns = 24;
    params.Rows = 10;
    // The strip holds Rows rows, as the directory says ...
    EXPECT_EQ(DecodeWithLibtiff(strip, params, 20).size(), 10u * 3u);
    // ... and the image keeps its height: the rows after them are white.
    const std::string image = FaxDecode(strip, params, 24, 20);
    ASSERT_EQ(image.size(), 20u * 3u);
    // 24 pixels fill 3 bytes exactly, so there is no padding to mask: 30 bytes are the 10 decoded
    // rows. BlackIs1 is false, hence the inverted pattern here and 0xFF for white below.
    EXPECT_TRUE(image.substr(0, 30) == Inverted(rows).substr(0, 30));
    EXPECT_TRUE(image.substr(30) == std::string(30, '\xFF'));
}

TEST(CcittFaxCodecTest, RowsAreFittedToTheImageWidth)
{
    std::string rows;
    const std::string strip = Group4("columns-width", 24, 6, rows);
    ASSERT_FALSE(strip.empty());
    CcittFaxParams params;
    params.K = -1;
    params.Columns = 24;
    // Keeps the polarity of the pattern, so decoded bytes compare directly with it and white is 0.
    params.BlackIs1 = true;
    // Narrower: each row keeps its first 10 pixels.
    const std::string narrow = FaxDecode(strip, params, 10, 6);
    // 10 pixels take 2 bytes, so 6 rows make 12. The coded rows are 3 bytes apart and the fitted
    // ones 2, hence the different steps in the loop.
    ASSERT_EQ(narrow.size(), 12u);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(MaskPadding(narrow.substr(r * 2, 2), 10, 0), MaskPadding(rows.substr(r * 3, 2), 10, 0)) << r;
    // Wider: the pixels beyond Columns are white.
    const std::string wide = FaxDecode(strip, params, 40, 6);
    // 40 pixels take 5 bytes: 3 from the coded row and 2 of white fill.
    ASSERT_EQ(wide.size(), 30u);
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(wide.substr(r * 5, 3), rows.substr(r * 3, 3)) << r;
        EXPECT_EQ(wide.substr(r * 5 + 3, 2), std::string(2, '\0')) << r;
    }
}

TEST(CcittFaxCodecTest, DataLibtiffRefusesGoesToTheRowDecoder)
{
    // Cut data: libtiff refuses the strip at the premature end, the row
    // decoder gives the rows that arrived.
    const int width = 40, height = 30;
    const std::string rows = BilevelPattern(width, height, 2);
    // The four Group 3 codings. Cut Group 4 data is covered by CutDataKeepsTheImageSize, which
    // checks the size only.
    for (const Coding& coding : {kCodings[0], kCodings[1], kCodings[2], kCodings[3]}) {
        SCOPED_TRACE(coding.compression);
        const std::string strip = CodeWithTiffcp("fallback", width, height, rows, coding.compression);
        ASSERT_FALSE(strip.empty());
        CcittFaxParams params;
        params.K = coding.k;
        params.EndOfLine = coding.endOfLine;
        params.EncodedByteAlign = coding.byteAlign;
        params.Columns = width;
        const std::string cut = strip.substr(0, strip.size() * 2 / 3);
        // Without this check the test could pass through libtiff alone and prove nothing about the
        // fallback.
        EXPECT_THROW(DecodeWithLibtiff(cut, params, height), Quelm::Errors)
            << "the case no longer exercises the row decoder";
        const std::string image = FaxDecode(cut, params, width, height);
        // 40 pixels are 5 bytes a row, and the size covers all 30 rows although the data ends
        // early.
        ASSERT_EQ(image.size(), 5u * height);
        // Two thirds of the code remain, but rows differ in code length, so only the first 10 of
        // the 30 rows are compared.
        const std::size_t complete = 5 * 10; // rows that arrived whole
        EXPECT_TRUE(MaskPadding(image.substr(0, complete), width, 0) ==
                    MaskPadding(Inverted(rows).substr(0, complete), width, 0));
    }
}

// An output whose first reservation fails as given (std::bad_alloc for an
// empty code), as when memory runs out on libtiff's route only.
class FailingOnceOutput final : public FilterOutput {
public:
    explicit FailingOnceOutput(std::string code) : code_(std::move(code)) {}

private:
    // The flag is ignored and a new block replaces the old one without copying its bytes. That
    // suffices here because the width equals Columns: the row decoder and FitRows both ask for 5 *
    // 30 = 150 bytes.
    void Reserve(std::size_t bytes, bool) override
    {
        if (!failed_) {
            // Set before throwing, so the next reservation, made for the row decoder, succeeds.
            failed_ = true;
            if (code_.empty())
                throw std::bad_alloc();
            Quelm::Raise(Quelm::ErrorData(code_), "FailingOnceOutput::Reserve", 1);
        }
        block_ = std::make_unique<unsigned char[]>(bytes);
        data_ = block_.get();
        size_ = bytes;
    }

    std::string code_;
    bool failed_ = false;
    std::unique_ptr<unsigned char[]> block_;
};

// An error that counts as damage must end in a finished image through the row decoder. Every other
// error must reach the caller with its code unchanged.
TEST(CcittFaxCodecTest, OnlyDamageGoesToTheRowDecoder)
{
    const int width = 40, height = 30;
    const std::string strip = CodeWithTiffcp("failing", width, height, BilevelPattern(width, height, 4), "g4");
    ASSERT_FALSE(strip.empty());
    CcittFaxParams params;
    params.K = -1;
    params.Columns = width;
    struct Case {
        const char* code; // empty: std::bad_alloc
        bool damage;
    };
    // ERR_UNKNOWN belongs to the damage group, while lack of memory or resources and the
    // inconsistencies do not.
    const Case cases[] = {
        {"Folian::ERR_PDF_STREAM_CORRUPTED", true},
        {"Folian::ERR_UNKNOWN", true},
        {"Folian::ERR_NOT_ENOUGH_MEMORY", false},
        {"Folian::ERR_NOT_ENOUGH_RESOURCES", false},
        {"Folian::ERR_INCONSISTENCY", false},
        {"Folian::ERR_MM_INCONSISTENCY", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        FailingOnceOutput out(c.code);
        std::string outcome;
        try {
            const std::size_t n = DecodeCcittFax(reinterpret_cast<const unsigned char*>(strip.data()), strip.size(),
                                                 params, width, height, out);
            EXPECT_EQ(n, 5u * height);
        } catch (const Quelm::Errors& errors) {
            outcome = errors.back().Code;
        } catch (const std::bad_alloc&) {
            // DecodeCcittFax catches only Quelm::Errors, so std::bad_alloc passes it by and needs
            // a handler of its own.
            outcome = "bad_alloc";
        }
        // An empty outcome means that no exception came. Otherwise the injected code is expected,
        // or "bad_alloc" where the case has an empty code.
        EXPECT_EQ(outcome, c.damage ? "" : *c.code ? c.code : "bad_alloc");
    }
}

TEST(CcittFaxCodecTest, CutDataKeepsTheImageSize)
{
    std::string rows;
    const std::string strip = Group4("cut", 64, 40, rows);
    ASSERT_FALSE(strip.empty());
    CcittFaxParams params;
    params.K = -1;
    params.Columns = 64;
    // No data at all, a single byte, a third of the strip, and all but its last byte. 64 pixels
    // make 8 bytes a row, and the missing rows have to be filled in each time.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), strip.size() / 3, strip.size() - 1}) {
        SCOPED_TRACE(cut);
        const std::string image = FaxDecode(strip.substr(0, cut), params, 64, 40);
        EXPECT_EQ(image.size(), 8u * 40u);
    }
}

TEST(CcittFaxCodecTest, ColumnsAndSizesBeyondTheLimits)
{
    CcittFaxParams params;
    // The Columns check comes before anything reads the data, so a one-byte input will do. The
    // frame's numbers, 112 and 118, are the literals passed to Raise in DecodeCcittFax and must
    // change with them.
    params.Columns = 0;
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { FaxDecode("x", params, 8, 8); }, "Folian::ERR_WRONG_PARAM",
                                             "Zorvane::Folian::COS::Filter::DecodeCcittFax", 112));
    // One past the upper end of the allowed range; the limit itself is still accepted.
    params.Columns = static_cast<std::int32_t>(Quelm::GetLimits().ccittColumns) + 1;
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { FaxDecode("x", params, 8, 8); }, "Folian::ERR_WRONG_PARAM",
                                             "Zorvane::Folian::COS::Filter::DecodeCcittFax", 112));
    Quelm::Limits limits = Quelm::GetLimits();
    // 1728 pixels are 216 bytes a row, so 1000 bytes hold 4 rows and a height of 10 is refused
    // before any output is reserved.
    limits.streamDecodedSize = 1000;
    Quelm::ScopedLimits scoped(limits);
    params.Columns = 1728;
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { FaxDecode("x", params, 1728, 10); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                                             "Zorvane::Folian::COS::Filter::DecodeCcittFax", 118));
}

TEST(CcittFaxCodecTest, EncoderOutputDecodesToTheSameRows)
{
    struct Size {
        std::uint32_t width, height;
    };
    for (const Size size : {Size{1, 1}, Size{9, 2}, Size{16, 5}, Size{100, 37}, Size{1728, 20}, Size{2001, 13}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const std::string rows = BilevelPattern(size.width, size.height, 5);
        // EncodeCcittFax replaces its input with the code, so it works on a copy and the rows stay
        // available for the comparison.
        std::string code = rows;
        HeapOutput out;
        CcittFaxParams used;
        try {
            EncodeCcittFax(code, size.width, size.height, out, used);
        } catch (const Quelm::Errors& errors) {
            FAIL() << errors.back().Code << " " << errors.back().Function << " " << errors.back().Line;
        }
        EXPECT_EQ(used.K, -1);
        EXPECT_EQ(used.Columns, std::int32_t(size.width));
        EXPECT_EQ(used.Rows, std::int32_t(size.height));
        EXPECT_FALSE(used.EndOfLine);
        EXPECT_FALSE(used.EndOfBlock);
        // The encoder reports BlackIs1 false. Setting it makes the decoder give 1 for black, the
        // polarity of the rows that went in.
        used.BlackIs1 = true;
        // Decodes with the parameters the encoder reported, so a wrong K, Columns or Rows would
        // show here as well.
        EXPECT_TRUE(MaskPadding(FaxDecode(code, used, size.width, size.height), size.width, 0) ==
                    MaskPadding(rows, size.width, 0));
    }
}

// Hostile variants of real codes: every one ends with an image of the
// expected size, or a frame, within the limits.
TEST(CcittFaxCodecTest, MutatedInputsEndWithTheImageSize)
{
    struct Seed {
        std::string data;
        CcittFaxParams params;
        int width, height;
    };
    std::vector<Seed> seeds;
    int index = 0;
    for (const Coding& coding : kCodings) {
        const int width = 97, height = 23;
        const std::string strip = CodeWithTiffcp("seed-" + std::to_string(index), width, height,
                                                 BilevelPattern(width, height, index), coding.compression);
        ++index;
        ASSERT_FALSE(strip.empty());
        CcittFaxParams params;
        params.K = coding.k;
        params.EndOfLine = coding.endOfLine;
        params.EncodedByteAlign = coding.byteAlign;
        params.Columns = width;
        seeds.push_back({strip, params, width, height});
    }
    // A fixed seed keeps the run repeatable. The draws below use the mutator's generator by
    // reference, so an added or removed draw changes the inputs that follow.
    InputMutator mutator(1234);
    std::mt19937& random = mutator.Random();
    // Decoded and refused by libtiff's route: the row decoder takes over
    // for the refused ones, so both routes must be reached.
    MutationOutcomes libtiff;
    int runs = 0;
    for (const Seed& seed : seeds) {
        for (int round = 0; round < 300; ++round) {
            const std::string input = mutator.Mutate(seed.data, 6);
            CcittFaxParams params = seed.params;
            // About one round in four.
            if (random() % 4 == 0) {
                // The parameters lie about the data.
                params.K = static_cast<int>(random() % 3) - 1;
                params.EndOfLine = random() % 2;
                params.EncodedByteAlign = random() % 2;
                params.EndOfBlock = random() % 2;
                // Gives -5 to 34, which covers negative values, 0, and numbers below and above the
                // real height of 23.
                params.Rows = static_cast<int>(random() % 40) - 5;
            }
            // No handler surrounds this call, so an exception from the full path would fail the
            // test.
            const std::string image = FaxDecode(input, params, seed.width, seed.height);
            // 97 pixels take 13 bytes a row.
            EXPECT_EQ(image.size(), std::size_t(13 * seed.height));
            ++runs;
            // The separate libtiff run only feeds the counters, and rounds with negative Rows are
            // left out of them.
            if (params.Rows >= 0) {
                try {
                    DecodeWithLibtiff(input, params, seed.height);
                    ++libtiff.Decoded;
                } catch (const Quelm::Errors&) {
                    ++libtiff.Refused;
                }
            }
        }
    }
    // Five seeds with 300 rounds each.
    EXPECT_EQ(runs, 1500);
    ExpectDecodedAndRefused("CCITT through libtiff", libtiff);
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
