#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

// For the benchmarks run by hand: one run of `work` in a child of its own,
// its peak resident memory and CPU time, which no other run of the process
// has touched. The child starts with the parent's pages, so every peak holds
// the same base.
namespace Zorvane::Quelm::Testing {

struct ChildCost {
    double PeakMB = 0;
    double CpuMs = 0;
};

// A child that fails or raises answers -1 for both, so no figure hides it.
template <class F>
ChildCost InChild(F&& work)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            work();
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, -1};
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {double(usage.ru_maxrss) / 1024.0, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

// The better of two runs (the machine's noise only ever adds); a failed run
// fails the pair.
inline ChildCost Best(const ChildCost& a, const ChildCost& b)
{
    if (a.PeakMB < 0 || b.PeakMB < 0)
        return {-1, -1};
    return {std::min(a.PeakMB, b.PeakMB), std::min(a.CpuMs, b.CpuMs)};
}

} // namespace Zorvane::Quelm::Testing
