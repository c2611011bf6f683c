#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "quelm/Types.h"

class fipImage;

namespace Zorvane::Vexel {

// Export of pixel rows (top row first, engine colour models 0 to 4) through
// FreeImage, which the access layer keeps up. An alpha image, when given,
// is a plane of one byte per pixel, scaled to the image when its size
// differs. Every failure raises one frame, "Vexel::wrongParam" for bad
// arguments and "Vexel::unknown" when FreeImage refuses; a pixel span
// shorter than stride x height counts as no pixels.

// The FreeImage image of the rows: 8 bits for the gray models, 24 for the
// RGB models, 32 with an alpha image.
std::shared_ptr<fipImage> ImageToFI(std::uint32_t width, std::uint32_t stride, std::uint32_t height,
                                    std::int32_t colorModel, std::span<const std::uint8_t> pixels,
                                    std::uint32_t alphaWidth, std::uint32_t alphaStride, std::uint32_t alphaHeight,
                                    std::span<const std::uint8_t> alphaPixels);

// Writes the image file; the extension of the path chooses its format, and
// `format` (0 BMP, 1 JPEG, 2 GIF, 3 TIFF, 4 PNG) the save flags. Alpha needs
// format 2 or more. The path goes to the system as UTF-8. The file is
// written beside the path and renamed over it: a failed save ("Vexel::unknown",
// over the file system's frame when the write failed) leaves the path as it
// was.
void Save(std::uint32_t width, std::uint32_t stride, std::uint32_t height, std::int32_t colorModel,
          std::span<const std::uint8_t> pixels, std::uint32_t alphaWidth, std::uint32_t alphaStride,
          std::uint32_t alphaHeight, std::span<const std::uint8_t> alphaPixels, std::int32_t format,
          const Quelm::WString& path);

// The bytes of the image file in that format.
std::vector<std::uint8_t> Encode(std::uint32_t width, std::uint32_t stride, std::uint32_t height,
                                 std::int32_t colorModel, std::span<const std::uint8_t> pixels,
                                 std::uint32_t alphaWidth, std::uint32_t alphaStride, std::uint32_t alphaHeight,
                                 std::span<const std::uint8_t> alphaPixels, std::int32_t format);

// Copies h rows in reverse order (FreeImage keeps the bottom row first),
// between pixels of sb and db bits: equal depths up to 23 bits copy
// min(ss, ds) bytes a row; 24 to 24 and 24 to 32 turn R, G, B into B, G, R
// (the fourth byte of 32 left alone); 32 to 24 takes bytes 3, 2, 1 and
// 32 to 32 reverses the four. Other depths raise "Folian::ERR_WRONG_PARAM"
// (Data1-2: sb, db). Both buffers must hold their h rows.
void CopyFlipChannelsRows(std::uint32_t width, std::uint32_t sourceStride, std::uint32_t height,
                          std::uint32_t sourceBits, const std::uint8_t* source, std::uint32_t destinationStride,
                          std::uint32_t destinationBits, std::uint8_t* destination);

} // namespace Zorvane::Vexel
