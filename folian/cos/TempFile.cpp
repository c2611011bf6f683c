/*
 * Provides a readable and writable stream over a scratch file that is created in the constructor
 * and removed in the destructor. Single-byte reads go through a window of the file, which is also
 * published as the view, while block reads go straight to the file. Writes reach the file at once,
 * and the window is then patched or has been dropped beforehand, so that it does not serve old
 * bytes. The size is tracked in a member, which bounds every read and moves only after a write or
 * resize has succeeded.
 */
#include "folian/cos/TempFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

#include "folian/ErrorCodes.h"
#include "folian/cos/Module.h"
#include "quelm/Errors.h"
#include "quelm/Files.h"

namespace Zorvane::Folian::IO {

TempFile::TempFile(const Quelm::WString& name, const Quelm::WString& extension)
{
    path_ = GetTempFilePath(name, extension);
    const std::string systemPath = Quelm::ToSystemPath(path_);
    // Exclusive, private and never through a link: the folder is private,
    // but a name taken meanwhile must fail rather than be shared.
    fd_ = ::open(systemPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Raising in the constructor means the destructor does not run, so a file that this object did
    // not create is not removed.
    if (fd_ < 0)
        Quelm::Raise(Quelm::ErrnoToErrorData(Quelm::ErrnoFromSystem(errno)), "Zorvane::Folian::IO::TempFile::TempFile",
                     52, path_);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
}

TempFile::~TempFile()
{
    ::close(fd_);
    try {
        Quelm::FileRemove(path_);
    } catch (...) {
        // A destructor is a boundary: the file is scratch, and a failure to
        // remove it is left to the temporary folder's own cleaning.
    }
}

// The two steps belong together: the view points into the window's buffer, so emptying the window
// alone would let Peek go on reading stale bytes.
void TempFile::EmptyWindow()
{
    window_.Empty();
    ClearView();
}

// Loads the part of the file that holds the position and publishes it as the view. After a failed
// load the view is cleared, because the buffer can no longer be relied on to match it. The error
// names GetChar, the operation that calls this.
void TempFile::FillWindow(std::int64_t position)
{
    if (!window_.Fill(fd_, position)) {
        ClearView();
        Raise(ERR_FILE_IO, "Zorvane::Folian::IO::TempFile::GetChar", 78);
    }
    SetView(window_.Data(), window_.Start(), window_.Length());
}

int TempFile::GetChar(std::int64_t position)
{
    if (position < 0 || position >= size_)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::TempFile::GetChar", 88);
    if (!window_.Holds(position))
        FillWindow(position);
    return window_.At(position);
}

std::int64_t TempFile::GetChars(std::int64_t position, std::int64_t count, void* destination)
{
    CheckRange("Zorvane::Folian::IO::TempFile::GetChars", 96, position, count, size_);
    if (!destination)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::TempFile::GetChars", 98);
    // The range was checked against the tracked size, so fewer bytes than asked for means a
    // failure and not the end of the file.
    if (FileWindow::ReadAt(fd_, position, static_cast<unsigned char*>(destination), count) != count)
        Raise(ERR_FILE_IO, "Zorvane::Folian::IO::TempFile::GetChars", 100);
    return count;
}

std::int64_t TempFile::GetChars(std::int64_t position, std::int64_t count, std::string& text)
{
    CheckRange("Zorvane::Folian::IO::TempFile::GetChars", 106, position, count, size_);
    // Done after the range check, so a refused range leaves the text as it was. If the read itself
    // fails, the text has already been resized.
    text.resize(static_cast<std::size_t>(count));
    return GetChars(position, count, text.data());
}

std::int64_t TempFile::FindString(const std::string& text, std::int64_t from, std::int64_t to, int direction)
{
    return FindStringIn("Zorvane::Folian::IO::TempFile::FindString", 113, text, from, to, direction);
}

// Repeats pwrite until all bytes are stored, since one call may write only part. If 6 of 10 bytes
// are written, the next pass sends the other 4 to position + 6. An interrupted call is retried; a
// result of 0 counts as failure, as the loop would otherwise not end.
void TempFile::WriteAll(std::int64_t position, const unsigned char* data, std::int64_t count, const char* function,
                        int line)
{
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(fd_, data + done, static_cast<std::size_t>(count - done), position + done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            Raise(ERR_FILE_IO, function, line);
        done += put;
    }
}

void TempFile::PutChar(std::int64_t position, unsigned char value)
{
    // The largest position is refused because the new size, position + 1, would overflow.
    if (position < 0 || position == std::numeric_limits<std::int64_t>::max())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::TempFile::PutChar", 133);
    WriteAll(position, &value, 1, "Zorvane::Folian::IO::TempFile::PutChar", 134);
    // Comes after the write, so a failed write leaves both the window and the size unchanged.
    window_.Update(position, value);
    // A write beyond the end leaves a gap that the file system reads back as zero bytes: one byte
    // at 10 in an empty file gives size 11.
    if (position >= size_)
        size_ = position + 1;
}

void TempFile::PutChars(std::int64_t position, const void* data, std::int64_t count)
{
    if (position < 0 || count < 0 || count > std::numeric_limits<std::int64_t>::max() - position)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::TempFile::PutChars", 144);
    // Unlike StringBuffer, an empty write beyond the end does not extend the stream.
    if (count == 0)
        return;
    if (!data)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::TempFile::PutChars", 148);
    // A failed write may have changed part of the range: the window goes
    // before the write, not after it.
    if (window_.Overlaps(position, count))
        EmptyWindow();
    WriteAll(position, static_cast<const unsigned char*>(data), count, "Zorvane::Folian::IO::TempFile::PutChars", 153);
    // Compares the last byte written with the size. Three bytes at 8 in a 10-byte file end at 10,
    // so the size becomes 11.
    if (position + count - 1 >= size_)
        size_ = position + count;
}

void TempFile::PutChars(std::int64_t position, const std::string& text)
{
    PutChars(position, text.data(), static_cast<std::int64_t>(text.size()));
}

bool TempFile::Resize(std::int64_t size, unsigned char fill)
{
    if (size < 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::TempFile::Resize", 166);
    if (size == size_)
        return false;
    // Dropped before the file changes, or the window could still offer bytes that truncation has
    // cut off.
    EmptyWindow();
    if (::ftruncate(fd_, size) != 0)
        Raise(ERR_FILE_IO, "Zorvane::Folian::IO::TempFile::Resize", 171);
    // ftruncate grows with zero bytes; any other fill is written in blocks
    // rather than byte by byte.
    if (size > size_ && fill != 0) {
        const std::int64_t block = std::min<std::int64_t>(size - size_, kWindowSize);
        const std::unique_ptr<unsigned char[]> bytes = std::make_unique_for_overwrite<unsigned char[]>(block);
        std::memset(bytes.get(), fill, static_cast<std::size_t>(block));
        // The last pass writes only what is left: growing by two and a half blocks takes two full
        // writes and one half.
        for (std::int64_t at = size_; at < size; at += block)
            WriteAll(at, bytes.get(), std::min(block, size - at), "Zorvane::Folian::IO::TempFile::Resize", 179);
    }
    size_ = size;
    return true;
}

} // namespace Zorvane::Folian::IO
