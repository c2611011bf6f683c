/*
 * Checks how six pixel formats blend spans: against bytes computed by a Python script, against one
 * another, and against a pixel-by-pixel reference made with each format's own Blender. For the
 * first two, a case holds the inputs of one span, PaintIn picks the pixel format from its number,
 * and Paint runs it through mask and renderer in a guarded buffer. The two comparison templates
 * instead call the span functions directly on random rows. The format number also indexes
 * kChannels and kWidth, so those tables and the switch in PaintIn must keep the same order. Two
 * short tests at the end cover row addresses and the conversion of doubles to bytes.
 */
#include <gtest/gtest.h>

#include <agg_alpha_mask_u8.h>
#include <agg_pixfmt_amask_adaptor.h>
#include <agg_renderer_base.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "folian/cos/testing/CpuTime.h"
#include "folian/rendering/agg/PixelFormats.h"
#include "folian/rendering/testing/Tools.h"

// The blend arithmetic against the oracle's plain-integer bytes, every
// span run through renderer_base over the mask adaptor as the renderer
// paints, in all six formats.

namespace Zorvane::Folian::AGG {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One span to paint. With op 0 a single colour serves the whole span, otherwise there is one per
// pixel; a colour is its channel bytes followed by alpha. pixels and expected take kWidth bytes
// per pixel, masks and covers one.
struct PixelFormatsCase {
    std::string name;
    int format = 0, op = 0;
    unsigned len = 0;
    Bytes pixels, masks, covers, colours, expected;
};

// Reads a "|" and then exactly count numbers. A field that is too long is not noticed here but
// makes the next call fail, which finds a number where it wants the bar.
bool ReadField(std::istringstream& in, unsigned count, Bytes& out)
{
    std::string bar;
    if (!(in >> bar) || bar != "|")
        return false;
    out.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        // Read as a number type, since a stream would take a std::uint8_t as a character.
        unsigned v = 0;
        if (!(in >> v) || v > 255)
            return false;
        out[i] = std::uint8_t(v);
    }
    return true;
}

// Colour channels per format, alpha not counted.
constexpr int kChannels[6] = {1, 1, 3, 3, 4, 4};
// Bytes per pixel. The even formats carry one alpha byte after their channels, so kWidth >
// kChannels tells whether a format has alpha.
constexpr int kWidth[6] = {2, 1, 4, 3, 5, 4};

std::vector<PixelFormatsCase> OracleCases(unsigned seed, unsigned count)
{
    // The process id and the seed keep test processes running side by side out of each other's
    // file.
    const auto out = std::filesystem::temp_directory_path() /
                     ("blend_oracle_" + std::to_string(::getpid()) + "_" + std::to_string(seed) + ".txt");
    const std::string script = std::string(PLOTMERE_SOURCE_DIR) + "/folian/rendering/testing/blend_oracle.py";
    std::vector<PixelFormatsCase> cases;
    const auto end = DAL::Rendering::Testing::RunTool(
        {"python3", script, std::to_string(seed), std::to_string(count), out.string()}, 60);
    // An ASSERT cannot be used in a function that returns a value. After a failure an absent file
    // simply gives no cases, and the caller's check on the count ends the test.
    EXPECT_TRUE(end.Exited && end.Code == 0) << "the oracle failed: " << end.Describe();
    std::ifstream file(out);
    std::string text;
    while (std::getline(file, text)) {
        std::istringstream in(text);
        PixelFormatsCase k;
        in >> k.name >> k.format >> k.op >> k.len;
        // The format must be in range before it indexes the tables, and the fields must be read in
        // the order of the line. Format 2 with op 0 and len 3 has 12 pixel bytes, 3 masks, 3
        // covers, 4 colour bytes and 12 expected bytes.
        const bool ok = in && k.format >= 0 && k.format < 6 && k.len > 0 &&
                        ReadField(in, k.len * kWidth[k.format], k.pixels) && ReadField(in, k.len, k.masks) &&
                        ReadField(in, k.len, k.covers) &&
                        ReadField(in, (k.op == 0 ? 1 : k.len) * (kChannels[k.format] + 1), k.colours) &&
                        ReadField(in, k.len * kWidth[k.format], k.expected);
        EXPECT_TRUE(ok) << "unreadable oracle line: " << text.substr(0, 80);
        // A bad line is reported and dropped, because Paint relies on arrays of full length.
        if (ok)
            cases.push_back(std::move(k));
    }
    std::filesystem::remove(out);
    return cases;
}

