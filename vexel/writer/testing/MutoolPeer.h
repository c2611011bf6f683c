#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// The benches' peer: mutool drawing pages of a PDF at 150 dpi to nowhere,
// run as a child of its own (no shell between).
namespace Zorvane::Vexel::Testing {

// The child's CPU time in seconds, or -1 when mutool did not run or failed.
inline double MutoolDrawCpuSeconds(const std::string& pdf, const std::string& pages)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("mutool", "mutool", "draw", "-q", "-F", "pnm", "-o", "/dev/null", "-r", "150", pdf.c_str(),
                 pages.empty() ? static_cast<char*>(nullptr) : pages.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace Zorvane::Vexel::Testing
