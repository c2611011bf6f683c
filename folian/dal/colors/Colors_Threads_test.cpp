#include <algorithm>
#include <latch>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "folian/dal/colors/Colors.h"
#include "folian/dal/colors/Samples.h"
#include "folian/dal/colors/testing/ColorFixtures.h"

// Every parallel row loop of the whole-image conversion on two workers, and
// two converters used on two threads at once. This is what the
// ThreadSanitizer run (scripts/tsan) checks; in the normal suite it shows
// that the workers change nothing in the result.

namespace Zorvane::Folian::DAL {
namespace {

using ADP::ColorSpace;
using namespace Testing;
using Bytes = std::vector<std::uint8_t>;

// Taller than one band of the tint-transform loop.
constexpr std::uint32_t kWidth = 48, kHeight = 150;

struct ThreadedImageCase {
    const char* name;
    ColorSpacePtr space;
    std::uint8_t bits;
    std::int32_t kind;
    std::vector<double> decode;
};

std::vector<ThreadedImageCase> Cases()
{
    ColorSpacePtr lab = Space(ColorSpace::Lab);
    lab->WhitePoint[0] = 0.9505;
    lab->WhitePoint[2] = 1.089;
    const ColorSpacePtr gray = Space(ColorSpace::DeviceGray), rgb = Space(ColorSpace::DeviceRGB),
                        cmyk = Space(ColorSpace::DeviceCMYK);
    return {
        {"rgb to gray", rgb, 8, Gray18, {}},
        {"rgb 16 bits with decode", rgb, 16, Gray22, {1, 0, 0, 1, 0, 1}},
        {"cmyk to srgb", cmyk, 8, SRGB, {}},
        {"lab to srgb", lab, 8, SRGB, {}},
        {"icc rgb to cmyk", IccSpace(3, ProfileBytes(CreateProfile_SRGB().Get())), 8, CMYKCoated, {}},
        {"indexed", IndexedSpace(rgb, 255, std::string(768, '\x5a')), 8, AdobeRGB, {}},
        {"separation all", SeparationSpace("All", gray, {}), 8, SRGB, {}},
        {"separation none", SeparationSpace("None", gray, {}), 8, CMYKCoated, {}},
        {"devicen none", DeviceNSpace({"None", "None"}, gray, {}), 8, Gray22, {}},
        {"separation tint", SeparationSpace("Spot", rgb, Exponential({1, 1, 1}, {0.2, 0.5, 0})), 8, Gray18, {}},
        {"devicen process", DeviceNSpace({"Black", "Cyan"}, cmyk, {}), 8, SRGB, {}},
        {"devicen tint", DeviceNSpace({"A", "B"}, rgb, Calculator(2, 3, "{ 2 copy add 2 div }")), 4, AppleRGB, {}},
    };
}

Bytes ThreadedConvert(Colors& colors, const ThreadedImageCase& k, const Bytes& source, std::uint8_t fill = 0xEE)
{
    const std::uint8_t n = colors.GetCompNum(k.space), m = Colors::GetCompNum(k.kind);
    const auto stride = static_cast<std::int32_t>(Helpers::GetRowSize(kWidth, n, k.bits));
    Bytes target(std::size_t(kWidth) * m * kHeight, fill);
    LookupTable table;
    colors.ConvertWholeImage(kWidth, kHeight, k.space, 0, k.decode, k.bits, stride, source.data(), source.size(),
                             k.kind, false, 8, static_cast<std::int32_t>(kWidth * m), target.data(), target.size(), {},
                             {}, table);
    return target;
}

Bytes ThreadedRandom(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return bytes;
}

TEST(ColorsThreads, TwoWorkersAgreeWithOne)
{
    Converter c;
    const std::vector<ThreadedImageCase> cases = Cases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ThreadedImageCase& k = cases[i];
        const Bytes source = ThreadedRandom(std::size_t(kWidth) * 4 * 2 * kHeight, static_cast<unsigned>(i));
        c.colors.SetThreadCount(1);
        const Bytes one = ThreadedConvert(c.colors, k, source);
        // Another fill: every byte is written.
        c.colors.SetThreadCount(2);
        EXPECT_EQ(ThreadedConvert(c.colors, k, source, 0x11), one) << k.name;
    }
}

// Converters of their own on two threads at once, each with two workers and
// spaces of its own: what the converters share (the lcms2 context, profiles
// read from the resources, limits) is touched by both.
TEST(ColorsThreads, TwoConvertersAtOnce)
{
    const std::vector<ThreadedImageCase> cases = Cases();
    std::vector<Bytes> sources, expected;
    {
        Converter c;
        c.colors.SetThreadCount(1);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            sources.push_back(ThreadedRandom(std::size_t(kWidth) * 4 * 2 * kHeight, static_cast<unsigned>(100 + i)));
            expected.push_back(ThreadedConvert(c.colors, cases[i], sources.back()));
        }
    }
    std::vector<std::vector<Bytes>> results(2);
    std::latch start(2);
    auto run = [&](std::size_t t) {
        const std::vector<ThreadedImageCase> own = Cases();
        start.arrive_and_wait();
        Converter c;
        c.colors.SetThreadCount(2);
        for (std::size_t i = 0; i < own.size(); ++i)
            results[t].push_back(ThreadedConvert(c.colors, own[(i + t) % own.size()], sources[(i + t) % own.size()]));
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    for (std::size_t t = 0; t < 2; ++t)
        for (std::size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(results[t][i], expected[(i + t) % cases.size()]) << cases[(i + t) % cases.size()].name;
}

// The whole-image transforms a converter keeps for its device profiles:
// pairs that share a source, a target or the formats converted in turn on
// three threads at once through one converter, each thread in an order of
// its own, give what a converter of their own gives on its first
// conversion, with the transform made for it.
TEST(ColorsThreads, KeptTransformsAgreeWithNewOnes)
{
    std::string palette(3 * 200, '\0');
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<char>(i * 37 % 251);
    // Handles of typed objects are not shared between threads: each thread
    // makes its own spaces, as each document's worker does.
    const auto makePairs = [&palette] {
        const ColorSpacePtr gray = Space(ColorSpace::DeviceGray), rgb = Space(ColorSpace::DeviceRGB),
                            cmyk = Space(ColorSpace::DeviceCMYK);
        return std::vector<ThreadedImageCase>{
            {"rgb to gray18", rgb, 8, Gray18, {}},
            {"rgb to gray22", rgb, 8, Gray22, {}},
            {"rgb 16 bits to gray18", rgb, 16, Gray18, {}},
            {"rgb 16 bits to gray22", rgb, 16, Gray22, {}},
            {"rgb to adobe rgb", rgb, 8, AdobeRGB, {}},
            {"rgb to apple rgb", rgb, 8, AppleRGB, {}},
            {"rgb to cmyk", rgb, 8, CMYKCoated, {}},
            {"gray 16 bits to srgb", gray, 16, SRGB, {}},
            {"gray 16 bits to cmyk", gray, 16, CMYKCoated, {}},
            {"cmyk to gray22", cmyk, 8, Gray22, {}},
            {"cmyk to srgb", cmyk, 8, SRGB, {}},
            {"indexed rgb palette to gray18", IndexedSpace(rgb, 199, palette), 8, Gray18, {}},
            {"indexed rgb palette to adobe rgb", IndexedSpace(rgb, 199, palette), 8, AdobeRGB, {}},
        };
    };
    const std::vector<ThreadedImageCase> pairs = makePairs();
    std::vector<Bytes> sources, expected;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        sources.push_back(ThreadedRandom(std::size_t(kWidth) * 4 * 2 * kHeight, static_cast<unsigned>(300 + i)));
        Converter own;
        own.colors.SetThreadCount(1);
        expected.push_back(ThreadedConvert(own.colors, pairs[i], sources.back()));
    }
    Converter shared;
    shared.colors.SetThreadCount(2);
    constexpr std::size_t kThreads = 3, kPasses = 2;
    std::vector<std::vector<std::size_t>> order(kThreads);
    std::vector<std::vector<Bytes>> results(kThreads);
    std::latch start(kThreads);
    std::vector<std::vector<ThreadedImageCase>> own(kThreads);
    for (auto& cases : own)
        cases = makePairs();
    auto run = [&](std::size_t t) {
        std::mt19937 rng(static_cast<unsigned>(t));
        for (std::size_t pass = 0; pass < kPasses; ++pass)
            for (std::size_t i = 0; i < pairs.size(); ++i)
                order[t].push_back(i);
        std::shuffle(order[t].begin(), order[t].end(), rng);
        start.arrive_and_wait();
        for (std::size_t i : order[t])
            results[t].push_back(ThreadedConvert(shared.colors, own[t][i], sources[i], static_cast<std::uint8_t>(t)));
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t)
        threads.emplace_back(run, t);
    for (auto& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < kThreads; ++t) {
        ASSERT_EQ(results[t].size(), kPasses * pairs.size());
        for (std::size_t j = 0; j < results[t].size(); ++j)
            EXPECT_EQ(results[t][j], expected[order[t][j]]) << pairs[order[t][j]].name << ", thread " << t;
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL
