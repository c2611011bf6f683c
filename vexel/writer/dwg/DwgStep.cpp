/*
 * Turns one page's DXF into a DWG without replacing what is at the output path. The DXF is read
 * through the writer in memory first, so input that cannot be read fails before a file is made.
 * Place then fills a ".part" file, runs the test hook and moves the file to its name. Failures
 * leave as codes through Fail.
 */
#include "vexel/writer/dwg/DwgStep.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "quelm/Files.h"
#include "vexel/writer/dwg/reader/DxfReader.h"
#include "vexel/writer/dwg/sections/DwgFile.h"

namespace Zorvane::Vexel::Dwg {
namespace {

std::function<void(const std::string&)>& BeforeMove()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

// The process id keeps two processes apart and the counter two calls in one process; the first
// call's name ends in "-1.part".
std::atomic<unsigned long> gPartCounter{0};

[[noreturn]] void FailErrno(int code, const char* what, int number)
{
    Fail(code, std::string(what) + ": " + std::strerror(number));
}

// Writes the parts to a new ".part" file beside path and moves it there.
void Place(const std::string& path, const std::vector<std::span<const std::uint8_t>>& parts)
{
    const std::string part =
        path + "." + std::to_string(::getpid()) + "-" + std::to_string(gPartCounter.fetch_add(1) + 1) + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        FailErrno(kCannotWrite, "cannot create the DWG", errno);
    // number comes in as an argument because close and unlink may change errno.
    auto abandon = [&](const char* what, int number) {
        ::close(fd);
        ::unlink(part.c_str());
        FailErrno(kCannotWrite, what, number);
    };
    for (const std::span<const std::uint8_t> bytes : parts) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes sets no errno, so it is reported as a full disk.
            if (n <= 0)
                abandon("cannot write the DWG", n < 0 ? errno : ENOSPC);
            done += static_cast<std::size_t>(n);
        }
    }
    // Flushed before the move, so that the final name does not appear ahead of its bytes.
    if (::fsync(fd) != 0)
        abandon("cannot write the DWG", errno);
    // abandon would close fd a second time, when its number may already belong to another file.
    if (::close(fd) != 0) {
        const int number = errno;
        ::unlink(part.c_str());
        FailErrno(kCannotWrite, "cannot write the DWG", number);
    }
    try {
        if (BeforeMove())
            BeforeMove()(path);
    } catch (...) {
        ::unlink(part.c_str());
        throw;
    }
    // The check and the move are one step in the kernel, so a file that has just arrived is kept.
    if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return;
    int number = errno;
    if (number == EINVAL || number == ENOSYS || number == ENOTSUP) {
        // The file system cannot move without replacing: a link refuses
        // an existing name just as well.
        if (::link(part.c_str(), path.c_str()) == 0) {
            ::unlink(part.c_str());
            return;
        }
        number = errno;
    }
    ::unlink(part.c_str());
    if (number == EEXIST)
        Fail(kPathTaken, "something is at the DWG path already");
    FailErrno(kCannotWrite, "cannot move the DWG into place", number);
}

} // namespace

void DwgStep::DoImpl(const Quelm::WString& dxfPath, const Quelm::WString& dwgPath, bool colored)
{
    std::string dxf, dwg;
    if (!Quelm::TryToSystemPath(dxfPath, dxf))
        Fail(kCannotRead, "the DXF path cannot be converted");
    if (!Quelm::TryToSystemPath(dwgPath, dwg))
        Fail(kCannotWrite, "the DWG path cannot be converted");
    DwgWriter writer(colored);
    Drawing drawing = ReadDxfFile(dxf, writer);
    // The spans own no bytes, so writer and drawing must live until Place returns.
    Place(dwg, writer.Finish(drawing));
}

void DwgStep::UnInitImpl() {}

void DwgStep::SetBeforeMove(std::function<void(const std::string&)> hook) { BeforeMove() = std::move(hook); }

void InstallDwgStep()
{
    static DwgStep step;
    Teigha::InstallDefaultModule(&step);
}

} // namespace Zorvane::Vexel::Dwg
