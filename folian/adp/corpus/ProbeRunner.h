// The corpus probe run in child processes, several at a time, each judged
// by the CPU time it uses; shared by the corpus walk, the mutated corpus
// and the font comparison.

#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "folian/cos/testing/CpuTime.h"

namespace Zorvane::Folian::COS::Testing {

struct ProbeResult {
    enum Ending { NotStarted, Exited, Died, TimedOut } End = NotStarted;
    std::string Line;  // the first output line of a child that exited with 0
    std::string Death; // "signal N" or "exit N" for a child that died
    int ExitCode = -1; // when it exited, in time
    long PeakKiB = 0;  // from wait4
    double CpuSeconds = 0;  // user + system, from wait4
    double WallSeconds = 0;

    // ok or error (the first field of Line) for a child that exited with 0,
    // else crash, timeout or not started.
    std::string Outcome() const;
};

struct ProbeOptions {
    std::vector<std::string> Environment; // NAME=VALUE entries for every child
    bool KeepErrors = false;              // standard error to scratch/i.err, else dropped
};

// Runs `probe` with each job's arguments, at most `jobs` at a time; a child
// past the CPU limit (or the wall-clock backstop) is killed and counts as
// timed out. Standard output of job i goes to scratch/i.out.
std::vector<ProbeResult> RunProbes(const std::string& probe, const std::vector<std::vector<std::string>>& args,
                                   const std::filesystem::path& scratch, Folian::Testing::ChildLimits limits,
                                   unsigned jobs, const ProbeOptions& options = {});

// Where RunProbes put the standard output and standard error of job i.
std::filesystem::path ProbeOutput(const std::filesystem::path& scratch, std::size_t i);
std::filesystem::path ProbeErrors(const std::filesystem::path& scratch, std::size_t i);

} // namespace Zorvane::Folian::COS::Testing
