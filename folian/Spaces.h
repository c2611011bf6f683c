#pragma once

// Coordinate-space tags of the PDF library (see quelm/Geometry.h). Each
// names itself the way error frames spell template arguments.

namespace Zorvane::Folian {

// PDF user space of a page.
struct UserSpace {
    static constexpr const char* kTypeName = "class Zorvane::Folian::UserSpace";
};

// Glyph space of a font.
struct GlyphSpace {
    static constexpr const char* kTypeName = "class Zorvane::Folian::GlyphSpace";
};

} // namespace Zorvane::Folian
