/*
 * Replays stored fuzz inputs as ordinary gtest checks. For each entry in the given range, the
 * folder under folian/regressions that bears the entry's name is listed, and its files other than
 * .txt notes go through Run in a child. Replay turns the child's end into a string, empty on
 * success, which the loop compares with "". Problems are recorded with EXPECT_ macros, so one
 * failing input does not keep the later ones from running.
 */
#include "folian/testing/FuzzReplay.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/testing/CpuTime.h"

namespace Zorvane::Folian::Testing {

namespace {

namespace fs = std::filesystem;

// Far above the CPU time any stored input takes in the sanitizer build; a
// former hang that comes back runs into it.
constexpr double kCpuBound = 20;

// Empty when the file ran to its end; otherwise what went wrong.
std::string Replay(const FuzzEntry& entry, const std::string& bytes)
{
    const ChildEnd end = RunInChild(
        [&] {
            entry.Run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            return 0;
        },
        CpuLimit(kCpuBound));
    // A run that exits with code 0 still counts as failed when OverTime() holds.
    if (end.Exited && end.Code == 0 && !end.OverTime())
        return {};
    return end.Describe();
}

} // namespace

int ReplayStoredInputs(const FuzzEntry* begin, const FuzzEntry* end)
{
    const fs::path regressions = fs::path(PLOTMERE_SOURCE_DIR) / "folian" / "regressions";
    EXPECT_TRUE(fs::is_directory(regressions)) << regressions;
    int replayed = 0;
    for (const FuzzEntry* entry = begin; entry != end; ++entry) {
        const fs::path folder = regressions / entry->Name;
        // An entry without a folder is skipped and is no failure, so the returned count can be 0.
        if (!fs::is_directory(folder))
            continue;
        std::vector<fs::path> files;
        for (const auto& file : fs::directory_iterator(folder))
            files.push_back(file.path());
        // directory_iterator gives no particular order; sorting makes the runs and their messages
        // come in the same order everywhere.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string extension = file.extension().string();
            if (extension == ".txt") {
                // replace_extension changes the path it is called on, hence the temporary copies.
                EXPECT_TRUE(fs::exists(fs::path(file).replace_extension(".bin")) ||
                            fs::exists(fs::path(file).replace_extension(".pdf")))
                    << "a note without its input: " << file;
                continue;
            }
            SCOPED_TRACE(file.string());
            EXPECT_TRUE(extension == ".bin" || extension == ".pdf") << "neither .bin nor .pdf";
            std::string note;
            std::ifstream noteFile(fs::path(file).replace_extension(".txt"));
            // Only the first line is looked at; a missing note fails here too, because getline on
            // an unopened stream fails.
            EXPECT_TRUE(std::getline(noteFile, note) && !note.empty()) << "no note saying what it caught";
            std::ifstream input(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
            // A file that could not be opened has only failbit set, so neither good() nor eof()
            // holds.
            EXPECT_TRUE(input.good() || input.eof()) << "unreadable";
            EXPECT_EQ(Replay(*entry, bytes), "");
            ++replayed;
        }
    }
    std::printf("%d stored inputs replayed\n", replayed);
    return replayed;
}

int ReplayUpperLayerInputs(const FuzzEntry* begin, const FuzzEntry* end)
{
    for (const FuzzEntry* entry = begin; entry != end; ++entry)
        EXPECT_TRUE(IsFuzzEntryOfAnUpperLayer(entry->Name)) << entry->Name;
    // The replay runs even when a name failed the check above.
    return ReplayStoredInputs(begin, end);
}

} // namespace Zorvane::Folian::Testing
