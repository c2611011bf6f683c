#pragma once

#include <string>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Quelm {

// One face of an installed font file as fontconfig knows it. Texts are
// UTF-8 as fontconfig gives them; the file path is the system's bytes.
struct FontFace {
    std::string family;   // English name when fontconfig has one
    std::string style;    // likewise ("Regular", "Bold Italic", ...)
    std::string file;
    std::string format; // fontconfig's font format: "TrueType", "CFF", "Type 1", ...
    int index = 0;      // face index inside the file
    std::string fullName; // English, like the family ("DejaVu Sans Bold"); may be empty
    int weight = 400;   // OpenType weight (FcWeightToOpenType), 400 when unknown
    bool italic = false; // fontconfig's slant is not roman
};

// Whether a path names an outline font file that FreeType opens on its own
// (".ttf", ".otf", ".pfb", ".t1" in any ASCII case); collections and bitmap
// fonts are left out.
bool IsFontFile(const WString& path);

// Every face fontconfig lists with its current configuration. A fontconfig
// failure raises "Quelm::externalResourceNotFound".
std::vector<FontFace> ListFontFaces();

// The font folders of fontconfig's configuration that exist (the shell's
// fonts folder on Windows), sorted, without trailing separators; the same
// failure as ListFontFaces.
std::vector<std::string> ListFontFolders();

} // namespace Zorvane::Quelm
