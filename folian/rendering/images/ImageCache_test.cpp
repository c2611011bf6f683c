/*
 * Checks that a cache holding only bands of a picture returns the same pixels as converting it
 * whole, while memory and the number of conversions stay small. A cache is constructed, told with
 * Orient where reading starts, loaded with Fill and then read through At, which converts another
 * band when the pixel lies outside those held. Reads therefore change what BandOf(0) and
 * Conversions report, and the assertions depend on their order. Later tests cover pixels kept in
 * holders between caches, the allocation limit, and SpareMemory, where a spared cache and a plain
 * one get the same reads.
 */
#include "folian/rendering/images/ImageCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/colors/Samples.h"
#include "folian/dal/colors/testing/ColorFixtures.h"

// The band rulings of the image cache on identity images (DeviceGray into
// gray, DeviceRGB into RGB: the conversion copies), whose bytes encode the
// position, with the cache's count of conversions.

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using ADP::ColorSpace;
using Bytes = std::vector<std::uint8_t>;
using DAL::Testing::Converter;
using DAL::Testing::Space;

// Gives each position a value from 0 to 250 such that a read from the wrong band shows. Lines a
// band of 3000 apart always differ: Code(0, 0) is 0, Code(0, 3000) is (39000 + 55) % 251 = 150 and
// Code(3000, 0) is (21000 + 33) % 251 = 200. The shifted terms break the strict period of 251 that
// the plain sum would have.
std::uint8_t Code(std::uint32_t x, std::uint32_t y)
{
    return std::uint8_t((x * 7 + y * 13 + (x >> 8) * 3 + (y >> 8) * 5) % 251);
}

// Owns the samples that Format only points into, so an image has to outlive the formats and caches
// built from it. Rows are packed without padding, which is why the stride equals the width.
struct GrayImage {
    GrayImage(std::uint32_t w, std::uint32_t h) : width(w), height(h), bytes(std::size_t(w) * h)
    {
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                bytes[std::size_t(y) * w + x] = Code(x, y);
    }
    ImagePixelFormat Format() const { return {bytes.data(), bytes.size(), width, height, std::int32_t(width), 1, 8}; }
    std::uint32_t width, height;
    Bytes bytes;
};

// Declared first in each test, so that the converter's colors, which the caches receive as an
// argument, are destroyed after them.
struct Fixture {
    Converter c;
    ColorSpacePtr gray = Space(ColorSpace::DeviceGray);
};

TEST(ImageCache, RowBandsTopDown)
{
    Fixture f;
    const GrayImage image(5, 7000);
    const ImagePixelFormat source = image.Format();
    // The 1 after the size is the hint for bands of whole rows; 0 asks for bands of columns. With
    // 7000 rows and bands of 3000, a full walk takes three conversions, the last of 1000 rows.
    ImageCacheGray cache(source, 8, f.gray, {}, f.c.colors, 5, 7000, 1, false, nullptr);
    cache.Orient(2, 0);
    cache.Fill();
    // Order tells the direction the bands advance in: 0 down from the top, 1 up from the bottom, 2
    // rightwards from the left edge, 3 leftwards from the right edge.
    EXPECT_EQ(cache.Order(), 0);
    EXPECT_EQ(cache.BandOf(0), std::make_pair(std::int64_t(0), 3000u));
    EXPECT_EQ(*cache.At(4, 2999), Code(4, 2999));
    // Row 3000 is the first one past the band 0 to 2999, so this read is what triggers the second
    // conversion. The earlier band is not dropped but stays available as B.
    EXPECT_EQ(*cache.At(1, 3000), Code(1, 3000));
    EXPECT_EQ(cache.BandOf(0), std::make_pair(std::int64_t(3000), 3000u));
    EXPECT_EQ(cache.Conversions(), 2u);
    // Row 2999 after row 3000 comes from B.
    EXPECT_EQ(*cache.At(3, 2999), Code(3, 2999));
    EXPECT_EQ(cache.Conversions(), 2u);
    // Row 6999 lies in neither held band. The new band starts at 6000, in step with the earlier
    // ones, and is cut to the 1000 rows that remain.
    EXPECT_EQ(*cache.At(0, 6999), Code(0, 6999));
    EXPECT_EQ(cache.BandOf(0), std::make_pair(std::int64_t(6000), 1000u));
    EXPECT_EQ(cache.Conversions(), 3u);
}

