// Every stored crasher and hang of folian/regressions/<entry>/ replayed
// through the function its fuzz entry point calls, each in a child process
// of its own with a time bound, so that a crash or a hang names its file.
// The layout: <name>.bin or <name>.pdf, beside <name>.txt, one line saying
// what it caught.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "folian/filters/testing/FuzzEntries.h"
#include "folian/filters/testing/ToolFixtures.h"

namespace Zorvane::Folian::COS::Filter::Testing {
namespace {

namespace fs = std::filesystem;

// Far above what any stored input takes in the sanitizer build; a former
// hang that comes back runs into it.
constexpr auto kTimeBound = std::chrono::seconds(20);

const fs::path kRegressions = fs::path(PLOTMERE_SOURCE_DIR) / "folian" / "regressions";

// Empty when the file ran to its end; otherwise what went wrong.
std::string Replay(const FuzzEntry& entry, const std::string& bytes)
{
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        entry.Run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ::_exit(0);
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return {};
            if (WIFSIGNALED(status))
                return "killed by signal " + std::to_string(WTERMSIG(status));
            return "exit status " + std::to_string(WEXITSTATUS(status));
        }
        if (std::chrono::steady_clock::now() - start > kTimeBound) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return "still running after " + std::to_string(kTimeBound.count()) + " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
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
