// Every stored crasher and hang of the entries of this layer and the one
// below replayed through the function its fuzz entry point calls (see
// testing/FuzzReplay.h); the entries of the layers above replay in their
// own layers' tests.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "folian/filters/testing/FuzzEntries.h"
#include "folian/testing/FuzzReplay.h"

namespace Zorvane::Folian::COS::Filter::Testing {
namespace {

namespace fs = std::filesystem;

TEST(FuzzRegressionsTest, EveryStoredInputEndsCleanlyAndInTime)
{
    EXPECT_GT(Folian::Testing::ReplayStoredInputs(FuzzEntriesBegin(), FuzzEntriesEnd()), 0);
}

// A folder that no entry of any layer names would never be replayed.
TEST(FuzzRegressionsTest, EveryFolderNamesAnEntry)
{
    const fs::path regressions = fs::path(PLOTMERE_SOURCE_DIR) / "folian" / "regressions";
    ASSERT_TRUE(fs::is_directory(regressions));
    for (const auto& folder : fs::directory_iterator(regressions)) {
        if (!folder.is_directory())
            continue;
        const std::string name = folder.path().filename().string();
        EXPECT_TRUE(FindFuzzEntry(name) != nullptr || IsFuzzEntryOfAnUpperLayer(name)) << "no fuzz entry named " << name;
    }
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter::Testing
