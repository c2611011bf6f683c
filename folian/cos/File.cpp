/*
 * Implements a read-only stream over a file descriptor. GetChar checks the position and reads from
 * the current window; when that window does not hold it, FillWindow switches to another or refills
 * one, and passes its bytes to the base class as the view. The bulk GetChars use positioned reads
 * and touch neither windows nor view. Failed system calls are raised with their errno, and a file
 * that ends too early is reported as EIO.
 */
#include "folian/cos/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "folian/ErrorCodes.h"
#include "quelm/Errors.h"
#include "quelm/Files.h"
#include "quelm/LargeBlocks.h"

namespace Zorvane::Folian::IO {

namespace {

// Takes the error as a value because callers must save errno before close, which may overwrite it.
[[noreturn]] void RaiseSystem(int systemErrno, const char* function, int line, const Quelm::WString& data = {})
{
    Quelm::Raise(Quelm::ErrnoToErrorData(Quelm::ErrnoFromSystem(systemErrno)), function, line, data);
}

} // namespace

File::File(const Quelm::WString& path)
    : path_(path)
{
    const std::string systemPath = Quelm::ToSystemPath(path);
    // Non-blocking only so that a FIFO given as input cannot hang the open;
    // it is refused below, and regular files ignore the flag.
    fd_ = ::open(systemPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        RaiseSystem(errno, "Zorvane::Folian::IO::File::File", 58, path);
    struct stat info {};
    const bool statFailed = ::fstat(fd_, &info) != 0;
    if (statFailed || !S_ISREG(info.st_mode)) {
        // Saved before the close. A directory gives EISDIR and a FIFO EINVAL. The descriptor is
        // closed by hand because the destructor does not run when the constructor throws.
        const int error = statFailed ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd_);
        RaiseSystem(error, "Zorvane::Folian::IO::File::File", 65, path);
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
    // Moving the file offset is harmless, as reads give their own position.
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) {
        const int error = errno;
        ::close(fd_);
        RaiseSystem(error, "Zorvane::Folian::IO::File::File", 73);
    }
    size_ = end;
}

File::~File()
{
    ::close(fd_);
}

// Expects a position already checked against the size.
void File::FillWindow(std::int64_t position)
{
    int chosen = -1;
    for (int i = 0; i < kWindows; ++i) {
        if (windows_[i].Holds(position)) {
            chosen = i;
            break;
        }
    }
    if (chosen < 0) {
        // Picks the smallest stamp. Unused windows have 0 and so go first: stamps 5, 2, 0, 0
        // choose index 2.
        chosen = 0;
        for (int i = 1; i < kWindows; ++i) {
            if (used_[i] < used_[chosen])
                chosen = i;
        }
        if (!windows_[chosen].Fill(fd_, position)) {
            // A read error, or the file became shorter than when it was opened.
            const int error = errno != 0 ? errno : EIO;
            // The failed fill may have overwritten the block that the view still shows.
            ClearView();
            RaiseSystem(error, "Zorvane::Folian::IO::File::GetChar", 95);
        }
    }
    current_ = chosen;
    // Stamping here is enough: further hits in the current window need no stamp, since it already
    // has the highest.
    used_[chosen] = ++clock_;
    const FileWindow& window = windows_[chosen];
    SetView(window.Data(), window.Start(), window.Length());
}

int File::GetChar(std::int64_t position)
{
    if (position < 0 || position >= size_)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::File::GetChar", 106);
    // All windows start empty, so the first call always fills one.
    if (!windows_[current_].Holds(position))
        FillWindow(position);
    return windows_[current_].At(position);
}

std::int64_t File::GetChars(std::int64_t position, std::int64_t count, void* destination)
{
    CheckRange("Zorvane::Folian::IO::File::GetChars", 116, position, count, size_);
    if (!destination)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::File::GetChars", 118);
    // ReadAt leaves errno alone at the end of the file, so an old value would otherwise be
    // reported for a short read.
    errno = 0;
    const std::int64_t got = FileWindow::ReadAt(fd_, position, static_cast<unsigned char*>(destination), count);
    if (got != count)
        RaiseSystem(got < 0 || errno != 0 ? errno : EIO, "Zorvane::Folian::IO::File::GetChars", 122);
    return count;
}

std::int64_t File::GetChars(std::int64_t position, std::int64_t count, std::string& text)
{
    // Checked before reserving, so a bad count never reaches the allocation.
    CheckRange("Zorvane::Folian::IO::File::GetChars", 128, position, count, size_);
    // Reserved and advised first: resizing touches every page at once.
    text.reserve(static_cast<std::size_t>(count));
    Quelm::AdviseHugePages(text.data(), text.capacity());
    text.resize(static_cast<std::size_t>(count));
    return GetChars(position, count, text.data());
}

std::int64_t File::FindString(const std::string& text, std::int64_t from, std::int64_t to, int direction)
{
    return FindStringIn("Zorvane::Folian::IO::File::FindString", 135, text, from, to, direction);
}

void File::PutChar(std::int64_t, unsigned char)
{
    Raise(ERR_FILE_READ_ONLY, "Zorvane::Folian::IO::File::PutChar", 140);
}

// Raises even for a count of zero, as no argument is looked at.
void File::PutChars(std::int64_t, const void*, std::int64_t)
{
    Raise(ERR_FILE_READ_ONLY, "Zorvane::Folian::IO::File::PutChars", 145);
}

void File::PutChars(std::int64_t, const std::string&)
{
    Raise(ERR_FILE_READ_ONLY, "Zorvane::Folian::IO::File::PutChars", 150);
}

bool File::Resize(std::int64_t, unsigned char)
{
    Raise(ERR_FILE_READ_ONLY, "Zorvane::Folian::IO::File::Resize", 155);
}

} // namespace Zorvane::Folian::IO
