#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "quelm/Errors.h"
#include "quelm/Module.h"

namespace Zorvane::Quelm::Testing {

// Runs f and returns the error list it raised; fails the test when f
// returns normally or raises something else.
inline Errors CatchErrors(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Errors& e) {
        return e;
    } catch (...) {
        ADD_FAILURE() << "raised something other than Quelm::Errors";
        return {};
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}

// Checks the last frame's code name, function text and line.
inline ::testing::AssertionResult IsFrame(const Errors& e, const std::string& code, const char* function, int line)
{
    if (e.empty())
        return ::testing::AssertionFailure() << "empty error list";
    const Error& f = e.back();
    if (f.Code != code || std::strcmp(f.Function, function) != 0 || f.Line != line)
        return ::testing::AssertionFailure()
               << "frame is " << f.Code << " / " << f.Function << " / " << f.Line << ", expected " << code
               << " / " << function << " / " << line;
    return ::testing::AssertionSuccess();
}

// The same check as a test expectation.
inline void ExpectFrame(const Errors& e, const std::string& code, const std::string& function, int line)
{
    EXPECT_TRUE(IsFrame(e, code, function.c_str(), line));
}

// Keeps the base library initialised for a test.
class QuelmInit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(Initialize().HasErrors()); }
    void TearDown() override { EXPECT_FALSE(UnInitialize().HasErrors()); }
};

} // namespace Zorvane::Quelm::Testing
