/*
 * Decodes Group 3 and Group 4 fax data one row at a time into packed bytes. Reading pulls a row
 * when the last one is used up: the run or mode codes become a list of colour-change positions,
 * the codes between rows are taken, and the list is painted into bytes. The list of one row is the
 * reference for the next two-dimensional row, so rows can only be decoded in order. All steps
 * share one bit buffer, filled by peeking and emptied by consuming. Damaged data raises no error
 * here: a row is repaired where possible, otherwise the output ends.
 */
#include "folian/filters/CcittRowDecoder.h"

#include <algorithm>
#include <cstring>

#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

// The run-length codes of ITU-T T.4 as written there, most significant bit
// first, and the two-dimensional mode codes of T.4 and T.6.
struct CodeText {
    // Written as the digits 0 and 1; the length of the text is the length of the code, so leading
    // zeros count.
    const char* bits;
    std::int16_t value;
};

// Below 64, so ReadRun adds it and ends the run: an end-of-line code inside a row moves the
// position back by 2, and Render evens that out.
constexpr std::int16_t kEndOfLineRun = -2;

// Values below 64 end a run, multiples of 64 are make-up codes that need another code after them.
// The longest code here has 9 bits; the shared ones bring the table to 12.
constexpr CodeText kWhiteCodes[] = {
    {"00110101", 0},      {"000111", 1},        {"0111", 2},          {"1000", 3},          {"1011", 4},
    {"1100", 5},          {"1110", 6},          {"1111", 7},          {"10011", 8},         {"10100", 9},
    {"00111", 10},        {"01000", 11},        {"001000", 12},       {"000011", 13},       {"110100", 14},
    {"110101", 15},       {"101010", 16},       {"101011", 17},       {"0100111", 18},      {"0001100", 19},
    {"0001000", 20},      {"0010111", 21},      {"0000011", 22},      {"0000100", 23},      {"0101000", 24},
    {"0101011", 25},      {"0010011", 26},      {"0100100", 27},      {"0011000", 28},      {"00000010", 29},
    {"00000011", 30},     {"00011010", 31},     {"00011011", 32},     {"00010010", 33},     {"00010011", 34},
    {"00010100", 35},     {"00010101", 36},     {"00010110", 37},     {"00010111", 38},     {"00101000", 39},
    {"00101001", 40},     {"00101010", 41},     {"00101011", 42},     {"00101100", 43},     {"00101101", 44},
    {"00000100", 45},     {"00000101", 46},     {"00001010", 47},     {"00001011", 48},     {"01010010", 49},
    {"01010011", 50},     {"01010100", 51},     {"01010101", 52},     {"00100100", 53},     {"00100101", 54},
    {"01011000", 55},     {"01011001", 56},     {"01011010", 57},     {"01011011", 58},     {"01001010", 59},
    {"01001011", 60},     {"00110010", 61},     {"00110011", 62},     {"00110100", 63},     {"11011", 64},
    {"10010", 128},       {"010111", 192},      {"0110111", 256},     {"00110110", 320},    {"00110111", 384},
    {"01100100", 448},    {"01100101", 512},    {"01101000", 576},    {"01100111", 640},    {"011001100", 704},
    {"011001101", 768},   {"011010010", 832},   {"011010011", 896},   {"011010100", 960},   {"011010101", 1024},
    {"011010110", 1088},  {"011010111", 1152},  {"011011000", 1216},  {"011011001", 1280},  {"011011010", 1344},
    {"011011011", 1408},  {"010011000", 1472},  {"010011001", 1536},  {"010011010", 1600},  {"011000", 1664},
    {"010011011", 1728},
};

