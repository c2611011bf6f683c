#pragma once

namespace Zorvane::Vexel {

// Installs the PDF and plain-text page drawers into the engine core's page
// drawer seam, keeping the simplified drawers already installed. Call before
// documents are opened.
void InstallDrawerFactories();

} // namespace Zorvane::Vexel
