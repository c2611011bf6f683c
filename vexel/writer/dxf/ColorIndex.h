#pragma once

#include <cstdint>

namespace Zorvane::Vexel {

// One palette entry, each channel on a 0 to 255 scale.
struct ACIColor {
    double r = 0, g = 0, b = 0;
};

// The 256 entries of the AutoCAD Color Index palette; entry 0 is unused.
const ACIColor* GetACIPalette();

// The index (1..255) of the palette entry nearest to colour (red in bits
// 16-23, green 8-15, blue 0-7, the top byte ignored) by Euclidean distance;
// among equally near entries the lowest index. Pure; any thread may call it.
int GetNearestACI(std::uint32_t color);

} // namespace Zorvane::Vexel
