#pragma once

#include <cstdint>

// Coordinate-space tags of the engine (see quelm/Geometry.h). Each names
// itself the way error frames spell template arguments.

namespace Zorvane::Vexel {

// The engine's page space: the unrotated page turned clockwise by the page's
// current rotation, origin top-left, y down.
struct Space {
    static constexpr const char* kTypeName = "class Zorvane::Vexel::Space";
};

// The page box without rotation, origin top-left, y down.
struct UnrotatedSpace {
    static constexpr const char* kTypeName = "class Zorvane::Vexel::UnrotatedSpace";
};

// Like Space, turned by the page's original rotation.
struct OriginalSpace {
    static constexpr const char* kTypeName = "class Zorvane::Vexel::OriginalSpace";
};

namespace Text::Parser {
// The text parser's page space.
struct Space {
    static constexpr const char* kTypeName = "class Zorvane::Vexel::Text::Parser::Space";
};
} // namespace Text::Parser

// Spaces not tied to a page, with integer and real coordinates.
struct UnknownSpaceI {
    static constexpr const char* kTypeName = "class Zorvane::Vexel::UnknownSpaceI";
    using Coordinate = std::int32_t;
};
struct UnknownSpaceD {
    static constexpr const char* kTypeName = "class Zorvane::Vexel::UnknownSpaceD";
};

} // namespace Zorvane::Vexel
