#pragma once

#include <cstdint>

namespace Zorvane::Vexel {

// An owned block of bytes (C allocator), deep-copied on copy and assignment.
// Bitmaps and copied tokens keep their pixels in one.
class MemoryObject {
public:
    MemoryObject() = default;
    // size bytes, uninitialised; an allocation failure throws std::bad_alloc.
    explicit MemoryObject(std::uint64_t size);
    MemoryObject(const MemoryObject& other);
    MemoryObject& operator=(const MemoryObject& other);
    virtual ~MemoryObject();

    std::uint8_t* GetData() const { return data_; }
    std::uint64_t GetSize() const { return size_; }

private:
    void Release();

    std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};

} // namespace Zorvane::Vexel
