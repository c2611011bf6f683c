/*
 * Checks CcittRowDecoder in two ways: against codes written out by hand and against other fax
 * software. The hand-written cases turn a text of 0s and 1s into bytes and compare the decoder's
 * output, read until it returns -1, with literal bytes, for sound data and for damaged data. The
 * comparison tests draw a bilevel image from a seed, let libtiff code it into a temporary TIFF,
 * and decode the raw strip, or take fax streams out of PDF files with qpdf and compare with the
 * bitmaps of pdfimages. The two sides differ in bit sense and in the padding after the last
 * column, so rows are inverted where needed and masked before they are compared.
 */
#include "folian/filters/CcittRowDecoder.h"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"
#include "folian/cos/StringBuffer.h"
#include "folian/filters/testing/ProcessFixtureDir.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

// Every byte up to the end of the image, at most `limit`.
std::string RowDecode(const std::string& data, const CcittFaxParams& params, std::size_t limit = 1 << 24)
{
    // The decoder keeps a pointer into `data`, which the caller's argument keeps alive for the
    // whole call.
    CcittRowDecoder decoder(params, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    std::string out;
    // The limit is tested before the read, so no byte is fetched and then dropped. It also bounds
    // the loop, at 16 MiB by default, should damaged data or a missing row count keep the image
    // going.
    for (std::int32_t byte; out.size() < limit && (byte = decoder.ReadByte()) >= 0;)
        out.push_back(static_cast<char>(byte));
    return out;
}

// Bits written as text ("0" and "1", blanks ignored), zero-filled to a
// whole byte.
std::string Bits(const std::string& text)
{
    // An example: "00111" leaves count 5 and current 7, and the final shift by 3 gives 0x38. Text
    // whose length is a multiple of 8 gets no extra byte, and empty text gives an empty string.
    std::string out;
    int count = 0;
    unsigned char current = 0;
    for (char c : text) {
        if (c != '0' && c != '1')
            continue;
        current = static_cast<unsigned char>((current << 1) | (c == '1'));
        if (++count == 8) {
            out.push_back(static_cast<char>(current));
            count = 0;
            current = 0;
        }
    }
    // The bits gathered so far sit at the low end of `current`. The shift moves them to the top,
    // where a decoder that reads the most significant bit first expects them.
    if (count > 0)
        out.push_back(static_cast<char>(current << (8 - count)));
    return out;
}

// Fields not set here keep the defaults of CcittFaxParams; tests that need byte alignment,
// end-of-line codes or BlackIs1 set them on the result. A negative k selects Group 4, 0
// one-dimensional rows, and a positive one rows with tag bits.
CcittFaxParams RowParams(std::int32_t k, std::int32_t columns, bool endOfBlock = true, std::int32_t rows = 0)
{
    CcittFaxParams p;
    p.K = k;
    p.Columns = columns;
    p.EndOfBlock = endOfBlock;
    p.Rows = rows;
    return p;
}

TEST(CcittRowDecoderTest, DecodesSmallRows)
{
    struct Case {
        const char* name;
        std::string data;
        CcittFaxParams params;
        std::string expected;
    };
    CcittFaxParams blackIs1 = RowParams(-1, 16);
    blackIs1.BlackIs1 = true;
    CcittFaxParams aligned = RowParams(-1, 8, false, 2);
    aligned.EncodedByteAlign = true;
    // EndOfBlock stays true and Rows 0 in these parameters, so nothing but the data itself ends
    // the image.
    const auto alignedLines = [](std::int32_t k) {
        CcittFaxParams p = RowParams(k, 8);
        p.EncodedByteAlign = true;
        p.EndOfLine = true;
        return p;
    };
    // Expected rows of zero bytes are built with std::string(n, '\0'), since a literal would stop
    // at its first zero and become an empty string. The pass mode case shows how rows build on
    // each other: the first is white 2, black 3, white 3 (0xC7). In the second, 0001 passes the
    // black run above and moves to column 5 with the colour still white. The horizontal code then
    // adds white 1 and black 2, so the white reaches column 6 and black fills the last two: 0xFC.
    const Case cases[] = {
        {"Group 4 all-white row: one V0", Bits("1"), RowParams(-1, 16), "\xFF\xFF"},
        {"the same with BlackIs1", Bits("1"), blackIs1, std::string(2, '\0')},
        {"one-dimensional white 3 black 5", Bits("1000 0011"), RowParams(0, 8), "\xE0"},
        {"ten columns: two bytes, the tail bits 0", Bits("00111"), RowParams(0, 10), "\xFF\xC0"},
        {"without end of block, Rows ends the image", Bits("1 1 1"), RowParams(-1, 8, false, 2), "\xFF\xFF"},
        {"end of block ends the image", Bits("1 000000000001 000000000001 1 1"), RowParams(-1, 8), "\xFF"},
        {"T.4 end of block: six end-of-line codes",
         Bits("1000 0011 000000000001 000000000001 000000000001 000000000001 000000000001 000000000001 0111"),
         RowParams(0, 8), "\xE0"},
        {"Group 4 horizontal: white 2 black 3 white 3", Bits("001 0111 10 1"), RowParams(-1, 8), "\xC7"},
        {"rows starting with black", Bits("001 00110101 000101 1 1"), RowParams(-1, 8), std::string(2, '\0')},
        {"pass mode", Bits("001 0111 10 1  0001 001 000111 11"), RowParams(-1, 8), "\xC7\xFC"},
        {"byte-aligned Group 4 rows", Bits("10000000 10000000"), aligned, "\xFF\xFF"},
        {"leading fill and end of line are skipped", Bits("0000 000000000001 1000 0011"), RowParams(0, 8), "\xE0"},
        {"leading fill, Group 4", Bits("0000 000000000001 1"), RowParams(-1, 8), "\xFF"},
        {"leading fill, then the tag bit", Bits("0000 000000000001 1 1000 0011"), RowParams(2, 8), "\xE0"},
        // Aligned rows behind end-of-line codes: the fill goes before each
        // code, which here starts inside the byte where a row ends.
        {"aligned, end of line, one-dimensional", Bits("0000 000000000001  000111 00011  0 000000000001  1000 0011"),
         alignedLines(0), "\x80\xE0"},
        {"aligned, end of line, tag bits", Bits("0000 000000000001 1 000111 00011  000000000001 0 1 1"),
         alignedLines(2), "\x80\x80"},
        {"aligned, end of line, Group 4", Bits("0000 000000000001  001 0111 10 1  00 000000000001  1 1 1"),
         alignedLines(-1), "\xC7\xC7"},
        {"aligned, end-of-line codes missing", Bits("10011 000 10011"), alignedLines(0), "\xFF\xFF"},
        // Columns beyond the cap, or none, give no image at all.
        {"no columns", Bits("1"), RowParams(-1, 0), ""},
        {"columns above the cap", Bits("1"),
         RowParams(-1, static_cast<std::int32_t>(Quelm::GetLimits().ccittColumns) + 1), ""},
    };
    // The trace puts the case's name into each failure message, which would otherwise show the
    // same line for all cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowDecode(c.data, c.params), c.expected);
    }
}

