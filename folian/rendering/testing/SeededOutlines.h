#pragma once

namespace Zorvane::Folian::DAL::Rendering::Testing {

// Moves point i of a seeded outline in 1/256 pixels by `kind`: 0 and 1 onto
// a cell edge in x or y, 2 to 4 onto the point before it in x, y or both,
// any other kind leaves it. These are the points cell rasterizers get wrong
// first.
inline void NudgePoint(int kind, int* x, int* y, int i)
{
    switch (kind) {
    case 0: x[i] &= ~255; break;
    case 1: y[i] &= ~255; break;
    case 2: if (i) x[i] = x[i - 1]; break;
    case 3: if (i) y[i] = y[i - 1]; break;
    case 4: if (i) { x[i] = x[i - 1]; y[i] = y[i - 1]; } break;
    default: break;
    }
}

} // namespace Zorvane::Folian::DAL::Rendering::Testing
