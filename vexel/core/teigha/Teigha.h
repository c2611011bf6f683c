#pragma once

#include <utility>

#include "quelm/Types.h"

namespace Zorvane::Vexel::Teigha {

// The outside DWG module. Its maker's module is not part of this system; a
// stand-in is installed by the writer's library (or a test) and must accept
// UnInitImpl also when no conversion ran.
class Module {
public:
    // Turns a finished DXF file into a DWG file; failures are raised.
    virtual void DoImpl(const Quelm::WString& dxfPath, const Quelm::WString& dwgPath, bool colored) = 0;
    // Releases what the module holds.
    virtual void UnInitImpl() = 0;

protected:
    ~Module() = default;
};

// The module the calls below reach, or null; returns the one installed
// before. Not synchronised with the calls: install before the engine starts.
Module* InstallModule(Module* module);
// Installs module only when none is: the writer's own module, which a test
// or a caller may have replaced before.
void InstallDefaultModule(Module* module);

// What a module throws when it fails: its code and message.
using Failure = std::pair<int, Quelm::WString>;

// The system's wrapper: DoImpl with its throws mapped onto errors
// (function "Zorvane::Vexel::Teigha::Do"): a Failure gives
// "Vexel::teighaEngineFailure" (Data1 the code, Data2 the message), a
// standard exception its own error data, anything else "Vexel::unknown".
void Do(const Quelm::WString& dxfPath, const Quelm::WString& dwgPath, bool colored);

// Without a module: "Vexel::notImplemented".
void DoImpl(const Quelm::WString& dxfPath, const Quelm::WString& dwgPath, bool colored);
// Without a module it does nothing.
void UnInitImpl();

} // namespace Zorvane::Vexel::Teigha
