#pragma once

namespace Zorvane::Vexel {

// Drawing units per point: millimetres (option ACADUnitsMM) or inches.
inline constexpr double kMillimetresPerPoint = 0.352777777777778;
inline constexpr double kInchesPerPoint = 0.0138888888888889;

inline double DrawingUnitsPerPoint(bool millimetres)
{
    return millimetres ? kMillimetresPerPoint : kInchesPerPoint;
}

} // namespace Zorvane::Vexel
