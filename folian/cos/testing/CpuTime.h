// Time limits that hold on a machine of any size and load. A child process
// is judged by the CPU time it used (user + system, from wait4), a timed
// step of a test by its thread's CPU time: work sharing the cores (other
// children, other tests under ctest -j) slows the wall clock, not these.
// A wall-clock backstop still ends a child that hangs without using the
// processor: it counts only the time in which the child's CPU time did not
// grow, so a child that a loaded machine slows is not taken for a hang.

#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Zorvane::Folian::Testing {

struct ChildLimits {
    double CpuSeconds = 5;
    // The backstop: wall time without CPU progress. A child that makes
    // progress is still ended after ten times this, whatever its share.
    double WallSeconds = 60;
};

// CpuSeconds of CPU time and a backstop of six times that without CPU
// progress, at least 60 s.
ChildLimits CpuLimit(double cpuSeconds);

// How a child ended, from wait4.
struct ChildEnd {
    bool Started = false;
    bool Exited = false;   // exited, rather than killed by a signal
    int Code = -1;         // the exit status when it exited, else the signal
    bool OverCpu = false;  // used more CPU time than the limit (killed at it or not)
    bool OverWall = false; // killed by the wall-clock backstop
    double IdleSeconds = 0; // wall time in which its CPU time did not grow
    double CpuSeconds = 0; // user + system
    double WallSeconds = 0;
    long PeakKiB = 0;     // ru_maxrss
    long ForkedAtKiB = 0; // the parent's resident size when it forked the child (0 when spawned)

    bool OverTime() const { return OverCpu || OverWall; }
    // A forked child's peak beyond what it shared with the parent.
    long PeakKiBAboveParent() const { return PeakKiB - ForkedAtKiB; }
    // "exit N", "signal N", "N s of CPU, over the limit" or "still running after N s".
    std::string Describe() const;
};

// Children running at once, each under the same limits. The CPU limit is
// the kernel's (RLIMIT_CPU, just past the limit), so a child that spins is
// killed at once; the backstop is watched here. Children still running
// when the group goes are killed and reaped.
class ChildGroup {
public:
    explicit ChildGroup(ChildLimits limits);
    ~ChildGroup();
    ChildGroup(const ChildGroup&) = delete;
    ChildGroup& operator=(const ChildGroup&) = delete;

    // Runs argv[0] (a path, no shell) with standard output to `output` and
    // standard error to `errors` (each created or truncated; /dev/null when
    // empty); `environment` entries (NAME=VALUE) come before the test's.
    // False when it could not start.
    bool Spawn(std::size_t tag, const std::vector<std::string>& argv, const std::string& output,
               const std::string& errors = {}, const std::vector<std::string>& environment = {});
    // Runs body in a forked child; its result is the child's exit status.
    bool Fork(const std::function<int()>& body, std::size_t tag);

    std::size_t Running() const { return running_.size(); }
    // Waits until one of the children ends; false when none runs.
    bool Wait(std::size_t& tag, ChildEnd& end);

private:
    struct Child {
        std::size_t Tag = 0;
        std::chrono::steady_clock::time_point Start;
        long ForkedAtKiB = 0;
        bool Killed = false;
        std::chrono::steady_clock::time_point Checked; // the last CPU reading
        long long Ticks = -1;                          // CPU clock ticks read then
        double IdleSeconds = 0;
    };
    void Watch(pid_t pid, std::size_t tag, long forkedAtKiB);

    ChildLimits limits_;
    std::map<pid_t, Child> running_;
};

// One forked child running body, waited for.
ChildEnd RunInChild(const std::function<int()>& body, ChildLimits limits = {});
// One program (argv[0] a path, no shell) run as ChildGroup::Spawn runs it,
// waited for; Started is false when it could not start.
ChildEnd RunProgram(const std::vector<std::string>& argv, ChildLimits limits, const std::string& output = {},
                    const std::string& errors = {});

// The path of a program on PATH; empty when there is none.
std::string FindTool(const std::string& name);

// How many children a test runs at once: the cores this process may use
// (its affinity, which taskset narrows), at most `cap`, the test's CTest
// PROCESSORS.
unsigned ChildJobs(unsigned cap);

// The calling thread's CPU time, in seconds.
double ThreadCpuSeconds();

} // namespace Zorvane::Folian::Testing
