#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Zorvane::Folian::COS::Filter {

class FilterOutput;

struct DCTDecodeParams {
    // The image entries the data must match.
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    // 8, or 1 for an image mask (which no JPEG matches).
    int Precision = 8;
    // False when "ColorTransform" is present but not a number; the value
    // itself never changes the samples.
    bool ColorTransformIsNumber = true;
};

// Decodes baseline or progressive JPEG data into interleaved 8-bit samples,
// rows top to bottom, in libjpeg's default output colour space (gray, RGB
// from YCbCr, CMYK as stored, also from YCCK), without further conversion.
// Writes Height x components x Width bytes into the output from its start
// and returns that count; `components` (when given) receives the count per
// pixel. A stream cut short decodes to full size, as libjpeg pads it.
//
// Raises "Folian::ERR_PDF_STREAM_CORRUPTED" from
// "Zorvane::Folian::COS::Filter::DCTDecode" when the frame's precision
// (line 317), width (321) or height (325) differs from the parameters, line
// 345 for a bad ColorTransform, and from
// "Zorvane::Folian::COS::Filter::DCT_error_exit" (line 40) for every fatal
// error of libjpeg (empty or corrupt data, no frame, out of memory). These
// come back from libjpeg through setjmp/longjmp; the JPEG object is gone
// before anything is raised. The header is checked before the output is
// ensured, and libjpeg's own working memory is held to the output limit.
std::size_t DecodeDCT(const unsigned char* input, std::size_t length, const DCTDecodeParams& params,
                      FilterOutput& out, int* components = nullptr);

struct DCTEncodeParams {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint8_t BitsPerComponent = 8;
    // "DeviceGray"/"G"/"CalGray", "DeviceRGB"/"RGB"/"CalRGB",
    // "DeviceCMYK"/"CalCMYK"/"CMYK".
    std::string_view ColorSpace;
    // Held to 1..100.
    std::int32_t Quality = 75;
};

// Compresses samples (one byte per component, interleaved, rows top to
// bottom) into a baseline JPEG without a JFIF marker, writing into the
// output from its start; returns the byte count.
// "Folian::ERR_INCONSISTENCY" from "Zorvane::Folian::COS::Filter::DCTEncode"
// (line 116) for another colour-space name, "Folian::ERR_PDF_OBJECT_DAMAGED"
// (line 123) when the input holds fewer than Width x Height x components
// bytes (or fewer bits than the bits per component say), libjpeg's fatal
// errors as for decoding (line 40).
std::size_t EncodeDCT(const unsigned char* input, std::size_t length, const DCTEncodeParams& params,
                      FilterOutput& out);

} // namespace Zorvane::Folian::COS::Filter
