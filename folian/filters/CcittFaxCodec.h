#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "folian/filters/CcittFaxParams.h"

namespace Zorvane::Folian::COS::Filter {

class FilterOutput;

// The CCITT fax cores: bytes and plain parameters, no COS objects. Both run
// libtiff's fax codec over a TIFF file that exists only in memory
// (TiffStreamDec.h, TiffStreamEnc.h).

// Decodes Group 3 or Group 4 data into the output from its start and
// returns the image's size, (width + 7) / 8 bytes a row for `height` rows,
// 0 bits black unless BlackIs1. libtiff decodes first; when it fails, for
// whatever reason, the library's own row decoder (CcittRowDecoder.h) takes
// over. Rows of Columns pixels are fitted to the image's width, and rows
// the data does not hold are white, so the result always has the image's
// size. Columns must lie in 1..Quelm::GetLimits().ccittColumns ("Folian::ERR_WRONG_PARAM"
// otherwise); an image beyond the limits raises
// "Folian::ERR_NOT_ENOUGH_MEMORY".
std::size_t DecodeCcittFax(const unsigned char* data, std::size_t length, const CcittFaxParams& params,
                           std::int32_t width, std::int32_t height, FilterOutput& out);

// Codes `height` packed rows of `width` pixels (1 bits black, rows padded
// to bytes) as Group 4: `data` becomes the code, `used` the parameters that
// describe it (K -1, Columns, Rows, EndOfLine false, EndOfBlock false).
// Failures of the adapter pass through.
void EncodeCcittFax(std::string& data, std::uint32_t width, std::uint32_t height, FilterOutput& out,
                    CcittFaxParams& used);

} // namespace Zorvane::Folian::COS::Filter