template <class Color> Color MakeColor(const std::uint8_t* c)
{
    return ColorChannels<Color>::Make(c, c[ColorChannels<Color>::count]);
}

// One format's paint of a case: the pixels in a row of their own with the
// mask bytes under them, painted at x = 3 so that the span starts inside.
template <class PixFmt> Bytes Paint(const PixelFormatsCase& k)
{
    using Color = typename PixFmt::color_type;
    const int w = PixFmt::pix_width;
    const int x0 = 3;
    // Three pixels before the span and two after it: len 4 gives a row of 9.
    const unsigned width = x0 + k.len + 2;
    // Two rows of a marker byte; the span goes into the second, so a write to the wrong row shows
    // too.
    Bytes target(std::size_t(width) * w * 2, 0xA5);
    // Full mask around the span, so that stray paint is not masked away before the check below can
    // see it.
    Bytes mask(std::size_t(width) * 2, 255);
    std::copy(k.pixels.begin(), k.pixels.end(), target.begin() + std::ptrdiff_t(width) * w + x0 * w);
    std::copy(k.masks.begin(), k.masks.end(), mask.begin() + width + x0);
    // The buffers refer to the vectors' memory without owning it, so the vectors must outlive them
    // and must not be resized. The stride is in bytes.
    agg::rendering_buffer buffer(target.data(), width, 2, int(width) * w);
    agg::rendering_buffer maskBuffer(mask.data(), width, 2, int(width));
    // This mask type does no bounds check, so the mask has to be as large as the target.
    agg::amask_no_clip_gray8 alphaMask(maskBuffer);
    PixFmt pixfmt(buffer);
    // Combines the covers with the mask bytes at the same position before the pixel format sees
    // them.
    agg::pixfmt_amask_adaptor<PixFmt, agg::amask_no_clip_gray8> adaptor(pixfmt, alphaMask);
    agg::renderer_base<decltype(adaptor)> base(adaptor);
    const int n = kChannels[k.format] + 1;
    if (k.op == 0) {
        base.blend_solid_hspan(x0, 1, int(k.len), MakeColor<Color>(k.colours.data()), k.covers.data());
    } else {
        std::vector<Color> colours;
        for (unsigned i = 0; i < k.len; ++i)
            colours.push_back(MakeColor<Color>(k.colours.data() + i * n));
        // The final 0 is the cover for spans without an array. It must have no effect here; if it
        // did, the span would not be painted.
        base.blend_color_hspan(x0, 1, int(k.len), colours.data(), k.covers.data(), 0);
    }
    // Nothing outside the span moves.
    for (std::size_t i = 0; i < target.size(); ++i) {
        // For format 0 and len 4 the row is 9 pixels of 2 bytes, so the span starts at 18 + 6 = 24
        // and ends before 32, in a buffer of 36.
        const std::size_t first = std::size_t(width) * w + x0 * w;
        if ((i < first || i >= first + k.len * w) && target[i] != 0xA5) {
            ADD_FAILURE() << k.name << ": byte " << i << " outside the span changed";
        }
    }
    return Bytes(target.begin() + std::ptrdiff_t(width) * w + x0 * w,
                 target.begin() + std::ptrdiff_t(width) * w + x0 * w + k.len * w);
}

// The default stands for format 5; callers keep the number within 0 to 5.
Bytes PaintIn(const PixelFormatsCase& k)
{
    switch (k.format) {
    case 0: return Paint<pixfmt_alpha_blend_graya>(k);
    case 1: return Paint<pixfmt_alpha_blend_gray>(k);
    case 2: return Paint<pixfmt_alpha_blend_rgba>(k);
    case 3: return Paint<pixfmt_alpha_blend_rgb>(k);
    case 4: return Paint<pixfmt_alpha_blend_cmyka>(k);
    default: return Paint<pixfmt_alpha_blend_cmyk>(k);
    }
}

std::string Show(const PixelFormatsCase& k, const Bytes& got)
{
    std::ostringstream s;
    s << k.name << " format " << k.format << " op " << k.op << " len " << k.len << ": got";
    for (auto b : got)
        s << ' ' << int(b);
    s << ", expected";
    for (auto b : k.expected)
        s << ' ' << int(b);
    return s.str();
}

