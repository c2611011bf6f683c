#include "folian/rendering/testing/Tools.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace Zorvane::Folian::DAL::Rendering::Testing {

std::string FindTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    return {};
}

Folian::Testing::ChildEnd RunTool(std::vector<std::string> argv, double cpuSeconds, const std::string& output)
{
    const std::string path = FindTool(argv.at(0));
    if (path.empty())
        return {};
    argv[0] = path;
    return Folian::Testing::RunProgram(argv, Folian::Testing::CpuLimit(cpuSeconds), output);
}

} // namespace Zorvane::Folian::DAL::Rendering::Testing
