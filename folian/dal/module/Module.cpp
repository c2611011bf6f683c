/*
 * Starts and stops the layers below by count, with one lock over the count and the three colour
 * kinds. Initialize and UnInitialize hold the lock through all their work, so a second caller
 * waits until a start or stop is complete. What the layers throw meanwhile is turned into a
 * returned error.
 */
#include "folian/dal/module/Module.h"

#include <cstdint>
#include <mutex>
#include <new>

#include "folian/ErrorCodes.h"
#include "folian/adp/core/Module.h"
#include "folian/dal/colors/Profiles.h"
#include "folian/dal/fonts/tables/ModuleLocks.h"
#include "folian/dal/module/ImageLibrary.h"

namespace Zorvane::Folian::DAL {
namespace {

// Guarded by AccessLayerLock, which is usable from any static initialiser.
std::uint64_t gStarts = 0;
std::int32_t gGrayKind = Gray18;
std::int32_t gRgbKind = SRGB;
std::int32_t gCmykKind = CMYKCoated;

// Takes a reference so that the value is read under the lock; passed by value, it would be read
// before the lock is taken.
std::int32_t ReadKind(const std::int32_t& kind)
{
    std::lock_guard<std::mutex> lock(AccessLayerLock());
    return kind;
}

// The line is a number given by the caller, not the real position in the source, and Module_test
// compares one of them.
Quelm::Errors Frame(ErrorCode code, const char* function, int line)
{
    return Quelm::Errors(MakeErrorData(code), function, line);
}

} // namespace

Quelm::Errors Initialize(const std::vector<Quelm::WString>& dataFolders, const Quelm::WString& tempFolder)
{
    std::lock_guard<std::mutex> lock(AccessLayerLock());
    // Later starts only raise the count; their folders are ignored.
    if (gStarts != 0) {
        ++gStarts;
        return {};
    }
    try {
        Quelm::Errors errors = ADP::Initialize(dataFolders, tempFolder);
        if (errors.HasErrors())
            return errors;
        gGrayKind = Gray18;
        gRgbKind = SRGB;
        gCmykKind = CMYKCoated;
        GetImageLibrary().Initialise(true);
        // Set last, so IsInitialized stays false when a step above fails or throws.
        gStarts = 1;
        return {};
    } catch (const Quelm::Errors& errors) {
        return errors;
    } catch (const std::bad_alloc&) {
        return Frame(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::DAL::Initialize", 120);
    } catch (...) {
        return Frame(ERR_UNKNOWN, "Zorvane::Folian::DAL::Initialize", 124);
    }
}

bool IsInitialized()
{
    // Locking a mutex can throw, and that is answered as not initialized.
    try {
        std::lock_guard<std::mutex> lock(AccessLayerLock());
        return gStarts != 0;
    } catch (...) {
        return false;
    }
}

Quelm::Errors UnInitialize()
{
    std::lock_guard<std::mutex> lock(AccessLayerLock());
    // Also keeps the unsigned count from wrapping below zero.
    if (gStarts == 0)
        return Frame(ERR_NOT_INITIALIZED, "Zorvane::Folian::DAL::UnInitialize", 154);
    try {
        if (gStarts > 1) {
            --gStarts;
            return {};
        }
        // The typed model first: when it refuses, nothing has been stopped
        // and a later call can finish the job.
        Quelm::Errors errors = ADP::UnInitialize();
        if (errors.HasErrors())
            return errors;
        GetImageLibrary().DeInitialise();
        gStarts = 0;
        return {};
    } catch (const Quelm::Errors& errors) {
        return errors;
    } catch (const std::bad_alloc&) {
        return Frame(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::DAL::UnInitialize", 181);
    } catch (...) {
        return Frame(ERR_UNKNOWN, "Zorvane::Folian::DAL::UnInitialize", 185);
    }
}

std::int32_t GetBestMatchGray() { return ReadKind(gGrayKind); }
std::int32_t GetBestMatchRGB() { return ReadKind(gRgbKind); }
std::int32_t GetBestMatchCMYK() { return ReadKind(gCmykKind); }

} // namespace Zorvane::Folian::DAL
