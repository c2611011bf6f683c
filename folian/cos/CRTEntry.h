#pragma once

#include <cstdint>

namespace Zorvane::Folian::COS {

// One cross-reference entry, a plain record copied by value.
struct CRTEntry {
    // The in-use bit: the object exists and can be read.
    static constexpr std::uint8_t kInUse = 2;
    // Set on entries the library made itself or that carry no location;
    // nothing tests it.
    static constexpr std::uint8_t kNoLocation = 4;

    std::uint8_t Flags = 0;
    std::int64_t Number = 0;
    std::uint16_t Generation = 0;
    // 0 for an object stored directly in the file, else the number of the
    // object stream that holds it.
    std::int64_t ObjStmNumber = 0;
    // The byte offset of a direct object; the index (32 bits) of a
    // compressed one within its object stream.
    std::int64_t Location = 0;

    bool InUse() const { return (Flags & kInUse) != 0; }
};

} // namespace Zorvane::Folian::COS
