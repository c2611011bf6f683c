#pragma once

#include <vector>

#include "quelm/Errors.h"
#include "quelm/Types.h"

namespace Zorvane::Folian::ADP {

// Counted start and stop of the typed object model; they return their
// failures (empty on success) and never raise. Every Initialize starts the
// low-level layer and the filter chain once more and every successful
// UnInitialize stops them once, so that balanced calls leave both as they
// were. The last UnInitialize is refused ("Folian::ERR_OBJECT_BUSY") while
// a typed document is alive.
Quelm::Errors Initialize(const std::vector<Quelm::WString>& dataFolders, const Quelm::WString& tempFolder);
Quelm::Errors UnInitialize();

// Counts live typed documents: the last step of their construction and the
// first of their destruction. Both raise "Folian::ERR_NOT_INITIALIZED" while
// the module is not initialised; unregistering with none registered raises
// "Folian::ERR_OBJECT_NOT_FOUND".
void RegisterDocument();
void UnregisterDocument();

} // namespace Zorvane::Folian::ADP