constexpr CodeText kBlackCodes[] = {
    {"0000110111", 0},     {"010", 1},            {"11", 2},             {"10", 3},             {"011", 4},
    {"0011", 5},           {"0010", 6},           {"00011", 7},          {"000101", 8},         {"000100", 9},
    {"0000100", 10},       {"0000101", 11},       {"0000111", 12},       {"00000100", 13},      {"00000111", 14},
    {"000011000", 15},     {"0000010111", 16},    {"0000011000", 17},    {"0000001000", 18},    {"00001100111", 19},
    {"00001101000", 20},   {"00001101100", 21},   {"00000110111", 22},   {"00000101000", 23},   {"00000010111", 24},
    {"00000011000", 25},   {"000011001010", 26},  {"000011001011", 27},  {"000011001100", 28},  {"000011001101", 29},
    {"000001101000", 30},  {"000001101001", 31},  {"000001101010", 32},  {"000001101011", 33},  {"000011010010", 34},
    {"000011010011", 35},  {"000011010100", 36},  {"000011010101", 37},  {"000011010110", 38},  {"000011010111", 39},
    {"000001101100", 40},  {"000001101101", 41},  {"000011011010", 42},  {"000011011011", 43},  {"000001010100", 44},
    {"000001010101", 45},  {"000001010110", 46},  {"000001010111", 47},  {"000001100100", 48},  {"000001100101", 49},
    {"000001010010", 50},  {"000001010011", 51},  {"000000100100", 52},  {"000000110111", 53},  {"000000111000", 54},
    {"000000100111", 55},  {"000000101000", 56},  {"000001011000", 57},  {"000001011001", 58},  {"000000101011", 59},
    {"000000101100", 60},  {"000001011010", 61},  {"000001100110", 62},  {"000001100111", 63},  {"0000001111", 64},
    {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256}, {"000000110011", 320}, {"000000110100", 384},
    {"000000110101", 448}, {"0000001101100", 512}, {"0000001101101", 576}, {"0000001001010", 640},
    {"0000001001011", 704}, {"0000001001100", 768}, {"0000001001101", 832}, {"0000001110010", 896},
    {"0000001110011", 960}, {"0000001110100", 1024}, {"0000001110101", 1088}, {"0000001110110", 1152},
    {"0000001110111", 1216}, {"0000001010010", 1280}, {"0000001010011", 1344}, {"0000001010100", 1408},
    {"0000001010101", 1472}, {"0000001011010", 1536}, {"0000001011011", 1600}, {"0000001100100", 1664},
    {"0000001100101", 1728},
};

// Make-up codes of both colours, and the end-of-line pattern standing in
// for a run.
constexpr CodeText kSharedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560}, {"000000000001", kEndOfLineRun},
};

// The order is used in arithmetic: DecodeTwoDimensional takes the distance from kVertical0, or
// from kVerticalL1 plus one, as the shift in pixels. Keep each group consecutive.
enum Mode : std::int16_t {
    kPass,
    kHorizontal,
    kVertical0,
    kVerticalR1,
    kVerticalR2,
    kVerticalR3,
    kVerticalL1,
    kVerticalL2,
    kVerticalL3,
    kNoMode = -1,
};

constexpr CodeText kModeCodes[] = {
    {"0001", kPass},          {"001", kHorizontal},     {"1", kVertical0},
    {"011", kVerticalR1},     {"000011", kVerticalR2},  {"0000011", kVerticalR3},
    {"010", kVerticalL1},     {"000010", kVerticalL2},  {"0000010", kVerticalL3},
};

struct Slot {
    std::uint8_t length; // 0: no code starts with these bits
    std::int16_t value;
};

// A direct lookup on the next `Width` bits. The codes are prefix-free, so
// one look at the widest code's bits finds the same code as trying the
// lengths from the shortest up.
template <int Width>
struct CodeTable {
    // Must start zeroed, since Add writes only the slots that belong to a code and length 0 marks
    // the rest.
    Slot slots[1 << Width];