// Checks both sides of the cap: 8 columns under a cap of 8 still decode, and 9 give no image.
TEST(CcittRowDecoderTest, ColumnsFollowTheLimit)
{
    // Starting from a copy of the current limits leaves the other ones as they are. `scoped` has
    // to live until both decodes are done.
    Quelm::Limits limits = Quelm::GetLimits();
    limits.ccittColumns = 8;
    Quelm::ScopedLimits scoped(limits);
    EXPECT_EQ(RowDecode(Bits("1"), RowParams(-1, 8)), "\xFF");
    EXPECT_EQ(RowDecode(Bits("1"), RowParams(-1, 9)), "");
}

TEST(CcittRowDecoderTest, GoesOnOverDamagedData)
{
    struct Case {
        const char* name;
        std::string data;
        CcittFaxParams params;
        std::string expected;
    };
    // An empty expected string means that not even the first row was handed out; where an earlier
    // row was complete, its bytes must remain. In the last case 0111 is white 2 and the zero fill
    // is no code, so runs of 1 alternate from black at column 2: 1101 0101 0101 0101, or 0xD5
    // 0x55.
    const Case cases[] = {
        // Neither pattern is a code: each costs a bit and counts as a run
        // of 1 (white 1, black 1).
        {"run codes in no table", Bits("00000000 01000000"), RowParams(0, 2, false, 1), "\x80"},
        // The second row's seven bits are no mode code: the image ends, the
        // first row stays.
        {"missing mode code", Bits("1 0000001"), RowParams(-1, 8), "\xFF"},
        // A black first row, then vertical-left codes at the row's start walk
        // b1 off the front of the reference line.
        {"vertical-left before the reference line", Bits("001 00110101 000101 010 010 010"), RowParams(-1, 8),
         std::string(1, '\0')},
        // Runs of 0 fill the coding line faster than pixels do.
        {"zero runs beyond the coding line", Bits([] {
             // Each pair is a white and a black run of 0, so 40 runs arrive for a row of 4 columns
             // without the position ever moving.
             std::string s;
             for (int i = 0; i < 20; ++i)
                 s += "00110101 0000110111 ";
             return s;
         }()),
         RowParams(0, 4), ""},
        // End-of-line patterns where runs belong count -2 and walk back.
        {"end-of-line patterns as runs",
         Bits("1000 " +
              [] {
                  std::string s;
                  for (int i = 0; i < 30; ++i)
                      s += "000000000001 ";
                  return s;
              }()),
         RowParams(0, 8, true, 0), ""},
        // Data that ends inside a row completes it with runs of 1 (after
        // the zero fill) and ends the image.
        {"cut inside a row", Bits("0111"), RowParams(0, 16), "\xD5\x55"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowDecode(c.data, c.params), c.expected);
    }
}

