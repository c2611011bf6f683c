/*
 * Runs test children under a CPU limit and reports how each one ended. Spawn and Fork start a
 * child, give it RLIMIT_CPU and enter it in running_ through Watch; Wait polls that map, reaps one
 * ended child per call with wait4 and turns its status and usage into a ChildEnd. Between polls
 * Wait compares CPU readings from /proc to find children that make no progress, and kills those
 * past the backstop. RunInChild and RunProgram are groups of one child. The use of /proc and
 * prlimit ties the code to Linux.
 */
#include "folian/cos/testing/CpuTime.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace Zorvane::Folian::Testing {
namespace {

using Clock = std::chrono::steady_clock;

// The VmRSS figure of this process, which the kernel gives in kB. It stays 0 when the file cannot
// be opened or has no such line, and a child's peak above its parent is then its whole peak.
long ResidentKiB()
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

// Whole seconds just past the limit: the kernel kills the child there, and
// wait4's figure then says it went over.
rlimit CpuRlimit(double seconds)
{
    // RLIMIT_CPU takes whole seconds, so 0.5 becomes 1 and 5 becomes 6. Adding one even to a whole
    // number keeps the kernel from ending a child that is still within its limit.
    const rlim_t whole = static_cast<rlim_t>(std::floor(seconds)) + 1;
    return rlimit{whole, whole};
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// The child's user and system clock ticks, its reaped children's included;
// -1 when it cannot be read (it has just ended).
long long CpuTicks(pid_t pid)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE* stat = std::fopen(name, "r");
    if (!stat)
        return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // The command name may hold spaces and parentheses; the fields follow
    // its last ')'.
    const char* rest = read ? std::strrchr(line, ')') : nullptr;
    // Also taken when the line could not be read, since rest is null then too.
    if (!rest)
        return -1;
    // Slot 0 stays unused, so that the numbers follow the list below with ppid as 1 and utime as
    // 11. The state letter is skipped by %*c and does not count towards the 14 conversions.
    long long field[15] = {};
    // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime cutime cstime
    if (std::sscanf(rest + 1, " %*c %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld",
                    &field[1], &field[2], &field[3], &field[4], &field[5], &field[6], &field[7], &field[8],
                    &field[9], &field[10], &field[11], &field[12], &field[13], &field[14]) != 14)
        return -1;
    // Left in clock ticks, because Wait only compares two readings for equality.
    return field[11] + field[12] + field[13] + field[14];
}

} // namespace

// The 60 s floor holds up to 10 s of CPU: a limit of 5 gives 60, a limit of 20 gives 120.
ChildLimits CpuLimit(double cpuSeconds) { return ChildLimits{cpuSeconds, std::max(60.0, 6 * cpuSeconds)}; }

std::string ChildEnd::Describe() const
{
    std::ostringstream out;
    // The time limits come before the exit status, as a child killed at one of them would
    // otherwise read as a bare "signal 9".
    if (!Started)
        out << "not started";
    else if (OverWall)
        out << "still running after " << WallSeconds << " s";
    else if (OverCpu)
        out << CpuSeconds << " s of CPU, over the limit";
    else
        out << (Exited ? "exit " : "signal ") << Code;
    return out.str();
}

ChildGroup::ChildGroup(ChildLimits limits) : limits_(limits) {}

// running_ holds only children not yet reaped, so a pid here cannot have passed to another
// process. The blocking waitpid leaves no zombie behind.
ChildGroup::~ChildGroup()
{
    for (const auto& [pid, child] : running_) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}

void ChildGroup::Watch(pid_t pid, std::size_t tag, long forkedAtKiB)
{
    // Ticks starts at -1, which no valid reading equals, so the first reading only sets the
    // baseline and adds no idle time.
    const auto now = Clock::now();
    running_[pid] = Child{tag, now, forkedAtKiB, false, now, -1, 0};
}

bool ChildGroup::Spawn(std::size_t tag, const std::vector<std::string>& argv, const std::string& output,
                       const std::string& errors, const std::vector<std::string>& environment)
{
    if (argv.empty())
        return false;
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    // Pointers are taken only once env is complete: a push_back that reallocates would move the
    // strings and leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errors.empty() ? "/dev/null" : errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // argv[0] is used as a path without a search of PATH; FindTool can supply one. The error comes
    // back as the result, not in errno.
    const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    // posix_spawn has no resource limits; the child's CPU time until here is
    // the exec's own and counts against the limit too.
    const rlimit cpu = CpuRlimit(limits_.CpuSeconds);
    ::prlimit(pid, RLIMIT_CPU, &cpu, nullptr);
    Watch(pid, tag, 0);
    return true;
}

