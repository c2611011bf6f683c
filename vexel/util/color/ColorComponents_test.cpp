/*
 * Checks the count for the five accepted models, then the error for numbers outside them.
 */
#include "vexel/util/color/ColorComponents.h"

#include <gtest/gtest.h>

#include <climits>

#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel {
namespace {

TEST(ColorComponents, GrayAndRgbModels)
{
    const struct {
        int model;
        int expected;
    } cases[] = {{0, 1}, {1, 1}, {2, 3}, {3, 3}, {4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(GetNumOfColorComponents(c.model), c.expected);
    }
}

TEST(ColorComponents, UnknownModelsRaiseWithTheModel)
{
    // -1 and 5 sit directly beside the accepted range 0 to 4; the int limits check that the
    // longest values reach Data1 with sign and digits intact.
    const struct {
        int model;
        Quelm::WString data1;
    } cases[] = {{-1, u"-1"}, {5, u"5"}, {INT_MIN, u"-2147483648"}, {INT_MAX, u"2147483647"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const Quelm::Errors e = Testing::Raised([&] { GetNumOfColorComponents(c.model); });
        EXPECT_TRUE(Testing::HasFrames(e, {{"Vexel::inconsistency", "Zorvane::Vexel::GetNumOfColorComponents", c.data1}}));
        // Adds the number 713, which must stay equal to the literal passed to Raise; the check
        // above covers the model text.
        EXPECT_TRUE(Quelm::Testing::IsFrame(e, "Vexel::inconsistency", "Zorvane::Vexel::GetNumOfColorComponents", 713));
    }
}

} // namespace
} // namespace Zorvane::Vexel
