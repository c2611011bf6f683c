#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <new>
#include <string>

#include "quelm/Errors.h"

namespace Zorvane::Vexel::Testing {

// Runs `prepare` (setting a resource limit, say) and then f in a forked
// child, and returns how f ended there: the outermost frame as "code
// function line", "bad_alloc", "other exception" or "nothing raised"; what
// `prepare` raised comes back as "prepare failed". For single-threaded
// tests only.
inline std::string OutcomeInChild(const std::function<bool()>& prepare, const std::function<void()>& f)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string outcome = "nothing raised";
        if (!prepare()) {
            outcome = "prepare failed";
        } else {
            try {
                f();
            } catch (const Quelm::Errors& e) {
                outcome = e.back().Code + " " + e.back().Function + " " + std::to_string(e.back().Line);
            } catch (const std::bad_alloc&) {
                outcome = "bad_alloc";
            } catch (...) {
                outcome = "other exception";
            }
        }
        [[maybe_unused]] const auto written = ::write(fds[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string outcome;
    char buffer[256];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, std::size_t(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return outcome;
}

} // namespace Zorvane::Vexel::Testing
