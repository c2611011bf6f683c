#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Masks and pre-blended images of image XObjects made ready for drawing.
// Every source is read only within its given size (rows past it read as
// zeros) and every output is checked against its size before anything is
// written.

namespace Zorvane::Folian::DAL::Helpers {

// The top-left region of a one-component image as one byte per sample,
// through its Decode pair ([0 1] and none decode nothing).
void ResampleAndDecodeImage(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t regionWidth,
                            std::uint32_t regionHeight, const std::vector<double>& decode, std::uint8_t bits,
                            std::uint32_t sourceStride, const std::uint8_t* source, std::size_t sourceSize,
                            std::uint32_t destinationStride, std::uint8_t* destination, std::size_t destinationSize);

// One byte per pixel of the top-left region: 0 where every component lies
// within its colour-key range (masked out), 255 elsewhere.
void GenerateColorKeyMask(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t regionWidth,
                          std::uint32_t regionHeight, std::uint8_t components, std::uint8_t bits,
                          std::int32_t sourceStride, const std::uint8_t* source, std::size_t sourceSize,
                          const std::vector<std::uint16_t>& colorKey, std::int32_t destinationStride,
                          std::uint8_t* destination, std::size_t destinationSize);

// The image with the pre-blending against its soft mask's Matte removed, in
// the image's own layout and the default Decode. Decode pairs given the
// wrong way round clamp as their ordered pair.
void DecodeAndDeblend(std::uint32_t width, std::uint32_t height, std::uint8_t components,
                      const std::vector<double>& decode, const std::vector<double>& matte, std::uint8_t bits,
                      const std::uint8_t* image, std::size_t imageSize, std::uint32_t maskWidth,
                      std::uint32_t maskHeight, const std::vector<double>& maskDecode, std::uint8_t maskBits,
                      const std::uint8_t* mask, std::size_t maskSize, std::uint8_t* output, std::size_t outputSize);

} // namespace Zorvane::Folian::DAL::Helpers