TEST(ImageCache, RowBandsBottomUp)
{
    Fixture f;
    const GrayImage image(4, 7000);
    const ImagePixelFormat source = image.Format();
    ImageCacheGray cache(source, 8, f.gray, {}, f.c.colors, 4, 7000, 1, false, nullptr);
    // Starting on the last row makes the bands count from the bottom: 7000 - 3000 = 4000 is the
    // first start, then 1000, and the short band of 1000 rows ends up at the top of the image.
    cache.Orient(0, 6999);
    cache.Fill();
    EXPECT_EQ(cache.Order(), 1);
    EXPECT_EQ(cache.BandOf(0), std::make_pair(std::int64_t(4000), 3000u));
    EXPECT_EQ(*cache.At(3, 4000), Code(3, 4000));
    EXPECT_EQ(*cache.At(3, 3999), Code(3, 3999));
    EXPECT_EQ(cache.BandOf(0), std::make_pair(std::int64_t(1000), 3000u));
    EXPECT_EQ(*cache.At(2, 4000), Code(2, 4000)); // from B
    EXPECT_EQ(cache.Conversions(), 2u);
    EXPECT_EQ(*cache.At(1, 0), Code(1, 0));
    EXPECT_EQ(cache.BandOf(0), std::make_pair(std::int64_t(0), 1000u));
    // Row 999 is the last of the short band. Reading it must not bring in a further conversion,
    // which the count of 3 below confirms.
    EXPECT_EQ(*cache.At(1, 999), Code(1, 999));
    EXPECT_EQ(cache.Conversions(), 3u);
}

TEST(ImageCache, ColumnBandsQuarterTurned)
{
    Fixture f;
    const GrayImage image(3700, 6);
    const ImagePixelFormat source = image.Format();
    {
        ImageCacheGray left(source, 8, f.gray, {}, f.c.colors, 3700, 6, 0, false, nullptr);
        // The start may lie outside the image. A column of -3 is left of it, so the bands begin at
        // column 0 and advance to the right; 3705 further down is beyond the right edge of 3700
        // and makes them begin there.
        left.Orient(-3, 2);
        left.Fill();
        EXPECT_EQ(left.Order(), 2);
        EXPECT_EQ(left.BandOf(0), std::make_pair(std::int64_t(0), 3000u));
        EXPECT_EQ(*left.At(3000, 5), Code(3000, 5));
        EXPECT_EQ(left.BandOf(0), std::make_pair(std::int64_t(3000), 700u));
        EXPECT_EQ(*left.At(3699, 1), Code(3699, 1));
        // Column 2999 belongs to the first band, which is still held as B, so the count stays at 2
        // although the reads went back over the boundary.
        EXPECT_EQ(*left.At(2999, 1), Code(2999, 1));
        EXPECT_EQ(left.Conversions(), 2u);
    }
    ImageCacheGray right(source, 8, f.gray, {}, f.c.colors, 3700, 6, 0, false, nullptr);
    right.Orient(3705, 0);
    right.Fill();
    EXPECT_EQ(right.Order(), 3);
    // Counted from the right, the full band covers columns 700 to 3699, and the remaining 700
    // columns at the left form the second one.
    EXPECT_EQ(right.BandOf(0), std::make_pair(std::int64_t(700), 3000u));
    EXPECT_EQ(*right.At(700, 3), Code(700, 3));
    EXPECT_EQ(*right.At(699, 3), Code(699, 3));
    EXPECT_EQ(right.BandOf(0), std::make_pair(std::int64_t(0), 700u));
    EXPECT_EQ(*right.At(0, 5), Code(0, 5));
    EXPECT_EQ(*right.At(700, 4), Code(700, 4)); // from B
    EXPECT_EQ(right.Conversions(), 2u);
}

