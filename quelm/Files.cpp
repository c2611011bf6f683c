/*
 * Gives file access and path splitting on Linux for UTF-16 paths. A caller's path is turned into
 * UTF-8 with forward slashes before Boost.Filesystem, stdio or a system call sees it. Failures are
 * raised as Errors frames, except that FileOpen returns null with errno set and TryToSystemPath
 * returns false. The splitting functions at the end work on the text alone and never look at the
 * disk.
 */
#include "quelm/Files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include <boost/filesystem.hpp>

#include "quelm/Errors.h"
#include "quelm/Format.h"
#include "quelm/Text.h"

namespace Zorvane::Quelm {

namespace fs = boost::filesystem;

namespace {

// Its address lies inside whichever module this file was linked into.
const char kModuleAnchor = 0;

// unique_ptr skips its deleter for null, so a failed FileOpen never reaches fclose. The result of
// fclose is dropped, so this suits files opened for reading, not writing.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Call it straight after the failing call, since later library calls may change errno. The Linux
// number is mapped first because the name table uses its own numbering.
ErrorData LastErrno() { return ErrnoToErrorData(ErrnoFromSystem(errno)); }

fs::path SystemPath(const WString& path) { return fs::path(ToSystemPath(path)); }

} // namespace

bool TryToSystemPath(const WString& path, std::string& out)
{
    out.clear();
    if (path.find(u'\0') != WString::npos)
        return false;
    // Both separators are accepted: dir\file becomes dir/file. A Linux file whose name really
    // contains a backslash therefore cannot be reached through here.
    WString slashed = path;
    for (WChar& c : slashed) {
        if (c == u'\\')
            c = u'/';
    }
    return TryU16ToU8(slashed, out);
}

std::string ToSystemPath(const WString& path)
{
    // A NUL would cut the path short in the system call, so a name that was
    // checked here could open a different file there.
    if (path.find(u'\0') != WString::npos)
        Raise(wrongParam, "Zorvane::Quelm::ToSystemPath", 41, path.substr(0, path.find(u'\0')));
    std::string out;
    // NUL has been ruled out above, so a failure here comes from the conversion, hence wrongFormat
    // instead of wrongParam.
    if (!TryToSystemPath(path, out))
        Raise(wrongFormat, "Zorvane::Quelm::ToSystemPath", 44, path);
    return out;
}

WString FromSystemPath(const std::string& path)
{
    WString out;
    U8SysToU16(path, out);
    return out;
}

bool FileDirExists(const WString& path)
{
    if (path.empty())
        Raise(wrongParam, "Zorvane::Quelm::FileDirExists", 61);
    const fs::path p = SystemPath(path);
    try {
        // symlink_status: a link counts as itself, dangling or not, and
        // "not found" (ENOENT, ENOTDIR) is the only failure it swallows.
        return fs::exists(fs::symlink_status(p));
    } catch (const std::exception& e) {
        Raise(StdExceptionToErrorData(e), "Zorvane::Quelm::FileDirExists", 68);
    }
}

void FileRemove(const WString& path)
{
    if (path.empty())
        Raise(wrongParam, "Zorvane::Quelm::FileRemove", 81);
    const fs::path p = SystemPath(path);
    try {
        // A missing path is not an error: remove returns false for it, and that result is ignored.
        // A directory that is not empty throws.
        fs::remove(p);
    } catch (const std::exception& e) {
        Raise(StdExceptionToErrorData(e), "Zorvane::Quelm::FileRemove", 86);
    }
}

void DirCreate(const WString& path)
{
    if (path.empty())
        Raise(wrongParam, "Zorvane::Quelm::DirCreate", 101);
    // A trailing separator would give a last component of "." to walk.
    const WString trimmed = RemoveTrailingSeparators(path);
    // A path of separators only, such as "/", is trimmed to nothing and means the root. Without
    // this case it would become an empty path.
    const fs::path p = trimmed.empty() ? fs::path("/") : SystemPath(trimmed);
    try {
        fs::create_directories(p);
    } catch (const std::exception& e) {
        Raise(StdExceptionToErrorData(e), "Zorvane::Quelm::DirCreate", 109);
    }
}

std::uint64_t GetFileSize(const WString& path)
{
    if (path.empty())
        Raise(wrongParam, "Zorvane::Quelm::GetFileSize", 121);
    const fs::path p = SystemPath(path);
    try {
        // Follows symbolic links, unlike FileDirExists, so a dangling link throws here although it
        // exists there.
        return fs::file_size(p);
    } catch (const std::exception& e) {
        Raise(StdExceptionToErrorData(e), "Zorvane::Quelm::GetFileSize", 126);
    }
}

std::FILE* FileOpen(const WString& path, const WString& mode)
{
    if (path.empty())
        Raise(wrongParam, "Zorvane::Quelm::FileOpen", 141);
    std::string systemPath;
    std::string narrowMode;
    // The mode loop runs even when the path was already refused; any mode character outside 1 to
    // 0x7F also clears the flag, so its narrowed value is never used.
    bool valid = TryToSystemPath(path, systemPath) && !mode.empty();
    for (WChar c : mode) {
        if (c == 0 || c >= 0x80)
            valid = false;
        narrowMode += static_cast<char>(c);
    }
    if (!valid) {
        // fopen is not called on this way out, so errno is set by hand for callers that read it
        // after a null result.
        errno = EINVAL;
        return nullptr;
    }
    // Close on exec, so that a child process started by the host does not
    // keep our files open.
    narrowMode += 'e';
    return std::fopen(systemPath.c_str(), narrowMode.c_str());
}

void FileReadContent(const WString& path, std::string& bytes)
{
    bytes.clear();
    if (path.empty())
        Raise(wrongParam, "Zorvane::Quelm::FileReadContent", 171);
    FilePtr file(FileOpen(path, u"rb"));
    if (!file)
        Raise(LastErrno(), "Zorvane::Quelm::FileReadContent", 174, path);
    const std::uint64_t size = GetFileSize(path);
    if (size == 0)
        return;
    bytes.resize(static_cast<std::size_t>(size));
    // A short count may mean an error or an early end of file, so a general code is raised. The
    // buffer is emptied first, so the caller never gets partial content.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        bytes.clear();
        Raise(fileSystem, "Zorvane::Quelm::FileReadContent", 181, path);
    }
}

