/*
 * Round-trips byte strings through the Flate pair, drives decodes into their limits and undoes
 * predictors from hand-built parameters. The scratch buffer's lock doubles as a probe: a test that
 * holds a ScratchBuffer while decoding learns from success that the output went into a string of
 * its own, and from an error that the scratch buffer was wanted. Encoding takes the same lock, so
 * test data must be packed before the buffer is held. Limits are lowered through a ScopedLimits
 * that has to outlive the decode it governs. The predictor tests need no lock and resolve
 * references through a FakeSource.
 */
#include "folian/filters/FlateFilter.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "folian/cos/Object.h"
#include "folian/cos/ScratchBuffer.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/FlateCodec.h"
#include "folian/filters/testing/FakeSource.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::FakeSource;

ObjectPtr Params(std::initializer_list<std::pair<const char*, ObjectPtr>> entries)
{
    auto dictionary = std::make_shared<Object>(ObjectKind::Dictionary);
    for (const auto& [key, value] : entries)
        dictionary->Entries.Set(key, value);
    return dictionary;
}

ObjectPtr Int(long long value) { return std::make_shared<Object>(value); }

// FlateEncode rewrites its argument, so it works on a copy and the caller keeps the plain bytes to
// compare with. Must not be called while a ScratchBuffer is held.
std::string Packed(const std::string& plain)
{
    std::string data = plain;
    FlateEncode(data);
    return data;
}

TEST(FlateFilterTest, EncodeAndDecodeThroughTheScratchBuffer)
{
    std::string plain;
    // The product peaks at 99999 * 7919 = 791892081, inside a 32-bit int. The remainders repeat
    // after 1000 numbers, that is every 3890 bytes, well within Deflate's 32 KiB window, so the
    // text is sure to shrink.
    for (int i = 0; i < 100000; ++i)
        plain += std::to_string(i * 7919 % 1000) + " ";
    std::string data = Packed(plain);
    EXPECT_LT(data.size(), plain.size());
    EXPECT_EQ(static_cast<unsigned char>(data[0]), 0x78) << "zlib format";
    FlateDecode(data);
    EXPECT_EQ(data, plain);

    std::string empty;
    // Empty input returns before any output object is made, so the inflater does not run here.
    FlateDecode(empty);
    EXPECT_TRUE(empty.empty());
    // Packing nothing still yields a zlib header and trailer, so the decode after it goes through
    // the inflater, unlike the one above.
    FlateEncode(empty);
    FlateDecode(empty);
    EXPECT_TRUE(empty.empty()) << "encoding nothing round-trips to nothing";
}

TEST(FlateFilterTest, AFailureKeepsTheDataAndReleasesTheBuffer)
{
    std::string data = Packed("some text to pack");
    // Index 3 lies past the two-byte zlib header, so the compressed data itself is damaged and not
    // the header.
    data[3] = '\xFF';
    const std::string before = data;
    EXPECT_TRUE(RaisesFrame([&] { FlateDecode(data); }, "Folian::ERR_PDF_STREAM_CORRUPTED",
                            "Zorvane::Folian::COS::Filter::FlateDecode", 135));
    // Input and output are the same string here. It survives because the decoder assigns to it
    // after Inflate has returned, and an error leaves before that.
    EXPECT_EQ(data, before);
    ScratchBuffer again; // would raise if the failed decode still held the lock
    EXPECT_GT(again.Size(), 0u);
}

