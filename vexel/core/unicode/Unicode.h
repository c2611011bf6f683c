#pragma once

#include <cstdint>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

class Options;

// The clean-up of drawn glyph texts. Free functions over static tables,
// safe to call from any thread; only UnicodeMultipleToSingle raises.

// Cleans one glyph's text in place: a surrogate pair of a mathematical
// letter or digit folds to its plain character; an invalid unit (C0 and
// some C1 controls, DEL, U+FFFD) empties the text, or becomes U+00A4 under
// ShowInvalidUnicodeChars; typographic spaces and hyphens become plain
// ones; a U+0000 anywhere empties the text; under UnicodeExpandLigatures
// the ligatures ff, fi, fl, ffi, ffl and st become their letters.
void UnicodeSingleToMultiple(Quelm::WString& text, const Options& options);

// The contracting twin: the same fold and substitutions, an invalid unit
// always made U+00A4, then every letter group (ff, fi, AE, oe, ...) from the
// start replaced by its single character.
void UnicodeReduceToSingle(Quelm::WString& text);

struct LetterGroup {
    std::int32_t count;
    Quelm::WChar code;
};
// The first letter group, in table order, that the text starts with, and
// its single character ("ffi" gives U+FB00 and 2, since "ff" comes first);
// {0, 0} when none. An empty text raises "Vexel::wrongParam".
LetterGroup UnicodeMultipleToSingle(const Quelm::WString& text);

// Composes a letter and a separately drawn spacing accent, in either order.
// A space on either side gives the other character with its tag. The tag
// travels with the character (the caller's font id): a composition takes the
// tag of the base letter. False when the two do not compose.
bool ComposeAccentedChar(Quelm::WChar c1, std::int32_t tag1, Quelm::WChar c2, std::int32_t tag2, Quelm::WChar& code,
                         std::int32_t& tag);

// The font-specific quote remapping: the curly double quotes of
// "Arial Unicode MS" (exact name) become U+0022; any other code is kept.
Quelm::WChar UnicodeTextToCode(Quelm::WChar code, const Quelm::WString& fontName);

// False for U+0000..U+076D, U+1D00..U+2321, U+2500..U+266F, U+F71E..U+F8FF
// and U+FB01..U+FFFF, the ranges the primary match of a font is trusted
// with; true for any other code, for which the caller takes the font's
// alternative match.
bool ClassifyChar(Quelm::WChar code);

} // namespace Zorvane::Vexel
