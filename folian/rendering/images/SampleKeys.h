#pragma once

#include <cstdint>
#include <vector>

#include "folian/dal/colors/Colors.h"

namespace Zorvane::Folian::DAL::Rendering {

// A one-component image whose converted colours are all a[c] + b[c] x key
// for one byte key of each sample value: a black and white image (key 0 or
// 1), or gray that lands on equal channels (key the channel). Its filtered
// pixels then come from one weighted sum of keys instead of one a channel,
// with the same integers: each channel's sum is a[c] x S + b[c] x K.
struct SampleKeys {
    std::uint8_t key[256] = {}; // by sample value
    std::int32_t a[4] = {}, b[4] = {};
    int channels = 0;
    bool identity = false; // the key is the sample value
    bool uniform = false;  // every channel has the same a and b
};

// The colours of every value of `bits`-bit samples (at most 8) of a
// one-component `space`, `channels` bytes each by value, converted into
// `kind` as the image cache converts them; false when the conversion
// fails (the image's own conversion reports it).
inline bool SampleColours(Colors& colors, const ColorSpacePtr& space, const std::vector<double>& decode,
                          std::uint8_t bits, std::int32_t kind, int channels, std::vector<std::uint8_t>& colours)
{
    if (bits < 1 || bits > 8 || channels < 1 || channels > 4)
        return false;
    const std::uint32_t count = 1u << bits;
    // Every sample value once, packed as the image packs them.
    std::vector<std::uint8_t> row((count * bits + 7) / 8, 0);
    for (std::uint32_t v = 0; v < count; ++v) {
        const std::uint32_t bit = v * bits;
        row[bit / 8] |= std::uint8_t(v << (8 - bits - bit % 8));
    }
    colours.assign(std::size_t(count) * channels, 0);
    LookupTable table;
    try {
        colors.ConvertImage(count, 1, 0, count, 0, 1, space, 0, decode, bits, std::int32_t(row.size()), row.data(),
                            row.size(), kind, false, 8, std::int32_t(colours.size()), colours.data(), colours.size(),
                            {}, {}, table);
    } catch (...) {
        return false;
    }
    return true;
}

// The keys of `bits`-bit samples (at most 8) of a one-component `space`
// converted into `kind` as the image cache converts them; false when the
// colours are not of that form.
inline bool FindSampleKeys(Colors& colors, const ColorSpacePtr& space, const std::vector<double>& decode,
                           std::uint8_t bits, std::int32_t kind, int channels, SampleKeys& out)
{
    std::vector<std::uint8_t> colours;
    if (!SampleColours(colors, space, decode, bits, kind, channels, colours))
        return false;
    const std::uint32_t count = 1u << bits;
    const auto colour = [&](std::uint32_t v, int c) { return std::int32_t(colours[std::size_t(v) * channels + c]); };
    // Two values key themselves; more take the first channel that varies.
    int varying = -1;
    for (int c = 0; c < channels && varying < 0; ++c)
        for (std::uint32_t v = 1; v < count; ++v)
            if (colour(v, c) != colour(0, c)) {
                varying = c;
                break;
            }
    for (std::uint32_t v = 0; v < count; ++v)
        out.key[v] = std::uint8_t(count == 2 ? v : varying < 0 ? 0 : colour(v, varying));
    std::uint32_t other = 0; // a value whose key differs from value 0's
    for (std::uint32_t v = 1; v < count && !other; ++v)
        if (out.key[v] != out.key[0])
            other = v;
    out.channels = channels;
    out.uniform = true;
    for (int c = 0; c < channels; ++c) {
        std::int32_t b = 0;
        if (other) {
            const std::int32_t dk = std::int32_t(out.key[other]) - out.key[0];
            const std::int32_t dc = colour(other, c) - colour(0, c);
            if (dc % dk)
                return false;
            b = dc / dk;
        }
        const std::int32_t a = colour(0, c) - b * out.key[0];
        for (std::uint32_t v = 0; v < count; ++v)
            if (a + b * out.key[v] != colour(v, c))
                return false;
        out.a[c] = a;
        out.b[c] = b;
        out.uniform = out.uniform && a == out.a[0] && b == out.b[0];
    }
    out.identity = true;
    for (std::uint32_t v = 0; v < count; ++v)
        out.identity = out.identity && out.key[v] == v;
    return true;
}

} // namespace Zorvane::Folian::DAL::Rendering
