/*
 * Checks the zlib inflater and the row predictors by round trips against encoders, by small
 * hand-worked vectors and by seeded damage. Stream tests pack data with Deflate or zlib itself,
 * run it through Inflate into a HeapOutput, and compare either the bytes or the raised frame.
 * Predictor tests code rows with TiffEncode or PngEncode, written apart from the codec, and expect
 * UndoPredictor to restore them in place. Error checks pin the frame name and line number as well
 * as the code, so those numbers are part of what callers can rely on. Two tests lower the decoded
 * size limit before any output is built, and the last one chains Inflate into UndoPredictor as one
 * pipeline.
 */
#include "folian/filters/FlateCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/testing/InputMutator.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Bytes = std::vector<unsigned char>;
using Folian::Testing::RaisesFrame;

// The codec keeps its own frame names in an unnamed namespace, so they are repeated here and must
// match letter for letter.
constexpr const char* kFlateDecode = "Zorvane::Folian::COS::Filter::FlateDecode";
constexpr const char* kPredictorDecode = "Zorvane::Folian::COS::Filter::PredictorDecode";

// Starting from 16 bytes makes Deflate meet Z_BUF_ERROR for larger results, grow the block and
// compress again from the start, so the retry path is used by nearly every test. The result is
// copied out before the block goes away with `out`.
Bytes Compress(const Bytes& plain)
{
    HeapOutput out(16);
    const std::size_t n = Deflate(plain.data(), plain.size(), out);
    return Bytes(out.Data(), out.Data() + n);
}

// `initial` decides where Inflate finds its output full and has to grow. The result must not
// depend on it.
Bytes Decompress(const Bytes& packed, std::size_t initial = 16)
{
    HeapOutput out(initial);
    const std::size_t n = Inflate(packed.data(), packed.size(), out);
    return Bytes(out.Data(), out.Data() + n);
}

// Blocks of 64 bytes alternate: bytes 0-63 are 0, 64-127 are noise, 128-191 are 2, and so on. The
// generator is seeded on each call, so equal arguments give equal bytes.
Bytes FlateCodecPattern(std::size_t n, unsigned seed = 1)
{
    std::mt19937 random(seed);
    Bytes bytes(n);
    // Runs and noise, so the data compresses a little and not trivially.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = (i / 64) % 2 ? static_cast<unsigned char>(random()) : static_cast<unsigned char>(i / 64);
    return bytes;
}

// --- Inflate -----------------------------------------------------------------

TEST(InflateTest, RoundTripsWhateverTheStartingRoom)
{
    const struct {
        const char* name;
        Bytes plain;
        // Room the output starts with. From 16 bytes, 4 MiB takes 18 doublings. With exactly
        // 100000 bytes the output is full before the end of the stream is seen, so the last call
        // inflates into the byte set aside and must find nothing more.
        std::size_t initial;
    } cases[] = {
        {"one byte", Bytes{'x'}, 1},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, 4096},
        {"noise, tiny room", FlateCodecPattern(100000), 1},
        {"noise, exact room", FlateCodecPattern(100000), 100000},
        {"zeros, many doublings", Bytes(4 << 20, 0), 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decompress(Compress(c.plain), c.initial), c.plain);
    }
}

