#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace Zorvane::Folian::DAL::Rendering {

// What tells two images drawn in one pattern cell apart: the image object
// (or, for an inline image, its samples), its size, depth, colour space and
// Decode.
struct ImageKey {
    const void* image = nullptr;
    std::uint32_t width = 0, height = 0;
    std::uint32_t bits = 0;
    const void* space = nullptr;
    std::vector<double> decode;

    bool operator<(const ImageKey& o) const
    {
        return std::tie(image, width, height, bits, space, decode) <
               std::tie(o.image, o.width, o.height, o.bits, o.space, o.decode);
    }
};

// The renderer's whole images while a pattern cell is painted, one per
// image drawn there; emptied when the pattern ends.
class ImageHolders {
public:
    std::vector<std::uint8_t>& Slot(const ImageKey& key) { return held_[key]; }
    std::uint64_t Bytes() const
    {
        std::uint64_t total = 0;
        for (const auto& entry : held_)
            total += entry.second.size();
        return total;
    }
    std::size_t Count() const { return held_.size(); }
    void Clear() { held_.clear(); }

private:
    std::map<ImageKey, std::vector<std::uint8_t>> held_;
};

} // namespace Zorvane::Folian::DAL::Rendering