TEST(PixelFormatsTest, EveryByteMatchesTheOracle)
{
    const auto cases = OracleCases(20261216, 100000);
    // Fatal, since the comparison would prove little on a few cases.
    ASSERT_GT(cases.size(), 20000u);
    std::size_t pixels = 0, named = 0, combines = 0, wrong = 0;
    std::array<std::size_t, 6> perFormat{};
    for (const auto& k : cases) {
        const Bytes got = PaintIn(k);
        // wrong counts each case that differs, but only the first 20 are printed.
        if (got != k.expected && ++wrong <= 20)
            ADD_FAILURE() << Show(k, got);
        if (k.name == "seeded")
            pixels += k.len;
        else if (k.name == "combine")
            combines += k.len;
        else
            ++named;
        ++perFormat[k.format];
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GE(pixels, 100000u);
    // Exact totals, so a dropped or added oracle line is noticed. This one counts pixels, the next
    // counts cases.
    EXPECT_EQ(combines, 65536u);
    EXPECT_EQ(named, 6u * 15u);
    for (auto n : perFormat)
        EXPECT_GT(n, 1000u);
}

// The same span in every format gives the same bytes per channel: each
// channel of a pixel is painted from the same (p, s, A, alpha, cover).
TEST(PixelFormatsTest, IdenticalSpansAgreeAcrossFormats)
{
    // A fixed seed, and plain remainders instead of library distributions, repeat the same rounds
    // on each run.
    std::mt19937 rng(43);
    for (int round = 0; round < 2000; ++round) {
        const unsigned len = 1 + rng() % 12;
        const int op = int(rng() % 2);
        Bytes value(len), alpha(len), masks(len), covers(len), sv(op == 0 ? 1 : len), sa(sv.size());
        // About a quarter of the bytes are forced to 0 or 255, where blending has its edge cases;
        // the rest are spread over the whole range.
        for (auto* v : {&value, &alpha, &masks, &covers, &sv, &sa})
            for (auto& b : *v)
                b = std::uint8_t(rng() % 4 == 0 ? (rng() % 2 ? 255 : 0) : rng() % 256);
        std::array<Bytes, 6> results;
        for (int f = 0; f < 6; ++f) {
            PixelFormatsCase k;
            k.format = f;
            k.op = op;
            k.len = len;
            k.masks = masks;
            k.covers = covers;
            for (unsigned i = 0; i < len; ++i) {
                // Each channel gets the same value, so that the results can be compared across
                // formats with different channel counts.
                for (int c = 0; c < kChannels[f]; ++c)
                    k.pixels.push_back(value[i]);
                if (kWidth[f] > kChannels[f])
                    k.pixels.push_back(alpha[i]);
            }
            for (std::size_t i = 0; i < sv.size(); ++i) {
                for (int c = 0; c < kChannels[f]; ++c)
                    k.colours.push_back(sv[i]);
                k.colours.push_back(sa[i]);
            }
            results[f] = PaintIn(k);
        }
        for (int f = 0; f < 6; ++f)
            for (unsigned i = 0; i < len; ++i) {
                const std::uint8_t* p = results[f].data() + i * kWidth[f];
                // Format 0 is the reference because it has both a channel and an alpha byte.
                // Formats without alpha must match its channel too, so the backdrop's alpha may
                // not influence the colour bytes.
                const std::uint8_t* ref = results[0].data() + i * kWidth[0];
                for (int c = 0; c < kChannels[f]; ++c)
                    ASSERT_EQ(p[c], ref[0]) << "format " << f << " pixel " << i << " round " << round;
                if (kWidth[f] > kChannels[f]) {
                    ASSERT_EQ(p[kChannels[f]], ref[1]) << "format " << f << " alpha " << i;
                }
            }
    }
}

// Colour spans of pictures: long runs of opaque colours under full cover
// with single other pixels among them (transparent, translucent, partly
// covered), against the plain blend pixel by pixel, with and without a
// cover array; the bytes around the span stay as they were.
template <class PixFmt> void CompareWithPlainBlend(std::uint32_t seed)
{
    using Color = typename PixFmt::color_type;
    using Blender = typename PixFmt::blender_type;
    using Channels = ColorChannels<Color>;
    const int w = PixFmt::pix_width, channels = PixFmt::channels;
    std::mt19937 rng(seed);
    std::size_t copied = 0, others = 0;
    for (int round = 0; round < 3000; ++round) {
        const unsigned len = 1 + rng() % (round % 4 == 0 ? 9 : 90);
        // The varying start shifts the span's alignment in memory; the pixels around it are
        // guards.
        const unsigned x0 = rng() % 5, width = x0 + len + 3;
        // How often a pixel is not an opaque colour under full cover.
        const unsigned odd = 1 + rng() % 40;
        std::vector<Color> colours(len);
        Bytes covers(len);
        for (unsigned i = 0; i < len; ++i) {
            // Room for the widest colour, four channels and alpha.
            std::uint8_t c[5];
            for (auto& b : c)
                b = std::uint8_t(rng());
            c[Channels::count] = 255;
            covers[i] = 255;
            // With odd at 1 each pixel is an exception, with 40 about one in 40.
            if (rng() % odd == 0) {
                // The remainder by 255 never gives 255, so an exception is never opaque under full
                // cover. The value 254 catches a shortcut that takes nearly full for full.
                const unsigned which = rng() % 4;
                if (which == 0)
                    c[Channels::count] = std::uint8_t(rng() % 2 ? 0 : rng() % 255);
                else if (which == 1)
                    covers[i] = std::uint8_t(rng() % 2 ? 0 : rng() % 255);
                else if (which == 2)
                    c[Channels::count] = 254;
                else
                    covers[i] = 254;
                ++others;
            } else {
                ++copied;
            }
            colours[i] = Channels::Make(c, c[Channels::count]);
        }
        // In about a third of the rounds no array is passed and the single cover holds for the
        // whole span. In the others that cover is passed as well and must be ignored.
        const bool withCovers = rng() % 3 != 0;
        const std::uint8_t cover = std::uint8_t(rng() % 2 ? 255 : rng() % 256);
        Bytes target(std::size_t(width) * w);
        for (auto& b : target)
            b = std::uint8_t(rng());
        // Copied before painting, so the guards of both rows start out equal.
        Bytes expected = target;
        for (unsigned i = 0; i < len; ++i) {
            // A clear colour must leave its pixel untouched.
            if (colours[i].a == 0)
                continue;
            std::uint8_t s[5];
            Channels::Get(colours[i], s);
            Blender::Paint(expected.data() + std::size_t(x0 + i) * w, s,
                           BlendMath::Weight(colours[i].a, withCovers ? covers[i] : cover));
        }
        agg::rendering_buffer buffer(target.data(), width, 1, int(width) * w);
        PixFmt pixfmt(buffer);
        pixfmt.blend_color_hspan(int(x0), 0, len, colours.data(), withCovers ? covers.data() : nullptr, cover);
        // Compares the guards as well. The message counts pixels from the start of the span: with
        // 4 bytes a pixel and x0 = 2, byte 5 is pixel -1, channel 1.
        for (std::size_t i = 0; i < target.size(); ++i)
            ASSERT_EQ(int(target[i]), int(expected[i]))
                << "seed " << seed << " round " << round << " len " << len << " byte " << i << " (pixel "
                << int(i / w) - int(x0) << ", channel " << i % w << " of " << channels << ")"
                << (withCovers ? "" : ", one cover");
    }
    // Makes sure the opaque runs dominate: 1/odd averages about 0.11, so some eight to one is
    // expected and more than two to one is required.
    EXPECT_GT(copied, 20 * others / 10);
    EXPECT_GT(others, 1000u);
}

TEST(PixelFormatsTest, ColourSpansEqualThePlainBlend)
{
    // A failed ASSERT leaves only the template function it is in, so the remaining formats still
    // run.
    for (std::uint32_t seed : {1u, 20261217u}) {
        CompareWithPlainBlend<pixfmt_alpha_blend_graya>(seed);
        CompareWithPlainBlend<pixfmt_alpha_blend_gray>(seed);
        CompareWithPlainBlend<pixfmt_alpha_blend_rgba>(seed);
        CompareWithPlainBlend<pixfmt_alpha_blend_rgb>(seed);
        CompareWithPlainBlend<pixfmt_alpha_blend_cmyka>(seed);
        CompareWithPlainBlend<pixfmt_alpha_blend_cmyk>(seed);
    }
}

// Rows are addressed in 64 bits: a row past 2^31 bytes from the start of a
// tall buffer with a large stride.
// One colour over a cover array as fills paint it: runs of full covers of
// every length, starting at every offset from the group of eight, broken by
// single partial, zero and 254 covers, against the plain blend pixel by
// pixel; the bytes around the span stay as they were.
template <class PixFmt> void CompareSolidWithPlainBlend(std::uint32_t seed)
{
    using Color = typename PixFmt::color_type;
    using Blender = typename PixFmt::blender_type;
    using Channels = ColorChannels<Color>;
    const int w = PixFmt::pix_width;
    std::mt19937 rng(seed);
    std::size_t full = 0, others = 0;
    for (int round = 0; round < 3000; ++round) {
        const unsigned len = 1 + rng() % (round % 3 == 0 ? 20 : 400);
        const unsigned x0 = rng() % 5, width = x0 + len + 3;
        const unsigned odd = 1 + rng() % 60;
        Bytes covers(len);
        for (auto& c : covers) {
            c = 255;
            if (rng() % odd == 0) {
                const unsigned which = rng() % 3;
                c = std::uint8_t(which == 0 ? 0 : which == 1 ? 254 : rng() % 256);
            }
            // Counted by the final value, as the random cover may be 255 again.
            ++(c == 255 ? full : others);
        }
        std::uint8_t c[5];
        for (auto& b : c)
            b = std::uint8_t(rng());
        // Mostly opaque, as fills are; now and then translucent or clear.
        c[Channels::count] = rng() % 8 == 0 ? std::uint8_t(rng() % 3 == 0 ? 0 : rng() % 256) : 255;
        // The channel bytes come first in c, so the reference below can hand c itself to the
        // Blender.
        const Color colour = Channels::Make(c, c[Channels::count]);
        Bytes target(std::size_t(width) * w);
        for (auto& b : target)
            b = std::uint8_t(rng());
        Bytes expected = target;
        // A clear colour leaves the whole row as it was, whatever the covers.
        if (colour.a != 0)
            for (unsigned i = 0; i < len; ++i)
                Blender::Paint(expected.data() + std::size_t(x0 + i) * w, c, BlendMath::Weight(colour.a, covers[i]));
        agg::rendering_buffer buffer(target.data(), width, 1, int(width) * w);
        PixFmt pixfmt(buffer);
        pixfmt.blend_solid_hspan(int(x0), 0, len, colour, covers.data());
        for (std::size_t i = 0; i < target.size(); ++i)
            ASSERT_EQ(int(target[i]), int(expected[i]))
                << "seed " << seed << " round " << round << " len " << len << " alpha " << int(colour.a)
                << " byte " << i << " (pixel " << int(i / w) - int(x0) << ")";
    }
    // 1/odd averages about 0.078 here, close to twelve full covers for each other one. That is not
    // far above the bound, so a change to the draws or the seeds may break it.
    EXPECT_GT(full, 10 * others);
    EXPECT_GT(others, 5000u);
}

TEST(PixelFormatsTest, SolidSpansEqualThePlainBlend)
{
    for (std::uint32_t seed : {7u, 20261218u}) {
        CompareSolidWithPlainBlend<pixfmt_alpha_blend_graya>(seed);
        CompareSolidWithPlainBlend<pixfmt_alpha_blend_gray>(seed);
        CompareSolidWithPlainBlend<pixfmt_alpha_blend_rgba>(seed);
        CompareSolidWithPlainBlend<pixfmt_alpha_blend_rgb>(seed);
        CompareSolidWithPlainBlend<pixfmt_alpha_blend_cmyka>(seed);
        CompareSolidWithPlainBlend<pixfmt_alpha_blend_cmyk>(seed);
    }
}

TEST(PixelFormatsTest, RowAddressDoesNotOverflow)
{
    agg::rendering_buffer buffer;
    static std::uint8_t byte = 0;
    // Only the address is formed; nothing is read.
    buffer.attach(&byte, 1, 70000, 40000);
    pixfmt_alpha_blend_cmyka pixfmt(buffer);
    const std::uint8_t* p = pixfmt.pix_ptr(0, 60000);
    // 60000 * 40000 is 2,400,000,000, above the 2,147,483,647 an int can hold; the cast widens the
    // product before it is formed.
    EXPECT_EQ(p - &byte, std::ptrdiff_t(60000) * 40000);
}

TEST(ColorTypesTest, BytesFromDoubles)
{
    // Bytes are rounded, not cut off: 0.5 * 255 = 127.5 gives 128 and 0.25 * 255 = 63.75 gives 64.
    const cmyka8 c(cmyka(0.5, 0, 1, 0.25, 1));
    EXPECT_EQ(int(c.c), 128);
    EXPECT_EQ(int(c.m), 0);
    EXPECT_EQ(int(c.y), 255);
    EXPECT_EQ(int(c.k), 64);
    EXPECT_EQ(int(c.a), 255);
    const gray8 g = MakeGray8(0.5, 0.2);
    EXPECT_EQ(int(g.v), 128);
    EXPECT_EQ(int(g.a), 51);
}

} // namespace
} // namespace Zorvane::Folian::AGG
