#pragma once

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

// Without a module: "Vexel::notImplemented".
void DoImpl(const Quelm::WString& dxfPath, const Quelm::WString& dwgPath, bool colored);
// Without a module it does nothing.
void UnInitImpl();

} // namespace Zorvane::Vexel::Teigha
