#pragma once

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "quelm/Errors.h"

namespace Zorvane::Folian::Testing {

// Success when f raises a list whose last frame has the code, the function
// and the line given (line 0: any line); `raised` receives the list.
template <class F>
::testing::AssertionResult RaisesFrame(F&& f, const std::string& code, const std::string& function, int line,
                                       Quelm::Errors* raised = nullptr)
{
    try {
        std::forward<F>(f)();
    } catch (const Quelm::Errors& errors) {
        if (raised)
            *raised = errors;
        if (errors.empty())
            return ::testing::AssertionFailure() << "an empty error list was raised";
        const Quelm::Error& last = errors.back();
        if (last.Code != code || function != last.Function || (line != 0 && last.Line != line))
            return ::testing::AssertionFailure() << "raised " << last.Code << " from " << last.Function << ":"
                                                 << last.Line << ", expected " << code << " from " << function
                                                 << ":" << line;
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "nothing was raised, expected " << code;
}

// The same check on a returned list (module initialise and uninitialise).
inline ::testing::AssertionResult HasFrame(const Quelm::Errors& errors, const std::string& code,
                                           const std::string& function, int line)
{
    if (errors.empty())
        return ::testing::AssertionFailure() << "the list is empty, expected " << code;
    const Quelm::Error& last = errors.back();
    if (last.Code != code || function != last.Function || (line != 0 && last.Line != line))
        return ::testing::AssertionFailure() << "got " << last.Code << " from " << last.Function << ":" << last.Line
                                             << ", expected " << code << " from " << function << ":" << line;
    return ::testing::AssertionSuccess();
}

} // namespace Zorvane::Folian::Testing