bool ChildGroup::Fork(const std::function<int()>& body, std::size_t tag)
{
    // Read before the fork, because the child starts out with the parent's pages and its peak
    // includes them.
    const long before = ResidentKiB();
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    // The child must not return into the caller's code. _exit also skips the atexit handlers and
    // the flushing of stdio buffers copied from the parent. Only the low 8 bits of the result
    // arrive, so 256 reads as 0.
    if (pid == 0) {
        const rlimit cpu = CpuRlimit(limits_.CpuSeconds);
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::_exit(body());
    }
    Watch(pid, tag, before);
    return true;
}

// Leaves tag and end untouched when it returns false. If several children have ended, the one with
// the lowest pid is returned first and the others by later calls.
bool ChildGroup::Wait(std::size_t& tag, ChildEnd& end)
{
    while (!running_.empty()) {
        for (auto it = running_.begin(); it != running_.end(); ++it) {
            int status = 0;
            struct rusage usage {};
            if (::wait4(it->first, &status, WNOHANG, &usage) != it->first)
                continue;
            const Child& child = it->second;
            end = ChildEnd{};
            end.Started = true;
            end.Exited = WIFEXITED(status);
            end.Code = end.Exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            end.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
            end.WallSeconds = std::chrono::duration<double>(Clock::now() - child.Start).count();
            end.PeakKiB = usage.ru_maxrss;
            end.ForkedAtKiB = child.ForkedAtKiB;
            end.OverWall = child.Killed;
            end.IdleSeconds = child.IdleSeconds;
            // Judged apart from the kernel's kill: with a limit of 0.5 the kernel acts at 1 s, so
            // a child that exits by itself after 0.8 s is still over.
            end.OverCpu = end.CpuSeconds > limits_.CpuSeconds;
            tag = child.Tag;
            running_.erase(it);
            return true;
        }
        // CPU time is read about twice per backstop, at most once a second:
        // a child with even a small share of a loaded machine shows progress
        // within a window, one that waits for good shows none.
        const double window = std::min(1.0, limits_.WallSeconds / 2);
        const auto now = Clock::now();
        for (auto& [pid, child] : running_) {
            // Already killed; a later pass of the loop reaps it.
            if (child.Killed)
                continue;
            const double sinceCheck = std::chrono::duration<double>(now - child.Checked).count();
            if (sinceCheck >= window) {
                const long long ticks = CpuTicks(pid);
                // The whole interval counts as idle when the ticks did not move. With a backstop
                // of 0.5 s the window is 0.25 s: a blocked child sets its baseline at 0.25 s and
                // is killed at about 0.75 s. A failed reading of -1 adds nothing and resets the
                // baseline.
                if (ticks >= 0 && ticks == child.Ticks)
                    child.IdleSeconds += sinceCheck;
                child.Ticks = ticks;
                child.Checked = now;
            }
            const double wall = std::chrono::duration<double>(now - child.Start).count();
            if (child.IdleSeconds > limits_.WallSeconds || wall > 10 * limits_.WallSeconds) {
                ::kill(pid, SIGKILL);
                child.Killed = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

ChildEnd RunInChild(const std::function<int()>& body, ChildLimits limits)
{
    ChildGroup group(limits);
    ChildEnd end;
    std::size_t tag = 0;
    if (group.Fork(body, 0))
        group.Wait(tag, end);
    return end;
}

ChildEnd RunProgram(const std::vector<std::string>& argv, ChildLimits limits, const std::string& output,
                    const std::string& errors)
{
    ChildGroup group(limits);
    ChildEnd end;
    std::size_t tag = 0;
    if (group.Spawn(0, argv, output, errors))
        group.Wait(tag, end);
    return end;
}

// Empty PATH entries are skipped, not taken as the current folder.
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

// The affinity count replaces hardware_concurrency when it can be read. The result is at least 1,
// even for a cap of 0 or an unknown core count.
unsigned ChildJobs(unsigned cap)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    unsigned cores = std::thread::hardware_concurrency();
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::min(cap, cores));
}

// Only the difference between two readings on the same thread measures a step.
double ThreadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace Zorvane::Folian::Testing
