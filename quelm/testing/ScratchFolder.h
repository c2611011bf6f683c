#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "quelm/Types.h"

namespace Zorvane::Quelm::Testing {

// A fresh folder under the build tree for one test, removed with everything
// in it afterwards, so tests leave nothing in /tmp and never share files.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const std::string base = std::string(PLOTMERE_BINARY_DIR) + "/test-scratch";
        std::filesystem::create_directories(base);
        std::string pattern = base + "/q-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchFolder()
    {
        if (path_.empty())
            return;
        // Tests may leave folders without write permission behind.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Valid() const { return !path_.empty(); }
    // Without a trailing separator.
    const std::string& Path() const { return path_; }
    std::string Path(const std::string& relative) const { return path_ + "/" + relative; }
    // ASCII only, as the build tree's path is.
    WString Wide(const std::string& relative = std::string()) const
    {
        const std::string p = relative.empty() ? path_ : Path(relative);
        return WString(p.begin(), p.end());
    }

private:
    std::string path_;
};

} // namespace Zorvane::Quelm::Testing
