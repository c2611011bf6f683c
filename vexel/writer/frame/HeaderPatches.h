#pragma once

#include <cstdint>
#include <string>

namespace Zorvane::Vexel {

class TagWriter;

// What the header of one file says about its page.
struct HeaderValues {
    std::int64_t nextHandle = 201; // the first handle no entity has taken
    bool millimetres = true;       // option ACADUnitsMM
    double pageWidth = 0, pageHeight = 0; // points, the page as shown
    double transitionX = 0, transitionY = 0; // drawing units
};

// Patches a copy of a built-in header in place, its length unchanged:
// - $HANDSEED: nextHandle + 200 in decimal, right-aligned in the seed's
//   eight blanks; more than eight digits raise "Vexel::unknown";
// - $INSUNITS: 1 (inches) unless millimetres;
// - the active viewport: centre (W / 2, H / 2) and height H + 100 points,
//   in drawing units with three decimals, each from the first character of
//   its value line on; a value longer than its line raises
//   "Vexel::outOfRange" (Data1 the value) and the header is left unchanged.
// header18 tells which built-in header the text is. A marker that is not
// where the built-in texts have it leaves its place unpatched.
void PatchHeader(std::string& header, bool header18, const HeaderValues& values);

// The white solid HATCH on layer "B" under the whole page, for the coloured
// modes, with the given handle (the caller increments its counter).
void WriteBackgroundHatch(TagWriter& out, std::int64_t handle, const HeaderValues& values);

} // namespace Zorvane::Vexel