TEST(InflateTest, EdgesOfTheStream)
{
    const Bytes plain = FlateCodecPattern(5000);
    const Bytes packed = Compress(plain);
    Bytes trailing = packed;
    trailing.insert(trailing.end(), {'g', 'a', 'r', 'b', 'a', 'g', 'e'});

    // Inflate returns 0 for length 0 before it sets up zlib, so no header is missed and nothing is
    // raised.
    EXPECT_TRUE(Decompress(Bytes{}).empty()) << "empty data gives empty data";
    EXPECT_EQ(Decompress(trailing), plain) << "bytes after the end of the stream are ignored";

    // A stream cut short gives a prefix of the data (what it held), no error.
    const Bytes cut(packed.begin(), packed.begin() + packed.size() / 2);
    // Inflate leaves its loop once all input is fed and the output still has room. The size checks
    // that follow keep the comparison from passing on an empty prefix or on a complete result.
    const Bytes prefix = Decompress(cut);
    ASSERT_GT(prefix.size(), 0u);
    ASSERT_LT(prefix.size(), plain.size());
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), plain.begin()));

    // The last four bytes of a zlib stream are its Adler-32. Without them zlib never reports the
    // end of the stream, so Inflate stops for want of input with all the data already written.
    const Bytes withoutChecksum(packed.begin(), packed.end() - 4);
    EXPECT_EQ(Decompress(withoutChecksum), plain) << "a missing checksum loses nothing";
    Bytes badChecksum = packed;
    badChecksum.back() ^= 0x55;
    EXPECT_EQ(Decompress(badChecksum), plain) << "a wrong checksum is ignored, as producers get it wrong";

    // Cut right after its last match: all input is taken while most of the
    // match is still to be written into a full output. Stopping because the
    // input is used up would return 16 of the 242 bytes as a success.
    const Bytes zeros(242, 0);
    // Five bytes go: the four of the trailer and the last one of the deflate data. Room then
    // doubles 16, 32, 64, 128, 256, and Inflate must go round again each time avail_out is 0,
    // though no input is left.
    const Bytes packedZeros = Compress(zeros);
    const Bytes cutAfterMatch(packedZeros.begin(), packedZeros.end() - 5);
    EXPECT_EQ(Decompress(cutAfterMatch, 16), zeros);
}

TEST(InflateTest, CorruptDataRaisesTheDecodeFrame)
{
    const Bytes packed = Compress(FlateCodecPattern(5000));
    Bytes badHeader = packed;
    badHeader[0] = 0x79; // not a zlib header (check bits and method wrong)
    // Byte 2 follows the two-byte zlib header and opens the first deflate block: bit 0 marks the
    // last block and bits 1-2 hold its type, so 0xFF reads as type 3.
    Bytes badBlock = packed;
    badBlock[2] = 0xFF; // reserved block type 3
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"header", badHeader},
        {"block type", badBlock},
        {"raw deflate without a header", Bytes(packed.begin() + 2, packed.end())},
        {"text", Bytes{'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case ends in an inflate error whose message is not the checksum one, so all reach
        // the same raise. The text fails at once: its first two bytes, 0x6E6F or 28271, leave 30
        // when divided by 31, and a zlib header must leave 0.
        EXPECT_TRUE(RaisesFrame([&] { Decompress(c.data); }, "Folian::ERR_PDF_STREAM_CORRUPTED", kFlateDecode, 135));
    }
}

// What zlib's inflater gives with its checksum computed and compared, as
// Inflate read streams before it skipped the sum: a wrong trailer accepted,
// a stream cut short giving what it held, any other error refused.
struct FlateCheckedResult {
    // Set for errors other than a wrong checksum. `data` may then hold a partial result, which the
    // comparison leaves aside.
    bool refused = false;
    bool wrongSum = false;
    Bytes data;
};

// Works like Inflate but without the inflateValidate call, so zlib does compare the Adler-32. All
// input is handed over at once, which is enough for the small streams used here.
FlateCheckedResult FlateCheckedInflate(const Bytes& packed)
{
    FlateCheckedResult result;
    if (packed.empty())
        return result;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        ADD_FAILURE() << "inflateInit";
    zs.next_in = const_cast<unsigned char*>(packed.data());
    zs.avail_in = static_cast<uInt>(packed.size());
    result.data.resize(4096);
    for (;;) {
        // The vector doubles only when full, 4096 to 8192 and so on. Since it may move, next_out
        // is computed again from total_out on every round.
        if (zs.total_out == result.data.size())
            result.data.resize(result.data.size() * 2);
        zs.next_out = result.data.data() + zs.total_out;
        zs.avail_out = static_cast<uInt>(result.data.size() - zs.total_out);
        const int code = inflate(&zs, Z_NO_FLUSH);
        if (code == Z_STREAM_END)
            break;
        if (code == Z_DATA_ERROR && zs.msg && std::strcmp(zs.msg, "incorrect data check") == 0) {
            result.wrongSum = true;
            break;
        }
        if (code != Z_OK && code != Z_BUF_ERROR) {
            result.refused = true;
            break;
        }
        // With input left, zlib would have filled the output or ended the stream, so spare room
        // after a plain result means the input ran out. A full output goes round again instead.
        if (zs.avail_out != 0)
            break; // the input is used up
    }
    result.data.resize(zs.total_out);
    inflateEnd(&zs);
    return result;
}