    template <std::size_t N>
    void Add(const CodeText (&codes)[N])
    {
        Add(codes, N);
    }
    // Enters a code in every slot whose leading bits equal it. With Width 12, white "000111" is
    // pattern 7 of length 6, so it fills slots 7 << 6 = 448 to 511. No code may be longer than
    // Width, or the shift would be negative.
    void Add(const CodeText* codes, std::size_t count)
    {
        for (std::size_t c = 0; c < count; ++c) {
            const int length = static_cast<int>(std::strlen(codes[c].bits));
            int pattern = 0;
            for (int b = 0; b < length; ++b)
                pattern = (pattern << 1) | (codes[c].bits[b] - '0');
            const int first = pattern << (Width - length);
            for (int s = first; s < first + (1 << (Width - length)); ++s)
                slots[s] = {static_cast<std::uint8_t>(length), codes[c].value};
        }
    }
};

// Each width is the length of the longest code in that table: 12 for white through the shared
// codes, 13 for black and 7 for the modes.
struct Tables {
    CodeTable<12> white{};
    CodeTable<13> black{};
    CodeTable<7> modes{};
    Tables()
    {
        white.Add(kWhiteCodes);
        white.Add(kSharedCodes);
        black.Add(kBlackCodes);
        black.Add(kSharedCodes);
        modes.Add(kModeCodes);
    }
};

const Tables& GetTables()
{
    // Built on first use and constant from then on, so all decoders share it; C++ makes the
    // initialisation of a local static thread-safe.
    static const Tables tables;
    return tables;
}

// Positions stay far inside 32 bits whatever runs damaged data adds up.
constexpr std::int64_t kPositionBound = std::int64_t(1) << 30;

// Clamping before the cast keeps a sum of position and run within 32 bits, and leaves room to add
// or subtract a small shift.
std::int32_t Bounded(std::int64_t position)
{
    return static_cast<std::int32_t>(std::clamp(position, -kPositionBound, kPositionBound));
}

} // namespace

// Prepares a decoder whose first row can already be two-dimensional. A null input counts as empty.
// Group 4 starts with two-dimensional rows and stays there, Group 3 starts one-dimensional and may
// switch by tag bit.
CcittRowDecoder::CcittRowDecoder(const CcittFaxParams& params, const unsigned char* input, std::size_t length)
    : input_(input), length_(input ? length : 0), k_(params.K), endOfLine_(params.EndOfLine),
      encodedByteAlign_(params.EncodedByteAlign),
      columns_(params.Columns), rows_(params.Rows), endOfBlock_(params.EndOfBlock), blackIs1_(params.BlackIs1),
      nextLine2D_(params.K < 0)
{
    if (columns_ < 1 || std::int64_t(columns_) > Quelm::GetLimits().ccittColumns) {
        // With Columns out of range nothing is allocated, and the set end flag keeps DecodeRow
        // from running on the empty vectors.
        end_ = true;
        return;
    }
    reference_.assign(static_cast<std::size_t>(columns_) + 3, columns_);
    // Entry 0 is the row's start, and entry i + 1 is where run i ends; even runs are white. Filled
    // with columns and opened with 0, this describes an all-white row, the reference a first
    // two-dimensional row needs.
    coding_.assign(static_cast<std::size_t>(columns_) * 2 + 4, columns_);
    coding_[0] = 0;
    a0_ = 1;
    rowBytes_.resize((static_cast<std::size_t>(columns_) + 7) / 8);
}

// Returns the next n bits, first bit highest, without consuming them, and -1 only when no bit is
// left. The calls here ask for at most 13 bits, so at most 12 + 8 = 20 valid bits are held in the
// 32.
std::int32_t CcittRowDecoder::PeekBits(int n)
{
    while (bitCount_ < n) {
        if (position_ >= length_) {
            if (bitCount_ == 0)
                return -1;
            // Fewer than n bits remain, so zeros complete them on the right: 101 asked for as 12
            // bits gives 101000000000. This lets a short last code still be found.
            const std::uint32_t left = bits_ & ((1u << bitCount_) - 1);
            return static_cast<std::int32_t>(left << (n - bitCount_));
        }
        // Consumed bits are not cleared but move up and out, which is why results are masked.
        bits_ = (bits_ << 8) | input_[position_++];
        bitCount_ += 8;
    }
    return static_cast<std::int32_t>((bits_ >> (bitCount_ - n)) & ((1u << n) - 1));
}