TEST(CcittRowDecoderTest, EndsAndStaysEnded)
{
    // A bulk read after a row that failed gives nothing more.
    const std::string damaged = Bits("1 0000001");
    // The first row is a single byte and the second fails at its mode code. The first bulk read
    // therefore returns 1 although 16 bytes were asked for, and later calls of either kind must
    // report the end.
    CcittRowDecoder failed(RowParams(-1, 8), reinterpret_cast<const unsigned char*>(damaged.data()), damaged.size());
    unsigned char chunk[16];
    EXPECT_EQ(failed.Read(chunk, sizeof chunk), 1u);
    EXPECT_EQ(failed.Read(chunk, sizeof chunk), 0u);
    EXPECT_EQ(failed.ReadByte(), -1);

    // Two rows of one bit and two 12-bit codes make 26 bits, padded to 4 bytes. The codes are
    // recognised along with the second row, so Ended is true before any read has returned -1, and
    // the last code reaches into byte 4, which makes the input position equal the size.
    const std::string data = Bits("1 1 000000000001 000000000001");
    CcittRowDecoder decoder(RowParams(-1, 8), reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EXPECT_EQ(decoder.ReadByte(), 0xFF);
    EXPECT_EQ(decoder.ReadByte(), 0xFF);
    EXPECT_TRUE(decoder.Ended());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(decoder.ReadByte(), -1);
    EXPECT_EQ(decoder.InputPosition(), data.size());
}

// --- Against libtiff -----------------------------------------------------

struct Bilevel {
    int width = 0;
    int height = 0;
    std::string rows; // TIFF's layout: 1 = black, rows padded to bytes

    // Rounds up to whole bytes: 13 columns take 2 bytes, 1728 take 216.
    std::size_t Stride() const { return static_cast<std::size_t>(width + 7) / 8; }
};

// Rows that use every code: runs of every terminating length, make-up and
// extended make-up runs, rows that repeat or shift the row above (vertical
// modes), rows unlike it (horizontal and pass modes), all-white and
// all-black rows.
Bilevel TestImage(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    Bilevel image{width, height, {}};
    image.rows.assign(image.Stride() * static_cast<std::size_t>(height), '\0');
    // Every code's run, each once white and once black, on the rows after
    // the first four (as far as the height allows).
    std::vector<int> catalogue;
    // Each run is entered twice in a row, so one copy has an even index and the other an odd one.
    // The drawing code takes the colour from that parity, which is how each length comes up in
    // white and in black.
    const auto both = [&](int run) {
        catalogue.push_back(run);
        catalogue.push_back(run);
    };
    for (int run = 0; run < 64; ++run)
        both(run);
    // Gives 65, 130 and so on up to 1755: a make-up code with a different terminating length each
    // time, so that a mixed-up make-up code cannot go unnoticed.
    for (int m = 1; m <= 27; ++m)
        both(64 * m + m % 64);
    // Gives 1792, 1857 and so on up to 2572, the lengths that need the extended make-up codes.
    for (int e = 0; e <= 12; ++e)
        both(1792 + 64 * e + e);
    // Kept across rows: a catalogue row goes on where the last one stopped.
    std::size_t cursor = 0;
    std::vector<int> previous(static_cast<std::size_t>(width), 0);
    for (int y = 0; y < height; ++y) {
        std::vector<int> row(static_cast<std::size_t>(width), 0);
        // Rows 0 and 1 are all white and all black, and rows 2 and 3 have random runs. From row 4
        // on, even rows draw from the catalogue until it is used up, and the others pick one of
        // the kinds 0 to 5. Random rows in between keep a catalogue row from always having another
        // one above it.
        const int kind = y < 4 ? y : cursor < catalogue.size() && y % 2 == 0 ? 6 : static_cast<int>(random() % 6);
        if (kind == 6) {
            // Rows start white: an odd cursor needs a white run of 0 first.
            int x = 0;
            // The colour must stay in step with the cursor's parity; the flip after each run keeps
            // it so within the row.
            int color = static_cast<int>(cursor % 2);
            while (x < width && cursor < catalogue.size()) {
                const int run = catalogue[cursor++];
                for (int i = 0; i < run && x < width; ++i)
                    row[static_cast<std::size_t>(x++)] = color;
                color ^= 1;
            }
        } else if (kind == 0) {
            // white
        } else if (kind == 1) {
            std::fill(row.begin(), row.end(), 1);
        } else if (kind == 4 || kind == 5) {
            // The shift lies between -3 and 3, the reach of the vertical modes. With a shift of 2,
            // pixel 5 copies pixel 3 of the row above; pixels that come in from beyond an edge are
            // white.
            const int shift = static_cast<int>(random() % 7) - 3;
            for (int x = 0; x < width; ++x) {
                const int from = x - shift;
                row[static_cast<std::size_t>(x)] = from >= 0 && from < width ? previous[static_cast<std::size_t>(from)] : 0;
            }
            if (kind == 5) // and a few new changes
                for (int n = 0; n < 5; ++n)
                    row[random() % static_cast<unsigned>(width)] ^= 1;
        } else {
            int x = 0;
            int color = static_cast<int>(random() % 2);
            int step = y; // runs 0 to 63 in turn on the first rows
            while (x < width) {
                int run;
                // The cases give 0 to 63, 64 to 1791, 1792 to 2691 and 0 to 7. The third can pass
                // 2623, the most that one make-up code and one terminating code hold (2560 + 63),
                // so a second make-up code is needed. A run of 0 only flips the colour, which
                // joins its neighbours into one longer run.
                switch (random() % 4) {
                case 0: run = step++ % 64; break;
                case 1: run = 64 * (1 + static_cast<int>(random() % 27)) + static_cast<int>(random() % 64); break;
                case 2: run = 1792 + static_cast<int>(random() % 900); break;
                default: run = static_cast<int>(random() % 8); break;
                }
                for (int i = 0; i < run && x < width; ++i)
                    row[static_cast<std::size_t>(x++)] = color;
                color ^= 1;
            }
        }
        // Packs the row with the most significant bit first: pixel 10 sets 0x20 in the row's
        // second byte. White needs no store, as the image was filled with zeros.
        for (int x = 0; x < width; ++x)
            if (row[static_cast<std::size_t>(x)])
                image.rows[static_cast<std::size_t>(y) * image.Stride() + static_cast<std::size_t>(x / 8)] |=
                    static_cast<char>(0x80 >> (x % 8));
        // Set for every kind of row, since a shifted row may follow any of them.
        previous = row;
    }
    return image;
}

// The image coded by libtiff's fax codec; `decoded` receives libtiff's own
// decoding of that code.
std::string RowTiffFax(const Bilevel& image, int compression, std::uint32_t group3Options, int faxMode,
                       std::string& decoded)
{
    // Each call overwrites the same file, so calls within a process must not overlap. An empty
    // result tells the caller that the file could not be opened or the strip not be read.
    const std::string path = Testing::ProcessFixtureDir() + "/ccitt-oracle.tif";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    // Puts the whole image into one strip, so strip 0 is all there is to write and to read back.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(image.height));
    // Makes 0 white and 1 black, the sense of Bilevel::rows.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // Has to come before the options below: they belong to the fax codec, and libtiff knows them
    // only once the compression is set.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, group3Options);
    if (faxMode)
        TIFFSetField(tiff, TIFFTAG_FAXMODE, faxMode);
    TIFFWriteEncodedStrip(tiff, 0, const_cast<char*>(image.rows.data()), static_cast<tmsize_t>(image.rows.size()));
    // Closing writes the directory; the file cannot be opened for reading before that.
    TIFFClose(tiff);

    tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return {};
    // The fax mode is a setting of the open handle and is not stored in the file, so the reading
    // side has to be told again.
    if (faxMode)
        TIFFSetField(tiff, TIFFTAG_FAXMODE, faxMode);
    std::string raw(static_cast<std::size_t>(TIFFRawStripSize(tiff, 0)), '\0');
    const tmsize_t n = TIFFReadRawStrip(tiff, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    // A failed read leaves an empty string, which the callers' checks catch, directly or by
    // comparing sizes.
    raw.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    decoded.assign(image.rows.size(), '\0');
    // On failure the buffer is emptied, so that a half-decoded image cannot pass for libtiff's
    // result.
    if (TIFFReadEncodedStrip(tiff, 0, decoded.data(), static_cast<tmsize_t>(decoded.size())) < 0)
        decoded.clear();
    TIFFClose(tiff);
    return raw;
}

// The decoder's rows in TIFF's sense (BlackIs1), padding bits cleared.
std::string Masked(std::string rows, const Bilevel& image)
{
    // For 13 columns the stride is 2 bytes and 3 bits are spare, so the last byte of each row is
    // masked with 0xF8. With BlackIs1 the decoder's padding comes out as 1 where TIFF has 0, and
    // without the mask equal pixels would compare as different. A trailing part of a row is left
    // as it is.
    const int spare = static_cast<int>(image.Stride()) * 8 - image.width;
    if (spare > 0)
        for (std::size_t r = 0; r + image.Stride() <= rows.size(); r += image.Stride())
            rows[r + image.Stride() - 1] &= static_cast<char>(0xFF << spare);
    return rows;
}

TEST(CcittRowDecoderTest, GivesLibtiffsRowsOnCleanData)
{
    struct Case {
        const char* name;
        int compression;
        std::uint32_t group3Options;
        int faxMode;
        std::int32_t k;
        bool endOfBlock;
        bool byteAligned = false;
    };
    // The k values are given to the decoder alone, not to libtiff. Two-dimensional data is decoded
    // with 4, 2 and 1, so the rows must not depend on which positive value is set. With fill bits,
    // libtiff ends each end-of-line code on a byte boundary, which is why those cases turn on byte
    // alignment.
    const Case cases[] = {
        {"Group 3 1-D", COMPRESSION_CCITTFAX3, 0, 0, 0, true},
        {"Group 3 1-D, fill bits", COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, 0, 0, true, true},
        {"Group 3 2-D, fill bits", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, 0, 4, true,
         true},
        {"Group 3 2-D, fill bits, rows counted", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS,
         FAXMODE_NORTC, 2, false, true},
        {"Group 3 2-D", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, 0, 4, true},
        {"Group 4", COMPRESSION_CCITTFAX4, 0, 0, -1, true},
        {"Group 3 1-D without RTC, rows counted", COMPRESSION_CCITTFAX3, 0, FAXMODE_NORTC, 0, false},
        {"Group 3 2-D without RTC, rows counted", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, FAXMODE_NORTC, 1,
         false},
        {"Group 4 without EOFB, rows counted", COMPRESSION_CCITTFAX4, 0, FAXMODE_NORTC, -1, false},
        {"Group 4 with EOFB, rows counted", COMPRESSION_CCITTFAX4, 0, 0, -1, false},
    };
    struct Size {
        int width, height;
    };
    // 2700 columns leave room for the longest catalogue run, 2572. 1728 columns fill their bytes
    // exactly, while 13 and 1 leave 3 and 7 padding bits.
    for (const Size size : {Size{2700, 160}, Size{1728, 40}, Size{13, 30}, Size{1, 5}}) {
        const Bilevel image = TestImage(size.width, size.height, static_cast<unsigned>(size.width));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(size.width));
            std::string libtiff;
            const std::string data = RowTiffFax(image, c.compression, c.group3Options, c.faxMode, libtiff);
            ASSERT_FALSE(data.empty());
            // Checked first, so that an image libtiff itself does not reproduce stops the test
            // here and is not blamed on the decoder.
            ASSERT_EQ(libtiff, image.rows) << "libtiff's own round trip";
            // The height is passed in each case, also where the end of block is looked for.
            CcittFaxParams params = RowParams(c.k, size.width, c.endOfBlock, size.height);
            params.EndOfLine = c.compression == COMPRESSION_CCITTFAX3;
            params.EncodedByteAlign = c.byteAligned;
            params.BlackIs1 = true;
            const std::string rows = Masked(RowDecode(data, params), image);
            EXPECT_EQ(rows.size(), image.rows.size());
            // Compared as a plain truth value, since printing two binary strings of up to 54,080
            // bytes would bury the message.
            EXPECT_TRUE(rows == image.rows) << "rows differ";
            // Without BlackIs1 every bit is the other way round.
            params.BlackIs1 = false;
            std::string inverted = RowDecode(data, params);
            for (char& b : inverted)
                b = static_cast<char>(~b);
            EXPECT_TRUE(Masked(inverted, image) == image.rows);
        }
    }
}