// zlib streams of every level, window and strategy, whole or damaged (the
// trailer wrong, cut or followed by garbage, the stream cut anywhere, the
// body edited): Inflate, which leaves the checksum uncomputed, gives the
// bytes or the refusal that the checking inflater gives.
TEST(InflateTest, SeededStreamsDecodeAsWithTheChecksumComputed)
{
    // The fixed seed makes a failing index repeatable. The draws below share one generator, so
    // adding or removing one changes the later streams and can shift the counts checked at the
    // end.
    Testing::InputMutator mutator(20261217);
    std::mt19937& random = mutator.Random();
    int whole = 0, wrongSums = 0, refused = 0, cut = 0;
    for (int i = 0; i < 800; ++i) {
        SCOPED_TRACE(i);
        // About a third of the inputs are shorter than 64 bytes, empty ones included. The rest run
        // up to 23999.
        const std::size_t n = random() % 3 == 0 ? random() % 64 : random() % 24000;
        Bytes plain = FlateCodecPattern(n, unsigned(i));
        // Every fifth input is repetitive text, rich in matches. The step of 7 visits all ten
        // letters in ten bytes (indexes 0, 7, 4, 1, ...), and k / 90 shifts the cycle by one every
        // 90 bytes.
        if (i % 5 == 1)
            for (std::size_t k = 0; k < n; ++k)
                plain[k] = static_cast<unsigned char>("ink paper "[(k * 7 + k / 90) % 10]);
        const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
        z_stream ds{};
        // Levels 0-9, window bits 9-15 and memory levels 1-9. Positive window bits ask for the
        // zlib header and trailer that Inflate expects.
        ASSERT_EQ(deflateInit2(&ds, int(random() % 10), Z_DEFLATED, 9 + int(random() % 7), 1 + int(random() % 9),
                               strategies[random() % 5]),
                  Z_OK);
        // deflateBound covers the worst case for these settings, so a single Z_FINISH call can
        // complete the stream. The assertion on Z_STREAM_END depends on that.
        Bytes packed(deflateBound(&ds, uLong(n)) + 16);
        ds.next_in = plain.data();
        ds.avail_in = uInt(n);
        ds.next_out = packed.data();
        ds.avail_out = uInt(packed.size());
        ASSERT_EQ(deflate(&ds, Z_FINISH), Z_STREAM_END);
        packed.resize(ds.total_out);
        deflateEnd(&ds);

        // Damage goes by i % 8 and text by i % 5. The two share no factor, so each kind of damage
        // gets 100 of the 800 streams, 20 of them text; the default branch takes two kinds.
        switch (i % 8) {
        case 0: // whole
            break;
        case 1: // one trailer byte wrong
            // The mask is 1 to 255, never 0, so the byte really changes.
            packed[packed.size() - 1 - random() % 4] ^= static_cast<unsigned char>(1 + random() % 255);
            break;
        case 2: // the trailer cut short
            // Drops one to four bytes, at most the whole trailer, so the data stays complete and
            // the stream still counts as whole.
            packed.resize(packed.size() - 1 - random() % 4);
            break;
        case 3: // a wrong trailer, then garbage
            packed[packed.size() - 4] ^= 0x80;
            for (int k = 0; k < 9; ++k)
                packed.push_back(static_cast<unsigned char>(random()));
            break;
        case 4: // cut anywhere
            packed.resize(random() % packed.size());
            break;
        case 5: // a body byte changed
            // The index runs from 2 to size - 5, between the two header bytes and the four trailer
            // bytes. The size test keeps the modulus above zero.
            if (packed.size() > 6)
                packed[2 + random() % (packed.size() - 6)] ^= static_cast<unsigned char>(1 + random() % 255);
            break;
        default: { // edited at random, the header included
            const std::string edited = mutator.Mutate(std::string(packed.begin(), packed.end()), 4);
            packed.assign(edited.begin(), edited.end());
            break;
        }
        }

        const FlateCheckedResult expected = FlateCheckedInflate(packed);
        bool raised = false;
        Bytes got;
        try {
            // Starting between 1 and 8192 bytes puts the growth steps at other places than in the
            // checking inflater, which starts at 4096. The two must agree all the same.
            HeapOutput out(1 + random() % 8192);
            const std::size_t written = Inflate(packed.data(), packed.size(), out);
            got.assign(out.Data(), out.Data() + written);
        } catch (const Quelm::Errors& errors) {
            raised = true;
            ASSERT_FALSE(errors.empty());
            EXPECT_EQ(errors.back().Code, "Folian::ERR_PDF_STREAM_CORRUPTED");
        }
        // Agreement on refusal comes first, since bytes are only worth comparing when both
        // accepted the stream.
        ASSERT_EQ(raised, expected.refused);
        if (raised) {
            ++refused;
            continue;
        }
        ASSERT_EQ(got, expected.data);
        // The wrong sum is tested first: a stream with only its trailer damaged also yields
        // `plain` and would otherwise count as whole.
        if (expected.wrongSum)
            ++wrongSums;
        else if (got == plain)
            ++whole;
        else
            ++cut;
    }
    // Every kind of outcome was reached, wrong checksums above all.
    EXPECT_GE(whole, 100);
    // Cases 1 and 3 of the switch alone give 200 wrong sums, and cases 0 and 2 give 200 whole
    // streams. Refused and shortened ones come from the cuts and edits of the other cases.
    EXPECT_GE(wrongSums, 150);
    EXPECT_GE(refused, 50);
    EXPECT_GE(cut, 50);
    std::printf("whole %d, wrong checksum %d, refused %d, cut or edited %d\n", whole, wrongSums, refused, cut);
}