// Drops only bits that PeekBits has already loaded; with none loaded it does nothing.
void CcittRowDecoder::Consume(int n)
{
    // A code found in the zero fill after the data's end consumes only what
    // is left.
    bitCount_ = std::max(bitCount_ - n, 0);
}

// Looks up one white code. At the end of the data it returns 1, a value that ends the run, so a
// one-dimensional row still advances to its width and finishes.
std::int16_t CcittRowDecoder::WhiteRunCode()
{
    const std::int32_t bits = PeekBits(12);
    if (bits < 0)
        return 1;
    const Slot slot = GetTables().white.slots[bits];
    if (slot.length == 0) {
        // Not a code: skip a bit and go on with a short run, so that
        // decoding always advances.
        Consume(1);
        return 1;
    }
    Consume(slot.length);
    return slot.value;
}

std::int16_t CcittRowDecoder::BlackRunCode()
{
    // One bit more than for white, because the longest black code has 13 bits.
    const std::int32_t bits = PeekBits(13);
    if (bits < 0)
        return 1;
    const Slot slot = GetTables().black.slots[bits];
    if (slot.length == 0) {
        Consume(1);
        return 1;
    }
    Consume(slot.length);
    return slot.value;
}

// Adds make-up codes until a code below 64 ends the run. White 200 is 192 then 8, "010111" and
// "10011"; a run of exactly 64 still needs the code for 0 after it.
std::int32_t CcittRowDecoder::ReadRun(bool white)
{
    std::int64_t total = 0;
    for (;;) {
        const std::int16_t code = white ? WhiteRunCode() : BlackRunCode();
        // Clamped at each step, so a long chain of make-up codes in damaged data cannot overflow
        // the total.
        total = std::clamp<std::int64_t>(total + code, -kPositionBound, kPositionBound);
        if (code < 64)
            return static_cast<std::int32_t>(total);
    }
}

int CcittRowDecoder::ModeCode()
{
    const std::int32_t bits = PeekBits(7);
    if (bits < 0)
        return kNoMode;
    const Slot slot = GetTables().modes.slots[bits];
    // An unknown pattern is left in the buffer and reported, unlike in the run codes: without a
    // mode the row cannot go on.
    if (slot.length == 0)
        return kNoMode;
    Consume(slot.length);
    return slot.value;
}

// Writes one change position. False means that the row has more changes than coding_ can hold, and
// the callers then give the row up.
bool CcittRowDecoder::Store(std::int32_t index, std::int64_t position)
{
    if (index < 0 || static_cast<std::size_t>(index) >= coding_.size())
        return false;
    coding_[static_cast<std::size_t>(index)] = Bounded(position);
    return true;
}

