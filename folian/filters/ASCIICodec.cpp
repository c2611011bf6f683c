/*
 * Decodes and encodes three stream formats: hex text, base-85 text and run-length bytes. Each
 * function reads the whole input in one pass, writes into the caller's FilterOutput and returns
 * the number of bytes written, which is the only record of how much of the buffer counts. Where
 * the output size can be bounded up front the buffer is sized once; elsewhere it grows in the
 * loop, and the pointer and capacity must then be fetched again. The text decoders share one
 * lookup table, and malformed input is reported through Raise.
 */
#include "folian/filters/ASCIICodec.h"

#include <cstdint>
#include <cstring>

#include "folian/ErrorCodes.h"
#include "folian/filters/FilterOutput.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

// The names given to Raise. They differ from the functions here: DecodeASCIIHex reports itself as
// ASCIIHexDecode.
constexpr const char* kASCIIHexDecode = "Zorvane::Folian::COS::Filter::ASCIIHexDecode";
constexpr const char* kASCII85Decode = "Zorvane::Folian::COS::Filter::ASCII85Decode";
constexpr const char* kRunLengthDecode = "Zorvane::Folian::COS::Filter::RunLengthDecode";

// Byte classes of both text decoders in one table: a digit's value, or one
// of the markers below.
constexpr std::uint8_t kWhite = 0xF0;
// Both markers lie above the largest digit values, 15 and 84, so one comparison tells a digit from
// the rest.
constexpr std::uint8_t kOther = 0xFF;

struct ByteTable {
    std::uint8_t hex[256];
    std::uint8_t base85[256];
};

// The order matters: everything starts as kOther, then white space and digits overwrite their own
// entries. The end marks and 'z' stay kOther, so the decoders test for those characters
// themselves.
constexpr ByteTable MakeTable()
{
    ByteTable t{};
    for (int c = 0; c < 256; ++c) {
        t.hex[c] = kOther;
        t.base85[c] = kOther;
    }
    // The six PDF white-space bytes, for both decoders: producers put tabs
    // and form feeds between ASCII85 groups too.
    for (int c : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) {
        t.hex[c] = kWhite;
        t.base85[c] = kWhite;
    }
    for (int c = '0'; c <= '9'; ++c)
        t.hex[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        t.hex[c] = static_cast<std::uint8_t>(c - 'A' + 10);
        t.hex[c + 'a' - 'A'] = static_cast<std::uint8_t>(c - 'A' + 10);
    }
    // '!' is 0 and 'u' is 84. The range includes '>', which is therefore an ordinary digit in base
    // 85 and ends only hex data.
    for (int c = '!'; c <= 'u'; ++c)
        t.base85[c] = static_cast<std::uint8_t>(c - '!');
    return t;
}

constexpr ByteTable kTable = MakeTable();

constexpr char kHexDigits[] = "0123456789abcdef";

} // namespace

// Holds the first digit of a pair in `high`, with -1 for none, so white space may fall between the
// two digits of a byte.
std::size_t DecodeASCIIHex(const unsigned char* input, std::size_t length, FilterOutput& out)
{
    // An output byte uses up at least two input bytes, two digits or a digit and '>', so this is
    // enough and the loop needs no capacity check.
    unsigned char* dst = out.Ensure(length / 2 + length % 2);
    std::size_t written = 0;
    int high = -1;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = input[i];
        const std::uint8_t value = kTable.hex[c];
        if (value < 16) {
            if (high < 0) {
                high = value;
            } else {
                dst[written++] = static_cast<unsigned char>((high << 4) | value);
                high = -1;
            }
        } else if (value == kWhite) {
            continue;
        } else if (c == '>') {
            // An odd last digit counts as if a 0 followed: "7>" gives 0x70. What comes after '>'
            // is not read.
            if (high >= 0)
                dst[written++] = static_cast<unsigned char>(high << 4);
            return written;
        } else {
            // The byte is reported as a signed number: 0xE9 appears as -23.
            Raise(ERR_PDF_STREAM_CORRUPTED, kASCIIHexDecode, 109, ToWString(static_cast<int>(static_cast<signed char>(c))));
        }
    }
    // Input may end without '>'; a digit still waiting for its partner is then not written.
    return written;
}

