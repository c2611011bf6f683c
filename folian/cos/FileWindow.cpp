/*
 * Reads with pread, which leaves the descriptor's offset alone; Fill rounds the position down to a
 * block and keeps whatever part ReadAt delivers.
 */
#include "folian/cos/FileWindow.h"

#include <cerrno>
#include <unistd.h>

namespace Zorvane::Folian::IO {

std::int64_t FileWindow::ReadAt(int fd, std::int64_t position, unsigned char* data, std::int64_t count)
{
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, data + done, static_cast<std::size_t>(count - done), position + done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool FileWindow::Fill(int fd, std::int64_t position)
{
    // Position 0x50000 gives 0x40000.
    const std::int64_t start = position - position % kSize;
    if (!block_)
        block_ = std::make_unique_for_overwrite<unsigned char[]>(kSize);
    errno = 0;
    const std::int64_t got = ReadAt(fd, start, block_.get(), kSize);
    // A short block is kept if it reaches past the position: 11 bytes cover offset 10, 10 do not.
    if (got <= position - start) {
        Empty();
        return false;
    }
    start_ = start;
    end_ = start + got;
    return true;
}

} // namespace Zorvane::Folian::IO
