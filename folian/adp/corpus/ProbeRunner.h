// The corpus probe run in child processes, several at a time, each with a
// time limit; shared by the corpus walk and the mutated corpus.

#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Zorvane::Folian::COS::Testing {

struct ProbeResult {
    enum Ending { NotStarted, Exited, Died, TimedOut } End = NotStarted;
    std::string Line;  // the first output line of a child that exited with 0
    std::string Death; // "signal N" or "exit N" for a child that died
    long PeakKiB = 0;  // from wait4
    double Seconds = 0;

    // ok or error (the first field of Line) for a child that exited with 0,
    // else crash, timeout or not started.
    std::string Outcome() const;
};

// Runs `probe` with each job's arguments, at most `jobs` at a time; a child
// past `limitSeconds` is killed and counts as timed out. Standard output of
// job i goes to scratch/i.out, standard error is dropped.
std::vector<ProbeResult> RunProbes(const std::string& probe, const std::vector<std::vector<std::string>>& args,
                                   const std::filesystem::path& scratch, double limitSeconds, unsigned jobs);

} // namespace Zorvane::Folian::COS::Testing
