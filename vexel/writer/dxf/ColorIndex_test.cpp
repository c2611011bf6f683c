/*
 * Checks the palette and the nearest-entry search against short tables of known values, then
 * against a Python script run through RunOracle. The two script tests share a fixture that owns a
 * scratch folder: each writes its data to a file there, passes the file's path to the script and
 * judges the text that comes back. A non-zero status ends the test before the printed text is
 * examined.
 */
#include "vexel/writer/dxf/ColorIndex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "quelm/testing/ScratchFolder.h"
#include "vexel/util/testing/Oracle.h"

namespace Zorvane::Vexel {
namespace {

TEST(ColorIndex, NearestCases)
{
    // Ties go to the lowest index: pure red is both entry 1 and entry 10. Black has no exact match
    // because the search starts at entry 1, and 18, 98 and 178 each lie 38.25 away. 0xA60000 has
    // red 166, a quarter from entry 12's 165.75.
    const struct {
        const char* name;
        std::uint32_t color;
        int expected;
    } cases[] = {
        {"red is 1, not 10", 0xFF0000, 1},
        {"white is 7, not 255", 0xFFFFFF, 7},
        {"black is 18 before 98 and 178", 0x000000, 18},
        {"gray 128", 0x808080, 8},
        {"gray 192", 0xC0C0C0, 9},
        {"green", 0x00FF00, 3},
        {"green, top byte set", 0xFF00FF00, 3},
        {"white, top byte set", 0x12FFFFFF, 7},
        {"blue", 0x0000FF, 5},
        {"gray 51", 0x333333, 250},
        {"half red", 0xFF8080, 11},
        {"dark red", 0xA60000, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetNearestACI(c.color), c.expected);
    }
}

TEST(ColorIndex, PaletteEntries)
{
    const ACIColor* palette = GetACIPalette();
    // Compared exactly, without a tolerance. Entry 23 covers a replaced channel: hue 15 gives
    // green 0.25, half saturation makes it 0.625, and 255 * 0.65 * 0.625 = 103.59375 becomes
    // 103.6065.
    const struct {
        int index;
        ACIColor rgb;
    } cases[] = {
        {1, {255, 0, 0}},         {7, {255, 255, 255}},   {8, {128, 128, 128}},    {10, {255, 0, 0}},
        {11, {255, 127.5, 127.5}}, {12, {165.75, 0, 0}},  {18, {38.25, 0, 0}},     {20, {255, 63.75, 0}},
        {23, {165.75, 103.6065, 82.875}}, {186, {10.125, 0, 76.5}}, {249, {38.25, 19.125, 23.919}},
        {250, {51, 51, 51}},      {255, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(palette[c.index].r, c.rgb.r);
        EXPECT_EQ(palette[c.index].g, c.rgb.g);
        EXPECT_EQ(palette[c.index].b, c.rgb.b);
    }
}

class ColorIndexOracle : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes into a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(scratch_.Valid()); }
    std::string Path(const char* name) const { return scratch_.Path(name); }

private:
    Quelm::Testing::ScratchFolder scratch_;
};

TEST_F(ColorIndexOracle, PaletteAgainstTheRuleAndEzdxf)
{
    {
        // The enclosing block closes the stream, so the whole table is on disk before the script
        // opens it.
        std::ofstream out(Path("palette.txt"));
        const ACIColor* palette = GetACIPalette();
        for (int i = 1; i < 256; ++i) {
            char line[128];
            // Hexadecimal floats carry each double without decimal rounding, so the script sees
            // the exact channel values.
            std::snprintf(line, sizeof line, "%d %a %a %a\n", i, palette[i].r, palette[i].g, palette[i].b);
            out << line;
        }
    }
    std::string printed;
    ASSERT_EQ(Testing::RunOracle("vexel/writer/testing/aci_oracle.py", "table " + Path("palette.txt"), &printed), 0)
        << printed;
    std::printf("%s", printed.c_str());
    EXPECT_NE(printed.find("rule mismatches 0\n"), std::string::npos) << printed;

    // ezdxf's table is ours truncated but in these 27 entries.
    std::istringstream lines(printed);
    std::set<int> differing;
    std::vector<std::vector<int>> greys;
    for (std::string line; std::getline(lines, line);) {
        int i = 0, r = 0, g = 0, b = 0;
        // Only lines with all four numbers count; whatever else the script prints is passed over.
        if (std::sscanf(line.c_str(), "ezdxf %d %d %d %d", &i, &r, &g, &b) == 4) {
            differing.insert(i);
            if (i >= 250)
                greys.push_back({i, r, g, b});
        }
    }
    const std::set<int> expected = {109, 119, 129, 139, 147, 149, 157, 159, 167, 169, 177, 179, 186, 187,
                                    189, 197, 199, 209, 219, 229, 239, 249, 250, 251, 252, 253, 254};
    EXPECT_EQ(differing, expected);
    const std::vector<std::vector<int>> expectedGreys = {
        {250, 0, 0, 0}, {251, 101, 101, 101}, {252, 102, 102, 102}, {253, 153, 153, 153}, {254, 204, 204, 204}};
    EXPECT_EQ(greys, expectedGreys);
}

TEST_F(ColorIndexOracle, AllColoursAgainstANumpyBruteForce)
{
    std::vector<std::uint8_t> answers(std::size_t(1) << 24);
    const auto start = std::chrono::steady_clock::now();
    int outOfRange = 0;
    for (std::uint32_t c = 0; c < answers.size(); ++c) {
        const int index = GetNearestACI(c);
        // Tested on the int, because the cast below keeps eight bits and would turn 257 into a
        // plausible 1.
        outOfRange += index < 1 || index > 255;
        answers[c] = static_cast<std::uint8_t>(index);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("2^24 colours in %.2f s\n", seconds);
    EXPECT_EQ(outOfRange, 0);
    {
        std::ofstream out(Path("nearest.bin"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(answers.data()), static_cast<std::streamsize>(answers.size()));
        ASSERT_TRUE(out.good());
    }
    std::string printed;
    ASSERT_EQ(Testing::RunOracle("vexel/writer/testing/aci_oracle.py", "nearest " + Path("nearest.bin"), &printed), 0)
        << printed;
    // The whole output must match, so an extra line fails too.
    EXPECT_EQ(printed, "mismatches 0\nsample mismatches 0\n");
}

} // namespace
} // namespace Zorvane::Vexel
