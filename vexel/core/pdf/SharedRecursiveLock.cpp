#include "vexel/core/pdf/SharedRecursiveLock.h"

#include "folian/dal/document/Core.h"

namespace Zorvane::Vexel {

SharedRecursiveLock::SharedRecursiveLock(std::shared_ptr<Folian::DAL::Core> core)
{
    if (core) {
        lock_ = std::unique_lock<std::recursive_mutex>(core->GetLock());
        owner_ = std::move(core);
    }
}

SharedRecursiveLock::SharedRecursiveLock(std::shared_ptr<const void> owner, std::recursive_mutex& lock)
    : owner_(std::move(owner)), lock_(lock)
{
}

// The lock goes first, then the share of its owner.
SharedRecursiveLock::~SharedRecursiveLock() { lock_ = {}; }

} // namespace Zorvane::Vexel