// Columns that start inside a byte come out exact.
TEST(ImageCache, OneBitColumnsFromTheRight)
{
    Fixture f;
    // A row of 3005 bits takes 376 bytes, whose last 3 bits are padding. Starting from the right
    // puts the first band at column 3005 - 3000 = 5, in the middle of byte 0, so the conversion
    // cannot simply begin at a byte boundary.
    const std::uint32_t w = 3005, h = 3, stride = (w + 7) / 8;
    Bytes bits(std::size_t(stride) * h);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = std::uint8_t(i * 37 + 11);
    const ImagePixelFormat source(bits.data(), bits.size(), w, h, stride, 1, 1);
    ImageCacheGray cache(source, 1, f.gray, {}, f.c.colors, w, h, 0, false, nullptr);
    cache.Orient(3004, 1);
    cache.Fill();
    EXPECT_EQ(cache.BandOf(0), std::make_pair(std::int64_t(5), 3000u));
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 5; x < w; ++x) {
            // Samples are packed from the high bit down: column 5 is bit 2 of byte 0. A set bit
            // becomes 255 and a clear one 0.
            const bool bit = (bits[y * stride + x / 8] >> (7 - x % 8)) & 1;
            ASSERT_EQ(*cache.At(x, y), bit ? 255 : 0) << x << "," << y;
        }
    EXPECT_EQ(cache.Conversions(), 1u);
    // Column 4 is just left of the first band and brings in the short band of columns 0 to 4. Byte
    // 0 is 11, binary 1011, so its bit 3 is set and 255 is expected.
    EXPECT_EQ(*cache.At(4, 0), ((bits[0] >> 3) & 1) ? 255 : 0);
    EXPECT_EQ(cache.BandOf(0), std::make_pair(std::int64_t(0), 5u));
}

TEST(ImageCache, SmallImagesTakeOneBandOfTheirSize)
{
    Fixture f;
    const GrayImage image(7, 2999);
    const ImagePixelFormat source = image.Format();
    for (std::int32_t startY : {0, 2998}) {
        ImageCacheGray cache(source, 8, f.gray, {}, f.c.colors, 7, 2999, 1, false, nullptr);
        // Asked before Orient and Fill, so the constructor has already settled the size. With 2999
        // rows, one less than a full band, a single buffer of 7 * 2999 = 20993 bytes suffices and
        // there is no second band, whichever end reading starts from.
        EXPECT_EQ(cache.AllocatedBytes(), 7u * 2999u);
        cache.Orient(0, startY);
        cache.Fill();
        EXPECT_EQ(cache.BandOf(0), std::make_pair(std::int64_t(0), 2999u));
        for (std::int32_t y : {0, 1500, 2998})
            EXPECT_EQ(*cache.At(6, y), Code(6, y));
        EXPECT_EQ(cache.Conversions(), 1u);
    }
}

