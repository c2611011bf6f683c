#pragma once

#include <memory>
#include <mutex>

namespace Zorvane::Folian::DAL {
class Core;
}

namespace Zorvane::Vexel {

// Holds a document's recursive lock for its scope and, for as long, a share
// of the lock's owner, so that the lock outlives every holder. The owner is
// declared before the lock: it goes last. A thread that holds the lock
// takes it again (the drawer re-enters through the page operations).
class SharedRecursiveLock {
public:
    // An empty core locks nothing.
    explicit SharedRecursiveLock(std::shared_ptr<Folian::DAL::Core> core);
    // Any owner with its lock (the text documents' parser document).
    SharedRecursiveLock(std::shared_ptr<const void> owner, std::recursive_mutex& lock);
    ~SharedRecursiveLock();
    SharedRecursiveLock(const SharedRecursiveLock&) = delete;
    SharedRecursiveLock& operator=(const SharedRecursiveLock&) = delete;

private:
    std::shared_ptr<const void> owner_;
    std::unique_lock<std::recursive_mutex> lock_;
};

} // namespace Zorvane::Vexel