// Decodes a row against the one before it. b1 indexes the reference and keeps the parity opposite
// to a0_, so it points at a change to the other colour. Every mode consumes bits, and a missing
// mode ends the row with false, so the loop ends on any input.
bool CcittRowDecoder::DecodeTwoDimensional()
{
    const std::int32_t refSize = static_cast<std::int32_t>(reference_.size());
    // The previous row becomes the reference; it is closed by two entries
    // equal to columns, so that b1 can always step by two.
    std::int32_t i = 0;
    // Must run before coding_ is overwritten below. DecodeRow closes each row with an entry equal
    // to columns, which stops this loop; the size check leaves room for the two closing entries.
    while (coding_[static_cast<std::size_t>(i)] < columns_) {
        if (i + 2 >= refSize || i + 1 >= static_cast<std::int32_t>(coding_.size()))
            return false;
        reference_[static_cast<std::size_t>(i)] = coding_[static_cast<std::size_t>(i)];
        ++i;
    }
    reference_[static_cast<std::size_t>(i)] = columns_;
    reference_[static_cast<std::size_t>(i) + 1] = columns_;

    // Damaged data can drive b1 below 0 or past the end, so every read of the reference goes
    // through this check.
    const auto ref = [&](std::int32_t b, std::int32_t& value) {
        if (b < 0 || b >= refSize)
            return false;
        value = reference_[static_cast<std::size_t>(b)];
        return true;
    };
    // Moves b1 to the first reference change right of a0 with the colour
    // opposite to a0's (steps of two keep the colour).
    const auto advance = [&](std::int32_t& b1) {
        std::int32_t value = 0;
        for (;;) {
            if (!ref(b1, value))
                return false;
            if (value > coding_[static_cast<std::size_t>(a0_)] || value >= columns_)
                return true;
            b1 += 2;
        }
    };

    std::int32_t b1 = 1;
    // Kept apart from coding_[a0_] because pass mode moves the position without recording a
    // change. Only horizontal mode measures from it.
    std::int64_t a0Position = 0;
    a0_ = 0;
    coding_[0] = 0;
    while (coding_[static_cast<std::size_t>(a0_)] < columns_) {
        const int mode = ModeCode();
        std::int32_t b = 0;
        switch (mode) {
        // The run goes on below b2 in the same colour, so a0_ stays. With b1 at 4 and b2 at 7, a
        // following horizontal run of 5 ends at 12.
        case kPass: {
            if (!ref(b1, b))
                return false;
            if (b < columns_) {
                std::int32_t b2 = 0;
                if (!ref(b1 + 1, b2))
                    return false;
                a0Position = b2;
                b1 += 2;
            }
            break;
        }
        // Two runs follow, the first in the current colour. From position 0, runs of 3 and 2 store
        // the changes 3 and 5. Two entries are added, so the colour and the parity of b1 stay as
        // they were.
        case kHorizontal: {
            const bool white = (a0_ & 1) == 0;
            const std::int32_t first = ReadRun(white);
            const std::int32_t second = ReadRun(!white);
            if (!Store(a0_ + 1, a0Position + first))
                return false;
            ++a0_;
            if (!Store(a0_ + 1, std::int64_t(coding_[static_cast<std::size_t>(a0_)]) + second))
                return false;
            ++a0_;
            a0Position = coding_[static_cast<std::size_t>(a0_)];
            if (!advance(b1))
                return false;
            break;
        }
        case kVertical0:
        case kVerticalR1:
        case kVerticalR2:
        case kVerticalR3: {
            // The shift is 0 to 3 pixels right of b1: with b1 at 4, kVerticalR2 stores 6.
            if (!ref(b1, b) || !Store(a0_ + 1, std::int64_t(b) + (mode - kVertical0)))
                return false;
            ++a0_;
            a0Position = coding_[static_cast<std::size_t>(a0_)];
            // The colour has changed, so b1 moves by one to keep its parity opposite. At the row's
            // end there is nothing further to look for.
            if (b < columns_) {
                ++b1;
                if (!advance(b1))
                    return false;
            }
            break;
        }
        case kVerticalL1:
        case kVerticalL2:
        case kVerticalL3: {
            if (!ref(b1, b) || !Store(a0_ + 1, std::int64_t(b) - (mode - kVerticalL1 + 1)))
                return false;
            ++a0_;
            a0Position = coding_[static_cast<std::size_t>(a0_)];
            // Steps back, not forward, since the new change lies left of b1 and an earlier
            // reference change may still be to its right. With reference changes 4 and 5 and b1 at
            // 5, kVerticalL3 stores 2, and the next b1 is 4.
            --b1;
            if (!advance(b1))
                return false;
            break;
        }
        default:
            // No valid mode, which includes the end of the data: the row yields no bytes and
            // ReadByte ends the output.
            return false;
        }
    }
    return true;
}

// Runs alternate and start with white, so a row that begins black opens with a white run of 0.
// With 9 columns, runs of 4, 3 and 2 give the positions 0, 4, 7, 9.
bool CcittRowDecoder::DecodeOneDimensional()
{
    a0_ = 0;
    coding_[0] = 0;
    bool white = true;
    while (coding_[static_cast<std::size_t>(a0_)] < columns_) {
        const std::int32_t run = ReadRun(white);
        if (!Store(a0_ + 1, std::int64_t(coding_[static_cast<std::size_t>(a0_)]) + run))
            return false;
        ++a0_;
        white = !white;
    }
    return true;
}