// Access that jumps bands, and 45 degrees over a 9000 x 9000 image: every
// pixel equals the whole-image conversion (the source bytes here), with and
// without the span a device row reaches.
TEST(ImageCache, JumpsAndDiagonalsReadTheRightBand)
{
    Fixture f;
    {
        const GrayImage image(3, 7000);
        const ImagePixelFormat source = image.Format();
        ImageCacheGray cache(source, 8, f.gray, {}, f.c.colors, 3, 7000, 1, false, nullptr);
        cache.Orient(0, 0);
        cache.Fill();
        // The rows are neither rising nor falling, so a needed band is often not the next one in
        // the direction set by Orient. Rows 3001 and 2999 also sit on either side of a band
        // boundary.
        for (std::int32_t y : {6500, 10, 3001, 6999, 2999, 0})
            EXPECT_EQ(*cache.At(1, y), Code(1, y)) << y;
    }
    const GrayImage image(9000, 9000);
    const ImagePixelFormat source = image.Format();
    // With a span of 0 the cache keeps to bands. A span of 9000 says that one device row can reach
    // across all rows, where bands would be converted again and again, so the whole image is
    // converted at once.
    for (std::uint32_t span : {0u, 9000u}) {
        ImageCacheGray cache(source, 8, f.gray, {}, f.c.colors, 9000, 9000, 1, false, nullptr, 0, span);
        EXPECT_EQ(cache.ConvertsWholeImage(), span != 0);
        cache.Orient(0, 8999);
        cache.Fill();
        // Device rows of a 45-degree turn walk the image diagonally.
        for (std::int32_t d = 0; d < 18000; d += 997)
            for (std::int32_t x = 0; x < 9000; x += 7) {
                // Points with equal x + y form one diagonal. For d = 8973 it runs from row 8973 at
                // x = 0 down to row 0, crossing three bands of 3000 rows within a single device
                // row; points outside the image are skipped.
                const std::int32_t y = d - x;
                if (y < 0 || y >= 9000)
                    continue;
                ASSERT_EQ(*cache.At(x, y), image.bytes[std::size_t(y) * 9000 + x]) << x << "," << y;
            }
        // Only the whole-image case has a fixed count. With bands, the count depends on how often
        // the diagonals cross between them, so just the pixels are compared.
        if (span) {
            EXPECT_EQ(cache.Conversions(), 1u);
        }
    }
}

TEST(ImageCache, ColumnBandsEqualTheWholeConversion)
{
    Fixture f;
    const ColorSpacePtr rgb = Space(ColorSpace::DeviceRGB);
    const std::uint32_t w = 6500, h = 4;
    Bytes samples(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::uint8_t(i * 131 + (i >> 9));
    const ImagePixelFormat source(samples.data(), samples.size(), w, h, std::int32_t(w * 3), 3, 8);
    for (std::int32_t start : {0, int(w) - 1}) {
        // This Decode inverts the first and third channels and leaves the second alone, so unlike
        // the identity images the result is not a copy of the samples, and a channel mix-up at a
        // band start would show.
        ImageCacheRgb cache(source, 8, rgb, {1, 0, 0, 1, 1, 0}, f.c.colors, w, h, 0, false, nullptr);
        cache.Orient(start, 0);
        cache.Fill();
        Bytes whole(samples.size());
        LookupTable table;
        // The reference is converted in one call with the same Decode, depth and stride, so a
        // difference can only come from splitting the work into bands of columns.
        f.c.colors.ConvertWholeImage(w, h, rgb, 0, {1, 0, 0, 1, 1, 0}, 8, std::int32_t(w * 3), samples.data(),
                                     samples.size(), f.c.colors.bestRGB, false, 8, std::int32_t(w * 3), whole.data(),
                                     whole.size(), {}, {}, table);
        for (std::uint32_t i = 0; i < w; ++i) {
            // Columns are visited in the direction the bands advance, and the rows inside each
            // column, so no band is needed twice. That gives exactly three conversions for 6500
            // columns: 3000, 3000 and 500.
            const std::uint32_t x = start == 0 ? i : w - 1 - i;
            for (std::uint32_t y = 0; y < h; ++y) {
                const std::uint8_t* p = cache.At(x, y);
                const std::uint8_t* q = whole.data() + (std::size_t(y) * w + x) * 3;
                ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) << x << "," << y;
            }
        }
        EXPECT_EQ(cache.Conversions(), 3u);
    }
}

