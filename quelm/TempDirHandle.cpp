#include "quelm/TempDirHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "quelm/Errors.h"
#include "quelm/Files.h"
#include "quelm/Format.h"

namespace Zorvane::Quelm {

namespace fs = boost::filesystem;

namespace {

constexpr std::uint32_t kCounterEnd = 0xFFFFFFFFu;

WString Hex8(std::uint32_t value)
{
    static const char kHex[] = "0123456789abcdef";
    WString text(8, u'0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[i] = static_cast<WChar>(kHex[value & 0xF]);
    return text;
}

WString ProcessId() { return Hex8(static_cast<std::uint32_t>(::getpid())); }

bool HasSeparator(const WString& text)
{
    for (WChar c : text) {
        if (IsPathSeparator(c))
            return true;
    }
    return false;
}

bool IsFolder(const WString& path)
{
    struct stat st {};
    return ::stat(ToSystemPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Checks that the per-user folder is ours alone: created 0700 when missing;
// refused when it is a link (someone could point it at files we would then
// write or delete), not a folder, or someone else's; narrowed to 0700 when
// it is ours but open to others. Gives the data of the frame the caller
// raises, or nothing when the folder is fit.
std::optional<ErrorData> CheckPrivateFolder(const WString& root)
{
    const auto fromErrno = [&root](int number) {
        ErrorData data = ErrnoToErrorData(ErrnoFromSystem(number));
        data.Data2 = root;
        return data;
    };
    const auto refused = [&root](const char16_t* reason) {
        ErrorData data(fileSystem);
        data.Data1 = root;
        data.Data2 = reason;
        return data;
    };
    const std::string path = ToSystemPath(RemoveTrailingSeparators(root));
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return fromErrno(errno);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            return refused(u"Not a folder of its own (symbolic link or file)");
        return fromErrno(errno);
    }
    std::optional<ErrorData> result;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        result = fromErrno(errno);
    else if (st.st_uid != ::geteuid())
        result = refused(u"Owned by another user");
    else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        result = fromErrno(errno);
    ::close(fd);
    return result;
}

} // namespace

TempDirHandle* TempDirHandle::Create(const WString& folder, const WString& prefix, unsigned version)
{
    // The prefix becomes a folder or the start of file names; a separator
    // in it would put files outside the folder.
    if (HasSeparator(prefix))
        Raise(wrongParam, "Zorvane::Quelm::TempDirHandle::Create", 98, prefix);
    if (!folder.empty()) {
        if (!FileDirExists(folder) || !IsFolder(folder))
            Raise(wrongParam, "Zorvane::Quelm::TempDirHandle::Create", 102,
                  u"Temporary directoy does not exist");
        return new TempDirHandleImpl(AppendPathSeparator(folder), prefix, WString());
    }
    if (prefix == u"." || prefix == u"..")
        Raise(wrongParam, "Zorvane::Quelm::TempDirHandle::Create", 98, prefix);

    std::string systemTemp;
    try {
        systemTemp = fs::temp_directory_path().string();
    } catch (const std::exception& e) {
        Raise(StdExceptionToErrorData(e), "Zorvane::Quelm::TempDirHandle::Create", 113);
    }
    const WString root = AppendPathSeparator(FromSystemPath(systemTemp)) + u"Zorvane Inc-" +
                         ToWString(static_cast<unsigned int>(::geteuid())) + u'/';
    if (const std::optional<ErrorData> refusal = CheckPrivateFolder(root))
        Raise(*refusal, "Zorvane::Quelm::TempDirHandle::Create", 120);
    const WString dir = root + prefix + u'/' + ToWString(version) + u".0/";
    DirCreate(dir);
    return new TempDirHandleImpl(dir, WString(), root);
}

TempDirHandleImpl::TempDirHandleImpl(WString folder, WString prefix, WString privateRoot)
    : prefix_(std::move(prefix)), folder_(std::move(folder)), privateRoot_(std::move(privateRoot))
{
}

TempDirHandleImpl::~TempDirHandleImpl()
{
    // A destructor must not raise: every failure below only stops or skips
    // part of the cleaning.
    std::lock_guard<std::mutex> guard(lock_);
    try {
        std::string stemName;
        if (!prefix_.empty())
            stemName = ToSystemPath(prefix_) + '_';
        stemName += ToSystemPath(ProcessId()) + '_';

        // An entry's full path begins with the stem when it sits at the top
        // of the folder with a name beginning with the stem's name, or lies
        // below such a folder. Collected first, then removed deepest first,
        // so that a matching folder is empty by the time its turn comes.
        std::vector<fs::path> matches;
        boost::system::error_code ec;
        fs::recursive_directory_iterator it(ToSystemPath(folder_), fs::directory_options::none, ec);
        bool inMatch = false;
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it.depth() == 0)
                inMatch = it->path().filename().string().rfind(stemName, 0) == 0;
            if (inMatch)
                matches.push_back(it->path());
        }
        for (auto p = matches.rbegin(); p != matches.rend(); ++p) {
            try {
                FileRemove(FromSystemPath(p->string()));
            } catch (const Errors&) {
                // An entry that cannot be removed stays; the rest still go.
            }
        }
    } catch (...) {
    }
}

void TempDirHandleImpl::Release() { delete this; }

WString TempDirHandleImpl::GetDirPath() const { return folder_; }

WString TempDirHandleImpl::Stem() const
{
    WString stem = folder_;
    if (!prefix_.empty())
        stem += prefix_ + u'_';
    return stem + ProcessId() + u'_';
}

WString TempDirHandleImpl::GetFilePath(const WString& name, const WString& extension)
{
    if (HasSeparator(name))
        Raise(wrongParam, "Zorvane::Quelm::TempDirHandleImpl::GetFilePath", 171, name);
    if (HasSeparator(extension))
        Raise(wrongParam, "Zorvane::Quelm::TempDirHandleImpl::GetFilePath", 173, extension);

    std::lock_guard<std::mutex> guard(lock_);
    if (!FileDirExists(folder_)) {
        // Whoever removed the folder may have put a link in the place of the
        // per-user folder as well.
        if (!privateRoot_.empty()) {
            if (const std::optional<ErrorData> refusal = CheckPrivateFolder(privateRoot_))
                Raise(*refusal, "Zorvane::Quelm::TempDirHandleImpl::GetFilePath", 180);
        }
        DirCreate(folder_);
    }
    WString head = Stem();
    if (!name.empty())
        head += name + u'_';
    WString tail;
    if (!extension.empty())
        tail = extension.front() == u'.' ? extension : u'.' + extension;
    while (counter_ < kCounterEnd) {
        WString candidate = head + Hex8(counter_) + tail;
        ++counter_;
        if (!FileDirExists(candidate))
            return candidate;
    }
    Raise(notEnoughResources, "Zorvane::Quelm::TempDirHandleImpl::GetFilePath", 195,
          u"Cannot generate unique temp file name");
}

} // namespace Zorvane::Quelm
