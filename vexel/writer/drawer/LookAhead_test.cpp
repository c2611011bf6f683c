/*
 * Checks that LookAhead hands over items in order while a worker thread makes them ahead of the
 * taker. A Maker produces the values, counts what it has made and can fail at a chosen index, and
 * TakeOne fetches through LookAhead as a drawer would. The tests cover the three-item lead, a
 * failure delivered at its own item, destruction before all items are taken, and refusal of
 * indexes out of turn.
 */
#include "vexel/writer/drawer/LookAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Zorvane::Vexel {
namespace {

// Expected as the frame's function when Maker throws something other than engine errors; engine
// errors keep the function they were raised with.
constexpr const char* kFrame = "Zorvane::Vexel::AsyncPageDrawer::operator ()";

// Items are their index times ten; the item `failAt` fails as `how` says.
struct Maker {
    // Atomic because the worker increments it while the test thread polls it.
    std::atomic<int> made{0};
    std::atomic<int> taken{0};
    // No index used here converts to -1, so by default nothing fails.
    int failAt = -1;
    int how = 0; // 0 engine errors, 1 standard exception, 2 anything else

    int operator()(std::size_t i)
    {
        if (static_cast<int>(i) == failAt) {
            if (how == 0)
                Raise(wrongFormat, "Zorvane::Vexel::PDF::Draw::DrawThePage", 77, u"page");
            if (how == 1)
                throw std::length_error("list too long");
            throw 42;
        }
        // Counted after the failure check, so an item that throws is not included.
        ++made;
        return static_cast<int>(i) * 10;
    }
};

int TakeOne(LookAhead<int>& ahead, std::size_t i, Maker& maker)
{
    const int v = ahead.Take(i, "Zorvane::Vexel::AsyncPageDrawer::Draw", 300, u"7");
    ++maker.taken;
    return v;
}

TEST(LookAhead, HandsOverInOrderAtMostThreeAhead)
{
    // Counts 1 and 2 are shorter than the lead; 10 is long enough for the lead to be the limit.
    for (const std::size_t count : {1u, 2u, 10u}) {
        SCOPED_TRACE(count);
        Maker maker;
        LookAhead<int> ahead(count, std::ref(maker), kFrame);
        for (std::size_t i = 0; i < count; ++i) {
            // The worker runs ahead as far as it may, and no farther.
            const int may = std::min(static_cast<int>(count), static_cast<int>(i) + 3);
            // Waits up to 2000 short sleeps for a slow worker instead of relying on one fixed
            // delay.
            for (int wait = 0; wait < 2000 && maker.made.load() < may; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Gives a worker that runs too far time to show it before the exact comparison.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_EQ(maker.made.load(), may);
            EXPECT_EQ(TakeOne(ahead, i, maker), static_cast<int>(i) * 10);
        }
        EXPECT_EQ(maker.made.load(), static_cast<int>(count));
    }
}

TEST(LookAhead, FailureArrivesAtItsItem)
{
    const struct {
        int how;
        const char* code;
        const char* function;
        std::size_t frames;
    } cases[] = {
        {0, "Vexel::wrongFormat", "Zorvane::Vexel::PDF::Draw::DrawThePage", 1},
        {1, "Quelm::lengthError", kFrame, 1},
        {2, "Vexel::unknown", kFrame, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Maker maker;
        maker.failAt = 3;
        maker.how = c.how;
        {
            LookAhead<int> ahead(10, std::ref(maker), kFrame);
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(TakeOne(ahead, i, maker), static_cast<int>(i) * 10);
            // The second request checks that the failure stays at its item and is not used up by
            // the first.
            for (int again = 0; again < 2; ++again) {
                try {
                    TakeOne(ahead, 3, maker);
                    ADD_FAILURE() << "no failure at item 4";
                } catch (const Quelm::Errors& e) {
                    ASSERT_EQ(e.size(), c.frames);
                    EXPECT_EQ(e.back().Function, std::string(c.function));
                    if (c.how != 1)
                        EXPECT_EQ(e.back().Code, c.code);
                    else
                        EXPECT_FALSE(e.back().Code.empty());
                }
            }
            // Later items are never made; asking for one fails, it does
            // not wait.
            EXPECT_THROW(TakeOne(ahead, 4, maker), Quelm::Errors);
        }
        // Items 0, 1 and 2 were made; item 3 threw before the count rose.
        EXPECT_EQ(maker.made.load(), 3);
    }
}

TEST(LookAhead, StopAfterTheSecondItem)
{
    Maker maker;
    {
        LookAhead<int> ahead(10, std::ref(maker), kFrame);
        EXPECT_EQ(TakeOne(ahead, 0, maker), 0);
        EXPECT_EQ(TakeOne(ahead, 1, maker), 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The destructor wakes the waiting worker; what it made and nobody
        // took goes with it.
    }
    // With items 0 and 1 taken, the lead of three allows at most 2 + 3 = 5, and the two taken must
    // have been made.
    EXPECT_LE(maker.made.load(), 5);
    EXPECT_GE(maker.made.load(), 2);
}

TEST(LookAhead, OutOfOrderFailsAtOnce)
{
    Maker maker;
    LookAhead<int> ahead(10, std::ref(maker), kFrame);
    const struct {
        std::size_t index;
        // In turn: 5 is too early, 0 is due, 0 again is already taken, 1 is still due after that
        // refusal, and 10 is past the last index, 9.
        bool fails;
    } steps[] = {{5, true}, {0, false}, {0, true}, {1, false}, {10, true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.index);
        if (s.fails) {
            try {
                TakeOne(ahead, s.index, maker);
                ADD_FAILURE();
            } catch (const Quelm::Errors& e) {
                EXPECT_TRUE(e.IsLast(inconsistency));
                // The page text that TakeOne passes to Take comes back in the error.
                EXPECT_EQ(e.back().Data1, u"7");
            }
        } else {
            EXPECT_EQ(TakeOne(ahead, s.index, maker), static_cast<int>(s.index) * 10);
        }
    }
}

} // namespace
} // namespace Zorvane::Vexel
