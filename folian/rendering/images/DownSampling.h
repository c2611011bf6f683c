#pragma once

#include <cstddef>
#include <cstdint>

namespace Zorvane::Folian::DAL::Rendering {

// Block averages of width x height samples of `components` components and
// `bits` bits (rows start on a byte boundary; `sourceSize` bytes, missing
// ones read as 0) into ceil(width / fx) x ceil(height / fy) 8-bit samples,
// components interleaved, rows one after the other. Samples are scaled to
// 0..255 first; an indexed image keeps each block's first index, since an
// average of indices names another colour. The two unused arguments are
// passed as 0. Bad arguments raise "Folian::ERR_WRONG_PARAM".
void DownSampling(const std::uint8_t* source, std::size_t sourceSize, std::uint8_t* destination, std::int64_t width,
                  std::int64_t height, int, int, int components, int bits, int fx, int fy, bool indexed);

} // namespace Zorvane::Folian::DAL::Rendering