// In a pattern cell each image has its holder: a second cache of the same
// image converts nothing, and a different image keeps its own pixels.
TEST(ImageCache, PatternCellHolders)
{
    Fixture f;
    const GrayImage first(40, 30), second(25, 60);
    const ImagePixelFormat a = first.Format(), b = second.Format();
    // Declared before the caches that get a pointer to one of its slots, so it is destroyed after
    // them.
    ImageHolders holders;
    const ImageKey keyA{&first, 40, 30, 8, nullptr, {}};
    const ImageKey keyB{&second, 25, 60, 8, nullptr, {}};
    {
        ImageCacheGray cache(a, 8, f.gray, {}, f.c.colors, 40, 30, 1, true, &holders.Slot(keyA), holders.Bytes());
        cache.Orient(0, 0);
        cache.Fill();
        EXPECT_EQ(*cache.At(39, 29), Code(39, 29));
    }
    // The first cache is already gone here, so zero conversions means that the pixels lived on in
    // the slot for keyA and not in the cache itself.
    ImageCacheGray again(a, 8, f.gray, {}, f.c.colors, 40, 30, 1, true, &holders.Slot(keyA), holders.Bytes());
    again.Orient(0, 0);
    again.Fill();
    EXPECT_EQ(again.Conversions(), 0u);
    ImageCacheGray other(b, 8, f.gray, {}, f.c.colors, 25, 60, 1, true, &holders.Slot(keyB), holders.Bytes());
    other.Orient(0, 0);
    other.Fill();
    EXPECT_EQ(other.Conversions(), 1u);
    for (std::int32_t y = 0; y < 60; ++y)
        for (std::int32_t x = 0; x < 25; ++x)
            ASSERT_EQ(*other.At(x, y), Code(x, y));
    // Read again after the second image was filled, to show that its pixels went to a slot of
    // their own and left those under keyA untouched.
    EXPECT_EQ(*again.At(39, 29), Code(39, 29));
    EXPECT_EQ(holders.Count(), 2u);
    // The holders count the pixels of both images once: 1200 + 1500 = 2700 bytes. The repeated
    // cache for the first image adds nothing.
    EXPECT_EQ(holders.Bytes(), 40u * 30 + 25u * 60);
}

TEST(ImageCache, MemoryStaysBounded)
{
    Fixture f;
    // One row 10^7 wide: bands of one row (or 3000 columns of one row).
    const std::uint32_t wide = 10000000;
    Bytes row(wide, 77);
    const ImagePixelFormat source(row.data(), row.size(), wide, 1, std::int32_t(wide), 1, 8);
    for (std::uint32_t hint : {0u, 1u}) {
        ImageCacheCmyk cache(source, 8, f.gray, {}, f.c.colors, wide, 1, hint, false, nullptr);
        // At four bytes a pixel this allows two full rows, 80,000,000 bytes, under either hint.
        EXPECT_LE(cache.AllocatedBytes(), 2ull * wide * 4);
        cache.Orient(0, 0);
        cache.Fill();
        std::uint8_t last[4];
        // The pixel is copied out because the next call to At may load another band and overwrite
        // the memory the pointer refers to.
        std::copy_n(cache.At(wide - 1, 0), 4, last);
        EXPECT_TRUE(std::equal(last, last + 4, cache.At(0, 0)));
        // All samples are the same 77, so first and last pixel have to match; a nonzero fourth
        // byte rules out that two cleared pixels were compared.
        EXPECT_GT(last[3], 0);
    }
    // With the limit lowered a large image raises cleanly from the
    // constructor, and no conversion is tried.
    Quelm::Limits low = Quelm::GetLimits();
    // 64 MiB is 67,108,864 bytes, while one band of 3000 rows of the image below needs 3000 *
    // 20000 * 3 = 180,000,000. The lowered limits are set only now, after the wide row has been
    // tested.
    low.imageCacheBytes = std::uint64_t(64) << 20;
    Quelm::ScopedLimits scoped(low);
    const std::uint8_t none[1] = {0};
    // The size claims 20000 x 20000 RGB pixels but only one byte of data stands behind it. That
    // works because the constructor has to raise before any sample is read.
    const ImagePixelFormat huge(none, 1, 20000, 20000, 20000 * 3, 3, 8);
    const ColorSpacePtr rgb = Space(ColorSpace::DeviceRGB);
    for (std::uint32_t hint : {0u, 1u})
        EXPECT_TRUE(Folian::Testing::RaisesFrame(
            [&] { ImageCacheRgb cache(huge, 8, rgb, {}, f.c.colors, 20000, 20000, hint, false, nullptr); },
            "Folian::ERR_NOT_ENOUGH_RESOURCES", ImageCacheDetail::kConstructor, 0));
    // The same error is expected when the pixels would go into a holder slot instead of the
    // cache's own bands.
    ImageHolders holders;
    EXPECT_TRUE(Folian::Testing::RaisesFrame(
        [&] {
            ImageCacheRgb cache(huge, 8, rgb, {}, f.c.colors, 20000, 20000, 1, true, &holders.Slot({}), 0);
        },
        "Folian::ERR_NOT_ENOUGH_RESOURCES", ImageCacheDetail::kConstructor, 0));
}

