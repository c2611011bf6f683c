#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quelm/Errors.h"

struct tiff;

namespace Zorvane::Folian::COS::Filter {

class FilterOutput;
struct TiffStreamDecIO;

// Shows libtiff a read-only TIFF file that exists only in memory: a header
// and first directory built here, followed by the untouched fax data, and
// has libtiff's fax codec decode its one strip into the output. The data is
// read in place, never copied; the caller keeps it alive.
//
// libtiff's client procedures never throw: they record frames and answer a
// status, and the adapter raises after the libtiff call has returned.
// Destruction closes the TIFF and never throws.
class TiffStreamDec {
public:
    // Makes room in the output for the larger of the strip and the expected
    // size and zeroes it, builds the header (14 entries, 15 with T4Options
    // when K > 0, sorted by tag) and opens the TIFF with the fax mode of the
    // flags. A failed open raises "Folian::ERR_UNKNOWN" (line 467), a fax
    // mode libtiff refuses the same (line 488).
    TiffStreamDec(const unsigned char* data, std::size_t length, FilterOutput& out, std::uint64_t expected,
                  std::int32_t columns, std::int32_t height, std::int32_t rowsPerStrip, std::int64_t k, bool blackIs1,
                  bool endOfLine, bool encodedByteAlign, bool endOfBlock);
    virtual ~TiffStreamDec();
    TiffStreamDec(const TiffStreamDec&) = delete;
    TiffStreamDec& operator=(const TiffStreamDec&) = delete;

    // Decodes the strip into the output from its start and returns its size:
    // min(rows per strip, height) rows of (columns + 7) / 8 bytes, 1 bits
    // black as the fax codec delivers them. A strip size of 0 raises
    // "Folian::ERR_UNKNOWN" (line 735), a failed decoding the same (742);
    // frames the client procedures recorded are raised instead.
    std::size_t Decode();

    // The header and first directory, as the virtual file begins.
    const std::vector<unsigned char>& Header() const { return header_; }

private:
    friend struct TiffStreamDecIO;

    void BuildHeader(std::int32_t columns, std::int32_t height, std::int32_t rowsPerStrip, std::int64_t k,
                     bool blackIs1);
    std::uint64_t Size() const { return header_.size() + length_; }

    std::vector<unsigned char> header_;
    const unsigned char* data_;
    std::size_t length_;
    FilterOutput& out_;
    tiff* tiff_ = nullptr;
    std::uint64_t position_ = 0;
    Quelm::Errors errors_;
};

} // namespace Zorvane::Folian::COS::Filter