TEST(FlateFilterTest, DecompressionBombsEndInNotEnoughMemory)
{
    // Deflate shrinks zeros by about 1000 to 1, so 8 MiB pack into some 8 KiB. That is under the
    // 128 KiB from which a stream of unknown size gets its own string, and the decode goes
    // straight to the scratch buffer.
    const std::string bomb = Packed(std::string(8 << 20, '\0'));
    {
        Quelm::Limits limits = Quelm::GetLimits();
        limits.streamDecodedSize = 1 << 20;
        Quelm::ScopedLimits scoped(limits);
        std::string data = bomb;
        EXPECT_TRUE(RaisesFrame([&] { FlateDecode(data); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                                "Zorvane::Folian::COS::Filter::FilterOutput::Grow", 41));
        EXPECT_EQ(data, bomb);
    }
    // The scratch buffer's own ceiling holds as well when the stream limit
    // is higher: the buffer cannot grow past its present size here.
    std::size_t size = 0;
    {
        // Taken just to read the size. The inner block gives the lock back before Packed and
        // FlateDecode need it.
        ScratchBuffer buffer;
        size = buffer.Size();
    }
    Quelm::Limits limits = Quelm::GetLimits();
    limits.scratchBufferCeiling = size;
    // Four times the buffer's size keeps the stream limit out of the way of size + 1 bytes, so the
    // ceiling is what stops the decode. The cast comes first so that the product is computed in 64
    // bits.
    limits.streamDecodedSize = std::uint64_t(size) * 4;
    Quelm::ScopedLimits scoped(limits);
    std::string data = Packed(std::string(size + 1, 'z'));
    const std::string before = data;
    Quelm::Errors raised;
    // The function in the frame tells the two limits apart: ReAllocateBuffer for the ceiling,
    // FilterOutput::Grow for the stream limit above.
    EXPECT_TRUE(RaisesFrame([&] { FlateDecode(data); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::ReAllocateBuffer", 0, &raised));
    EXPECT_EQ(data, before);
}

// Page-content-like text: path operators with random coordinates (about
// 3:1 under Flate), with runs of one repeated line among them (far more).
std::string ContentText(std::mt19937& random, std::size_t size, int repeatPercent)
{
    std::uniform_int_distribution<int> coordinate(0, 99999);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string text;
    // Whole lines or whole runs are appended, so the text can end up to 3199 bytes past the size
    // asked for.
    while (text.size() < size) {
        if (percent(random) < repeatPercent) {
            // One run is 200 lines of 16 bytes, 3200 bytes, against about 40 for a random line. At
            // 4 percent the runs therefore make up roughly three quarters of the text.
            for (int i = 0; i < 200; ++i)
                text += "0 0 m 10 10 l S\n";
            continue;
        }
        text += std::to_string(coordinate(random) / 100.0) + " " + std::to_string(coordinate(random)) + " m " +
                std::to_string(coordinate(random)) + " " + std::to_string(coordinate(random) / 10.0) + " l S\n";
    }
    return text;
}

// The codec core alone, into a block of its own: the plain way.
std::string CoreAlone(const std::string& input)
{
    HeapOutput out;
    const std::size_t written =
        Inflate(reinterpret_cast<const unsigned char*>(input.data()), input.size(), out);
    // The block may be larger than what was inflated, so the copy is cut to the count Inflate
    // returned.
    return out.Copy(written);
}

TEST(FlateFilterTest, LargeStreamsOfUnknownSizeEqualTheCoreAlone)
{
    // Room up to eight times the input, streams that need less and far
    // more, cut short, with a bad checksum, and damaged.
    std::mt19937 random(39);
    int compared = 0;
    int beyondTheRoom = 0;
    // Three kinds of text (round % 3) meet four treatments of the stream (round % 4), so twelve
    // rounds cover each pairing once. Changing the count loses pairings and upsets the two totals
    // checked at the end.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const int repeats[] = {0, 1, 4};
        const std::size_t size = round % 3 == 2 ? std::size_t(4) << 20 : std::size_t(1) << (20 + round % 2);
        const std::string plain = ContentText(random, size + random() % 4096, repeats[round % 3]);
        std::string packed = Packed(plain);
        ASSERT_GE(packed.size(), std::size_t(128) << 10) << "small streams take the scratch buffer";
        switch (round % 4) {
        case 1:
            // Drops between one byte and half of the stream. The size check above comes before
            // this cut, so the half that remains must still reach 128 KiB, or the decode would
            // want the held scratch buffer.
            packed.resize(packed.size() - 1 - random() % (packed.size() / 2));
            break;
        case 2:
            // The last four bytes of a zlib stream are its checksum. The data before them stays
            // whole, so the decode is expected to succeed.
            packed[packed.size() - 1 - random() % 4] ^= 0x5A;
            break;
        case 3:
            // Starts at index 2 to spare the zlib header. XOR with 1 to 255 is sure to change the
            // byte, yet the result may still inflate, to other bytes, so the core's outcome
            // decides what to expect.
            packed[2 + random() % (packed.size() / 2)] ^= static_cast<char>(1 + random() % 255);
            break;
        default:
            break;
        }
        std::string expected;
        std::string expectedError;
        try {
            // Runs before the scratch buffer is held and records either bytes or an error, the
            // reference for the decode below.
            expected = CoreAlone(packed);
        } catch (const Quelm::Errors& errors) {
            expectedError = errors.back().Code + " " + errors.back().Function;
        }
        std::string data = packed;
        try {
            // Held here, the scratch buffer would make a decode through it
            // raise: these streams go into strings of their own.
            ScratchBuffer held;
            FlateDecode(data);
            EXPECT_TRUE(expectedError.empty()) << expectedError;
            // Compared inside EXPECT_TRUE so that a mismatch prints two lengths and not megabytes
            // of text.
            EXPECT_TRUE(data == expected) << data.size() << " bytes against " << expected.size();
            if (round % 4 == 0)
                EXPECT_TRUE(data == plain);
            // Eight times the packed size is the room the decoder reserves at most, so this counts
            // outputs for which the string had to grow past it.
            beyondTheRoom += data.size() > packed.size() * 8;
            ++compared;
        } catch (const Quelm::Errors& errors) {
            // When the core succeeded, expectedError is empty, so an error raised by the decode
            // alone fails here.
            EXPECT_EQ(errors.back().Code + " " + errors.back().Function, expectedError);
            EXPECT_TRUE(data == packed) << "a failure keeps the data";
        }
    }
    // Nine of the twelve rounds leave the compressed data whole or merely cut short, which the
    // decoder accepts. The other three may raise and then go uncounted.
    EXPECT_GE(compared, 6);
    EXPECT_GE(beyondTheRoom, 2);
}

// A large stream of unknown size grows its string in steps inside the
// room, while the doubling sizes still decide when the stream leaves for the
// scratch buffer's way: under a 5 MiB ceiling (the room, too) the doubling
// reaches 4 MiB, and only output past that leaves. With the scratch buffer
// held, leaving raises. Lengths at, before and after the steps and the
// doubling sizes, each against the plain bytes.
TEST(FlateFilterTest, StepsInsideTheRoomKeepTheDoublingsDecisions)
{
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    // At 2 MiB + 1 the doubling target becomes 4 MiB and the string grows to 3 MiB, then to 4 MiB.
    // Once it has reached the target the step branch no longer applies, and the next request
    // passes the 5 MiB ceiling. So 4 MiB + 1 leaves although the room could hold it.
    const struct {
        std::size_t size;
        bool leaves;
    } cases[] = {
        {kMiB, false},         {kMiB + 1, false},     {2 * kMiB - 1, false}, {2 * kMiB, false},
        {2 * kMiB + 1, false}, {3 * kMiB, false},     {3 * kMiB + 1, false}, {3 * kMiB + kMiB / 2, false},
        {4 * kMiB - 1, false}, {4 * kMiB, false},     {4 * kMiB + 1, true},  {5 * kMiB - 7, true},
    };
    std::mt19937 random(65);
    Quelm::Limits limits = Quelm::GetLimits();
    limits.scratchBufferCeiling = 5 * kMiB;
    const Quelm::ScopedLimits scoped(limits);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Six bits a byte: packed large enough for the whole room.
        std::string plain(c.size, ' ');
        // 64 equally likely values pack to about three quarters: the smallest case, 1 MiB, gives
        // some 768 KiB, and eight times that is 6 MiB, above the 5 MiB ceiling.
        for (char& byte : plain)
            byte = static_cast<char>(' ' + random() % 64);
        const std::string packed = Packed(plain);
        ASSERT_GE(packed.size() * 8, 5 * kMiB) << "the room is the ceiling";
        std::string data = packed;
        // Declared after Packed and inside the loop, so the lock is free again when the next case
        // is packed.
        ScratchBuffer held;
        bool raised = false;
        try {
            FlateDecode(data);
        } catch (const Quelm::Errors&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.leaves);
        if (!raised) {
            EXPECT_TRUE(data == plain) << data.size() << " bytes";
        } else {
            EXPECT_TRUE(data == packed) << "a failure keeps the data";
        }
    }
}

// Past the scratch buffer's ceiling a large stream goes the scratch
// buffer's way: decoded there when it fits the buffer as it is, else that
// way's own error.
TEST(FlateFilterTest, LargeStreamsPastTheScratchCeilingGoTheScratchWay)
{
    std::size_t scratch = 0;
    {
        ScratchBuffer buffer;
        scratch = buffer.Size();
    }
    std::mt19937 random(39);
    const std::string fits = ContentText(random, 2 << 20, 0);
    // Zeros after incompressible bytes: large, and more than the buffer holds.
    std::string beyond(scratch + (4 << 20), '\0');
    // 256 KiB of random bytes keep the packed size above 128 KiB. Zeros alone could pack small
    // enough to skip the attempt at a string of its own.
    for (std::size_t i = 0; i < (std::size_t(256) << 10); ++i)
        beyond[i] = static_cast<char>(random());
    const struct {
        const char* name;
        // A reference, so the strings of several MiB are not copied; both outlive the table.
        const std::string& plain;
        // With 1 MiB, the string of its own gives up early and the text of just over 2 MiB is
        // decoded again in the scratch buffer. That works as long as the buffer already has room
        // for it, since it need not grow.
        std::size_t ceiling;
        bool raises;
    } cases[] = {
        {"a ceiling below the buffer", fits, 1 << 20, false},
        {"a stream beyond the buffer", beyond, scratch, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string packed = Packed(c.plain);
        ASSERT_GE(packed.size(), std::size_t(128) << 10);
        Quelm::Limits limits = Quelm::GetLimits();
        limits.scratchBufferCeiling = c.ceiling;
        limits.streamDecodedSize = std::uint64_t(scratch) * 4;
        Quelm::ScopedLimits scoped(limits);
        std::string data = packed;
        if (c.raises) {
            EXPECT_TRUE(RaisesFrame([&] { FlateDecode(data); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                                    "Zorvane::Folian::COS::ReAllocateBuffer", 291));
            EXPECT_TRUE(data == packed) << "a failure keeps the data";
        } else {
            FlateDecode(data);
            EXPECT_TRUE(data == c.plain);
        }
    }
}

TEST(PredictorDecodeTest, ReadsItsParameters)
{
    // Two rows of Columns 2, Colors 1, 8 bits under PNG Up.
    const std::string coded{2, 1, 2, 2, 3, 4};
    // Each coded row starts with filter type 2, which is dropped, so six bytes become four. Up
    // adds the byte above: the first row stays 1, 2 and the second is 3 + 1 = 4, 4 + 2 = 6.
    const std::string upDecoded{1, 2, 4, 6};
    // One 3-byte row under TIFF.
    const std::string tiff{1, 1, 1};
    // Object 6 refers to object 5, which holds 2, so a Columns entry naming either one must
    // resolve to 2.
    FakeSource source;
    source.Put({5, 0}, Int(2));
    source.Put({6, 0}, MakeReference({5, 0}));

    // In the TIFF row Colors and BitsPerComponent fall back to 1 and 8, and each byte adds its
    // left neighbour: 1, 1 + 1 = 2, 1 + 2 = 3.
    const struct {
        const char* name;
        std::string data;
        ObjectPtr params;
        std::string expected;
    } cases[] = {
        {"no parameters", coded, nullptr, coded},
        {"Predictor 1", coded, Params({{"Predictor", Int(1)}, {"Columns", Int(2)}}), coded},
        {"no Predictor entry", coded, Params({{"Columns", Int(2)}}), coded},
        {"parameters that are not a dictionary", coded, std::make_shared<Object>(ObjectKind::Array), coded},
        {"PNG Up", coded, Params({{"Predictor", Int(12)}, {"Columns", Int(2)}}), upDecoded},
        {"Columns by reference", coded, Params({{"Predictor", Int(12)}, {"Columns", MakeReference({5, 0})}}), upDecoded},
        {"a reference to a reference", coded, Params({{"Predictor", Int(12)}, {"Columns", MakeReference({6, 0})}}), upDecoded},
        {"a null Colors is the default", coded, Params({{"Predictor", Int(12)}, {"Colors", MakeNull()}, {"Columns", Int(2)}}), upDecoded},
        {"TIFF with defaults", tiff, Params({{"Predictor", Int(2)}, {"Columns", Int(3)}}), std::string{1, 2, 3}},
        {"a real Predictor is truncated", coded, Params({{"Predictor", std::make_shared<Object>(12.0)}, {"Columns", Int(2)}}), upDecoded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = c.data;
        PredictorDecode(data, c.params, &source);
        EXPECT_EQ(data, c.expected);
    }
}

TEST(PredictorDecodeTest, BadParametersRaise)
{
    // The first row fixes the order of the checks: Predictor 7 must be refused before Colors is
    // read, or the name there would raise a format error instead.
    const struct {
        const char* name;
        ObjectPtr params;
        const char* code;
        const char* function;
        int line;
    } cases[] = {
        {"Predictor 7 before a bad Colors", Params({{"Predictor", Int(7)}, {"Colors", MakeNameObject("x")}}),
         "Folian::ERR_PDF_STREAM_CORRUPTED", "Zorvane::Folian::COS::Filter::PredictorDecode", 188},
        {"a name as Predictor", Params({{"Predictor", MakeNameObject("Up")}}), "Folian::ERR_WRONG_FORMAT",
         "Zorvane::Folian::COS::Object::ToInt", 182},
        {"Colors 0", Params({{"Predictor", Int(12)}, {"Colors", Int(0)}}), "Folian::ERR_PDF_STREAM_CORRUPTED",
         "Zorvane::Folian::COS::Filter::PredictorDecode", 209},
        {"BitsPerComponent 3", Params({{"Predictor", Int(2)}, {"BitsPerComponent", Int(3)}}),
         "Folian::ERR_PDF_STREAM_CORRUPTED", "Zorvane::Folian::COS::Filter::PredictorDecode", 240},
        {"Columns -4", Params({{"Predictor", Int(10)}, {"Columns", Int(-4)}}), "Folian::ERR_PDF_STREAM_CORRUPTED",
         "Zorvane::Folian::COS::Filter::PredictorDecode", 271},
        {"a reference without a document", Params({{"Predictor", MakeReference({5, 0})}}), "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::COS::Filter::DocPtr::operator ->", 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data{2, 1, 2};
        // No document is passed: direct values do not need one, and the row with a reference fails
        // at the point where it is asked for.
        EXPECT_TRUE(RaisesFrame([&] { PredictorDecode(data, c.params, nullptr); }, c.code, c.function, c.line));
        // The parameters are read and checked before UndoPredictor touches the bytes, so a refused
        // set leaves them as they were.
        EXPECT_EQ(data, (std::string{2, 1, 2}));
    }
}

TEST(PredictorDecodeTest, AReferenceLoopEnds)
{
    FakeSource source;
    // Objects 7 and 8 refer to each other, so no value is ever reached. Resolve has to give up
    // with a syntax error; without a bound on the chain this test would hang.
    source.Put({7, 0}, MakeReference({8, 0}));
    source.Put({8, 0}, MakeReference({7, 0}));
    std::string data{2, 1, 2};
    EXPECT_TRUE(RaisesFrame([&] { PredictorDecode(data, Params({{"Predictor", MakeReference({7, 0})}}), &source); },
                            "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::COS::Filter::Resolve", 27));
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
