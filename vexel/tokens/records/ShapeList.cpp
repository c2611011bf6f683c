#include "vexel/tokens/records/ShapeList.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace Zorvane::Vexel {

NodePool::~NodePool()
{
    for (const Block& b : blocks_)
        std::free(b.bytes);
}

void* NodePool::Take(std::size_t bytes)
{
    if (nodeBytes_ == 0)
        nodeBytes_ = std::max(Round(bytes), sizeof(Free));
    void* node;
    if (free_) {
        node = free_;
        free_ = free_->next;
    } else {
        if (static_cast<std::size_t>(end_ - at_) < nodeBytes_)
            NewBlock();
        node = at_;
        at_ += nodeBytes_;
    }
    ++live_;
    return node;
}

void NodePool::Give(void* node) noexcept
{
    Free* f = static_cast<Free*>(node);
    f->next = free_;
    free_ = f;
    if (--live_ == 0)
        ReleaseBlocks();
}

// Each block twice the last, up to the large ones: a page of few shapes
// keeps a few KiB.
void NodePool::NewBlock()
{
    const std::size_t size =
        blocks_.empty() ? kFirstBlockBytes : std::min(blocks_.back().size * 2, kLargeBlockBytes);
    // The vector's room first, so that a block is never made and then lost.
    if (blocks_.size() == blocks_.capacity())
        blocks_.reserve(std::max<std::size_t>(16, blocks_.capacity() * 2));
    char* bytes = static_cast<char*>(size == kLargeBlockBytes ? std::aligned_alloc(size, size) : std::malloc(size));
    if (!bytes)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (size == kLargeBlockBytes)
        ::madvise(bytes, size, MADV_HUGEPAGE);
#endif
    blocks_.push_back(Block{bytes, size});
    reserved_ += size;
    at_ = bytes;
    end_ = bytes + size;
}

// Nothing is in use: the free nodes are all in the blocks, which start
// again empty from the first.
void NodePool::ReleaseBlocks() noexcept
{
    free_ = nullptr;
    if (blocks_.empty())
        return;
    for (std::size_t i = 1; i < blocks_.size(); ++i)
        std::free(blocks_[i].bytes);
    blocks_.resize(1);
    reserved_ = blocks_[0].size;
    at_ = blocks_[0].bytes;
    end_ = at_ + blocks_[0].size;
}

} // namespace Zorvane::Vexel
