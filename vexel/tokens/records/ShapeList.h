#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "vexel/tokens/records/PageRecords.h"

namespace Zorvane::Vexel {

// Equal-sized nodes carved from large blocks. A page holds millions of
// shapes: one malloc each spent much of the conversion in the allocator
// and in first touches of small pages. Nodes given back are reused; when
// none is in use any more the blocks go back too (all but the first,
// small one). One thread at a time, like the lists it serves.
class NodePool {
public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool();

    // bytes is the node size; the first call fixes it (Serves tells).
    void* Take(std::size_t bytes);
    void Give(void* node) noexcept;
    bool Serves(std::size_t bytes) const { return nodeBytes_ == 0 || nodeBytes_ == Round(bytes); }

    std::size_t Live() const { return live_; }
    // The bytes of the blocks held.
    std::size_t Reserved() const { return reserved_; }

    static constexpr std::size_t kFirstBlockBytes = 4096;
    // The largest block, on a boundary of its size and advised to take a
    // large page.
    static constexpr std::size_t kLargeBlockBytes = std::size_t(2) << 20;

private:
    struct Free {
        Free* next;
    };
    struct Block {
        char* bytes;
        std::size_t size;
    };

    static std::size_t Round(std::size_t bytes) { return (bytes + alignof(Free) - 1) / alignof(Free) * alignof(Free); }
    void NewBlock();
    void ReleaseBlocks() noexcept;

    std::size_t nodeBytes_ = 0;
    Free* free_ = nullptr;
    char* at_ = nullptr;
    char* end_ = nullptr;
    std::size_t live_ = 0;
    std::size_t reserved_ = 0;
    std::vector<Block> blocks_;
};

// An allocator over one shared NodePool: copies share it, so lists made
// with one list's get_allocator() may splice between them. A default-made
// allocator (and a copied list) has a pool of its own.
template <class T>
class PoolAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    PoolAllocator() : pool_(std::make_shared<NodePool>()) {}
    // Declared so that a move copies: a moved-from list keeps a pool.
    PoolAllocator(const PoolAllocator&) noexcept = default;
    PoolAllocator& operator=(const PoolAllocator&) noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>& other) noexcept : pool_(other.pool_)
    {
    }

    T* allocate(std::size_t n)
    {
        if (Pooled(n))
            return static_cast<T*>(pool_->Take(sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (Pooled(n))
            pool_->Give(p);
        else
            std::allocator<T>().deallocate(p, n);
    }

    PoolAllocator select_on_container_copy_construction() const { return PoolAllocator(); }

    const NodePool& Pool() const { return *pool_; }

    template <class U>
    bool operator==(const PoolAllocator<U>& other) const noexcept
    {
        return pool_ == other.pool_;
    }

private:
    template <class U>
    friend class PoolAllocator;

    bool Pooled(std::size_t n) const
    {
        return n == 1 && alignof(T) <= alignof(void*) && pool_->Serves(sizeof(T));
    }

    std::shared_ptr<NodePool> pool_;
};

// The page's shapes (see Shape): the tokenizer's list, its nodes pooled.
using ShapeList = std::list<Shape, PoolAllocator<Shape>>;

} // namespace Zorvane::Vexel
