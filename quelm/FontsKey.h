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

} // namespace Zorvane::Quelm
