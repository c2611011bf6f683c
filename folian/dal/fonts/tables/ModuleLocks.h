#pragma once

#include <mutex>

namespace Zorvane::Folian::DAL {

// Process-wide locks of the access layer, usable before any initialiser runs
// (std::mutex is constant-initialised). The typed object model and the file
// layer keep theirs beside their own module state.

// The access layer's start-up count and default colour-space kinds.
std::mutex& AccessLayerLock();
// The one-time creation of the shared installed-font collector.
std::mutex& FontCollectorLock();

} // namespace Zorvane::Folian::DAL
