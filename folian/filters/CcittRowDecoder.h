#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "folian/filters/CcittFaxParams.h"

namespace Zorvane::Folian::COS::Filter {

// The library's own CCITT fax decoder, the fallback when libtiff refuses
// the data: Group 3 one-dimensional (T.4 Modified Huffman), Group 3
// two-dimensional (T.4 Modified READ) and Group 4 (T.6), decoded row by row
// and handed out a byte at a time. Rows are packed most significant bit
// first, each starting on a byte boundary, 1 for white (0 when BlackIs1),
// the bits after the last pixel 0 before that inversion. With
// EncodedByteAlign and EndOfLine, the zero fill before each end-of-line
// code is skipped up to the code before the row is aligned.
//
// Made to go on over damaged data: a run code in no table costs one bit and
// counts as a run of 1, rows of the wrong length are cut or completed, and
// only a missing mode code ends the image early. Positions are 32-bit and
// every store into the two line buffers is checked: damaged data that would
// leave them (runs of 0 or of the end-of-line pattern, vertical-left codes
// at a row's start) ends the image as a missing mode code does. Columns
// outside 1..Quelm::GetLimits().ccittColumns give an empty image.
//
// Never raises; touches no shared state. The input is not owned and must
// outlive the decoder.
class CcittRowDecoder {
public:
    CcittRowDecoder(const CcittFaxParams& params, const unsigned char* input, std::size_t length);

    // The next byte (0 to 255), or -1 once the image has ended.
    std::int32_t ReadByte();
    // ReadByte into `out` until the image ends or `capacity` bytes are
    // written; returns the count.
    std::size_t Read(unsigned char* out, std::size_t capacity);

    // Bytes taken from the input so far.
    std::size_t InputPosition() const { return position_; }
    // True once no further row will be decoded.
    bool Ended() const { return end_; }

private:
    // The next n bits (1 to 13) without consuming them, zero-filled when the
    // input ends inside them; -1 when no bit is left.
    std::int32_t PeekBits(int n);
    void Consume(int n);
    std::int16_t WhiteRunCode();
    std::int16_t BlackRunCode();
    // A run of make-up codes closed by a terminating code (or an end of
    // line, -2).
    std::int32_t ReadRun(bool white);
    int ModeCode();
    // Zero fill and an end-of-line code: consumed, true; otherwise nothing
    // is consumed.
    bool TakeFillAndEndOfLine();

    // Decodes the next row into row_; false when the image ends instead.
    bool DecodeRow();
    bool DecodeTwoDimensional();
    bool DecodeOneDimensional();
    bool Store(std::int32_t index, std::int64_t position);
    void EndOfRow();
    void Render(std::int32_t last);

    const unsigned char* input_;
    std::size_t length_;
    std::size_t position_ = 0;
    std::uint32_t bits_ = 0;
    int bitCount_ = 0;

    std::int32_t k_;
    bool endOfLine_;
    bool encodedByteAlign_;
    std::int32_t columns_;
    std::int32_t rows_;
    bool endOfBlock_;
    bool blackIs1_;

    // Changing-element positions: 0, then each colour change, closed by
    // columns; runs between them alternate white (even index) and black.
    std::vector<std::int32_t> reference_;
    std::vector<std::int32_t> coding_;
    std::int32_t a0_ = 0;

    bool end_ = false;
    bool started_ = false;
    bool nextLine2D_;
    std::int32_t row_ = 0;

    std::vector<unsigned char> rowBytes_;
    std::size_t rowPos_ = 0;
    std::size_t rowLength_ = 0;
};

} // namespace Zorvane::Folian::COS::Filter
