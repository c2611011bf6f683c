#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "quelm/Text.h"
#include "quelm/Types.h"

namespace Zorvane::Vexel::Testing {

// Runs a shell command, collecting what it prints. Returns the exit
// status, or -1 when it could not be started or did not exit.
inline int RunCommand(const std::string& command, std::string* printed = nullptr)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (printed)
            printed->append(buffer, got);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a Python oracle of the source tree (script relative to its root)
// with Debian's interpreter, which has numpy and ezdxf, collecting what it
// prints. Returns the exit status, or -1 when it could not be started.
inline int RunOracle(const std::string& script, const std::string& arguments, std::string* printed = nullptr)
{
    std::string command = PLOTMERE_PYTHON;
    command.append(" ").append(PLOTMERE_SOURCE_DIR).append("/");
    command.append(script).append(" ").append(arguments);
    return RunCommand(command, printed);
}

// Calls f with the tab-separated fields of each line of a file; returns
// the number of lines.
template <typename F>
std::size_t ForEachRow(const std::string& path, F&& f)
{
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> fields;
    std::size_t rows = 0;
    while (std::getline(in, line)) {
        fields.clear();
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        fields.push_back(line.substr(from));
        f(fields);
        ++rows;
    }
    return rows;
}

inline Quelm::WString Wide(const std::string& utf8)
{
    Quelm::WString out;
    Quelm::U8ToU16(utf8, out);
    return out;
}

} // namespace Zorvane::Vexel::Testing
