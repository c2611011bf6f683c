#include "tarsk/convert/LoadOptions.h"

#include <sys/stat.h>

#include <mutex>

#include "quelm/Files.h"
#include "tarsk/ErrorCodes.h"
#include "vexel/options/Options.h"
#include "vexel/options/Template.h"

namespace Zorvane::Tarsk {

Quelm::WString GetLibraryFolder() { return Quelm::GetParentDirPath(Quelm::GetModuleFilePath()); }

namespace {

// The template (with its records and trained matchers) lives only for
// this call; only the unnamed option set reaches a conversion.
std::shared_ptr<Vexel::Options> ReadOptions(const Quelm::WString& file)
{
    Vexel::Template loaded;
    loaded.Load(file);
    if (loaded.HasOptions(u""))
        return std::make_shared<Vexel::Options>(loaded.GetOptions(u""));
    return std::make_shared<Vexel::Options>();
}

// The default options file as last read, kept while the file at its path
// stays the same (device, inode, size, change and modification times):
// every open without a template needs it, and reading it costs a fifth of
// opening a one-page PDF.
struct DefaultOptions {
    std::mutex lock;
    std::string path;
    struct stat seen {};
    std::shared_ptr<const Vexel::Options> options;

    static bool Same(const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    }

    std::shared_ptr<Vexel::Options> Get(const Quelm::WString& file)
    {
        const std::string system = Quelm::ToSystemPath(file);
        struct stat now {};
        if (::stat(system.c_str(), &now) != 0 || !S_ISREG(now.st_mode))
            return ReadOptions(file);
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (options && path == system && Same(seen, now))
                return std::make_shared<Vexel::Options>(*options);
        }
        std::shared_ptr<Vexel::Options> read = ReadOptions(file);
        const std::lock_guard<std::mutex> guard(lock);
        path = system;
        seen = now;
        options = std::make_shared<const Vexel::Options>(*read);
        return read;
    }
};

} // namespace

std::shared_ptr<Vexel::Options> LoadOptions(const Quelm::WString& templatePath)
{
    Quelm::WString file = templatePath;
    if (!file.empty()) {
        if (!Quelm::FileDirExists(file))
            Raise(ErrorCode::wrongParam, "Zorvane::Tarsk::LoadOptions", 58,
                  u"Template file not found: \"" + file + u"\"");
        return ReadOptions(file);
    }
    file = GetLibraryFolder() + u"Options.vxlt";
    if (!Quelm::FileDirExists(file))
        Raise(ErrorCode::inconsistency, "Zorvane::Tarsk::LoadOptions", 66, u"Cannot find default options file: " + file);
    static DefaultOptions defaults;
    return defaults.Get(file);
}

} // namespace Zorvane::Tarsk
