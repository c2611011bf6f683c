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

// Every face fontconfig lists with its current configuration. The process
// keeps one configuration (loaded at the first call of this or of
// ListFontFolders, its fonts built at the first call of this) with the faces
// and the configured font folders listed from it, and returns copies of them
// while fontconfig finds it up to date (FcConfigUptoDate: no configuration
// file, configuration folder or font folder changed since its last check, to
// the second) and FONTCONFIG_FILE, FONTCONFIG_PATH and FONTCONFIG_SYSROOT
// are as they were; otherwise it loads a fresh configuration and lists again.
// Safe to call from several threads. A fontconfig failure raises
// "Quelm::externalResourceNotFound" and keeps nothing.
std::vector<FontFace> ListFontFaces();

// The font folders of fontconfig's configuration that exist (the shell's
// fonts folder on Windows), sorted, without trailing separators: the
// configured folders kept as above, whether each exists asked on every call;
// the same failure as ListFontFaces.
std::vector<std::string> ListFontFolders();

// What the two return when they list again: made now from a configuration
// of their own and kept nowhere.
std::vector<FontFace> ListFontFacesAfresh();
std::vector<std::string> ListFontFoldersAfresh();

} // namespace Zorvane::Quelm
