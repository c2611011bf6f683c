#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace Zorvane::Quelm {

// Large blocks written whole as soon as they are made (a stream's raw
// bytes, an image's inflated samples, its converted bands) are faulted in a
// page at a time, and a fresh 4 KiB page costs microseconds of system time
// here; walks down their rows miss the TLB on every row. The kernel is
// asked to back such blocks by huge pages instead. Only blocks of at least
// kLargeBlockBytes are advised: malloc maps those on their own, so the
// advice never reaches the heap that small blocks share. Contents and
// errors stay as they are; where the advice is not available nothing
// changes.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
constexpr std::size_t kLargeBlockBytes = std::size_t(32) << 20;

// The whole huge pages inside [begin, begin + size): their first address
// and their length, a multiple of kHugePageBytes (0 when none fits).
std::pair<std::uintptr_t, std::size_t> HugePagesInside(std::uintptr_t begin, std::size_t size);

// Advises huge pages for those of a block of at least kLargeBlockBytes,
// before its pages are first touched.
void AdviseHugePages(const void* block, std::size_t size);

} // namespace Zorvane::Quelm
