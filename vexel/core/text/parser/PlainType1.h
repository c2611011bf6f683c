#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Zorvane::Vexel::Text::Parser {

// The PostScript name (FontName) of a Type 1 font file, PFB or PFA with a
// binary eexec part, read without FreeType, when the file is plain enough
// to be sure that FreeType opens it with a Unicode character map and 1000
// units per em: a "%!PS-AdobeFont" or "%!FontType1" header holding one
// FontName, the FontMatrix [0.001 0 0 0.001 0 0] and StandardEncoding;
// whole PFB segments; Subrs and CharStrings whose entries are all there,
// one glyph name at least among the letters, digits and "space". Nothing
// for any other file: the caller asks FreeType then. FreeType parses the
// whole private part of such a font, decrypting every glyph, where the
// collector needs only these answers.
std::optional<std::string> ReadPlainType1Name(std::string_view file);

} // namespace Zorvane::Vexel::Text::Parser
