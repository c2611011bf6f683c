#include "vexel/core/teigha/Teigha.h"

#include <atomic>

#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel::Teigha {
namespace {

std::atomic<Module*> gModule{nullptr};

} // namespace

Module* InstallModule(Module* module) { return gModule.exchange(module); }

void DoImpl(const Quelm::WString& dxfPath, const Quelm::WString& dwgPath, bool colored)
{
    Module* module = gModule.load();
    if (!module)
        Raise(notImplemented, "Zorvane::Vexel::Teigha::DoImpl", 31);
    module->DoImpl(dxfPath, dwgPath, colored);
}

void UnInitImpl()
{
    if (Module* module = gModule.load())
        module->UnInitImpl();
}

} // namespace Zorvane::Vexel::Teigha
