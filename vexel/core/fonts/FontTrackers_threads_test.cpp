/*
 * Runs two threads against one shared table and checks that they end up with the same ids and
 * character advances. Both walk the same 200 steps, the second starting halfway, so each keeps
 * meeting entries the other may be adding. Ids depend on which thread appends first, so the
 * results are compared with each other and not with fixed numbers.
 */
#include "vexel/core/fonts/FontTrackers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontRegistry.h"

namespace Zorvane::Vexel {
namespace {

// The writer's thread and the background drawer's share one table: both
// append and measure at once, and agree on every id and advance.
TEST(FontTrackersThreads, TwoThreadsShareOneTable)
{
    FontEnum_Init();
    std::vector<std::shared_ptr<Font>> fonts;
    for (const char16_t* name : {u"Liberation Sans", u"Liberation Serif Bold", u"DejaVu Sans Mono", u"Arial"}) {
        auto font = std::make_shared<Font>();
        font->primary = {name, name, u""};
        fonts.push_back(font);
    }
    const auto table = std::make_shared<FontTrackers>();
    constexpr int kRounds = 200;
    struct Seen {
        std::vector<unsigned> ids;
        std::vector<double> advances;
    };
    auto work = [&](Seen& seen, int start) {
        for (int i = 0; i < kRounds; ++i) {
            // The step k alone decides font, size and codes. Four fonts and five sizes have no
            // common factor, so every 20 steps cover all 20 pairs.
            const int k = (i + start) % kRounds;
            const unsigned id = table->GetFontID(fonts[k % fonts.size()], 8 + k % 5, 0, false);
            const FontTrackerPtr entry = table->GetFontTracker(id);
            seen.ids.push_back(id);
            seen.advances.push_back(entry->GetCharAdvance(static_cast<std::uint16_t>(u'A' + k % 26), -1.0) +
                                    entry->GetCharAdvance(static_cast<std::uint16_t>(0x100 + k % 64), -1.0));
        }
    };
    Seen one, two;
    std::thread first(work, std::ref(one), 0);
    std::thread second(work, std::ref(two), kRounds / 2);
    // Each thread fills its own Seen; joining both makes the vectors readable here without a lock.
    first.join();
    second.join();
    EXPECT_EQ(table->GetFontCount(), 20u);
    for (int i = 0; i < kRounds; ++i) {
        // Lines up equal steps: the second thread's round 0 was step 100, which the first ran in
        // round 100.
        const int j = (i + kRounds / 2) % kRounds;
        EXPECT_EQ(one.ids[j], two.ids[i]);
        EXPECT_EQ(one.advances[j], two.advances[i]);
        EXPECT_GT(one.advances[j], 0.0);
    }
    // Twenty entries use four font names, and the shared cache is expected to read once for each
    // name, not for each entry.
    EXPECT_EQ(table->GetFontDataCache()->GetReadCount(), 4u);
    FontEnum_UnInit();
}

} // namespace
} // namespace Zorvane::Vexel
