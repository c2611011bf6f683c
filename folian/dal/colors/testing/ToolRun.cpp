/*
 * Runs a program as a child process, feeds it input, collects its output and measures its CPU
 * time. The input is written in full and its pipe closed before any output is read, so the child
 * sees the end of its input. Output is then read until it ends or the deadline passes, and the
 * child is reaped after that.
 */
#include "folian/dal/colors/testing/ToolRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace Zorvane::Folian::DAL::Testing {

bool RunTool(const std::vector<std::string>& arguments, const std::string& input, std::string& output, double& cpu)
{
    output.clear();
    cpu = 0;
    // A child that exits before reading its input must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (::pipe(in) != 0)
        return false;
    if (::pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    // The pointers refer to the strings in `arguments`, and the list ends with the null that
    // execvp requires.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(in[1]);
        ::close(out[0]);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (child > 0 && ::write(in[1], input.data(), input.size()) < 0) {
        // The child reports it by its exit status.
    }
    ::close(in[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    char buffer[65536];
    while (child > 0) {
        pollfd p{out[0], POLLIN, 0};
        // The one-second timeout lets the loop check the deadline even while the child prints
        // nothing.
        if (::poll(&p, 1, 1000) < 0 || std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            break;
        }
        if (p.revents == 0)
            continue;
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        // 0 means that the write end is closed, normally because the child has ended.
        if (got <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    if (child <= 0)
        return false;
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    // A killed child did not exit normally, and a failed execvp exits with 127, so both give
    // false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace Zorvane::Folian::DAL::Testing
