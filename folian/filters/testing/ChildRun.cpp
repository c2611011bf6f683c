/*
 * Forks, runs a function in the child, and measures its time and memory with wait4; a failed fork
 * or wait returns an outcome with its defaults.
 */
#include "folian/filters/testing/ChildRun.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace Zorvane::Folian::Testing {
namespace {

long RssKiB()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    long kib = 0;
    char line[256];
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld", &kib) == 1)
            break;
    if (status)
        std::fclose(status);
    return kib;
}

} // namespace

ChildOutcome RunInChild(const std::function<int()>& body)
{
    ChildOutcome outcome;
    const long before = RssKiB();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return outcome;
    // Unlike exit, _exit runs no atexit handlers and does not flush stdio buffers copied from the
    // parent.
    if (child == 0)
        ::_exit(body());
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child)
        return outcome;
    outcome.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Both figures are in KiB on Linux.
    outcome.PeakKiBAboveParent = usage.ru_maxrss - before;
    // A child killed by a signal keeps -1, though time and memory are filled in.
    if (WIFEXITED(status))
        outcome.ExitCode = WEXITSTATUS(status);
    return outcome;
}

} // namespace Zorvane::Folian::Testing
