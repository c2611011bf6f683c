#pragma once

#include <cstdint>

namespace Zorvane::Vexel {

// Components per pixel of an engine colour model (the OutputColorModelSpace
// numbering): 1 for the gray models 0 and 1, 3 for the RGB models 2 to 4.
// Any other model raises "Vexel::inconsistency" with the model as Data1.
std::uint8_t GetNumOfColorComponents(int model);

} // namespace Zorvane::Vexel
