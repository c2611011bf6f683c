#pragma once

#include <cstddef>
#include <cstdint>

namespace Zorvane::Folian::COS {

// The identifier of an indirect object. (0, 0), which every new object
// carries, marks an object without an id.
struct ObjID {
    std::int64_t Number = 0;
    std::uint16_t Generation = 0;

    constexpr ObjID() = default;
    constexpr ObjID(std::int64_t number, std::uint16_t generation) : Number(number), Generation(generation) {}

    // 1 <= number <= 9,999,999,999 and generation != 65535.
    constexpr bool IsValid() const
    {
        return Number >= 1 && Number <= 9999999999LL && Generation != 65535;
    }

    friend constexpr bool operator==(const ObjID&, const ObjID&) = default;
    friend constexpr bool operator<(const ObjID& a, const ObjID& b)
    {
        return a.Number != b.Number ? a.Number < b.Number : a.Generation < b.Generation;
    }
};

struct ObjIDHash {
    std::size_t operator()(const ObjID& id) const noexcept
    {
        return static_cast<std::size_t>(id.Number) * 0x9E3779B97F4A7C15ull ^ id.Generation;
    }
};

} // namespace Zorvane::Folian::COS