bool CcittRowDecoder::TakeFillAndEndOfLine()
{
    // These three values are the whole reading state, so restoring them undoes any number of
    // skipped bits.
    const std::size_t position = position_;
    const std::uint32_t bits = bits_;
    const int bitCount = bitCount_;
    std::int32_t next = PeekBits(12);
    // The window slides bit by bit over zeros, so a 1 behind at least eleven of them shows up as
    // exactly 1. Any other value is no end-of-line code, and -1 means the data ran out.
    while (next == 0) {
        Consume(1);
        next = PeekBits(12);
    }
    if (next == 1) {
        Consume(12);
        return true;
    }
    position_ = position;
    bits_ = bits;
    bitCount_ = bitCount;
    return false;
}

// Takes what stands between two rows, in the order it is coded: fill, end-of-line code, tag bit,
// end of block. It must run before row_ is advanced, because the tests for the last row use the
// current index.
void CcittRowDecoder::EndOfRow()
{
    bool gotEndOfLine = false;
    if (encodedByteAlign_) {
        // Aligned rows behind required end-of-line codes carry their fill
        // before the code (the code ends on the byte boundary), so aligning
        // first would cut into a code that starts inside the byte.
        if (endOfLine_ && (endOfBlock_ || std::int64_t(row_) != std::int64_t(rows_) - 1))
            gotEndOfLine = TakeFillAndEndOfLine();
        // Bytes are loaded whole, so the remainder is the unread part of the current byte: 13
        // loaded bits become 8.
        bitCount_ -= bitCount_ % 8;
    }

    if (!endOfBlock_ && std::int64_t(row_) == std::int64_t(rows_) - 1) {
        // Without an end-of-block code, Rows alone marks the last row. With Rows 0 the comparison
        // is against -1 and never holds, so the data's end decides.
        end_ = true;
    } else if (!gotEndOfLine) {
        // Skips fill up to an end-of-line code, if one follows. Bits of the next row stay in
        // place, and running out of data sets the end.
        std::int32_t bits = PeekBits(12);
        while (bits == 0) {
            Consume(1);
            bits = PeekBits(12);
        }
        if (bits == 1) {
            Consume(12);
            gotEndOfLine = true;
        } else if (bits < 0) {
            end_ = true;
        }
    }

    if (!end_ && k_ > 0) {
        // A tag bit of 1 announces a one-dimensional row, 0 a two-dimensional one. Without mixed
        // coding nextLine2D_ keeps its value from the constructor.
        nextLine2D_ = PeekBits(1) == 0;
        Consume(1);
    }

    // End of block: six end-of-line codes close T.4 data, two T.6 data.
    if (endOfBlock_ && gotEndOfLine && PeekBits(12) == 1) {
        Consume(12);
        if (k_ > 0)
            Consume(1);
        // Two codes are already taken, so Group 3 has four left to pass over.
        if (k_ >= 0)
            for (int e = 0; e < 4; ++e) {
                // Called to load the bits that Consume drops; the values are not checked.
                PeekBits(12);
                Consume(12);
                if (k_ > 0) {
                    PeekBits(1);
                    Consume(1);
                }
            }
        end_ = true;
    }
}

