// The exports under threads; scripts/tsan runs these with ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "quelm/testing/ScratchFolder.h"
#include "tarsk/include/plotmere/Plotmere.h"
#include "tarsk/testing/ConversionDouble.h"
#include "tarsk/testing/TarskTesting.h"

namespace Zorvane::Tarsk {
namespace {

using Testing::ConversionDouble;
using Testing::Fixture;
using Testing::Wide;

// How long the loop runs: PLOTMERE_THREADS_SECONDS, else 3 s (the CI budget).
std::chrono::milliseconds LoopTime()
{
    if (const char* s = std::getenv("PLOTMERE_THREADS_SECONDS"); s && *s)
        return std::chrono::milliseconds(static_cast<long>(std::atof(s) * 1000));
    return std::chrono::milliseconds(3000);
}

// 8 threads start, open, count, select, close and stop at random overlaps:
// the only answers are 0, 6 (a document closed by another's last stop), 7
// (the library stopped under a call) and 9 (a stop refused under a call).
TEST(Threads, StartOpenSelectCloseStopLoop)
{
    Testing::StopLibrary();
    ConversionDouble::Install();
    const std::u16string pdf = Wide(Fixture("three.pdf"));
    std::mutex lock;
    std::set<int> seen;
    std::atomic<long> rounds{0};
    const auto end = std::chrono::steady_clock::now() + LoopTime();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            std::set<int> mine;
            while (std::chrono::steady_clock::now() < end) {
                mine.insert(PlotmereInitialize(nullptr));
                std::uint32_t id = 0, count = 0;
                mine.insert(PlotmereOpen(pdf.c_str(), &id, nullptr, nullptr));
                mine.insert(PlotmereGetPagesNum(id, &count));
                mine.insert(PlotmereSelectPageRange(id, 1, 3));
                mine.insert(PlotmereSelectPage(id, 2));
                mine.insert(PlotmereRemoveSelection(id));
                mine.insert(PlotmereClose(id));
                mine.insert(PlotmereUnInitialize());
                ++rounds;
            }
            const std::lock_guard<std::mutex> guard(lock);
            seen.insert(mine.begin(), mine.end());
        });
    }
    for (auto& t : threads)
        t.join();
    Testing::StopLibrary();
    EXPECT_GT(rounds.load(), 8);
    for (int code : seen)
        EXPECT_TRUE(code == 0 || code == 6 || code == 7 || code == 9) << code;
    EXPECT_TRUE(seen.count(0));
}

// A stop under a running conversion is refused with 9 and changes nothing;
// once the conversion is done it goes through.
TEST(Threads, UnInitializeWhileAnotherThreadConverts)
{
    const Testing::LibraryScope library;
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string folder = Wide(scratch.Path());
    const std::uint32_t id = Testing::OpenFixture("fifty.pdf");
    ConversionDouble::SetDelayPerPage(10);
    std::atomic<int> result{-1};
    std::thread converter([&] { result = PlotmereConvert(id, folder.c_str(), u"fifty.dxf", 1); });
    while (ConversionDouble::GetRunning() == 0 && result == -1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(PlotmereUnInitialize(), 9);
    std::uint32_t count = 0;
    EXPECT_EQ(PlotmereGetPagesNum(id, &count), 0) << "the refused stop changed something";
    EXPECT_EQ(count, 50u);
    converter.join();
    EXPECT_EQ(result.load(), 0);
    ASSERT_EQ(ConversionDouble::GetCalls().size(), 1u);
    EXPECT_EQ(ConversionDouble::GetCalls()[0].pages.size(), 50u);
    EXPECT_EQ(PlotmereUnInitialize(), 0);
}

// Selecting on one thread while another converts the same document: the
// region lists are never torn, and each conversion sees a consistent list.
TEST(Threads, SelectWhileConvertingOneDocument)
{
    const Testing::LibraryScope library;
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string folder = Wide(scratch.Path());
    const std::uint32_t id = Testing::OpenFixture("five.pdf");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread selector([&] {
        while (!stop) {
            if (PlotmereSelectPage(id, 2) != 0 || PlotmereSelectPageRange(id, 3, 5) != 0 ||
                PlotmereRemoveSelection(id) != 0)
                ++bad;
        }
    });
    for (int i = 0; i < 200; ++i) {
        const std::u16string name = Wide("c" + std::to_string(i) + ".dxf");
        if (PlotmereConvert(id, folder.c_str(), name.c_str(), 1) != 0)
            ++bad;
    }
    stop = true;
    selector.join();
    EXPECT_EQ(bad.load(), 0);
    for (const auto& call : ConversionDouble::GetCalls()) {
        for (std::size_t count : call.regionCounts)
            EXPECT_EQ(count, 1u);
    }
}

} // namespace
} // namespace Zorvane::Tarsk
