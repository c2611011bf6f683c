#include "vexel/writer/files/OutputStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "quelm/Errors.h"
#include "quelm/Files.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel::OutputStream {

namespace {

[[noreturn]] void RaiseErrno(int number, const Quelm::WString& path, const char* function, int line)
{
    Quelm::Raise(Quelm::ErrnoToErrorData(Quelm::ErrnoFromSystem(number)), function, line, path);
}

} // namespace

std::FILE* Create(const Quelm::WString& path, unsigned mode, const Site& site)
{
    const std::string systemPath = Quelm::ToSystemPath(path);
    // The existence test and the creation are one step: a file that appears
    // between a check and an open is never truncated, and a planted link is
    // never followed.
    const int fd = ::open(systemPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == EEXIST)
            Raise(fileCreate, site.function, site.existsLine);
        RaiseErrno(errno, path, site.function, site.errnoLine);
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        const int number = errno;
        ::close(fd);
        ::unlink(systemPath.c_str());
        RaiseErrno(number, path, site.function, site.errnoLine);
    }
    return stream;
}

void WriteAll(std::FILE* stream, const void* bytes, std::size_t count, const Quelm::WString& path,
              const char* function, int line)
{
    // A page body may pass what one call of the C library takes at once.
    constexpr std::size_t kChunk = std::size_t(1) << 30;
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const std::size_t ask = count < kChunk ? count : kChunk;
        errno = 0;
        const std::size_t n = std::fwrite(at, 1, ask, stream);
        // The C library retries interrupted writes itself; a short count is
        // an error of the stream.
        if (n < ask)
            RaiseErrno(errno ? errno : EIO, path, function, line);
        at += n;
        count -= n;
    }
}

void CloseChecked(std::FILE* stream, const Quelm::WString& path, const char* function, int line)
{
    errno = 0;
    int number = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream))
        number = errno ? errno : EIO;
    errno = 0;
    if (std::fclose(stream) != 0 && number == 0)
        number = errno ? errno : EIO;
    if (number != 0) {
        std::string systemPath;
        if (Quelm::TryToSystemPath(path, systemPath))
            ::unlink(systemPath.c_str());
        RaiseErrno(number, path, function, line);
    }
}

void Abandon(std::FILE* stream, const Quelm::WString& path)
{
    if (stream)
        std::fclose(stream);
    std::string systemPath;
    if (Quelm::TryToSystemPath(path, systemPath))
        ::unlink(systemPath.c_str());
}

} // namespace Zorvane::Vexel::OutputStream
