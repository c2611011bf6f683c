#pragma once

#include <vector>

#include "quelm/Errors.h"
#include "quelm/Types.h"

namespace Zorvane::Vexel {

// Counted start and stop of the engine. Neither raises: the failures come
// back as the result, empty on success.
//
// The first start brings up the base library, the PDF library (with the
// data folders and the temporary root), the engine's temporary folder
// (<root>/Vexel_..., or the private Zorvane Inc-<uid>/Vexel/10.0/ for an empty
// root) and the installed-font registry. A start that fails undoes what it
// started itself, the lower libraries included, and leaves the count at 0.
Quelm::Errors Initialize(const std::vector<Quelm::WString>& dataFolders, const Quelm::WString& tempRoot);
// False also when the module lock cannot be taken.
bool IsInitialized();
// "Vexel::notInitialized" when not started. The last stop releases the DWG
// module, the font registry, the temporary folder (this process's files in
// it go), the PDF library and the base library, in that order. A library
// that refuses leaves the count at 1; the next call resumes at the step
// that failed, so each release runs once.
Quelm::Errors UnInitialize();

// A new path in the engine's temporary folder (see TempDirHandle::GetFilePath);
// "Vexel::notInitialized" while the engine is not started.
Quelm::WString GetTempFilePath(const Quelm::WString& name, const Quelm::WString& extension);

} // namespace Zorvane::Vexel