// Paints white runs as 1 bits and leaves black at 0, then inverts everything for BlackIs1. For 10
// columns and positions 0, 3, 10 the bytes are 0xE0 and 0x00. Padding bits end up 0, or 1 after
// the inversion.
void CcittRowDecoder::Render(std::int32_t last)
{
    // Positions are made non-decreasing and held to the row, so a damaged
    // line still gives exactly one row of bytes.
    std::memset(rowBytes_.data(), 0, rowBytes_.size());
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < last && start < columns_; ++i) {
        // The loop condition keeps start below columns_, so the bounds of the clamp are in order.
        // A change left of start gives an empty run.
        const std::int32_t end = std::clamp(coding_[static_cast<std::size_t>(i) + 1], start, columns_);
        if ((i & 1) == 0 && end > start) {
            // Single bits up to a byte edge, then whole bytes, then the remaining bits: 3 to 21
            // sets bits 3 to 7, one full byte, and bits 16 to 20. A run inside one byte is
            // finished by the first loop.
            std::int32_t x = start;
            for (; x < end && (x & 7) != 0; ++x)
                rowBytes_[static_cast<std::size_t>(x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
            const std::int32_t whole = (end - x) >> 3;
            std::memset(rowBytes_.data() + (x >> 3), 0xFF, static_cast<std::size_t>(whole));
            for (x += whole * 8; x < end; ++x)
                rowBytes_[static_cast<std::size_t>(x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
        start = end;
    }
    if (blackIs1_)
        for (unsigned char& byte : rowBytes_)
            byte = static_cast<unsigned char>(~byte);
}

// Decodes, repairs and renders one row into rowBytes_. False means that no row came out; the bits
// read are not given back, so the caller must not try again.
bool CcittRowDecoder::DecodeRow()
{
    if (!started_) {
        // Data may open with fill bits and an end-of-line code, and for
        // mixed coding the first row's tag bit follows it.
        started_ = true;
        std::int32_t bits = PeekBits(12);
        while (bits == 0) {
            Consume(1);
            bits = PeekBits(12);
        }
        if (bits == 1) {
            Consume(12);
            if (encodedByteAlign_ && endOfLine_)
                bitCount_ -= bitCount_ % 8;
        }
        if (k_ > 0) {
            nextLine2D_ = PeekBits(1) == 0;
            Consume(1);
        }
    }

    if (!(nextLine2D_ ? DecodeTwoDimensional() : DecodeOneDimensional()))
        return false;

    // A row too long is cut back to its last change inside the row, one too
    // short is closed at the row's end.
    if (coding_[static_cast<std::size_t>(a0_)] > columns_) {
        // With 8 columns and positions 0, 5, 11 this steps back to 5, and the code below stores 8
        // after it, so the last run is trimmed and keeps its colour.
        while (a0_ > 0 && coding_[static_cast<std::size_t>(a0_)] > columns_)
            --a0_;
    }
    if (coding_[static_cast<std::size_t>(a0_)] != columns_) {
        // The closing entry must equal columns_, because the next two-dimensional row copies its
        // reference up to that value.
        if (!Store(a0_ + 1, columns_))
            return false;
        ++a0_;
    }

    EndOfRow();
    // Works from coding_ and a0_, which EndOfRow leaves alone.
    Render(a0_);
    ++row_;
    return true;
}

std::int32_t CcittRowDecoder::ReadByte()
{
    // Checked before end_, because EndOfRow may set end_ while the last row's bytes are still
    // waiting to be read.
    if (rowPos_ < rowLength_)
        return rowBytes_[rowPos_++];
    if (end_)
        return -1;
    if (!DecodeRow()) {
        // Emptying the row as well makes every later call return -1.
        end_ = true;
        rowPos_ = 0;
        rowLength_ = 0;
        return -1;
    }
    rowLength_ = rowBytes_.size();
    rowPos_ = 1;
    return rowBytes_[0];
}

// Copies whole stretches of rows and returns fewer bytes than asked for only when the rows end. A
// row cut off by the capacity continues in the next call.
std::size_t CcittRowDecoder::Read(unsigned char* out, std::size_t capacity)
{
    std::size_t written = 0;
    while (written < capacity) {
        if (rowPos_ >= rowLength_) {
            if (ReadByte() < 0)
                break;
            // ReadByte was called only to decode the next row; the byte it took is given back so
            // that the copy starts at the row's first byte.
            --rowPos_;
        }
        const std::size_t count = std::min(capacity - written, rowLength_ - rowPos_);
        std::memcpy(out + written, rowBytes_.data() + rowPos_, count);
        rowPos_ += count;
        written += count;
    }
    return written;
}

} // namespace Zorvane::Folian::COS::Filter
