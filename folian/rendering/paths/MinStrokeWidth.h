#pragma once

namespace Zorvane::Folian::DAL::Rendering {

// The device width a thin stroke is widened to: the larger of `deviceWidth`
// and a minimum that depends on the smaller of the two device scales.
double GetMinStrokeWidth(double deviceWidth, double scaleX, double scaleY);

} // namespace Zorvane::Folian::DAL::Rendering
