// Every stored crasher and hang of folian/regressions/<entry>/ replayed
// through the function its fuzz entry point calls, each in a child process
// of its own with a bound on its CPU time, so that a crash or a hang names
// its file.
// The layout: <name>.bin or <name>.pdf, beside <name>.txt, one line saying
// what it caught.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/testing/CpuTime.h"
#include "folian/filters/testing/FuzzEntries.h"
#include "folian/filters/testing/ToolFixtures.h"

namespace Zorvane::Folian::COS::Filter::Testing {
namespace {

namespace fs = std::filesystem;

// Far above the CPU time any stored input takes in the sanitizer build; a
// former hang that comes back runs into it.
constexpr double kCpuBound = 20;

const fs::path kRegressions = fs::path(PLOTMERE_SOURCE_DIR) / "folian" / "regressions";

// Empty when the file ran to its end; otherwise what went wrong.
std::string Replay(const FuzzEntry& entry, const std::string& bytes)
{
    const Folian::Testing::ChildEnd end = Folian::Testing::RunInChild(
        [&] {
            entry.Run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            return 0;
        },
        Folian::Testing::CpuLimit(kCpuBound));
    if (end.Exited && end.Code == 0 && !end.OverTime())
        return {};
    return end.Describe();
}

TEST(FuzzRegressionsTest, EveryStoredInputEndsCleanlyAndInTime)
{
    ASSERT_TRUE(fs::is_directory(kRegressions)) << kRegressions;
    int replayed = 0;
    std::set<std::string> entriesWithFiles;
    for (const auto& folder : fs::directory_iterator(kRegressions)) {
        if (!folder.is_directory())
            continue;
        const std::string name = folder.path().filename().string();
        const FuzzEntry* entry = FindFuzzEntry(name);
        EXPECT_NE(entry, nullptr) << "no fuzz entry named " << name;
        if (!entry)
            continue;
        std::vector<fs::path> files;
        for (const auto& file : fs::directory_iterator(folder.path()))
            files.push_back(file.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string extension = file.extension().string();
            if (extension == ".txt") {
                EXPECT_TRUE(fs::exists(fs::path(file).replace_extension(".bin")) ||
                            fs::exists(fs::path(file).replace_extension(".pdf")))
                    << "a note without its input: " << file;
                continue;
            }
            SCOPED_TRACE(file.string());
            EXPECT_TRUE(extension == ".bin" || extension == ".pdf") << "neither .bin nor .pdf";
            std::string note;
            std::ifstream noteFile(fs::path(file).replace_extension(".txt"));
            EXPECT_TRUE(std::getline(noteFile, note) && !note.empty()) << "no note saying what it caught";
            std::string bytes;
            ASSERT_TRUE(ReadFileBytes(file.string(), bytes));
            EXPECT_EQ(Replay(*entry, bytes), "");
            ++replayed;
            entriesWithFiles.insert(name);
        }
    }
    EXPECT_GT(replayed, 0);
    std::printf("%d stored inputs of %zu entry points replayed\n", replayed, entriesWithFiles.size());
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter::Testing
