#include "folian/filters/LZWCodec.h"

#include <cstring>
#include <memory>

#include "folian/filters/FilterOutput.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
// Codes 0 to 4096: a 12-bit stream can fill the table one entry beyond its
// widest code before an encoder without clear codes goes on.
constexpr int kTableSize = 4097;

// The decoder state in one flat block: the table is two fixed arrays, so a
// decode allocates once. Every table string is a stretch of the output
// already written (the string of the code before it and the first byte of
// the one after), so an entry is its place there and its length, and a
// code costs one copy.
class LZWDecoder {
public:
    LZWDecoder(const unsigned char* input, std::size_t length, std::int64_t earlyChange)
        : input_(input), length_(length), earlyChange_(earlyChange)
    {
    }

    // Decodes the whole input from its start into `out`; false with the
    // count in `produced`, or true when `capacity` was too small.
    bool Run(unsigned char* out, std::size_t capacity, std::size_t& produced);

private:
    void Clear()
    {
        nextCode_ = kFirstFreeCode;
        codeWidth_ = 9;
        firstCode_ = true;
    }
    // The next code of the current width, or -1 when the input ends first.
    int ReadCode()
    {
        if (bitCount_ < codeWidth_) {
            while (bitCount_ <= 56 && position_ < length_) {
                bits_ = (bits_ << 8) | input_[position_++];
                bitCount_ += 8;
            }
            if (bitCount_ < codeWidth_)
                return -1;
        }
        bitCount_ -= codeWidth_;
        return static_cast<int>((bits_ >> bitCount_) & ((1u << codeWidth_) - 1));
    }

    const unsigned char* input_;
    std::size_t length_;
    std::size_t position_ = 0;
    std::int64_t earlyChange_;
    std::uint64_t bits_ = 0;
    int bitCount_ = 0;
    int nextCode_ = kFirstFreeCode;
    int codeWidth_ = 9;
    bool firstCode_ = true;
    std::size_t start_[kTableSize];
    std::int32_t size_[kTableSize];
};

bool LZWDecoder::Run(unsigned char* out, std::size_t capacity, std::size_t& produced)
{
    position_ = 0;
    bits_ = 0;
    bitCount_ = 0;
    Clear();
    produced = 0;
    // The string of the code interpreted last.
    std::size_t previousStart = 0;
    std::size_t previousSize = 0;
    for (;;) {
        int code = ReadCode();
        while (code == kClearCode) {
            Clear();
            code = ReadCode();
        }
        if (code < 0 || code == kEndCode)
            break;
        // A full table without a clear code: start over, and read the code
        // just taken against the fresh table.
        if (nextCode_ >= kTableSize)
            Clear();

        std::size_t size;
        if (code < 256) {
            if (produced == capacity)
                return true;
            out[produced] = static_cast<unsigned char>(code);
            size = 1;
        } else if (firstCode_) {
            // Right after a clear only a byte code has a meaning.
            break;
        } else if (code < nextCode_) {
            size = static_cast<std::size_t>(size_[code]);
            if (capacity - produced < size)
                return true;
            const unsigned char* from = out + start_[code];
            if (size <= 16 && capacity - produced >= 16) {
                // Short strings, the common case: one fixed-size copy
                // through registers (its tail is overwritten later).
                unsigned char chunk[16];
                std::memcpy(chunk, from, 16);
                std::memcpy(out + produced, chunk, 16);
            } else {
                std::memcpy(out + produced, from, size);
            }
        } else if (code == nextCode_) {
            // The code being defined: the previous string and its first
            // byte.
            size = previousSize + 1;
            if (capacity - produced < size)
                return true;
            std::memcpy(out + produced, out + previousStart, previousSize);
            out[produced + previousSize] = out[previousStart];
        } else {
            break;
        }

        if (firstCode_) {
            firstCode_ = false;
        } else {
            start_[nextCode_] = previousStart;
            size_[nextCode_] = static_cast<std::int32_t>(previousSize + 1);
            ++nextCode_;
            // Compared as edge - code, which cannot overflow for any
            // EarlyChange value.
            const std::int64_t next = nextCode_;
            if (earlyChange_ == 512 - next)
                codeWidth_ = 10;
            else if (earlyChange_ == 1024 - next)
                codeWidth_ = 11;
            else if (earlyChange_ == 2048 - next)
                codeWidth_ = 12;
        }
        previousStart = produced;
        previousSize = size;
        produced += size;
    }
    return false;
}

} // namespace

std::size_t DecodeLZW(const unsigned char* input, std::size_t length, const LZWParams& params, FilterOutput& out)
{
    auto decoder = std::make_unique<LZWDecoder>(input, length, params.EarlyChange);
    std::size_t produced = 0;
    while (decoder->Run(out.Data(), out.Capacity(), produced))
        out.Grow();
    return produced;
}

} // namespace Zorvane::Folian::COS::Filter
