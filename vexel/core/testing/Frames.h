/*
 * Helpers for tests that expect a raised error list: one runs a callable and returns the list it
 * threw, another compares that list with expected frames. The comparison works on the UTF-16 data
 * itself, and text is narrowed to UTF-8 only for failure messages. Lines of frames are left out,
 * so moving code does not break a test.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "quelm/Text.h"

namespace Zorvane::Vexel::Testing {

// One expected frame: code name, function and data (the data compared in
// full, empty fields included).
struct Frame {
    std::string code;
    std::string function;
    Quelm::WString data1 = {};
    Quelm::WString data2 = {};
    Quelm::WString data3 = {};
    Quelm::WString data4 = {};
};

inline std::string Narrow(const Quelm::WString& text)
{
    std::string out;
    Quelm::U16ToU8(text, out);
    return out;
}

inline std::string Describe(const Quelm::Errors& e)
{
    std::string out;
    for (const Quelm::Error& f : e)
        out += "[" + f.Code + " / " + f.Function + " / " + Narrow(f.Data1) + " / " + Narrow(f.Data2) + " / " +
               Narrow(f.Data3) + " / " + Narrow(f.Data4) + "] ";
    return out;
}

// Frames innermost first, every one of them.
inline ::testing::AssertionResult HasFrames(const Quelm::Errors& e, const std::vector<Frame>& expected)
{
    bool same = e.size() == expected.size();
    // Sizes are compared first, so expected[i] is in range; the loop ends at the first frame that
    // differs.
    for (std::size_t i = 0; same && i < e.size(); ++i) {
        const Quelm::Error& f = e[i];
        const Frame& x = expected[i];
        same = f.Code == x.code && x.function == f.Function && f.Data1 == x.data1 && f.Data2 == x.data2 &&
               f.Data3 == x.data3 && f.Data4 == x.data4;
    }
    if (same)
        return ::testing::AssertionSuccess();
    std::string want;
    for (const Frame& x : expected)
        want += "[" + x.code + " / " + x.function + " / " + Narrow(x.data1) + " / " + Narrow(x.data2) + " / " +
                Narrow(x.data3) + " / " + Narrow(x.data4) + "] ";
    return ::testing::AssertionFailure() << "frames are " << Describe(e) << "\n expected " << want;
}

// The list that f raised; fails the test when it raised nothing or
// something else.
inline Quelm::Errors Raised(const std::function<void()>& f)
{
    // Both failure paths are non-fatal and return an empty list, so the test goes on and a
    // HasFrames that expects a frame fails as well. The fatal gtest macros cannot be used in a
    // function that returns a value.
    try {
        f();
    } catch (const Quelm::Errors& e) {
        return e;
    } catch (...) {
        ADD_FAILURE() << "raised something other than Quelm::Errors";
        return {};
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}

} // namespace Zorvane::Vexel::Testing
