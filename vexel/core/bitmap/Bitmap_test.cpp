#include "vexel/core/bitmap/Bitmap.h"

#include <gtest/gtest.h>

#include "quelm/Limits.h"
#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

TEST(Bitmap, Construction)
{
    struct Case {
        const char* name;
        std::uint32_t w, s, h;
        int model;
        bool alpha;
        std::uint32_t width, stride, height;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"rgb", 200, 600, 100, 2, false, 200, 600, 100, 60000},
        {"gray", 200, 200, 100, 1, false, 200, 200, 100, 20000},
        {"rgb with alpha", 10, 40, 2, 4, false, 10, 40, 2, 80},
        {"padded", 3, 12, 2, 0, true, 3, 12, 2, 24},
        {"zero width keeps no size", 0, 30, 5, 2, false, 0, 0, 0, 150},
        {"zero height", 10, 30, 0, 2, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap b(c.w, c.s, c.h, c.model, c.alpha);
        EXPECT_EQ(b.GetWidth(), c.width);
        EXPECT_EQ(b.GetStride(), c.stride);
        EXPECT_EQ(b.GetHeight(), c.height);
        EXPECT_EQ(b.GetColorModel(), c.model);
        EXPECT_EQ(b.GetPixels().size(), c.bytes);
        EXPECT_EQ(b.IsEmpty(), c.width == 0);
    }
    const Bitmap empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetColorModel(), 2);
}

TEST(Bitmap, Refusals)
{
    EXPECT_TRUE(HasFrames(Raised([] { Bitmap(10, 29, 1, 2, false); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Bitmap::Bitmap", u"10", u"29", u"2", u"0"}}));
    EXPECT_TRUE(HasFrames(Raised([] { Bitmap(10, 30, 1, 2, true); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Bitmap::Bitmap", u"10", u"30", u"2", u"1"}}));
    EXPECT_TRUE(HasFrames(Raised([] { Bitmap(1, 5, 1, 5, false); }),
                          {Frame{"Vexel::inconsistency", "Zorvane::Vexel::GetNumOfColorComponents", u"5"}}));
    Quelm::Limits small = Quelm::GetLimits();
    small.bitmapBytes = 1000;
    const Quelm::ScopedLimits scope(small);
    EXPECT_NO_THROW(Bitmap(10, 10, 100, 0, false));
    EXPECT_TRUE(HasFrames(Raised([] { Bitmap(10, 10, 101, 0, false); }),
                          {Frame{"Vexel::notEnoughResources", "Zorvane::Vexel::Bitmap::Bitmap", u"10", u"101"}}));
}

TEST(Bitmap, CopyAndMove)
{
    Bitmap a(2, 6, 2, 2, false);
    a.GetPixels()[0] = 7;
    Bitmap copy = a;
    copy.GetPixels()[0] = 9;
    EXPECT_EQ(a.GetPixels()[0], 7);
    Bitmap moved = std::move(a);
    EXPECT_EQ(moved.GetPixels()[0], 7);
    EXPECT_TRUE(a.GetPixels().empty());
    EXPECT_TRUE(a.IsEmpty());
    moved.Clear();
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_TRUE(moved.GetPixels().empty());
}

} // namespace
} // namespace Zorvane::Vexel
