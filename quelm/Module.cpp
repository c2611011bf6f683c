/*
 * Counts initializations under a mutex and owns the one "C" locale that exists while the count is
 * above zero. The first Initialize creates it and the last matching UnInitialize frees it. Both
 * return their errors instead of throwing, while GetStdLocale raises.
 */
#include "quelm/Module.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <new>
#include <sstream>

#include "quelm/Format.h"

namespace Zorvane::Quelm {

namespace {

std::mutex gModuleLock;
std::size_t gInitCount = 0;
// Read without the lock by the parsers on any thread.
std::atomic<locale_t> gLocale{nullptr};

} // namespace

Errors Initialize()
{
    try {
        std::lock_guard<std::mutex> lock(gModuleLock);
        if (gInitCount != 0) {
            ++gInitCount;
            return {};
        }
        locale_t handle = newlocale(LC_ALL_MASK, "C", nullptr);
        // gInitCount is still 0 on this path, so a later call tries again.
        if (!handle)
            return Errors(ErrnoToErrorData(ErrnoFromSystem(errno)), "Zorvane::Quelm::Initialize", 60);
        gLocale = handle;
        gInitCount = 1;
        return {};
    } catch (const Errors& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return Errors(notEnoughMemory, "Zorvane::Quelm::Initialize", 74);
    } catch (...) {
        return Errors(unknown, "Zorvane::Quelm::Initialize", 79);
    }
}

Errors UnInitialize()
{
    try {
        std::lock_guard<std::mutex> lock(gModuleLock);
        if (gInitCount == 0)
            return Errors(notInitialized, "Zorvane::Quelm::UnInitialize", 109);
        if (gInitCount == 1) {
            // The pointer is cleared before the locale is freed, so later GetStdLocale calls
            // raise. A handle fetched earlier is valid only up to this point.
            freelocale(gLocale.exchange(nullptr));
            gInitCount = 0;
        } else {
            --gInitCount;
        }
        return {};
    } catch (const Errors& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return Errors(notEnoughMemory, "Zorvane::Quelm::UnInitialize", 135);
    } catch (...) {
        return Errors(unknown, "Zorvane::Quelm::UnInitialize", 139);
    }
}

bool IsInitialized()
{
    try {
        std::lock_guard<std::mutex> lock(gModuleLock);
        return gInitCount != 0;
    } catch (...) {
        // A failure to take the lock is reported as not initialized.
        return false;
    }
}

locale_t GetStdLocale()
{
    // Loaded once, so the handle tested is the one returned even if UnInitialize clears gLocale in
    // between.
    locale_t handle = gLocale;
    if (!handle)
        Raise(notInitialized, "Zorvane::Quelm::GetStdLocale", 178);
    return handle;
}

} // namespace Zorvane::Quelm

namespace Zorvane {

std::string GetProducerString()
{
    std::ostringstream text;
    Quelm::ImbueClassicLocale(text);
    text << "Zorvane Inc." << ' ' << "PDF Library" << ' ' << 3 << '.' << 0 << '.' << 18;
    return text.str();
}

} // namespace Zorvane
