#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

// For the benchmarks run by hand: the CPU clocks, a peer tool run without a
// shell, and one run of `work` in a child of its own with its peak resident
// memory and CPU time, which no other run of the process has touched. The
// child starts with the parent's pages, so every peak holds the same base.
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

// This thread's CPU time, in seconds.
inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The CPU time of every child waited for so far, in seconds: a peer tool's
// cost is the difference around its run.
inline double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What a child run by Run sends to /dev/null.
enum class Dropped { Nothing, Output, OutputAndErrors };

// Runs the program with its arguments, no shell between (the program is
// looked up in PATH); true when it exited with 0.
inline bool Run(const std::vector<std::string>& arguments, Dropped dropped = Dropped::OutputAndErrors)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (dropped != Dropped::Nothing)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (dropped == Dropped::OutputAndErrors)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace Zorvane::Quelm::Testing
