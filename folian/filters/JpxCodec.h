#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Zorvane::Folian::COS::Filter {

class FilterOutput;

// The JPEG 2000 core: coded bytes in, interleaved 8-bit samples out, no COS
// objects. What the image dictionary says comes in as plain values, what the
// codestream says goes back in JpxImageInfo for the filter to write down.

struct JpxDecodeParams {
    // The image dictionary's Width and Height, which the codestream must match.
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    // Deliver the first opacity channel apart (into JpxImageInfo::Alpha);
    // otherwise opacity channels are dropped.
    bool KeepAlpha = false;
};

struct JpxImageInfo {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Components = 0; // interleaved in the output: the colour channels
    std::uint32_t Bits = 8;
    std::uint32_t ColorSpaceCode = 0; // JpxStream::ColorSpaceName gives its family
    std::string ICCProfile;           // empty when the file has none
    bool HasAlpha = false;
    bool AlphaPremultiplied = false;
    std::string Alpha; // Width x Height bytes when kept
};

// Decodes into the output from its start and returns the number of bytes
// written, Width x Height x Components. The output is made large enough for
// the whole image before any sample is written (within the limits: beyond
// them "Folian::ERR_NOT_ENOUGH_MEMORY"). A size that differs from the
// dictionary's raises "Folian::ERR_PDF_OBJECT_DAMAGED" (lines 1030 and 1035
// of JPXDecode) before any sample is written; the adapter's frames
// (JpxStream.h) pass through.
std::size_t DecodeJpx(const unsigned char* data, std::size_t length, const JpxDecodeParams& params, FilterOutput& out,
                      JpxImageInfo& info);

} // namespace Zorvane::Folian::COS::Filter
