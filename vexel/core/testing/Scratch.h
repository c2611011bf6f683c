#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace Zorvane::Vexel::Testing {

// A scratch folder of this test process under the build folder (tests that
// define PLOTMERE_BINARY_DIR), made on first use and again after a removal,
// as a repeated run (--gtest_repeat) does.
inline std::string ScratchFolder()
{
    static const std::string folder = [] {
        std::string pattern = std::string(PLOTMERE_BINARY_DIR) + "/scratch_XXXXXX";
        return std::string(::mkdtemp(pattern.data()));
    }();
    std::filesystem::create_directories(folder);
    return folder;
}

// For a suite's TearDownTestSuite: the folder goes when the suite passed;
// the files stay for a look when a test failed.
inline void RemoveScratchFolderIfPassed()
{
    if (::testing::UnitTest::GetInstance()->current_test_suite()->Passed())
        std::filesystem::remove_all(ScratchFolder());
}

} // namespace Zorvane::Vexel::Testing
