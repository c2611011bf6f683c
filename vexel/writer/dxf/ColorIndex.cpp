#include "vexel/writer/dxf/ColorIndex.h"

#include <array>
#include <cmath>

namespace Zorvane::Vexel {
namespace {

using Palette = std::array<ACIColor, 256>;

// Entries 10 to 249: 24 hues 15 degrees apart, each in five brightnesses,
// full and half saturated.
constexpr ACIColor HueEntry(int index)
{
    const int k = index / 10 - 1;
    const int p = index % 10;
    const int hue = 15 * k;
    const double q = (hue % 60) / 60.0;
    double c[3] = {};
    switch (hue / 60) {
    case 0: c[0] = 1, c[1] = q, c[2] = 0; break;
    case 1: c[0] = 1 - q, c[1] = 1, c[2] = 0; break;
    case 2: c[0] = 0, c[1] = 1, c[2] = q; break;
    case 3: c[0] = 0, c[1] = 1 - q, c[2] = 1; break;
    case 4: c[0] = q, c[1] = 0, c[2] = 1; break;
    default: c[0] = 1, c[1] = 0, c[2] = 1 - q; break;
    }
    constexpr double kBrightness[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
    const double brightness = kBrightness[p / 2];
    for (double& channel : c) {
        if (p % 2 == 1)
            channel = 0.5 + 0.5 * channel;
        channel = 255 * brightness * channel;
        // The palette that readers know differs here from the rule, in
        // the fourth decimal.
        if (channel == 103.59375)
            channel = 103.6065;
        else if (channel == 23.90625)
            channel = 23.919;
        else if (channel == 145.03125)
            channel = 145.044;
        else if (channel == 33.46875)
            channel = 33.4815;
    }
    return {c[0], c[1], c[2]};
}

constexpr Palette MakePalette()
{
    Palette palette{};
    constexpr ACIColor kFirst[10] = {{0, 0, 0},       {255, 0, 0},   {255, 255, 0},   {0, 255, 0},
                                     {0, 255, 255},   {0, 0, 255},   {255, 0, 255},   {255, 255, 255},
                                     {128, 128, 128}, {192, 192, 192}};
    for (int i = 1; i < 10; ++i)
        palette[i] = kFirst[i];
    for (int i = 10; i < 250; ++i)
        palette[i] = HueEntry(i);
    palette[186].r = 10.125;
    constexpr double kGrays[6] = {51, 91, 132, 173, 214, 255};
    for (int i = 250; i < 256; ++i)
        palette[i] = {kGrays[i - 250], kGrays[i - 250], kGrays[i - 250]};
    return palette;
}

constexpr Palette kPalette = MakePalette();

static_assert(kPalette[11].g == 127.5 && kPalette[12].r == 165.75 && kPalette[20].g == 63.75);

} // namespace

const ACIColor* GetACIPalette()
{
    return kPalette.data();
}

int GetNearestACI(std::uint32_t color)
{
    const double r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    // The answer is the first entry whose distance (the square root) is
    // below every one before it. Squares only rule entries out: a sum of
    // squares is never below its first terms, and a square not below the
    // best one has a root not below the best root. A root is taken only
    // for a smaller square, which may still round to the same root and
    // then leaves the lower index.
    int best = 0;
    double bestSquare = INFINITY, bestDistance = INFINITY;
    for (int i = 1; i < 256; ++i) {
        const ACIColor& e = kPalette[i];
        const double dr = r - e.r;
        double square = dr * dr;
        if (square >= bestSquare)
            continue;
        const double dg = g - e.g;
        square = square + dg * dg;
        if (square >= bestSquare)
            continue;
        const double db = b - e.b;
        square = square + db * db;
        if (square >= bestSquare)
            continue;
        const double distance = std::sqrt(square);
        if (distance < bestDistance) {
            best = i;
            bestSquare = square;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace Zorvane::Vexel
