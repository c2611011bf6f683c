/*
 * Checks how a bitmap takes its size, refuses bad or oversized input, and copies, moves and crops
 * its pixels. The larger tests walk tables of cases. A call expected to fail goes through Raised,
 * and HasFrames compares what it collected with the expected code, function and data. A changed
 * byte limit lives in a ScopedLimits object, so it also governs the checks that follow it in the
 * same scope. Huge sizes are built a second time in a child process with little address space,
 * where an allocation made too early shows up as bad_alloc instead of the refusal.
 */
#include "vexel/core/bitmap/Bitmap.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "quelm/Format.h"
#include "quelm/Limits.h"
#include "vexel/core/testing/Child.h"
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
    // The byte count is stride x height even where the bitmap reports itself empty: width 0 with
    // stride 30 and height 5 gives zero for all three getters but still holds 150 bytes. The
    // padded row needs only 3 x 2 = 6 bytes for gray plus alpha, yet its stride of 12 is kept, so
    // two rows take 24.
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
        // The bitmap whose pixels are left unset is sized and refused alike.
        for (const Bitmap& b : {Bitmap(c.w, c.s, c.h, c.model, c.alpha),
                                Bitmap(c.w, c.s, c.h, c.model, c.alpha, Bitmap::Uncleared{})}) {
            EXPECT_EQ(b.GetWidth(), c.width);
            EXPECT_EQ(b.GetStride(), c.stride);
            EXPECT_EQ(b.GetHeight(), c.height);
            EXPECT_EQ(b.GetColorModel(), c.model);
            EXPECT_EQ(b.GetPixels().size(), c.bytes);
            EXPECT_EQ(b.IsEmpty(), c.width == 0);
        }
        // Zeroed pixels are asked only of the constructor without the tag; the contents of the
        // uncleared one are unspecified, so they are not compared.
        const Bitmap cleared(c.w, c.s, c.h, c.model, c.alpha);
        EXPECT_TRUE(std::all_of(cleared.GetPixels().begin(), cleared.GetPixels().end(),
                                [](std::uint8_t v) { return v == 0; }));
    }
    // A default bitmap is empty but has colour model 2, the same state the Crop test expects after
    // a crop to nothing.
    const Bitmap empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetColorModel(), 2);
}

