#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quelm/Errors.h"

struct tiff;

namespace Zorvane::Folian::COS::Filter {

class FilterOutput;
struct TiffStreamEncIO;

// Lets libtiff write a whole TIFF file into the output (the scratch buffer
// in the filters, grown by doubling as libtiff writes) and cuts the encoded
// strip out of it afterwards. Two modes: Group 4 fax for CCITTFaxEncode,
// and LZW for LZWEncode (one row of bytes, no predictor).
//
// libtiff's client procedures never throw: they record frames and answer a
// status, and the adapter raises the recorded list right after the libtiff
// call has returned. Destruction closes the TIFF and never throws.
class TiffStreamEnc {
public:
    // Opens the TIFF for writing ("Folian::ERR_UNKNOWN", line 43).
    explicit TiffStreamEnc(FilterOutput& out);
    virtual ~TiffStreamEnc();
    TiffStreamEnc(const TiffStreamEnc&) = delete;
    TiffStreamEnc& operator=(const TiffStreamEnc&) = delete;

    // Fax mode: `data` holds `rows` packed rows of `width` pixels (1 bits
    // black, rows padded to bytes) and becomes their Group 4 code; the
    // outputs are the decode parameters that describe it. Data shorter than
    // the rows raise "Folian::ERR_WRONG_PARAM" (line 163) with both sizes;
    // bytes beyond them are ignored.
    void Encode(std::string& data, std::uint32_t width, std::uint32_t rows, std::int64_t& k, bool& endOfLine,
                bool& encodedByteAlign, std::uint32_t& columns, std::uint32_t& rowsOut, bool& endOfBlock);
    // LZW mode: `data` becomes the LZW code of its bytes.
    void Encode(std::string& data);
    // The common tail: writes the strip, flushes the directory and replaces
    // `data` by the strip as the directory's StripOffsets and
    // StripByteCounts place it in the file.
    void EncodeAndSave(std::string& data);

private:
    friend struct TiffStreamEncIO;

    FilterOutput& out_;
    tiff* tiff_ = nullptr;
    std::uint64_t position_ = 0;
    std::uint64_t end_ = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> writes_;
    Quelm::Errors errors_;
};

} // namespace Zorvane::Folian::COS::Filter