void FileWriteContent(const WString& path, const std::string& bytes)
{
    if (path.empty())
        Raise(wrongParam, "Zorvane::Quelm::FileWriteContent", 191);
    // Existing paths are refused, never overwritten. Links count as existing even when dangling,
    // which agrees with O_EXCL below.
    if (FileDirExists(path))
        Raise(wrongParam, "Zorvane::Quelm::FileWriteContent", 193, path);
    const std::string systemPath = ToSystemPath(path);
    // O_EXCL: a file that appeared since the check above is never touched.
    const int fd = ::open(systemPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A file created between the check and the open gives the same error as one found by the
        // check.
        if (errno == EEXIST)
            Raise(wrongParam, "Zorvane::Quelm::FileWriteContent", 193, path);
        Raise(LastErrno(), "Zorvane::Quelm::FileWriteContent", 200, path);
    }
    std::size_t written = 0;
    int writeErrno = 0;
    while (written < bytes.size()) {
        // write may take only part of the data. With 10 bytes and a first result of 4, the next
        // round sends 6 bytes from offset 4.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A result of zero sets no errno, so a full disk is assumed to give the error a text.
            writeErrno = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // A full disk may only show when the data reach it at close.
    if (::close(fd) != 0 && writeErrno == 0)
        writeErrno = errno;
    // The file is removed so that no partial content stays behind and a retry is not refused
    // because the path exists. O_EXCL ensures that this call created it.
    if (written < bytes.size() || writeErrno != 0) {
        ::unlink(systemPath.c_str());
        Raise(fileSystem, "Zorvane::Quelm::FileWriteContent", 219, path,
              ErrnoToErrorData(ErrnoFromSystem(writeErrno)).Data1);
    }
}

// The answer is computed once under the lock. A failure raises before the cache is filled, so the
// next call tries again.
WString GetModuleFilePath()
{
    static std::mutex lock;
    static std::optional<WString> cached;
    std::lock_guard<std::mutex> guard(lock);
    if (cached)
        return *cached;

    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(&kModuleAnchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr)
        Raise(ErrorCode::system, "Zorvane::Quelm::GetModuleFilePath", 236, u"No module holds the library's code");
    // The program itself has no name in its link map; dladdr would answer
    // argv[0], which is relative to a working folder that may have changed.
    const char* name = (map->l_name && *map->l_name) ? map->l_name : "/proc/self/exe";
    // With a null buffer realpath allocates the result with malloc, so free has to release it. It
    // also makes the path absolute and resolves links, which turns /proc/self/exe into the
    // program's real file.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name, nullptr), &std::free);
    if (!resolved)
        Raise(LastErrno(), "Zorvane::Quelm::GetModuleFilePath", 242, ToWString(std::string(name)));
    cached = FromSystemPath(resolved.get());
    return *cached;
}

// The result keeps its final separator: /a/b/ gives /a/, and /a gives /. A bare name, or a path of
// separators only, gives an empty string.
WString GetParentDirPath(const WString& path)
{
    if (path.empty())
        Raise(wrongParam, "Zorvane::Quelm::GetParentDirPath", 251);
    const WString trimmed = RemoveTrailingSeparators(path);
    for (std::size_t i = trimmed.size(); i > 0; --i) {
        if (IsPathSeparator(trimmed[i - 1]))
            return trimmed.substr(0, i);
    }
    return WString();
}

WString GetFileDirName(const WString& path)
{
    if (path.empty())
        Raise(wrongParam, "Zorvane::Quelm::GetFileDirName", 263);
    const WString trimmed = RemoveTrailingSeparators(path);
    // The index is one past the character tested, so the unsigned counter can stop at 0 without
    // wrapping.
    for (std::size_t i = trimmed.size(); i > 0; --i) {
        if (IsPathSeparator(trimmed[i - 1]))
            return trimmed.substr(i);
    }
    return trimmed;
}

WString GetFileDirStemName(const WString& path)
{
    if (path.empty())
        Raise(wrongParam, "Zorvane::Quelm::GetFileDirStemName", 275);
    const WString name = GetFileDirName(path);
    // Only the last dot counts: a.tar.gz gives a.tar. A name such as .profile has an empty stem,
    // and GetFileDirExt returns all of it.
    const std::size_t dot = name.rfind(u'.');
    return dot == WString::npos ? name : name.substr(0, dot);
}

WString GetFileDirExt(const WString& path)
{
    if (path.empty())
        Raise(wrongParam, "Zorvane::Quelm::GetFileDirExt", 284);
    const WString name = GetFileDirName(path);
    const std::size_t dot = name.rfind(u'.');
    return dot == WString::npos ? WString() : name.substr(dot);
}

WString AppendPathSeparator(const WString& path)
{
    // An empty path stays empty, since adding a separator would turn it into the root.
    if (path.empty() || IsPathSeparator(path.back()))
        return path;
    return path + u'/';
}

// The root itself becomes an empty string, so callers that need it must handle that case, as
// DirCreate does.
WString RemoveTrailingSeparators(const WString& path)
{
    std::size_t end = path.size();
    while (end > 0 && IsPathSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

} // namespace Zorvane::Quelm
