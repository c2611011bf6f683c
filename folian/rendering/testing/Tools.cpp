#include "folian/rendering/testing/Tools.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

Folian::Testing::ChildEnd RunTool(std::vector<std::string> argv, double cpuSeconds, const std::string& output)
{
    const std::string path = FindTool(argv.at(0));
    if (path.empty())
        return {};
    argv[0] = path;
    return Folian::Testing::RunProgram(argv, Folian::Testing::CpuLimit(cpuSeconds), output);
}

} // namespace Zorvane::Folian::DAL::Rendering::Testing
