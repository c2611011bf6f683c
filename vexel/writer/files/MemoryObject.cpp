/*
 * Holds a byte block from malloc that belongs to one object, so that copies never share memory.
 * Size 0 goes with a null pointer throughout, and allocation, copying and release all rely on that
 * pairing.
 */
#include "vexel/writer/files/MemoryObject.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace Zorvane::Vexel {

namespace {

std::uint8_t* Allocate(std::uint64_t size)
{
    if (size == 0)
        return nullptr;
    // Matters where size_t is narrower than 64 bits: the cast below would cut the size and yield
    // too small a block.
    if (size > std::numeric_limits<std::size_t>::max())
        throw std::bad_alloc();
    void* block = std::malloc(static_cast<std::size_t>(size));
    if (!block)
        throw std::bad_alloc();
    return static_cast<std::uint8_t*>(block);
}

} // namespace

MemoryObject::MemoryObject(std::uint64_t size) : data_(Allocate(size)), size_(size) {}

MemoryObject::MemoryObject(const MemoryObject& other) : data_(Allocate(other.size_)), size_(other.size_)
{
    // An empty block has null pointers, which memcpy must not be given even for 0 bytes.
    if (size_)
        std::memcpy(data_, other.data_, static_cast<std::size_t>(size_));
}

MemoryObject& MemoryObject::operator=(const MemoryObject& other)
{
    if (&other == this)
        return *this;
    // Allocated first, so that a failure leaves this object as it was.
    std::uint8_t* copy = Allocate(other.size_);
    if (other.size_)
        std::memcpy(copy, other.data_, static_cast<std::size_t>(other.size_));
    Release();
    data_ = copy;
    size_ = other.size_;
    return *this;
}

MemoryObject::~MemoryObject()
{
    Release();
}

void MemoryObject::Release()
{
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

} // namespace Zorvane::Vexel
