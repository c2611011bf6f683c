/*
 * Wraps the module's buffer functions in a guard that owns the shared buffer from construction to
 * destruction. Growing may move the buffer, so address and size are renewed together. Pointers
 * taken before a growing call must be dropped for the one it returns.
 */
#include "folian/cos/ScratchBuffer.h"

#include "folian/ErrorCodes.h"
#include "folian/cos/Module.h"

namespace Zorvane::Folian::COS {

ScratchBuffer::ScratchBuffer() : data_(GetBuffer())
{
    try {
        size_ = GetBufferSize(data_);
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so the lock must be given
        // back by hand.
        ReleaseBuffer(data_);
        throw;
    }
}

ScratchBuffer::~ScratchBuffer()
{
    try {
        ReleaseBuffer(data_);
    } catch (...) {
        // The guard always holds the current address, so this cannot fail;
        // a destructor must not throw in any case.
    }
}

unsigned char* ScratchBuffer::Ensure(std::size_t bytes)
{
    if (size_ < bytes) {
        data_ = ReAllocateBuffer(data_, bytes);
        size_ = bytes;
    }
    return data_;
}

unsigned char* ScratchBuffer::Extend()
{
    ExtendBuffer(data_);
    size_ = GetBufferSize(data_);
    return data_;
}

unsigned char* ScratchBuffer::ExtendTo(std::size_t bytes)
{
    // From 100 bytes, a request for 350 goes to 200, then 400; a refused doubling raises and so
    // ends the loop.
    while (size_ < bytes)
        Extend();
    return data_;
}

std::string ScratchBuffer::Copy(std::size_t count) const
{
    if (count > size_)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::ScratchBuffer::Copy", 55);
    return std::string(reinterpret_cast<const char*>(data_), count);
}

} // namespace Zorvane::Folian::COS
