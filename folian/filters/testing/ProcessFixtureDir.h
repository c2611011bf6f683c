#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "folian/filters/testing/ToolFixtures.h"

namespace Zorvane::Folian::COS::Filter::Testing {

// A fixture folder of this test process alone (CTest runs the cases of one
// executable as parallel processes, which must not write the same files),
// removed when the process ends.
inline const std::string& ProcessFixtureDir()
{
    struct Folder {
        std::string path = FixtureDir("process-" + std::to_string(::getpid()));
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

} // namespace Zorvane::Folian::COS::Filter::Testing