TEST(InflateTest, OutputStopsAtTheDecodedSizeLimit)
{
    Quelm::Limits limits = Quelm::GetLimits();
    // Only this field changes. The packed data also goes through a limited output, and stays far
    // below 1 MiB.
    limits.streamDecodedSize = 1 << 20;
    Quelm::ScopedLimits scoped(limits);

    // 16 MiB of zeros packed into some 16 KiB: a bomb against a 1 MiB limit.
    const Bytes bomb = Compress(Bytes(16 << 20, 0));
    // Room doubles from 16 bytes to the limit in 16 steps. The next byte inflated aside proves
    // there is more, and Grow refuses.
    EXPECT_TRUE(RaisesFrame([&] { Decompress(bomb); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::Filter::FilterOutput::Grow", 41));

    // At exactly 1 MiB the inflate into the byte set aside produces nothing and reports the end,
    // so Grow is not called. One byte more makes it produce a byte, and Grow raises.
    const Bytes exact(1 << 20, 7);
    EXPECT_EQ(Decompress(Compress(exact)), exact) << "output of exactly the limit is accepted";
    Bytes over = exact;
    over.push_back(7);
    EXPECT_TRUE(RaisesFrame([&] { Decompress(Compress(over)); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::Filter::FilterOutput::Grow", 41));
}

// --- Predictors ----------------------------------------------------------------

// Independent forward predictors: what a producer writes.
unsigned Sample(const Bytes& row, std::size_t i, int bits)
{
    if (bits == 16)
        return unsigned(row[2 * i]) << 8 | row[2 * i + 1];
    if (bits == 8)
        return row[i];
    // Samples are packed from the top bit down. With 2 bits and i = 5, bit is 10, so the sample is
    // in byte 1, shifted right by 8 - 2 - 2 = 4.
    const std::size_t bit = i * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Counterpart of Sample. Below 8 bits the mask keeps the neighbours in the byte: writing 0xF as
// 4-bit sample 1 into 0x20 gives 0x2F.
void SetSample(Bytes& row, std::size_t i, int bits, unsigned value)
{
    if (bits == 16) {
        row[2 * i] = static_cast<unsigned char>(value >> 8);
        row[2 * i + 1] = static_cast<unsigned char>(value);
    } else if (bits == 8) {
        row[i] = static_cast<unsigned char>(value);
    } else {
        const std::size_t bit = i * bits;
        const unsigned shift = 8 - bits - bit % 8;
        const unsigned mask = ((1u << bits) - 1) << shift;
        row[bit / 8] = static_cast<unsigned char>((row[bit / 8] & ~mask) | ((value << shift) & mask));
    }
}

// Differences are taken from the untouched `row`, not from `out`, because the decoder adds to
// samples it has already restored. Adding the modulus first keeps the subtraction from going
// negative: 4-bit samples F, 1 become F and 1 + 16 - 15 = 2.
Bytes TiffEncode(const Bytes& plain, int columns, int colors, int bits)
{
    // Rounded up to whole bytes: five 4-bit samples take 3 bytes. The spare bits, like a tail
    // shorter than a row, are copied unchanged and must survive decoding.
    const std::size_t rowBytes = (std::size_t(columns) * colors * bits + 7) / 8;
    const unsigned modulus = bits == 16 ? 0x10000u : 1u << bits;
    Bytes coded = plain;
    for (std::size_t start = 0; start + rowBytes <= plain.size(); start += rowBytes) {
        const Bytes row(plain.begin() + start, plain.begin() + start + rowBytes);
        Bytes out = row;
        for (std::size_t i = colors; i < std::size_t(columns) * colors; ++i)
            SetSample(out, i, bits, (Sample(row, i, bits) + modulus - Sample(row, i - colors, bits)) % modulus);
        std::copy(out.begin(), out.end(), coded.begin() + start);
    }
    return coded;
}

// Uses the estimate p directly, where the codec uses the reduced differences. For a = 10, b = 20,
// c = 12, p is 18 and the distances are 8, 2 and 6, so b wins. Ties go to a, then b, and both
// sides must keep that order.
int PaethPredict(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Rows of `plain` each coded with the type from `types` (cycled).
Bytes PngEncode(const Bytes& plain, std::size_t rowBytes, std::size_t bpp, const std::vector<int>& types)
{
    Bytes coded;
    // The row above the first counts as zeros; the decoder expresses the same with a null `prior`.
    Bytes prior(rowBytes, 0);
    for (std::size_t start = 0, r = 0; start < plain.size(); start += rowBytes, ++r) {
        const std::size_t n = std::min(rowBytes, plain.size() - start);
        const unsigned char* row = plain.data() + start;
        const int type = types[r % types.size()];
        coded.push_back(static_cast<unsigned char>(type));
        for (std::size_t x = 0; x < n; ++x) {
            // Neighbours come from the plain bytes, which the decoder has restored by the time it
            // needs them. The sum for Average is formed in int: 200 and 100 give 150, with no wrap
            // at 256.
            const int a = x >= bpp ? row[x - bpp] : 0;
            const int b = prior[x];
            const int c = x >= bpp ? prior[x - bpp] : 0;
            const int predicted = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? PaethPredict(a, b, c) : 0;
            coded.push_back(static_cast<unsigned char>(row[x] - predicted));
        }
        std::copy(row, row + n, prior.begin());
    }
    return coded;
}

// Takes its own copy, as UndoPredictor works in place, then cuts off the bytes freed when PNG rows
// lose their type byte.
Bytes Undo(Bytes data, const PredictorParams& params)
{
    data.resize(UndoPredictor(data.data(), data.size(), params));
    return data;
}

TEST(PredictorTest, TiffWorksPerComponentAtEveryDepth)
{
    const struct {
        const char* name;
        int columns, colors, bits;
        std::size_t length; // not a multiple of the row: the tail stays
    } cases[] = {
        {"8 bit gray", 7, 1, 8, 7 * 5 + 3},       {"8 bit RGB", 5, 3, 8, 15 * 4 + 2},
        {"16 bit RGB", 4, 3, 16, 24 * 3 + 5},      {"16 bit gray", 9, 1, 16, 18 * 2},
        {"4 bit gray, odd columns", 5, 1, 4, 3 * 6 + 1}, {"4 bit RGB", 3, 3, 4, 5 * 4},
        {"2 bit CMYK", 3, 4, 2, 3 * 5 + 2},       {"2 bit gray", 13, 1, 2, 4 * 4},
        {"1 bit gray", 20, 1, 1, 3 * 6 + 2},      {"1 bit two colors", 9, 2, 1, 3 * 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes plain = FlateCodecPattern(c.length, c.columns * 31 + c.bits);
        // The fields go Predictor, Colors, BitsPerComponent, Columns, while the table lists
        // columns first.
        const PredictorParams params{2, c.colors, c.bits, c.columns};
        EXPECT_EQ(Undo(TiffEncode(plain, c.columns, c.colors, c.bits), params), plain);
    }
}

// Expected bytes are written out by hand, so an error shared by TiffEncode and the decoder would
// still show.
TEST(PredictorTest, TiffHandVectors)
{
    // 16 bit: 0x00FF + 0x0001 carries into the high byte, which a byte-wise
    // sum would not do.
    EXPECT_EQ(Undo(Bytes{0x00, 0xFF, 0x00, 0x01}, {2, 1, 16, 2}), (Bytes{0x00, 0xFF, 0x01, 0x00}));
    // 1 bit: each pixel is the previous one plus the difference, modulo 2.
    EXPECT_EQ(Undo(Bytes{0b1000'0000}, {2, 1, 1, 8}), (Bytes{0b1111'1111}));
    // 4 bit: 0xF + 0x2 wraps within the nibble.
    EXPECT_EQ(Undo(Bytes{0xF2}, {2, 1, 4, 2}), (Bytes{0xF1}));
}

TEST(PredictorTest, PngRowsRoundTripForEveryType)
{
    const struct {
        const char* name;
        int predictor, colors, bits, columns;
        std::vector<int> types;
        std::size_t rows;
        std::size_t lastRowCut; // bytes missing from the last row
    } cases[] = {
        {"None", 10, 3, 8, 5, {0}, 4, 0},
        {"Sub", 11, 3, 8, 5, {1}, 4, 0},
        {"Up", 12, 1, 8, 16, {2}, 6, 0},
        {"Average", 13, 4, 8, 7, {3}, 5, 0},
        {"Paeth", 14, 3, 8, 9, {4}, 5, 0},
        {"per row", 15, 3, 8, 6, {0, 1, 2, 3, 4}, 10, 0},
        {"16 bit per row", 15, 2, 16, 5, {4, 3, 1, 2, 0}, 7, 0},
        {"1 bit, bytes per pixel 1", 15, 1, 1, 10, {1, 4, 3}, 6, 0},
        {"short last row", 15, 3, 8, 5, {4, 2, 1}, 4, 6},
        {"cross-reference rows", 12, 1, 8, 5, {2}, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t rowBytes = (std::size_t(c.columns) * c.colors * c.bits + 7) / 8;
        const std::size_t bpp = std::max<std::size_t>(1, (std::size_t(c.colors) * c.bits + 7) / 8);
        // In the short row case, 4 rows of 15 bytes less 6 leave 54, so the last row has 9 bytes.
        // Coded, it is 10 bytes against a stride of 16.
        const Bytes plain = FlateCodecPattern(rowBytes * c.rows - c.lastRowCut, c.columns + c.predictor);
        const PredictorParams params{c.predictor, c.colors, c.bits, c.columns};
        EXPECT_EQ(Undo(PngEncode(plain, rowBytes, bpp, c.types), params), plain);
    }
}

// A type byte of 0 to 4 wins over the Predictor. Larger ones fall back to Predictor - 10, so type
// 7 under Predictor 12 means algorithm 2, Up.
TEST(PredictorTest, PngTypeByteChoosesTheAlgorithm)
{
    // Columns 2, one byte per pixel, the row above is 10 20.
    const Bytes rowAbove{0, 10, 20};
    const struct {
        const char* name;
        int predictor;
        unsigned char type;
        // Average gives 1 + 10 / 2 = 6, then 2 + (20 + 6) / 2 = 15. Paeth adds 10 to get 11; then
        // a = 11, b = 20, c = 10 have distances 10, 1 and 11, so b is added and 22 results, the
        // same as Up.
        Bytes expected; // the second row, coded 1 2
    } cases[] = {
        {"Predictor 12, type 1 applies Sub", 12, 1, {1, 3}},
        {"Predictor 12, type 7 applies Up", 12, 7, {11, 22}},
        {"Predictor 11, type 9 applies Sub", 11, 9, {1, 3}},
        {"Predictor 10, type 2 applies Up", 10, 2, {11, 22}},
        {"Predictor 13, type 3 applies Average", 13, 3, {6, 15}},
        {"Predictor 14, type 4 applies Paeth", 14, 4, {11, 22}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = rowAbove;
        data.insert(data.end(), {c.type, 1, 2});
        Bytes expected{10, 20};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Undo(data, {c.predictor, 1, 8, 2}), expected);
    }
}

TEST(PredictorTest, PngGeometry)
{
    // Columns 5, Colors 3, 8 bits: 16-byte coded rows, 15 data bytes.
    EXPECT_EQ(Undo(Bytes(32, 0), {12, 3, 8, 5}).size(), 30u);
    // Columns 10, one 1-bit colour: 2 data bytes per row.
    EXPECT_EQ(Undo(Bytes(9, 0), {12, 1, 1, 10}).size(), 6u);
    // A row far larger than the data: one short row, nothing allocated.
    EXPECT_EQ(Undo(Bytes{2, 5, 6}, {12, 1, 8, 1 << 30}), (Bytes{5, 6}));
    // The stride is clamped to the length, here 0. Both loops test p < length before their first
    // step, so no type byte is read.
    EXPECT_TRUE(Undo(Bytes{}, {15, 1, 8, 1}).empty());
}

TEST(PredictorTest, Predictor15RefusesATypeAbove4AndKeepsTheData)
{
    // Three coded rows of 3 bytes with types 0, 1 and 5. The scan meets the 5 before any row is
    // moved down; refusing it during decoding would leave the first two rows already shifted.
    const Bytes data{0, 1, 2, 1, 3, 4, 5, 6, 7};
    Bytes copy = data;
    EXPECT_TRUE(RaisesFrame([&] { UndoPredictor(copy.data(), copy.size(), {15, 1, 8, 2}); },
                            "Folian::ERR_PDF_STREAM_CORRUPTED", kPredictorDecode, 335));
    EXPECT_EQ(copy, data) << "the rows before the bad one are not left half done";
}

TEST(PredictorTest, ParametersAreChecked)
{
    const struct {
        const char* name;
        // Sizes in powers of two: 2^20 * 16 * 2^45 is 2^69 and is refused, while 2^38 columns give
        // 2^62, below the bound of 2^63 - 1. The codec compares by division, so the product is
        // never formed when it would overflow.
        PredictorParams params;
        int line; // 0: accepted
    } cases[] = {
        {"Predictor 1 ignores the rest", {1, 0, 3, 0}, 0},
        {"Predictor 3", {3, 1, 8, 1}, 188},
        {"Predictor 16", {16, 1, 8, 1}, 188},
        {"Predictor 0", {0, 1, 8, 1}, 188},
        {"Colors 0", {12, 0, 8, 1}, 209},
        {"Colors -1 for TIFF", {2, -1, 8, 1}, 209},
        {"BitsPerComponent 3", {12, 1, 3, 1}, 240},
        {"BitsPerComponent 32", {2, 1, 32, 1}, 240},
        {"BitsPerComponent 16", {12, 1, 16, 1}, 0},
        {"Columns 0", {12, 1, 8, 0}, 271},
        {"row size beyond 64 bits", {12, 1 << 20, 16, std::int64_t(1) << 45}, 277},
        {"Colors alone beyond 64 bits", {2, INT64_MAX, 16, 1}, 277},
        {"large but representable", {12, 1 << 20, 16, std::int64_t(1) << 38}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.line == 0)
            EXPECT_NO_THROW(CheckPredictorParams(c.params));
        else
            EXPECT_TRUE(RaisesFrame([&] { CheckPredictorParams(c.params); }, "Folian::ERR_PDF_STREAM_CORRUPTED",
                                    kPredictorDecode, c.line));
    }
}

// --- Mutated inputs ------------------------------------------------------------

// Seeds mutated at random through Inflate and then a predictor taken from
// the mutation, under a small output limit: every run must end, with data
// or with an error of the library, within the limit.
TEST(FlateFuzzReplayTest, MutatedStreamsEndCleanly)
{
    Quelm::Limits limits = Quelm::GetLimits();
    limits.streamDecodedSize = 256 << 10;
    Quelm::ScopedLimits scoped(limits);

    std::vector<Bytes> seeds = {
        Compress(FlateCodecPattern(3000, 5)),
        Compress(Bytes(200000, 0)), // inflates beyond the limit
        Compress(PngEncode(FlateCodecPattern(600, 9), 15, 3, {0, 1, 2, 3, 4})),
        Compress(TiffEncode(FlateCodecPattern(400, 3), 10, 2, 8)),
    };
    Testing::InputMutator mutator(20240601);
    std::mt19937& random = mutator.Random();
    Testing::MutationOutcomes outcomes;
    for (int i = 0; i < 3000; ++i) {
        const Bytes& seed = seeds[i % seeds.size()];
        const std::string edited = mutator.Mutate(std::string(seed.begin(), seed.end()), 4);
        Bytes data(edited.begin(), edited.end());
        // Only accepted values are drawn here and below, so the parameter check passes and a
        // refusal by the predictor can come only from a type byte above 4 under Predictor 15.
        const int predictors[] = {1, 2, 10, 11, 12, 13, 14, 15};
        const int bits[] = {1, 2, 4, 8, 16};
        const PredictorParams params{predictors[random() % 8], 1 + int(random() % 4), bits[random() % 5],
                                     1 + int(random() % 40)};
        // Only the library's own errors are caught. An exception of another type leaves the loop
        // and fails the test.
        try {
            HeapOutput out(64);
            const std::size_t n = Inflate(data.data(), data.size(), out);
            ASSERT_LE(n, limits.streamDecodedSize);
            // Runs in place on the block Inflate filled, over the n bytes written and not the
            // whole capacity. The result cannot be longer: PNG rows lose a byte each, and the
            // other predictors keep the length.
            const std::size_t m = UndoPredictor(out.Data(), n, params);
            ASSERT_LE(m, n);
            ++outcomes.Decoded;
        } catch (const Quelm::Errors& errors) {
            ASSERT_FALSE(errors.empty());
            const std::string& code = errors.back().Code;
            ASSERT_TRUE(code == "Folian::ERR_PDF_STREAM_CORRUPTED" || code == "Folian::ERR_NOT_ENOUGH_MEMORY") << code;
            ++outcomes.Refused;
        }
    }
    Testing::ExpectDecodedAndRefused("Flate", outcomes);
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
