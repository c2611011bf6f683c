#pragma once

#include <cstdint>
#include <string>

#include "folian/filters/DocPtr.h"

namespace Zorvane::Folian::COS::Filter {

// Replaces JPEG data by its 8-bit samples (DCTCodec.h for the layout and
// the errors of the data). The stream's own dictionary must give "Width"
// ("W") and "Height" ("H"), numbers of at least 1, and "BitsPerComponent"
// ("BPC", then 8) or "ImageMask" ("IM") true; "ColorTransform" of the
// parameters must be a number when present and changes nothing. Frames of
// "Zorvane::Folian::COS::Filter::DCTDecode": Width missing 194, not a number
// 202, below 1 210; Height 221, 229, 237; BitsPerComponent not a number 255,
// not 8 261 ("Folian::ERR_IMG_UNRECOGNIZED_FORMAT"); ImageMask not a boolean
// 280; neither entry 293. Every entry is resolved before the scratch buffer
// is taken; on failure the data is unchanged.
void DCTDecode(std::string& data, Object& stream, const ObjectPtr& params, DocPtr doc);

// Replaces samples (one byte per component, the colour space's component
// count per pixel) by a baseline JPEG of the quality given (held to
// 1..100), without a JFIF marker. Errors as EncodeDCT (DCTCodec.h); on
// failure the data is unchanged. Under the scratch-buffer lock.
void DCTEncode(std::string& data, std::uint32_t width, std::uint32_t height, std::uint8_t bitsPerComponent,
               const std::string& colorSpace, std::int32_t quality);

} // namespace Zorvane::Folian::COS::Filter
