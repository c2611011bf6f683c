/*
 * Forwards DXF to DWG conversions to a module held in one process-wide atomic pointer. Do adds
 * error mapping on top of DoImpl, which raises when no module is installed.
 */
#include "vexel/core/teigha/Teigha.h"

#include <atomic>
#include <exception>
#include <string>

#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel::Teigha {
namespace {

std::atomic<Module*> gModule{nullptr};

} // namespace

Module* InstallModule(Module* module) { return gModule.exchange(module); }

void InstallDefaultModule(Module* module)
{
    Module* none = nullptr;
    // Succeeds only from null: with M already installed, M stays and its address merely lands in
    // none.
    gModule.compare_exchange_strong(none, module);
}

void Do(const Quelm::WString& dxfPath, const Quelm::WString& dwgPath, bool colored)
{
    constexpr const char* kFunction = "Zorvane::Vexel::Teigha::Do";
    try {
        DoImpl(dxfPath, dwgPath, colored);
    } catch (const Failure& failure) {
        // Digits and a minus sign are ASCII, so widening char by char is enough.
        const std::string code = std::to_string(failure.first);
        Raise(teighaEngineFailure, kFunction, 30, Quelm::WString(code.begin(), code.end()), failure.second);
    } catch (const std::exception& e) {
        Quelm::Raise(Quelm::StdExceptionToErrorData(e), kFunction, 34);
    } catch (...) {
        Raise(unknown, kFunction, 38);
    }
}

void DoImpl(const Quelm::WString& dxfPath, const Quelm::WString& dwgPath, bool colored)
{
    // Loaded once, so the null check and the call see the same module.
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
