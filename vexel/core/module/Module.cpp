/*
 * Starts and stops the engine by count, on one shared state whose mutex each public function
 * takes. Only the first start and the last stop reach the libraries underneath; calls in between
 * just move the count. Starting and stopping turn exceptions into returned errors, while asking
 * for a temporary path raises, and works only as long as the folder handle made by the start is
 * held.
 */
#include "vexel/core/module/Module.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>

#include "folian/dal/module/Module.h"
#include "quelm/Module.h"
#include "quelm/TempDirHandle.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/fonts/FontRegistry.h"
#include "vexel/core/teigha/Teigha.h"

namespace Zorvane::Vexel {
namespace {

// Lets the smart pointer give the handle back through its own Release instead of delete; an empty
// pointer never calls it.
struct TempDirRelease {
    void operator()(Quelm::TempDirHandle* handle) const { handle->Release(); }
};
using TempDir = std::unique_ptr<Quelm::TempDirHandle, TempDirRelease>;

// The releases of the last stop done so far, so that a retry after a
// refusing library resumes where it stopped.
enum Released : unsigned {
    kTeighaReleased = 1,
    kFontsReleased = 2,
    kPdfLibraryReleased = 4,
};

struct ModuleState {
    std::mutex lock;
    std::uint64_t count = 0;
    TempDir tempDir;
    unsigned released = 0;
};

// Lives until the library unloads; never destroyed, so that a stop from a
// static destructor elsewhere still finds it.
ModuleState& State()
{
    static ModuleState* state = new ModuleState;
    return *state;
}

// Must be called from inside a catch handler, since the bare rethrow ends the process when no
// exception is active. Library errors keep their own frames; anything else gets one new frame with
// the given function and line.
Quelm::Errors FromCurrentException(const char* function, int line)
{
    try {
        throw;
    } catch (const Quelm::Errors& errors) {
        return errors;
    } catch (const std::exception& e) {
        return Quelm::Errors(Quelm::StdExceptionToErrorData(e), function, line);
    } catch (...) {
        return Quelm::Errors(MakeErrorData(unknown), function, line);
    }
}

} // namespace

Quelm::Errors Initialize(const std::vector<Quelm::WString>& dataFolders, const Quelm::WString& tempRoot)
{
    constexpr const char* kFunction = "Zorvane::Vexel::Initialize";
    try {
        ModuleState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.count != 0) {
            ++state.count;
            return {};
        }
        Quelm::Errors errors = Quelm::Initialize();
        if (errors.HasErrors())
            return errors;
        errors = Folian::DAL::Initialize(dataFolders, tempRoot);
        if (errors.HasErrors()) {
            Quelm::UnInitialize();
            return errors;
        }
        // From here a failure undoes the two starts above: the front end
        // undoes only its own, and every failed start would leak one.
        try {
            // Kept in a local until the fonts are up: if their start raises, unwinding gives the
            // folder back before the handler stops the lower libraries, and the shared state never
            // holds a folder of a failed start.
            TempDir tempDir(Quelm::TempDirHandle::Create(tempRoot, u"Vexel", 10));
            FontEnum_Init();
            state.tempDir = std::move(tempDir);
        } catch (...) {
            // Taken before the two stops so that the caller sees the original cause; what the
            // stops return is dropped.
            errors = FromCurrentException(kFunction, 112);
            Folian::DAL::UnInitialize();
            Quelm::UnInitialize();
            return errors;
        }
        state.released = 0;
        state.count = 1;
        return {};
    } catch (...) {
        return FromCurrentException(kFunction, 124);
    }
}

bool IsInitialized()
{
    try {
        ModuleState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        return state.count != 0;
    } catch (...) {
        return false;
    }
}

Quelm::Errors UnInitialize()
{
    constexpr const char* kFunction = "Zorvane::Vexel::UnInitialize";
    try {
        ModuleState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.count == 0)
            return Quelm::Errors(MakeErrorData(notInitialized), kFunction, 151);
        if (state.count > 1) {
            --state.count;
            return {};
        }
        // Each flag is set only after its release came back, so a release that raises is tried
        // again by the next stop. If the PDF library refuses, released is 1 + 2 = 3 and the retry
        // goes straight to it.
        if (!(state.released & kTeighaReleased)) {
            Teigha::UnInitImpl();
            state.released |= kTeighaReleased;
        }
        if (!(state.released & kFontsReleased)) {
            FontEnum_UnInit();
            state.released |= kFontsReleased;
        }
        // Needs no flag, because resetting an empty pointer on a retry does nothing.
        state.tempDir.reset();
        if (!(state.released & kPdfLibraryReleased)) {
            Quelm::Errors errors = Folian::DAL::UnInitialize();
            if (errors.HasErrors())
                return errors;
            state.released |= kPdfLibraryReleased;
        }
        Quelm::Errors errors = Quelm::UnInitialize();
        if (errors.HasErrors())
            return errors;
        state.released = 0;
        state.count = 0;
        return {};
    } catch (...) {
        return FromCurrentException(kFunction, 186);
    }
}

Quelm::WString GetTempFilePath(const Quelm::WString& name, const Quelm::WString& extension)
{
    ModuleState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Tests the folder and not the count: after a refused stop the count is still 1 but the folder
    // is already gone.
    if (!state.tempDir)
        Raise(notInitialized, "Zorvane::Vexel::GetTempFilePath", 201);
    return state.tempDir->GetFilePath(name, extension);
}

} // namespace Zorvane::Vexel
