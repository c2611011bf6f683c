#pragma once

#include <cstddef>
#include <cstdint>

namespace Zorvane::Folian::COS::Filter {

class FilterOutput;

// The JBIG2 core: the segments of one embedded JBIG2 stream (the global
// segments first) in, the rows of its single page out, (width + 7) / 8
// bytes each, 0 for black, as a PDF image mask or 1-bit gray image expects
// them. Returns the number of bytes written from the output's start. The
// output is made large enough for the page before any row is stored
// (within the limits: beyond them "Folian::ERR_NOT_ENOUGH_MEMORY"). The
// adapter's frames (Jbig2Stream.h) pass through.
// The first globalsLength bytes are the global segments, which are decoded
// first, in a context of their own.
// `width` and `height`, when not 0, are the image's size: the page and each
// region may not be larger ("Folian::ERR_PDF_OBJECT_DAMAGED" from
// Jbig2Stream::GetProperties, before jbig2dec allocates for them), nor may
// all bitmaps together pass the JBIG2 pixel limits (the same error, before
// jbig2dec decodes the first bitmap beyond), and an image beyond the
// decoded-size limit is refused before decoding.
std::size_t DecodeJbig2(const unsigned char* data, std::size_t length, std::size_t globalsLength, FilterOutput& out,
                        std::uint32_t width = 0, std::uint32_t height = 0);

} // namespace Zorvane::Folian::COS::Filter
