#pragma once

#include <string>

#include "folian/rendering/Renderer.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

// Runs a small content stream (m l h re w J j M d cm W W* n S s f F f* q Q;
// colour operators are skipped) through the pipelines' entry points, as the
// renderer core will, painting every stroke and fill in `ink` (components
// of the target's family, 0 to 1) with alpha 1. The CTM starts as the
// renderer's state holds it. False for an operator it does not know.
bool DriveContent(Renderer& renderer, const std::string& content, const double* ink,
                  const Renderer::RenderOptions& options = {});

// Paints the rasterizer's coverage in the target's format.
void PaintSolid(Renderer& renderer, Rasterizer& rasterizer, const double* components, double alpha);

} // namespace Zorvane::Folian::DAL::Rendering::Testing
