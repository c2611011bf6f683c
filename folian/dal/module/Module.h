#pragma once

#include <cstdint>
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

// The colour kinds that DeviceGray, DeviceRGB and DeviceCMYK values are
// taken in (1, 3 and 6), fixed by the first start; each read takes the
// module's lock. Before any start they hold the same values, so that a
// colour converter made without the module still works.
std::int32_t GetBestMatchGray();
std::int32_t GetBestMatchRGB();
std::int32_t GetBestMatchCMYK();

} // namespace Zorvane::Folian::DAL