std::size_t EncodeASCIIHex(const unsigned char* input, std::size_t length, FilterOutput& out)
{
    unsigned char* dst = out.Ensure(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        dst[2 * i] = static_cast<unsigned char>(kHexDigits[input[i] >> 4]);
        dst[2 * i + 1] = static_cast<unsigned char>(kHexDigits[input[i] & 0x0F]);
    }
    return length * 2;
}

// Collects up to five digits into a number and writes its top digits - 1 bytes, so a full group
// gives four and a shorter last group one to three.
std::size_t DecodeASCII85(const unsigned char* input, std::size_t length, FilterOutput& out)
{
    if (length == 0)
        return 0;
    // This also keeps length - 2 below from wrapping round.
    if (length < 3)
        Raise(ERR_PDF_STREAM_CORRUPTED, kASCII85Decode, 120);
    // A first estimate, not a bound: each 'z' expands to four bytes, so "zzzz~>" has 6 bytes and
    // yields 16.
    unsigned char* dst = out.Ensure(length - 2);
    std::size_t capacity = out.Capacity();
    std::size_t written = 0;
    std::size_t i = 0;
    bool end = false;
    while (!end) {
        // Five digits can reach 85^5 - 1 = 4437053124, more than 32 bits hold, so the sum is kept
        // in 64 and checked afterwards.
        std::uint64_t value = 0;
        int digits = 0;
        while (digits < 5) {
            if (i == length) {
                end = true;
                break;
            }
            const unsigned char c = input[i++];
            const std::uint8_t digit = kTable.base85[c];
            if (digit < 85) {
                value = value * 85 + digit;
                ++digits;
            } else if (digit == kWhite) {
                continue;
            } else if (c == 'z') {
                // 'z' stands for a whole group of zeros and is valid only between groups. Setting
                // digits to 5 with value still 0 produces the four zero bytes.
                if (digits != 0)
                    Raise(ERR_PDF_STREAM_CORRUPTED, kASCII85Decode, 153);
                digits = 5;
            } else if (c == '~') {
                // '~' alone ends the data; the byte after it is not examined.
                end = true;
                break;
            } else {
                Raise(ERR_PDF_STREAM_CORRUPTED, kASCII85Decode, 166);
            }
        }
        if (digits == 0)
            break;
        // One digit carries less than a byte, so it cannot stand as a group.
        if (digits == 1)
            Raise(ERR_PDF_STREAM_CORRUPTED, kASCII85Decode, 177);
        // Missing digits count as 84, the highest, because the encoder cut them off and the top
        // bytes must not come out too low. The byte 0x4D is encoded as "9`": padded with 84s it
        // decodes to 0x4D, with zeros it would give 0x4C.
        for (int pad = digits; pad < 5; ++pad)
            value = value * 85 + 84;
        // "s8W-!" is exactly 0xFFFFFFFF; a group above it is an error.
        if (value > 0xFFFFFFFFu)
            Raise(ERR_PDF_STREAM_CORRUPTED, kASCII85Decode, 195);
        const std::size_t bytes = static_cast<std::size_t>(digits - 1);
        while (written + bytes > capacity) {
            dst = out.Grow();
            capacity = out.Capacity();
        }
        for (std::size_t b = 0; b < bytes; ++b)
            dst[written + b] = static_cast<unsigned char>(value >> (24 - 8 * b));
        written += bytes;
    }
    return written;
}

