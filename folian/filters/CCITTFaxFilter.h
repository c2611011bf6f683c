#pragma once

#include <cstdint>
#include <string>

#include "folian/filters/DocPtr.h"

namespace Zorvane::Folian::COS::Filter {

// Decodes a "CCITTFaxDecode" ("CCF") stream or inline image into 1-bit
// rows of the image's size, 0 for black unless BlackIs1 (CcittFaxCodec.h).
// The decode parameters ("K", "EndOfLine", "EncodedByteAlign", "Columns",
// "Rows", "EndOfBlock", "BlackIs1", full names only) and the image entries
// ("Width"/"W", "Height"/"H", "BitsPerComponent"/"BPC", "ImageMask"/"IM")
// are read and resolved before the scratch buffer is taken: Width and
// Height must be numbers of at least 1 ("Folian::ERR_PDF_OBJECT_DAMAGED" or
// "Folian::ERR_PDF_SYNTAX"), BitsPerComponent 1 or ImageMask true
// ("Folian::ERR_IMG_UNRECOGNIZED_FORMAT", "Folian::ERR_PDF_STREAM_CORRUPTED"),
// Columns within 1..Quelm::GetLimits().ccittColumns ("Folian::ERR_PDF_OBJECT_DAMAGED").
// On failure the data is unchanged.
void CCITTFaxDecode(std::string& data, Object& stream, const ObjectPtr& params, DocPtr doc);

// Codes packed 1-bit rows (0 = black) as Group 4 for the inline-image
// encoder: `data` becomes the code and `params` a new dictionary of the
// decode parameters that differ from PDF's defaults ("K" -1, "Columns"
// unless 1728, "Rows" unless 0, "EndOfBlock" false). Data too short for the
// image raises "Folian::ERR_PDF_OBJECT_DAMAGED" (line 1146); on failure the
// data is unchanged.
void CCITTFaxEncode(std::string& data, ObjectPtr& params, std::uint32_t width, std::uint32_t height,
                    std::uint8_t bitsPerComponent);

} // namespace Zorvane::Folian::COS::Filter
