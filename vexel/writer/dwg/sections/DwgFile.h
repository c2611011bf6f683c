#pragma once

#include <cstdint>
#include <vector>

#include "vexel/writer/dwg/model/Drawing.h"

namespace Zorvane::Vexel::Dwg {

// Gives every layer in use a LAYER entry (colour 7, Continuous) and the
// handles the DWG needs beyond the DXF's, from the handle seed on; the
// seed moves past them.
void CompleteDrawing(Drawing& drawing);

// The R2000 ("AC1015") file of a completed drawing: file header with its
// section locators, header variables, classes, the objects and the object
// map, each with its check value and sentinels.
std::vector<std::uint8_t> WriteDwgFile(const Drawing& drawing);

} // namespace Zorvane::Vexel::Dwg
