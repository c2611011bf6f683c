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

// Where a text token's MTEXT goes and how high its letters are.
struct MTextBox {
    double x = 0;                 // left edge, points
    double yTop = 0, yBottom = 0; // edges on an upward axis, points
    float left = 0, right = 0;    // the token's own edges, points
    int rotation = 0;             // the token's, degrees
    double fontSize = 0;          // points
    double naturalWidth = 0;      // the text's width in its fonts, points
    bool courier = false;         // the font name holds "Courier"
    bool millimetres = true;
    double transitionX = 0, transitionY = 0;
};

// Fills the placement groups of tags (x, y, height, decimals, angle): the
// letters are 17/23 of the box, or of the font size when that is smaller
// (above 2 points); a text wider than its box is compressed to fit; a
// rotated text hangs from the box's top-left corner.
void PlaceMText(const MTextBox& box, MTextTags& tags);

// The value line: the font group when there is a font, the escaped text,
// and the group's close.
std::string MakeMTextValue(const Quelm::WString* fontName, bool italicFlag, const Quelm::WString& text);

// "  0" MTEXT on layer "T", the groups in the order readers expect them.
void WriteMText(TagWriter& out, const MTextTags& tags);

} // namespace Zorvane::Vexel
