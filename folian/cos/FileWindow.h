#pragma once

#include <cstdint>
#include <memory>

namespace Zorvane::Folian::IO {

// The read window that File and TempFile share: an aligned block of a file
// descriptor's bytes, so that byte-by-byte parsing costs one pread per
// 256 KiB. The block is allocated on first use (a swap store keeps many
// files it rarely reads byte by byte).
class FileWindow {
public:
    static constexpr std::int64_t kSize = 0x40000;

    // Up to count bytes at the position, resuming after interruptions and
    // partial reads; the bytes read, or -1 with errno set.
    static std::int64_t ReadAt(int fd, std::int64_t position, unsigned char* data, std::int64_t count);

    bool Holds(std::int64_t position) const { return position >= start_ && position < end_; }
    // Only for a position the window holds.
    unsigned char At(std::int64_t position) const { return block_[position - start_]; }

    // Reads the aligned block around the position. False, with the window
    // emptied and errno as the read left it (0 when the file simply ended
    // before the position), when the position was not reached.
    bool Fill(int fd, std::int64_t position);
    void Empty() { start_ = end_ = -1; }
    // True when [position, position + count) meets the window.
    bool Overlaps(std::int64_t position, std::int64_t count) const
    {
        return end_ >= position && position + count - 1 >= start_;
    }
    // Keeps the window true to a byte written at the position.
    void Update(std::int64_t position, unsigned char value)
    {
        if (Holds(position))
            block_[position - start_] = value;
    }

    const unsigned char* Data() const { return block_.get(); }
    std::int64_t Start() const { return start_; }
    std::int64_t Length() const { return end_ - start_; }

private:
    std::unique_ptr<unsigned char[]> block_;
    std::int64_t start_ = -1;
    std::int64_t end_ = -1;
};

} // namespace Zorvane::Folian::IO
