// Written by vexel/writer/frame/make_frame.py from its tables; run it
// again after changing them, never edit this file.
#pragma once

#include <cstddef>

namespace Zorvane::Vexel::Frame {

// Byte lengths of the built-in texts.
inline constexpr std::size_t kHeaderLength = 13572;
inline constexpr std::size_t kHeader18Length = 13812;

// "$HANDSEED" and "$INSUNITS" are looked for in these windows of both
// headers (they stand at 3429 and 5722).
inline constexpr std::size_t kHandSeedFirst = 2929, kHandSeedLast = 3929;
inline constexpr std::size_t kInsUnitsFirst = 5222, kInsUnitsLast = 6222;

// The active viewport record, exactly here in "DXF/Header" and "DXF/Header18".
inline constexpr std::size_t kViewportAt = 8096;
inline constexpr std::size_t kViewport18At = 8336;

} // namespace Zorvane::Vexel::Frame
