/*
 * Runs calculator programs in two ways and writes the stacks they leave in one notation, so that a
 * test can compare the strings. RunProgram takes the library's own path in this process: tokens,
 * then operations, then execution. RunWithGhostscript puts all programs into one temporary script,
 * runs gs once as a child process and splits its output at marker lines.
 */
#include "folian/dal/functions/testing/PsRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "folian/dal/functions/PostScript.h"

namespace Zorvane::Folian::DAL::Testing {

namespace {

std::string Format(const PSOperand& x)
{
    if (x.kind == PSOperand::Boolean)
        return x.boolValue ? "true" : "false";
    if (x.kind == PSOperand::Integer)
        return std::to_string(x.intValue);
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x.realValue).ptr;
    std::string text(buffer, end);
    // 2.0 comes out as 2 and gets its .0 here, so it can't pass for an integer. The n in the set
    // leaves inf and nan alone.
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

std::string RunProgram(const std::string& program)
{
    PSOperations operations;
    std::size_t position = 0;
    LexesToOps(TokenizePS(program), position, operations);
    PSStack stack;
    ExecuteOps(operations, stack);
    std::string result;
    for (const PSOperand& x : stack)
        result += (result.empty() ? "" : " ") + Format(x);
    return result;
}

std::vector<std::string> RunWithGhostscript(const std::vector<std::string>& programs, double& cpu)
{
    cpu = 0;
    char path[] = "/tmp/plotmere-ps-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return {};
    std::string text;
    // stopped needs a procedure, so each program brings its own braces. Both branches leave the
    // stack empty for the next program, and the @@@ line marks where one result ends.
    for (const std::string& program : programs)
        text += program + " stopped { clear (ERR) = } { count { == } repeat } ifelse (@@@) =\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    int pipeFds[2];
    if (!written || ::pipe(pipeFds) != 0) {
        ::unlink(path);
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(pipeFds[0]);
        ::execlp("gs", "gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", path, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent's write end is closed by now; otherwise read would never report the end of the
    // output.
    std::string output;
    // A wall-clock backstop only; the test judges the child's CPU time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    char buffer[65536];
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        // Poll wakes at least once a second, so the deadline is noticed even while gs prints
        // nothing.
        if (::poll(&p, 1, 1000) < 0 || std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            break;
        }
        if (p.revents == 0)
            continue;
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    struct rusage usage {};
    if (child > 0)
        ::wait4(child, &status, 0, &usage);
    ::unlink(path);
    cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    // A killed child did not exit normally and so ends here too. The CPU time is already stored by
    // then.
    if (child <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};

    std::vector<std::string> results;
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line != "@@@") {
            lines.push_back(line);
            continue;
        }
        // Printed top first.
        std::reverse(lines.begin(), lines.end());
        std::string result;
        for (const std::string& l : lines)
            result += (result.empty() ? "" : " ") + l;
        // An empty stack adds an empty string, which keeps results in step with programs.
        results.push_back(result);
        lines.clear();
    }
    return results;
}

} // namespace Zorvane::Folian::DAL::Testing
