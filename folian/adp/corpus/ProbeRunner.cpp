#include "folian/adp/corpus/ProbeRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

extern char** environ;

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
    const std::string first = Line.substr(0, Line.find('\t'));
    return first == "ok" || first == "error" ? first : "crash";
}

std::vector<ProbeResult> RunProbes(const std::string& probe, const std::vector<std::vector<std::string>>& args,
                                   const fs::path& scratch, double limitSeconds, unsigned jobs)
{
    using Clock = std::chrono::steady_clock;
    struct Running {
        std::size_t Index;
        Clock::time_point Start;
        bool Killed = false;
    };
    std::vector<ProbeResult> results(args.size());
    std::map<pid_t, Running> running;
    std::size_t next = 0;
    fs::create_directories(scratch);
    auto outputOf = [&](std::size_t i) { return (scratch / (std::to_string(i) + ".out")).string(); };

    while (next < args.size() || !running.empty()) {
        while (next < args.size() && running.size() < jobs) {
            const std::string out = outputOf(next);
            std::vector<std::string> command{probe};
            command.insert(command.end(), args[next].begin(), args[next].end());
            std::vector<char*> argv;
            for (std::string& a : command)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (rc == 0)
                running[pid] = Running{next, Clock::now()};
            ++next;
        }
        int status = 0;
        struct rusage usage {};
        const pid_t done = wait4(-1, &status, WNOHANG, &usage);
        if (done > 0) {
            const auto it = running.find(done);
            if (it == running.end())
                continue;
            ProbeResult& r = results[it->second.Index];
            r.Seconds = std::chrono::duration<double>(Clock::now() - it->second.Start).count();
            r.PeakKiB = usage.ru_maxrss;
            if (it->second.Killed) {
                r.End = ProbeResult::TimedOut;
            } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                r.End = ProbeResult::Exited;
                std::ifstream in(outputOf(it->second.Index));
                std::getline(in, r.Line);
            } else {
                r.End = ProbeResult::Died;
                r.Death = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                              : "exit " + std::to_string(WEXITSTATUS(status));
            }
            running.erase(it);
            continue;
        }
        const auto now = Clock::now();
        for (auto& [pid, r] : running) {
            if (!r.Killed && std::chrono::duration<double>(now - r.Start).count() > limitSeconds) {
                kill(pid, SIGKILL);
                r.Killed = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return results;
}

} // namespace Zorvane::Folian::COS::Testing