// Uses a chunk of 77 bytes against rows of 38, two rows and one byte, so the chunk borders move
// through the rows and a read has to stop and resume inside them. The 1900 bytes come as 24 full
// chunks and one of 52, and the read after that returns 0.
TEST(CcittRowDecoderTest, BulkReadGivesTheSameBytes)
{
    const Bilevel image = TestImage(300, 50, 7);
    std::string libtiff;
    const std::string data = RowTiffFax(image, COMPRESSION_CCITTFAX4, 0, 0, libtiff);
    const CcittFaxParams params = RowParams(-1, 300);
    CcittRowDecoder decoder(params, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    std::string bulk;
    unsigned char chunk[77];
    for (std::size_t n; (n = decoder.Read(chunk, sizeof chunk)) > 0;)
        bulk.append(reinterpret_cast<const char*>(chunk), n);
    EXPECT_EQ(bulk, RowDecode(data, params));
    // Guards against both ways of reading ending early at the same byte.
    EXPECT_EQ(bulk.size(), image.rows.size());
}

TEST(CcittRowDecoderCorpusTest, GivesPopplersRows)
{
    // qpdf hands out the raw fax data and the decode parameters of each
    // image object; pdfimages the decoded image as PBM (1 = black).
    const std::vector<Testing::ListedImage> images = Testing::CorpusImages("ccitt");
    ASSERT_FALSE(images.empty());
    const std::string dir = Testing::FixtureDir("ccitt-corpus");
    int compared = 0;
    for (const Testing::ListedImage& image : images) {
        if (image.Object == 0)
            continue; // inline images have no object to take the data from
        SCOPED_TRACE(image.File + " #" + std::to_string(image.Number));
        std::string stem = dir + "/" + image.File;
        // Turns the slashes of the corpus path into underscores, so "a/b.pdf" becomes "a_b.pdf"
        // and needs no subdirectory. Starting after the directory's own length keeps its slashes.
        for (std::size_t i = dir.size() + 1; i < stem.size(); ++i)
            if (stem[i] == '/')
                stem[i] = '_';
        const std::string pdf = Testing::Quote(Testing::CorpusDir() + "/" + image.File);
        const std::string object = " --show-object=" + std::to_string(image.Object) + " ";
        const std::string rawPath = stem + "-" + std::to_string(image.Object) + ".ccitt";
        const std::string dictPath = stem + "-" + std::to_string(image.Object) + ".dict";
        ASSERT_EQ(std::system(("qpdf" + object + "--raw-stream-data " + pdf + " > " + Testing::Quote(rawPath)).c_str()), 0);
        ASSERT_EQ(std::system(("qpdf" + object + pdf + " > " + Testing::Quote(dictPath)).c_str()), 0);
        // Writes the images of the whole PDF, each under the stem and its number; the one wanted
        // is picked below, with number 7 read from "-007.pbm".
        ASSERT_TRUE(Testing::RunTool("pdfimages " + pdf + " " + Testing::Quote(stem)));
        char number[16];
        std::snprintf(number, sizeof number, "-%03d.pbm", image.Number);
        std::string data, dictionary;
        ASSERT_TRUE(Testing::ReadFileBytes(rawPath, data));
        ASSERT_TRUE(Testing::ReadFileBytes(dictPath, dictionary));
        // If there is no "<<" at all, this erases the whole text, and the check for a dictionary
        // below then fails.
        dictionary.erase(0, dictionary.find("<<")); // after qpdf's "Object is stream." line
        Testing::Pnm reference;
        ASSERT_TRUE(Testing::ReadPnm(stem + number, reference));
        ASSERT_TRUE(reference.Bitmap);

        const ObjectPtr entries = Reader(std::make_shared<IO::ConstStringBuffer>(dictionary), nullptr, 7, false).Read(false, true);
        ASSERT_TRUE(entries && entries->IsDictionary());
        CcittFaxParams params;
        // DecodeParms is either one dictionary or an array with one entry per filter, and an array
        // of one is unwrapped. In other cases `params` keeps its defaults.
        ObjectPtr parms = entries->Entries.Get("DecodeParms");
        if (parms && parms->IsArray() && parms->Elements.Size() == 1)
            parms = parms->Elements[0];
        if (parms && parms->IsDictionary()) {
            // A key that is absent leaves the default in place. Inside this block the name hides
            // the character buffer used for the file name above.
            const auto number = [&](const char* key, std::int32_t& value) {
                if (const ObjectPtr v = parms->Entries.Get(key))
                    value = static_cast<std::int32_t>(v->ToInt());
            };
            const auto flag = [&](const char* key, bool& value) {
                if (const ObjectPtr v = parms->Entries.Get(key))
                    value = v->ToBoolean();
            };
            number("K", params.K);
            number("Columns", params.Columns);
            number("Rows", params.Rows);
            flag("EndOfLine", params.EndOfLine);
            flag("EncodedByteAlign", params.EncodedByteAlign);
            flag("EndOfBlock", params.EndOfBlock);
            flag("BlackIs1", params.BlackIs1);
        }
        // Both sides must have the same row length, because the mask below takes its stride from
        // the reference's width.
        ASSERT_EQ(params.Columns, reference.Width);
        // The samples are gray levels whatever BlackIs1 says (0 black), the
        // PBM has 1 for black.
        std::string rows = RowDecode(data, params);
        for (char& b : rows)
            b = static_cast<char>(~b);
        const Bilevel shape{reference.Width, reference.Height, {}};
        // Rows beyond the reference's height are dropped, as the data may hold more than the image
        // shows. Too few rows still fail the size check that follows.
        rows.resize(std::min(rows.size(), reference.Samples.size()));
        EXPECT_EQ(rows.size(), reference.Samples.size());
        EXPECT_TRUE(Masked(rows, shape) == Masked(reference.Samples, shape)) << "rows differ";
        ++compared;
    }
    // Images without an object number are skipped, so this keeps the test from passing with little
    // or nothing compared.
    EXPECT_GE(compared, 3);
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
