#pragma once

#include <vector>

#include "quelm/Errors.h"
#include "quelm/Types.h"

namespace Zorvane::Folian::DAL {

// Counted start and stop of the whole PDF library; failures come back as
// the result (empty on success), never raised. Only the first start brings
// up the typed object model and the image library; only the last stop shuts them down, the typed object
// model first: while it refuses (documents still open) the image library
// stays up and the count stays at one.
Quelm::Errors Initialize(const std::vector<Quelm::WString>& dataFolders, const Quelm::WString& tempFolder);
bool IsInitialized();
Quelm::Errors UnInitialize();

} // namespace Zorvane::Folian::DAL
