#pragma once

namespace Zorvane::Vexel {

// Installs the PDF and plain-text page drawers and their simplified
// drawers into the engine core's page drawer seam, keeping any other already
// installed. Call before documents are opened.
void InstallDrawerFactories();

} // namespace Zorvane::Vexel
