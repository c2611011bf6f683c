#pragma once

#include <cstddef>
#include <string>

namespace Zorvane::Folian::COS {

// Holds the process-wide scratch buffer (and its lock) for one filter run
// and gives it back on every path out, errors included. Take it only after
// every parameter has been read and resolved: the lock is not recursive, and
// a second guard on the same thread raises "Folian::ERR_INCONSISTENCY".
// The contents are meaningless between runs.
class ScratchBuffer {
public:
    // Waits for the buffer; "Folian::ERR_NOT_INITIALIZED" before the module
    // is initialised.
    ScratchBuffer();
    ~ScratchBuffer();
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    unsigned char* Data() const { return data_; }
    std::size_t Size() const { return size_; }

    // Grows the buffer to exactly `bytes` when it is smaller (contents kept).
    unsigned char* Ensure(std::size_t bytes);
    // Doubles the buffer (contents kept).
    unsigned char* Extend();
    // Doubles until the buffer holds at least `bytes`.
    unsigned char* ExtendTo(std::size_t bytes);
    // A copy of the first `count` bytes, count at most Size().
    std::string Copy(std::size_t count) const;

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace Zorvane::Folian::COS