// A cache told to spare memory against a plain one over the same samples:
// every pixel of a walk down and back up, then of `jumps` seeded jumps, the same
// bytes. Whether it read the samples in place, and the two caches, are
// left for the caller to look at.
template <class Cache> struct SparedPair {
    Cache plain, spared;
    // Counts every pixel that differs, while only the first three are reported, so that a wrong
    // band doesn't flood the test log.
    int differ = 0;

    SparedPair(const ImagePixelFormat& source, std::uint8_t bits, const ColorSpacePtr& space,
               const std::vector<double>& decode, Colors& colors, std::uint32_t hint, std::uint32_t span,
               const std::uint8_t* keys, bool identity, int jumps)
        : plain(source, bits, space, decode, colors, source.width(), source.height(), hint, false, nullptr, 0, span),
          spared(source, bits, space, decode, colors, source.width(), source.height(), hint, false, nullptr, 0, span)
    {
        if (keys) {
            plain.UseKeys(keys, identity);
            spared.UseKeys(keys, identity);
        }
        // Only one of the two is told to spare memory. The call comes after UseKeys, since the
        // keys bear on whether samples can be read in place, and before Orient and Fill load
        // anything.
        spared.SpareMemory();
        const std::int32_t w = std::int32_t(source.width()), h = std::int32_t(source.height());
        const bool rows = hint == 1;
        const std::int32_t extent = rows ? h : w, across = rows ? w : h;
        for (Cache* c : {&plain, &spared}) {
            c->Orient(0, 0);
            c->Fill();
        }
        const auto same = [&](std::int32_t x, std::int32_t y) {
            const std::uint8_t* q = plain.At(x, y);
            std::uint8_t want[Cache::bpp];
            std::copy_n(q, int(Cache::bpp), want);
            const std::uint8_t* p = spared.At(x, y);
            if (!std::equal(want, want + int(Cache::bpp), p) && ++differ <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y;
        };
        // Down the rows (or columns) a few at a time, each over its width,
        // then back up, as device rows walk a picture.
        for (int pass = 0; pass < 2; ++pass)
            for (std::int32_t i = 0; i < extent; i += 3) {
                // Groups of four start three apart, so neighbouring groups share a line. On the
                // way back the groups move up but the lines inside each still run down: with an
                // extent of 97 the lines are 96, then 93 to 96, then 90 to 93. Band boundaries are
                // thus crossed in both directions.
                const std::int32_t at = pass ? extent - 1 - i : i;
                for (std::int32_t k = 0; k < 4 && at + k < extent; ++k)
                    for (std::int32_t u = 0; u < across; u += std::max(1, across / 97))
                        rows ? same(u, at + k) : same(at + k, u);
            }
        std::uint32_t seed = 7;
        for (int n = 0; n < jumps; ++n) {
            // A fixed seed repeats the same jumps on each run, and unsigned arithmetic makes the
            // wrap at 32 bits well defined. The low 8 bits are dropped because they repeat with a
            // short period in such a generator.
            seed = seed * 1664525u + 1013904223u;
            const std::int32_t x = std::int32_t((seed >> 8) % std::uint32_t(w));
            seed = seed * 1664525u + 1013904223u;
            same(x, std::int32_t((seed >> 8) % std::uint32_t(h)));
        }
    }
};

// Samples that are their own conversion are read in place, and nothing is
// converted or allocated: 8-bit device samples into their own family with
// no Decode or the default one. Any other Decode, depth or family, rows
// short of the data, and keys other than the samples keep their bands.
TEST(ImageCache, SpareMemoryReadsOwnConversionsInPlace)
{
    Fixture f;
    const std::uint32_t w = 211, h = 97;
    struct Row {
        const char* name;
        std::int32_t family;
        int target; // 1 gray, 3 RGB, 4 CMYK
        std::uint8_t bits;
        std::vector<double> decode;
        bool shortData, keys, inPlace;
    };
    const Row table[] = {
        {"gray", ColorSpace::DeviceGray, 1, 8, {}, false, false, true},
        {"gray, default Decode", ColorSpace::DeviceGray, 1, 8, {0, 1}, false, false, true},
        {"gray, Decode [1 0]", ColorSpace::DeviceGray, 1, 8, {1, 0}, false, false, false},
        {"gray, a row short", ColorSpace::DeviceGray, 1, 8, {}, true, false, false},
        {"gray, 4 bits", ColorSpace::DeviceGray, 1, 4, {}, false, false, false},
        {"gray, 16 bits", ColorSpace::DeviceGray, 1, 16, {}, false, false, false},
        {"RGB", ColorSpace::DeviceRGB, 3, 8, {}, false, false, true},
        {"RGB, default Decode", ColorSpace::DeviceRGB, 3, 8, {0, 1, 0, 1, 0, 1}, false, false, true},
        {"RGB, one channel turned", ColorSpace::DeviceRGB, 3, 8, {0, 1, 1, 0, 0, 1}, false, false, false},
        {"CMYK", ColorSpace::DeviceCMYK, 4, 8, {}, false, false, true},
        {"gray into RGB", ColorSpace::DeviceGray, 3, 8, {}, false, false, false},
        {"RGB into gray", ColorSpace::DeviceRGB, 1, 8, {}, false, false, false},
        {"keys that are the samples", ColorSpace::DeviceGray, 1, 8, {}, false, true, true},
        {"keys that are the samples, 1 bit", ColorSpace::DeviceGray, 1, 1, {}, false, true, false},
    };
    // Maps each sample value to itself. With 8-bit samples the keys are then the stored bytes, but
    // 1-bit samples still have to be spread to a byte each, so the last row of the table can't be
    // read in place.
    std::uint8_t identity[256];
    for (int i = 0; i < 256; ++i)
        identity[i] = std::uint8_t(i);
    int inPlace = 0;
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const ColorSpacePtr space = Space(row.family);
        const std::uint32_t n = Colors::GetCompNum(space), stride = (w * n * row.bits + 7) / 8;
        Bytes samples(std::size_t(stride) * h);
        std::uint32_t seed = 3;
        for (std::uint8_t& b : samples)
            b = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        // Cuts half a row off the end: for 8-bit gray 20467 - 105 = 20362 bytes, leaving the last
        // row incomplete. Reading in place would run past the data there.
        const std::size_t size = row.shortData ? samples.size() - stride / 2 : samples.size();
        const ImagePixelFormat source(samples.data(), size, w, h, std::int32_t(stride), n, row.bits);
        const std::uint8_t* keys = row.keys ? identity : nullptr;
        const auto check = [&](auto& pair) {
            EXPECT_EQ(pair.differ, 0);
            EXPECT_EQ(pair.spared.ReadsInPlace(), row.inPlace);
            if (row.inPlace) {
                EXPECT_EQ(pair.spared.Conversions(), 0u);
                EXPECT_EQ(pair.spared.AllocatedBytes(), 0u);
                // Shows that the plain cache really converted, so the equal pixels compare a
                // conversion with the raw samples and not two raw reads.
                EXPECT_GT(pair.plain.Conversions(), 0u);
                ++inPlace;
            } else {
                // When the samples can't be read in place, sparing must change nothing for
                // pictures this small: same bands, same number of conversions.
                EXPECT_EQ(pair.spared.AllocatedBytes(), pair.plain.AllocatedBytes());
                EXPECT_EQ(pair.spared.Conversions(), pair.plain.Conversions());
            }
        };
        for (std::uint32_t hint : {0u, 1u}) {
            // The target is a template argument and has to be fixed at compile time, hence a
            // branch for each cache type; check is generic to accept all three pairs.
            if (row.target == 1) {
                SparedPair<ImageCacheGray> pair(source, row.bits, space, row.decode, f.c.colors, hint, 0, keys, true,
                                                3000);
                check(pair);
            } else if (row.target == 3) {
                SparedPair<ImageCacheRgb> pair(source, row.bits, space, row.decode, f.c.colors, hint, 0, keys, true,
                                               3000);
                check(pair);
            } else {
                SparedPair<ImageCacheCmyk> pair(source, row.bits, space, row.decode, f.c.colors, hint, 0, keys, true,
                                                3000);
                check(pair);
            }
        }
    }
    // Six rows of the table expect reading in place, each under both hints. The total guards
    // against a table or branch that silently skips those cases.
    EXPECT_EQ(inPlace, 2 * 6);
}

