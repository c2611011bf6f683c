#include "folian/cos/testing/CpuTime.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace Zorvane::Folian::Testing {
namespace {

// A child slowed by the clock alone (here it sleeps, as one does that waits
// for a busy core) is within its limit; one that spins is killed at its
// CPU limit; one that blocks for good is ended by the backstop.
TEST(CpuTimeTest, ChildrenAreJudgedByTheirCpuTime)
{
    const ChildEnd slept = RunInChild(
        [] {
            ::usleep(1200 * 1000);
            return 0;
        },
        ChildLimits{0.5, 30});
    EXPECT_TRUE(slept.Exited && slept.Code == 0) << slept.Describe();
    EXPECT_FALSE(slept.OverTime());
    EXPECT_GE(slept.WallSeconds, 1.2);
    EXPECT_LT(slept.CpuSeconds, 0.5);

    const ChildEnd spun = RunInChild(
        [] {
            std::atomic<unsigned long> n{0};
            for (;;)
                n.fetch_add(1, std::memory_order_relaxed);
            return 0;
        },
        ChildLimits{1, 120});
    EXPECT_TRUE(spun.OverCpu) << spun.Describe();
    EXPECT_FALSE(spun.OverWall);
    EXPECT_FALSE(spun.Exited);
    EXPECT_GT(spun.CpuSeconds, 1.0);

    const ChildEnd blocked = RunInChild(
        [] {
            ::pause();
            return 0;
        },
        ChildLimits{5, 0.5});
    EXPECT_TRUE(blocked.OverWall) << blocked.Describe();
    EXPECT_FALSE(blocked.OverCpu);
}

// A child that a crowded machine gives a fifth of a core runs well past the
// backstop's wall time; its CPU time keeps growing, so it is no hang and
// ends on its own. One that waits for good beside it is still ended.
TEST(CpuTimeTest, TheBackstopCountsOnlyTimeWithoutProgress)
{
    const ChildEnd slowed = RunInChild(
        [] {
            using Clock = std::chrono::steady_clock;
            const auto start = Clock::now();
            while (Clock::now() - start < std::chrono::milliseconds(3000)) {
                const double until = ThreadCpuSeconds() + 0.02;
                while (ThreadCpuSeconds() < until) {
                }
                ::usleep(80 * 1000);
            }
            return 0;
        },
        ChildLimits{5, 1});
    EXPECT_TRUE(slowed.Exited && slowed.Code == 0) << slowed.Describe();
    EXPECT_FALSE(slowed.OverTime());
    EXPECT_GE(slowed.WallSeconds, 3.0);
    EXPECT_LT(slowed.IdleSeconds, 1.0);

    const ChildEnd waiting = RunInChild(
        [] {
            ::pause();
            return 0;
        },
        ChildLimits{5, 1});
    EXPECT_TRUE(waiting.OverWall) << waiting.Describe();
    EXPECT_GT(waiting.IdleSeconds, 1.0);
    EXPECT_LT(waiting.WallSeconds, 4.0);
}

// Several spawned children at once: each result comes back under its own
// tag, with its output and the environment it was given.
TEST(CpuTimeTest, SpawnedChildrenEndUnderTheirTags)
{
    const std::string scratch = ::testing::TempDir();
    ChildGroup group(CpuLimit(5));
    std::map<std::size_t, std::string> outputs;
    for (std::size_t tag = 0; tag < 3; ++tag) {
        outputs[tag] = scratch + "/cpu-time-" + std::to_string(tag) + ".out";
        ASSERT_TRUE(group.Spawn(tag, {"/bin/sh", "-c", "echo \"$WHICH\"; exit " + std::to_string(tag)}, outputs[tag],
                                {}, {"WHICH=child " + std::to_string(tag)}));
    }
    EXPECT_FALSE(group.Spawn(3, {"/nonexistent/program"}, {}));
    EXPECT_EQ(group.Running(), 3u);
    std::map<std::size_t, ChildEnd> ends;
    std::size_t tag = 0;
    for (ChildEnd end; group.Wait(tag, end);)
        ends[tag] = end;
    ASSERT_EQ(ends.size(), 3u);
    for (const auto& [t, end] : ends) {
        EXPECT_TRUE(end.Exited && end.Code == static_cast<int>(t)) << end.Describe();
        std::ifstream in(outputs[t]);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "child " + std::to_string(t));
    }
}

} // namespace
} // namespace Zorvane::Folian::Testing
