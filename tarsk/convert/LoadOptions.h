#pragma once

#include <memory>

#include "quelm/Types.h"

namespace Zorvane::Vexel {
class Options;
}

namespace Zorvane::Tarsk {

// The folder of the main library file, with its trailing separator: the
// home of Options.vxlt and the resource folders, wherever the caller runs.
Quelm::WString GetLibraryFolder();

// The option set named "" of the options file at `templatePath`, or of
// Options.vxlt in the library folder for an empty path; all defaults when
// the file has no such set. Nothing at a given path: "Tarsk::ErrorCode::
// wrongParam"; no default file: "Tarsk::ErrorCode::inconsistency" (frame
// "Zorvane::Tarsk::LoadOptions"); the reader's errors pass unchanged.
std::shared_ptr<Vexel::Options> LoadOptions(const Quelm::WString& templatePath);

} // namespace Zorvane::Tarsk