// Keys of a picture too wide for two bands of kKeyBandBytes take smaller
// bands, down the rows or along the columns, that overlap by kKeySeam;
// the span a device row reaches still sets the least band, and a band that
// would not halve the memory is kept.
TEST(ImageCache, SpareMemoryKeepsBandsOfKeysSmall)
{
    Fixture f;
    using Cache = ImageCacheGray;
    // Only entries 0 and 1 matter, as the samples have one bit. They differ from the sample
    // values, so the samples can't stand in for the keys.
    const std::uint8_t keys[256] = {40, 200};
    struct Row {
        const char* name;
        std::uint32_t width, height, hint, span;
        std::uint32_t band; // the spared band size, 0: as the plain one
    };
    const std::uint32_t across = 20000, byBytes = std::uint32_t(Cache::kKeyBandBytes / across);
    // The plain cache holds each of these pictures in one band, as none exceeds 3000 lines. A span
    // of 250 gives two bands of 250 * 20000 bytes, 10,000,000 against 24,000,000, which still
    // pays. With 300 rows the plain cache takes 6,000,000, so two smaller bands would have to fit
    // in 3,000,000, or 75 rows each.
    const Row table[] = {
        {"row bands", across, 1200, 1, 0, byBytes},
        {"column bands", 1200, across, 0, 0, byBytes},
        {"the span sets the band", across, 1200, 1, 250, 250},
        {"a band of the whole picture", across, 150, 1, 0, 0},
        {"halving would not pay", across, 300, 1, 0, 0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const std::uint32_t stride = (row.width + 7) / 8;
        Bytes bits(std::size_t(stride) * row.height);
        std::uint32_t seed = 17;
        for (std::uint8_t& b : bits)
            b = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        const ImagePixelFormat source(bits.data(), bits.size(), row.width, row.height, std::int32_t(stride), 1, 1);
        // Each jump may convert a band again: a few.
        SparedPair<Cache> pair(source, 1, f.gray, {}, f.c.colors, row.hint, row.span, keys, false, 40);
        EXPECT_EQ(pair.differ, 0);
        EXPECT_FALSE(pair.spared.ReadsInPlace());
        if (row.band) {
            EXPECT_EQ(pair.spared.BandSize(), row.band);
            // A key takes one byte, and two bands are held, so the cost is twice the band size
            // times the 20000 pixels of a line, for rows and columns alike.
            EXPECT_EQ(pair.spared.AllocatedBytes(), 2ull * row.band * across);
            EXPECT_LE(pair.spared.AllocatedBytes() * 2, pair.plain.AllocatedBytes());
            // The saving is paid for with time: smaller bands have to be converted more often over
            // the same reads.
            EXPECT_GT(pair.spared.Conversions(), pair.plain.Conversions());
        } else {
            EXPECT_EQ(pair.spared.BandSize(), pair.plain.BandSize());
            EXPECT_EQ(pair.spared.AllocatedBytes(), pair.plain.AllocatedBytes());
        }
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
