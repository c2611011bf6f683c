#pragma once

#include <vector>

#include "quelm/FontFaces.h"
#include "quelm/RegistryTree.h"

namespace Zorvane::Quelm {

// The values of the installed-fonts key, all REG_SZ with a full file path:
// - one per font file, named the way Windows names installed fonts:
//   "<Family> <Style> (<kind>)", the style left out when it is "Regular",
//   the faces of a collection joined by " & ", the kind "TrueType",
//   "OpenType" (CFF outlines) or fontconfig's format name; a name already
//   taken gets " #2", " #3" ... before the kind;
// - then the Windows names of metric-compatible stand-ins (Liberation fonts
//   for Times New Roman, Arial and Courier New; the URW base-35 fonts for
//   the standard 14 PDF fonts), unless a font of that name is installed.
// Faces whose texts are not UTF-8 are left out: no wide path could name them.
std::vector<RegistryValue> MakeFontsKeyValues(const std::vector<FontFace>& faces);

// One installed style as the display device's font enumeration reports it.
struct InstalledStyle {
    WString fullName; // the English full name; without one, family and style,
                      // the style left out when "Regular"
    WString faceName; // the family
    bool italic = false;
    int weight = 400; // OpenType weight, 1 to 1000
    std::string format;
    std::string file;
    int index = 0;
};

// The styles of MakeFontsKeyValues, in its order: every face that has a
// name, then the Windows names of the metric-compatible stand-ins (Times
// New Roman, Arial, Arial Narrow and Courier New in their four styles, and
// Symbol) unless a face of that full name is installed. Faces whose texts
// are not UTF-8 are left out.
std::vector<InstalledStyle> MakeInstalledStyles(const std::vector<FontFace>& faces);

} // namespace Zorvane::Quelm