std::size_t EncodeASCII85(const unsigned char* input, std::size_t length, FilterOutput& out)
{
    // Five digits for every four bytes, one extra for a partial group, and the end mark all fit: 7
    // bytes need 5 + 4 + 2 = 11 and get 14.
    unsigned char* dst = out.Ensure(length + length / 4 + 1 + 5);
    std::size_t written = 0;
    std::size_t i = 0;
    // Digits come out lowest first, so they are filled in from the back; `count` then keeps the
    // leading ones.
    const auto putDigits = [&](std::uint32_t value, int count) {
        char digits[5];
        for (int d = 4; d >= 0; --d) {
            digits[d] = static_cast<char>('!' + value % 85);
            value /= 85;
        }
        std::memcpy(dst + written, digits, static_cast<std::size_t>(count));
        written += static_cast<std::size_t>(count);
    };
    for (; i + 4 <= length; i += 4) {
        const std::uint32_t value = (std::uint32_t(input[i]) << 24) | (std::uint32_t(input[i + 1]) << 16) |
                                    (std::uint32_t(input[i + 2]) << 8) | std::uint32_t(input[i + 3]);
        // The short form is for full groups only: a last group of one zero byte is written "!!",
        // since 'z' would decode to four bytes.
        if (value == 0)
            dst[written++] = 'z';
        else
            putDigits(value, 5);
    }
    // One to three bytes are left. They are filled up with zero bytes, and one digit more than
    // their number is written, which tells the decoder how many were real.
    if (i < length) {
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < 4; ++b)
            value = (value << 8) | (i + b < length ? input[i + b] : 0u);
        putDigits(value, static_cast<int>(length - i) + 1);
    }
    dst[written++] = '~';
    dst[written++] = '>';
    return written;
}

// A code below 128 is followed by code + 1 bytes to copy, one above 128 by a byte to repeat 257 -
// code times: 02 41 42 43 gives "ABC", FE 41 gives "AAA". 128 ends the data, as does the end of
// the input between codes.
std::size_t DecodeRunLength(const unsigned char* input, std::size_t length, FilterOutput& out)
{
    unsigned char* dst = out.Data();
    std::size_t capacity = out.Capacity();
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < length) {
        const unsigned code = input[i++];
        if (code == 128)
            break;
        const std::size_t count = code < 128 ? code + 1 : 257 - code;
        if (code < 128) {
            // Written as a subtraction because i never exceeds length here, so it cannot wrap.
            // Checked before the copy, which would otherwise read past the input.
            if (length - i < count)
                Raise(ERR_PDF_STREAM_CORRUPTED, kRunLengthDecode, 102);
        } else if (i == length) {
            Raise(ERR_PDF_STREAM_CORRUPTED, kRunLengthDecode, 120);
        }
        while (written + count > capacity) {
            dst = out.Grow();
            capacity = out.Capacity();
        }
        if (code < 128) {
            std::memcpy(dst + written, input + i, count);
            i += count;
        } else {
            std::memset(dst + written, input[i++], count);
        }
        written += count;
    }
    return written;
}

// Takes a run wherever two or more equal bytes start, otherwise a literal: "AAB" becomes FF 41 00
// 42 80.
std::size_t EncodeRunLength(const unsigned char* input, std::size_t length, FilterOutput& out)
{
    unsigned char* dst = out.Data();
    std::size_t capacity = out.Capacity();
    std::size_t written = 0;
    // Room for a code, up to 128 bytes and the end byte.
    const auto reserve = [&](std::size_t bytes) {
        while (written + bytes + 1 > capacity) {
            dst = out.Grow();
            capacity = out.Capacity();
        }
    };
    std::size_t i = 0;
    while (i < length) {
        std::size_t run = 1;
        // The limit is 128 because 257 - 128 = 129 is the lowest repeat code; a run of 129 would
        // come out as the end byte.
        while (run < 128 && i + run < length && input[i + run] == input[i])
            ++run;
        if (run >= 2) {
            reserve(2);
            dst[written++] = static_cast<unsigned char>(257 - run);
            dst[written++] = input[i];
            i += run;
            continue;
        }
        // A literal ends before the first byte equal to its predecessor,
        // which stays in the literal.
        std::size_t literal = 1;
        // In "ABBB" the literal is "AB" and the remaining "BB" becomes a run; in "ABBC" the second
        // B starts a new literal, "BC".
        while (literal < 128 && i + literal < length && input[i + literal] != input[i + literal - 1])
            ++literal;
        reserve(literal + 1);
        dst[written++] = static_cast<unsigned char>(literal - 1);
        std::memcpy(dst + written, input + i, literal);
        written += literal;
        i += literal;
    }
    // Needed for empty input, where the loop has reserved nothing; the output is then the end byte
    // alone.
    reserve(0);
    dst[written++] = 128;
    return written;
}

} // namespace Zorvane::Folian::COS::Filter