TEST(Bitmap, Refusals)
{
    // Ten RGB pixels need 30 bytes, so a stride of 29 is one short. The frame carries width,
    // stride, model and the alpha flag, but not the height.
    EXPECT_TRUE(HasFrames(Raised([] { Bitmap(10, 29, 1, 2, false); }),
                          {Frame{"Vexel::wrongParam", "Vexel::Bitmap::Bitmap", u"10", u"29", u"2", u"0"}}));
    // The stride that suits plain RGB is refused once alpha makes a pixel four bytes: 10 x 4 = 40
    // is more than 30.
    EXPECT_TRUE(HasFrames(Raised([] { Bitmap(10, 30, 1, 2, true); }),
                          {Frame{"Vexel::wrongParam", "Vexel::Bitmap::Bitmap", u"10", u"30", u"2", u"1"}}));
    // Model 5 has no component count, so the frame names the function that looks the count up, not
    // the constructor.
    EXPECT_TRUE(HasFrames(Raised([] { Bitmap(1, 5, 1, 5, false); }),
                          {Frame{"Vexel::inconsistency", "Zorvane::Vexel::GetNumOfColorComponents", u"5"}}));
    // The limit is inclusive: 10 x 100 = 1000 bytes pass and 10 x 101 = 1010 do not. The scope
    // object stays alive to the end of the test, and the last check below needs it.
    Quelm::Limits small = Quelm::GetLimits();
    small.bitmapBytes = 1000;
    const Quelm::ScopedLimits scope(small);
    EXPECT_NO_THROW(Bitmap(10, 10, 100, 0, false));
    EXPECT_TRUE(HasFrames(Raised([] { Bitmap(10, 10, 101, 0, false); }),
                          {Frame{"Vexel::notEnoughResources", "Vexel::Bitmap::Bitmap", u"10", u"101"}}));
    // The overload that leaves pixels unset must raise the very same frames, so a caller can
    // switch between the two without changing its error handling.
    const Bitmap::Uncleared unset;
    EXPECT_TRUE(HasFrames(Raised([&] { Bitmap(10, 29, 1, 2, false, unset); }),
                          {Frame{"Vexel::wrongParam", "Vexel::Bitmap::Bitmap", u"10", u"29", u"2", u"0"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { Bitmap(1, 5, 1, 5, false, unset); }),
                          {Frame{"Vexel::inconsistency", "Zorvane::Vexel::GetNumOfColorComponents", u"5"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { Bitmap(10, 10, 101, 0, false, unset); }),
                          {Frame{"Vexel::notEnoughResources", "Vexel::Bitmap::Bitmap", u"10", u"101"}}));
}

TEST(Bitmap, CopyAndMove)
{
    Bitmap a(2, 6, 2, 2, false);
    a.GetPixels()[0] = 7;
    // The copy owns its pixels: writing 9 through it must leave the 7 in the source.
    Bitmap copy = a;
    copy.GetPixels()[0] = 9;
    EXPECT_EQ(a.GetPixels()[0], 7);
    Bitmap moved = std::move(a);
    EXPECT_EQ(moved.GetPixels()[0], 7);
    // The moved-from bitmap is read on purpose. Its size has to drop to zero along with its
    // pixels, or it would describe rows it no longer holds.
    EXPECT_TRUE(a.GetPixels().empty());
    EXPECT_TRUE(a.IsEmpty());
    moved.Clear();
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_TRUE(moved.GetPixels().empty());
}

// Limits the child's address space to its size now plus 256 MiB, so that a
// refusal made after allocating shows as "bad_alloc".
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
std::string OutcomeInSmallChild(const std::function<void()>& f)
{
    // Returns false when the size cannot be read or the limit cannot be set, so a run without the
    // limit is not taken for a limited one. The first number in statm is the total program size in
    // pages. Sanitizer builds leave this helper out because they reserve far more address space
    // than such a limit allows.
    const auto limit = [] {
        unsigned long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lu", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // With 5000 pages of 4096 bytes the limit is 20480000 + 268435456 = 288915456 bytes.
        const rlim_t bytes = rlim_t(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t(256) << 20);
        const rlimit small{bytes, bytes};
        return pages != 0 && ::setrlimit(RLIMIT_AS, &small) == 0;
    };
    return Testing::OutcomeInChild(limit, f);
}
#endif

// Sizes whose 32-bit products wrap to small numbers: each is refused with
// the constructor's frame before its pixels are allocated.
TEST(Bitmap, HugeSizesRefusedBeforeAllocating)
{
    struct Case {
        const char* name;
        std::uint32_t w, s, h;
        int model;
        bool alpha;
        const char* code;
        // The last two data fields default to empty because the notEnoughResources frame carries
        // only width and height.
        Quelm::WString d1, d2, d3 = {}, d4 = {};
    };
    // 65536 x 65536 is 2^32 and 262144 x 65536 is 2^34, both 0 in 32 bits, so a wrapped product
    // would slip under any limit. The last row asks for 1024 x 1048577 = 2^30 + 1024 bytes, a
    // single row above the default limit.
    const Case cases[] = {
        // A row of 2^32 bytes (2^31 pixels of 2 bytes) needs a stride no
        // 32-bit field holds; in 32 bits it is 0.
        {"2^32 x 2 row bytes", 0x80000000u, 0, 2, 0, true, "Vexel::wrongParam", u"2147483648", u"0", u"0", u"1"},
        {"2^32 bytes in two rows", 0x80000000u, 0x80000000u, 2, 1, false, "Vexel::notEnoughResources",
         u"2147483648", u"2"},
        {"65536 squared gray", 65536, 65536, 65536, 0, false, "Vexel::notEnoughResources", u"65536", u"65536"},
        {"65536 squared RGBA", 65536, 262144, 65536, 2, true, "Vexel::notEnoughResources", u"65536", u"65536"},
        {"one byte over the limit", 1024, 1024, 1048577, 0, false, "Vexel::notEnoughResources", u"1024",
         u"1048577"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto make = [&] { Bitmap(c.w, c.s, c.h, c.model, c.alpha); };
        const Quelm::Errors e = Raised(make);
        EXPECT_TRUE(HasFrames(e, {Frame{c.code, "Vexel::Bitmap::Bitmap", c.d1, c.d2, c.d3, c.d4}}));
        // Stops here unless there is exactly one frame, since the next check reads the first
        // element.
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].Line, 458);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The same call under the tight address space: had the pixels been allocated before the
        // check, the text would be "bad_alloc".
        EXPECT_EQ(OutcomeInSmallChild(make), std::string(c.code) + " Vexel::Bitmap::Bitmap 458");
#endif
    }
    // The table relies on this default; with a larger one its last row would be accepted.
    EXPECT_EQ(Quelm::GetLimits().bitmapBytes, std::uint64_t(1) << 30);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The child does see an allocation: without the limit the same size
    // fails in the allocator.
    Quelm::Limits unlimited = Quelm::GetLimits();
    // All bits set turns the byte limit off in effect, so the 4 GiB request reaches the allocator
    // and meets the child's 256 MiB of headroom.
    unlimited.bitmapBytes = ~std::uint64_t(0);
    const Quelm::ScopedLimits scope(unlimited);
    EXPECT_EQ(OutcomeInSmallChild([] { Bitmap(65536, 65536, 65536, 0, false); }), "bad_alloc");
#endif
}

// A source pattern that differs in every byte of a row and between rows.
std::uint8_t Pattern(std::uint64_t offset) { return std::uint8_t(offset * 7 + offset / 251); }

TEST(Bitmap, Crop)
{
    struct Case {
        const char* name;
        std::uint32_t w, s, h;
        int model;
        bool alpha;
        std::uint32_t x, y, cw, ch;
        bool raises;
    };
    // In 32 bits 0xFFFFFFFF + 2 is 1 and 0xFFFFFFF0 + 0x20 is 16, both inside the bitmap, so the
    // bounds check must not add in 32 bits. In the overlapping case the first row goes from bytes
    // 3 to 299 to bytes 0 to 296, which a copy within one buffer has to survive.
    const Case cases[] = {
        {"RGB area", 100, 300, 50, 2, false, 10, 5, 20, 10, false},
        {"padded gray with alpha", 10, 24, 8, 0, true, 3, 2, 4, 4, false},
        {"rows overlapping their source", 100, 300, 50, 2, false, 1, 0, 99, 50, false},
        {"bottom right pixel", 100, 300, 50, 2, false, 99, 49, 1, 1, false},
        {"whole padded bitmap unchanged", 10, 37, 4, 4, false, 0, 0, 10, 4, false},
        {"zero width empties", 10, 30, 4, 2, false, 5, 1, 0, 3, false},
        {"zero height empties even beyond", 10, 30, 4, 2, false, 1000, 1000, 5, 0, false},
        {"one column beyond", 100, 300, 50, 2, false, 90, 0, 11, 1, true},
        {"one row beyond", 100, 300, 50, 2, false, 0, 45, 1, 6, true},
        {"x + width wraps in 32 bits", 100, 300, 50, 2, false, 0xFFFFFFFFu, 0, 2, 1, true},
        {"y + height wraps in 32 bits", 100, 300, 50, 2, false, 0, 0xFFFFFFF0u, 1, 0x20, true},
        {"empty bitmap", 0, 0, 0, 2, false, 0, 0, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b(c.w, c.s, c.h, c.model, c.alpha);
        for (std::size_t i = 0; i < b.GetPixels().size(); ++i)
            b.GetPixels()[i] = Pattern(i);
        const Bitmap before = b;
        if (c.raises) {
            const Quelm::Errors e = Raised([&] { b.Crop(c.x, c.y, c.cw, c.ch); });
            EXPECT_TRUE(HasFrames(e, {Frame{"Vexel::wrongParam", "Vexel::Bitmap::Crop",
                                            ToWString(c.x), ToWString(c.y),
                                            ToWString(c.cw), ToWString(c.ch)}}));
            // A refused crop leaves the bitmap as it was.
            EXPECT_EQ(b.GetPixels(), before.GetPixels());
            EXPECT_EQ(b.GetWidth(), before.GetWidth());
            continue;
        }
        b.Crop(c.x, c.y, c.cw, c.ch);
        // A zero size is accepted before the position is looked at, so (1000, 1000) on a 10 x 4
        // bitmap empties it and raises nothing.
        if (c.cw == 0 || c.ch == 0) {
            EXPECT_TRUE(b.IsEmpty());
            EXPECT_TRUE(b.GetPixels().empty());
            EXPECT_EQ(b.GetColorModel(), 2);
            EXPECT_FALSE(b.HasAlpha());
            continue;
        }
        // A crop to the full size keeps the padding: the stride stays 37 although the ten RGB
        // pixels need only 30 bytes.
        if (c.x == 0 && c.y == 0 && c.cw == c.w && c.ch == c.h) {
            EXPECT_EQ(b.GetStride(), c.s);
            EXPECT_EQ(b.GetPixels(), before.GetPixels());
            continue;
        }
        // Bytes per pixel; a real crop packs its rows to this, so four gray pixels with alpha take
        // 8 bytes where the source stride was 24.
        const std::uint32_t p = (c.model <= 1 ? 1 : 3) + (c.alpha ? 1 : 0);
        EXPECT_EQ(b.GetWidth(), c.cw);
        EXPECT_EQ(b.GetHeight(), c.ch);
        EXPECT_EQ(b.GetStride(), c.cw * p);
        EXPECT_EQ(b.GetColorModel(), c.model);
        EXPECT_EQ(b.HasAlpha(), c.alpha);
        ASSERT_EQ(b.GetPixels().size(), std::size_t(c.cw) * p * c.ch);
        // Mismatches are counted and reported once instead of byte by byte. For the gray case with
        // alpha, the first byte must come from source offset 2 x 24 + 3 x 2 = 54.
        std::size_t wrong = 0;
        for (std::uint32_t row = 0; row < c.ch; ++row)
            for (std::uint32_t byte = 0; byte < c.cw * p; ++byte)
                wrong += b.GetPixels()[std::size_t(row) * c.cw * p + byte] !=
                         Pattern(std::uint64_t(c.y + row) * c.s + std::uint64_t(c.x) * p + byte);
        EXPECT_EQ(wrong, 0u);
    }
    // 100 x 50 RGB cropped to (10, 5, 20, 10).
    Bitmap rgb(100, 300, 50, 2, false);
    rgb.Crop(10, 5, 20, 10);
    EXPECT_EQ(rgb.GetStride(), 60u);
}

TEST(Bitmap, CopyAssignmentDuplicates)
{
    Bitmap a(3, 9, 2, 2, false);
    a.GetPixels()[4] = 5;
    Bitmap b(1, 1, 1, 0, false);
    // Assignment replaces the 1 x 1 gray bitmap entirely, size and stride included, and shares no
    // pixels with its source.
    b = a;
    b.GetPixels()[4] = 6;
    EXPECT_EQ(a.GetPixels()[4], 5);
    EXPECT_EQ(b.GetWidth(), 3u);
    EXPECT_EQ(b.GetStride(), 9u);
    b = Bitmap();
    EXPECT_TRUE(b.GetPixels().empty());
}

} // namespace
} // namespace Zorvane::Vexel
