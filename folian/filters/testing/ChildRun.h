#pragma once

#include <functional>

namespace Zorvane::Folian::Testing {

// What a forked child did: its exit code (-1 when it did not exit), its peak
// memory beyond what the parent held at the fork, and its time.
struct ChildOutcome {
    int ExitCode = -1;
    long PeakKiBAboveParent = 0;
    double Seconds = 0;
};

// Runs the body in a forked child, whose exit code is the body's result;
// peak memory comes from wait4, so allocations of the body alone count.
ChildOutcome RunInChild(const std::function<int()>& body);

} // namespace Zorvane::Folian::Testing
