/*
 * Rounds a block inward to huge page edges and hands what remains to madvise, on platforms that
 * define MADV_HUGEPAGE.
 */
#include "quelm/LargeBlocks.h"

#include <sys/mman.h>

namespace Zorvane::Quelm {

std::pair<std::uintptr_t, std::size_t> HugePagesInside(std::uintptr_t begin, std::size_t size)
{
    const std::uintptr_t mask = kHugePageBytes - 1;
    // Rounding begin up or adding size would wrap around here, so the range counts as holding no
    // huge page.
    if (begin > UINTPTR_MAX - mask || size > UINTPTR_MAX - begin)
        return {begin, 0};
    // 5 MiB starting at 1 MiB: first is 2 MiB, end 6 MiB, length 4 MiB.
    const std::uintptr_t first = (begin + mask) & ~mask, end = (begin + size) & ~mask;
    return end > first ? std::pair{first, std::size_t(end - first)} : std::pair{first, std::size_t(0)};
}

void AdviseHugePages(const void* block, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    if (!block || size < kLargeBlockBytes)
        return;
    const auto [first, length] = HugePagesInside(reinterpret_cast<std::uintptr_t>(block), size);
    // A kernel without transparent huge pages refuses; the block is as good.
    if (length)
        (void)madvise(reinterpret_cast<void*>(first), length, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

} // namespace Zorvane::Quelm
