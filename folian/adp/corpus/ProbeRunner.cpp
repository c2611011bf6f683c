/*
 * Keeps up to `jobs` children running until every argument list has been used, and turns each
 * ending into a ProbeResult. The job index ties the steps together: it is given to Spawn, comes
 * back from Wait, selects the result slot and names the scratch files. Results therefore follow
 * the order of the arguments, whichever child ends first.
 */
#include "folian/adp/corpus/ProbeRunner.h"

#include <fstream>

namespace Zorvane::Folian::COS::Testing {

namespace fs = std::filesystem;

std::string ProbeResult::Outcome() const
{
    switch (End) {
    case NotStarted:
        return "not started";
    case TimedOut:
        return "timeout";
    case Died:
        return "crash";
    case Exited:
        break;
    }
    // Without a tab, find gives npos and the whole line is taken, so "ok" and "ok\t12" both give
    // "ok". An empty or unknown first field counts as a crash despite exit code 0.
    const std::string first = Line.substr(0, Line.find('\t'));
    return first == "ok" || first == "error" ? first : "crash";
}

fs::path ProbeOutput(const fs::path& scratch, std::size_t i) { return scratch / (std::to_string(i) + ".out"); }

fs::path ProbeErrors(const fs::path& scratch, std::size_t i) { return scratch / (std::to_string(i) + ".err"); }

std::vector<ProbeResult> RunProbes(const std::string& probe, const std::vector<std::vector<std::string>>& args,
                                   const fs::path& scratch, Folian::Testing::ChildLimits limits, unsigned jobs,
                                   const ProbeOptions& options)
{
    std::vector<ProbeResult> results(args.size());
    fs::create_directories(scratch);
    Folian::Testing::ChildGroup group(limits);
    std::size_t next = 0;
    while (next < args.size() || group.Running() > 0) {
        while (next < args.size() && group.Running() < jobs) {
            std::vector<std::string> command{probe};
            command.insert(command.end(), args[next].begin(), args[next].end());
            group.Spawn(next, command, ProbeOutput(scratch, next).string(),
                        options.KeepErrors ? ProbeErrors(scratch, next).string() : std::string(),
                        options.Environment);
            ++next;
        }
        std::size_t i = 0;
        Folian::Testing::ChildEnd end;
        if (!group.Wait(i, end))
            continue;
        ProbeResult& r = results[i];
        r.CpuSeconds = end.CpuSeconds;
        r.WallSeconds = end.WallSeconds;
        r.PeakKiB = end.PeakKiB;
        // Tested before the exit code, so a child over its limit is a timeout however it ended,
        // and its ExitCode stays -1.
        if (end.OverTime()) {
            r.End = ProbeResult::TimedOut;
            continue;
        }
        if (end.Exited)
            r.ExitCode = end.Code;
        if (end.Exited && end.Code == 0) {
            r.End = ProbeResult::Exited;
            std::ifstream in(ProbeOutput(scratch, i));
            std::getline(in, r.Line);
        } else {
            r.End = ProbeResult::Died;
            r.Death = end.Describe();
        }
    }
    return results;
}

} // namespace Zorvane::Folian::COS::Testing
