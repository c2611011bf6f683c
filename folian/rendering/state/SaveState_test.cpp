/*
 * Drives SaveState and PushGraphicsState directly on a small page, setting the renderer's fields
 * by hand instead of running content. The first test compares the returned record with the values
 * set before and the renderer with the reset values after. The others check that a push waits
 * until the content flags are clear, and that a stack entry does not follow later changes to the
 * current state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "folian/rendering/Renderer.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

struct SaveStatePage {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(16 * 16 * 3, 255);
    // Members are initialised in declaration order, so pixels must stay above the renderer that is
    // given its address.
    Renderer renderer{Renderer::Target{pixels.data(), 16, 16, 0, TargetFormat::Rgb, 1, 1}};
};

TEST(SaveStateTest, RecordFloorFlagsAndTextMatrices)
{
    for (const bool textOpen : {false, true}) {
        SaveStatePage page;
        Renderer& r = page.renderer;
        const double base[6] = {2, 0, 0, 2, 10, 20};
        const double tm[6] = {1, 0, 0, 1, 5, 6};
        const double tlm[6] = {3, 0, 0, 3, 7, 8};
        std::copy(base, base + 6, r.baseMatrix);
        std::copy(tm, tm + 6, r.textMatrix);
        std::copy(tlm, tlm + 6, r.textLineMatrix);
        // Both pushes come before the flags are set, since PushGraphicsState returns early while
        // one is on.
        r.PushGraphicsState();
        r.PushGraphicsState();
        // A floor of 1 under a depth of 2 lets the test tell the saved floor from the new one.
        r.stackFloor = 1;
        r.textObjectOpen = textOpen;
        r.clipPending = textOpen;
        r.pathUnderConstruction = false;
        // Gives SaveState an entry to clear, or the empty check at the end would prove nothing.
        r.colorCache[{{0.5}, "CS0"}] = {0.5, 0.5, 0.5};
        r.state.lineWidth = 3;
        r.state.dashArray = {1, 2};

        const auto saved = r.SaveState();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->owner, &r);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(saved->baseMatrix[i], base[i]);
            EXPECT_EQ(saved->textMatrix[i], tm[i]);
            EXPECT_EQ(saved->textLineMatrix[i], tlm[i]);
            EXPECT_EQ(r.textMatrix[i], i == 0 || i == 3 ? 1 : 0);
            EXPECT_EQ(r.textLineMatrix[i], i == 0 || i == 3 ? 1 : 0);
            EXPECT_EQ(r.baseMatrix[i], base[i]); // the callers set it afterwards
        }
        EXPECT_EQ(saved->textObjectOpen, textOpen);
        EXPECT_EQ(saved->clipPending, textOpen);
        EXPECT_FALSE(saved->pathUnderConstruction);
        EXPECT_FALSE(r.textObjectOpen || r.clipPending || r.pathUnderConstruction);
        EXPECT_EQ(saved->stackFloor, 1u);
        // The push ran although a flag was set before: they were cleared first.
        EXPECT_EQ(r.stackDepth, 3u);
        // Two pushes here and one in SaveState make 3, and the floor is taken after that push.
        EXPECT_EQ(r.stackFloor, 3u);
        EXPECT_EQ(r.stack.size(), 3u);
        EXPECT_EQ(r.stack.back().lineWidth, 3);
        EXPECT_EQ(r.stack.back().dashArray, (std::vector<double>{1, 2}));
        EXPECT_TRUE(r.colorCache.empty());
    }
}

TEST(SaveStateTest, PushDoesNothingWhileAContentFlagIsSet)
{
    SaveStatePage page;
    Renderer& r = page.renderer;
    for (bool* flag : {&r.pathUnderConstruction, &r.clipPending, &r.textObjectOpen}) {
        *flag = true;
        // One flag is on at a time, so each has to block the push by itself.
        r.PushGraphicsState();
        EXPECT_EQ(r.stackDepth, 0u);
        EXPECT_TRUE(r.stack.empty());
        *flag = false;
    }
    r.PushGraphicsState();
    EXPECT_EQ(r.stackDepth, 1u);
}

// The stack entry keeps its own copy of the clip path.
TEST(SaveStateTest, StackEntryCopiesTheState)
{
    SaveStatePage page;
    Renderer& r = page.renderer;
    r.PushGraphicsState();
    r.state.clipPath.remove_all();
    r.state.clipActive = true;
    // The entry shares its vertices with the state until remove_all, which then drops only the
    // state's reference.
    EXPECT_EQ(r.stack.back().clipPath.total_vertices(), 5u);
    EXPECT_FALSE(r.stack.back().clipActive);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
