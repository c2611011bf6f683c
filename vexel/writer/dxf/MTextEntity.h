#pragma once

#include <cstdint>
#include <string>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

class TagWriter;

// Appends a token's text for the value line of an MTEXT entity. Readers
// take the value as MTEXT markup, so what would read as markup is escaped
// and every unit reads back as itself:
// - a unit below U+0020 becomes a space (a line end would split the group);
// - '\', '{' and '}' become "\\", "\{" and "\}";
// - '^' becomes "^ " ("^J" reads as a line break, "^ " as the caret);
// - the second '%' of "%%" becomes "\U+0025" ("%%c" reads as a diameter);
// - U+0080 to U+009F and every unit from U+00FF on become "\U+" and four
//   upper-case hexadecimal digits (a surrogate pair gives two); the bytes
//   0x80 to 0x9F would read as Windows-1252 letters;
// - every other unit is its own byte.
void AppendMTextText(std::string& out, const Quelm::WString& text);

// A font name as it may stand inside "{\f...;": control units (below
// U+0020, U+007F to U+009F) and ';', '|', '{', '}', '\' dropped, then
// Windows-1252 with '?' for what the code page lacks.
std::string CleanFontName(const Quelm::WString& name);

// The opening of the font group, "{\f" family "|b0|i" italic "|c0|p18;":
// the family is the cleaned name without the words "Bold" and "Italic";
// italic is 1 when the name carries "Italic" or the record's italic flag is
// set. Bold is never switched on: the family name already chose the face.
std::string MakeMTextFontGroup(const Quelm::WString& fontName, bool italicFlag);

// The groups of one MTEXT entity, computed by the text writer.
struct MTextTags {
    std::int64_t handle = 0;
    bool colored = false;        // writes " 62" and " 420"
    int colorIndex = 0;          // nearest palette index
    std::uint32_t trueColor = 0; // 0xRRGGBB
    double x = 0, y = 0, height = 0; // drawing units
    int decimals = 1;            // 1 in millimetres, 3 in inches
    int angle = 0;               // whole degrees, 0 to 359
    std::string value;           // the "  1" value line, escaped
};

// "  0" MTEXT on layer "T", the groups in the order readers expect them.
void WriteMText(TagWriter& out, const MTextTags& tags);

} // namespace Zorvane::Vexel
