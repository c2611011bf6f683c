/*
 * Starts and stops the typed layer by count, passing each call on to the low-level layer and the
 * filter chain. One mutex guards the start count and the document count, so the check for live
 * documents and the stop that follows it cannot be split by a registration. A step that fails part
 * way is undone, which keeps the three counts in step.
 */
#include "folian/adp/core/Module.h"

#include <cstdint>
#include <mutex>
#include <new>

#include "folian/ErrorCodes.h"
#include "folian/cos/Module.h"
#include "folian/filters/FilterChain.h"

namespace Zorvane::Folian::ADP {
namespace {

std::mutex gLock;
std::int64_t gInitCount = 0;
std::int64_t gDocuments = 0;

// Builds an error to be returned, for the functions that must not raise; the document functions
// use Raise instead.
Quelm::Errors Frame(ErrorCode code, const char* function, int line)
{
    return Quelm::Errors(MakeErrorData(code), function, line);
}

} // namespace

Quelm::Errors Initialize(const std::vector<Quelm::WString>& dataFolders, const Quelm::WString& tempFolder)
{
    try {
        std::lock_guard<std::mutex> lock(gLock);
        Quelm::Errors errors = COS::Initialize(dataFolders, tempFolder);
        if (errors.HasErrors())
            return errors;
        // The documents decode their streams through the chain.
        errors = COS::Filter::Initialize();
        if (errors.HasErrors()) {
            // Takes back the low-level start made above, so that a failed call leaves no count
            // raised.
            COS::UnInitialize();
            return errors;
        }
        ++gInitCount;
        return {};
    } catch (const Quelm::Errors& errors) {
        return errors;
    } catch (const std::bad_alloc&) {
        return Frame(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::ADP::Initialize", 52);
    } catch (...) {
        return Frame(ERR_UNKNOWN, "Zorvane::Folian::ADP::Initialize", 56);
    }
}

Quelm::Errors UnInitialize()
{
    try {
        std::lock_guard<std::mutex> lock(gLock);
        if (gInitCount == 0)
            return Frame(ERR_NOT_INITIALIZED, "Zorvane::Folian::ADP::UnInitialize", 86);
        // Only the last stop asks about documents: with two starts and one document, the first
        // stop passes and the second is refused.
        if (gInitCount == 1 && gDocuments != 0)
            return Frame(ERR_OBJECT_BUSY, "Zorvane::Folian::ADP::UnInitialize", 97);
        // Stops in the reverse order of the start. A refusal here leaves the low-level layer and
        // the count untouched.
        Quelm::Errors errors = COS::Filter::UnInitialize();
        if (errors.HasErrors())
            return errors;
        errors = COS::UnInitialize();
        if (errors.HasErrors()) {
            // The low-level layer refused (a document of its own is open):
            // everything stays as it was.
            COS::Filter::Initialize();
            return errors;
        }
        // Lowered only once both layers have stopped.
        --gInitCount;
        return {};
    } catch (const Quelm::Errors& errors) {
        return errors;
    } catch (const std::bad_alloc&) {
        return Frame(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::ADP::UnInitialize", 116);
    } catch (...) {
        return Frame(ERR_UNKNOWN, "Zorvane::Folian::ADP::UnInitialize", 120);
    }
}

void RegisterDocument()
{
    std::lock_guard<std::mutex> lock(gLock);
    if (gInitCount == 0)
        Raise(ERR_NOT_INITIALIZED, "Zorvane::Folian::ADP::RegisterDocument", 131);
    ++gDocuments;
}

void UnregisterDocument()
{
    std::lock_guard<std::mutex> lock(gLock);
    // Tested before the document count, so an uninitialised module is reported as such even when
    // no document is registered.
    if (gInitCount == 0)
        Raise(ERR_NOT_INITIALIZED, "Zorvane::Folian::ADP::UnregisterDocument", 144);
    if (gDocuments == 0)
        Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::ADP::UnregisterDocument", 148);
    --gDocuments;
}

} // namespace Zorvane::Folian::ADP
