#pragma once

#include <cstddef>
#include <cstdint>

namespace Zorvane::Vexel::Dwg {

// The 16-bit check of DWG sections and objects (reflected 0x8005 table).
std::uint16_t Crc16(const std::uint8_t* data, std::size_t count, std::uint16_t seed);

} // namespace Zorvane::Vexel::Dwg
