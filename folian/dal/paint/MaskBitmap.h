#pragma once

#include <cstddef>
#include <cstdint>

#include "folian/adp/core/Memory.h"

namespace Zorvane::Folian::ADP {
class Stream_XObject_Image;
}

namespace Zorvane::Folian::DAL {

// The mask of an image XObject, 8 bits a pixel in rows of `width` bytes,
// from the first of: its Mask stream (a stencil mask: 255 where the image
// is painted), its colour-key ranges (0 where every component lies in its
// range), its soft mask (DeviceGray only, through its Decode). The mask
// keeps its source's size; it is not resampled to the image.
//
// The mask is written into a new block of the C allocator that replaces
// the caller's (`block`, `blockSize`; the old one is freed), and `mask`
// points at its first byte: it never points into the objects' data, which
// a later load may drop. Missing source rows read as zero samples. On an
// error the caller's block is left as it was; a mask above
// Limits::maskPixels raises "Folian::ERR_NOT_ENOUGH_RESOURCES" before
// anything is allocated.
void GenerateMaskBitmap(const ADP::SwapablePtr<ADP::Stream_XObject_Image>& image, std::uint32_t& width,
                        std::uint8_t& bits, std::uint32_t& rowLength, std::uint32_t& height, std::uint8_t*& block,
                        std::size_t& blockSize, const std::uint8_t*& mask);

} // namespace Zorvane::Folian::DAL
